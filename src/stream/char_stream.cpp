// Streaming character conversion between a data source and a data sink.
#include "stream/char_stream.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "conv/conv_internal.h"
#include "zu/conv/code_pages.h"
#include "zu/conv/conversions.h"
#include "zu/conv/converter_pool.h"
#include "zu/core/error.h"
#include "zu/mds/ram.h"

namespace {

// Decides at compile time which UTF-16 set matches the machine's char16_t layout.
constexpr bool kHostLittle = std::endian::native == std::endian::little;

// These two sets are decoded and encoded by byte copies and swaps, without an ICU converter.
bool isUtf16(int32_t set) { return set == ZU_CS_UTF16BE || set == ZU_CS_UTF16LE; }

// The set's units are laid out as the machine's char16_t.
bool inHostOrder(int32_t set) { return (set == ZU_CS_UTF16LE) == kHostLittle; }

// Swaps the bytes of each 16-bit unit; either side may sit at any address.
void swapUnits(unsigned char* to, const unsigned char* from, uint32_t bytes) {
  // Stops at the last whole pair, so an odd final byte is neither read nor written; swapping in
  // place works because the first byte is saved before it is overwritten.
  for (uint32_t i = 0; i + 1 < bytes; i += 2) {
    unsigned char first = from[i];
    to[i] = from[i + 1];
    to[i + 1] = first;
  }
}

// The unit at bytes in the set's byte order.
uint16_t unitAt(const unsigned char* bytes, int32_t set) {
  // For bytes D8 3D the result is 0x3DD8 in the little-endian set and 0xD83D otherwise; any other
  // set is read as big-endian.
  return set == ZU_CS_UTF16LE ? static_cast<uint16_t>(bytes[0] | bytes[1] << 8)
                              : static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

}  // namespace

// The substitution mode goes into the stream's own record, which is installed only on an encoder
// opened without a pool.
ZuCharStream::ZuCharStream(ZuDataConverter* owner, int input, int32_t substitution,
                           ZuICUHandleCache* cache)
    : owner_(owner), input_(input), cache_(cache) {
  ownRecord_.mode = substitution;
}

// Converters go back before the buffers are freed; the buffers may still be null if setup never
// ran.
ZuCharStream::~ZuCharStream() {
  release();
  ramFreeC(pivot_);
  ramFreeC(stage_);
}

void ZuCharStream::configure(int32_t sourceSet, int32_t targetSet, int whole) {
  sourceSet_ = sourceSet;
  targetSet_ = targetSet;
  // Streams that read input never use whole mode, so they reserve no terminator room and never cut
  // at a character.
  whole_ = input_ != 0 ? 0 : whole;
}

// With a pool, the handle and its record both come from the pool and ownRecord is ignored;
// otherwise a converter is opened and, only when ownRecord is given, the substitution is installed
// and ownRecord reported back. On failure the error is recorded, null returned and *record left
// null.
UConverter* zuBorrowConverter(ZuICUHandleCache* pool, int32_t set, ICUSubstitutionErrorInfo* ownRecord,
                              ICUSubstitutionErrorInfo** record) {
  *record = nullptr;
  if (pool != nullptr) return pool->getHandleForKey(set, record);
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = zuOpenConverterForSet(set, &status);
  if (converter == nullptr) {
    zuRecordOpenFailure(status, set);
    return nullptr;
  }
  if (ownRecord != nullptr) {
    status = zuInstallSubstitution(converter, ownRecord);
    if (U_FAILURE(status)) {
      checkICUreturn(status);
      ucnv_close(converter);
      return nullptr;
    }
    *record = ownRecord;
  }
  return converter;
}

void zuReturnConverter(ZuICUHandleCache* pool, int32_t set, UConverter* converter,
                       ICUSubstitutionErrorInfo* record) {
  // A null converter is accepted, so empty slots may be given back.
  if (converter == nullptr) return;
  if (pool == nullptr) {
    ucnv_close(converter);
    return;
  }
  // Reset before pooling so the converter carries no partial state to the next borrower.
  ucnv_reset(converter);
  pool->addAssoc(set, converter, record);
}

// Counts the trailing bytes that do not yet form a whole character. For UTF-16, 7 bytes whose unit
// at offsets 4..5 is a lead surrogate give the odd byte plus that unit, a cut of 3; for a fixed
// width of 4, 10 bytes give a cut of 2.
int32_t zuIncompleteTail(int32_t set, int32_t minSize, int32_t maxSize, UConverter* converter,
                         const unsigned char* bytes, uint32_t length, uint32_t* cut) {
  *cut = 0;
  if (isUtf16(set)) {
    uint32_t odd = length & 1;
    uint32_t even = length - odd;
    *cut = odd;
    if (even >= 2 && U16_IS_LEAD(unitAt(bytes + even - 2, set))) *cut += 2;
    return U_ZERO_ERROR;
  }
  if (set == ZU_CS_UTF8) {
    *cut = zuUtf8IncompleteTail(bytes, length);
    return U_ZERO_ERROR;
  }
  if (minSize == maxSize) {
    *cut = length % static_cast<uint32_t>(std::max(maxSize, 1));
    return U_ZERO_ERROR;
  }
  // Without a converter a variable-width set is taken to end on a character.
  if (converter == nullptr) return U_ZERO_ERROR;
  // The set's converter decodes the text; the bytes it then holds are the
  // incomplete last character.
  UChar scratch[8192];
  const char* from = reinterpret_cast<const char*>(bytes);
  const char* end = from + length;
  UErrorCode status = U_ZERO_ERROR;
  // The decoded units are discarded; the loop repeats only while scratch is full, so all input is
  // read before the pending bytes are counted.
  do {
    status = U_ZERO_ERROR;
    UChar* target = scratch;
    ucnv_toUnicode(converter, &target, scratch + 8192, &from, end, nullptr, false, &status);
  } while (status == U_BUFFER_OVERFLOW_ERROR);
  int32_t held = U_SUCCESS(status) ? ucnv_toUCountPending(converter, &status) : 0;
  // In cutToCharacter this is the stream's encoder, so its decoding side is cleared to leave it
  // fit for encoding.
  ucnv_resetToUnicode(converter);
  // Bad bytes leave the cut at 0 rather than failing the stream.
  if (status == U_INVALID_CHAR_FOUND || status == U_TRUNCATED_CHAR_FOUND ||
      status == U_ILLEGAL_CHAR_FOUND) {
    return U_ZERO_ERROR;
  }
  if (U_FAILURE(status)) return status;
  if (held > 0) *cut = static_cast<uint32_t>(held);
  return U_ZERO_ERROR;
}

// A converter given back in the middle of a value must not carry its state
// to the next borrower.
void ZuCharStream::giveBack(UConverter** converter, ICUSubstitutionErrorInfo** record, int32_t set) {
  // Clearing the slot and its record makes later calls see the converter as gone; giving back an
  // empty slot does nothing.
  zuReturnConverter(cache_, set, *converter, *record);
  *converter = nullptr;
  *record = nullptr;
}

void ZuCharStream::release() {
  giveBack(&decoder_, &decoderRecord_, decoderSet_);
  giveBack(&encoder_, &encoderRecord_, encoderSet_);
  // prepared is cleared because neither converter is held any more.
  prepared = 0;
}

// Asks, in order, the held encoder, the held decoder, the pool and last a converter opened only
// for the question, falling back to 2 and 1 if that open fails; UTF-16 sets are always 2 and 2.
void ZuCharStream::charSizes(int32_t set, int32_t* maximum, int32_t* minimum) {
  if (isUtf16(set)) {
    *maximum = *minimum = 2;
  } else if (encoder_ != nullptr && encoderSet_ == set) {
    *maximum = ucnv_getMaxCharSize(encoder_);
    *minimum = ucnv_getMinCharSize(encoder_);
  } else if (decoder_ != nullptr && decoderSet_ == set) {
    *maximum = ucnv_getMaxCharSize(decoder_);
    *minimum = ucnv_getMinCharSize(decoder_);
  } else if (cache_ != nullptr) {
    cache_->getCharSizes(set, maximum, minimum);
  } else {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = zuOpenConverterForSet(set, &status);
    *maximum = converter != nullptr ? ucnv_getMaxCharSize(converter) : 2;
    *minimum = converter != nullptr ? ucnv_getMinCharSize(converter) : 1;
    if (converter != nullptr) ucnv_close(converter);
  }
}

// Allocates the pivot and stage once and keeps them across calls, then gives back, keeps or
// borrows each converter to match the current sets. Returns 1 when memory or a converter is
// missing.
int ZuCharStream::setup() {
  if (pivot_ == nullptr) pivot_ = static_cast<char16_t*>(ramAllocC(kPivotUnits * sizeof(char16_t)));
  if (stage_ == nullptr) stage_ = static_cast<unsigned char*>(ramAllocC(kStageBytes));
  if (pivot_ == nullptr || stage_ == nullptr) return 1;
  // Between equal sets nothing is decoded; the target's converter stays
  // only to find where its characters end.
  bool needDecoder = !equalSets() && !isUtf16(sourceSet_);
  // Whole mode needs the encoder even between equal sets, since cutToCharacter uses it to find the
  // last character boundary.
  bool needEncoder = !isUtf16(targetSet_) && (!equalSets() || whole_ != 0);
  // A converter for another set, or one no longer needed, goes back before the borrow below.
  if (decoder_ != nullptr && (!needDecoder || decoderSet_ != sourceSet_)) {
    giveBack(&decoder_, &decoderRecord_, decoderSet_);
  }
  if (encoder_ != nullptr && (!needEncoder || encoderSet_ != targetSet_)) {
    giveBack(&encoder_, &encoderRecord_, encoderSet_);
  }
  if (needDecoder && decoder_ == nullptr) {
    decoder_ = zuBorrowConverter(cache_, sourceSet_, nullptr, &decoderRecord_);
    if (decoder_ == nullptr) return 1;
    decoderSet_ = sourceSet_;
  }
  if (needEncoder && encoder_ == nullptr) {
    // Only the encoder gets the stream's own substitution record.
    encoder_ = zuBorrowConverter(cache_, targetSet_, &ownRecord_, &encoderRecord_);
    if (encoder_ == nullptr) return 1;
    encoderSet_ = targetSet_;
  }
  if (isUtf16(targetSet_)) {
    minSize_ = maxSize_ = 2;
  } else if (encoder_ != nullptr) {
    minSize_ = ucnv_getMinCharSize(encoder_);
    maxSize_ = ucnv_getMaxCharSize(encoder_);
    // For example 400 stage bytes and 4-byte characters give 100 - 10 = 90 units per slice, so
    // ICU's output fits the stage; the floor of 12 keeps a slice at 2 units or more.
    sliceUnits_ = std::max<uint32_t>(kStageBytes / static_cast<uint32_t>(std::max(maxSize_, 1)), 12) - 10;
    // Between equal fixed-width sets the cut is plain arithmetic, so the encoder is not kept.
    if (equalSets() && minSize_ == maxSize_) giveBack(&encoder_, &encoderRecord_, encoderSet_);
  } else {
    // Reached only between equal sets outside whole mode, where the sizes are not used for cutting
    // or terminating.
    minSize_ = maxSize_ = 1;
  }
  return 0;
}

// Starts a new value: clears source, pivot, output, carry and sink progress, forgets any deferred
// failure and resets both converters.
void ZuCharStream::rewind() {
  chunk_ = nullptr;
  chunkLength_ = chunkPosition_ = 0;
  sourceMore_ = 1;
  pivotStart_ = pivotEnd_ = 0;
  hasOdd_ = 0;
  decodeDone_ = encodeDone_ = encoderHolds_ = 0;
  out_ = nullptr;
  outLength_ = outPosition_ = 0;
  carried_ = 0;
  space_ = nullptr;
  room_ = usable_ = position_ = 0;
  spaceMore_ = spaceOpen_ = 0;
  lastMore_ = 1;
  finished_ = 0;
  deferred_ = U_ZERO_ERROR;
  if (decoder_ != nullptr) ucnv_reset(decoder_);
  if (encoder_ != nullptr) ucnv_reset(encoder_);
}

// Only the source side restarts; pivot units, pending output and carried bytes from the last
// portion stay.
void ZuCharStream::newPortion() {
  chunk_ = nullptr;
  chunkLength_ = chunkPosition_ = 0;
  sourceMore_ = 1;
}

// Only an untouched space is dropped; one already partly filled stays open.
void ZuCharStream::sinkEmptied() {
  // A space lent before the host emptied the sink is no longer valid.
  if (spaceOpen_ != 0 && position_ == 0) spaceOpen_ = 0;
}

// With a supplied buffer, output is copied into spaces from openSpace; otherwise it goes through
// writeData.
bool ZuCharStream::lent() const { return owner_->sink->suppliesBuffer != 0; }

// For output streams every portion is the last; input streams learn the end only from the
// final-portion flag.
bool ZuCharStream::valueEnds() const { return input_ == 0 || owner_->finalPortion != 0; }

// Nothing may be carried or pending; between equal sets the source must also be used up with no
// more to come, otherwise the encoding side must have flushed.
bool ZuCharStream::complete() const {
  if (carried_ != 0 || pendingLength() != 0) return false;
  if (equalSets()) return chunkPosition_ >= chunkLength_ && sourceMore_ == 0 && valueEnds();
  return encodeDone_ != 0;
}

// Between equal sets the source chunk itself is the output, unchanged.
const unsigned char* ZuCharStream::pending() const {
  return equalSets() ? chunk_ + chunkPosition_ : out_ + outPosition_;
}

uint32_t ZuCharStream::pendingLength() const {
  return equalSets() ? chunkLength_ - chunkPosition_ : outLength_ - outPosition_;
}

void ZuCharStream::consume(uint32_t count) {
  if (equalSets()) {
    chunkPosition_ += count;
  } else {
    outPosition_ += count;
  }
}

// Records an ICU failure now and keeps it for every later call.
int ZuCharStream::fail(int32_t status) {
  deferred_ = status;
  // Always returns -1, so callers can return it as a failed step.
  checkICUreturn(status);
  return -1;
}

// With no source the value ends here: no data and no more to come; a failing getData returns -1
// with the position unchanged.
int ZuCharStream::fetch() {
  ZuDataSource* source = owner_->source;
  const void* data = nullptr;
  uint32_t length = 0;
  int more = 0;
  if (source == nullptr) {
    data = nullptr;
  } else if (source->getData(&data, &length, &more) != 0) {
    return -1;
  }
  // The end of a value may come as no data at all; ICU still wants a range.
  static const unsigned char kNothing[1] = {0};
  chunk_ = data != nullptr ? static_cast<const unsigned char*>(data) : kNothing;
  chunkLength_ = data != nullptr ? length : 0;
  chunkPosition_ = 0;
  sourceMore_ = more;
  return 0;
}

// UTF-16 source bytes are copied into the pivot, so a chunk of odd length
// or at an odd address costs a copy rather than a misread; an odd last byte
// waits for the next chunk.
int ZuCharStream::decodeUtf16() {
  // With no byte carried and a 5-byte chunk, 4 bytes become 2 units and the fifth waits in
  // oddByte_, to be placed first next time.
  auto* bytes = reinterpret_cast<unsigned char*>(pivot_);
  uint32_t count = 0;
  if (hasOdd_ != 0) {
    bytes[count++] = oddByte_;
    hasOdd_ = 0;
  }
  // The pivot is refilled from its start, which produce and preFetch do only once it is empty;
  // take is limited to its size in bytes.
  uint32_t take = std::min(chunkLength_ - chunkPosition_, kPivotUnits * 2 - count);
  if (take != 0) memcpy(bytes + count, chunk_ + chunkPosition_, take);
  chunkPosition_ += take;
  count += take;
  if ((count & 1) != 0) {
    oddByte_ = bytes[--count];
    hasOdd_ = 1;
  }
  if (!inHostOrder(sourceSet_)) swapUnits(bytes, bytes, count);
  pivotStart_ = 0;
  pivotEnd_ = count / 2;
  if (chunkPosition_ >= chunkLength_ && sourceMore_ == 0 && valueEnds()) {
    // A value that ends inside a unit: the broken character becomes
    // U+FFFD, as ICU's own decoders substitute it.
    if (hasOdd_ != 0 && pivotEnd_ < kPivotUnits) {
      pivot_[pivotEnd_++] = 0xFFFD;
      hasOdd_ = 0;
    }
    if (hasOdd_ == 0) decodeDone_ = 1;
  }
  return 0;
}

int ZuCharStream::decode() {
  if (isUtf16(sourceSet_)) return decodeUtf16();
  // ICU is told to flush only when no later chunk can follow.
  bool flush = sourceMore_ == 0 && valueEnds();
  UChar* target = pivot_;
  const char* from = reinterpret_cast<const char*>(chunk_ + chunkPosition_);
  const char* end = reinterpret_cast<const char*>(chunk_ + chunkLength_);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_toUnicode(decoder_, &target, pivot_ + kPivotUnits, &from, end, nullptr, flush, &status);
  chunkPosition_ = static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(from) - chunk_);
  pivotStart_ = 0;
  pivotEnd_ = static_cast<uint32_t>(target - pivot_);
  // A full pivot is not an error; the unread rest of the chunk stays for the next call.
  if (status == U_BUFFER_OVERFLOW_ERROR) return 0;
  if (U_FAILURE(status)) {
    // Partial state is cleared so the decoder can be given back in a usable state.
    ucnv_resetToUnicode(decoder_);
    return fail(status);
  }
  // Decoding ends only once the last chunk has been read completely.
  if (flush && chunkPosition_ >= chunkLength_) decodeDone_ = 1;
  return 0;
}

