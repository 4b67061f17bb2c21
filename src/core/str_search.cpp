/*
 * Searches byte text in a code page and UTF-16 text for single units, patterns, units outside
 * quoted runs, file extensions and character classes, accepting a match only where a character
 * starts. Most searches go through firstChar, which steps a Steps object (ByteSteps or WideSteps)
 * over the text and stops at the first character its visitor accepts; lastStartingWith and
 * findPattern are built on it. When zutext::boundarySafe says a first byte can only match on a
 * boundary, the byte forms use strchr, strrchr, memmem or memrchr instead of stepping.
 * Case-insensitive byte search folds copies of text and pattern in one allocated block and maps
 * the hit back to the caller's text.
 */
#include "zu/core/str_search.h"

#include <cstring>

#include "zu/core/byte_primitives.h"
#include "zu/core/str_compare.h"
#include "zu/core/str_copy.h"
#include "core/text_units.h"
#include "zu/mds/ram.h"

using zutext::ByteSteps;
using zutext::WideSteps;

namespace {

// Visits the characters of text[0, length) in order until visit(position,
// size) answers true; returns that position, or null.
template <class Steps, class Visit>
const typename Steps::Unit* firstChar(const typename Steps::Unit* text, uint32_t length, Steps steps,
                                      Visit visit) {
  uint32_t pos = 0;
  // The loop only advances when steps.size answers at least 1 while units are left; it is told
  // only the length - pos units that remain.
  while (pos < length) {
    uint32_t size = steps.size(text + pos, length - pos);
    if (visit(text + pos, size)) return text + pos;
    pos += size;
  }
  return nullptr;
}

// The last character starting with unit.
template <class Steps>
const typename Steps::Unit* lastStartingWith(const typename Steps::Unit* text, uint32_t length,
                                             typename Steps::Unit unit, Steps steps) {
  const typename Steps::Unit* last = nullptr;
  // The visitor always answers false, so the walk runs to the end and keeps the latest hit: in
  // "a.b.c" searching '.', last is set at 1, then at 3, and text + 3 is returned.
  firstChar(text, length, steps, [&](const typename Steps::Unit* p, uint32_t) {
    if (*p == unit) last = p;
    return false;
  });
  return last;
}

// First occurrence of pattern starting on a character boundary; sameRest
// decides whether the units behind a matching first character match.
template <class Steps, class FirstMatches, class RestMatches>
const typename Steps::Unit* findPattern(const typename Steps::Unit* text, uint32_t length,
                                        const typename Steps::Unit* pattern, uint32_t patternLength,
                                        Steps steps, FirstMatches firstMatches, RestMatches restMatches) {
  if (text == nullptr || pattern == nullptr || patternLength == 0 || patternLength > length) return nullptr;
  // Matches may start only up to length - patternLength, so firstChar is given last + 1 units:
  // length 5 and patternLength 2 give starts 0 to 3.
  uint32_t last = length - patternLength;
  return firstChar(text, last + 1, steps, [&](const typename Steps::Unit* p, uint32_t) {
    // firstMatches runs first, so restMatches only sees positions whose first character already
    // matches.
    return firstMatches(p) && restMatches(p);
  });
}

template <class Unit, class Next>
const Unit* findOutsideQuotes(const Unit* text, Unit unit, const Unit (&quotes)[3], Next next) {
  if (text == nullptr) return nullptr;
  // open holds the quote unit that began the current quoted run, 0 outside one. Only the same unit
  // closes it; other quotes inside are plain text. A quote slot holding 0 never matches, since the
  // loop stops at 0.
  Unit open = 0;
  for (const Unit* p = text; *p != 0;) {
    const Unit* following = next(p);
    // A quote counts only as a one-unit character, so a longer character whose first unit equals a
    // quote is neither an opening nor a closing quote.
    bool single = following == p + 1;
    if (open == 0) {
      // The target is tested before the quotes, so searching for a quote unit returns the first
      // opening quote. Example: a"b,c",d with quote '"' skips the comma inside the quotes and
      // returns the one at index 6.
      if (*p == unit) return p;
      if (single && (*p == quotes[0] || *p == quotes[1] || *p == quotes[2])) open = *p;
    } else if (single && *p == open) {
      open = 0;
    }
    p = following;
  }
  return nullptr;
}

bool inClasses(unsigned char byte, const unsigned char* set, uint32_t classes) {
  // A NUL byte is excluded because strchr finds the set's terminator and would report 0 as a
  // member of every set.
  if (set != nullptr && byte != 0 && strchr(reinterpret_cast<const char*>(set), byte) != nullptr) return true;
  if ((classes & ZU_CLASS_LOWER) && byte >= 'a' && byte <= 'z') return true;
  if ((classes & ZU_CLASS_UPPER) && byte >= 'A' && byte <= 'Z') return true;
  return (classes & ZU_CLASS_DIGIT) && byte >= '0' && byte <= '9';
}

// The units of a NUL-terminated set.
template <class Unit>
bool inSet(char16_t unit, const Unit* set) {
  // The set ends at its first 0. A byte set entry compares by value, so byte 0xE9 matches unit
  // 0xE9.
  for (; *set != 0; ++set) {
    if (*set == unit) return true;
  }
  return false;
}

}  // namespace

