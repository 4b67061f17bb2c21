// TLS peers for the TLS pipe tests: certificates made once per test program
// with the openssl command, "openssl s_server" run as a child on a free
// loopback port, and an in-process server thread on OpenSSL itself. Every
// wait is bounded.
#ifndef ZU_TESTS_SECURITY_TLS_PEERS_H
#define ZU_TESTS_SECURITY_TLS_PEERS_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/loopback.h"

namespace tlstest {

// The certificates and stores, made by the first test program that needs
// them and shared by the others (each test runs in a process of its own
// under CTest): made in a private directory, then renamed into place.
// Valid for 30 days; made afresh after 20.
class Files {
 public:
  static const Files& get() {
    static Files files;
    return files;
  }
  bool ok() const { return ok_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  Files() {
    dir_ = std::string(ZU_TEST_BINARY_DIR) + "/tls-certificates";
    if (fresh()) {
      ok_ = true;
      return;
    }
    std::string made = make();
    if (made.empty()) return;
    // A stale set goes aside first; a set another program just made wins.
    if (rename(made.c_str(), dir_.c_str()) != 0) {
      if (!fresh()) {
        std::string stale = made + ".stale";
        rename(dir_.c_str(), stale.c_str());
        std::system(("rm -rf '" + stale + "'").c_str());
        rename(made.c_str(), dir_.c_str());
      }
      std::system(("rm -rf '" + made + "'").c_str());
    }
    ok_ = fresh();
  }

  bool fresh() const {
    struct stat info;
    if (stat(path("complete").c_str(), &info) != 0) return false;
    return time(nullptr) - info.st_mtime < 20 * 24 * 3600;
  }

  // The whole set in a new directory beside the shared one; "" on failure.
  static std::string make() {
    std::string templ = std::string(ZU_TEST_BINARY_DIR) + "/tls-making-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) return "";
    std::string dir = templ;
    std::string script = dir + "/make.sh";
    std::ofstream out(script);
    out << R"(set -e
cd "$1"
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null; }
ca() {  # name subject key-usage
  key "$1.key"
  openssl req -x509 -new -key "$1.key" -out "$1.pem" -days 30 -subj "$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,$3" 2>/dev/null
}
leaf() {  # name subject alt-names ca
  key "$1.key"
  openssl req -new -key "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\n' "$3" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$4.pem" -CAkey "$4.key" -CAcreateserial -out "$1.pem" -days 30 \
    -extfile "$1.ext" 2>/dev/null
}
ca ca "/CN=zu test CA" keyCertSign,cRLSign
ca otherca "/CN=zu other CA" keyCertSign,cRLSign
leaf server "/CN=zu server" "DNS:localhost,IP:127.0.0.1,IP:::1" ca
leaf wrong "/CN=wrong.example" "DNS:wrong.example,DNS:localhostx,DNS:xlocalhost" ca
leaf cn "/CN=localhost" "DNS:other.example,DNS:another.example" ca
leaf stranger "/CN=stranger" "DNS:localhost,IP:127.0.0.1" otherca
leaf client "/CN=zu client" "DNS:client.example" ca
cat client.pem client.key > client-combined.pem
openssl pkcs8 -topk8 -in client.key -passout pass:key-secret -out client-enc.key 2>/dev/null
cat client.pem client-enc.key > client-encrypted.pem
openssl pkcs12 -export -in client.pem -inkey client.key -passout pass:store-secret -out client.p12 2>/dev/null
openssl pkcs12 -export -nokeys -in ca.pem -passout pass:trust-secret -out trust.p12 2>/dev/null
touch complete
)";
    out.close();
    if (std::system(("bash '" + script + "' '" + dir + "' >/dev/null 2>&1").c_str()) != 0) {
      std::system(("rm -rf '" + dir + "'").c_str());
      return "";
    }
    return dir;
  }

  std::string dir_;
  bool ok_ = false;
};

// A loopback port nothing listens on just now.
inline uint16_t freePort(int family) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_storage address{};
  socklen_t length = nettest::loopbackAddress(family, 0, &address);
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                   : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  }
  close(fd);
  return port;
}

inline bool ipv6Loopback() {
  int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in6 in6{};
  in6.sin6_family = AF_INET6;
  in6.sin6_addr = in6addr_loopback;
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&in6), sizeof in6) == 0;
  close(fd);
  return ok;
}

