/*
 * Implements a byte string tagged with a code page and a UTF-16 string, which share one set of
 * buffer templates. Each string keeps data, length (units before the NUL), capacity (units
 * allocated), ownsBuffer and wipes. An owned buffer grows to exactly the requested size through
 * resize, while a buffer given by initializeWithBuffer is fixed and any growth is refused. The
 * wipes flag goes to every resize and release. Failures record an error and return 1, and
 * successes return 0.
 */
#include "zu/core/zu_string.h"

#include <unicode/ustring.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/core/number_format.h"
#include "core/protected_replace.h"
#include "core/text_storage.h"
#include "core/text_units.h"
#include "core/unit_conversion.h"
#include "zu/mds/ram.h"

// The byte and UTF-16 strings share their buffer handling: these templates
// work on either class through its data, length, capacity and ownsBuffer.
namespace {

// What asCStr returns when it cannot build a narrow copy.
const char kOutOfMemory[] = "Out Of Memory";

template <typename String>
using UnitOf = std::remove_pointer_t<decltype(String::data)>;

// n units plus nothing: the caller counts the NUL in n.
template <typename String>
int resizeBuffer(String& s, uint32_t n) {
  // A borrowed buffer cannot be reallocated, so growth is refused and the text is left as it was.
  if (!s.ownsBuffer) {
    addError(ZU_ERR_FIXED_BUFFER);
    return 1;
  }
  // A request for zero units still allocates one; the new size is exact, with no extra headroom.
  size_t bytes = (n != 0 ? size_t{n} : 1) * sizeof(UnitOf<String>);
  void* grown = zuResizeText(s.data, size_t{s.capacity} * sizeof(UnitOf<String>), bytes, s.wipes != 0);
  if (grown == nullptr) {
    ramAddMemoryError();
    return 1;
  }
  // data and capacity change only after a successful resize.
  s.data = static_cast<UnitOf<String>*>(grown);
  s.capacity = n;
  return 0;
}

template <typename String>
int ensureRoom(String& s, uint64_t n) {
  // An existing buffer that is large enough is reused, while a null buffer is always allocated
  // through the class's resize.
  if (n > UINT32_MAX) {
    ramAddMemoryError();
    return 1;
  }
  if (s.data != nullptr && s.capacity >= n) return 0;
  return s.resize(static_cast<uint32_t>(n));
}

// Appends count units; text may lie in the string's own buffer.
template <typename String>
int concatUnits(String& s, const UnitOf<String>* text, uint32_t count) {
  if (text == nullptr || count == 0) return 0;
  // The offset into the buffer is taken before growing, because resize may move the buffer, and
  // the pointer is rebuilt from it afterwards.
  bool inside = s.data != nullptr && text >= s.data && text < s.data + s.capacity;
  size_t offset = inside ? static_cast<size_t>(text - s.data) : 0;
  // One unit past the new length is reserved for a NUL, which this template does not write.
  if (ensureRoom(s, uint64_t{s.length} + count + 1) != 0) return 1;
  if (inside) text = s.data + offset;
  std::memmove(s.data + s.length, text, size_t{count} * sizeof(UnitOf<String>));
  s.length += count;
  return 0;
}

// Copies count units into an exact new buffer with a NUL; the old owned
// buffer goes only after the copy, since text may point into it.
template <typename String>
int copyIn(String& s, const UnitOf<String>* text, uint32_t count) {
  if (text == nullptr) count = 0;
  // The byte size of count + 1 units must fit 32 bits; for char16_t, count can be at most
  // 2147483646.
  if (uint64_t{count} + 1 > UINT32_MAX / sizeof(UnitOf<String>)) {
    ramAddMemoryError();
    // Every failure here leaves the string uninitialized: null data, zero length and an owning
    // state.
    s.unInitialize();
    return 1;
  }
  auto* fresh = static_cast<UnitOf<String>*>(ramAllocC((size_t{count} + 1) * sizeof(UnitOf<String>)));
  if (fresh == nullptr) {
    s.unInitialize();
    return 1;
  }
  if (count != 0) std::memcpy(fresh, text, size_t{count} * sizeof(UnitOf<String>));
  fresh[count] = 0;
  s.unInitialize();
  s.data = fresh;
  s.length = count;
  // Capacity counts the NUL, so the new buffer is exactly full.
  s.capacity = count + 1;
  s.ownsBuffer = 1;
  return 0;
}

// Appends value in decimal and a NUL, after making sure 16 units beyond
// the length are free (the most a 32-bit value and its NUL need).
template <typename String, typename Value>
int concatNumber(String& s, Value value) {
  // A 64-bit value needs up to 20 characters and its NUL.
  constexpr uint32_t room = sizeof(Value) > 4 ? 24 : 16;
  if (ensureRoom(s, uint64_t{s.length} + room) != 0) return 1;
  int32_t written = 0;
  if constexpr (std::is_same_v<UnitOf<String>, char16_t>) {
    // convert gets room - 1 units, keeping the last one for the NUL written below.
    written = convert(s.data + s.length, room - 1, value);
  } else {
    written = convert(reinterpret_cast<char*>(s.data + s.length), room - 1, value);
  }
  s.length += static_cast<uint32_t>(written);
  s.data[s.length] = 0;
  return 0;
}

// The every-occurrence replacement; a text with count 0 is NUL-terminated.
template <typename String>
int replaceAll(String& s, const UnitOf<String>* pattern, uint32_t patternCount, const UnitOf<String>* text,
               uint32_t textCount) {
  // A null pattern changes nothing and reports success; a null text replaces each match with
  // nothing.
  if (pattern == nullptr) return 0;
  static const UnitOf<String> kEmpty[1] = {0};
  if (text == nullptr) {
    text = kEmpty;
    textCount = 0;
  } else if (textCount == 0) {
    // A non-null text with count 0 is measured to its NUL.
    textCount = zutext::unitLength(text);
  }
  return zuReplaceOutside(s, pattern, patternCount, text, textCount, nullptr, 0, nullptr, nullptr);
}

// A view outside its string: EINVAL as system error 30041 with the
// system's text appended, as bosMapError records it without a name.
void addInvalidArgument() {
  ZuError& error = addError(ZU_ERR_SYSTEM) << int32_t{EINVAL};
  // The system text is appended only when this error became the last one, so it never lands on an
  // earlier, unrelated error.
  if (&error != ZuErrorKeeper::getLastError()) return;
  char buffer[256];
  const char* text = strerror_r(EINVAL, buffer, sizeof buffer);
  if (text != nullptr && text[0] != 0) ZuErrorKeeper::appendTextToLastError(text);
}

// The stretch a view names inside s, as changeBytes takes it; a view that
// is not inside s is refused rather than turned into a wild offset.
template <typename String, typename View, typename Unit>
int replaceView(String& s, const View& view, const Unit* text, uint32_t count) {
  const auto* begin = reinterpret_cast<const Unit*>(s.data);
  const auto* at = reinterpret_cast<const Unit*>(view.data);
  // Example: with length 10, a view at offset 7 of length 3 passes and one of length 4 is refused;
  // the earlier tests keep the subtraction from wrapping.
  if (begin == nullptr || at == nullptr || at < begin || at > begin + s.length ||
      view.length > s.length - static_cast<uint32_t>(at - begin)) {
    addInvalidArgument();
    return 1;
  }
  auto position = static_cast<uint32_t>(at - begin);
  // Byte strings go through changeBytes and UTF-16 strings through changeChars, both given the
  // offset in units.
  if constexpr (sizeof(Unit) == 1) {
    return s.changeBytes(position, view.length, reinterpret_cast<const unsigned char*>(text), count);
  } else {
    return s.changeChars(position, view.length, text, count);
  }
}

template <typename String>
void releaseBuffer(String& s) {
  // Only an owned buffer is released; a borrowed one is left to its owner.
  if (s.ownsBuffer) zuReleaseText(s.data, size_t{s.capacity} * sizeof(UnitOf<String>), s.wipes != 0);
  s.data = nullptr;
  s.length = 0;
  s.capacity = 0;
  // ownsBuffer goes back to 1 so that the next growth allocates instead of being refused.
  s.ownsBuffer = 1;
}

template <typename String>
void useBuffer(String& s, UnitOf<String>* buffer, uint32_t capacity, uint32_t count, int owns) {
  // The current buffer is released first, so the buffer passed in must not be the string's own
  // owned buffer.
  releaseBuffer(s);
  s.data = buffer;
  // A null buffer leaves an empty string, whatever capacity and count say.
  s.capacity = buffer != nullptr ? capacity : 0;
  s.length = buffer != nullptr ? count : 0;
  s.ownsBuffer = owns;
}

}  // namespace

