#include "bos/catalog_format.h"

#include <cstring>

#include "zu/core/str_routines.h"

namespace {

// Appends whole characters of text while they fit; false once one did not.
class Output {
 public:
  Output(char* out, uint32_t size) : out_(out), limit_(size - 1) {}

  bool put(const char* text, uint32_t length) {
    uint32_t at = 0;
    while (at < length) {
      uint32_t step = zuCharSize(zuU(text) + at, length - at, ZU_CP_ANSI);
      if (written_ + step > limit_) {
        full_ = true;
        return false;
      }
      std::memcpy(out_ + written_, text + at, step);
      written_ += step;
      at += step;
    }
    return true;
  }
  bool full() const { return full_; }
  uint32_t finish() {
    out_[written_] = 0;
    return written_;
  }

 private:
  char* out_;
  uint32_t limit_;
  uint32_t written_ = 0;
  bool full_ = false;
};

// At p a conversion "%s" or "%N$s" (p points after the "%"): its argument
// index (from 0) and length after the "%", or false.
bool parseConversion(const char* p, uint32_t* index, uint32_t* length, uint32_t* next) {
  if (p[0] == 's') {
    *index = (*next)++;
    *length = 1;
    return true;
  }
  uint32_t digits = 0;
  uint64_t position = 0;
  while (p[digits] >= '0' && p[digits] <= '9' && digits < 9) {
    position = position * 10 + static_cast<uint32_t>(p[digits] - '0');
    ++digits;
  }
  if (digits == 0 || position == 0 || p[digits] != '$' || p[digits + 1] != 's') return false;
  *index = static_cast<uint32_t>(position - 1);
  *length = digits + 2;
  return true;
}

}  // namespace

uint32_t zuFillCatalogFormat(char* out, uint32_t size, const char* format, const char* const* args,
                             uint32_t count) {
  Output output(out, size);
  uint32_t next = 0;
  const char* p = format != nullptr ? format : "";
  while (*p != 0 && !output.full()) {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr) {
      output.put(p, static_cast<uint32_t>(std::strlen(p)));
      break;
    }
    if (!output.put(p, static_cast<uint32_t>(percent - p))) break;
    if (percent[1] == '%') {
      output.put("%", 1);
      p = percent + 2;
      continue;
    }
    uint32_t index = 0;
    uint32_t length = 0;
    if (parseConversion(percent + 1, &index, &length, &next) && index < count) {
      const char* value = args[index] != nullptr ? args[index] : "";
      output.put(value, static_cast<uint32_t>(std::strlen(value)));
    } else {
      // Not a conversion this filler knows, or no argument for it: text.
      output.put(percent, 1 + length);
    }
    p = percent + 1 + length;
  }
  return output.finish();
}
