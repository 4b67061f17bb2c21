// Editing owning strings in place: changing a stretch and quoting. One
// template serves ZuString and ZuStringW.
#include <cstring>
#include <type_traits>

#include "zu/core/char_stepping.h"
#include "core/protected_replace.h"
#include "zu/core/str_copy.h"
#include "core/text_storage.h"
#include "core/text_units.h"
#include "core/unit_conversion.h"
#include "zu/core/zu_string.h"
#include "zu/mds/ram.h"

namespace {

template <typename String>
using UnitOf = std::remove_pointer_t<decltype(String::data)>;

uint32_t measure(const unsigned char* text) { return static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(text))); }
uint32_t measure(const char16_t* text) { return zuUnitLength(text); }

// Size of the character at `at` of count units, at least 1, never past it.
uint32_t charSize(const ZuString& s, const unsigned char* at, uint32_t left) { return zuCharSize(at, left, s.codePage); }
uint32_t charSize(const ZuStringW&, const char16_t* at, uint32_t left) {
  return zutext::wideCharSize(at, left);
}

template <typename String>
int growTo(String& s, uint64_t n) {
  if (n > UINT32_MAX / sizeof(UnitOf<String>)) {
    ramAddMemoryError();
    return 1;
  }
  return s.ensureCapacity(static_cast<uint32_t>(n));
}

template <typename String, typename Unit>
int changeUnits(String& s, uint32_t position, uint32_t oldCount, const Unit* text, uint32_t newCount) {
  if (text != nullptr && newCount == 0) newCount = measure(text);
  if (position > s.length) position = s.length;
  if (oldCount > s.length - position) oldCount = s.length - position;
  uint64_t grown = uint64_t{s.length} - oldCount + newCount;
  // A text inside this buffer is found again after the buffer moves.
  bool inside = text != nullptr && s.data != nullptr && text >= s.data && text < s.data + s.capacity;
  size_t offset = inside ? static_cast<size_t>(text - s.data) : 0;
  if (growTo(s, grown + 1) != 0) return 1;
  Unit* held = nullptr;
  if (inside) {
    held = static_cast<Unit*>(ramAllocC(size_t{newCount} * sizeof(Unit)));
    if (held == nullptr) return 1;
    std::memcpy(held, s.data + offset, size_t{newCount} * sizeof(Unit));
    text = held;
  }
  uint32_t tail = s.length - position - oldCount;
  std::memmove(s.data + position + newCount, s.data + position + oldCount, size_t{tail} * sizeof(Unit));
  if (text != nullptr && newCount != 0) std::memcpy(s.data + position, text, size_t{newCount} * sizeof(Unit));
  s.length = static_cast<uint32_t>(grown);
  s.data[s.length] = 0;
  if (held != nullptr) zuReleaseText(held, size_t{newCount} * sizeof(Unit), s.wipes != 0);
  return 0;
}

// Writes quote + text (quote characters doubled) + quote at out; returns
// the units written.
template <typename String, typename Unit>
uint32_t writeQuoted(const String& s, Unit* out, const Unit* text, uint32_t count, Unit quote) {
  uint32_t w = 0;
  out[w++] = quote;
  for (uint32_t at = 0; at < count;) {
    uint32_t size = charSize(s, text + at, count - at);
    if (text[at] == quote) out[w++] = quote;
    std::memcpy(out + w, text + at, size_t{size} * sizeof(Unit));
    w += size;
    at += size;
  }
  out[w++] = quote;
  return w;
}

template <typename String, typename Unit>
uint32_t quotesIn(const String& s, const Unit* text, uint32_t count, Unit quote) {
  uint32_t found = 0;
  for (uint32_t at = 0; at < count; at += charSize(s, text + at, count - at)) {
    if (text[at] == quote) ++found;
  }
  return found;
}

