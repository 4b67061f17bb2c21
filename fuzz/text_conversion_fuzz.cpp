// Character conversion on arbitrary bytes: UTF-8 text survives the trip
// to UTF-16 and back unchanged, and streaming conversion between sets of
// every kind (single-byte, double-byte, stateful, UTF-16, EBCDIC) reports
// no more output than its area and no more input than it was given.
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zu/conv/byte_conversions.h"
#include "zu/core/zu_string.h"
#include "fuzz_support.h"

namespace {

// Asks ICU for the UTF-16 length only, with no output area. For valid text the status is then
// U_BUFFER_OVERFLOW_ERROR, or a success or warning code when nothing needs writing, while a
// malformed sequence gives a failure code.
bool validUtf8(const uint8_t* bytes, size_t size) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = 0;
  u_strFromUTF8(nullptr, 0, &needed, reinterpret_cast<const char*>(bytes), static_cast<int32_t>(size), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

const char* const kSets[] = {"UTF-8", "ISO-8859-1", "Shift_JIS", "GBK", "UTF-16LE", "ibm-37", "ISO-2022-JP", "Big5"};
constexpr int kSetCount = sizeof kSets / sizeof kSets[0];

UConverter* converter(int index) {
  // One converter per entry of kSets, opened on first use and kept for the rest of the process.
  static UConverter* open[kSetCount] = {};
  if (open[index] == nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    open[index] = ucnv_open(kSets[index], &status);
    if (U_FAILURE(status)) std::abort();
  }
  // Clears state a previous input left behind, for example the shift state of ISO-2022-JP, so that
  // each run starts the same.
  ucnv_reset(open[index]);
  return open[index];
}

// Set during static initialization; if the locale is missing, every input is skipped at the check
// below.
const bool kLocale = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 2 || size > 4096 || !kLocale) return 0;
  // The first two bytes choose the converters and the output size; the rest is the text.
  const auto* text = reinterpret_cast<const char*>(input + 2);
  const auto length = static_cast<uint32_t>(size - 2);

  ZuStringW wide;
  // The round trip is checked only when the library and ICU both accept the text and it has no
  // NUL, since asCStr yields a C string that would end at the first NUL.
  if (wide.initialize(text, length, ZU_CP_UTF8) == 0 && validUtf8(input + 2, length) &&
      std::memchr(text, 0, length) == nullptr) {
    zufuzz::check(std::string(wide.asCStr(ZU_CP_UTF8)) == std::string(text, length));
  }
  // The ANSI form is only exercised: its results are not checked.
  wide.initialize(text, length, ZU_CP_ANSI);
  wide.asCStr(ZU_CP_ANSI);

  char out[512];
  // input[1] is at most 255, so the area is 1 to 256 bytes; 255 gives 256.
  int32_t outSize = 1 + input[1] % sizeof out;
  int32_t written = -1;
  int32_t consumed = -1;
  // With input[0] = 19, the first converter is index 3 (GBK) and the second is index 2
  // (Shift_JIS).
  vqCpgToCpg(out, outSize, text, static_cast<int32_t>(length), &written, &consumed, converter(input[0] % kSetCount),
             converter((input[0] / kSetCount) % kSetCount));
  zufuzz::check(written >= 0 && written <= outSize);
  zufuzz::check(consumed >= 0 && consumed <= static_cast<int32_t>(length));
  int32_t required = -1;
  vqCpgToCpg(out, outSize, text, static_cast<int32_t>(length), &required, converter(input[0] % kSetCount),
             converter((input[0] / kSetCount) % kSetCount));
  return 0;
}
