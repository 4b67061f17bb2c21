// The TLS pipe against real peers: "openssl s_server" with certificates made
// for the test, an in-process OpenSSL server, and peers that stall or reset.
#include "zu/security/ssl_sock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "net/loopback.h"
#include "security/ssl_active.h"
#include "security/tls_peers.h"
#include "support/test_support.h"
#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/trace/tracing.h"

namespace {

using tlstest::Files;
using tlstest::serving;
using tlstest::SServer;
using tlstest::ThreadPeer;

// Collects the error numbers in list order, so a test can compare the whole list against an
// expected vector.
std::vector<uint16_t> numbersOf(ZuErrorList& list) {
  std::vector<uint16_t> numbers;
  for (uint32_t i = 0; i < list.getCount(); ++i) {
    numbers.push_back(static_cast<ZuError*>(list.at(i))->getErrorNumber());
  }
  return numbers;
}

bool has(ZuErrorList& list, uint16_t number) {
  for (uint16_t n : numbersOf(list)) {
    if (n == number) return true;
  }
  return false;
}

// Returns the first error carrying the number, or nullptr when none does.
ZuError* find(ZuErrorList& list, uint16_t number) {
  for (uint32_t i = 0; i < list.getCount(); ++i) {
    auto* error = static_cast<ZuError*>(list.at(i));
    if (error->getErrorNumber() == number) return error;
  }
  return nullptr;
}

std::string stateOf(ZuError* error) {
  // A missing error gives "", so a check on an absent error fails cleanly instead of dereferencing
  // null.
  if (error == nullptr) return "";
  char16_t state[6];
  error->getEffectiveState(state);
  // Each of the five state units is narrowed to a char, which is enough for the state codes
  // compared in these tests.
  return std::string(state, state + 5);
}

// The English text (the build's catalog) of the error numbered number that
// body leaves on the list; in a child, since the catalog is process-wide.
std::string englishTextOf(uint16_t number, const std::function<void()>& body) {
  // The body runs under captureStdout; its return value reports failure, and the caller gets back
  // whatever the body printed.
  return zutest::captureStdout([&] {
    // The locale variables are cleared so that no language setting from the environment picks the
    // catalog's text.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    // The install directory is the parent of the test binary directory, so the catalog loads from
    // the build tree.
    if (bosSetInstallDir(ZU_TEST_BINARY_DIR "/..") != 0) return 1;
    bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr);
    zutest::ErrorListScope errors;
    body();
    ZuError* error = find(errors.list(), number);
    if (error == nullptr) return 1;
    // Nothing is printed when the error is missing, so the caller sees an empty string.
    fputs(error->getErrorText(), stdout);
    fflush(stdout);
    return 0;
  });
}

// A pipe trusting the test CA.
void trustTestCA(ZuSSLSock& pipe) { ASSERT_EQ(0, pipe.setTrustStore(Files::get().path("ca.pem").c_str(), nullptr)); }

// Reads until want bytes arrive or the deadline passes; timeouts only retry, and any other status
// stops early, so the caller's comparison shows the shortfall. The pipe's timeout is left at 200
// ms afterwards.
std::string readAll(ZuSSLSock& pipe, size_t want, int waitMs = 3000) {
  std::string out;
  int64_t deadline = nettest::nowMs() + waitMs;
  pipe.timeout = 200;
  char buffer[4096];
  while (out.size() < want && nettest::nowMs() < deadline) {
    uint32_t got = 0;
    ZuNetStatus status = pipe.readPipe(buffer, sizeof buffer, &got, 0);
    if (status == ZU_NET_TIMEOUT) continue;
    if (status != ZU_NET_OK) break;
    out.append(buffer, got);
  }
  return out;
}

// Four s_server peers, one per serving() profile, are started once for the suite and shared by
// every test in it.
class TlsServers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without the certificates no server starts, and SetUp then skips each test.
    if (!Files::get().ok()) return;
    server = new SServer(serving("server"));
    wrong = new SServer(serving("wrong"));
    commonName = new SServer(serving("cn"));
    stranger = new SServer(serving("stranger"));
  }
  static void TearDownTestSuite() {
    delete server;
    delete wrong;
    delete commonName;
    delete stranger;
    // The pointers are nulled after deletion, so a later run of the suite starts clean.
    server = wrong = commonName = stranger = nullptr;
  }
  void SetUp() override {
    if (!Files::get().ok()) GTEST_SKIP() << "the openssl command could not make the certificates";
    ASSERT_TRUE(server->ok() && wrong->ok() && commonName->ok() && stranger->ok());
  }
  static SServer* server;
  static SServer* wrong;
  static SServer* commonName;
  static SServer* stranger;
};
SServer* TlsServers::server = nullptr;
SServer* TlsServers::wrong = nullptr;
SServer* TlsServers::commonName = nullptr;
SServer* TlsServers::stranger = nullptr;

TEST_F(TlsServers, HandshakeThenBytesBothWays) {
  zutest::ErrorListScope errors;
  ZuSSLSock pipe;
  trustTestCA(pipe);
  // The error count is streamed, so a failed open shows how many errors it left.
  ASSERT_EQ(ZU_NET_OK, pipe.openPipe(server->port(), nullptr, "127.0.0.1", nullptr))
      << errors.list().getCount();
  EXPECT_EQ(1, pipe.connected);
  EXPECT_EQ(1, pipe.connectionExists);
  EXPECT_EQ(ZU_PROTOCOL_SSL, pipe.protocolType);
  ASSERT_EQ(ZU_NET_OK, pipe.writePipe("hello over tls\n", 15, 0));
  EXPECT_NE(std::string::npos, server->received("hello over tls").find("hello over tls"));
  ASSERT_TRUE(server->send("answer from the server\n"));
  EXPECT_EQ("answer from the server\n", readAll(pipe, 23));
  // Closing clears connected and frees the TLS connection object.
  EXPECT_EQ(ZU_NET_OK, pipe.closePipe());
  EXPECT_EQ(0, pipe.connected);
  EXPECT_EQ(nullptr, pipe.sslConnection);
  // The good path must leave the error list empty.
  EXPECT_EQ(0u, errors.list().getCount());
}

