// The per-task file page cache. Pages are found through a 97-bucket hash on
// (descriptor, page number) and replaced by least-recent use, judged by a
// 16-bit clock stamped into each page on use and halved before it wraps.
#include "zu/bos/page_cache.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/critical_section.h"
#include "zu/mds/mds.h"

namespace {

// Eight 8192-byte pages fill one 65536-byte chunk, the unit in which frames are allocated.
constexpr uint32_t PageSize = 8192;
constexpr uint32_t ChunkSize = 65536;
constexpr uint16_t PagesPerChunk = 8;
constexpr uint16_t NoPage = 0xFFFF;  // ends a chain and the free list
constexpr uint32_t BucketCount = 97;
// Page numbers are 16-bit: offsets from here on are never cached.
constexpr int64_t CacheableLimit = 0x20000000;
// Once the clock is past this value at eviction time, the victim scan halves each stamp it passes.
constexpr uint16_t AgingThreshold = 40000;
// The multiplier for a page number is picked by the handle modulo 16, spreading different handles'
// pages over the buckets.
constexpr uint16_t Primes[16] = {13, 61, 29, 43, 17, 67, 31, 47, 19, 71, 37, 53, 23, 73, 41, 59};

// Stamp orders pages by last use; lower means older.
struct vm_map {
  int32_t handle;  // 0: free
  uint16_t page;
  uint16_t reserved;
  // Set from the bytes read when the page is loaded, and raised by writes that extend it; e.g. a
  // 10000-byte file gives page 1 a valid count of 1808.
  uint16_t valid;  // bytes of the frame that hold the file's bytes
  uint16_t stamp;
  uint16_t next;  // in the hash chain or the free list
};
static_assert(sizeof(vm_map) == 16, "page descriptors are 16 bytes");

// Example: handle 5, page 2 uses Primes[5] = 67, giving (5 + 3 * 67) % 97 = 12.
uint32_t bucketOf(int handle, uint16_t page) {
  uint64_t h = static_cast<uint32_t>(handle);
  return static_cast<uint32_t>((h + (page + 1ull) * Primes[h % 16]) % BucketCount);
}

// bosFileRead records nothing on failure.
int readFailed() {
  // When errno is 0, EIO is recorded instead, so a failure always leaves an error.
  bosMapError(errno != 0 ? errno : EIO, static_cast<const char*>(nullptr));
  return 1;
}

}  // namespace

// One task's cache; allocated with its chunk pointers behind it.
class vm_info {
 public:
  // The chunk count fixes limit_ at eight pages per chunk; with zero chunks, map never loads a
  // page and every read goes to the file.
  static vm_info* create(uint16_t chunks);
  void destroy();

  int read(int handle, int64_t offset, unsigned char* buffer, uint32_t count, uint32_t* countRead,
           VmHintType hint) ZU_EXCLUDES(lock_);
  int write(int handle, int64_t offset, const unsigned char* data, uint32_t count) ZU_EXCLUDES(lock_);
  void flush(int handle) ZU_EXCLUDES(lock_);

  int16_t references ZU_GUARDED_BY(VM_LOCK) = 0;

 private:
  // The page's descriptor (null: not cached) when it is or can be cached;
  // 0, or 1 after recording why.
  int map(int handle, uint16_t page, bool load, VmHintType hint, vm_map** found, unsigned char** frame)
      ZU_REQUIRES(lock_);
  void release(uint16_t index) ZU_REQUIRES(lock_);
  void stamp(vm_map* descriptor) ZU_REQUIRES(lock_);
  uint16_t findPage(int handle, uint16_t page) const ZU_REQUIRES(lock_);
  unsigned char* frameOf(uint16_t index) const ZU_REQUIRES(lock_) {
    return chunks_[index / PagesPerChunk] + (index % PagesPerChunk) * PageSize;
  }
  unsigned char** chunkArray() const { return reinterpret_cast<unsigned char**>(const_cast<vm_info*>(this) + 1); }
  void releaseHandle(int handle) ZU_REQUIRES(lock_);

