// The TLS pipe whose handshake travels in pre-login packets, against an
// in-process server that unwraps the client's packets, answers in packets
// of type 0x04, and then talks plain TLS.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/loopback.h"
#include "security/tls_peers.h"
#include "support/test_support.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/security/ssl_sock.h"

namespace {

using tlstest::Files;

// One pre-login packet as the server received it: the raw 8-byte header, plus the total length
// taken big-endian from header bytes 2 and 3, which counts the header itself.
struct Packet {
  unsigned char header[8];
  uint32_t length;
};

// How the server answers the handshake.
enum class Answer { Wrapped, WrongType, Silent };

// In-process server that starts its accept thread in the constructor. Tests read the public fields
// only after join(), because the thread writes them.
class PreLoginPeer {
 public:
  // maxVersion 0 keeps OpenSSL's default top protocol. The thread starts last, so run() sees a
  // context that already has its certificate and key.
  PreLoginPeer(const std::string& certificate, Answer answer, int maxVersion = 0) : answer_(answer) {
    const Files& f = Files::get();
    context_ = SSL_CTX_new(TLS_server_method());
    if (maxVersion != 0) SSL_CTX_set_max_proto_version(context_, maxVersion);
    SSL_CTX_use_certificate_file(context_, f.path(certificate + ".pem").c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(context_, f.path(certificate + ".key").c_str(), SSL_FILETYPE_PEM);
    thread_ = std::thread([this] { run(); });
  }
  // The thread is joined before the context is freed, because run() still uses it for SSL_new.
  ~PreLoginPeer() {
    join();
    SSL_CTX_free(context_);
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  uint16_t port() const { return listener_.port(); }

  std::vector<Packet> packets;   // the client's handshake packets
  std::string plainSeen;         // what came in the clear first
  std::string echoed;            // what came through TLS afterwards
  bool handshakeDone = false;

 private:
  // Returns false when fewer than n bytes arrive within 5000 ms, for example on EOF or a stalled
  // client.
  bool readExactly(int fd, unsigned char* out, size_t n) {
    std::string got = nettest::readBytes(fd, n, 5000);
    if (got.size() != n) return false;
    memcpy(out, got.data(), n);
    return true;
  }
  // Drains everything OpenSSL queued in the out BIO, at most 3000 bytes per send. When wrapped,
  // each chunk gets a header whose bytes 2 and 3 hold n+8 big-endian, and bytes 4 to 7 stay zero.
  // For n=1200 the total is 1208 = 0x04B8, so h[2]=0x04 and h[3]=0xB8.
  void flush(int fd, BIO* out, bool wrapped) {
    char chunk[3000];
    int n;
    while ((n = BIO_read(out, chunk, sizeof chunk)) > 0) {
      std::string bytes(chunk, static_cast<size_t>(n));
      if (wrapped) {
        std::string h(8, '\0');
        // WrongType sends 0x17 instead of 0x04 so the client must reject the packet type.
        h[0] = answer_ == Answer::WrongType ? 0x17 : 0x04;
        h[1] = 1;
        h[2] = static_cast<char>((n + 8) >> 8);
        h[3] = static_cast<char>((n + 8) & 0xFF);
        bytes = h + bytes;
      }
      nettest::sendBytes(fd, bytes);
    }
  }
  void run() {
    // The 5 s send timeout keeps a stuck client from blocking flush forever. The 9-byte plain read
    // and the reply mirror plainExchange().
    int fd = listener_.accept();
    if (fd < 0) return;
    timeval wait = {5, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    plainSeen = nettest::readBytes(fd, 9, 5000);
    nettest::sendBytes(fd, "PRELOGIN!");
    // Memory BIOs keep OpenSSL off the socket. The loop below moves bytes between the socket and
    // the BIOs, adding or removing packet headers.
    SSL* ssl = SSL_new(context_);
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, in, out);
    SSL_set_accept_state(ssl);
    while (!handshakeDone) {
      Packet p;
      // Every header is recorded before its length is checked, so even a malformed packet shows up
      // in packets.
      if (!readExactly(fd, p.header, 8)) break;
      p.length = (static_cast<uint32_t>(p.header[2]) << 8) | p.header[3];
      packets.push_back(p);
      // A length below 8 cannot even cover the header, so the exchange stops.
      if (p.length < 8) break;
      std::vector<unsigned char> body(p.length - 8);
      if (!body.empty() && !readExactly(fd, body.data(), body.size())) break;
      BIO_write(in, body.data(), static_cast<int>(body.size()));
      int result = SSL_do_handshake(ssl);
      // Silent consumes exactly one packet and never answers, so handshakeDone stays false.
      if (answer_ == Answer::Silent) break;
      handshakeDone = result == 1;
      // On a fatal handshake error, any alert OpenSSL produced is still sent wrapped before giving
      // up.
      if (result != 1 && SSL_get_error(ssl, result) != SSL_ERROR_WANT_READ) {
        flush(fd, out, true);
        break;
      }
      // The server's last flight of TLS 1.2 is still handshake; what TLS 1.3
      // sends after the handshake's end (session tickets) goes unwrapped.
      flush(fd, out, !handshakeDone || SSL_version(ssl) < TLS1_3_VERSION);
    }
    // Holding the socket open until the client closes it or 3 s pass makes the client's own
    // handshake wait the thing that ends the attempt.
    if (answer_ == Answer::Silent) {
      nettest::readBytes(fd, 1, 3000);  // until the client gives up
    }
    // Plain TLS records from here: echo what comes until "bye".
    while (handshakeDone && echoed.find("bye") == std::string::npos) {
      // The read blocks for the first byte, then gathers more for as long as data keeps arriving
      // within 20 ms. That way a whole TLS record usually reaches the BIO before SSL_read.
      std::string raw = nettest::readBytes(fd, 1, 5000);
      if (raw.empty()) break;
      pollfd more = {fd, POLLIN, 0};
      while (poll(&more, 1, 20) == 1) {
        std::string next = nettest::readBytes(fd, 1, 100);
        if (next.empty()) break;
        raw += next;
      }
      BIO_write(in, raw.data(), static_cast<int>(raw.size()));
      char buffer[4096];
      int got;
      // Each decrypted chunk is appended to echoed and written straight back, so the client reads
      // its own text.
      while ((got = SSL_read(ssl, buffer, sizeof buffer)) > 0) {
        echoed.append(buffer, static_cast<size_t>(got));
        SSL_write(ssl, buffer, got);
      }
      flush(fd, out, false);
    }
    SSL_free(ssl);
    close(fd);
  }

  Answer answer_;
  nettest::Listener listener_;
  SSL_CTX* context_ = nullptr;
  std::thread thread_;
};

// Linear scan of the error list for one error number, and false when the list is empty.
bool has(ZuErrorList& list, uint16_t number) {
  for (uint32_t i = 0; i < list.getCount(); ++i) {
    if (static_cast<ZuError*>(list.at(i))->getErrorNumber() == number) return true;
  }
  return false;
}

// Reads until want bytes arrive or a read returns anything but ZU_NET_OK. A timed-out read can
// therefore return fewer bytes than asked for. It also leaves pipe.timeout at 3000.
std::string readSome(ZuSock& pipe, size_t want) {
  std::string out;
  pipe.timeout = 3000;
  char buffer[256];
  while (out.size() < want) {
    uint32_t got = 0;
    if (pipe.readPipe(buffer, sizeof buffer, &got, 0) != ZU_NET_OK) break;
    out.append(buffer, got);
  }
  return out;
}

// Every client packet must carry type 0x12, 0x01 in byte 1 and zeros in bytes 4 to 7. The length
// bytes are not checked here.
void checkHeaders(const std::vector<Packet>& packets) {
  for (const Packet& p : packets) {
    EXPECT_EQ(0x12, p.header[0]);
    EXPECT_EQ(0x01, p.header[1]);
    EXPECT_EQ(0, p.header[4] | p.header[5] | p.header[6] | p.header[7]);
  }
}

class PreLoginTls : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test needs the generated CA and server files, so missing files skip the test rather
    // than fail it.
    if (!Files::get().ok()) GTEST_SKIP() << "the openssl command could not make the certificates";
  }
  // The plain exchange the owner makes before asking for TLS.
  static void plainExchange(ZuSSLSS& pipe) {
    ASSERT_EQ(ZU_NET_OK, pipe.writePipe("PRELOGIN?", 9, 0));
    EXPECT_EQ("PRELOGIN!", readSome(pipe, 9));
    // Resets the 3000 ms timeout that readSome set, so that setting does not carry over into the
    // handshake.
    pipe.timeout = 0;
  }
};

TEST_F(PreLoginTls, PlainThenWrappedHandshakeThenPlainRecords) {
  PreLoginPeer peer("server", Answer::Wrapped);
  zutest::ErrorListScope errors;
  ZuSSLSS pipe;
  EXPECT_EQ(ZU_PROTOCOL_SSLSS, pipe.protocolType);
  ASSERT_EQ(0, pipe.setTrustStore(Files::get().path("ca.pem").c_str(), nullptr));
  ASSERT_EQ(ZU_NET_OK, pipe.openPipe(peer.port(), nullptr, "127.0.0.1", nullptr));
  // Before openSSL the pipe is in PLAIN framing; after a successful handshake it must report
  // UNWRAPPED.
  EXPECT_EQ(ZuPreLoginState::PLAIN, pipe.getPreLoginState().framingMode);
  plainExchange(pipe);
  ASSERT_EQ(0, pipe.openSSL()) << errors.lastNumber();
  EXPECT_EQ(ZuPreLoginState::UNWRAPPED, pipe.getPreLoginState().framingMode);
  ASSERT_EQ(ZU_NET_OK, pipe.writePipe("ping and bye", 12, 0));
  EXPECT_EQ("ping and bye", readSome(pipe, 12));
  pipe.closePipe();
  peer.join();
  EXPECT_EQ("PRELOGIN?", peer.plainSeen);
  EXPECT_TRUE(peer.handshakeDone);
  EXPECT_EQ("ping and bye", peer.echoed);
  // The client hello in one packet; the record switching ciphers and the
  // finished record together in the last.
  ASSERT_EQ(2u, peer.packets.size());
  checkHeaders(peer.packets);
  EXPECT_EQ(0u, errors.list().getCount());
}

TEST_F(PreLoginTls, Tls12HandshakeInPackets) {
  PreLoginPeer peer("server", Answer::Wrapped, TLS1_2_VERSION);
  zutest::ErrorListScope errors;
  ZuSSLSS pipe;
  ASSERT_EQ(0, pipe.setTrustStore(Files::get().path("ca.pem").c_str(), nullptr));
  ASSERT_EQ(ZU_NET_OK, pipe.openPipe(peer.port(), nullptr, "127.0.0.1", nullptr));
  plainExchange(pipe);
  ASSERT_EQ(0, pipe.openSSL()) << errors.lastNumber();
  ASSERT_EQ(ZU_NET_OK, pipe.writePipe("twelve bye", 10, 0));
  EXPECT_EQ("twelve bye", readSome(pipe, 10));
  pipe.closePipe();
  peer.join();
  EXPECT_TRUE(peer.handshakeDone);
  // TLS 1.2 needs an extra client flight, so only a lower bound is checked.
  EXPECT_GE(peer.packets.size(), 2u);
  checkHeaders(peer.packets);
}

// The server's name is checked here too, by default against the host.
TEST_F(PreLoginTls, ServerNameIsChecked) {
  PreLoginPeer peer("wrong", Answer::Wrapped);
  zutest::ErrorListScope errors;
  ZuSSLSS pipe;
  ASSERT_EQ(0, pipe.setTrustStore(Files::get().path("ca.pem").c_str(), nullptr));
  ASSERT_EQ(ZU_NET_OK, pipe.openPipe(peer.port(), nullptr, "127.0.0.1", nullptr));
  plainExchange(pipe);
  EXPECT_EQ(-1, pipe.openSSL());
  EXPECT_TRUE(has(errors.list(), ZU_ERR_TLS_HOST_NAME));
  pipe.closePipe();
}

TEST_F(PreLoginTls, AnswerInAnotherPacketTypeFails) {
  PreLoginPeer peer("server", Answer::WrongType);
  zutest::ErrorListScope errors;
  ZuSSLSS pipe;
  ASSERT_EQ(0, pipe.setTrustStore(Files::get().path("ca.pem").c_str(), nullptr));
  ASSERT_EQ(ZU_NET_OK, pipe.openPipe(peer.port(), nullptr, "127.0.0.1", nullptr));
  plainExchange(pipe);
  EXPECT_EQ(-1, pipe.openSSL());
  // The client must report both the bad packet type and the failed handshake.
  EXPECT_TRUE(has(errors.list(), ZU_ERR_TLS_PRELOGIN_PACKET));
  EXPECT_TRUE(has(errors.list(), ZU_ERR_TLS_HANDSHAKE));
  pipe.closePipe();
}

TEST_F(PreLoginTls, SilentServerRunsOutTheHandshakeWait) {
  PreLoginPeer peer("server", Answer::Silent);
  zutest::ErrorListScope errors;
  ZuSSLSS pipe;
  // With a 150 ms wait, openSSL must fail well before the 2500 ms bound. The server keeps waiting
  // up to 3000 ms, so only the client's timeout can end the handshake.
  pipe.handshakeWait = 150;
  ASSERT_EQ(0, pipe.setTrustStore(Files::get().path("ca.pem").c_str(), nullptr));
  ASSERT_EQ(ZU_NET_OK, pipe.openPipe(peer.port(), nullptr, "127.0.0.1", nullptr));
  plainExchange(pipe);
  int64_t start = nettest::nowMs();
  EXPECT_EQ(-1, pipe.openSSL());
  EXPECT_LT(nettest::nowMs() - start, 2500);
  EXPECT_TRUE(has(errors.list(), ZU_ERR_TLS_HANDSHAKE_TIMEOUT));
  pipe.closePipe();
}

// A pre-login TLS pipe made from a plain one that is already connected.
TEST_F(PreLoginTls, TakenOverPipe) {
  PreLoginPeer peer("server", Answer::Wrapped);
  zutest::ErrorListScope errors;
  ZuTCPIP plain;
  ASSERT_EQ(ZU_NET_OK, plain.openPipe(peer.port(), nullptr, "127.0.0.1", nullptr));
  // The TLS pipe takes over the already connected plain pipe. startSSL, not openSSL, begins the
  // handshake on it.
  ZuSSLSS pipe(plain, 1);
  ASSERT_EQ(0, pipe.setTrustStore(Files::get().path("ca.pem").c_str(), nullptr));
  plainExchange(pipe);
  ASSERT_EQ(0, pipe.startSSL()) << errors.lastNumber();
  // "bye" both tests the echo and ends the server's echo loop, so the peer's destructor can join.
  ASSERT_EQ(ZU_NET_OK, pipe.writePipe("bye", 3, 0));
  EXPECT_EQ("bye", readSome(pipe, 3));
}

}  // namespace
