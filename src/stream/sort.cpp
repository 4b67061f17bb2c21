/*
 * Sorts fixed-length records by a list of keys, each compared as an object, through a callback, as
 * text or as bytes, and optionally descending. Records are collected into memory blocks, or taken
 * from a caller's array, and sorted in place with an iterative quicksort. When no further block
 * can be had, the full memory is sorted and written as a run to a temporary merge file. Reading
 * sorts what is in memory; with runs, that becomes the final run and block 0 turns into a merge
 * header whose sections each walk one run through a cache in memory, kept in order by their
 * current records. A read position and a start key let a stretch just read be sorted again on
 * later keys, and sortObjects is registered as the object sort hook.
 */
#include "zu/stream/sort.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "zu/bos/bos.h"
#include "core/hooks.h"
#include "zu/core/byte_primitives.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/core/str_compare.h"
#include "zu/mds/ram.h"

namespace {

// The merge header's fixed part and the size of each section; the asserts tie them to the structs,
// and spillRun and buildMerge size the header from them.
constexpr uint32_t kHeaderBytes = 28;
constexpr uint32_t kSectionBytes = 32;
constexpr uint8_t kSharedCache = 0x01;
// Negative cachePosition values: kNotLoaded means nothing is cached yet, kMustReload that a shared
// slot was taken over and the record at cacheStart must be read again.
constexpr int32_t kNotLoaded = -1;
constexpr int32_t kMustReload = -2;

static_assert(offsetof(ZuMergeInfo, sections) == kHeaderBytes, "merge header layout");
static_assert(sizeof(ZuMergeSection) == kSectionBytes, "merge section layout");

// Records are short: words swapped in place beat three calls through a
// bounce buffer.
inline void swapRecords(unsigned char* a, unsigned char* b, uint32_t length) {
  // Example: 20 bytes go as two 8-byte exchanges and four single bytes; memcpy keeps the word
  // accesses free of alignment demands.
  for (; length >= 8; length -= 8, a += 8, b += 8) {
    uint64_t x;
    uint64_t y;
    memcpy(&x, a, 8);
    memcpy(&y, b, 8);
    memcpy(a, &y, 8);
    memcpy(b, &x, 8);
  }
  for (; length > 0; --length, ++a, ++b) {
    unsigned char t = *a;
    *a = *b;
    *b = t;
  }
}

// A zero length gives zero records per block, which checkLayout refuses.
uint32_t recordsPerBlockFor(uint16_t length) { return length == 0 ? 0 : ZuSort::BLOCK_SIZE / length; }

// Sorted arrays are sorted in place as records of one object pointer.
int sortObjects(void** items, uint32_t count) {
  ZuSort sort(sizeof(ZuObject*));
  if (sort.addKey(ZU_SORT_OBJECT, 0, sizeof(ZuObject*)) || sort.setBuf(count, items)) return 1;
  return sort.sortBuf();
}

[[maybe_unused]] const bool objectSortInstalled = (zuSetObjectSortHook(&sortObjects), true);

}  // namespace

ZuSort::ZuSort(uint16_t length) : recordLength(length), recordsPerBlock(recordsPerBlockFor(length)) {}

// Blocks of a caller's array are not freed; the merge state goes first through endMerge.
ZuSort::~ZuSort() {
  endMerge();
  if (flags & OWNS_BLOCKS)
    for (uint32_t b = 0; b < blockCount; ++b) ramFreeC(blocks[b]);
  ramFreeC(scratch);
  ramFreeC(scratch2);
}

// Drops the runs: the merge file goes, and the copy of the previous record.
void ZuSort::endMerge() {
  if (mergeFile != 0) {
    bosFileClose(mergeFile);
    bosFileDelete(mergePath);
    mergeFile = 0;
    mergePath[0] = '\0';
  }
  // Only while merging is previous a buffer of its own; otherwise it points into a block and must
  // not be freed.
  if (flags & MERGING) {
    ramFreeC(previous);
    previous = nullptr;
  }
  flags &= static_cast<uint8_t>(~MERGING);
  merge = nullptr;
  runCount = 0;
  lastRunRecords = 0;
  firstPending = false;
  havePrevious = false;
}

int ZuSort::setRecordLength(uint16_t length) {
  // The blocks are laid out by the length: records already in them would
  // be read at the wrong places.
  if (total != 0 || runCount != 0) {
    addError(ZU_ERR_SORT_LENGTH_IN_USE) << static_cast<uint32_t>(recordLength) << total;
    return 1;
  }
  recordLength = length;
  recordsPerBlock = length == 1 ? 65535 : recordsPerBlockFor(length);
  // Makes checkLayout test the keys against the new length.
  layoutChecked = false;
  return 0;
}

