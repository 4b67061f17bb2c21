// The byte pipe to a database server, with its network log: a readable
// record of every send and receive, dumped in hexadecimal, ASCII and EBCDIC
// columns, written to a numbered file in the working directory or to a
// tracer. A pipe is used by one thread at a time and takes no lock.
#ifndef ZU_NET_SOCK_H
#define ZU_NET_SOCK_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"

class ZuTracing;

// The result of every pipe operation.
enum ZuNetStatus : int32_t {
  ZU_NET_OK = 0,
  ZU_NET_ERROR = -1,      // an error was added (when the pipe reports)
  ZU_NET_TIMEOUT = -2,    // connect or read ran out of time
  ZU_NET_NO_DATA = -3,    // nothing within the peek time
  ZU_NET_LOST = -13,      // lost or never opened; no longer connected
  ZU_NET_LIBRARY = -233,  // for addNetLibError only
};

// Which pipe class createSocket makes.
enum ZuProtocolType : int32_t {
  ZU_PROTOCOL_TCPIP = 0,
  ZU_PROTOCOL_SSL = 2,
  ZU_PROTOCOL_SSLSS = 3,  // TLS carried in pre-login packets
  ZU_PROTOCOL_NONE = 4,
};

// Network log flags and dump suppression bits.
enum : uint16_t { ZU_NETLOG_NO_DUMPS = 2 };
enum : uint32_t { ZU_NETLOG_NO_RECEIVE_DUMP = 2, ZU_NETLOG_NO_SEND_DUMP = 4 };

// The kinds of log entry logDataStream writes.
enum ZuNetLogKind : int32_t {
  ZU_NETLOG_SEND = 0,     // the bytes sent
  ZU_NETLOG_RECEIVE = 1,  // the bytes received, extra: the size asked for
  ZU_NETLOG_RCVBUF_CHANGED = 2,
  ZU_NETLOG_RCVBUF_REFUSED = 3,
  ZU_NETLOG_RCVBUF = 4,
  ZU_NETLOG_SNDBUF_CHANGED = 5,
  ZU_NETLOG_SNDBUF_REFUSED = 6,
  ZU_NETLOG_SNDBUF = 7,
  ZU_NETLOG_RCVBUF_DESIRED = 8,  // length: desired, extra: actual
  ZU_NETLOG_SNDBUF_DESIRED = 9,
};

class ZU_EXPORT ZuSock : public ZuObject {
 public:
  ZuSock() = default;
  // Copies every field. With transfer set this pipe takes over the log file
  // (and a derived pipe the connection) and the source gives them up;
  // without it this pipe writes to them but never closes them.
  ZuSock(ZuSock& source, int32_t transfer);
  ~ZuSock() override;
  ZuSock(const ZuSock&) = delete;
  ZuSock& operator=(const ZuSock&) = delete;

  // A new unconnected pipe of the class for type (TCP/IP, or TLS once the
  // security area is linked in), or null.
  static ZuSock* createSocket(ZuProtocolType type);

  // port, or the number in front of the first "@" of portText; host as
  // bytes, or as UTF-16 when host is null or empty. 0, -1 or -2.
  virtual ZuNetStatus openPipe(int32_t port, const char16_t* wideHost, const char* host,
                               const char16_t* portText) = 0;
  virtual ZuNetStatus closePipe() = 0;
  virtual ZuNetStatus writePipe(const void* data, uint32_t length, int32_t outOfBand) = 0;
  // Receives what is there, at most size bytes; *received gets the count.
  virtual ZuNetStatus readPipe(void* buffer, uint32_t size, uint32_t* received, int32_t peek) = 0;
  // closePipe without reporting.
  virtual ZuNetStatus reset() = 0;

  // Nonzero flags start the network log (a file "<n>.out" in the working
  // directory, made on first need, unless a tracer is attached); 0 stops it
  // and closes the file. 0, or 1 when the file could not be made.
  int setLogging(uint16_t flags);
  int isLogging() const { return loggingFlags != 0; }
  // One heading line of kind, and for sends and receives the dump of data.
  void logDataStream(const void* data, uint32_t length, int32_t kind, int32_t extra);
  // Log text to the tracer, else to the log file. 0/1.
  int write(const void* data, uint32_t length);

  int32_t logFile = 0;           // 0: none
  uint16_t loggingFlags = 0;     // nonzero: log; ZU_NETLOG_NO_DUMPS: headings only
  ZuTracing* tracer = nullptr;   // not owned; takes the log text when set
  uint32_t dumpSuppression = 0;  // ZU_NETLOG_NO_RECEIVE_DUMP, ZU_NETLOG_NO_SEND_DUMP
  int32_t timeout = 0;           // milliseconds for connect and read, 0: none
  int32_t reportErrors = 1;      // 0: failures add nothing to the error list
  int32_t connected = 0;
  ZuProtocolType protocolType = ZU_PROTOCOL_NONE;

 protected:
  // Closes the log file when this pipe owns it, else forgets it.
  void closeLogFile();

 private:
  int32_t ownsLogFile = 1;
};

// The printable ASCII character of an EBCDIC byte, '.' for any other.
ZU_EXPORT char ZuEbcdicToAscii(unsigned char byte);

#endif
