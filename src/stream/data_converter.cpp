// The converter base and the character converters.
#include "zu/stream/data_converter.h"

#include <algorithm>
#include <cstring>

#include "stream/char_stream.h"
#include "zu/conv/code_pages.h"
#include "zu/conv/conversions.h"
#include "zu/core/error.h"

namespace {

// Deletes a source unless it is null or the shared empty source from getEmptyDataSource, which is
// a static object and must never be deleted.
void dropSource(ZuDataSource* source) {
  if (source != nullptr && source != getEmptyDataSource()) delete source;
}

// Records ZU_ERR_CONVERT_FAILED with SQLSTATE HY000 and returns 1, so callers can refuse an
// operation with a single return statement.
int refuse() {
  addError(ZU_ERR_CONVERT_FAILED).setSqlState(u"HY000", ZU_STATE_ID_HY000);
  return 1;
}

// Counts above INT32_MAX become -1, the value expectedSinkBytes uses for "unknown". For example,
// 3,000,000,000 gives -1 and 4096 stays 4096.
int32_t clampLength(int64_t bytes) { return bytes > INT32_MAX ? -1 : static_cast<int32_t>(bytes); }

}  // namespace

// ---- ZuDataConverter ----

ZuDataConverter::~ZuDataConverter() { rebind(nullptr, nullptr); }

// The old source is deleted only if it is being replaced and ownsSource is set. The old sink is
// deleted only if it is being replaced and its keepOnReplace is 0. Rebinding to the same pair
// keeps both. ownsSource itself is left unchanged.
void ZuDataConverter::rebind(ZuDataSource* from, ZuDataSink* to) {
  if (source != from && ownsSource != 0) dropSource(source);
  if (sink != nullptr && sink != to && sink->keepOnReplace == 0) delete sink;
  source = from;
  sink = to;
}

// Resets the source, then the sink, and stops at the first failure, so expectedSinkBytes keeps its
// old value when a reset fails.
int ZuDataConverter::rewind() {
  if (source != nullptr && source->reset() != 0) return 1;
  if (sink != nullptr && sink->reset() != 0) return 1;
  expectedSinkBytes = -1;
  return 0;
}

// A known expectation shrinks by the bytes delivered and never drops below 0; -1 stays unknown.
// For example, expecting 100 and delivering 30 leaves 70, while delivering 120 leaves 0.
void ZuDataConverter::lessExpected(uint32_t delivered) {
  if (expectedSinkBytes < 0) return;
  expectedSinkBytes = delivered >= static_cast<uint32_t>(expectedSinkBytes)
                          ? 0
                          : expectedSinkBytes - static_cast<int32_t>(delivered);
}

// The base converter ignores the size hint and leaves expectedSinkBytes as it is.
void ZuDataConverter::calculateSinkBytes(int32_t, int32_t) {}

// The base converter cannot count by converting, so it always refuses.
int ZuDataConverter::calculateSinkBytes(ZuTmpFileSink*, ZuTmpFileSource*, ZuDataSource**) {
  return refuse();
}

// ---- ZuCharConverter ----

ZuCharConverter::ZuCharConverter(ZuICUHandleCache* cache, int32_t substitution)
    : ZuCharConverter(0, substitution, cache) {}

// Every constructor delegates here. The methods below return 1 whenever stream_ is null.
ZuCharConverter::ZuCharConverter(int input, int32_t substitution, ZuICUHandleCache* cache)
    : stream_(new ZuCharStream(this, input, substitution, cache)) {}

ZuCharConverter::ZuCharConverter(ZuDataSource* from, ZuDataSink* to, int32_t sourceSet,
                                 int32_t targetSet, int wholeCharacters, int32_t substitution,
                                 ZuICUHandleCache* cache)
    : ZuCharConverter(0, substitution, cache) {
  // Assigned directly rather than through rebind, because nothing is bound yet at construction.
  // setup is deferred to init, which runs on the first convert or preFetch.
  source = from;
  sink = to;
  if (stream_ != nullptr) stream_->configure(sourceSet, targetSet, wholeCharacters);
}