// ---- ZuString ----

ZuString::~ZuString() { releaseBuffer(*this); }

void ZuString::unInitialize() {
  releaseBuffer(*this);
  initialLength = 0;
}

int ZuString::initialize(const char* text) { return initialize(text, ZU_CP_ANSI); }

int ZuString::initialize(const char* text, zuCPType cp) {
  auto count = text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0u;
  return initialize(reinterpret_cast<const unsigned char*>(text), count, cp);
}

int ZuString::initialize(const unsigned char* text, uint32_t count) {
  return initialize(text, count, ZU_CP_ANSI);
}

int ZuString::initialize(const unsigned char* text, uint32_t count, zuCPType cp) {
  // The code page is set before the copy, so it still holds when copyIn fails and leaves the
  // string empty.
  codePage = cp;
  int result = copyIn(*this, text, count);
  // Records the copied length, or 0 after a failed copy.
  initialLength = length;
  return result;
}

int ZuString::initialize(uint32_t room) { return initialize(room, ZU_CP_ANSI); }

int ZuString::initialize(uint32_t room, zuCPType cp) {
  unInitialize();
  codePage = cp;
  // Reserves room bytes plus the NUL; length stays 0 from unInitialize.
  if (ensureRoom(*this, uint64_t{room} + 1) != 0) return 1;
  data[0] = 0;
  return 0;
}

