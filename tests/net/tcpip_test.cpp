// The TCP/IP pipe against loopback peers: opening, statuses, time limits,
// lost connections and the errors each case adds.
#include "zu/net/tcpip.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/connection_block.h"
#include "net/loopback.h"
#include "support/test_support.h"

namespace {

using nettest::Listener;

// Reads the block's socket, or -1 when the pipe holds no connection.
int socketOf(const ZuTCPIP& pipe) {
  return pipe.connection != nullptr ? static_cast<ConnectionBlock*>(pipe.connection)->socket : -1;
}

// Returns the five-character state of the last recorded error, or an empty string when the list is
// empty.
std::string stateOf(ZuErrorList& list) {
  ZuError* last = list.getLastError();
  if (last == nullptr) return "";
  char16_t state[6];
  last->getEffectiveState(state);
  // Only the first five units are kept, each narrowed to a char.
  return std::string(state, state + 5);
}

// A pipe connected to a loopback listener, with the server's end.
struct Connected {
  Listener listener;
  ZuTCPIP pipe;
  int server = -1;
  // server stays -1 when the open or the accept fails, so tests check it before going on.
  Connected() {
    if (pipe.openPipe(listener.port(), nullptr, "127.0.0.1", nullptr) == ZU_NET_OK) {
      server = listener.accept();
    }
  }
  ~Connected() {
    if (server >= 0) close(server);
  }
};

TEST(TcpPipe, OpensAndRecordsTheConnection) {
  Listener listener;
  ASSERT_TRUE(listener.ok());
  zutest::ErrorListScope errors;
  ZuTCPIP pipe;
  EXPECT_EQ(ZU_PROTOCOL_TCPIP, pipe.protocolType);
  // The family reads 65535 before any connection and AF_INET once connected.
  EXPECT_EQ(65535, pipe.getSocketFamily());
  // Leading blanks and tabs before the host are skipped.
  ASSERT_EQ(ZU_NET_OK, pipe.openPipe(listener.port(), nullptr, " \t127.0.0.1", nullptr));
  EXPECT_EQ(1, pipe.connected);
  EXPECT_EQ(0, memcmp(pipe.portTag, "PORT", 4));
  EXPECT_EQ(AF_INET, pipe.getSocketFamily());
  sockaddr_in local{};
  socklen_t length = sizeof local;
  ASSERT_EQ(0, getsockname(socketOf(pipe), reinterpret_cast<sockaddr*>(&local), &length));
  EXPECT_EQ(ntohs(local.sin_port), pipe.localPort);
  // The default linger mode resets the connection on close.
  linger value{};
  length = sizeof value;
  ASSERT_EQ(0, getsockopt(socketOf(pipe), SOL_SOCKET, SO_LINGER, &value, &length));
  EXPECT_EQ(1, value.l_onoff);
  EXPECT_EQ(0, value.l_linger);
  char text[64] = "x";
  // On an IPv4 connection the IPv6 text query returns 1 and leaves an empty string.
  EXPECT_EQ(1, pipe.getLocalTextIPv6Address(text, sizeof text));
  EXPECT_STREQ("", text);
  EXPECT_EQ(0, errors.list().getErrorCount());

  int fd = socketOf(pipe);
  // Closing releases the descriptor and clears both connection and connected.
  EXPECT_EQ(ZU_NET_OK, pipe.closePipe());
  EXPECT_FALSE(nettest::isOpen(fd));
  EXPECT_EQ(nullptr, pipe.connection);
  EXPECT_EQ(0, pipe.connected);
  // A closed pipe opens again.
  ASSERT_EQ(ZU_NET_OK, pipe.openPipe(listener.port(), u"127.0.0.1", nullptr, nullptr));
  EXPECT_EQ(1, pipe.connected);
}

TEST(TcpPipe, WideHostAndPortText) {
  Listener listener;
  nettest::RefusedPort refused;
  std::u16string port;
  for (char c : std::to_string(listener.port())) port += static_cast<char16_t>(c);
  struct Case {
    int32_t numeric;
    std::u16string text;
    ZuNetStatus expected;
    uint16_t error;
  };
  // The first case passes the refused port as the number, so success proves the port in the text
  // took its place.
  const Case cases[] = {
      {refused.port(), port + u"@server", ZU_NET_OK, 0},  // the text's number wins
      {listener.port(), u"server", ZU_NET_OK, 0},         // no "@": the number stands
      {listener.port(), u"15x1@server", ZU_NET_ERROR, 7508},
      {listener.port(), u"@server", ZU_NET_ERROR, 7508},
      {listener.port(), u"99999@server", ZU_NET_ERROR, 7508},
      {0, u"", ZU_NET_ERROR, 7508},
  };
  for (const Case& c : cases) {
    zutest::ErrorListScope errors;
    ZuTCPIP pipe;
    // The narrow host is empty here, so the connection can only come from the wide host, whose
    // leading blanks are skipped.
    EXPECT_EQ(c.expected, pipe.openPipe(c.numeric, u"  127.0.0.1", "", c.text.c_str()));
    EXPECT_EQ(c.error, errors.lastNumber());
    if (c.error != 0) {
      EXPECT_EQ("08001", stateOf(errors.list()));
    }
    // Failures wait 0 ms, so an unexpected connection shows at once without slowing the test.
    int server = listener.accept(c.expected == ZU_NET_OK ? 5000 : 0);
    EXPECT_EQ(c.expected == ZU_NET_OK, server >= 0);
    if (server >= 0) close(server);
  }
}

TEST(TcpPipe, ConnectFailures) {
  nettest::RefusedPort refused;
  struct Case {
    const char* host;
    const char16_t* wide;
    int32_t port;
    ZuNetStatus expected;
    uint16_t error;
    const char* state;
  };
  // A refused port and a host of blanks only both fail with 7505; a null or empty host, or port 0,
  // fail with 7508; all leave state 08001.
  const Case cases[] = {
      {"127.0.0.1", nullptr, refused.port(), ZU_NET_ERROR, 7505, "08001"},
      {" \t ", nullptr, refused.port(), ZU_NET_ERROR, 7505, "08001"},  // blanks only
      {nullptr, nullptr, refused.port(), ZU_NET_ERROR, 7508, "08001"},
      {"", u"", refused.port(), ZU_NET_ERROR, 7508, "08001"},
      {"127.0.0.1", nullptr, 0, ZU_NET_ERROR, 7508, "08001"},
  };
  for (const Case& c : cases) {
    zutest::ErrorListScope errors;
    ZuTCPIP pipe;
    EXPECT_EQ(c.expected, pipe.openPipe(c.port, c.wide, c.host, nullptr));
    EXPECT_EQ(c.error, errors.lastNumber());
    EXPECT_EQ(c.state, stateOf(errors.list()));
    EXPECT_EQ(0, pipe.connected);
    // With reporting off the same failure leaves the list alone.
    zutest::ErrorListScope quiet;
    // With reporting off the same failure adds nothing to the new list.
    pipe.reportErrors = 0;
    EXPECT_EQ(c.expected, pipe.openPipe(c.port, c.wide, c.host, nullptr));
    EXPECT_EQ(0, quiet.list().getErrorCount());
  }
}

TEST(TcpPipe, ConnectTimeoutAgainstAFullAcceptQueue) {
  nettest::FullListener full;
  ASSERT_TRUE(full.full()) << "the accept queue could not be filled";
  zutest::ErrorListScope errors;
  ZuTCPIP pipe;
  // A non-blocking connect with a 300 ms limit against the full queue returns TIMEOUT, adds 7513
  // with state HYT00, and leaves the pipe unconnected.
  pipe.blockingConnect = 0;
  pipe.timeout = 300;
  int64_t start = nettest::nowMs();
  EXPECT_EQ(ZU_NET_TIMEOUT, pipe.openPipe(full.port(), nullptr, "127.0.0.1", nullptr));
  int64_t took = nettest::nowMs() - start;
  EXPECT_GE(took, 250);
  EXPECT_LT(took, 3000);
  EXPECT_EQ(7513, errors.lastNumber());
  EXPECT_EQ("HYT00", stateOf(errors.list()));
  EXPECT_EQ(0, pipe.connected);
}

TEST(TcpPipe, ReadTimeLimitsAndPeeks) {
  Connected c;
  ASSERT_GE(c.server, 0);
  zutest::ErrorListScope errors;
  char buffer[32];
  // Preset to 99 so that the check shows a timed-out read writes 0.
  uint32_t received = 99;

  // A plain read that finds nothing within 200 ms returns TIMEOUT and leaves timedOut at 0.
  c.pipe.timeout = 200;
  int64_t start = nettest::nowMs();
  EXPECT_EQ(ZU_NET_TIMEOUT, c.pipe.readPipe(buffer, sizeof buffer, &received, 0));
  int64_t took = nettest::nowMs() - start;
  EXPECT_GE(took, 150);
  EXPECT_LT(took, 2000);
  EXPECT_EQ(0u, received);
  EXPECT_EQ(0, c.pipe.timedOut);

  c.pipe.peekTimeout = 50;
  // The last argument 1 makes the read use the 50 ms peek limit: it returns NO_DATA and sets
  // timedOut, and none of these cases records an error or drops the connection.
  EXPECT_EQ(ZU_NET_NO_DATA, c.pipe.readPipe(buffer, sizeof buffer, &received, 1));
  EXPECT_EQ(1, c.pipe.timedOut);
  EXPECT_EQ(ZU_NET_NO_DATA, c.pipe.peekPipe());
  EXPECT_EQ(1, c.pipe.timedOut);  // a peek leaves the flag alone
  EXPECT_EQ(ZU_NET_OK, c.pipe.writePipe("w", 1, 0));
  EXPECT_EQ(0, c.pipe.timedOut);  // a write clears it
  EXPECT_EQ(0, errors.list().getErrorCount());
  EXPECT_EQ(1, c.pipe.connected);

  ASSERT_TRUE(nettest::sendBytes(c.server, "0123456789"));
  c.pipe.peekTimeout = 2000;
  EXPECT_EQ(ZU_NET_OK, c.pipe.peekPipe());
  // maxReadSize 4 caps the read even though the buffer has 32 bytes and 10 are waiting; 0 lifts
  // the cap and the next read takes the remaining 6.
  c.pipe.maxReadSize = 4;
  EXPECT_EQ(ZU_NET_OK, c.pipe.readPipe(buffer, sizeof buffer, &received, 0));
  EXPECT_EQ(4u, received);
  EXPECT_EQ("0123", std::string(buffer, 4));
  c.pipe.maxReadSize = 0;
  EXPECT_EQ(ZU_NET_OK, c.pipe.readPipe(buffer, sizeof buffer, &received, 1));
  EXPECT_EQ("456789", std::string(buffer, received));
}

TEST(TcpPipe, PeerThatClosesLosesTheConnection) {
  Connected c;
  ASSERT_GE(c.server, 0);
  zutest::ErrorListScope errors;
  int fd = socketOf(c.pipe);
  close(c.server);
  c.server = -1;
  char buffer[8];
  uint32_t received = 0;
  // The 5000 ms limit bounds the wait should the peer's close not reach the client.
  c.pipe.timeout = 5000;
  // An orderly close by the peer makes the read return LOST, release the block and its descriptor,
  // and add 7503 with state 08S01.
  EXPECT_EQ(ZU_NET_LOST, c.pipe.readPipe(buffer, sizeof buffer, &received, 0));
  EXPECT_EQ(0, c.pipe.connected);
  EXPECT_EQ(nullptr, c.pipe.connection);
  EXPECT_FALSE(nettest::isOpen(fd));
  EXPECT_EQ(7503, errors.lastNumber());
  EXPECT_EQ("08S01", stateOf(errors.list()));
  // Still lost on the next call, without a connection.
  EXPECT_EQ(ZU_NET_LOST, c.pipe.writePipe("x", 1, 0));
  EXPECT_EQ(ZU_NET_LOST, c.pipe.peekPipe());
  EXPECT_EQ(ZU_NET_OK, c.pipe.closePipe());
}

TEST(TcpPipe, PeerResetReleasesTheDescriptor) {
  // A read that meets the reset releases the socket at once.
  {
    Connected c;
    ASSERT_GE(c.server, 0);
    zutest::ErrorListScope errors;
    int fd = socketOf(c.pipe);
    nettest::closeWithReset(c.server);
    c.server = -1;
    char buffer[8];
    uint32_t received = 0;
    c.pipe.timeout = 5000;
    EXPECT_EQ(ZU_NET_LOST, c.pipe.readPipe(buffer, sizeof buffer, &received, 0));
    EXPECT_EQ(nullptr, c.pipe.connection);
    EXPECT_FALSE(nettest::isOpen(fd));
    EXPECT_EQ(7503, errors.lastNumber());
  }
  // A write that meets it keeps the block; the close that follows
  // releases the socket although the connection is already lost.
  {
    Connected c;
    ASSERT_GE(c.server, 0);
    zutest::ErrorListScope errors;
    int fd = socketOf(c.pipe);
    nettest::closeWithReset(c.server);
    c.server = -1;
    pollfd waiter = {fd, POLLIN, 0};
    // Waits until the reset has reached the client, so the write meets it.
    ASSERT_EQ(1, poll(&waiter, 1, 5000));
    EXPECT_EQ(ZU_NET_LOST, c.pipe.writePipe("data", 4, 0));
    EXPECT_EQ(0, c.pipe.connected);
    EXPECT_NE(nullptr, c.pipe.connection);
    EXPECT_TRUE(nettest::isOpen(fd));
    EXPECT_EQ(7503, errors.lastNumber());
    EXPECT_EQ(ZU_NET_OK, c.pipe.closePipe());
    EXPECT_FALSE(nettest::isOpen(fd));
  }
}

// Sends in pieces of at most 1000 bytes and is interrupted before every
// fifth piece.
int sendCalls = 0;
// Every fifth call fails with EINTR and the rest send at most 1000 bytes: 4194304 bytes need 4195
// real sends and about 1049 interrupted ones, hence more than 4000 calls.
ssize_t choppySend(int fd, const void* data, size_t length, int flags) {
  if (++sendCalls % 5 == 0) {
    errno = EINTR;
    return -1;
  }
  return ::send(fd, data, length < 1000 ? length : 1000, flags);
}

TEST(TcpPipe, LargeWritesArriveWhole) {
  Connected c;
  ASSERT_GE(c.server, 0);
  // 4 << 20 is 4194304 bytes; adding i >> 12 shifts the pattern by one for each 4096-byte stretch,
  // so a dropped or repeated stretch would show.
  std::string data(4 << 20, 0);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + (i >> 12));
  for (bool choppy : {false, true}) {
    std::string got;
    // A separate reader drains the server end while the write runs, so the write is not stalled by
    // full socket buffers; it gives up after 20 s.
    std::thread reader([&] { got = nettest::readBytes(c.server, data.size(), 20000); });
    ZuNetCalls saved = zuNetCalls;
    if (choppy) zuNetCalls.send = choppySend;
    sendCalls = 0;
    ZuNetStatus status = c.pipe.writePipe(data.data(), static_cast<uint32_t>(data.size()), 0);
    // Restored before the checks, so a failure cannot leave choppySend in place.
    zuNetCalls = saved;
    reader.join();
    EXPECT_EQ(ZU_NET_OK, status);
    EXPECT_EQ(data.size(), got.size());
    EXPECT_TRUE(got == data);
    if (choppy) {
      EXPECT_GT(sendCalls, 4000);
    }
  }
}

