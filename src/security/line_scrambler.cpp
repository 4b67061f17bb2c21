// Serves the line reader and the query files of the parse area with the
// library's file scrambler.
#include "parse/hooks.h"
#include "zu/security/scrambler.h"

namespace {

int lineScrambler(unsigned char* units, uint32_t count, uint16_t type, bool decipher) {
  if (!decipher) return encrypt(units, count, type, nullptr);
  decrypt(units, count, type, nullptr);
  return 0;
}

[[maybe_unused]] const bool lineScramblerInstalled = (zuSetLineScramblerHook(&lineScrambler), true);

}  // namespace
