// What the network area gets from the areas above it: the TLS pipes live in
// the security area, which installs their maker at static start-up. Until
// then createSocket makes no TLS pipe.
#ifndef ZU_NET_HOOKS_H
#define ZU_NET_HOOKS_H

#include "zu/net/sock.h"

// A new unconnected TLS pipe for type (ZU_PROTOCOL_SSL or ZU_PROTOCOL_SSLSS),
// or null.
using ZuTLSPipeMaker = ZuSock* (*)(ZuProtocolType type);
void zuSetTLSPipeMaker(ZuTLSPipeMaker maker);

#endif