// Interrupted before every receive that would find data.
int recvCalls = 0;
ssize_t interruptedRecv(int fd, void* buffer, size_t length, int flags) {
  // Odd-numbered calls fail, so the first receive is interrupted and the second gets the data.
  if (++recvCalls % 2 == 1) {
    errno = EINTR;
    return -1;
  }
  return ::recv(fd, buffer, length, flags);
}

TEST(TcpPipe, InterruptedReceiveIsRepeated) {
  Connected c;
  ASSERT_GE(c.server, 0);
  zutest::ErrorListScope errors;
  ASSERT_TRUE(nettest::sendBytes(c.server, "abc"));
  ZuNetCalls saved = zuNetCalls;
  zuNetCalls.recv = interruptedRecv;
  recvCalls = 0;
  char buffer[8];
  uint32_t received = 0;
  c.pipe.timeout = 5000;
  ZuNetStatus status = c.pipe.readPipe(buffer, sizeof buffer, &received, 0);
  zuNetCalls = saved;
  EXPECT_EQ(ZU_NET_OK, status);
  // Exactly two calls: the interrupted receive is repeated once and no error is recorded.
  EXPECT_EQ(2, recvCalls);
  EXPECT_EQ("abc", std::string(buffer, received));
  EXPECT_EQ(0, errors.list().getErrorCount());
}

