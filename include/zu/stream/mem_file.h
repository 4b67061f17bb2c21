// An append-only byte store in memory, made of equal-sized blocks and
// readable at any offset.
#ifndef ZU_STREAM_MEM_FILE_H
#define ZU_STREAM_MEM_FILE_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"
#include "zu/core/typed_arrays.h"

// One thread at a time.
class ZU_EXPORT MemFile : public ZuObject {
 public:
  explicit MemFile(uint32_t blockSize) : blockSize_(blockSize) {}
  ~MemFile() override;
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;

  int initialize() { return 0; }
  // 0/1. A failure keeps what was stored before it: the total counts only
  // bytes in place.
  int append(const void* data, uint32_t n);
  // Copies what there is of n bytes at offset (nothing past the total).
  // Always 0.
  int read(uint32_t offset, void* buffer, uint32_t n) const;
  // The byte at offset and the bytes up to its block's end or the total;
  // past the total null and 0. forWrite is not used. 0.
  int tmpPointer(uint32_t offset, void** pointer, uint32_t* available, uint16_t forWrite) const;
  void clear();

  uint32_t getTotal() const { return total_; }
  uint32_t getBlockCount() const { return blocks_.getCount(); }

 private:
  int addBlock();

  const uint32_t blockSize_;
  uint32_t index_ = 0;  // the current (last) block
  uint32_t fill_ = 0;   // bytes used in the current block
  uint32_t total_ = 0;
  ZuArrayPVoid blocks_;
};

#endif
