// conv reads the start-up snapshot through config's hooks; unset, the
// configured code page is the default one.
#include "conv/hooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "zu/config/ucnv_ini.h"
#include "zu/conv/code_pages.h"
#include "support/test_support.h"

namespace {

TEST(ConvHooks, SnapshotWithoutConfigGivesTheDefault) {
  int status = zutest::inChild([] {
    static const char kDataSources[] = "[sales]\nIANAAppCodePage=106\n";
    XKSYS_UCNV_INI_Buf = strdup(kDataSources);
    XKSYS_UCNV_INI_BufSize = sizeof kDataSources;
    CHILD_CHECK(ucnvGetAppCodePageFromDSN("sales") == ZU_CS_UTF8);
    ucnvSetSnapshotHooks(nullptr, nullptr);
    CHILD_CHECK(ucnvGetAppCodePageFromDSN("sales") == ZU_CS_ISO_8859_1);
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
