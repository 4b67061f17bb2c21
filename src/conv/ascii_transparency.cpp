// Whether a converter lets ASCII bytes through unchanged, so that the
// conversion routines may copy them without ICU. EBCDIC, ISO-2022 and the
// other shifting or byte-reordering sets never qualify.
#include <unicode/ucnv.h>

#include <cstring>

#include "conv/conversion_engine.h"

namespace {

constexpr int kMemoSlots = 16;
constexpr size_t kNameBytes = 64;

struct Verdict {
  char name[kNameBytes] = {};
  bool passes = false;
};

// Per thread, so no lock is needed; a set is probed once per thread.
thread_local Verdict memo[kMemoSlots];
thread_local int memoNext = 0;

// Opens a fresh converter of the same set (the caller's keeps its state)
// and checks bytes 0x00-0x7F both ways, one byte per character.
bool probe(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &status);
  if (U_FAILURE(status)) return false;
  bool passes = ucnv_getMinCharSize(converter) == 1;
  char bytes[128];
  UChar units[128];
  for (int i = 0; i < 128; ++i) {
    bytes[i] = static_cast<char>(i);
    units[i] = static_cast<UChar>(i);
  }
  UChar decoded[256];
  char encoded[512];
  if (passes) {
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    int32_t n = ucnv_toUChars(converter, decoded, 256, bytes, 128, &status);
    passes = U_SUCCESS(status) && n == 128 && memcmp(decoded, units, sizeof units) == 0;
  }
  if (passes) {
    int32_t n = ucnv_fromUChars(converter, encoded, 512, units, 128, &status);
    passes = U_SUCCESS(status) && n == 128 && memcmp(encoded, bytes, sizeof bytes) == 0;
  }
  ucnv_close(converter);
  return passes;
}

bool passesByTable(const char* name) {
  if (name == nullptr || strlen(name) >= kNameBytes) return false;
  for (const Verdict& verdict : memo) {
    if (strcmp(verdict.name, name) == 0) return verdict.passes;
  }
  Verdict& slot = memo[memoNext];
  memoNext = (memoNext + 1) % kMemoSlots;
  slot.passes = probe(name);
  memcpy(slot.name, name, strlen(name) + 1);  // fits: checked above
  return slot.passes;
}

}  // namespace

bool zuPassesAscii(UConverter* converter) {
  if (converter == nullptr) return false;
  switch (ucnv_getType(converter)) {
    case UCNV_UTF8:
    case UCNV_US_ASCII:
    case UCNV_LATIN_1:
      return true;
    case UCNV_SBCS:
    case UCNV_MBCS: {
      UErrorCode status = U_ZERO_ERROR;
      return passesByTable(ucnv_getName(converter, &status));
    }
    default:
      return false;
  }
}
