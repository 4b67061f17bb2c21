/*
 * Fills numbered placeholders in message templates, in UTF-16 and byte forms that share the
 * templates below. Each value takes the next number: %s1 or %d1 up to %s9, then %sx10 and on. A
 * value replaces its placeholder only outside the stretches earlier values now occupy, so text
 * inside a value is never taken for a placeholder. The stretches are kept as start and length
 * pairs in valueRanges, and bit 0 of paramFlags marks a failure. initialize starts a template
 * over, and the << chain stops filling once hasError reports a failure.
 */
#include "zu/core/param_string.h"

#include <cstdlib>
#include <cstring>

#include "zu/core/number_format.h"
#include "core/protected_replace.h"
#include "core/unit_conversion.h"

namespace {

// Decimal text of value with a terminator; the digits written. REQUIRES:
// out has room for them and the terminator: 21 units for any 64-bit value.
template <typename Value>
uint32_t decimalUnits(char16_t* out, Value value) {
  // The sized convert adds no terminator; 20 places fit any 64-bit value, including
  // "-9223372036854775808".
  int32_t n = convert(out, 20, value);
  out[n] = 0;
  return static_cast<uint32_t>(n);
}
template <typename Value>
uint32_t decimalUnits(unsigned char* out, Value value) {
  int32_t n = convert(reinterpret_cast<char*>(out), 20, value);
  out[n] = 0;
  return static_cast<uint32_t>(n);
}

template <typename Unit>
uint32_t matchString(Unit* buf, Unit kind, uint32_t number) {
  uint32_t at = 0;
  buf[at++] = '%';
  buf[at++] = kind;
  // The x keeps %s1 from matching the start of a two-digit placeholder.
  if (number >= 10) buf[at++] = 'x';
  // Returns only the digit count; fill adds the two or three prefix units. Example: 12 gives
  // "%sx12" and returns 2.
  return decimalUnits(buf + at, number);
}

template <class P>
void dropRanges(P& p) {
  // The stretch block is freed and the count zeroed, so the destructor and restart leave nothing
  // behind.
  std::free(p.valueRanges);
  p.valueRanges = nullptr;
  p.rangeCount = 0;
}

template <class P>
int settle(P& p, int result) {
  if (result != 0) {
    // Bit 0 follows the latest settled result: set on failure, cleared on success.
    p.paramFlags |= 1;
  } else {
    p.paramFlags &= static_cast<uint8_t>(~1u);
  }
  return result;
}

// Starts a template afresh: the old text, counter and stretches go.
template <class P>
void restart(P& p) {
  // Resetting the counter makes the next value fill placeholder 1 of the new text.
  p.unInitialize();
  dropRanges(p);
  p.paramCounter = 0;
}

// Fills the placeholder of the next number with value, outside the
// stretches earlier values occupy. 0/1; a failure sets the error flag.
template <class P, typename Unit>
int fill(P& p, Unit kind, const Unit* value, uint32_t valueCount) {
  // The number is used up before the replacement, so a failed value does not shift later values
  // onto its placeholder.
  ++p.paramCounter;
  Unit pattern[16];
  uint32_t patternCount = matchString(pattern, kind, p.paramCounter);
  // Adds '%', the kind and, from 10 on, 'x': 3 gives "%d3", 1 + 2 = 3 units; 12 gives 2 + 3 = 5.
  patternCount += p.paramCounter >= 10 ? 3 : 2;

  // Stretches reaching past the text (left by a base-class reset) protect nothing.
  while (p.rangeCount != 0 &&
         uint64_t{p.valueRanges[2 * (p.rangeCount - 1)]} + p.valueRanges[2 * p.rangeCount - 1] > p.length) {
    --p.rangeCount;
  }

  uint32_t* moved = nullptr;
  uint32_t movedCount = 0;
  // On success a new stretch list, if any, comes back in moved and becomes the template's to free.
  if (zuReplaceOutside(p, pattern, patternCount, value, valueCount, p.valueRanges, p.rangeCount, &moved,
                       &movedCount) != 0) {
    // fill sets the flag on failure but never clears it; only settle does.
    p.paramFlags |= 1;
    return 1;
  }
  if (moved != nullptr) {
    std::free(p.valueRanges);
    p.valueRanges = moved;
    p.rangeCount = movedCount;
  }
  return 0;
}

template <class P, typename Unit, typename Value>
int fillNumber(P& p, Value value) {
  // 21 units: up to 20 digits and the terminator decimalUnits writes.
  Unit digits[21];
  uint32_t n = decimalUnits(digits, value);
  return fill(p, static_cast<Unit>('d'), digits, n);
}

// The text made a literal (quote + text, inner quotes doubled + quote),
// then set as a text value. made is the outcome of copying the text into
// literal; a literal that cannot be built still uses up its number.
template <class P, class Temp, typename Unit>
int fillQuoted(P& p, int made, Temp& literal, Unit quote) {
  // made is nonzero when copying the text failed; either failure still takes the number and sets
  // the error flag.
  if (made != 0 || literal.addQuotes(quote) != 0) {
    ++p.paramCounter;
    return settle(p, 1);
  }
  return fill(p, static_cast<Unit>('s'), literal.data, literal.length);
}

template <class P, class Value>
P& chain(P& p, Value value) {
  // When hasError reports a failure the value is dropped, and the same object is returned so the
  // chain goes on.
  if (!p.hasError()) p.setParam(value);
  return p;
}

}  // namespace

