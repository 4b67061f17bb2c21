// ZuTmpFile: paged scratch storage over a two-way set-associative cache,
// spilled to a private temporary file; and its free-space records.
#include "zu/stream/tmp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bos/file_internal.h"
#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"

namespace {

// Page numbers stop well below this (2^32 / 2,048), so it marks an empty
// frame: a fresh table or a failed read must not pass for page 0.
constexpr uint32_t kNoPage = 0xFFFFFFFF;
// Set when frame 1 of a set was used last, so frame 0 is the one to evict; cleared when frame 0
// was used last.
constexpr uint8_t kRecentFrame1 = 0x04;
// Size of the buffer that receives the backing file's name from bosFileOpen, terminator included.
constexpr uint32_t kPathBuffer = 1025;
// readHuge and writeHuge move data in pieces of this many bytes, taking the lock once per piece.
constexpr uint32_t kHugePiece = 65536;
// Offset plus length is checked against this in 64 bits, so end_ and page arithmetic never wrap a
// 32-bit value.
constexpr uint64_t kAddressLimit = 0xFFFFFFFF;  // the end can say no more

// Frame 0 is bit 0x01 and frame 1 is bit 0x02; neither overlaps kRecentFrame1.
uint8_t dirtyBit(int frame) { return static_cast<uint8_t>(1u << frame); }

}  // namespace

// One per set: the page held in each of its two frames, or kNoPage, plus the dirty and recency
// flags.
struct ZuTmpFile::SetEntry {
  uint32_t page[2];
  uint8_t flags;  // dirty bits 0 and 1; kRecentFrame1
};

// Orders free-space records by starting offset alone; two records at the same offset compare
// equal.
int TmpSpace::compare(const ZuObject* other) const {
  uint32_t theirs = static_cast<const TmpSpace*>(other)->offset;
  return offset < theirs ? -1 : (offset > theirs ? 1 : 0);
}

// Only the cache size is recorded here; ensureTables allocates the cache and the set table on
// first use.
ZuTmpFile::ZuTmpFile(uint16_t cacheSize, uint32_t noLock) : cacheSize_(cacheSize) {
  lock_.init(noLock, ZU_CS_NONRECURSIVE);
  ZuCriticalSectionHold hold(lock_);
  // freeList_ is marked as owning its TmpSpace records, so records are dropped through
  // deleteAtIndex and deleteContents.
  freeList_.flags |= ZuArray::OWNS_ELEMENTS;
}

// truncate(0) frees both tables, the free list and the name, and deletes the backing file if there
// is one.
ZuTmpFile::~ZuTmpFile() {
  ZuCriticalSectionHold hold(lock_);
  truncate(0);
}

// Allocates the cache and the set table each only when missing, so a call after truncate with
// keepCache set reuses the kept cache and rebuilds only the sets.
int ZuTmpFile::ensureTables() {
  static_assert(sizeof(SetEntry) == 12, "one 12-byte entry per set");
  if (sets_ != nullptr && cache_ != nullptr) return 0;
  // Under one set there is no frame to evict into, and no set to mask to.
  if (cacheSize_ < kSetSize) {
    addError(ZU_ERR_TMP_CACHE_TOO_SMALL) << static_cast<uint32_t>(cacheSize_);
    return 1;
  }
  // pageFrame picks a set with page & (setCount - 1), which reaches every set only when setCount
  // is a power of two.
  uint32_t setCount = cacheSize_ / kSetSize;
  if (cache_ == nullptr) {
    cache_ = static_cast<unsigned char*>(ramAllocC(cacheSize_));
    if (cache_ == nullptr) return 1;
  }
  if (sets_ == nullptr) {
    sets_ = static_cast<SetEntry*>(ramAllocC(setCount * sizeof(SetEntry)));
    if (sets_ == nullptr) return 1;
    // Both frames start as kNoPage so that zeroed memory is not taken for a cached page 0.
    for (uint32_t i = 0; i < setCount; ++i) sets_[i] = SetEntry{{kNoPage, kNoPage}, 0};
  }
  return 0;
}

