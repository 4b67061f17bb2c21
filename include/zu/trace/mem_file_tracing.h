// Trace text kept in memory and written to rotating trace files whenever
// the buffer fills, and on close. Safe for concurrent use: its own lock is
// held around every call into the two tracers it owns.
#ifndef ZU_TRACE_MEM_FILE_TRACING_H
#define ZU_TRACE_MEM_FILE_TRACING_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/thread_annotations.h"
#include "zu/mds/critical_section.h"
#include "zu/trace/file_tracing.h"
#include "zu/trace/memory_tracing.h"
#include "zu/trace/tracing.h"

class ZU_EXPORT ZuMemFileTracing : public ZuTracing {
 public:
  ZuMemFileTracing();
  ~ZuMemFileTracing() override;

  // Writes out and closes what was open, then opens a memory tracer and a
  // file tracer with the keys of both. When "ODBCTraceFlush" is given
  // (with any value) the files are flushed each time the buffer is
  // written out.
  int open(const char* attributes) override;
  // Text goes to the files only when a chunk does not fit in the buffer.
  int write(const char* data, uint32_t length) override;
  // Writes the buffer out and closes both tracers.
  int close() override;

 private:
  int flushAndClose() ZU_REQUIRES(lock_);

  ZuCriticalSection lock_;  // taken before either inner tracer's lock
  ZuMemoryTracing* memory_ ZU_GUARDED_BY(lock_) = nullptr;  // owned
  ZuFileTracing* file_ ZU_GUARDED_BY(lock_) = nullptr;      // owned
};

#endif
