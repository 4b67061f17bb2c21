// ZuTmpFileSink: one block in memory, full blocks spilled to a temporary
// file that the sink creates, keeps and deletes.
#include <errno.h>

#include <algorithm>
#include <cstring>

#include "stream/spill_file.h"
#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"
#include "zu/stream/data_sink.h"

// A named file is the sink's own: it is reopened by name only after the
// checks of spillReopen.
int ZuTmpFileSink::openSpill() {
  // An open descriptor is reused as it is; a name without a descriptor means closeSpill ran, and
  // the file is reopened only if it is still the one created.
  if (file != 0) return 0;
  if (path[0] != 0) return spillReopen(path, SpillIdentity{device_, inode_}, &file);
  SpillIdentity identity;
  if (spillCreate(path, &file, &identity) != 0) return 1;
  device_ = identity.device;
  inode_ = identity.inode;
  return 0;
}

int ZuTmpFileSink::writeBlock(const void* bytes, uint32_t count) {
  if (openSpill() != 0) return 1;
  // spilled_ is the file offset of the next block; a zero count only makes sure the file exists.
  if (count != 0 && bosFileWrite(file, spilled_, bytes, count) != 0) return 1;
  spilled_ += count;
  return 0;
}

int ZuTmpFileSink::closeSpill() {
  int failed = bosFileClose(file);
  file = 0;
  return failed;
}

// The name is deleted only while it still names the created file; path is emptied either way.
void ZuTmpFileSink::freeMemory() {
  ramFreeC(buffer);
  buffer = nullptr;
  closeSpill();
  spillDelete(path, SpillIdentity{device_, inode_});
  path[0] = 0;
  spilled_ = 0;
}

int ZuTmpFileSink::init() {
  fill = 0;
  total = 0;
  spilled_ = 0;
  return 0;
}

int ZuTmpFileSink::reset() { return init(); }

// Whole blocks go straight from the caller when nothing is buffered; otherwise the buffer is
// topped up and written. E.g. blockSize 100, fill 30, length 250: 70 bytes complete the buffer,
// 100 go direct, 80 stay buffered.
int ZuTmpFileSink::writeData(const void* data, uint32_t length, int more) {
  if (blockSize == 0) return spillRefuseBlockSize("ZuTmpFileSink");
  if (buffer == nullptr) {
    buffer = static_cast<unsigned char*>(ramAllocC(blockSize));
    if (buffer == nullptr) return 1;
  }
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  total += length;
  // Strictly greater, so input that exactly fills the buffer stays in memory, and data of one
  // block or less never touches a file.
  while (length > blockSize - fill) {
    uint32_t room = blockSize - fill;
    if (fill == 0) {
      if (writeBlock(bytes, blockSize) != 0) return 1;
    } else {
      memcpy(buffer + fill, bytes, room);
      if (writeBlock(buffer, blockSize) != 0) return 1;
    }
    fill = 0;
    bytes += room;
    length -= room;
  }
  // At the end of input, with a file in use and nothing buffered, the tail goes straight from the
  // caller.
  if (file != 0 && more == 0 && fill == 0) {
    if (writeBlock(bytes, length) != 0) return 1;
    return closeSpill();
  }
  if (length != 0) memcpy(buffer + fill, bytes, length);
  fill += length;
  // Data that never spilled stays only in the buffer; closing keeps the file's name for a later
  // reopen.
  if (more == 0 && file != 0) {
    if (writeBlock(buffer, fill) != 0) return 1;
    fill = 0;
    return closeSpill();
  }
  return 0;
}

// Hands out the free part of the buffer for the caller to fill, writing the buffer out first when
// full; dataWritten then records how much was used.
int ZuTmpFileSink::getData(void** space, uint32_t* room, int* more) {
  *space = nullptr;
  *room = 0;
  *more = 0;
  if (blockSize == 0) return spillRefuseBlockSize("ZuTmpFileSink");
  if (buffer == nullptr) {
    buffer = static_cast<unsigned char*>(ramAllocC(blockSize));
    if (buffer == nullptr) return 1;
  } else if (fill >= blockSize) {
    if (writeBlock(buffer, fill) != 0) return 1;
    fill = 0;
  }
  *space = buffer + fill;
  *room = blockSize - fill;
  *more = 1;
  return 0;
}

int ZuTmpFileSink::dataWritten(uint32_t length, int more) {
  // min keeps room at 0 rather than wrapping when fill is at or above blockSize.
  uint32_t room = blockSize - std::min(fill, blockSize);
  if (length > room) {
    addError(ZU_ERR_SINK_OVERRUN) << length << room;
    return 1;
  }
  fill += length;
  total += length;
  if (more == 0 && file != 0) {
    if (writeBlock(buffer, fill) != 0) return 1;
    fill = 0;
    return closeSpill();
  }
  return 0;
}

// Lends the buffer, and the file when the data outgrew one block, to source; borrowed tells
// source->freeMemory not to free them.
int ZuTmpFileSink::getDataSource(ZuTmpFileSource* source) {
  if (total > blockSize) {
    // Bytes still buffered belong at the file's end, or the reader would
    // miss the tail of a fill that never said more = 0.
    if (fill != 0) {
      if (writeBlock(buffer, fill) != 0) return 1;
      fill = 0;
    }
    if (file != 0) {
      if (bosFileSeek(file, 0, 0) < 0) {
        bosMapError(errno, path);
        return 1;
      }
    } else if (openSpill() != 0) {
      return 1;
    }
  }
  source->freeMemory();
  source->buffer = buffer;
  source->blockSize = blockSize;
  source->total = total;
  source->file = total > blockSize ? file : 0;
  source->blocksOut = 0;
  source->position = 0;
  source->path[0] = 0;
  source->borrowed = 1;
  return 0;
}

// Empties the file but keeps its name and identity for reuse; the memory buffer is kept too.
int ZuTmpFileSink::prepareToCache() {
  int failed = 0;
  if (file != 0) {
    failed = bosFileTruncate(file, 0);
    if (closeSpill() != 0) failed = 1;
  } else if (path[0] != 0) {
    failed = spillTruncate(path, SpillIdentity{device_, inode_});
  }
  fill = 0;
  total = 0;
  spilled_ = 0;
  return failed;
}
