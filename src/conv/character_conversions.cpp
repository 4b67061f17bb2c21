// CharacterConverter's conversions: the routines of byte_conversions.h
// with converters found by set number or name in its caches.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "conv/conv_internal.h"
#include "zu/conv/byte_conversions.h"
#include "zu/conv/character_converter.h"
#include "zu/conv/code_pages.h"
#include "zu/conv/conversions.h"
#include "zu/mds/ram.h"

namespace {

// Swap flag for UTF-16LE input: 0 on a little-endian host, 1 otherwise.
constexpr bool kHostLittle = std::endian::native == std::endian::little;

// One database vendor's converter tables: they go through the plain
// byte-to-byte routine, whose ASCII shortcut they do not allow.
bool isVendorSet(int32_t set) {
  // Set numbers are taken as offsets from 2000005000: 2000005039 is one of these sets, 2000005044
  // is not.
  switch (set - 2000005000) {
    case 39: case 40: case 41: case 42: case 43: case 45: case 46: case 49: case 53: case 56:
      return true;
    default:
      return false;
  }
}

// UTF-8 into UTF-8: a copy, cut to whole characters when the output is
// short (then the truncation warning), terminated when there is room.
int32_t copyUtf8(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                 int32_t* consumed) {
  // Fails on null buffers or a non-positive size without touching written or consumed; a negative
  // length means zero-terminated input.
  if (out == nullptr || size <= 0 || in == nullptr) return ZU_CONVERT_FAILED;
  size_t count = length < 0 ? strlen(in) : static_cast<size_t>(length);
  int32_t code = ZU_CONVERT_OK;
  // A copy that does not fit is cut at size bytes less the incomplete tail zuUtf8IncompleteTail
  // finds there, and is flagged as truncated even when the cut lands on a whole character.
  if (count > static_cast<size_t>(size)) {
    count = static_cast<size_t>(size) -
            zuUtf8IncompleteTail(reinterpret_cast<const unsigned char*>(in), static_cast<uint32_t>(size));
    code = ZU_CONVERT_TRUNCATED;
  }
  memcpy(out, in, count);
  // Terminated only when the copy left room; a copy of exactly size bytes is not.
  if (count < static_cast<size_t>(size)) out[count] = 0;
  if (written != nullptr) *written = static_cast<int32_t>(count);
  if (consumed != nullptr) *consumed = static_cast<int32_t>(count);
  return code;
}

// UTF-16 that arrives as bytes may sit at an odd address: its units are
// then copied to an aligned block first. *units is null when the copy
// could not be made.
const char16_t* alignedUnits(const char* in, int32_t count, char16_t** copy) {
  *copy = nullptr;
  // Aligned input is read in place and *copy stays null.
  if (reinterpret_cast<uintptr_t>(in) % alignof(char16_t) == 0) return reinterpret_cast<const char16_t*>(in);
  *copy = static_cast<char16_t*>(ramAllocC(static_cast<size_t>(count) * sizeof(char16_t)));
  if (*copy != nullptr) memcpy(*copy, in, static_cast<size_t>(count) * sizeof(char16_t));
  return *copy;
}

int32_t unitCount(const char* in, int32_t length) {
  // An odd byte length drops the last byte, so 7 bytes give 3 units; a negative length counts
  // units up to the first pair of zero bytes at an even offset.
  if (length >= 0) return length / 2;
  int32_t count = 0;
  while (in[2 * count] != 0 || in[2 * count + 1] != 0) ++count;
  return count;
}

}  // namespace

// Looks up by name with its length from strlen; a null name fails with 1.
int CharacterConverter::handle(const char* name, UConverter** converter) {
  if (name == nullptr) return 1;
  return getHandle(name, static_cast<uint32_t>(strlen(name)), converter);
}

