// The hooks through which upper areas serve stream. Constant-initialised,
// so a call before the upper area has set its hook sees null.
#include "stream/hooks.h"

#include <atomic>

#include "zu/core/error.h"
#include "zu/core/error_numbers.h"

namespace {
constinit std::atomic<ZuSecretCipherHook> secretCipherHook{nullptr};
}  // namespace

void zuSetSecretCipherHook(ZuSecretCipherHook hook) {
  secretCipherHook.store(hook, std::memory_order_release);
}

int zuSecretCipher(const unsigned char* key, const unsigned char* from, unsigned char* to,
                   uint32_t size, bool decipher) {
  ZuSecretCipherHook hook = secretCipherHook.load(std::memory_order_acquire);
  if (hook == nullptr) {
    addError(ZU_ERR_MEMBUF_NO_CIPHER);
    return 1;
  }
  hook(key, from, to, size, decipher);
  return 0;
}
