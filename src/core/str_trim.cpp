#include "zu/core/str_trim.h"

#include <unicode/uchar.h>

#include "core/text_units.h"

using zutext::ByteSteps;
using zutext::WideSteps;

namespace {

// Length of text[0, length) without its trailing run of space characters,
// stepping from the start. spaceSize(p, left) is the size of the space
// character at p (which may span more than one step), or 0.
template <class Steps, class SpaceSize>
uint32_t trimmedLength(const typename Steps::Unit* text, uint32_t length, Steps steps, SpaceSize spaceSize) {
  uint32_t end = 0;
  uint32_t pos = 0;
  while (pos < length) {
    uint32_t space = spaceSize(text + pos, length - pos);
    if (space != 0) {
      pos += space;
      continue;
    }
    pos += steps.size(text + pos, length - pos);
    end = pos;
  }
  return end;
}

// UTF-16 with each unit byte-swapped.
struct SwappedSteps {
  using Unit = char16_t;
  uint32_t size(const Unit* p, uint32_t available) const { return zutext::wideCharSize(p, available, true); }
};

// Trailing ICU white space of UTF-16 text, in its own byte order or swapped.
template <class Steps>
uint32_t wideTrimmedLength(const char16_t* text, uint32_t count, Steps steps, bool swapped) {
  if (text == nullptr) return 0;
  auto unit = [swapped](char16_t u) { return swapped ? zutext::swapUnit(u) : u; };
  return trimmedLength(text, count, steps, [&](const char16_t* p, uint32_t left) {
    uint32_t size = steps.size(p, left);
    uint32_t codePoint = size == 2 ? zutext::combinePair(unit(p[0]), unit(p[1])) : unit(p[0]);
    return u_isWhitespace(static_cast<UChar32>(codePoint)) ? size : 0u;
  });
}

// The in-place forms: trim, terminate, return the new length.
template <class Unit, class Trim>
uint32_t trimInPlace(Unit* text, Trim trim) {
  if (text == nullptr) return 0;
  uint32_t length = trim(text, zutext::unitLength(text));
  text[length] = 0;
  return length;
}

}  // namespace

uint32_t strRightTrim(const unsigned char* text, uint32_t length, zuCPType cp) {
  if (text == nullptr) return 0;
  if (cp != ZU_CP_UTF8 && zutext::localeIsSingleByte()) {
    // Every byte is a character: only the tail needs looking at.
    while (length > 0 && zuWhiteSpaceSize(text + length - 1, 1) != 0) --length;
    return length;
  }
  // A white-space character is passed whole, whatever its size.
  return trimmedLength(text, length, ByteSteps{cp}, zuWhiteSpaceSize);
}

uint32_t strRightTrim(unsigned char* text, zuCPType cp) {
  return trimInPlace(text, [cp](const unsigned char* t, uint32_t n) { return strRightTrim(t, n, cp); });
}

uint32_t strRightTrimBlanks(const unsigned char* text, uint32_t length, zuCPType cp) {
  if (text == nullptr) return 0;
  if (zutext::boundarySafe(' ', cp)) {
    while (length > 0 && text[length - 1] == ' ') --length;
    return length;
  }
  ByteSteps steps{cp};
  return trimmedLength(text, length, steps, [steps](const unsigned char* p, uint32_t left) {
    return *p == ' ' && steps.size(p, left) == 1 ? 1u : 0u;
  });
}

uint32_t strRightTrimBlanks(unsigned char* text, zuCPType cp) {
  return trimInPlace(text, [cp](const unsigned char* t, uint32_t n) { return strRightTrimBlanks(t, n, cp); });
}

uint32_t strRightTrim(const char16_t* text, uint32_t count) {
  return wideTrimmedLength(text, count, WideSteps{}, false);
}

uint32_t strRightTrim(char16_t* text) {
  return trimInPlace(text, [](const char16_t* t, uint32_t n) { return strRightTrim(t, n); });
}

uint32_t strRightTrimUTF16Swap(const char16_t* text, uint32_t count) {
  return wideTrimmedLength(text, count, SwappedSteps{}, true);
}
