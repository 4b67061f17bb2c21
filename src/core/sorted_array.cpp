#include "zu/core/array.h"
#include "core/hooks.h"
#include "core/sorted_search.h"

using zusorted::binarySearch;
using zusorted::insertionIndex;
using zusorted::lastOfRun;

namespace {

// Only the low 16 bits of a comparison count, read as a signed value.
int order(const ZuObject* a, const ZuObject* b) { return static_cast<int16_t>(a->compare(b)); }

}  // namespace

int ZuSortedArray::add(ZuObject* object) {
  auto probe = [&](uint32_t i) { return order(object, items[i]); };
  return addAtIndex(object, insertionIndex(*this, probe));
}

int ZuSortedArray::findIndexOf(const ZuObject* object, uint32_t* index) const {
  return binarySearch(count, [&](uint32_t i) { return order(object, items[i]); }, index);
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
  return lastOfRun(count, [&](uint32_t i) { return order(object, items[i]); }, index);
}

// Walks from the second element; the earlier of two neighbours decides
// whether they are equal, so the first of each run survives.
void ZuSortedArray::dropDuplicates(bool destroy) {
  uint32_t i = 1;
  while (i < count) {
    if (order(items[i - 1], items[i]) != 0) {
      ++i;
    } else if (destroy) {
      deleteAtIndex(i);
    } else {
      removeAtIndex(i);
    }
  }
}

void ZuSortedArray::deleteDuplicates() { dropDuplicates(true); }

void ZuSortedArray::removeDuplicates() { dropDuplicates(false); }

int ZuSortedArray::realResort() {
  if (count < 2) return 0;
  return zuSortObjects(reinterpret_cast<void**>(items), count);
}
