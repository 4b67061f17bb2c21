/*
 * Keeps an append-mostly byte stream in two memory buffers of blockSize_ bytes each, and spills
 * older bytes to a temporary file that is created on first need. File bytes run from 0 to
 * fileSize_. The other buffer holds the block before the current one, and the current buffer takes
 * appends. When the current buffer fills, flushOther writes the other buffer at the file's end and
 * swapBlocks makes it the new current one. Reads merge the file, a read cache kept equal to the
 * file, and a lent window whose changes are written back before another window is lent or the file
 * is cut. initialize or ready must supply the buffers before any append.
 */
#include "zu/net/blk_tmp_file.h"

#include <algorithm>
#include <cstring>

#include "stream/spill_file.h"
#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"
#include "zu/net/sock.h"

namespace {

// Size of the buffer whose address is given to spillCreate for the temporary file's path.
constexpr uint32_t kPathSize = 1025;
// The most bytes asked of the socket in one read, even when the current buffer has more room.
constexpr uint32_t kReceiveBudget = 0x8000;

void reverseBytes(unsigned char* bytes, uint32_t width) { std::reverse(bytes, bytes + width); }

// The part of [from, to) that a stretch [offset, offset + length) holds.
bool overlap(uint32_t offset, uint32_t length, uint32_t from, uint32_t to, uint32_t* start,
             uint32_t* end) {
  *start = std::max(offset, from);
  *end = std::min(offset + length, to);
  // Empty or disjoint ranges give false. For example, offset 10 and length 5 against [12, 20) give
  // [12, 15).
  return *start < *end;
}

}  // namespace

BlkTmpFile::BlkTmpFile(uint32_t blockSize) : blockSize_(blockSize) {}

// clearAndClose deletes the spill file first, and then the four buffers are freed.
BlkTmpFile::~BlkTmpFile() {
  clearAndClose();
  ramFreeC(window_.data);
  ramFreeC(cache_.data);
  ramFreeC(blocks_[0].data);
  ramFreeC(blocks_[1].data);
}

// A nonzero bigEndianNative sets swap_, so the multi-byte appends and readInt16/32/64 reverse byte
// order. Buffers from an earlier call are freed and replaced, and 1 is returned if an allocation
// fails.
int BlkTmpFile::initialize(uint16_t bigEndianNative) {
  bigEndianNative_ = bigEndianNative;
  swap_ = bigEndianNative != 0 ? 1 : 0;
  current_ = 0;
  // A block of 0 bytes could never hold an append; the stream would spin.
  if (blockSize_ == 0) return spillRefuseBlockSize("BlkTmpFile");
  for (Block& block : blocks_) {
    ramFreeC(block.data);
    block.data = static_cast<unsigned char*>(ramAllocC(blockSize_));
    if (block.data == nullptr) return 1;
  }
  return 0;
}

// Storage for a stream used without initialize, with the default byte order.
int BlkTmpFile::ready() {
  // Both buffers present means initialize has already run.
  if (blocks_[0].data != nullptr && blocks_[1].data != nullptr) return 0;
  return initialize(bigEndianNative_);
}

// The spill file stays open and is cut to zero, so the next flush reuses it.
void BlkTmpFile::clear() {
  for (Block& block : blocks_) block.used = block.base = 0;
  current_ = 0;
  length_ = cursor_ = 0;
  window_.length = window_.offset = 0;
  windowMode_ = 0;
  cache_.length = cache_.offset = 0;
  if (handle_ != 0 && fileSize_ != 0) {
    bosFileSize(handle_, 0);
    fileSize_ = 0;
  }
}

// The file is deleted by path, together with the device and inode recorded when it was created.
void BlkTmpFile::clearAndClose() {
  clear();
  if (handle_ != 0) {
    bosFileClose(handle_);
    handle_ = 0;
  }
  if (path_ != nullptr) {
    SpillIdentity identity;
    identity.device = device_;
    identity.inode = inode_;
    spillDelete(path_, identity);
    ramFreeC(path_);
    path_ = nullptr;
  }
  fileSize_ = 0;
}