int ZuSort::addKey(uint16_t keyFlags, uint32_t offset, uint16_t length) {
  if (keyCount >= MAX_KEYS) {
    addError(ZU_ERR_SORT_TOO_MANY_KEYS);
    return 1;
  }
  ZuSortKey& key = keys[keyCount];
  key = ZuSortKey{keyFlags, offset, length, nullptr, nullptr};
  // With no length set yet, the key is tested later by checkLayout.
  if (recordLength != 0 && !keyFits(key)) {
    addError(ZU_ERR_SORT_LAYOUT) << static_cast<uint32_t>(recordLength);
    return 1;
  }
  ++keyCount;
  // KEYS_CHANGED makes the next mergeNext reorder every section instead of moving one.
  flags |= KEYS_CHANGED;
  layoutChecked = false;
  return 0;
}

bool ZuSort::keyFits(const ZuSortKey& key) const {
  // An object key takes a pointer's width whatever its length, and the 64-bit sum cannot wrap.
  // Example: with record length 16, a key at offset 12 of length 4 fits, of length 5 not.
  uint64_t width = (key.flags & ZU_SORT_OBJECT) ? sizeof(ZuObject*) : key.length;
  return static_cast<uint64_t>(key.offset) + width <= recordLength;
}

// Refused before any record is placed, so a zero length never reaches a
// division and no key reads past its record.
int ZuSort::checkLayout() {
  // A passed check is remembered, but zero records per block, as setBuf leaves for an empty array,
  // is checked again and refused.
  if (layoutChecked && recordsPerBlock != 0) return 0;
  bool fits = recordsPerBlock != 0;
  for (uint32_t k = 0; fits && k < keyCount; ++k) fits = keyFits(keys[k]);
  if (!fits) {
    addError(ZU_ERR_SORT_LAYOUT) << static_cast<uint32_t>(recordLength);
    return 1;
  }
  layoutChecked = true;
  return 0;
}

int ZuSort::keyCompare(const ZuSortKey& key, const unsigned char* a, const unsigned char* b) const {
  a += key.offset;
  b += key.offset;
  if (key.flags & ZU_SORT_OBJECT) {
    ZuObject* left = nullptr;
    ZuObject* right = nullptr;
    memcpy(&left, a, sizeof left);
    memcpy(&right, b, sizeof right);
    // A null object sorts before any other and two nulls are equal: null against non-null gives 0
    // - 1 = -1.
    if (left == nullptr || right == nullptr) return (left != nullptr) - (right != nullptr);
    return static_cast<int16_t>(left->compare(right));
  }
  if (key.flags & ZU_SORT_CALLBACK) return key.compare(key.userData, a, b);
  if (key.flags & ZU_SORT_TEXT) return strCompareIntl(a, key.length, b, key.length);
  return BUTMMCMP(a, b, key.length);
}

int ZuSort::compare(const unsigned char* a, const unsigned char* b) const {
  // Keys before startKey take no part; findPlace and the key lookups set it to zero for a full
  // comparison.
  for (uint32_t k = startKey; k < keyCount; ++k) {
    int result = keyCompare(keys[k], a, b);
    if (result != 0) return (keys[k].flags & ZU_SORT_DESCENDING) ? -result : result;
  }
  return 0;
}

// Counts the leading keys on which both records are equal, ignoring direction: for three keys with
// the first two equal it returns 2, for equal records keyCount.
uint32_t ZuSort::compareLeadingKeys(const unsigned char* a, const unsigned char* b, uint32_t n) const {
  if (n > keyCount) n = keyCount;
  uint32_t k = 0;
  while (k < n && keyCompare(keys[k], a, b) == 0) ++k;
  return k;
}

// ---- collecting ----

int ZuSort::addRecord(const void* data) {
  void* slot = nullptr;
  if (nextSlot(&slot)) return 1;
  memcpy(slot, data, recordLength);
  return 0;
}

int ZuSort::nextSlot(void** slot) {
  *slot = nullptr;
  if (checkLayout()) return 1;
  // A caller's array has no room past its own records, and is not ours to
  // free or to grow.
  if (blockCount != 0 && !(flags & OWNS_BLOCKS)) {
    addError(ZU_ERR_SORT_CALLER_ARRAY);
    return 1;
  }
  // Once a merge is read, memory holds its header and the runs' caches.
  if ((flags & (MERGING | SORTED)) == (MERGING | SORTED)) {
    addError(ZU_ERR_SORT_MERGE_READING);
    return 1;
  }
  // A new record ends any sorted order of the memory.
  if (!(flags & MERGING)) flags &= static_cast<uint8_t>(~SORTED);
  // runRecords counts the current run's records in memory; total counts all records, runs
  // included.
  uint32_t index = runRecords++;
  if (index / recordsPerBlock >= blockCount) {
    flags |= OWNS_BLOCKS;
    unsigned char* block = nullptr;
    // Once runs exist no block is added, so each run fills the same memoryRecords slots and run r
    // starts at file record r × memoryRecords.
    if (!(flags & MERGING) && blockCount < blockLimit && blockCount < MAX_BLOCKS)
      block = static_cast<unsigned char*>(ramAllocC(BLOCK_SIZE));
    if (block != nullptr) {
      blocks[blockCount++] = block;
    } else {
      // Out of blocks: the claimed slot is given back, memory is spilled as a run and the new
      // record becomes record 0 of the next run. With fewer than two blocks nothing is spilled and
      // the add fails.
      --runRecords;
      if (blockCount < 2 || spillRun()) return 1;
      index = 0;
      runRecords = 1;
    }
  }
  ++total;
  *slot = record(index);
  return 0;
}

