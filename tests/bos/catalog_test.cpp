#include "zu/bos/catalog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "zu/bos/bos.h"
#include "support/catalog_fixture.h"
#include "support/test_support.h"

namespace {

using zutest::CatalogTree;

std::string load(int id) {
  char out[1024];
  LoadString(ZU_LIBRARY_CATALOG, id, out, sizeof out);
  return out;
}

int openLibraryCatalog(const std::string& installDir, int* useCount = nullptr) {
  if (bosSetInstallDir(installDir.c_str()) != 0) return 1;
  return bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, useCount);
}

// The environment and the locale of a child, as a case sets them.
struct Setting {
  const char* category;  // setlocale(LC_MESSAGES, ...) or null for the start-up "C"
  const char* lcMessages;
  const char* lang;
};

void apply(const Setting& s) {
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
  unsetenv("LC_ALL");
  if (s.lcMessages != nullptr) setenv("LC_MESSAGES", s.lcMessages, 1);
  if (s.lang != nullptr) setenv("LANG", s.lang, 1);
  if (s.category != nullptr) std::setlocale(LC_MESSAGES, s.category);
}

// Runs body in a child with the setting applied; its result.
int childWith(const Setting& setting, const std::function<int()>& body) {
  return zutest::inChild([&] {
    apply(setting);
    return body();
  });
}

