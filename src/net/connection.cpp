// The connection functions over a caller's connection block. They keep no
// state of their own beyond the resolver table's two learnt flags; a block
// belongs to one thread at a time.
#include "zu/net/connection.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "bos/file_internal.h"
#include "net/connection_block.h"
#include "net/socket_api.h"

// Sends and receives go through this table so the calls can be replaced; it starts with the system
// send and recv.
ZuNetCalls zuNetCalls = {::send, ::recv};

namespace {

// Four 8-bit fields packed from high to low; ConnectionVer returns this value.
constexpr int32_t kConnectionVersion = (7 << 24) | (0 << 16) | (2 << 8) | 7;
constexpr short kConnectEvents = POLLIN | POLLPRI | POLLOUT;
// In ConnectionCheckForData, any event bit outside this set counts as a failure.
constexpr short kDataEvents = POLLIN | POLLPRI | POLLRDNORM | POLLRDBAND;  // 0xC3
// ConnectionRead waits at most this many milliseconds for data.
constexpr int kReadWait = 10000;
// Size of the host and scope work areas; hosts of this length or longer are refused.
constexpr size_t kHostArea = 1024;

ConnectionBlock* blockOf(void* area) { return static_cast<ConnectionBlock*>(area); }

// Keeps the failure in the block's error record and hands its number to the
// caller. function and call are static text (null stands for "").
void recordFailure(ConnectionBlock* block, int32_t number, const char* function, const char* call,
                   int32_t errorClass, int32_t* error) {
  block->errorNumber = static_cast<uint16_t>(number);
  // -1 selects kConnNothingHappened as the class.
  block->errorClass = static_cast<uint16_t>(errorClass == -1 ? kConnNothingHappened : errorClass);
  block->functionName = function;
  block->callName = call;
  snprintf(block->errorText, sizeof block->errorText, "%s (%s()).",
           function != nullptr ? function : "", call != nullptr ? call : "");
  *error = number;
}

// Reads the flags and calls fcntl again only when O_NONBLOCK must change; a failure sets *ok to
// false, and nothing here sets it back to true.
void setBlocking(int socket, bool blocking, bool* ok) {
  int flags = fcntl(socket, F_GETFL);
  if (flags < 0) {
    *ok = false;
    return;
  }
  int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  if (wanted != flags && fcntl(socket, F_SETFL, wanted) != 0) *ok = false;
}

// Linger, no-delay and keep-alive as the block asks. The options are
// wishes: a refusal leaves the connection usable.
void applyOptions(const ConnectionBlock* block, int socket) {
  if (block->setLinger != 0) {
    struct linger value = {block->lingerOn, block->lingerSeconds};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &value, sizeof value);
  }
  int on = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  int keepAlive = block->keepAlive;
  setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &keepAlive, sizeof keepAlive);
}

// Asks for at least the desired size; false when the current size cannot
// be read.
bool growBuffer(int socket, int option, int32_t desired) {
  // 0 means no request, so the system default stays.
  if (desired == 0) return true;
  int current = 0;
  socklen_t length = sizeof current;
  if (getsockopt(socket, SOL_SOCKET, option, &current, &length) != 0) return false;
  // Never shrinks the buffer, because a larger current size is kept; a refused set still counts as
  // success.
  if (current < desired) setsockopt(socket, SOL_SOCKET, option, &desired, sizeof desired);
  return true;
}

// A fresh socket kept clear of descriptors 0 to 2, which callers of the
// block take for "no socket".
int openSocket(int family, int type, int protocol) {
  // SOCK_CLOEXEC keeps the socket from passing into programs the process executes.
  int made = socket(family, type | SOCK_CLOEXEC, protocol);
  if (made < 0) return -1;
  return bosKeepAboveStdio(made);
}

void closeQuietly(int* socket) {
  // Leaves -1 behind, so a second call does nothing.
  if (*socket >= 0) close(*socket);
  *socket = -1;
}

// Waits for a non-blocking connect until deadline (negative: none). 0
// connected, 1 refused or otherwise failed (try the next address), 2 out of
// time.
int awaitConnect(int socket, int64_t deadline) {
  struct pollfd waiter = {socket, kConnectEvents, 0};
  for (;;) {
    // Without a deadline, zuRemaining gives -1, and poll then waits with no limit.
    int ready = poll(&waiter, 1, zuRemaining(deadline));
    if (ready > 0) break;
    if (ready == 0) return 2;
    if (errno == ETIME || errno == ETIMEDOUT) return 2;
    // EAGAIN and EINTR go round again until the deadline runs out.
    if (errno != EAGAIN && errno != EINTR) return 1;
    if (deadline >= 0 && zuRemaining(deadline) == 0) return 2;
  }
  int pending = 0;
  socklen_t length = sizeof pending;
  // Once the socket is ready, SO_ERROR carries the outcome of the connect.
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &length) != 0 || pending != 0) return 1;
  return 0;
}

