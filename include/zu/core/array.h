// The growable array of object pointers and its sorted form.
#ifndef ZU_CORE_ARRAY_H
#define ZU_CORE_ARRAY_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"

// A vector of ZuObject pointers that may own its elements and its storage.
// Not locked: one thread at a time, or under the owner's lock.
class ZU_EXPORT ZuArray : public ZuObject {
 public:
  enum Flags : uint8_t {
    OWNS_ELEMENTS = 0x01,        // the destructor destroys the elements
    DELETE_OVER_CAPACITY = 0x02, // deleteContents visits every slot
    OWNS_STORAGE = 0x04,         // items is the array's own heap block
  };

  ZuArray() = default;
  ~ZuArray() override;
  ZuArray(const ZuArray&) = delete;
  ZuArray& operator=(const ZuArray&) = delete;

  int setInitialSize(uint32_t n);                             // 0/1
  int increaseSize(int32_t increment, int keepContents, int ignored = 0);
  int addAtIndex(ZuObject* object, uint32_t index);           // 0/1
  int add(ZuObject* object) {
    if (count < capacity) {  // the common case, without a call
      items[count++] = object;
      return 0;
    }
    return addAtIndex(object, count);
  }
  void removeAtIndex(uint32_t index);
  void deleteAtIndex(uint32_t index);
  ZuArray* deleteContents();
  int shrink(uint32_t n);                                     // 0/1
  int doesExist(const ZuObject* object) const;

  uint32_t getCount() const { return count; }
  ZuObject* at(uint32_t index) const { return index < count ? items[index] : nullptr; }

 protected:
  // Gives up one non-null element on deletion: objects are destroyed; the
  // typed arrays free blocks or, holding plain values, release nothing.
  // Arrays whose elements are not objects must empty themselves in their
  // own destructor, since this hook is no longer theirs once ~ZuArray runs.
  virtual void releaseElement(ZuObject* element) { delete element; }

 public:

  ZuObject** items = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
  int32_t growthIncrement = 16;  // 0 doubles
  uint8_t flags = 0;
  uint8_t mode = 0;              // ZuSortedArray: low two bits mean append
};

// Objects kept in ascending order of their compare; equal keys keep their
// order of arrival. With a mode bit set, additions go to the end unsearched.
class ZU_EXPORT ZuSortedArray : public ZuArray {
 public:
  enum Mode : uint8_t { APPEND = 0x01 };

  int add(ZuObject* object);
  int findIndexOf(const ZuObject* object, uint32_t* index) const;
  int seqFindIndexOf(const ZuObject* object, uint32_t* index) const;
  uint32_t findIndexOfLastKey(const ZuObject* object, uint32_t index) const;
  // Keep the first of each run of equal neighbours (the earlier element's
  // compare decides); deleteDuplicates destroys the others, removeDuplicates
  // only takes them out.
  void deleteDuplicates();
  void removeDuplicates();
  // Sorts the slots in place by the elements' compare (after appends with a
  // mode bit set); equal keys may change places. 0/1.
  int realResort();

 private:
  void dropDuplicates(bool destroy);
};

#endif
