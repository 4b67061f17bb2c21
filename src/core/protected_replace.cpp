#include "core/protected_replace.h"

#include <cstdlib>
#include <cstring>

#include "zu/core/char_stepping.h"
#include "core/text_storage.h"
#include "core/text_units.h"
#include "zu/core/zu_string.h"
#include "zu/mds/ram.h"

namespace {

// Size of the character at text (left units remain): matches start on
// character boundaries only, so a trail byte or a low surrogate is never
// taken for the start of a pattern.
uint32_t charAt(const ZuString& s, const unsigned char* text, uint32_t left) {
  return *text < 0x80 ? 1 : zuCharSize(text, left, s.codePage);
}
uint32_t charAt(const ZuStringW&, const char16_t* text, uint32_t left) {
  return zutext::wideCharSize(text, left);
}

// Occurrences of a pattern that lie wholly outside the protected stretches.
// With `positions` set, stores them.
template <typename String, typename Unit>
uint32_t findOutside(const String& s, const Unit* pattern, uint32_t patternCount, const uint32_t* ranges,
                     uint32_t rangeCount, uint32_t* positions) {
  const Unit* text = s.data;
  uint32_t length = s.length;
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
    if (clear && text[i] == pattern[0] && std::memcmp(text + i, pattern, patternCount * sizeof(Unit)) == 0) {
      if (positions != nullptr) positions[found] = i;
      ++found;
      i += patternCount;
      continue;
    }
    i += charAt(s, text + i, length - i);
  }
  return found;
}

// Hands the built text to the string: an owned buffer is swapped, a
// caller's buffer takes a copy when it has the room, and otherwise the
// string's resize reports why it cannot grow.
template <typename String, typename Unit>
int adoptResult(String& s, Unit* out, uint32_t length) {
  size_t unit = sizeof(Unit);
  if (s.ownsBuffer) {
    zuReleaseText(s.data, s.capacity * unit, s.wipes != 0);
    s.data = out;
    s.length = length;
    s.capacity = length + 1;
    return 0;
  }
  if (s.data != nullptr && s.capacity > length) {
    std::memcpy(s.data, out, (size_t{length} + 1) * sizeof(Unit));
    s.length = length;
    zuReleaseText(out, (size_t{length} + 1) * unit, s.wipes != 0);
    return 0;
  }
  zuReleaseText(out, (size_t{length} + 1) * unit, s.wipes != 0);
  return s.resize(length + 1);
}

template <typename String, typename Unit>
int replaceOutside(String& s, const Unit* pattern, uint32_t patternCount, const Unit* value,
                   uint32_t valueCount, const uint32_t* ranges, uint32_t rangeCount,
                   uint32_t** newRanges, uint32_t* newRangeCount) {
  if (newRanges != nullptr) {
    *newRanges = nullptr;
    *newRangeCount = 0;
  }
  if (patternCount == 0 || s.data == nullptr) return 0;
  uint32_t matches = findOutside(s, pattern, patternCount, ranges, rangeCount, nullptr);
  if (matches == 0) return 0;

  // Templates hold a placeholder or two: their positions stay on the stack.
  uint32_t few[8];
  uint32_t* positions = matches <= 8 ? few : static_cast<uint32_t*>(ramAllocC(matches * sizeof(uint32_t)));
  if (positions == nullptr) return 1;
  findOutside(s, pattern, patternCount, ranges, rangeCount, positions);
  auto releasePositions = [&] {
    if (positions != few) std::free(positions);
  };

  int64_t grownLength = int64_t{s.length} + int64_t{matches} * (int64_t{valueCount} - patternCount);
  Unit* out = nullptr;
  if (grownLength >= UINT32_MAX) {
    ramAddMemoryError();
  } else {
    out = static_cast<Unit*>(ramAllocC((static_cast<size_t>(grownLength) + 1) * sizeof(Unit)));
  }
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
    releasePositions();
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
    std::memcpy(out + write, s.data + read, (stop - read) * sizeof(Unit));
    write += stop - read;
    if (m == matches) break;
    if (outRanges != nullptr && valueCount != 0) {
      outRanges[2 * kept] = write;
      outRanges[2 * kept + 1] = valueCount;
      ++kept;
    }
    if (valueCount != 0) std::memcpy(out + write, value, valueCount * sizeof(Unit));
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
  releasePositions();

  if (adoptResult(s, out, write) != 0) {
    std::free(outRanges);
    return 1;
  }
  if (newRanges != nullptr) {
    *newRanges = outRanges;
    *newRangeCount = kept;
  }
  return 0;
}

}  // namespace

int zuReplaceOutside(ZuStringW& s, const char16_t* pattern, uint32_t patternCount,
                     const char16_t* value, uint32_t valueCount, const uint32_t* ranges,
                     uint32_t rangeCount, uint32_t** newRanges, uint32_t* newRangeCount) {
  return replaceOutside(s, pattern, patternCount, value, valueCount, ranges, rangeCount, newRanges,
                        newRangeCount);
}

int zuReplaceOutside(ZuString& s, const unsigned char* pattern, uint32_t patternCount,
                     const unsigned char* value, uint32_t valueCount, const uint32_t* ranges,
                     uint32_t rangeCount, uint32_t** newRanges, uint32_t* newRangeCount) {
  return replaceOutside(s, pattern, patternCount, value, valueCount, ranges, rangeCount, newRanges,
                        newRangeCount);
}
