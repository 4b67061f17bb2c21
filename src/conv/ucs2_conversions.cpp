// UTF-16 to byte text and back with one converter. A caller's UTF-16 input
// is only read: byte-swapped input is swapped piece by piece into a local
// buffer.
#include <unicode/utf16.h>

#include <climits>

#include "zu/conv/byte_conversions.h"
#include "conv/conversion_engine.h"
#include "zu/conv/conversions.h"

namespace {

// Size of the throwaway buffer that the required-length vqAnsiToUCS2 uses to count output past the
// caller's area; a larger text just takes more counting passes.
constexpr int32_t kScratchUnits = 512;

// Stores the value only when a pointer is given, clamped to INT32_MAX, so 3,000,000,000 is
// reported as 2147483647.
void report(int32_t* out, int64_t value) {
  if (out != nullptr) *out = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// True when any pointer is null, the size is not positive, or zuResolveLength rejects the input
// and length; each public routine returns ZU_CONVERT_FAILED on it.
template <typename Out, typename In>
bool refused(const Out* out, int32_t size, const In* in, int32_t* length, UConverter* converter) {
  return out == nullptr || size <= 0 || in == nullptr || converter == nullptr ||
         !zuResolveLength(in, length);
}

// The units through the converter into the sink; *consumed: units whose
// bytes are all in the area.
int32_t unitsToBytes(UConverter* converter, const char16_t* in, int32_t length, bool swap,
                     ZuByteSink* sink, int32_t* consumed) {
  int32_t taken = 0;
  // Unswapped input goes to zuEmitUnits in one call with the flush flag set, so its taken count is
  // already the whole consumed count.
  if (!swap) {
    int32_t code = zuEmitUnits(converter, in, length, true, sink, &taken);
    *consumed = taken;
    return code;
  }
  // Swapped input is copied and swapped into this local piece, at most ZU_PIVOT_UNITS at a time,
  // so the caller's buffer is never written.
  UChar piece[ZU_PIVOT_UNITS];
  int32_t at = 0;
  for (;;) {
    int32_t n = length - at < ZU_PIVOT_UNITS ? length - at : ZU_PIVOT_UNITS;
    vqUCS2Swap(piece, in + at, n);
    bool last = at + n == length;
    // A lead surrogate ending a non-final piece is held back to start the next piece; the n > 1
    // test keeps a one-unit piece from shrinking to zero, which would stop at from advancing.
    if (!last && n > 1 && U16_IS_LEAD(piece[n - 1])) --n;  // keep the pair together
    // The flush flag is true only for the last piece, so the converter keeps its state from one
    // piece to the next.
    int32_t code = zuEmitUnits(converter, piece, n, last, sink, &taken);
    *consumed = at + taken;
    // Stops on an error, after the last piece, or once the sink is full unless it is counting, in
    // which case the remaining pieces are still run to measure them.
    if (code != ZU_CONVERT_OK || (sink->stopped && !sink->counting) || last) return code;
    at += n;
  }
}

void swapInPlace(char16_t* units, int32_t count, int swap) {
  if (swap != 0) vqUCS2Swap(units, units, count);
}

}  // namespace

int32_t vqUCS2ToAnsi(char* out, int32_t size, const char16_t* in, int32_t length,
                     int32_t* written, int32_t* consumedUnits, UConverter* converter, int swap) {
  report(written, 0);
  report(consumedUnits, 0);
  if (refused(out, size, in, &length, converter)) return ZU_CONVERT_FAILED;
  ZuByteSink sink;
  zuPrepareSink(&sink, converter, out, size, false);
  int32_t consumed = 0;
  int32_t code = unitsToBytes(converter, in, length, swap != 0, &sink, &consumed);
  // A sink that stopped while the converter reported success means the output filled up, which is
  // reported as a cut.
  if (code == ZU_CONVERT_OK && sink.stopped) code = ZU_CONVERT_TRUNCATED;
  // After a cut or an error the converter is reset so leftover state does not carry into the next
  // call.
  if (code != ZU_CONVERT_OK) ucnv_reset(converter);
  // The terminator goes in only when there is room; output that fills all size bytes is left
  // unterminated.
  if (sink.used < size) out[sink.used] = 0;
  report(written, sink.used);
  report(consumedUnits, consumed);
  return code;
}

int32_t vqUCS2ToAnsi(char* out, int32_t size, const char16_t* in, int32_t length,
                     int32_t* required, UConverter* converter, int swap) {
  report(required, 0);
  if (refused(out, size, in, &length, converter)) return ZU_CONVERT_FAILED;
  ucnv_reset(converter);
  ZuByteSink sink;
  // One byte is kept back for the terminator, and the counting sink goes on measuring, so
  // sink.total() is the whole length needed.
  zuPrepareSink(&sink, converter, out, size - 1, true);
  int32_t consumed = 0;
  int32_t code = unitsToBytes(converter, in, length, swap != 0, &sink, &consumed);
  ucnv_reset(converter);
  out[sink.used] = 0;
  report(required, sink.total());
  if (code != ZU_CONVERT_OK) return code;
  return sink.stopped ? ZU_CONVERT_TRUNCATED : ZU_CONVERT_OK;
}

int32_t vqAnsiToUCS2(char16_t* out, int32_t size, const char* in, int32_t length,
                     int32_t* written, int32_t* consumed, UConverter* converter, int swap) {
  report(written, 0);
  report(consumed, 0);
  if (refused(out, size, in, &length, converter)) return ZU_CONVERT_FAILED;
  int32_t prefix = 0;
  // For converters that pass ASCII through, zuWidenAscii widens a leading run directly, over at
  // most the smaller of length and size units.
  if (zuPassesAscii(converter)) prefix = zuWidenAscii(out, in, length < size ? length : size);
  int32_t units = 0;
  int32_t bytes = 0;
  // Set when the ASCII run alone filled the output while input was left over.
  bool cut = prefix == size && prefix < length;
  int32_t code = ZU_CONVERT_OK;
  if (prefix < length && prefix < size) {
    code = zuBytesToUnits(converter, out + prefix, size - prefix, in + prefix, length - prefix,
                          &units, &bytes, &cut);
  }
  if (code == ZU_CONVERT_OK && cut) code = ZU_CONVERT_TRUNCATED;
  if (code != ZU_CONVERT_OK) ucnv_reset(converter);
  int32_t total = prefix + units;
  if (total < size) out[total] = 0;
  swapInPlace(out, total, swap);
  report(written, total);
  // Consumed bytes count the widened prefix plus what the converter took.
  report(consumed, prefix + bytes);
  return code;
}

int32_t vqAnsiToUCS2(char16_t* out, int32_t size, const char* in, int32_t length,
                     int32_t* required, UConverter* converter, int swap) {
  report(required, 0);
  if (refused(out, size, in, &length, converter)) return ZU_CONVERT_FAILED;
  ucnv_reset(converter);
  const char* src = in;
  const char* end = in + length;
  UChar* t = out;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_toUnicode(converter, &t, out + size - 1, &src, end, nullptr, true, &status);
  auto written = static_cast<int32_t>(t - out);
  int64_t total = written;
  // An overflow on the first pass means the output was cut; the loop then converts the rest into
  // scratch only to count it.
  bool cut = status == U_BUFFER_OVERFLOW_ERROR;
  bool first = true;
  while (status == U_BUFFER_OVERFLOW_ERROR) {
    // Count the rest; a pair cut at the end of the area is dropped whole.
    UChar scratch[kScratchUnits];
    UChar* s = scratch;
    status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &s, scratch + kScratchUnits, &src, end, nullptr, true, &status);
    // On the first counting pass, a lead surrogate at the end of the output followed by a trail in
    // scratch is a pair split at the edge, so the lead is dropped from the output; total still
    // counts both units.
    if (first && written > 0 && U16_IS_LEAD(out[written - 1]) && s > scratch &&
        U16_IS_TRAIL(scratch[0])) {
      --written;
    }
    first = false;
    total += s - scratch;
  }
  ucnv_reset(converter);
  out[written] = 0;
  swapInPlace(out, written, swap);
  report(required, total);
  // Even after a failure in either pass, the output is terminated and the required count is
  // reported first.
  if (U_FAILURE(status)) return mapICUreturn(status);
  return cut ? ZU_CONVERT_TRUNCATED : ZU_CONVERT_OK;
}
