/*
 * Checks the code-page tables and their lookup functions against the ICU data linked into the test
 * process. The sorting tests pin each table's row count and require strict order on the key its
 * rows are read by. The other tests tie numbers and names together in both directions. The opening
 * tests call ICU directly through opens and canonicalName to decide which names have converters,
 * so results follow the local ICU build. kCannotOpen lists the names expected to fail, and the
 * check runs both ways, so a listed name that starts opening fails too.
 */
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "zu/conv/code_pages.h"
#include "zu/conv/converter_pool.h"
#include "conv/conv_internal.h"

namespace {

// Registry and table names this machine's ICU has no converter for; the
// tables keep them and opening them fails.
const std::set<std::string> kCannotOpen = {
    "ANSI_X3.110-1983", "ASMO_449", "Adobe-Symbol-Encoding", "BS_4730", "BS_viewdata",
    "CSA_Z243.4-1985-1", "CSA_Z243.4-1985-2", "CSA_Z243.4-1985-gr", "CSN_369103", "DEC-MCS",
    "DIN_66003", "DS_2089", "EBCDIC-AT-DE", "EBCDIC-AT-DE-A", "EBCDIC-CA-FR", "EBCDIC-DK-NO",
    "EBCDIC-DK-NO-A", "EBCDIC-ES", "EBCDIC-ES-A", "EBCDIC-ES-S", "EBCDIC-FI-SE",
    "EBCDIC-FI-SE-A", "EBCDIC-FR", "EBCDIC-IT", "EBCDIC-PT", "EBCDIC-UK", "EBCDIC-US",
    "ECMA-cyrillic", "ES", "ES2", "Extended_UNIX_Code_Fixed_Width_for_Japanese", "GB_1988-80",
    "GOST_19768-74", "HP-DeskTop", "HP-Legal", "HP-Math8", "HP-Pi-font", "IBM-4396",
    "IBM-943_P14A-2000", "IBM-Symbols", "IBM00924", "IBM038", "IBM274", "IBM275", "IBM281",
    "IBM423", "IBM880", "IBM891", "IBM903", "IBM904", "IBM905", "IEC_P27-1", "INIS", "INIS-8",
    "INIS-cyrillic", "INVARIANT", "ISO-10646-J-1", "ISO-10646-UCS-Basic", "ISO-10646-UTF-1",
    "ISO-10646-Unicode-Latin1", "ISO-8859-1-Windows-3.0-Latin-1",
    "ISO-8859-1-Windows-3.1-Latin-1", "ISO-8859-16", "ISO-8859-2-Windows-Latin-2",
    "ISO-8859-9-Windows-Latin-5", "ISO-Unicode-IBM-1261", "ISO-Unicode-IBM-1264",
    "ISO-Unicode-IBM-1265", "ISO-Unicode-IBM-1268", "ISO-Unicode-IBM-1276", "ISO_10367-box",
    "ISO_2033-1983", "ISO_5427", "ISO_5427:1981", "ISO_5428:1980", "ISO_646.basic:1983",
    "ISO_6937-2-25", "ISO_6937-2-add", "ISO_8859-supp", "IT", "JIS_C6220-1969-jp",
    "JIS_C6220-1969-ro", "JIS_C6226-1978", "JIS_C6226-1983", "JIS_C6229-1984-a",
    "JIS_C6229-1984-b", "JIS_C6229-1984-b-add", "JIS_C6229-1984-hand",
    "JIS_C6229-1984-hand-add", "JIS_C6229-1984-kana", "JIS_X0201", "JIS_X0212-1990",
    "JUS_I.B1.002", "JUS_I.B1.003-mac", "JUS_I.B1.003-serb", "KSC5636", "Latin-greek-1",
    "MNEM", "MNEMONIC", "MSZ_7795.3", "Microsoft-Publishing", "NATS-DANO", "NATS-DANO-ADD",
    "NATS-SEFI", "NATS-SEFI-ADD", "NC_NC00-10:81", "NF_Z_62-010", "NF_Z_62-010_(1973)",
    "NS_4551-1", "NS_4551-2", "PC8-Danish-Norwegian", "PC8-Turkish", "PT", "PT2", "PTCP154",
    "SEN_850200_B", "SEN_850200_C", "T.101-G2", "T.61-7bit", "T.61-8bit", "UNICODE-1-1",
    "UNKNOWN-8BIT", "VIQR", "VISCII", "Ventura-International", "Ventura-Math", "Ventura-US",
    "cpibm1140", "cpibm1141", "cpibm1142", "cpibm1143", "cpibm1144", "cpibm1145", "cpibm1146",
    "cpibm1147", "cpibm1148", "cpibm1149", "dk-us", "greek-ccitt", "greek7", "greek7-old",
    "ibm-1363_P11B-2000", "ibm-1375_P100-2007", "ibm-942_P120-2000", "ibm-943_P14A-2000",
    "iso-ir-90", "latin-greek", "latin-lap", "us-dk", "videotex-suppl", "windows-932-2000",
};

// Only the status decides the answer; the converter is closed at once, so a name that ICU reaches
// through an alias also counts as opening.
bool opens(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &status);
  if (U_FAILURE(status)) return false;
  ucnv_close(converter);
  return true;
}

