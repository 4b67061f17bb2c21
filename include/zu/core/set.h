// ZuSet: an open-addressing hash table of untyped element pointers with
// Fibonacci start slots and downward linear probing.
#ifndef ZU_CORE_SET_H
#define ZU_CORE_SET_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"
#include "zu/core/typed_arrays.h"

// Holds the slot storage, not the elements. Abstract: the derived class
// hashes and compares elements. Not locked: one thread at a time.
class ZU_EXPORT ZuSet : public ZuObject {
 public:
  enum Flags : uint8_t { CASE_INSENSITIVE = 0x01 };
  // startIndex yields 16 bits, so a table never has more slots than this.
  static constexpr uint32_t kMaxSlots = 65536;

  ZuSet() = default;
  ~ZuSet() override = default;
  ZuSet(const ZuSet&) = delete;
  ZuSet& operator=(const ZuSet&) = delete;

  virtual uint32_t doHash(const void* element) const = 0;
  virtual int areEqual(const void* element, const void* other) const = 0;

  // Gives room for expected elements; 0/1. Elements already held are
  // placed again in the new table.
  int initialize(uint32_t expected);
  uint32_t getCapacity() const { return static_cast<uint32_t>(uint64_t{fillPercent} * slotCount / 100); }
  // Stores element; an equal element already held is replaced in its slot
  // (given to replaced) and not counted again. Refused (1, out-of-memory)
  // when the table would have to grow beyond kMaxSlots or growth fails; the
  // table is then as it was.
  int add(void* element);
  // The slot of an equal element, or the empty slot where the probe ended.
  // REQUIRES: initialised.
  uint32_t findIndexOf(const void* element) const;
  void reset();
  uint32_t startIndex(uint32_t hash) const {
    return static_cast<uint16_t>(static_cast<uint32_t>(hash * 0x9E3779B9u) % slotCount);
  }
  uint32_t setCapacity(uint32_t n) { return slotCount = slotsFor(n); }
  int resize(uint32_t n);  // 0/1

  uint32_t nextIndex(uint32_t index) const { return index == 0 ? slotCount - 1 : index - 1; }
  void* slotAt(uint32_t index) const { return slots.items[index]; }
  uint32_t getSlotCount() const { return slotCount; }
  uint32_t getCount() const { return count; }
  uint32_t getPeakCount() const { return peakCount; }

 protected:
  // An element displaced by an equal one; the set owns neither.
  virtual void replaced(void* /*old*/, void* /*element*/) {}
  uint32_t slotsFor(uint32_t n) const { return static_cast<uint32_t>(uint64_t{n} * 100 / fillPercent + 1); }
  void clearSlot(uint32_t index) { slots.items[index] = nullptr; }

  ZuArrayPVoid slots;
  uint32_t slotCount = 0;
  uint32_t count = 0;
  uint16_t fillPercent = 75;
  uint16_t growthPercent = 25;
  uint32_t peakCount = 0;
  uint8_t flags = 0;

 private:
  int rehashInto(uint32_t newSlots, void* extra);
  void place(void* element);
};

#endif