// Splits "host%scope"; false when either part is empty or too long.
bool splitScope(const char* host, char* hostPart, char* scope) {
  const char* percent = strchr(host, '%');
  size_t length = strlen(host);
  // The length is checked before copying, so both parts and their terminators fit in kHostArea.
  if (length >= kHostArea) return false;
  scope[0] = 0;
  if (percent == nullptr) {
    memcpy(hostPart, host, length + 1);
    return true;
  }
  size_t hostLength = static_cast<size_t>(percent - host);
  // For example, "fe80::1%eth0" gives host "fe80::1" and scope "eth0", while "%eth0" and
  // "fe80::1%" are refused.
  if (hostLength == 0 || percent[1] == 0) return false;
  memcpy(hostPart, host, hostLength);
  hostPart[hostLength] = 0;
  // Copies the scope's terminator as well, since length - hostLength counts the percent sign's
  // place.
  memcpy(scope, percent + 1, length - hostLength);
  return true;
}

// The resolver's flags may be read and set by several threads, so they use acquire and release.
int32_t loadFlag(int32_t* flag) { return __atomic_load_n(flag, __ATOMIC_ACQUIRE); }
void storeFlag(int32_t* flag, int32_t value) { __atomic_store_n(flag, value, __ATOMIC_RELEASE); }

}  // namespace