// Whatever was collected before, in memory or in runs, gives way to the
// caller's array.
int ZuSort::setBuf(uint32_t count, void* records) {
  if (checkLayout()) return 1;
  endMerge();
  if (flags & OWNS_BLOCKS)
    for (uint32_t b = 0; b < blockCount; ++b) ramFreeC(blocks[b]);
  memset(blocks, 0, sizeof blocks);
  // The array is one block as long as itself, so record(i) addresses the caller's record i; a
  // count of zero leaves a layout that checkLayout refuses.
  runRecords = total = recordsPerBlock = count;
  blockCount = 1;
  blocks[0] = static_cast<unsigned char*>(records);
  // The array is not owned: nextSlot refuses to add to it and the destructor leaves it.
  flags &= static_cast<uint8_t>(~(OWNS_BLOCKS | SORTED));
  readPosition = 0;
  return 0;
}

int ZuSort::sortBuf() {
  // Only the records in memory are sorted here.
  if (flags & SORTED) return 0;
  if (runRecords >= 2 && doSort(0, runRecords - 1, false)) return 1;
  readPosition = 0;
  havePrevious = false;
  flags |= SORTED;
  return 0;
}

// ---- the quicksort ----

// With a start key, only neighbours equal on the leading keys are sorted,
// group by group, unless all asks for the whole stretch.
int ZuSort::doSort(uint32_t lo, uint32_t hi, bool all) {
  // Example with startKey 1: leading keys A, A, A, B, C sort records 0 to 2 on the later keys and
  // leave 3 and 4, each alone in its group.
  if (hi <= lo) return 0;
  if (startKey == 0 || all) return quickSort(lo, hi);
  uint32_t i = lo;
  while (i < hi) {
    uint32_t j = i;
    while (j < hi && compareLeadingKeys(record(j), record(j + 1), startKey) == startKey) ++j;
    if (j > i && quickSort(i, j)) return 1;
    i = j + 1;
  }
  return 0;
}

// Sorts records lo to hi inclusive with compare, without recursion: two to four records are
// ordered by fixed exchanges, more are partitioned around a sampled pivot, and pending ranges wait
// on a stack of STACK_RANGES entries.
int ZuSort::quickSort(uint32_t lo, uint32_t hi) {
  auto cmp = [this](uint32_t i, uint32_t j) { return compare(record(i), record(j)); };
  auto swap = [this](uint32_t i, uint32_t j) { swapRecords(record(i), record(j), recordLength); };
  auto order = [&](uint32_t i, uint32_t j) {
    if (cmp(i, j) <= 0) return false;
    swap(i, j);
    return true;
  };
  uint32_t stack[STACK_RANGES][2];
  uint32_t depth = 0;
  for (;;) {
    // n is one less than the record count: n 1 is two records, n 3 four.
    uint32_t n = hi - lo;
    bool split = false;
    uint32_t i = 0;
    if (n == 1) {
      order(lo, hi);
    } else if (n == 2) {
      order(lo, lo + 1);
      // Three records: the first two are ordered, then the third sinks past at most two.
      if (order(lo + 1, lo + 2)) order(lo, lo + 1);
    } else if (n == 3) {
      order(lo, lo + 1);
      order(lo + 2, lo + 3);
      // Four records: the two ordered pairs are merged only if they overlap. If the left pair's
      // first is below the right pair's last, the minima and the maxima are ordered and the middle
      // two exchanged; otherwise the right pair lies wholly below and the pairs trade places.
      if (cmp(lo + 1, lo + 2) > 0) {
        if (cmp(lo, lo + 3) < 0) {
          order(lo, lo + 2);
          order(lo + 1, lo + 3);
          swap(lo + 1, lo + 2);
        } else {
          swap(lo, lo + 2);
          swap(lo + 1, lo + 3);
        }
      }
    } else if (n > 3) {
      uint32_t pivot;
      uint32_t j;
      // Up to 151 records the pivot is the median of first, middle and last, parked at hi - 1; lo
      // is not above it, so the downward scan stops at lo at the latest and the upward one at the
      // pivot.
      if (n <= 150) {
        uint32_t m = lo + n / 2;
        order(lo, hi);
        if (cmp(m, hi) > 0)
          swap(m, hi);
        else
          order(lo, m);
        swap(m, hi - 1);
        pivot = hi - 1;
        i = lo;
      } else {
        // Larger ranges take the pivot from five samples, the ends, the middle and the two quarter
        // points, the latter moved next to the ends; the chosen one is parked at hi - 2.
        uint32_t mid = lo + n / 2;
        swap(lo + n / 4, lo + 1);
        swap(lo + n / 2 + n / 4, hi - 1);
        order(lo, hi - 1);
        order(lo + 1, hi);
        if (cmp(lo + 1, hi - 1) > 0)
          swap(lo + 1, hi - 1);
        else if (cmp(lo, hi) > 0)
          swap(lo, hi);
        uint32_t small = cmp(lo, lo + 1) > 0 ? lo : lo + 1;
        uint32_t great = cmp(hi - 1, hi) <= 0 ? hi - 1 : hi;
        if (cmp(small, mid) > 0)
          swap(small, mid);
        else if (cmp(mid, great) > 0)
          swap(mid, great);
        swap(mid, hi - 2);
        pivot = hi - 2;
        i = lo + 1;
      }
      // The records below i and above the pivot bound both scans; both
      // stop on equal keys and move on after an exchange, so equal keys
      // split evenly.
      j = pivot;
      for (;;) {
        while (cmp(++i, pivot) < 0) {
        }
        while (cmp(pivot, --j) < 0) {
        }
        if (i >= j) break;
        swap(i, j);
      }
      // The pivot lands at i, its final place; lo to i - 1 and i + 1 to hi remain.
      swap(i, pivot);
      split = true;
    }
    if (split) {
      // A part of fewer than two records needs no sorting.
      bool left = i - lo >= 2;
      bool right = hi - i >= 2;
      if (left && right) {
        // The larger part waits, so the stack holds at most log2(n) ranges.
        if (depth == STACK_RANGES) {
          addError(ZU_ERR_SORT_STACK);
          return 1;
        }
        if (i - lo > hi - i) {
          stack[depth][0] = lo;
          stack[depth++][1] = i - 1;
          lo = i + 1;
        } else {
          stack[depth][0] = i + 1;
          stack[depth++][1] = hi;
          hi = i - 1;
        }
        continue;
      }
      if (left) {
        hi = i - 1;
        continue;
      }
      if (right) {
        lo = i + 1;
        continue;
      }
    }
    // Nothing to split: the next waiting range is taken, or the sort is done.
    if (depth == 0) return 0;
    --depth;
    lo = stack[depth][0];
    hi = stack[depth][1];
  }
}

