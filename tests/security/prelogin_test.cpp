// Pre-login framing of TLS records, byte for byte, over a scripted pipe.
#include "security/prelogin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zu/mds/ram.h"

namespace {

using Bytes = std::string;

// Sends land in `sent`; receives hand out `input` in pieces of at most
// `piece` bytes.
class ScriptedIo final : public ZuPreLoginIo {
 public:
  ZuNetStatus send(const unsigned char* data, uint32_t length) override {
    if (failSends) return ZU_NET_ERROR;
    sent.append(reinterpret_cast<const char*>(data), length);
    ++sends;
    return ZU_NET_OK;
  }
  ZuNetStatus receive(unsigned char* buffer, uint32_t size, uint32_t* received) override {
    if (position >= input.size()) return ZU_NET_LOST;
    uint32_t n = static_cast<uint32_t>(std::min<size_t>({size, piece, input.size() - position}));
    memcpy(buffer, input.data() + position, n);
    position += n;
    *received = n;
    return ZU_NET_OK;
  }
  Bytes sent;
  int sends = 0;
  bool failSends = false;
  Bytes input;
  size_t position = 0;
  size_t piece = 1 << 20;
};

struct Framing {
  ZuPreLoginState state;
  Framing() { state.framingMode = ZuPreLoginState::WRAPPED; }
  ~Framing() { ramFreeC(state.pending); }
};

Bytes header(unsigned char type, uint32_t packetLength) {
  Bytes h(8, '\0');
  h[0] = static_cast<char>(type);
  h[1] = 1;
  h[2] = static_cast<char>(packetLength >> 8);
  h[3] = static_cast<char>(packetLength & 0xFF);
  return h;
}

Bytes record(unsigned char type, size_t length) {
  Bytes r(length, static_cast<char>(0x5A));
  r[0] = static_cast<char>(type);
  return r;
}

int32_t write(Framing& f, ScriptedIo& io, const Bytes& r) {
  return zuPreLoginWrite(f.state, io, reinterpret_cast<const unsigned char*>(r.data()),
                         static_cast<uint32_t>(r.size()));
}

TEST(PreLoginWrite, AHandshakeRecordLeavesAsOnePacket) {
  Framing f;
  ScriptedIo io;
  Bytes hello = record(22, 300);
  EXPECT_EQ(300, write(f, io, hello));
  EXPECT_EQ(header(0x12, 308) + hello, io.sent);
  EXPECT_EQ(0u, f.state.pendingLength);
}

// A record switching ciphers waits for the finished record that follows
// and leaves in the same packet.
TEST(PreLoginWrite, CipherChangeAndFinishedShareAPacket) {
  Framing f;
  ScriptedIo io;
  Bytes change = record(20, 6);
  Bytes finished = record(22, 45);
  EXPECT_EQ(6, write(f, io, change));
  EXPECT_EQ("", io.sent);
  EXPECT_EQ(1, f.state.cipherChangePending);
  EXPECT_EQ(45, write(f, io, finished));
  EXPECT_EQ(header(0x12, 8 + 6 + 45) + change + finished, io.sent);
  EXPECT_EQ(0, f.state.cipherChangePending);
}

// Several records handed over in one write, as OpenSSL does with the record
// switching ciphers and the finished record: held until the flush.
TEST(PreLoginWrite, RecordsHeldBackLeaveOnFlush) {
  Framing f;
  ScriptedIo io;
  Bytes both = record(20, 6) + record(23, 53);
  EXPECT_EQ(59, write(f, io, both));
  EXPECT_EQ("", io.sent);
  EXPECT_EQ(0, zuPreLoginFlush(f.state, io));
  EXPECT_EQ(header(0x12, 67) + both, io.sent);
  EXPECT_EQ(0u, f.state.pendingLength);
  EXPECT_EQ(0, zuPreLoginFlush(f.state, io));  // nothing held: nothing sent
  EXPECT_EQ(1, io.sends);
  io.failSends = true;
  EXPECT_EQ(6, write(f, io, record(20, 6)));
  EXPECT_EQ(1, zuPreLoginFlush(f.state, io));
}

// Records that would overrun the 8,192-byte pending packet: what is held
// leaves first, as a whole packet of its own.
TEST(PreLoginWrite, AppendsThatWouldOverrunSendThePendingPacketFirst) {
  Framing f;
  ScriptedIo io;
  Bytes first = record(24, 5000);
  Bytes second = record(24, 5000);
  EXPECT_EQ(5000, write(f, io, first));
  EXPECT_EQ(5000, write(f, io, second));
  EXPECT_EQ(header(0x12, 5008) + first, io.sent);
  EXPECT_EQ(5008u, f.state.pendingLength);
  Bytes alert = record(21, 2);
  EXPECT_EQ(2, write(f, io, alert));
  EXPECT_EQ(header(0x12, 5008) + first + header(0x12, 5010) + second + alert, io.sent);
  // One too large for any pending packet leaves at once, with its header.
  Framing g;
  ScriptedIo io2;
  Bytes huge = record(24, 9000);
  EXPECT_EQ(9000, write(g, io2, huge));
  EXPECT_EQ(header(0x12, 9008) + huge, io2.sent);
}

TEST(PreLoginWrite, PlainModesAndFailures) {
  for (int32_t mode : {ZuPreLoginState::PLAIN, ZuPreLoginState::UNWRAPPED}) {
    Framing f;
    f.state.framingMode = mode;
    ScriptedIo io;
    Bytes data = record(23, 100);
    EXPECT_EQ(100, write(f, io, data));
    EXPECT_EQ(data, io.sent);
  }
  Framing f;
  ScriptedIo io;
  io.failSends = true;
  EXPECT_EQ(-1, write(f, io, record(22, 10)));
  EXPECT_EQ(6, write(f, io, record(20, 6)));  // held, nothing sent yet
  EXPECT_EQ(-1, write(f, io, record(22, 10)));
  EXPECT_EQ(0u, f.state.pendingLength);
}

Bytes readAll(Framing& f, ScriptedIo& io, uint32_t ask, int32_t* last) {
  Bytes out;
  unsigned char buffer[4096];
  for (;;) {
    int32_t got = zuPreLoginRead(f.state, io, buffer, ask, nullptr);
    *last = got;
    if (got <= 0) return out;
    out.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(got));
  }
}

