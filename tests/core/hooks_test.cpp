// core's hooks: served by bos (catalog texts) and conv (conversion by
// character set) from static start-up on, with safe fallbacks while unset.
// Each case that clears a hook runs in a child, so the process keeps them.
#include "core/hooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "zu/conv/code_pages.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/core/zu_string.h"
#include "support/catalog_fixture.h"
#include "support/test_support.h"

namespace {

std::u16string lastText() { return ZuErrorKeeper::getLastError()->getErrorTextW(); }

TEST(CoreHooks, ServedFromStartUp) {
  char16_t viaHook[1024];
  char16_t viaBos[1024];
  EXPECT_EQ(zuCatalogText(viaHook, 4711), winGetString(viaBos, 4711));
  EXPECT_EQ(std::u16string(viaHook), std::u16string(viaBos));

  ZuStringW text;
  ASSERT_EQ(text.initialize("caf\xE9", 4, ZU_CS_ISO_8859_1), 0);
  EXPECT_EQ(std::u16string(text.getData(), text.length), u"caf\u00E9");
}

TEST(CoreHooks, CatalogTextWithoutBosIsTheNumber) {
  int status = zutest::inChild([] {
    zuSetCatalogTextHook(nullptr);
    char16_t out[1024];
    CHILD_CHECK(zuCatalogText(out, 2701) == 4);
    CHILD_CHECK(std::u16string(out) == u"2701");
    zutest::ErrorListScope errors;
    addError(ZU_ERR_NUMBER_INVALID);
    CHILD_CHECK(lastText() == u"2702");
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// Opening the process catalog sets the hook again: a catalog that is open
// is never bypassed, whatever the order of static start-up.
TEST(CoreHooks, OpeningTheCatalogServesItsTexts) {
  zutest::CatalogTree tree;
  tree.add("en_US", "2702 not a number\n");
  int status = zutest::inChild([&] {
    unsetenv("LANG");
    unsetenv("LC_MESSAGES");
    zuSetCatalogTextHook(nullptr);
    if (bosSetInstallDir(tree.installDir().c_str()) != 0) return 90;
    bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr);
    zutest::ErrorListScope errors;
    addError(ZU_ERR_NUMBER_INVALID);
    CHILD_CHECK(lastText() == u"not a number");
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(CoreHooks, ConversionWithoutConvFailsAndSaysSo) {
  int status = zutest::inChild([] {
    zuSetCharsetHooks(nullptr, nullptr);
    zutest::ErrorListScope errors;
    ZuStringW text;
    CHILD_CHECK(text.initialize(u"kept") == 0);
    CHILD_CHECK(text.initialize("abc", 3, ZU_CS_ISO_8859_1) == 1);
    CHILD_CHECK(errors.lastNumber() == ZU_ERR_CONVERT_FAILED);
    CHILD_CHECK(std::u16string(text.getData(), text.length) == u"kept");
    ZuError error(1, "abc", ZU_CS_ISO_8859_1, ZU_ERROR, 0, 0);
    CHILD_CHECK(std::u16string(error.getErrorTextW()) == u"");
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
