// Loopback throughput of the TLS pipe beside "openssl s_client", both
// against the same TLS server ("openssl s_server" with a certificate made
// for the run), 1 MiB per iteration. Writes: the server drops what it
// receives. Reads: the server, in its web mode, sends a file made for the
// run in answer to one request.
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
#include <cerrno>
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
// Reads run a fixed number of iterations: the file served holds them all.
constexpr int kReadIterations = 48;
constexpr size_t kFileBytes = kReadIterations * kPerIteration;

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
                          " -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1"
                          " && head -c " + std::to_string(kFileBytes) + " /dev/zero > served";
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
  Child(const std::vector<std::string>& args, bool takeOutput, const char* directory = nullptr) {
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (pipe2(input, O_CLOEXEC) != 0) return;
    if (takeOutput && pipe2(output, O_CLOEXEC) != 0) return;
    // Made before the fork: the child only calls what is safe before exec.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    pid = fork();
    if (pid == 0) {
      if (directory != nullptr && chdir(directory) != 0) _exit(126);
      dup2(input[0], 0);
      dup2(takeOutput ? output[1] : null, 1);
      dup2(null, 2);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(null);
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

// "openssl s_server" on a free port, ready to accept; in web mode it
// answers "GET /served" with the file.
struct Server {
  uint16_t port = freePort();
  Child child;
  explicit Server(bool web)
      : child(arguments(web), false, certificate().dir.c_str()) {}
  std::vector<std::string> arguments(bool web) const {
    std::vector<std::string> args = {"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port),
                                     "-quiet", "-cert", certificate().path("server.pem"),
                                     "-key", certificate().path("server.key")};
    if (web) args.push_back("-WWW");
    return args;
  }
  // Listening once the port can no longer be bound: this tells without a
  // probe connection, which the server would take for a failed client.
  bool ready() const {
    for (int i = 0; i < 500; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in in{};
      in.sin_family = AF_INET;
      in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      in.sin_port = htons(port);
      bool taken = bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0 && errno == EADDRINUSE;
      close(fd);
      if (taken) return true;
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

bool openZu(ZuSSLSock& pipe, const Server& server) {
  pipe.setTrustStore(certificate().path("server.pem").c_str(), nullptr);
  return server.ready() && pipe.openPipe(server.port, nullptr, "127.0.0.1", nullptr) == ZU_NET_OK;
}

std::vector<std::string> client(const Server& server) {
  return {"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(server.port), "-quiet"};
}

constexpr char kRequest[] = "GET /served HTTP/1.0\r\n\r\n";

// Reads past the answer's heading; what came after it is left in *extra.
template <typename Read>
bool skipHeading(Read read, size_t* extra) {
  std::string seen;
  char buffer[4096];
  while (seen.size() < 4096) {
    ssize_t got = read(buffer, sizeof buffer);
    if (got <= 0) return false;
    seen.append(buffer, static_cast<size_t>(got));
    size_t end = seen.find("\r\n\r\n");
    if (end != std::string::npos) {
      *extra = seen.size() - end - 4;
      return true;
    }
  }
  return false;
}

// The timed reads after the heading: done bytes of the stream are already in.
template <typename Read>
void readTimed(benchmark::State& state, Read read, size_t done) {
  std::vector<char> buffer(kPiece);
  for (auto _ : state) {
    while (done < kPerIteration) {
      ssize_t got = read(buffer.data(), kPiece);
      if (got <= 0) {
        state.SkipWithError("read failed");
        break;
      }
      done += static_cast<size_t>(got);
    }
    done -= kPerIteration;
  }
}

void writeZu(benchmark::State& state) {
  Server server(false);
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
  Server server(false);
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
  Server server(true);
  ZuSSLSock pipe;
  if (!certificate().ok || !openZu(pipe, server) ||
      pipe.writePipe(kRequest, sizeof kRequest - 1, 0) != ZU_NET_OK) {
    state.SkipWithError("no TLS connection");
    return;
  }
  pipe.timeout = kWaitMs;
  auto read = [&](char* buffer, size_t size) -> ssize_t {
    uint32_t received = 0;
    if (pipe.readPipe(buffer, static_cast<uint32_t>(size), &received, 0) != ZU_NET_OK) return -1;
    return received;
  };
  size_t done = 0;
  if (!skipHeading(read, &done)) {
    state.SkipWithError("no answer");
    return;
  }
  readTimed(state, read, done);
  pipe.reset();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}

void readPeer(benchmark::State& state) {
  Server server(true);
  if (!certificate().ok || !server.ready()) {
    state.SkipWithError("no TLS server");
    return;
  }
  Child peer(client(server), true);
  auto read = [&](char* buffer, size_t size) -> ssize_t {
    pollfd waiter = {peer.out, POLLIN, 0};
    return poll(&waiter, 1, kWaitMs) == 1 ? ::read(peer.out, buffer, size) : -1;
  };
  size_t done = 0;
  if (!writeAll(peer.in, kRequest, sizeof kRequest - 1) || !skipHeading(read, &done)) {
    state.SkipWithError("no answer");
    return;
  }
  readTimed(state, read, done);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}

// Wall time: the work happens in the peers as much as in this thread.
BENCHMARK(writeZu)->Name("tls_write/zu")->UseRealTime();
BENCHMARK(writePeer)->Name("tls_write/peer")->UseRealTime();
BENCHMARK(readZu)->Name("tls_read/zu")->UseRealTime()->Iterations(kReadIterations);
BENCHMARK(readPeer)->Name("tls_read/peer")->UseRealTime()->Iterations(kReadIterations);

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  return runBenchmarksWithRatios(argc, argv);
}