template <typename Row>
void expectIdsAscending(const Row* table, uint32_t rows, int32_t Row::*key) {
  for (uint32_t i = 1; i < rows; ++i) EXPECT_LT(table[i - 1].*key, table[i].*key) << i;
}

void expectNamesAscending(const ZuNameToId* table, uint32_t rows) {
  for (uint32_t i = 1; i < rows; ++i) {
    // Uses the same comparison the name lookups use and requires -1, so two names that differ only
    // in ASCII letter case compare 0 and fail as duplicates.
    EXPECT_EQ(-1, ucnvCompareNames(table[i - 1].name, table[i].name))
        << table[i - 1].name << " / " << table[i].name;
  }
}

// Pinned counts make any added or dropped row fail here until the test is updated; ICUtoIANATable
// has no pinned count but is still checked for order.
TEST(CodePageTables, SortedWithTheirRowCounts) {
  EXPECT_EQ(256u, IANAtoICUTableRows);  // 246 registry numbers, 10 of the library's own
  EXPECT_EQ(78u, IANAtoICUTableExportRows);
  EXPECT_EQ(81u, DocumentedICUtoIANATableRows);
  EXPECT_EQ(78u, TesseraToIANATableRows);
  EXPECT_EQ(73u, WindowsToIANATableRows);
  expectIdsAscending(IANAtoICUTable, IANAtoICUTableRows, &ZuIdToName::id);
  expectIdsAscending(IANAtoICUTableExport, IANAtoICUTableExportRows, &ZuIdToName::id);
  expectIdsAscending(TesseraToIANATable, TesseraToIANATableRows, &ZuIdToId::from);
  expectIdsAscending(WindowsToIANATable, WindowsToIANATableRows, &ZuIdToId::from);
  expectNamesAscending(ICUtoIANATable, ICUtoIANATableRows);
  expectNamesAscending(DocumentedICUtoIANATable, DocumentedICUtoIANATableRows);
}

TEST(CodePageTables, RegistryNumbersAreAllPresent) {
  int registry = 0;
  for (uint32_t i = 0; i < IANAtoICUTableRows; ++i) {
    // Rows numbered below ZU_CS_DEFAULT count as registry numbers; with 256 rows in all, the other
    // 10 lie at or above it.
    if (IANAtoICUTable[i].id < ZU_CS_DEFAULT) ++registry;
  }
  EXPECT_EQ(246, registry);
  // Each hit here pairs with a nearby miss in the next loop: 106 resolves while 107 and 108 do
  // not, 2103 resolves but 2104 does not, and 4971 resolves but 4970 does not.
  for (int32_t id : {3, 106, 109, 114, 1000, 1020, 2000, 2103, 2250, 2259, 4971}) {
    EXPECT_NE(nullptr, ucnvIANAidToICUname(id)) << id;
  }
  for (int32_t id : {0, 2, 107, 108, 115, 1021, 2104, 2260, 4970}) {
    EXPECT_EQ(nullptr, ucnvIANAidToICUname(id)) << id;
  }
}

