// The three keep-for-good caches, one template over their parallel arrays:
// searched linearly (each owner meets only a few sets), grown by doubling.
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

// The one keep-for-good cache over a cache's parallel arrays. Shape names
// the arrays (the key arrays first, then what is kept), how entry i matches
// a key and what entry i owns.
template <class Shape>
struct HandleCache {
  using Cache = typename Shape::Cache;

  static int initialize(Cache& c, uint32_t n) {
    return std::apply([&](auto**... arrays) { return reserve(n, c.count, &c.capacity, arrays...); },
                      Shape::arrays(c));
  }

  // The entry's parts in the order of Shape::arrays; they are the cache's
  // after 0.
  template <class... Part>
  static int add(Cache& c, Part... part) {
    auto arrays = Shape::arrays(c);
    if (std::apply([&](auto**... array) { return makeRoom(c.count, &c.capacity, array...); }, arrays) != 0) {
      return 1;
    }
    std::apply([&](auto**... array) { (((*array)[c.count] = part), ...); }, arrays);
    ++c.count;
    return 0;
  }

  // The first entry that matches, or -1.
  template <class... Key>
  static int32_t find(const Cache& c, const Key&... key) {
    for (uint32_t i = 0; i < c.count; ++i) {
      if (Shape::matches(c, i, key...)) return static_cast<int32_t>(i);
    }
    return -1;
  }

  static void destroy(Cache& c) {
    for (uint32_t i = 0; i < c.count; ++i) Shape::release(c, i);
    std::apply([](auto**... array) { (ramFreeC(*array), ...); }, Shape::arrays(c));
  }
};

void applyFallback(UConverter* const* converters, uint32_t count, int32_t flag) {
  for (uint32_t i = 0; i < count; ++i) ucnv_setFallback(converters[i], flag != 0);
}

struct ByNumber {
  using Cache = ZuIntHandleCache;
  static auto arrays(Cache& c) { return std::make_tuple(&c.keys, &c.converters); }
  static bool matches(const Cache& c, uint32_t i, int32_t key) { return c.keys[i] == key; }
  static void release(Cache& c, uint32_t i) { ucnv_close(c.converters[i]); }
};

// Names match byte for byte.
struct ByName {
  using Cache = ZuStrHandleCache;
  static auto arrays(Cache& c) { return std::make_tuple(&c.names, &c.lengths, &c.converters); }
  static bool matches(const Cache& c, uint32_t i, const char* name, uint32_t length) {
    return c.lengths[i] == length && memcmp(c.names[i], name, length) == 0;
  }
  static void release(Cache& c, uint32_t i) {
    ucnv_close(c.converters[i]);
    ramFreeC(c.names[i]);
  }
};

struct MapByNumber {
  using Cache = ZuPCU8Cache;
  static auto arrays(Cache& c) { return std::make_tuple(&c.keys, &c.maps); }
  static bool matches(const Cache& c, uint32_t i, int32_t key) { return c.keys[i] == key; }
  static void release(Cache& c, uint32_t i) { ramFreeC(c.maps[i]); }
};

}  // namespace

ZuIntHandleCache::~ZuIntHandleCache() { HandleCache<ByNumber>::destroy(*this); }

int ZuIntHandleCache::initialize(uint32_t n) { return HandleCache<ByNumber>::initialize(*this, n); }

int ZuIntHandleCache::addAssoc(int32_t key, UConverter* converter) {
  return HandleCache<ByNumber>::add(*this, key, converter);
}

UConverter* ZuIntHandleCache::getHandleForKey(int32_t key) const {
  int32_t at = HandleCache<ByNumber>::find(*this, key);
  return at < 0 ? nullptr : converters[at];
}

void ZuIntHandleCache::setEnableFallbackMapping(int32_t flag) { applyFallback(converters, count, flag); }

ZuStrHandleCache::~ZuStrHandleCache() { HandleCache<ByName>::destroy(*this); }

int ZuStrHandleCache::initialize(uint32_t n) { return HandleCache<ByName>::initialize(*this, n); }

int ZuStrHandleCache::addAssoc(char* name, uint32_t length, UConverter* converter) {
  return HandleCache<ByName>::add(*this, name, length, converter);
}

UConverter* ZuStrHandleCache::getHandleForKey(const char** name, uint32_t length) const {
  if (name == nullptr || *name == nullptr) return nullptr;
  int32_t at = HandleCache<ByName>::find(*this, *name, length);
  if (at < 0) return nullptr;
  *name = names[at];
  return converters[at];
}

void ZuStrHandleCache::setEnableFallbackMapping(int32_t flag) { applyFallback(converters, count, flag); }

ZuPCU8Cache::~ZuPCU8Cache() { HandleCache<MapByNumber>::destroy(*this); }

int ZuPCU8Cache::initialize(uint32_t n) { return HandleCache<MapByNumber>::initialize(*this, n); }

int ZuPCU8Cache::addAssoc(int32_t key, unsigned char* map) { return HandleCache<MapByNumber>::add(*this, key, map); }

unsigned char* ZuPCU8Cache::getHandleForKey(int32_t key) const {
  int32_t at = HandleCache<MapByNumber>::find(*this, key);
  return at < 0 ? nullptr : maps[at];
}