// ---- reading ----

int ZuSort::prepareForGet() {
  if (checkLayout()) return 1;
  if (runRecords >= 2 && doSort(0, runRecords - 1, false)) return 1;
  if (flags & MERGING) {
    // With runs, the memory's records go out as the final run; from here block 0 is taken over by
    // the merge header.
    if (writeRecords(static_cast<uint32_t>(runCount) * memoryRecords(), runRecords)) return 1;
    ++runCount;
    lastRunRecords = runRecords;
    runRecords = 0;
    if (buildMerge()) return 1;
  }
  flags |= SORTED;
  return restart();
}

// Starts reading over: each section rewinds to its run's first record with its cache emptied, and
// firstPending makes the first mergeNext return the front section's record instead of stepping
// past it.
int ZuSort::restart() {
  readPosition = 0;
  havePrevious = false;
  if (flags & MERGING) {
    for (uint32_t s = 0; s < merge->runs; ++s) {
      ZuMergeSection& section = merge->sections[s];
      section.cacheStart = section.next = section.first;
      section.cachePosition = kNotLoaded;
    }
    merge->active = merge->runs;
    firstPending = true;
    return orderSections();
  }
  return 0;
}

int ZuSort::handOut(unsigned char* found, void** out) {
  *out = found;
  if (found == nullptr) return 0;
  // readPosition counts records handed out, so readPosition - 1 is the last one.
  ++readPosition;
  if (flags & MERGING) {
    // A merged record sits in a cache slot a later load may overwrite, so it is copied; records in
    // memory stay put and are pointed to.
    memcpy(previous, found, recordLength);
  } else {
    previous = found;
  }
  havePrevious = true;
  return 0;
}

int ZuSort::getSorted(void** out) {
  *out = nullptr;
  if (!(flags & SORTED) && prepareForGet()) return 1;
  return getNextRecord(out);
}

// Unlike getSorted, an already sorted sort is restarted, so reading begins at the first record
// again.
int ZuSort::getFirstRecord(void** out) {
  *out = nullptr;
  if (!(flags & SORTED)) {
    if (prepareForGet()) return 1;
  } else if (restart()) {
    return 1;
  }
  return getNextRecord(out);
}

int ZuSort::getNextRecord(void** out) {
  *out = nullptr;
  if (!(flags & SORTED) && prepareForGet()) return 1;
  if (flags & MERGING) {
    unsigned char* found = nullptr;
    if (mergeNext(&found)) return 1;
    return handOut(found, out);
  }
  // Past the last record the output is null and the call still succeeds.
  return handOut(readPosition < runRecords ? record(readPosition) : nullptr, out);
}

// *leadingKeys gets how many leading keys the new record shares with the one handed out before it;
// it stays 0 for the first record and at the end.
int ZuSort::getSortedWithCompare(void** out, uint32_t* leadingKeys) {
  *leadingKeys = 0;
  bool had = havePrevious;
  // The previous record is overwritten by handOut while merging.
  if (had && (flags & MERGING)) memcpy(scratch2, previous, recordLength);
  const unsigned char* before = (flags & MERGING) ? scratch2 : previous;
  if (getSorted(out)) return 1;
  if (*out != nullptr && had)
    *leadingKeys = compareLeadingKeys(before, static_cast<unsigned char*>(*out), keyCount);
  return 0;
}