TEST(CodePageTables, EveryNameOpensOrIsAKnownGap) {
  auto check = [](const char* name) {
    // An empty name has nothing to open and is skipped; 2000000000 maps to the empty name in the
    // exceptions test below.
    if (*name == 0) return;
    // Passes when the name opens or is a listed gap. The next check then fails any listed name
    // that does open, so kCannotOpen must shrink when ICU gains a converter.
    EXPECT_TRUE(opens(name) || kCannotOpen.count(name) == 1) << name;
    if (kCannotOpen.count(name) == 1) {
      EXPECT_FALSE(opens(name)) << name << " now opens";
    }
  };
  for (uint32_t i = 0; i < IANAtoICUTableRows; ++i) check(IANAtoICUTable[i].name);
  for (uint32_t i = 0; i < IANAtoICUTableExportRows; ++i) check(IANAtoICUTableExport[i].name);
  for (uint32_t i = 0; i < ICUtoIANATableRows; ++i) check(ICUtoIANATable[i].name);
  for (uint32_t i = 0; i < DocumentedICUtoIANATableRows; ++i) check(DocumentedICUtoIANATable[i].name);
}

TEST(CodePageTables, NumberNameNumberRoundTrips) {
  for (uint32_t i = 0; i < IANAtoICUTableRows; ++i) {
    const ZuIdToName& row = IANAtoICUTable[i];
    if (row.id == ZU_CS_UTF16 || row.id == ZU_CS_DEFAULT) continue;  // share a name / no name
    // Number to name and back: the name found for each number must lead back to that same number
    // in ICUtoIANATable.
    EXPECT_EQ(row.id, ucnvMapToID(row.name, ICUtoIANATable, ICUtoIANATableRows)) << row.name;
  }
  for (uint32_t i = 0; i < IANAtoICUTableExportRows; ++i) {
    const ZuIdToName& row = IANAtoICUTableExport[i];
    // The export rows go through the public lookup rather than ucnvMapToID, so its own handling of
    // the export table is covered too.
    EXPECT_EQ(row.id, ucnvICUnameToIANAid(row.name)) << row.name;
  }
  // ZU_CS_UTF16 and ZU_CS_UTF16LE both give UTF-16LE, so the name can lead back to only one of
  // them, and the test expects ZU_CS_UTF16LE.
  EXPECT_STREQ("UTF-16LE", ucnvIANAidToICUname(ZU_CS_UTF16));
  EXPECT_EQ(ZU_CS_UTF16LE, ucnvICUnameToIANAid("UTF-16LE"));
}

TEST(CodePageTables, TheTablesGivenExceptionsWin) {
  struct Case {
    int32_t id;
    const char* name;
  } cases[] = {
      {17, "ibm-942_P120-2000"}, {29, "INVARIANT"}, {36, "ibm-1363_P11B-2000"},
      {2016, "cp838"}, {2024, "ibm-943_P15A-2003"}, {2101, "ibm-1375_P100-2007"},
      {4971, "ibm-4971"}, {2000000000, ""}, {2000000036, "windows-949"},
      {2000000038, "windows-874-2000"}, {2000000943, "ibm-943_P14A-2000"},
      {2000002024, "windows-932-2000"}, {2000005026, "ibm-1390"},
      {4, "ISO-8859-1"}, {106, "UTF-8"}, {2028, "IBM037"}, {2252, "windows-1252"},
  };
  // For these rows the table's chosen name must win over the registry's: 17 gives
  // ibm-942_P120-2000, and 2000000000 gives the empty name. The last four cases are ordinary rows
  // kept as controls.
  for (const Case& c : cases) EXPECT_STREQ(c.name, ucnvIANAidToICUname(c.id)) << c.id;
}

TEST(CodePageTables, NameLookups) {
  struct Case {
    const char* name;
    int32_t id;
  } cases[] = {
      {"UTF-8", 106}, {"utf-8", 106}, {"uTf-8", 106}, {"IBM-939", 2000000939},
      {"ibm-5035", 2000000939}, {"IBM-4396", 2000004396}, {"Shift_JIS", 17},
      {"shift_jis", 17}, {"IBM-943_P14A-2000", 2000000943}, {"cpibm1145", 2096},
      {"ibm-1025_P100-1995", 2000001025}, {"ibm-862", 2000000862}, {"IBM862", 2000000862},
      {"EUC-JP", 18}, {"windows-874", 2000000038}, {"no such set", ZU_CS_DEFAULT},
      {"", ZU_CS_DEFAULT}, {nullptr, ZU_CS_DEFAULT},
  };
  for (const Case& c : cases) {
    // ASCII case folds, so UTF-8, utf-8 and uTf-8 all give 106. Aliases meet at one number, as
    // ibm-5035 and IBM-939 both give 2000000939. An unknown, empty or null name gives
    // ZU_CS_DEFAULT.
    EXPECT_EQ(c.id, ucnvICUnameToIANAid(c.name)) << (c.name != nullptr ? c.name : "(null)");
  }
  // For 2000000862 the export lookup gives the spelling IBM862, although the name lookups accept
  // both ibm-862 and IBM862.
  EXPECT_STREQ("IBM862", ucnvIANAidToICUnameExport(2000000862));
  EXPECT_STREQ("ibm-4971", ucnvIANAidToICUnameExport(4971));  // falls back to the ICU table
  // A number in neither table gives nullptr rather than a default name.
  EXPECT_EQ(nullptr, ucnvIANAidToICUnameExport(12345));
}