TEST(TcpPipe, NotOpenedIsLost) {
  zutest::ErrorListScope errors;
  ZuTCPIP pipe;
  char buffer[4];
  uint32_t received = 7;
  // A pipe that was never opened reads as LOST with 7503, while close and reset still return OK.
  EXPECT_EQ(ZU_NET_LOST, pipe.readPipe(buffer, sizeof buffer, &received, 0));
  EXPECT_EQ(7503, errors.lastNumber());
  EXPECT_EQ(ZU_NET_LOST, pipe.writePipe("x", 1, 0));
  EXPECT_EQ(ZU_NET_LOST, pipe.peekPipe());
  EXPECT_EQ(ZU_NET_OK, pipe.closePipe());
  EXPECT_EQ(ZU_NET_OK, pipe.reset());

  zutest::ErrorListScope quiet;
  // With reporting off the same calls still return LOST but add nothing.
  pipe.reportErrors = 0;
  EXPECT_EQ(ZU_NET_LOST, pipe.readPipe(buffer, sizeof buffer, &received, 0));
  EXPECT_EQ(ZU_NET_LOST, pipe.writePipe("x", 1, 0));
  EXPECT_EQ(ZU_NET_LOST, pipe.peekPipe());
  EXPECT_EQ(0, quiet.list().getErrorCount());
}