int64_t zuNowMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // A monotonic clock, so wall-clock changes do not move the deadlines.
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int zuRemaining(int64_t deadline) {
  // Gives -1 for no deadline, 0 once it has passed, and otherwise the milliseconds left, clamped
  // to INT_MAX to suit poll.
  if (deadline < 0) return -1;
  int64_t left = deadline - zuNowMilliseconds();
  if (left < 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

int zuSendAll(int socket, const void* data, size_t length, int flags) {
  const char* at = static_cast<const char*>(data);
  while (length > 0) {
    // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
    ssize_t sent = zuNetCalls.send(socket, at, length, flags | MSG_NOSIGNAL);
    if (sent > 0) {
      at += sent;
      length -= static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    // A send of zero bytes is reported as kConnNothingHappened, and an error as its errno.
    return sent == 0 ? kConnNothingHappened : errno;
  }
  return 0;
}

int32_t ConnectionObjectSize() { return static_cast<int32_t>(sizeof(ConnectionBlock)); }

int32_t ConnectionVer() { return kConnectionVersion; }

// Resolves host, which may be "host%scope", and tries each address in turn until one connects;
// timeout in milliseconds covers all tries, and a negative value means no limit. Returns 1 with
// the socket stored in the block, or 0 with the failure recorded in the block and in *error.
int32_t ConnectionOpen(void* area, const char* host, uint16_t port, int32_t* error,
                       ZuSocketAPI* resolver, int32_t timeout) {
  int32_t ignored = 0;
  if (error == nullptr) error = &ignored;
  *error = 0;
  ConnectionBlock* block = blockOf(area);
  // Set first, so a failed open leaves the block with no socket.
  block->socket = -1;
  if (resolver == nullptr) {
    if (zuInitSocketAPI() != 0) {
      recordFailure(block, kConnNothingHappened, "ConnectionOpen", "getaddrinfo", -1, error);
      return 0;
    }
    resolver = &zuSocketAPI;
  }
  if (host == nullptr) host = "";
  char hostPart[kHostArea];
  char scope[kHostArea];
  if (!splitScope(host, hostPart, scope)) {
    // The host itself names what was wrong; the text keeps it, the name
    // field must not point at the caller's string.
    recordFailure(block, kConnNothingHappened, "ConnectionOpen", nullptr, -1, error);
    snprintf(block->errorText, sizeof block->errorText, "ConnectionOpen (%.480s()).", host);
    return 0;
  }
  bool scoped = scope[0] != 0;

  struct addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  struct addrinfo* list = nullptr;
  // While scopedNamesAccepted is set, the whole scoped name goes to getaddrinfo. On a failure
  // before any probe, the bare host is tried instead and the flag is cleared, so later calls pass
  // the scope by interface index.
  if (scoped && loadFlag(&resolver->scopedNamesAccepted) != 0) {
    int code = resolver->getaddrinfo(host, nullptr, &hints, &list);
    if (code == 0) {
      storeFlag(&resolver->scopedNamesProbed, 1);
      storeFlag(&resolver->scopedNamesAccepted, 1);
    } else if (loadFlag(&resolver->scopedNamesProbed) == 0 &&
               resolver->getaddrinfo(hostPart, nullptr, &hints, &list) == 0) {
      // The scope goes on by interface index below.
      storeFlag(&resolver->scopedNamesProbed, 1);
      storeFlag(&resolver->scopedNamesAccepted, 0);
    } else {
      list = nullptr;
      recordFailure(block, 0, "ConnectionOpen", resolver->gai_strerror(code), -1, error);
      return 0;
    }
  } else if (resolver->getaddrinfo(hostPart, nullptr, &hints, &list) != 0) {
    recordFailure(block, 0, "ConnectionOpen", "getaddrinfo", -1, error);
    return 0;
  }

  int socket = -1;
  int32_t number = kConnNothingHappened;
  const char* call = "";
  unsigned int scopeIndex = 0;
  // The scope goes by index only when scoped names were not accepted and if_nametoindex is
  // present; an unknown interface gives index 0.
  bool scopeByIndex = scoped && loadFlag(&resolver->scopedNamesAccepted) == 0 &&
                      resolver->if_nametoindex != nullptr;
  if (scopeByIndex) scopeIndex = resolver->if_nametoindex(scope);
  int64_t start = 0;
  int64_t deadline = -1;
  block->port = port;
  bool connected = false;
  for (struct addrinfo* at = list; at != nullptr && !connected; at = at->ai_next) {
    // The clock starts at the first address, and no later address is tried once timeout has
    // passed. For example, timeout 3000 with 3100 ms spent ends with kConnTimedOut.
    if (timeout >= 0) {
      if (at == list) {
        start = zuNowMilliseconds();
        deadline = start + timeout;
      } else if (zuNowMilliseconds() - start > timeout) {
        number = kConnTimedOut;
        call = "connect";
        break;
      }
    }
    socket = openSocket(at->ai_family, at->ai_socktype, at->ai_protocol);
    // When no socket can be made, the loop moves to the next address.
    if (socket < 0) continue;
    bool ok = true;
    if (block->blockingConnect == 0) setBlocking(socket, false, &ok);
    // A failed fcntl ends all tries; the open socket is closed after the loop.
    if (!ok) break;
    applyOptions(block, socket);
    if (!growBuffer(socket, SO_RCVBUF, block->receiveBufferSize) ||
        !growBuffer(socket, SO_SNDBUF, block->sendBufferSize)) {
      break;
    }

    struct sockaddr_storage local;
    struct sockaddr_storage target;
    memset(&local, 0, sizeof local);
    memset(&target, 0, sizeof target);
    // No more than the storage can hold is copied.
    size_t length = at->ai_addrlen < sizeof target ? at->ai_addrlen : sizeof target;
    memcpy(&target, at->ai_addr, length);
    socklen_t localLength = 0;
    // The local end binds to the wildcard address of the same family with port 0, so the system
    // picks the port.
    if (at->ai_family == AF_INET) {
      auto* any = reinterpret_cast<struct sockaddr_in*>(&local);
      any->sin_family = AF_INET;
      any->sin_addr.s_addr = htonl(INADDR_ANY);
      localLength = sizeof(struct sockaddr_in);
      reinterpret_cast<struct sockaddr_in*>(&target)->sin_port = htons(port);
    } else if (at->ai_family == AF_INET6) {
      auto* any = reinterpret_cast<struct sockaddr_in6*>(&local);
      any->sin6_family = AF_INET6;
      any->sin6_addr = in6addr_any;
      if (scopeByIndex) any->sin6_scope_id = scopeIndex;
      localLength = sizeof(struct sockaddr_in6);
      auto* peer = reinterpret_cast<struct sockaddr_in6*>(&target);
      peer->sin6_port = htons(port);
      if (scopeByIndex) peer->sin6_scope_id = scopeIndex;
    }
    // Families other than IPv4 and IPv6 are skipped, as are sockets that fail to bind.
    if (localLength == 0 ||
        bind(socket, reinterpret_cast<struct sockaddr*>(&local), localLength) != 0) {
      closeQuietly(&socket);
      continue;
    }
    if (connect(socket, reinterpret_cast<struct sockaddr*>(&target),
                static_cast<socklen_t>(length)) == 0) {
      connected = true;
    } else if (block->blockingConnect != 0 || errno != EINPROGRESS) {
      closeQuietly(&socket);
      continue;
    } else {
      int outcome = awaitConnect(socket, deadline);
      // Running out of time stops all tries, while other failures move on to the next address.
      if (outcome == 2) {
        number = kConnTimedOut;
        call = "connect";
        break;
      }
      if (outcome != 0) {
        closeQuietly(&socket);
        continue;
      }
      connected = true;
    }
    if (connected) {
      // The connected socket goes back to blocking mode for the reads and writes that follow.
      setBlocking(socket, true, &ok);
      if (!ok) {
        connected = false;
        break;
      }
      memcpy(&block->peer, &target, sizeof target);
    }
  }
  resolver->freeaddrinfo(list);
  if (!connected) {
    closeQuietly(&socket);
    recordFailure(block, number, "ConnectionOpen", call, -1, error);
    return 0;
  }
  block->socket = socket;
  block->poll.fd = socket;
  // The block's poll entry is set up to watch the new socket for readable data.
  block->poll.events = POLLIN;
  block->poll.revents = 0;
  return 1;
}

// Returns null with the first IPv4 address in *address, in network byte order as the resolver
// gives it. Otherwise it returns the name of the failing call and records the failure in the
// block.
const char* MapHostNameToAddressV4(void* area, const char* host, uint32_t* address,
                                   int32_t* error) {
  int32_t ignored = 0;
  if (error == nullptr) error = &ignored;
  ConnectionBlock* block = blockOf(area);
  struct hostent entry;
  struct hostent* found = nullptr;
  char work[1024];
  int lookupError = 0;
  int result =
      gethostbyname_r(host != nullptr ? host : "", &entry, work, sizeof work, &found, &lookupError);
  // A found entry counts as success whatever lookupError says, and no entry with no error is
  // treated as HOST_NOT_FOUND.
  if (found != nullptr && lookupError == HOST_NOT_FOUND) lookupError = 0;
  if (found == nullptr && result == 0 && lookupError == 0) lookupError = HOST_NOT_FOUND;
  if (result != 0 || lookupError != 0) {
    recordFailure(block, result != 0 ? result : lookupError, "MapHostNameToAddress",
                  "gethostbyname_r", -1, error);
    return "gethostbyname_r";
  }
  // Only a 4-byte address is accepted.
  if (found->h_addr_list == nullptr || found->h_addr_list[0] == nullptr ||
      found->h_length != static_cast<int>(sizeof *address)) {
    recordFailure(block, kConnNothingHappened, "MapHostNameToAddress", "", -1, error);
    return "";
  }
  memcpy(address, found->h_addr_list[0], sizeof *address);
  return nullptr;
}

// Copies the first result's address, IPv4 or IPv6, into address, which receives up to a
// sockaddr_storage. Returns null on success, or the error text that is also recorded in the block.
const char* MapHostNameToAddress(void* area, const char* host, void* address, int32_t* error,
                                 ZuSocketAPI* resolver) {
  int32_t ignored = 0;
  if (error == nullptr) error = &ignored;
  ConnectionBlock* block = blockOf(area);
  if (resolver == nullptr) {
    if (zuInitSocketAPI() != 0) {
      recordFailure(block, kConnNothingHappened, "MapHostNameToAddress", "getaddrinfo", -1, error);
      return "getaddrinfo";
    }
    resolver = &zuSocketAPI;
  }
  struct addrinfo* list = nullptr;
  int code = resolver->getaddrinfo(host != nullptr ? host : "", nullptr, nullptr, &list);
  if (code != 0) {
    const char* message = resolver->gai_strerror(code);
    recordFailure(block, kConnNothingHappened, "MapHostNameToAddress", message, -1, error);
    return message;
  }
  const char* failed = nullptr;
  if (list != nullptr && (list->ai_family == AF_INET || list->ai_family == AF_INET6) &&
      list->ai_addrlen <= sizeof(struct sockaddr_storage)) {
    memcpy(address, list->ai_addr, list->ai_addrlen);
  } else {
    failed = "";
    recordFailure(block, kConnNothingHappened, "MapHostNameToAddress", failed, -1, error);
  }
  resolver->freeaddrinfo(list);
  return failed;
}

// Opens over IPv4 only. host is tried first as dotted text and then through
// MapHostNameToAddressV4. The do-while(false) sends every failure to the end, where the socket is
// closed and number and call are recorded.
int32_t ConnectionOpenV4(void* area, const char* host, uint16_t port, int32_t* error,
                         int32_t timeout) {
  int32_t ignored = 0;
  if (error == nullptr) error = &ignored;
  *error = 0;
  ConnectionBlock* block = blockOf(area);
  block->socket = -1;
  int32_t number = 0;
  const char* call = "";
  int socket = openSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  int64_t deadline = timeout >= 0 ? zuNowMilliseconds() + timeout : -1;
  bool ok = true;
  struct sockaddr_in target;
  memset(&target, 0, sizeof target);
  target.sin_family = AF_INET;
  do {
    if (socket < 0) {
      number = errno;
      call = "socket";
      break;
    }
    if (block->blockingConnect == 0) setBlocking(socket, false, &ok);
    if (!ok) {
      number = kConnNothingHappened;
      break;
    }
    applyOptions(block, socket);
    struct sockaddr_in local;
    memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(socket, reinterpret_cast<struct sockaddr*>(&local), sizeof local) != 0) {
      number = errno;
      call = "bind";
      break;
    }
    if (host == nullptr || inet_pton(AF_INET, host, &target.sin_addr) != 1) {
      uint32_t address = 0;
      int32_t mapError = 0;
      const char* failed = MapHostNameToAddressV4(block, host, &address, &mapError);
      if (failed != nullptr) {
        number = kConnNothingHappened;
        call = failed;
        break;
      }
      target.sin_addr.s_addr = address;
    }
    block->port = port;
    target.sin_port = htons(port);
    call = "connect";
    if (connect(socket, reinterpret_cast<struct sockaddr*>(&target), sizeof target) != 0) {
      if (block->blockingConnect != 0 || errno != EINPROGRESS) {
        number = errno;
        break;
      }
      struct pollfd waiter = {socket, kConnectEvents, 0};
      int ready = 0;
      // EAGAIN and EINTR repeat the poll while time remains.
      do {
        ready = poll(&waiter, 1, zuRemaining(deadline));
      } while (ready < 0 && (errno == EAGAIN || errno == EINTR) && zuRemaining(deadline) != 0);
      // The same errors, once time has run out, count as a timeout.
      if (ready == 0 || (ready < 0 && (errno == ETIME || errno == ETIMEDOUT || errno == EAGAIN ||
                                       errno == EINTR))) {
        number = kConnTimedOut;
        break;
      }
      if (ready < 0) {
        number = errno;
        break;
      }
      int pending = 0;
      socklen_t length = sizeof pending;
      if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
        number = errno;
        break;
      }
      // pending holds the errno that the connect ended with.
      if (pending != 0) {
        number = pending;
        break;
      }
    }
    setBlocking(socket, true, &ok);
    if (!ok) {
      number = kConnNothingHappened;
      call = "";
      break;
    }
    // Zeroed first, so no bytes past the sockaddr_in keep an earlier address.
    memset(&block->peer, 0, sizeof block->peer);
    memcpy(&block->peer, &target, sizeof target);
    block->socket = socket;
    block->poll.fd = socket;
    block->poll.events = POLLIN;
    block->poll.revents = 0;
    return 1;
  } while (false);
  closeQuietly(&socket);
  recordFailure(block, number, "ConnectionOpen", call, -1, error);
  return 0;
}

// Waits up to kReadWait milliseconds for data, then makes one recv of up to size bytes and returns
// the count. A return of 0 means timeout, a closed peer or an error, each recorded in the block.
// The two int32_t arguments are unused.
int32_t ConnectionRead(void* area, char* buffer, uint16_t size, int32_t, int32_t, int32_t* error) {
  int32_t ignored = 0;
  if (error == nullptr) error = &ignored;
  *error = 0;
  ConnectionBlock* block = blockOf(area);
  int64_t deadline = zuNowMilliseconds() + kReadWait;
  struct pollfd waiter = {block->socket, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&waiter, 1, zuRemaining(deadline));
  } while (ready < 0 && errno == EINTR);
  int32_t number = 0;
  if (ready > 0) {
    ssize_t got = 0;
    do {
      got = zuNetCalls.recv(block->socket, buffer, size, 0);
    } while (got < 0 && errno == EINTR);
    if (got > 0) return static_cast<int32_t>(got);
    // A recv of 0 means the peer closed the connection.
    number = got == 0 ? kConnNothingHappened : errno;
  } else {
    number = ready == 0 ? kConnTimedOut : errno;
  }
  recordFailure(block, number, "ConnectionRead", "recv", -1, error);
  return 0;
}