// Reopens the backing file after tmpLoseFocus closed it; device, inode and the change time saved
// at closing must all still match.
int ZuTmpFile::openFile() {
  // The path lives in a shared directory: follow no link planted there,
  // and use the file only if it is still the one created.
  errno = 0;
  int made = bosOpenDescriptor(path_, O_RDWR | O_NOFOLLOW, 0);
  if (made < 0) {
    bosMapError(errno, path_);
    return 1;
  }
  struct stat status;
  // A ctime other than the saved one means the file was touched while closed; after a failed save
  // changed_ is {-1, -1}, which no file matches.
  if (fstat(made, &status) != 0 || status.st_dev != device_ || status.st_ino != inode_ ||
      status.st_ctim.tv_sec != changed_.tv_sec || status.st_ctim.tv_nsec != changed_.tv_nsec) {
    close(made);
    addError(ZU_ERR_TMP_FILE_REPLACED) << path_;
    return 1;
  }
  handle_ = made;
  return 0;
}

// Writes one frame at page * kPageSize, creating the backing file on the first write-back and
// reopening it after tmpLoseFocus.
int ZuTmpFile::writeBack(uint32_t page, const unsigned char* frame) {
  if (path_ == nullptr) {
    char* name = static_cast<char*>(ramAllocC(kPathBuffer));
    if (name == nullptr) return 1;
    name[0] = 0;
    int made = 0;
    if (bosFileOpen(name, BOS_OPEN_READWRITE | BOS_OPEN_TEMP, &made) != 0) {
      ramFreeC(name);
      return 1;
    }
    struct stat status;
    // A new file that cannot be identified is deleted at once and path_ stays null, so the next
    // write-back starts over.
    if (fstat(made, &status) != 0) {
      bosMapError(errno, name);
      bosFileClose(made);
      bosFileDelete(name);
      ramFreeC(name);
      return 1;
    }
    path_ = name;
    handle_ = made;
    device_ = status.st_dev;
    inode_ = status.st_ino;
  } else if (handle_ == 0 && openFile() != 0) {
    return 1;
  }
  if (bosFileWrite(handle_, static_cast<int64_t>(page) * kPageSize, frame, kPageSize) != 0) return 1;
  // filePages_ counts pages through the highest one written, so readPage knows which pages can be
  // in the file; unwritten pages below it read back as zero bytes.
  highestPage_ = std::max(highestPage_, page);
  filePages_ = std::max(filePages_, page + 1);
  return 0;
}

int ZuTmpFile::readPage(uint32_t page, unsigned char* frame) {
  // Pages the file does not hold were never written: they read as zero.
  if (page >= filePages_ || path_ == nullptr) {
    memset(frame, 0, kPageSize);
    return 0;
  }
  // handle_ 0 with a path means tmpLoseFocus closed the file, not that no file exists.
  if (handle_ == 0 && openFile() != 0) return 1;
  uint32_t got = 0;
  bosFileRead(handle_, static_cast<int64_t>(page) * kPageSize, frame, kPageSize, &got);
  // Only outright failure is an error; a short read is padded with zeros below.
  if (got == static_cast<uint32_t>(-1)) {
    addError(ZU_ERR_TMP_READ_FAILED) << path_ << page;
    return 1;
  }
  if (got < kPageSize) memset(frame + got, 0, kPageSize - got);
  return 0;
}