// ---- ZuParamStringW ----

ZuParamStringW::~ZuParamStringW() { ::dropRanges(*this); }

void ZuParamStringW::dropRanges() { ::dropRanges(*this); }

int ZuParamStringW::settle(int result) { return ::settle(*this, result); }

int ZuParamStringW::initialize(const char16_t* text) {
  restart(*this);
  return settle(ZuStringW::initialize(text));
}

int ZuParamStringW::initialize(const char16_t* text, uint32_t count) {
  restart(*this);
  return settle(ZuStringW::initialize(text, count));
}

int ZuParamStringW::initialize(uint32_t capacity) {
  restart(*this);
  return settle(ZuStringW::initialize(capacity));
}

int ZuParamStringW::initialize(const char* bytes, uint32_t count, zuCPType cp) {
  restart(*this);
  return settle(ZuStringW::initialize(bytes, count, cp));
}

uint32_t ZuParamStringW::buildMatchString(char16_t* buf, char16_t kind, uint32_t number) {
  return matchString(buf, kind, number);
}

int ZuParamStringW::fill(char16_t kind, const char16_t* value, uint32_t valueCount) {
  return ::fill(*this, kind, value, valueCount);
}

int ZuParamStringW::setParam(const char16_t* text) {
  // A null text fills its placeholder with nothing and still takes a number.
  if (text == nullptr) return fill(u's', u"", 0);
  return fill(u's', text, zuUnitLength(text));
}

int ZuParamStringW::setParam(const ZuSubStringW& view) {
  if (view.data == nullptr) return fill(u's', u"", 0);
  return fill(u's', view.data, view.length);
}

int ZuParamStringW::setParam(uint32_t value) { return fillNumber<ZuParamStringW, char16_t>(*this, value); }
int ZuParamStringW::setParam(int32_t value) { return fillNumber<ZuParamStringW, char16_t>(*this, value); }
int ZuParamStringW::setParam(uint64_t value) { return fillNumber<ZuParamStringW, char16_t>(*this, value); }
int ZuParamStringW::setParam(int64_t value) { return fillNumber<ZuParamStringW, char16_t>(*this, value); }
int ZuParamStringW::setQuotedParam(const char16_t* text, char16_t quote) {
  ZuStringW literal;
  int made = literal.initialize(text);
  return fillQuoted(*this, made, literal, quote);
}

