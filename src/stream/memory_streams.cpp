// Memory sources and sinks: one buffer, or a chain of equal-sized blocks.
#include <algorithm>
#include <cstring>

#include "stream/spill_file.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"
#include "zu/stream/data_sink.h"
#include "zu/stream/data_source.h"

// The shared empty source, returned by getEmptyDataSource and never deleted by dropSource.
ZuMemorySource AnEmptyDataSource(nullptr, 0, 0, 1);

ZuDataSource* getEmptyDataSource() { return &AnEmptyDataSource; }

// ---- ZuMemorySource ----

void ZuMemorySource::freeMemory() {
  // Only owned data is freed; a borrowed pointer stays as it is.
  if (ownsData == 0) return;
  ramFreeC(const_cast<unsigned char*>(data));
  data = nullptr;
}

int ZuMemorySource::init() {
  position = 0;
  return 0;
}

int ZuMemorySource::reset() { return init(); }

// Lends all the data at once, marked as the last, whatever the read position.
int ZuMemorySource::getData(const void** out, uint32_t* outLength, int* more) {
  *out = data;
  *outLength = length;
  *more = 0;
  return 0;
}

int ZuMemorySource::getData(void* buffer, uint32_t capacity, uint32_t* got, int* more) {
  // Copies from the read position. more is set only when more bytes were left than fit. For
  // example, length 10, position 4 and capacity 4 copy 4 bytes with more set.
  uint32_t left = position < length ? length - position : 0;
  uint32_t n = std::min(left, capacity);
  if (n != 0) memcpy(buffer, data + position, n);
  position += n;
  *got = n;
  *more = left > capacity ? 1 : 0;
  return 0;
}

// ---- block chains ----

namespace {

void freeBlocks(ZuArrayPVoid* blocks) {
  // Frees every block and empties the array.
  for (uint32_t i = blocks->getCount(); i > 0; --i) ramFreeC(blocks->blockAt(i - 1));
  blocks->count = 0;
}

// Makes block index the current one, reusing a block kept from an earlier
// fill before allocating a new one.
int enterBlock(ZuArrayPVoid* blocks, uint32_t index, uint32_t blockSize) {
  // Blocks kept from an earlier fill are reused; only an index past the end allocates.
  if (index < blocks->getCount()) return 0;
  void* block = ramAllocC(blockSize);
  if (block == nullptr) return 1;
  if (blocks->add(block) != 0) {
    ramFreeC(block);
    return 1;
  }
  return 0;
}

// Appends count bytes at (index, position), entering further blocks as the
// current one fills. A block is entered only when bytes are left for it.
int appendToBlocks(ZuArrayPVoid* blocks, uint32_t blockSize, uint32_t* index, uint32_t* position,
                   const unsigned char* bytes, uint32_t count) {
  // For example, with block size 8, position 6 and 10 bytes: 2 bytes fill the current block, the
  // next block is entered, and 8 bytes land at position 0, ending at 8. A full block is left
  // current until more bytes arrive.
  while (count > blockSize - *position) {
    uint32_t room = blockSize - *position;
    if (room != 0) {
      memcpy(static_cast<unsigned char*>(blocks->blockAt(*index)) + *position, bytes, room);
    }
    bytes += room;
    count -= room;
    if (enterBlock(blocks, *index + 1, blockSize) != 0) return 1;
    ++*index;
    *position = 0;
  }
  if (count != 0) memcpy(static_cast<unsigned char*>(blocks->blockAt(*index)) + *position, bytes, count);
  *position += count;
  return 0;
}

}  // namespace

// ---- ZuMultiMemorySource ----

void ZuMultiMemorySource::freeMemory() { freeBlocks(&blocks); }

// The blocks stay allocated. With total 0, the next append starts over in block 0.
int ZuMultiMemorySource::init() {
  blockIndex = 0;
  position = 0;
  total = 0;
  return 0;
}

int ZuMultiMemorySource::reset() { return init(); }

int ZuMultiMemorySource::prepareToCache() {
  freeMemory();
  return 0;
}

int ZuMultiMemorySource::append(const void* bytes, uint32_t count) {
  if (blockSize == 0) return spillRefuseBlockSize("ZuMultiMemorySource");
  if (total == 0) {
    if (enterBlock(&blocks, 0, blockSize) != 0) return 1;
    blockIndex = 0;
    position = 0;
  }
  total += count;
  return appendToBlocks(&blocks, blockSize, &blockIndex, &position,
                        static_cast<const unsigned char*>(bytes), count);
}

