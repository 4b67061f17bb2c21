// Loopback throughput of the TLS pipe beside "openssl s_client", both
// against the same TLS server ("openssl s_server" with a certificate made
// for the run), 1 MiB per iteration. Writes: the server drops what it
// receives. Reads: the server sends what a feeder thread gives it.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_ratio.h"
#include "zu/security/ssl_sock.h"

namespace {

constexpr size_t kPiece = 64 * 1024;
constexpr size_t kPerIteration = 1024 * 1024;

// The certificate, made once per run.
struct Certificate {
  std::string dir;
  bool ok = false;
  Certificate() {
    char templ[] = "/tmp/zu-tls-bench-XXXXXX";
    if (mkdtemp(templ) == nullptr) return;
    dir = templ;
    std::string command = "cd " + dir +
                          " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                          " -keyout server.key -out server.pem -days 1 -subj /CN=localhost"
                          " -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
    ok = std::system(command.c_str()) == 0;
  }
  ~Certificate() { std::system(("rm -rf " + dir).c_str()); }
  std::string path(const char* name) const { return dir + "/" + name; }
};

const Certificate& certificate() {
  static Certificate made;
  return made;
}

uint16_t freePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof in;
  bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in);
  getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length);
  close(fd);
  return ntohs(in.sin_port);
}

// A child with its standard input as a pipe, and its output as one or
// /dev/null.
struct Child {
  pid_t pid = -1;
  int in = -1;   // the child's standard input
  int out = -1;  // the child's standard output
  Child(const std::vector<std::string>& args, bool takeOutput) {
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (pipe2(input, O_CLOEXEC) != 0) return;
    if (takeOutput && pipe2(output, O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(input[0], 0);
      dup2(takeOutput ? output[1] : null, 1);
      dup2(null, 2);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(input[0]);
    in = input[1];  // kept open while the child runs: it never sees its input end
    if (takeOutput) {
      close(output[1]);
      out = output[0];
    }
  }
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (in >= 0) close(in);
    if (out >= 0) close(out);
  }
};

// "openssl s_server" on a free port, ready to accept.
struct Server {
  uint16_t port = freePort();
  Child child;
  Server()
      : child({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-quiet", "-cert",
               certificate().path("server.pem"), "-key", certificate().path("server.key")},
              false) {}
  bool ready() const {
    for (int i = 0; i < 500; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in in{};
      in.sin_family = AF_INET;
      in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      in.sin_port = htons(port);
      bool up = connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0;
      close(fd);
      if (up) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

// Every wait of the benchmark gives up after this long.
constexpr int kWaitMs = 5000;

bool writeAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    pollfd waiter = {fd, POLLOUT, 0};
    if (poll(&waiter, 1, kWaitMs) != 1) return false;
    ssize_t n = write(fd, data, length);
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Feeds the server's input until stopped.
struct Feeder {
  std::atomic<bool> stop{false};
  std::thread thread;
  explicit Feeder(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    thread = std::thread([this, fd] {
      std::vector<char> piece(kPiece, 's');
      while (!stop.load()) {
        pollfd waiter = {fd, POLLOUT, 0};
        if (poll(&waiter, 1, 50) != 1) continue;
        if (write(fd, piece.data(), piece.size()) < 0 && errno != EAGAIN) return;
      }
    });
  }
  ~Feeder() {
    stop = true;
    thread.join();
  }
};

bool openZu(ZuSSLSock& pipe, const Server& server) {
  pipe.setTrustStore(certificate().path("server.pem").c_str(), nullptr);
  return server.ready() && pipe.openPipe(server.port, nullptr, "127.0.0.1", nullptr) == ZU_NET_OK;
}

std::vector<std::string> client(const Server& server) {
  return {"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(server.port), "-quiet"};
}

void writeZu(benchmark::State& state) {
  Server server;
  ZuSSLSock pipe;
  if (!certificate().ok || !openZu(pipe, server)) {
    state.SkipWithError("no TLS connection");
    return;
  }
  std::vector<char> piece(kPiece, 'z');
  for (auto _ : state) {
    for (size_t done = 0; done < kPerIteration; done += kPiece) {
      if (pipe.writePipe(piece.data(), kPiece, 0) != ZU_NET_OK) state.SkipWithError("write failed");
    }
  }
  pipe.closePipe();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}

void writePeer(benchmark::State& state) {
  Server server;
  if (!certificate().ok || !server.ready()) {
    state.SkipWithError("no TLS server");
    return;
  }
  Child peer(client(server), false);
  std::vector<char> piece(kPiece, 'p');
  for (auto _ : state) {
    for (size_t done = 0; done < kPerIteration; done += kPiece) {
      if (!writeAll(peer.in, piece.data(), kPiece)) state.SkipWithError("write failed");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}

void readZu(benchmark::State& state) {
  Server server;
  ZuSSLSock pipe;
  if (!certificate().ok || !openZu(pipe, server)) {
    state.SkipWithError("no TLS connection");
    return;
  }
  Feeder feeder(server.child.in);
  std::vector<char> buffer(kPiece);
  pipe.timeout = kWaitMs;
  for (auto _ : state) {
    size_t done = 0;
    while (done < kPerIteration) {
      uint32_t received = 0;
      if (pipe.readPipe(buffer.data(), kPiece, &received, 0) != ZU_NET_OK) {
        state.SkipWithError("read failed");
        break;
      }
      done += received;
    }
  }
  pipe.reset();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}

void readPeer(benchmark::State& state) {
  Server server;
  if (!certificate().ok || !server.ready()) {
    state.SkipWithError("no TLS server");
    return;
  }
  Child peer(client(server), true);
  Feeder feeder(server.child.in);
  std::vector<char> buffer(kPiece);
  for (auto _ : state) {
    size_t done = 0;
    while (done < kPerIteration) {
      pollfd waiter = {peer.out, POLLIN, 0};
      ssize_t got = poll(&waiter, 1, kWaitMs) == 1 ? read(peer.out, buffer.data(), kPiece) : -1;
      if (got <= 0) {
        state.SkipWithError("read failed");
        break;
      }
      done += static_cast<size_t>(got);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}

// Wall time: the work happens in the peers as much as in this thread.
BENCHMARK(writeZu)->Name("tls_write/zu")->UseRealTime();
BENCHMARK(writePeer)->Name("tls_write/peer")->UseRealTime();
BENCHMARK(readZu)->Name("tls_read/zu")->UseRealTime();
BENCHMARK(readPeer)->Name("tls_read/peer")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  return runBenchmarksWithRatios(argc, argv);
}
