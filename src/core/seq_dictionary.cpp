/*
 * Keeps associations in a plain array in order of arrival and finds them by a linear scan, either
 * by numeric key or by text key, matching text without regard to case when caseInsensitive is set.
 * The dictionary owns its associations: it deletes them on destruction and whenever adding one
 * fails.
 */
#include "zu/core/seq_dictionary.h"

namespace {
ZuSubString* keyOf(const ZuAssociation* a, const ZuSubString*) { return a->getSubKey(); }
ZuSubStringW* keyOf(const ZuAssociation* a, const ZuSubStringW*) { return a->getSubKeyW(); }
}  // namespace

template <class View, class SubKey>
ZuSeqDictionaryOf<View, SubKey>::~ZuSeqDictionaryOf() {
  // The associations go here; ~ZuArray then only frees the storage.
  for (uint32_t i = count; i-- > 0;) delete items[i];
  count = 0;
  // Clearing the ownership flag keeps the array's own teardown from deleting the same associations
  // a second time.
  flags &= static_cast<uint8_t>(~OWNS_ELEMENTS);
}

template <class View, class SubKey>
int ZuSeqDictionaryOf<View, SubKey>::addMade(ZuAssociation* made) {
  if (made == nullptr) return 1;
  // The caller hands over ownership either way; when the add fails the association is deleted
  // here.
  if (add(made) == 0) return 0;
  delete made;
  return 1;
}

template <class View, class SubKey>
uint32_t ZuSeqDictionaryOf<View, SubKey>::getIndexForKey(uint32_t key) const {
  uint32_t i = 0;
  while (i < count && !assocAt(i)->isEqual(key)) ++i;
  return i;
}

template <class View, class SubKey>
uint32_t ZuSeqDictionaryOf<View, SubKey>::getIndexForKey(const View& key) const {
  uint32_t i = 0;
  while (i < count && !(caseInsensitive ? assocAt(i)->isEqualCi(key) : assocAt(i)->isEqual(key))) ++i;
  return i;
}

template <class View, class SubKey>
View* ZuSeqDictionaryOf<View, SubKey>::getSubKeyAtIndex(uint32_t i) const {
  auto* a = assocAt(i);
  // The type of the null pointer picks the byte or the UTF-16 key getter.
  return a ? keyOf(a, static_cast<View*>(nullptr)) : nullptr;
}

template <class View, class SubKey>
void ZuSeqDictionaryOf<View, SubKey>::deleteKeyAndDataAtIndex(uint32_t index) {
  if (index >= count) return;
  // Key and data are deleted first, then the association itself through deleteAtIndex.
  assocAt(index)->deleteKeyAndData();
  deleteAtIndex(index);
}

template <class View, class SubKey>
void ZuSeqDictionaryOf<View, SubKey>::deleteKeyAndData() {
  for (uint32_t i = count; i-- > 0;) {
    assocAt(i)->deleteKeyAndData();
    delete items[i];
    items[i] = nullptr;
  }
  count = 0;
}

template class ZuSeqDictionaryOf<ZuSubString, ZuSubPtrKey>;
template class ZuSeqDictionaryOf<ZuSubStringW, ZuSubPtrKeyW>;