// The server's name is checked by default against the host given to
// openPipe, or against the name set; names match whole and without regard
// to case, in an alternative name or the common name.
TEST_F(TlsServers, HostNameChecks) {
  struct Case {
    const char* label;
    const char* host;
    const char* certificateName;  // null: not set
    int16_t validate;
    bool accepted;
  };
  // Every accepted host or set name is one the server's certificate carries; a bare "*" set by the
  // caller is refused and is not treated as a wildcard.
  const Case cases[] = {
      {"address in the alternative names", "127.0.0.1", nullptr, 1, true},
      {"DNS name in the alternative names", "localhost", nullptr, 1, true},
      {"blanks before the host", "  localhost", nullptr, 1, true},
      {"#SERVERNAME# is the host", "localhost", "#SERVERNAME#", 1, true},
      {"name set, in another case", "127.0.0.1", "LocalHost", 1, true},
      {"name set, not in the certificate", "127.0.0.1", "db.example", 1, false},
      {"no wildcard of our making", "127.0.0.1", "*", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    zutest::ErrorListScope errors;
    ZuSSLSock pipe;
    trustTestCA(pipe);
    pipe.validateCertificate = c.validate;
    if (c.certificateName != nullptr) {
      ASSERT_EQ(0, pipe.setCertificateHostName(c.certificateName));
    }
    ZuNetStatus status = pipe.openPipe(server->port(), nullptr, c.host, nullptr);
    EXPECT_EQ(c.accepted ? ZU_NET_OK : ZU_NET_ERROR, status);
    // A refusal is reported as ZU_ERR_TLS_HOST_NAME and nothing else distinguishes it here; an
    // acceptance leaves no such error.
    EXPECT_EQ(!c.accepted, has(errors.list(), ZU_ERR_TLS_HOST_NAME));
    EXPECT_EQ(c.accepted ? 1 : 0, pipe.connected);
  }
}

TEST_F(TlsServers, CertificatesForOtherNames) {
  struct Case {
    const char* label;
    SServer** peer;
    const char* certificateName;
    int16_t validate;
    bool accepted;
  };
  // Names that are only a prefix or a suffix of the certificate's name are refused under
  // validation modes 1 and 2, while the full name matches in another case; mode 0 skips the check.
  const Case cases[] = {
      {"wrong name, default check", &wrong, nullptr, 1, false},
      {"a name that only begins with the host", &wrong, "localhost", 1, false},
      {"a name that only ends with the host", &wrong, "localhost", 2, false},
      {"the other name matches in another case", &wrong, "LOCALHOSTX", 1, true},
      {"no checks when validation is off", &wrong, nullptr, 0, true},
      {"common name matches beside other alternative names", &commonName, "localhost", 1, true},
      {"common name, host from openPipe", &commonName, "#SERVERNAME#", 1, true},
      {"common name is not an alternative name", &commonName, "other", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    zutest::ErrorListScope errors;
    ZuSSLSock pipe;
    trustTestCA(pipe);
    pipe.validateCertificate = c.validate;
    if (c.certificateName != nullptr) {
      ASSERT_EQ(0, pipe.setCertificateHostName(c.certificateName));
    }
    // "#SERVERNAME#" cases connect as localhost, since the name checked is then the openPipe host;
    // the other cases connect by address, so only the set name decides.
    const char* host = c.certificateName != nullptr && strcmp(c.certificateName, "#SERVERNAME#") == 0
                           ? "localhost"
                           : "127.0.0.1";
    ZuNetStatus status = pipe.openPipe((*c.peer)->port(), nullptr, host, nullptr);
    EXPECT_EQ(c.accepted ? ZU_NET_OK : ZU_NET_ERROR, status);
    ZuError* error = find(errors.list(), ZU_ERR_TLS_HOST_NAME);
    EXPECT_EQ(!c.accepted, error != nullptr);
    if (error != nullptr) {
      // A name mismatch carries state 28000.
      EXPECT_EQ("28000", stateOf(error));
    }
  }
}

// The mismatch is added even when the pipe does not report errors.
TEST_F(TlsServers, NameMismatchIsReportedWithReportingOff) {
  zutest::ErrorListScope errors;
  ZuSSLSock pipe;
  trustTestCA(pipe);
  // With reportErrors off the list must hold exactly the one name error.
  pipe.reportErrors = 0;
  EXPECT_EQ(ZU_NET_ERROR, pipe.openPipe(wrong->port(), nullptr, "127.0.0.1", nullptr));
  EXPECT_EQ(std::vector<uint16_t>{ZU_ERR_TLS_HOST_NAME}, numbersOf(errors.list()));
  EXPECT_EQ(0, pipe.connected);
}

TEST_F(TlsServers, UntrustedServerFailsVerification) {
  zutest::ErrorListScope errors;
  ZuSSLSock pipe;
  trustTestCA(pipe);
  EXPECT_EQ(ZU_NET_ERROR, pipe.openPipe(stranger->port(), nullptr, "127.0.0.1", nullptr));
  // The flag shows that the verification failure went through the pipe's reporting.
  EXPECT_EQ(1, pipe.verificationErrorReported);
  // The verification error (the issuer is unknown here) and the handshake's
  // failure with OpenSSL's own text.
  EXPECT_TRUE(has(errors.list(), ZU_ERR_TLS_VERIFY_ISSUER_NOT_TRUSTED) ||
              has(errors.list(), ZU_ERR_TLS_VERIFY_LEAF_UNVERIFIABLE));
  ZuError* handshake = find(errors.list(), ZU_ERR_TLS_HANDSHAKE);
  ASSERT_NE(nullptr, handshake);
  // A failed handshake carries state 08001.
  EXPECT_EQ("08001", stateOf(handshake));
  // The connection is repeated in a child, because the catalog is process-wide; the text must
  // begin with the library's fixed prefix and end with OpenSSL's bracketed reason.
  std::string text = englishTextOf(ZU_ERR_TLS_HANDSHAKE, [&] {
    ZuSSLSock again;
    trustTestCA(again);
    again.openPipe(stranger->port(), nullptr, "127.0.0.1", nullptr);
  });
  EXPECT_EQ(0u, text.find("The secure connection could not be set up: [error:")) << text;
  EXPECT_NE(std::string::npos, text.find("certificate verify failed]")) << text;

  zutest::ErrorListScope quiet;
  ZuSSLSock unchecked;
  // With validation off, the untrusted server connects and leaves no error at all.
  unchecked.validateCertificate = ZU_TLS_VALIDATE_NONE;
  EXPECT_EQ(ZU_NET_OK, unchecked.openPipe(stranger->port(), nullptr, "127.0.0.1", nullptr));
  EXPECT_EQ(0u, quiet.list().getCount());
}

TEST_F(TlsServers, TrustStores) {
  const Files& f = Files::get();
  struct Case {
    const char* label;
    std::string file;
    const char* password;
    bool accepted;
  };
  const Case cases[] = {
      {"PEM CA file", f.path("ca.pem"), nullptr, true},
      {"PKCS#12 with the CA", f.path("trust.p12"), "trust-secret", true},
      {"PKCS#12, wrong password, not PEM either", f.path("trust.p12"), "nope", false},
      {"another CA", f.path("otherca.pem"), nullptr, false},
      {"no such file", f.path("missing.pem"), nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    zutest::ErrorListScope errors;
    ZuSSLSock pipe;
    // setTrustStore accepts even a missing file or a wrong password and returns 0; the failure
    // appears only when openPipe uses the store.
    ASSERT_EQ(0, pipe.setTrustStore(c.file.c_str(), c.password));
    EXPECT_EQ(c.accepted ? ZU_NET_OK : ZU_NET_ERROR, pipe.openPipe(server->port(), nullptr, "127.0.0.1", nullptr));
  }
}

// Verification without a trust store fails before any handshake, and says
// so even when the pipe does not report errors.
TEST_F(TlsServers, NoTrustStore) {
  zutest::ErrorListScope errors;
  ZuSSLSock pipe;
  pipe.reportErrors = 0;
  EXPECT_EQ(ZU_NET_ERROR, pipe.openPipe(server->port(), nullptr, "127.0.0.1", nullptr));
  // No trust store produces this single error, state 28000, and no TLS connection object.
  EXPECT_EQ(std::vector<uint16_t>{ZU_ERR_TLS_TRUST_STORE}, numbersOf(errors.list()));
  EXPECT_EQ("28000", stateOf(find(errors.list(), ZU_ERR_TLS_TRUST_STORE)));
  EXPECT_EQ(nullptr, pipe.sslConnection);
}

TEST_F(TlsServers, ProtocolSelectors) {
  struct Case {
    int32_t selector;
    bool accepted;
  };
  // SSL 2, SSL 3 and TLS 1.0 alone are refused; the negotiating selectors
  // reach TLS 1.2 or later.
  const Case cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}, {5, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    zutest::ErrorListScope errors;
    ZuSSLSock pipe;
    trustTestCA(pipe);
    pipe.protocolSelector = c.selector;
    EXPECT_EQ(c.accepted ? ZU_NET_OK : ZU_NET_ERROR, pipe.openPipe(server->port(), nullptr, "127.0.0.1", nullptr));
    EXPECT_EQ(!c.accepted, has(errors.list(), ZU_ERR_TLS_PROTOCOL));
    if (c.accepted) {
      // After an accepted open, getSSLMethod returns the bound method rather than null.
      std::string version = pipe.getSSLMethod() != nullptr ? "method" : "";
      EXPECT_EQ("method", version);
    }
  }
}

TEST_F(TlsServers, CipherLists) {
  {
    zutest::ErrorListScope errors;
    ZuSSLSock pipe;
    trustTestCA(pipe);
    // initialize takes any text; an unknown cipher name is refused only at openPipe, with
    // ZU_ERR_TLS_CIPHER_LIST.
    ASSERT_EQ(0, pipe.cipherList.initialize("NO-SUCH-CIPHER"));
    EXPECT_EQ(ZU_NET_ERROR, pipe.openPipe(server->port(), nullptr, "127.0.0.1", nullptr));
    EXPECT_TRUE(has(errors.list(), ZU_ERR_TLS_CIPHER_LIST));
  }
  zutest::ErrorListScope errors;
  ZuSSLSock pipe;
  trustTestCA(pipe);
  ASSERT_EQ(0, pipe.cipherList.initialize("ECDHE-ECDSA-AES128-GCM-SHA256"));
  EXPECT_EQ(ZU_NET_OK, pipe.openPipe(server->port(), nullptr, "127.0.0.1", nullptr));
}

// A server that asks for a client certificate and refuses a connection
// without one signed by the test CA.
class TlsClientCertificates : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Files::get().ok()) GTEST_SKIP() << "the openssl command could not make the certificates";
    std::vector<std::string> options = serving("server");
    // The server is started with -Verify 1, -verify_return_error and -CAfile pointing at the test
    // CA.
    for (const char* o : {"-Verify", "1", "-verify_return_error", "-CAfile"}) options.push_back(o);
    options.push_back(Files::get().path("ca.pem"));
    peer = std::make_unique<SServer>(options);
    ASSERT_TRUE(peer->ok());
  }
  // Whether the server took bytes sent after the handshake.
  bool accepted(ZuSSLSock& pipe, const std::string& tag) {
    // The check stops at the first step that fails; as the test below shows, a refused certificate
    // may pass both open and write, so receipt of the tag within 500 ms is the real test.
    if (pipe.openPipe(peer->port(), nullptr, "127.0.0.1", nullptr) != ZU_NET_OK) return false;
    if (pipe.writePipe(tag.data(), static_cast<uint32_t>(tag.size()), 0) != ZU_NET_OK) return false;
    return peer->received(tag, 500).find(tag) != std::string::npos;
  }
  // The server is made in SetUp, one per test, and is shared by all the cases of KeyStores.
  std::unique_ptr<SServer> peer;
};

