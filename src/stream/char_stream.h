// The machinery behind ZuCharConverter and ZuCharConverterInput: source
// chunks are decoded into a UTF-16 pivot, encoded into a stage (or, between
// equal sets, taken as they are) and copied into the sink's spaces or
// handed to writeData. One thread at a time, like its owner.
#ifndef ZU_STREAM_CHAR_STREAM_H
#define ZU_STREAM_CHAR_STREAM_H

#include <unicode/ucnv.h>

#include <cstdint>

#include "zu/base/object.h"
#include "zu/conv/substitution.h"
#include "zu/stream/data_converter.h"

// A converter for set from the pool, or opened; an encoder opened here gets
// handleCharacterSubstitution with ownRecord as context (null: no callback).
// *record receives the converter's substitution record. Null after
// recording why.
UConverter* zuBorrowConverter(ZuICUHandleCache* pool, int32_t set, ICUSubstitutionErrorInfo* ownRecord,
                              ICUSubstitutionErrorInfo** record);
// Back to the pool, reset (it may stop in the middle of a value), or closed.
void zuReturnConverter(ZuICUHandleCache* pool, int32_t set, UConverter* converter,
                       ICUSubstitutionErrorInfo* record);

// *cut: bytes at the end of text in set that begin a character they do not
// finish. converter is the set's (its decoding side is used, then reset);
// only sets of varying width other than UTF-8 and UTF-16 need it. Returns
// an ICU failure to report, else U_ZERO_ERROR; a malformed text is left
// uncut.
int32_t zuIncompleteTail(int32_t set, int32_t minSize, int32_t maxSize, UConverter* converter,
                         const unsigned char* bytes, uint32_t length, uint32_t* cut);

class ZuCharStream : public ZuObject {
 public:
  static constexpr uint32_t kPivotUnits = 8192;   // 16,384 bytes
  static constexpr uint32_t kStageBytes = 16384;
  // An incomplete character: at most the largest ICU character less one
  // byte, or for UTF-16 an odd byte behind a high surrogate.
  static constexpr uint32_t kCarryBytes = 16;

  // input: portions (the owner's finalPortion decides when the value
  // ends); whole characters are then never asked for.
  ZuCharStream(ZuDataConverter* owner, int input, int32_t substitution, ZuICUHandleCache* cache);
  ~ZuCharStream() override;
  ZuCharStream(const ZuCharStream&) = delete;
  ZuCharStream& operator=(const ZuCharStream&) = delete;

  void configure(int32_t sourceSet, int32_t targetSet, int whole);
  // Buffers and the ICU converters the sets need; 0/1.
  int setup();
  // Back to the start of a value: nothing fetched, nothing held, no
  // deferred status, ICU converters reset.
  void rewind();
  // A new portion: the next chunk comes from the owner's (new) source.
  void newPortion();
  // Moves output until the sink stops lending, the value is handed over
  // whole, or (for portions) the current portion is used up.
  int run();
  // Reads the next chunk and decodes it into the pivot when both are used up.
  int preFetch();
  // The value (or what is left of it) fully converted and handed over.
  int finished() const { return finished_; }
  // The pending hand-over of an emptied sink: the next output takes fresh space.
  void sinkEmptied();
  // ICU converters back to the pool, or closed.
  void release();
  // Character sizes of a set: from a converter held, the pool, or one
  // opened for the question; 2 and 1 when none opens.
  void charSizes(int32_t set, int32_t* maximum, int32_t* minimum);

  int32_t sourceSet() const { return sourceSet_; }
  int32_t targetSet() const { return targetSet_; }
  int whole() const { return whole_; }

  int prepared = 0;  // setup and rewind done for the value bound

 private:
  bool equalSets() const { return sourceSet_ == targetSet_; }
  bool lent() const;
  bool valueEnds() const;  // no further portion follows the current source
  bool complete() const;
  const unsigned char* pending() const;
  uint32_t pendingLength() const;
  void consume(uint32_t count);

  int fail(int32_t status);
  int produce();
  int fetch();
  int decode();
  int decodeUtf16();
  int encode();
  int convertBoth();
  int openSpace();
  int handOver(int more);
  int finalHandOver();
  int placeCarry(bool* stop);
  int cutToCharacter();
  void noteSubstitution();
  void giveBack(UConverter** converter, ICUSubstitutionErrorInfo** record, int32_t set);

  ZuDataConverter* owner_;
  int input_;
  ZuICUHandleCache* cache_;
  ICUSubstitutionErrorInfo ownRecord_;  // context of encoders opened without a pool

  int32_t sourceSet_ = 0;
  int32_t targetSet_ = 0;
  int whole_ = 0;
  UConverter* decoder_ = nullptr;
  ICUSubstitutionErrorInfo* decoderRecord_ = nullptr;
  int32_t decoderSet_ = 0;
  UConverter* encoder_ = nullptr;  // also decodes the target's bytes to find boundaries
  ICUSubstitutionErrorInfo* encoderRecord_ = nullptr;
  int32_t encoderSet_ = 0;
  int32_t minSize_ = 1;
  int32_t maxSize_ = 1;
  uint32_t sliceUnits_ = 1;  // pivot units that always fit the stage in one call

  // Current source chunk.
  const unsigned char* chunk_ = nullptr;
  uint32_t chunkLength_ = 0;
  uint32_t chunkPosition_ = 0;
  int sourceMore_ = 1;
  // UTF-16 pivot; a UTF-16 source's odd byte waits for its partner.
  char16_t* pivot_ = nullptr;
  uint32_t pivotStart_ = 0;
  uint32_t pivotEnd_ = 0;
  unsigned char oddByte_ = 0;
  int hasOdd_ = 0;
  int decodeDone_ = 0;
  int encodeDone_ = 0;
  int encoderHolds_ = 0;  // ICU kept output back for want of stage room
  // Converted bytes not yet in the sink: the stage, or the pivot itself for
  // a UTF-16 target in the machine's order.
  unsigned char* stage_ = nullptr;
  const unsigned char* out_ = nullptr;
  uint32_t outLength_ = 0;
  uint32_t outPosition_ = 0;
  // The incomplete character cut from the end of a sink's last space.
  unsigned char carry_[kCarryBytes] = {};
  uint32_t carried_ = 0;

  // Sink space.
  unsigned char* space_ = nullptr;
  uint32_t room_ = 0;
  uint32_t usable_ = 0;
  uint32_t position_ = 0;
  int spaceMore_ = 0;
  int spaceOpen_ = 0;
  int lastMore_ = 1;  // the more flag last handed over
  int finished_ = 0;
  int32_t deferred_ = 0;  // U_ZERO_ERROR
};

#endif
