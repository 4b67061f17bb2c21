/*
 * Frees and compares the keys of association entries. Owned pointers are deleted and then nulled.
 * Byte and UTF-16 sub-string keys are matched against a view, either exactly or without regard to
 * case.
 */
#include "zu/core/association.h"

#include "zu/core/byte_primitives.h"
#include "zu/core/str_compare.h"

void ZuIntPtrKey::deleteKeyAndData() {
  delete data;
  data = nullptr;
}

template <class View>
void ZuSubPtrKeyOf<View>::deleteKeyAndData() {
  delete key;
  key = nullptr;
  delete data;
  data = nullptr;
}

namespace {

// A null key reads as an empty text with no data, so the comparisons below treat it like a
// zero-length key.
const unsigned char* dataOf(const ZuSubString* view) { return view != nullptr ? view->getData() : nullptr; }
const char16_t* dataOf(const ZuSubStringW* view) { return view != nullptr ? view->getData() : nullptr; }
uint32_t lengthOf(const ZuSubString* view) { return view != nullptr ? view->getLength() : 0; }
uint32_t lengthOf(const ZuSubStringW* view) { return view != nullptr ? view->getLength() : 0; }

// Length zero counts as equal without touching either pointer, so both may be null then.
int sameUnits(const unsigned char* a, const unsigned char* b, uint32_t n) { return n == 0 || memEqual(a, b, n); }
int sameUnits(const char16_t* a, const char16_t* b, uint32_t n) { return n == 0 || strEqualSameLens(a, b, n); }

}  // namespace

template <class View>
int ZuSubPtrKeyOf<View>::isEqual(const View& k) const {
  uint32_t n = lengthOf(key);
  return k.getLength() == n && sameUnits(dataOf(key), k.getData(), n);
}

template <class View>
int ZuSubPtrKeyOf<View>::isEqualCi(const View& k) const {
  uint32_t n = lengthOf(key);
  // If either side is empty, the keys match only when both are empty.
  if (n == 0 || k.getLength() == 0) return n == k.getLength();
  return strEqualCi(dataOf(key), n, k.getData(), k.getLength());
}

template class ZuSubPtrKeyOf<ZuSubString>;
template class ZuSubPtrKeyOf<ZuSubStringW>;
