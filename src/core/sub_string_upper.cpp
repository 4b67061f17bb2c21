/*
 * ZuSubStringUpperOf compares a view against names given in upper case, keeping an upper-cased
 * copy of the view in cache when the view fits in kCacheUnits units. The cache is filled lazily:
 * isEqualUpper, compareUpper and getFirstChar call fill the first time they need it, and
 * cacheValid then lets later calls compare against the cache directly. Views longer than the cache
 * are never copied; they fall back to strEqualCi or strCompareCi on each call.
 */
#include "zu/core/sub_string_upper.h"

#include <cstring>

#include "zu/core/char_stepping.h"
#include "zu/core/str_compare.h"

namespace {

// A zero count is equal without calling memcmp, so an empty view with a null data pointer never
// reaches it.
int sameUnits(const void* a, const void* b, uint32_t units, uint32_t unitSize) {
  return units == 0 || std::memcmp(a, b, size_t{units} * unitSize) == 0;
}

}  // namespace

template <class View, class Unit>
void ZuSubStringUpperOf<View, Unit>::fill() {
  if (viewLength != 0) std::memcpy(cache, view->getData(), viewLength * sizeof(Unit));
  // strUpper keeps each character's encoded length, so the cache never
  // overflows.
  strUpper(cache, viewLength);
  cacheValid = 1;
}

template <class View, class Unit>
int ZuSubStringUpperOf<View, Unit>::isEqualUpper(const Unit* name, uint32_t nameLength) {
  if (nameLength != viewLength) return 0;
  if (!cacheValid) {
    // An exact match answers without filling the cache; only a mismatch pays for the copy and the
    // fold.
    if (sameUnits(view->getData(), name, viewLength, sizeof(Unit))) return 1;
    if (viewLength > kCacheUnits) return strEqualCi(view->getData(), viewLength, name, nameLength);
    fill();
  }
  return sameUnits(cache, name, viewLength, sizeof(Unit));
}

template <class View, class Unit>
int16_t ZuSubStringUpperOf<View, Unit>::compareUpper(const Unit* name, uint32_t nameLength) {
  if (!cacheValid) {
    if (viewLength > kCacheUnits) {
      return static_cast<int16_t>(strCompareCi(view->getData(), viewLength, name, nameLength));
    }
    fill();
  }
  // strCompare is exact, so name must already be upper-cased for this to act case-insensitively.
  return static_cast<int16_t>(strCompare(cache, viewLength, name, nameLength));
}

template <class View, class Unit>
Unit ZuSubStringUpperOf<View, Unit>::getFirstChar() {
  if (viewLength == 0) return 0;
  if (cacheValid) return cache[0];
  if (viewLength <= kCacheUnits) {
    fill();
    return cache[0];
  }
  Unit first = view->getData()[0];
  strUpper(&first, 1);  // a lead unit alone stays as it is
  return first;
}

// Explicit instantiations: the member templates are defined only in this file, so these two are
// the only forms callers can link against.
template class ZuSubStringUpperOf<ZuSubString, unsigned char>;
template class ZuSubStringUpperOf<ZuSubStringW, char16_t>;