// ---- byte text ----

const unsigned char* strFind(const unsigned char* text, unsigned char byte, zuCPType cp) {
  if (text == nullptr) return nullptr;
  // For byte 0, strchr returns the terminator. Otherwise the stepping path compares only first
  // bytes of characters, so a trailing byte equal to byte is passed over.
  if (byte == 0 || zutext::boundarySafe(byte, cp)) {
    return reinterpret_cast<const unsigned char*>(strchr(reinterpret_cast<const char*>(text), byte));
  }
  for (const unsigned char* p = text; *p != 0; p = zuCharNext(p, cp)) {
    if (*p == byte) return p;
  }
  return nullptr;
}

const unsigned char* strFindAnsi(const unsigned char* text, unsigned char byte) {
  return strFind(text, byte, ZU_CP_ANSI);
}

const unsigned char* strFindReverse(const unsigned char* text, unsigned char byte, zuCPType cp) {
  if (text == nullptr) return nullptr;
  if (byte == 0 || zutext::boundarySafe(byte, cp)) {
    return reinterpret_cast<const unsigned char*>(strrchr(reinterpret_cast<const char*>(text), byte));
  }
  // Without a boundary-safe byte, the text is walked forward from the start, keeping the last
  // character that starts with byte.
  return lastStartingWith(text, zutext::unitLength(text), byte, ByteSteps{cp});
}

const unsigned char* strFind(const unsigned char* text, unsigned char byte, unsigned char quote1,
                             unsigned char quote2, unsigned char quote3, zuCPType cp) {
  const unsigned char quotes[3] = {quote1, quote2, quote3};
  return findOutsideQuotes(text, byte, quotes, [cp](const unsigned char* p) { return zuCharNext(p, cp); });
}

const unsigned char* strFind(const unsigned char* text, const unsigned char* pattern, zuCPType cp) {
  if (text == nullptr || pattern == nullptr) return nullptr;
  return strFind(text, zutext::unitLength(text), pattern, zutext::unitLength(pattern), cp);
}

const unsigned char* strFind(const unsigned char* text, uint32_t length, const unsigned char* pattern,
                             uint32_t patternLength, zuCPType cp) {
  if (text == nullptr || pattern == nullptr || patternLength == 0 || patternLength > length) return nullptr;
  if (zutext::boundarySafe(pattern[0], cp)) {
    return static_cast<const unsigned char*>(memmem(text, length, pattern, patternLength));
  }
  // The first byte is compared alone, then memcmp checks the rest from p + 1, at character starts
  // only.
  return findPattern(
      text, length, pattern, patternLength, ByteSteps{cp}, [&](const unsigned char* p) { return *p == *pattern; },
      [&](const unsigned char* p) { return memcmp(p + 1, pattern + 1, patternLength - 1) == 0; });
}

const unsigned char* strFindCi(const unsigned char* text, uint32_t length, const unsigned char* pattern,
                               uint32_t patternLength, zuCPType cp) {
  if (text == nullptr || pattern == nullptr || patternLength == 0 || patternLength > length) return nullptr;
  // One block for both folded copies; folding keeps every byte in place.
  auto* copy = static_cast<unsigned char*>(ramAllocC(size_t{length} + patternLength + 2));
  if (copy == nullptr) return nullptr;
  unsigned char* foldedPattern = copy + length + 1;
  strCopy(copy, text, length);
  strCopy(foldedPattern, pattern, patternLength);
  strUpper(copy, length);
  strUpper(foldedPattern, patternLength);
  const unsigned char* found = strFind(copy, length, foldedPattern, patternLength, cp);
  // The offset in the folded copy is valid in text because strUpper replaces a character only by
  // one of the same encoded length.
  const unsigned char* result = found != nullptr ? text + (found - copy) : nullptr;
  ramFreeC(copy);
  return result;
}