TEST(TcpPipe, WithoutATimeoutAReadWaitsForTheData) {
  Connected c;
  ASSERT_GE(c.server, 0);
  // The peer sends only after 300 ms; no timeout is set, so the read must wait for it, hence at
  // least 250 ms.
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Should the send fail, the shutdown still ends the read.
    if (!nettest::sendBytes(c.server, "late")) shutdown(c.server, SHUT_RDWR);
  });
  char buffer[8];
  uint32_t received = 0;
  int64_t start = nettest::nowMs();
  ZuNetStatus status = c.pipe.readPipe(buffer, sizeof buffer, &received, 0);
  int64_t took = nettest::nowMs() - start;
  late.join();
  EXPECT_EQ(ZU_NET_OK, status);
  EXPECT_EQ("late", std::string(buffer, received));
  EXPECT_GE(took, 250);
}

TEST(TcpPipe, NetLibErrors) {
  struct Case {
    ZuNetStatus status;
    uint16_t error;
  };
  // Each failing status maps to its own error number; NO_DATA and OK add nothing, and the 104
  // passed with them does not change the mapping.
  const Case cases[] = {{ZU_NET_ERROR, 7500},   {ZU_NET_TIMEOUT, 7501}, {ZU_NET_LOST, 7503},
                        {ZU_NET_LIBRARY, 7504}, {ZU_NET_NO_DATA, 0},    {ZU_NET_OK, 0}};
  for (const Case& c : cases) {
    zutest::ErrorListScope errors;
    ZuTCPIP pipe;
    pipe.addNetLibError(c.status, 104);
    EXPECT_EQ(c.error, errors.lastNumber());
    if (c.error != 0) {
      EXPECT_EQ("08S01", stateOf(errors.list()));
    }
    pipe.reportErrors = 0;
    // With reporting off the second call adds nothing, so the count stays at what the first call
    // left.
    pipe.addNetLibError(c.status, 104);
    EXPECT_EQ(c.error != 0 ? 1 : 0, errors.list().getErrorCount());
  }
}

