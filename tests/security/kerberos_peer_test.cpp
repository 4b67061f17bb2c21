// The Kerberos service against a real KDC on loopback: a realm made for the
// test program, a ticket from kinit, and a GSSAPI acceptor in the test
// (linked to the system GSSAPI library, which libzu only binds at run time)
// for the token loop and the security layer; and the credential cache that
// kinit wrote.
#include <arpa/inet.h>
#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "zu/core/error.h"
#include "zu/security/cred_cache.h"
#include "zu/security/gs_services.h"

// Builds a throwaway MIT Kerberos realm once per test program, then drives the Kerberos security
// service against an in-process GSSAPI acceptor. SetUpTestSuite creates a scratch directory with
// krb5.conf and kdc.conf, a database with a user and a service principal, a keytab, a KDC on a
// free loopback port and a ticket from kinit. The environment variables it sets point the spawned
// tools and this process's GSSAPI library at those scratch files, so they must be set before any
// step runs. Setup never fails a test itself: it records a skip reason or a failure, and SetUp
// reports it for each test. establish passes each acceptor reply back into the service until the
// service says no token follows.
extern char** environ;

// The Kerberos libraries keep some allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer reads this list at startup; without it, the allocations these libraries keep for
  // the whole process would be reported as leaks at exit.
  return "leak:libkrb5.so\nleak:libgssapi_krb5.so\nleak:libk5crypto.so\nleak:libkrb5support.so\n";
}

namespace {

// kRealm and kUser must match the realm and principal the setup commands create, because
// TheCacheKinitWrote compares them with what the cache holds.
constexpr char kRealm[] = "ZU.TEST";
constexpr char kUser[] = "alice";
constexpr char kPassword[] = "zu-user-password";
// The same principal the setup adds with a random key and exports into the keytab the acceptor
// reads.
constexpr char16_t kService[] = u"zutest/localhost@ZU.TEST";

// Maps each UTF-16 unit below 0x80 to its char and any other unit to '?', stopping at the
// terminator; a null pointer gives "". For example, u"aé" becomes "a?".
std::string narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
  return out;
}

