// ZuFileByLine: a text file read line by line through a fixed buffer, each
// line handed out as a view into that buffer, with one line of push-back
// and optional per-line descrambling. One thread at a time.
#ifndef ZU_PARSE_FILE_BY_LINE_H
#define ZU_PARSE_FILE_BY_LINE_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"
#include "zu/core/sub_string.h"
#include "zu/core/zu_string.h"

class ZU_EXPORT ZuFileByLine : public ZuObject {
 public:
  // The buffer must be larger than the 4 bytes that a cut line carries
  // over to the next call.
  static constexpr uint32_t MinBufferSize = 5;

  ZuFileByLine() = default;
  ~ZuFileByLine() override;
  ZuFileByLine(const ZuFileByLine&) = delete;
  ZuFileByLine& operator=(const ZuFileByLine&) = delete;

  // Opens path for reading with a buffer of bufferSize bytes; lines keep
  // their line feed and are plain until setDecryption. 0, or 1 with the
  // reason recorded (a buffer below MinBufferSize: error 7981).
  int openFile(const char* path, uint32_t bufferSize);
  // 0, or 1 when closing failed; the path and the buffer are freed either way.
  int closeFile();

  // The next line; at the end of the file an empty view with isEof set. The
  // view lives until the next call. 0, or 1 when reading or descrambling
  // failed (recorded).
  int getNextLine(ZuSubString& line);
  // Skips lines that hold only white space.
  int getNextNonBlankLine(ZuSubString& line);
  // The next getNextLine delivers the last line again.
  void ungetLine() { rereadOffset_ = lineOffset_; }
  // The next getNextLine reads from offset, the start of a line handed
  // out before.
  void restartAt(int64_t offset) { rereadOffset_ = offset; }

  // Scramble type of the lines after the header; 0 reads them as they are.
  void setDecryption(uint16_t type) { decryption_ = type; }
  uint16_t getDecryption() const { return decryption_; }
  void setKeepLineBreak(bool keep) { keepLineBreak_ = keep; }

  bool isOpen() const { return file_ != 0; }
  bool isEof() const { return eof_; }
  // False when the last line was cut because it did not fit the buffer.
  bool isComplete() const { return complete_; }
  // File offset of the last line handed out, and of the line after it.
  int64_t getLineOffset() const { return lineOffset_; }
  int64_t getNextLineOffset() const {
    if (rereadOffset_ >= 0) return rereadOffset_;
    return position_ < 0 ? readOffset_ : bufferOffset_ + position_;
  }
  int64_t getHighestOffset() const { return highestOffset_; }
  const char* getPath() const { return path_; }

 private:
  int refill();
  int32_t findBreak() const;

  int file_ = 0;
  char* path_ = nullptr;
  unsigned char* buffer_ = nullptr;
  uint32_t size_ = 0;
  uint32_t held_ = 0;
  int32_t position_ = -1;
  int64_t bufferOffset_ = 0;
  int64_t readOffset_ = 0;
  int64_t lineOffset_ = 0;
  int64_t rereadOffset_ = -1;
  int64_t highestOffset_ = 0;
  bool keepLineBreak_ = true;
  bool complete_ = true;
  bool eof_ = false;
  ZuString line_{ZU_CP_ANSI};
  uint16_t decryption_ = 0;
};

#endif
