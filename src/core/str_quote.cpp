// Quoting and unquoting, written once over the unit type.
#include <cstring>

#include "zu/core/str_copy.h"
#include "core/text_units.h"

using zutext::ByteSteps;
using zutext::WideSteps;

namespace {

// The size a character claims, even when fewer units are left: a UTF-8
// first byte claims its table size, a high surrogate at the end claims two.
// A locale character is only a lead byte when it is complete, so it never
// claims more than is left.
uint32_t claimedSize(const unsigned char* p, uint32_t left, zuCPType cp) {
  if (cp == ZU_CP_UTF8 && *p >= 0xC0) return *p < 0xE0 ? 2 : *p < 0xF0 ? 3 : 4;
  return ByteSteps{cp}.size(p, left);
}

uint32_t claimedSize(const char16_t* p, uint32_t left) {
  if (zutext::isHighSurrogate(*p) && left < 2) return 2;
  return WideSteps{}.size(p, left);
}

template <class Unit, class Claim>
Unit* copyQuoted(Unit* to, const Unit* from, uint32_t length, Unit quote, Claim claim) {
  *to++ = quote;
  uint32_t pos = 0;
  while (pos < length) {
    uint32_t size = claim(from + pos, length - pos);
    if (size > length - pos) break;
    if (size == 1 && from[pos] == quote) *to++ = quote;
    for (uint32_t k = 0; k < size; ++k) *to++ = from[pos + k];
    pos += size;
  }
  *to++ = quote;
  *to = 0;
  return to;
}

// The inside of a quoted source, [1, length - 1). A quote that is the last
// unit inside ends the copy; of a doubled quote one is kept (the byte form
// drops the first and copies the unit after it, the UTF-16 form copies the
// first and skips the unit after it: the same result for a doubled quote).
// Moves forward only, so destination may be source.
template <class Steps>
typename Steps::Unit* copyUnquoted(typename Steps::Unit* to, const typename Steps::Unit* from,
                                   uint32_t length, Steps steps, bool keepQuoteUnit) {
  if (length < 2) {
    *to = 0;
    return to;
  }
  auto quote = from[0];
  uint32_t end = length - 1;
  uint32_t pos = 1;
  while (pos < end) {
    uint32_t size = steps.size(from + pos, end - pos);
    if (size == 1 && from[pos] == quote) {
      if (pos + 1 == end) break;
      *to++ = keepQuoteUnit ? from[pos] : from[pos + 1];
      pos += 2;
      continue;
    }
    for (uint32_t k = 0; k < size; ++k) *to++ = from[pos + k];
    pos += size;
  }
  *to = 0;
  return to;
}

// Drops the outer quotes of text[0, last] and collapses doubled quotes
// inside, in place; returns the new length.
template <class Steps>
uint32_t collapseInside(typename Steps::Unit* text, uint32_t last, typename Steps::Unit quote, Steps steps) {
  uint32_t out = 0;
  uint32_t pos = 1;
  while (pos < last) {
    uint32_t size = steps.size(text + pos, last - pos);
    if (size == 1 && text[pos] == quote && pos + 1 < last && text[pos + 1] == quote) {
      text[out++] = quote;
      pos += 2;
      continue;
    }
    memmove(text + out, text + pos, size * sizeof text[0]);
    out += size;
    pos += size;
  }
  return out;
}

// Every quote inside [1, last) is doubled by a second one also inside.
bool quotesDoubled(const unsigned char* text, uint32_t last, unsigned char quote, ByteSteps steps) {
  uint32_t pos = 1;
  while (pos < last) {
    uint32_t size = steps.size(text + pos, last - pos);
    if (size == 1 && text[pos] == quote) {
      if (pos + 1 >= last || text[pos + 1] != quote) return false;
      size = 2;
    }
    pos += size;
  }
  return true;
}

}  // namespace

unsigned char* strCopyQuoted(unsigned char* destination, const unsigned char* source, uint32_t length,
                             zuCPType cp, unsigned char quote) {
  return copyQuoted(destination, source, length, quote,
                    [cp](const unsigned char* p, uint32_t left) { return claimedSize(p, left, cp); });
}

unsigned char* strCopyQuoted(unsigned char* destination, const unsigned char* source, zuCPType cp,
                             unsigned char quote) {
  return strCopyQuoted(destination, source, zutext::unitLength(source), cp, quote);
}

unsigned char* strCatQuoted(unsigned char* destination, const unsigned char* source, uint32_t length,
                            zuCPType cp, unsigned char quote) {
  return strCopyQuoted(destination + zutext::unitLength(destination), source, length, cp, quote);
}

unsigned char* strCatQuoted(unsigned char* destination, const unsigned char* source, zuCPType cp,
                            unsigned char quote) {
  return strCatQuoted(destination, source, zutext::unitLength(source), cp, quote);
}

char16_t* strCopyQuoted(char16_t* destination, const char16_t* source, uint32_t count, char16_t quote) {
  return copyQuoted(destination, source, count, quote,
                    [](const char16_t* p, uint32_t left) { return claimedSize(p, left); });
}

unsigned char* strCopyUnquoted(unsigned char* destination, const unsigned char* source, uint32_t length) {
  return copyUnquoted(destination, source, length, ByteSteps{ZU_CP_ANSI}, false);
}

unsigned char* strCopyUnquoted(unsigned char* destination, const unsigned char* source) {
  return strCopyUnquoted(destination, source, zutext::unitLength(source));
}

char16_t* strCopyUnquoted(char16_t* destination, const char16_t* source, uint32_t count) {
  return copyUnquoted(destination, source, count, WideSteps{}, true);
}

char16_t* strCopyUnquoted(char16_t* destination, const char16_t* source) {
  return strCopyUnquoted(destination, source, zutext::unitLength(source));
}

uint32_t strRemoveQuotes(unsigned char* text, uint32_t length, unsigned char quote, zuCPType cp) {
  if (length < 2 || text[0] != quote) return length;
  uint32_t last = zuCharLast(text, length, cp);
  if (length - last != 1 || text[last] != quote) return length;
  ByteSteps steps{cp};
  if (!quotesDoubled(text, last, quote, steps)) return length;
  return collapseInside(text, last, quote, steps);
}

uint32_t strRemoveQuotes(unsigned char* text, unsigned char quote, zuCPType cp) {
  uint32_t length = strRemoveQuotes(text, zutext::unitLength(text), quote, cp);
  text[length] = 0;
  return length;
}

uint32_t strRemoveQuotes(char16_t* text, char16_t quote) {
  if (text[0] == 0 || text[0] != quote) return zutext::unitLength(text);
  uint32_t out = 0;
  uint32_t in = 1;
  while (text[in] != 0) {
    if (text[in] == quote) {
      if (text[in + 1] == 0) break;
      if (text[in + 1] == quote) ++in;
    }
    text[out++] = text[in++];
  }
  text[out] = 0;
  return out;
}

uint32_t strRemoveQuotes(char16_t* text, uint32_t count, char16_t quote) {
  if (count < 2 || text[0] != quote || text[count - 1] != quote) return count;
  uint32_t length = collapseInside(text, count - 1, quote, WideSteps{});
  text[length] = 0;
  return length;
}
