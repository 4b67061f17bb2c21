// The network log: its file, its headings and its dump, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "net/loopback.h"
#include "support/test_support.h"
#include "zu/net/tcpip.h"
#include "zu/trace/tracing.h"

namespace {

// Collects every byte the pipe logs and counts flushes, so tests can compare the exact log text
// without a file.
class CaptureTracer : public ZuTracing {
 public:
  // Opening and closing do nothing and report 0.
  int open(const char*) override { return 0; }
  int write(const char* data, uint32_t length) override {
    text.append(data, length);
    return 0;
  }
  int close() override { return 0; }
  int flush() override {
    ++flushes;
    return 0;
  }
  std::string text;
  int flushes = 0;
};

// The heading printed before each dump: column names padded with tabs.
const std::string kHeading = "HEX\t\t\t\t\t\t\tASCII\t\t\t\t\tEBCDIC\n";

std::string blanks(size_t n) { return std::string(n, ' '); }

// The eight bytes sent in the exchange and their dump.
const std::string kSent("Hi!\x00\xC1\x81\xF0\x5B", 8);
// Each dump row has a hex column of 48 characters (16 bytes at 3 each), then text columns of 32
// (16 at 2 each), tab-separated; here 8 bytes fill 24 hex characters plus 24 blanks and 16 text
// characters plus 16 blanks, with bytes not shown as themselves printed as ".", and a blank line
// closes the entry.
const std::string kSentLog = "Sending 8 bytes\n" + kHeading + "48 69 21 00 C1 81 F0 5B " +
                             blanks(24) + "\t" + "H i ! . . . . [ " + blanks(16) + "\t" +
                             ". . . . A a 0 $ " + blanks(16) + "\n" + "\n";

const std::string kReceived = "ABCDEFGHIJKLMNOPQRST";
// Twenty bytes make one full row of 16 and a row of 4 (12 hex characters plus 36 blanks, 8 text
// characters plus 24); "requested 64" is the read buffer size from exchange.
const std::string kReceivedLog = "Reading 20 bytes (requested 64)\n" + kHeading +
                                 "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 \t"
                                 "A B C D E F G H I J K L M N O P \t"
                                 ". . . . . . . . . . . < ( + | & \n" +
                                 "51 52 53 54 " + blanks(36) + "\t" + "Q R S T " + blanks(24) +
                                 "\t" + ". . . . " + blanks(24) + "\n" + "\n";

// Sends kSent, receives kReceived with 64 bytes asked; 0 when all went.
int exchange(ZuTCPIP& pipe, int server) {
  // Each step has its own return code, so a failing test shows which step broke.
  if (pipe.writePipe(kSent.data(), static_cast<uint32_t>(kSent.size()), 0) != ZU_NET_OK) return 1;
  if (nettest::readBytes(server, kSent.size()) != kSent) return 2;
  if (!nettest::sendBytes(server, kReceived)) return 3;
  // A 5000 ms peek limit lets the peek wait for the 20 bytes rather than report no data.
  pipe.peekTimeout = 5000;
  if (pipe.peekPipe() != ZU_NET_OK) return 4;
  char buffer[64];
  uint32_t received = 0;
  if (pipe.readPipe(buffer, sizeof buffer, &received, 0) != ZU_NET_OK) return 5;
  return received == kReceived.size() ? 0 : 6;
}

// 0.out exists and 1.out is a link to a missing target, so logging must pass over both and open
// 2.out with mode 0600 without creating the target.
TEST(NetLog, ExchangeGoesByteExactToTheNextFreeNumberedFile) {
  zutest::ScratchDir dir;
  EXPECT_EQ(
      0, zutest::inChild([&] {
        // Run in a child so that chdir does not move the test runner.
        CHILD_CHECK(chdir(dir.path().c_str()) == 0);
        dir.write("0.out", "someone else's");
        // A link in the way is passed over, not followed.
        CHILD_CHECK(symlink(dir.file("target").c_str(), dir.file("1.out").c_str()) == 0);
        nettest::Listener listener;
        ZuTCPIP pipe;
        CHILD_CHECK(pipe.openPipe(listener.port(), nullptr, "127.0.0.1", nullptr) == ZU_NET_OK);
        int server = listener.accept();
        CHILD_CHECK(server >= 0);
        // Logging is switched on after the connect, so the file holds only the exchange and none
        // of the connect's buffer-size lines.
        CHILD_CHECK(pipe.setLogging(1) == 0);
        CHILD_CHECK(pipe.isLogging() != 0);
        CHILD_CHECK(pipe.logFile > 2);
        struct stat status;
        CHILD_CHECK(stat(dir.file("2.out").c_str(), &status) == 0);
        CHILD_CHECK((status.st_mode & 0777) == 0600);
        CHILD_CHECK(access(dir.file("target").c_str(), F_OK) != 0);
        CHILD_CHECK(exchange(pipe, server) == 0);
        int file = pipe.logFile;
        // Turning logging off closes the file and puts logFile back to 0.
        CHILD_CHECK(pipe.setLogging(0) == 0);
        CHILD_CHECK(pipe.logFile == 0);
        CHILD_CHECK(!nettest::isOpen(file));
        // The file's contents must match the expected text byte for byte, and the existing 0.out
        // must be unchanged.
        CHILD_CHECK_STR(kSentLog + kReceivedLog, zutest::readFile(dir.file("2.out")));
        CHILD_CHECK_STR("someone else's", zutest::readFile(dir.file("0.out")));
        close(server);
        return 0;
      }));
}

// With a tracer set before logging starts no file opens; the tracer gets the same text, flushed
// once for each of the two logged transfers.
TEST(NetLog, TracerTakesTheSameText) {
  zutest::ScratchDir dir;
  EXPECT_EQ(
      0, zutest::inChild([&] {
        CHILD_CHECK(chdir(dir.path().c_str()) == 0);
        nettest::Listener listener;
        ZuTCPIP pipe;
        CHILD_CHECK(pipe.openPipe(listener.port(), nullptr, "127.0.0.1", nullptr) == ZU_NET_OK);
        int server = listener.accept();
        CaptureTracer tracer;
        pipe.tracer = &tracer;
        CHILD_CHECK(pipe.setLogging(1) == 0);
        CHILD_CHECK(pipe.logFile == 0);
        CHILD_CHECK(access(dir.file("0.out").c_str(), F_OK) != 0);
        CHILD_CHECK(exchange(pipe, server) == 0);
        CHILD_CHECK_STR(kSentLog + kReceivedLog, tracer.text);
        CHILD_CHECK(tracer.flushes == 2);
        close(server);
        return 0;
      }));
}

// A second setLogging on an open file keeps the descriptor; after a tracer is attached, setLogging
// closes the file, and later entries reach only the tracer.
TEST(NetLog, AttachingATracerClosesTheFile) {
  zutest::ScratchDir dir;
  EXPECT_EQ(0, zutest::inChild([&] {
              CHILD_CHECK(chdir(dir.path().c_str()) == 0);
              ZuTCPIP pipe;
              CHILD_CHECK(pipe.setLogging(1) == 0);
              int file = pipe.logFile;
              CHILD_CHECK(file > 2);
              CHILD_CHECK(pipe.setLogging(5) == 0);  // already open: kept
              CHILD_CHECK(pipe.logFile == file);
              CaptureTracer tracer;
              pipe.tracer = &tracer;
              CHILD_CHECK(pipe.setLogging(1) == 0);
              CHILD_CHECK(pipe.logFile == 0 && !nettest::isOpen(file));
              // Logged straight through logDataStream with kind SEND and no extra value.
              pipe.logDataStream("x", 1, ZU_NETLOG_SEND, 0);
              CHILD_CHECK(tracer.text.compare(0, 16, "Sending 1 bytes\n") == 0);
              CHILD_CHECK_STR("", zutest::readFile(dir.file("0.out")));
              return 0;
            }));
}

TEST(NetLog, HeadingsAndDumpShapes) {
  const std::string sixteen = "0123456789ABCDEF";
  const std::string fullLine =
      "30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46 \t"
      "0 1 2 3 4 5 6 7 8 9 A B C D E F \t"
      ". . . . . . . . . . . . . . . . \n";
  // Every dump ends with a blank row, even after a full row or for empty data.
  const std::string blankLine = blanks(48) + "\t" + blanks(32) + "\t" + blanks(32) + "\n";
  struct Case {
    int32_t kind;
    std::string data;
    int32_t extra;
    uint16_t flags;
    uint32_t suppression;
    std::string expected;
  };
  // The length argument gives the first number and extra the second: the RCVBUF case with "abc"
  // prints 3, the desired cases print the length before extra; each suppression bit drops only its
  // own direction's dump, logging flags 3 drop the receive dump, and kind 10 prints nothing.
  const Case cases[] = {
      {ZU_NETLOG_SEND, sixteen, 0, 1, 0,
       "Sending 16 bytes\n" + kHeading + fullLine + blankLine + "\n"},
      {ZU_NETLOG_SEND, "", 0, 1, 0, "Sending 0 bytes\n" + kHeading + blankLine + "\n"},
      {ZU_NETLOG_RECEIVE, sixteen, 99, 1, 0,
       "Reading 16 bytes (requested 99)\n" + kHeading + fullLine + blankLine + "\n"},
      {ZU_NETLOG_SEND, sixteen, 0, 1, ZU_NETLOG_NO_SEND_DUMP, "Sending 16 bytes\n"},
      {ZU_NETLOG_SEND, sixteen, 0, 1, ZU_NETLOG_NO_RECEIVE_DUMP,
       "Sending 16 bytes\n" + kHeading + fullLine + blankLine + "\n"},
      {ZU_NETLOG_RECEIVE, sixteen, 16, 1, ZU_NETLOG_NO_RECEIVE_DUMP,
       "Reading 16 bytes (requested 16)\n"},
      {ZU_NETLOG_RECEIVE, sixteen, 16, 3, 0, "Reading 16 bytes (requested 16)\n"},
      {ZU_NETLOG_RCVBUF_CHANGED, "", 5, 1, 0, "Changed SO_RCVBUF from 0 to 5\n"},
      {ZU_NETLOG_RCVBUF_REFUSED, "", 5, 1, 0, "Failed to change SO_RCVBUF from 0 to 5\n"},
      {ZU_NETLOG_RCVBUF, "abc", 5, 1, 0, "SO_RCVBUF is 3\n"},
      {ZU_NETLOG_SNDBUF_CHANGED, "", -1, 1, 0, "Changed SO_SNDBUF from 0 to -1\n"},
      {ZU_NETLOG_SNDBUF_REFUSED, "", 5, 1, 0, "Failed to change SO_SNDBUF from 0 to 5\n"},
      {ZU_NETLOG_SNDBUF, "", 5, 1, 0, "SO_SNDBUF is 0\n"},
      {ZU_NETLOG_RCVBUF_DESIRED, "", 7, 1, 0, "0 desired, SO_RCVBUF is 7, \n"},
      {ZU_NETLOG_SNDBUF_DESIRED, "", 7, 1, 0, "0 desired. SO_SNDBUF is 7\n"},
      {10, "x", 7, 1, 0, ""},
  };
  // A new tracer and pipe for each case, so no text carries over.
  for (const Case& c : cases) {
    CaptureTracer tracer;
    ZuTCPIP pipe;
    pipe.tracer = &tracer;
    pipe.setLogging(c.flags);
    pipe.dumpSuppression = c.suppression;
    pipe.logDataStream(c.data.data(), static_cast<uint32_t>(c.data.size()), c.kind, c.extra);
    EXPECT_EQ(c.expected, tracer.text) << "kind " << c.kind;
  }
  // Byte 0x7F stands in the ASCII column as itself, 0x1F and 0x80 as ".".
  CaptureTracer tracer;
  ZuTCPIP pipe;
  pipe.tracer = &tracer;
  pipe.setLogging(1);
  pipe.logDataStream("\x1F\x7F\x80", 3, ZU_NETLOG_SEND, 0);
  EXPECT_NE(std::string::npos, tracer.text.find("\t. \x7F . "));
}

TEST(NetLog, BufferSizesLoggedAfterTheConnect) {
  nettest::Listener listener;
  CaptureTracer tracer;
  ZuTCPIP pipe;
  pipe.tracer = &tracer;
  pipe.setLogging(1);
  // Set before the open, so the open asks for that receive buffer and logs desired against actual;
  // the send buffer has no desired size and logs 0.
  pipe.receiveBufferSize = 65536;
  ASSERT_EQ(ZU_NET_OK, pipe.openPipe(listener.port(), nullptr, "127.0.0.1", nullptr));
  // The first int of the connection block is taken as the socket descriptor.
  int fd = static_cast<int*>(pipe.connection)[0];
  int receive = 0;
  int send = 0;
  socklen_t length = sizeof receive;
  getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive, &length);
  getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &send, &length);
  // The system may grant more than asked, so only a lower bound is checked, and the log must show
  // the value the system reports.
  EXPECT_GE(receive, 65536);
  EXPECT_EQ("65536 desired, SO_RCVBUF is " + std::to_string(receive) + ", \n" +
                "0 desired. SO_SNDBUF is " + std::to_string(send) + "\n",
            tracer.text);
  int server = listener.accept();
  close(server);
}

