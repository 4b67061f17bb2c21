// ZuTracingMgr: the tracer that the tracing attributes ask for.
#include "zu/trace/tracing_mgr.h"

#include <cstdint>

#include "trace/trace_attributes.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/trace/file_tracing.h"
#include "zu/trace/mem_file_tracing.h"
#include "zu/trace/memory_tracing.h"

namespace {

// The number held by the mode key picks the tracer type.
enum TraceMode : uint32_t { kFileMode = 0, kMemFileMode = 1, kMemoryMode = 2 };

}  // namespace

ZuTracing* ZuTracingMgr::getTracing(const char* attributes) {
  TraceAttributes keys(attributes);
  if (keys.parse() != 0) return nullptr;
  // A missing mode key records the same error as an unknown mode number.
  if (!keys.has(kTraceModeKey)) {
    addError(ZU_ERR_TRACE_MODE);
    return nullptr;
  }
  uint32_t mode = 0;
  // If the mode value does not convert, the result is null and the error is whatever number()
  // recorded, not the mode error.
  if (keys.number(kTraceModeKey, &mode) != 0) return nullptr;
  // A failed allocation yields null after recording out-of-memory.
  switch (mode) {
    // The tracer comes back unopened and owned by the caller. An unopened memory or memory-file
    // tracer drops writes and returns 0.
    case kFileMode:
      return new ZuFileTracing;
    case kMemFileMode:
      return new ZuMemFileTracing;
    case kMemoryMode:
      return new ZuMemoryTracing;
    default:
      addError(ZU_ERR_TRACE_MODE);
      return nullptr;
  }
}
