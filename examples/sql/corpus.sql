SELECT * FROM employees
SELECT name, salary FROM employees WHERE salary > 50000
select e.name, d.name as department from employees e, departments d where e.dept_id = d.id
SELECT DISTINCT city FROM customers ORDER BY city
SELECT COUNT(*) FROM orders WHERE status = 'open'
SELECT dept_id, AVG(salary), MAX(salary) FROM employees GROUP BY dept_id HAVING COUNT(*) > 5
SELECT a.* FROM accounts a WHERE a.balance <= 0 OR a.closed IS NOT NULL
SELECT id FROM t WHERE name LIKE 'Sm%' ESCAPE '\'
SELECT id FROM t WHERE name NOT LIKE ? AND age BETWEEN 18 AND 65
SELECT id FROM t WHERE code IN ('A', 'B', 'C') AND NOT (flag = 1 OR flag = 2)
SELECT id FROM t WHERE code NOT IN (SELECT code FROM excluded)
SELECT id FROM t WHERE EXISTS (SELECT * FROM u WHERE u.t_id = t.id)
SELECT id FROM t WHERE price * quantity - discount >= 100.50
SELECT id FROM t WHERE (a + b) * c <> -d / 2
SELECT id FROM t WHERE ((a = 1) AND (b = 2)) OR (c = 3)
SELECT {fn UCASE(name)}, {fn SUBSTRING(name, 1, 3)} FROM people
SELECT {fn CONCAT(first, last)} AS full_name FROM people ORDER BY 1 DESC
SELECT {fn LEFT(name, 2)}, {fn CURDATE()}, {fn USER()} FROM people
SELECT * FROM {oj orders o LEFT OUTER JOIN customers c ON o.cust_id = c.id}
SELECT o.id, c.name FROM {oj orders o LEFT OUTER JOIN customers c ON o.cust_id = c.id LEFT OUTER JOIN regions r ON c.region = r.id}
SELECT * FROM events WHERE day = {d '2024-02-29'} AND at > {t '12:30:00'}
SELECT * FROM events WHERE stamp < {ts '2024-02-29 12:30:00.123'}
SELECT name FROM sales.customers WHERE id = ? ORDER BY name ASC, id DESC
SELECT id FROM t WHERE salary > ALL (SELECT salary FROM managers)
SELECT id FROM t WHERE salary = ANY (SELECT salary FROM managers WHERE dept = 'R&D')
SELECT id FROM a UNION SELECT id FROM b UNION ALL SELECT id FROM c ORDER BY 1
SELECT name || ' ' || surname FROM people WHERE note = 'it''s'
SELECT SUM(DISTINCT amount) FROM payments WHERE paid != 0
SELECT x FROM t WHERE y = ''
SELECT .5, 3., 12.75, +1, -2 FROM dual
INSERT INTO employees (id, name, salary) VALUES (1, 'Ann', 42000)
INSERT INTO employees VALUES (2, 'Bob', NULL)
INSERT INTO archive (id, name) SELECT id, name FROM employees WHERE salary < 1000
insert into log values (?, ?, {fn NOW()});
UPDATE employees SET salary = salary * 1.1, bonus = NULL WHERE dept_id = 3
UPDATE t SET a = 'x'
DELETE FROM employees WHERE id = 7
DELETE FROM temp
CREATE TABLE people (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(40), born DATE, score DECIMAL(5, 2) DEFAULT 0)
CREATE TABLE t2 (a CHAR(10) UNIQUE, b DOUBLE PRECISION, c TIMESTAMP, d SMALLINT, PRIMARY KEY (a, d))
CREATE TABLE t3 (a FLOAT, b REAL, c NUMERIC, d CHARACTER, e TIME, f INT DEFAULT USER)
DROP TABLE people
