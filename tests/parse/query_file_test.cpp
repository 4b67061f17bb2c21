/*
 * Tests how ZuQueryFile reads query files. A query file has a header line with an optional
 * version, the database type and an optional "(2)" cipher marker. After it come an optional "use"
 * line, an SQL statement ended by a semicolon, and bracketed sections. Each test writes a file
 * into a ScratchDir, opens it with openFile, and checks the parsed parts. checkQuery holds the
 * expectations shared by the plain and the scrambled copy of kBody.
 */
#include "zu/parse/query_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "zu/security/scrambler.h"

namespace {

using zutest::ErrorListScope;
using zutest::ScratchDir;

// Copies exactly `length` bytes from `data`, so the comparison never relies on a terminating NUL.
std::string text(const ZuSubString& s) { return std::string(reinterpret_cast<const char*>(s.data), s.length); }

// The pointer borrows the string's buffer, so it is valid only while that string lives, as with
// u(path) used inside a single call.
const unsigned char* u(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.c_str()); }

// Scrambles a copy in place with ZU_SCRAMBLE_LINES and keeps the byte count. A failed encrypt is
// recorded by EXPECT_EQ, and the bytes are still returned.
std::string scrambled(const std::string& plain) {
  std::vector<unsigned char> bytes(plain.begin(), plain.end());
  EXPECT_EQ(encrypt(bytes.data(), static_cast<uint32_t>(bytes.size()), ZU_SCRAMBLE_LINES, nullptr), 0);
  return std::string(bytes.begin(), bytes.end());
}

// The statement spans lines, holds a line break inside quotes and has blanks after its semicolon.
// The sections follow in an order that checkQuery reads back out of turn.
const char kBody[] =
    "use sales;\n"
    "select a, 'x\n"
    "y' as b\n"
    "  from t ;  \n"
    "\n"
    "[PARAMETERS]\n"
    "\n"
    "PARAMETER.CLEAR ()\n"
    "PARAMETER.ITEM ('a', 'b', 'c', 'd', 1)\n"
    "\n"
    "[DEFINITION]\n"
    "SET.QUERY.DESCRIPTION ('It''s sales')\n"
    "OTHER\n"
    "\n"
    "[Custom]\n"
    "free text\n";

// Unquoted line breaks become blanks while the quoted one stays: "b\n  from" becomes "b" plus
// three blanks plus "from". Section bodies drop the blank lines around them and end with one empty
// line, so "free text\n" reads back as "free text\n\n".
void checkQuery(ZuQueryFile& query) {
  EXPECT_STREQ(query.getDbType(), "Big Db");
  ASSERT_NE(query.getDbName(), nullptr);
  EXPECT_STREQ(query.getDbName(), "sales");
  ZuString out(ZU_CP_ANSI);
  ASSERT_EQ(query.getSqlStmt(&out), 0);
  EXPECT_EQ(text(out), "select a, 'x\ny' as b   from t");
  ASSERT_EQ(query.getSectionChunk(ZuQueryFile::PARAMETERS, &out), 0);
  EXPECT_EQ(text(out), "PARAMETER.CLEAR ()\nPARAMETER.ITEM ('a', 'b', 'c', 'd', 1)\n\n");
  ASSERT_EQ(query.getSectionChunk(u("Custom"), &out), 0);
  EXPECT_EQ(text(out), "free text\n\n");
  ASSERT_EQ(query.getSectionChunk(u("custom"), &out), 0);  // names are exact
  EXPECT_EQ(out.length, 0u);
  // Preset to 9 so that the test can see the call overwrite the value.
  unsigned int exists = 9;
  ASSERT_EQ(query.doesSectionExist(ZuQueryFile::USER_COMMANDS, &exists), 0);
  EXPECT_EQ(exists, 0u);
  ASSERT_EQ(query.doesSectionExist(ZuQueryFile::DEFINITION, &exists), 0);
  EXPECT_EQ(exists, 1u);
  // The text between the quotes comes back as written, with the doubled quote kept.
  ASSERT_EQ(query.getDescription(&out), 0);
  EXPECT_EQ(text(out), "It''s sales");
}

TEST(QueryFile, ReadsHeaderDatabaseStatementAndSections) {
  ScratchDir dir;
  // The two trailing blanks after "Big Db" must be trimmed for checkQuery's "Big Db" to match.
  std::string path = dir.write("q.qry", std::string("Z+U 7.0 for Big Db  \n\n") + kBody);
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  EXPECT_EQ(query.getVersion()[0], 7u);
  EXPECT_EQ(query.getCipherSetting(), 0);
  checkQuery(query);
  // The offset is counted from the start of the file: the 22-byte header plus the position of
  // "[PARAMETERS]" inside kBody.
  uint32_t offset = 0;
  ASSERT_EQ(query.getFirstSectionOffset(&offset), 0);
  EXPECT_EQ(offset, std::string("Z+U 7.0 for Big Db  \n\n").size() + std::string(kBody).find("[PARAMETERS]"));
}

TEST(QueryFile, ScrambledLinesReadAsPlain) {
  ScratchDir dir;
  // The header stays plain, and its lower-case "z", its "&" and its "FOR" are all accepted. Only
  // the text after the header is scrambled, and that text starts with the blank line that the
  // plain test writes unscrambled.
  std::string path = dir.write("q.qry", std::string("z&u 7.0 FOR Big Db (2)\n") + scrambled(std::string("\n") + kBody));
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  EXPECT_EQ(query.getCipherSetting(), ZU_SCRAMBLE_LINES);
  checkQuery(query);
}

