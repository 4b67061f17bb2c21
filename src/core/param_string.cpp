#include "core/param_string.h"

#include <cstdlib>
#include <cstring>

#include "mds/ram.h"

namespace {

uint32_t unitLength(const char16_t* text) {
  uint32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// A block for count units and a terminator, or null after recording
// out-of-memory.
char16_t* allocUnits(uint64_t count) {
  if (count >= UINT32_MAX) {
    ramAddMemoryError();
    return nullptr;
  }
  return static_cast<char16_t*>(ramAllocC((static_cast<size_t>(count) + 1) * sizeof(char16_t)));
}

// Occurrences of a pattern that lie wholly outside the protected stretches
// (pairs start, length; ascending). With `positions` set, stores them.
uint32_t findOutside(const char16_t* text, uint32_t length, const char16_t* pattern,
                     uint32_t patternCount, const uint32_t* ranges, uint32_t rangeCount,
                     uint32_t* positions) {
  uint32_t found = 0;
  uint32_t r = 0;
  uint32_t i = 0;
  while (uint64_t{i} + patternCount <= length) {
    // Step over stretches that end at or before i, and jump over one that covers i.
    if (r < rangeCount && i >= ranges[2 * r]) {
      uint32_t end = ranges[2 * r] + ranges[2 * r + 1];
      ++r;
      if (i < end) i = end;
      continue;
    }
    bool clear = r >= rangeCount || uint64_t{i} + patternCount <= ranges[2 * r];
    if (clear && std::memcmp(text + i, pattern, patternCount * sizeof(char16_t)) == 0) {
      if (positions != nullptr) positions[found] = i;
      ++found;
      i += patternCount;
      continue;
    }
    ++i;
  }
  return found;
}

// Replaces every occurrence outside the protected stretches, left to right.
// With `newRanges` set, also returns the stretches of the result: the old
// ones moved and one for each inserted value. 0/1; the string is unchanged
// on failure.
int replaceOutside(ZuStringW& s, const char16_t* pattern, uint32_t patternCount,
                   const char16_t* value, uint32_t valueCount, const uint32_t* ranges,
                   uint32_t rangeCount, uint32_t** newRanges, uint32_t* newRangeCount) {
  if (newRanges != nullptr) {
    *newRanges = nullptr;
    *newRangeCount = 0;
  }
  if (patternCount == 0 || s.data == nullptr) return 0;
  uint32_t matches = findOutside(s.data, s.length, pattern, patternCount, ranges, rangeCount, nullptr);
  if (matches == 0) return 0;

  auto* positions = static_cast<uint32_t*>(ramAllocC(matches * sizeof(uint32_t)));
  if (positions == nullptr) return 1;
  findOutside(s.data, s.length, pattern, patternCount, ranges, rangeCount, positions);

  int64_t grownLength = int64_t{s.length} + int64_t{matches} * (int64_t{valueCount} - patternCount);
  char16_t* out = allocUnits(static_cast<uint64_t>(grownLength));
  uint32_t* outRanges = nullptr;
  uint32_t outRangeCount = rangeCount + (valueCount != 0 ? matches : 0);
  if (out != nullptr && newRanges != nullptr && outRangeCount != 0) {
    outRanges = static_cast<uint32_t*>(ramAllocC(size_t{outRangeCount} * 2 * sizeof(uint32_t)));
    if (outRanges == nullptr) {
      std::free(out);
      out = nullptr;
    }
  }
  if (out == nullptr) {
    std::free(positions);
    return 1;
  }

  uint32_t read = 0;
  uint32_t write = 0;
  uint32_t r = 0;
  uint32_t kept = 0;
  int64_t shift = 0;  // how far text at the read position has moved so far
  for (uint32_t m = 0; m <= matches; ++m) {
    uint32_t stop = m < matches ? positions[m] : s.length;
    // Old stretches before the next match move by the shift so far.
    while (outRanges != nullptr && r < rangeCount && ranges[2 * r] < stop) {
      outRanges[2 * kept] = static_cast<uint32_t>(ranges[2 * r] + shift);
      outRanges[2 * kept + 1] = ranges[2 * r + 1];
      ++kept;
      ++r;
    }
    std::memcpy(out + write, s.data + read, (stop - read) * sizeof(char16_t));
    write += stop - read;
    if (m == matches) break;
    if (outRanges != nullptr && valueCount != 0) {
      outRanges[2 * kept] = write;
      outRanges[2 * kept + 1] = valueCount;
      ++kept;
    }
    if (valueCount != 0) std::memcpy(out + write, value, valueCount * sizeof(char16_t));
    write += valueCount;
    read = stop + patternCount;
    shift += int64_t{valueCount} - patternCount;
  }
  while (outRanges != nullptr && r < rangeCount) {  // stretches behind the last match
    outRanges[2 * kept] = static_cast<uint32_t>(ranges[2 * r] + shift);
    outRanges[2 * kept + 1] = ranges[2 * r + 1];
    ++kept;
    ++r;
  }
  out[write] = 0;
  std::free(positions);

  std::free(s.data);
  s.data = out;
  s.length = write;
  s.capacity = write;
  if (newRanges != nullptr) {
    *newRanges = outRanges;
    *newRangeCount = kept;
  }
  return 0;
}

}  // namespace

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

// ---- ZuStringW ----

ZuStringW::~ZuStringW() { std::free(data); }

void ZuStringW::unInitialize() {
  std::free(data);
  data = nullptr;
  length = 0;
  capacity = 0;
}

int ZuStringW::initialize(const char16_t* text) {
  if (text == nullptr) {
    unInitialize();
    return 0;
  }
  return initialize(text, unitLength(text));
}

int ZuStringW::initialize(const char16_t* text, uint32_t count) {
  if (text == nullptr) count = 0;
  // Copied before the old buffer goes: text may point into it.
  char16_t* fresh = allocUnits(count);
  if (fresh == nullptr) {
    unInitialize();
    return 1;
  }
  if (count != 0) std::memcpy(fresh, text, count * sizeof(char16_t));
  fresh[count] = 0;
  std::free(data);
  data = fresh;
  length = count;
  capacity = count;
  return 0;
}

int ZuStringW::append(const char16_t* text) {
  if (text == nullptr) return 0;
  return append(text, unitLength(text));
}

int ZuStringW::append(const char16_t* text, uint32_t count) {
  if (text == nullptr || count == 0) return 0;
  uint64_t needed = uint64_t{length} + count;
  if (needed >= UINT32_MAX) {
    ramAddMemoryError();
    return 1;
  }
  if (data == nullptr || needed > capacity) {
    // The text may lie in this very buffer; find it again after the move.
    bool inside = data != nullptr && text >= data && text < data + length;
    size_t offset = inside ? static_cast<size_t>(text - data) : 0;
    void* grown = std::realloc(data, (static_cast<size_t>(needed) + 1) * sizeof(char16_t));
    if (grown == nullptr) {
      ramAddMemoryError();
      return 1;
    }
    data = static_cast<char16_t*>(grown);
    capacity = static_cast<uint32_t>(needed);
    if (inside) text = data + offset;
  }
  std::memmove(data + length, text, count * sizeof(char16_t));
  length = static_cast<uint32_t>(needed);
  data[length] = 0;
  return 0;
}

int ZuStringW::replaceSubString(const char16_t* pattern, uint32_t patternCount,
                                const char16_t* value, uint32_t valueCount) {
  if (pattern == nullptr) return 0;
  if (value == nullptr) valueCount = 0;
  return replaceOutside(*this, pattern, patternCount, value, valueCount, nullptr, 0, nullptr, nullptr);
}

// ---- ZuParamStringW ----

ZuParamStringW::~ZuParamStringW() { dropRanges(); }

void ZuParamStringW::dropRanges() {
  std::free(valueRanges);
  valueRanges = nullptr;
  rangeCount = 0;
}

int ZuParamStringW::initialize(const char16_t* text) {
  unInitialize();
  dropRanges();
  paramCounter = 0;
  int result = ZuStringW::initialize(text);
  if (result != 0) {
    paramFlags |= 1;
  } else {
    paramFlags &= static_cast<uint8_t>(~1u);
  }
  return result;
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
  if (replaceOutside(*this, pattern, patternCount, value, valueCount, valueRanges, rangeCount,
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
  return fill(u's', text, unitLength(text));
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

ZuParamStringW& ZuParamStringW::operator<<(uint32_t value) {
  if (!hasError()) setParam(value);
  return *this;
}

ZuParamStringW& ZuParamStringW::operator<<(int32_t value) {
  if (!hasError()) setParam(value);
  return *this;
}