// Appends text as a quoted literal, or (replace set) makes it the whole
// content. The text is copied first: it may be this string's own content,
// and the copy of a wiping string is wiped.
template <typename String, typename Unit>
int appendQuoted(String& s, const Unit* text, uint32_t count, Unit quote, bool replace) {
  if (text == nullptr) count = 0;
  Unit* copy = static_cast<Unit*>(ramAllocC(size_t{count} * sizeof(Unit)));
  if (copy == nullptr) return 1;
  if (count != 0) std::memcpy(copy, text, size_t{count} * sizeof(Unit));
  uint32_t base = replace ? 0 : s.length;
  int result = growTo(s, uint64_t{base} + count + quotesIn(s, copy, count, quote) + 3);
  if (result == 0) {
    s.length = base + writeQuoted(s, s.data + base, copy, count, quote);
    s.data[s.length] = 0;
  }
  zuReleaseText(copy, size_t{count} * sizeof(Unit), s.wipes != 0);
  return result;
}

// One left-to-right pass, writing behind the read position: literals are
// copied whole (an open one runs to the end), comments skipped, and
// characters stepped whole so a trail byte is never taken for a marker.
template <typename String>
int dropComments(String& s) {
  using Unit = UnitOf<String>;
  if (s.data == nullptr) return 0;
  Unit* d = s.data;
  uint32_t n = s.length;
  uint32_t w = 0;
  auto next = [&](uint32_t at) { return at + charSize(s, d + at, n - at); };
  for (uint32_t r = 0; r < n;) {
    Unit c = d[r];
    if (c == '\'' || c == '"' || c == '[') {
      Unit close = c == '[' ? static_cast<Unit>(']') : c;
      uint32_t end = next(r);
      while (end < n && d[end] != close) end = next(end);
      end = end < n ? end + 1 : n;
      std::memmove(d + w, d + r, size_t{end - r} * sizeof(Unit));
      w += end - r;
      r = end;
    } else if (c == '-' && r + 1 < n && d[r + 1] == '-') {
      while (r < n && d[r] != '\n') r = next(r);
    } else if (c == '/' && r + 1 < n && d[r + 1] == '*') {
      uint32_t e = r + 2;
      while (e + 1 < n && !(d[e] == '*' && d[e + 1] == '/')) e = next(e);
      r = e + 1 < n ? e + 2 : n;
    } else {
      uint32_t end = next(r);
      while (r < end) d[w++] = d[r++];
    }
  }
  s.length = w;
  if (s.capacity > w) d[w] = 0;
  return 0;
}

enum Trigger { LINE_BREAKS, TABS, LINE_FEEDS };

template <typename Unit>
bool isTrigger(Unit c, Trigger kind) {
  if (kind == TABS) return c == '\t';
  if (kind == LINE_BREAKS) return c == '\n';
  return c == '\n' || c == '\r';
}

// Quotes count only when q1 is set: outside, any of the three opens a quote
// of that unit; inside, the same unit closes it.
template <typename Unit>
void trackQuote(Unit& open, Unit c, Unit q1, Unit q2, Unit q3) {
  if (q1 == 0) return;
  if (open != 0) {
    if (c == open) open = 0;
  } else if (c == q1 || (q2 != 0 && c == q2) || (q3 != 0 && c == q3)) {
    open = c;
  }
}

template <typename String, typename Unit>
int breakLines(String& s, uint32_t width, Unit q1, Unit q2, Unit q3) {
  if (s.data == nullptr || width >= s.length) return 0;
  uint32_t lineStart = 0;
  uint32_t lastBlank = 0;
  Unit open = 0;
  for (uint32_t i = 0; i < s.length; ++i) {
    Unit c = s.data[i];
    trackQuote(open, c, q1, q2, q3);
    if (c == ' ' && open == 0) lastBlank = i;
    if (lastBlank > lineStart && i - lineStart + 1 > width) {
      s.data[lastBlank] = static_cast<Unit>(OS_EOLW[0]);  // one unit in both forms
      lineStart = lastBlank + 1;
      lastBlank = lineStart;
    }
  }
  return 0;
}

