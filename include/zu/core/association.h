// Key-datum pairs held by the dictionaries: the interface ZuAssociation and
// its key classes ZuIntIntKey, ZuIntPtrKey, ZuSubPtrKey and ZuSubPtrKeyW.
#ifndef ZU_CORE_ASSOCIATION_H
#define ZU_CORE_ASSOCIATION_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"
#include "zu/core/sub_string.h"

// One key and one datum. An association never owns its key or datum except
// through an explicit deleteKeyAndData. One thread at a time.
class ZU_EXPORT ZuAssociation : public ZuObject {
 public:
  virtual int isEqual(const ZuAssociation* other) const = 0;
  virtual int isEqualCi(const ZuAssociation* /*other*/) const { return 0; }
  virtual int isEqual(const ZuSubStringW& /*key*/) const { return 0; }
  virtual int isEqualCi(const ZuSubStringW& /*key*/) const { return 0; }
  virtual int isEqual(const ZuSubString& /*key*/) const { return 0; }
  virtual int isEqualCi(const ZuSubString& /*key*/) const { return 0; }
  virtual int isEqual(uint32_t /*key*/) const { return 0; }
  virtual uint32_t getIntKey() const { return 0; }
  virtual uint32_t getIntData() const { return 0; }
  virtual ZuSubString* getSubKey() const { return nullptr; }
  virtual ZuSubStringW* getSubKeyW() const { return nullptr; }
  virtual ZuObject* getPtrData() const { return nullptr; }
  virtual void changeData(uint32_t /*data*/) {}
  virtual void changeData(ZuObject* /*data*/) {}
  virtual uint32_t hash() const = 0;
  virtual void deleteKeyAndData() = 0;
};

// A number key (its own hash) with a datum of type Datum. Numbers have no
// case, so a case-insensitive dictionary still matches them.
template <class Datum>
class ZU_EXPORT ZuIntKeyOf : public ZuAssociation {
 public:
  ZuIntKeyOf(uint32_t k, Datum d) : key(k), data(d) {}
  using ZuAssociation::isEqual;
  using ZuAssociation::isEqualCi;
  int isEqual(const ZuAssociation* other) const override { return other->isEqual(key); }
  int isEqualCi(const ZuAssociation* other) const override { return other->isEqual(key); }
  int isEqual(uint32_t k) const override { return k == key; }
  uint32_t getIntKey() const override { return key; }
  uint32_t hash() const override { return key; }

  uint32_t key;
  Datum data;
};

// A number key with a number datum. Owns nothing.
class ZU_EXPORT ZuIntIntKey : public ZuIntKeyOf<uint32_t> {
 public:
  using ZuIntKeyOf::ZuIntKeyOf;
  using ZuAssociation::changeData;
  uint32_t getIntData() const override { return data; }
  void changeData(uint32_t d) override { data = d; }
  void deleteKeyAndData() override {}
};

// A number key with an object datum, destroyed by deleteKeyAndData.
class ZU_EXPORT ZuIntPtrKey : public ZuIntKeyOf<ZuObject*> {
 public:
  using ZuIntKeyOf::ZuIntKeyOf;
  using ZuAssociation::changeData;
  ZuObject* getPtrData() const override { return data; }
  void changeData(ZuObject* d) override { data = d; }
  void deleteKeyAndData() override;
};

// A view key (byte or UTF-16) with an object datum; deleteKeyAndData
// destroys the key view and then the datum. A null key is an empty key.
template <class View>
class ZU_EXPORT ZuSubPtrKeyOf : public ZuAssociation {
 public:
  ZuSubPtrKeyOf(View* k, ZuObject* d) : key(k), data(d) {}
  using ZuAssociation::isEqual;
  using ZuAssociation::isEqualCi;
  using ZuAssociation::changeData;
  int isEqual(const ZuAssociation* other) const override { return key != nullptr ? other->isEqual(*key) : other->isEqual(View()); }
  int isEqualCi(const ZuAssociation* other) const override { return key != nullptr ? other->isEqualCi(*key) : other->isEqualCi(View()); }
  int isEqual(const View& k) const override;
  int isEqualCi(const View& k) const override;
  ZuObject* getPtrData() const override { return data; }
  void changeData(ZuObject* d) override { data = d; }
  uint32_t hash() const override { return key != nullptr ? key->hash() : 0; }
  void deleteKeyAndData() override;

  View* key;
  ZuObject* data;
};

class ZU_EXPORT ZuSubPtrKey : public ZuSubPtrKeyOf<ZuSubString> {
 public:
  using ZuSubPtrKeyOf::ZuSubPtrKeyOf;
  ZuSubString* getSubKey() const override { return key; }
};

class ZU_EXPORT ZuSubPtrKeyW : public ZuSubPtrKeyOf<ZuSubStringW> {
 public:
  using ZuSubPtrKeyOf::ZuSubPtrKeyOf;
  ZuSubStringW* getSubKeyW() const override { return key; }
};

#endif
