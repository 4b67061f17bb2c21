// The login-token interface of integrated security: the driver asks for the
// next token to send, hands over the server's answer, and repeats until the
// exchange is complete.
#ifndef ZU_SECURITY_SECURITY_SERVICES_H
#define ZU_SECURITY_SECURITY_SERVICES_H

#include <cstdint>

#include "zu/base/export.h"
#include "zu/base/object.h"

// Which mechanism a driver asks for. Creation accepts it and always yields
// the Kerberos service; NTLM is created by the driver itself.
enum ZuSecurityServicesType : int32_t {
  ZU_SECURITY_KERBEROS = 0,
  ZU_SECURITY_NTLM = 1,
};

// The base operations are not supported: each adds error 2738 (HY000) and
// returns 1. Every operation returns 0 on success, 1 after adding the
// reason to the calling thread's error list. One thread at a time.
class ZU_EXPORT ZuSecurityServices : public ZuObject {
 public:
  ZuSecurityServices() = default;
  ~ZuSecurityServices() override = default;
  ZuSecurityServices(const ZuSecurityServices&) = delete;
  ZuSecurityServices& operator=(const ZuSecurityServices&) = delete;

  // A new Kerberos service bound to the named GSSAPI library (null: the
  // default library), or null after adding the reason. The byte name is in
  // the locale's character set. The caller deletes the service.
  static ZuSecurityServices* createSecurityService(const char* libraryName, ZuSecurityServicesType type);
  static ZuSecurityServices* createSecurityService(const char16_t* libraryName, ZuSecurityServicesType type);

  // The service the tokens are for ("service/host@REALM" or "service@host").
  virtual int setServicePrincipalName(const char16_t* name);
  virtual int setServicePrincipalName(const char* name);

  // One step of the exchange. input may be null or inputLength 0 for the
  // first step. The token to send goes to output (outputLength set; 0 when
  // there is nothing to send); *continueNeeded is 1 while the server has
  // more to say.
  // REQUIRES: output holds outputSize bytes.
  virtual int getSecurityToken(const unsigned char* input, uint32_t inputLength, unsigned char* output,
                               uint32_t outputSize, uint32_t* outputLength, int32_t* continueNeeded);

  // The security-layer step after the exchange is complete: input is the
  // server's offer, output receives the answer to send.
  // REQUIRES: output holds outputSize bytes.
  virtual int hiveFinalHandShake(const unsigned char* input, uint32_t inputLength, unsigned char* output,
                                 uint32_t outputSize, uint32_t* outputLength);
};

#endif