void ZuString::initializeWithBuffer(unsigned char* buffer, uint32_t room, uint32_t count) {
  initializeWithBuffer(buffer, room, ZU_CP_ANSI, count);
}

void ZuString::initializeWithBuffer(unsigned char* buffer, uint32_t room, zuCPType cp,
                                    uint32_t count) {
  // With ownsBuffer 0 the buffer is never freed or grown, so an append that needs more than room
  // units fails.
  useBuffer(*this, buffer, room, count, 0);
  codePage = cp;
  initialLength = length;
}

void ZuString::initializeTakeBuffer(unsigned char* buffer, uint32_t room, zuCPType cp,
                                    uint32_t count) {
  // With ownsBuffer 1 the string may reallocate the buffer and frees it through zuReleaseText, so
  // it must be releasable that way.
  useBuffer(*this, buffer, room, count, 1);
  codePage = cp;
  initialLength = length;
}

int ZuString::resize(uint32_t n) { return resizeBuffer(*this, n); }

int ZuString::ensureCapacity(uint32_t n) { return ensureRoom(*this, n); }

int ZuString::concat(unsigned char byte) { return concatUnits(*this, &byte, 1); }

int ZuString::concat(const char* text) {
  if (text == nullptr) return 0;
  return concatUnits(*this, reinterpret_cast<const unsigned char*>(text),
                     static_cast<uint32_t>(std::strlen(text)));
}

int ZuString::concat(const unsigned char* text, uint32_t count) {
  return concatUnits(*this, text, count);
}

int ZuString::concat(uint32_t value) { return concatNumber(*this, value); }
int ZuString::concat(int32_t value) { return concatNumber(*this, value); }
int ZuString::concat(uint64_t value) { return concatNumber(*this, value); }
int ZuString::concat(int64_t value) { return concatNumber(*this, value); }

int ZuString::replaceSubString(const char* pattern, const char* text) {
  if (pattern == nullptr) return 0;
  // A text count of 0 makes replaceAll measure the text to its NUL.
  return replaceSubString(pattern, static_cast<uint32_t>(std::strlen(pattern)), text, 0);
}

int ZuString::replaceSubString(const char* pattern, uint32_t patternCount, const char* text, uint32_t textCount) {
  return replaceAll(*this, reinterpret_cast<const unsigned char*>(pattern), patternCount,
                    reinterpret_cast<const unsigned char*>(text), textCount);
}

int ZuString::replaceSubString(const ZuSubString& view, const char* text, uint32_t count) {
  return replaceView(*this, view, text, count);
}

// ---- ZuStringW ----

// The narrow copy of a wiping string carries the secret too.
static void releaseNarrow(char*& copy, bool wipe) {
  if (copy != nullptr) zuReleaseText(copy, std::strlen(copy) + 1, wipe);
  copy = nullptr;
}

ZuStringW::~ZuStringW() {
  releaseBuffer(*this);
  // The narrow copy made by asCStr is freed with the string, and wiped when the string wipes.
  releaseNarrow(narrowCopy, wipes != 0);
}

void ZuStringW::unInitialize() { releaseBuffer(*this); }

int ZuStringW::initialize(const char16_t* text) {
  // A null text leaves an empty string and succeeds without allocating.
  if (text == nullptr) {
    unInitialize();
    return 0;
  }
  return copyIn(*this, text, zuUnitLength(text));
}

int ZuStringW::initialize(const char16_t* text, uint32_t count) { return copyIn(*this, text, count); }

int ZuStringW::initialize(const char* bytes, uint32_t count, zuCPType cp) {
  // For UCS-2 the count is in units and is doubled to bytes, e.g. 3 units are 6 bytes; other code
  // pages already count bytes.
  uint64_t byteCount = cp == ZU_CP_UCS2 ? 2 * uint64_t{count} : count;
  if (byteCount > UINT32_MAX) {
    ramAddMemoryError();
    return 1;
  }
  char16_t* units = nullptr;
  uint32_t unitCount = 0;
  ZuTextResult result = zuBytesToUnits(reinterpret_cast<const unsigned char*>(bytes),
                                       static_cast<uint32_t>(byteCount), cp, &units, &unitCount);
  if (result == ZU_TEXT_NO_MEMORY) {
    unInitialize();
    return 1;
  }
  // Invalid text is reported as a conversion failure with SQL state 01004, and the string is left
  // empty.
  if (result == ZU_TEXT_INVALID) {
    unInitialize();
    addError(ZU_ERR_CONVERT_FAILED).setSqlState(u"01004", ZU_STATE_ID_01004);
    return 1;
  }
  // The converted block becomes the buffer: it is exactly unitCount + 1 long.
  initializeTakeBuffer(units, unitCount + 1, unitCount);
  return 0;
}

