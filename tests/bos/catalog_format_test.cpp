#include "bos/catalog_format.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "zu/core/error.h"
#include "support/catalog_fixture.h"
#include "support/test_support.h"

namespace {

std::string fill(const char* format, uint32_t size = 512) {
  const char* args[] = {"one", "two"};
  std::string out(size, 'Z');
  uint32_t n = zuFillCatalogFormat(out.data(), size, format, args, 2);
  EXPECT_EQ(out[n], '\0');
  return out.substr(0, n);
}

// Only %s, %N$s and %% are conversions, and only for arguments that were
// passed; everything else is text, so a catalog cannot make the filler read
// what it was not given.
TEST(CatalogFormat, FillsByHand) {
  struct Case {
    const char* format;
    const char* expected;
  } cases[] = {
      {"%s: %s", "one: two"},
      {"%2$s <- %1$s", "two <- one"},
      {"%s %s %s", "one two %s"},
      {"%3$s %0$s %12$s", "%3$s %0$s %12$s"},
      {"%d %x %n %p %.*s", "%d %x %n %p %.*s"},
      {"100%% %", "100% %"},
      {"%1$s%1$s%s", "oneoneone"},
      {"%", "%"},
      {"", ""},
      {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(fill(c.format), c.expected) << c.format;
  EXPECT_EQ(fill(nullptr), "");

  const char* none[] = {nullptr};
  char out[16];
  EXPECT_EQ(zuFillCatalogFormat(out, sizeof out, "[%s]", none, 1), 2u);
  EXPECT_STREQ(out, "[]");
}

TEST(CatalogFormat, StaysWithinItsBound) {
  EXPECT_EQ(fill("%s: %s", 6), "one: ");
  EXPECT_EQ(fill("%s: %s", 1), "");
  std::string longFormat(2000, 'f');
  EXPECT_EQ(fill(longFormat.c_str()).size(), 511u);
}

TEST(CatalogFormat, NeverSplitsACharacter) {
  int status = zutest::inChild([] {
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) return 2;
    const char* args[] = {"\xc3\xa9\xc3\xa9"};
    char out[5];
    CHILD_CHECK(zuFillCatalogFormat(out, sizeof out, "a%s", args, 1) == 3);
    CHILD_CHECK_STR("a\xc3\xa9", out);
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// bosMapError appends the system's text and the name through catalog text
// 30050; without a catalog text its own "%s: %s" stands in.
TEST(CatalogFormat, MapErrorAppendsThroughMessage30050) {
  zutest::CatalogTree tree;
  tree.add("en_US", "30041 E%d1 \n30050 [%2$s] %1$s %3$s %%\n");
  int status = zutest::inChild([&] {
    unsetenv("LANG");
    unsetenv("LC_MESSAGES");
    CHILD_CHECK(bosSetInstallDir(tree.installDir().c_str()) == 0);
    CHILD_CHECK(bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr) == 0);
    zutest::ErrorListScope errors;
    bosMapError(EINVAL, "f.txt");
    std::u16string text = ZuErrorKeeper::getLastError()->getErrorTextW();
    std::string system = strerror(EINVAL);
    CHILD_CHECK(text == u"E22 [f.txt] " + std::u16string(system.begin(), system.end()) + u" %3$s %");

    // The appended text is bounded to 511 bytes, however long the name.
    std::string name(2000, 'n');
    bosMapError(EINVAL, name.c_str());
    CHILD_CHECK(std::u16string(ZuErrorKeeper::getLastError()->getErrorTextW()).size() == 4 + 511);
    return 0;
  });
  EXPECT_EQ(status, 0);

  status = zutest::inChild([] {
    zutest::ErrorListScope errors;
    bosMapError(EINVAL, "f.txt");
    std::u16string text = ZuErrorKeeper::getLastError()->getErrorTextW();
    std::string system = strerror(EINVAL);
    CHILD_CHECK(text == u"30041" + std::u16string(system.begin(), system.end()) + u": f.txt");
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
