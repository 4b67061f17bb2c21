/*
 * Allocates and frees heap blocks through malloc, realloc and free, and on an allocation failure
 * calls the memory-error hook installed by mdsSetMemoryErrorHook, if one is set. The string
 * helpers widen bytes to 16-bit units or narrow units to their low byte, and each adds a
 * terminating zero. A request for 0 bytes asks for 1, so a success never returns null.
 */
#include "zu/mds/ram.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "mds/hooks.h"

namespace {

// Stored with release and loaded with acquire, so a hook set on one thread is seen whole by
// another; null means no hook.
constinit std::atomic<ZuMemoryErrorHook> memoryErrorHook{nullptr};

}  // namespace

void mdsSetMemoryErrorHook(ZuMemoryErrorHook hook) {
  memoryErrorHook.store(hook, std::memory_order_release);
}

void* ramAllocC(size_t size) {
  void* block = std::malloc(size != 0 ? size : 1);
  if (block == nullptr) ramAddMemoryError();
  return block;
}

void ramFreeC(void* block) { std::free(block); }

void ramAddMemoryError() {
  if (ZuMemoryErrorHook hook = memoryErrorHook.load(std::memory_order_acquire)) hook();
}

char16_t* ramAllocStrW(const unsigned char* bytes, uint32_t count) {
  // A null source gives an allocated empty string rather than null.
  if (bytes == nullptr) count = 0;
  // Room for count + 1 units; refuse a count whose byte size would wrap.
  if (static_cast<size_t>(count) + 1 > SIZE_MAX / sizeof(char16_t)) {
    ramAddMemoryError();
    return nullptr;
  }
  auto* units = static_cast<char16_t*>(ramAllocC((static_cast<size_t>(count) + 1) * sizeof(char16_t)));
  if (units == nullptr) return nullptr;
  // Each byte becomes one unit of the same value, e.g. 0xE9 becomes U+00E9.
  for (uint32_t i = 0; i < count; ++i) units[i] = bytes[i];
  units[count] = 0;
  return units;
}

char16_t* ramAllocStrW(const unsigned char* bytes, int32_t count) {
  // Negative counts become 0 and give an empty string.
  return ramAllocStrW(bytes, count < 0 ? 0u : static_cast<uint32_t>(count));
}

unsigned char* ramAllocStr(const char16_t* units, uint32_t count) {
  // An unsigned count with all bits set is the signed -1 passed through.
  if (units == nullptr || count == UINT32_MAX) count = 0;
  auto* bytes = static_cast<unsigned char*>(ramAllocC(static_cast<size_t>(count) + 1));
  if (bytes == nullptr) return nullptr;
  // Only the low byte is kept, so unit 0x0141 becomes byte 0x41.
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(units[i] & 0xFF);
  bytes[count] = 0;
  return bytes;
}

unsigned char* ramAllocStr(const char16_t* units, int32_t count) {
  return ramAllocStr(units, count < 0 ? 0u : static_cast<uint32_t>(count));
}

int ramResizeZ(void** block, size_t size) {
  // realloc keeps the old block when it fails, so *block stays unchanged and still valid when 1 is
  // returned.
  void* resized = std::realloc(*block, size != 0 ? size : 1);
  if (resized == nullptr) {
    ramAddMemoryError();
    return 1;
  }
  // The first four bytes carry the owner's header; the rest starts clean.
  if (size > 4) std::memset(static_cast<unsigned char*>(resized) + 4, 0, size - 4);
  *block = resized;
  return 0;
}

// Always reports 0; no block sizes are tracked.
size_t ramSize(const void*) { return 0; }
