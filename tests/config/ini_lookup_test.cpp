// Value lookups, key and section listings, numbers and the bounded copies of
// the INI cache, each against a small file loaded into a private cache.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zu/bos/bos.h"
#include "zu/config/ini_cache.h"
#include "config/ini_cache_peer.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "support/test_support.h"

namespace {

using std::string_literals::operator""s;

// Every byte of a Guarded buffer starts as this value, so any byte that differs afterwards was
// written by the call under test.
constexpr unsigned char kGuard = 0x7E;

// A result buffer with guard bytes behind it, to catch writes past size.
class Guarded {
 public:
  // Holds size usable bytes followed by 16 guard bytes, all filled with kGuard; with size 0 the
  // buffer is only guard bytes, so data() still points at real memory the call must not touch.
  explicit Guarded(uint32_t size) : size_(size), bytes_(size + 16, kGuard) {}
  char* data() { return reinterpret_cast<char*>(bytes_.data()); }
  // Only bytes from size_ onward are checked, so writes inside the caller's buffer are allowed and
  // only overruns fail.
  bool guardIntact() const {
    for (size_t i = size_; i < bytes_.size(); ++i) {
      if (bytes_[i] != kGuard) return false;
    }
    return true;
  }
  // Checks the whole buffer, usable part included; meant for size 0 calls, which may write nothing
  // at all.
  bool untouched() const {
    for (unsigned char b : bytes_) {
      if (b != kGuard) return false;
    }
    return true;
  }
  // Copies exactly n bytes, embedded NULs included, which NUL-separated lists need; n must not
  // exceed size + 16.
  std::string first(uint32_t n) const { return std::string(bytes_.begin(), bytes_.begin() + n); }
  // Stops at the first NUL, so it suits only results the call has terminated inside the buffer.
  std::string text() const { return std::string(reinterpret_cast<const char*>(bytes_.data())); }

 private:
  uint32_t size_;
  std::vector<unsigned char> bytes_;
};

// A private cache over one scratch file.
class LoadedFile {
 public:
  // Members are declared dir_, path_, cache_, so the scratch directory exists before the body runs
  // and the cache is destroyed before the directory.
  explicit LoadedFile(const std::string& contents) {
    path_ = dir_.write("test.ini", contents);
    // The tests treat 0 as a successful load and assert it before any lookup.
    loadResult_ = cache_.bosZuIniOpen(path_.c_str(), 0);
  }
  ZuIniFileCache& cache() { return cache_; }
  int loadResult() const { return loadResult_; }
  const std::string& path() const { return path_; }

 private:
  zutest::ScratchDir dir_;
  std::string path_;
  ZuIniFileCache cache_;
  // Starts at 1 so that 0 can only come from bosZuIniOpen.
  int loadResult_ = 1;
};

// expected is the text up to the first NUL and expectedLength the returned length: a value that
// fits gives its own length, one that is cut gives size, e.g. "0123456789" with size 10 gives
// "012345678" and 10, with size 11 the whole value and 10.
struct ValueCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  const char* fallback;
  uint32_t size;
  unsigned int caseFlag;
  std::string expected;
  uint32_t expectedLength;
};

// Repeats the alphabet, so 28 gives "abcdefghijklmnopqrstuvwxyzab" and a cut at any point shows in
// the text.
std::string longText(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

const std::string kLongValue = longText(3000);

// Sections "s0" to "s<count - 1>", each with a few keys and "k=v<n>" last.
std::string manySections(int count) {
  // For count 2 this builds "[s0]\nDriver=d0\nPort=0\nk=v0\n\n[s1]\nDriver=d1\nPort=1\nk=v1\n\n";
  // 300 sections put the searched one deep into the file.
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(i);
    text += "[s" + n + "]\nDriver=d" + n + "\nPort=" + n + "\nk=v" + n + "\n\n";
  }
  return text;
}

