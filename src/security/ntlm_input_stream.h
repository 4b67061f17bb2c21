// The reader of the server's NTLM message: the shared cursor for outside
// bytes, little-endian, with the failures the NTLM messages report.
#ifndef ZU_SECURITY_NTLM_INPUT_STREAM_H
#define ZU_SECURITY_NTLM_INPUT_STREAM_H

#include <cstdint>

#include "security/byte_cursor.h"

// Every read and every move is checked against the size; going past it
// adds error 2813 (offset, count, size), fails and leaves the position at
// the end. The data is not copied. One thread at a time.
class NTLMByteArrayInputStream {
 public:
  NTLMByteArrayInputStream() = default;
  // REQUIRES: data holds size bytes and outlives the reads.
  NTLMByteArrayInputStream(const unsigned char* data, uint32_t size) : cursor_(data, size) {}

  // A stream over count bytes of this one from offset, confined to them.
  // 0/1 (2813 when they reach past the end).
  int window(uint32_t offset, uint32_t count, NTLMByteArrayInputStream* out) const;

  int readByte(uint8_t* value);
  int readShort(uint16_t* value);
  int readInt(uint32_t* value);
  // REQUIRES: buffer holds count bytes.
  int readBytes(unsigned char* buffer, uint32_t count);
  // count 16-bit units. REQUIRES: units holds count units.
  int readChars(char16_t* units, uint32_t count);
  // Moves on n bytes, stopping at the end.
  void skip(uint32_t n);
  int setCurrentPosition(uint32_t position);

  uint32_t getCurrentPosition() const { return static_cast<uint32_t>(cursor_.position()); }
  uint32_t getSize() const { return static_cast<uint32_t>(cursor_.size()); }

 private:
  // After a refused read: 2813 for the read at from, position at the end.
  int pastEnd(uint64_t from);

  ZuByteCursor cursor_{nullptr, 0};
};

#endif
