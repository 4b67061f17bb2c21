#include "core/array.h"

namespace {

// Only the low 16 bits of a comparison count, read as a signed value.
int order(const ZuObject* a, const ZuObject* b) { return static_cast<int16_t>(a->compare(b)); }

}  // namespace

int ZuSortedArray::add(ZuObject* object) {
  if (count == 0 || (mode & 0x03) != 0) return addAtIndex(object, count);
  uint32_t index = 0;
  // Behind the last equal key, so equal keys keep their order of arrival.
  if (findIndexOf(object, &index)) index = findIndexOfLastKey(object, index) + 1;
  return addAtIndex(object, index);
}

int ZuSortedArray::findIndexOf(const ZuObject* object, uint32_t* index) const {
  if (count == 0 || order(object, items[0]) < 0) {
    *index = 0;
    return 0;
  }
  // The first element is not above the object, so high never drops below 0.
  int64_t low = 0;
  int64_t high = int64_t{count} - 1;
  int64_t middle = 0;
  int last = 0;
  while (high >= low) {
    middle = (low + high) / 2;
    last = order(object, items[middle]);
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

int ZuSortedArray::seqFindIndexOf(const ZuObject* object, uint32_t* index) const {
  for (uint32_t i = 0; i < count; ++i) {
    if (order(items[i], object) == 0) {
      *index = i;
      return 1;
    }
  }
  return 0;
}

uint32_t ZuSortedArray::findIndexOfLastKey(const ZuObject* object, uint32_t index) const {
  while (index + 1 < count && order(object, items[index + 1]) == 0) ++index;
  return index;
}
