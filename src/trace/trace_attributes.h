// The tracing keys of one attribute string, read through the value parser.
// Internal to the tracers. One thread at a time; the string must outlive
// the reader.
#ifndef ZU_TRACE_TRACE_ATTRIBUTES_H
#define ZU_TRACE_TRACE_ATTRIBUTES_H

#include <cstdint>

#include "zu/core/sub_string.h"
#include "zu/parse/value_parser.h"

inline constexpr char kTraceModeKey[] = "ODBCTraceMode";
inline constexpr char kTraceFileKey[] = "TraceFile";
inline constexpr char kTraceMaxNumFilesKey[] = "ODBCTraceMaxNumFiles";
inline constexpr char kTraceMaxFileSizeKey[] = "ODBCTraceMaxFileSize";
inline constexpr char kTraceFlushKey[] = "ODBCTraceFlush";
inline constexpr char kTraceMemBuffSizeKey[] = "ODBCTraceMemBuffSize";

class TraceAttributes {
 public:
  explicit TraceAttributes(const char* attributes);
  TraceAttributes(const TraceAttributes&) = delete;
  TraceAttributes& operator=(const TraceAttributes&) = delete;

  // 0, or 1 with the parser's errors.
  int parse();
  bool has(const char* key) const;
  // The value as the parser gives it, or null when the key is absent.
  const ZuSubString* value(const char* key);
  // A present key's value as an unsigned 32-bit number: 0, or 1 with error
  // 2701/2702. An absent key leaves *number alone and gives 0.
  int number(const char* key, uint32_t* number);

 private:
  ZuSubString text_;
  ZuValueParser parser_;
};

// Sizes are given in units of 1,024 bytes; from 4,194,303 units on (past
// 32 bits) the limit is the largest 32-bit count.
uint32_t traceKilobytesToBytes(uint32_t kilobytes);

#endif