int ZuCharStream::encode() {
  uint32_t units = pivotEnd_ - pivotStart_;
  outPosition_ = 0;
  if (isUtf16(targetSet_)) {
    auto* bytes = reinterpret_cast<unsigned char*>(pivot_ + pivotStart_);
    if (inHostOrder(targetSet_)) {
      out_ = bytes;  // the pivot already holds the target's bytes
    } else {
      swapUnits(stage_, bytes, units * 2);
      out_ = stage_;
    }
    outLength_ = units * 2;
    pivotStart_ = pivotEnd_;
    // All units are taken at once, so encoding ends together with decoding.
    if (decodeDone_ != 0) encodeDone_ = 1;
    return 0;
  }
  // Slices small enough that ICU never has to keep output back.
  uint32_t slice = std::min(units, sliceUnits_);
  // A slice that would end on a lead surrogate is shortened by one so the pair stays together.
  if (slice < units && slice > 1 && U16_IS_LEAD(pivot_[pivotStart_ + slice - 1])) --slice;
  // Flushing waits for the slice that takes the last pivot units.
  bool flush = decodeDone_ != 0 && slice == units;
  char* target = reinterpret_cast<char*>(stage_);
  const UChar* from = pivot_ + pivotStart_;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_fromUnicode(encoder_, &target, reinterpret_cast<char*>(stage_) + kStageBytes, &from,
                   from + slice, nullptr, flush, &status);
  pivotStart_ = static_cast<uint32_t>(from - pivot_);
  out_ = stage_;
  outLength_ = static_cast<uint32_t>(reinterpret_cast<unsigned char*>(target) - stage_);
  // An overflow means ICU kept output back; encoderHolds_ makes produce call encode again for it.
  encoderHolds_ = status == U_BUFFER_OVERFLOW_ERROR ? 1 : 0;
  if (encoderHolds_ != 0) return 0;
  if (U_FAILURE(status)) {
    ucnv_resetFromUnicode(encoder_);
    return fail(status);
  }
  if (flush && pivotStart_ == pivotEnd_) encodeDone_ = 1;
  return 0;
}

