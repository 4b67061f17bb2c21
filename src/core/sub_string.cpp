#include "zu/core/sub_string.h"

#include <cstring>

#include "zu/core/str_routines.h"
#include "core/text_units.h"
#include "core/unit_conversion.h"

namespace {

unsigned char* bytesOf(const char* text) {
  return reinterpret_cast<unsigned char*>(const_cast<char*>(text));
}

uint32_t byteCount(const char* text) {
  return text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0;
}

}  // namespace

// ---- ZuSubString ----

ZuSubString::ZuSubString(const char* text) { initialize(bytesOf(text), byteCount(text)); }

ZuSubString::ZuSubString(const char* text, zuCPType cp) {
  initialize(bytesOf(text), byteCount(text), cp);
}

void ZuSubString::initialize(const unsigned char* text, uint32_t count) {
  initialize(text, count, ZU_CP_ANSI);
}

// A view never writes through data; the pointer is non-const because the
// owning strings derived from it do.
void ZuSubString::initialize(const unsigned char* text, uint32_t count, zuCPType cp) {
  data = const_cast<unsigned char*>(text);
  length = text != nullptr ? count : 0;
  initialLength = length;
  codePage = cp;
}

int ZuSubString::compare(const ZuObject* other) const {
  const auto* view = static_cast<const ZuSubString*>(other);
  static const unsigned char kEmpty[1] = {0};
  const unsigned char* a = data != nullptr ? data : kEmpty;
  const unsigned char* b = view->data != nullptr ? view->data : kEmpty;
  return static_cast<int16_t>(strCompareCi(a, length, b, view->length));
}

// ---- ZuSubStringW ----

int ZuSubStringW::compare(const ZuObject* other) const {
  const auto* view = static_cast<const ZuSubStringW*>(other);
  static const char16_t kEmpty[1] = {0};
  const char16_t* a = data != nullptr ? data : kEmpty;
  const char16_t* b = view->data != nullptr ? view->data : kEmpty;
  return static_cast<int16_t>(strCompareCi(a, length, b, view->length));
}

ZuSubStringW::ZuSubStringW(const char16_t* text) {
  initialize(text, text != nullptr ? zuUnitLength(text) : 0);
}

void ZuSubStringW::initialize(const char16_t* text, uint32_t count) {
  data = const_cast<char16_t*>(text);
  length = text != nullptr ? count : 0;
}

// ---- hashing ----

// ASCII letters upper-case the same in every locale, so a head of ASCII
// bytes is summed directly; beyond ASCII strUpper folds. A NUL inside the
// head does not stop the folding (strUpper stops at one): the comparisons
// fold past it, and keys they find equal must hash alike.
uint32_t ZuSubString::hash() const {
  uint32_t n = length < 5 ? length : 5;
  uint32_t sum = 0;
  uint32_t i = 0;
  for (; i < n && data[i] < 0x80; ++i) sum += zutext::asciiUpper(data[i]);
  if (i == n) return sum;
  unsigned char head[5];
  std::memcpy(head, data, n);
  for (uint32_t start = 0; start < n;) {
    uint32_t end = start;
    while (end < n && head[end] != 0) ++end;
    strUpper(head + start, end - start);
    start = end + 1;
  }
  sum = 0;
  for (i = 0; i < n; ++i) sum += head[i];
  return sum;
}

uint32_t ZuSubStringW::hash() const {
  uint32_t n = length < 6 ? length : 6;
  uint32_t sum = 0;
  uint32_t i = 0;
  for (; i < n && data[i] < 0x80; ++i) {
    sum += static_cast<uint32_t>(zutext::asciiUpper(static_cast<unsigned char>(data[i]))) << (3 * i);
  }
  if (i == n) return sum;
  char16_t head[6];
  std::memcpy(head, data, n * sizeof(char16_t));
  strUpper(head, n);
  sum = 0;
  for (i = 0; i < n; ++i) sum += static_cast<uint32_t>(head[i]) << (3 * i);
  return sum;
}
