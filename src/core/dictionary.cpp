/*
 * Out-of-line members of an open-addressed dictionary of associations, instantiated for narrow and
 * wide substring keys. A lookup starts at the slot that startIndex gives for the key or its hash
 * and steps with nextIndex until it reaches a matching association or an empty slot.
 * getIndexForKey returns whichever of the two it reached. The dictionary deletes its associations,
 * and it deletes their keys and data only when asked to or when it owns them.
 */
#include "zu/core/dictionary.h"

template <class View, class SubKey>
ZuDictionaryOf<View, SubKey>::~ZuDictionaryOf() {
  // The destructor passes false, so it deletes only the associations and leaves every key and
  // datum alone.
  dropAll(false);
}

template <class View, class SubKey>
void ZuDictionaryOf<View, SubKey>::dropAll(bool withKeysAndData) {
  // Counting down with i-- > 0 tests before it decrements, so a slotCount of 0 skips the loop
  // instead of wrapping.
  for (uint32_t i = slotCount; i-- > 0;) {
    ZuAssociation* a = assocAt(i);
    if (a == nullptr) continue;
    if (withKeysAndData) a->deleteKeyAndData();
    delete a;
    clearSlot(i);
  }
  count = 0;
}

template <class View, class SubKey>
int ZuDictionaryOf<View, SubKey>::addMade(ZuAssociation* made) {
  // made is consumed in every case: after a failed add it is deleted here. The result is 0 on
  // success and 1 otherwise.
  if (made == nullptr) return 1;  // operator new recorded out-of-memory
  if (add(made) == 0) return 0;
  delete made;
  return 1;
}

template <class View, class SubKey>
void ZuDictionaryOf<View, SubKey>::replaced(void* old, void* element) {
  auto* gone = static_cast<ZuAssociation*>(old);
  auto* kept = static_cast<ZuAssociation*>(element);
  // A key or datum the new association still uses must survive.
  bool shares = (gone->getPtrData() != nullptr && gone->getPtrData() == kept->getPtrData()) ||
                (gone->getSubKey() != nullptr && gone->getSubKey() == kept->getSubKey()) ||
                (gone->getSubKeyW() != nullptr && gone->getSubKeyW() == kept->getSubKeyW());
  // Deleting a key or datum that the replacement still points at would leave kept dangling. So
  // deletion needs both the ownership flag and no shared pointer.
  if ((flags & OWNS_KEYS_AND_DATA) && !shares) gone->deleteKeyAndData();
  delete gone;
}

template <class View, class SubKey>
uint32_t ZuDictionaryOf<View, SubKey>::getIndexForKey(uint32_t key) const {
  uint32_t index = startIndex(key);
  while (assocAt(index) != nullptr && !assocAt(index)->isEqual(key)) index = nextIndex(index);
  return index;
}

template <class View, class SubKey>
uint32_t ZuDictionaryOf<View, SubKey>::getIndexForKey(const View& key) const {
  bool ci = (flags & CASE_INSENSITIVE) != 0;
  uint32_t index = startIndex(key.hash());
  for (ZuAssociation* a; (a = assocAt(index)) != nullptr; index = nextIndex(index)) {
    // The CASE_INSENSITIVE flag selects isEqualCi for every probe, while the start slot still
    // comes from key.hash().
    if (ci ? a->isEqualCi(key) : a->isEqual(key)) break;
  }
  return index;
}

template class ZuDictionaryOf<ZuSubString, ZuSubPtrKey>;
template class ZuDictionaryOf<ZuSubStringW, ZuSubPtrKeyW>;
