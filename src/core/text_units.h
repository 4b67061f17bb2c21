// Shared pieces of the byte and UTF-16 text routines: one stepping policy
// per unit type, so a routine is written once as a template over it, and
// the locale facts that decide byte-search shortcuts.
#ifndef ZU_CORE_TEXT_UNITS_H
#define ZU_CORE_TEXT_UNITS_H

#include <cstdint>
#include <cstring>

#include "zu/core/char_stepping.h"
#include "zu/base/types.h"

namespace zutext {

inline bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline uint32_t combinePair(uint32_t high, uint32_t low) {
  return (high - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000;
}
inline char16_t swapUnit(char16_t unit) { return static_cast<char16_t>(unit << 8 | unit >> 8); }

// The one UTF-16 stepping rule: a high surrogate followed by a low one is a
// pair; every other unit, a lone surrogate included, is a character alone.
// Swapped reads byte-swapped units. The second unit is read only after a
// high surrogate, so NUL-terminated text may pass 2.
// REQUIRES: available >= 1.
inline uint32_t wideCharSize(const char16_t* p, uint32_t available, bool swapped = false) {
  if (available < 2) return 1;
  char16_t first = swapped ? swapUnit(p[0]) : p[0];
  if (!isHighSurrogate(first)) return 1;
  return isLowSurrogate(swapped ? swapUnit(p[1]) : p[1]) ? 2 : 1;
}

inline uint32_t unitLength(const unsigned char* text) {
  return static_cast<uint32_t>(strlen(reinterpret_cast<const char*>(text)));
}
inline uint32_t unitLength(const char16_t* text) {
  uint32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// How the current locale forms characters, read on each call so that a
// locale change is honoured.
enum class LocaleKind {
  kAscii,       // single-byte, ASCII only (the C locale)
  kSingleByte,  // single-byte with characters above 0x7F
  kUtf8,
  kMultibyte,   // a multibyte encoding whose trail bytes may be ASCII
};
LocaleKind localeKind();
// True when the current locale has no multibyte characters.
bool localeIsSingleByte();

// An ASCII byte upper-cased, without a branch.
constexpr unsigned char asciiUpper(unsigned char byte) {
  return static_cast<unsigned char>(byte - ((static_cast<unsigned>(byte - 'a') < 26u) << 5));
}
// A byte above 0x7F folded as strUpper folds it (through the locale).
unsigned char foldHighByte(unsigned char byte);
// One byte folded as strUpper folds it; ASCII costs no locale call.
inline unsigned char foldByte(unsigned char byte) {
  return byte >= 0x80 ? foldHighByte(byte) : asciiUpper(byte);
}
// -1, 0, 1 for two bytes that are characters of their own, folded.
inline int foldedOrder(unsigned char a, unsigned char b) {
  if (a == b) return 0;
  a = foldByte(a);
  b = foldByte(b);
  return a == b ? 0 : (a < b ? -1 : 1);
}

// Whole characters of the given sizes, 1 when equal: a multibyte character
// only equals the same bytes; single ones also match after folding unless
// exact is set (bytes as strUpper folds them, code points by u_toupper).
inline bool byteCharsEqual(const unsigned char* a, uint32_t sizeA, const unsigned char* b, uint32_t sizeB,
                           bool exact) {
  if (sizeA > 1 || sizeB > 1) return sizeA == sizeB && memcmp(a, b, sizeA) == 0;
  return a[0] == b[0] || (!exact && foldedOrder(a[0], b[0]) == 0);
}
bool wideCharsEqual(const char16_t* a, uint32_t sizeA, const char16_t* b, uint32_t sizeB, bool exact);

// Byte text in a code page. Every code page the system offers is
// ASCII-compatible, so an ASCII byte is a character of its own and never
// costs a locale call.
struct ByteSteps {
  using Unit = unsigned char;
  zuCPType cp;
  // REQUIRES: available >= 1.
  uint32_t size(const Unit* p, uint32_t available) const {
    return *p < 0x80 ? 1 : zuCharSize(p, available, cp);
  }
  bool equal(const Unit* a, uint32_t sizeA, const Unit* b, uint32_t sizeB, bool exact) const {
    return byteCharsEqual(a, sizeA, b, sizeB, exact);
  }
};

// UTF-16 text: a high surrogate and the low one after it are one character.
struct WideSteps {
  using Unit = char16_t;
  uint32_t size(const Unit* p, uint32_t available) const { return wideCharSize(p, available); }
  bool equal(const Unit* a, uint32_t sizeA, const Unit* b, uint32_t sizeB, bool exact) const {
    return wideCharsEqual(a, sizeA, b, sizeB, exact);
  }
};

// True when every match of a byte search that starts with first lies on a
// character boundary in code page cp under the current locale, so the
// search may skip stepping (memchr, memmem).
bool boundarySafe(unsigned char first, zuCPType cp);
// Lead-byte test within available bytes, by the locale.
bool localeLead(const unsigned char* text, uint32_t available);

}  // namespace zutext

// Size in bytes of the character at text when the locale calls it white
// space, else 0. Reads at most available bytes.
uint32_t zuWhiteSpaceSize(const unsigned char* text, uint32_t available);

#endif
