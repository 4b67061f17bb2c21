// The TCP/IP pipe over the connection functions (zu/net/connection.h). The
// owner sets the settings fields directly after construction. One thread at
// a time.
#ifndef ZU_NET_TCPIP_H
#define ZU_NET_TCPIP_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/net/connection.h"
#include "zu/net/sock.h"

// Linger modes of a connection's close.
enum : int32_t {
  ZU_LINGER_OFF = 0,
  ZU_LINGER_RESET = 1,  // linger on, 0 seconds: the close resets the connection
  ZU_LINGER_3_SECONDS = 2,
  ZU_LINGER_SYSTEM = 3,  // the system's default is left
};

class ZU_EXPORT ZuTCPIP : public ZuSock {
 public:
  ZuTCPIP() { protocolType = ZU_PROTOCOL_TCPIP; }
  // As ZuSock's: with transfer set the connection moves here; without it
  // this pipe uses the source's connection but never closes or frees it,
  // so it must not outlive the source's connection.
  ZuTCPIP(ZuTCPIP& source, int32_t transfer);
  ~ZuTCPIP() override;

  ZuNetStatus openPipe(int32_t port, const char16_t* wideHost, const char* host,
                       const char16_t* portText) override;
  ZuNetStatus closePipe() override;
  ZuNetStatus writePipe(const void* data, uint32_t length, int32_t outOfBand) override;
  ZuNetStatus readPipe(void* buffer, uint32_t size, uint32_t* received, int32_t peek) override;
  ZuNetStatus reset() override;

  // Waits up to peekTimeout for data: 0 data, -3 none, -13 lost, -1 error.
  ZuNetStatus peekPipe();
  // Waits on both pipes for up to seconds; each status is 0 (data), -3,
  // -13 or -1. Adds no errors.
  static void peekTwoPipes(ZuTCPIP* first, ZuNetStatus* firstStatus, ZuTCPIP* second,
                           ZuNetStatus* secondStatus, int32_t seconds);
  // The peer's address family, 65535 when not connected.
  uint16_t getSocketFamily() const;
  // The local numeric address of an IPv6 connection. 0, else 1 with buffer
  // emptied (size 0: untouched).
  int getLocalTextIPv6Address(char* buffer, uint32_t size);
  // Finds the resolver's entry points once per process. 0, or 1 when only
  // IPv4 can be used.
  static int initSocketAPI();
  // The error for status (when the pipe reports), SQLSTATE 08S01.
  void addNetLibError(ZuNetStatus status, int32_t systemError);
  // The host the last openPipe connected to, leading blanks skipped; ""
  // before any. A TLS pipe checks the server's certificate against it.
  const char* getHostName() const { return hostName != nullptr ? hostName : ""; }

  char portTag[4] = {};        // "PORT" once a connection opened
  int32_t localPort = 0;       // of the open connection, -1 if unknown
  void* connection = nullptr;  // the connection block, owned
  int32_t peekTimeout = 1;     // milliseconds, for peekPipe and peek reads
  int32_t timedOut = 0;        // a peek read ran out of time
  int32_t keepAlive = 0;
  int32_t blockingConnect = 1;  // nonzero: the connect ignores the timeout
  int32_t lingerMode = ZU_LINGER_RESET;
  int32_t outOfBandWrite = 0;  // set by the TLS pipe around each write
  int32_t sendBufferSize = 0;  // minimum to ask for, 0: leave
  int32_t receiveBufferSize = 0;
  int32_t maxReadSize = 0;  // positive: a read asks for at most this

 protected:
  // The connection lost: the error (when reporting), not connected, -13.
  ZuNetStatus lost(int32_t systemError);
  // Closes (when owned) and frees the connection block; 0, or the system
  // error of a failed close (the block is released either way).
  int32_t dropConnection();
  // The connection's socket, -1 without one.
  int socketOf() const;

 private:
  void rememberHost(const char* name);

  int32_t ownsConnection = 1;
  char* hostName = nullptr;  // heap copy, owned
};

// Process-wide resolver state, complete once initSocketAPI has returned.
extern ZU_EXPORT ZuSocketAPI zuSocketAPI;
extern ZU_EXPORT int32_t ipv6IsEnabled;

#endif
