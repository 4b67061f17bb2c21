/*
 * Builds the byte primitives on the C library: directed copies, swaps, fills, lengths, and
 * comparisons cut down to -1, 0 or 1. directedCopy alone decides how overlapping areas behave, and
 * memmove serves every case where direction makes no difference. butswap borrows one scratch
 * element from ramAllocC and frees it before returning.
 */
#include "zu/core/byte_primitives.h"

#include <cstdlib>
#include <cstring>

#include "zu/mds/ram.h"

namespace {

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// A byte copy in one direction. Where the areas overlap so that the copy
// reads bytes it has already written, it repeats them, as such a copy does;
// everywhere else it is memmove.
void directedCopy(void* destination, const void* source, uint32_t length, bool backward) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  // Forward, the copy re-reads its output when the destination starts
  // inside the source; backward, when the source starts inside the
  // destination.
  const unsigned char* outer = backward ? to : from;
  const unsigned char* inner = backward ? from : to;
  // Example: a forward copy of 4 bytes from "abcd" to one byte above reads each byte it has just
  // written, which leaves "aaaaa".
  if (!(inner > outer && inner < outer + length)) {
    std::memmove(to, from, length);
  } else if (backward) {
    for (uint32_t i = length; i > 0; --i) to[i - 1] = from[i - 1];
  } else {
    for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
  }
}

}  // namespace

void BUTMEMCP(void* destination, const void* source, uint32_t length) {
  directedCopy(destination, source, length, false);
}

void BUTMMCPD(void* destination, const void* source, uint32_t length) {
  directedCopy(destination, source, length, true);
}

void BUTMMSWP(void* a, void* b, uint32_t length) {
  unsigned char chunk[512];
  auto* left = static_cast<unsigned char*>(a);
  auto* right = static_cast<unsigned char*>(b);
  while (length > 0) {
    // At most 512 bytes move per round, so the fixed buffer handles any length.
    uint32_t n = length < sizeof chunk ? length : static_cast<uint32_t>(sizeof chunk);
    std::memcpy(chunk, left, n);
    std::memmove(left, right, n);
    std::memcpy(right, chunk, n);
    left += n;
    right += n;
    length -= n;
  }
}

int butswap(void* base, uint16_t i, uint16_t j, uint16_t size) {
  // Swapping an element with itself, or elements of size zero, needs no scratch and succeeds.
  if (i == j || size == 0) return 0;
  void* spare = ramAllocC(size);
  // Without scratch memory nothing is moved.
  if (spare == nullptr) return 1;
  auto* elements = static_cast<unsigned char*>(base);
  // Offsets are formed in size_t, so index times size cannot overflow int even at 65535 by 65535.
  std::memcpy(spare, elements + size_t{i} * size, size);
  std::memcpy(elements + size_t{i} * size, elements + size_t{j} * size, size);
  std::memcpy(elements + size_t{j} * size, spare, size);
  ramFreeC(spare);
  return 0;
}

int BUTU8FIL(void* buffer, unsigned char byte, uint32_t length) {
  std::memset(buffer, byte, length);
  return -1;
}

uint32_t BUTSTLEN(const unsigned char* text) {
  return static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(text)));
}

void memZero(void* buffer, uint32_t length) { std::memset(buffer, 0, length); }

void memZero4Byte(void* buffer, uint32_t count) { std::memset(buffer, 0, size_t{count} * 4); }

void memCopyAligned(void* destination, const void* source, uint32_t length) {
  std::memcpy(destination, source, length);
}

void fastMemCopy(void* destination, const void* source, uint32_t length) {
  std::memcpy(destination, source, length);
}

int BUTSTCMP(const unsigned char* a, const unsigned char* b) {
  // strcmp may return any magnitude; sign cuts it to -1, 0 or 1.
  return sign(std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)));
}

int BUTMMCMP(const void* a, const void* b, uint32_t length) {
  // A zero length compares equal without reading either area.
  return length == 0 ? 0 : sign(std::memcmp(a, b, length));
}

int memCompareHuge(const void* a, const void* b, uint32_t length) { return BUTMMCMP(a, b, length); }

int memEqual(const void* a, const void* b, uint32_t length) {
  return length == 0 || std::memcmp(a, b, length) == 0 ? 1 : 0;
}

int memEqualCi(const unsigned char* data, const unsigned char* upper, const unsigned char* lower,
               uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    // A byte may match either case of the pattern at its place, so the caller supplies both
    // patterns, each at least length bytes long.
    if (data[i] != upper[i] && data[i] != lower[i]) return 0;
  }
  return 1;
}

unsigned char* BUTSTCPY(unsigned char* destination, const unsigned char* source) {
  size_t length = std::strlen(reinterpret_cast<const char*>(source));
  // memmove, with the NUL included, lets the source overlap the destination.
  std::memmove(destination, source, length + 1);
  return destination + length;
}

unsigned char* BUTSTCAT(unsigned char* destination, const unsigned char* source) {
  // Appending starts at the destination's current NUL, which the copy overwrites.
  return BUTSTCPY(destination + std::strlen(reinterpret_cast<const char*>(destination)), source);
}
