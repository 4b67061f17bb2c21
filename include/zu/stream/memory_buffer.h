// A buffer for secrets (passwords): the text stays DES-enciphered while it
// is kept, is deciphered into a second buffer only when it is needed, and
// every byte is wiped before the memory goes back to the heap.
#ifndef ZU_STREAM_MEMORY_BUFFER_H
#define ZU_STREAM_MEMORY_BUFFER_H

#include "zu/base/export.h"

#include <cstddef>
#include <cstdint>

// Misuse (error 2809, SQLSTATE HY000) is told by the error's argument.
enum ZuMemoryBufferMisuse : int32_t {
  ZU_MEMBUF_NOT_ENCIPHERED = 1,   // set or init on a buffer (own or source) in clear mode
  ZU_MEMBUF_NO_DATA_TO_READ = 2,  // deciphering init: source has a size but no data
  ZU_MEMBUF_BAD_LENGTH = 3,       // set: a negative length other than ZU_MEMBUF_NTS
  ZU_MEMBUF_NO_DATA_TO_COPY = 4,  // copying init: source has a size but no data
};

// Not locked: one thread at a time. Not copyable; init copies on purpose.
class ZU_EXPORT ZuMemoryBuffer {
 public:
  enum Mode : uint8_t { ENCIPHERED = 1, CLEAR = 2 };
  static constexpr int64_t ZU_MEMBUF_NTS = -3;  // the text runs to its zero unit
  static constexpr uint32_t KEY_SIZE = 8;

  ZuMemoryBuffer() = default;
  ~ZuMemoryBuffer();
  ZuMemoryBuffer(const ZuMemoryBuffer&) = delete;
  ZuMemoryBuffer& operator=(const ZuMemoryBuffer&) = delete;

  // Keeps count units of text (ZU_MEMBUF_NTS: up to the zero unit; null
  // text: none), enciphered with the 8-byte key as both key and IV. Only
  // in enciphered mode. 0/1.
  int set(const char16_t* text, int64_t count, const unsigned char* key);
  // A copy of another enciphered buffer. 0/1.
  int init(const ZuMemoryBuffer& source);
  // The clear text of another enciphered buffer, zero-terminated; this
  // buffer is in clear mode afterwards. 0/1.
  int init(const ZuMemoryBuffer& source, const unsigned char* key);
  // An uninitialised clear buffer of n units for the caller to fill. 0/1.
  int len(uint64_t units);
  void setEmpty();

  // Clear mode: the text (count units, zero-terminated after init).
  const char16_t* text() const { return mode_ == CLEAR ? reinterpret_cast<const char16_t*>(data_) : nullptr; }
  char16_t* text() { return mode_ == CLEAR ? reinterpret_cast<char16_t*>(data_) : nullptr; }
  uint32_t getCount() const { return count_; }
  uint32_t getStoredSize() const { return storedSize_; }
  Mode getMode() const { return mode_; }
  bool hasData() const { return data_ != nullptr; }
  // Enciphered mode: the stored bytes (getStoredSize of them).
  const unsigned char* storedBytes() const { return mode_ == ENCIPHERED ? data_ : nullptr; }

 private:
  void release();
  int misuse(ZuMemoryBufferMisuse why);

  unsigned char* data_ = nullptr;
  uint32_t count_ = 0;
  uint32_t storedSize_ = 0;
  Mode mode_ = ENCIPHERED;
  std::size_t allocated_ = 0;  // bytes to wipe, whatever the mode
};

#endif