// Between two ICU sets one ICU call decodes and encodes through the pivot,
// so ICU may take its direct paths (to and from UTF-8) where it has them.
int ZuCharStream::convertBoth() {
  // Straight into the sink's space unless its end must fall between
  // characters, which the stage lets the copy decide.
  unsigned char* into = stage_;
  uint32_t room = kStageBytes;
  // The space is written directly when open with room and either more spaces follow or the value
  // is not whole; otherwise the stage takes the output.
  if (spaceOpen_ != 0 && (spaceMore_ != 0 || whole_ == 0) && position_ < usable_) {
    into = space_ + position_;
    room = usable_ - position_;
  }
  bool flush = sourceMore_ == 0 && valueEnds();
  char* target = reinterpret_cast<char*>(into);
  const char* from = reinterpret_cast<const char*>(chunk_ + chunkPosition_);
  const char* end = reinterpret_cast<const char*>(chunk_ + chunkLength_);
  UChar* pivotSource = pivot_ + pivotStart_;
  UChar* pivotTarget = pivot_ + pivotEnd_;
  UErrorCode status = U_ZERO_ERROR;
  // Units left in the pivot from one call are passed back in and used first by the next.
  ucnv_convertEx(encoder_, decoder_, &target, target + room, &from, end, pivot_, &pivotSource,
                 &pivotTarget, pivot_ + kPivotUnits, false, flush, &status);
  chunkPosition_ = static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(from) - chunk_);
  pivotStart_ = static_cast<uint32_t>(pivotSource - pivot_);
  pivotEnd_ = static_cast<uint32_t>(pivotTarget - pivot_);
  out_ = into;
  outLength_ = static_cast<uint32_t>(reinterpret_cast<unsigned char*>(target) - into);
  outPosition_ = 0;
  encoderHolds_ = status == U_BUFFER_OVERFLOW_ERROR ? 1 : 0;
  if (encoderHolds_ != 0) return 0;
  if (U_FAILURE(status)) {
    // Both sides are cleared and the pivot emptied before the failure is kept.
    ucnv_resetToUnicode(decoder_);
    ucnv_resetFromUnicode(encoder_);
    pivotStart_ = pivotEnd_ = 0;
    return fail(status);
  }
  // Both sides finish together once the last chunk is read with flushing on.
  if (flush && chunkPosition_ >= chunkLength_) decodeDone_ = encodeDone_ = 1;
  return 0;
}

