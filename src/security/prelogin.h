// Pre-login packet framing of TLS records: writing wraps records in 8-byte
// headers (type 0x12, end of message, big-endian length including the
// header), reading strips the headers of packets of type 0x12 or 0x04.
#ifndef ZU_SECURITY_PRELOGIN_H
#define ZU_SECURITY_PRELOGIN_H

#include <cstdint>

#include "zu/net/sock.h"
#include "zu/security/ssl_sock.h"

inline constexpr uint32_t kPreLoginHeader = 8;
inline constexpr unsigned char kPreLoginType = 0x12;
inline constexpr unsigned char kPreLoginReplyType = 0x04;
// zuPreLoginRead's result for a malformed header; no pipe status has it.
inline constexpr int32_t kPreLoginMalformed = -4;

// The plain bytes under the framing.
class ZuPreLoginIo {
 public:
  virtual ZuNetStatus send(const unsigned char* data, uint32_t length) = 0;
  virtual ZuNetStatus receive(unsigned char* buffer, uint32_t size, uint32_t* received) = 0;

 protected:
  ~ZuPreLoginIo() = default;
};

// The body length of a received header, or -1 for a type other than 0x12
// or 0x04 or a length below the header's own.
int32_t zuPreLoginBodyLength(const unsigned char* header);

// Writes one record: wrapped while the framing is WRAPPED, else plain.
// length, or -1 when a send failed (the pending packet is dropped).
int32_t zuPreLoginWrite(ZuPreLoginState& state, ZuPreLoginIo& io, const unsigned char* record,
                        uint32_t length);
// Reads at most length bytes of records: while WRAPPED, from the bodies of
// the incoming packets. The count (above 0), the pipe's status (below 0),
// or kPreLoginMalformed (badHeader, when given, then holds the header).
int32_t zuPreLoginRead(ZuPreLoginState& state, ZuPreLoginIo& io, unsigned char* buffer, uint32_t length,
                       unsigned char* badHeader);
// Sends the pending packet, if any; OpenSSL flushes at the end of each
// flight, and may have handed over several records in one write. 0/1.
int zuPreLoginFlush(ZuPreLoginState& state, ZuPreLoginIo& io);
// Forgets the pending packet and the incoming one; the buffer stays.
void zuPreLoginClear(ZuPreLoginState& state);

#endif
