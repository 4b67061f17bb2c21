// The byte streams the NTLM messages are written with and read through.
#include <cstring>

#include "mds/wipe.h"
#include "security/ntlm_input_stream.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"
#include "zu/security/ntlm_messages.h"

// ---- NTLMByteArrayOutputStream ----

namespace {

// Floor for every block that init and ensureRoom allocate. init(40) gets 128 bytes, init(0) gets
// 128 rather than an empty block, and init(500) gets 500.
constexpr uint32_t kSmallestCapacity = 128;

}  // namespace

NTLMByteArrayOutputStream::~NTLMByteArrayOutputStream() { release(); }

// Wipes the whole capacity, not just the written prefix, before freeing. It then zeroes all three
// fields, so the next write goes through ensureRoom and allocates afresh.
void NTLMByteArrayOutputStream::release() {
  if (buffer_ != nullptr) {
    zuWipeSecret(buffer_, capacity_);
    ramFreeC(buffer_);
  }
  buffer_ = nullptr;
  capacity_ = 0;
  position_ = 0;
}

int NTLMByteArrayOutputStream::init(uint32_t size) {
  release();
  const uint32_t capacity = size < kSmallestCapacity ? kSmallestCapacity : size;
  buffer_ = static_cast<unsigned char*>(ramAllocC(capacity));
  // On failure the stream is left empty, because release already cleared the fields, and capacity_
  // stays 0.
  if (buffer_ == nullptr) return 1;
  capacity_ = capacity;
  return 0;
}

// Reuses the block when it already holds size bytes. Only the first position_ bytes are wiped,
// because nothing past position_ has been written since the block was allocated or last wiped.
int NTLMByteArrayOutputStream::reset(uint32_t size) {
  if (buffer_ == nullptr || capacity_ < size) return init(size);
  zuWipeSecret(buffer_, position_);
  position_ = 0;
  return 0;
}

int NTLMByteArrayOutputStream::ensureRoom(uint32_t n) {
  // The sum is taken in 64 bits so that position_ + n cannot wrap a 32-bit value before the
  // comparison.
  const uint64_t needed = uint64_t{position_} + n;
  if (buffer_ != nullptr && needed <= capacity_) return 0;
  uint64_t capacity = capacity_ < kSmallestCapacity ? kSmallestCapacity : capacity_;
  while (capacity < needed) capacity *= 2;
  // If doubling overshoots the 32-bit range but needed still fits, the capacity is clamped to
  // UINT32_MAX. Only a need that is itself too large is reported as a memory error. On either
  // failure the old buffer is left untouched.
  if (capacity > UINT32_MAX) {
    if (needed > UINT32_MAX) {
      ramAddMemoryError();
      return 1;
    }
    capacity = UINT32_MAX;
  }
  auto* grown = static_cast<unsigned char*>(ramAllocC(static_cast<size_t>(capacity)));
  if (grown == nullptr) return 1;
  // A copy, not realloc, so the old block can be wiped before it goes.
  if (buffer_ != nullptr) {
    // Only the written prefix is carried over. Bytes past position_ in the new block are whatever
    // ramAllocC returned.
    std::memcpy(grown, buffer_, position_);
    zuWipeSecret(buffer_, capacity_);
    ramFreeC(buffer_);
  }
  buffer_ = grown;
  capacity_ = static_cast<uint32_t>(capacity);
  return 0;
}

int NTLMByteArrayOutputStream::writeByte(uint8_t value) {
  if (ensureRoom(1) != 0) return 1;
  buffer_[position_++] = value;
  return 0;
}

int NTLMByteArrayOutputStream::writeShort(uint16_t value) {
  if (ensureRoom(2) != 0) return 1;
  buffer_[position_++] = static_cast<unsigned char>(value);
  buffer_[position_++] = static_cast<unsigned char>(value >> 8);
  return 0;
}

int NTLMByteArrayOutputStream::writeInt(uint32_t value) {
  if (ensureRoom(4) != 0) return 1;
  for (int shift = 0; shift < 32; shift += 8)
    buffer_[position_++] = static_cast<unsigned char>(value >> shift);
  return 0;
}

int NTLMByteArrayOutputStream::writeBytes(const unsigned char* bytes, uint32_t count) {
  if (ensureRoom(count) != 0) return 1;
  // Guarded so that a null bytes pointer is acceptable when count is zero.
  if (count != 0) std::memcpy(buffer_ + position_, bytes, count);
  position_ += count;
  return 0;
}

