/*
 * Rounds values and addresses up to a multiple of a power-of-two boundary with a mask, and checks
 * that a boundary is such a power from 2 to 4096.
 */
#include "zu/core/align.h"

uint32_t alignOnByteBoundary(uint32_t& value, uint16_t boundary) {
  // The mask works only for a power of two: boundary 8 gives mask 7, so 13 becomes (13 + 7) & ~7 =
  // 16.
  uint32_t mask = uint32_t{boundary} - 1;
  value = (value + mask) & ~mask;
  return value;
}

uint16_t alignOnByteBoundary(uint16_t& value, uint16_t boundary) {
  auto mask = static_cast<uint16_t>(boundary - 1);
  value = static_cast<uint16_t>(static_cast<uint16_t>(value + mask) & static_cast<uint16_t>(~mask));
  return value;
}

uintptr_t alignAddressOnByteBoundary(uintptr_t address, uint16_t boundary) {
  uintptr_t mask = uintptr_t{boundary} - 1;
  return (address + mask) & ~mask;
}

int verifyByteBoundary(uint32_t boundary) {
  return boundary >= 2 && boundary <= 4096 && (boundary & (boundary - 1)) == 0 ? 1 : 0;
}
