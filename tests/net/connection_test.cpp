// The connection functions over a block, against loopback peers.
#include "zu/net/connection.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <netdb.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/connection_block.h"
#include "net/loopback.h"
#include "net/socket_api.h"
#include "support/test_support.h"

namespace {

using nettest::Listener;

// A zeroed block of the size the interface reports, as a caller makes it.
class Block {
 public:
  // The area is sized by ConnectionObjectSize and zero-filled, so every field starts at zero
  // except blockingConnect, which is set to 1 so that a test connects blocking unless it sets the
  // field itself.
  Block() : area_(static_cast<size_t>(ConnectionObjectSize()), 0) { block()->blockingConnect = 1; }
  // Closing in the destructor releases whatever socket a test left open; a block that was never
  // opened or is already closed still closes and returns 1, as CloseWithoutASocketRecordsNothing
  // shows.
  ~Block() { ConnectionClose(area_.data(), nullptr); }
  void* get() { return area_.data(); }
  // The raw area is read as a ConnectionBlock; SizeAndVersion checks that the two sizes agree,
  // which is what makes the socket, poll, port and peer fields reachable here.
  ConnectionBlock* block() { return reinterpret_cast<ConnectionBlock*>(area_.data()); }
  // Asks ConnectionError for the text only, passing nullptr for the number and the class, and
  // copies it, so the string holds whatever error the block recorded last.
  std::string text() {
    const char* out = nullptr;
    ConnectionError(get(), nullptr, &out, nullptr);
    return out;
  }

