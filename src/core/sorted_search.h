// The binary search shared by the sorted arrays of objects and of values.
#ifndef ZU_CORE_SORTED_SEARCH_H
#define ZU_CORE_SORTED_SEARCH_H

#include <cstdint>

#include "zu/core/array.h"

namespace zusorted {

// Binary search over count elements; probe(i) is the sought key's order
// against element i. 1 and the index of a match (any of a run of equal
// keys), or 0 and the insertion index.
template <class Probe>
int binarySearch(uint32_t count, Probe probe, uint32_t* index) {
  if (count == 0 || probe(0) < 0) {
    *index = 0;
    return 0;
  }
  // The first element is not above the key, so high never drops below 0.
  int64_t low = 0;
  int64_t high = int64_t{count} - 1;
  int64_t middle = 0;
  int last = 0;
  while (high >= low) {
    middle = (low + high) / 2;
    last = probe(static_cast<uint32_t>(middle));
    if (last == 0) {
      *index = static_cast<uint32_t>(middle);
      return 1;
    }
    if (last < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  *index = static_cast<uint32_t>(last > 0 ? middle + 1 : middle);
  return 0;
}

template <class Probe>
uint32_t lastOfRun(uint32_t count, Probe probe, uint32_t index) {
  while (index + 1 < count && probe(index + 1) == 0) ++index;
  return index;
}

// Where a new key goes: at the end when appending unsearched, else behind
// the last equal key, so equal keys keep their order of arrival.
template <class Probe>
uint32_t insertionIndex(const ZuArray& array, Probe probe) {
  if (array.count == 0 || (array.mode & 0x03) != 0) return array.count;
  uint32_t index = 0;
  if (binarySearch(array.count, probe, &index)) index = lastOfRun(array.count, probe, index) + 1;
  return index;
}

}  // namespace zusorted

#endif
