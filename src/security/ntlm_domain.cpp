// ZuNTLMDomain: the NTLM exchange as a security service.
#include "zu/security/ntlm_domain.h"

// AUTHENTICATE is set up first. When that fails, NEGOTIATE is not touched and keeps whatever an
// earlier call gave it. On success, both messages get the same domain and workstation.
int ZuNTLMDomain::initialize(const ZuMemoryBuffer* user, const ZuMemoryBuffer* password,
                             const char16_t* domain, int32_t domainLength, const char16_t* workstation,
                             int32_t workstationLength, int forceNTLMv2) {
  if (authenticate_.initialize(user, password, domain, domainLength, workstation, workstationLength,
                               forceNTLMv2) != 0) {
    return 1;
  }
  return negotiate_.initialize(domain, domainLength, workstation, workstationLength);
}

// The NTLM exchange here does not use a principal name; both forms accept it and ignore it.
int ZuNTLMDomain::setServicePrincipalName(const char16_t*) { return 0; }

int ZuNTLMDomain::setServicePrincipalName(const char*) { return 0; }

// Without input, the exchange starts with the NEGOTIATE bytes. Any input is read as the server's
// CHALLENGE into challenge_. authenticate_ keeps challenge_ by pointer, so the member must stay
// unchanged until the response is written. The last parameter is not read.
int ZuNTLMDomain::getSecurityToken(const unsigned char* input, uint32_t inputLength, unsigned char* output,
                                   uint32_t outputSize, uint32_t* outputLength, int32_t*) {
  if (outputLength != nullptr) *outputLength = 0;
  if (input == nullptr || inputLength == 0) return negotiate_.getBytes(output, outputSize, outputLength);
  if (challenge_.parseBytes(input, inputLength) != 0 || authenticate_.setChallengeMessage(&challenge_) != 0 ||
      authenticate_.computeNTLMResponse() != 0) {
    return 1;
  }
  return authenticate_.getBytes(output, outputSize, outputLength);
}

int ZuNTLMDomain::hiveFinalHandShake(const unsigned char* input, uint32_t inputLength, unsigned char* output,
                                     uint32_t outputSize, uint32_t* outputLength) {
  if (outputLength != nullptr) *outputLength = 0;
  // The base operation posts the error; whatever it returns, the step did
  // not happen.
  ZuSecurityServices::hiveFinalHandShake(input, inputLength, output, outputSize, outputLength);
  return 1;
}
