// The connection interface: plain functions that open, use and close one TCP
// connection in a block the caller allocates (ConnectionObjectSize() bytes,
// zeroed). Failures are kept in the block's error record and returned
// through the error out argument; nothing goes to the thread's error list.
// A block is used by one thread at a time; the functions keep no state.
#ifndef ZU_NET_CONNECTION_H
#define ZU_NET_CONNECTION_H

#include "zu/base/export.h"

#include <cstdint>

struct addrinfo;
struct sockaddr;

// The resolver's entry points, found at run time, and what opening has
// learnt about scoped host names ("fe80::1%eth0"). The two flags are shared
// by every thread: ConnectionOpen reads and writes them atomically.
struct ZU_EXPORT ZuSocketAPI {
  int (*getaddrinfo)(const char* node, const char* service, const struct addrinfo* hints,
                     struct addrinfo** result);
  void (*freeaddrinfo)(struct addrinfo* list);
  const char* (*gai_strerror)(int code);
  unsigned int (*if_nametoindex)(const char* name);  // may be null
  int (*getsockname)(int socket, struct sockaddr* address, unsigned int* length);
  int (*getnameinfo)(const struct sockaddr* address, unsigned int length, char* host,
                     unsigned int hostLength, char* service, unsigned int serviceLength, int flags);
  int32_t scopedNamesAccepted;  // the resolver takes "host%scope" whole
  int32_t scopedNamesProbed;    // the flag above has been learnt
};

extern "C" {

// Bytes a caller allocates for one connection block.
ZU_EXPORT int32_t ConnectionObjectSize();
ZU_EXPORT int32_t ConnectionVer();

// host may carry "%" and a scope (an interface name or number); every
// address the name resolves to is tried in turn, all within one timeout
// (milliseconds, negative: none). 1 connected, 0 failed.
ZU_EXPORT int32_t ConnectionOpen(void* block, const char* host, uint16_t port, int32_t* error,
                                 ZuSocketAPI* resolver, int32_t timeout);
// IPv4 only: a dotted address or a name looked up with the reentrant host
// lookup.
ZU_EXPORT int32_t ConnectionOpenV4(void* block, const char* host, uint16_t port, int32_t* error,
                                   int32_t timeout);
// Waits at most 10 seconds for data; the bytes read, 0 on failure.
ZU_EXPORT int32_t ConnectionRead(void* block, char* buffer, uint16_t size, int32_t ignored1,
                                 int32_t ignored2, int32_t* error);
// Sends all length bytes; length, or 0 on failure.
ZU_EXPORT int32_t ConnectionWrite(void* block, const char* data, uint16_t length, int32_t* error);
ZU_EXPORT int32_t ConnectionWriteOOB(void* block, const char* data, uint16_t length,
                                     int32_t* error);
// The read's result when the whole write went out, else 0.
ZU_EXPORT int32_t ConnectionTransact(void* block, char* readBuffer, const char* data,
                                     uint16_t length, uint16_t readSize, int32_t ignored1,
                                     int32_t ignored2, int32_t* error);
// 1 with *hasData set when data waits, else 0 (without waiting).
ZU_EXPORT int32_t ConnectionCheckForData(void* block, int32_t* hasData, int32_t* error);
// 1 closed (or nothing open), 0 when closing failed; the block holds no
// socket afterwards either way.
ZU_EXPORT int32_t ConnectionClose(void* block, int32_t* error);
// The last failure: its number, its text (kept in the block) and its class;
// each out argument may be null. Always 1.
ZU_EXPORT int32_t ConnectionError(void* block, int32_t* number, const char** text,
                                  int32_t* errorClass);
ZU_EXPORT int32_t ConnectionStatus();
ZU_EXPORT void ConnectionMode();
ZU_EXPORT int32_t ConnectionServerEnum(void* ignored1, void* ignored2, uint16_t* count);
ZU_EXPORT int32_t ConnectionServerEnumW(void* ignored1, void* ignored2, uint16_t* count);

// Null on success, else the name of the call that failed (static text).
// REQUIRES: address holds 128 bytes (a socket address of either family).
ZU_EXPORT const char* MapHostNameToAddress(void* block, const char* host, void* address,
                                           int32_t* error, ZuSocketAPI* resolver);
// *address receives the IPv4 address in network order.
ZU_EXPORT const char* MapHostNameToAddressV4(void* block, const char* host, uint32_t* address,
                                             int32_t* error);

}  // extern "C"

#endif
