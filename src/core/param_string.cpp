#include "core/param_string.h"

#include <cstdlib>

#include "core/protected_replace.h"
#include "core/unit_conversion.h"

uint32_t zuDecimalW(char16_t* out, uint32_t value) {
  char16_t reversed[10];
  uint32_t n = 0;
  do {
    reversed[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (uint32_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  out[n] = 0;
  return n;
}

ZuParamStringW::~ZuParamStringW() { dropRanges(); }

void ZuParamStringW::dropRanges() {
  std::free(valueRanges);
  valueRanges = nullptr;
  rangeCount = 0;
}

int ZuParamStringW::settle(int result) {
  if (result != 0) {
    paramFlags |= 1;
  } else {
    paramFlags &= static_cast<uint8_t>(~1u);
  }
  return result;
}

int ZuParamStringW::initialize(const char16_t* text) {
  unInitialize();
  dropRanges();
  paramCounter = 0;
  return settle(ZuStringW::initialize(text));
}

int ZuParamStringW::initialize(const char* bytes, uint32_t count, zuCPType cp) {
  unInitialize();
  dropRanges();
  paramCounter = 0;
  return settle(ZuStringW::initialize(bytes, count, cp));
}

uint32_t ZuParamStringW::buildMatchString(char16_t* buf, char16_t kind, uint32_t number) {
  uint32_t at = 0;
  buf[at++] = u'%';
  buf[at++] = kind;
  // The x keeps %s1 from matching the start of a two-digit placeholder.
  if (number >= 10) buf[at++] = u'x';
  return zuDecimalW(buf + at, number);
}

int ZuParamStringW::fill(char16_t kind, const char16_t* value, uint32_t valueCount) {
  ++paramCounter;
  char16_t pattern[16];
  uint32_t patternCount = buildMatchString(pattern, kind, paramCounter);
  patternCount += paramCounter >= 10 ? 3 : 2;

  // Stretches reaching past the text (left by a base-class reset) protect nothing.
  while (rangeCount != 0 &&
         uint64_t{valueRanges[2 * (rangeCount - 1)]} + valueRanges[2 * rangeCount - 1] > length) {
    --rangeCount;
  }

  uint32_t* moved = nullptr;
  uint32_t movedCount = 0;
  if (zuReplaceOutside(*this, pattern, patternCount, value, valueCount, valueRanges, rangeCount,
                       &moved, &movedCount) != 0) {
    paramFlags |= 1;
    return 1;
  }
  if (moved != nullptr) {
    std::free(valueRanges);
    valueRanges = moved;
    rangeCount = movedCount;
  }
  return 0;
}

int ZuParamStringW::setParam(const char16_t* text) {
  if (text == nullptr) return fill(u's', u"", 0);
  return fill(u's', text, zuUnitLength(text));
}

int ZuParamStringW::setParam(const ZuSubStringW& view) {
  if (view.data == nullptr) return fill(u's', u"", 0);
  return fill(u's', view.data, view.length);
}

int ZuParamStringW::setParam(uint32_t value) {
  char16_t digits[12];
  uint32_t n = zuDecimalW(digits, value);
  return fill(u'd', digits, n);
}

int ZuParamStringW::setParam(int32_t value) {
  char16_t digits[12];
  uint32_t n = 0;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    digits[n++] = u'-';
    magnitude = 0u - magnitude;
  }
  n += zuDecimalW(digits + n, magnitude);
  return fill(u'd', digits, n);
}

ZuParamStringW& ZuParamStringW::operator<<(const char16_t* text) {
  if (!hasError()) setParam(text);
  return *this;
}

ZuParamStringW& ZuParamStringW::operator<<(const ZuSubStringW& view) {
  if (!hasError()) setParam(view);
  return *this;
}

ZuParamStringW& ZuParamStringW::operator<<(uint32_t value) {
  if (!hasError()) setParam(value);
  return *this;
}

ZuParamStringW& ZuParamStringW::operator<<(int32_t value) {
  if (!hasError()) setParam(value);
  return *this;
}