// The stream goes first: it gives its converters back before the source
// and sink go.
ZuCharConverter::~ZuCharConverter() { delete stream_; }

int ZuCharConverter::reset(ZuDataSource* from, ZuDataSink* to, int32_t sourceSet,
                           int32_t targetSet, int wholeCharacters) {
  // Rebinding first releases the previous owned source and replaceable sink before the stream
  // takes the new sets.
  rebind(from, to);
  if (stream_ == nullptr) return 1;
  stream_->configure(sourceSet, targetSet, wholeCharacters);
  expectedSinkBytes = -1;
  finalPortion = 0;
  return init();
}

int ZuCharConverter::reset() {
  // Keeps the configured sets and rewinds only the bound source and sink before preparing again.
  if (stream_ == nullptr || rewind() != 0) return 1;
  finalPortion = 0;
  return init();
}

int ZuCharConverter::init() {
  if (stream_ == nullptr) return 1;
  // setup must come before rewind, because rewind resets the ICU converters that setup obtains.
  // Setting prepared stops convert from preparing a second time, and preFetch then reads and
  // decodes the first chunk.
  if (stream_->setup() != 0) return 1;
  stream_->rewind();
  stream_->prepared = 1;
  finalPortion = 0;
  return stream_->preFetch();
}

int ZuCharConverter::convert() {
  if (stream_ == nullptr) return 1;
  // Preparing on the first call would clear finalPortion inside init, so the value set by the host
  // is saved and restored around it.
  if (stream_->prepared == 0) {
    int portion = finalPortion;  // set by the host before the first call
    if (init() != 0) return 1;
    finalPortion = portion;
  }
  return stream_->run();
}

int ZuCharConverter::resetSink() {
  if (stream_ == nullptr) return 1;
  // Only records that the sink was emptied; the next output takes fresh space.
  stream_->sinkEmptied();
  return 0;
}

int ZuCharConverter::preFetch() {
  if (stream_ == nullptr) return 1;
  // init already ends with the stream's preFetch, so an unprepared converter fetches exactly once.
  if (stream_->prepared == 0) return init();
  return stream_->preFetch();
}

int ZuCharConverter::prepareToCache() {
  // Gives the ICU converters back before caching; this always reports success.
  if (stream_ != nullptr) stream_->release();
  return 0;
}

void ZuCharConverter::calculateSinkBytes(int32_t sourceBytes, int32_t sourceChars) {
  if (stream_ == nullptr) return;
  int32_t from = stream_->sourceSet();
  int32_t to = stream_->targetSet();
  // Neither count is known, so the size is unknown. Between equal sets the bytes pass unchanged,
  // so the source byte count is used even when it is -1.
  if (sourceBytes < 0 && sourceChars < 0) {
    expectedSinkBytes = -1;
    return;
  }
  if (from == to) {
    expectedSinkBytes = sourceBytes;
    return;
  }
  // The character count is taken from sourceChars, or derived from sourceBytes only when the
  // source set has a fixed width. A size of 2 and 1 (no converter) counts as varying width, so the
  // result is unknown.
  int64_t characters = sourceChars;
  if (characters < 0) {
    int32_t maximum = 0;
    int32_t minimum = 0;
    stream_->charSizes(from, &maximum, &minimum);
    if (minimum != maximum || maximum <= 0) {
      expectedSinkBytes = -1;
      return;
    }
    characters = sourceBytes / maximum;
  }
  int32_t maximum = 0;
  int32_t minimum = 0;
  // For example, a 200-byte source whose sizes are 2 and 2 gives 100 characters. A target whose
  // sizes are 4 and 4 then gives 400. A target of varying width leaves the size unknown.
  stream_->charSizes(to, &maximum, &minimum);
  expectedSinkBytes = minimum == maximum ? clampLength(characters * maximum) : -1;
}

