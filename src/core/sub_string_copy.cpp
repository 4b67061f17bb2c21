// Copies out of views into owning strings: the braced and escaped value
// forms of attribute strings. One template serves bytes and UTF-16.
#include <cctype>
#include <type_traits>

#include "zu/core/array.h"
#include "zu/core/char_stepping.h"
#include "zu/core/str_copy.h"
#include "zu/core/sub_string.h"
#include "zu/core/zu_string.h"
#include "core/text_units.h"

namespace {

// Size of the character at `at`, never more than left (left >= 1).
uint32_t charSize(const unsigned char* at, uint32_t left) { return left >= 2 && zuIsLeadByte(at) != 0 ? 2 : 1; }
// A high surrogate followed by a low one counts as 2; a lone surrogate counts as 1.
uint32_t charSize(const char16_t* at, uint32_t left) { return zutext::wideCharSize(at, left); }

bool isBlank(unsigned char c) { return std::isspace(c) != 0; }
// std::isspace is asked only about units below 0x80, so it never sees a value outside the unsigned
// char range, and no unit above 0x7F is blank.
bool isBlank(char16_t c) { return c < 0x80 && std::isspace(c) != 0; }

// Only length shrinks; data and any initialLength stay, so the view keeps its start.
template <class View>
void trimRight(View& v) {
  while (v.length != 0 && isBlank(v.data[v.length - 1])) --v.length;
}

// Returns 0 with out emptied when the view is not braced; returns 1 when capacity fails. Example:
// "{ab}" has length 4, capacity 3 is asked for (two units and a NUL), and concat copies "ab".
template <class View, class Out>
int unbrace(const View& v, Out& out) {
  out.length = 0;
  // Only the byte string has initialLength; if constexpr keeps that member out of the UTF-16
  // instantiation.
  if constexpr (std::is_same_v<Out, ZuString>) out.initialLength = 0;
  if (v.data == nullptr || v.length < 2 || v.data[0] != '{' || v.data[v.length - 1] != '}') return 0;
  if (out.ensureCapacity(v.length - 1) != 0) return 1;
  return out.concat(v.data + 1, v.length - 2);
}

// Copying starts at r = 1, so the view's first unit is never copied. An escape unit is dropped and
// the unit after it is copied as it is. Example with escape '\\': "[a\\]b" gives r=1 'a', r=2
// escape copying ']', r=4 'b', so the result is "a]b" with length 3.
template <class View, class Out, typename Unit>
int copySpecial(const View& v, Out& out, Unit escape) {
  if (out.ensureCapacity(out.length + v.length + 1) != 0) return 1;
  uint32_t w = 0;
  for (uint32_t r = 1; r < v.length;) {
    Unit c = v.data[r];
    if (c == escape) {
      if (r + 1 >= v.length) break;  // an escape as the last unit ends the copy
      out.data[w++] = v.data[r + 1];
      r += 2;
    } else if (charSize(v.data + r, v.length - r) == 2) {
      out.data[w++] = c;
      out.data[w++] = v.data[r + 1];
      r += 2;
    } else {
      out.data[w++] = c;
      ++r;
    }
  }
  out.length = w;
  // The NUL is written only when there is room for it.
  if (out.capacity > w) out.data[w] = 0;
  return 0;
}

// A byte line inherits the view's code page; a UTF-16 line needs none.
int initLine(ZuString& line, const ZuSubString& v, const unsigned char* text, uint32_t count) {
  return line.initialize(text, count, v.codePage);
}
int initLine(ZuStringW& line, const ZuSubStringW&, const char16_t* text, uint32_t count) {
  return line.initialize(text, count);
}

// Line breaks are found unit by unit: "\n" is never a trail byte in the
// code pages the library steps.
template <class Line, class View>
int splitLines(const View& v, ZuArray& array) {
  // at runs up to v.length inclusive so a last line without a break is still added. Empty
  // stretches add nothing: "a\n\nb" gives "a" and "b".
  uint32_t start = 0;
  for (uint32_t at = 0; at <= v.length; ++at) {
    if (at < v.length && v.data[at] != OS_EOLW[0]) continue;
    if (at > start) {
      Line* line = new Line();
      if (line == nullptr) return 1;
      // Lines are appended at array.count; a line that failed to initialise or was not added is
      // deleted here.
      if (initLine(*line, v, v.data + start, at - start) != 0 || array.addAtIndex(line, array.count) != 0) {
        delete line;
        return 1;
      }
    }
    start = at + 1;
  }
  return 0;
}

template <class View, typename Unit>
Unit* copyUnquoted(const View& v, Unit* buffer) {
  // Null data gives an empty string; the buffer must be large enough for the result, which is not
  // checked here.
  if (v.data == nullptr) {
    buffer[0] = 0;
    return buffer;
  }
  strCopyUnquoted(buffer, v.data, v.length);
  return buffer;
}

}  // namespace

// A view with null data adds no lines and reports success.
int ZuSubString::getLines(ZuArray& array) const { return data == nullptr ? 0 : splitLines<ZuString>(*this, array); }
int ZuSubStringW::getLines(ZuArray& array) const { return data == nullptr ? 0 : splitLines<ZuStringW>(*this, array); }

void ZuSubString::rightBlankTrim() { trimRight(*this); }
int ZuSubString::removeEnclosingBracesStr(ZuString& out) const { return unbrace(*this, out); }
int ZuSubString::copySpecialStr(ZuString& out, unsigned char escape) const { return copySpecial(*this, out, escape); }
void ZuSubStringW::rightBlankTrim() { trimRight(*this); }
int ZuSubStringW::removeEnclosingBracesStr(ZuStringW& out) const { return unbrace(*this, out); }
int ZuSubStringW::copySpecialStr(ZuStringW& out, char16_t escape) const { return copySpecial(*this, out, escape); }

unsigned char* ZuSubString::getCopyUnquoted(unsigned char* buffer) const { return copyUnquoted(*this, buffer); }
char16_t* ZuSubStringW::getCopyUnquoted(char16_t* buffer) const { return copyUnquoted(*this, buffer); }

// The literal is always an apostrophe literal: the quote argument is kept
// for the callers' sake only.
unsigned char* ZuSubString::getCopyQuoted(unsigned char* buffer, unsigned char) const {
  // An empty literal stands in for null data, so strCopyQuoted always gets a pointer.
  strCopyQuoted(buffer, data != nullptr ? data : reinterpret_cast<const unsigned char*>(""), length, codePage, '\'');
  return buffer;
}
char16_t* ZuSubStringW::getCopyQuoted(char16_t* buffer, char16_t) const {
  strCopyQuoted(buffer, data != nullptr ? data : u"", length, u'\'');
  return buffer;
}