namespace {

// Sends all length bytes and returns length, or returns 0 with the failure recorded. Because
// length is uint16_t, one call sends at most 65535 bytes.
int32_t writeAll(void* area, const char* data, uint16_t length, int32_t* error, int flags,
                 const char* function) {
  int32_t ignored = 0;
  if (error == nullptr) error = &ignored;
  *error = 0;
  ConnectionBlock* block = blockOf(area);
  int failed = zuSendAll(block->socket, data, length, flags);
  if (failed != 0) {
    recordFailure(block, failed, function, "send", -1, error);
    return 0;
  }
  return length;
}

}  // namespace

int32_t ConnectionWrite(void* area, const char* data, uint16_t length, int32_t* error) {
  return writeAll(area, data, length, error, 0, "ConnectionWrite");
}

// MSG_OOB sends the bytes as TCP urgent data.
int32_t ConnectionWriteOOB(void* area, const char* data, uint16_t length, int32_t* error) {
  return writeAll(area, data, length, error, MSG_OOB, "ConnectionWriteOOB");
}

int32_t ConnectionTransact(void* area, char* readBuffer, const char* data, uint16_t length,
                           uint16_t readSize, int32_t ignored1, int32_t ignored2, int32_t* error) {
  int32_t written = ConnectionWrite(area, data, length, error);
  // A write short of length stops before any read; ConnectionWrite has already recorded the error.
  // A length of 0 gives written 0, so the read still goes ahead.
  if (static_cast<uint16_t>(written) != length) return 0;
  return ConnectionRead(area, readBuffer, readSize, ignored1, ignored2, error);
}