// Creates the spill file on first need; while a handle is open, the call returns at once. On
// failure the path is freed, so the next call starts over.
int BlkTmpFile::openFile() {
  if (handle_ != 0) return 0;
  if (path_ == nullptr) {
    path_ = static_cast<char*>(ramAllocC(kPathSize));
    if (path_ == nullptr) return 1;
  }
  path_[0] = 0;
  SpillIdentity identity;
  if (spillCreate(path_, &handle_, &identity) != 0) {
    handle_ = 0;
    ramFreeC(path_);
    path_ = nullptr;
    return 1;
  }
  device_ = identity.device;
  inode_ = identity.inode;
  return 0;
}

// The other buffer's bytes to the file's end; the other buffer is empty after.
int BlkTmpFile::flushOther() {
  // The other buffer holds the block before the current one, so writing it at fileSize_ keeps the
  // file in stream order.
  Block& other = blocks_[1 - current_];
  if (openFile() != 0) return 1;
  if (other.used != 0) {
    if (fileWrite(fileSize_, other.data, other.used) != 0) return 1;
    fileSize_ += other.used;
    other.used = 0;
  }
  return 0;
}

void BlkTmpFile::swapBlocks() {
  // The new current block starts one full block after the old one; append and appendFromWire call
  // this only once the current buffer is full.
  uint32_t next = blocks_[current_].base + blockSize_;
  current_ = 1 - current_;
  blocks_[current_].base = next;
  blocks_[current_].used = 0;
}

int BlkTmpFile::fileRead(uint32_t offset, void* out, uint32_t count) {
  if (count == 0) return 0;
  return spillRead(handle_, path_, offset, out, count);
}

// Writes to the file and keeps the read cache equal to the file.
int BlkTmpFile::fileWrite(uint32_t offset, const void* data, uint32_t count) {
  if (count == 0) return 0;
  if (bosFileWrite(handle_, offset, data, count) != 0) return 1;
  uint32_t start = 0;
  uint32_t end = 0;
  // Only the part of the write that falls inside the cached range is copied. For example, a cache
  // at [4096, 8192) and a write at [8000, 8200) update cache bytes 3904 to 4095.
  if (cache_.data != nullptr &&
      overlap(cache_.offset, cache_.length, offset, offset + count, &start, &end)) {
    std::memcpy(cache_.data + (start - cache_.offset),
                static_cast<const unsigned char*>(data) + (start - offset), end - start);
  }
  return 0;
}

int BlkTmpFile::loadCache(uint32_t offset, uint32_t count) {
  if (cache_.data == nullptr) {
    cache_.data = static_cast<unsigned char*>(ramAllocC(blockSize_));
    if (cache_.data == nullptr) return 1;
  }
  // Set first so that a failed read leaves no cache claiming the new range.
  cache_.length = 0;
  if (fileRead(offset, cache_.data, count) != 0) return 1;
  cache_.offset = offset;
  cache_.length = count;
  return 0;
}

// The window's changes back to the file (and the read cache).
int BlkTmpFile::writeBackWindow() {
  // Only a window lent for writing (mode 1) can hold changes.
  if (window_.length == 0 || windowMode_ != 1) return 0;
  return fileWrite(window_.offset, window_.data, window_.length);
}

// After the file shrank, copies of bytes no longer in it are dropped, so
// that bytes written there later are never shadowed by old ones.
void BlkTmpFile::clipCopies() {
  // For example, with fileSize_ 5000, a cache of 4096 bytes at 4096 keeps 904 bytes, and a window
  // at 6000 is emptied.
  for (Copy* copy : {&window_, &cache_}) {
    if (copy->offset >= fileSize_) {
      copy->length = 0;
    } else if (copy->length > fileSize_ - copy->offset) {
      copy->length = fileSize_ - copy->offset;
    }
  }
}

