// The TCP/IP pipe: opening through the connection functions, then sending
// and receiving on the connection's socket itself.
#include "zu/net/tcpip.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstring>

#include "net/connection_block.h"
#include "net/socket_api.h"
#include "zu/conv/number_text.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/core/zu_string.h"
#include "zu/mds/ram.h"

namespace {

// Returned by getSocketFamily when there is no connected socket; it is not an address family.
constexpr uint16_t kNoFamily = 65535;
// Matches the 128-byte sockaddr_storage asserted in the connection block header, the area
// getsockname may fill.
constexpr socklen_t kNameArea = 128;

ConnectionBlock* blockOf(void* connection) { return static_cast<ConnectionBlock*>(connection); }

bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

// The number in front of the first "@" of portText, when there is one:
// 1 to 5 decimal digits, at most 65535. 0 taken, 1 no "@" (the numeric port
// stands), 2 not a port.
int portFromText(const char16_t* portText, int32_t* port) {
  // Example: "5000@host" stops at index 4, all four are digits and convert gives 5000, so 0 with
  // port 5000; "host" has no "@" and gives 1; "@host" and "123456@" give 2.
  if (portText == nullptr) return 1;
  uint32_t at = 0;
  while (portText[at] != 0 && portText[at] != u'@') ++at;
  if (portText[at] != u'@') return 1;
  if (at == 0 || at > 5) return 2;
  for (uint32_t i = 0; i < at; ++i) {
    if (portText[i] < u'0' || portText[i] > u'9') return 2;
  }
  uint32_t value = 0;
  if (convert(portText, at, &value) != 0 || value > 65535) return 2;
  *port = static_cast<int32_t>(value);
  return 0;
}

// A process that left the broken-pipe signal at its default would die on a
// send to a closed peer; someone else's handler is left alone.
void ignoreBrokenPipe() {
  struct sigaction current;
  if (sigaction(SIGPIPE, nullptr, &current) != 0) return;
  // With SA_SIGINFO the handler is held in sa_sigaction, so sa_handler cannot be read as SIG_DFL;
  // such a process is left alone as well.
  if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction ignore;
  memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

// The socket's current buffer size for option, or -1 when getsockopt fails; used only for the log
// headings.
int bufferSize(int socket, int option) {
  int size = 0;
  socklen_t length = sizeof size;
  if (getsockopt(socket, SOL_SOCKET, option, &size, &length) != 0) return -1;
  return size;
}

// Polls one socket for input until deadline; the poll's result, errno set
// for a failure other than an interruption.
int waitForInput(int socket, int64_t deadline) {
  // Each pass recomputes the remaining time from the fixed deadline, so interruptions do not
  // stretch the wait; a deadline of now polls once without waiting.
  for (;;) {
    struct pollfd waiter = {socket, POLLIN, 0};
    int ready = poll(&waiter, 1, zuRemaining(deadline));
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

}  // namespace

// Copies every setting and the host name; with transfer the connection block moves here and the
// source owns nothing, otherwise the copy shares the source's block but never closes or frees it.
ZuTCPIP::ZuTCPIP(ZuTCPIP& source, int32_t transfer)
    : ZuSock(source, transfer),
      localPort(source.localPort),
      connection(source.connection),
      peekTimeout(source.peekTimeout),
      timedOut(source.timedOut),
      keepAlive(source.keepAlive),
      blockingConnect(source.blockingConnect),
      lingerMode(source.lingerMode),
      outOfBandWrite(source.outOfBandWrite),
      sendBufferSize(source.sendBufferSize),
      receiveBufferSize(source.receiveBufferSize),
      maxReadSize(source.maxReadSize) {
  memcpy(portTag, source.portTag, sizeof portTag);
  protocolType = ZU_PROTOCOL_TCPIP;
  rememberHost(source.getHostName());
  if (transfer != 0) {
    ownsConnection = source.ownsConnection;
    source.connection = nullptr;
    source.ownsConnection = 1;
  } else {
    ownsConnection = 0;
  }
}

ZuTCPIP::~ZuTCPIP() {
  // The qualified call runs this class's reset, dropping an owned connection before the host name
  // is freed.
  ZuTCPIP::reset();
  ramFreeC(hostName);
}

// Keeps a private copy; a null or empty name, or a failed allocation, leaves hostName null.
void ZuTCPIP::rememberHost(const char* name) {
  ramFreeC(hostName);
  hostName = nullptr;
  if (name == nullptr || name[0] == 0) return;
  size_t length = strlen(name);
  hostName = static_cast<char*>(ramAllocC(length + 1));
  if (hostName != nullptr) memcpy(hostName, name, length + 1);
}

// -1 when there is no block; otherwise the block's socket, which is itself -1 when none was
// opened.
int ZuTCPIP::socketOf() const { return connection != nullptr ? blockOf(connection)->socket : -1; }

int32_t ZuTCPIP::dropConnection() {
  int32_t failure = 0;
  if (connection != nullptr && ownsConnection != 0) {
    int32_t error = 0;
    // A close that fails without an error number reports EIO; the block is freed either way, so
    // the return value is the only trace of the failure.
    if (ConnectionClose(connection, &error) == 0) failure = error != 0 ? error : EIO;
    ramFreeC(connection);
  }
  connection = nullptr;
  // A pipe with no block counts as owner, so the next block it allocates is its own to close.
  ownsConnection = 1;
  return failure;
}

ZuNetStatus ZuTCPIP::lost(int32_t systemError) {
  // The block stays in place; callers that know the socket is finished call dropConnection first.
  addNetLibError(ZU_NET_LOST, systemError);
  connected = 0;
  return ZU_NET_LOST;
}

// Nothing is recorded when reportErrors is 0 or status is not one of the four below; only
// ZU_NET_ERROR carries the system error number, and every recorded error gets SQL state 08S01.
void ZuTCPIP::addNetLibError(ZuNetStatus status, int32_t systemError) {
  if (reportErrors == 0) return;
  ZuError* error = nullptr;
  switch (status) {
    case ZU_NET_ERROR:
      error = &(addError(ZU_ERR_NET_SYSTEM) << systemError);
      break;
    case ZU_NET_TIMEOUT:
      error = &addError(ZU_ERR_NET_TIMEOUT);
      break;
    case ZU_NET_LOST:
      error = &addError(ZU_ERR_NET_LOST);
      break;
    case ZU_NET_LIBRARY:
      error = &addError(ZU_ERR_NET_LIBRARY);
      break;
    default:
      return;
  }
  error->setSqlState(u"08S01", ZU_STATE_ID_08S01);
}

ZuNetStatus ZuTCPIP::openPipe(int32_t port, const char16_t* wideHost, const char* host,
                              const char16_t* portText) {
  // Either a numeric port or any port text counts, and either host form counts; both are needed
  // before anything is allocated.
  bool hasPort = port != 0 || (portText != nullptr && portText[0] != 0);
  bool hasHost = (host != nullptr && host[0] != 0) || (wideHost != nullptr && wideHost[0] != 0);
  if (!hasPort || !hasHost) {
    if (reportErrors != 0) addError(ZU_ERR_NET_NO_ADDRESS).setSqlState(u"08001", ZU_STATE_ID_08001);
    return ZU_NET_ERROR;
  }
  while (host != nullptr && isBlank(static_cast<char16_t>(*host))) ++host;
  while (wideHost != nullptr && isBlank(*wideHost)) ++wideHost;
  int taken = portFromText(portText, &port);
  // Example: port 0 with portText "5000@db" passes with port 5000; "abc@db" gives 2 and fails
  // before any block is allocated.
  if (taken == 2 || port < 0 || port > 65535) {
    if (reportErrors != 0) {
      addError(ZU_ERR_NET_NO_ADDRESS).setSqlState(u"08001", ZU_STATE_ID_08001);
    }
    return ZU_NET_ERROR;
  }

  // A block left by an earlier open (failed, or lost) goes first.
  ZuTCPIP::reset();
  connection = ramAllocC(static_cast<size_t>(ConnectionObjectSize()));
  if (connection == nullptr) return ZU_NET_ERROR;  // recorded by the allocation
  ownsConnection = 1;
  ConnectionBlock* block = blockOf(connection);
  memset(block, 0, sizeof *block);
  block->socket = -1;
  block->poll.fd = -1;
  block->sendBufferSize = sendBufferSize;
  block->receiveBufferSize = receiveBufferSize;
  block->keepAlive = keepAlive;
  block->blockingConnect = blockingConnect;
  // ZU_LINGER_SYSTEM leaves setLinger 0; ZU_LINGER_OFF sets linger off, ZU_LINGER_3_SECONDS linger
  // on for 3 seconds, and any other mode linger on for 0 seconds.
  if (lingerMode != ZU_LINGER_SYSTEM) {
    block->setLinger = 1;
    block->lingerOn = lingerMode == ZU_LINGER_OFF ? 0 : 1;
    block->lingerSeconds = lingerMode == ZU_LINGER_3_SECONDS ? 3 : 0;
  }

  // 0 means the full resolver table was found; otherwise the IPv4-only open is used and no table
  // is passed.
  bool resolverComplete = initSocketAPI() == 0;
  ZuStringW wide;
  const char* name = host != nullptr ? host : "";
  // The narrow host wins; the wide one is converted to the ANSI code page only when the narrow one
  // is empty or null.
  if (name[0] == 0 && wideHost != nullptr) {
    if (wide.initialize(wideHost) != 0) return ZU_NET_ERROR;
    name = wide.asCStr(ZU_CP_ANSI);
  }
  rememberHost(name);
  // A timeout of 0 goes to the open as -1.
  int32_t limit = timeout != 0 ? timeout : -1;
  int32_t error = 0;
  int32_t opened =
      resolverComplete
          ? ConnectionOpen(block, name, static_cast<uint16_t>(port), &error, &zuSocketAPI, limit)
          : ConnectionOpenV4(block, name, static_cast<uint16_t>(port), &error, limit);
  if (opened == 0) {
    // 110 is the block's timed-out number and maps to SQL state HYT00; every other failure reports
    // the block's error text under 08001. The block stays allocated until the next open, reset or
    // destruction.
    if (error == kConnTimedOut) {
      if (reportErrors != 0) {
        addError(ZU_ERR_NET_CONNECT_TIMEOUT).setSqlState(u"HYT00", ZU_STATE_ID_HYT00);
      }
      return ZU_NET_TIMEOUT;
    }
    if (reportErrors != 0) {
      addError(ZU_ERR_NET_CONNECT_FAILED).setSqlState(u"08001", ZU_STATE_ID_08001)
          << block->errorText;
    }
    return ZU_NET_ERROR;
  }

  memcpy(portTag, "PORT", sizeof portTag);
  struct sockaddr_storage local;
  socklen_t length = kNameArea;
  localPort = -1;
  // localPort stays -1 unless getsockname succeeds on an IPv4 or IPv6 socket; the port comes back
  // in network order and is turned to host order.
  if (getsockname(block->socket, reinterpret_cast<struct sockaddr*>(&local), &length) == 0) {
    if (local.ss_family == AF_INET) {
      localPort = ntohs(reinterpret_cast<struct sockaddr_in*>(&local)->sin_port);
    } else if (local.ss_family == AF_INET6) {
      localPort = ntohs(reinterpret_cast<struct sockaddr_in6*>(&local)->sin6_port);
    }
  }
  ignoreBrokenPipe();
  // Logs each desired buffer size against the one the socket ended with, -1 when getsockopt
  // failed; with these kinds no dump follows.
  if (isLogging()) {
    logDataStream(nullptr, static_cast<uint32_t>(receiveBufferSize), ZU_NETLOG_RCVBUF_DESIRED,
                  bufferSize(block->socket, SO_RCVBUF));
    logDataStream(nullptr, static_cast<uint32_t>(sendBufferSize), ZU_NETLOG_SNDBUF_DESIRED,
                  bufferSize(block->socket, SO_SNDBUF));
  }
  // Set only here, after every failing path has returned, so a failed open leaves the pipe
  // disconnected as reset left it.
  connected = 1;
  return ZU_NET_OK;
}

ZuNetStatus ZuTCPIP::writePipe(const void* data, uint32_t length, int32_t outOfBand) {
  timedOut = 0;
  // No block is reported as a lost connection with no system error.
  if (connection == nullptr) return lost(0);
  if (isLogging()) logDataStream(data, length, ZU_NETLOG_SEND, 0);
  // A zero-length send is still logged, but no system call is made.
  if (length == 0) return ZU_NET_OK;
  // zuSendAll returns 0 or a system error; its 11 for nothing sent falls in the EAGAIN case, which
  // marks the connection lost but keeps the block.
  int failure = zuSendAll(socketOf(), data, length, outOfBand != 0 ? MSG_OOB : 0);
  switch (failure) {
    case 0:
      return ZU_NET_OK;
    case ECONNRESET:
    case EPIPE:
    case EAGAIN:
      return lost(failure);
    // A timeout records no error, unlike the default case.
    case ETIME:
    case ETIMEDOUT:
      return ZU_NET_TIMEOUT;
    default:
      addNetLibError(ZU_NET_ERROR, failure);
      return ZU_NET_ERROR;
  }
}

ZuNetStatus ZuTCPIP::readPipe(void* buffer, uint32_t size, uint32_t* received, int32_t peek) {
  timedOut = 0;
  if (connection == nullptr) return lost(0);
  uint32_t ignored = 0;
  if (received == nullptr) received = &ignored;
  *received = 0;
  // Example: maxReadSize 4096 and size 10000 read at most 4096 bytes; 0 or less means no cap.
  if (maxReadSize > 0 && static_cast<uint32_t>(maxReadSize) < size) {
    size = static_cast<uint32_t>(maxReadSize);
  }
  // Nothing asked: a receive of nothing would look like the peer's close.
  if (size == 0) return ZU_NET_OK;
  int socket = socketOf();
  // Only a positive timeout or a peek polls first; otherwise the receive is made at once. peek
  // picks peekTimeout over timeout and turns a timeout into ZU_NET_NO_DATA with timedOut set
  // instead of ZU_NET_TIMEOUT.
  if (timeout > 0 || peek != 0) {
    int32_t wait = peek != 0 ? peekTimeout : timeout;
    int ready = waitForInput(socket, zuNowMilliseconds() + (wait > 0 ? wait : 0));
    int failure = ready < 0 ? errno : 0;
    if (ready == 0 || failure == ETIME || failure == ETIMEDOUT) {
      if (peek == 0) return ZU_NET_TIMEOUT;
      timedOut = 1;
      return ZU_NET_NO_DATA;
    }
    if (ready < 0) {
      if (failure == EPIPE || failure == EAGAIN) return lost(failure);
      // A reset socket is dropped as well as marked lost, while EPIPE and EAGAIN keep the block.
      if (failure == ECONNRESET) {
        dropConnection();
        return lost(failure);
      }
      addNetLibError(ZU_NET_ERROR, failure);
      return ZU_NET_ERROR;
    }
  }
  for (;;) {
    ssize_t got = zuNetCalls.recv(socket, buffer, size, 0);
    if (got > 0) {
      *received = static_cast<uint32_t>(got);
      if (isLogging()) {
        // The requested size logged is the one after the cap.
        logDataStream(buffer, *received, ZU_NETLOG_RECEIVE, static_cast<int32_t>(size));
      }
      return ZU_NET_OK;
    }
    int failure = got == 0 ? 0 : errno;
    // An interrupted receive is retried without polling again.
    if (failure == EINTR) continue;
    if (failure == 0 || failure == ECONNRESET) {
      // The peer closed or reset: nothing more can come, the socket goes.
      dropConnection();
      return lost(failure);
    }
    if (failure == EPIPE || failure == EAGAIN) return lost(failure);
    if (failure == ETIME || failure == ETIMEDOUT) return ZU_NET_TIMEOUT;
    addNetLibError(ZU_NET_ERROR, failure);
    return ZU_NET_ERROR;
  }
}

ZuNetStatus ZuTCPIP::peekPipe() {
  if (connection == nullptr) return lost(0);
  // Waits peekTimeout milliseconds (0 or less: one immediate check) and leaves timedOut as it was;
  // a positive count also covers a hang-up or error state on the socket.
  int ready = waitForInput(socketOf(), zuNowMilliseconds() + (peekTimeout > 0 ? peekTimeout : 0));
  if (ready > 0) return ZU_NET_OK;
  if (ready == 0) return ZU_NET_NO_DATA;
  int failure = errno;
  if (failure == EPIPE || failure == EAGAIN || failure == ECONNRESET) return lost(failure);
  if (failure == ETIME || failure == ETIMEDOUT) return ZU_NET_NO_DATA;
  addNetLibError(ZU_NET_ERROR, failure);
  return ZU_NET_ERROR;
}

void ZuTCPIP::peekTwoPipes(ZuTCPIP* first, ZuNetStatus* firstStatus, ZuTCPIP* second,
                           ZuNetStatus* secondStatus, int32_t seconds) {
  ZuNetStatus ignored[2];
  if (firstStatus == nullptr) firstStatus = &ignored[0];
  if (secondStatus == nullptr) secondStatus = &ignored[1];
  *firstStatus = ZU_NET_NO_DATA;
  *secondStatus = ZU_NET_NO_DATA;
  // A null pipe or one without a block is marked lost, the other is left at ZU_NET_NO_DATA, and no
  // poll is made.
  bool missing = false;
  ZuTCPIP* pipes[2] = {first, second};
  ZuNetStatus* statuses[2] = {firstStatus, secondStatus};
  for (int i = 0; i < 2; ++i) {
    if (pipes[i] == nullptr || pipes[i]->connection == nullptr) {
      *statuses[i] = ZU_NET_LOST;
      if (pipes[i] != nullptr) pipes[i]->connected = 0;
      missing = true;
    }
  }
  if (missing) return;
  struct pollfd waiters[2] = {{first->socketOf(), POLLIN, 0}, {second->socketOf(), POLLIN, 0}};
  // seconds becomes milliseconds, e.g. 5 gives a deadline 5000 ms away; 0 or less polls once
  // without waiting.
  int64_t deadline = zuNowMilliseconds() + (seconds > 0 ? static_cast<int64_t>(seconds) * 1000 : 0);
  for (;;) {
    int ready = poll(waiters, 2, zuRemaining(deadline));
    if (ready > 0) {
      for (int i = 0; i < 2; ++i) {
        // Any returned event, a hang-up or error included, marks that pipe ZU_NET_OK.
        if (waiters[i].revents != 0) *statuses[i] = ZU_NET_OK;
      }
      return;
    }
    if (ready == 0) return;
    int failure = errno;
    if (failure == EINTR || failure == EAGAIN) continue;
    if (failure == ETIME || failure == ETIMEDOUT) return;
    // A poll failure is not tied to one socket, so both pipes get the same status.
    ZuNetStatus both = ZU_NET_ERROR;
    if (failure == EPIPE || failure == ECONNRESET) {
      both = ZU_NET_LOST;
      first->connected = 0;
      second->connected = 0;
    }
    *firstStatus = both;
    *secondStatus = both;
    return;
  }
}

ZuNetStatus ZuTCPIP::closePipe() {
  timedOut = 0;
  if (connection != nullptr && ownsConnection != 0) {
    // Closed whether or not the connection still counts as open: a pipe
    // that lost its connection still holds the socket.
    int32_t error = 0;
    // On a failed close the error is recorded and the block stays owned and in place.
    if (ConnectionClose(connection, &error) == 0) {
      addNetLibError(ZU_NET_ERROR, error);
      return ZU_NET_ERROR;
    }
  }
  dropConnection();
  connected = 0;
  return ZU_NET_OK;
}

// Always ZU_NET_OK; an error from closing the block is discarded.
ZuNetStatus ZuTCPIP::reset() {
  timedOut = 0;
  dropConnection();
  connected = 0;
  return ZU_NET_OK;
}

uint16_t ZuTCPIP::getSocketFamily() const {
  if (connection == nullptr || connected == 0) return kNoFamily;
  // The family of the peer address the open resolved, not of the local socket.
  return blockOf(connection)->peer.ss_family;
}

int ZuTCPIP::getLocalTextIPv6Address(char* buffer, uint32_t size) {
  if (size == 0 || buffer == nullptr) return 1;
  // Only a connected IPv6 pipe with the full resolver table gets an address; the local name is
  // formatted numerically into buffer.
  if (getSocketFamily() == AF_INET6 && initSocketAPI() == 0 && ipv6IsEnabled != 0) {
    struct sockaddr_storage local;
    unsigned int length = kNameArea;
    if (zuSocketAPI.getsockname(socketOf(), reinterpret_cast<struct sockaddr*>(&local), &length) ==
            0 &&
        zuSocketAPI.getnameinfo(reinterpret_cast<struct sockaddr*>(&local), length, buffer, size,
                                nullptr, 0, NI_NUMERICHOST) == 0) {
      return 0;
    }
  }
  // Every failing path leaves buffer empty and returns 1.
  buffer[0] = 0;
  return 1;
}