// Returns the frame for page, loading it into the set's least recently used frame after writing
// that frame back if dirty; wholePage skips the read because the caller overwrites the whole page.
int ZuTmpFile::pageFrame(uint32_t page, bool forWrite, bool wholePage, unsigned char** frame) {
  if (ensureTables() != 0) return 1;
  uint32_t setCount = cacheSize_ / kSetSize;
  // E.g. with 4 sets, page 9 goes to set 1 and competes only with pages 1, 5, 13 and so on.
  uint32_t setIndex = page & (setCount - 1);
  SetEntry& entry = sets_[setIndex];
  unsigned char* base = cache_ + static_cast<size_t>(setIndex) * kSetSize;
  int used;
  if (entry.page[0] == page) {
    used = 0;
  } else if (entry.page[1] == page) {
    used = 1;
  } else {
    used = (entry.flags & kRecentFrame1) ? 0 : 1;
    unsigned char* victim = base + used * kPageSize;
    if (entry.flags & dirtyBit(used)) {
      // If the write-back fails, the victim still holds its dirty page and the entry is unchanged,
      // so nothing is lost.
      if (writeBack(entry.page[used], victim) != 0) return 1;
      entry.flags &= static_cast<uint8_t>(~dirtyBit(used));
    }
    entry.page[used] = kNoPage;  // until the read succeeds
    // For a whole-page write the frame's old bytes stay until the caller overwrites them.
    if (!wholePage && readPage(page, victim) != 0) return 1;
    entry.page[used] = page;
  }
  if (used == 0) {
    entry.flags &= static_cast<uint8_t>(~kRecentFrame1);
  } else {
    entry.flags |= kRecentFrame1;
  }
  // A frame loaded only for reading stays clean and is dropped without a write when evicted.
  if (forWrite) entry.flags |= dirtyBit(used);
  *frame = base + used * kPageSize;
  return 0;
}

// Copies n bytes between caller and cache page by page: non-null data means a write into the
// store, otherwise a read into buffer.
int ZuTmpFile::transfer(uint32_t offset, unsigned char* buffer, const unsigned char* data, uint32_t n) {
  if (static_cast<uint64_t>(offset) + n > kAddressLimit) {
    addError(ZU_ERR_TMP_ADDRESS_RANGE) << offset << n;
    return 1;
  }
  uint32_t done = 0;
  while (done < n) {
    uint32_t at = offset + done;
    uint32_t inPage = at % kPageSize;
    // E.g. a transfer starting 10 bytes before a page end moves those 10 bytes first, then whole
    // pages, then the remainder.
    uint32_t piece = std::min(n - done, kPageSize - inPage);
    unsigned char* frame = nullptr;
    bool writing = data != nullptr;
    // A piece covering a whole page is written without reading the page from the file first.
    if (pageFrame(at / kPageSize, writing, writing && piece == kPageSize, &frame) != 0) return 1;
    if (writing) {
      memcpy(frame + inPage, data + done, piece);
      // end_ grows over bytes written past it, so tmpFindSpace does not hand them out again.
      end_ = std::max(end_, at + piece);
    } else {
      memcpy(buffer + done, frame + inPage, piece);
    }
    done += piece;
  }
  return 0;
}

// Allocates n bytes at the end, 4-aligned and inside one page, so a single tmpPointer reaches all
// of them; 0 is returned on failure.
uint32_t ZuTmpFile::getContiguousSpace(uint32_t n) {
  ZuCriticalSectionHold hold(lock_);
  // E.g. end_ 13 rounds up to 16; if fewer than n bytes remain in that page, the offset moves to
  // the start of the next page.
  uint64_t offset = (static_cast<uint64_t>(end_) + 3) & ~uint64_t{3};
  if (kPageSize - offset % kPageSize < n) offset = (offset / kPageSize + 1) * kPageSize;
  // More than a page can never lie within one page.
  if (n > kPageSize || offset + n > kAddressLimit) {
    addError(ZU_ERR_TMP_SPACE_TOO_LARGE) << n;
    return 0;
  }
  end_ = static_cast<uint32_t>(offset + n);
  return static_cast<uint32_t>(offset);
}

// First fit over the free records in list order, then growth at end_.
int ZuTmpFile::tmpFindSpace(uint32_t n, uint32_t* offset) {
  ZuCriticalSectionHold hold(lock_);
  if (ensureTables() != 0) return 1;
  // kEverything claims all space from end_ on; end_ becomes kEverything so nothing more is handed
  // out until that space is freed.
  if (n == kEverything) {
    *offset = end_;
    end_ = kEverything;
    return 0;
  }
  for (uint32_t i = 0; i < freeList_.getCount(); ++i) {
    TmpSpace* space = static_cast<TmpSpace*>(freeList_.at(i));
    if (space->length < n) continue;
    *offset = space->offset;
    // A remainder under kMinimumFreeStretch is not kept: the whole record goes and its leftover
    // bytes are not reused.
    if (space->length - n < kMinimumFreeStretch) {
      freeList_.deleteAtIndex(i);
    } else {
      space->offset += n;
      space->length -= n;
    }
    return 0;
  }
  if (static_cast<uint64_t>(end_) + n > kAddressLimit) {
    addError(ZU_ERR_TMP_SPACE_TOO_LARGE) << n;
    return 1;
  }
  *offset = end_;
  end_ += n;
  return 0;
}

