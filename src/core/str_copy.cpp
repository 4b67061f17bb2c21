/*
 * Copies byte and UTF-16 text between every pair of widths, and always NUL-terminates the result
 * when anything is written. Every copy goes through copyUnits, which moves same-width units with
 * memmove and converts between widths unit by unit. The bounded forms first pass through
 * copyBounded, which caps the count at size - 1 and, for UTF-16 sources with keepPairs, may give
 * back one unit. Unbounded forms need room for every unit plus the terminator.
 */
#include "zu/core/str_copy.h"

#include <cstring>
#include <type_traits>

#include "core/bounded_copy.h"
#include "core/text_units.h"

namespace {

// Copies n units, narrowing or widening each, and terminates. Same-width
// copies may overlap (a text moved within its buffer).
template <class To, class From>
To* copyUnits(To* to, const From* from, size_t n) {
  // memmove keeps overlapping moves correct; skipping it when n is 0 means an empty copy only
  // writes the terminator.
  if constexpr (sizeof(To) == sizeof(From)) {
    if (n != 0) memmove(to, from, n * sizeof(To));
  } else {
    // Widening a byte keeps its value; narrowing a UTF-16 unit keeps only its low byte, so 0x263A
    // becomes 0x3A.
    for (size_t i = 0; i < n; ++i) to[i] = static_cast<To>(from[i] & 0xFF);
  }
  // The terminator goes at to[n], so the destination needs n + 1 units; the returned pointer
  // addresses it, ready for appending.
  to[n] = 0;
  return to + n;
}

// The one bounded copy: at most size - 1 of the available source units,
// terminated. keepPairs: a cut never falls inside a surrogate pair.
template <class To, class From>
To* copyBounded(To* to, size_t size, const From* from, size_t available, bool keepPairs) {
  // With no room even for a terminator nothing is written and to comes back unchanged, so callers
  // count 0 units copied.
  if (size == 0) return to;
  size_t n = available < size - 1 ? available : size - 1;
  if constexpr (sizeof(From) == sizeof(char16_t)) {
    // This applies only when the text is actually cut. With size 4 and 5 available units n is 3,
    // and if from[2] begins a two-unit character it is dropped, leaving 2 units.
    if (keepPairs && n < available && n > 0 && zutext::wideCharSize(from + n - 1, 2) == 2) --n;
  }
  return copyUnits(to, from, n);
}

// Units of a NUL-terminated text, looking at no more than limit of them.
template <class Unit>
uint32_t boundedLength(const Unit* text, uint32_t limit) {
  if constexpr (std::is_same_v<Unit, unsigned char>) {
    return static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(text), limit));
  } else {
    uint32_t n = 0;
    while (n < limit && text[n] != 0) ++n;
    return n;
  }
}

}  // namespace

// Returns how many bytes were copied, not the source length, so a result of size - 1 may mean the
// source was cut.
size_t zuBoundedCopy(char* destination, size_t size, const char* source, size_t length) {
  return static_cast<size_t>(copyBounded(destination, size, source, length, false) - destination);
}

uint32_t zustrlcpy(char* output, const char* source, uint32_t size) {
  if (output == nullptr || size == 0) return 0;
  // A null source copies as empty text. The strnlen limit of size is one more than can fit, which
  // is enough for copyBounded to cut at size - 1.
  if (source == nullptr) source = "";
  return static_cast<uint32_t>(zuBoundedCopy(output, size, source, strnlen(source, size)));
}

// ---- byte text ----

unsigned char* strCopy(unsigned char* destination, uint32_t size, const unsigned char* source) {
  return copyBounded(destination, size, source, boundedLength(source, size), false);
}

unsigned char* strCopy(unsigned char* destination, uint32_t size, const unsigned char* source,
                       uint32_t sourceLength) {
  return copyBounded(destination, size, source, sourceLength, false);
}

unsigned char* strCopy(unsigned char* destination, const unsigned char* source, uint32_t length) {
  return copyUnits(destination, source, length);
}

unsigned char* strCat(unsigned char* destination, const unsigned char* source, uint32_t length) {
  // Appends at the destination's current terminator, so the destination must already be terminated
  // and have room for length more units plus one.
  return copyUnits(destination + zutext::unitLength(destination), source, length);
}

// ---- UTF-16 text ----

char16_t* strCopy(char16_t* destination, const char16_t* source) {
  return copyUnits(destination, source, zutext::unitLength(source));
}

char16_t* strCopy(char16_t* destination, uint32_t size, const char16_t* source) {
  // Measuring up to size units rather than size - 1 lets copyBounded see that the text goes on
  // past the cut, which the keepPairs check needs.
  return copyBounded(destination, size, source, boundedLength(source, size), true);
}

char16_t* strCopy(char16_t* destination, uint32_t size, const char16_t* source, uint32_t sourceCount) {
  return copyBounded(destination, size, source, sourceCount, true);
}

char16_t* strCopy(char16_t* destination, const char16_t* source, uint32_t count) {
  return copyUnits(destination, source, count);
}

// ---- between the two ----

char16_t* strCopy(char16_t* destination, const unsigned char* source) {
  return copyUnits(destination, source, zutext::unitLength(source));
}

char16_t* strCopy(char16_t* destination, const unsigned char* source, uint32_t length) {
  return copyUnits(destination, source, length);
}

char16_t* strCopy(char16_t* destination, uint32_t size, const unsigned char* source) {
  return copyBounded(destination, size, source, boundedLength(source, size), false);
}

unsigned char* strCopy(unsigned char* destination, const char16_t* source) {
  return copyUnits(destination, source, zutext::unitLength(source));
}

unsigned char* strCopy(unsigned char* destination, const char16_t* source, uint32_t count) {
  return copyUnits(destination, source, count);
}

unsigned char* strCopy(unsigned char* destination, uint32_t size, const char16_t* source, uint32_t count) {
  // keepPairs is off here, so a cut may fall between the two units of a pair.
  return copyBounded(destination, size, source, count, false);
}

char16_t* strCopyUTF16Swap(char16_t* destination, const unsigned char* source) {
  uint32_t n = 0;
  // Each byte becomes the high byte of its unit, the byte-swapped form of widening: 0x41 becomes
  // 0x4100.
  for (; source[n] != 0; ++n) destination[n] = static_cast<char16_t>(source[n] << 8);
  destination[n] = 0;
  return destination + n;
}

char16_t* strCopyUTF16Swap(char16_t* destination, const char16_t* source, uint32_t count) {
  // This copy is counted, not terminated, so NUL units inside the count are swapped and copied
  // like any other.
  for (uint32_t i = 0; i < count; ++i) destination[i] = zutext::swapUnit(source[i]);
  destination[count] = 0;
  return destination + count;
}

uint32_t strCopyUnBracket(char16_t* destination, const char16_t* source, uint32_t count) {
  // Text that is not wrapped as [ ... ], or is shorter than two units, is copied unchanged and its
  // full count returned.
  if (count < 2 || source[0] != u'[' || source[count - 1] != u']') {
    copyUnits(destination, source, count);
    return count;
  }
  uint32_t out = 0;
  // Drops the outer brackets and turns each ]] inside into one ]: [a]]b] of 6 units gives a]b and
  // returns 3, while [] gives empty text and 0.
  for (uint32_t i = 1; i < count - 1; ++i) {
    destination[out++] = source[i];
    if (source[i] == u']' && i + 1 < count - 1 && source[i + 1] == u']') ++i;
  }
  destination[out] = 0;
  return out;
}