// File bytes [offset, offset + count): from the read cache (always equal to
// the file) or the file, then what a writable window changed on top.
int BlkTmpFile::readFilePart(uint32_t offset, unsigned char* out, uint32_t count) {
  uint32_t position = offset;
  const uint32_t end = offset + count;
  while (position < end) {
    uint32_t start = 0;
    uint32_t stop = 0;
    // The cache is used only when it covers position itself; otherwise the gap at position is
    // loaded or read.
    if (cache_.length != 0 && overlap(cache_.offset, cache_.length, position, end, &start, &stop) &&
        start == position) {
      std::memcpy(out + (position - offset), cache_.data + (position - cache_.offset), stop - start);
      position = stop;
      continue;
    }
    uint32_t wanted = end - position;
    // A remainder larger than one block bypasses the cache and is read straight into the output.
    if (wanted > blockSize_) {
      if (fileRead(position, out + (position - offset), wanted) != 0) return 1;
      break;
    }
    // Loads up to one block at position; the next pass then finds those bytes in the cache.
    if (loadCache(position, std::min(blockSize_, fileSize_ - position)) != 0) return 1;
  }
  uint32_t start = 0;
  uint32_t stop = 0;
  // Window bytes go on last, since a writable window may differ from the file until it is written
  // back.
  if (windowMode_ == 1 && window_.length != 0 &&
      overlap(window_.offset, window_.length, offset, end, &start, &stop)) {
    std::memcpy(out + (start - offset), window_.data + (start - window_.offset), stop - start);
  }
  return 0;
}

int BlkTmpFile::append(const void* data, uint32_t count) {
  if (ready() != 0) return 1;
  const auto* bytes = static_cast<const unsigned char*>(data);
  const uint32_t total = count;
  // Each pass fills the current buffer to blockSize_, flushes the other buffer to the file and
  // swaps. For example, with blockSize_ 4096, used 4000 and count 300, the pass copies 96 bytes
  // and swaps, and the remaining 204 bytes go into the new buffer.
  while (blocks_[current_].used + count > blockSize_) {
    if (flushOther() != 0) return 1;
    Block& block = blocks_[current_];
    uint32_t part = blockSize_ - block.used;
    std::memcpy(block.data + block.used, bytes, part);
    block.used += part;
    length_ += part;
    bytes += part;
    count -= part;
    swapBlocks();
  }
  Block& block = blocks_[current_];
  if (count != 0) std::memcpy(block.data + block.used, bytes, count);
  block.used += count;
  length_ += count;
  // The cursor moves by the whole count, once, after all passes.
  cursor_ += total;
  return 0;
}

int BlkTmpFile::appendInt(const void* value, uint32_t width) {
  unsigned char bytes[8];
  // width is 2, 4 or 8 from the callers here, which fits the 8-byte area.
  std::memcpy(bytes, value, width);
  if (swap_ != 0) reverseBytes(bytes, width);
  return append(bytes, width);
}

int BlkTmpFile::appendInt8(uint8_t value) { return append(&value, 1); }
int BlkTmpFile::appendInt16(uint16_t value) { return appendInt(&value, 2); }
int BlkTmpFile::appendInt32(uint32_t value) { return appendInt(&value, 4); }
int BlkTmpFile::appendInt64(uint64_t value) { return appendInt(&value, 8); }

int BlkTmpFile::readInt(void* out, uint32_t width, bool reverse) {
  unsigned char bytes[8];
  // The cursor advances by width even when the read fails.
  int result = read(cursor_, bytes, width);
  cursor_ += width;
  if (result != 0) return result;
  if (reverse) reverseBytes(bytes, width);
  std::memcpy(out, bytes, width);
  return 0;
}

int BlkTmpFile::readInt16(void* out) { return readInt(out, 2, swap_ != 0); }
int BlkTmpFile::readInt32(void* out) { return readInt(out, 4, swap_ != 0); }
int BlkTmpFile::readInt64(void* out) { return readInt(out, 8, swap_ != 0); }
// The big-endian readers reverse bytes only on a little-endian native order (bigEndianNative_ 0),
// so stored big-endian bytes become native.
int BlkTmpFile::readBEInt16(void* out) { return readInt(out, 2, bigEndianNative_ == 0); }
int BlkTmpFile::readBEInt32(void* out) { return readInt(out, 4, bigEndianNative_ == 0); }
int BlkTmpFile::readBEInt64(void* out) { return readInt(out, 8, bigEndianNative_ == 0); }

int BlkTmpFile::read(uint32_t offset, void* out, uint32_t count) {
  // The range must lie wholly within length_; the check is written so that offset + count cannot
  // wrap.
  if (offset > length_ || count > length_ - offset) return 1;
  auto* bytes = static_cast<unsigned char*>(out);
  uint32_t position = offset;
  const uint32_t end = offset + count;
  // The file part comes first, then the other buffer, then the current one, since each holds later
  // bytes than the one before.
  if (position < fileSize_) {
    uint32_t part = std::min(end, fileSize_) - position;
    if (readFilePart(position, bytes, part) != 0) return 1;
    position += part;
  }
  for (uint32_t index : {1 - current_, current_}) {
    const Block& block = blocks_[index];
    uint32_t start = 0;
    uint32_t stop = 0;
    if (block.used != 0 && overlap(block.base, block.used, position, end, &start, &stop)) {
      std::memcpy(bytes + (start - offset), block.data + (start - block.base), stop - start);
      position = stop;
    }
  }
  return position == end ? 0 : 1;
}

