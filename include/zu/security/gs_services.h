// Kerberos login tokens through GSSAPI (bound at run time), with the
// security-layer step of SASL's GSSAPI mechanism after the context is
// established.
#ifndef ZU_SECURITY_GS_SERVICES_H
#define ZU_SECURITY_GS_SERVICES_H

#include <cstdint>

#include "zu/base/export.h"
#include "zu/security/gss_binding.h"
#include "zu/security/security_services.h"

// Holds its GSSAPI context from the first token to its destruction. One
// thread at a time; the GSSAPI calls themselves are serialised process-wide.
class ZU_EXPORT ZuGSServices : public ZuSecurityServices {
 public:
  // Context flags of the GSSAPI C binding that a login asks for.
  static constexpr uint32_t FLAG_MUTUAL = 2;
  static constexpr uint32_t FLAG_REPLAY = 4;
  static constexpr uint32_t FLAG_SEQUENCE = 8;
  static constexpr uint32_t FLAG_CONFIDENTIALITY = 16;
  static constexpr uint32_t FLAG_INTEGRITY = 32;
  // The server proves itself and messages are protected against change.
  static constexpr uint32_t DEFAULT_FLAGS = FLAG_MUTUAL | FLAG_INTEGRITY;
  // What the SASL security layer needs on top of that.
  static constexpr uint32_t SECURITY_LAYER_FLAGS = DEFAULT_FLAGS | FLAG_SEQUENCE | FLAG_CONFIDENTIALITY;

  ZuGSServices();
  ~ZuGSServices() override;

  // The GSSAPI library to bind (null: the default one). Takes effect before
  // the first name is imported. 0/1.
  int setGSSClient(const char16_t* libraryName);

  int setServicePrincipalName(const char16_t* name) override;
  int setServicePrincipalName(const char* name) override;
  int getSecurityToken(const unsigned char* input, uint32_t inputLength, unsigned char* output,
                       uint32_t outputSize, uint32_t* outputLength, int32_t* continueNeeded) override;
  // The server's offer must unwrap to exactly 4 bytes: the mask of the
  // layers offered and its largest message size. The answer chooses the
  // strongest layer offered that the context provides.
  int hiveFinalHandShake(const unsigned char* input, uint32_t inputLength, unsigned char* output,
                         uint32_t outputSize, uint32_t* outputLength) override;

  // The flags asked for when the context is established (DEFAULT_FLAGS
  // unless changed). A protocol that never sends the server's last token
  // clears FLAG_MUTUAL; a login that runs the security layer asks for
  // SECURITY_LAYER_FLAGS. The established context must grant each one.
  void setRequestedFlags(uint32_t flags) { requestedFlags_ = flags; }
  uint32_t getRequestedFlags() const { return requestedFlags_; }
  // What the context granted so far.
  uint32_t getGrantedFlags() const { return grantedFlags_; }
  int isContextComplete() const { return complete_; }

  // 0 when a GSSAPI call completed, else 1 after adding an error for each
  // part of the status.
  static int mapGSSReturn(uint32_t major, uint32_t minor);

 private:
  int bind();
  int importName(int withNameType);
  void releaseOutputToken();
  // Copies the output token to output; 0/1 (2766 when it does not fit).
  int deliverToken(const ZuGssBuffer& token, unsigned char* output, uint32_t outputSize,
                   uint32_t* outputLength);

  uint32_t reserved_ = 0;
  ZuGssCredential credential_ = nullptr;
  ZuGssName targetName_ = nullptr;
  ZuGssContext context_ = nullptr;
  ZuGssBuffer outputToken_ = {0, nullptr};
  ZuGssOid nameType_;
  ZuGSSCallMapper gss_;
  char* libraryName_ = nullptr;
  ZuGssBuffer principalName_ = {0, nullptr};
  uint32_t requestedFlags_ = DEFAULT_FLAGS;
  uint32_t grantedFlags_ = 0;
  uint8_t complete_ = 0;
};

#endif