// One step towards more output: -1 failed, 0 progress, 1 nothing to do
// until the next portion arrives.
int ZuCharStream::produce() {
  // Two converters work in one ICU call; a single side runs encode before decode so the pivot
  // empties first; equal sets only pass the chunk on.
  if (decoder_ != nullptr && encoder_ != nullptr) {
    bool atEnd = sourceMore_ == 0 && valueEnds();
    if (chunkPosition_ < chunkLength_ || pivotStart_ < pivotEnd_ || encoderHolds_ != 0 ||
        (atEnd && encodeDone_ == 0)) {
      return convertBoth();
    }
  } else if (!equalSets()) {
    if (pivotStart_ < pivotEnd_ || encoderHolds_ != 0 || (decodeDone_ != 0 && encodeDone_ == 0)) {
      return encode();
    }
    if (decodeDone_ == 0 &&
        (chunkPosition_ < chunkLength_ || (sourceMore_ == 0 && valueEnds()))) {
      return decode();
    }
  } else if (chunkPosition_ < chunkLength_) {
    // Unread bytes between equal sets are already pending output, so this counts as progress.
    return 0;
  }
  // Everything at hand is used; the next chunk is fetched, or 1 reports the portion exhausted.
  if (sourceMore_ != 0) return fetch();
  return 1;
}