int NTLMByteArrayOutputStream::writeChars(const char16_t* units, uint32_t count) {
  // Checked before doubling, because 2 * count would wrap in 32 bits above this limit and
  // ensureRoom would reserve too little.
  if (count > UINT32_MAX / 2) {
    ramAddMemoryError();
    return 1;
  }
  if (ensureRoom(2 * count) != 0) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    // Each UTF-16 unit is written low byte first, matching the little-endian integers above.
    buffer_[position_++] = static_cast<unsigned char>(units[i]);
    buffer_[position_++] = static_cast<unsigned char>(units[i] >> 8);
  }
  return 0;
}

uint32_t NTLMByteArrayOutputStream::dumpBytes(unsigned char* buffer, uint32_t size) const {
  // Copies at most size bytes and returns how many were copied. With 300 bytes written and size
  // 256, it returns 256.
  const uint32_t count = position_ < size ? position_ : size;
  if (count != 0) std::memcpy(buffer, buffer_, count);
  return count;
}

// ---- NTLMByteArrayInputStream ----

int NTLMByteArrayInputStream::pastEnd(uint64_t from) {
  // Logs the starting offset, needed() minus that offset, and the total size. It then parks the
  // cursor at the end, so later reads start from there instead of from just after the failed
  // field.
  addError(ZU_ERR_NTLM_READ_PAST_END) << from << cursor_.needed() - from << cursor_.size();
  cursor_.seek(cursor_.size());
  return 1;
}

int NTLMByteArrayInputStream::window(uint32_t offset, uint32_t count, NTLMByteArrayInputStream* out) const {
  *out = NTLMByteArrayInputStream();
  // Works on a copy of the cursor, so this stream's read position is unchanged. The new stream
  // holds a pointer into these same bytes.
  ZuByteCursor probe = cursor_;
  const unsigned char* view = nullptr;
  if (probe.seek(offset) != 0 || probe.readView(&view, count) != 0) {
    addError(ZU_ERR_NTLM_READ_PAST_END) << offset << count << cursor_.size();
    return 1;
  }
  *out = NTLMByteArrayInputStream(view, count);
  return 0;
}

int NTLMByteArrayInputStream::readByte(uint8_t* value) {
  // The position is captured before the read so that pastEnd reports where the failed field began.
  const uint64_t from = cursor_.position();
  return cursor_.readU8(value) != 0 ? pastEnd(from) : 0;
}

int NTLMByteArrayInputStream::readShort(uint16_t* value) {
  const uint64_t from = cursor_.position();
  return cursor_.readU16LE(value) != 0 ? pastEnd(from) : 0;
}

int NTLMByteArrayInputStream::readInt(uint32_t* value) {
  const uint64_t from = cursor_.position();
  return cursor_.readU32LE(value) != 0 ? pastEnd(from) : 0;
}

int NTLMByteArrayInputStream::readBytes(unsigned char* buffer, uint32_t count) {
  const uint64_t from = cursor_.position();
  return cursor_.readBytes(buffer, count) != 0 ? pastEnd(from) : 0;
}

int NTLMByteArrayInputStream::readChars(char16_t* units, uint32_t count) {
  const uint64_t from = cursor_.position();
  const unsigned char* view = nullptr;
  // The count is widened to size_t before doubling. The view is used only after the whole byte
  // range is known to be present, so no units are written on failure.
  if (cursor_.readView(&view, 2 * size_t{count}) != 0) return pastEnd(from);
  // Units are decoded little-endian; for example, the bytes 0x41 0x00 become u'A'.
  for (uint32_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(view[2 * i] | view[2 * i + 1] << 8);
  return 0;
}

void NTLMByteArrayInputStream::skip(uint32_t n) {
  // Skipping past the end clamps to the end without recording an error, unlike the read methods.
  if (cursor_.skip(n) != 0) cursor_.seek(cursor_.size());
}

int NTLMByteArrayInputStream::setCurrentPosition(uint32_t position) {
  const uint64_t from = cursor_.position();
  // A seek beyond the data is reported like a short read and leaves the cursor at the end.
  return cursor_.seek(position) != 0 ? pastEnd(from) : 0;
}
