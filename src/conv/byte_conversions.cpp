// Byte text to byte text through the UTF-16 pivot.
#include "zu/conv/byte_conversions.h"

#include <climits>

#include "conv/conversion_engine.h"
#include "conv/conv_internal.h"
#include "zu/conv/conversions.h"
#include "conv/thread_converters.h"
#include "zu/mds/ram.h"

namespace {

// Null outputs are skipped and values above INT32_MAX are held there.
void report(int32_t* out, int64_t value) {
  if (out != nullptr) *out = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// zuResolveLength may rewrite length in place; a false return refuses the call like a null pointer
// or a non-positive size does.
bool refused(const void* out, int32_t size, const char* in, int32_t* length, UConverter* source,
             UConverter* target) {
  return out == nullptr || size <= 0 || in == nullptr || source == nullptr ||
         target == nullptr || !zuResolveLength(in, length);
}

// Clears both converters' state so a later call does not inherit a partly converted sequence.
void resetBoth(UConverter* source, UConverter* target) {
  ucnv_reset(source);
  ucnv_reset(target);
}

// Outputs are zeroed first, so a refused call reports 0 written and consumed; pivotPeak is only
// set once the conversion runs.
int32_t streamBytes(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                    int32_t* consumed, UConverter* source, UConverter* target, bool asciiShortcut,
                    int32_t* pivotPeak) {
  report(written, 0);
  report(consumed, 0);
  if (refused(out, size, in, &length, source, target)) return ZU_CONVERT_FAILED;
  int32_t prefix = 0;
  if (asciiShortcut && zuPassesAscii(source) && zuPassesAscii(target)) {
    // When the prefix covers all input or fills the output the call ends here: with size 10 and a
    // prefix of 10 out of 25 bytes it returns truncation with no terminator, since none fits.
    prefix = zuCopyAscii(out, in, length < size ? length : size);
    if (prefix == length || prefix == size) {
      if (prefix < size) out[prefix] = 0;
      report(written, prefix);
      report(consumed, prefix);
      return prefix == length ? ZU_CONVERT_OK : ZU_CONVERT_TRUNCATED;
    }
  }
  ZuByteSink sink;
  zuPrepareSink(&sink, target, out, size, false);
  // The pivot appends after the prefix, and consumed later adds both parts.
  sink.used = prefix;
  int32_t used = 0;
  int32_t peak = 0;
  int32_t code = zuPivotBytes(source, target, in + prefix, length - prefix, &sink, &used, &peak);
  // A pivot that succeeded but stopped at a full sink is reported as truncation.
  if (code == ZU_CONVERT_OK && sink.stopped) code = ZU_CONVERT_TRUNCATED;
  // Reset after truncation or failure so the next call starts clean; a complete conversion keeps
  // converter state.
  if (code != ZU_CONVERT_OK) resetBoth(source, target);
  // A terminator is written only when room is left, so a full buffer stays unterminated.
  if (sink.used < size) out[sink.used] = 0;
  report(written, sink.used);
  report(consumed, prefix + used);
  report(pivotPeak, peak);
  return code;
}

// Required-size mode: converters are reset before and after, so the result does not depend on
// earlier calls. The sink is given size - 1 bytes so the terminator written below fits, and with
// its last flag set its total() is reported as the size needed.
int32_t requiredBytes(char* out, int32_t size, const char* in, int32_t length, int32_t* required,
                      UConverter* source, UConverter* target) {
  report(required, 0);
  if (refused(out, size, in, &length, source, target)) return ZU_CONVERT_FAILED;
  resetBoth(source, target);
  ZuByteSink sink;
  zuPrepareSink(&sink, target, out, size - 1, true);
  int32_t consumed = 0;
  int32_t peak = 0;
  int32_t code = zuPivotBytes(source, target, in, length, &sink, &consumed, &peak);
  resetBoth(source, target);
  out[sink.used] = 0;
  report(required, sink.total());
  if (code != ZU_CONVERT_OK) return code;
  return sink.stopped ? ZU_CONVERT_TRUNCATED : ZU_CONVERT_OK;
}

}  // namespace

int32_t vqAnsiToUTF8(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                     int32_t* consumed, UConverter* source, UConverter* target) {
  // Byte to UTF-8 and UTF-8 to byte allow the ASCII shortcut; the code-page routines never take
  // it.
  return streamBytes(out, size, in, length, written, consumed, source, target, true, nullptr);
}

int32_t vqAnsiToUTF8(char* out, int32_t size, const char* in, int32_t length, int32_t* required,
                     UConverter* source, UConverter* target) {
  return requiredBytes(out, size, in, length, required, source, target);
}

int32_t vqCpgToCpg(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                   int32_t* consumed, UConverter* source, UConverter* target) {
  return streamBytes(out, size, in, length, written, consumed, source, target, false, nullptr);
}

int32_t vqCpgToCpg2(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                    int32_t* consumed, UConverter* source, UConverter* target,
                    int32_t* pivotPeak) {
  // Zeroed here because streamBytes only sets it after a conversion runs.
  report(pivotPeak, 0);
  return streamBytes(out, size, in, length, written, consumed, source, target, false, pivotPeak);
}

int32_t vqCpgToCpg(char* out, int32_t size, const char* in, int32_t length, int32_t* required,
                   UConverter* source, UConverter* target) {
  return requiredBytes(out, size, in, length, required, source, target);
}

int32_t vqUTF8ToAnsi(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                     int32_t* consumed, UConverter* source, UConverter* target) {
  return streamBytes(out, size, in, length, written, consumed, source, target, true, nullptr);
}

int32_t vqUTF8ToAnsi(char* out, int32_t size, const char* in, int32_t length, int32_t* required,
                     UConverter* source, UConverter* target) {
  return requiredBytes(out, size, in, length, required, source, target);
}

int zuBytesToNewUnits(const char* bytes, uint32_t length, UConverter* converter, char16_t** units,
                      uint32_t* count) {
  if (units == nullptr || count == nullptr) return 1;
  *units = nullptr;
  *count = 0;
  // Leaves room for the terminator unit and keeps length + 1 within int32.
  if (length > static_cast<uint32_t>(INT32_MAX) - 1) {
    checkVQreturn(ZU_CONVERT_FAILED);
    return 1;
  }
  // One unit per input byte plus a terminator; the output size passed is that same length + 1.
  auto* block = static_cast<char16_t*>(ramAllocC((static_cast<size_t>(length) + 1) * sizeof(char16_t)));
  if (block == nullptr) return 1;
  block[0] = 0;
  int32_t written = 0;
  int32_t consumed = 0;
  int32_t code = ZU_CONVERT_OK;
  // Zero length skips the conversion and returns an empty string with count 0.
  if (length > 0) {
    code = vqAnsiToUCS2(block, static_cast<int32_t>(length) + 1, bytes, static_cast<int32_t>(length),
                        &written, &consumed, converter, 0);
  }
  // A code checkVQreturn rejects frees the block and leaves *units null.
  if (checkVQreturn(code) != 0) {
    ramFreeC(block);
    return 1;
  }
  *units = block;
  *count = static_cast<uint32_t>(written);
  return 0;
}

int zuBytesToNewUnits(const char* bytes, uint32_t length, int32_t characterSet, char16_t** units,
                      uint32_t* count) {
  if (units != nullptr) *units = nullptr;
  if (count != nullptr) *count = 0;
  ZuThreadConverter converter(characterSet);
  if (converter.get() == nullptr) return 1;
  return zuBytesToNewUnits(bytes, length, converter.get(), units, count);
}

int32_t vqMaxCharSize(int32_t characterSet) {
  ZuThreadConverter converter(characterSet);
  // 0 when no converter can be had for the set.
  return converter.get() != nullptr ? ucnv_getMaxCharSize(converter.get()) : 0;
}