// "openssl s_server" on a free port of 127.0.0.1 or ::1. What a client
// sends lands in a file (received()); what is given to send() goes to the
// client. Killed by the destructor.
class SServer {
 public:
  SServer(const std::vector<std::string>& options, int family = AF_INET) {
    const Files& files = Files::get();
    for (int attempt = 0; attempt < 3 && pid_ <= 0; ++attempt) start(files, options, family);
  }
  ~SServer() { stop(); }
  SServer(const SServer&) = delete;
  SServer& operator=(const SServer&) = delete;

  bool ok() const { return pid_ > 0; }
  uint16_t port() const { return port_; }

  // Bytes to the current client.
  bool send(const std::string& data) {
    return stdin_ >= 0 && write(stdin_, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  }
  // Everything clients sent so far, waiting up to waitMs for want to appear.
  std::string received(const std::string& want = "", int waitMs = 3000) const {
    int64_t deadline = nettest::nowMs() + waitMs;
    std::string text;
    for (;;) {
      std::ifstream in(output_, std::ios::binary);
      std::stringstream all;
      all << in.rdbuf();
      text = all.str();
      if (want.empty() || text.find(want) != std::string::npos || nettest::nowMs() > deadline) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (!output_.empty()) unlink(output_.c_str());
    output_.clear();
  }

 private:
  void start(const Files& files, const std::vector<std::string>& options, int family) {
    port_ = freePort(family);
    if (port_ == 0) return;
    char name[] = "/tmp/zu-s_server-XXXXXX";
    int made = mkstemp(name);
    if (made < 0) return;
    close(made);
    if (!output_.empty()) unlink(output_.c_str());
    output_ = name;
    std::string accept = (family == AF_INET ? "127.0.0.1:" : "[::1]:") + std::to_string(port_);
    std::vector<std::string> args = {"openssl", "s_server", "-accept", accept, "-quiet"};
    args.insert(args.end(), options.begin(), options.end());
    // Everything the child needs is made before the fork: it only calls
    // what is safe between fork and exec.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) return;
    int out = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t child = fork();
    if (child == 0) {
      dup2(input[0], 0);
      dup2(out, 1);
      dup2(err, 2);
      execvp("openssl", argv.data());
      _exit(127);
    }
    close(out);
    close(err);
    close(input[0]);
    stdin_ = input[1];
    pid_ = child;
    // Ready once it accepts a connection (closed at once; it waits for the next).
    int64_t deadline = nettest::nowMs() + 5000;
    while (nettest::nowMs() < deadline) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;  // the port was taken: try another
      if (probe(family)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (waitpid(pid_, nullptr, WNOHANG) != pid_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    close(stdin_);
    stdin_ = -1;
  }

  bool probe(int family) const {
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t length = nettest::loopbackAddress(family, port_, &address);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    close(fd);
    return ok;
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  uint16_t port_ = 0;
  std::string output_;
};

// s_server options serving a certificate of the test files.
inline std::vector<std::string> serving(const std::string& name) {
  const Files& f = Files::get();
  return {"-cert", f.path(name + ".pem"), "-key", f.path(name + ".key")};
}

// A TLS server on OpenSSL itself, on an accepted loopback connection, in a
// thread: script runs after the handshake with the connection (or with
// null when the handshake failed). Receives and sends give up after 5 s.
class ThreadPeer {
 public:
  using Script = std::function<void(SSL*, int socket)>;
  ThreadPeer(const std::string& certificate, Script script) : script_(std::move(script)) {
    const Files& f = Files::get();
    context_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(context_, f.path(certificate + ".pem").c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(context_, f.path(certificate + ".key").c_str(), SSL_FILETYPE_PEM);
    thread_ = std::thread([this] { run(); });
  }
  ~ThreadPeer() {
    if (thread_.joinable()) thread_.join();
    SSL_CTX_free(context_);
  }
  uint16_t port() const { return listener_.port(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    int fd = listener_.accept();
    if (fd < 0) return;
    timeval wait = {5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      script_(ssl, fd);
    } else {
      script_(nullptr, fd);
    }
    SSL_free(ssl);
    close(fd);
  }
  nettest::Listener listener_;
  Script script_;
  SSL_CTX* context_ = nullptr;
  std::thread thread_;
};

}  // namespace tlstest

#endif