TEST(TcpPipe, PeekTwoPipes) {
  Connected a;
  Connected b;
  ASSERT_GE(a.server, 0);
  ASSERT_GE(b.server, 0);
  ZuNetStatus first = ZU_NET_OK;
  ZuNetStatus second = ZU_NET_OK;
  // A 0 wait reports NO_DATA for both idle pipes.
  ZuTCPIP::peekTwoPipes(&a.pipe, &first, &b.pipe, &second, 0);
  EXPECT_EQ(ZU_NET_NO_DATA, first);
  EXPECT_EQ(ZU_NET_NO_DATA, second);
  ASSERT_TRUE(nettest::sendBytes(b.server, "x"));
  ZuTCPIP::peekTwoPipes(&a.pipe, &first, &b.pipe, &second, 5);
  EXPECT_EQ(ZU_NET_NO_DATA, first);
  EXPECT_EQ(ZU_NET_OK, second);
  ZuTCPIP closed;
  // Marked connected but holding no connection, the pipe reports LOST and has connected cleared,
  // while the other result is still filled in.
  closed.connected = 1;
  ZuTCPIP::peekTwoPipes(&closed, &first, &b.pipe, &second, 5);
  EXPECT_EQ(ZU_NET_LOST, first);
  EXPECT_EQ(ZU_NET_NO_DATA, second);
  EXPECT_EQ(0, closed.connected);
}

