// ZuTmpFileSource: reads back data that lies in one block in memory or, when
// longer, in a spill file read one block at a time into that block.
#include <errno.h>

#include <algorithm>
#include <cstring>

#include "stream/spill_file.h"
#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/mds/ram.h"
#include "zu/stream/data_source.h"

// Block index of the data into the buffer, read at its own offset so that
// the file position left by a writer does not matter.
int ZuTmpFileSource::readBlock(uint32_t index) {
  uint64_t offset = uint64_t{index} * blockSize;
  uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(blockSize, total - offset));
  return spillRead(file, path[0] != 0 ? path : "", static_cast<int64_t>(offset), buffer, count);
}

void ZuTmpFileSource::dropOwnFile() {
  bosFileClose(file);
  file = 0;
  spillDelete(path, SpillIdentity{device_, inode_});
  path[0] = 0;
  spilled_ = 0;
}

void ZuTmpFileSource::freeMemory() {
  if (borrowed != 0) {
    buffer = nullptr;
    file = 0;
    borrowed = 0;
    return;
  }
  ramFreeC(buffer);
  buffer = nullptr;
  if (file != 0 || path[0] != 0) dropOwnFile();
}

int ZuTmpFileSource::init() {
  blocksOut = 0;
  position = 0;
  return 0;
}

int ZuTmpFileSource::reset() {
  init();
  if (file != 0 && bosFileSeek(file, 0, 0) < 0) {
    bosMapError(errno, path);
    return 1;
  }
  return 0;
}

int ZuTmpFileSource::prepareToCache() {
  freeMemory();
  return 0;
}

int ZuTmpFileSource::getData(const void** out, uint32_t* outLength, int* more) {
  *out = nullptr;
  *outLength = 0;
  *more = 0;
  uint64_t start = uint64_t{blocksOut} * blockSize;
  if (total == 0 || (blockSize != 0 && start >= total) || (blockSize == 0 && blocksOut != 0)) {
    return 0;
  }
  if (total <= blockSize) {
    ++blocksOut;
    *out = buffer;
    *outLength = total;
    return 0;
  }
  if (blockSize == 0) return spillRefuseBlockSize("ZuTmpFileSource");
  if (readBlock(blocksOut) != 0) return 1;
  ++blocksOut;
  uint64_t left = total - start;
  *out = buffer;
  *outLength = static_cast<uint32_t>(std::min<uint64_t>(left, blockSize));
  *more = left > blockSize ? 1 : 0;
  return 0;
}

int ZuTmpFileSource::getData(void* into, uint32_t capacity, uint32_t* got, int* more) {
  *got = 0;
  *more = 0;
  if (position >= total) return 0;
  uint32_t n = std::min(capacity, total - position);
  unsigned char* to = static_cast<unsigned char*>(into);
  if (total <= blockSize) {
    if (n != 0) memcpy(to, buffer + position, n);
  } else {
    if (blockSize == 0) return spillRefuseBlockSize("ZuTmpFileSource");
    // The buffer holds the block of the position, except at the start.
    if (position == 0 && n != 0 && readBlock(0) != 0) return 1;
    uint32_t copied = 0;
    while (copied < n) {
      uint32_t at = position + copied;
      uint32_t offset = at % blockSize;
      if (offset == 0 && at != 0 && readBlock(at / blockSize) != 0) {
        position = at;  // what was copied stays counted; the rest can be asked again
        *got = copied;
        return 1;
      }
      uint32_t piece = std::min(n - copied, blockSize - offset);
      memcpy(to + copied, buffer + offset, piece);
      copied += piece;
    }
  }
  position += n;
  *got = n;
  *more = position < total ? 1 : 0;
  return 0;
}

// Writes one block (from the buffer when bytes is the buffer) to the
// source's own spill file, creating it on first need.
int ZuTmpFileSource::spillBuffer(const unsigned char* bytes) {
  if (file == 0) {
    SpillIdentity identity;
    if (spillCreate(path, &file, &identity) != 0) return 1;
    device_ = identity.device;
    inode_ = identity.inode;
    spilled_ = 0;
  }
  if (bosFileWrite(file, spilled_, bytes, blockSize) != 0) return 1;
  spilled_ += blockSize;
  return 0;
}

int ZuTmpFileSource::append(const void* data, uint32_t count) {
  if (blockSize == 0) return spillRefuseBlockSize("ZuTmpFileSource");
  if (borrowed != 0) freeMemory();  // the sink's block is not ours to fill
  if (total == 0) {
    if (buffer == nullptr) {
      buffer = static_cast<unsigned char*>(ramAllocC(blockSize));
      if (buffer == nullptr) return 1;
    }
    position = 0;
  }
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  total += count;
  while (count > blockSize - position) {
    uint32_t room = blockSize - position;
    if (position == 0) {
      if (spillBuffer(bytes) != 0) return 1;
    } else {
      memcpy(buffer + position, bytes, room);
      if (spillBuffer(buffer) != 0) return 1;
    }
    position = 0;
    bytes += room;
    count -= room;
  }
  if (count != 0) memcpy(buffer + position, bytes, count);
  position += count;
  return 0;
}

int ZuTmpFileSource::done() {
  if (file != 0 && position != 0) {
    if (bosFileWrite(file, spilled_, buffer, position) != 0) return 1;
    spilled_ += position;
  }
  return reset();
}

int ZuTmpFileSource::resetForAppend() {
  if (borrowed != 0) {
    freeMemory();
  } else if (file != 0) {
    dropOwnFile();
  }
  total = 0;
  position = 0;
  blocksOut = 0;
  return 0;
}