int ZuSort::reSort() {
  if (checkLayout()) return 1;
  if (!(flags & MERGING)) {
    flags &= static_cast<uint8_t>(~SORTED);
    // Without runs the whole memory is simply sorted again.
    return prepareForGet();
  }
  if (!(flags & SORTED) && prepareForGet()) return 1;
  // Each run comes back into memory from record 0, over the merge state,
  // which is built again afterwards.
  uint32_t memory = memoryRecords();
  uint32_t runs = runCount;
  for (uint32_t r = 0; r < runs; ++r) {
    // Every run but the last fills memoryRecords records.
    uint32_t count = r + 1 == runs ? lastRunRecords : memory;
    uint32_t at = r * memory;
    if (readRecords(at, count, 0)) return 1;
    if (count >= 2 && doSort(0, count - 1, false)) return 1;
    if (writeRecords(at, count)) return 1;
  }
  if (buildMerge()) return 1;
  flags &= static_cast<uint8_t>(~KEYS_CHANGED);
  return restart();
}

// Positions reading at the first record not below keyRecord on all keys and hands it out only if
// equal; otherwise *out is null and the next getNextRecord returns that record. Example in memory:
// records 1, 3, 3, 5 with key 3 give record 1 and readPosition 2; key 4 gives null, readPosition
// 3, then 5.
int ZuSort::getFirstRecordWithKey(const void* keyRecord, void** out) {
  *out = nullptr;
  if (!(flags & SORTED) && prepareForGet()) return 1;
  const unsigned char* wanted = static_cast<const unsigned char*>(keyRecord);
  uint32_t saved = startKey;
  // The binary searches need the full order, so the start key is set aside.
  startKey = 0;
  if (!(flags & MERGING)) {
    // The first record not below the key.
    uint32_t low = 0;
    uint32_t high = runRecords;
    while (low < high) {
      uint32_t probe = low + (high - low) / 2;
      if (compare(record(probe), wanted) < 0)
        low = probe + 1;
      else
        high = probe;
    }
    startKey = saved;
    readPosition = low;
    havePrevious = false;
    if (low < runRecords && compare(record(low), wanted) == 0) return handOut(record(low), out);
    return 0;
  }
  // Each run starts at its first record not below the key.
  bool matched = false;
  uint32_t skipped = 0;
  int failed = 0;
  for (uint32_t s = 0; s < merge->runs && !failed; ++s) {
    ZuMergeSection& section = merge->sections[s];
    uint32_t low = section.first;
    uint32_t high = section.last + 1;
    while (low < high && !failed) {
      uint32_t probe = low + (high - low) / 2;
      failed = readInto(probe, scratch);
      if (!failed && compare(scratch, wanted) < 0)
        low = probe + 1;
      else
        high = probe;
    }
    if (!failed && low <= section.last) {
      failed = readInto(low, scratch);
      if (!failed && compare(scratch, wanted) == 0) matched = true;
    }
    // readPosition becomes the count of records skipped over all runs, as if they had been read.
    skipped += low - section.first;
    section.cacheStart = section.next = low;
    section.cachePosition = kNotLoaded;
  }
  startKey = saved;
  if (failed) return 1;
  merge->active = merge->runs;
  if (orderSections()) return 1;
  readPosition = skipped;
  havePrevious = false;
  firstPending = true;
  // A match in any run means every run's record there is not below the key, so after ordering,
  // section 0 holds an equal one; it is handed out and firstPending cleared so the next read steps
  // past it.
  if (!matched) return 0;
  firstPending = false;
  unsigned char* first = nullptr;
  if (current(&merge->sections[0], &first)) return 1;
  return handOut(first, out);
}

// ---- the resort range ----

int ZuSort::setStartKey(uint32_t key) {
  // Clamped to the key count; compare and doSort then ignore the keys before it.
  startKey = key > keyCount ? keyCount : key;
  return 0;
}

// The file record a section stands at: its current record, or where its
// next load starts.
uint32_t ZuSort::sectionPosition(const ZuMergeSection& section) const {
  // Example: cacheStart 40 with cachePosition 3 gives record 43; an unloaded or taken-over cache
  // gives 40.
  return section.cacheStart + static_cast<uint32_t>(section.cachePosition < 0 ? 0 : section.cachePosition);
}

int ZuSort::startResortRange() {
  // The stretch begins at the record last handed out, or at 0 before any read.
  rangeStart = readPosition == 0 ? 0 : readPosition - 1;
  if (flags & MERGING) {
    for (uint32_t s = 0; s < merge->runs; ++s) {
      ZuMergeSection& section = merge->sections[s];
      section.rangeStart = sectionPosition(section);
    }
  }
  return 0;
}

