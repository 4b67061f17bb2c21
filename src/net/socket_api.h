// The process's resolver table, found once. Internal to src/net.
#ifndef ZU_NET_SOCKET_API_H
#define ZU_NET_SOCKET_API_H

#include <cstdint>

#include "zu/net/tcpip.h"

// Looks the resolver's entry points up in the running program once per
// process; every later call (from any thread) sees the finished table.
// 0 when the resolver is complete, 1 when only the IPv4 path is usable.
int zuInitSocketAPI();

#endif
