// MemFile: equal-sized heap blocks filled in order.
#include "zu/stream/mem_file.h"

#include <algorithm>
#include <cstring>

#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"

MemFile::~MemFile() { clear(); }

// The new block becomes the current one with nothing in it. If the block array cannot grow, the
// block is freed so it does not leak.
int MemFile::addBlock() {
  void* block = ramAllocC(blockSize_);
  if (block == nullptr) return 1;
  if (blocks_.add(block) != 0) {
    ramFreeC(block);
    return 1;
  }
  index_ = blocks_.getCount() - 1;
  fill_ = 0;
  return 0;
}

int MemFile::append(const void* data, uint32_t n) {
  // A block of no bytes would never take the rest: refuse it here.
  if (blockSize_ == 0) {
    addError(ZU_ERR_MEMFILE_NO_BLOCK_SIZE);
    return 1;
  }
  // The total must fit in 32 bits. For example, a total of 0xFFFFFF00 plus 0x200 is refused before
  // any byte is copied.
  if (static_cast<uint64_t>(total_) + n > 0xFFFFFFFF) {
    addError(ZU_ERR_TMP_ADDRESS_RANGE) << total_ << n;
    return 1;
  }
  // The first block comes with the first append, empty or not, so that
  // block i always holds the bytes from i * blockSize.
  if (blocks_.getCount() == 0 && addBlock() != 0) return 1;
  const unsigned char* from = static_cast<const unsigned char*>(data);
  while (n > 0) {
    // A new block is added only when the current one is full, so every block before the last is
    // full.
    if (fill_ == blockSize_ && addBlock() != 0) return 1;
    uint32_t piece = std::min(n, blockSize_ - fill_);
    memcpy(static_cast<unsigned char*>(blocks_.blockAt(index_)) + fill_, from, piece);
    fill_ += piece;
    total_ += piece;
    from += piece;
    n -= piece;
  }
  return 0;
}

// Reading at or past the end copies nothing and still returns 0. The request is clipped to the
// data. For example, with a block size of 100, offset 250 starts in block 2 at byte 50.
int MemFile::read(uint32_t offset, void* buffer, uint32_t n) const {
  if (offset >= total_) return 0;
  uint32_t left = std::min(n, total_ - offset);
  unsigned char* into = static_cast<unsigned char*>(buffer);
  uint32_t block = offset / blockSize_;
  uint32_t inBlock = offset % blockSize_;
  while (left > 0) {
    uint32_t piece = std::min(left, blockSize_ - inBlock);
    memcpy(into, static_cast<const unsigned char*>(blocks_.blockAt(block)) + inBlock, piece);
    into += piece;
    left -= piece;
    ++block;
    inBlock = 0;
  }
  return 0;
}

// The pointer goes into the block itself. available stops at the end of that block or at the end
// of the data, whichever comes first.
int MemFile::tmpPointer(uint32_t offset, void** pointer, uint32_t* available, uint16_t /*forWrite*/) const {
  if (offset >= total_) {
    *pointer = nullptr;
    *available = 0;
    return 0;
  }
  uint32_t inBlock = offset % blockSize_;
  *pointer = static_cast<unsigned char*>(blocks_.blockAt(offset / blockSize_)) + inBlock;
  *available = std::min(total_ - offset, blockSize_ - inBlock);
  return 0;
}

void MemFile::clear() {
  // Frees blocks from the last to the first, removing each entry as it goes.
  for (uint32_t i = blocks_.getCount(); i > 0; --i) {
    ramFreeC(blocks_.blockAt(i - 1));
    blocks_.removeAtIndex(i - 1);
  }
  index_ = 0;
  fill_ = 0;
  total_ = 0;
}