int ZuSort::endResortRange() {
  bool atEnd = readPosition >= total;
  // Example: five records read with more to come give readPosition 5 and rangeEnd 3, leaving out
  // record 4, the last one read; at the end it is included.
  if (atEnd)
    rangeEnd = readPosition == 0 ? 0 : readPosition - 1;
  else
    rangeEnd = readPosition < 2 ? 0 : readPosition - 2;
  if (flags & MERGING) {
    // Section 0 holds the record last handed out; the others stand at
    // records not handed out yet.
    for (uint32_t s = 0; s < merge->runs; ++s) {
      ZuMergeSection& section = merge->sections[s];
      uint32_t at = sectionPosition(section);
      // at - 1 wraps to all ones for a section standing at record 0; resortRange skips such a
      // section.
      section.rangeEnd = (s == 0 && atEnd && merge->active > 0) ? at : at - 1;
    }
  }
  return 0;
}

int ZuSort::resortRange(uint32_t key, unsigned int all) {
  if (key > keyCount) key = keyCount;
  if (!(flags & MERGING)) {
    startKey = key;
    // With all set the whole range is sorted from key on; otherwise only groups equal on the keys
    // before key.
    int result = rangeEnd < runRecords ? doSort(rangeStart, rangeEnd, all != 0) : 0;
    startKey = 0;
    return result;
  }
  // Each section's stretch is read into a buffer of its own, sorted whole
  // and written back where it was; the caches are read again afterwards.
  for (uint32_t s = 0; s < merge->runs; ++s) {
    ZuMergeSection& section = merge->sections[s];
    // Skipped: a section with fewer than two records in its range, one whose end wrapped below 0,
    // or one whose end lies past its run.
    if (section.rangeEnd == static_cast<uint32_t>(-1) || section.rangeEnd < section.rangeStart + 1 ||
        section.rangeEnd > section.last)
      continue;
    uint32_t count = section.rangeEnd - section.rangeStart + 1;
    auto* buffer = static_cast<unsigned char*>(ramAllocC(static_cast<size_t>(count) * recordLength));
    if (buffer == nullptr) return 1;
    // A helper sort over the buffer with the same keys does the work; it does not own the buffer,
    // which is freed here.
    ZuSort range(recordLength);
    memcpy(range.keys, keys, sizeof keys);
    range.keyCount = keyCount;
    int failed = range.setBuf(count, buffer);
    // The file is lent for the read only: the helper must not close it.
    range.mergeFile = mergeFile;
    if (!failed) failed = range.readBytes(section.rangeStart, buffer, count);
    range.mergeFile = 0;
    range.startKey = key;
    // The whole stretch is sorted from key on.
    if (!failed) failed = range.quickSort(0, count - 1);
    if (!failed)
      failed = bosFileWrite(mergeFile, static_cast<int64_t>(section.rangeStart) * recordLength, buffer,
                            count * recordLength);
    ramFreeC(buffer);
    if (failed) return 1;
  }
  // Caches may hold records from before the rewrite, so each section reloads at its current
  // record; KEYS_CHANGED makes the next mergeNext order all sections anew.
  for (uint32_t s = 0; s < merge->runs; ++s) {
    ZuMergeSection& section = merge->sections[s];
    section.cacheStart = section.next = sectionPosition(section);
    section.cachePosition = kNotLoaded;
  }
  flags |= KEYS_CHANGED;
  return 0;
}

// Rewinds every section and the read position to the range start and reads its first record again.
int ZuSort::getFirstRecordInRange(void** out) {
  *out = nullptr;
  if (flags & MERGING) {
    for (uint32_t s = 0; s < merge->runs; ++s) {
      ZuMergeSection& section = merge->sections[s];
      section.cacheStart = section.next = section.rangeStart;
      section.cachePosition = kNotLoaded;
    }
    merge->active = merge->runs;
    firstPending = true;
    if (orderSections()) return 1;
  }
  readPosition = rangeStart;
  havePrevious = false;
  return getNextRecord(out);
}

int ZuSort::getNextRecordInRange(void** out) {
  *out = nullptr;
  // Gives null once the range's last record has been handed out.
  if (readPosition > rangeEnd) return 0;
  return getNextRecord(out);
}

// ---- the merge file ----

uint32_t ZuSort::memoryRecords() const { return static_cast<uint32_t>(blockCount) * recordsPerBlock; }

int ZuSort::spillRun() {
  // This run and a final one must still leave the merge header room in
  // block 0 and at least one cache record. Refused, the records in memory
  // stay there and become the final run when reading begins.
  uint32_t runs = runCount + 2u;
  // Example: with two runs written, room for four sections is needed, 28 + 4 × 32 = 156 bytes
  // within block 0; the run count must also fit 16 bits.
  uint64_t headerBytes = kHeaderBytes + static_cast<uint64_t>(kSectionBytes) * runs;
  if (runs > 0xFFFF || headerBytes > static_cast<uint64_t>(recordsPerBlock) * recordLength) {
    addError(ZU_ERR_SORT_TOO_MANY_RUNS) << runs;
    return 1;
  }
  if (doSort(0, runRecords - 1, false)) return 1;
  if (mergeFile == 0) {
    mergePath[0] = '\0';
    if (bosFileOpen(mergePath, BOS_OPEN_READWRITE | BOS_OPEN_TEMP, &mergeFile)) {
      mergeFile = 0;
      return 1;
    }
  }
  if (scratch == nullptr) scratch = static_cast<unsigned char*>(ramAllocC(recordLength));
  if (scratch2 == nullptr) scratch2 = static_cast<unsigned char*>(ramAllocC(recordLength));
  // previous is allocated on the first spill only; later spills find it already a buffer of its
  // own. MERGING is set before the null check so endMerge frees what was allocated.
  if (!(flags & MERGING)) previous = static_cast<unsigned char*>(ramAllocC(recordLength));
  flags |= MERGING;
  if (scratch == nullptr || scratch2 == nullptr || previous == nullptr) return 1;
  // Run r occupies file records from r × memoryRecords on.
  if (writeRecords(static_cast<uint32_t>(runCount) * memoryRecords(), runRecords)) return 1;
  ++runCount;
  return 0;
}