// Among the expected rules: section names match regardless of ASCII case and the first matching
// section wins, blanks around "=" are dropped but trailing blanks stay, an empty value or a
// missing key gives the default, and a null default gives empty text with length 0.
std::vector<ValueCase> valueCases() {
  return {
      {"CrLfValueEndsBeforeCr", "[s]\r\nk=v\r\nk2=w\r\n", "s", "k2", "d", 64, 1, "w", 1},
      {"SectionMatchIgnoresCase", "[oDbC DaTa SoUrCeS]\nDemo=1\n", "ODBC Data Sources", "Demo", "d",
       64, 1, "1", 1},
      {"BlankInsideBracketsIsSignificant", "[ s]\nk=v\n", "s", "k", "d", 64, 1, "d", 1},
      {"IndentedHeaderEndsSection", "[a]\n  [b]\nk=v\n", "a", "k", "d", 64, 1, "d", 1},
      {"IndentedHeaderIsNoHeader", "[a]\n  [b]\nk=v\n", "b", "k", "d", 64, 1, "d", 1},
      {"BlanksAndTwoEqualsSkipped", "[s]\nk = = v\n", "s", "k", "d", 64, 1, "v", 1},
      {"EmptyValueGivesDefault", "[s]\nk=\nj=1\n", "s", "k", "dflt", 64, 1, "dflt", 4},
      {"KeyOnlyLineSkipped", "[s]\nk\nk=v\n", "s", "k", "d", 64, 1, "v", 1},
      {"KeyWithInnerBlank", "[s]\nmy key=v\n", "s", "my key", "d", 64, 1, "v", 1},
      {"KeyCaseFoldedWithFlag1", "[s]\nmy key=v\n", "s", "MY KEY", "d", 64, 1, "v", 1},
      {"KeyExactWithFlag0", "[s]\nmy key=v\n", "s", "MY KEY", "d", 64, 0, "d", 1},
      {"KeyExactMatchWithFlag0", "[s]\nmy key=v\n", "s", "my key", "d", 64, 0, "v", 1},
      {"BracketInValueDoesNotEndLookup", "[s]\na=x[y]\nb=2\n", "s", "b", "d", 64, 1, "2", 1},
      {"ValueCutAtSize", "[s]\nk=0123456789\n", "s", "k", "d", 10, 1, "012345678", 10},
      {"ValueFitsSizePlusOne", "[s]\nk=0123456789\n", "s", "k", "d", 11, 1, "0123456789", 10},
      {"TrailingBlanksBelongToValue", "[s]\nk=v  \t\n", "s", "k", "d", 64, 1, "v  \t", 4},
      {"CommentLinesSkipped", "[s]\n;k=1\n  #k=2\nk=3\n", "s", "k", "d", 64, 1, "3", 1},
      {"FirstMatchingSectionWins", "[s]\nk=1\n[S]\nk=2\n", "s", "k", "d", 64, 1, "1", 1},
      {"LaterSameNamedSectionNeverReached", "[s]\nj=1\n[S]\nk=2\n", "s", "k", "d", 64, 1, "d", 1},
      {"MissingSectionGivesDefault", "[s]\nk=1\n", "t", "k", "d", 64, 1, "d", 1},
      {"LastLineWithoutNewline", "[s]\nk=v", "s", "k", "d", 64, 1, "v", 1},
      {"NulEndsTheFile", "[s]\nk=v\n\0[t]\nk=w\n"s, "t", "k", "d", 64, 1, "d", 1},
      {"TextAfterHeaderIgnored", "[s] trailing words\nk=v\n", "s", "k", "d", 64, 1, "v", 1},
      {"NullDefaultGivesEmpty", "[s]\nk=1\n", "s", "x", nullptr, 64, 1, "", 0},
      // A stray "[" before a real section must not swallow its header.
      {"StrayBracketInCommentBeforeSection", "; see [notes\n[real]\nk=v\n", "real", "k", "d", 64, 1,
       "v", 1},
      {"StrayBracketInValueBeforeSection", "[a]\nk=x[y\n[b]\nk=2\n", "b", "k", "d", 64, 1, "2", 1},
      // Values are bounded by the caller's size only, so the cut signal is exact.
      {"LongValueWhole", "[s]\nk=" + kLongValue + "\n", "s", "k", "d", 4096, 1, kLongValue, 3000},
      {"LongValueCut", "[s]\nk=" + kLongValue + "\n", "s", "k", "d", 3000, 1,
       kLongValue.substr(0, 2999), 3000},
      // A default that had to be cut reports it like a value.
      {"DefaultCutGivesSize", "[s]\n", "s", "k", "0123456789", 5, 1, "0123", 5},
      {"DefaultFitting", "[s]\n", "s", "k", "0123", 5, 1, "0123", 4},
      // A header runs to the first "]", even on a later line; the "[" inside
      // it still opens a header of its own.
      {"HeaderOverTwoLinesHidesNoHeader", "[a\n[b]\nk=v\n", "b", "k", "d", 64, 1, "v", 1},
      {"HeaderOverTwoLinesHasNoEntries", "[a\n[b]\nk=v\n", "a\n[b", "k", "d", 64, 1, "d", 1},
      {"FirstOfTwoKeysWins", "[s]\nK=1\nk=2\n", "s", "k", "d", 64, 1, "1", 1},
      {"ExactKeyPassesOverFoldedOne", "[s]\nK=1\nk=2\n", "s", "k", "d", 64, 0, "2", 1},
      {"LastOfManySections", manySections(300), "s299", "K", "d", 64, 1, "v299", 4},
      {"MissingAmongManySections", manySections(300), "s300", "k", "d", 64, 1, "d", 1},
      // The C locale folds no byte above 0x7F.
      {"HighByteNamesMatchExactly", "[\xE9]\nk=1\n[\xC9]\nk=2\n", "\xC9", "k", "d", 64, 1, "2", 1},
      {"AsciiNameAfterHighByteName", "[\xE9x]\nk=1\n[ab]\nk=2\n", "AB", "k", "d", 64, 1, "2", 1},
      {"HighByteKeysMatchExactly", "[s]\n\xE9=1\n\xC9=2\n", "s", "\xC9", "d", 64, 1, "2", 1},
  };
}

