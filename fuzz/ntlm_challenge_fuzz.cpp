// The NTLM CHALLENGE reader on arbitrary bytes. Every read stays inside the
// message (the sanitizers watch an exact-size copy); a refusal leaves an
// error; an accepted message yields target information that fits the
// input and reads the same way twice, and gets an answer or a refusal from
// the flag policy.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "zu/core/error.h"
#include "zu/security/ntlm_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 0x20000) return 0;
  auto* list = new ZuErrorList(nullptr, 1);
  zufuzz::check(ZuErrorKeeper::setErrorList(list) == 0);

  std::vector<unsigned char> bytes(input, input + size);
  NTLMChallengeMessage challenge;
  const int result =
      challenge.parseBytes(bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(size));
  if (result != 0) {
    zufuzz::check(ZuErrorKeeper::getLastErrorNumber() != 0);
  } else {
    zufuzz::check(ZuErrorKeeper::getLastErrorNumber() == 0);
    zufuzz::check(size >= 56);
    if (challenge.getTargetInfo() != nullptr) {
      const uint16_t length = challenge.getTargetInfoLength();
      zufuzz::check(length <= size);
      zufuzz::check(challenge.parseAttributeValuePairs() == 0);
    }
    NTLMAuthenticateMessage answer;
    const int refused = answer.getFlags(challenge.getNegotiateFlags());
    zufuzz::check(refused != 0 || (answer.getNegotiateFlags() & 0x7FFFFFFF) == 0x62888235);
  }
  delete ZuErrorKeeper::giveUpErrorList();
  return 0;
}
