// Chooses the kind of tracer from the tracing attributes.
#ifndef ZU_TRACE_TRACING_MGR_H
#define ZU_TRACE_TRACING_MGR_H

#include "zu/base/export.h"

#include "zu/trace/tracing.h"

class ZU_EXPORT ZuTracingMgr {
 public:
  // "ODBCTraceMode" 0: a ZuFileTracing, 1: a ZuMemFileTracing, 2: a
  // ZuMemoryTracing; new and not yet opened, owned by the caller. Null
  // with the reason in the thread's error list.
  static ZuTracing* getTracing(const char* attributes);
};

#endif