const unsigned char* strFindCi(const unsigned char* text, const unsigned char* pattern, zuCPType cp) {
  if (text == nullptr || pattern == nullptr) return nullptr;
  return strFindCi(text, zutext::unitLength(text), pattern, zutext::unitLength(pattern), cp);
}

const unsigned char* strFindCi(const unsigned char* text, uint32_t length, const unsigned char* pattern,
                               zuCPType cp) {
  if (pattern == nullptr) return nullptr;
  return strFindCi(text, length, pattern, zutext::unitLength(pattern), cp);
}

const unsigned char* strFindCi(const unsigned char* text, uint32_t length, const unsigned char* upper,
                               const unsigned char* lower, uint32_t patternLength, zuCPType cp) {
  // The caller supplies the upper and lower forms of the pattern; only text is checked for null.
  if (text == nullptr || patternLength == 0 || patternLength > length) return nullptr;
  uint32_t last = length - patternLength;
  for (uint32_t pos = 0; pos <= last;) {
    // For ZU_CP_SBCS every byte is a character, so the stepping call is skipped. Matches are tried
    // only at one-byte characters.
    uint32_t size = cp == ZU_CP_SBCS ? 1 : ByteSteps{cp}.size(text + pos, length - pos);
    if (size == 1 && memEqualCi(text + pos, upper, lower, patternLength)) return text + pos;
    pos += size;
  }
  return nullptr;
}

const unsigned char* strFindExt(const unsigned char* text, uint32_t length, zuCPType cp) {
  if (text == nullptr) return nullptr;
  if (zutext::boundarySafe('.', cp)) {
    // Both bytes are ASCII: wherever they stand, they are characters.
    const auto* dot = static_cast<const unsigned char*>(memrchr(text, '.', length));
    const auto* slash = static_cast<const unsigned char*>(memrchr(text, '/', length));
    // The extension is the last '.' behind the last '/': "a/b.c" gives text + 3, "a.b/c" gives
    // null since the dot stands before the slash.
    return dot != nullptr && (slash == nullptr || dot > slash) ? dot : nullptr;
  }
  const unsigned char* dot = nullptr;
  firstChar(text, length, ByteSteps{cp}, [&dot](const unsigned char* p, uint32_t size) {
    // A slash clears any earlier dot; only one-byte characters are tested, so bytes inside longer
    // characters never count.
    if (size == 1 && *p == '/') dot = nullptr;
    if (size == 1 && *p == '.') dot = p;
    return false;
  });
  return dot;
}

const unsigned char* strFindExt(const unsigned char* text, zuCPType cp) {
  if (text == nullptr) return nullptr;
  return strFindExt(text, zutext::unitLength(text), cp);
}

int strContains(const unsigned char* text, uint32_t length, const unsigned char* set, uint32_t classes,
                zuCPType cp) {
  auto outside = [&](const unsigned char* p, uint32_t) { return !inClasses(*p, set, classes); };
  // Answers 1 when no character's first byte falls outside set and classes; empty text answers 1.
  return firstChar(text, length, ByteSteps{cp}, outside) == nullptr ? 1 : 0;
}

int strDoesNotContain(const unsigned char* text, uint32_t length, const unsigned char* set, uint32_t classes,
                      zuCPType cp) {
  auto inside = [&](const unsigned char* p, uint32_t) { return inClasses(*p, set, classes); };
  // Answers 1 when no character's first byte is in set or classes; empty text answers 1.
  return firstChar(text, length, ByteSteps{cp}, inside) == nullptr ? 1 : 0;
}

// ---- UTF-16 text ----

const char16_t* strFind(const char16_t* text, uint32_t count, char16_t unit) {
  if (text == nullptr) return nullptr;
  // Only a low surrogate can be the second half of a character.
  if (!zutext::isLowSurrogate(unit)) {
    for (uint32_t i = 0; i < count; ++i) {
      if (text[i] == unit) return text + i;
    }
    return nullptr;
  }
  return firstChar(text, count, WideSteps{}, [unit](const char16_t* p, uint32_t) { return *p == unit; });
}

const char16_t* strFind(const char16_t* text, char16_t unit) {
  if (text == nullptr) return nullptr;
  uint32_t length = zutext::unitLength(text);
  // As with strchr, a 0 unit finds the terminator.
  return unit == 0 ? text + length : strFind(text, length, unit);
}

