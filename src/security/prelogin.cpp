// Pre-login packet framing of the TLS records of ZuSSLSS.
#include "security/prelogin.h"

#include <cstring>

#include "zu/mds/ram.h"

namespace {

constexpr uint32_t kLargestPacket = 65535;  // the 16-bit length field

// TLS record types: alert, handshake, application data, and an SSL 2 hello.
bool endsPacket(unsigned char type) { return type == 21 || type == 22 || type == 23 || type == 0x80; }
// A record of this type is held, not sent, and sets cipherChangePending.
constexpr unsigned char kCipherChangeRecord = 20;

// Bytes 2 and 3 hold the packet length, header included, high byte first: a length of 300 gives
// 0x01 then 0x2C.
void putHeader(unsigned char* header, uint32_t packetLength) {
  header[0] = kPreLoginType;
  header[1] = 0x01;  // end of message
  header[2] = static_cast<unsigned char>(packetLength >> 8);
  header[3] = static_cast<unsigned char>(packetLength);
  header[4] = header[5] = header[6] = header[7] = 0;
}

// Rewrites only the length bytes as the pending packet grows.
void setLength(unsigned char* header, uint32_t packetLength) {
  header[2] = static_cast<unsigned char>(packetLength >> 8);
  header[3] = static_cast<unsigned char>(packetLength);
}

bool sendAll(ZuPreLoginIo& io, const unsigned char* data, uint32_t length) {
  // A zero length counts as sent without calling io.
  return length == 0 || io.send(data, length) == ZU_NET_OK;
}

// The pending packet (when there is one) followed by record in the same
// packet; a record too long for one packet's length field continues in
// packets of its own.
bool sendWithPending(ZuPreLoginState& state, ZuPreLoginIo& io, const unsigned char* record, uint32_t length) {
  uint32_t held = state.pendingLength;
  uint32_t first = length;
  // first is the part of the record that fits in the packet begun by the held bytes, which include
  // their header. With 100 bytes held and a 70000-byte record, first is 65435 and the remaining
  // 4565 go in one more packet. With nothing held, first is at most 65527.
  if (held + first > kLargestPacket) first = kLargestPacket - (held > 0 ? held : kPreLoginHeader);
  bool sent;
  if (held > 0) {
    // The held packet's length already counts the record bytes that follow it on the wire; they
    // are never copied into the buffer.
    setLength(state.pending, held + first);
    sent = sendAll(io, state.pending, held);
  } else {
    unsigned char header[kPreLoginHeader];
    putHeader(header, kPreLoginHeader + first);
    sent = sendAll(io, header, kPreLoginHeader);
  }
  // The pending packet is dropped before the sends are checked, so a failure leaves nothing held.
  state.pendingLength = 0;
  state.cipherChangePending = 0;
  if (!sent || !sendAll(io, record, first)) return false;
  record += first;
  length -= first;
  while (length > 0) {
    // Each later packet carries at most 65527 bytes after its own header.
    uint32_t piece = length < kLargestPacket - kPreLoginHeader ? length : kLargestPacket - kPreLoginHeader;
    unsigned char header[kPreLoginHeader];
    putHeader(header, kPreLoginHeader + piece);
    if (!sendAll(io, header, kPreLoginHeader) || !sendAll(io, record, piece)) return false;
    record += piece;
    length -= piece;
  }
  return true;
}

}  // namespace

int32_t zuPreLoginBodyLength(const unsigned char* header) {
  // Only the type and length bytes are checked.
  if (header[0] != kPreLoginType && header[0] != kPreLoginReplyType) return -1;
  uint32_t packet = (static_cast<uint32_t>(header[2]) << 8) | header[3];
  if (packet < kPreLoginHeader) return -1;
  return static_cast<int32_t>(packet - kPreLoginHeader);
}

int zuPreLoginFlush(ZuPreLoginState& state, ZuPreLoginIo& io) {
  // Plain framing never holds anything.
  if (state.framingMode != ZuPreLoginState::WRAPPED || state.pendingLength == 0) return 0;
  bool sent = sendAll(io, state.pending, state.pendingLength);
  state.pendingLength = 0;
  state.cipherChangePending = 0;
  return sent ? 0 : 1;
}

