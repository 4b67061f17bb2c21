// The not-supported bodies of the security-services interface.
#include "zu/security/security_services.h"

#include "zu/bos/catalog.h"
#include "zu/core/error.h"

namespace {

// The number is the one drivers know for an operation a service does not
// offer; it shares its catalog entry with the converters, so the text comes
// from a catalog entry of its own.
int notSupported() {
  char16_t text[1024];
  LoadStringW(ZU_LIBRARY_CATALOG, ZU_MSG_SECURITY_NOT_SUPPORTED, text, 1024);
  // Without a catalog the text is a number: then the error's own number.
  ZuError& error = text[0] >= u'0' && text[0] <= u'9' ? addError(ZU_ERR_CONVERT_BAD_TABLE)
                                                      : addError(ZU_ERR_CONVERT_BAD_TABLE, text);
  error.setSqlState(u"HY000", ZU_STATE_ID_HY000);
  return 1;
}

}  // namespace

int ZuSecurityServices::setServicePrincipalName(const char16_t*) { return notSupported(); }

int ZuSecurityServices::setServicePrincipalName(const char*) { return notSupported(); }

int ZuSecurityServices::getSecurityToken(const unsigned char*, uint32_t, unsigned char*, uint32_t, uint32_t*,
                                         int32_t*) {
  return notSupported();
}

int ZuSecurityServices::hiveFinalHandShake(const unsigned char*, uint32_t, unsigned char*, uint32_t,
                                           uint32_t*) {
  return notSupported();
}