TEST(CodePageTables, ComparisonFoldsOnlyAsciiLetters) {
  // Only A to Z fold to lower case. '_' (0x5F) lies between the two letter ranges, so its order
  // against letters shows whether folding happened, and a proper prefix such as utf sorts before
  // utf-8.
  EXPECT_EQ(0, ucnvCompareNames("Big5", "BIG5"));
  EXPECT_EQ(-1, ucnvCompareNames("_", "a"));  // 0x5F below 'a', above 'A'
  EXPECT_EQ(-1, ucnvCompareNames("\xC4", "\xE4"));  // Latin-1 letters stay unfolded
  EXPECT_EQ(-1, ucnvCompareNames("utf", "utf-8"));
}

TEST(CodePageTables, LegacyAndWindowsNumbers) {
  struct Case {
    int32_t (*lookup)(int32_t);
    int32_t from;
    int32_t to;
  } cases[] = {
      {ucnvWindowsToIANA, 65001, 106},     {ucnvWindowsToIANA, 1252, 2252},
      {ucnvWindowsToIANA, 1200, 1014},     {ucnvWindowsToIANA, 874, 2000000038},
      {ucnvWindowsToIANA, 28594, 7},       {ucnvWindowsToIANA, 1145, 2096},
      {ucnvWindowsToIANA, 1, ZU_CS_NO_MAPPING}, {ucnvTesseraToIANA, -1, 1015},
      {ucnvTesseraToIANA, 0, 3},           {ucnvTesseraToIANA, 1255, 2255},
      {ucnvTesseraToIANA, 1143, 2094},     {ucnvTesseraToIANA, 954, 18},
      {ucnvTesseraToIANA, 8, ZU_CS_NO_MAPPING},
  };
  // Each case names the lookup it calls. An input with no row gives ZU_CS_NO_MAPPING, not the
  // ZU_CS_DEFAULT the name lookups return; Windows 874 maps into the library's own range as
  // 2000000038.
  for (const Case& c : cases) EXPECT_EQ(c.to, c.lookup(c.from)) << c.from;
}

TEST(CodePageTables, MapFunctionsMissOnEmptyTables) {
  // With a row count of zero each map function misses whatever the table pointer is, even nullptr,
  // and returns its own miss value.
  EXPECT_EQ(nullptr, ucnvMapToName(4, nullptr, 0));
  EXPECT_EQ(ZU_CS_DEFAULT, ucnvMapToID("UTF-8", ICUtoIANATable, 0));
  EXPECT_EQ(ZU_CS_NO_MAPPING, ucnvMapToIANAID(0, TesseraToIANATable, 0));
}

TEST(VerifyCodePage, OpensOrNot) {
  struct Case {
    int32_t id;
    int opens;
  } cases[] = {
      {4, 1},          {2028, 1},
      {0, 1},          {2000000000, 1},  // ICU's default converter
      {123456, 0},     {2000004396, 0},  // no name; a name but no converter here
      {17, 1},         {36, 1},          // the registry's name stands in for the table's
      {2000000939, 1}, {2000000862, 1}, {2000001025, 1},
      {2000002024, 0},
  };
  // Expects 1 when a converter opens for the number and 0 otherwise. Both 0 and 2000000000 reach
  // ICU's default converter, while 123456 has no name and must not fall back to it.
  for (const Case& c : cases) EXPECT_EQ(c.opens, VerifyCodePage(c.id)) << c.id;
}

std::string canonicalName(UConverter* converter) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU's canonical name makes converters opened through different aliases of one set compare
  // equal.
  return ucnv_getName(converter, &status);
}