  ZuCriticalSection lock_;
  uint16_t clock_ ZU_GUARDED_BY(lock_) = 0;
  uint16_t limit_ = 0;
  uint16_t pages_ ZU_GUARDED_BY(lock_) = 0;
  uint16_t freeHead_ ZU_GUARDED_BY(lock_) = NoPage;
  vm_map* maps_ ZU_PT_GUARDED_BY(lock_) = nullptr;
  uint16_t buckets_[BucketCount] ZU_GUARDED_BY(lock_);
  unsigned char** chunks_ ZU_PT_GUARDED_BY(lock_) = nullptr;
};

vm_info* vm_info::create(uint16_t chunks) {
  // calloc leaves the trailing chunk pointer array zeroed; chunks are allocated later, one at a
  // time, by map.
  void* block = std::calloc(1, sizeof(vm_info) + static_cast<size_t>(chunks) * sizeof(unsigned char*));
  if (block == nullptr) return nullptr;
  auto* cache = new (block) vm_info;
  cache->limit_ = static_cast<uint16_t>(chunks * PagesPerChunk);
  if (cache->limit_ != 0) {
    cache->maps_ = static_cast<vm_map*>(std::calloc(cache->limit_, sizeof(vm_map)));
    if (cache->maps_ == nullptr) {
      cache->~vm_info();
      std::free(block);
      return nullptr;
    }
  }
  cache->chunks_ = cache->chunkArray();
  for (uint16_t& head : cache->buckets_) head = NoPage;
  cache->lock_.init(VM_LOCK.locks() ? 0 : 1, ZU_CS_NONRECURSIVE);
  return cache;
}

// pages_ grows by eight with each chunk, so pages_ / 8 is exactly the number of chunks allocated.
void vm_info::destroy() ZU_NO_THREAD_SAFETY_ANALYSIS {
  // The last reference is gone: no other thread can hold the lock.
  for (uint16_t i = 0; i < pages_ / PagesPerChunk; ++i) std::free(chunks_[i]);
  std::free(maps_);
  this->~vm_info();
  std::free(this);
}

uint16_t vm_info::findPage(int handle, uint16_t page) const {
  for (uint16_t d = buckets_[bucketOf(handle, page)]; d != NoPage; d = maps_[d].next)
    if (maps_[d].handle == handle && maps_[d].page == page) return d;
  return NoPage;
}

// When the clock reaches 0xFFFF, every stamp and the clock are halved; e.g. stamps 100 and 65534
// become 50 and 32767. The order of uses is kept, apart from ties.
void vm_info::stamp(vm_map* descriptor) {
  descriptor->stamp = clock_++;
  if (clock_ == 0xFFFF) {
    for (uint16_t i = 0; i < pages_; ++i) maps_[i].stamp = static_cast<uint16_t>(maps_[i].stamp / 2);
    clock_ = static_cast<uint16_t>(clock_ / 2);
  }
}

// The descriptor is unlinked from its bucket's chain through a pointer to the link that names it,
// then pushed onto the free list. Its handle is cleared, so releaseHandle and findPage no longer
// match it.
void vm_info::release(uint16_t index) {
  vm_map& descriptor = maps_[index];
  uint16_t* link = &buckets_[bucketOf(descriptor.handle, descriptor.page)];
  while (*link != NoPage && *link != index) link = &maps_[*link].next;
  if (*link == index) *link = descriptor.next;
  descriptor.handle = 0;
  descriptor.valid = 0;
  descriptor.next = freeHead_;
  freeHead_ = index;
}

// Handle 0 marks a free descriptor, so it never matches here.
void vm_info::releaseHandle(int handle) {
  for (uint16_t i = 0; i < pages_; ++i)
    if (maps_[i].handle == handle && handle != 0) release(i);
}