// Headers are stripped wherever the reads fall; replies come as type 0x04.
TEST(PreLoginRead, StripsHeadersOfBothTypesAcrossPieces) {
  Bytes a = record(22, 700);
  Bytes b = record(22, 90);
  for (size_t piece : {size_t{1}, size_t{3}, size_t{8}, size_t{1000}}) {
    SCOPED_TRACE(piece);
    Framing f;
    ScriptedIo io;
    io.input = header(0x04, 708) + a + header(0x12, 8) + header(0x04, 98) + b;
    io.piece = piece;
    int32_t last = 0;
    EXPECT_EQ(a + b, readAll(f, io, 512, &last));
    EXPECT_EQ(ZU_NET_LOST, last);  // the script ran out
  }
}

TEST(PreLoginRead, ReadsStopAtThePacketEnd) {
  Framing f;
  ScriptedIo io;
  io.input = header(0x04, 18) + Bytes(10, 'a') + header(0x04, 13) + Bytes(5, 'b');
  unsigned char buffer[64];
  EXPECT_EQ(10, zuPreLoginRead(f.state, io, buffer, 64, nullptr));
  EXPECT_EQ(5, zuPreLoginRead(f.state, io, buffer, 64, nullptr));
  EXPECT_EQ(0u, f.state.incomingLeft);
}

TEST(PreLoginRead, MalformedHeadersFail) {
  struct Case {
    unsigned char type;
    uint32_t length;
  };
  for (Case c : {Case{0x13, 20}, Case{0x17, 20}, Case{0x00, 20}, Case{0x04, 7}, Case{0x12, 0}}) {
    SCOPED_TRACE(c.length);
    Framing f;
    ScriptedIo io;
    io.input = header(c.type, c.length) + Bytes(20, 'x');
    unsigned char buffer[64];
    unsigned char bad[8] = {};
    EXPECT_EQ(kPreLoginMalformed, zuPreLoginRead(f.state, io, buffer, 64, bad));
    EXPECT_EQ(c.type, bad[0]);
  }
  EXPECT_EQ(-1, zuPreLoginBodyLength(reinterpret_cast<const unsigned char*>(header(0x12, 7).data())));
  EXPECT_EQ(0, zuPreLoginBodyLength(reinterpret_cast<const unsigned char*>(header(0x12, 8).data())));
  EXPECT_EQ(65527, zuPreLoginBodyLength(reinterpret_cast<const unsigned char*>(header(0x04, 65535).data())));
}

TEST(PreLoginRead, PlainModesPassBytesThrough) {
  Framing f;
  f.state.framingMode = ZuPreLoginState::UNWRAPPED;
  ScriptedIo io;
  io.input = header(0x12, 20) + "rest";
  int32_t last = 0;
  EXPECT_EQ(io.input, readAll(f, io, 5, &last));
}

}  // namespace
