#include "zu/core/array.h"

#include <cstdlib>
#include <cstring>

#include "zu/mds/ram.h"

namespace {

// Slot blocks are sized in pointers; refuse a count whose byte size wraps.
ZuObject** allocSlots(uint64_t slots) {
  if (slots > SIZE_MAX / sizeof(ZuObject*) || slots > UINT32_MAX) {
    ramAddMemoryError();
    return nullptr;
  }
  return static_cast<ZuObject**>(ramAllocC(static_cast<size_t>(slots) * sizeof(ZuObject*)));
}

}  // namespace

ZuArray::~ZuArray() {
  if (flags & OWNS_ELEMENTS) deleteContents();
  if (flags & OWNS_STORAGE) ramFreeC(items);
}

int ZuArray::setInitialSize(uint32_t n) {
  ZuObject** fresh = allocSlots(n);
  if (fresh == nullptr) return 1;
  if (n != 0) std::memset(fresh, 0, n * sizeof(ZuObject*));
  // Meant for a fresh array; anything already held is carried over so a
  // second call cannot lose elements or leak the old block.
  if (count > n) count = n;
  if (count != 0) std::memcpy(fresh, items, count * sizeof(ZuObject*));
  if (flags & OWNS_STORAGE) ramFreeC(items);
  items = fresh;
  capacity = n;
  flags |= OWNS_STORAGE;
  return 0;
}

// Gives the array `grown` slots (grown >= capacity), keeping the old ones
// and zeroing the new; the array owns the block afterwards.
static int growKeeping(ZuArray& array, uint64_t grown) {
  ZuObject** fresh = nullptr;
  bool fits = grown <= UINT32_MAX && grown <= SIZE_MAX / sizeof(ZuObject*);
  if ((array.flags & ZuArray::OWNS_STORAGE) && array.items != nullptr && fits) {
    // The array's own block may grow where it stands; a failure leaves it
    // as it was.
    fresh = static_cast<ZuObject**>(std::realloc(array.items, static_cast<size_t>(grown) * sizeof(ZuObject*)));
    if (fresh == nullptr) ramAddMemoryError();
  } else {
    fresh = allocSlots(grown);
    if (fresh != nullptr && array.capacity != 0) {
      std::memcpy(fresh, array.items, array.capacity * sizeof(ZuObject*));
    }
    if (fresh != nullptr && (array.flags & ZuArray::OWNS_STORAGE)) ramFreeC(array.items);
  }
  if (fresh == nullptr) return 1;
  std::memset(fresh + array.capacity, 0, (grown - array.capacity) * sizeof(ZuObject*));
  array.items = fresh;
  array.capacity = static_cast<uint32_t>(grown);
  array.flags |= ZuArray::OWNS_STORAGE;
  return 0;
}

int ZuArray::increaseSize(int32_t increment, int keepContents, int) {
  // Growth only: a negative increment would cut into the slots.
  if (increment < 0) return 1;
  uint64_t grown = increment == 0 ? (capacity == 0 ? 1 : uint64_t{capacity} * 2)
                                  : uint64_t{capacity} + static_cast<uint32_t>(increment);
  if (keepContents) return growKeeping(*this, grown);

  // The old contents are given up before the new block is asked for, so a
  // failure leaves an empty array rather than one pointing at freed slots.
  if (flags & OWNS_STORAGE) ramFreeC(items);
  items = nullptr;
  capacity = 0;
  count = 0;
  ZuObject** fresh = allocSlots(grown);
  if (fresh == nullptr) return 1;
  std::memset(fresh, 0, grown * sizeof(ZuObject*));
  items = fresh;
  capacity = static_cast<uint32_t>(grown);
  flags |= OWNS_STORAGE;
  return 0;
}

int ZuArray::addAtIndex(ZuObject* object, uint32_t index) {
  if (index > count) return 1;
  if (count == capacity && increaseSize(growthIncrement, 1) != 0) return 1;
  if (index < count) std::memmove(items + index + 1, items + index, (count - index) * sizeof(ZuObject*));
  items[index] = object;
  ++count;
  return 0;
}

void ZuArray::removeAtIndex(uint32_t index) {
  if (index >= count) return;
  --count;
  if (index < count) std::memmove(items + index, items + index + 1, (count - index) * sizeof(ZuObject*));
  // A vacated slot must not keep a pointer the array no longer accounts for:
  // deleteContents over the capacity would destroy it a second time.
  items[count] = nullptr;
}

void ZuArray::deleteAtIndex(uint32_t index) {
  if (index >= count) return;
  if (items[index] != nullptr) releaseElement(items[index]);
  items[index] = nullptr;
  removeAtIndex(index);
}

ZuArray* ZuArray::deleteContents() {
  uint32_t end = (flags & DELETE_OVER_CAPACITY) ? capacity : count;
  for (uint32_t i = 0; i < end; ++i) {
    if (items[i] == nullptr) continue;
    releaseElement(items[i]);
    items[i] = nullptr;
  }
  count = 0;
  return this;
}

int ZuArray::shrink(uint32_t n) {
  // Slots between the count and n join the live ones: unless the owner
  // fills slots by index (and owns every slot up to the capacity), whatever
  // they hold is no element of the array and must not become one.
  if (n > count && !(flags & DELETE_OVER_CAPACITY)) {
    uint32_t end = n < capacity ? n : capacity;
    if (end > count) std::memset(items + count, 0, (end - count) * sizeof(ZuObject*));
  }
  if (n > capacity) {
    // Asked to grow: the new slots start null, like any growth.
    if (growKeeping(*this, n) != 0) return 1;
    count = n;
    return 0;
  }
  capacity = n;
  count = n;
  if (!(flags & OWNS_STORAGE)) return 0;
  if (n == 0) {
    ramFreeC(items);
    items = nullptr;
    return 0;
  }
  void* smaller = std::realloc(items, n * sizeof(ZuObject*));
  if (smaller == nullptr) {
    // The old, larger block stays in use; it still holds every kept slot.
    ramAddMemoryError();
    return 1;
  }
  items = static_cast<ZuObject**>(smaller);
  return 0;
}

int ZuArray::doesExist(const ZuObject* object) const {
  for (uint32_t i = 0; i < count; ++i) {
    if (items[i] == object) return 1;
  }
  return 0;
}