int ZuStringW::initialize(uint32_t room) {
  unInitialize();
  if (ensureRoom(*this, uint64_t{room} + 1) != 0) return 1;
  data[0] = 0;
  return 0;
}

void ZuStringW::initializeWithBuffer(char16_t* buffer, uint32_t room, uint32_t count) {
  useBuffer(*this, buffer, room, count, 0);
}

void ZuStringW::initializeTakeBuffer(char16_t* buffer, uint32_t room, uint32_t count) {
  useBuffer(*this, buffer, room, count, 1);
}

int ZuStringW::resize(uint32_t n) { return resizeBuffer(*this, n); }

int ZuStringW::ensureCapacity(uint32_t n) { return ensureRoom(*this, n); }

// The NUL is kept after the text because error texts are read as
// NUL-terminated strings; the room for it is always there.
int ZuStringW::concat(const char16_t* text, uint32_t count) {
  if (concatUnits(*this, text, count) != 0) return 1;
  if (data != nullptr) data[length] = 0;
  return 0;
}

int ZuStringW::concat(const char16_t* text) {
  if (text == nullptr) return 0;
  return concat(text, zuUnitLength(text));
}

int ZuStringW::concat(char16_t unit) { return concat(&unit, 1); }

int ZuStringW::concat(const unsigned char* bytes, uint32_t count) {
  // Each byte becomes one unit of the same value with no code-page conversion, e.g. 0xE9 becomes
  // U+00E9.
  if (bytes == nullptr || count == 0) return 0;
  if (ensureRoom(*this, uint64_t{length} + count + 1) != 0) return 1;
  for (uint32_t i = 0; i < count; ++i) data[length + i] = bytes[i];
  length += count;
  data[length] = 0;
  return 0;
}

int ZuStringW::concat(uint32_t value) { return concatNumber(*this, value); }
int ZuStringW::concat(int32_t value) { return concatNumber(*this, value); }
int ZuStringW::concat(uint64_t value) { return concatNumber(*this, value); }
int ZuStringW::concat(int64_t value) { return concatNumber(*this, value); }

int ZuStringW::replaceSubString(const char16_t* pattern, uint32_t patternCount,
                                const char16_t* text, uint32_t textCount) {
  return replaceAll(*this, pattern, patternCount, text, textCount);
}

int ZuStringW::replaceSubString(const char16_t* pattern, const char16_t* text) {
  if (pattern == nullptr) return 0;
  return replaceAll(*this, pattern, zuUnitLength(pattern), text, 0);
}

int ZuStringW::replaceSubString(const ZuSubStringW& view, const char16_t* text, uint32_t count) {
  return replaceView(*this, view, text, count);
}

const char* ZuStringW::asCStr(zuCPType cp) {
  // Each call frees the previous narrow copy, so a pointer from an earlier call must not be used
  // after the next one.
  releaseNarrow(narrowCopy, wipes != 0);
  // A UTF-16 unit takes at most three UTF-8 bytes, and a surrogate pair takes four bytes for two
  // units, so 3 * length + 1 holds the text and its NUL; zuUnitsToBytes cuts longer locale output
  // to fit.
  uint64_t size = 3 * uint64_t{length} + 1;
  if (size > UINT32_MAX) {
    ramAddMemoryError();
    return kOutOfMemory;
  }
  auto* copy = static_cast<char*>(ramAllocC(static_cast<size_t>(size)));
  if (copy == nullptr) return kOutOfMemory;
  // Only UTF-8 goes through ICU; every other code page is written as the locale's multibyte text.
  if (cp == ZU_CP_UTF8) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = 0;
    u_strToUTF8(copy, static_cast<int32_t>(size), &written, reinterpret_cast<const UChar*>(getData()),
                static_cast<int32_t>(length), &status);
    if (U_FAILURE(status)) {
      // Text that is not UTF-16 (an unpaired surrogate) is narrowed unit by unit.
      for (uint32_t i = 0; i < length; ++i) copy[i] = static_cast<char>(data[i] & 0xFF);
      written = static_cast<int32_t>(length);
    }
    copy[written] = 0;
  } else {
    zuUnitsToBytes(getData(), length, ZU_CP_ANSI, copy, static_cast<uint32_t>(size));
  }
  // The copy stays owned by the string, and callers must not free it.
  narrowCopy = copy;
  return copy;
}
