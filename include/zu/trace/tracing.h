// The tracer interface: where a driver (and a pipe's network log) writes its
// trace text. The kinds of tracer keep the text in rotating files, in memory,
// or in memory flushed to files; each says how it shares itself between
// threads. Results are 0 success, 1 failure with the reason in the calling
// thread's error list.
#ifndef ZU_TRACE_TRACING_H
#define ZU_TRACE_TRACING_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"

class ZU_EXPORT ZuTracing : public ZuObject {
 public:
  ZuTracing() = default;
  ~ZuTracing() override;
  ZuTracing(const ZuTracing&) = delete;
  ZuTracing& operator=(const ZuTracing&) = delete;

  // Reads the tracer's keys from an attribute string of key=value pairs
  // separated by ";" and prepares the tracer; may be called again.
  virtual int open(const char* attributes) = 0;
  // Stores length bytes as they are: no terminator, line break or heading
  // is added.
  virtual int write(const char* data, uint32_t length) = 0;
  // Ends tracing; the tracer may be opened again.
  virtual int close() = 0;
  // Where the kind keeps text back, asks for it to be written out.
  virtual int flush();
};

#endif