int BlkTmpFile::write(uint32_t offset, const void* data, uint32_t count) {
  if (offset > length_) return 1;
  // A write at the end is an append; a write beyond the end is refused.
  if (offset == length_) return append(data, count);
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint32_t position = offset;
  uint32_t remaining = count;
  if (position < fileSize_) {
    uint32_t part = std::min(remaining, fileSize_ - position);
    if (fileWrite(position, bytes, part) != 0) return 1;
    // A window lent earlier shows the new bytes too, and a writable one
    // will not put the old ones back.
    uint32_t start = 0;
    uint32_t stop = 0;
    if (window_.length != 0 &&
        overlap(window_.offset, window_.length, position, position + part, &start, &stop)) {
      std::memcpy(window_.data + (start - window_.offset), bytes + (start - position), stop - start);
    }
    position += part;
    bytes += part;
    remaining -= part;
  }
  // Next come bytes held in the other buffer, which lie before the current block.
  Block& other = blocks_[1 - current_];
  if (remaining != 0 && other.used != 0 && position >= other.base &&
      position < other.base + other.used) {
    uint32_t part = std::min(remaining, other.base + other.used - position);
    std::memcpy(other.data + (position - other.base), bytes, part);
    position += part;
    bytes += part;
    remaining -= part;
  }
  if (remaining == 0) return 0;
  Block& block = blocks_[current_];
  if (position < block.base) return 0;
  uint32_t index = position - block.base;
  // The write fits in the current buffer; length_ grows only by what passes the old used end.
  if (index + remaining <= blockSize_) {
    std::memcpy(block.data + index, bytes, remaining);
    if (index + remaining > block.used) {
      length_ += index + remaining - block.used;
      block.used = index + remaining;
    }
    return 0;
  }
  // Overwrites what the current buffer already holds from index, and then appends the rest, which
  // may swap buffers.
  uint32_t part = block.used - index;
  std::memcpy(block.data + index, bytes, part);
  return append(bytes + part, remaining - part);
}

// Lends a pointer to the bytes at offset and tells how many follow. File bytes come through the
// window, filled with up to one block; memory bytes are pointed at inside a buffer. A previous
// writable window is written back first. With forWrite 1, this window's changes are written back
// later. An offset held nowhere gives a null pointer and 0 available, with a 0 return.
int BlkTmpFile::tmpPointer(uint32_t offset, void** pointer, uint32_t* available, uint16_t forWrite) {
  *pointer = nullptr;
  *available = 0;
  if (writeBackWindow() != 0) return 1;
  windowMode_ = forWrite;
  if (offset < fileSize_) {
    if (window_.data == nullptr) {
      window_.data = static_cast<unsigned char*>(ramAllocC(blockSize_));
      if (window_.data == nullptr) return 1;
    }
    uint32_t count = std::min(blockSize_, fileSize_ - offset);
    window_.length = 0;
    if (fileRead(offset, window_.data, count) != 0) return 1;
    window_.offset = offset;
    window_.length = count;
    *pointer = window_.data;
    *available = count;
    return 0;
  }
  window_.length = window_.offset = 0;
  for (uint32_t index : {1 - current_, current_}) {
    Block& block = blocks_[index];
    if (block.data != nullptr && offset >= block.base && offset - block.base < block.used) {
      *pointer = block.data + (offset - block.base);
      *available = block.used - (offset - block.base);
      return 0;
    }
  }
  return 0;
}

int BlkTmpFile::copy(uint32_t offset, BlkTmpFile* from, uint32_t count) {
  while (count != 0) {
    void* piece = nullptr;
    uint32_t available = 0;
    if (from->tmpPointer(offset, &piece, &available, 0) != 0) return 1;
    // Nothing lent at offset means the source holds fewer bytes than were asked.
    if (available == 0) return 1;
    uint32_t part = std::min(available, count);
    if (append(piece, part) != 0) return 1;
    offset += part;
    count -= part;
  }
  return 0;
}

