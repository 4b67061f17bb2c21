// Pieces of the INI rewrite shared by its files: the new contents being
// built, and putting them in place of the file. Internal to src/config.
#ifndef ZU_CONFIG_INI_REWRITE_H
#define ZU_CONFIG_INI_REWRITE_H

#include <cstddef>
#include <cstdint>

// Growable byte text; owns its heap block. One thread.
class ZuIniText {
 public:
  ZuIniText() = default;
  ~ZuIniText();
  ZuIniText(const ZuIniText&) = delete;
  ZuIniText& operator=(const ZuIniText&) = delete;

  // Each records out-of-memory once and makes every later append fail.
  bool append(const char* text, size_t count);
  bool append(const char* text);
  bool append(char c) { return append(&c, 1); }

  const char* data() const { return data_ != nullptr ? data_ : ""; }
  size_t length() const { return length_; }
  bool endsWith(char c) const { return length_ > 0 && data_[length_ - 1] == c; }
  bool failed() const { return failed_; }

 private:
  char* data_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
  bool failed_ = false;
};

// What the replacement needs to keep other readers' reload checks reliable.
struct ZuIniReplacement {
  const char* data;
  size_t length;
  // The file ends with a blank line that may be dropped instead of adding a
  // line end, when time and size would otherwise look unchanged.
  bool endsInBlankLine;
  uint32_t recordedTime;
  uint32_t recordedSize;
};

// Puts the new contents in place of the file at target, whose open
// read-write descriptor is held: written to a new file beside the resolved
// target, flushed and renamed over it, or, where no file can be made there,
// rewritten in place. 0, or 1 with the error recorded.
int zuIniReplaceFile(const char* target, int held, const ZuIniReplacement& replacement);

// The diagnostic dump of contents, with the values of secret keys shown as
// "****".
void zuIniPrintMasked(const char* contents);

#endif
