// Stream converters: move one value from a ZuDataSource to a ZuDataSink
// piece by piece, converting on the way. Character data changes character
// set through ICU (the sets named by number); binary data becomes
// hexadecimal text or comes back from it. Results are 0 success, 1 failure
// with the reason in the thread's error list. A converter belongs to one
// thread at a time, like the converter pool it borrows from.
#ifndef ZU_STREAM_DATA_CONVERTER_H
#define ZU_STREAM_DATA_CONVERTER_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"
#include "zu/stream/data_sink.h"
#include "zu/stream/data_source.h"

struct ZuICUHandleCache;
struct ICUSubstitutionErrorInfo;
struct UConverter;
class ZuCharStream;

// The source and sink a converter holds are its own: rebinding or
// destroying the converter destroys them, unless it is told it does not own
// the source (ownsSource 0) or the sink keeps itself (keepOnReplace).
class ZU_EXPORT ZuDataConverter : public ZuObject {
 public:
  ZuDataConverter() = default;
  ZuDataConverter(ZuDataSource* from, ZuDataSink* to) : source(from), sink(to) {}
  ~ZuDataConverter() override;
  ZuDataConverter(const ZuDataConverter&) = delete;
  ZuDataConverter& operator=(const ZuDataConverter&) = delete;

  virtual int convert() = 0;
  virtual int init() = 0;
  // Rewinds source and sink for another pass over the same value.
  virtual int reset() = 0;
  // Takes the first space of a fresh fill of the sink (after the host has
  // emptied a sink that offers no further space).
  virtual int resetSink() = 0;
  // Sets expectedSinkBytes from the source's bytes and characters (-1 for
  // unknown). The base knows nothing and leaves it.
  virtual void calculateSinkBytes(int32_t sourceBytes, int32_t sourceChars);
  // Counts by converting the whole value into countSink first, then reads
  // it back through countSource; *previous receives the source read before
  // (the caller's from then on). The base cannot: error 2737, 1.
  virtual int calculateSinkBytes(ZuTmpFileSink* countSink, ZuTmpFileSource* countSource,
                                 ZuDataSource** previous);
  virtual int prepareToCache() { return 0; }

  ZuDataSource* source = nullptr;
  ZuDataSink* sink = nullptr;
  int32_t expectedSinkBytes = -1;  // still to come; -1 unknown
  int finalPortion = 0;            // the host sets it when the source holds the last portion
  int ownsSource = 1;

  // Counts bytes delivered against expectedSinkBytes (when known).
  void lessExpected(uint32_t delivered);

 protected:
  // Destroys the source and sink held unless they are kept (see above) or
  // are the new ones, then holds the new ones.
  void rebind(ZuDataSource* from, ZuDataSink* to);
  // Back to the start of the value: the source and sink reset, the expected
  // byte count forgotten. 0/1.
  int rewind();
};

// Character data from the source's set to the target set. With whole
// characters, a space after which the sink offers no further space never
// ends inside a character and is terminated (one zero byte, two for sets of
// two-byte characters); the rest opens the next fill after resetSink. One
// convert call delivers until the value is handed over whole or the sink's
// last space is full; a call after the value was handed over does nothing.
class ZU_EXPORT ZuCharConverter : public ZuDataConverter {
 public:
  // substitution: a ZuSubstitutionMode (0 substitutes silently).
  explicit ZuCharConverter(ZuICUHandleCache* cache = nullptr, int32_t substitution = 0);
  // cache: the pool to borrow ICU converters from (null: open and close
  // them); substitution: ZuSubstitutionMode for converters it opens itself.
  ZuCharConverter(ZuDataSource* from, ZuDataSink* to, int32_t sourceSet, int32_t targetSet,
                  int wholeCharacters, int32_t substitution, ZuICUHandleCache* cache = nullptr);
  ~ZuCharConverter() override;

  int reset(ZuDataSource* from, ZuDataSink* to, int32_t sourceSet, int32_t targetSet,
            int wholeCharacters);
  int reset() override;
  int init() override;
  int convert() override;
  int resetSink() override;
  void calculateSinkBytes(int32_t sourceBytes, int32_t sourceChars) override;
  int calculateSinkBytes(ZuTmpFileSink* countSink, ZuTmpFileSource* countSource,
                         ZuDataSource** previous) override;
  // Gives the ICU converters back to the pool (or closes them).
  int prepareToCache() override;
  // Reads the next source chunk and decodes it into the pivot.
  int preFetch();

 protected:
  ZuCharConverter(int input, int32_t substitution, ZuICUHandleCache* cache);
  ZuCharStream* stream_ = nullptr;  // null after a failed allocation
};