 private:
  std::vector<char> area_;
};

// Initialises the socket API on every call and expects 0; the global table comes back, and tests
// that alter it work on a copy so later tests see it unchanged.
ZuSocketAPI* resolver() {
  EXPECT_EQ(0, zuInitSocketAPI());
  return &zuSocketAPI;
}

TEST(ConnectionInterface, SizeAndVersion) {
  // Block sizes its area from ConnectionObjectSize, so this equality is what lets tests cast that
  // area to ConnectionBlock.
  EXPECT_EQ(static_cast<int32_t>(sizeof(ConnectionBlock)), ConnectionObjectSize());
  EXPECT_GE(ConnectionObjectSize(), 708);
  EXPECT_EQ(117441031, ConnectionVer());
  EXPECT_EQ(0, ConnectionStatus());
  // The count is preset to 9 so that the check below shows the enumeration writes 0, not just
  // leaves it; a nullptr count is accepted too, with the same return of 2.
  uint16_t count = 9;
  EXPECT_EQ(2, ConnectionServerEnum(nullptr, nullptr, &count));
  EXPECT_EQ(0, count);
  count = 9;
  EXPECT_EQ(2, ConnectionServerEnumW(nullptr, nullptr, &count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(2, ConnectionServerEnum(nullptr, nullptr, nullptr));
}

TEST(ConnectionInterface, ExchangesBytesWithALoopbackPeer) {
  // Blocking and non-blocking connects, through the resolver and IPv4 only.
  for (int way = 0; way < 4; ++way) {
    // Bit 0 picks blocking and values 2 and 3 pick ConnectionOpenV4: way 0 is a non-blocking open
    // through the resolver, way 1 blocking through it, way 2 non-blocking IPv4 and way 3 blocking
    // IPv4.
    int blocking = way & 1;
    bool v4 = way >= 2;
    // A new listener each pass, so the accept below can only return this pass's connection.
    Listener listener;
    ASSERT_TRUE(listener.ok());
    Block b;
    b.block()->blockingConnect = blocking;
    int32_t error = -1;
    // The last argument is the connect limit in milliseconds; the resolver path also takes the
    // socket API table, the IPv4 path does not.
    int32_t opened = v4 ? ConnectionOpenV4(b.get(), "127.0.0.1", listener.port(), &error, 2000)
                        : ConnectionOpen(b.get(), "127.0.0.1", listener.port(), &error, resolver(),
                                         2000);
    ASSERT_EQ(1, opened) << b.text();
    EXPECT_EQ(0, error);
    EXPECT_EQ(listener.port(), b.block()->port);
    EXPECT_EQ(AF_INET, b.block()->peer.ss_family);
    // After the open the block's pollfd names the same socket and asks only for POLLIN.
    EXPECT_EQ(b.block()->socket, b.block()->poll.fd);
    EXPECT_EQ(POLLIN, b.block()->poll.events);
    // Above 2 keeps the connection clear of the standard input, output and error descriptors.
    EXPECT_GT(b.block()->socket, 2);
    // Connected sockets block again whatever the connect was.
    EXPECT_EQ(0, fcntl(b.block()->socket, F_GETFL) & O_NONBLOCK);
    int server = listener.accept();
    ASSERT_GE(server, 0);

    // The peer has sent nothing yet, so the data check right after returns 0 with hasData 0.
    EXPECT_EQ(4, ConnectionWrite(b.get(), "ping", 4, &error));
    EXPECT_EQ("ping", nettest::readBytes(server, 4));
    int32_t hasData = 0;
    EXPECT_EQ(0, ConnectionCheckForData(b.get(), &hasData, &error));
    EXPECT_EQ(0, hasData);
    ASSERT_TRUE(nettest::sendBytes(server, "pong"));
    // Waits on the test's side for "pong" to reach the client, so the data check below cannot run
    // ahead of the loopback delivery.
    pollfd waiter = {b.block()->socket, POLLIN, 0};
    ASSERT_EQ(1, poll(&waiter, 1, 5000));
    EXPECT_EQ(1, ConnectionCheckForData(b.get(), &hasData, &error));
    EXPECT_EQ(1, hasData);
    char buffer[16] = {};
    // The buffer holds 16 bytes but only the 4 waiting come back.
    EXPECT_EQ(4, ConnectionRead(b.get(), buffer, sizeof buffer, 0, 0, &error));
    EXPECT_EQ("pong", std::string(buffer, 4));

    // The reply is queued before the transaction so that its read part finds it; the transaction
    // sends "ask" and returns the 5 bytes read.
    ASSERT_TRUE(nettest::sendBytes(server, "reply"));
    memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(5, ConnectionTransact(b.get(), buffer, "ask", 3, sizeof buffer, 0, 0, &error));
    EXPECT_EQ("reply", std::string(buffer, 5));
    EXPECT_EQ("ask", nettest::readBytes(server, 3));

    // Kept before the close, which sets both socket and poll.fd to -1.
    int fd = b.block()->socket;
    EXPECT_EQ(1, ConnectionClose(b.get(), &error));
    EXPECT_FALSE(nettest::isOpen(fd));
    EXPECT_EQ(-1, b.block()->socket);
    EXPECT_EQ(-1, b.block()->poll.fd);
    // The block owns only the client end, so the server end is closed here.
    close(server);
  }
}

TEST(ConnectionInterface, RefusedPortFailsWithTheRecordedReason) {
  // The port is bound but never listening, so every connect to it is refused.
  nettest::RefusedPort refused;
  for (int blocking : {1, 0}) {
    Block b;
    b.block()->blockingConnect = blocking;
    int32_t error = 0;
    // Both blocking modes fail the same way through the resolver: return 0, error 11, socket back
    // at -1 and empty parentheses in the text.
    EXPECT_EQ(0, ConnectionOpen(b.get(), "127.0.0.1", refused.port(), &error, resolver(), 2000));
    EXPECT_EQ(11, error);
    EXPECT_EQ(-1, b.block()->socket);
    EXPECT_EQ("ConnectionOpen (()).", b.text());
    int32_t number = 0;
    int32_t errorClass = 0;
    // ConnectionError returns 1 here, and both the number and the class equal the error the open
    // reported.
    EXPECT_EQ(1, ConnectionError(b.get(), &number, nullptr, &errorClass));
    EXPECT_EQ(11, number);
    EXPECT_EQ(11, errorClass);
  }
  Block v4;
  int32_t error = 0;
  // The IPv4-only path reports the refusal differently: ECONNREFUSED itself, and connect() named
  // in the text.
  EXPECT_EQ(0, ConnectionOpenV4(v4.get(), "127.0.0.1", refused.port(), &error, 2000));
  EXPECT_EQ(ECONNREFUSED, error);
  EXPECT_EQ("ConnectionOpen (connect()).", v4.text());
}

TEST(ConnectionInterface, ConnectTimesOutAgainstAFullAcceptQueue) {
  // The listener has a backlog of 0 and is fed non-blocking connects until one stays pending for
  // 200 ms, so a further connect hangs until its limit.
  nettest::FullListener full;
  ASSERT_TRUE(full.full()) << "the accept queue could not be filled";
  for (bool v4 : {false, true}) {
    Block b;
    b.block()->blockingConnect = 0;
    int32_t error = 0;
    // With a 300 ms limit, at least 250 ms allows for timer rounding, and under 3000 ms shows the
    // open gave up at its own limit.
    int64_t start = nettest::nowMs();
    int32_t opened =
        v4 ? ConnectionOpenV4(b.get(), "127.0.0.1", full.port(), &error, 300)
           : ConnectionOpen(b.get(), "127.0.0.1", full.port(), &error, resolver(), 300);
    int64_t took = nettest::nowMs() - start;
    EXPECT_EQ(0, opened);
    // Both the resolver and the IPv4 path end with error 110, the connect() text and no socket.
    EXPECT_EQ(110, error);
    EXPECT_EQ("ConnectionOpen (connect()).", b.text());
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 3000);
    EXPECT_EQ(-1, b.block()->socket);
  }
}

TEST(ConnectionInterface, HostWithAnEmptySideOfThePercentFailsAtOnce) {
  // Each host lacks one side of the '%': "%lo" has no address, "::1%" no scope, "%" neither; each
  // fails with error 11 and the host echoed inside the text.
  for (const char* host : {"%lo", "::1%", "%"}) {
    Block b;
    int32_t error = 0;
    EXPECT_EQ(0, ConnectionOpen(b.get(), host, 1, &error, resolver(), 100)) << host;
    EXPECT_EQ(11, error);
    EXPECT_EQ(std::string("ConnectionOpen (") + host + "()).", b.text());
  }
}

TEST(ConnectionInterface, ScopedLoopbackNameConnects) {
  // Skipped when ::1 cannot be bound here.
  if (!nettest::haveIPv6Loopback()) GTEST_SKIP() << "no ::1 here";
  Listener listener(AF_INET6);
  ASSERT_TRUE(listener.ok());
  // A copy of the table, so the learnt scope flags change only here; accepted 1 with probed 0
  // makes the open try the scoped name itself, and probed is 1 afterwards.
  ZuSocketAPI table = *resolver();
  table.scopedNamesAccepted = 1;
  table.scopedNamesProbed = 0;
  Block b;
  int32_t error = 0;
  ASSERT_EQ(1, ConnectionOpen(b.get(), "::1%lo", listener.port(), &error, &table, 2000))
      << b.text();
  EXPECT_EQ(AF_INET6, b.block()->peer.ss_family);
  EXPECT_EQ(1, table.scopedNamesProbed);
  int server = listener.accept();
  EXPECT_GE(server, 0);
  close(server);
}

// A resolver that refuses the scoped form, as some do.
int refusingScopes(const char* node, const char* service, const struct addrinfo* hints,
                   struct addrinfo** result) {
  // Every node containing '%' is refused with EAI_NONAME; any other goes to the system resolver
  // unchanged.
  if (node != nullptr && strchr(node, '%') != nullptr) return EAI_NONAME;
  return getaddrinfo(node, service, hints, result);
}

TEST(ConnectionInterface, ScopeGoesOnByIndexWhenTheResolverRefusesIt) {
  if (!nettest::haveIPv6Loopback()) GTEST_SKIP() << "no ::1 here";
  Listener listener(AF_INET6);
  ASSERT_TRUE(listener.ok());
  // The copy swaps in refusingScopes, so resolving "::1%lo" fails and the open has to carry the
  // scope some other way.
  ZuSocketAPI table = *resolver();
  table.getaddrinfo = refusingScopes;
  table.scopedNamesAccepted = 1;
  table.scopedNamesProbed = 0;
  Block b;
  int32_t error = 0;
  ASSERT_EQ(1, ConnectionOpen(b.get(), "::1%lo", listener.port(), &error, &table, 2000))
      << b.text();
  // Probing marks the scoped form as tried and, after the refusal, as not accepted; the scope then
  // reaches the peer as the interface index of "lo" in sin6_scope_id.
  EXPECT_EQ(1, table.scopedNamesProbed);
  EXPECT_EQ(0, table.scopedNamesAccepted);
  auto* peer = reinterpret_cast<sockaddr_in6*>(&b.block()->peer);
  EXPECT_EQ(if_nametoindex("lo"), peer->sin6_scope_id);
  int server = listener.accept();
  EXPECT_GE(server, 0);
  close(server);

  // Once learnt, the scoped form is not tried again.
  Block again;
  // With accepted already 0 in the table, this open goes straight to the index form and still
  // connects.
  ASSERT_EQ(1, ConnectionOpen(again.get(), "::1%lo", listener.port(), &error, &table, 2000));
  server = listener.accept();
  EXPECT_GE(server, 0);
  close(server);

  // A host that does not resolve either way ends with the resolver's text.
  Block bad;
  // The flags are reset so that this host is probed in the scoped form again.
  table.scopedNamesAccepted = 1;
  table.scopedNamesProbed = 0;
  // Neither form resolves: the open returns 0 with error 0, and the text carries the resolver's
  // own message for EAI_NONAME.
  EXPECT_EQ(0,
            ConnectionOpen(bad.get(), "not an address%lo", listener.port(), &error, &table, 200));
  EXPECT_EQ(0, error);
  EXPECT_EQ(std::string("ConnectionOpen (") + gai_strerror(EAI_NONAME) + "()).", bad.text());
}

// Two addresses: 127.0.0.2, where nothing listens on the port, then
// 127.0.0.1.
struct TwoAddresses {
  sockaddr_in first{};
  sockaddr_in second{};
  // resolveToTwo links list[0] to list[1]; the nodes point at first and second, so all three must
  // outlive the call.
  addrinfo list[2]{};
};
// Static storage keeps the list handed out by resolveToTwo valid after it returns; freeNothing
// pairs with it, since nothing is allocated.
TwoAddresses twoAddresses;

// Refills both entries on every call, so repeated opens see the same two addresses in the same
// order.
int resolveToTwo(const char*, const char*, const struct addrinfo*, struct addrinfo** result) {
  TwoAddresses& t = twoAddresses;
  t.first.sin_family = AF_INET;
  t.first.sin_addr.s_addr = htonl(0x7F000002);
  t.second.sin_family = AF_INET;
  t.second.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < 2; ++i) {
    t.list[i].ai_family = AF_INET;
    t.list[i].ai_socktype = SOCK_STREAM;
    t.list[i].ai_protocol = IPPROTO_TCP;
    t.list[i].ai_addrlen = sizeof(sockaddr_in);
  }
  t.list[0].ai_addr = reinterpret_cast<sockaddr*>(&t.first);
  t.list[1].ai_addr = reinterpret_cast<sockaddr*>(&t.second);
  // list[1].ai_next stays nullptr from zero-initialisation, which ends the list after two entries.
  t.list[0].ai_next = &t.list[1];
  *result = &t.list[0];
  return 0;
}

// The nodes live in twoAddresses, so releasing them must do nothing.
void freeNothing(struct addrinfo*) {}

TEST(ConnectionInterface, RefusedFirstAddressGoesOnToTheNext) {
  Listener listener;
  ASSERT_TRUE(listener.ok());
  ZuSocketAPI table = *resolver();
  table.getaddrinfo = resolveToTwo;
  table.freeaddrinfo = freeNothing;
  for (int blocking : {1, 0}) {
    Block b;
    b.block()->blockingConnect = blocking;
    int32_t error = 0;
    // The open can succeed only by going past the refused first address, in both blocking modes;
    // the peer check then confirms 127.0.0.1.
    ASSERT_EQ(1, ConnectionOpen(b.get(), "two", listener.port(), &error, &table, 2000)) << b.text();
    auto* peer = reinterpret_cast<sockaddr_in*>(&b.block()->peer);
    EXPECT_EQ(htonl(INADDR_LOOPBACK), peer->sin_addr.s_addr);
    int server = listener.accept();
    EXPECT_GE(server, 0);
    close(server);
  }
}

TEST(ConnectionInterface, PeerThatHungUpFailsTheDataCheck) {
  Listener listener;
  Block b;
  int32_t error = 0;
  ASSERT_EQ(1, ConnectionOpen(b.get(), "127.0.0.1", listener.port(), &error, resolver(), 2000));
  int server = listener.accept();
  ASSERT_GE(server, 0);
  // The reset replaces an orderly end, and the poll waits until the client side has seen it.
  nettest::closeWithReset(server);
  pollfd waiter = {b.block()->socket, POLLIN, 0};
  ASSERT_EQ(1, poll(&waiter, 1, 5000));
  int32_t hasData = 0;
  // The data check fails with error 11 and empty parentheses in the text, while the read that
  // follows gets ECONNRESET from recv and names recv() in the text.
  EXPECT_EQ(0, ConnectionCheckForData(b.get(), &hasData, &error));
  EXPECT_EQ(11, error);
  EXPECT_EQ(0, hasData);
  EXPECT_EQ("ConnectionCheckForData (()).", b.text());

  char buffer[8];
  EXPECT_EQ(0, ConnectionRead(b.get(), buffer, sizeof buffer, 0, 0, &error));
  EXPECT_EQ(ECONNRESET, error);
  EXPECT_EQ("ConnectionRead (recv()).", b.text());
}

TEST(ConnectionInterface, CloseWithoutASocketRecordsNothing) {
  // A zeroed block names descriptor 0, the standard input, which is never
  // a connection and must stay open.
  EXPECT_EQ(0, zutest::inChild([] {
              // /dev/null becomes descriptor 0, so isOpen(0) afterwards proves the close left it
              // alone.
              int input = open("/dev/null", O_RDONLY);
              CHILD_CHECK(input >= 0 && dup2(input, 0) == 0);
              Block b;
              // Preset to 5 so that the check shows the close writes 0.
              int32_t error = 5;
              CHILD_CHECK(ConnectionClose(b.get(), &error) == 1);
              CHILD_CHECK(error == 0);
              CHILD_CHECK(nettest::isOpen(0));
              CHILD_CHECK(b.block()->socket == -1);
              CHILD_CHECK(b.text().empty());
              // A second close of the same block returns 1 as well.
              CHILD_CHECK(ConnectionClose(b.get(), nullptr) == 1);
              return 0;
            }));
}

// Sends in pieces of at most 7 bytes and is interrupted before every third
// piece, as a busy system may do.
int sendCalls = 0;
// Every third call fails with EINTR and the rest send at most 7 bytes: 1000 bytes need 143 real
// sends and about 71 interrupted ones, some 214 calls, well past the 100 checked below.
ssize_t choppySend(int fd, const void* data, size_t length, int flags) {
  if (++sendCalls % 3 == 0) {
    errno = EINTR;
    return -1;
  }
  return ::send(fd, data, length < 7 ? length : 7, flags);
}

TEST(ConnectionInterface, WriteSendsEveryByteThroughShortAndInterruptedSends) {
  Listener listener;
  Block b;
  int32_t error = 0;
  ASSERT_EQ(1, ConnectionOpen(b.get(), "127.0.0.1", listener.port(), &error, resolver(), 2000));
  int server = listener.accept();
  ASSERT_GE(server, 0);
  std::string data;
  // 1000 bytes cycling a to z, so a lost, repeated or misplaced piece changes the text the server
  // reads.
  for (int i = 0; i < 1000; ++i) data += static_cast<char>('a' + i % 26);
  // The call table is saved and restored before any check, so a failing expectation cannot leave
  // choppySend in place for later tests.
  ZuNetCalls saved = zuNetCalls;
  zuNetCalls.send = choppySend;
  sendCalls = 0;
  int32_t written =
      ConnectionWrite(b.get(), data.data(), static_cast<uint16_t>(data.size()), &error);
  zuNetCalls = saved;
  EXPECT_EQ(1000, written);
  EXPECT_EQ(0, error);
  EXPECT_GT(sendCalls, 100);
  EXPECT_EQ(data, nettest::readBytes(server, data.size()));
  close(server);
}

TEST(ConnectionInterface, OutOfBandWriteArrivesUrgent) {
  Listener listener;
  Block b;
  int32_t error = 0;
  ASSERT_EQ(1, ConnectionOpen(b.get(), "127.0.0.1", listener.port(), &error, resolver(), 2000));
  int server = listener.accept();
  ASSERT_GE(server, 0);
  // The single byte goes as urgent data: the server sees POLLPRI and reads it with MSG_OOB.
  EXPECT_EQ(1, ConnectionWriteOOB(b.get(), "!", 1, &error));
  pollfd waiter = {server, POLLPRI, 0};
  ASSERT_EQ(1, poll(&waiter, 1, 5000));
  char urgent = 0;
  EXPECT_EQ(1, recv(server, &urgent, 1, MSG_OOB));
  EXPECT_EQ('!', urgent);
  close(server);
}

TEST(ConnectionInterface, HostMapping) {
  Block b;
  int32_t error = 0;
  uint32_t address = 0;
  // Success is a nullptr return, with the address written in network byte order.
  EXPECT_EQ(nullptr, MapHostNameToAddressV4(b.get(), "127.0.0.1", &address, &error));
  EXPECT_EQ(htonl(INADDR_LOOPBACK), address);

  sockaddr_storage out{};
  EXPECT_EQ(nullptr, MapHostNameToAddress(b.get(), "127.0.0.1", &out, &error, resolver()));
  EXPECT_EQ(AF_INET, out.ss_family);
  EXPECT_EQ(htonl(INADDR_LOOPBACK), reinterpret_cast<sockaddr_in*>(&out)->sin_addr.s_addr);
  EXPECT_EQ(nullptr, MapHostNameToAddress(b.get(), "::1", &out, &error, resolver()));
  EXPECT_EQ(AF_INET6, out.ss_family);

  ZuSocketAPI table = *resolver();
  table.getaddrinfo = refusingScopes;
  // On failure the return is the resolver's message, and the same message is recorded in the
  // block's error text.
  const char* failed = MapHostNameToAddress(b.get(), "x%y", &out, &error, &table);
  ASSERT_NE(nullptr, failed);
  EXPECT_STREQ(gai_strerror(EAI_NONAME), failed);
  EXPECT_EQ(std::string("MapHostNameToAddress (") + failed + "()).", b.text());
}

}  // namespace