// Memory records 0 to count - 1 go to the file from fileRecord on; each
// block's records land where their record numbers say.
int ZuSort::writeRecords(uint32_t fileRecord, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    // done is a multiple of recordsPerBlock at each step, so each chunk is one block from its
    // first record: 250 records at 100 per block go as 100, 100, 50.
    uint32_t chunk = count - done < recordsPerBlock ? count - done : recordsPerBlock;
    int64_t offset = static_cast<int64_t>(fileRecord + done) * recordLength;
    if (bosFileWrite(mergeFile, offset, record(done), chunk * recordLength)) return 1;
    done += chunk;
  }
  return 0;
}

// Reads count file records into memory from record slot on, block by block.
int ZuSort::readRecords(uint32_t fileRecord, uint32_t count, uint32_t slot) {
  uint32_t done = 0;
  while (done < count) {
    uint32_t at = slot + done;
    // Chunks stop at the end of the destination block: slot 95 with 10 records at 100 per block
    // reads 5, then 5.
    uint32_t room = recordsPerBlock - at % recordsPerBlock;
    uint32_t chunk = count - done < room ? count - done : room;
    if (readBytes(fileRecord + done, record(at), chunk)) return 1;
    done += chunk;
  }
  return 0;
}

int ZuSort::readInto(uint32_t fileRecord, unsigned char* buffer) { return readBytes(fileRecord, buffer, 1); }

// A failed read reports all ones: never data.
int ZuSort::readBytes(uint32_t fileRecord, unsigned char* into, uint32_t count) {
  uint32_t want = count * recordLength;
  uint32_t got = 0;
  // errno is cleared so only an error of this read is reported; a short read with no errno maps to
  // EIO.
  errno = 0;
  bosFileRead(mergeFile, static_cast<int64_t>(fileRecord) * recordLength, into, want, &got);
  if (got == want) return 0;
  bosMapError(got == static_cast<uint32_t>(-1) && errno != 0 ? errno : EIO, mergePath);
  return 1;
}

int ZuSort::buildMerge() {
  uint32_t runs = runCount;
  uint32_t memory = memoryRecords();
  // Header size rounded up to whole records: length 16 with three runs needs 28 + 96 = 124 bytes,
  // so 8 records.
  uint32_t headerRecords = (kHeaderBytes + kSectionBytes * runs + recordLength - 1) / recordLength;
  merge = reinterpret_cast<ZuMergeInfo*>(blocks[0]);
  merge->runs = static_cast<uint16_t>(runs);
  merge->active = static_cast<uint16_t>(runs);
  merge->memoryRecords = memory;
  // The rest of memory is split evenly: 1000 slots less 8 for three runs give 330 each, run 1's
  // cache starting at slot 338.
  merge->cacheRecords = (memory - headerRecords) / runs;
  merge->flags = 0;
  merge->lastMemoryRecord = memory - 1;
  merge->headerRecords = headerRecords;
  merge->nextSharedSlot = headerRecords;
  // Too many runs for one record each: all of them share the free slots one record at a time,
  // handed out round robin by load.
  if (merge->cacheRecords == 0) {
    merge->flags = kSharedCache;
    merge->cacheRecords = 1;
  }
  bool shared = merge->flags & kSharedCache;
  for (uint32_t s = 0; s < runs; ++s) {
    ZuMergeSection& section = merge->sections[s];
    section.first = s * memory;
    uint32_t end = section.first + memory - 1;
    // The final run ends at the last record overall rather than filling memoryRecords.
    section.last = end < total - 1 ? end : total - 1;
    section.cacheStart = section.next = section.first;
    section.cachePosition = kNotLoaded;
    section.cacheSlot = shared ? 0 : s * merge->cacheRecords + headerRecords;
    section.rangeStart = section.rangeEnd = 0;
  }
  return 0;
}

