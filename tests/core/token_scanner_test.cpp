#include "zu/core/token_scanner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "zu/core/error_numbers.h"
#include "zu/core/str_routines.h"
#include "core/test_locales.h"
#include "support/test_support.h"

namespace {

struct Scan {
  int result;
  std::string token;
  std::string rest;  // the text behind the cursor
};

Scan scan(const char* text, uint32_t flags, uint32_t size = 64, zuCPType cp = ZU_CP_ANSI) {
  unsigned char token[256];
  memset(token, '#', sizeof token);
  const unsigned char* cursor = zuU(text);
  int result = buttoken(token, &cursor, flags, size, cp);
  std::string got = result == 0 ? std::string(reinterpret_cast<char*>(token)) : std::string();
  return {result, got, reinterpret_cast<const char*>(cursor)};
}

struct TokenCase {
  const char* text;
  uint32_t flags;
  const char* token;
  const char* rest;
};

const TokenCase kTokens[] = {
    {"  select * from t", ZU_TOKEN_PLAIN, "SELECT", " * from t"},
    {"<=5", ZU_TOKEN_PLAIN, "<=", "5"},
    {"'it''s' x", ZU_TOKEN_PLAIN, "'it's'", " x"},
    {"\"Mixed\"", ZU_TOKEN_PLAIN, "\"Mixed\"", ""},
    {"`a b`c", ZU_TOKEN_PLAIN, "`a b`", "c"},
    {"12.50e", ZU_TOKEN_PLAIN, "12.50", "e"},
    {"1.2.3", ZU_TOKEN_PLAIN, "1.2", ".3"},
    {".5x", ZU_TOKEN_PLAIN, ".5", "x"},
    {"abc_1$", ZU_TOKEN_PLAIN, "ABC_1", "$"},
    {"_x", ZU_TOKEN_PLAIN, "_X", ""},
    {"{fn Now()} x", ZU_TOKEN_PLAIN, "{fn Now()}", " x"},
    {"(+) x", ZU_TOKEN_PLAIN, "(+)", " x"},
    {"(a", ZU_TOKEN_PLAIN, "(", "a"},
    {"?Param1 x", ZU_TOKEN_PLAIN, "?Param1", " x"},
    {"?1", ZU_TOKEN_PLAIN, "?", "1"},
    {"!=", ZU_TOKEN_PLAIN, "!=", ""},
    {"=*b", ZU_TOKEN_PLAIN, "=*", "b"},
    {"*", ZU_TOKEN_PLAIN, "*", ""},
    {"a", ZU_TOKEN_KEEP_CASE, "a", ""},
    {"   ", ZU_TOKEN_PLAIN, "", ""},
    {"", ZU_TOKEN_PLAIN, "", ""},
    // List items.
    {"abc,def", ZU_TOKEN_LIST_ITEMS, "ABC", ",def"},
    {",x", ZU_TOKEN_LIST_ITEMS, ",", "x"},
    {"a`b, c`d e", ZU_TOKEN_LIST_ITEMS, "A`B, C`D", " e"},
    {"'q' x", ZU_TOKEN_LIST_ITEMS, "'Q'", " x"},
    // "#", "$" and backslash pairs in names.
    {"#tmp$1\\-x y", ZU_TOKEN_SPECIAL_NAMES, "#TMP$1\\-X", " y"},
    {"a\\q", ZU_TOKEN_SPECIAL_NAMES_ALIAS, "A", "\\q"},
    {"#x", ZU_TOKEN_PLAIN, "#", "x"},
    // Qualified names.
    {"s.t.c x", ZU_TOKEN_QUALIFIED_NAMES, "S.T.C", " x"},
    {".a..b", ZU_TOKEN_QUALIFIED_NAMES, ".A.", ".b"},
    {"a..b", ZU_TOKEN_QUALIFIED_NAMES, "A..B", ""},
    {"1.abc", ZU_TOKEN_QUALIFIED_NAMES, "1", ".abc"},
    {"1.5", ZU_TOKEN_QUALIFIED_NAMES, "1.5", ""},
    // Times.
    {"10:30am x", ZU_TOKEN_TIMES, "10:30AM", " x"},
    {":15.5 x", ZU_TOKEN_TIMES, ":15.5", " x"},
    // A name runs to the end.
    {"abc def, (x)", ZU_TOKEN_REST_IS_NAME, "ABC DEF, (X)", ""},
};

// Callers may pass modes as the numbers the flags word has always held.
static_assert(ZU_TOKEN_PLAIN == 0 && ZU_TOKEN_LIST_ITEMS == 1 && ZU_TOKEN_SPECIAL_NAMES == 2 &&
              ZU_TOKEN_QUALIFIED_NAMES == 3 && ZU_TOKEN_TIMES == 4 && ZU_TOKEN_REST_IS_NAME == 5 &&
              ZU_TOKEN_SPECIAL_NAMES_ALIAS == 6);

TEST(Buttoken, ClassesAndModes) {
  for (const TokenCase& c : kTokens) {
    Scan s = scan(c.text, c.flags);
    EXPECT_EQ(0, s.result) << c.text;
    EXPECT_EQ(c.token, s.token) << c.text << " mode " << c.flags;
    EXPECT_EQ(c.rest, s.rest) << c.text << " mode " << c.flags;
  }
}

TEST(Buttoken, UnterminatedQuotesAndEscapes) {
  const char* cases[] = {"'abc", "'", "\"a\"\"", "{fn x", "`a"};
  for (const char* text : cases) {
    zutest::ErrorListScope errors;
    Scan s = scan(text, 0);
    EXPECT_EQ(1, s.result) << text;
    EXPECT_EQ(text, s.rest) << "the cursor stays on failure: " << text;
    EXPECT_EQ(ZU_ERR_TOKEN_UNTERMINATED, errors.lastNumber()) << text;
  }
}

TEST(Buttoken, OverflowPolicies) {
  {
    zutest::ErrorListScope errors;
    Scan s = scan("abcdef", 0, 4);
    EXPECT_EQ(1, s.result);
    EXPECT_EQ(ZU_ERR_TOKEN_TOO_LONG, errors.lastNumber());
    // Every mode checks the room, modes 4 and 6 too.
    EXPECT_EQ(1, scan("1234567", 4, 4).result);
    EXPECT_EQ(1, scan("abcdefg", 6, 4).result);
    EXPECT_EQ(1, scan("x", 0, 0).result);
  }
  // Dropping: the rest of the token is scanned but not stored.
  Scan dropped = scan("abcdef ghi", ZU_TOKEN_DROP_OVERFLOW, 4);
  EXPECT_EQ(0, dropped.result);
  EXPECT_EQ("ABC", dropped.token);
  EXPECT_EQ(" ghi", dropped.rest);
  EXPECT_EQ("", scan("abc", ZU_TOKEN_DROP_OVERFLOW, 1).token);
}

TEST(Buttoken, HeapOverflowStoresTheWholeAddress) {
  unsigned char token[2 + sizeof(void*)];
  const char* text = "  averyveryverylongname rest";
  const unsigned char* cursor = zuU(text);
  ASSERT_EQ(0, buttoken(token, &cursor, ZU_TOKEN_HEAP_OVERFLOW, sizeof token, ZU_CP_ANSI));
  EXPECT_EQ('A', token[0]);
  EXPECT_EQ(0, token[1]);
  unsigned char* moved = nullptr;
  memcpy(&moved, token + 2, sizeof moved);
  ASSERT_NE(nullptr, moved);
  EXPECT_STREQ("AVERYVERYVERYLONGNAME", reinterpret_cast<char*>(moved));
  EXPECT_STREQ(" rest", reinterpret_cast<const char*>(cursor));
  free(moved);

  // A token that fits is not moved; a one-byte one says so at offset 2.
  cursor = zuU("x y");
  memset(token, '#', sizeof token);
  ASSERT_EQ(0, buttoken(token, &cursor, ZU_TOKEN_HEAP_OVERFLOW, sizeof token, ZU_CP_ANSI));
  memcpy(&moved, token + 2, sizeof moved);
  EXPECT_EQ(nullptr, moved);
  EXPECT_STREQ("X", reinterpret_cast<char*>(token));

  // A buffer that cannot hold the address refuses the heap.
  zutest::ErrorListScope errors;
  unsigned char small[6];
  cursor = zuU("abcdefgh");
  EXPECT_EQ(1, buttoken(small, &cursor, ZU_TOKEN_HEAP_OVERFLOW, sizeof small, ZU_CP_ANSI));
  EXPECT_EQ(ZU_ERR_TOKEN_TOO_LONG, errors.lastNumber());
}

TEST(Buttoken, DoubleByteCharactersStayWhole) {
  int status = zutest::inChild([] {
    CHILD_CHECK(zutest::useGbkLocale());
    // A name made of a double-byte character whose trail byte is "a": the
    // trail byte is not upper-cased.
    Scan name = scan("\x81\x61x y", 0);
    CHILD_CHECK(name.result == 0);
    CHILD_CHECK_STR("\x81\x61X", name.token);
    CHILD_CHECK_STR(" y", name.rest);
    // A trail byte that is a back quote does not close the quoted token.
    Scan quoted = scan("`\x81\x60` z", 0);
    CHILD_CHECK(quoted.result == 0);
    CHILD_CHECK_STR("`\x81\x60`", quoted.token);
    // Ideographic space before a token is white space.
    Scan spaced = scan("\xA1\xA1" "ab c", 0);
    CHILD_CHECK_STR("AB", spaced.token);
    CHILD_CHECK_STR(" c", spaced.rest);
    // The room test keeps room for the trail byte and the NUL.
    zutest::ErrorListScope errors;
    CHILD_CHECK(scan("a\x81\x61", 0, 3).result == 1);
    CHILD_CHECK(scan("a\x81\x61", 0, 4).result == 0);
    return 0;
  });
  EXPECT_EQ(0, status);
}

// ---- butxpand ----

TEST(Butxpand, GrowsIn512ByteSteps) {
  unsigned char* buffer = nullptr;
  unsigned char* cursor = nullptr;
  uint16_t size = 0;
  ASSERT_EQ(0, butxpand(&buffer, &cursor, &size, 100));
  EXPECT_EQ(512, size);
  EXPECT_EQ(buffer, cursor);
  memset(buffer, 'x', 412);
  cursor = buffer + 412;  // 100 bytes free
  ASSERT_EQ(0, butxpand(&buffer, &cursor, &size, 100));
  EXPECT_EQ(512, size);
  ASSERT_EQ(0, butxpand(&buffer, &cursor, &size, 600));
  EXPECT_EQ(1536, size);
  EXPECT_EQ(buffer + 412, cursor);
  EXPECT_EQ('x', buffer[411]);
  free(buffer);
}

TEST(Butxpand, RefusesSizesPast65535) {
  zutest::ErrorListScope errors;
  unsigned char* buffer = nullptr;
  unsigned char* cursor = nullptr;
  uint16_t size = 0;
  EXPECT_EQ(1, butxpand(&buffer, &cursor, &size, 65100));
  EXPECT_EQ(nullptr, buffer);
  EXPECT_EQ(ZU_ERR_OUT_OF_MEMORY, errors.lastNumber());
  ASSERT_EQ(0, butxpand(&buffer, &cursor, &size, 64000));
  EXPECT_EQ(64512, size);
  cursor = buffer + 64000;
  // 1024 more would wrap a 16-bit size to 512: refused, buffer kept.
  unsigned char* before = buffer;
  EXPECT_EQ(1, butxpand(&buffer, &cursor, &size, 1000));
  EXPECT_EQ(before, buffer);
  EXPECT_EQ(64512, size);
  free(buffer);
}

}  // namespace
