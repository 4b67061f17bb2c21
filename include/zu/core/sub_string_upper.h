// Keyword caches: one view compared against many upper-case keywords, the
// view upper-cased once into a small cache (ZuSubStringUpper for bytes,
// ZuSubStringUpperW for UTF-16).
#ifndef ZU_CORE_SUB_STRING_UPPER_H
#define ZU_CORE_SUB_STRING_UPPER_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/core/sub_string.h"

// Bound to one view for its life; holds a copy of at most 24 units of it.
// Views longer than that are compared without caching. One thread at a time.
template <class View, class Unit>
class ZU_EXPORT ZuSubStringUpperOf {
 public:
  static constexpr uint32_t kCacheUnits = 24;

  explicit ZuSubStringUpperOf(const View& v) : view(&v), viewLength(v.getLength()) {}
  ZuSubStringUpperOf(const ZuSubStringUpperOf&) = delete;
  ZuSubStringUpperOf& operator=(const ZuSubStringUpperOf&) = delete;

  // Whether the view equals the upper-case name ignoring case.
  int isEqualUpper(const Unit* name, uint32_t nameLength);
  // Three-way order of the upper-cased view against the name (-1, 0, 1).
  int16_t compareUpper(const Unit* name, uint32_t nameLength);
  // The first unit upper-cased; 0 for an empty view.
  Unit getFirstChar();

  const View* view;
  Unit cache[kCacheUnits];
  uint32_t viewLength;
  int32_t cacheValid = 0;

 private:
  // Copies and upper-cases the view; only for views that fit.
  void fill();
};

using ZuSubStringUpper = ZuSubStringUpperOf<ZuSubString, unsigned char>;
using ZuSubStringUpperW = ZuSubStringUpperOf<ZuSubStringW, char16_t>;

#endif
