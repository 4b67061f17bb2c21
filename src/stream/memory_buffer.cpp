// ZuMemoryBuffer: secrets kept enciphered, wiped before every free.
#include "zu/stream/memory_buffer.h"

#include <algorithm>
#include <cstring>

#include "mds/wipe.h"
#include "stream/hooks.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"

namespace {

// Enciphered data is whole DES blocks.
constexpr uint64_t kBlock = 8;
// The largest multiple of 8 that fits in 32 bits.
constexpr uint64_t kLargest = 0xFFFFFFF8;  // the stored size is 32-bit

// For example, 5 units are 10 bytes, which round up to 16.
uint64_t roundToBlock(uint64_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; }

uint64_t unitsUpToZero(const char16_t* text) {
  uint64_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

ZuMemoryBuffer::~ZuMemoryBuffer() { release(); }

// The whole allocation is wiped before it is freed. A second call finds null and only clears the
// fields.
void ZuMemoryBuffer::release() {
  if (data_ != nullptr) {
    zuWipeSecret(data_, allocated_);
    ramFreeC(data_);
  }
  data_ = nullptr;
  allocated_ = 0;
}

int ZuMemoryBuffer::misuse(ZuMemoryBufferMisuse why) {
  addError(ZU_ERR_MEMBUF_MISUSE).setSqlState(u"HY000", ZU_STATE_ID_HY000) << static_cast<int32_t>(why);
  return 1;
}

int ZuMemoryBuffer::set(const char16_t* text, int64_t count, const unsigned char* key) {
  // A null text is empty. ZU_MEMBUF_NTS counts units up to the first zero unit, and any other
  // negative count is misuse.
  if (mode_ != ENCIPHERED) return misuse(ZU_MEMBUF_NOT_ENCIPHERED);
  uint64_t units;
  if (text == nullptr)
    units = 0;
  else if (count == ZU_MEMBUF_NTS)
    units = unitsUpToZero(text);
  else if (count < 0)
    return misuse(ZU_MEMBUF_BAD_LENGTH);
  else
    units = static_cast<uint64_t>(count);
  const uint64_t stored = roundToBlock(2 * units);
  // The size check comes before release, so a refused text leaves the old content in place. If the
  // cipher fails, the buffer is left empty.
  if (stored > kLargest) {
    ramAddMemoryError();
    return 1;
  }
  release();
  count_ = 0;
  storedSize_ = 0;
  if (stored == 0) return 0;
  data_ = static_cast<unsigned char*>(ramAllocC(stored));
  if (data_ == nullptr) return 1;
  allocated_ = stored;
  // The padding is zero before it is enciphered, so a text always
  // deciphers to the same bytes.
  std::memcpy(data_, text, 2 * units);
  std::memset(data_ + 2 * units, 0, stored - 2 * units);
  // Enciphered in place. For example, 5 units give 10 text bytes and 6 zero padding bytes, all 16
  // of them enciphered.
  if (zuSecretCipher(key, data_, data_, static_cast<uint32_t>(stored), false) != 0) {
    release();
    return 1;
  }
  count_ = static_cast<uint32_t>(units);
  storedSize_ = static_cast<uint32_t>(stored);
  return 0;
}

// Copies the cipher bytes as they are, so no key is needed. Copying onto itself changes nothing.
int ZuMemoryBuffer::init(const ZuMemoryBuffer& source) {
  if (mode_ != ENCIPHERED || source.mode_ != ENCIPHERED) return misuse(ZU_MEMBUF_NOT_ENCIPHERED);
  if (source.data_ == nullptr && source.storedSize_ != 0) return misuse(ZU_MEMBUF_NO_DATA_TO_COPY);
  if (&source == this) return 0;
  release();
  count_ = 0;
  storedSize_ = 0;
  if (source.storedSize_ == 0) return 0;
  data_ = static_cast<unsigned char*>(ramAllocC(source.storedSize_));
  if (data_ == nullptr) return 1;
  allocated_ = source.storedSize_;
  std::memcpy(data_, source.data_, source.storedSize_);
  count_ = source.count_;
  storedSize_ = source.storedSize_;
  return 0;
}

int ZuMemoryBuffer::init(const ZuMemoryBuffer& source, const unsigned char* key) {
  if (mode_ != ENCIPHERED || source.mode_ != ENCIPHERED) return misuse(ZU_MEMBUF_NOT_ENCIPHERED);
  if (source.data_ == nullptr && source.storedSize_ != 0) return misuse(ZU_MEMBUF_NO_DATA_TO_READ);
  // Deciphering into itself would free the source first.
  if (&source == this) return misuse(ZU_MEMBUF_NO_DATA_TO_READ);
  release();
  count_ = 0;
  storedSize_ = 0;
  // The result is in clear mode with a zero terminator. For example, count 5 gives clear 12 and
  // stored 16, so size 16. All 16 bytes are deciphered, bytes 12 to 15 are wiped, and unit 5 is
  // set to zero. With count 0 the cipher is skipped and the area stays zeroed.
  const uint64_t clear = 2 * uint64_t{source.count_} + 2;
  const uint64_t size = std::max<uint64_t>(clear, source.storedSize_);
  unsigned char* area = static_cast<unsigned char*>(ramAllocC(size));
  if (area == nullptr) return 1;
  std::memset(area, 0, size);
  if (source.count_ != 0 &&
      zuSecretCipher(key, source.data_, area, source.storedSize_, true) != 0) {
    zuWipeSecret(area, size);
    ramFreeC(area);
    return 1;
  }
  // The padding past the text and its terminator was part of the cipher
  // text; wipe it so only the text itself stays in the clear.
  if (size > clear) zuWipeSecret(area + clear, size - clear);
  data_ = area;
  allocated_ = size;
  mode_ = CLEAR;
  count_ = source.count_;
  reinterpret_cast<char16_t*>(data_)[count_] = 0;
  return 0;
}

int ZuMemoryBuffer::len(uint64_t units) {
  // Makes a clear buffer for units characters whose content is left unset. Zero units still
  // allocate one byte so that data is not null.
  if (units > kLargest / 2) {
    ramAddMemoryError();
    return 1;
  }
  release();
  count_ = 0;
  storedSize_ = 0;
  mode_ = CLEAR;
  const uint64_t size = units == 0 ? 1 : 2 * units;
  data_ = static_cast<unsigned char*>(ramAllocC(size));
  if (data_ == nullptr) return 1;
  allocated_ = size;
  count_ = static_cast<uint32_t>(units);
  return 0;
}

void ZuMemoryBuffer::setEmpty() {
  // Empties the buffer but keeps its mode.
  release();
  count_ = 0;
  storedSize_ = 0;
}
