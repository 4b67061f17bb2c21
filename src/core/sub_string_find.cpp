// Finding in views: one template serves the byte and the UTF-16 view.
#include <cstring>

#include "zu/core/char_stepping.h"
#include "zu/core/str_compare.h"
#include "zu/core/sub_string.h"
#include "core/text_units.h"
#include "core/unit_conversion.h"

namespace {

// The offset of the character after the one at `at`, never past the end.
uint32_t stepFrom(const ZuSubString& v, uint32_t at) {
  // If zuCharNext does not move forward, the step falls back to one byte so every loop advances.
  // The result is clamped to length, so a character cut off at the end finishes the loop.
  uint32_t next = zuCharNext(v.data, at, v.codePage);
  if (next <= at) next = at + 1;
  return next < v.length ? next : v.length;
}

uint32_t stepFrom(const ZuSubStringW& v, uint32_t at) {
  // Surrogate pairs are stepped as one character; the clamp keeps a pair split by the end inside
  // the view.
  uint32_t next = at + zutext::wideCharSize(v.data + at, v.length - at);
  return next < v.length ? next : v.length;
}

// These overloads let the byte view take char patterns and the UTF-16 view take char16_t ones.
uint32_t unitLength(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }
uint32_t unitLength(const char16_t* text) { return zuUnitLength(text); }

int equalCi(const unsigned char* a, uint32_t n, const char* name) {
  return strEqualCi(a, n, reinterpret_cast<const unsigned char*>(name), unitLength(name));
}
int equalCi(const char16_t* a, uint32_t n, const char16_t* name) { return strEqualCi(a, n, name, unitLength(name)); }

// Returns v.length both when nothing is found and for null data.
template <class View, typename Unit>
uint32_t findCharIn(const View& v, Unit ch, uint32_t start) {
  if (v.data == nullptr) return v.length;
  // Stepping starts at the view's beginning so start inside a character
  // cannot land on a trail byte.
  for (uint32_t at = 0; at < v.length; at = stepFrom(v, at)) {
    // Only offsets at character starts are tested, so a byte equal to ch inside a multibyte
    // character is never reported.
    if (at >= start && v.data[at] == ch) return at;
  }
  return v.length;
}

template <class View, typename Name>
uint32_t findSubStringIn(const View& v, const Name* pattern, uint32_t start) {
  // n == 0 returns start; a null pattern counts as not found.
  if (v.data == nullptr || pattern == nullptr) return v.length;
  uint32_t n = unitLength(pattern);
  // Adding in 64 bits stops start + n from wrapping: start 0xFFFFFFFF with n 2 would otherwise
  // give 1 and pass the check.
  if (uint64_t{start} + n > v.length) return v.length;
  if (n == 0) return start;
  for (uint32_t at = 0; at + n <= v.length; at = stepFrom(v, at)) {
    // The comparison is unit for unit and case-sensitive, tried only at character starts.
    if (at >= start && std::memcmp(v.data + at, pattern, n * sizeof(v.data[0])) == 0) return at;
  }
  return v.length;
}

// Counting stops at an embedded NUL as well as at length; the count is 16-bit.
template <class View, typename Unit>
uint16_t countCharIn(const View& v, Unit ch) {
  uint16_t found = 0;
  if (v.data == nullptr) return 0;
  for (uint32_t at = 0; at < v.length && v.data[at] != 0; at = stepFrom(v, at)) {
    if (v.data[at] == ch) ++found;
  }
  return found;
}

// Returns the index of the first name of the same length and content, or count if there is none.
// Null entries are skipped, and an empty name matches an empty view without data being read.
template <class View, typename Name>
uint16_t indexIn(const View& v, const Name* const* names, uint16_t count, bool ci) {
  for (uint16_t i = 0; i < count; ++i) {
    if (names[i] == nullptr) continue;
    uint32_t n = unitLength(names[i]);
    if (n != v.length) continue;
    if (n == 0) return i;
    if (ci ? equalCi(v.data, n, names[i]) : std::memcmp(v.data, names[i], n * sizeof(v.data[0])) == 0) return i;
  }
  return count;
}

template <class View>
int enclosedInBraces(const View& v) {
  // One unit cannot be both '{' and '}', so in practice two units are needed, as "{}".
  return v.data != nullptr && v.length >= 1 && v.data[0] == '{' && v.data[v.length - 1] == '}';
}

template <class View>
int specialChars(const View& v) {
  if (v.length == 0 || v.data == nullptr) return 0;
  // The unary plus gives int for both unit types, so ';' is passed as an int and each unit is
  // promoted for the comparison.
  return v.data[0] == '{' || findCharIn(v, static_cast<decltype(+v.data[0])>(';'), 0) != v.length;
}

}  // namespace

uint32_t ZuSubString::findChar(unsigned char ch, uint32_t start) const { return findCharIn(*this, ch, start); }
uint32_t ZuSubString::findSubString(const char* pattern, uint32_t start) const { return findSubStringIn(*this, pattern, start); }
uint16_t ZuSubString::countChar(unsigned char ch) const { return countCharIn(*this, ch); }
// indexInSet compares exactly; indexInSetCi compares through strEqualCi.
uint16_t ZuSubString::indexInSet(const char* const* names, uint16_t count) const { return indexIn(*this, names, count, false); }
uint16_t ZuSubString::indexInSetCi(const char* const* names, uint16_t count) const { return indexIn(*this, names, count, true); }
int ZuSubString::isEnclosedInBraces() const { return enclosedInBraces(*this); }
int ZuSubString::hasSpecialChars() const { return specialChars(*this); }

uint32_t ZuSubStringW::findChar(char16_t ch, uint32_t start) const { return findCharIn(*this, ch, start); }
uint32_t ZuSubStringW::findSubString(const char16_t* pattern, uint32_t start) const { return findSubStringIn(*this, pattern, start); }
uint16_t ZuSubStringW::countChar(char16_t ch) const { return countCharIn(*this, ch); }
uint16_t ZuSubStringW::indexInSet(const char16_t* const* names, uint16_t count) const { return indexIn(*this, names, count, false); }
uint16_t ZuSubStringW::indexInSetCi(const char16_t* const* names, uint16_t count) const { return indexIn(*this, names, count, true); }
int ZuSubStringW::isEnclosedInBraces() const { return enclosedInBraces(*this); }
int ZuSubStringW::hasSpecialChars() const { return specialChars(*this); }
