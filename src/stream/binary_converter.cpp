// Binary values to and from hexadecimal text.
#include <algorithm>
#include <cstring>

#include "zu/core/error.h"
#include "zu/core/hexify.h"
#include "zu/mds/ram.h"
#include "zu/stream/data_converter.h"

namespace {

// Size of the buffer a converter allocates for a sink that does not lend its own space; it is
// allocated on first use, reused for every hand-over and freed by the destructor. It holds the
// text of 8192 bytes as hex or 4096 bytes as wide hex.
constexpr uint32_t kOwnBytes = 16384;

// Text bytes per binary byte.
uint32_t textPerByte(BinaryType type) {
  // Example: byte 0xAB becomes two ASCII digits as hex, or two UTF-16 units (four bytes) as wide
  // hex. Raw bytes and any other type give 1, but knownType refuses other types before this
  // matters.
  return type == ZU_BINARY_HEX ? 2 : type == ZU_BINARY_HEX_WIDE ? 4 : 1;
}

// Bytes of the terminator after text of the type: one character.
uint32_t terminatorBytes(BinaryType type) { return type == ZU_BINARY_HEX_WIDE ? 2 : 1; }

// Binary bytes as text of the type; into may sit at any address.
void encodeBytes(BinaryType type, unsigned char* into, const unsigned char* bytes, uint32_t count) {
  if (type == ZU_BINARY_HEX) {
    hexify(into, bytes, count);
  } else if (type == ZU_BINARY_HEX_WIDE) {
    // The digits are built in an aligned local array and then copied, because into may be
    // misaligned for char16_t. A batch of 256 input bytes fills all 512 units, and wideHexify's
    // result is used as the byte count both to copy and to advance into.
    char16_t units[512];
    while (count != 0) {
      uint32_t batch = std::min<uint32_t>(count, 256);
      uint32_t written = wideHexify(units, bytes, batch);
      memcpy(into, units, written);
      into += written;
      bytes += batch;
      count -= batch;
    }
  } else if (count != 0) {
    memcpy(into, bytes, count);
  }
}

// Records a conversion failure with SQL state HY000 and returns 1, the failure value every method
// here uses.
int refuseType() {
  addError(ZU_ERR_CONVERT_FAILED).setSqlState(u"HY000", ZU_STATE_ID_HY000);
  return 1;
}

bool knownType(BinaryType type) {
  return type == ZU_BINARY_BYTES || type == ZU_BINARY_HEX || type == ZU_BINARY_HEX_WIDE;
}

// The next stretch of source in place.
int fetchChunk(ZuDataSource* source, const unsigned char** chunk, uint32_t* length, uint32_t* position,
               int* more) {
  const void* data = nullptr;
  *length = 0;
  *more = 0;
  // A null source acts as one that is empty and ended: length and more stay 0.
  if (source != nullptr && source->getData(&data, length, more) != 0) return 1;
  *chunk = static_cast<const unsigned char*>(data);
  // A null data pointer counts as an empty chunk, so convert either fetches again or ends.
  if (data == nullptr) *length = 0;
  *position = 0;
  return 0;
}

// The sink's next space, or the converter's own buffer (allocated once) for
// a sink that takes writeData.
int takeSpace(ZuDataSink* sink, unsigned char** own, unsigned char** space, uint32_t* room, int* more) {
  // For a writeData sink, more is always 1, so the space-end rules that apply to lent spaces never
  // cut this buffer short.
  if (sink->suppliesBuffer == 0) {
    if (*own == nullptr) *own = static_cast<unsigned char*>(ramAllocC(kOwnBytes));
    if (*own == nullptr) return 1;
    *space = *own;
    *room = kOwnBytes;
    *more = 1;
    return 0;
  }
  void* lent = nullptr;
  *room = 0;
  *more = 0;
  if (sink->getData(&lent, room, more) != 0) return 1;
  *space = static_cast<unsigned char*>(lent);
  // A null lent space counts as zero room, so convert hands it straight back.
  if (*space == nullptr) *room = 0;
  return 0;
}

}  // namespace

// ---- ZuBinaryConverter ----

ZuBinaryConverter::ZuBinaryConverter(ZuDataSource* from, ZuDataSink* to, BinaryType binaryType,
                                     int terminate)
    : ZuDataConverter(from, to), type_(binaryType), terminate_(terminate) {}

ZuBinaryConverter::~ZuBinaryConverter() { ramFreeC(own_); }

int ZuBinaryConverter::reset(ZuDataSource* from, ZuDataSink* to, BinaryType binaryType,
                             int terminate) {
  rebind(from, to);
  type_ = binaryType;
  terminate_ = terminate;
  // -1 marks the expected size as unknown until calculateSinkBytes sets it.
  expectedSinkBytes = -1;
  return init();
}

int ZuBinaryConverter::reset() {
  // If rewind fails, 1 is returned and the progress state is left as it was.
  return rewind() != 0 ? 1 : init();
}

