// ZuSharedFile: file offsets map to pages of a temporary-file space.
#include "zu/stream/shared_file.h"

#include <algorithm>

#include "zu/core/error.h"
#include "zu/core/error_numbers.h"

namespace {

// Offsets are 32-bit, so a request may end exactly at 2^32 but not pass it.
constexpr uint64_t kAddressLimit = uint64_t{1} << 32;

// Summed in 64 bits, so offset 0xFFFFFFFF with n 2 is caught instead of wrapping to 1.
bool pastAddressSpace(uint32_t offset, uint32_t n) { return uint64_t{offset} + n > kAddressLimit; }

}  // namespace

ZuSharedFile::~ZuSharedFile() { truncate(); }

int ZuSharedFile::read(uint32_t offset, void* buffer, uint32_t n) {
  if (pastAddressSpace(offset, n) ||
      (n > 0 && (uint64_t{offset} + n - 1) / kPageSize >= pages_.getCount())) {
    addError(ZU_ERR_SHARED_FILE_PAST_END) << offset << n;
    return 1;
  }
  unsigned char* into = static_cast<unsigned char*>(buffer);
  while (n > 0) {
    const uint32_t inPage = offset % kPageSize;
    // Chunks stop at page ends because consecutive pages may lie anywhere in the space: with page
    // size P, offset P - 2 and n 5 read 2 bytes, then 3.
    const uint32_t chunk = std::min(n, kPageSize - inPage);
    if (space_->tmpRead(pages_.valueAt(offset / kPageSize) + inPage, into, chunk) != 0) return 1;
    into += chunk;
    offset += chunk;
    n -= chunk;
  }
  return 0;
}

int ZuSharedFile::write(uint32_t offset, const void* data, uint32_t n) {
  if (pastAddressSpace(offset, n)) {
    addError(ZU_ERR_TMP_ADDRESS_RANGE) << offset << n;
    return 1;
  }
  const unsigned char* from = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const uint32_t page = offset / kPageSize;
    // Every missing page up to this one is allocated, so the index has no gaps even when a write
    // starts past the end; a failed add gives back the space just found.
    while (pages_.getCount() <= page) {
      uint32_t position = 0;
      if (space_->tmpFindSpace(kPageSize, &position) != 0) return 1;
      if (pages_.add(position) != 0) {
        space_->tmpFreeSpace(position, kPageSize);
        return 1;
      }
    }
    const uint32_t inPage = offset % kPageSize;
    const uint32_t chunk = std::min(n, kPageSize - inPage);
    if (space_->tmpWrite(pages_.valueAt(page) + inPage, from, chunk) != 0) return 1;
    from += chunk;
    offset += chunk;
    n -= chunk;
  }
  return 0;
}

void ZuSharedFile::truncate() {
  // Pages go back to the space from the last one down, then the index is emptied.
  for (uint32_t i = pages_.getCount(); i > 0; --i) space_->tmpFreeSpace(pages_.valueAt(i - 1), kPageSize);
  pages_.deleteContents();
}
