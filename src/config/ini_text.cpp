// The growable text a rewrite builds the new file in, and the masked
// diagnostic dump of a file's contents.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/ini_rewrite.h"
#include "config/ini_support.h"
#include "zu/mds/ram.h"

ZuIniText::~ZuIniText() { std::free(data_); }

bool ZuIniText::append(const char* text, size_t count) {
  if (failed_) return false;
  if (count == 0) return true;
  if (length_ + count > capacity_) {
    size_t wanted = capacity_ < 256 ? 256 : capacity_;
    while (wanted < length_ + count) {
      if (wanted > SIZE_MAX / 2) {
        wanted = length_ + count;
        break;
      }
      wanted *= 2;
    }
    auto* grown = static_cast<char*>(std::realloc(data_, wanted));
    if (grown == nullptr) {
      ramAddMemoryError();
      failed_ = true;
      return false;
    }
    data_ = grown;
    capacity_ = wanted;
  }
  std::memcpy(data_ + length_, text, count);
  length_ += count;
  return true;
}

bool ZuIniText::append(const char* text) { return append(text, std::strlen(text)); }

void zuIniPrintMasked(const char* contents) {
  const char* p = contents;
  while (*p != '\0') {
    const char* lineEnd = std::strchr(p, '\n');
    size_t lineLength = lineEnd != nullptr ? static_cast<size_t>(lineEnd - p + 1) : std::strlen(p);
    // The key of an entry line: up to its first "=", blanks included; a
    // secret's value is replaced, its line end kept.
    const char* equals = static_cast<const char*>(std::memchr(p, '=', lineLength));
    bool masked = equals != nullptr && zuIniIsSecretKey(p, static_cast<size_t>(equals - p));
    if (masked) {
      std::fwrite(p, 1, static_cast<size_t>(equals - p + 1), stdout);
      std::fputs("****", stdout);
      const char* end = p + lineLength;
      const char* lineBreak = end;
      while (lineBreak > equals + 1 && (lineBreak[-1] == '\n' || lineBreak[-1] == '\r')) --lineBreak;
      std::fwrite(lineBreak, 1, static_cast<size_t>(end - lineBreak), stdout);
    } else {
      std::fwrite(p, 1, lineLength, stdout);
    }
    p += lineLength;
  }
}