int ZuBinaryConverter::init() {
  // Refusing an unknown type here reports a bad type at reset, not only at the first convert.
  if (!knownType(type_)) return refuseType();
  chunk_ = nullptr;
  chunkLength_ = chunkPosition_ = 0;
  sourceMore_ = 1;
  spaceOpen_ = 0;
  position_ = 0;
  finished_ = 0;
  finalPortion = 0;
  return 0;
}

int ZuBinaryConverter::resetSink() {
  // An open space is dropped only while nothing has been written into it, so text already placed
  // is never lost.
  if (spaceOpen_ != 0 && position_ == 0) spaceOpen_ = 0;
  return 0;
}

void ZuBinaryConverter::calculateSinkBytes(int32_t sourceBytes, int32_t) {
  if (sourceBytes < 0) {
    expectedSinkBytes = -1;
    return;
  }
  // Example: 3000 bytes as wide hex give 12000. 600000000 bytes times 4 passes INT32_MAX and gives
  // -1, the same as an unknown source size.
  int64_t bytes = int64_t{sourceBytes} * textPerByte(type_);
  expectedSinkBytes = bytes > INT32_MAX ? -1 : static_cast<int32_t>(bytes);
}

int ZuBinaryConverter::openSpace() {
  position_ = 0;
  spaceOpen_ = 1;
  return takeSpace(sink, &own_, &space_, &room_, &spaceMore_);
}

// A lent space is terminated when the value ends in it or it is the
// sink's last, and there is room.
int ZuBinaryConverter::handOver(int more) {
  spaceOpen_ = 0;
  lessExpected(position_);
  if (sink->suppliesBuffer == 0) return sink->writeData(space_, position_, more);
  if (terminate_ != 0 && (more == 0 || spaceMore_ == 0)) {
    // The terminator is clipped to the room left. Example: wide hex with room 10 and position 9
    // gets one zero byte; a full space gets none.
    uint32_t zeros = std::min(terminatorBytes(type_), room_ - position_);
    if (zeros != 0) memset(space_ + position_, 0, zeros);
  }
  return sink->dataWritten(position_, more);
}

int ZuBinaryConverter::fetch() {
  return fetchChunk(source, &chunk_, &chunkLength_, &chunkPosition_, &sourceMore_);
}

int ZuBinaryConverter::convert() {
  if (sink == nullptr || !knownType(type_)) return refuseType();
  // After the final hand-over, further calls return 0 and send nothing.
  if (finished_ != 0) return 0;
  uint32_t perByte = textPerByte(type_);
  uint32_t terminator = terminate_ == 0 ? 0 : terminatorBytes(type_);
  for (;;) {
    if (chunkPosition_ >= chunkLength_) {
      if (sourceMore_ != 0) {
        if (fetch() != 0) return 1;
        continue;
      }
      finished_ = 1;
      // The final hand-over with more 0 happens even when no text was written, so the sink always
      // learns the value ended.
      if (spaceOpen_ == 0 && openSpace() != 0) return 1;
      return handOver(0);
    }
    if (spaceOpen_ == 0 && openSpace() != 0) return 1;
    uint32_t usable = room_ - position_;
    // The sink's last space keeps room for the terminator.
    if (spaceMore_ == 0) usable = usable > terminator ? usable - terminator : 0;
    // Only whole bytes are encoded, so one byte's text never straddles two spaces.
    uint32_t count = std::min(usable / perByte, chunkLength_ - chunkPosition_);
    if (count == 0) {
      if (handOver(1) != 0) return 1;
      // With the sink's last space handed over, the call ends with 0 and the rest of the chunk
      // stays for a later call.
      if (spaceMore_ == 0) return 0;
      continue;
    }
    encodeBytes(type_, space_ + position_, chunk_ + chunkPosition_, count);
    position_ += count * perByte;
    chunkPosition_ += count;
  }
}

// ---- ZuBinaryConverterInput ----

ZuBinaryConverterInput::ZuBinaryConverterInput(ZuDataSource* from, ZuDataSink* to,
                                               BinaryType binaryType)
    : ZuDataConverter(from, to), type_(binaryType) {}

ZuBinaryConverterInput::~ZuBinaryConverterInput() { ramFreeC(own_); }

int ZuBinaryConverterInput::reset(ZuDataSource* from, ZuDataSink* to, BinaryType binaryType) {
  rebind(from, to);
  type_ = binaryType;
  expectedSinkBytes = -1;
  return init();
}

int ZuBinaryConverterInput::reset() {
  return rewind() != 0 ? 1 : init();
}

int ZuBinaryConverterInput::init() {
  if (!knownType(type_)) return refuseType();
  chunk_ = nullptr;
  chunkLength_ = chunkPosition_ = 0;
  sourceMore_ = 1;
  spaceOpen_ = 0;
  position_ = 0;
  carried_ = 0;
  finished_ = 0;
  finalPortion = 0;
  return 0;
}

// Carried digits, position and the open space are kept, so a byte whose text ends one source is
// finished by the next.
int ZuBinaryConverterInput::resetSource(ZuDataSource* from) {
  rebind(from, sink);
  chunk_ = nullptr;
  chunkLength_ = chunkPosition_ = 0;
  sourceMore_ = 1;
  return 0;
}