TEST(TcpPipe, CopiesNeverReleaseWhatTheSourceOwns) {
  Connected c;
  ASSERT_GE(c.server, 0);
  int fd = socketOf(c.pipe);
  c.pipe.peekTimeout = 77;
  {
    // Flag 0 shares the connection: closing the copy clears only the copy's pointer, and the
    // descriptor and the original stay usable.
    ZuTCPIP copy(c.pipe, 0);
    EXPECT_EQ(c.pipe.connection, copy.connection);
    EXPECT_EQ(77, copy.peekTimeout);
    EXPECT_EQ(1, copy.connected);
    EXPECT_EQ(ZU_NET_OK, copy.writePipe("via copy", 8, 0));
    EXPECT_EQ(ZU_NET_OK, copy.closePipe());
    EXPECT_EQ(nullptr, copy.connection);
  }
  EXPECT_TRUE(nettest::isOpen(fd));
  EXPECT_EQ("via copy", nettest::readBytes(c.server, 8));
  EXPECT_EQ(ZU_NET_OK, c.pipe.writePipe("original", 8, 0));
  EXPECT_EQ("original", nettest::readBytes(c.server, 8));
  {
    // Flag 1 takes the connection: the source is emptied, and the descriptor closes when taken
    // leaves scope.
    ZuTCPIP taken(c.pipe, 1);
    EXPECT_EQ(nullptr, c.pipe.connection);
    EXPECT_EQ(0, c.pipe.connected);
    EXPECT_EQ(1, taken.connected);
    EXPECT_EQ(ZU_NET_OK, taken.writePipe("taken", 5, 0));
  }
  EXPECT_FALSE(nettest::isOpen(fd));
  EXPECT_EQ("taken", nettest::readBytes(c.server, 5));
}

TEST(TcpPipe, CreateSocketByType) {
  ZuSock* pipe = ZuSock::createSocket(ZU_PROTOCOL_TCPIP);
  ASSERT_NE(nullptr, pipe);
  EXPECT_EQ(ZU_PROTOCOL_TCPIP, pipe->protocolType);
  EXPECT_NE(nullptr, dynamic_cast<ZuTCPIP*>(pipe));
  delete pipe;
  // Value 1 and NONE give no socket.
  EXPECT_EQ(nullptr, ZuSock::createSocket(static_cast<ZuProtocolType>(1)));
  EXPECT_EQ(nullptr, ZuSock::createSocket(ZU_PROTOCOL_NONE));
}

TEST(TcpPipe, IPv6LoopbackWithScope) {
  if (!nettest::haveIPv6Loopback()) GTEST_SKIP() << "no ::1 here";
  Listener listener(AF_INET6);
  ZuTCPIP pipe;
  // A scoped ::1 host opens an IPv6 connection.
  ASSERT_EQ(ZU_NET_OK, pipe.openPipe(listener.port(), nullptr, "::1%lo", nullptr));
  EXPECT_EQ(AF_INET6, pipe.getSocketFamily());
  char text[64];
  ASSERT_EQ(0, pipe.getLocalTextIPv6Address(text, sizeof text));
  EXPECT_EQ(0, strncmp(text, "::1", 3)) << text;
  // A buffer of length 0 makes the query return 1.
  EXPECT_EQ(1, pipe.getLocalTextIPv6Address(text, 0));
  int server = listener.accept();
  EXPECT_GE(server, 0);
  close(server);
}