TEST(Catalog, WithoutCatalogTheTextIsTheNumber) {
  int status = zutest::inChild([] {
    CHILD_CHECK_STR("1509", load(1509));
    CHILD_CHECK_STR("-7", load(-7));
    CHILD_CHECK_STR("2147483647", load(INT_MAX));
    char small[3];
    CHILD_CHECK(LoadString(nullptr, 1509, small, sizeof small) == 2);
    CHILD_CHECK_STR("15", small);
    char16_t wide[1024];
    CHILD_CHECK(LoadStringW(nullptr, 30050, wide, 1024) == 5);
    CHILD_CHECK(std::u16string(wide) == u"30050");
    CHILD_CHECK(winGetString(wide, 42) == 2 && std::u16string(wide) == u"42");
    char bytes[1024];
    CHILD_CHECK(winGetString(bytes, -1) == 2);
    CHILD_CHECK_STR("-1", bytes);
    // Nothing to find: the number stays the text.
    CHILD_CHECK(openLibraryCatalog("/nonexistent/zu") == 0);
    CHILD_CHECK_STR("1509", load(1509));
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// The language comes from the LC_MESSAGES category; while that is "C", from
// the environment's "LC_MESSAGES", then "LANG" ("C" counts as unset), then
// en_US. A language without a catalog falls back to en_US.
TEST(Catalog, LanguageChosenByLocaleAndEnvironment) {
  CatalogTree tree;
  tree.add("en_US", "1 english\n");
  tree.add("de_DE", "1 deutsch\n");
  tree.add("fr_FR", "1 francais\n");
  tree.add("C.UTF-8", "1 category\n");
  const std::string longName(400, 'x');
  struct Case {
    Setting setting;
    const char* expected;
  } cases[] = {
      {{nullptr, nullptr, nullptr}, "english"},
      {{nullptr, nullptr, "de_DE"}, "deutsch"},
      {{nullptr, "fr_FR", "de_DE"}, "francais"},
      {{nullptr, "C", "de_DE"}, "deutsch"},
      {{nullptr, "C", "C"}, "english"},
      {{nullptr, nullptr, "xx_YY"}, "english"},       // no catalog: en_US
      {{nullptr, nullptr, ""}, "english"},            // set but empty: no catalog
      {{nullptr, nullptr, longName.c_str()}, "english"},  // refused, not overrun
      {{"C.UTF-8", "fr_FR", "de_DE"}, "category"},    // a set category wins
  };
  for (const Case& c : cases) {
    int status = childWith(c.setting, [&] {
      CHILD_CHECK(openLibraryCatalog(tree.installDir()) == 0);
      CHILD_CHECK_STR(c.expected, load(1));
      CHILD_CHECK_STR("2", load(2));  // missing from the catalog: the number
      return 0;
    });
    EXPECT_EQ(status, 0) << c.expected << " LC_MESSAGES=" << (c.setting.lcMessages ? c.setting.lcMessages : "-")
                         << " LANG=" << (c.setting.lang ? c.setting.lang : "-");
  }
}

TEST(Catalog, NoCatalogInEitherPlaceLeavesNumbers) {
  CatalogTree tree;
  tree.add("de_DE", "1 deutsch\n", "other.mo");
  EXPECT_EQ(childWith({nullptr, nullptr, "de_DE"}, [&] {
    CHILD_CHECK(openLibraryCatalog(tree.installDir()) == 0);
    CHILD_CHECK_STR("1", load(1));
    return 0;
  }), 0);
}

// A path that does not fit its working area is refused; the fallback path
// is no shorter, so nothing opens and nothing is overrun.
TEST(Catalog, OverlongPathIsRefused) {
  CatalogTree tree;
  tree.add("en_US", "1 english\n");
  EXPECT_EQ(childWith({nullptr, nullptr, nullptr}, [&] {
    std::string module(ZU_CATALOG_PATH_AREA, 'm');
    CHILD_CHECK(bosSetInstallDir(tree.installDir().c_str()) == 0);
    CHILD_CHECK(bosLoadResourceDLL(module.c_str(), 0, nullptr, nullptr) == 0);
    CHILD_CHECK_STR("1", load(1));
    CHILD_CHECK(OpenStrings(module.c_str(), nullptr) == reinterpret_cast<nl_catd>(-1));
    return 0;
  }), 0);
}

TEST(Catalog, UseCountKeepsTheCatalogOpen) {
  CatalogTree tree;
  tree.add("en_US", "1 english\n");
  tree.add("en_US", "1 other module\n", "other.mo");
  EXPECT_EQ(childWith({nullptr, nullptr, nullptr}, [&] {
    int uses = 0;
    CHILD_CHECK(openLibraryCatalog(tree.installDir(), &uses) == 0);
    CHILD_CHECK(bosLoadResourceDLL("other", 0, nullptr, &uses) == 0);
    CHILD_CHECK(uses == 2);
    CHILD_CHECK_STR("english", load(1));  // the first catalog opened stays
    CHILD_CHECK(bosFreeResourceDLL(nullptr, &uses) == 0 && uses == 1);
    CHILD_CHECK_STR("english", load(1));
    CHILD_CHECK(bosFreeResourceDLL(nullptr, &uses) == 0 && uses == 0);
    CHILD_CHECK_STR("1", load(1));
    CHILD_CHECK(bosFreeResourceDLL(nullptr, &uses) == 0 && uses == 0);  // nothing open

    // Once closed, the next open chooses again; without a count, a free closes.
    CHILD_CHECK(bosLoadResourceDLL("other", 0, nullptr, nullptr) == 0);
    CHILD_CHECK_STR("other module", load(1));
    CHILD_CHECK(bosFreeResourceDLL(nullptr, nullptr) == 0);
    CHILD_CHECK_STR("1", load(1));
    return 0;
  }), 0);
}

TEST(Catalog, LoadStringSizes) {
  CatalogTree tree;
  tree.add("en_US", "7 seven bytes\n");
  EXPECT_EQ(childWith({nullptr, nullptr, nullptr}, [&] {
    CHILD_CHECK(openLibraryCatalog(tree.installDir()) == 0);
    char out[64];
    std::memset(out, 'Z', sizeof out);
    CHILD_CHECK(LoadString(nullptr, 7, out, 0) == 11);  // 0: the whole text
    CHILD_CHECK_STR("seven bytes", out);
    CHILD_CHECK(LoadString(nullptr, 7, out, 6) == 5);
    CHILD_CHECK_STR("seven", out);
    CHILD_CHECK(LoadString(nullptr, 7, out, 1) == 0);
    CHILD_CHECK_STR("", out);
    char16_t wide[8];
    CHILD_CHECK(LoadStringW(nullptr, 7, wide, 6) == 5);
    CHILD_CHECK(std::u16string(wide) == u"seven");
    return 0;
  }), 0);
}

TEST(Catalog, WideTextThroughTheLocaleEncoding) {
  CatalogTree tree;
  tree.add("en_US", "3 caf\xc3\xa9 \xf0\x9f\x98\x80\n");
  EXPECT_EQ(childWith({nullptr, nullptr, nullptr}, [&] {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) return 2;
    CHILD_CHECK(openLibraryCatalog(tree.installDir()) == 0);
    char16_t wide[1024];
    CHILD_CHECK(winGetString(wide, 3) == 7);
    CHILD_CHECK(std::u16string(wide) == u"caf\u00e9 \U0001F600");
    char bytes[1024];
    CHILD_CHECK(winGetString(bytes, 3) == 10);
    CHILD_CHECK_STR("caf\xc3\xa9 \xf0\x9f\x98\x80", bytes);
    return 0;
  }), 0);
}

// A caller's catalog: chosen the same way, own file name, never the
// process catalog.
TEST(Catalog, OpenStringsGivesACatalogOfItsOwn) {
  CatalogTree tree;
  tree.add("en_US", "5 fallback file\n", "custom.cat");
  tree.add("de_DE", "5 eigene Datei\n", "custom.cat");
  tree.add("en_US", "5 module file\n", "drv.mo");
  EXPECT_EQ(childWith({nullptr, nullptr, "de_DE"}, [&] {
    CHILD_CHECK(bosSetInstallDir(tree.installDir().c_str()) == 0);
    nl_catd own = OpenStrings("drv", "custom.cat");
    CHILD_CHECK(own != reinterpret_cast<nl_catd>(-1));
    char out[64];
    CHILD_CHECK(LoadStringFromOpenFile(own, 5, out, sizeof out) == 12);
    CHILD_CHECK_STR("eigene Datei", out);
    CHILD_CHECK_STR("5", load(5));  // the process catalog stays closed
    CloseStrings(own);

    nl_catd byModule = OpenStrings("drv", nullptr);  // de_DE lacks it: en_US
    CHILD_CHECK(LoadStringFromOpenFile(byModule, 5, out, sizeof out) == 11);
    CHILD_CHECK_STR("module file", out);
    CloseStrings(byModule);

    nl_catd none = OpenStrings("missing", nullptr);
    CHILD_CHECK(none == reinterpret_cast<nl_catd>(-1));
    CHILD_CHECK(LoadStringFromOpenFile(none, 5, out, sizeof out) == 1);
    CHILD_CHECK_STR("5", out);
    CloseStrings(none);
    return 0;
  }), 0);
}

TEST(Catalog, DiagnosticLines) {
  CatalogTree tree;
  tree.add("de_DE", "1 deutsch\n");
  int status = -1;
  std::string out = zutest::captureStdout(
      [&] {
        apply({nullptr, nullptr, "de_DE"});
        BOS_RUNTIME_DEBUG.flags = ZU_DEBUG_CATALOG;
        if (openLibraryCatalog(tree.installDir()) != 0) return 1;
        load(1);
        BOS_RUNTIME_DEBUG.flags = 0;
        load(1);  // silent again
        return 0;
      },
      &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "OpenStrings: HINST=vqutl27\n"
            "OpenStrings: Default LC_MESSAGES=C\n"
            "OpenStrings: Using LC_MESSAGES=de_DE\n"
            "LoadStringFromOpenFile: idResource=1\n"
            "LoadStringFromOpenFile: Lookup returns: deutsch\n");
}

TEST(Catalog, MessageBoxPrintsCaptionAndText) {
  struct Case {
    const char* caption;
    unsigned style;
    const char* expected;
  } cases[] = {
      {"Title", 1, "Title:\nBody\n"},
      {"Title", 0, "\nBody\n"},
      {nullptr, 1, "\nBody\n"},
  };
  for (const Case& c : cases) {
    int status = -1;
    std::string out = zutest::captureStdout(
        [&] {
          int a = MessageBox(nullptr, "Body", c.caption, c.style);
          int b = guiMessageBox(nullptr, "Body", c.caption, c.style);
          return a == 2 && b == 2 ? 0 : 1;
        },
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, std::string(c.expected) + c.expected);
  }
  GetWindowRect(nullptr, nullptr);
  EXPECT_EQ(SetWindowPos(nullptr, nullptr, 1, 2, 3, 4, 5), 0);
}

// The source root, from this file's own path.
std::string sourceRoot() {
  std::string file = __FILE__;
  return file.substr(0, file.rfind("/tests/"));
}

// The definition of an error number, wherever it stands.
const std::regex kNumberDefinition(R"(\bZU_(ERR|WARN|MSG)_\w+\s*=\s*(\d+))");

constexpr char kErrorNumbersHeader[] = "/include/zu/core/error_numbers.h";

// Every error number the library defines, in the order of its header.
std::vector<int> definedErrorNumbers() {
  std::vector<int> numbers;
  std::ifstream in(sourceRoot() + kErrorNumbersHeader);
  std::string line;
  std::smatch match;
  while (std::getline(in, line)) {
    if (std::regex_search(line, match, kNumberDefinition)) numbers.push_back(std::stoi(match[2]));
  }
  return numbers;
}

std::set<int> declaredErrorNumbers() {
  std::vector<int> numbers = definedErrorNumbers();
  return std::set<int>(numbers.begin(), numbers.end());
}

// One header defines every error number, each once; no source or other
// header defines one of its own.
TEST(Catalog, ErrorNumbersAreDefinedOnceInOneHeader) {
  std::vector<int> numbers = definedErrorNumbers();
  ASSERT_GT(numbers.size(), 20u);
  EXPECT_EQ(numbers.size(), declaredErrorNumbers().size()) << "a number is defined twice";
  const std::string root = sourceRoot();
  int files = 0;
  for (const char* area : {"/src", "/include"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root + area)) {
      std::string path = entry.path().string();
      if (!entry.is_regular_file() || path == root + kErrorNumbersHeader) continue;
      if (!path.ends_with(".h") && !path.ends_with(".cpp")) continue;
      ++files;
      std::ifstream in(path);
      std::string line;
      for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        EXPECT_FALSE(std::regex_search(line, kNumberDefinition)) << path << ":" << lineNumber;
      }
    }
  }
  EXPECT_GT(files, 100);
}

