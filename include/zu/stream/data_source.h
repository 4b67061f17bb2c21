// Data sources: the streams that converters read long values from, in
// place (pointer form) or copied into the caller's buffer (copy form).
// Results are 0 success, 1 failure with the reason in the thread's error
// list. Sources belong to one thread at a time and take no lock.
#ifndef ZU_STREAM_DATA_SOURCE_H
#define ZU_STREAM_DATA_SOURCE_H

#include "zu/base/export.h"

#include <cstdint>
#include <sys/types.h>

#include "zu/base/object.h"
#include "zu/core/typed_arrays.h"

class ZU_EXPORT ZuDataSource : public ZuObject {
 public:
  explicit ZuDataSource(int sourceFlag = 0) : flag(sourceFlag) {}

  virtual void freeMemory() = 0;
  virtual int init() = 0;
  virtual int reset() = 0;
  // The next stretch in place; at the end null, 0 and more 0.
  virtual int getData(const void** data, uint32_t* length, int* more) = 0;
  // Copies up to capacity bytes from the position and advances.
  virtual int getData(void* buffer, uint32_t capacity, uint32_t* got, int* more) = 0;
  // Before the owner is pooled for reuse: give up what need not be kept.
  virtual int prepareToCache() { return 0; }

  int flag;  // set on the shared empty source; read by no operation here
};

// One contiguous buffer, owned or lent.
class ZU_EXPORT ZuMemorySource : public ZuDataSource {
 public:
  ZuMemorySource(const void* bytes, uint32_t count, int owns = 0, int sourceFlag = 0)
      : ZuDataSource(sourceFlag), data(static_cast<const unsigned char*>(bytes)), length(count),
        ownsData(owns) {}
  ~ZuMemorySource() override { ZuMemorySource::freeMemory(); }
  ZuMemorySource(const ZuMemorySource&) = delete;
  ZuMemorySource& operator=(const ZuMemorySource&) = delete;

  void freeMemory() override;
  int init() override;
  int reset() override;
  int getData(const void** out, uint32_t* outLength, int* more) override;
  int getData(void* buffer, uint32_t capacity, uint32_t* got, int* more) override;

  const unsigned char* data;
  uint32_t length;
  int ownsData;  // data came from malloc and is freed with the source
  uint32_t position = 0;
};

// Equal-sized blocks that grow without copying. Blocks stay allocated over
// reset and are filled again from the first one.
class ZU_EXPORT ZuMultiMemorySource : public ZuDataSource {
 public:
  explicit ZuMultiMemorySource(uint32_t size, int sourceFlag = 0)
      : ZuDataSource(sourceFlag), blockSize(size) {}
  ~ZuMultiMemorySource() override { ZuMultiMemorySource::freeMemory(); }
  ZuMultiMemorySource(const ZuMultiMemorySource&) = delete;
  ZuMultiMemorySource& operator=(const ZuMultiMemorySource&) = delete;

  void freeMemory() override;
  int init() override;
  int reset() override;
  int getData(const void** out, uint32_t* outLength, int* more) override;
  int getData(void* buffer, uint32_t capacity, uint32_t* got, int* more) override;
  int prepareToCache() override;

  int append(const void* bytes, uint32_t count);

  uint32_t blockSize;
  uint32_t blockIndex = 0;
  // Fill position in the current block while appending; the absolute read
  // position while copying out.
  uint32_t position = 0;
  uint32_t total = 0;
  ZuArrayPVoid blocks;
};

// One block in memory, the rest in a temporary file. Filled by append and
// done, or lent a sink's block and file by ZuTmpFileSink::getDataSource.
class ZU_EXPORT ZuTmpFileSource : public ZuDataSource {
 public:
  explicit ZuTmpFileSource(uint32_t size = 0, int sourceFlag = 0)
      : ZuDataSource(sourceFlag), blockSize(size) {}
  ~ZuTmpFileSource() override { ZuTmpFileSource::freeMemory(); }
  ZuTmpFileSource(const ZuTmpFileSource&) = delete;
  ZuTmpFileSource& operator=(const ZuTmpFileSource&) = delete;

  void freeMemory() override;
  int init() override;
  int reset() override;
  int getData(const void** out, uint32_t* outLength, int* more) override;
  int getData(void* buffer, uint32_t capacity, uint32_t* got, int* more) override;
  int prepareToCache() override;

  int append(const void* bytes, uint32_t count);
  // Flushes what append buffered and rewinds for reading.
  int done();
  // Discards the spill file and empties the source for new appends.
  int resetForAppend();

  unsigned char* buffer = nullptr;
  uint32_t blockSize;
  uint32_t total = 0;
  uint32_t blocksOut = 0;  // pointer form: blocks handed out
  uint32_t position = 0;   // copy form; fill position while appending
  int file = 0;            // 0: no file
  char path[1028] = {};    // empty unless the file is the source's own
  int borrowed = 0;        // buffer and file belong to the sink that filled it

 private:
  int readBlock(uint32_t index);
  int spillBuffer(const unsigned char* bytes);
  void dropOwnFile();

  uint32_t spilled_ = 0;  // bytes append has written to the file
  dev_t device_ = 0;      // identity of the file created at path
  ino_t inode_ = 0;
};

// The shared source with no data (flag 1).
extern ZU_EXPORT ZuMemorySource AnEmptyDataSource;
ZU_EXPORT ZuDataSource* getEmptyDataSource();

#endif
