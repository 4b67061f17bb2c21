// Trace text in a rotation of numbered files (name01.log, name02.log, ...),
// each emptied when its turn comes again. Safe for concurrent use: every
// operation holds the tracer's lock.
#ifndef ZU_TRACE_FILE_TRACING_H
#define ZU_TRACE_FILE_TRACING_H

#include "zu/base/export.h"

#include <cstdint>
#include <cstdio>

#include "zu/base/thread_annotations.h"
#include "zu/mds/critical_section.h"
#include "zu/trace/tracing.h"

class ZU_EXPORT ZuFileTracing : public ZuTracing {
 public:
  ZuFileTracing();
  ~ZuFileTracing() override;

  // Reads "TraceFile", "ODBCTraceMaxNumFiles", "ODBCTraceMaxFileSize" and
  // "ODBCTraceFlush" and opens the first file, number 1. When the settings
  // are refused the tracer goes on as it was; when the first file cannot be
  // opened the tracer is closed.
  int open(const char* attributes) override;
  // A chunk that would take the file past its size limit goes whole into
  // the next file. When the next file could not be opened, each later
  // write tries it again and fails (1) until it opens. A closed tracer
  // drops the text and returns 0.
  int write(const char* data, uint32_t length) override;
  int close() override;
  // Flushes the stream when the flush mode is 1; otherwise nothing to do.
  int flush() override;

 private:
  friend class ZuMemFileTracing;

  // open, with the flush mode forced to *flushMode when that is given.
  int openWith(const char* attributes, const uint32_t* flushMode);
  int openNextFile() ZU_REQUIRES(lock_);
  int closeFile() ZU_REQUIRES(lock_);

  ZuCriticalSection lock_;
  char* fileName_ ZU_GUARDED_BY(lock_) = nullptr;       // heap; null when closed
  char* counterDigits_ ZU_GUARDED_BY(lock_) = nullptr;  // into fileName_
  uint32_t maxFiles_ ZU_GUARDED_BY(lock_) = 10;
  uint32_t maxFileSize_ ZU_GUARDED_BY(lock_) = 10485760;  // bytes
  uint32_t bytesWritten_ ZU_GUARDED_BY(lock_) = 0;        // to the current file
  uint32_t digitCount_ ZU_GUARDED_BY(lock_) = 2;
  uint32_t fileNumber_ ZU_GUARDED_BY(lock_) = 0;  // 1-based; 0 before the first
  FILE* file_ ZU_GUARDED_BY(lock_) = nullptr;
  int32_t flushMode_ ZU_GUARDED_BY(lock_) = 0;
};

#endif
