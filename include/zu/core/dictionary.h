// Hashed dictionaries of associations: ZuDictionary (byte-view or number
// keys) and ZuDictionaryW (UTF-16-view or number keys).
#ifndef ZU_CORE_DICTIONARY_H
#define ZU_CORE_DICTIONARY_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/core/association.h"
#include "zu/core/set.h"
#include "zu/core/sub_string.h"

// Owns its associations (destroyed with it, last slot first); their keys
// and data only through deleteKeyAndData, or on replacement when
// OWNS_KEYS_AND_DATA is set. Not locked: one thread at a time.
template <class View, class SubKey>
class ZU_EXPORT ZuDictionaryOf : public ZuSet {
 public:
  // With this flag, an association displaced by an equal key gives up its
  // key and datum too; without it only the association object goes.
  enum : uint8_t { OWNS_KEYS_AND_DATA = 0x02 };

  ZuDictionaryOf() { flags = 0; }
  ~ZuDictionaryOf() override;

  uint32_t doHash(const void* element) const override { return assocOf(element)->hash(); }
  int areEqual(const void* element, const void* other) const override {
    return (flags & CASE_INSENSITIVE) ? assocOf(element)->isEqualCi(assocOf(other))
                                      : assocOf(element)->isEqual(assocOf(other));
  }

  void setCaseInsensitive(bool on) { flags = static_cast<uint8_t>(on ? (flags | CASE_INSENSITIVE) : (flags & ~CASE_INSENSITIVE)); }
  void setOwnsKeysAndData(bool on) { flags = static_cast<uint8_t>(on ? (flags | OWNS_KEYS_AND_DATA) : (flags & ~OWNS_KEYS_AND_DATA)); }

  // Each makes an association and adds it; 0/1. The key view and the datum
  // are stored by pointer.
  int addAssoc(uint32_t key, uint32_t data) { return addMade(new ZuIntIntKey(key, data)); }
  int addAssoc(uint32_t key, ZuObject* data) { return addMade(new ZuIntPtrKey(key, data)); }
  int addAssoc(View* key, ZuObject* data) { return addMade(new SubKey(key, data)); }

  // The slot where the probe for key stopped (empty when absent).
  // REQUIRES: initialised.
  uint32_t getIndexForKey(uint32_t key) const;
  uint32_t getIndexForKey(const View& key) const;

  ZuAssociation* findAssoc(uint32_t key) const { return slotCount == 0 ? nullptr : assocAt(getIndexForKey(key)); }
  ZuAssociation* findAssoc(const View& key) const { return slotCount == 0 ? nullptr : assocAt(getIndexForKey(key)); }
  uint32_t getIntForKey(uint32_t key) const { ZuAssociation* a = findAssoc(key); return a ? a->getIntData() : 0; }
  ZuObject* getPtrForKey(uint32_t key) const { ZuAssociation* a = findAssoc(key); return a ? a->getPtrData() : nullptr; }
  ZuObject* getPtrForKey(const View& key) const { ZuAssociation* a = findAssoc(key); return a ? a->getPtrData() : nullptr; }
  int doesExist(uint32_t key) const { return findAssoc(key) != nullptr; }
  int doesExist(const View& key) const { return findAssoc(key) != nullptr; }

  // Every association gives up its key and datum and is destroyed, last
  // slot first; the count becomes 0.
  void deleteKeyAndData() { dropAll(true); }

  ZuAssociation* assocAt(uint32_t index) const { return static_cast<ZuAssociation*>(slotAt(index)); }

 protected:
  void replaced(void* old, void* element) override;

 private:
  static const ZuAssociation* assocOf(const void* e) { return static_cast<const ZuAssociation*>(e); }
  int addMade(ZuAssociation* made);
  void dropAll(bool withKeysAndData);
};

class ZuDictionary : public ZuDictionaryOf<ZuSubString, ZuSubPtrKey> {};
class ZuDictionaryW : public ZuDictionaryOf<ZuSubStringW, ZuSubPtrKeyW> {};

#endif