// A substitution by any converter of this object turns a complete result
// into code 2.
template <typename Key, typename Call>
int32_t CharacterConverter::withConverters(Key source, Key target, Call call) {
  // Both converters are found before anything runs; either one missing fails the whole call.
  UConverter* from = nullptr;
  UConverter* to = nullptr;
  if (handle(source, &from) != 0 || handle(target, &to) != 0) return ZU_CONVERT_FAILED;
  // The substitution count is cleared before and after the call, so one call's substitutions do
  // not carry into the next call's result.
  substitution.substituted = 0;
  // A substitution only changes a complete result, never a truncation or failure code.
  int32_t code = call(from, to);
  if (code == ZU_CONVERT_OK && substitution.substituted != 0) code = ZU_CONVERT_SUBSTITUTED;
  substitution.substituted = 0;
  // Its result is not used: the code itself is returned.
  checkVQreturn(code);
  return code;
}

template <typename Key, typename Call>
int32_t CharacterConverter::withConverter(Key set, Call call) {
  // One converter serves both roles; the second parameter is ignored.
  return withConverters(set, set, [&](UConverter* converter, UConverter*) { return call(converter); });
}

int32_t CharacterConverter::vqAnsiToUTF8(char* out, int32_t size, const char* in, int32_t length,
                                         int32_t* written, int32_t* consumed, int32_t sourceSet,
                                         int32_t targetSet) {
  // UTF-8 stays as it is only when UTF-8 is wanted.
  if (sourceSet == ZU_CS_UTF8 && targetSet == ZU_CS_UTF8) {
    // Reported through checkVQreturn directly, since withConverters is bypassed.
    int32_t code = copyUtf8(out, size, in, length, written, consumed);
    checkVQreturn(code);
    return code;
  }
  // UTF-16LE input needs only the target converter and goes through the units routine; a null
  // input falls through to the general path.
  if (sourceSet == ZU_CS_UTF16LE && in != nullptr) {
    return withConverter(targetSet, [&](UConverter* to) {
      int32_t count = unitCount(in, length);
      char16_t* copy = nullptr;
      const char16_t* units = alignedUnits(in, count, &copy);
      // Failure when the aligned copy could not be allocated.
      if (units == nullptr) return static_cast<int32_t>(ZU_CONVERT_FAILED);
      int32_t used = 0;
      int32_t code = ::vqUCS2ToAnsi(out, size, units, count, written, &used, to, kHostLittle ? 0 : 1);
      // Units consumed are reported as bytes.
      if (consumed != nullptr) *consumed = used * 2;
      // The aligned copy is released once the conversion is done, whatever its code.
      ramFreeC(copy);
      return code;
    });
  }
  // Unqualified, this resolves to the member taking set numbers, so vendor sets skip the ASCII
  // shortcut of the UTF-8 routine.
  if (isVendorSet(sourceSet)) return vqCpgToCpg(out, size, in, length, written, consumed, sourceSet, targetSet);
  return withConverters(sourceSet, targetSet, [&](UConverter* from, UConverter* to) {
    // Other pairs go to the free routine, which may copy ASCII directly.
    return ::vqAnsiToUTF8(out, size, in, length, written, consumed, from, to);
  });
}

int32_t CharacterConverter::vqAnsiToUTF8(char* out, int32_t size, const char* in, int32_t length,
                                         int32_t* required, int32_t sourceSet, int32_t targetSet) {
  // The required-size form has neither the UTF-8 copy nor the UTF-16LE path: every pair goes
  // through the pivot.
  return withConverters(sourceSet, targetSet, [&](UConverter* from, UConverter* to) {
    return ::vqAnsiToUTF8(out, size, in, length, required, from, to);
  });
}

int32_t CharacterConverter::vqCpgToCpg(char* out, int32_t size, const char* in, int32_t length,
                                       int32_t* written, int32_t* consumed, int32_t sourceSet,
                                       int32_t targetSet) {
  return withConverters(sourceSet, targetSet, [&](UConverter* from, UConverter* to) {
    // Plain byte-to-byte conversion, without the ASCII shortcut.
    return ::vqCpgToCpg(out, size, in, length, written, consumed, from, to);
  });
}

