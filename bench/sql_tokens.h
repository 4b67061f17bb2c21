// Token classes and entry points of the flex scanner the scanner benchmark
// measures ZuScanner against.
#ifndef ZU_BENCH_SQL_TOKENS_H
#define ZU_BENCH_SQL_TOKENS_H

#include <cstddef>

enum SqlBenchToken { SQL_BENCH_END = 0, SQL_BENCH_WORD, SQL_BENCH_NUMBER, SQL_BENCH_QUOTED, SQL_BENCH_OPERATOR,
                     SQL_BENCH_SPECIAL };

// Counts the tokens of text (length bytes followed by two NUL bytes, which
// flex scans in place).
int sqlBenchCount(char* text, size_t length);

#endif
