// The three keep-for-good caches: parallel arrays searched linearly (each
// owner meets only a few sets), grown by doubling.
#include "zu/conv/converter_caches.h"

#include <cstdlib>
#include <cstring>
#include <tuple>

#include "zu/mds/ram.h"

namespace {

constexpr uint32_t kFirstCapacity = 16;

template <typename T>
T* allocArray(uint32_t n) {
  if (static_cast<uint64_t>(n) * sizeof(T) > SIZE_MAX) {
    ramAddMemoryError();
    return nullptr;
  }
  return static_cast<T*>(ramAllocC(static_cast<size_t>(n) * sizeof(T)));
}

template <typename T>
void moveInto(T* block, T** array, uint32_t count) {
  if (count > 0) memcpy(block, *array, static_cast<size_t>(count) * sizeof(T));
  ramFreeC(*array);
  *array = block;
}

// Moves the first count elements of each array into new arrays of room
// elements. All or nothing: on failure (out-of-memory recorded) the old
// arrays stay as they were.
template <typename... T>
int resizeParallel(uint32_t count, uint32_t room, T**... arrays) {
  bool failed = false;
  auto fresh = std::make_tuple(allocArray<T>(room)...);
  std::apply([&](auto*... block) { ((failed = failed || block == nullptr), ...); }, fresh);
  if (failed) {
    std::apply([](auto*... block) { (ramFreeC(block), ...); }, fresh);
    return 1;
  }
  std::apply([&](auto*... block) { (moveInto(block, arrays, count), ...); }, fresh);
  return 0;
}

// Room for one more element, doubling (or starting at 16).
template <typename... T>
int makeRoom(uint32_t count, uint32_t* capacity, T**... arrays) {
  if (count < *capacity) return 0;
  if (*capacity > UINT32_MAX / 2) {
    ramAddMemoryError();
    return 1;
  }
  uint32_t room = *capacity == 0 ? kFirstCapacity : *capacity * 2;
  if (resizeParallel(count, room, arrays...) != 0) return 1;
  *capacity = room;
  return 0;
}

template <typename... T>
int reserve(uint32_t n, uint32_t count, uint32_t* capacity, T**... arrays) {
  if (n < 1) n = 1;
  if (n <= *capacity) return 0;
  if (resizeParallel(count, n, arrays...) != 0) return 1;
  *capacity = n;
  return 0;
}

template <typename Key>
int32_t indexOf(const Key* keys, uint32_t count, Key key) {
  for (uint32_t i = 0; i < count; ++i) {
    if (keys[i] == key) return static_cast<int32_t>(i);
  }
  return -1;
}

void applyFallback(UConverter* const* converters, uint32_t count, int32_t flag) {
  for (uint32_t i = 0; i < count; ++i) ucnv_setFallback(converters[i], flag != 0);
}

}  // namespace

ZuIntHandleCache::~ZuIntHandleCache() {
  for (uint32_t i = 0; i < count; ++i) ucnv_close(converters[i]);
  ramFreeC(keys);
  ramFreeC(converters);
}

int ZuIntHandleCache::initialize(uint32_t n) { return reserve(n, count, &capacity, &keys, &converters); }

int ZuIntHandleCache::addAssoc(int32_t key, UConverter* converter) {
  if (makeRoom(count, &capacity, &keys, &converters) != 0) return 1;
  keys[count] = key;
  converters[count] = converter;
  ++count;
  return 0;
}

UConverter* ZuIntHandleCache::getHandleForKey(int32_t key) const {
  int32_t at = indexOf(keys, count, key);
  return at < 0 ? nullptr : converters[at];
}

void ZuIntHandleCache::setEnableFallbackMapping(int32_t flag) { applyFallback(converters, count, flag); }

ZuStrHandleCache::~ZuStrHandleCache() {
  for (uint32_t i = 0; i < count; ++i) {
    ucnv_close(converters[i]);
    ramFreeC(names[i]);
  }
  ramFreeC(names);
  ramFreeC(lengths);
  ramFreeC(converters);
}

int ZuStrHandleCache::initialize(uint32_t n) {
  return reserve(n, count, &capacity, &names, &lengths, &converters);
}

int ZuStrHandleCache::addAssoc(char* name, uint32_t length, UConverter* converter) {
  if (makeRoom(count, &capacity, &names, &lengths, &converters) != 0) return 1;
  names[count] = name;
  lengths[count] = length;
  converters[count] = converter;
  ++count;
  return 0;
}

UConverter* ZuStrHandleCache::getHandleForKey(const char** name, uint32_t length) const {
  if (name == nullptr || *name == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    if (lengths[i] == length && memcmp(names[i], *name, length) == 0) {
      *name = names[i];
      return converters[i];
    }
  }
  return nullptr;
}

void ZuStrHandleCache::setEnableFallbackMapping(int32_t flag) { applyFallback(converters, count, flag); }

ZuPCU8Cache::~ZuPCU8Cache() {
  for (uint32_t i = 0; i < count; ++i) ramFreeC(maps[i]);
  ramFreeC(keys);
  ramFreeC(maps);
}

int ZuPCU8Cache::initialize(uint32_t n) { return reserve(n, count, &capacity, &keys, &maps); }

int ZuPCU8Cache::addAssoc(int32_t key, unsigned char* map) {
  if (makeRoom(count, &capacity, &keys, &maps) != 0) return 1;
  keys[count] = key;
  maps[count] = map;
  ++count;
  return 0;
}

unsigned char* ZuPCU8Cache::getHandleForKey(int32_t key) const {
  int32_t at = indexOf(keys, count, key);
  return at < 0 ? nullptr : maps[at];
}