TEST(TcpPipe, BrokenPipeSignalIgnoredOnlyWhenLeftAtDefault) {
  for (bool own : {false, true}) {
    EXPECT_EQ(
        0, zutest::inChild([own] {
          // Run in a child so that changing SIGPIPE does not affect the test runner.
          struct sigaction action {};
          sigemptyset(&action.sa_mask);
          // Unary plus turns the lambda into a plain function pointer, so it can be the handler
          // and be compared afterwards.
          action.sa_handler = own ? +[](int) {} : SIG_DFL;
          sigaction(SIGPIPE, &action, nullptr);
          Listener listener;
          ZuTCPIP pipe;
          CHILD_CHECK(pipe.openPipe(listener.port(), nullptr, "127.0.0.1", nullptr) == ZU_NET_OK);
          struct sigaction now {};
          sigaction(SIGPIPE, nullptr, &now);
          // Opening a pipe switches SIGPIPE to ignored only when it was at the default; a handler
          // of the test's own is left as it was.
          CHILD_CHECK(now.sa_handler == (own ? action.sa_handler : SIG_IGN));
          return 0;
        }));
  }
}

}  // namespace

namespace {

// Pipes on several threads at once: the resolver is looked for once and its
// learnt flags are shared, everything else belongs to each pipe.
TEST(ConcurrentPipes, OpenExchangeAndCloseOnSeparateThreads) {
  constexpr int kThreads = 4;
  // A backlog of 16 holds all four clients' connects while the main thread accepts them one at a
  // time.
  Listener listener(AF_INET, 16);
  ASSERT_TRUE(listener.ok());
  std::vector<std::thread> clients;
  std::vector<int> results(kThreads, -1);
  bool scoped = nettest::haveIPv6Loopback();
  // Without IPv6 this is a second IPv4 listener that no client uses, though it is still polled
  // below.
  Listener listener6(scoped ? AF_INET6 : AF_INET, 16);
  for (int i = 0; i < kThreads; ++i) {
    clients.emplace_back([&, i] {
      ZuTCPIP pipe;
      pipe.timeout = 5000;
      // Odd-numbered threads use the scoped ::1 host when it is available, so both address paths
      // run at once.
      bool six = scoped && i % 2 == 1;
      const char* host = six ? "::1%lo" : "127.0.0.1";
      uint16_t port = six ? listener6.port() : listener.port();
      if (pipe.openPipe(port, nullptr, host, nullptr) != ZU_NET_OK) return;
      char byte = static_cast<char>('a' + i);
      if (pipe.writePipe(&byte, 1, 0) != ZU_NET_OK) return;
      char back = 0;
      uint32_t received = 0;
      if (pipe.readPipe(&back, 1, &received, 0) != ZU_NET_OK || received != 1) return;
      // A result stays -1 when any step fails, becomes 1 when a wrong byte comes back, and 0 when
      // its own byte is echoed.
      results[static_cast<size_t>(i)] = back == byte ? 0 : 1;
      pipe.closePipe();
    });
  }
  // Echo one byte back on each accepted connection.
  std::vector<int> servers;
  for (int accepted = 0; accepted < kThreads;) {
    pollfd waiters[2] = {{listener.fd(), POLLIN, 0}, {listener6.fd(), POLLIN, 0}};
    // The loop stops after four accepts, or after 5 s with no new connection.
    if (poll(waiters, 2, 5000) <= 0) break;
    for (const pollfd& w : waiters) {
      if ((w.revents & POLLIN) == 0) continue;
      int server = ::accept4(w.fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (server < 0) continue;
      ++accepted;
      // Each connection's byte is echoed before the next poll, so clients are served one at a
      // time.
      std::string byte = nettest::readBytes(server, 1);
      nettest::sendBytes(server, byte);
      // Server ends stay open until every client has joined, so no client read is cut short by a
      // close.
      servers.push_back(server);
    }
  }
  for (std::thread& t : clients) t.join();
  for (int server : servers) close(server);
  // A nonzero result names the thread that failed or got a wrong byte.
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(0, results[static_cast<size_t>(i)]) << i;
}

}  // namespace
