// A growable set of flags.
#ifndef ZU_CORE_BIT_ARRAY_H
#define ZU_CORE_BIT_ARRAY_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"

// Bit i is bit (i mod 8), from the least significant, of byte i / 8. Owns
// its block of (bitCount + 7) / 8 bytes. One thread at a time.
class ZU_EXPORT ZuBitArray : public ZuObject {
 public:
  ZuBitArray() = default;
  ~ZuBitArray() override;
  ZuBitArray(const ZuBitArray&) = delete;
  ZuBitArray& operator=(const ZuBitArray&) = delete;

  // Keeps the common bits and clears the others; 0/1 (1 after recording
  // out-of-memory, the array unchanged).
  int resize(uint32_t newBitCount);
  // Bits at or beyond bitCount are never set and always test 0.
  void set(uint32_t bit);
  void clear(uint32_t bit);
  int test(uint32_t bit) const;

  uint8_t* bits = nullptr;
  uint32_t bitCount = 0;
};

#endif
