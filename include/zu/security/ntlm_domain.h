// NTLM behind the security-services interface: the client side of the
// challenge-response exchange, created by the drivers themselves.
#ifndef ZU_SECURITY_NTLM_DOMAIN_H
#define ZU_SECURITY_NTLM_DOMAIN_H

#include <cstdint>

#include "zu/base/export.h"
#include "zu/security/ntlm_messages.h"
#include "zu/security/security_services.h"

// One object per authentication: the first getSecurityToken (no input)
// yields the NEGOTIATE message, the second takes the server's CHALLENGE and
// yields the AUTHENTICATE message. A failed step leaves nothing to undo;
// the next call starts over from its input. One thread at a time.
class ZU_EXPORT ZuNTLMDomain : public ZuSecurityServices {
 public:
  ZuNTLMDomain() = default;
  ~ZuNTLMDomain() override = default;

  // As NTLMAuthenticateMessage::initialize, then the NEGOTIATE message from
  // domain and workstation. 0/1.
  int initialize(const ZuMemoryBuffer* user, const ZuMemoryBuffer* password, const char16_t* domain,
                 int32_t domainLength, const char16_t* workstation, int32_t workstationLength,
                 int forceNTLMv2);
  // NTLMv1 only when asked for with 1; see NTLMAuthenticateMessage.
  void allowNTLMv1(int allow) { authenticate_.allowNTLMv1(allow); }
  // Fixed client challenge, time and session key, for known answers.
  void setFixedInputs(const unsigned char* clientChallenge, uint64_t fileTime,
                      const unsigned char* sessionKey) {
    authenticate_.setFixedInputs(clientChallenge, fileTime, sessionKey);
  }

  // NTLM needs no service name: accepted and ignored.
  int setServicePrincipalName(const char16_t* name) override;
  int setServicePrincipalName(const char* name) override;
  // A message cut short by outputSize keeps what fits in output and its
  // length, and fails with 2766. continueNeeded is not touched.
  int getSecurityToken(const unsigned char* input, uint32_t inputLength, unsigned char* output,
                       uint32_t outputSize, uint32_t* outputLength, int32_t* continueNeeded) override;
  // NTLM has no security-layer step: not supported (2738), fails.
  int hiveFinalHandShake(const unsigned char* input, uint32_t inputLength, unsigned char* output,
                         uint32_t outputSize, uint32_t* outputLength) override;

  const NTLMAuthenticateMessage& getAuthenticateMessage() const { return authenticate_; }
  const NTLMChallengeMessage& getChallengeMessage() const { return challenge_; }

 private:
  NTLMAuthenticateMessage authenticate_;
  NTLMNegotiateMessage negotiate_;
  NTLMChallengeMessage challenge_;
};

#endif