// The value goes whole into countSink; from then on the conversion copies
// the counted bytes from countSource, so the real pass costs no ICU work.
int ZuCharConverter::calculateSinkBytes(ZuTmpFileSink* countSink, ZuTmpFileSource* countSource,
                                        ZuDataSource** previous) {
  // The counting pass runs against countSink, and the real sink is restored whether or not run
  // succeeds. A pass that stops before the whole value is handed over is refused.
  if (stream_ == nullptr) return 1;
  if (countSink == nullptr || countSource == nullptr) return refuse();
  if (stream_->prepared == 0 && init() != 0) return 1;
  ZuDataSink* real = sink;
  sink = countSink;
  int result = stream_->run();
  sink = real;
  if (result != 0) return 1;
  if (stream_->finished() == 0) return refuse();
  if (countSink->getDataSource(countSource) != 0) return 1;
  // The caller receives the replaced source through previous. Without previous, an owned source is
  // dropped here. countSource is not owned.
  if (previous != nullptr) {
    *previous = source;
  } else if (ownsSource != 0) {
    dropSource(source);
  }
  source = countSource;
  ownsSource = 0;
  int32_t target = stream_->targetSet();
  // From now on the stream copies target bytes to target bytes, so the real pass costs no ICU
  // work. It is set up and rewound but not pre-fetched.
  stream_->configure(target, target, stream_->whole());
  if (stream_->setup() != 0) return 1;
  stream_->rewind();
  expectedSinkBytes = clampLength(countSink->total);
  return 0;
}

// ---- ZuCharConverterInput ----

ZuCharConverterInput::ZuCharConverterInput(ZuDataSource* from, ZuDataSink* to, int32_t sourceSet,
                                           int32_t targetSet, int32_t substitution,
                                           ZuICUHandleCache* cache)
    : ZuCharConverter(1, substitution, cache) {
  // This variant works in portions, so the whole-characters flag is always 0.
  source = from;
  sink = to;
  if (stream_ != nullptr) stream_->configure(sourceSet, targetSet, 0);
}

int ZuCharConverterInput::reset(ZuDataSource* from, ZuDataSink* to, int32_t sourceSet,
                                int32_t targetSet) {
  // Same as the character converter's reset, with whole characters always 0.
  return ZuCharConverter::reset(from, to, sourceSet, targetSet, 0);
}

// rebind drops the previous source if it is owned and different. newPortion makes the next chunk
// come from the new source, while the sink and any held output stay.
int ZuCharConverterInput::resetSource(ZuDataSource* from) {
  if (stream_ == nullptr) return 1;
  rebind(from, sink);
  stream_->newPortion();
  return 0;
}

// After the final portion has been flushed, a further call does nothing. The value is prepared
// before finalPortion is set, because init clears finalPortion. The last run then hands over the
// tail.
int ZuCharConverterInput::flushSink() {
  if (stream_ == nullptr) return 1;
  if (finalPortion != 0) return 0;
  if (stream_->prepared == 0 && init() != 0) return 1;
  finalPortion = 1;
  return stream_->run();
}

// Input conversion keeps the base behaviour: the hint is ignored and counting is refused.
void ZuCharConverterInput::calculateSinkBytes(int32_t sourceBytes, int32_t sourceChars) {
  ZuDataConverter::calculateSinkBytes(sourceBytes, sourceChars);
}

int ZuCharConverterInput::calculateSinkBytes(ZuTmpFileSink* countSink, ZuTmpFileSource* countSource,
                                             ZuDataSource** previous) {
  return ZuDataConverter::calculateSinkBytes(countSink, countSource, previous);
}

// ---- ZuSimpleCharConverter ----

ZuSimpleCharConverter::~ZuSimpleCharConverter() { releaseConverter(); }

// The converter and its substitution record go back together. Both fields are then cleared, so the
// next init borrows a fresh converter.
void ZuSimpleCharConverter::releaseConverter() {
  zuReturnConverter(cache_, set_, converter_, record_);
  converter_ = nullptr;
  record_ = nullptr;
}

// The data is not copied and must stay valid until conversion ends. Null data counts as empty. A
// converter already held is kept when the set is unchanged.
int ZuSimpleCharConverter::reset(const void* data, uint32_t length, ZuDataSink* to,
                                 int32_t characterSet, int wholeCharacters) {
  rebind(nullptr, to);
  if (converter_ != nullptr && characterSet != set_) releaseConverter();
  data_ = static_cast<const unsigned char*>(data);
  length_ = data != nullptr ? length : 0;
  position_ = 0;
  set_ = characterSet;
  whole_ = wholeCharacters;
  expectedSinkBytes = -1;
  finalPortion = 0;
  return init();
}

