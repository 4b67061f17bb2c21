/*
 * Checks bosGetEnv in both forms inside a child process, so the variables it sets and unsets stay
 * out of the parent. The byte form returns the value or null. The UTF-16 form converts the value
 * into a caller buffer of a given unit count and returns that buffer, or null when the variable is
 * unset or does not fit.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "zu/bos/bos.h"
#include "bos/bos_test_helpers.h"
#include "support/test_support.h"

namespace {

TEST(BosGetEnv, ByteAndUtf16Forms) {
  int status = zutest::inChild([] {
    setenv("ZU_TEST_VALUE", "/some/path", 1);
    setenv("ZU_TEST_EMPTY", "", 1);
    unsetenv("ZU_TEST_UNSET");
    CHILD_CHECK_STR("/some/path", bosGetEnv("ZU_TEST_VALUE"));
    CHILD_CHECK(bosGetEnv("ZU_TEST_UNSET") == nullptr);
    CHILD_CHECK(bosGetEnv(static_cast<const char*>(nullptr)) == nullptr);

    char16_t out[32];
    CHILD_CHECK(bosGetEnv(u"ZU_TEST_VALUE", out, 32) == out);
    CHILD_CHECK(std::u16string(out) == u"/some/path");
    CHILD_CHECK(bosGetEnv(u"ZU_TEST_EMPTY", out, 32) == out);
    CHILD_CHECK(out[0] == 0);
    CHILD_CHECK(bosGetEnv(u"ZU_TEST_UNSET", out, 32) == nullptr);
    // Exactly fitting: size - 1 units and the terminator.
    CHILD_CHECK(bosGetEnv(u"ZU_TEST_VALUE", out, 11) == out);
    CHILD_CHECK(std::u16string(out) == u"/some/path");
    // Not fitting is a failed conversion, not a shorter value.
    CHILD_CHECK(bosGetEnv(u"ZU_TEST_VALUE", out, 10) == nullptr);
    // A zero-unit buffer has no room even for the terminator.
    CHILD_CHECK(bosGetEnv(u"ZU_TEST_VALUE", out, 0) == nullptr);
    std::u16string longName(1100, u'N');
    // A name of 1100 units is refused with null rather than looked up.
    CHILD_CHECK(bosGetEnv(longName.c_str(), out, 32) == nullptr);
    return 0;
  });
  EXPECT_EQ(0, status);
}

}  // namespace