// Application data, arriving in one or several portions, into the data
// source's set. resetSource binds each further portion; the host sets
// finalPortion before converting the last one, or calls flushSink after it.
class ZU_EXPORT ZuCharConverterInput : public ZuCharConverter {
 public:
  ZuCharConverterInput(ZuDataSource* from, ZuDataSink* to, int32_t sourceSet, int32_t targetSet,
                       int32_t substitution, ZuICUHandleCache* cache = nullptr);
  int reset(ZuDataSource* from, ZuDataSink* to, int32_t sourceSet, int32_t targetSet);
  using ZuCharConverter::reset;
  int resetSource(ZuDataSource* from);
  // Finishes the value when no portion was marked final.
  int flushSink();
  // Unknown sizes: the base's answers.
  void calculateSinkBytes(int32_t sourceBytes, int32_t sourceChars) override;
  int calculateSinkBytes(ZuTmpFileSink* countSink, ZuTmpFileSource* countSource,
                         ZuDataSource** previous) override;
};

// One value already whole in memory into the sink's space, in one call;
// what does not fit stays for the next call (after resetSink).
class ZU_EXPORT ZuSimpleCharConverter : public ZuDataConverter {
 public:
  explicit ZuSimpleCharConverter(ZuICUHandleCache* cache = nullptr) : cache_(cache) {}
  ~ZuSimpleCharConverter() override;

  // data stays the caller's and must outlive the conversion.
  int reset(const void* data, uint32_t length, ZuDataSink* to, int32_t characterSet,
            int wholeCharacters);
  // Not supported: error 2737.
  int reset() override;
  int init() override;
  int convert() override;
  int resetSink() override;
  void calculateSinkBytes(int32_t sourceBytes, int32_t sourceChars) override;
  int prepareToCache() override;

 private:
  void releaseConverter();

  ZuICUHandleCache* cache_;
  const unsigned char* data_ = nullptr;
  uint32_t length_ = 0;
  uint32_t position_ = 0;
  int32_t set_ = 0;
  int whole_ = 0;
  int32_t minSize_ = 1;
  int32_t maxSize_ = 1;
  UConverter* converter_ = nullptr;  // for boundaries of multibyte sets
  ICUSubstitutionErrorInfo* record_ = nullptr;
};

enum BinaryType : int32_t {
  ZU_BINARY_BYTES = 0,     // bytes as they are
  ZU_BINARY_HEX = 1,       // two upper-case hexadecimal digits per byte
  ZU_BINARY_HEX_WIDE = 2,  // the same digits as UTF-16 units
};

// Binary data to bytes or hexadecimal text; with terminate, a zero (two
// zero bytes for UTF-16) follows the text when there is room.
class ZU_EXPORT ZuBinaryConverter : public ZuDataConverter {
 public:
  ZuBinaryConverter() = default;
  ZuBinaryConverter(ZuDataSource* from, ZuDataSink* to, BinaryType binaryType, int terminate);
  ~ZuBinaryConverter() override;

  int reset(ZuDataSource* from, ZuDataSink* to, BinaryType binaryType, int terminate);
  int reset() override;
  int init() override;
  int convert() override;
  int resetSink() override;
  void calculateSinkBytes(int32_t sourceBytes, int32_t sourceChars) override;

 private:
  int openSpace();
  int handOver(int more);
  int fetch();

  BinaryType type_ = ZU_BINARY_BYTES;
  int terminate_ = 0;
  unsigned char* own_ = nullptr;  // the buffer handed to writeData
  unsigned char* space_ = nullptr;
  uint32_t room_ = 0;
  uint32_t position_ = 0;
  int spaceMore_ = 0;
  int spaceOpen_ = 0;
  const unsigned char* chunk_ = nullptr;
  uint32_t chunkLength_ = 0;
  uint32_t chunkPosition_ = 0;
  int sourceMore_ = 1;
  int finished_ = 0;
};

// Hexadecimal text (or bytes) from the application, in one or several
// portions, to bytes. Invalid text fails with state 22018.
class ZU_EXPORT ZuBinaryConverterInput : public ZuDataConverter {
 public:
  ZuBinaryConverterInput() = default;
  ZuBinaryConverterInput(ZuDataSource* from, ZuDataSink* to, BinaryType binaryType);
  ~ZuBinaryConverterInput() override;

  int reset(ZuDataSource* from, ZuDataSink* to, BinaryType binaryType);
  int reset() override;
  int init() override;
  int convert() override;
  int resetSource(ZuDataSource* from);
  int resetSink() override;
  // Finishes the value when no portion was marked final.
  int flushSink();

 private:
  int openSpace();
  int handOver(int more);
  int fetch();
  int decode(unsigned char* into, const unsigned char* text, uint32_t bytes);
  int finish();

  BinaryType type_ = ZU_BINARY_BYTES;
  unsigned char* own_ = nullptr;  // the buffer handed to writeData
  unsigned char* space_ = nullptr;
  uint32_t room_ = 0;
  uint32_t position_ = 0;
  int spaceMore_ = 0;
  int spaceOpen_ = 0;
  const unsigned char* chunk_ = nullptr;
  uint32_t chunkLength_ = 0;
  uint32_t chunkPosition_ = 0;
  int sourceMore_ = 1;
  unsigned char carry_[4] = {};  // the text of a byte split between chunks
  uint32_t carried_ = 0;
  int finished_ = 0;
};

#endif
