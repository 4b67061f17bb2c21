// Arrays that keep plain values or untyped heap blocks in ZuArray's slots,
// and the sorted array of unsigned sizes.
#ifndef ZU_CORE_TYPED_ARRAYS_H
#define ZU_CORE_TYPED_ARRAYS_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/core/array.h"
#include "zu/base/types.h"

// 32-bit values stored in the pointer slots (widened on the way in, cut
// back on the way out, so every value round-trips). Values are never
// released; deleteContents only empties the array. One thread at a time.
template <class Value>
class ZU_EXPORT ZuValueArray : public ZuArray {
  static_assert(sizeof(Value) == 4, "slots keep 32-bit values");

 public:
  ~ZuValueArray() override { flags &= static_cast<uint8_t>(~OWNS_ELEMENTS); }

  int addAtIndex(Value value, uint32_t index) { return ZuArray::addAtIndex(toSlot(value), index); }
  int add(Value value) { return addAtIndex(value, count); }
  // REQUIRES: index < count.
  Value valueAt(uint32_t index) const { return fromSlot(items[index]); }
  void setValueAt(uint32_t index, Value value) { items[index] = toSlot(value); }
  int doesExist(Value value) const { return ZuArray::doesExist(toSlot(value)); }

 protected:
  void releaseElement(ZuObject*) override {}

  static ZuObject* toSlot(Value value) {
    return reinterpret_cast<ZuObject*>(static_cast<uintptr_t>(static_cast<uint32_t>(value)));
  }
  static Value fromSlot(const ZuObject* slot) {
    return static_cast<Value>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(slot)));
  }
};

class ZuArrayZUSIZE_T : public ZuValueArray<ZUSIZE_T> {};
class ZuArrayZUSSIZE_T : public ZuValueArray<ZUSSIZE_T> {};
class ZuArrayS32 : public ZuValueArray<int32_t> {};
class ZuArrayU32 : public ZuValueArray<uint32_t> {};

// Untyped heap blocks; an owning array releases them with free.
// One thread at a time.
class ZU_EXPORT ZuArrayPVoid : public ZuArray {
 public:
  ~ZuArrayPVoid() override;

  int addAtIndex(void* block, uint32_t index) { return ZuArray::addAtIndex(static_cast<ZuObject*>(block), index); }
  int add(void* block) { return addAtIndex(block, count); }
  void* blockAt(uint32_t index) const { return at(index); }
  int doesExist(const void* block) const { return ZuArray::doesExist(static_cast<const ZuObject*>(block)); }

 protected:
  void releaseElement(ZuObject* element) override;
};

// Unsigned sizes in ascending order; equal values keep their order of
// arrival. The mode bits append unsearched, as in ZuSortedArray.
class ZU_EXPORT ZuSortedArrayZUSIZE_T : public ZuArrayZUSIZE_T {
 public:
  int add(ZUSIZE_T value);
  // 1 and the index of an equal value, or 0 and the insertion index.
  int findIndexOf(ZUSIZE_T value, uint32_t* index) const;
  uint32_t findIndexOfLastKey(ZUSIZE_T value, uint32_t index) const;
};

#endif
