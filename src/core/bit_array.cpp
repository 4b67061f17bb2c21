/*
 * Holds a resizable run of bits in a block from ramAllocC, packed eight to a byte with the lowest
 * bit first. set, clear and test ignore any bit at or past the count.
 */
#include "zu/core/bit_array.h"

#include <cstdlib>
#include <cstring>

#include "zu/mds/ram.h"

namespace {

// Rounds up to whole bytes: 13 bits need 2.
uint32_t bytesFor(uint32_t bitCount) { return bitCount / 8 + (bitCount % 8 != 0 ? 1 : 0); }

}  // namespace

ZuBitArray::~ZuBitArray() { ramFreeC(bits); }

int ZuBitArray::resize(uint32_t newBitCount) {
  uint32_t oldBytes = bytesFor(bitCount);
  uint32_t newBytes = bytesFor(newBitCount);
  // A new block is taken only when the byte count changes. If it cannot be had, both the count and
  // the bits stay as they were.
  if (newBytes != oldBytes) {
    auto* fresh = static_cast<uint8_t*>(ramAllocC(newBytes));
    if (fresh == nullptr) return 1;
    uint32_t kept = oldBytes < newBytes ? oldBytes : newBytes;
    if (kept != 0) std::memcpy(fresh, bits, kept);
    if (newBytes > kept) std::memset(fresh + kept, 0, newBytes - kept);
    ramFreeC(bits);
    bits = fresh;
  }
  // Bits cut off in the last byte must not come back on a later growth.
  if (newBitCount < bitCount && newBitCount % 8 != 0) {
    // Shrinking to 13 bits keeps the low 5 bits of byte 1 (mask 0x1F).
    bits[newBitCount / 8] &= static_cast<uint8_t>((1u << (newBitCount % 8)) - 1);
  }
  bitCount = newBitCount;
  return 0;
}

void ZuBitArray::set(uint32_t bit) {
  if (bit < bitCount) bits[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
}

void ZuBitArray::clear(uint32_t bit) {
  if (bit < bitCount) bits[bit / 8] &= static_cast<uint8_t>(~(1u << (bit % 8)));
}

int ZuBitArray::test(uint32_t bit) const {
  return bit < bitCount && (bits[bit / 8] & (1u << (bit % 8))) != 0 ? 1 : 0;
}