// Fetches and decodes ahead of any output, returning 1 on failure; equal sets need nothing
// prepared.
int ZuCharStream::preFetch() {
  if (equalSets()) return 0;
  if (chunkPosition_ >= chunkLength_ && sourceMore_ != 0 && fetch() != 0) return 1;
  // chunk_ stays null until the first fetch, so nothing is decoded before it.
  if (pivotStart_ == pivotEnd_ && decodeDone_ == 0 && chunk_ != nullptr && decode() != 0) return 1;
  return 0;
}

int ZuCharStream::openSpace() {
  void* space = nullptr;
  uint32_t room = 0;
  int more = 0;
  if (owner_->sink->getData(&space, &room, &more) != 0) return 1;
  space_ = static_cast<unsigned char*>(space);
  room_ = space_ != nullptr ? room : 0;
  spaceMore_ = more;
  // The sink's last space keeps room for the terminator.
  usable_ = room_;
  if (whole_ != 0 && more == 0) {
    // A room of 10 with 2-byte characters leaves 8 usable; a room no larger than minSize_ leaves
    // none.
    usable_ = room_ > static_cast<uint32_t>(minSize_) ? room_ - static_cast<uint32_t>(minSize_) : 0;
  }
  position_ = 0;
  spaceOpen_ = 1;
  return 0;
}

