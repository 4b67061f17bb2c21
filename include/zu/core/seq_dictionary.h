// Insertion-ordered dictionaries on an array: ZuSeqDictionary (byte-view
// or number keys) and ZuSeqDictionaryW (UTF-16-view or number keys).
#ifndef ZU_CORE_SEQ_DICTIONARY_H
#define ZU_CORE_SEQ_DICTIONARY_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/core/array.h"
#include "zu/core/association.h"
#include "zu/core/sub_string.h"

// Owns its associations (destroyed with it, last first); keys and data only
// through deleteKeyAndData. A key added twice is kept twice; lookups find
// the first. Searched linearly. Not locked: one thread at a time.
template <class View, class SubKey>
class ZU_EXPORT ZuSeqDictionaryOf : public ZuArray {
 public:
  ~ZuSeqDictionaryOf() override;

  int addAssoc(uint32_t key, uint32_t data) { return addMade(new ZuIntIntKey(key, data)); }
  int addAssoc(uint32_t key, ZuObject* data) { return addMade(new ZuIntPtrKey(key, data)); }
  int addAssoc(View* key, ZuObject* data) { return addMade(new SubKey(key, data)); }

  // The index of the first match, count when none.
  uint32_t getIndexForKey(uint32_t key) const;
  uint32_t getIndexForKey(const View& key) const;
  uint32_t getIndexForKey(const View* key) const { return getIndexForKey(*key); }
  int doesExist(uint32_t key) const { return getIndexForKey(key) != count; }
  int doesExist(const View& key) const { return getIndexForKey(key) != count; }

  uint32_t getIntForKey(uint32_t key) const { return getIntDataAtIndex(getIndexForKey(key)); }
  ZuObject* getPtrForKey(uint32_t key) const { return getPtrDataAtIndex(getIndexForKey(key)); }
  ZuObject* getPtrForKey(const View& key) const { return getPtrDataAtIndex(getIndexForKey(key)); }
  // Nothing happens when the key is absent.
  void changeData(uint32_t key, uint32_t data) { if (auto* a = assocAt(getIndexForKey(key))) a->changeData(data); }
  void changeData(const View& key, ZuObject* data) { if (auto* a = assocAt(getIndexForKey(key))) a->changeData(data); }

  // Accessors of the association at index; 0 or null past the end.
  ZuObject* getPtrDataAtIndex(uint32_t i) const { auto* a = assocAt(i); return a ? a->getPtrData() : nullptr; }
  uint32_t getIntDataAtIndex(uint32_t i) const { auto* a = assocAt(i); return a ? a->getIntData() : 0; }
  uint32_t getIntKeyAtIndex(uint32_t i) const { auto* a = assocAt(i); return a ? a->getIntKey() : 0; }
  View* getSubKeyAtIndex(uint32_t i) const;

  void deleteKeyAndDataAtIndex(uint32_t index);
  void deleteKeyAndData();

  ZuAssociation* assocAt(uint32_t i) const { return static_cast<ZuAssociation*>(at(i)); }
  uint32_t caseInsensitive = 0;

 private:
  int addMade(ZuAssociation* made);
};

class ZuSeqDictionary : public ZuSeqDictionaryOf<ZuSubString, ZuSubPtrKey> {};
class ZuSeqDictionaryW : public ZuSeqDictionaryOf<ZuSubStringW, ZuSubPtrKeyW> {};

#endif
