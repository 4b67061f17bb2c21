// Converters that change the character set of text lying in, or going
// into, temporary storage. Read mode hands converted text out piece by
// piece into caller buffers; write mode converts text given piece by piece
// and stores the result. Character sets are numbers; results are 0
// success, 1 failure with the reason in the thread's error list. One thread
// at a time.
#ifndef ZU_NET_TMP_FILE_CONVERTERS_H
#define ZU_NET_TMP_FILE_CONVERTERS_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"

class BlkTmpFile;
struct ICUSubstitutionErrorInfo;
struct UConverter;
class MemFile;
class ZuTmpFile;

// What both converters share; the storage is reached through the hooks.
class ZU_EXPORT ZuTmpConverterBase : public ZuObject {
 public:
  ~ZuTmpConverterBase() override;
  ZuTmpConverterBase(const ZuTmpConverterBase&) = delete;
  ZuTmpConverterBase& operator=(const ZuTmpConverterBase&) = delete;

  // Read mode: fills buffer (size bytes); with terminate, whole characters
  // only and a zero after them (two zeros for sets whose characters are
  // wider than one byte). *produced excludes the zero; *more is 1 while
  // text remains.
  int convert(unsigned char* buffer, uint32_t size, int terminate, int32_t* produced, int* more);
  // Write mode: converts count bytes and stores the result; *written is the
  // total stored so far.
  int convert(const unsigned char* data, uint32_t count, int32_t* written);
  // A new total; back to the start (write mode: the target emptied).
  int reset(uint32_t newTotal);

 protected:
  ZuTmpConverterBase(int32_t sourceSet, int32_t targetSet, uint32_t total, bool writeMode);

  // The stored source bytes at offset, at most *available; 0/1.
  virtual int sourceWindow(uint32_t offset, const unsigned char** pointer, uint32_t* available) = 0;
  // Stores count bytes at the write position; 0/1.
  virtual int store(const unsigned char* data, uint32_t count) = 0;
  virtual void clearTarget() = 0;
  // Bytes converted but not yet handed out (read mode).
  uint32_t pendingBytes() const { return pendingLength_ - pendingStart_; }

  int openConverters();
  int fillPivot();
  int outputOneCharacter(unsigned char* out, uint32_t room, uint32_t* used, bool whole, bool* full);

  const unsigned char* memory_ = nullptr;  // source (read) or target (write)
  UConverter* source_ = nullptr;
  UConverter* target_ = nullptr;
  char16_t* pivot_ = nullptr;
  const unsigned char* sourceCurrent_ = nullptr;
  const unsigned char* sourceEnd_ = nullptr;
  char16_t* pivotStart_ = nullptr;
  char16_t* pivotEnd_ = nullptr;
  int32_t sourceSet_;
  int32_t targetSet_;
  uint32_t total_;
  uint32_t position_ = 0;
  bool writeMode_;
  bool flushed_ = false;
  ICUSubstitutionErrorInfo* substitution_ = nullptr;
  int32_t sourceMin_ = 1;
  int32_t sourceMax_ = 1;
  int32_t targetMin_ = 1;
  int32_t targetMax_ = 1;
  unsigned char pending_[64] = {};
  uint32_t pendingStart_ = 0;
  uint32_t pendingLength_ = 0;
};

class ZU_EXPORT ZuBlkTmpFileConverter : public ZuTmpConverterBase {
 public:
  // Read mode over length bytes of source from offset 0.
  ZuBlkTmpFileConverter(BlkTmpFile* source, uint32_t length, int32_t sourceSet, int32_t targetSet);
  // Read mode over memory.
  ZuBlkTmpFileConverter(const unsigned char* source, uint32_t length, int32_t sourceSet,
                        int32_t targetSet);
  // Write mode, appending to target.
  ZuBlkTmpFileConverter(int32_t sourceSet, int32_t targetSet, BlkTmpFile* target);

  // Read mode with *estimate the bytes still to come: exact for sets of
  // fixed-width characters, -4 when unknown, 0 when nothing is left. (A
  // name of its own: with 32-bit counts its parameters match convert's.)
  int convertWithEstimate(unsigned char* buffer, uint32_t size, int terminate, int32_t* produced,
              int32_t* estimate);

 protected:
  int sourceWindow(uint32_t offset, const unsigned char** pointer, uint32_t* available) override;
  int store(const unsigned char* data, uint32_t count) override;
  void clearTarget() override;

 private:
  BlkTmpFile* file_;
};

class ZU_EXPORT ZuTmpFileConverter : public ZuTmpConverterBase {
 public:
  ZuTmpFileConverter(ZuTmpFile* source, uint32_t length, int32_t sourceSet, int32_t targetSet);
  ZuTmpFileConverter(const unsigned char* source, uint32_t length, int32_t sourceSet,
                     int32_t targetSet);
  // Read mode over all of source.
  ZuTmpFileConverter(const MemFile* source, int32_t sourceSet, int32_t targetSet);
  ZuTmpFileConverter(int32_t sourceSet, int32_t targetSet, ZuTmpFile* target);
  // Write mode into a caller buffer of capacity bytes.
  ZuTmpFileConverter(int32_t sourceSet, int32_t targetSet, const unsigned char* target,
                     uint32_t capacity);

 protected:
  int sourceWindow(uint32_t offset, const unsigned char** pointer, uint32_t* available) override;
  int store(const unsigned char* data, uint32_t count) override;
  void clearTarget() override;

 private:
  ZuTmpFile* file_ = nullptr;
  const MemFile* memFile_ = nullptr;
};

#endif