// Makes gtest print only the case name in failure messages rather than the raw bytes of the
// struct.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ValueLookup : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueLookup, DeliversValueOrDefault) {
  const ValueCase& c = GetParam();
  LoadedFile file(c.file);
  ASSERT_EQ(file.loadResult(), 0);
  // The guard sits right behind c.size bytes, so a value or default that ignores the size is
  // caught by guardIntact below.
  Guarded out(c.size);
  uint32_t length = file.cache().bosGetProfileString(c.section, c.key, c.fallback, out.data(),
                                                     c.size, c.caseFlag);
  // The length is the cut signal: it equals c.size only when the result did not fit.
  EXPECT_EQ(length, c.expectedLength);
  EXPECT_EQ(out.text(), c.expected);
  EXPECT_TRUE(out.guardIntact());
}

// Each case name becomes the test name, so names must stay unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ValueLookup, ::testing::ValuesIn(valueCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ValueLookupLimits, OverlongSectionOrKeyIsMissing) {
  std::string longName(600, 'x');
  // With 600-character names, both the section and the key are expected to act as missing, giving
  // the default "d" with length 1.
  LoadedFile file("[" + longName + "]\n" + longName + "=v\n");
  ASSERT_EQ(file.loadResult(), 0);
  char out[16];
  EXPECT_EQ(file.cache().bosGetProfileString(longName.c_str(), "k", "d", out, sizeof out, 1), 1u);
  EXPECT_STREQ(out, "d");
  LoadedFile second("[s]\n" + longName + "=v\n");
  EXPECT_EQ(second.cache().bosGetProfileString("s", longName.c_str(), "d", out, sizeof out, 1), 1u);
  EXPECT_STREQ(out, "d");
}

// Listing always passes a null key; a non-null section then lists that section's key names, a null
// one the file's section names.
struct ListCase {
  const char* name;
  std::string file;
  const char* section;  // null: the section list
  const char* fallback;
  uint32_t size;
  std::string expected;  // every byte delivered, NULs included
};