TEST_F(TlsClientCertificates, KeyStores) {
  const Files& f = Files::get();
  struct Case {
    const char* label;
    std::string file;
    const char* storePassword;
    const char* keyPassword;
    bool accepted;
    bool keyStoreError;
  };
  const Case cases[] = {
      {"PEM certificate and key", f.path("client-combined.pem"), nullptr, nullptr, true, false},
      {"PEM with an encrypted key", f.path("client-encrypted.pem"), nullptr, "key-secret", true, false},
      {"encrypted key, wrong password", f.path("client-encrypted.pem"), nullptr, "wrong", false, true},
      {"encrypted key, no password", f.path("client-encrypted.pem"), nullptr, nullptr, false, true},
      {"PKCS#12", f.path("client.p12"), "store-secret", nullptr, true, false},
      {"PKCS#12, wrong password", f.path("client.p12"), "wrong", nullptr, false, true},
      {"a certificate without its key", f.path("client.pem"), nullptr, nullptr, false, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    zutest::ErrorListScope errors;
    ZuSSLSock pipe;
    trustTestCA(pipe);
    // setKeyStore returns 0 even for a bad store or password; the failure appears while
    // connecting, as ZU_ERR_TLS_KEY_STORE with state 28000.
    ASSERT_EQ(0, pipe.setKeyStore(c.file.c_str(), c.storePassword, c.keyPassword));
    // Each case numbers its tag, so bytes from one case cannot satisfy another's check on the
    // shared server.
    std::string tag = "client certificate case " + std::to_string(index++) + "\n";
    EXPECT_EQ(c.accepted, accepted(pipe, tag));
    ZuError* error = find(errors.list(), ZU_ERR_TLS_KEY_STORE);
    EXPECT_EQ(c.keyStoreError, error != nullptr);
    if (error != nullptr) {
      EXPECT_EQ("28000", stateOf(error));
    }
  }
  // Without a certificate the server refuses after the handshake.
  zutest::ErrorListScope errors;
  ZuSSLSock pipe;
  trustTestCA(pipe);
  // The handshake completes here, but the server never takes the bytes written after it.
  EXPECT_FALSE(accepted(pipe, "no client certificate\n"));
}

TEST(TlsPasswordCallback, CopiesAPasswordThatFitsAndRefusesOneThatDoesNot) {
  char buffer[8];
  // The buffer is filled with 'x', so the STREQ check proves the terminator was written.
  memset(buffer, 'x', sizeof buffer);
  // Seven characters plus the terminator fill the 8-byte buffer exactly, and the callback returns
  // the length, 7.
  EXPECT_EQ(7, zutls::pemPasswordCallback(buffer, 8, 0, const_cast<char*>("1234567")));
  EXPECT_STREQ("1234567", buffer);
  // One more character would be cut: refused, not shortened.
  EXPECT_EQ(-1, zutls::pemPasswordCallback(buffer, 8, 0, const_cast<char*>("12345678")));
  // A zero-size buffer refuses any password.
  EXPECT_EQ(-1, zutls::pemPasswordCallback(buffer, 0, 0, const_cast<char*>("1")));
  // No password gives length 0 and writes an empty string.
  EXPECT_EQ(0, zutls::pemPasswordCallback(buffer, 8, 0, nullptr));
  EXPECT_EQ('\0', buffer[0]);
}

TEST(TlsVerificationCodes, MessagesAndTolerance) {
  struct Case {
    int32_t code;
    int16_t mode;
    uint16_t message;
    int tolerated;
  };
  // 29 and 31 are tolerated yet still named; 32 is tolerated only in mode 2; codes absent from the
  // table map to ZU_ERR_TLS_VERIFY_OTHER, and code 0 yields message 0.
  const Case cases[] = {
      {0, 1, 0, 1},
      {2, 1, ZU_ERR_TLS_VERIFY_ISSUER_UNKNOWN, 0},
      {10, 2, ZU_ERR_TLS_VERIFY_EXPIRED, 0},
      {18, 1, ZU_ERR_TLS_VERIFY_SELF_SIGNED, 0},
      {28, 1, ZU_ERR_TLS_VERIFY_REJECTED, 0},
      {29, 1, ZU_ERR_TLS_VERIFY_SUBJECT_ISSUER_MISMATCH, 1},
      {31, 1, ZU_ERR_TLS_VERIFY_ISSUER_SERIAL_MISMATCH, 1},
      {32, 1, ZU_ERR_TLS_VERIFY_NO_CERT_SIGN_USAGE, 0},
      {32, 2, ZU_ERR_TLS_VERIFY_NO_CERT_SIGN_USAGE, 1},
      {50, 2, ZU_ERR_TLS_VERIFY_APPLICATION, 0},
      {1, 1, ZU_ERR_TLS_VERIFY_OTHER, 0},
      {33, 2, ZU_ERR_TLS_VERIFY_OTHER, 0},
      {62, 1, ZU_ERR_TLS_VERIFY_OTHER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The message starts at 1, so every case proves the call writes it, 0 included.
    uint16_t message = 1;
    EXPECT_EQ(c.tolerated, ZuSSLSock::process_error_code(c.code, c.mode, &message));
    EXPECT_EQ(c.message, message);
  }
}

TEST(TlsPipe, CreateSocketMakesTheTlsPipes) {
  ZuSock* plain = ZuSock::createSocket(ZU_PROTOCOL_SSL);
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(ZU_PROTOCOL_SSL, plain->protocolType);
  EXPECT_NE(nullptr, dynamic_cast<ZuSSLSock*>(plain));
  EXPECT_EQ(nullptr, dynamic_cast<ZuSSLSS*>(plain));
  // A freshly created pipe has timeout 0.
  EXPECT_EQ(0, plain->timeout);
  delete plain;
  ZuSock* wrapped = ZuSock::createSocket(ZU_PROTOCOL_SSLSS);
  ASSERT_NE(nullptr, wrapped);
  EXPECT_EQ(ZU_PROTOCOL_SSLSS, wrapped->protocolType);
  EXPECT_NE(nullptr, dynamic_cast<ZuSSLSS*>(wrapped));
  delete wrapped;
}

TEST(TlsPipe, SettersCopyAndRefuse) {
  ZuSSLSock pipe;
  EXPECT_EQ(nullptr, pipe.getSSLMethod());  // not bound yet
  // A null host name, a null library name and an empty library name are each refused with 1.
  EXPECT_EQ(1, pipe.setCertificateHostName(nullptr));
  EXPECT_EQ(1, pipe.setSSLLibName(nullptr));
  EXPECT_EQ(1, pipe.setSSLLibName(""));
  // Crypto library names are capped at 1024 characters: 1025 is refused, 1024 accepted.
  EXPECT_EQ(1, pipe.setCryptoLibName(std::string(1025, 'a').c_str()));
  EXPECT_EQ(0, pipe.setCryptoLibName(std::string(1024, 'a').c_str()));
}

// An explicit library name is the only one tried.
TEST(TlsPipe, ExplicitLibraryThatCannotBeLoaded) {
  zutest::ErrorListScope errors;
  ZuSSLSock pipe;
  // The name is accepted on setting; the failure shows only when initSSL tries to load it.
  ASSERT_EQ(0, pipe.setSSLLibName("libzu-no-such-ssl.so"));
  EXPECT_EQ(-1, pipe.initSSL(0));
  EXPECT_TRUE(has(errors.list(), ZU_ERR_TLS_LIBRARY));
  // A failed library load leaves no context behind.
  EXPECT_EQ(nullptr, pipe.context);
}

// A server that accepts and then says nothing: the handshake gives up after
// its wait, well before the read timeout.
TEST(TlsPipe, HandshakeWaitRunsOut) {
  nettest::Listener listener;
  ASSERT_TRUE(listener.ok());
  zutest::ErrorListScope errors;
  ZuSSLSock pipe;
  pipe.validateCertificate = ZU_TLS_VALIDATE_NONE;
  // The handshake wait is 150 ms, and the test allows up to 3000 ms before calling it too slow.
  pipe.handshakeWait = 150;
  int64_t start = nettest::nowMs();
  EXPECT_EQ(ZU_NET_ERROR, pipe.openPipe(listener.port(), nullptr, "127.0.0.1", nullptr));
  EXPECT_LT(nettest::nowMs() - start, 3000);
  ZuError* error = find(errors.list(), ZU_ERR_TLS_HANDSHAKE_TIMEOUT);
  ASSERT_NE(nullptr, error);
  EXPECT_EQ("08001", stateOf(error));
  // The failure is reported only as a timeout, not also as a general handshake error.
  EXPECT_FALSE(has(errors.list(), ZU_ERR_TLS_HANDSHAKE));
  EXPECT_EQ(0, pipe.connected);
  // The handshakeWait setting survives the failure, and peekTimeout reads 1 afterwards.
  EXPECT_EQ(150, pipe.handshakeWait);
  EXPECT_EQ(1, pipe.peekTimeout);
}

// A server that resets the connection in the middle of the handshake.
// OpenSSL queues nothing for it: the text says the transport failed.
TEST(TlsPipe, PeerResetsDuringHandshake) {
  nettest::Listener listener;
  ASSERT_TRUE(listener.ok());
  std::thread peer([&] {
    int fd = listener.accept();
    if (fd < 0) return;
    // The peer takes the first five bytes of the client's handshake, a TLS record header, then
    // resets the connection.
    nettest::readBytes(fd, 5, 2000);
    nettest::closeWithReset(fd);
  });
  std::string text = englishTextOf(ZU_ERR_TLS_HANDSHAKE, [&] {
    ZuSSLSock pipe;
    pipe.validateCertificate = ZU_TLS_VALIDATE_NONE;
    pipe.handshakeWait = 3000;
    // Exit codes 2 and 3 tell which check failed in the child; either one leaves the captured text
    // without the expected message.
    if (pipe.openPipe(listener.port(), nullptr, "127.0.0.1", nullptr) != ZU_NET_ERROR) exit(2);
    if (pipe.connected != 0) exit(3);
  });
  peer.join();
  EXPECT_EQ("The secure connection could not be set up: [Underlying BIO reported an I/O error]", text);
}

// A connected TLS pipe to an in-process server that runs script.
struct ThreadPeerPipe {
  // peer is declared before pipe, so the server exists before openPipe runs in the constructor and
  // is destroyed after the pipe.
  ThreadPeer peer;
  ZuSSLSock pipe;
  ZuNetStatus opened;
  explicit ThreadPeerPipe(ThreadPeer::Script script) : peer("server", std::move(script)) {
    pipe.setTrustStore(Files::get().path("ca.pem").c_str(), nullptr);
    opened = pipe.openPipe(peer.port(), nullptr, "127.0.0.1", nullptr);
  }
};

// Writes leave in pieces of 16,300 bytes; the server's reads see one record
// each.
TEST(TlsPipe, WritesGoInPiecesOf16300) {
  if (!Files::get().ok()) GTEST_SKIP();
  std::vector<int> reads;
  std::string seen;
  // The script receives a null ssl when its handshake failed; the read sizes are recorded to see
  // the record boundaries.
  ThreadPeerPipe connected([&](SSL* ssl, int) {
    if (ssl == nullptr) return;
    std::vector<char> buffer(65536);
    while (seen.size() < 40000) {
      int got = SSL_read(ssl, buffer.data(), static_cast<int>(buffer.size()));
      if (got <= 0) break;
      reads.push_back(got);
      seen.append(buffer.data(), static_cast<size_t>(got));
    }
  });
  ASSERT_EQ(ZU_NET_OK, connected.opened);
  std::string data(40000, 0);
  // The i * 7 pattern makes any lost, doubled or misordered byte show in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  ASSERT_EQ(ZU_NET_OK, connected.pipe.writePipe(data.data(), 40000, 0));
  connected.peer.join();
  // 40000 = 16300 + 16300 + 7400.
  EXPECT_EQ((std::vector<int>{16300, 16300, 7400}), reads);
  EXPECT_EQ(data, seen);
}

// A read asks OpenSSL for at most 16,300 bytes; the rest of the record
// follows on the next read.
TEST(TlsPipe, ReadsTakeAtMost16300) {
  if (!Files::get().ok()) GTEST_SKIP();
  std::string data(20000, 'r');
  ThreadPeerPipe connected([&](SSL* ssl, int) {
    if (ssl == nullptr) return;
    SSL_write(ssl, data.data(), static_cast<int>(data.size()));
    char ignored[16];
    // The peer blocks here, so its thread stays up until the client has read everything.
    SSL_read(ssl, ignored, sizeof ignored);  // until the client closes
  });
  ASSERT_EQ(ZU_NET_OK, connected.opened);
  std::vector<char> buffer(20000);
  uint32_t got = 0;
  connected.pipe.timeout = 3000;
  ASSERT_EQ(ZU_NET_OK, connected.pipe.readPipe(buffer.data(), 20000, &got, 0));
  // A 20000-byte buffer still gets 16300 bytes; the remaining 3700 arrive on the following reads.
  EXPECT_EQ(16300u, got);
  uint32_t total = got;
  while (total < 20000) {
    ASSERT_EQ(ZU_NET_OK, connected.pipe.readPipe(buffer.data(), 20000, &got, 0));
    total += got;
  }
  EXPECT_EQ(20000u, total);
  connected.pipe.closePipe();
}

// Read waits: a read timeout gives -2, a peek -3 with the timed-out flag;
// the connection stays usable for what comes later.
TEST(TlsPipe, ReadTimeoutsLeaveTheConnectionUsable) {
  if (!Files::get().ok()) GTEST_SKIP();
  std::atomic<bool> go{false};
  ThreadPeerPipe connected([&](SSL* ssl, int) {
    if (ssl == nullptr) return;
    // The server holds back its data until go is set, or for at most 5 seconds.
    int64_t deadline = nettest::nowMs() + 5000;
    while (!go.load() && nettest::nowMs() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SSL_write(ssl, "late", 4);
    char ignored[16];
    SSL_read(ssl, ignored, sizeof ignored);
  });
  ASSERT_EQ(ZU_NET_OK, connected.opened);
  zutest::ErrorListScope errors;
  ZuSSLSock& pipe = connected.pipe;
  char buffer[64];
  // got starts at 99, so the check below proves a timed-out read sets it to 0.
  uint32_t got = 99;
  pipe.timeout = 100;
  int64_t start = nettest::nowMs();
  EXPECT_EQ(ZU_NET_TIMEOUT, pipe.readPipe(buffer, sizeof buffer, &got, 0));
  EXPECT_LT(nettest::nowMs() - start, 2000);
  EXPECT_EQ(0u, got);
  // A plain read timeout does not set timedOut.
  EXPECT_EQ(0, pipe.timedOut);
  pipe.peekTimeout = 20;
  // The last argument 1 makes this a peek; it waits peekTimeout (20 ms) and gives ZU_NET_NO_DATA.
  EXPECT_EQ(ZU_NET_NO_DATA, pipe.readPipe(buffer, sizeof buffer, &got, 1));
  EXPECT_EQ(1, pipe.timedOut);
  // Neither call alters the timeout settings.
  EXPECT_EQ(100, pipe.timeout);
  EXPECT_EQ(20, pipe.peekTimeout);
  go = true;
  pipe.timeout = 3000;
  ASSERT_EQ(ZU_NET_OK, pipe.readPipe(buffer, sizeof buffer, &got, 0));
  EXPECT_EQ("late", std::string(buffer, got));
  // A successful read clears timedOut again.
  EXPECT_EQ(0, pipe.timedOut);
  EXPECT_EQ(1, pipe.connected);
  pipe.closePipe();
}

// A peer that resets an established connection: the read fails at once.
TEST(TlsPipe, PeerResetsAfterHandshake) {
  if (!Files::get().ok()) GTEST_SKIP();
  ThreadPeerPipe connected([&](SSL* ssl, int fd) {
    if (ssl == nullptr) return;
    // The reset goes through a duplicate, so fd itself is not closed here; shutdown then stops
    // traffic in both directions on it.
    nettest::closeWithReset(dup(fd));
    shutdown(fd, SHUT_RDWR);
  });
  ASSERT_EQ(ZU_NET_OK, connected.opened);
  connected.peer.join();
  zutest::ErrorListScope errors;
  char buffer[64];
  uint32_t got = 0;
  connected.pipe.timeout = 3000;
  ZuNetStatus status = connected.pipe.readPipe(buffer, sizeof buffer, &got, 0);
  // Either status is accepted, depending on when the reset is noticed.
  EXPECT_TRUE(status == ZU_NET_ERROR || status == ZU_NET_LOST) << status;
  EXPECT_EQ(0u, got);
  EXPECT_TRUE(has(errors.list(), ZU_ERR_TLS_IO) || has(errors.list(), ZU_ERR_NET_LOST));
}

// TLS started on a pipe taken over from a plain one checks the host that
// pipe connected to.
TEST_F(TlsServers, TlsOnATakenOverPipe) {
  struct Case {
    SServer** peer;
    bool accepted;
  };
  for (const Case& c : {Case{&server, true}, Case{&wrong, false}}) {
    zutest::ErrorListScope errors;
    ZuTCPIP plain;
    // The plain pipe's host has a leading blank; the later host check still matches, as in the
    // blank-host case above.
    ASSERT_EQ(ZU_NET_OK, plain.openPipe((*c.peer)->port(), nullptr, " 127.0.0.1", nullptr));
    // Taking over with flag 1 moves the connection into the TLS pipe and leaves the plain pipe's
    // connection null.
    ZuSSLSock pipe(plain, 1);
    EXPECT_EQ(nullptr, plain.connection);
    trustTestCA(pipe);
    // startSSL checks the host the plain pipe connected to, returning 0 when it matches and -1
    // when it does not.
    EXPECT_EQ(c.accepted ? 0 : -1, pipe.startSSL());
    EXPECT_EQ(!c.accepted, has(errors.list(), ZU_ERR_TLS_HOST_NAME));
    if (c.accepted) {
      EXPECT_EQ(ZU_NET_OK, pipe.writePipe("taken over\n", 11, 0));
    }
  }
  // Only the accepted case writes, so the tag can come only from it.
  EXPECT_NE(std::string::npos, server->received("taken over").find("taken over"));
}

// A copy that shares the connection never closes it.
TEST_F(TlsServers, ASharingCopyLeavesTheConnectionAlone) {
  zutest::ErrorListScope errors;
  ZuSSLSock pipe;
  trustTestCA(pipe);
  ASSERT_EQ(ZU_NET_OK, pipe.openPipe(server->port(), nullptr, "127.0.0.1", nullptr));
  {
    // A copy made with flag 0 shares the connection but carries no TLS connection or context, and
    // its destruction at the end of the block leaves the connection open.
    ZuSSLSock copy(pipe, 0);
    EXPECT_EQ(pipe.connection, copy.connection);
    EXPECT_EQ(nullptr, copy.sslConnection);
    EXPECT_EQ(nullptr, copy.context);
  }
  ASSERT_EQ(ZU_NET_OK, pipe.writePipe("still open\n", 11, 0));
  EXPECT_NE(std::string::npos, server->received("still open").find("still open"));
}

// A reopened pipe makes a fresh context and connection each time.
TEST_F(TlsServers, ReopensAfterClose) {
  zutest::ErrorListScope errors;
  ZuSSLSock pipe;
  trustTestCA(pipe);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(ZU_NET_OK, pipe.openPipe(server->port(), nullptr, "127.0.0.1", nullptr));
    std::string line = "round " + std::to_string(round) + "\n";
    ASSERT_EQ(ZU_NET_OK, pipe.writePipe(line.data(), static_cast<uint32_t>(line.size()), 0));
    EXPECT_NE(std::string::npos, server->received(line).find(line));
    // Round 1 ends with reset() and the others with closePipe(); both free the TLS connection, and
    // the next round opens again on the same object.
    if (round == 1) {
      EXPECT_EQ(ZU_NET_OK, pipe.reset());
    } else {
      EXPECT_EQ(ZU_NET_OK, pipe.closePipe());
    }
    EXPECT_EQ(nullptr, pipe.sslConnection);
  }
  EXPECT_EQ(0u, errors.list().getCount());
}

TEST(TlsPipe, OverIPv6Loopback) {
  if (!Files::get().ok()) GTEST_SKIP();
  if (!tlstest::ipv6Loopback()) GTEST_SKIP() << "no IPv6 loopback";
  SServer server(serving("server"), AF_INET6);
  ASSERT_TRUE(server.ok());
  zutest::ErrorListScope errors;
  ZuSSLSock pipe;
  trustTestCA(pipe);
  ASSERT_EQ(ZU_NET_OK, pipe.openPipe(server.port(), nullptr, "::1", nullptr));
  // The pipe reports the IPv6 family of the socket it opened.
  EXPECT_EQ(AF_INET6, pipe.getSocketFamily());
  ASSERT_EQ(ZU_NET_OK, pipe.writePipe("six\n", 4, 0));
  EXPECT_NE(std::string::npos, server.received("six").find("six"));
}

}  // namespace

namespace {

// The server's name is offered in the handshake for DNS names only.
TEST(TlsPipe, ServerNameIndicationForDnsNamesOnly) {
  if (!Files::get().ok()) GTEST_SKIP();
  struct Case {
    const char* host;
    const char* certificateName;
    std::string offered;
  };
  // An address host offers no name; a name set on the pipe is offered as given, case included,
  // even when connecting by address.
  const Case cases[] = {{"localhost", nullptr, "localhost"},
                        {"127.0.0.1", nullptr, ""},
                        {"127.0.0.1", "LocalHost", "LocalHost"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    // The start value makes a peer whose script never ran fail the comparison.
    std::string offered = "(not reached)";
    {
      ThreadPeer peer("server", [&](SSL* ssl, int) {
        if (ssl == nullptr) return;
        const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
        offered = name != nullptr ? name : "";
      });
      zutest::ErrorListScope errors;
      ZuSSLSock pipe;
      trustTestCA(pipe);
      if (c.certificateName != nullptr) pipe.setCertificateHostName(c.certificateName);
      EXPECT_EQ(ZU_NET_OK, pipe.openPipe(peer.port(), nullptr, c.host, nullptr));
      // Joining before leaving the block ensures the script has written offered before the test
      // reads it.
      peer.join();
    }
    EXPECT_EQ(c.offered, offered);
  }
}

// Pipes on several threads at once, each with its own server: the
// callbacks find their own pipe.
TEST(ConcurrentTlsPipes, HandshakesAndEchoesOnSeveralThreads) {
  if (!Files::get().ok()) GTEST_SKIP();
  constexpr int kThreads = 3;
  std::atomic<int> echoed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread has its own echo server and pipe; any failure returns early, leaving echoed
    // short of kThreads.
    threads.emplace_back([&, t] {
      ThreadPeer peer("server", [](SSL* ssl, int) {
        if (ssl == nullptr) return;
        char buffer[256];
        int got = SSL_read(ssl, buffer, sizeof buffer);
        if (got > 0) SSL_write(ssl, buffer, got);
        SSL_read(ssl, buffer, sizeof buffer);  // until the client closes
      });
      zutest::ErrorListScope errors;
      ZuSSLSock pipe;
      pipe.setTrustStore(Files::get().path("ca.pem").c_str(), nullptr);
      if (pipe.openPipe(peer.port(), nullptr, "127.0.0.1", nullptr) != ZU_NET_OK) return;
      std::string line = "thread " + std::to_string(t);
      if (pipe.writePipe(line.data(), static_cast<uint32_t>(line.size()), 0) != ZU_NET_OK) return;
      // A thread counts only when it gets back its own line.
      if (readAll(pipe, line.size()) == line) ++echoed;
      pipe.closePipe();
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(kThreads, echoed.load());
}

}  // namespace

namespace {

// Keeps everything the pipe logs in text; open and close do nothing.
class CapturedLog : public ZuTracing {
 public:
  int open(const char*) override { return 0; }
  int write(const char* data, uint32_t length) override {
    text.append(data, length);
    return 0;
  }
  int close() override { return 0; }
  std::string text;
};

// The network log holds the bytes as the owner sent and received them, not
// the TLS records.
TEST(TlsPipe, NetworkLogShowsThePlainBytes) {
  if (!Files::get().ok()) GTEST_SKIP();
  ThreadPeer peer("server", [](SSL* ssl, int) {
    if (ssl == nullptr) return;
    char buffer[64];
    int got = SSL_read(ssl, buffer, sizeof buffer);
    if (got > 0) SSL_write(ssl, "pong!", 5);
    SSL_read(ssl, buffer, sizeof buffer);
  });
  CapturedLog log;
  ZuSSLSock pipe;
  trustTestCA(pipe);
  pipe.tracer = &log;
  // The tracer is installed before logging is switched on.
  pipe.setLogging(1);
  ASSERT_EQ(ZU_NET_OK, pipe.openPipe(peer.port(), nullptr, "127.0.0.1", nullptr));
  ASSERT_EQ(ZU_NET_OK, pipe.writePipe("ping", 4, 0));
  EXPECT_EQ("pong!", readAll(pipe, 5));
  pipe.closePipe();
  EXPECT_NE(std::string::npos, log.text.find("Sending 4 bytes\n")) << log.text;
  // 4096 is the buffer size that readAll requests, while 5 bytes actually arrive.
  EXPECT_NE(std::string::npos, log.text.find("Reading 5 bytes (requested 4096)\n")) << log.text;
  // These are the bytes of "ping" in hex, showing that the log holds the plain data and not the
  // TLS records.
  EXPECT_NE(std::string::npos, log.text.find("70 69 6E 67")) << log.text;
}

// The helpers offered to the owner: PEM files with and without a password,
// and seeding the generator.
TEST(TlsPipe, LoadsPemFilesForTheOwner) {
  if (!Files::get().ok()) GTEST_SKIP();
  const Files& f = Files::get();
  zutest::ErrorListScope errors;
  ZuSSLSock pipe;
  // load_cert hands back an OpenSSL certificate that the caller frees with X509_free.
  X509* certificate = reinterpret_cast<X509*>(pipe.load_cert(f.path("ca.pem").c_str(), nullptr));
  ASSERT_NE(nullptr, certificate);
  char subject[128];
  X509_NAME_oneline(X509_get_subject_name(certificate), subject, sizeof subject);
  EXPECT_STREQ("/CN=zu test CA", subject);
  X509_free(certificate);
  // A key file is not a certificate, so load_cert returns null.
  EXPECT_EQ(nullptr, pipe.load_cert(f.path("client.key").c_str(), nullptr));
  // The encrypted key loads only with its password; a wrong password or a missing file returns
  // null.
  EVP_PKEY* key = reinterpret_cast<EVP_PKEY*>(pipe.load_key(f.path("client-enc.key").c_str(), "key-secret"));
  EXPECT_NE(nullptr, key);
  EVP_PKEY_free(key);
  EXPECT_EQ(nullptr, pipe.load_key(f.path("client-enc.key").c_str(), "wrong"));
  EXPECT_EQ(nullptr, pipe.load_key(f.path("missing.key").c_str(), nullptr));
  // seed_prng returns 1 here.
  EXPECT_EQ(1, pipe.seed_prng());
}

// Writes to a peer that reset the connection fail with the TLS error, and
// the system error under it.
TEST(TlsPipe, WritesAfterAResetFail) {
  if (!Files::get().ok()) GTEST_SKIP();
  ThreadPeer peer("server", [](SSL* ssl, int fd) {
    if (ssl == nullptr) return;
    nettest::closeWithReset(dup(fd));
    shutdown(fd, SHUT_RDWR);
  });
  ZuSSLSock pipe;
  trustTestCA(pipe);
  ASSERT_EQ(ZU_NET_OK, pipe.openPipe(peer.port(), nullptr, "127.0.0.1", nullptr));
  peer.join();
  zutest::ErrorListScope errors;
  std::string block(20000, 'w');
  ZuNetStatus status = ZU_NET_OK;
  // Up to 50 writes of 20000 bytes are tried, because the first writes can land in socket buffers
  // before the reset is noticed.
  for (int i = 0; i < 50 && status == ZU_NET_OK; ++i) {
    status = pipe.writePipe(block.data(), static_cast<uint32_t>(block.size()), 0);
  }
  EXPECT_EQ(ZU_NET_ERROR, status);
  EXPECT_TRUE(has(errors.list(), ZU_ERR_TLS_IO));
  // The TLS I/O error carries state 08S01 and is joined by ZU_ERR_TLS_SYSTEM for the system error
  // under it.
  EXPECT_EQ("08S01", stateOf(find(errors.list(), ZU_ERR_TLS_IO)));
  EXPECT_TRUE(has(errors.list(), ZU_ERR_TLS_SYSTEM));
}

}  // namespace

namespace {

std::atomic<int> contextsFreed{0};

// OpenSSL's ex_data free callback counts each context freed.
void countFree(void*, void*, CRYPTO_EX_DATA*, int, long, void*) { ++contextsFreed; }

// A new context replaces the one before, which is freed; the last goes with
// the pipe.
TEST(TlsPipe, EachContextIsFreedWhenReplaced) {
  zutest::ErrorListScope errors;
  // static keeps the index registered only once, even when the test is repeated.
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, countFree);
  ASSERT_GE(index, 0);
  int before = contextsFreed.load();
  {
    ZuSSLSock pipe;
    ASSERT_EQ(0, pipe.initSSL(0));
    SSL_CTX* first = reinterpret_cast<SSL_CTX*>(pipe.context);
    ASSERT_EQ(1, SSL_CTX_set_ex_data(first, index, &pipe));
    ASSERT_EQ(0, pipe.initSSL(0));
    // Initializing again frees the first context, raising the count by one.
    EXPECT_EQ(before + 1, contextsFreed.load());
    ASSERT_NE(nullptr, pipe.context);
    ASSERT_EQ(1, SSL_CTX_set_ex_data(reinterpret_cast<SSL_CTX*>(pipe.context), index, &pipe));
    EXPECT_EQ(0, pipe.initSSL(1));  // binds only
    // initSSL(1) makes no new context, so nothing more is freed.
    EXPECT_EQ(before + 1, contextsFreed.load());
  }
  // Destroying the pipe frees its last context, two frees in all.
  EXPECT_EQ(before + 2, contextsFreed.load());
}

}  // namespace
