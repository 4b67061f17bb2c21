// A paged virtual file kept in a temporary-file space: 4,096-byte pages
// taken from the space as the file is written, in file order.
#ifndef ZU_STREAM_SHARED_FILE_H
#define ZU_STREAM_SHARED_FILE_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"
#include "zu/core/typed_arrays.h"
#include "zu/stream/tmp_file.h"

// Not locked: one thread at a time (the space itself locks its own use, so
// several files may share one space).
class ZU_EXPORT ZuSharedFile : public ZuObject {
 public:
  static constexpr uint32_t kPageSize = 4096;

  // The space is the caller's and must outlive the file.
  explicit ZuSharedFile(ZuTmpFile* space) : space_(space) {}
  // Gives every page back to the space.
  ~ZuSharedFile() override;
  ZuSharedFile(const ZuSharedFile&) = delete;
  ZuSharedFile& operator=(const ZuSharedFile&) = delete;

  // n bytes at offset; every byte must lie in a page written before. 0/1.
  int read(uint32_t offset, void* buffer, uint32_t n);
  // n bytes at offset, taking pages from the space up to the last one
  // needed. 0/1; a failure keeps the chunks already written.
  int write(uint32_t offset, const void* data, uint32_t n);
  // Every page back to the space; the file is empty.
  void truncate();

  uint32_t getPageCount() const { return pages_.getCount(); }
  // Where page i lives in the space. REQUIRES: i < getPageCount().
  uint32_t pagePosition(uint32_t i) const { return pages_.valueAt(i); }

 private:
  ZuTmpFile* space_;
  ZuArrayZUSIZE_T pages_;
};

#endif