void zuPreLoginClear(ZuPreLoginState& state) {
  state.pendingLength = 0;
  state.cipherChangePending = 0;
  state.incomingLeft = 0;
}

int32_t zuPreLoginWrite(ZuPreLoginState& state, ZuPreLoginIo& io, const unsigned char* record,
                        uint32_t length) {
  // The count is returned as int32_t, so a longer record is refused.
  if (length > static_cast<uint32_t>(INT32_MAX)) return -1;
  if (state.framingMode != ZuPreLoginState::WRAPPED) {
    return sendAll(io, record, length) ? static_cast<int32_t>(length) : -1;
  }
  if (length == 0) return 0;
  // Alerts, handshakes and application data end the packet and go out at once behind whatever is
  // held. Other records, such as a cipher change, wait in the pending packet for what follows or
  // for a flush.
  if (!endsPacket(record[0])) {
    if (state.pending == nullptr) {
      // The buffer is made once, on first need, at ZU_PRELOGIN_PACKET bytes, and then reused;
      // zuPreLoginClear keeps it.
      state.pending = static_cast<unsigned char*>(ramAllocC(ZU_PRELOGIN_PACKET));
      if (state.pending == nullptr) return -1;
      state.pendingLength = 0;
    }
    // A record that would overrun the pending packet: what is held leaves
    // first, as a packet of its own.
    if (state.pendingLength > 0 && state.pendingLength + length > ZU_PRELOGIN_PACKET) {
      bool sent = sendAll(io, state.pending, state.pendingLength);
      state.pendingLength = 0;
      state.cipherChangePending = 0;
      if (!sent) return -1;
    }
    // After the send above, held bytes plus record always fit, so this test only turns away
    // records too big even for an empty packet.
    if (kPreLoginHeader + length <= ZU_PRELOGIN_PACKET) {
      if (state.pendingLength == 0) {
        putHeader(state.pending, kPreLoginHeader);
        state.pendingLength = kPreLoginHeader;
      }
      memcpy(state.pending + state.pendingLength, record, length);
      state.pendingLength += length;
      setLength(state.pending, state.pendingLength);
      if (record[0] == kCipherChangeRecord) state.cipherChangePending = 1;
      return static_cast<int32_t>(length);
    }
    // Larger than a pending packet can hold: sent at once.
  }
  return sendWithPending(state, io, record, length) ? static_cast<int32_t>(length) : -1;
}

int32_t zuPreLoginRead(ZuPreLoginState& state, ZuPreLoginIo& io, unsigned char* buffer, uint32_t length,
                       unsigned char* badHeader) {
  // Clamped so the count fits the int32_t result.
  if (length > static_cast<uint32_t>(INT32_MAX)) length = static_cast<uint32_t>(INT32_MAX);
  uint32_t got = 0;
  if (state.framingMode != ZuPreLoginState::WRAPPED) {
    ZuNetStatus status = io.receive(buffer, length, &got);
    if (status != ZU_NET_OK) return status;
    return static_cast<int32_t>(got);
  }
  if (length == 0) return 0;
  // A packet of nothing but its header carries no bytes: on to the next.
  while (state.incomingLeft == 0) {
    unsigned char header[kPreLoginHeader];
    uint32_t have = 0;
    // The 8-byte header may arrive in pieces. A receive of zero bytes is taken as a lost
    // connection.
    while (have < kPreLoginHeader) {
      ZuNetStatus status = io.receive(header + have, kPreLoginHeader - have, &got);
      if (status != ZU_NET_OK) return status;
      if (got == 0) return ZU_NET_LOST;
      have += got;
    }
    int32_t body = zuPreLoginBodyLength(header);
    if (body < 0) {
      if (badHeader != nullptr) memcpy(badHeader, header, kPreLoginHeader);
      return kPreLoginMalformed;
    }
    state.incomingLeft = static_cast<uint32_t>(body);
  }
  // Reads never run past the current body, so the next header is not taken as data: asked for 1000
  // with 300 left, only 300 are requested.
  uint32_t ask = length < state.incomingLeft ? length : state.incomingLeft;
  ZuNetStatus status = io.receive(buffer, ask, &got);
  if (status != ZU_NET_OK) return status;
  if (got == 0) return ZU_NET_LOST;
  state.incomingLeft -= got;
  return static_cast<int32_t>(got);
}