// Loads the section's cache from its next record; *loaded false when the
// run is used up.
int ZuSort::load(ZuMergeSection* section, bool* loaded) {
  *loaded = false;
  // A run past its last record loads nothing.
  if (section->next > section->last) return 0;
  uint32_t count = section->last - section->next + 1;
  if (count > merge->cacheRecords) count = merge->cacheRecords;
  if (merge->flags & kSharedCache) {
    // Round robin over the free memory; the section that held the slot
    // reads its record again when it next needs it.
    uint32_t slot = merge->nextSharedSlot;
    // Slots cycle from headerRecords to lastMemoryRecord and back.
    merge->nextSharedSlot = slot == merge->lastMemoryRecord ? merge->headerRecords : slot + 1;
    for (uint32_t s = 0; s < merge->runs; ++s) {
      ZuMergeSection& other = merge->sections[s];
      if (&other != section && other.cachePosition >= 0 && other.cacheSlot == slot)
        other.cachePosition = kMustReload;
    }
    section->cacheSlot = slot;
  }
  if (readRecords(section->next, count, section->cacheSlot)) return 1;
  section->cacheStart = section->next;
  section->next += count;
  section->cachePosition = 0;
  *loaded = true;
  return 0;
}

int ZuSort::current(ZuMergeSection* section, unsigned char** found) {
  *found = nullptr;
  bool loaded = true;
  // A taken-over slot is reloaded from cacheStart, the record it held.
  if (section->cachePosition == kMustReload) {
    section->next = section->cacheStart;
    if (load(section, &loaded)) return 1;
  } else if (section->cachePosition == kNotLoaded ||
             section->cacheStart + static_cast<uint32_t>(section->cachePosition) >= section->next) {
    if (load(section, &loaded)) return 1;
  }
  // When the run is used up *found stays null.
  if (loaded) *found = record(section->cacheSlot + static_cast<uint32_t>(section->cachePosition));
  return 0;
}

// Where the record in scratch belongs among sections [low, high): before
// the first one whose record is not smaller.
int ZuSort::findPlace(uint32_t low, uint32_t high, uint32_t* place) {
  // Searches the sections' current records on all keys; an equal record stops it at once, placing
  // scratch before that section, which need not be the first equal one.
  uint32_t saved = startKey;
  startKey = 0;
  int failed = 0;
  while (low < high) {
    uint32_t probe = low + (high - low) / 2;
    unsigned char* other = nullptr;
    failed = current(&merge->sections[probe], &other);
    if (failed) break;
    int result = compare(scratch, other);
    if (result > 0) {
      low = probe + 1;
    } else if (result < 0) {
      high = probe;
    } else {
      low = probe;
      break;
    }
  }
  startKey = saved;
  *place = low;
  return failed;
}

// Moves one section to index to, shifting those between by one: moving 0 to 2 in A B C D gives B C
// A D.
void ZuSort::moveSection(uint32_t from, uint32_t to) {
  if (from == to) return;
  ZuMergeSection moving = merge->sections[from];
  ZuMergeSection* s = merge->sections;
  if (from < to)
    memmove(s + from, s + from + 1, (to - from) * sizeof *s);
  else
    memmove(s + to + 1, s + to, (from - to) * sizeof *s);
  s[to] = moving;
}

// Orders the active sections by their current records; used-up ones move
// behind them.
int ZuSort::orderSections() {
  // An insertion sort: the sections below ordered are in order, and each next one is placed among
  // them.
  uint32_t ordered = 0;
  while (ordered < merge->active) {
    unsigned char* found = nullptr;
    if (current(&merge->sections[ordered], &found)) return 1;
    // A used-up section goes to the end; the one moved into its index is looked at next, so
    // ordered does not advance.
    if (found == nullptr) {
      moveSection(ordered, merge->runs - 1u);
      --merge->active;
      continue;
    }
    // Copied because loading other sections through a shared cache can overwrite the slot this
    // record sits in.
    memcpy(scratch, found, recordLength);
    uint32_t place = 0;
    if (findPlace(0, ordered, &place)) return 1;
    moveSection(ordered, place);
    ++ordered;
  }
  flags &= static_cast<uint8_t>(~KEYS_CHANGED);
  return 0;
}

int ZuSort::mergeNext(unsigned char** found) {
  *found = nullptr;
  if (merge->active == 0) return 0;
  // After a restart or a repositioning, section 0 already stands at the record to hand out.
  if (firstPending) {
    firstPending = false;
  } else {
    ZuMergeSection& first = merge->sections[0];
    // A shared slot taken over still stands for the record at cacheStart.
    if (first.cachePosition == kMustReload) {
      first.cachePosition = 0;
    }
    // Steps the front section past the record handed out last.
    ++first.cachePosition;
    unsigned char* next = nullptr;
    if (current(&first, &next)) return 1;
    // After a resort the sections' order cannot be relied on, so all of them are ordered again.
    if (flags & KEYS_CHANGED) {
      if (orderSections()) return 1;
    } else if (next == nullptr) {
      moveSection(0, merge->runs - 1u);
      --merge->active;
    } else if (merge->active > 1) {
      memcpy(scratch, next, recordLength);
      uint32_t place = 0;
      if (findPlace(1, merge->active, &place)) return 1;
      // Example: behind the front, current records 5, 7 and 9, and the front's next record 8:
      // place is 3 and the front moves to index 2, giving 5, 7, 8, 9.
      moveSection(0, place - 1);
    }
    if (merge->active == 0) return 0;
  }
  return current(&merge->sections[0], found);
}
