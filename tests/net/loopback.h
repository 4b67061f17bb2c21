// Loopback listeners and peers for the network tests. Every wait is bounded:
// accepts and reads give up after the time they are given.
#ifndef ZU_TESTS_NET_LOOPBACK_H
#define ZU_TESTS_NET_LOOPBACK_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace nettest {

inline int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// True when the descriptor is open in this process.
inline bool isOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

// 127.0.0.1 (AF_INET) or ::1 (otherwise) with port into address; its length.
inline socklen_t loopbackAddress(int family, uint16_t port, sockaddr_storage* address) {
  *address = sockaddr_storage{};
  if (family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(address);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in->sin_port = htons(port);
    return sizeof *in;
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(address);
  in6->sin6_family = AF_INET6;
  in6->sin6_addr = in6addr_loopback;
  in6->sin6_port = htons(port);
  return sizeof *in6;
}

// A listening socket on 127.0.0.1 or ::1 with a port the system chose.
class Listener {
 public:
  explicit Listener(int family = AF_INET, int backlog = 8) : family_(family) {
    fd_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage address{};
    socklen_t length = loopbackAddress(family, 0, &address);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(fd_, backlog) != 0) {
      close(fd_);
      fd_ = -1;
      return;
    }
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  }
  ~Listener() {
    if (fd_ >= 0) close(fd_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  bool ok() const { return fd_ >= 0; }
  uint16_t port() const { return port_; }
  int fd() const { return fd_; }

  // The next connection, or -1 after waitMs.
  int accept(int waitMs = 5000) const {
    pollfd waiter = {fd_, POLLIN, 0};
    if (poll(&waiter, 1, waitMs) != 1) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int family_;
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Reads until count bytes came, the peer closed, or waitMs passed.
inline std::string readBytes(int fd, size_t count, int waitMs = 5000) {
  std::string out;
  int64_t deadline = nowMs() + waitMs;
  std::vector<char> buffer(65536);
  while (out.size() < count) {
    int64_t left = deadline - nowMs();
    if (left <= 0) break;
    pollfd waiter = {fd, POLLIN, 0};
    if (poll(&waiter, 1, static_cast<int>(left)) != 1) break;
    size_t want = count - out.size() < buffer.size() ? count - out.size() : buffer.size();
    ssize_t got = recv(fd, buffer.data(), want, 0);
    if (got <= 0) break;
    out.append(buffer.data(), static_cast<size_t>(got));
  }
  return out;
}

inline bool sendBytes(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t sent = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    done += static_cast<size_t>(sent);
  }
  return true;
}

// Closes with a reset rather than an orderly end.
inline void closeWithReset(int fd) {
  linger now = {1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  close(fd);
}

// A port on 127.0.0.1 that nothing listens on (bound, never listened, so
// no other test takes it while this one runs).
class RefusedPort {
 public:
  RefusedPort() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&in), sizeof in);
    socklen_t length = sizeof in;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&in), &length);
    port_ = ntohs(in.sin_port);
  }
  ~RefusedPort() { close(fd_); }
  RefusedPort(const RefusedPort&) = delete;
  RefusedPort& operator=(const RefusedPort&) = delete;
  uint16_t port() const { return port_; }

 private:
  int fd_;
  uint16_t port_ = 0;
};

// A listener whose accept queue is full: further connects stay pending,
// all on loopback.
class FullListener {
 public:
  FullListener() : listener_(AF_INET, 0) {
    for (int i = 0; i < 16 && listener_.ok(); ++i) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      sockaddr_in in{};
      in.sin_family = AF_INET;
      in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      in.sin_port = htons(listener_.port());
      connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in);
      clients_.push_back(fd);
      pollfd waiter = {fd, POLLOUT, 0};
      if (poll(&waiter, 1, 200) == 0) {
        full_ = true;
        break;
      }
    }
  }
  ~FullListener() {
    for (int fd : clients_) close(fd);
  }
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;
  bool full() const { return full_; }
  uint16_t port() const { return listener_.port(); }

 private:
  Listener listener_;
  std::vector<int> clients_;
  bool full_ = false;
};

// Whether ::1 can be bound here.
inline bool haveIPv6Loopback() {
  Listener probe(AF_INET6);
  return probe.ok();
}

}  // namespace nettest

#endif
