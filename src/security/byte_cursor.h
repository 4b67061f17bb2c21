// One bounds-checked reader for bytes that come from outside the process
// (files, the wire): every read states how many bytes it needs and is
// refused when they are not there.
#ifndef ZU_SECURITY_BYTE_CURSOR_H
#define ZU_SECURITY_BYTE_CURSOR_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads never go past size. A refused read or move returns 1, leaves the
// position where it was and remembers the end offset it would have needed,
// so the caller can report it with its own error number. The data are not
// copied and must outlive the cursor. One thread at a time.
class ZuByteCursor {
 public:
  ZuByteCursor(const unsigned char* data, size_t size) : data_(data), size_(size) {}

  size_t position() const { return position_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - position_; }
  // The end offset the last refused read or move needed.
  uint64_t needed() const { return needed_; }
  int has(size_t count) const { return count <= remaining(); }

  int seek(size_t position) {
    if (position > size_) return refuse(position, 0);
    position_ = position;
    return 0;
  }
  int skip(size_t count) {
    if (!has(count)) return refuse(position_, count);
    position_ += count;
    return 0;
  }

  int readU8(uint8_t* value) {
    if (!has(1)) return refuse(position_, 1);
    *value = data_[position_++];
    return 0;
  }
  int readU16BE(uint16_t* value) { return readNumber(value, true); }
  int readU32BE(uint32_t* value) { return readNumber(value, true); }
  int readU16LE(uint16_t* value) { return readNumber(value, false); }
  int readU32LE(uint32_t* value) { return readNumber(value, false); }

  // A view of the next count bytes, which the cursor steps over.
  int readView(const unsigned char** view, size_t count) {
    if (!has(count)) return refuse(position_, count);
    *view = data_ + position_;
    position_ += count;
    return 0;
  }
  // REQUIRES: out holds count bytes.
  int readBytes(void* out, size_t count) {
    const unsigned char* view = nullptr;
    if (readView(&view, count) != 0) return 1;
    if (count != 0) memcpy(out, view, count);
    return 0;
  }

 private:
  template <typename T>
  int readNumber(T* value, bool bigEndian) {
    if (!has(sizeof(T))) return refuse(position_, sizeof(T));
    T result = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
      unsigned byte = data_[position_ + (bigEndian ? i : sizeof(T) - 1 - i)];
      result = static_cast<T>((result << 8) | byte);
    }
    *value = result;
    position_ += sizeof(T);
    return 0;
  }
  int refuse(uint64_t from, uint64_t count) {
    needed_ = count > UINT64_MAX - from ? UINT64_MAX : from + count;
    return 1;
  }

  const unsigned char* data_;
  size_t size_;
  size_t position_ = 0;
  uint64_t needed_ = 0;
};

#endif
