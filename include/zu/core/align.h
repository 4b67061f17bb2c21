// Rounding sizes and addresses up to a power-of-two boundary.
#ifndef ZU_CORE_ALIGN_H
#define ZU_CORE_ALIGN_H

#include "zu/base/export.h"

#include <cstdint>

// Each rounds value up to the next multiple of boundary, stores it back and
// returns it. REQUIRES: boundary is a power of two (verifyByteBoundary).
ZU_EXPORT uint32_t alignOnByteBoundary(uint32_t& value, uint16_t boundary);
// Computes in 16 bits: a value near 65535 wraps to a small one.
ZU_EXPORT uint16_t alignOnByteBoundary(uint16_t& value, uint16_t boundary);
ZU_EXPORT uintptr_t alignAddressOnByteBoundary(uintptr_t address, uint16_t boundary);

template <class T>
ZU_EXPORT T* alignOnByteBoundary(T*& address, uint16_t boundary) {
  address = reinterpret_cast<T*>(alignAddressOnByteBoundary(reinterpret_cast<uintptr_t>(address), boundary));
  return address;
}

// 1 for a power of two from 2 to 4096, else 0.
ZU_EXPORT int verifyByteBoundary(uint32_t boundary);

#endif
