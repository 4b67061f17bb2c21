// Errors whose texts and SQLSTATEs come from an open message catalog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "zu/core/error.h"
#include "support/catalog_fixture.h"
#include "support/test_support.h"

namespace {

// Runs body in a child with the library's catalog built from lines open.
int withCatalog(const std::string& lines, const std::function<int()>& body) {
  zutest::CatalogTree tree;
  tree.add("en_US", lines);
  return zutest::inChild([&] {
    unsetenv("LANG");
    unsetenv("LC_MESSAGES");
    if (bosSetInstallDir(tree.installDir().c_str()) != 0) return 90;
    bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr);
    zutest::ErrorListScope errors;
    return body();
  });
}

std::u16string lastText() { return ZuErrorKeeper::getLastError()->getErrorTextW(); }

TEST(ZuErrorCatalog, TextsAndParametersFromTheCatalog) {
  int status = withCatalog(
      "1509 File not found: %s1\n1523 Cannot load %s1 (%s2)\n2811 thread limit\n"
      "2812 code %d1\n2810 no thread: %s1\n",
      [] {
        addError(1509) << "a.ini";
        CHILD_CHECK(lastText() == u"File not found: a.ini");
        addWarning(1523) << u"lib.so" << "gone";
        CHILD_CHECK(lastText() == u"Cannot load lib.so (gone)");
        CHILD_CHECK(ZuErrorKeeper::getLastError()->isWarning());

        // Appended catalog text is a template of its own.
        addError(2810) << u"first";
        appendTextToLastError(2812) << int32_t{-4};
        CHILD_CHECK(lastText() == u"no thread: first" u"code -4");
        appendTextToErrorAtPos(2811, 0);
        CHILD_CHECK(std::u16string(ZuErrorKeeper::getErrorList()->getNodeAtPos(0)->getErrorTextW()) ==
                    u"File not found: a.inithread limit");
        addError(4711);  // not in the catalog: the number
        CHILD_CHECK(lastText() == u"4711");
        return 0;
      });
  EXPECT_EQ(status, 0);
}

// The effective SQLSTATE of a state id is the catalog's text, which then
// ranks like a state set directly.
TEST(ZuErrorCatalog, StateIdsReadTheirSqlstateFromTheCatalog) {
  int status = withCatalog("2 01000\n4 01004\n41 22018\n60 HY000\n", [] {
    ZuError castError(1, u"", ZU_ERROR, 41, 0);
    ZuError truncated(2, u"", ZU_WARNING, 4, 0);
    char16_t state[6];
    castError.getEffectiveState(state);
    CHILD_CHECK(std::u16string(state) == u"22018");
    CHILD_CHECK(castError.compare(&truncated) == -1);
    CHILD_CHECK(truncated.compare(&castError) == 1);
    truncated.setState(u"IM001");  // a set state wins over the id
    CHILD_CHECK(castError.compare(&truncated) == -1);
    CHILD_CHECK(truncated.compare(&castError) == 1);
    ZuError general(3, u"", ZU_ERROR, 60, 0);
    ZuError none(4, u"", ZU_ERROR, 0, 0);
    CHILD_CHECK(general.compare(&none) == 0);
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
