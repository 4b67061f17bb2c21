// The layout of a connection block, and the seams through which the
// connection functions and the pipes reach the socket calls. Internal to
// src/net.
#ifndef ZU_NET_CONNECTION_BLOCK_H
#define ZU_NET_CONNECTION_BLOCK_H

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// The fields keep their order and offsets up to the two name pointers,
// which are pointer-sized; what follows moves with them.
struct ConnectionBlock {
  int32_t socket;      // -1 when none
  struct pollfd poll;  // the socket (or -1), input when connected
  uint16_t port;       // host order
  uint16_t reserved;
  struct sockaddr_storage peer;  // as the resolver gave it
  uint16_t errorNumber;          // system error, or 11, or 110
  uint16_t errorClass;           // 11 unless given
  const char* functionName;      // static text, or null
  const char* callName;          // static text, or null
  char errorText[524];           // "function (call())." cut to fit
  int32_t sendBufferSize;        // 0: leave the system's
  int32_t receiveBufferSize;
  int32_t keepAlive;
  int32_t blockingConnect;
  int32_t setLinger;
  int32_t lingerOn;
  int32_t lingerSeconds;
};

static_assert(offsetof(ConnectionBlock, poll) == 4, "poll descriptor at 4");
static_assert(offsetof(ConnectionBlock, port) == 12, "port at 12");
static_assert(offsetof(ConnectionBlock, peer) == 16, "peer address at 16");
static_assert(sizeof(struct sockaddr_storage) == 128, "128-byte peer address");
static_assert(offsetof(ConnectionBlock, errorNumber) == 144, "error number at 144");
static_assert(offsetof(ConnectionBlock, errorClass) == 146, "error class at 146");

// Error numbers the block records beside the system's.
constexpr int32_t kConnNothingHappened = 11;  // EAGAIN: no address, empty read, odd events
constexpr int32_t kConnTimedOut = 110;        // ETIMEDOUT

// The socket calls the connection functions and the pipes make, so that a
// test can make a send come back short or interrupted. Set only while no
// connection is in use.
struct ZuNetCalls {
  ssize_t (*send)(int socket, const void* data, size_t length, int flags);
  ssize_t (*recv)(int socket, void* buffer, size_t length, int flags);
};
extern ZuNetCalls zuNetCalls;

// Sends every byte, again after a short count or an interruption; never
// raises the broken-pipe signal. 0, or the system error number (11 when the
// system sent nothing without saying why).
int zuSendAll(int socket, const void* data, size_t length, int flags);

// Milliseconds of a clock that never steps back.
int64_t zuNowMilliseconds();
// Milliseconds left until deadline (negative deadline: none, -1 returned),
// never below 0 and never above what poll takes.
int zuRemaining(int64_t deadline);

#endif
