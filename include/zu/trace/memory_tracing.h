// Trace text kept in one memory buffer: when a chunk does not fit behind
// the text already there, the count restarts at the buffer's beginning.
// Nothing writes the text out; a driver reads it with the accessors. Safe
// for concurrent use: every operation holds the tracer's lock.
#ifndef ZU_TRACE_MEMORY_TRACING_H
#define ZU_TRACE_MEMORY_TRACING_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/thread_annotations.h"
#include "zu/mds/critical_section.h"
#include "zu/trace/tracing.h"

class ZU_EXPORT ZuMemoryTracing : public ZuTracing {
 public:
  ZuMemoryTracing();
  ~ZuMemoryTracing() override;

  // Reads "ODBCTraceMemBuffSize" and makes a fresh, empty buffer. When the
  // size is refused or cannot be allocated the old buffer stays.
  int open(const char* attributes) override;
  // Keeps the chunk behind the counted text, or from the beginning when it
  // does not fit; of a chunk longer than the buffer only its end. Before
  // the first open the text is dropped.
  int write(const char* data, uint32_t length) override;
  // The text stays in the buffer until the next open or the destructor.
  int close() override;

  uint32_t getCapacity();
  // Bytes counted since the buffer last restarted.
  uint32_t getUsed();
  // The whole buffer (getCapacity bytes; text past getUsed is older), or
  // null before the first open. Valid until the next open or the
  // destructor; read it while no thread writes.
  const char* getBuffer();
  // Counts the buffer as empty again.
  void restart();

 private:
  ZuCriticalSection lock_;
  char* buffer_ ZU_GUARDED_BY(lock_) = nullptr;
  uint32_t capacity_ ZU_GUARDED_BY(lock_) = 0;
  uint32_t used_ ZU_GUARDED_BY(lock_) = 0;
};

#endif
