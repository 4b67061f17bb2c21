// ZuMemFileTracing: trace text in memory, written to rotating files when
// the buffer fills and on close.
#include "zu/trace/mem_file_tracing.h"

#include <cstdint>

#include "trace/trace_attributes.h"

namespace {

// The files are flushed each time the buffer goes out when the attributes
// name a flush mode at all.
constexpr uint32_t kFlushOnRequest = 1;

}  // namespace

ZuMemFileTracing::ZuMemFileTracing() { lock_.init(0, ZU_CS_NONRECURSIVE); }

ZuMemFileTracing::~ZuMemFileTracing() {
  ZuCriticalSectionHold hold(lock_);
  flushAndClose();
}

int ZuMemFileTracing::flushAndClose() {
  int result = 0;
  if (memory_ != nullptr && file_ != nullptr) {
    // Only this tracer, under its lock, reaches the memory tracer, so the
    // buffer cannot change between the two calls.
    if (file_->write(memory_->getBuffer(), memory_->getUsed()) != 0) result = 1;
    if (memory_->close() != 0) result = 1;
    if (file_->close() != 0) result = 1;
  }
  delete memory_;
  memory_ = nullptr;
  delete file_;
  file_ = nullptr;
  return result;
}

int ZuMemFileTracing::open(const char* attributes) {
  ZuCriticalSectionHold hold(lock_);
  if (flushAndClose() != 0) return 1;
  // The key is looked for as an attribute: its name inside another key or
  // inside a value does not count.
  TraceAttributes keys(attributes);
  if (keys.parse() != 0) return 1;
  bool flushKey = keys.has(kTraceFlushKey);
  memory_ = new ZuMemoryTracing;
  file_ = new ZuFileTracing;
  if (memory_ != nullptr && file_ != nullptr && memory_->open(attributes) == 0) {
    uint32_t flushMode = kFlushOnRequest;
    int opened = flushKey ? file_->openWith(attributes, &flushMode) : file_->open(attributes);
    if (opened == 0) return 0;
  }
  delete memory_;
  memory_ = nullptr;
  delete file_;
  file_ = nullptr;
  return 1;
}

int ZuMemFileTracing::write(const char* data, uint32_t length) {
  ZuCriticalSectionHold hold(lock_);
  if (memory_ == nullptr || file_ == nullptr) return 0;
  uint32_t capacity = memory_->getCapacity();
  if (uint64_t{memory_->getUsed()} + length > capacity) {
    int failed = file_->write(memory_->getBuffer(), memory_->getUsed());
    if (file_->flush() != 0) failed = 1;
    memory_->restart();
    if (failed != 0) return 1;
  }
  // A buffer of no bytes holds nothing: the whole chunk goes to the file
  // rather than in pieces of none.
  uint32_t piece = capacity > 0 ? capacity : length;
  while (length > capacity) {
    if (file_->write(data, piece) != 0 || file_->flush() != 0) return 1;
    data += piece;
    length -= piece;
  }
  return memory_->write(data, length);
}

int ZuMemFileTracing::close() {
  ZuCriticalSectionHold hold(lock_);
  return flushAndClose();
}