// On a hit the page is stamped and returned. On a miss, and only when load is set, a free frame is
// found: first by adding a chunk while under limit_, otherwise by evicting the page with the
// lowest stamp. The page is then read from the file and linked into its bucket.
int vm_info::map(int handle, uint16_t page, bool load, VmHintType hint, vm_map** found, unsigned char** frame) {
  *found = nullptr;
  *frame = nullptr;
  uint16_t index = findPage(handle, page);
  if (index == NoPage) {
    if (!load || limit_ == 0) return 0;
    if (freeHead_ == NoPage && pages_ < limit_) {
      auto* chunk = static_cast<unsigned char*>(std::malloc(ChunkSize));
      if (chunk == nullptr) {
        ZuErrorKeeper::addMemoryError();
        return 1;
      }
      chunks_[pages_ / PagesPerChunk] = chunk;
      // Descriptors are pushed from the highest index down, so the chunk's lowest index ends at
      // the head of the free list.
      for (uint16_t i = PagesPerChunk; i > 0; --i) {
        uint16_t d = static_cast<uint16_t>(pages_ + i - 1);
        maps_[d] = vm_map{0, 0, 0, 0, 0, freeHead_};
        freeHead_ = d;
      }
      pages_ = static_cast<uint16_t>(pages_ + PagesPerChunk);
    }
    if (freeHead_ == NoPage) {
      // This hint leaves a full cache untouched; the caller then reads straight from the file.
      if (hint == VM_HINT_NO_EVICT) return 0;
      bool age = clock_ > AgingThreshold;
      uint16_t victim = 0;
      for (uint16_t i = 0; i < pages_; ++i) {
        if (maps_[i].stamp < maps_[victim].stamp) victim = i;
        if (age) maps_[i].stamp = static_cast<uint16_t>(maps_[i].stamp / 2);
      }
      // The victim goes to the head of the free list, and the next line takes it from there.
      release(victim);
    }
    index = freeHead_;
    unsigned char* into = frameOf(index);
    uint32_t got = 0;
    bosFileRead(handle, static_cast<int64_t>(page) * PageSize, into, PageSize, &got);
    // A failed read leaves the descriptor free: its frame holds nothing.
    if (got == static_cast<uint32_t>(-1)) return readFailed();
    vm_map& descriptor = maps_[index];
    // The descriptor leaves the free list only after its read succeeds.
    freeHead_ = descriptor.next;
    uint32_t bucket = bucketOf(handle, page);
    descriptor = vm_map{handle, page, 0, static_cast<uint16_t>(got), 0, buckets_[bucket]};
    buckets_[bucket] = index;
  }
  *found = &maps_[index];
  *frame = frameOf(index);
  stamp(*found);
  return 0;
}

// Example: offset 8000, count 500 gives 192 bytes from page 0 at 8000, then 308 bytes from page 1
// at 0.
int vm_info::read(int handle, int64_t offset, unsigned char* buffer, uint32_t count, uint32_t* countRead,
                  VmHintType hint) {
  ZuCriticalSectionHold hold(lock_);
  uint32_t total = 0;
  while (total < count) {
    int64_t at = offset + total;
    // A negative offset bypasses the cache; the piece is still bounded by one page.
    uint32_t within = static_cast<uint32_t>(at >= 0 ? at % PageSize : 0);
    uint32_t piece = PageSize - within;
    if (piece > count - total) piece = count - total;
    vm_map* descriptor = nullptr;
    unsigned char* frame = nullptr;
    if (at >= 0 && at < CacheableLimit &&
        map(handle, static_cast<uint16_t>(at / PageSize), true, hint, &descriptor, &frame) != 0)
      return 1;
    uint32_t got = 0;
    // A cached page serves the piece only when its valid bytes cover all of it; otherwise the
    // piece is read from the file, as near the file's end.
    if (frame != nullptr && descriptor->valid >= within + piece) {
      std::memcpy(buffer + total, frame + within, piece);
      got = piece;
    } else {
      bosFileRead(handle, at, buffer + total, piece, &got);
      if (got == static_cast<uint32_t>(-1)) return readFailed();
    }
    total += got;
    // A short piece ends the read; total then holds the bytes delivered.
    if (got < piece) break;  // the end of the file
  }
  *countRead = total;
  return 0;
}

