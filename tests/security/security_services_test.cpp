// The base operations of the security-services interface, which a service
// that does not offer one of them inherits.
#include "zu/security/security_services.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "zu/core/error.h"

namespace {

class Bare : public ZuSecurityServices {};

std::string stateOf(ZuError* error) {
  char16_t state[6];
  error->getEffectiveState(state);
  return std::string(state, state + 5);
}

// Each base operation fails with 2738 in state HY000 and its own text.
TEST(ZuSecurityServices, BaseOperationsAreNotSupported) {
  int status = zutest::inChild([] {
    CHILD_CHECK(bosSetInstallDir(ZU_TEST_BINARY_DIR "/..") == 0);
    bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr);
    zutest::ErrorListScope errors;
    Bare bare;
    ZuSecurityServices& service = bare;
    unsigned char out[8];
    uint32_t length = 0;
    int32_t more = 0;
    CHILD_CHECK(service.setServicePrincipalName(u"svc@host") == 1);
    CHILD_CHECK(service.setServicePrincipalName("svc@host") == 1);
    CHILD_CHECK(service.getSecurityToken(nullptr, 0, out, sizeof out, &length, &more) == 1);
    CHILD_CHECK(service.hiveFinalHandShake(nullptr, 0, out, sizeof out, &length) == 1);
    CHILD_CHECK(errors.list().getCount() == 4);
    for (uint32_t i = 0; i < 4; ++i) {
      ZuError* error = errors.list().getNodeAtPos(i);
      CHILD_CHECK(error->getErrorNumber() == 2738);
      CHILD_CHECK_STR("HY000", stateOf(error));
      CHILD_CHECK(std::u16string(error->getErrorTextW()) ==
                  u"The security service does not support this operation.");
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