int32_t CharacterConverter::vqCpgToCpg2(char* out, int32_t size, const char* in, int32_t length,
                                        int32_t* written, int32_t* consumed, int32_t sourceSet,
                                        int32_t targetSet, int32_t* pivotPeak) {
  // Same as vqCpgToCpg, also reporting the peak pivot use through pivotPeak.
  return withConverters(sourceSet, targetSet, [&](UConverter* from, UConverter* to) {
    return ::vqCpgToCpg2(out, size, in, length, written, consumed, from, to, pivotPeak);
  });
}

int32_t CharacterConverter::vqCpgToCpg(char* out, int32_t size, const char* in, int32_t length,
                                       int32_t* required, int32_t sourceSet, int32_t targetSet) {
  return withConverters(sourceSet, targetSet, [&](UConverter* from, UConverter* to) {
    // Required-size form: out ends terminated within size - 1 bytes, and *required holds the full
    // output size.
    return ::vqCpgToCpg(out, size, in, length, required, from, to);
  });
}

int32_t CharacterConverter::vqUTF8ToAnsi(char* out, int32_t size, const char* in, int32_t length,
                                         int32_t* written, int32_t* consumed, int32_t sourceSet,
                                         int32_t targetSet) {
  return withConverters(sourceSet, targetSet, [&](UConverter* from, UConverter* to) {
    // UTF-8 to a byte set through the routine that may take the ASCII shortcut.
    return ::vqUTF8ToAnsi(out, size, in, length, written, consumed, from, to);
  });
}

int32_t CharacterConverter::vqUTF8ToAnsi(char* out, int32_t size, const char* in, int32_t length,
                                         int32_t* required, int32_t sourceSet, int32_t targetSet) {
  return withConverters(sourceSet, targetSet, [&](UConverter* from, UConverter* to) {
    return ::vqUTF8ToAnsi(out, size, in, length, required, from, to);
  });
}

int32_t CharacterConverter::vqUCS2ToAnsi(char* out, int32_t size, const char16_t* in, int32_t length,
                                         int32_t* written, int32_t* consumedUnits, int32_t characterSet,
                                         int swap) {
  // One converter, found by set number, for the byte side; swap is passed on as it stands.
  return withConverter(characterSet, [&](UConverter* converter) {
    return ::vqUCS2ToAnsi(out, size, in, length, written, consumedUnits, converter, swap);
  });
}

int32_t CharacterConverter::vqUCS2ToAnsi(char* out, int32_t size, const char16_t* in, int32_t length,
                                         int32_t* required, int32_t characterSet, int swap) {
  // Required-size form of units to bytes, with the same single converter.
  return withConverter(characterSet, [&](UConverter* converter) {
    return ::vqUCS2ToAnsi(out, size, in, length, required, converter, swap);
  });
}

int32_t CharacterConverter::vqAnsiToUCS2(char16_t* out, int32_t size, const char* in, int32_t length,
                                         int32_t* written, int32_t* consumed, int32_t characterSet,
                                         int swap) {
  return withConverter(characterSet, [&](UConverter* converter) {
    return ::vqAnsiToUCS2(out, size, in, length, written, consumed, converter, swap);
  });
}

int32_t CharacterConverter::vqAnsiToUCS2(char16_t* out, int32_t size, const char* in, int32_t length,
                                         int32_t* required, int32_t characterSet, int swap) {
  return withConverter(characterSet, [&](UConverter* converter) {
    // Required-size form of bytes to units.
    return ::vqAnsiToUCS2(out, size, in, length, required, converter, swap);
  });
}

int32_t CharacterConverter::vqCpgToCpg(char* out, int32_t size, const char* in, int32_t length,
                                       int32_t* written, int32_t* consumed, const char* sourceName,
                                       const char* targetName) {
  // Name-keyed forms: converters come from the name cache through handle, so a null name fails the
  // call with ZU_CONVERT_FAILED.
  return withConverters(sourceName, targetName, [&](UConverter* from, UConverter* to) {
    return ::vqCpgToCpg(out, size, in, length, written, consumed, from, to);
  });
}