// In whole mode, when the value ends or no further space follows, up to minSize_ zero bytes are
// written after the data as a terminator but left out of the handed-over length.
int ZuCharStream::handOver(int more) {
  uint32_t length = position_;
  if (whole_ != 0 && (more == 0 || spaceMore_ == 0)) {
    uint32_t zeros = std::min(static_cast<uint32_t>(minSize_), room_ - position_);
    if (zeros != 0) memset(space_ + position_, 0, zeros);
  }
  spaceOpen_ = 0;
  lastMore_ = more;
  owner_->lessExpected(length);
  return owner_->sink->dataWritten(length, more);
}

// Signals the end once: by an empty writeData without a supplied buffer, or by handing over the
// open space, or a newly opened one, with more set to 0.
int ZuCharStream::finalHandOver() {
  finished_ = 1;
  if (!lent()) {
    // A lastMore_ of 0 means the end already went out with the last write.
    if (lastMore_ == 0) return 0;
    lastMore_ = 0;
    return owner_->sink->writeData(nullptr, 0, 0);
  }
  if (spaceOpen_ == 0) {
    if (lastMore_ == 0) return 0;
    if (openSpace() != 0) return 1;
  }
  return handOver(0);
}

// Bytes cut from the end of the last space open the next one. *stop when
// they cannot all go into a last space: it is then handed over empty.
int ZuCharStream::placeCarry(bool* stop) {
  *stop = false;
  // Without a supplied buffer all carried bytes go out in one write.
  if (carried_ == 0) return 0;
  if (!lent()) {
    uint32_t count = carried_;
    carried_ = 0;
    owner_->lessExpected(count);
    return owner_->sink->writeData(carry_, count, 1);
  }
  uint32_t room = usable_ - position_;
  uint32_t count = carried_;
  // In whole mode a last space too small for the carry is handed over with more set, without the
  // carried bytes.
  if (count > room) {
    if (whole_ != 0 && spaceMore_ == 0) {
      *stop = true;
      return handOver(1);
    }
    count = room;
  }
  memcpy(space_ + position_, carry_, count);
  position_ += count;
  // What did not fit moves to the front of carry_ for the next space.
  memmove(carry_, carry_ + count, carried_ - count);
  carried_ -= count;
  return 0;
}

