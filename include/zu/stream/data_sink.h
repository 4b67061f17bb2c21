// Data sinks: the streams that converters write long values to, either by
// handing over their own bytes (writeData) or by converting straight into
// space the sink lends out (getData, then dataWritten). Results are 0
// success, 1 failure with the reason in the thread's error list. Sinks
// belong to one thread at a time and take no lock.
#ifndef ZU_STREAM_DATA_SINK_H
#define ZU_STREAM_DATA_SINK_H

#include "zu/base/export.h"

#include <cstdint>
#include <sys/types.h>

#include "zu/base/object.h"
#include "zu/core/typed_arrays.h"
#include "zu/stream/data_source.h"

class ZU_EXPORT ZuDataSink : public ZuObject {
 public:
  ZuDataSink(int supplies, int keep) : suppliesBuffer(supplies), keepOnReplace(keep) {}

  virtual void freeMemory() = 0;
  virtual int init() = 0;
  virtual int reset() = 0;
  // more is 0 on the last call.
  virtual int writeData(const void* data, uint32_t length, int more) = 0;
  // Lends writable space: its address, its room, and whether more follows.
  virtual int getData(void** space, uint32_t* room, int* more) = 0;
  // How many bytes went into the space last lent.
  virtual int dataWritten(uint32_t length, int more) = 0;
  virtual int prepareToCache() { return 0; }

  int suppliesBuffer;  // converters write into getData's space
  int keepOnReplace;   // a converter given another sink keeps this one
};

// A caller's buffer of fixed capacity; what does not fit is dropped and
// marked truncated, so the sink never fails.
class ZU_EXPORT ZuMemorySink : public ZuDataSink {
 public:
  ZuMemorySink(void* space, uint32_t size, int owns = 0, int supplies = 0, int keep = 0)
      : ZuDataSink(supplies, keep), buffer(static_cast<unsigned char*>(space)), capacity(size),
        ownsBuffer(owns) {}
  ~ZuMemorySink() override { ZuMemorySink::freeMemory(); }
  ZuMemorySink(const ZuMemorySink&) = delete;
  ZuMemorySink& operator=(const ZuMemorySink&) = delete;

  void freeMemory() override;
  int init() override;
  int reset() override;
  int writeData(const void* data, uint32_t length, int more) override;
  int getData(void** space, uint32_t* room, int* more) override;
  int dataWritten(uint32_t length, int more) override;

  unsigned char* buffer;
  uint32_t capacity;
  uint32_t written = 0;
  int ownsBuffer;
  int truncated = 0;
};

// Equal-sized blocks that grow without copying.
class ZU_EXPORT ZuMultiMemorySink : public ZuDataSink {
 public:
  explicit ZuMultiMemorySink(uint32_t size, int supplies = 0, int keep = 0)
      : ZuDataSink(supplies, keep), blockSize(size) {}
  ~ZuMultiMemorySink() override { ZuMultiMemorySink::freeMemory(); }
  ZuMultiMemorySink(const ZuMultiMemorySink&) = delete;
  ZuMultiMemorySink& operator=(const ZuMultiMemorySink&) = delete;

  void freeMemory() override;
  int init() override;
  int reset() override;
  int writeData(const void* data, uint32_t length, int more) override;
  int getData(void** space, uint32_t* room, int* more) override;
  int dataWritten(uint32_t length, int more) override;
  int prepareToCache() override;

  uint32_t blockSize;
  uint32_t blockIndex = 0;
  uint32_t position = 0;  // inside the current block
  uint32_t total = 0;
  ZuArrayPVoid blocks;
};

// Keeps one block in memory and spills full blocks to a temporary file
// once the data outgrows it; the file is the sink's until freeMemory.
class ZU_EXPORT ZuTmpFileSink : public ZuDataSink {
 public:
  explicit ZuTmpFileSink(uint32_t size, int supplies = 0, int keep = 0)
      : ZuDataSink(supplies, keep), blockSize(size) {}
  ~ZuTmpFileSink() override { ZuTmpFileSink::freeMemory(); }
  ZuTmpFileSink(const ZuTmpFileSink&) = delete;
  ZuTmpFileSink& operator=(const ZuTmpFileSink&) = delete;

  void freeMemory() override;
  int init() override;
  int reset() override;
  int writeData(const void* data, uint32_t length, int more) override;
  int getData(void** space, uint32_t* room, int* more) override;
  int dataWritten(uint32_t length, int more) override;
  // Cuts the spill file to nothing, keeping its name and the buffer.
  int prepareToCache() override;

  // Lends buffer and file to source for reading from the start; the sink
  // keeps them.
  int getDataSource(ZuTmpFileSource* source);

  unsigned char* buffer = nullptr;
  uint32_t blockSize;
  uint32_t fill = 0;
  uint32_t total = 0;
  int file = 0;           // 0: no file open
  char path[1028] = {};   // empty until a spill file is named

 private:
  int openSpill();
  int writeBlock(const void* bytes, uint32_t count);
  int closeSpill();

  uint32_t spilled_ = 0;  // bytes in the spill file
  dev_t device_ = 0;      // identity of the file created at path
  ino_t inode_ = 0;
};

#endif
