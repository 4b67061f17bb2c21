// Converters kept for good by character-set number or by converter name,
// and lead-byte maps by character-set number. Each cache belongs to one
// owner (a CharacterConverter) and is used by one thread at a time; the
// converters it holds are shared by every caller of that owner.
#ifndef ZU_CONV_CONVERTER_CACHES_H
#define ZU_CONV_CONVERTER_CACHES_H

#include "zu/base/export.h"

#include <unicode/ucnv.h>

#include <cstdint>

#include "zu/base/object.h"

// Owns its converters and arrays.
class ZU_EXPORT ZuIntHandleCache : public ZuObject {
 public:
  ZuIntHandleCache() = default;
  ~ZuIntHandleCache() override;
  ZuIntHandleCache(const ZuIntHandleCache&) = delete;
  ZuIntHandleCache& operator=(const ZuIntHandleCache&) = delete;

  // Room for n entries (at least 1); 1 after recording out-of-memory.
  int initialize(uint32_t n);
  // The cache owns the converter after 0; 1 (out of memory) leaves it the
  // caller's and the cache unchanged. Capacity doubles as needed.
  int addAssoc(int32_t key, UConverter* converter);
  // The first converter stored for key; it stays in the cache.
  UConverter* getHandleForKey(int32_t key) const;
  void setEnableFallbackMapping(int32_t flag);

  uint32_t count = 0;
  uint32_t capacity = 0;
  int32_t* keys = nullptr;
  UConverter** converters = nullptr;
};

// Owns the name copies (each zero-terminated), converters and arrays. Names
// match byte for byte: "UTF8" and "utf8" are different keys.
class ZU_EXPORT ZuStrHandleCache : public ZuObject {
 public:
  ZuStrHandleCache() = default;
  ~ZuStrHandleCache() override;
  ZuStrHandleCache(const ZuStrHandleCache&) = delete;
  ZuStrHandleCache& operator=(const ZuStrHandleCache&) = delete;

  int initialize(uint32_t n);
  // name: a malloc'ed copy of length bytes plus a zero byte. The cache owns
  // name and converter after 0; on 1 they stay the caller's.
  int addAssoc(char* name, uint32_t length, UConverter* converter);
  // On a hit *name is replaced by the cache's copy (valid as long as the
  // cache).
  UConverter* getHandleForKey(const char** name, uint32_t length) const;
  void setEnableFallbackMapping(int32_t flag);

  uint32_t count = 0;
  uint32_t capacity = 0;
  char** names = nullptr;
  uint32_t* lengths = nullptr;
  UConverter** converters = nullptr;
};

// Owns the maps (256 bytes each, malloc'ed) and arrays.
class ZU_EXPORT ZuPCU8Cache : public ZuObject {
 public:
  ZuPCU8Cache() = default;
  ~ZuPCU8Cache() override;
  ZuPCU8Cache(const ZuPCU8Cache&) = delete;
  ZuPCU8Cache& operator=(const ZuPCU8Cache&) = delete;

  int initialize(uint32_t n);
  // The cache owns the map after 0; room for 16 entries comes first.
  int addAssoc(int32_t key, unsigned char* map);
  unsigned char* getHandleForKey(int32_t key) const;

  uint32_t count = 0;
  uint32_t capacity = 0;
  int32_t* keys = nullptr;
  unsigned char** maps = nullptr;
};

#endif
