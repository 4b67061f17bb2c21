// ZuMemoryTracing: trace text kept in one memory buffer.
#include "zu/trace/memory_tracing.h"

#include <cstdint>
#include <cstring>

#include "trace/trace_attributes.h"
#include "zu/mds/ram.h"

namespace {

constexpr uint32_t kDefaultCapacity = 1048576;

}  // namespace

ZuMemoryTracing::ZuMemoryTracing() { lock_.init(0, ZU_CS_NONRECURSIVE); }

ZuMemoryTracing::~ZuMemoryTracing() {
  ZuCriticalSectionHold hold(lock_);
  ramFreeC(buffer_);
  buffer_ = nullptr;
}

int ZuMemoryTracing::open(const char* attributes) {
  TraceAttributes keys(attributes);
  if (keys.parse() != 0) return 1;
  uint32_t capacity = kDefaultCapacity;
  if (keys.has(kTraceMemBuffSizeKey)) {
    uint32_t kilobytes = 0;
    if (keys.number(kTraceMemBuffSizeKey, &kilobytes) != 0) return 1;
    // Example: 64 gives 65,536 bytes.
    capacity = traceKilobytesToBytes(kilobytes);
  }
  // Made before the old buffer goes, so that a failure leaves a working
  // tracer rather than a capacity without a buffer.
  char* made = static_cast<char*>(ramAllocC(capacity));
  if (made == nullptr) return 1;
  // The lock is taken only to swap in the new buffer; parsing and allocation happen outside it.
  ZuCriticalSectionHold hold(lock_);
  ramFreeC(buffer_);
  buffer_ = made;
  capacity_ = capacity;
  used_ = 0;
  return 0;
}

int ZuMemoryTracing::write(const char* data, uint32_t length) {
  ZuCriticalSectionHold hold(lock_);
  // Until open succeeds there is no buffer, so writes are dropped but still report success.
  if (buffer_ == nullptr) return 0;
  // The sum is widened to 64 bits so it cannot wrap. A chunk that does not fit restarts the buffer
  // from the beginning and drops what it held. A chunk longer than the whole buffer keeps only its
  // last capacity_ bytes. Example: capacity 8, used 5, length 12 gives used 0, skips 4 bytes,
  // copies 8 and leaves used at 8.
  if (uint64_t{used_} + length > capacity_) {
    used_ = 0;
    if (length > capacity_) {
      data += length - capacity_;
      length = capacity_;
    }
  }
  if (length > 0) memcpy(buffer_ + used_, data, length);
  used_ += length;
  return 0;
}

int ZuMemoryTracing::close() { return 0; }

uint32_t ZuMemoryTracing::getCapacity() {
  ZuCriticalSectionHold hold(lock_);
  return capacity_;
}

uint32_t ZuMemoryTracing::getUsed() {
  ZuCriticalSectionHold hold(lock_);
  return used_;
}

const char* ZuMemoryTracing::getBuffer() {
  ZuCriticalSectionHold hold(lock_);
  return buffer_;
}

// The buffer and capacity stay as they are; only the fill position resets, so later writes
// overwrite the old text.
void ZuMemoryTracing::restart() {
  ZuCriticalSectionHold hold(lock_);
  used_ = 0;
}
