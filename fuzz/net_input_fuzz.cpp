// What a connection takes from outside: a host text (with "%" and a scope)
// handed to ConnectionOpen over a resolver that only records what it was
// asked, and received bytes dumped into the network log. The first input
// byte picks which; the rest is the text or the bytes.
#include <netdb.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "zu/net/connection.h"
#include "zu/net/tcpip.h"
#include "zu/trace/tracing.h"

namespace {

std::string askedFor;
int asked = 0;

int recordingResolver(const char* node, const char*, const struct addrinfo*,
                      struct addrinfo** result) {
  askedFor = node;
  ++asked;
  *result = nullptr;
  return EAI_NONAME;
}
void freeNothing(struct addrinfo*) {}
const char* message(int) { return "refused"; }

class Capture : public ZuTracing {
 public:
  int open(const char*) override { return 0; }
  int write(const char* data, uint32_t length) override {
    text.append(data, length);
    return 0;
  }
  int close() override { return 0; }
  std::string text;
};

void hostText(const std::string& host) {
  std::vector<char> block(static_cast<size_t>(ConnectionObjectSize()), 0);
  ZuSocketAPI table = {recordingResolver, freeNothing, message, nullptr, nullptr, nullptr, 1, 0};
  askedFor.clear();
  asked = 0;
  int32_t error = -1;
  zufuzz::check(ConnectionOpen(block.data(), host.c_str(), 1, &error, &table, 0) == 0);
  const char* text = nullptr;
  ConnectionError(block.data(), nullptr, &text, nullptr);
  zufuzz::check(text != nullptr && std::memchr(text, 0, 524) != nullptr);
  size_t percent = host.find('%');
  bool split = percent != std::string::npos;
  if (host.size() >= 1024 || (split && (percent == 0 || percent + 1 == host.size()))) {
    zufuzz::check(asked == 0 && error == 11);
    return;
  }
  zufuzz::check(error == 0 && asked >= 1);
  // The whole text first when scoped; the host part alone otherwise.
  if (!split) zufuzz::check(askedFor == host);
  if (split) zufuzz::check(askedFor == host.substr(0, percent) && asked == 2);
}

void dump(const std::string& bytes) {
  Capture capture;
  ZuTCPIP pipe;
  pipe.tracer = &capture;
  pipe.setLogging(1);
  pipe.logDataStream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZU_NETLOG_RECEIVE, 0);
  std::string heading = "Reading " + std::to_string(bytes.size()) + " bytes (requested 0)\n";
  size_t lines = bytes.size() / 16 + 1;
  constexpr size_t kLine = 115;
  zufuzz::check(capture.text.size() == heading.size() + 27 + lines * kLine + 1);
  zufuzz::check(capture.text.compare(0, heading.size(), heading) == 0);
  // Each byte's two hex digits stand where its column puts them.
  static const char kHex[] = "0123456789ABCDEF";
  const char* first = capture.text.data() + heading.size() + 27;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char* at = first + (i / 16) * kLine + (i % 16) * 3;
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    zufuzz::check(at[0] == kHex[b >> 4] && at[1] == kHex[b & 15]);
    zufuzz::check(first[(i / 16) * kLine + 49 + (i % 16) * 2] ==
                  ((b >= 0x20 && b <= 0x7F) ? static_cast<char>(b) : '.'));
  }
  for (size_t line = 0; line < lines; ++line)
    zufuzz::check(first[line * kLine + kLine - 1] == '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size == 0 || size > 8192) return 0;
  std::string rest(reinterpret_cast<const char*>(input) + 1, size - 1);
  if ((input[0] & 1) == 0) {
    std::string host(rest.c_str());  // up to the first NUL, as a C caller passes it
    hostText(host);
  } else {
    dump(rest);
  }
  return 0;
}