// In whole mode, moves an incomplete last character from the end of a full space into carry_ for
// the next space; a cut larger than the written bytes or carry_'s free room is ignored.
int ZuCharStream::cutToCharacter() {
  uint32_t cut = 0;
  int32_t status = zuIncompleteTail(targetSet_, minSize_, maxSize_, encoder_, space_, position_, &cut);
  if (status != U_ZERO_ERROR) return fail(status) != 0 ? 1 : 0;
  if (cut > position_ || cut > kCarryBytes - carried_) cut = 0;
  if (cut == 0) return 0;
  // Ahead of anything still carried (nothing is, after a space was filled).
  memmove(carry_ + cut, carry_, carried_);
  memcpy(carry_, space_ + position_ - cut, cut);
  carried_ += cut;
  position_ -= cut;
  return 0;
}

void ZuCharStream::noteSubstitution() {
  if (encoderRecord_ == nullptr || encoderRecord_->substituted == 0) return;
  encoderRecord_->substituted = 0;
  addWarning(ZU_WARN_CONVERT_SUBSTITUTED).setSqlState(u"01000", ZU_STATE_ID_01000);
}

int ZuCharStream::run() {
  // A failure kept by fail is reported again on every call without converting further.
  if (deferred_ != U_ZERO_ERROR) return checkICUreturn(deferred_) != 0 ? 1 : 0;
  if (finished_ != 0) return 0;
  if (owner_->sink == nullptr) return 1;
  int result = 0;
  // Each pass places carried bytes, then gets output, then delivers it; the loop leaves on
  // failure, at the end, or when the portion is used up.
  for (;;) {
    if (carried_ != 0) {
      if (lent() && spaceOpen_ == 0 && openSpace() != 0) {
        result = 1;
        break;
      }
      bool stop = false;
      if (placeCarry(&stop) != 0) {
        result = 1;
        break;
      }
      if (stop) break;
      if (carried_ != 0) {  // a space that offers more took part of it
        if (handOver(1) != 0) {
          result = 1;
          break;
        }
        continue;
      }
    }
    uint32_t available = pendingLength();
    if (available == 0) {
      if (complete()) {
        result = finalHandOver();
        break;
      }
      // Output may be converted straight into the space.
      if (lent() && spaceOpen_ == 0 && openSpace() != 0) {
        result = 1;
        break;
      }
      int step = produce();
      if (step < 0) {
        result = 1;
        break;
      }
      if (step > 0) break;  // the next portion brings more
      continue;
    }
    if (!lent()) {
      const unsigned char* bytes = pending();
      consume(available);
      // more is 0 only with the final write, so the sink learns of the end together with the last
      // bytes.
      int more = complete() ? 0 : 1;
      lastMore_ = more;
      owner_->lessExpected(available);
      if (owner_->sink->writeData(bytes, available, more) != 0) {
        result = 1;
        break;
      }
      if (more == 0) {
        finished_ = 1;
        break;
      }
      continue;
    }
    if (spaceOpen_ == 0 && openSpace() != 0) {
      result = 1;
      break;
    }
    uint32_t count = std::min(available, usable_ - position_);
    // When convertBoth wrote straight into the space the output is already in place and is not
    // copied.
    if (count != 0 && pending() != space_ + position_) memcpy(space_ + position_, pending(), count);
    consume(count);
    position_ += count;
    // All pending output fit, so the same space keeps filling.
    if (count == available) continue;
    // The space is full and output remains.
    if (spaceMore_ != 0) {
      if (handOver(1) != 0) {
        result = 1;
        break;
      }
      continue;
    }
    // Only the last space in whole mode has its end moved back to a character boundary; the cut
    // bytes wait in carry_.
    if (whole_ != 0 && cutToCharacter() != 0) {
      result = 1;
      break;
    }
    // The rest stays pending or carried for the next call.
    result = handOver(1);
    break;
  }
  // A substitution made by the encoder is reported as one warning, whatever the result.
  noteSubstitution();
  return result;
}
