// Sorting of fixed-length records by a list of keys: in memory blocks, or
// through runs spilled to a temporary merge file and merged when read.
#ifndef ZU_STREAM_SORT_H
#define ZU_STREAM_SORT_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"

// Compares two keys; userData is the key's own.
typedef int16_t (*ZuSortCompare)(void* userData, const void* a, const void* b);

enum : uint16_t {
  ZU_SORT_DESCENDING = 0x01,
  ZU_SORT_TEXT = 0x02,      // strCompareIntl over the key length
  ZU_SORT_CALLBACK = 0x04,  // the key's compare callback
  ZU_SORT_OBJECT = 0x08,    // a ZuObject pointer at the offset; its compare
};

struct ZuSortKey {
  uint16_t flags;
  uint32_t offset;
  uint16_t length;
  ZuSortCompare compare;  // set directly by the caller, with userData
  void* userData;
};

struct ZuMergeSection {
  uint32_t cacheStart;  // file record of the cache's first record
  uint32_t next;        // file record the next cache load starts at
  uint32_t first;
  uint32_t last;
  int32_t cachePosition;  // -1 not loaded, -2 must reload
  uint32_t cacheSlot;     // memory record where the cache begins
  uint32_t rangeStart;
  uint32_t rangeEnd;
};

struct ZuMergeInfo {
  uint16_t runs;
  uint16_t active;
  uint32_t memoryRecords;
  uint32_t cacheRecords;  // per section
  uint8_t flags;          // SHARED_CACHE
  uint32_t lastMemoryRecord;
  uint32_t headerRecords;
  uint32_t nextSharedSlot;
  ZuMergeSection sections[1];  // one per run
};

// Results are 0 success, 1 failure (errors in the thread's list).
// Not locked: one thread at a time.
class ZU_EXPORT ZuSort : public ZuObject {
 public:
  static constexpr uint32_t BLOCK_SIZE = 65536;
  static constexpr uint32_t MAX_BLOCKS = 64;
  static constexpr uint32_t MAX_KEYS = 64;
  static constexpr uint32_t STACK_RANGES = 200;

  enum Flags : uint8_t {
    OWNS_BLOCKS = 0x01,
    MERGING = 0x02,
    SORTED = 0x04,
    KEYS_CHANGED = 0x08,
  };

  explicit ZuSort(uint16_t recordLength);
  ~ZuSort() override;
  ZuSort(const ZuSort&) = delete;
  ZuSort& operator=(const ZuSort&) = delete;

  // Refused (2715) once the sort holds records.
  int setRecordLength(uint16_t length);
  int addKey(uint16_t flags, uint32_t offset, uint16_t length);
  int addRecord(const void* record);
  // *slot receives record-length bytes for the caller to fill.
  int nextSlot(void** slot);

  // Sorts the caller's count records in place; the array stays the caller's.
  int setBuf(uint32_t count, void* records);
  int sortBuf();

  // Each reader sets *record to null after the last record.
  int getSorted(void** record);
  int getFirstRecord(void** record);
  int getNextRecord(void** record);
  int getFirstRecordWithKey(const void* keyRecord, void** record);
  int getSortedWithCompare(void** record, uint32_t* leadingKeys);
  int reSort();

  int setStartKey(uint32_t key);
  int startResortRange();
  int endResortRange();
  int resortRange(uint32_t startKey, unsigned int all);
  int getFirstRecordInRange(void** record);
  int getNextRecordInRange(void** record);

  using ZuObject::compare;
  // Keys from the start key on; negative, 0 or positive.
  int compare(const unsigned char* a, const unsigned char* b) const;
  // How many of the first n keys are equal, stopping at the first unequal.
  uint32_t compareLeadingKeys(const unsigned char* a, const unsigned char* b, uint32_t n) const;

  uint32_t runRecords = 0;
  uint32_t readPosition = 0;
  uint32_t total = 0;
  uint32_t keyCount = 0;
  uint32_t startKey = 0;
  ZuSortKey keys[MAX_KEYS] = {};
  uint16_t runCount = 0;
  uint32_t lastRunRecords = 0;
  int mergeFile = 0;
  char mergePath[1024] = {};
  uint16_t recordLength = 0;
  uint16_t blockCount = 0;
  uint32_t recordsPerBlock = 0;
  uint8_t flags = 0;
  ZuMergeInfo* merge = nullptr;
  unsigned char* previous = nullptr;
  uint32_t rangeStart = 0;
  uint32_t rangeEnd = 0;
  unsigned char* blocks[MAX_BLOCKS] = {};
  // Memory blocks the sort may take before spilling a run (2 to 64).
  uint16_t blockLimit = MAX_BLOCKS;

 private:
  unsigned char* record(uint32_t i) const {
    return blockCount == 1 ? blocks[0] + static_cast<size_t>(i) * recordLength
                           : blocks[i / recordsPerBlock] +
                                 static_cast<size_t>(i % recordsPerBlock) * recordLength;
  }
  bool keyFits(const ZuSortKey& key) const;
  int keyCompare(const ZuSortKey& key, const unsigned char* a, const unsigned char* b) const;
  int checkLayout();
  void endMerge();
  int prepareForGet();
  int restart();
  int handOut(unsigned char* found, void** out);
  int doSort(uint32_t lo, uint32_t hi, bool all);
  int quickSort(uint32_t lo, uint32_t hi);
  uint32_t memoryRecords() const;
  uint32_t sectionPosition(const ZuMergeSection& section) const;
  int spillRun();
  int writeRecords(uint32_t fileRecord, uint32_t count);
  int readRecords(uint32_t fileRecord, uint32_t count, uint32_t slot);
  int readInto(uint32_t fileRecord, unsigned char* buffer);
  int readBytes(uint32_t fileRecord, unsigned char* into, uint32_t count);
  int buildMerge();
  int load(ZuMergeSection* section, bool* loaded);
  int current(ZuMergeSection* section, unsigned char** found);
  int findPlace(uint32_t low, uint32_t high, uint32_t* place);
  void moveSection(uint32_t from, uint32_t to);
  int orderSections();
  int mergeNext(unsigned char** found);

  bool layoutChecked = false;
  bool havePrevious = false;
  bool firstPending = false;           // merging: section 0 not yet handed out
  unsigned char* scratch = nullptr;    // merging: the record being placed
  unsigned char* scratch2 = nullptr;   // merging: the previous record, kept across a read
};

#endif