// In place: the output never outruns the reading, and nothing is written
// at or past the text's end except the NUL where capacity has room.
template <typename String, typename Unit>
int joinLines(String& s, Trigger kind, Unit q1, Unit q2, Unit q3) {
  if (s.data == nullptr) return 0;
  Unit* d = s.data;
  uint32_t n = s.length;
  uint32_t w = 0;
  Unit open = 0;
  for (uint32_t r = 0; r < n;) {
    Unit c = d[r];
    if (open == 0 && isTrigger(c, kind)) {
      ++r;
      if (r < n && d[r] != 0 && !isTrigger(d[r], kind)) d[w++] = ' ';
      continue;
    }
    trackQuote(open, c, q1, q2, q3);
    uint32_t end = r + charSize(s, d + r, n - r);
    while (r < end) d[w++] = d[r++];
  }
  s.length = w;
  if (s.capacity > w) d[w] = 0;
  return 0;
}

template <typename String, typename Unit>
int endLines(String& s, uint32_t count) {
  const Unit eol = sizeof(Unit) == 1 ? static_cast<Unit>(OS_EOL[0]) : static_cast<Unit>(OS_EOLW[0]);
  uint32_t have = 0;
  while (have < s.length && s.data[s.length - 1 - have] == eol) ++have;
  for (; have < count; ++have) {
    if (s.concat(&eol, 1) != 0) return 1;
  }
  if (s.data != nullptr && s.capacity > s.length) s.data[s.length] = 0;
  return 0;
}

// The unquoted text is never longer than the quoted one, so it is written
// over it; its NUL lands inside the old text.
template <typename String>
int unquote(String& s) {
  if (s.data == nullptr || s.length == 0) return 0;
  strCopyUnquoted(s.data, s.data, s.length);
  uint32_t n = 0;
  while (n < s.length && s.data[n] != 0) ++n;
  s.length = n;
  return 0;
}

}  // namespace

int ZuString::removeQuotes() { return unquote(*this); }
int ZuStringW::removeQuotes() { return unquote(*this); }

int ZuString::insertLineBreaks(uint32_t width, unsigned char a, unsigned char b, unsigned char c) {
  return breakLines(*this, width, a, b, c);
}
int ZuStringW::insertLineBreaks(uint32_t width, char16_t a, char16_t b, char16_t c) { return breakLines(*this, width, a, b, c); }

int ZuString::removeLineBreaks(unsigned char a, unsigned char b, unsigned char c) { return joinLines(*this, LINE_BREAKS, a, b, c); }
int ZuString::removeTabs(unsigned char a, unsigned char b, unsigned char c) { return joinLines(*this, TABS, a, b, c); }
int ZuString::removeLineFeeds(unsigned char a, unsigned char b, unsigned char c) { return joinLines(*this, LINE_FEEDS, a, b, c); }
int ZuString::forceEol(uint32_t count) { return endLines<ZuString, unsigned char>(*this, count); }
int ZuStringW::removeLineBreaks(char16_t a, char16_t b, char16_t c) { return joinLines(*this, LINE_BREAKS, a, b, c); }
int ZuStringW::removeTabs(char16_t a, char16_t b, char16_t c) { return joinLines(*this, TABS, a, b, c); }
int ZuStringW::removeLineFeeds(char16_t a, char16_t b, char16_t c) { return joinLines(*this, LINE_FEEDS, a, b, c); }
int ZuStringW::forceEol(uint32_t count) { return endLines<ZuStringW, char16_t>(*this, count); }

int ZuString::removeComments() { return dropComments(*this); }
int ZuStringW::removeComments() { return dropComments(*this); }

int ZuString::changeBytes(uint32_t position, uint32_t oldCount, const unsigned char* text, uint32_t newCount) {
  return changeUnits(*this, position, oldCount, text, newCount);
}

int ZuString::addQuotes(unsigned char quote) { return appendQuoted(*this, data, length, quote, true); }

int ZuString::addQuotedBytes(const ZuSubString& view, unsigned char quote) {
  return appendQuoted(*this, static_cast<const unsigned char*>(view.data), view.length, quote, false);
}

int ZuStringW::changeChars(uint32_t position, uint32_t oldCount, const char16_t* text, uint32_t newCount) {
  return changeUnits(*this, position, oldCount, text, newCount);
}

int ZuStringW::addQuotes(char16_t quote) { return appendQuoted(*this, static_cast<const char16_t*>(data), length, quote, true); }

int ZuStringW::addQuotedChars(const ZuSubStringW& view, char16_t quote) {
  return appendQuoted(*this, static_cast<const char16_t*>(view.data), view.length, quote, false);
}