// Names come back NUL-separated with one extra NUL at the end, e.g. keys a and b give "a\0b\0\0";
// a cut keeps whole bytes up to size - 2 plus two NULs, so "abc" at size 3 gives "ab\0" and at
// size 2 gives "a\0".
std::vector<ListCase> listCases() {
  return {
      {"EntriesNulSeparated", "[s]\na=1\nb=2\n[t]\nc=3\n", "s", "d", 64, "a\0b\0\0"s},
      {"EntriesLastSection", "[s]\na=1\n[t]\nc=3\nd=4", "t", "d", 64, "c\0d\0\0"s},
      {"CrLfPutsCrAfterBlankLine", "[s]\r\na=1\r\n\r\nb=2\r\n", "s", "d", 64, "a\0\rb\0\0"s},
      {"CommentAtLineStartDropped", "[s]\na=1\n;c=2\nb=3\n", "s", "d", 64, "a\0b\0\0"s},
      {"LeadingBlanksOfFirstLineDropped", "[s]\n  a=1\n  b=2\n", "s", "d", 64, "a\0  b\0\0"s},
      {"LineWithoutEqualsRunsOn", "[s]\nab\ncd=1\n", "s", "d", 64, "abcd\0\0"s},
      {"BracketInValueEndsExtent", "[s]\na=x[y]\nb=2\n", "s", "d", 64, "a\0\0"s},
      {"EmptySectionGivesDefault", "[s]\n[t]\na=1\n", "s", "dflt", 64, "dflt\0"s},
      {"MissingSectionGivesDefault", "[s]\na=1\n", "x", "dflt", 64, "dflt\0"s},
      {"EntriesCutAtSize", "[s]\nabc=1\n", "s", "d", 3, "ab\0"s},
      {"EntriesSizeOne", "[s]\na=1\n", "s", "d", 1, "\0"s},
      {"EntriesSizeTwo", "[s]\nabc=1\n", "s", "d", 2, "a\0"s},
      {"TwoEmptySections", "[a]\n[b]\n", nullptr, "d", 64, "a\0b\0\0"s},
      {"EmptyFileSectionList", "", nullptr, "d", 64, "\0"s},
      {"SectionNamesCut", "[abc]\n[d]\n", nullptr, "d", 4, "ab\0\0"s},
      {"SectionListSizeOne", "[abc]\n", nullptr, "d", 1, "\0"s},
      {"SectionListSizeTwo", "[abc]\n", nullptr, "d", 2, "\0\0"s},
      {"IndentedHeaderNotListed", "[a]\n [b]\n[c]\n", nullptr, "d", 64, "a\0c\0\0"s},
      {"StrayBracketBeforeListedSection", "; [x\n[real]\nk=v\n", nullptr, "d", 64, "real\0\0"s},
  };
}

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class Listing : public ::testing::TestWithParam<ListCase> {};

TEST_P(Listing, DeliversNamesWithFinalNul) {
  const ListCase& c = GetParam();
  LoadedFile file(c.file);
  ASSERT_EQ(file.loadResult(), 0);
  Guarded out(c.size);
  // A null key selects listing mode instead of a single value.
  uint32_t length =
      file.cache().bosGetProfileString(c.section, nullptr, c.fallback, out.data(), c.size, 1);
  // A default comes back with its length, not counting its NUL.
  uint32_t expectedLength = static_cast<uint32_t>(c.expected.size());
  // A list reports every byte delivered including its final NUL, e.g. "a\0b\0\0" gives 5, but a
  // default reports its text length only, e.g. "dflt\0" gives 4.
  if (c.fallback != nullptr && c.expected == std::string(c.fallback) + '\0') --expectedLength;
  EXPECT_EQ(length, expectedLength);
  // Only the expected bytes are compared; anything further inside the buffer is left unchecked,
  // the guard behind it is not.
  EXPECT_EQ(out.first(static_cast<uint32_t>(c.expected.size())), c.expected);
  EXPECT_TRUE(out.guardIntact());
}

