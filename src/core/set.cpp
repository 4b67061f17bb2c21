#include "zu/core/set.h"

#include <cstring>

#include "zu/mds/ram.h"

// A table for n elements; refused when startIndex could not reach all its
// slots or it would leave the probe without an empty slot.
int ZuSet::resize(uint32_t n) {
  uint64_t wanted = uint64_t{n} * 100 / fillPercent + 1;
  if (wanted > kMaxSlots || wanted <= count) {
    ramAddMemoryError();
    return 1;
  }
  return rehashInto(static_cast<uint32_t>(wanted), nullptr);
}

int ZuSet::initialize(uint32_t expected) { return resize(expected); }

uint32_t ZuSet::findIndexOf(const void* element) const {
  uint32_t index = startIndex(doHash(element));
  while (slots.items[index] != nullptr && !areEqual(slots.items[index], element)) index = nextIndex(index);
  return index;
}

void ZuSet::place(void* element) {
  slots.items[findIndexOf(element)] = static_cast<ZuObject*>(element);
  ++count;
}

int ZuSet::add(void* element) {
  if (slotCount == 0 && initialize(0) != 0) return 1;
  uint32_t index = findIndexOf(element);
  void* old = slots.items[index];
  if (old != nullptr) {
    slots.items[index] = static_cast<ZuObject*>(element);
    if (old != element) replaced(old, element);
    return 0;
  }
  uint32_t capacity = getCapacity();
  if (count + 1 <= capacity) {
    slots.items[index] = static_cast<ZuObject*>(element);
    ++count;
  } else {
    // Growth is sized and allocated before the element is stored, so a
    // refusal leaves the table as it was and never full.
    uint32_t n = capacity * growthPercent / 100 + capacity + 1;
    uint64_t wanted = uint64_t{n} * 100 / fillPercent + 1;
    if (n > UINT16_MAX || wanted > kMaxSlots) {
      ramAddMemoryError();
      return 1;
    }
    if (rehashInto(static_cast<uint32_t>(wanted), element) != 0) return 1;
  }
  if (count > peakCount) peakCount = count;
  return 0;
}

// Moves every element (in slot order, then extra) into a fresh zeroed
// table of newSlots slots. Both blocks are allocated before anything moves.
int ZuSet::rehashInto(uint32_t newSlots, void* extra) {
  ZuArrayPVoid fresh;
  if (fresh.setInitialSize(newSlots) != 0) return 1;
  ZuArrayPVoid held;
  uint32_t total = count + (extra != nullptr ? 1 : 0);
  if (total != 0 && held.setInitialSize(total) != 0) return 1;
  for (uint32_t i = 0; i < slotCount; ++i) {
    if (slots.items[i] == nullptr) continue;
    held.add(slots.items[i]);
  }
  if (extra != nullptr) held.add(extra);
  // The new block becomes the slot storage; the old one goes with `fresh`.
  ZuObject** oldItems = slots.items;
  uint32_t oldCapacity = slots.capacity;
  uint8_t oldFlags = slots.flags;
  slots.items = fresh.items;
  slots.capacity = fresh.capacity;
  slots.count = newSlots;
  slots.flags = fresh.flags;
  fresh.items = oldItems;
  fresh.capacity = oldCapacity;
  fresh.count = 0;
  fresh.flags = oldFlags;
  slotCount = newSlots;
  count = 0;
  for (uint32_t i = 0; i < held.count; ++i) place(held.items[i]);
  held.count = 0;
  return 0;
}

void ZuSet::reset() {
  slots.count = 0;
  if (slots.flags & ZuArray::OWNS_STORAGE) ramFreeC(slots.items);
  slots.items = nullptr;
  slots.capacity = 0;
  slots.flags = 0;
  slotCount = 0;
  count = 0;
  peakCount = 0;
  fillPercent = 75;
  growthPercent = 25;
}