// The build tree holds the compiled English catalog where an installation
// directory keeps it; it has a text for every error number the library
// declares and for the SQLSTATEs referred to by state id.
TEST(Catalog, BuiltEnglishCatalogCoversEveryErrorNumber) {
  std::set<int> numbers = declaredErrorNumbers();
  ASSERT_GT(numbers.size(), 20u);
  EXPECT_EQ(childWith({nullptr, nullptr, nullptr}, [&] {
    CHILD_CHECK(openLibraryCatalog(ZU_TEST_BINARY_DIR "/..") == 0);
    for (int number : numbers) {
      std::string text = load(number);
      if (text == std::to_string(number)) {
        fprintf(stderr, "no English text for %d\n", number);
        return 1;
      }
    }
    CHILD_CHECK_STR("File not found: %s1", load(1509));
    CHILD_CHECK_STR("%s: %s", load(30050));
    CHILD_CHECK_STR("01000", load(2));
    CHILD_CHECK_STR("01004", load(4));
    CHILD_CHECK_STR("22018", load(41));
    CHILD_CHECK_STR("HY000", load(60));
    return 0;
  }), 0);
}

// Lookups from several threads while another opens and closes the process
// catalog: each lookup sees the catalog's text or the number, never a
// closed catalog.
TEST(Catalog, ConcurrentLookupsWhileTheCatalogOpensAndCloses) {
  CatalogTree tree;
  tree.add("en_US", "1 english\n");
  ASSERT_EQ(bosSetInstallDir(tree.installDir().c_str()), 0);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        std::string text = load(1);
        if (text != "english" && text != "1") ++wrong;
        char16_t wide[1024];
        winGetString(wide, 1);
      }
    });
  }
  for (int round = 0; round < 200; ++round) {
    int uses = 0;
    bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, &uses);
    bosFreeResourceDLL(nullptr, &uses);
  }
  stop.store(true);
  for (auto& r : readers) r.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(load(1), "1");
}

// bosSetInstallDir holds CritOpen while it reads the INI files; errors
// recorded meanwhile take their texts from the open catalog, which must not
// need CritOpen again.
TEST(Catalog, ErrorsRecordedWhileReadingTheInstallDirGetCatalogTexts) {
  CatalogTree tree;
  tree.add("en_US", "1509 missing: %s1\n");
  zutest::ScratchDir home;
  EXPECT_EQ(childWith({nullptr, nullptr, nullptr}, [&] {
    CHILD_CHECK(openLibraryCatalog(tree.installDir()) == 0);
    alarm(20);  // a deadlock ends the child
    unsetenv("XK_INSTALLDIR");
    setenv("HOME", home.path().c_str(), 1);
    setenv("ODBCINI", home.file("missing.ini").c_str(), 1);
    setenv("ODBCINST", home.file("missing-inst.ini").c_str(), 1);
    zutest::ErrorListScope errors;
    bosSetInstallDir(nullptr);
    ZuError* first = errors.list().getFirstNode();
    CHILD_CHECK(first != nullptr && first->getErrorNumber() == 1509);
    CHILD_CHECK(std::u16string(first->getErrorTextW()).rfind(u"missing: ", 0) == 0);
    return 0;
  }), 0);
}

}  // namespace
