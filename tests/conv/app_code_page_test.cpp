/*
 * Tests how an application code page is found. IANAAppCodePage or IACP in a connection string
 * gives its number as written, while AppCodePage or ACP gives a mapped number (1252 becomes 2252).
 * Failing that, the value comes from the named data source's section in a snapshot of the two ODBC
 * files, then from their [ODBC] sections, and finally 4. The wide and byte parsers also hand back
 * the DSN value, which callers free with ucnv_free. Tests that install a snapshot set process
 * globals, so each runs in its own child process.
 */
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "zu/config/ucnv_ini.h"
#include "zu/conv/code_pages.h"
#include "support/test_support.h"

namespace {

struct Parsed {
  int32_t result;
  std::u16string dsn;
  bool hasDsn;
};

// Copies the returned DSN before freeing it; hasDsn tells "no DSN" apart from an empty one such as
// "DSN=".
Parsed parseWide(const std::u16string& connect) {
  char16_t* dsn = nullptr;
  // A braced initializer evaluates left to right, so the call has already set dsn when hasDsn is
  // computed.
  Parsed parsed{ucnvUnicodeIANAAppCodePage(connect.data(), static_cast<int32_t>(connect.size()), &dsn),
                u"", dsn != nullptr};
  if (dsn != nullptr) parsed.dsn = dsn;
  ucnv_free(dsn);
  return parsed;
}

TEST(ConnectionString, CodePageAttributes) {
  // Attribute names are trimmed and matched without regard to case, and a value of another
  // attribute is not parsed ("UID=IACP=4"). The first IACP wins over a later one, and an IACP
  // overrides an earlier AppCodePage. A DSN keeps its trailing blanks ("my dsn "), and only the
  // first DSN with a value is returned.
  struct Case {
    const char16_t* connect;
    int32_t result;
    const char16_t* dsn;  // null: none delivered
  } cases[] = {
      {u"DSN=mydsn;IANAAppCodePage=106", 106, u"mydsn"},
      {u"AppCodePage=1252;IACP=4", 4, nullptr},
      {u"AppCodePage=1252;UID=x", 2252, nullptr},
      {u" acp = 1252 ; x=1", 2252, nullptr},
      {u"ACP=8", ZU_CS_NO_MAPPING, nullptr},            // legacy number without a mapping
      {u"IACP=;DSN=a", 0, nullptr},                     // no digits read as 0; parsing stops
      {u"IACP=", ZU_CS_NO_MAPPING, nullptr},            // the value is missing
      {u"IACP", ZU_CS_NO_MAPPING, nullptr},
      {u"IACP 5;iacp=7", 7, nullptr},                   // no "=": not a number, go on
      {u"IACP=-5", -5, nullptr},
      {u"IACP=12abc;IACP=3", 12, nullptr},
      {u"IANAAppCodePageX=5", ZU_CS_NO_MAPPING, nullptr},
      {u"IANAAPPCODEPAGE\t=\t2252", 2252, nullptr},
      {u"\U0001F600IACP=17", 17, nullptr},              // a pair at the start is stepped over
      {u"DSN = my dsn ;IACP=3", 3, u"my dsn "},
      {u"DSN=first;DSN=second", ZU_CS_NO_MAPPING, u"first"},
      {u"DSN;DSN=later", ZU_CS_NO_MAPPING, u"later"},
      {u"DSN=", ZU_CS_NO_MAPPING, u""},
      {u"", ZU_CS_NO_MAPPING, nullptr},
      {u"UID=IACP=4", ZU_CS_NO_MAPPING, nullptr},
  };
  for (const Case& c : cases) {
    Parsed parsed = parseWide(c.connect);
    // Each unit is narrowed to a char only for the failure message, so non-ASCII cases print
    // garbled.
    std::string shown(c.connect, c.connect + std::char_traits<char16_t>::length(c.connect));
    EXPECT_EQ(c.result, parsed.result) << shown;
    EXPECT_EQ(c.dsn != nullptr, parsed.hasDsn) << shown;
    if (c.dsn != nullptr) {
      EXPECT_EQ(std::u16string(c.dsn), parsed.dsn) << shown;
    }
  }
}

TEST(ConnectionString, LengthBoundsTheParse) {
  const char16_t text[] = u"IACP=123;IACP=9";
  // A length of 7 cuts the text to "IACP=12", giving 12; at 5 the value is missing; -1 reads to
  // the terminator.
  EXPECT_EQ(12, ucnvUnicodeIANAAppCodePage(text, 7, nullptr));
  EXPECT_EQ(ZU_CS_NO_MAPPING, ucnvUnicodeIANAAppCodePage(text, 5, nullptr));
  EXPECT_EQ(123, ucnvUnicodeIANAAppCodePage(text, -1, nullptr));
  EXPECT_EQ(ZU_CS_NO_MAPPING, ucnvUnicodeIANAAppCodePage(nullptr, 4, nullptr));
}

// The byte form decodes with ICU's default converter (UTF-8 here) and
// gives the name back in the same set, so names with non-ASCII and
// non-invariant characters survive.
TEST(ConnectionString, ByteFormKeepsTheNameInTheApplicationsSet) {
  struct Case {
    const char* connect;
    const char* dsn;
  } cases[] = {
      {"DSN=D\xC3\xA4t\xC3\xA4;IACP=106", "D\xC3\xA4t\xC3\xA4"},
      {"DSN=a~b\\c[x]{y};IACP=106", "a~b\\c[x]{y}"},
      {"DSN=\xE6\x97\xA5\xE6\x9C\xAC;IACP=106", "\xE6\x97\xA5\xE6\x9C\xAC"},
  };
  for (const Case& c : cases) {
    char* dsn = nullptr;
    EXPECT_EQ(106, ucnvAnsiIANAAppCodePage(c.connect, -1, &dsn)) << c.connect;
    ASSERT_NE(nullptr, dsn) << c.connect;
    EXPECT_STREQ(c.dsn, dsn);
    ucnv_free(dsn);
  }
  // A non-null pointer is placed here so the check below shows the call clears it when the string
  // has no DSN.
  char* dsn = reinterpret_cast<char*>(1);
  EXPECT_EQ(2252, ucnvAnsiIANAAppCodePage("ACP=1252", 8, &dsn));
  EXPECT_EQ(nullptr, dsn);
}

// Installs a snapshot of the two ODBC files (inside a child only).
void setSnapshot(const char* dataSources, const char* drivers) {
  // Each size counts the copy's terminator, so "[s]\n" gives 5; a null file leaves its buffer null
  // and its size 0.
  XKSYS_UCNV_INI_Buf = dataSources != nullptr ? strdup(dataSources) : nullptr;
  XKSYS_UCNV_INI_BufSize = dataSources != nullptr ? static_cast<uint32_t>(strlen(dataSources)) + 1 : 0;
  XKSYS_UCNV_INST_Buf = drivers != nullptr ? strdup(drivers) : nullptr;
  XKSYS_UCNV_INST_BufSize = drivers != nullptr ? static_cast<uint32_t>(strlen(drivers)) + 1 : 0;
}

TEST(AppCodePageFromDsn, SectionsInOrder) {
  struct Case {
    const char* dataSources;
    const char* drivers;
    const char* dsn;
    int32_t expected;
  } cases[] = {
      {nullptr, nullptr, "sales", 4},
      {"[sales]\nIANAAppCodePage=106\n", nullptr, "sales", 106},
      {"[sales]\nAppCodePage=1252\n", nullptr, "sales", 2252},
      {"[sales]\nIANAAppCodePage=-1\n[ODBC]\nIANAAppCodePage=2028\n", nullptr, "sales", 2028},
      {"[sales]\nAppCodePage=8\n[ODBC]\nAppCodePage=6\n", nullptr, "sales", 17},
      {"[sales]\nIANAAppCodePage=-1\n", nullptr, "sales", 4},
      {"[sales]\nIANAAppCodePage=106\n", "[ODBC]\nIANAAppCodePage=18\n", nullptr, 18},
      {"[ODBC]\nAppCodePage=-1\n", "[ODBC]\nAppCodePage=8\n", "sales", 4},
      {nullptr, "[ODBC]\nAppCodePage=1252\n", "other", 2252},
      {"[sales]\nIANAAppCodePage=0\n", nullptr, "sales", 0},
  };
  for (const Case& c : cases) {
    // A fresh process per case keeps one case's snapshot globals out of the next.
    int status = zutest::inChild([&] {
      setSnapshot(c.dataSources, c.drivers);
      int32_t found = ucnvGetAppCodePageFromDSN(c.dsn);
      if (found != c.expected) {
        // The parent sees only the status, so the value found is printed for diagnosis.
        fprintf(stderr, "got %d\n", static_cast<int>(found));
        return 1;
      }
      return 0;
    });
    EXPECT_EQ(0, status) << (c.dataSources != nullptr ? c.dataSources : "(none)") << " / "
                         << (c.dsn != nullptr ? c.dsn : "(no dsn)");
  }
}

TEST(AppCodePage, ConnectionStringThenDataSource) {
  int status = zutest::inChild([] {
    setSnapshot("[sales]\nIANAAppCodePage=2252\n[Vertr\xC3\xA4ge]\nAppCodePage=37\n", nullptr);
    char* dsn = nullptr;
    // With no code page in the string, the DSN "sales" is looked up in the snapshot and its 2252
    // is returned.
    CHILD_CHECK(ucnvGetAppCodePage("DSN=sales;UID=u", -1, &dsn) == 2252);
    CHILD_CHECK_STR("sales", dsn);
    ucnv_free(dsn);
    // An IACP in the string beats the DSN's section, giving 106 rather than 2252.
    CHILD_CHECK(ucnvGetAppCodePage("DSN=sales;IACP=106", -1, &dsn) == 106);
    ucnv_free(dsn);
    CHILD_CHECK(ucnvGetAppCodePage("UID=u", -1, &dsn) == 4);
    CHILD_CHECK(dsn == nullptr);
    // A null DSN pointer is accepted and the lookup still uses the DSN.
    CHILD_CHECK(ucnvGetAppCodePage("DSN=sales", -1, nullptr) == 2252);
    char16_t* wide = nullptr;
    // The section's AppCodePage=37 maps to 2028, and the DSN comes back in UTF-16.
    CHILD_CHECK(ucnvGetAppCodePageW(u"DSN=Vertr\u00e4ge", -1, &wide) == 2028);
    CHILD_CHECK(wide != nullptr && std::u16string(wide) == u"Vertr\u00e4ge");
    ucnv_free(wide);
    CHILD_CHECK(ucnvGetAppCodePageW(u"DSN=sales;ACP=1252", -1, nullptr) == 2252);
    return 0;
  });
  EXPECT_EQ(0, status);
}

}  // namespace