int BlkTmpFile::truncate(uint32_t newLength) {
  // A length at or beyond the current one is accepted unchanged; nothing grows here.
  if (newLength >= length_) return 0;
  Block& block = blocks_[current_];
  Block& other = blocks_[1 - current_];
  // The cut falls in the current buffer, so the buffer is only shortened.
  if (newLength >= block.base) {
    block.used = newLength - block.base;
  } else if (other.used != 0 && newLength >= other.base) {
    other.used = newLength - other.base;
    block.used = 0;
    current_ = 1 - current_;
  } else {
    // A writable window's changes reach the file before its bytes are read
    // back or dropped.
    if (writeBackWindow() != 0) return 1;
    // The bytes come back into the other buffer, whose contents are cut
    // anyway, so that a failed read leaves the stream as it was.
    uint32_t kept = newLength - newLength % blockSize_;
    if (readFilePart(kept, other.data, newLength - kept) != 0) return 1;
    other.base = kept;
    other.used = newLength - kept;
    block.used = 0;
    current_ = 1 - current_;
    // The file on disk is not shortened; fileSize_ alone marks its end, and later flushes write
    // from there.
    fileSize_ = kept;
    clipCopies();
  }
  length_ = newLength;
  cursor_ = newLength;
  return 0;
}

// Reads count bytes from the socket straight into the current buffer, swapping buffers as they
// fill, and retries reads that time out. When ended is given, no data or a lost connection ends
// the read early: it returns 0, sets *ended, and advances the cursor by what was received.
int BlkTmpFile::appendFromWire(ZuSock* socket, uint32_t count, int, int peek, int* ended) {
  if (ended != nullptr) *ended = 0;
  if (ready() != 0) return 1;
  socket_ = socket;
  uint32_t received = 0;
  while (received < count) {
    if (blocks_[current_].used == blockSize_) {
      if (flushOther() != 0) return 1;
      swapBlocks();
    }
    Block& block = blocks_[current_];
    // At most kReceiveBudget bytes are asked for per read, even when the buffer has more free
    // space.
    uint32_t room = std::min(blockSize_ - block.used, kReceiveBudget);
    uint32_t got = 0;
    ZuNetStatus status;
    do {
      got = 0;
      status = socket->readPipe(block.data + block.used, room, &got, peek);
    } while (status == ZU_NET_TIMEOUT);
    if (status != ZU_NET_OK) {
      cursor_ += received;
      if ((status == ZU_NET_NO_DATA || status == ZU_NET_LOST) && ended != nullptr) {
        *ended = 1;
        return 0;
      }
      return 1;
    }
    // Clamped so that a count above room cannot push used past blockSize_.
    got = std::min(got, room);
    block.used += got;
    length_ += got;
    received += got;
  }
  cursor_ += received;
  return 0;
}

int BlkTmpFile::writeToWire(uint32_t offset, ZuSock* socket, uint32_t count, int) {
  if (offset > length_ || count > length_ - offset) {
    addError(ZU_ERR_NET_LIBRARY) << " writeToWire underflow";
    return 1;
  }
  uint32_t position = offset;
  const uint32_t end = offset + count;
  // File bytes are sent from the cache, so a writable window's changes must reach the file first.
  if (position < fileSize_ && writeBackWindow() != 0) return 1;
  while (position < end && position < fileSize_) {
    if (cache_.length == 0 || position < cache_.offset ||
        position >= cache_.offset + cache_.length) {
      if (loadCache(position, std::min(blockSize_, fileSize_ - position)) != 0) return 1;
    }
    uint32_t part = std::min(end, cache_.offset + cache_.length) - position;
    if (socket->writePipe(cache_.data + (position - cache_.offset), part, 0) != ZU_NET_OK) return 1;
    position += part;
  }
  // Memory bytes follow in stream order, the other buffer before the current one.
  for (uint32_t index : {1 - current_, current_}) {
    const Block& block = blocks_[index];
    uint32_t start = 0;
    uint32_t stop = 0;
    if (block.used != 0 && overlap(block.base, block.used, position, end, &start, &stop)) {
      if (socket->writePipe(block.data + (start - block.base), stop - start, 0) != ZU_NET_OK) {
        return 1;
      }
      position = stop;
    }
  }
  return 0;
}