TEST(NetLog, EbcdicColumn) {
  // Every byte is expected to map to "." except those in the runs below.
  std::string expected(256, '.');
  const struct {
    int from;
    const char* text;
  } runs[] = {{0x40, " "},        {0x4C, "<(+|&"},     {0x5A, "!$*);"},     {0x60, "-/"},
              {0x6B, ",%_>?"},    {0x7A, ":#@'=\""},   {0x81, "abcdefghi"}, {0x91, "jklmnopqr"},
              {0xA2, "stuvwxyz"}, {0xB9, "`"},         {0xC1, "ABCDEFGHI"}, {0xD1, "JKLMNOPQR"},
              {0xE2, "STUVWXYZ"}, {0xF0, "0123456789"}};
  // Each run fills consecutive bytes from its start: {0xC1, "ABCDEFGHI"} sets 0xC1 through 0xC9.
  for (const auto& run : runs) {
    for (size_t i = 0; run.text[i] != 0; ++i)
      expected[static_cast<size_t>(run.from) + i] = run.text[i];
  }
  // All 256 byte values are checked, so any byte outside a run must map to ".".
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(expected[static_cast<size_t>(byte)],
              ZuEbcdicToAscii(static_cast<unsigned char>(byte)))
        << "byte " << byte;
  }
}

}  // namespace
