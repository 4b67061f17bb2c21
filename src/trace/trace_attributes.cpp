// Reading the tracing keys of an attribute string.
#include "trace/trace_attributes.h"

#include <cstdint>

#include "zu/conv/number_text.h"

namespace {

// Handed to the value parser as the byte that separates one attribute from the next.
constexpr unsigned char kSeparator = ';';
constexpr uint32_t kMostKilobytes = 4194302;  // times 1,024 still fits 32 bits

}  // namespace

TraceAttributes::TraceAttributes(const char* attributes)
    : text_(attributes), parser_(text_, kSeparator, nullptr, 0) {}

int TraceAttributes::parse() { return parser_.initialize(); }

bool TraceAttributes::has(const char* key) const { return parser_.isAttributeValue(key) != 0; }

const ZuSubString* TraceAttributes::value(const char* key) { return parser_.getAttributeValue(key); }

int TraceAttributes::number(const char* key, uint32_t* number) {
  const ZuSubString* text = value(key);
  if (text == nullptr) return 0;
  return convert(reinterpret_cast<const char*>(text->data), text->length, number);
}

uint32_t traceKilobytesToBytes(uint32_t kilobytes) {
  // Out-of-range counts saturate instead of wrapping. Example: 4,194,302 gives 4,294,965,248,
  // while 4,194,303 or more gives UINT32_MAX.
  return kilobytes > kMostKilobytes ? UINT32_MAX : kilobytes * 1024u;
}
