/*
 * Tests how ZuQueryFile builds, edits and saves query files, then reads the written bytes or
 * reopens them to check the result. A save first writes a side file whose name ends in "$" in
 * place of the last character ("q.qry" gives "q.qr$"). That copy then replaces the target, and the
 * tests check that no copy is left after success or failure. Other tests cover section order,
 * scrambled saving, refusal of line ends in single-line values, the description bound, parameter
 * round trips, very large bodies, and length arguments of mixed integer types. The small helpers
 * wrap getters and setters and record a failed call with EXPECT.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "zu/core/error_numbers.h"
#include "zu/parse/query_file.h"

namespace {

using zutest::ErrorListScope;
using zutest::readFile;
using zutest::ScratchDir;

std::string text(const ZuSubString& s) { return std::string(reinterpret_cast<const char*>(s.data), s.length); }

const unsigned char* u(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.c_str()); }

// Uses lstat so that a symbolic link counts as present without being followed.
bool exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// A failed read is recorded and yields an empty string.
std::string body(ZuQueryFile& query, const char* name) {
  ZuString out(ZU_CP_ANSI);
  EXPECT_EQ(query.getSectionChunk(u(name), &out), 0);
  return text(out);
}

std::string statement(ZuQueryFile& query) {
  ZuString out(ZU_CP_ANSI);
  EXPECT_EQ(query.getSqlStmt(&out), 0);
  return text(out);
}

int setBody(ZuQueryFile& query, const char* name, const std::string& value) {
  return query.setHugeSectionChunk(u(name), value.data(), static_cast<uint32_t>(value.size()));
}

// Builds the ZuString from an explicit byte count, so the value may hold any byte, line ends
// included.
int setDescription(ZuQueryFile& query, const std::string& value) {
  ZuString description(ZU_CP_ANSI);
  EXPECT_EQ(description.initialize(u(value), static_cast<uint32_t>(value.size()), ZU_CP_ANSI), 0);
  return query.setDescription(&description);
}

// Allocates with new and hands ownership to a ZuArray flagged OWNS_ELEMENTS. `texts` must hold at
// least four strings.
ZufParam* param(const std::vector<std::string>& texts, uint32_t number) {
  ZufParam* p = new ZufParam;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p->texts[i].initialize(texts[i].c_str(), ZU_CP_ANSI), 0);
  p->number = number;
  return p;
}

// The four texts and the number of each parameter, joined for comparing.
std::vector<std::string> paramsOf(ZuQueryFile& query) {
  ZuArray params;
  // OWNS_ELEMENTS makes the array free the ZufParam objects that getParams adds.
  params.flags = ZuArray::OWNS_ELEMENTS;
  EXPECT_EQ(query.getParams(&params), 0);
  std::vector<std::string> result;
  for (uint32_t i = 0; i < params.getCount(); ++i) {
    const ZufParam* p = static_cast<const ZufParam*>(params.at(i));
    std::string row;
    for (const ZuString& t : p->texts) {
      row += '<';
      row += text(t);
      row += '>';
    }
    result.push_back(row + std::to_string(p->number));
  }
  return result;
}

// A statement longer than a written line, with a quoted part holding
// blanks that must stay on one line.
const std::string kLongStatement =
    "select customer_name, customer_city, 'a quoted text that is long enough to be kept whole' as note "
    "from customers where customer_id > 10";

// The source lists Custom, PARAMETERS, Other and DEFINITION in that order, so rewrites show how
// saving reorders sections.
const char kSource[] =
    "Z+U 7.0 for Big Db\n\nuse sales;\nselect 1;\n\n"
    "[Custom]\ncustom body\n\n"
    "[PARAMETERS]\nPARAMETER.CLEAR ()\nPARAMETER.ITEM ('a', 'b', 'c', 'd', 1)\n\n"
    "[Other]\nother body\n\n"
    "[DEFINITION]\nSET.QUERY.DESCRIPTION ('old')\nDEF\n\n";

TEST(QueryFileWrite, NewQueryWritesTheExactLayout) {
  ScratchDir dir;
  ZuQueryFile query;
  // A length of 8 takes all of "select 1".
  ASSERT_EQ(query.initialize(u("Db"), u("select 1"), 8u), 0);
  ASSERT_EQ(query.setDbName(u("sales")), 0);
  ASSERT_EQ(setBody(query, "Zed", "z"), 0);
  ASSERT_EQ(setBody(query, "Empty", ""), 0);
  ASSERT_EQ(setDescription(query, "x"), 0);
  ZuArray params;
  params.flags = ZuArray::OWNS_ELEMENTS;
  ASSERT_EQ(params.add(param({"a", "b", "c", "d"}, 1)), 0);
  ASSERT_EQ(query.setParams(&params), 0);
  EXPECT_TRUE(query.isModified());
  std::string path = dir.file("new.qry");
  ASSERT_EQ(query.saveToFile(u(path)), 0);
  EXPECT_FALSE(query.isModified());
  // Known sections first, the others in the order they were added.
  EXPECT_EQ(readFile(path),
            "Z+U 7.0 for Db\n\nuse sales;\nselect 1;\n\n"
            "[DEFINITION]\nSET.QUERY.DESCRIPTION ('x')\n\n"
            "[PARAMETERS]\nPARAMETER.CLEAR ()\nPARAMETER.ITEM ('a', 'b', 'c', 'd', 1)\n\n"
            "[Zed]\nz\n\n"
            "[Empty]\n\n");
  // The side file "new.qr$" is gone once the save succeeds.
  EXPECT_FALSE(exists(dir.file("new.qr$")));
}

TEST(QueryFileWrite, SaveAndReloadPlainAndEnciphered) {
  // The same round trip runs once plain and once with scrambling.
  for (bool enciphered : {false, true}) {
    SCOPED_TRACE(enciphered);
    ScratchDir dir;
    std::string path = dir.file("q.qry");
    {
      ZuQueryFile query;
      ASSERT_EQ(query.initialize(u("Big Db"), u(kLongStatement), kLongStatement.size()), 0);
      ASSERT_EQ(query.setDbName(u("sales")), 0);
      ASSERT_EQ(setBody(query, "USER COMMANDS", "run\n  twice\n"), 0);
      ASSERT_EQ(setDescription(query, "It's mine"), 0);
      query.setSaveEnciphered(enciphered);
      ASSERT_EQ(query.saveAs(u(path)), 0);
      EXPECT_STREQ(query.getPath(), path.c_str());
    }
    std::string written = readFile(path);
    // With scrambling on, the header gains "(2)" but stays readable.
    std::string header = enciphered ? "Z+U 7.0 for Big Db (2)\n" : "Z+U 7.0 for Big Db\n";
    ASSERT_EQ(written.substr(0, header.size()), header);
    // A scrambled file shows none of its text after the header.
    EXPECT_EQ(written.find("select") != std::string::npos, !enciphered);
    EXPECT_EQ(written.find("twice") != std::string::npos, !enciphered);

    ZuQueryFile reread;
    ASSERT_EQ(reread.openFile(u(path)), 0);
    EXPECT_EQ(reread.getVersion()[0], 7u);
    // The cipher setting read back is 2 for a scrambled file and 0 for a plain one.
    EXPECT_EQ(reread.getCipherSetting(), enciphered ? 2 : 0);
    EXPECT_STREQ(reread.getDbType(), "Big Db");
    EXPECT_STREQ(reread.getDbName(), "sales");
    EXPECT_EQ(statement(reread), kLongStatement);
    // Leading blanks inside a body survive, and the body is returned with one empty line added.
    EXPECT_EQ(body(reread, "USER COMMANDS"), "run\n  twice\n\n");
    ZuString description(ZU_CP_ANSI);
    ASSERT_EQ(reread.getDescription(&description), 0);
    EXPECT_EQ(text(description), "It's mine");
  }
}

TEST(QueryFileWrite, LongStatementIsBrokenOutsideQuotes) {
  ScratchDir dir;
  std::string path = dir.file("q.qry");
  ZuQueryFile query;
  ASSERT_EQ(query.initialize(u("Db"), u(kLongStatement), kLongStatement.size()), 0);
  ASSERT_EQ(query.saveToFile(u(path)), 0);
  std::string written = readFile(path);
  size_t start = written.find("select");
  // Takes the written statement from "select" through its semicolon.
  size_t end = written.find(";\n", start);
  ASSERT_NE(end, std::string::npos);
  std::string stmt = written.substr(start, end + 1 - start);
  EXPECT_NE(stmt.find('\n'), std::string::npos);
  EXPECT_NE(stmt.find("'a quoted text that is long enough to be kept whole'"), std::string::npos);
  size_t lineStart = 0;
  while (lineStart < stmt.size()) {
    size_t lineEnd = stmt.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = stmt.size();
    // Each written line of the statement is at most 79 bytes, and the quoted literal is never
    // split.
    EXPECT_LE(lineEnd - lineStart, 79u);
    lineStart = lineEnd + 1;
  }
}

TEST(QueryFileWrite, ReplacedBodyAndSectionOrder) {
  ScratchDir dir;
  std::string path = dir.write("q.qry", kSource);
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  ASSERT_EQ(setBody(query, "PARAMETERS", "PARAMETER.CLEAR ()\n"), 0);
  ASSERT_EQ(setBody(query, "New", "fresh"), 0);
  ASSERT_EQ(query.saveToFile(u(path)), 0);
  // The two known sections come first, Custom and Other keep their source order, and the added New
  // comes last. PARAMETERS holds only its replaced body.
  EXPECT_EQ(readFile(path),
            "Z+U 7.0 for Big Db\n\nuse sales;\nselect 1;\n\n"
            "[PARAMETERS]\nPARAMETER.CLEAR ()\n\n"
            "[DEFINITION]\nSET.QUERY.DESCRIPTION ('old')\nDEF\n\n"
            "[Custom]\ncustom body\n\n"
            "[Other]\nother body\n\n"
            "[New]\nfresh\n\n");
}

TEST(QueryFileWrite, RemovedSectionStaysRemoved) {
  ScratchDir dir;
  std::string path = dir.write("q.qry", kSource);
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  // After removal, the section is reported absent and reads as an empty body.
  ASSERT_EQ(query.removeSection(u("Other")), 0);
  unsigned int present = 9;
  ASSERT_EQ(query.doesSectionExist(u("Other"), &present), 0);
  EXPECT_EQ(present, 0u);
  EXPECT_EQ(body(query, "Other"), "");
  ASSERT_EQ(query.save(), 0);
  EXPECT_EQ(readFile(path).find("Other"), std::string::npos);
  // A second save must not bring the removed section back.
  ASSERT_EQ(query.save(), 0);
  EXPECT_EQ(readFile(path).find("Other"), std::string::npos);
  EXPECT_EQ(body(query, "Custom"), "custom body\n\n");
  // Setting a body brings a removed section back.
  ASSERT_EQ(query.removeSection(ZuQueryFile::DEFINITION), 0);
  ASSERT_EQ(setBody(query, "DEFINITION", "back"), 0);
  ASSERT_EQ(query.doesSectionExist(ZuQueryFile::DEFINITION, &present), 0);
  EXPECT_EQ(present, 1u);
}

TEST(QueryFileWrite, VersionTwoFileIsWrittenAsCurrentVersion) {
  ScratchDir dir;
  std::string path =
      dir.write("q.qry", "Z+U 2.1 for Db\nselect a\nfrom t;\nSET.QUERY.DESCRIPTION ('v2')\nX\n[USER COMMANDS]\nrun\n");
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  ASSERT_EQ(query.save(), 0);
  // Saving rewrites a version 2 file as 7.0 and gives the implicit definition a [DEFINITION]
  // header. It also joins the statement lines with a blank, so "select a\nfrom t;" becomes "select
  // a from t;".
  EXPECT_EQ(readFile(path),
            "Z+U 7.0 for Db\n\nselect a from t;\n\n"
            "[DEFINITION]\nSET.QUERY.DESCRIPTION ('v2')\nX\n\n"
            "[USER COMMANDS]\nrun\n\n");
  // The version held in memory follows the file just written.
  EXPECT_EQ(query.getVersion()[0], 7u);
  EXPECT_EQ(body(query, "DEFINITION"), "SET.QUERY.DESCRIPTION ('v2')\nX\n\n");
  EXPECT_EQ(statement(query), "select a from t");
}

TEST(QueryFileWrite, SaveOntoItselfKeepsSectionsAndMode) {
  ScratchDir dir;
  std::string path = dir.write("q.qry", kSource);
  // Replacing the file keeps its permission bits, checked below as 0640.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  ASSERT_EQ(setBody(query, "Custom", "changed"), 0);
  ASSERT_EQ(query.save(), 0);
  EXPECT_FALSE(query.isModified());
  // Sections that were not edited are read back from the rewritten file unchanged.
  EXPECT_EQ(body(query, "Custom"), "changed\n\n");
  EXPECT_EQ(body(query, "Other"), "other body\n\n");
  EXPECT_EQ(body(query, "PARAMETERS"), "PARAMETER.CLEAR ()\nPARAMETER.ITEM ('a', 'b', 'c', 'd', 1)\n\n");
  EXPECT_EQ(statement(query), "select 1");
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_FALSE(exists(dir.file("q.qr$")));
}

TEST(QueryFileWrite, SaveAsAndWriteNameLeaveTheSourceAlone) {
  ScratchDir dir;
  std::string path = dir.write("q.qry", kSource);
  std::string other = dir.file("copy.qry");
  {
    ZuQueryFile query;
    ASSERT_EQ(query.openFile(u(path)), 0);
    ASSERT_EQ(setBody(query, "Custom", "in the copy"), 0);
    // saveAs moves the query's path to the copy and leaves the source bytes alone.
    ASSERT_EQ(query.saveAs(u(other)), 0);
    EXPECT_STREQ(query.getPath(), other.c_str());
    EXPECT_EQ(body(query, "Custom"), "in the copy\n\n");
  }
  EXPECT_EQ(readFile(path), kSource);

  std::string named = dir.file("named.qry");
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  // The write name redirects only the next save. After that save the write name is cleared, and
  // the path becomes the written file.
  ASSERT_EQ(query.setWriteFileName(u(named)), 0);
  ASSERT_EQ(setBody(query, "Other", "named"), 0);
  ASSERT_EQ(query.save(), 0);
  EXPECT_EQ(query.getWriteFileName(), nullptr);
  EXPECT_STREQ(query.getPath(), named.c_str());
  EXPECT_EQ(body(query, "Other"), "named\n\n");
  EXPECT_EQ(body(query, "Custom"), "custom body\n\n");
  EXPECT_EQ(readFile(path), kSource);
}

TEST(QueryFileWrite, StaleSideFileIsReplaced) {
  ScratchDir dir;
  std::string path = dir.write("q.qry", kSource);
  // A side file left over from an earlier run is overwritten, and it is gone after saveAndClose.
  dir.write("q.qr$", "left over by an interrupted save");
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  ASSERT_EQ(setBody(query, "Custom", "saved"), 0);
  ASSERT_EQ(query.saveAndClose(), 0);
  EXPECT_FALSE(exists(dir.file("q.qr$")));
  EXPECT_NE(readFile(path).find("[Custom]\nsaved\n"), std::string::npos);
}

TEST(QueryFileWrite, SideNameLinkIsNotFollowed) {
  ScratchDir dir;
  std::string path = dir.write("q.qry", kSource);
  std::string victim = dir.write("victim", "untouched");
  // The side name "q.qr$" is a symbolic link to the file "victim". The save must fail without
  // writing through the link, and it must leave both files and the link as they were.
  ASSERT_EQ(symlink(victim.c_str(), dir.file("q.qr$").c_str()), 0);
  ErrorListScope errors;
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  ASSERT_EQ(setBody(query, "Custom", "saved"), 0);
  EXPECT_EQ(query.save(), 1);
  EXPECT_NE(errors.lastNumber(), 0);
  EXPECT_EQ(readFile(victim), "untouched");
  EXPECT_EQ(readFile(path), kSource);
  struct stat status;
  ASSERT_EQ(lstat(dir.file("q.qr$").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

TEST(QueryFileWrite, FailedRenameRemovesTheCopy) {
  ScratchDir dir;
  std::string path = dir.write("q.qry", kSource);
  std::string target = dir.file("dir.qry");
  // The target is a directory, so replacing it fails with ZU_ERR_QUERY_FILE_REPLACE. The side copy
  // "dir.qr$" is removed, and the query remains usable.
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  ErrorListScope errors;
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  EXPECT_EQ(query.saveToFile(u(target)), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_QUERY_FILE_REPLACE);
  EXPECT_FALSE(exists(dir.file("dir.qr$")));
  // The query is still usable and saves elsewhere.
  EXPECT_EQ(body(query, "Custom"), "custom body\n\n");
  EXPECT_EQ(query.saveToFile(u(dir.file("ok.qry"))), 0);
}

TEST(QueryFileWrite, SourceNamedLikeTheSideFileIsKept) {
  ScratchDir dir;
  // The source "q.qr$" is also the side name for the target "q.qry". saveAs refuses before
  // touching the source and creates no target.
  std::string path = dir.write("q.qr$", kSource);
  ErrorListScope errors;
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  ASSERT_EQ(setBody(query, "Custom", "changed"), 0);
  EXPECT_EQ(query.saveAs(u(dir.file("q.qry"))), 1);
  EXPECT_NE(errors.lastNumber(), 0);
  EXPECT_EQ(readFile(path), kSource);
  EXPECT_FALSE(exists(dir.file("q.qry")));
}

// Saving a file whose own name already ends in "$" still succeeds and keeps every section.
TEST(QueryFileWrite, PathEndingInDollarGetsItsOwnSideName) {
  ScratchDir dir;
  std::string path = dir.write("q.qr$", kSource);
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  ASSERT_EQ(setBody(query, "Custom", "kept"), 0);
  ASSERT_EQ(query.save(), 0);
  EXPECT_EQ(body(query, "Custom"), "kept\n\n");
  EXPECT_EQ(body(query, "Other"), "other body\n\n");
}

TEST(QueryFileWrite, UnscramblableStatementFailsBeforeWriting) {
  ScratchDir dir;
  std::string path = dir.write("q.qry", kSource);
  ErrorListScope errors;
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  // A statement holding this byte cannot be restored after scrambling. The enciphered save fails
  // with ZU_ERR_SCRAMBLE_UNRESTORABLE before any file is written, and the query stays modified.
  std::string bad = "select '\xF5'";
  ASSERT_EQ(query.setSqlStmt(u(bad), bad.size()), 0);
  query.setSaveEnciphered(true);
  EXPECT_EQ(query.save(), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_SCRAMBLE_UNRESTORABLE);
  EXPECT_EQ(readFile(path), kSource);
  EXPECT_FALSE(exists(dir.file("q.qr$")));
  EXPECT_TRUE(query.isModified());
}

TEST(QueryFileWrite, LineEndsAreRefused) {
  struct Case {
    const char* what;
    std::function<int(ZuQueryFile&, const std::string&)> set;
  };
  // Each setter gets a value that holds a line end. The parameter's third text carries "[X]" after
  // the line end, so letting it through would start a line with "[X]". The reread checks that no
  // section X exists.
  const Case cases[] = {
      {"description", [](ZuQueryFile& q, const std::string& v) { return setDescription(q, "a" + v + "b"); }},
      {"parameter",
       [](ZuQueryFile& q, const std::string& v) {
         ZuArray params;
         params.flags = ZuArray::OWNS_ELEMENTS;
         EXPECT_EQ(params.add(param({"a", "b", "c" + v + "[X]", "d"}, 1)), 0);
         return q.setParams(&params);
       }},
      {"section name", [](ZuQueryFile& q, const std::string& v) { return setBody(q, ("A]" + v + "[B").c_str(), "x"); }},
      {"database name", [](ZuQueryFile& q, const std::string& v) { return q.setDbName(u("db" + v + "x")); }},
      {"database type", [](ZuQueryFile& q, const std::string& v) { return q.setDbType(u("T" + v + "x")); }},
      {"new query type",
       [](ZuQueryFile& q, const std::string& v) { return q.initialize(u("T" + v), u("select 2"), 8u); }},
  };
  for (const Case& c : cases) {
    for (const char* end : {"\n", "\r", "\r\n"}) {
      // "\r\n" is labelled CR because only its first character is checked.
      SCOPED_TRACE(std::string(c.what) + " " + (end[0] == '\n' ? "LF" : "CR"));
      ScratchDir dir;
      std::string path = dir.write("q.qry", kSource);
      ErrorListScope errors;
      ZuQueryFile query;
      ASSERT_EQ(query.openFile(u(path)), 0);
      // Each refusal reports ZU_ERR_QUERY_LINE_END and leaves the query unmodified. A save and a
      // reread must then show every original value.
      EXPECT_EQ(c.set(query, end), 1);
      EXPECT_EQ(errors.lastNumber(), ZU_ERR_QUERY_LINE_END);
      EXPECT_FALSE(query.isModified());
      ASSERT_EQ(query.saveToFile(u(path)), 0);
      ZuQueryFile reread;
      ASSERT_EQ(reread.openFile(u(path)), 0);
      EXPECT_STREQ(reread.getDbType(), "Big Db");
      EXPECT_STREQ(reread.getDbName(), "sales");
      EXPECT_EQ(statement(reread), "select 1");
      EXPECT_EQ(paramsOf(reread), std::vector<std::string>{"<a><b><c><d>1"});
      ZuString description(ZU_CP_ANSI);
      ASSERT_EQ(reread.getDescription(&description), 0);
      EXPECT_EQ(text(description), "old");
      unsigned int present = 9;
      ASSERT_EQ(reread.doesSectionExist(u("X"), &present), 0);
      EXPECT_EQ(present, 0u);
    }
  }
}

TEST(QueryFileWrite, DescriptionIsBoundedAt255Bytes) {
  ScratchDir dir;
  std::string path = dir.write("q.qry", kSource);
  ErrorListScope errors;
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  // 256 bytes is refused with ZU_ERR_QUERY_DESCRIPTION_LONG.
  EXPECT_EQ(setDescription(query, std::string(256, 'd')), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_QUERY_DESCRIPTION_LONG);
  std::string longest(255, 'd');
  // 255 bytes is accepted. An "e" at each end shows a cut at either end.
  longest.front() = longest.back() = 'e';
  ASSERT_EQ(setDescription(query, longest), 0);
  // The line was replaced, not added; the rest of the body stays.
  EXPECT_EQ(body(query, "DEFINITION"), "SET.QUERY.DESCRIPTION ('" + longest + "')\nDEF\n\n");
  ASSERT_EQ(query.save(), 0);
  ZuString description(ZU_CP_ANSI);
  ASSERT_EQ(query.getDescription(&description), 0);
  EXPECT_EQ(text(description), longest);
}

TEST(QueryFileWrite, ParametersRoundTrip) {
  ScratchDir dir;
  std::string path = dir.write("q.qry", kSource);
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  EXPECT_EQ(paramsOf(query), std::vector<std::string>{"<a><b><c><d>1"});
  ZuArray params;
  params.flags = ZuArray::OWNS_ELEMENTS;
  // 4294967295 is the largest uint32_t. Quotes in the texts are doubled when written, so "''"
  // becomes six quotes, and an empty text is written as ''.
  ASSERT_EQ(params.add(param({"It's", "", "x, y", "''"}, 4294967295u)), 0);
  ASSERT_EQ(params.add(param({"p", "q", "r", "s"}, 0)), 0);
  ASSERT_EQ(query.setParams(&params), 0);
  const std::vector<std::string> expected = {"<It's><><x, y><''>4294967295", "<p><q><r><s>0"};
  EXPECT_EQ(paramsOf(query), expected);
  EXPECT_NE(body(query, "PARAMETERS").find("PARAMETER.ITEM ('It''s', '', 'x, y', '''''', 4294967295)"),
            std::string::npos);
  ASSERT_EQ(query.save(), 0);
  EXPECT_EQ(paramsOf(query), expected);
}

TEST(QueryFileWrite, MalformedParameterLinesAreRefused) {
  // These lines are refused: three texts, four texts without a number, no closing parenthesis, an
  // unbalanced quote, the wrong keyword, and 4294967296, one past the uint32_t range. Each one
  // reports ZU_ERR_QUERY_PARAMETER_LINE.
  const char* lines[] = {
      "PARAMETER.ITEM ('a', 'b', 'c', 1)",        "PARAMETER.ITEM ('a', 'b', 'c', 'd')",
      "PARAMETER.ITEM ('a', 'b', 'c', 'd', 1",    "PARAMETER.ITEM ('a, 'b', 'c', 'd', 1)",
      "PARAMETER.LIST ('a', 'b', 'c', 'd', 1)",   "PARAMETER.ITEM ('a', 'b', 'c', 'd', 4294967296)",
  };
  ErrorListScope errors;
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    ZuString input(ZU_CP_ANSI);
    ASSERT_EQ(input.initialize(line, ZU_CP_ANSI), 0);
    ZufParam p;
    EXPECT_EQ(p.initialize(input), 1);
    EXPECT_EQ(errors.lastNumber(), ZU_ERR_QUERY_PARAMETER_LINE);
  }
}

TEST(QueryFileWrite, HugeChunksAndLines) {
  ScratchDir dir;
  std::string path = dir.write("q.qry", kSource);
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  // A body spanning many temporary pages comes back whole.
  std::string big;
  // Builds a body of at least 70000 bytes from numbered lines.
  for (int i = 0; big.size() < 70000; ++i) big += "line " + std::to_string(i) + "\n";
  ASSERT_EQ(setBody(query, "Big", big), 0);
  unsigned char* chunk = nullptr;
  // Preset to 7 so the test can see a missing section reset it to 0 along with a null chunk.
  uint32_t length = 7;
  ASSERT_EQ(query.getHugeSectionChunk(u("Big"), &chunk, &length), 0);
  ASSERT_NE(chunk, nullptr);
  // The chunk is a heap buffer that the caller frees with std::free, and it ends with one extra
  // "\n".
  EXPECT_EQ(std::string(reinterpret_cast<char*>(chunk), length), big + "\n");
  std::free(chunk);
  ASSERT_EQ(query.getHugeSectionChunk(u("Missing"), &chunk, &length), 0);
  EXPECT_EQ(chunk, nullptr);
  EXPECT_EQ(length, 0u);
  ASSERT_EQ(query.saveAndClose(), 0);
  ASSERT_EQ(query.openFile(u(path)), 0);
  ASSERT_EQ(query.getHugeSectionChunk(u("Big"), &chunk, &length), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(chunk), length), big + "\n");
  std::free(chunk);

  ZuArray lines;
  lines.flags = ZuArray::OWNS_ELEMENTS;
  // The lines come back without line ends, and the trailing blank line is not counted, so
  // DEFINITION gives two lines.
  ASSERT_EQ(query.getLines(ZuQueryFile::DEFINITION, &lines), 0);
  ASSERT_EQ(lines.getCount(), 2u);
  EXPECT_EQ(text(*static_cast<ZuString*>(lines.at(0))), "SET.QUERY.DESCRIPTION ('old')");
  EXPECT_EQ(text(*static_cast<ZuString*>(lines.at(1))), "DEF");
}

TEST(QueryFileWrite, LengthsOfAnyIntegerType) {
  ErrorListScope errors;
  ZuQueryFile query;
  // The statement length may be given as any integer type. Negative values and values of 2^32 or
  // more are refused.
  EXPECT_EQ(query.setSqlStmt(u("select 1"), -1), 1);
  EXPECT_EQ(query.setSqlStmt(u("select 1"), uint64_t{1} << 32), 1);
  // A size_t length of 8 takes only "select 1" from the longer text.
  ASSERT_EQ(query.initialize(u("Db"), u("select 1 and more"), size_t{8}), 0);
  EXPECT_EQ(statement(query), "select 1");
  // A negative int64_t length is refused, and a short of 2 keeps only "ab".
  EXPECT_EQ(query.setHugeSectionChunk(ZuQueryFile::USER_COMMANDS, "abc", int64_t{-3}), 1);
  ASSERT_EQ(query.setHugeSectionChunk(ZuQueryFile::USER_COMMANDS, "abc", short{2}), 0);
  ZuString out(ZU_CP_ANSI);
  ASSERT_EQ(query.getSectionChunk(ZuQueryFile::USER_COMMANDS, &out), 0);
  EXPECT_EQ(text(out), "ab\n\n");
}

TEST(QueryFileWrite, SaveWithoutAPathOrTypeFails) {
  ScratchDir dir;
  ErrorListScope errors;
  ZuQueryFile query;
  // A query that was never opened or named has no path, so save fails.
  EXPECT_EQ(query.save(), 1);
  // A query with a name but no type would write a header it cannot read.
  ASSERT_EQ(query.setDbName(u("sales")), 0);
  // No file is created.
  EXPECT_EQ(query.saveToFile(u(dir.file("untyped.qry"))), 1);
  EXPECT_FALSE(exists(dir.file("untyped.qry")));
  ASSERT_EQ(query.initialize(u("Db"), u("select 1"), 8u), 0);
  // initialize gives a type, but there is still no path, so save fails again.
  EXPECT_EQ(query.save(), 1);
  EXPECT_NE(errors.lastNumber(), 0);
}

}  // namespace