int ZuMultiMemorySource::getData(const void** out, uint32_t* outLength, int* more) {
  // Blocks kept from an earlier, longer value lie beyond the total and are
  // never handed out.
  uint64_t start = uint64_t{blockIndex} * blockSize;
  // Hands out one block per call. For example, with block size 8 and total 20, calls give 8
  // (more), 8 (more), 4 (last), and then null.
  if (blockSize == 0 || start >= total || blockIndex >= blocks.getCount()) {
    *out = nullptr;
    *outLength = 0;
    *more = 0;
    return 0;
  }
  uint64_t left = total - start;
  *out = blocks.blockAt(blockIndex++);
  *outLength = static_cast<uint32_t>(std::min<uint64_t>(left, blockSize));
  *more = left > blockSize ? 1 : 0;
  return 0;
}

int ZuMultiMemorySource::getData(void* buffer, uint32_t capacity, uint32_t* got, int* more) {
  *got = 0;
  *more = 0;
  if (position >= total) return 0;
  if (blockSize == 0) return spillRefuseBlockSize("ZuMultiMemorySource");
  // Copies across blocks from the absolute offset position, one piece per block.
  uint32_t n = std::min(capacity, total - position);
  unsigned char* into = static_cast<unsigned char*>(buffer);
  uint32_t copied = 0;
  while (copied < n) {
    uint32_t at = position + copied;
    uint32_t offset = at % blockSize;
    uint32_t piece = std::min(n - copied, blockSize - offset);
    memcpy(into + copied, static_cast<unsigned char*>(blocks.blockAt(at / blockSize)) + offset, piece);
    copied += piece;
  }
  position += n;
  *got = n;
  *more = position < total ? 1 : 0;
  return 0;
}

// ---- ZuMemorySink ----

void ZuMemorySink::freeMemory() {
  if (ownsBuffer == 0) return;
  ramFreeC(buffer);
  buffer = nullptr;
}

// Starts writing over the same buffer; the buffer itself is kept.
int ZuMemorySink::init() {
  written = 0;
  truncated = 0;
  return 0;
}

int ZuMemorySink::reset() { return init(); }

int ZuMemorySink::writeData(const void* data, uint32_t length, int /*more*/) {
  // Never grows: bytes beyond the capacity are dropped and truncation is flagged. For example,
  // capacity 10, written 8 and length 5 copy 2 bytes.
  uint32_t room = capacity - std::min(written, capacity);
  if (length > room) {
    length = room;
    truncated = 1;
  }
  if (length != 0) memcpy(buffer + written, data, length);
  written += length;
  return 0;
}

// Lends the whole buffer from its start on every call, marked as the last space.
int ZuMemorySink::getData(void** space, uint32_t* room, int* more) {
  *space = buffer;
  *room = capacity;
  *more = 0;
  return 0;
}

int ZuMemorySink::dataWritten(uint32_t length, int more) {
  // Nothing past the capacity was lent, so nothing past it is counted.
  written = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{written} + length, capacity));
  // truncated follows the writer's more flag: data was left that the space could not take.
  truncated = more;
  return 0;
}

// ---- ZuMultiMemorySink ----

void ZuMultiMemorySink::freeMemory() { freeBlocks(&blocks); }

int ZuMultiMemorySink::init() {
  blockIndex = 0;
  position = 0;
  return 0;
}

// Unlike init, this frees the blocks and clears the total.
int ZuMultiMemorySink::reset() {
  freeMemory();
  blockIndex = 0;
  position = 0;
  total = 0;
  return 0;
}

int ZuMultiMemorySink::prepareToCache() {
  freeMemory();
  return 0;
}

int ZuMultiMemorySink::writeData(const void* data, uint32_t length, int /*more*/) {
  if (blockSize == 0) return spillRefuseBlockSize("ZuMultiMemorySink");
  // With total 0, writing starts in block 0, reusing it if it is still allocated.
  if (total == 0) {
    // An empty sink fills from its first block: a block left by an earlier
    // write of nothing holds no data and must not stand before the data.
    if (enterBlock(&blocks, 0, blockSize) != 0) return 1;
    blockIndex = 0;
    position = 0;
  }
  total += length;
  return appendToBlocks(&blocks, blockSize, &blockIndex, &position,
                        static_cast<const unsigned char*>(data), length);
}

int ZuMultiMemorySink::getData(void** space, uint32_t* room, int* more) {
  *space = nullptr;
  *room = 0;
  *more = 0;
  if (blockSize == 0) return spillRefuseBlockSize("ZuMultiMemorySink");
  // Each call allocates a fresh block and adds it to the chain, so the sink can always lend more.
  void* block = ramAllocC(blockSize);
  if (block == nullptr) return 1;
  if (blocks.add(block) != 0) {
    ramFreeC(block);
    return 1;
  }
  *space = block;
  *room = blockSize;
  *more = 1;
  return 0;
}

int ZuMultiMemorySink::dataWritten(uint32_t length, int /*more*/) {
  // Only the total grows; blockIndex and position are left as they are.
  total += length;
  return 0;
}