int32_t ConnectionCheckForData(void* area, int32_t* hasData, int32_t* error) {
  int32_t ignored = 0;
  if (error == nullptr) error = &ignored;
  *error = 0;
  ConnectionBlock* block = blockOf(area);
  struct pollfd waiter = {block->socket, kDataEvents, 0};
  // A timeout of 0 checks without waiting.
  int ready = poll(&waiter, 1, 0);
  if (ready < 0) {
    recordFailure(block, errno, "ConnectionCheckForData", "poll", -1, error);
    return 0;
  }
  // With no event, the call returns 0 with *error 0 and *hasData left untouched.
  if (ready == 0) return 0;
  // Bits outside kDataEvents, such as POLLHUP or POLLERR, count as a failure.
  if ((waiter.revents & ~kDataEvents) != 0) {
    recordFailure(block, kConnNothingHappened, "ConnectionCheckForData", "", -1, error);
    return 0;
  }
  if (hasData != nullptr) *hasData = 1;
  return 1;
}

int32_t ConnectionClose(void* area, int32_t* error) {
  int32_t ignored = 0;
  if (error == nullptr) error = &ignored;
  *error = 0;
  ConnectionBlock* block = blockOf(area);
  // Descriptors 0 to 2 are never ours (openSocket keeps above them): a
  // zeroed block that never opened must not close the standard input.
  if (block->socket <= STDERR_FILENO) {
    block->socket = -1;
    block->poll.fd = -1;
    return 1;
  }
  int32_t result = 1;
  // The descriptor is released even when close reports a failure, so it is
  // never closed twice.
  if (close(block->socket) != 0) {
    recordFailure(block, errno, "ConnectionClose", "closesocket", -1, error);
    result = 0;
  }
  block->socket = -1;
  block->poll.fd = -1;
  return result;
}

// Reports the last recorded failure; the text points into the block's own buffer, which the next
// failure overwrites.
int32_t ConnectionError(void* area, int32_t* number, const char** text, int32_t* errorClass) {
  ConnectionBlock* block = blockOf(area);
  if (number != nullptr) *number = block->errorNumber;
  if (text != nullptr) *text = block->errorText;
  if (errorClass != nullptr) *errorClass = block->errorClass;
  return 1;
}

// Always reports 0; the block keeps no status for it.
int32_t ConnectionStatus() { return 0; }

void ConnectionMode() {}

// Enumerates nothing: the count is set to 0 and 2 is returned.
int32_t ConnectionServerEnum(void*, void*, uint16_t* count) {
  if (count != nullptr) *count = 0;
  return 2;
}

int32_t ConnectionServerEnumW(void*, void*, uint16_t* count) {
  if (count != nullptr) *count = 0;
  return 2;
}
