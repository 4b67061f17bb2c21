/*
 * Frees the elements of an owning pointer array and keeps a sorted array of ZUSIZE_T values. The
 * sorted array's insert, lookup and last-of-run queries all rank values with the same three-way
 * order.
 */
#include "zu/core/typed_arrays.h"

#include <cstdlib>

#include "core/sorted_search.h"

namespace {

int order(ZUSIZE_T a, ZUSIZE_T b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

ZuArrayPVoid::~ZuArrayPVoid() {
  // Blocks go back while this class still decides how they are released.
  if (flags & OWNS_ELEMENTS) deleteContents();
  flags &= static_cast<uint8_t>(~OWNS_ELEMENTS);
}

// Elements are freed with std::free, so each must come from a malloc-family allocation.
void ZuArrayPVoid::releaseElement(ZuObject* element) { std::free(element); }

int ZuSortedArrayZUSIZE_T::add(ZUSIZE_T value) {
  // Ties go wherever insertionIndex puts them; findIndexOfLastKey can then walk to the end of a
  // run of equal values.
  auto probe = [&](uint32_t i) { return order(value, valueAt(i)); };
  return addAtIndex(value, zusorted::insertionIndex(*this, probe));
}

int ZuSortedArrayZUSIZE_T::findIndexOf(ZUSIZE_T value, uint32_t* index) const {
  return zusorted::binarySearch(count, [&](uint32_t i) { return order(value, valueAt(i)); }, index);
}

uint32_t ZuSortedArrayZUSIZE_T::findIndexOfLastKey(ZUSIZE_T value, uint32_t index) const {
  return zusorted::lastOfRun(count, [&](uint32_t i) { return order(value, valueAt(i)); }, index);
}