int32_t CharacterConverter::vqCpgToCpg(char* out, int32_t size, const char* in, int32_t length,
                                       int32_t* required, const char* sourceName, const char* targetName) {
  // Required-size form of the name-keyed byte-to-byte conversion.
  return withConverters(sourceName, targetName, [&](UConverter* from, UConverter* to) {
    return ::vqCpgToCpg(out, size, in, length, required, from, to);
  });
}

int32_t CharacterConverter::vqUCS2ToAnsi(char* out, int32_t size, const char16_t* in, int32_t length,
                                         int32_t* written, int32_t* consumedUnits, const char* name,
                                         int swap) {
  return withConverter(name, [&](UConverter* converter) {
    return ::vqUCS2ToAnsi(out, size, in, length, written, consumedUnits, converter, swap);
  });
}

int32_t CharacterConverter::vqAnsiToUCS2(char16_t* out, int32_t size, const char* in, int32_t length,
                                         int32_t* written, int32_t* consumed, const char* name, int swap) {
  return withConverter(name, [&](UConverter* converter) {
    return ::vqAnsiToUCS2(out, size, in, length, written, consumed, converter, swap);
  });
}

int32_t CharacterConverter::vqAnsiToUTF8(char* out, int32_t size, const char* in, int32_t length,
                                         int32_t* written, int32_t* consumed, const char* sourceName,
                                         const char* targetName) {
  // Name-keyed form of the routine that may take the ASCII shortcut; unlike the set-number form,
  // no UTF-8 copy, UTF-16LE or vendor path applies.
  return withConverters(sourceName, targetName, [&](UConverter* from, UConverter* to) {
    return ::vqAnsiToUTF8(out, size, in, length, written, consumed, from, to);
  });
}

int32_t CharacterConverter::vqAnsiToUTF8(char* out, int32_t size, const char* in, int32_t length,
                                         int32_t* required, const char* sourceName, const char* targetName) {
  return withConverters(sourceName, targetName, [&](UConverter* from, UConverter* to) {
    return ::vqAnsiToUTF8(out, size, in, length, required, from, to);
  });
}

int32_t CharacterConverter::vqCpgToCpg2(char* out, int32_t size, const char* in, int32_t length,
                                        int32_t* written, int32_t* consumed, const char* sourceName,
                                        const char* targetName, int32_t* pivotPeak) {
  // Name-keyed form that also reports the pivot peak.
  return withConverters(sourceName, targetName, [&](UConverter* from, UConverter* to) {
    return ::vqCpgToCpg2(out, size, in, length, written, consumed, from, to, pivotPeak);
  });
}

int32_t CharacterConverter::vqUTF8ToAnsi(char* out, int32_t size, const char* in, int32_t length,
                                         int32_t* written, int32_t* consumed, const char* sourceName,
                                         const char* targetName) {
  // Name-keyed UTF-8 to bytes, through the same routine as the set-number form.
  return withConverters(sourceName, targetName, [&](UConverter* from, UConverter* to) {
    return ::vqUTF8ToAnsi(out, size, in, length, written, consumed, from, to);
  });
}

int32_t CharacterConverter::vqUTF8ToAnsi(char* out, int32_t size, const char* in, int32_t length,
                                         int32_t* required, const char* sourceName, const char* targetName) {
  return withConverters(sourceName, targetName, [&](UConverter* from, UConverter* to) {
    return ::vqUTF8ToAnsi(out, size, in, length, required, from, to);
  });
}

int32_t CharacterConverter::vqUCS2ToAnsi(char* out, int32_t size, const char16_t* in, int32_t length,
                                         int32_t* required, const char* name, int swap) {
  return withConverter(name, [&](UConverter* converter) {
    return ::vqUCS2ToAnsi(out, size, in, length, required, converter, swap);
  });
}

int32_t CharacterConverter::vqAnsiToUCS2(char16_t* out, int32_t size, const char* in, int32_t length,
                                         int32_t* required, const char* name, int swap) {
  // Name-keyed required-size form of bytes to units; swap is passed through unchanged.
  return withConverter(name, [&](UConverter* converter) {
    return ::vqAnsiToUCS2(out, size, in, length, required, converter, swap);
  });
}