INSTANTIATE_TEST_SUITE_P(Cases, Listing, ::testing::ValuesIn(listCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Size 0 must leave the caller's buffer alone in every mode.
TEST(ZeroSize, NoModeWritesAnything) {
  LoadedFile file("[s]\nk=value\n");
  ASSERT_EQ(file.loadResult(), 0);
  // Covers a found value, a default, a key list, a list for a missing section and the section
  // list.
  struct {
    const char* section;
    const char* key;
    const char* fallback;
  } calls[] = {{"s", "k", "d"},
               {"s", "x", "dflt"},
               {"s", nullptr, "d"},
               {"x", nullptr, "d"},
               {nullptr, nullptr, "d"}};
  for (const auto& call : calls) {
    Guarded out(0);
    EXPECT_EQ(
        file.cache().bosGetProfileString(call.section, call.key, call.fallback, out.data(), 0, 1),
        0u);
    // untouched also covers the first byte, so even a lone NUL would fail.
    EXPECT_TRUE(out.untouched());
  }
  Guarded section(0);
  // bosGetProfileSection is held to the same size 0 rule.
  EXPECT_EQ(file.cache().bosGetProfileSection("s", section.data(), 0), 0u);
  EXPECT_TRUE(section.untouched());
}

TEST(SizeOne, ValueAndDefaultGiveEmptyTextAndCutSignal) {
  LoadedFile file("[s]\nk=value\n");
  ASSERT_EQ(file.loadResult(), 0);
  Guarded value(1);
  // At size 1 a non-empty value only gets its NUL, and returning 1, equal to size, marks it as
  // cut.
  EXPECT_EQ(file.cache().bosGetProfileString("s", "k", "d", value.data(), 1, 1), 1u);
  EXPECT_EQ(value.first(1), "\0"s);
  EXPECT_TRUE(value.guardIntact());
  Guarded fallback(1);
  EXPECT_EQ(file.cache().bosGetProfileString("s", "x", "dflt", fallback.data(), 1, 1), 1u);
  EXPECT_EQ(fallback.first(1), "\0"s);
  EXPECT_TRUE(fallback.guardIntact());
  Guarded empty(1);
  // An empty default fits into size 1, so the length is 0 rather than the cut signal.
  EXPECT_EQ(file.cache().bosGetProfileString("s", "x", "", empty.data(), 1, 1), 0u);
  EXPECT_TRUE(empty.guardIntact());
}

TEST(ProfileSection, ListsKeysOrNothing) {
  LoadedFile file("[s]\na=1\nb=2\n[e]\n[t]\nc=3\n");
  ASSERT_EQ(file.loadResult(), 0);
  struct {
    const char* section;
    uint32_t size;
    std::string expected;
  } cases[] = {{"s", 64, "a\0b\0\0"s}, {"S", 64, "a\0b\0\0"s}, {"e", 64, "\0"s},
               {"x", 64, "\0"s},       {"s", 1, "\0"s},        {"s", 3, "a\0\0"s}};
  for (const auto& c : cases) {
    Guarded out(c.size);
    uint32_t length = file.cache().bosGetProfileSection(c.section, out.data(), c.size);
    // A lone NUL counts as length 0 except at size 1, where it is a cut list and counts 1; other
    // results count every byte, e.g. "a\0\0" gives 3.
    uint32_t expectedLength = c.expected == "\0"s && c.size != 1 ? 0 : c.expected.size();
    EXPECT_EQ(length, expectedLength) << c.section << " " << c.size;
    EXPECT_EQ(out.first(static_cast<uint32_t>(c.expected.size())), c.expected);
    EXPECT_TRUE(out.guardIntact());
  }
  char out[8] = "x";
  // A null section gives length 0 and overwrites the "x" already in out with an empty string.
  EXPECT_EQ(file.cache().bosGetProfileSection(nullptr, out, sizeof out), 0u);
  EXPECT_STREQ(out, "");
}

TEST(ProfileInt, DigitsUpToFirstOtherCharacter) {
  LoadedFile file(
      "[n]\nmixed=12abc\nneg=-5\nbig=99999999999\nmax=4294967295\nword=abc\nempty=\n"
      "spaced= 7\n");
  ASSERT_EQ(file.loadResult(), 0);
  // The first loop must leave errors empty; only the overflowing value below may add an entry.
  zutest::ErrorListScope errors;
  struct {
    const char* key;
    uint32_t expected;
  } cases[] = {{"mixed", 12}, {"neg", 77},     {"max", 4294967295u}, {"word", 77},
               {"empty", 77}, {"missing", 77}, {"spaced", 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(file.cache().bosGetProfileInt("n", c.key, 77), c.expected) << c.key;
  }
  EXPECT_EQ(errors.list().getCount(), 0u);
  // A value beyond uint32_t gives the default and records ZU_ERR_NUMBER_OVERFLOW.
  EXPECT_EQ(file.cache().bosGetProfileInt("n", "big", 77), 77u);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_NUMBER_OVERFLOW);
}

TEST(ProfileStringW, ValuesAndListsComeBackAsUtf16) {
  LoadedFile file("[s]\nk=v\xe4l\n[t]\n");
  ASSERT_EQ(file.loadResult(), 0);
  char16_t out[32];
  // Lengths count UTF-16 units without the terminator; the three bytes of this value come back as
  // three units.
  EXPECT_EQ(file.cache().bosGetProfileStringW(u"s", u"k", u"d", out, 32), 3);
  EXPECT_EQ(std::u16string(out), u"v\u00e4l");
  EXPECT_EQ(file.cache().bosGetProfileStringW(u"s", u"x", u"dflt", out, 32), 4);
  EXPECT_EQ(std::u16string(out), u"dflt");
  // An empty section name finds nothing and gives the default.
  EXPECT_EQ(file.cache().bosGetProfileStringW(u"", u"k", u"dflt", out, 32), 4);
  EXPECT_EQ(std::u16string(out), u"dflt");
  // All three names null gives the section list, "s\0t\0\0", five units.
  int32_t units = file.cache().bosGetProfileStringW(nullptr, nullptr, nullptr, out, 32);
  EXPECT_EQ(units, 5);
  EXPECT_EQ(std::u16string(out, 5), u"s\0t\0\0"s);
  // Size 1 leaves room for the terminator only, on either path.
  char16_t one[2] = {u'x', u'y'};
  // On the default path size 1 writes only the terminator and reports 1; one[1] proves nothing
  // beyond the size was written.
  EXPECT_EQ(file.cache().bosGetProfileStringW(u"", u"k", u"dflt", one, 1), 1);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(one[1], u'y');
  one[0] = u'x';
  // On the found-value path the same size reports 0, still writing only the terminator.
  EXPECT_EQ(file.cache().bosGetProfileStringW(u"s", u"k", u"dflt", one, 1), 0);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(one[1], u'y');
}

TEST(Zustrlcpy, CopiesBoundedWithNul) {
  struct {
    const char* source;
    uint32_t size;
    std::string expected;
    uint32_t result;
  } cases[] = {{"abc", 4, "abc", 3},
               {"abcd", 4, "abc", 3},
               {"abcdef", 4, "abc", 3},
               {"", 1, "", 0},
               {"a", 1, "", 0}};
  for (const auto& c : cases) {
    Guarded out(c.size);
    EXPECT_EQ(zustrlcpy(out.data(), c.source, c.size), c.result) << c.source;
    EXPECT_EQ(out.text(), c.expected);
    EXPECT_TRUE(out.guardIntact());
  }
  Guarded none(0);
  // Size 0 writes nothing and returns 0.
  EXPECT_EQ(zustrlcpy(none.data(), "abc", 0), 0u);
  EXPECT_TRUE(none.untouched());
}

TEST(ZuGetPrivateProfileString, NullFileNameGivesDefault) {
  char out[16] = "stale";
  // A null file name still fills out with the default and returns its length, replacing the stale
  // text.
  EXPECT_EQ(zuGetPrivateProfileString("s", "k", "dflt", out, sizeof out, nullptr), 4u);
  EXPECT_STREQ(out, "dflt");
}

TEST(ZuGetPrivateProfileString, FullPathLookupAndRelease) {
  zutest::ScratchDir dir;
  std::string path = dir.write("private.ini", "[s]\nk=v\n");
  char out[16];
  EXPECT_EQ(zuGetPrivateProfileString("s", "k", "d", out, sizeof out, path.c_str()), 1u);
  EXPECT_STREQ(out, "v");
  EXPECT_EQ(zuGetPrivateProfileString("s", "x", "dflt", out, sizeof out, path.c_str()), 4u);
  EXPECT_STREQ(out, "dflt");
  // Each call released its use: nothing of this file stays in the list.
  ZuIniFileCacheList* list = ZuIniFileCacheList::forTask();
  ASSERT_NE(list, nullptr);
  for (uint32_t i = 0; i < ZuCachePeer::count(*list); ++i) {
    auto* cache = ZuCachePeer::at(*list, i);
    // A cache path may be null, so it is tested before being compared with path.
    EXPECT_FALSE(ZuCachePeer::path(*cache) != nullptr && path == ZuCachePeer::path(*cache));
  }
}

}  // namespace
