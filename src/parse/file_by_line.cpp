// ZuFileByLine: lines as views into a fixed buffer that slides over the file.
#include "zu/parse/file_by_line.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "parse/hooks.h"
#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"

namespace {

// A line that fills the buffer is cut this many bytes before its end, so
// the bytes of a character split by the cut reach the next call whole.
constexpr uint32_t kCarryOver = 4;
constexpr uint32_t kNameArea = 1024;

}  // namespace

ZuFileByLine::~ZuFileByLine() { closeFile(); }

int ZuFileByLine::openFile(const char* path, uint32_t bufferSize) {
  // The name first: it may be this reader's own path, which closing frees.
  // A name too long to copy was never one the reader held.
  size_t pathLength = path == nullptr ? 0 : std::strlen(path);
  char name[kNameArea];
  if (pathLength < kNameArea) std::memcpy(name, path == nullptr ? "" : path, pathLength + 1);
  closeFile();
  position_ = -1;
  held_ = 0;
  bufferOffset_ = readOffset_ = lineOffset_ = highestOffset_ = 0;
  rereadOffset_ = -1;
  complete_ = true;
  eof_ = false;
  keepLineBreak_ = true;
  decryption_ = 0;
  if (bufferSize < MinBufferSize) {
    addError(ZU_ERR_LINE_BUFFER_SMALL) << bufferSize << MinBufferSize;
    return 1;
  }
  if (pathLength >= kNameArea) {
    bosMapError(ENAMETOOLONG, path);
    return 1;
  }
  path_ = static_cast<char*>(std::malloc(pathLength + 1));
  buffer_ = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bufferSize) + 1));
  if (path_ == nullptr || buffer_ == nullptr) {
    ramAddMemoryError();
    closeFile();
    return 1;
  }
  std::memcpy(path_, name, pathLength + 1);
  size_ = bufferSize;
  buffer_[0] = 0;
  int descriptor = 0;
  if (bosFileOpen(name, 0, &descriptor) != 0 || descriptor == 0) {
    closeFile();
    return 1;
  }
  file_ = descriptor;
  return 0;
}

int ZuFileByLine::closeFile() {
  int result = 0;
  if (file_ != 0) {
    result = bosFileClose(file_) == 0 ? 0 : 1;
    file_ = 0;
  }
  std::free(path_);
  path_ = nullptr;
  std::free(buffer_);
  buffer_ = nullptr;
  size_ = held_ = 0;
  position_ = -1;
  line_.unInitialize();
  return result;
}

int32_t ZuFileByLine::findBreak() const {
  if (position_ < 0 || static_cast<uint32_t>(position_) >= held_) return -1;
  const void* hit = std::memchr(buffer_ + position_, '\n', held_ - static_cast<uint32_t>(position_));
  return hit == nullptr ? -1 : static_cast<int32_t>(static_cast<const unsigned char*>(hit) - buffer_);
}

// Fills the buffer: afresh from the re-read offset or the read offset when
// no position is known, else behind the unread rest moved to its start.
int ZuFileByLine::refill() {
  uint32_t rest = 0;
  if (position_ < 0) {
    if (rereadOffset_ >= 0) readOffset_ = rereadOffset_;
    rereadOffset_ = -1;
    bufferOffset_ = readOffset_;
  } else {
    rest = held_ - static_cast<uint32_t>(position_);
    std::memmove(buffer_, buffer_ + position_, rest);
    bufferOffset_ += position_;
  }
  uint32_t got = 0;
  errno = 0;
  bosFileRead(file_, readOffset_, buffer_ + rest, size_ - rest, &got);
  if (got == static_cast<uint32_t>(-1)) {
    bosMapError(errno != 0 ? errno : EIO, path_);
    position_ = -1;
    held_ = 0;
    return 1;
  }
  held_ = rest + got;
  readOffset_ += got;
  position_ = 0;
  buffer_[held_] = 0;
  return 0;
}

int ZuFileByLine::getNextLine(ZuSubString& line) {
  line.initialize(nullptr, 0, ZU_CP_ANSI);
  if (file_ == 0) {
    bosMapError(EBADF, path_);
    return 1;
  }
  int32_t lineBreak = -1;
  if (position_ >= 0) {
    if (rereadOffset_ >= 0) {
      if (rereadOffset_ >= bufferOffset_ && rereadOffset_ <= bufferOffset_ + held_) {
        position_ = static_cast<int32_t>(rereadOffset_ - bufferOffset_);
        rereadOffset_ = -1;
      } else {
        position_ = -1;
      }
    }
    lineBreak = findBreak();
  }
  if (lineBreak < 0) {
    if (refill() != 0) return 1;
    lineBreak = findBreak();
  }
  uint32_t start = static_cast<uint32_t>(position_);
  lineOffset_ = bufferOffset_ + start;
  uint32_t length = 0;
  if (lineBreak >= 0) {
    uint32_t end = static_cast<uint32_t>(lineBreak) + 1;
    length = keepLineBreak_ ? end - start : end - 1 - start;
    complete_ = true;
    eof_ = false;
    position_ = static_cast<int32_t>(end);
  } else if (held_ == size_ && start == 0) {
    length = size_ - kCarryOver;
    complete_ = false;
    eof_ = false;
    position_ = static_cast<int32_t>(length);
  } else {
    length = held_ - start;
    complete_ = true;
    eof_ = length == 0;
    position_ = static_cast<int32_t>(held_);
  }
  int64_t reached = bufferOffset_ + position_;
  if (reached > highestOffset_) highestOffset_ = reached;
  if (decryption_ != 0 && length != 0) {
    if (line_.initialize(buffer_ + start, length, ZU_CP_ANSI) != 0) return 1;
    if (zuLineScramble(line_.data, length, decryption_, true) != 0) return 1;
    line.initialize(line_.data, length, ZU_CP_ANSI);
    return 0;
  }
  line.initialize(buffer_ + start, length, ZU_CP_ANSI);
  return 0;
}

int ZuFileByLine::getNextNonBlankLine(ZuSubString& line) {
  for (;;) {
    if (getNextLine(line) != 0) return 1;
    if (eof_ && line.length == 0) return 0;
    for (uint32_t i = 0; i < line.length; ++i)
      if (!std::isspace(line.data[i])) return 0;
  }
}