// There is no stored state to rewind without new data, so this always refuses with the conversion
// error.
int ZuSimpleCharConverter::reset() { return refuse(); }

// Only whole characters need the set's sizes, and only multibyte sets of
// varying width keep a converter to find where characters end.
int ZuSimpleCharConverter::init() {
  // Sizes of one byte are used when whole characters are not asked for.
  minSize_ = maxSize_ = 1;
  if (whole_ == 0) return 0;
  // Both UTF-16 byte orders are 2 and 2 and need no converter.
  if (set_ == ZU_CS_UTF16BE || set_ == ZU_CS_UTF16LE) {
    minSize_ = maxSize_ = 2;
    return 0;
  }
  if (converter_ == nullptr) {
    converter_ = zuBorrowConverter(cache_, set_, nullptr, &record_);
    if (converter_ == nullptr) return 1;
  }
  minSize_ = ucnv_getMinCharSize(converter_);
  maxSize_ = ucnv_getMaxCharSize(converter_);
  // A fixed-width set or UTF-8 needs no converter to find where characters end, so the converter
  // is given back at once.
  if (minSize_ == maxSize_ || set_ == ZU_CS_UTF8) releaseConverter();
  return 0;
}

int ZuSimpleCharConverter::convert() {
  if (sink == nullptr) return 1;
  uint32_t left = length_ - position_;
  const unsigned char* from = data_ + position_;
  // A sink that lends no space receives everything remaining in one writeData call marked as the
  // last.
  if (sink->suppliesBuffer == 0) {
    position_ = length_;
    lessExpected(left);
    return sink->writeData(from, left, 0);
  }
  void* space = nullptr;
  uint32_t room = 0;
  int more = 0;
  if (sink->getData(&space, &room, &more) != 0) return 1;
  auto* bytes = static_cast<unsigned char*>(space);
  // A null space is treated as having no room.
  if (bytes == nullptr) room = 0;
  // With whole characters, the set's minimum character size in bytes is held back for a zero
  // terminator. For example, room 10 and minimum 1 leave 9 usable bytes.
  uint32_t terminator = whole_ != 0 ? static_cast<uint32_t>(minSize_) : 0;
  uint32_t usable = room > terminator ? room - terminator : 0;
  uint32_t count = std::min(left, usable);
  if (count != 0) memcpy(bytes, from, count);
  // The tail is cut only when data remains, because a text copied to its end already ends on a
  // character boundary. For example, with 9 copied bytes whose last byte begins a two-byte
  // character, cut is 1 and 8 bytes are kept.
  if (count < left && whole_ != 0) {
    uint32_t cut = 0;
    int32_t status = zuIncompleteTail(set_, minSize_, maxSize_, converter_, bytes, count, &cut);
    if (status != U_ZERO_ERROR) {
      checkICUreturn(status);
      return 1;
    }
    count -= std::min(cut, count);
  }
  if (whole_ != 0) {
    // count never exceeds room, so room minus count cannot wrap. In the example above, one zero
    // byte is written at offset 8.
    uint32_t zeros = std::min(terminator, room - count);
    if (zeros != 0) memset(bytes + count, 0, zeros);
  }
  position_ += count;
  lessExpected(count);
  // The more flag tells the sink whether any source bytes are still left after this space.
  return sink->dataWritten(count, position_ < length_ ? 1 : 0);
}

// Nothing is held between calls, so there is nothing to drop.
int ZuSimpleCharConverter::resetSink() { return 0; }

// The bytes pass unchanged, so the sink receives exactly the source byte count; the character
// count is not needed.
void ZuSimpleCharConverter::calculateSinkBytes(int32_t sourceBytes, int32_t) {
  expectedSinkBytes = sourceBytes;
}

// Returns the converter to the pool before caching; this always reports success.
int ZuSimpleCharConverter::prepareToCache() {
  releaseConverter();
  return 0;
}