int ZuBinaryConverterInput::resetSink() {
  if (spaceOpen_ != 0 && position_ == 0) spaceOpen_ = 0;
  return 0;
}

int ZuBinaryConverterInput::flushSink() {
  // Only the first flush marks the final portion and runs convert; later flushes return 0.
  if (finalPortion != 0) return 0;
  finalPortion = 1;
  return convert();
}

int ZuBinaryConverterInput::openSpace() {
  position_ = 0;
  spaceOpen_ = 1;
  return takeSpace(sink, &own_, &space_, &room_, &spaceMore_);
}

int ZuBinaryConverterInput::handOver(int more) {
  spaceOpen_ = 0;
  lessExpected(position_);
  if (sink->suppliesBuffer == 0) return sink->writeData(space_, position_, more);
  return sink->dataWritten(position_, more);
}

int ZuBinaryConverterInput::fetch() {
  return fetchChunk(source, &chunk_, &chunkLength_, &chunkPosition_, &sourceMore_);
}

// bytes of text (whole digits: pairs, or for UTF-16 units of any address)
// into binary bytes. 1 with state 22018 on text that is not hexadecimal.
int ZuBinaryConverterInput::decode(unsigned char* into, const unsigned char* text, uint32_t bytes) {
  int result = 0;
  if (type_ == ZU_BINARY_HEX) {
    // For hex, an odd byte count leaves a last single digit, which finish passes as the high
    // nibble.
    result = dehexify(into, text, bytes);
  } else if (type_ == ZU_BINARY_HEX_WIDE) {
    char16_t units[512];
    while (result == 0 && bytes != 0) {
      // Up to 1024 text bytes per batch: batch/2 UTF-16 units decode to batch/4 bytes. Callers
      // pass whole units, so batch stays even.
      uint32_t batch = std::min<uint32_t>(bytes, sizeof units);
      memcpy(units, text, batch);
      result = wideDehexify(into, units, batch / 2);
      into += batch / 4;
      text += batch;
      bytes -= batch;
    }
  } else if (bytes != 0) {
    memcpy(into, text, bytes);
  }
  if (result != 0) setInvalidHexadecimal();
  return result;
}

// Text that ends inside a byte: an odd last digit is the byte's high nibble;
// half a UTF-16 unit is not text at all.
int ZuBinaryConverterInput::finish() {
  if (carried_ != 0) {
    // Example: carried_ 3 is one unit and a half, and that is refused.
    if (type_ == ZU_BINARY_HEX_WIDE && (carried_ & 1) != 0) {
      addError(ZU_ERR_INVALID_HEX);
      setInvalidHexadecimal();
      return 1;
    }
    if (spaceOpen_ == 0 && openSpace() != 0) return 1;
    if (position_ >= room_) {
      if (handOver(1) != 0) return 1;
      if (spaceMore_ == 0) return 0;
      if (openSpace() != 0) return 1;
      if (position_ >= room_) return 0;
    }
    // The partial carry decodes to exactly one byte, whether one hex digit or one wide unit.
    if (decode(space_ + position_, carry_, carried_) != 0) return 1;
    ++position_;
    carried_ = 0;
  }
  finished_ = 1;
  if (spaceOpen_ == 0 && openSpace() != 0) return 1;
  return handOver(0);
}

int ZuBinaryConverterInput::convert() {
  if (sink == nullptr || !knownType(type_)) return refuseType();
  if (finished_ != 0) return 0;
  uint32_t perByte = textPerByte(type_);
  for (;;) {
    if (chunkPosition_ >= chunkLength_) {
      if (sourceMore_ != 0) {
        if (fetch() != 0) return 1;
        continue;
      }
      // Without flushSink, the end of the source keeps carried_ open for the text that follows.
      if (finalPortion == 0) return 0;  // the next portion brings more
      return finish();
    }
    if (spaceOpen_ == 0 && openSpace() != 0) return 1;
    if (position_ >= room_) {
      if (handOver(1) != 0) return 1;
      if (spaceMore_ == 0) return 0;
      continue;
    }
    // A byte whose text is split between chunks is gathered first.
    uint32_t left = chunkLength_ - chunkPosition_;
    // Example: wide hex with 3 bytes left in a chunk moves them into carry_; the next chunk gives
    // 1 byte, and the 4 decode into one byte.
    if (carried_ != 0 || left < perByte) {
      uint32_t take = std::min(perByte - carried_, left);
      memcpy(carry_ + carried_, chunk_ + chunkPosition_, take);
      carried_ += take;
      chunkPosition_ += take;
      if (carried_ == perByte) {
        if (decode(space_ + position_, carry_, carried_) != 0) return 1;
        ++position_;
        carried_ = 0;
      }
      continue;
    }
    // The count is limited by free room and whole bytes left in the chunk. A tail shorter than
    // perByte goes through the carry branch on the next pass.
    uint32_t count = std::min(room_ - position_, left / perByte);
    if (decode(space_ + position_, chunk_ + chunkPosition_, count * perByte) != 0) return 1;
    position_ += count;
    chunkPosition_ += count * perByte;
  }
}