// A stretch ending at end_, or the kEverything claim, just pulls end_ back; coalesce then also
// takes in a free record that now touches the new end.
void ZuTmpFile::tmpFreeSpace(uint32_t offset, uint32_t n) {
  ZuCriticalSectionHold hold(lock_);
  if (n == kEverything || static_cast<uint64_t>(offset) + n == end_) {
    end_ = offset;
    coalesce();
    return;
  }
  if (n < kMinimumFreeStretch) return;  // not worth a record
  TmpSpace* space = new TmpSpace(offset, n);
  if (space == nullptr) {
    ZuErrorKeeper::clearLastError();  // the stretch is merely forgotten
    return;
  }
  // If the list cannot take the record, the stretch is forgotten the same way.
  if (freeList_.add(space) != 0) {
    delete space;
    ZuErrorKeeper::clearLastError();
    return;
  }
  coalesce();
}

void ZuTmpFile::coalesceFreeSpace() {
  ZuCriticalSectionHold hold(lock_);
  coalesce();
}

// Merges neighbours in list order where one ends exactly where the next begins, then drops a last
// record reaching end_ by lowering end_; e.g. {8,16} and {24,8} become {8,24}, and with end_ 32
// that record is removed and end_ becomes 8.
void ZuTmpFile::coalesce() {
  uint32_t i = 0;
  while (i + 1 < freeList_.getCount()) {
    TmpSpace* here = static_cast<TmpSpace*>(freeList_.at(i));
    TmpSpace* next = static_cast<TmpSpace*>(freeList_.at(i + 1));
    // 64-bit sum so a record ending at the top of the range cannot wrap onto a low offset.
    if (static_cast<uint64_t>(here->offset) + here->length == next->offset) {
      here->length += next->length;
      freeList_.deleteAtIndex(i + 1);
    } else {
      ++i;
    }
  }
  uint32_t count = freeList_.getCount();
  if (count == 0) return;
  TmpSpace* last = static_cast<TmpSpace*>(freeList_.at(count - 1));
  // Only one trailing record is released per call.
  if (static_cast<uint64_t>(last->offset) + last->length == end_) {
    end_ = last->offset;
    freeList_.deleteAtIndex(count - 1);
  }
}

int ZuTmpFile::tmpRead(uint32_t offset, void* buffer, uint32_t n) {
  ZuCriticalSectionHold hold(lock_);
  return transfer(offset, static_cast<unsigned char*>(buffer), nullptr, n);
}

int ZuTmpFile::tmpWrite(uint32_t offset, const void* data, uint32_t n) {
  ZuCriticalSectionHold hold(lock_);
  return transfer(offset, nullptr, static_cast<const unsigned char*>(data), n);
}

int ZuTmpFile::read(uint32_t offset, ZuString* text, uint32_t n) {
  // The capacity asked for is n plus the string's current length plus a terminator; the string's
  // length then becomes n, so its old contents are replaced.
  uint64_t need = static_cast<uint64_t>(n) + text->length + 1;
  if (need > kAddressLimit) {
    addError(ZU_ERR_TMP_ADDRESS_RANGE) << offset << n;
    return 1;
  }
  if (text->data == nullptr || text->getCapacity() < need) {
    if (text->resize(static_cast<uint32_t>(need)) != 0) return 1;
  }
  if (tmpRead(offset, text->data, n) != 0) return 1;
  text->length = n;
  text->data[n] = 0;
  return 0;
}

int ZuTmpFile::readHuge(uint32_t offset, void* buffer, uint32_t n) {
  unsigned char* into = static_cast<unsigned char*>(buffer);
  for (uint32_t done = 0; done < n;) {
    uint32_t piece = std::min(n - done, kHugePiece);
    if (tmpRead(offset + done, into + done, piece) != 0) return 1;
    done += piece;
  }
  return 0;
}

