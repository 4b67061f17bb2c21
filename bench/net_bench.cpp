// Loopback throughput of the TCP pipe's write and read beside a plain
// send/recv loop on the same kind of connection, 1 MiB per iteration in
// 64 KiB pieces. The far end (a drain or a feeder thread) is the same plain
// loop for both sides.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "bench_ratio.h"
#include "zu/net/tcpip.h"

namespace {

// Size of every send, recv, writePipe and readPipe call and of the drain and feed buffers.
constexpr size_t kPiece = 64 * 1024;
// Sixteen 64 KiB pieces per iteration; SetBytesProcessed multiplies this by the iteration count.
constexpr size_t kPerIteration = 1024 * 1024;

// A listener on 127.0.0.1 with one accepted connection.
struct Loopback {
  // The listening socket, closed by the destructor; -1 until the constructor makes it.
  int listener = -1;
  uint16_t port = 0;
  Loopback() {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is left at zero by the value-initialization, so the kernel picks a free port, which
    // getsockname reads back below.
    bind(listener, reinterpret_cast<sockaddr*>(&in), sizeof in);
    listen(listener, 4);
    socklen_t length = sizeof in;
    getsockname(listener, reinterpret_cast<sockaddr*>(&in), &length);
    port = ntohs(in.sin_port);
  }
  ~Loopback() { close(listener); }
  // Waits at most 5000 ms for a pending connection and returns -1 on timeout or poll error, so a
  // connection that never arrives cannot block accept forever.
  int accept() const {
    pollfd waiter = {listener, POLLIN, 0};
    if (poll(&waiter, 1, 5000) != 1) return -1;
    return ::accept(listener, nullptr, nullptr);
  }
  // A plain client socket with the options the pipe sets too.
  int connectPlain() const {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in.sin_port = htons(port);
    // Blocking connect; the listener is already listening, so the connection completes into the
    // backlog before accept is called.
    connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in);
    return fd;
  }
};

// Reads until the other end closes (recv returns 0) or fails, which is what lets the thread be
// joined.
void drain(int fd) {
  std::vector<char> buffer(kPiece);
  while (recv(fd, buffer.data(), buffer.size(), 0) > 0) {
  }
}

// Keeps sending until send fails, which happens once the client end is closed; MSG_NOSIGNAL turns
// a closed peer into an error return instead of SIGPIPE ending the process.
void feed(int fd) {
  std::vector<char> buffer(kPiece, 'f');
  while (send(fd, buffer.data(), buffer.size(), MSG_NOSIGNAL) > 0) {
  }
}

// send may take only part of the buffer; for example, 40000 of 65536 bytes sent leaves 25536 to
// send from data + 40000.
bool sendAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t sent = send(fd, data, length, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

void writeZu(benchmark::State& state) {
  Loopback loopback;
  ZuTCPIP pipe;
  // The connection waits in the listener's backlog, so accepting it after openPipe returns is
  // enough.
  if (pipe.openPipe(loopback.port, nullptr, "127.0.0.1", nullptr) != ZU_NET_OK) {
    state.SkipWithError("no connection");
    return;
  }
  int server = loopback.accept();
  // The drainer runs for the whole timed loop; without it the socket buffers would fill and writes
  // would block.
  std::thread drainer(drain, server);
  std::vector<char> piece(kPiece, 'z');
  for (auto _ : state) {
    for (size_t done = 0; done < kPerIteration; done += kPiece) {
      if (pipe.writePipe(piece.data(), kPiece, 0) != ZU_NET_OK) state.SkipWithError("write failed");
    }
  }
  // Closing first makes the drainer's recv return 0; joining before this would wait forever.
  pipe.closePipe();
  drainer.join();
  close(server);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}

void writePeer(benchmark::State& state) {
  Loopback loopback;
  int client = loopback.connectPlain();
  int server = loopback.accept();
  std::thread drainer(drain, server);
  std::vector<char> piece(kPiece, 'p');
  for (auto _ : state) {
    for (size_t done = 0; done < kPerIteration; done += kPiece) {
      if (!sendAll(client, piece.data(), kPiece)) state.SkipWithError("send failed");
    }
  }
  close(client);
  drainer.join();
  close(server);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}

void readZu(benchmark::State& state) {
  Loopback loopback;
  ZuTCPIP pipe;
  if (pipe.openPipe(loopback.port, nullptr, "127.0.0.1", nullptr) != ZU_NET_OK) {
    state.SkipWithError("no connection");
    return;
  }
  int server = loopback.accept();
  std::thread feeder(feed, server);
  std::vector<char> buffer(kPiece);
  // A read may return fewer bytes than asked, so bytes are summed until 1 MiB; the last read can
  // overshoot, e.g. 1000000 done plus 65536 gives 1065536.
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
  // The feeder only stops when its send fails, so the client end must be closed before the join.
  pipe.closePipe();
  feeder.join();
  close(server);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}

void readPeer(benchmark::State& state) {
  Loopback loopback;
  int client = loopback.connectPlain();
  int server = loopback.accept();
  std::thread feeder(feed, server);
  std::vector<char> buffer(kPiece);
  for (auto _ : state) {
    size_t done = 0;
    while (done < kPerIteration) {
      ssize_t got = recv(client, buffer.data(), kPiece, 0);
      if (got <= 0) {
        state.SkipWithError("recv failed");
        break;
      }
      done += static_cast<size_t>(got);
    }
  }
  // A reset, as the pipe's default close, so the feeder stops at once.
  linger now = {1, 0};
  // With l_linger 0, close does not wait for unsent data, and the feeder's next send fails instead
  // of blocking.
  setsockopt(client, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  close(client);
  feeder.join();
  close(server);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}

// Both ends wait on each other: the time that counts is the wall's.
BENCHMARK(writeZu)->Name("loopback_write/zu")->UseRealTime();
BENCHMARK(writePeer)->Name("loopback_write/peer")->UseRealTime();
BENCHMARK(readZu)->Name("loopback_read/zu")->UseRealTime();
BENCHMARK(readPeer)->Name("loopback_read/peer")->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return runBenchmarksWithRatios(argc, argv); }