const char16_t* strFind(const char16_t* text, uint32_t count, const char16_t* pattern, uint32_t patternCount) {
  return findPattern(
      text, count, pattern, patternCount, WideSteps{}, [&](const char16_t* p) { return *p == *pattern; },
      [&](const char16_t* p) {
        // The match may not end on the first half of a pair in the text.
        uint32_t end = static_cast<uint32_t>(p - text) + patternCount;
        // A pattern ending in a high surrogate must not match where the text continues with a low
        // one: pattern {0xD83D} against text {0xD83D, 0xDE00} gives end 1, and the match is
        // rejected.
        if (end < count && zutext::isLowSurrogate(text[end]) && zutext::isHighSurrogate(p[patternCount - 1])) {
          return false;
        }
        // memEqual takes a byte count, hence the sizeof factor; a one-unit pattern compares zero
        // bytes.
        return memEqual(p + 1, pattern + 1, (patternCount - 1) * sizeof(char16_t)) != 0;
      });
}

const char16_t* strFind(const char16_t* text, const char16_t* pattern, uint32_t patternCount) {
  if (text == nullptr) return nullptr;
  return strFind(text, zutext::unitLength(text), pattern, patternCount);
}

const char16_t* strFindCi(const char16_t* text, uint32_t count, const char16_t* pattern, uint32_t patternCount) {
  WideSteps steps;
  if (pattern == nullptr || patternCount == 0) return nullptr;
  // The pattern's first character, one or two units, is compared as a whole through steps.equal,
  // and the remaining units by strEqualCi.
  uint32_t firstSize = steps.size(pattern, patternCount);
  return findPattern(
      text, count, pattern, patternCount, steps,
      [&](const char16_t* p) {
        uint32_t left = count - static_cast<uint32_t>(p - text);
        return steps.equal(p, steps.size(p, left), pattern, firstSize, false);
      },
      [&](const char16_t* p) {
        uint32_t restCount = patternCount - firstSize;
        return strEqualCi(p + firstSize, restCount, pattern + firstSize, restCount) != 0;
      });
}

const char16_t* strFindCi(const char16_t* text, const char16_t* pattern, uint32_t patternCount) {
  if (text == nullptr) return nullptr;
  return strFindCi(text, zutext::unitLength(text), pattern, patternCount);
}

const char16_t* strFindCi(const char16_t* text, uint32_t count, char16_t unit) {
  return strFindCi(text, count, &unit, 1);
}

const char16_t* strFindCi(const char16_t* text, char16_t unit) { return strFindCi(text, &unit, 1); }

const char16_t* strFindReverse(const char16_t* text, uint32_t count, char16_t unit) {
  if (text == nullptr) return nullptr;
  if (!zutext::isLowSurrogate(unit)) {
    // Scans back from the end; a low surrogate again needs the forward walk so that only character
    // starts are taken.
    for (uint32_t i = count; i > 0; --i) {
      if (text[i - 1] == unit) return text + i - 1;
    }
    return nullptr;
  }
  return lastStartingWith(text, count, unit, WideSteps{});
}

const char16_t* strFindAnyChar(const char16_t* text, uint32_t count, const char16_t* set) {
  if (text == nullptr || set == nullptr) return nullptr;
  // Only the first unit of each character is tested against set.
  return firstChar(text, count, WideSteps{}, [set](const char16_t* p, uint32_t) { return inSet(*p, set); });
}

const char16_t* strFindAnyChar(const char16_t* text, uint32_t count, const unsigned char* set) {
  if (text == nullptr || set == nullptr) return nullptr;
  return firstChar(text, count, WideSteps{}, [set](const char16_t* p, uint32_t) { return inSet(*p, set); });
}

const char16_t* strFind(const char16_t* text, char16_t unit, char16_t quote1, char16_t quote2,
                        char16_t quote3) {
  const char16_t quotes[3] = {quote1, quote2, quote3};
  return findOutsideQuotes(text, unit, quotes, [](const char16_t* p) { return zuCharNext(p); });
}

const char16_t* strFindExt(const char16_t* text, uint32_t count) {
  if (text == nullptr) return nullptr;
  // Scanning backward, a '/' reached before any '.' means no extension. Neither unit is a
  // surrogate, so no stepping is needed.
  for (uint32_t i = count; i > 0; --i) {
    if (text[i - 1] == u'/') return nullptr;
    if (text[i - 1] == u'.') return text + i - 1;
  }
  return nullptr;
}

const char16_t* strFindExt(const char16_t* text) {
  if (text == nullptr) return nullptr;
  return strFindExt(text, zutext::unitLength(text));
}

// A null text has length 0.
uint32_t strLen(const char16_t* text) { return text == nullptr ? 0 : zutext::unitLength(text); }
