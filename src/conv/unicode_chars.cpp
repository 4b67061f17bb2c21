// Single characters between UTF-8 and UTF-16, in-place upper-casing of
// UTF-8, and small UTF-16 string utilities.
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstring>

#include "zu/conv/utf_conversions.h"
#include "zu/mds/ram.h"

namespace {

// Highest Unicode code point; inputs above it give 0, or an unchanged pointer in vqAppendUTF8.
constexpr uint32_t kLastCodePoint = 0x10FFFF;

}  // namespace

// BMP values, surrogate values included, come back unchanged; supplementary ones pack lead and
// trail, so U+1F600 gives lead 0xD83D, trail 0xDE00 and 0xDE00D83D.
uint32_t UTF16CharFromUTF8Char(uint32_t codePoint) {
  if (codePoint > kLastCodePoint) return 0;
  if (codePoint <= 0xFFFF) return codePoint;
  uint32_t lead = U16_LEAD(codePoint);
  uint32_t trail = U16_TRAIL(codePoint);
  return lead | (trail << 16);
}

// The first UTF-8 byte lands in the lowest 8 bits: U+00E9 is C3 A9, packed as 0xA9C3.
uint32_t UTF8CharFromUTF16Char(uint32_t codePoint) {
  if (codePoint > kLastCodePoint) return 0;
  uint8_t bytes[4] = {};
  int32_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, codePoint);
  uint32_t packed = 0;
  for (int32_t i = length - 1; i >= 0; --i) packed = (packed << 8) | bytes[i];
  return packed;
}

// Writes up to 4 bytes with no bounds check and returns the position just after them.
char* vqAppendUTF8(char* buffer, uint32_t codePoint) {
  if (buffer == nullptr || codePoint > kLastCodePoint) return buffer;
  int32_t length = 0;
  U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buffer), length, codePoint);
  return buffer + length;
}

void vqUTF8Upper(char* text, int32_t length) {
  if (text == nullptr) return;
  if (length < 0) length = static_cast<int32_t>(strlen(text));
  auto* bytes = reinterpret_cast<uint8_t*>(text);
  for (int32_t i = 0; i < length;) {
    int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT has already moved i past the bad sequence, so the loop keeps going.
    if (c < 0) continue;  // invalid bytes stay as they are
    UChar32 upper = u_toupper(c);
    // Only a same-length replacement keeps the text's size and layout.
    if (upper != c && U8_LENGTH(upper) == i - start) {
      int32_t at = start;
      U8_APPEND_UNSAFE(bytes, at, upper);
    }
  }
}

int32_t vqUCS2Len(const char16_t* text) { return text != nullptr ? u_strlen(text) : 0; }

int32_t vqUnicodeLen(const char16_t* text) { return vqUCS2Len(text); }

// The copy includes the terminator; the result is null for null input or when ramAllocC fails.
char16_t* vqUnicodeDup(const char16_t* text) {
  if (text == nullptr) return nullptr;
  size_t bytes = (static_cast<size_t>(vqUCS2Len(text)) + 1) * sizeof(char16_t);
  auto* copy = static_cast<char16_t*>(ramAllocC(bytes));
  if (copy != nullptr) memcpy(copy, text, bytes);
  return copy;
}

char16_t* vqUnicodeCopy(char16_t* destination, const char16_t* source) {
  if (destination == nullptr) return nullptr;
  if (source == nullptr) {
    destination[0] = 0;
    return destination;
  }
  // memmove lets the source and destination overlap; the destination must have room for the source
  // and its terminator.
  memmove(destination, source, (static_cast<size_t>(vqUCS2Len(source)) + 1) * sizeof(char16_t));
  return destination;
}

int32_t vqAsciiLenOfUnicodeStr(const char16_t* text) { return vqUCS2Len(text); }

// Returns UTF-16 units, not ASCII bytes; a negative length means measure up to the terminator.
int32_t vqAsciiLenOfUnicodeStr(const char16_t* text, int32_t length) {
  return length >= 0 ? length : vqUCS2Len(text);
}

int32_t vqAsciiLenOfUnicodeStr(const char* text) {
  return text != nullptr ? static_cast<int32_t>(strlen(text)) : 0;
}

int32_t vqAsciiLenOfUnicodeStr(const char* text, int32_t length) {
  return length >= 0 ? length : vqAsciiLenOfUnicodeStr(text);
}

uint32_t leftRotate(uint32_t value, uint32_t bits) {
  // bits is taken mod 32, and a zero rotation returns early so there is never a shift by 32.
  bits &= 31;
  return bits == 0 ? value : (value << bits) | (value >> (32 - bits));
}
