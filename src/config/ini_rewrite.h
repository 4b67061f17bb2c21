// Pieces of the INI rewrite shared by its files: the new contents being
// built, and putting them in place of the file. Internal to src/config.
#ifndef ZU_CONFIG_INI_REWRITE_H
#define ZU_CONFIG_INI_REWRITE_H

#include <sys/types.h>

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
  // The stamp of the version being replaced, as loaded under the lock.
  uint32_t recordedTime;
  uint32_t recordedNanoseconds;
  uint32_t recordedSize;
  // The writer holds the file's lock, so a temporary file of the target's
  // that it finds was left by a writer that died.
  bool locked;
};

// A writer's hold on one file, taken with zuIniLockForRewrite and given up
// with zuIniUnlock.
struct ZuIniWriteLock {
  int held = 0;         // the file, read-write; 0 none
  int companion = -1;   // the lock file beside it, or -1 where none can be had
  bool locked = false;  // the file's own lock was granted
};

// Opens the file at path read-write and locks it against every other
// writer, in this process or another (the locks belong to the open files).
// Writers first queue on a lock file that stays beside the file
// (".<name>.zulock"): the file itself is replaced by every rewrite, and a
// writer that waited on a replaced file would go to the back of the queue
// each time. The file is locked too, for writers that can make no lock
// file; once that lock is granted, the path must still name the locked
// file, else a writer replaced it meanwhile and the new one is locked.
// 0, or 1 with the error recorded and nothing held.
int zuIniLockForRewrite(const char* path, ZuIniWriteLock* lock);
// Lets go of the file, then of the lock file.
void zuIniUnlock(ZuIniWriteLock* lock);

// Puts the new contents in place of the file at target, whose open
// read-write descriptor is held: written to a new file beside the resolved
// target, flushed and renamed over it, or, where no file can be made there,
// rewritten in place after the space has been reserved. 0, or 1 with the
// error recorded.
int zuIniReplaceFile(const char* target, int held, const ZuIniReplacement& replacement);

// Reserves storage for [offset, offset + length) of a file, with the
// contract of posix_fallocate (0 or an errno value). A seam: tests point it
// at a function that fails, to play a full disk.
extern int (*zuIniReserveSpace)(int descriptor, off_t offset, off_t length);

// The diagnostic dump of contents, with the values of secret keys shown as
// "****".
void zuIniPrintMasked(const char* contents);

#endif