ZuParamStringW& ZuParamStringW::operator<<(const char16_t* text) { return chain(*this, text); }
// Explicit template arguments make chain take the view by reference; deduction alone would copy
// it.
ZuParamStringW& ZuParamStringW::operator<<(const ZuSubStringW& view) { return chain<ZuParamStringW, const ZuSubStringW&>(*this, view); }
ZuParamStringW& ZuParamStringW::operator<<(uint32_t value) { return chain(*this, value); }
ZuParamStringW& ZuParamStringW::operator<<(int32_t value) { return chain(*this, value); }
ZuParamStringW& ZuParamStringW::operator<<(uint64_t value) { return chain(*this, value); }
ZuParamStringW& ZuParamStringW::operator<<(int64_t value) { return chain(*this, value); }

// ---- ZuParamString ----

ZuParamString::~ZuParamString() { ::dropRanges(*this); }

// Byte templates without a page use the locale's encoding.
int ZuParamString::initialize(const char* text) { return initialize(text, ZU_CP_ANSI); }

int ZuParamString::initialize(const char* text, zuCPType cp) {
  restart(*this);
  return ::settle(*this, ZuString::initialize(text, cp));
}

int ZuParamString::initialize(const unsigned char* text, uint32_t count, zuCPType cp) {
  restart(*this);
  return ::settle(*this, ZuString::initialize(text, count, cp));
}

int ZuParamString::initialize(const unsigned char* text, uint32_t count) {
  return initialize(text, count, ZU_CP_ANSI);
}

int ZuParamString::initialize(uint32_t capacity) { return initialize(capacity, ZU_CP_ANSI); }

int ZuParamString::initialize(uint32_t capacity, zuCPType cp) {
  restart(*this);
  return ::settle(*this, ZuString::initialize(capacity, cp));
}

uint32_t ZuParamString::buildMatchString(unsigned char* buf, unsigned char kind, uint32_t number) {
  return matchString(buf, kind, number);
}

int ZuParamString::setParam(const char* text) {
  static const unsigned char kNothing[1] = {0};
  if (text == nullptr) return ::fill(*this, static_cast<unsigned char>('s'), kNothing, 0);
  return ::fill(*this, static_cast<unsigned char>('s'), reinterpret_cast<const unsigned char*>(text),
                static_cast<uint32_t>(std::strlen(text)));
}

int ZuParamString::setParam(const ZuSubString& view) {
  static const unsigned char kNothing[1] = {0};
  const unsigned char* bytes = view.data != nullptr ? view.data : kNothing;
  // A view without data counts as empty whatever its length says.
  return ::fill(*this, static_cast<unsigned char>('s'), bytes, view.data != nullptr ? view.length : 0);
}

int ZuParamString::setParam(uint32_t value) { return fillNumber<ZuParamString, unsigned char>(*this, value); }
int ZuParamString::setParam(int32_t value) { return fillNumber<ZuParamString, unsigned char>(*this, value); }
int ZuParamString::setParam(uint64_t value) { return fillNumber<ZuParamString, unsigned char>(*this, value); }
int ZuParamString::setParam(int64_t value) { return fillNumber<ZuParamString, unsigned char>(*this, value); }
int ZuParamString::setQuotedParam(const char* text, unsigned char quote) {
  ZuString literal;
  // The literal uses this template's code page, not the default.
  int made = literal.initialize(text, codePage);
  return fillQuoted(*this, made, literal, quote);
}

ZuParamString& ZuParamString::operator<<(const char* text) { return chain(*this, text); }
ZuParamString& ZuParamString::operator<<(const ZuSubString& view) { return chain<ZuParamString, const ZuSubString&>(*this, view); }
ZuParamString& ZuParamString::operator<<(uint32_t value) { return chain(*this, value); }
ZuParamString& ZuParamString::operator<<(int32_t value) { return chain(*this, value); }
ZuParamString& ZuParamString::operator<<(uint64_t value) { return chain(*this, value); }
ZuParamString& ZuParamString::operator<<(int64_t value) { return chain(*this, value); }
