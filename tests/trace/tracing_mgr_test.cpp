/*
 * Checks that ZuTracingMgr::getTracing picks the tracer class from the ODBCTraceMode attribute (0
 * file, 1 memory-then-file, 2 memory) and otherwise returns null with an error number in the
 * scoped error list. kindOf turns the returned pointer back into a Kind so each table case can
 * compare the class built.
 */
#include "zu/trace/tracing_mgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/test_support.h"
#include "zu/core/error_numbers.h"
#include "zu/trace/file_tracing.h"
#include "zu/trace/mem_file_tracing.h"
#include "zu/trace/memory_tracing.h"

namespace {

enum Kind { kNone, kFile, kMemFile, kMemory };

// The casts are tried in order and the first match decides, so an object matching several casts is
// reported as the earliest.
Kind kindOf(ZuTracing* tracer) {
  if (tracer == nullptr) return kNone;
  if (dynamic_cast<ZuFileTracing*>(tracer) != nullptr) return kFile;
  if (dynamic_cast<ZuMemFileTracing*>(tracer) != nullptr) return kMemFile;
  if (dynamic_cast<ZuMemoryTracing*>(tracer) != nullptr) return kMemory;
  return kNone;
}

TEST(TracingMgr, ChoosesTheKindFromTheTraceMode) {
  struct Case {
    const char* attributes;
    Kind kind;
    uint16_t error;  // 0: none
  };
  // Key names match without regard to case and spaces around keys and values are ignored; a
  // missing mode key counts as an error, not a default.
  const Case cases[] = {
      {"ODBCTraceMode=0;TraceFile=/tmp/t", kFile, 0},
      {"odbctracemode=1", kMemFile, 0},
      {"TraceFile=x; ODBCTraceMode = 2 ", kMemory, 0},
      {"ODBCTraceMode=3", kNone, ZU_ERR_TRACE_MODE},
      {"TraceFile=/tmp/t", kNone, ZU_ERR_TRACE_MODE},
      {"", kNone, ZU_ERR_TRACE_MODE},
      {"ODBCTraceMode=file", kNone, ZU_ERR_NUMBER_INVALID},
      {"ODBCTraceMode=99999999999", kNone, ZU_ERR_NUMBER_OVERFLOW},
      // The name inside another key or a value is not the key.
      {"MyODBCTraceMode=0", kNone, ZU_ERR_TRACE_MODE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    zutest::ErrorListScope errors;
    // The test owns and deletes whatever tracer is returned.
    std::unique_ptr<ZuTracing> tracer(ZuTracingMgr::getTracing(c.attributes));
    EXPECT_EQ(kindOf(tracer.get()), c.kind);
    EXPECT_EQ(errors.lastNumber(), c.error);
  }
}

TEST(TracingMgr, UnparsableAttributesGiveNoTracer) {
  zutest::ErrorListScope errors;
  // The empty key makes the whole string fail, even with a valid mode before it; only some nonzero
  // error number is required.
  EXPECT_EQ(ZuTracingMgr::getTracing("ODBCTraceMode=0;=;"), nullptr);
  EXPECT_NE(errors.lastNumber(), 0);
}

}  // namespace