// Every name the tables give a number, and the registry's name where the
// table gives ICU's converter name instead.
std::vector<std::string> namesOf(int32_t id) {
  static const std::map<int32_t, std::string> registryNames = {
      {17, "Shift_JIS"},   {29, "INVARIANT"},     {36, "KS_C_5601-1987"},
      {2016, "IBM-Thai"},  {2024, "Windows-31J"}, {2101, "Big5-HKSCS"},
  };
  std::vector<std::string> names;
  for (const ZuIdToName* table : {IANAtoICUTable, IANAtoICUTableExport}) {
    // Only two id tables are walked, so the row count is chosen by comparing pointers.
    uint32_t rows = table == IANAtoICUTable ? IANAtoICUTableRows : IANAtoICUTableExportRows;
    if (const char* name = ucnvMapToName(id, table, rows)) names.push_back(name);
  }
  // The name tables are scanned in full because several names can share one number.
  for (uint32_t i = 0; i < ICUtoIANATableRows; ++i) {
    if (ICUtoIANATable[i].id == id) names.push_back(ICUtoIANATable[i].name);
  }
  for (uint32_t i = 0; i < DocumentedICUtoIANATableRows; ++i) {
    if (DocumentedICUtoIANATable[i].id == id) names.push_back(DocumentedICUtoIANATable[i].name);
  }
  auto registry = registryNames.find(id);
  if (registry != registryNames.end()) names.push_back(registry->second);
  return names;
}

// A number that any table hands out opens the converter ICU has under one
// of the set's names, and fails only when ICU has none under any of them:
// never the default converter in its place.
TEST(CodePageTables, EveryNumberHandedOutOpensItsSetOrNothing) {
  std::set<int32_t> ids;
  // Collects every number any table can hand out, including the targets of the Tessera and Windows
  // tables; the std::set drops repeats.
  for (uint32_t i = 0; i < IANAtoICUTableRows; ++i) ids.insert(IANAtoICUTable[i].id);
  for (uint32_t i = 0; i < IANAtoICUTableExportRows; ++i) ids.insert(IANAtoICUTableExport[i].id);
  for (uint32_t i = 0; i < ICUtoIANATableRows; ++i) ids.insert(ICUtoIANATable[i].id);
  for (uint32_t i = 0; i < DocumentedICUtoIANATableRows; ++i) {
    ids.insert(DocumentedICUtoIANATable[i].id);
  }
  for (uint32_t i = 0; i < TesseraToIANATableRows; ++i) ids.insert(TesseraToIANATable[i].to);
  for (uint32_t i = 0; i < WindowsToIANATableRows; ++i) ids.insert(WindowsToIANATable[i].to);
  ids.erase(ZU_CS_DEFAULT);  // names no set: the default converter by design
  int opened = 0;
  for (int32_t id : ids) {
    // Holds the canonical names of all converters that open under any of the set's names; an empty
    // set means ICU has nothing for this number.
    std::set<std::string> candidates;
    for (const std::string& name : namesOf(id)) {
      UErrorCode status = U_ZERO_ERROR;
      UConverter* converter = ucnv_open(name.c_str(), &status);
      if (U_FAILURE(status)) continue;
      candidates.insert(canonicalName(converter));
      ucnv_close(converter);
    }
    UErrorCode status = U_ZERO_ERROR;
    // The opener must agree with VerifyCodePage. On failure it must report U_FILE_ACCESS_ERROR
    // while no candidate exists. On success its converter must be one of the candidates, which
    // rules out a silent substitution of the default converter.
    UConverter* converter = zuOpenConverterForSet(id, &status);
    EXPECT_EQ(converter != nullptr, VerifyCodePage(id) == 1) << id;
    if (converter == nullptr) {
      EXPECT_EQ(U_FILE_ACCESS_ERROR, status) << id;
      EXPECT_TRUE(candidates.empty()) << id << " has a converter: " << *candidates.begin();
      continue;
    }
    ++opened;
    EXPECT_EQ(1u, candidates.count(canonicalName(converter)))
        << id << " opened " << canonicalName(converter);
    ucnv_close(converter);
  }
  // A floor on successes, so the test cannot pass with nearly nothing opening.
  EXPECT_GT(opened, 100);
}

}  // namespace