TEST(QueryFile, StatementOverThreeLinesWithoutVersion) {
  ScratchDir dir;
  // A header without a version reads as version 1. With no "use" line, getDbName returns null, and
  // the three statement lines are joined with single blanks.
  std::string path = dir.write("q.qry", "Z+U for Db\nCTZUF\nselect *\nfrom t\nwhere 1 = 1;\nleft over\n");
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  EXPECT_EQ(query.getVersion()[0], 1u);
  EXPECT_TRUE(query.hasCtzufLine());
  EXPECT_EQ(query.getDbName(), nullptr);
  ZuString out(ZU_CP_ANSI);
  ASSERT_EQ(query.getSqlStmt(&out), 0);
  EXPECT_EQ(text(out), "select * from t where 1 = 1");
  unsigned int exists = 9;
  ASSERT_EQ(query.doesSectionExist(ZuQueryFile::DEFINITION, &exists), 0);
  EXPECT_EQ(exists, 0u);  // only version 2 files have a headerless definition
}

TEST(QueryFile, VersionTwoHasImplicitDefinition) {
  ScratchDir dir;
  // "2.1.3b" yields 2, 1 and 3, and the trailing letter is ignored. In version 2, the text after
  // the statement up to the first bracketed header is read as DEFINITION.
  std::string path = dir.write(
      "q.qry", "Z+U 2.1.3b for Db\nselect 1;\nSET.QUERY.DESCRIPTION ('v2')\nX\n[USER COMMANDS]\nrun\n");
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  EXPECT_EQ(query.getVersion()[0], 2u);
  EXPECT_EQ(query.getVersion()[1], 1u);
  EXPECT_EQ(query.getVersion()[2], 3u);
  ZuString out(ZU_CP_ANSI);
  ASSERT_EQ(query.getSectionChunk(ZuQueryFile::DEFINITION, &out), 0);
  EXPECT_EQ(text(out), "SET.QUERY.DESCRIPTION ('v2')\nX\n\n");
  ASSERT_EQ(query.getDescription(&out), 0);
  EXPECT_EQ(text(out), "v2");
  ASSERT_EQ(query.getSectionChunk(ZuQueryFile::USER_COMMANDS, &out), 0);
  EXPECT_EQ(text(out), "run\n\n");
  ASSERT_EQ(query.getSqlStmt(&out), 0);
  EXPECT_EQ(text(out), "select 1");
}

// The query's own path is freed when it closes: reopening by it, or saving
// under it, must take the name first.
TEST(QueryFile, ReopensByItsOwnPath) {
  ScratchDir dir;
  std::string path = dir.write("q.qry", "Z+U 7.0 for Db\n\nselect 1;\n");
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  // Calls getPath afresh each time, since the stored path is replaced when the query reopens or
  // saves.
  auto own = [&query] { return reinterpret_cast<const unsigned char*>(query.getPath()); };
  ASSERT_EQ(query.openFile(own()), 0);
  EXPECT_STREQ(query.getDbType(), "Db");
  ASSERT_EQ(query.saveAs(own()), 0);
  EXPECT_EQ(std::string(query.getPath()), path);
  ZuString out(ZU_CP_ANSI);
  ASSERT_EQ(query.getSqlStmt(&out), 0);
  EXPECT_EQ(text(out), "select 1");
}

TEST(QueryFile, DescriptionMissingFails) {
  ScratchDir dir;
  // A DEFINITION section without a SET.QUERY.DESCRIPTION line makes getDescription return 1.
  std::string path = dir.write("q.qry", "Z+U 7.0 for Db\n\nselect 1;\n\n[DEFINITION]\nNOTHING\n");
  ZuQueryFile query;
  ASSERT_EQ(query.openFile(u(path)), 0);
  ZuString out(ZU_CP_ANSI);
  EXPECT_EQ(query.getDescription(&out), 1);
}

TEST(QueryFile, MalformedHeadersAreRefused) {
  ScratchDir dir;
  // A type holding a NUL would be handed back cut short, and saved as an
  // empty type that no reader takes.
  const std::string headers[] = {"",       "select 1;\n",         "ZU 7.0 for Db\n",      "Z+U 7.0 to Db\n",
                                 "Z+U 7.0 for\n", "Z+U 7.0 for Db (x)\n", "Z+U 7. for Db\n",       "Z+U 7.0 for Db (2\n",
                                 std::string("Z+U 7.0 for \0Db\n", 16), std::string("Z+U 7.0 for D\0b\n", 16)};
  // Lets each refusal be checked by its error number, ZU_ERR_QUERY_FILE_HEADER.
  ErrorListScope errors;
  for (const std::string& header : headers) {
    SCOPED_TRACE(header);
    std::string path = dir.write("bad.qry", header + "select 1;\n");
    ZuQueryFile query;
    EXPECT_EQ(query.openFile(u(path)), 1);
    EXPECT_EQ(errors.lastNumber(), ZU_ERR_QUERY_FILE_HEADER);
    // A refused open leaves no database type behind.
    EXPECT_EQ(query.getDbType(), nullptr);
  }
}

}  // namespace