int ZuTmpFile::writeHuge(uint32_t offset, const void* data, uint32_t n) {
  const unsigned char* from = static_cast<const unsigned char*>(data);
  for (uint32_t done = 0; done < n;) {
    uint32_t piece = std::min(n - done, kHugePiece);
    if (tmpWrite(offset + done, from + done, piece) != 0) return 1;
    done += piece;
  }
  return 0;
}

// Gives a pointer into the cached frame and the bytes left in that page; it holds only until a
// later call may evict the frame, and forWrite marks the frame dirty in advance because writes
// through the pointer are not seen.
int ZuTmpFile::tmpPointer(uint32_t offset, void** pointer, uint16_t* available, uint16_t forWrite) {
  ZuCriticalSectionHold hold(lock_);
  if (offset >= kAddressLimit) {
    addError(ZU_ERR_TMP_ADDRESS_RANGE) << offset << uint32_t{1};
    return 1;
  }
  unsigned char* frame = nullptr;
  if (pageFrame(offset / kPageSize, forWrite != 0, false, &frame) != 0) return 1;
  uint32_t inPage = offset % kPageSize;
  *pointer = frame + inPage;
  *available = static_cast<uint16_t>(kPageSize - inPage);
  return 0;
}

// Closes the backing file but keeps its name, saving its ctime so openFile can tell whether the
// file changed while closed.
void ZuTmpFile::tmpLoseFocus() {
  ZuCriticalSectionHold hold(lock_);
  if (handle_ == 0) return;
  struct stat status;
  if (fstat(handle_, &status) == 0) {
    changed_ = status.st_ctim;
  } else {
    changed_ = {-1, -1};  // unknown: the file cannot be trusted again
  }
  bosFileClose(handle_);
  handle_ = 0;
}

void ZuTmpFile::tmpTruncate(uint32_t keepCache) {
  ZuCriticalSectionHold hold(lock_);
  truncate(keepCache);
}

// Returns to an empty store; keepCache keeps only the cache memory, and since the set table is
// freed, the pages it held are forgotten.
void ZuTmpFile::truncate(uint32_t keepCache) {
  ramFreeC(sets_);
  sets_ = nullptr;
  if (!keepCache) {
    ramFreeC(cache_);
    cache_ = nullptr;
  }
  freeList_.deleteContents();
  if (handle_ != 0) bosFileClose(handle_);
  if (path_ != nullptr) {
    bosFileDelete(path_);
    ramFreeC(path_);
  }
  path_ = nullptr;
  // The first allocation after a reset therefore never lands at offset 0.
  end_ = 1;
  highestPage_ = 0;
  handle_ = 0;
  filePages_ = 0;
  device_ = 0;
  inode_ = 0;
  changed_ = {};
}

uint32_t ZuTmpFile::getEnd() {
  ZuCriticalSectionHold hold(lock_);
  return end_;
}

uint32_t ZuTmpFile::getFilePages() {
  ZuCriticalSectionHold hold(lock_);
  return filePages_;
}

bool ZuTmpFile::hasBackingFile() {
  ZuCriticalSectionHold hold(lock_);
  return path_ != nullptr;
}

bool ZuTmpFile::isFileOpen() {
  ZuCriticalSectionHold hold(lock_);
  return handle_ != 0;
}

// out must hold the whole name and its terminator; an empty string means no backing file yet.
void ZuTmpFile::getPath(char* out) {
  ZuCriticalSectionHold hold(lock_);
  if (path_ == nullptr) {
    out[0] = 0;
  } else {
    memcpy(out, path_, strlen(path_) + 1);
  }
}

uint32_t ZuTmpFile::getFreeSpaceCount() {
  ZuCriticalSectionHold hold(lock_);
  return freeList_.getCount();
}

int ZuTmpFile::getFreeSpace(uint32_t index, uint32_t* offset, uint32_t* length) {
  ZuCriticalSectionHold hold(lock_);
  const TmpSpace* space = static_cast<const TmpSpace*>(freeList_.at(index));
  // An index with no record gives 1.
  if (space == nullptr) return 1;
  *offset = space->offset;
  *length = space->length;
  return 0;
}
