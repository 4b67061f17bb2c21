// mds records out-of-memory through core's hook; unset, nothing happens.
#include "mds/hooks.h"

#include <gtest/gtest.h>

#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"
#include "support/test_support.h"

namespace {

int calls = 0;
void countCall() { ++calls; }

TEST(MdsHooks, MemoryErrorsGoThroughTheHook) {
  int status = zutest::inChild([] {
    mdsSetMemoryErrorHook(&countCall);
    ramAddMemoryError();
    CHILD_CHECK(calls == 1);
    mdsSetMemoryErrorHook(nullptr);
    ramAddMemoryError();  // the fallback: nothing
    CHILD_CHECK(calls == 1);
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// Installing an error list sets the hook again, so no list can miss an
// out-of-memory error, whatever the order of static start-up.
TEST(MdsHooks, AnInstalledErrorListHearsOfMemoryErrors) {
  int status = zutest::inChild([] {
    mdsSetMemoryErrorHook(nullptr);
    zutest::ErrorListScope errors;
    ramAddMemoryError();
    CHILD_CHECK(errors.list().getLastError() == &MemoryError);
    CHILD_CHECK(errors.lastNumber() == ZU_ERR_OUT_OF_MEMORY);
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