// Data goes to the file first; afterwards only pages already cached are updated, and no page is
// loaded.
int vm_info::write(int handle, int64_t offset, const unsigned char* data, uint32_t count) {
  ZuCriticalSectionHold hold(lock_);
  if (bosFileWrite(handle, offset, data, count) != 0) return 1;
  if (offset < 0) {
    // Written at the file's current position, which the cache cannot tell.
    releaseHandle(handle);
    return 0;
  }
  uint32_t done = 0;
  while (done < count) {
    int64_t at = offset + done;
    // Pages from this offset on are never cached, so none can need updating.
    if (at >= CacheableLimit) break;
    uint32_t within = static_cast<uint32_t>(at % PageSize);
    uint32_t piece = PageSize - within;
    if (piece > count - done) piece = count - done;
    uint16_t index = findPage(handle, static_cast<uint16_t>(at / PageSize));
    if (index != NoPage) {
      vm_map& descriptor = maps_[index];
      // Bytes written past a gap after the valid ones would make the gap
      // look valid: the page keeps its valid bytes, and reads of the rest
      // go to the file.
      if (within <= descriptor.valid) {
        std::memcpy(frameOf(index) + within, data + done, piece);
        if (within + piece > descriptor.valid) descriptor.valid = static_cast<uint16_t>(within + piece);
      }
    }
    done += piece;
  }
  return 0;
}

// Writes go straight to the file, so dropping the handle's pages loses no data.
void vm_info::flush(int handle) {
  ZuCriticalSectionHold hold(lock_);
  releaseHandle(handle);
}

// One cache per task, counted by references. A later call returns the existing cache and ignores
// chunks.
void* bvmInit(uint16_t chunks) {
  ZuCriticalSectionHold hold(VM_LOCK);
  auto* cache = static_cast<vm_info*>(mdsGetPerTaskData(MDS_TASK_PAGE_CACHE));
  if (cache != nullptr) {
    ++cache->references;
    return cache;
  }
  if (chunks > VM_MAX_CHUNKS) {
    addError(ZU_ERR_VM_TOO_LARGE) << static_cast<uint32_t>(chunks) << static_cast<uint32_t>(VM_MAX_CHUNKS);
    return nullptr;
  }
  cache = vm_info::create(chunks);
  if (cache == nullptr) {
    ZuErrorKeeper::addMemoryError();
    return nullptr;
  }
  cache->references = 1;
  mdsSetPerTaskData(MDS_TASK_PAGE_CACHE, cache);
  return cache;
}

void bvmTerm(void* cache) {
  if (cache == nullptr) return;
  ZuCriticalSectionHold hold(VM_LOCK);
  auto* info = static_cast<vm_info*>(cache);
  // Each bvmInit must be matched by one bvmTerm; the cache is freed only at the last one.
  if (--info->references > 0) return;
  // The task's slot is cleared only when it still points at this cache.
  if (mdsGetPerTaskData(MDS_TASK_PAGE_CACHE) == info) mdsSetPerTaskData(MDS_TASK_PAGE_CACHE, static_cast<void*>(nullptr));
  info->destroy();
}

int bvmFileRead(void* cache, int descriptor, int64_t offset, void* buffer, uint32_t count, uint32_t* countRead,
                VmHintType hint) {
  uint32_t ignored = 0;
  if (countRead == nullptr) countRead = &ignored;
  *countRead = 0;
  // A null buffer with a nonzero count is recorded through errno, or as EIO.
  if (buffer == nullptr && count != 0) return readFailed();
  return static_cast<vm_info*>(cache)->read(descriptor, offset, static_cast<unsigned char*>(buffer), count,
                                            countRead, hint);
}

int bvmFileWrite(void* cache, int descriptor, int64_t offset, const void* data, uint32_t count) {
  return static_cast<vm_info*>(cache)->write(descriptor, offset, static_cast<const unsigned char*>(data), count);
}

int bvmFlush(void* cache, int descriptor) {
  static_cast<vm_info*>(cache)->flush(descriptor);
  return 0;
}

// Descriptor 0 returns 0 without being flushed or closed.
int bvmFileClose(void* cache, int descriptor) {
  if (descriptor == 0) return 0;
  bvmFlush(cache, descriptor);
  return bosFileClose(descriptor);
}