// The fixed sbin and bin directories are searched before every PATH entry, and the first
// executable match wins; an empty result makes SetUpTestSuite skip the suite.
std::string findProgram(const std::string& name) {
  std::vector<std::string> directories = {"/usr/sbin", "/usr/bin",        "/sbin",
                                          "/bin",      "/usr/local/sbin", "/usr/local/bin"};
  if (const char* path = getenv("PATH")) {
    std::string rest = path;
    // Splits PATH on ':'; an empty entry yields "", so the candidate becomes "/name".
    for (size_t at = 0; at != std::string::npos;) {
      size_t next = rest.find(':', at);
      directories.push_back(rest.substr(at, next == std::string::npos ? next : next - at));
      at = next == std::string::npos ? next : next + 1;
    }
  }
  for (const std::string& directory : directories) {
    std::string candidate = directory + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Binding to port 0 lets the kernel choose a free port, which is read back and then released for
// the KDC. The port can be taken by someone else before the KDC binds it. The result is 0 if bind
// or getsockname fails.
int freeLoopbackPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(s);
  return port;
}

// A TCP connect probe. SetUpTestSuite polls it until the KDC listens, which works because the KDC
// is given a TCP port too.
bool accepting(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return ok;
}

// The acceptor side, as a server would run it.
class Acceptor {
 public:
  // Deletes the security context only if accept created one.
  ~Acceptor() {
    OM_uint32 minor = 0;
    if (context_ != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &context_, GSS_C_NO_BUFFER);
  }
  // Default acceptor credentials come from the keytab that KRB5_KTNAME names. The first call
  // creates context_, later calls continue it, and flags_ receives the flags granted so far. reply
  // is emptied when there is no token to send back.
  OM_uint32 accept(const std::string& token, std::string* reply) {
    OM_uint32 minor = 0;
    gss_buffer_desc input = {token.size(), const_cast<char*>(token.data())};
    gss_buffer_desc output = {0, nullptr};
    OM_uint32 major =
        gss_accept_sec_context(&minor, &context_, GSS_C_NO_CREDENTIAL, &input, GSS_C_NO_CHANNEL_BINDINGS,
                               nullptr, nullptr, &output, &flags_, nullptr, nullptr);
    reply->assign(static_cast<char*>(output.value), output.length);
    gss_release_buffer(&minor, &output);
    return major;
  }
  // A nonzero confidential asks for encryption as well as integrity; a gss_wrap failure is
  // recorded as a test failure, not returned.
  std::string wrap(const std::string& message, int confidential) {
    OM_uint32 minor = 0;
    gss_buffer_desc input = {message.size(), const_cast<char*>(message.data())};
    gss_buffer_desc output = {0, nullptr};
    EXPECT_EQ(gss_wrap(&minor, context_, confidential, GSS_C_QOP_DEFAULT, &input, nullptr, &output), 0u);
    std::string token(static_cast<char*>(output.value), output.length);
    gss_release_buffer(&minor, &output);
    return token;
  }
  // confidential receives whether the token was encrypted, which the security-layer test compares
  // with how the offer was wrapped.
  OM_uint32 unwrap(const std::string& token, std::string* message, int* confidential) {
    OM_uint32 minor = 0;
    gss_buffer_desc input = {token.size(), const_cast<char*>(token.data())};
    gss_buffer_desc output = {0, nullptr};
    OM_uint32 major = gss_unwrap(&minor, context_, &input, &output, confidential, nullptr);
    message->assign(static_cast<char*>(output.value), output.length);
    gss_release_buffer(&minor, &output);
    return major;
  }

 private:
  gss_ctx_id_t context_ = GSS_C_NO_CONTEXT;
  OM_uint32 flags_ = 0;
};

class KerberosPeer : public testing::Test {
 protected:
  // One realm and KDC for the whole program run.
  static void SetUpTestSuite() {
    const std::string kdc = findProgram("krb5kdc");
    const std::string util = findProgram("kdb5_util");
    const std::string admin = findProgram("kadmin.local");
    const std::string kinit = findProgram("kinit");
    // SetUpTestSuite cannot fail a test, so missing tools become skipReason_ and every later
    // problem becomes failure_, both reported by SetUp.
    if (kdc.empty() || util.empty() || admin.empty() || kinit.empty()) {
      skipReason_ =
          "the MIT Kerberos KDC programs (krb5kdc, kdb5_util, kadmin.local, kinit) are not installed";
      return;
    }
    dir_ = new zutest::ScratchDir();
    const std::string d = dir_->path();
    // DNS and reverse lookups are off so only this file decides where the realm's KDC is.
    // udp_preference_limit = 1 makes the client use TCP, the port accepting() probes.
    const int port = freeLoopbackPort();
    dir_->write("krb5.conf",
                "[libdefaults]\n default_realm = ZU.TEST\n dns_lookup_kdc = false\n"
                " dns_lookup_realm = false\n rdns = false\n dns_canonicalize_hostname = false\n"
                " udp_preference_limit = 1\n[realms]\n ZU.TEST = {\n  kdc = 127.0.0.1:" +
                    std::to_string(port) + "\n }\n");
    // The KDC listens for UDP and TCP on the same port and keeps its database, stash, ACL and log
    // in the scratch directory.
    dir_->write("kdc.conf", "[kdcdefaults]\n kdc_ports = " + std::to_string(port) + "\n kdc_tcp_ports = " +
                                std::to_string(port) + "\n[realms]\n ZU.TEST = {\n  database_name = " + d +
                                "/principal\n  key_stash_file = " + d + "/stash\n  acl_file = " + d +
                                "/kadm5.acl\n  supported_enctypes = aes256-cts-hmac-sha1-96:normal\n }\n"
                                "[logging]\n kdc = FILE:" +
                                d + "/kdc.log\n");
    // Spawned commands and the KDC inherit these through environ, and this process's Kerberos
    // libraries read them too; TearDownTestSuite unsets all five.
    setenv("KRB5_CONFIG", (d + "/krb5.conf").c_str(), 1);
    setenv("KRB5_KDC_PROFILE", (d + "/kdc.conf").c_str(), 1);
    setenv("KRB5CCNAME", ("FILE:" + d + "/ccache").c_str(), 1);
    setenv("KRB5_KTNAME", ("FILE:" + d + "/service.keytab").c_str(), 1);
    setenv("KRB5RCACHEDIR", d.c_str(), 1);

    std::string output;
    // Each setup command runs under timeout, so a hung tool ends the setup instead of the test
    // run.
    const std::string bounded = "timeout 20 ";
    // The order matters: the database must exist before principals are added, and the service
    // principal before its key is exported to the keytab.
    const std::vector<std::string> steps = {
        bounded + util + " create -s -r ZU.TEST -P zu-master-password",
        bounded + admin + " -q 'addprinc -pw " + kPassword + " alice'",
        bounded + admin + " -q 'addprinc -randkey zutest/localhost'",
        bounded + admin + " -q 'ktadd -k " + d + "/service.keytab zutest/localhost'",
    };
    for (const std::string& step : steps) {
      if (zutest::runCommand(step + " 2>&1", &output) != 0) {
        failure_ = "setting up the realm failed: " + step + ": " + output;
        return;
      }
    }
    // -n keeps krb5kdc in the foreground, so kdcPid_ is the KDC itself and teardown can signal and
    // reap it.
    const char* argv[] = {kdc.c_str(), "-n", nullptr};
    if (posix_spawn(&kdcPid_, kdc.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      failure_ = "krb5kdc could not be started";
      kdcPid_ = 0;
      return;
    }
    // Polls every 20 ms for up to 10 seconds. If the KDC has already exited, it is reaped and its
    // log becomes the failure text.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!accepting(port)) {
      int status = 0;
      if (waitpid(kdcPid_, &status, WNOHANG) == kdcPid_) {
        kdcPid_ = 0;
        failure_ = "krb5kdc ended at once: " + zutest::readFile(d + "/kdc.log");
        return;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        failure_ = "krb5kdc did not listen within 10 seconds";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // kinit reads the password from standard input and writes alice's ticket to the cache that
    // KRB5CCNAME names.
    if (zutest::runCommand("echo " + std::string(kPassword) + " | " + bounded + kinit + " alice 2>&1",
                           &output) != 0) {
      failure_ = "kinit failed: " + output;
    }
  }

  // SIGTERM first, then up to 5 seconds of polling, then SIGKILL and a blocking wait so no KDC
  // outlives the run.
  static void TearDownTestSuite() {
    if (kdcPid_ != 0) {
      kill(kdcPid_, SIGTERM);
      int status = 0;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (waitpid(kdcPid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(kdcPid_, SIGKILL);
          waitpid(kdcPid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      kdcPid_ = 0;
    }
    for (const char* name :
         {"KRB5_CONFIG", "KRB5_KDC_PROFILE", "KRB5CCNAME", "KRB5_KTNAME", "KRB5RCACHEDIR"}) {
      unsetenv(name);
    }
    delete dir_;
    dir_ = nullptr;
  }

  // Runs before each test and turns the suite-wide outcome into a skip or a failure of that test.
  void SetUp() override {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    ASSERT_TRUE(failure_.empty()) << failure_;
  }

  static std::string cachePath() { return dir_->file("ccache"); }

  // The factory result is cast to ZuGSServices; the requested flags must be set before the first
  // token is made.
  static std::unique_ptr<ZuGSServices> newService(uint32_t flags) {
    std::unique_ptr<ZuGSServices> service(static_cast<ZuGSServices*>(
        ZuSecurityServices::createSecurityService(static_cast<const char*>(nullptr), ZU_SECURITY_KERBEROS)));
    if (service != nullptr) service->setRequestedFlags(flags);
    return service;
  }

  // Runs the exchange to its end; returns the number of steps the service
  // took, or -1.
  static int establish(ZuGSServices& service, Acceptor& acceptor) {
    // The first call gets an empty reply, and each later call gets the acceptor's answer to the
    // previous token. A step with an empty token is not passed to the acceptor. With mutual
    // authentication the service needs the acceptor's reply, so it finishes at step 2; without it,
    // at step 1. More than 5 steps counts as failure.
    std::vector<unsigned char> out(65536);
    std::string reply;
    for (int step = 1; step <= 5; ++step) {
      uint32_t length = 0;
      int32_t more = 0;
      if (service.getSecurityToken(reinterpret_cast<const unsigned char*>(reply.data()),
                                   static_cast<uint32_t>(reply.size()), out.data(),
                                   static_cast<uint32_t>(out.size()), &length, &more) != 0) {
        return -1;
      }
      if (length != 0) {
        OM_uint32 major = acceptor.accept(std::string(reinterpret_cast<char*>(out.data()), length), &reply);
        if (GSS_ERROR(major)) return -1;
      }
      if (more == 0) return step;
    }
    return -1;
  }

  // Collects the errors each test raises; the checks read its last number.
  zutest::ErrorListScope errors_;
  static zutest::ScratchDir* dir_;
  static pid_t kdcPid_;
  static std::string skipReason_;
  static std::string failure_;
};

zutest::ScratchDir* KerberosPeer::dir_ = nullptr;
pid_t KerberosPeer::kdcPid_ = 0;
std::string KerberosPeer::skipReason_;
std::string KerberosPeer::failure_;

// Mutual authentication takes the server's answer; then the security layer
// negotiates as the server offers, each answer read back by the server.
TEST_F(KerberosPeer, TokenLoopAndSecurityLayer) {
  // Asking for the security layer includes mutual authentication here, so the exchange takes two
  // steps.
  auto service = newService(ZuGSServices::SECURITY_LAYER_FLAGS);
  ASSERT_NE(service, nullptr);
  ASSERT_EQ(service->setServicePrincipalName(kService), 0) << errors_.lastNumber();
  Acceptor acceptor;
  ASSERT_EQ(establish(*service, acceptor), 2) << errors_.lastNumber();
  EXPECT_EQ(service->isContextComplete(), 1);
  EXPECT_EQ(service->getGrantedFlags() & ZuGSServices::SECURITY_LAYER_FLAGS,
            ZuGSServices::SECURITY_LAYER_FLAGS);

  struct Case {
    std::string offer;
    int confidential;  // how the server wraps its offer, and so the answer
    std::string answer;
  };
  using std::string;
  const Case cases[] = {
      {string("\x07\x00\x10\x00", 4), 0, string("\x04\x00\x10\x00", 4)},
      {string("\x06\x01\x00\x00", 4), 1, string("\x04\x01\x00\x00", 4)},
      {string("\x02\x00\x80\x00", 4), 0, string("\x02\x00\x80\x00", 4)},
      {string("\x01\x00\x80\x00", 4), 0, string("\x01\x00\x00\x00", 4)},
  };
  // The acceptor wraps each offer with the case's confidentiality; the service must answer with
  // the expected four bytes, wrapped the same way.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offer " << int{c.offer[0]});
    string offer = acceptor.wrap(c.offer, c.confidential);
    unsigned char out[1024];
    uint32_t length = 0;
    ASSERT_EQ(service->hiveFinalHandShake(reinterpret_cast<const unsigned char*>(offer.data()),
                                          static_cast<uint32_t>(offer.size()), out, sizeof out, &length),
              0)
        << errors_.lastNumber();
    string answer;
    int confidential = -1;
    ASSERT_EQ(acceptor.unwrap(string(reinterpret_cast<char*>(out), length), &answer, &confidential), 0u);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(confidential, c.confidential);
  }

  // An offer of another size, and one changed on the way.
  string longOffer = acceptor.wrap(string("\x07\x00\x10\x00\x00", 5), 0);
  unsigned char out[1024];
  uint32_t length = 0;
  EXPECT_EQ(service->hiveFinalHandShake(reinterpret_cast<const unsigned char*>(longOffer.data()),
                                        static_cast<uint32_t>(longOffer.size()), out, sizeof out, &length),
            1);
  // A wrapped offer that unwraps to 5 bytes instead of 4 is refused with 7842.
  EXPECT_EQ(errors_.lastNumber(), 7842);
  string changed = acceptor.wrap(string("\x07\x00\x10\x00", 4), 0);
  // Flipping one bit of the wrapped token makes unwrapping fail, so only a range of error numbers
  // is checked.
  changed[changed.size() - 1] ^= 0x01;
  EXPECT_EQ(service->hiveFinalHandShake(reinterpret_cast<const unsigned char*>(changed.data()),
                                        static_cast<uint32_t>(changed.size()), out, sizeof out, &length),
            1);
  EXPECT_GE(errors_.lastNumber(), 2740);
  EXPECT_LE(errors_.lastNumber(), 2764);
}

// A protocol that never returns the server's token clears mutual
// authentication: one token completes the context.
TEST_F(KerberosPeer, WithoutMutualAuthenticationOneTokenCompletes) {
  // FLAG_INTEGRITY alone does not request mutual authentication, so the first token completes the
  // context.
  auto service = newService(ZuGSServices::FLAG_INTEGRITY);
  ASSERT_NE(service, nullptr);
  ASSERT_EQ(service->setServicePrincipalName("zutest/localhost@ZU.TEST"), 0) << errors_.lastNumber();
  Acceptor acceptor;
  ASSERT_EQ(establish(*service, acceptor), 1) << errors_.lastNumber();
  EXPECT_EQ(service->isContextComplete(), 1);
  EXPECT_EQ(service->getGrantedFlags() & ZuGSServices::FLAG_MUTUAL, 0u);
}

// A token that does not fit the caller's buffer is refused, not cut.
TEST_F(KerberosPeer, ATokenLargerThanTheBufferIsRefused) {
  auto service = newService(ZuGSServices::DEFAULT_FLAGS);
  ASSERT_NE(service, nullptr);
  ASSERT_EQ(service->setServicePrincipalName(kService), 0);
  // 32 bytes is too small for the first token. length and more start at 7 so the check sees that
  // length is reset to 0.
  unsigned char out[32];
  uint32_t length = 7;
  int32_t more = 7;
  EXPECT_EQ(service->getSecurityToken(nullptr, 0, out, sizeof out, &length, &more), 1);
  EXPECT_EQ(errors_.lastNumber(), 2766);
  EXPECT_EQ(length, 0u);
}

// The KDC's refusal reaches the caller with the Kerberos table's text.
TEST_F(KerberosPeer, AnUnknownServiceIsReportedWithTheKerberosText) {
  // Runs in a child because it sets the installation directory and loads the message catalog,
  // which the Kerberos error text needs. The failed step leaves two errors: 2755 first, then 2763
  // carrying the KDC's text.
  int status = zutest::inChild([] {
    CHILD_CHECK(bosSetInstallDir(ZU_TEST_BINARY_DIR "/..") == 0);
    bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr);
    zutest::ErrorListScope errors;
    auto service = newService(ZuGSServices::DEFAULT_FLAGS);
    CHILD_CHECK(service != nullptr);
    CHILD_CHECK(service->setServicePrincipalName(u"nosuch/localhost@ZU.TEST") == 0);
    unsigned char out[8192];
    uint32_t length = 0;
    int32_t more = 0;
    CHILD_CHECK(service->getSecurityToken(nullptr, 0, out, sizeof out, &length, &more) == 1);
    CHILD_CHECK(errors.list().getCount() == 2);
    CHILD_CHECK(errors.list().getNodeAtPos(0)->getErrorNumber() == 2755);
    CHILD_CHECK(errors.lastNumber() == 2763);
    CHILD_CHECK_STR("Kerberos: Server not found in Kerberos database",
                    narrow(errors.list().getLastError()->getErrorTextW()));
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// The cache kinit wrote starts with settings: the reader passes them and
// reaches the ticket-granting ticket, which this KDC issues with an AES
// key; a service ticket the login fetched is found by its names.
TEST_F(KerberosPeer, TheCacheKinitWrote) {
  // key holds 8 bytes, but kdc.conf enables only aes256, so the ticket-granting ticket's key does
  // not fit. The call fails with 2804 yet has already filled realm and user.
  ZuCredCache cache;
  ASSERT_EQ(cache.init(cachePath().c_str()), 0);
  char realm[64];
  char user[64];
  unsigned char ticket[4096];
  unsigned char key[8] = {};
  uint32_t realmLength = 0;
  uint32_t userLength = 0;
  uint32_t ticketLength = 0;
  EXPECT_EQ(cache.getTicketGrantingTicket(realm, sizeof realm, &realmLength, user, sizeof user, &userLength,
                                          ticket, sizeof ticket, &ticketLength, key, nullptr),
            1);
  EXPECT_EQ(errors_.lastNumber(), 2804);
  EXPECT_STREQ(realm, kRealm);
  EXPECT_STREQ(user, kUser);
  EXPECT_EQ(cache.getVersion(), 4);

  auto service = newService(ZuGSServices::DEFAULT_FLAGS);
  ASSERT_NE(service, nullptr);
  ASSERT_EQ(service->setServicePrincipalName(kService), 0);
  Acceptor acceptor;
  // The exchange makes the service ticket for zutest land in the cache, so getSessionKey can find
  // it by client and service name (lengths 5 and 6).
  ASSERT_EQ(establish(*service, acceptor), 2) << errors_.lastNumber();
  // Its key is AES, 32 bytes: found, and refused for its length.
  EXPECT_EQ(cache.getSessionKey("alice", 5, "zutest", 6, 0, key, nullptr), 1);
  EXPECT_EQ(errors_.lastNumber(), 2797);
  EXPECT_EQ(cache.getSessionKey("alice", 5, "nosuch", 6, 0, key, nullptr), 1);
  EXPECT_EQ(errors_.lastNumber(), 2795);
}

}  // namespace
