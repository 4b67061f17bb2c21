// The hooks through which upper areas serve parse. Constant-initialised,
// so a call before the upper area has set its hook sees null.
#include "parse/hooks.h"

#include <atomic>

#include "zu/core/error.h"
#include "zu/core/error_numbers.h"

namespace {
constinit std::atomic<ZuLineScramblerHook> lineScramblerHook{nullptr};
}  // namespace

void zuSetLineScramblerHook(ZuLineScramblerHook hook) {
  lineScramblerHook.store(hook, std::memory_order_release);
}

int zuLineScramble(unsigned char* units, uint32_t count, uint16_t type, bool decipher) {
  ZuLineScramblerHook hook = lineScramblerHook.load(std::memory_order_acquire);
  if (hook == nullptr) {
    addError(ZU_ERR_LINE_NO_SCRAMBLER);
    return 1;
  }
  return hook(units, count, type, decipher);
}
