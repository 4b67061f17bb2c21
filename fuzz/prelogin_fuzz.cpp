// The pre-login packet reader over bytes from a server, handed out in
// pieces of a size the input picks, checked against a plain model of the
// framing; and the writer, whose packets must read back as the records
// that went in. The first input byte picks which and the piece size.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "security/prelogin.h"
#include "zu/mds/ram.h"

namespace {

class Bytes final : public ZuPreLoginIo {
 public:
  ZuNetStatus send(const unsigned char* data, uint32_t length) override {
    sent.append(reinterpret_cast<const char*>(data), length);
    return ZU_NET_OK;
  }
  ZuNetStatus receive(unsigned char* buffer, uint32_t size, uint32_t* received) override {
    zufuzz::check(size > 0);
    if (position >= input.size()) return ZU_NET_LOST;
    size_t n = std::min({static_cast<size_t>(size), piece, input.size() - position});
    memcpy(buffer, input.data() + position, n);
    position += n;
    *received = static_cast<uint32_t>(n);
    return ZU_NET_OK;
  }
  std::string sent;
  std::string input;
  size_t position = 0;
  size_t piece = 1;
};

// The bodies of the packets in stream, up to a malformed header (then
// *malformed) or the end.
std::string model(const std::string& stream, bool* malformed) {
  std::string bodies;
  size_t at = 0;
  *malformed = false;
  while (at + 8 <= stream.size()) {
    unsigned char type = static_cast<unsigned char>(stream[at]);
    size_t length = (static_cast<unsigned char>(stream[at + 2]) << 8) | static_cast<unsigned char>(stream[at + 3]);
    if ((type != 0x12 && type != 0x04) || length < 8) {
      *malformed = true;
      return bodies;
    }
    size_t body = std::min(length - 8, stream.size() - at - 8);
    bodies.append(stream, at + 8, body);
    at += 8 + body;
  }
  return bodies;
}

std::string readAll(ZuPreLoginState& state, Bytes& io, uint32_t ask, int32_t* last) {
  std::string out;
  unsigned char buffer[512];
  for (;;) {
    int32_t got = zuPreLoginRead(state, io, buffer, ask, nullptr);
    *last = got;
    if (got <= 0) return out;
    zufuzz::check(static_cast<uint32_t>(got) <= ask);
    out.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(got));
  }
}

void reader(const std::string& stream, size_t piece, uint32_t ask) {
  ZuPreLoginState state;
  state.framingMode = ZuPreLoginState::WRAPPED;
  Bytes io;
  io.input = stream;
  io.piece = piece;
  int32_t last = 0;
  std::string got = readAll(state, io, ask, &last);
  bool malformed = false;
  std::string expected = model(stream, &malformed);
  zufuzz::check(got == expected);
  zufuzz::check(last == (malformed ? kPreLoginMalformed : ZU_NET_LOST));
}

// Records of the lengths the input gives (two bytes each), with the type
// byte the input gives, written, flushed, and read back.
void writer(const std::string& script) {
  ZuPreLoginState state;
  state.framingMode = ZuPreLoginState::WRAPPED;
  Bytes io;
  std::string records;
  for (size_t at = 0; at + 3 <= script.size(); at += 3) {
    size_t length = ((static_cast<unsigned char>(script[at]) << 8) | static_cast<unsigned char>(script[at + 1])) % 20000 + 1;
    std::string record(length, static_cast<char>(at));
    record[0] = script[at + 2];
    int32_t written = zuPreLoginWrite(state, io, reinterpret_cast<const unsigned char*>(record.data()),
                                      static_cast<uint32_t>(record.size()));
    zufuzz::check(written == static_cast<int32_t>(record.size()));
    zufuzz::check(state.pendingLength <= ZU_PRELOGIN_PACKET);
    records += record;
  }
  zufuzz::check(zuPreLoginFlush(state, io) == 0);
  zufuzz::check(state.pendingLength == 0);
  bool malformed = false;
  zufuzz::check(model(io.sent, &malformed) == records && !malformed);
  ramFreeC(state.pending);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 2 || size > 65536) return 0;
  std::string rest(reinterpret_cast<const char*>(input) + 2, size - 2);
  if ((input[0] & 1) == 0) {
    reader(rest, (input[0] >> 1) + 1, static_cast<uint32_t>(input[1]) * 2 + 1);
  } else {
    writer(rest);
  }
  return 0;
}
