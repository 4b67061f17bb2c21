// The resolver table handed to ConnectionOpen, filled from the running
// program's own symbols so that a libc without the newer resolver still
// loads the library (the IPv4 path then stands in).
#include "net/socket_api.h"

#include <dlfcn.h>

#include "zu/net/tcpip.h"

ZuSocketAPI zuSocketAPI = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0};
int32_t ipv6IsEnabled = 0;

namespace {

template <typename Entry>
bool lookUp(void* scope, const char* name, Entry* entry) {
  void* found = scope != nullptr ? dlsym(scope, name) : nullptr;
  *entry = reinterpret_cast<Entry>(found);
  return found != nullptr;
}

void findResolver() {
  ipv6IsEnabled = 0;
  zuSocketAPI = ZuSocketAPI{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0};
  // The program's own scope stays open for the life of the process.
  void* scope = dlopen(nullptr, RTLD_LAZY);
  bool complete = lookUp(scope, "getaddrinfo", &zuSocketAPI.getaddrinfo) &&
                  lookUp(scope, "freeaddrinfo", &zuSocketAPI.freeaddrinfo) &&
                  lookUp(scope, "gai_strerror", &zuSocketAPI.gai_strerror) &&
                  lookUp(scope, "getsockname", &zuSocketAPI.getsockname) &&
                  lookUp(scope, "getnameinfo", &zuSocketAPI.getnameinfo);
  if (!complete) return;
  lookUp(scope, "if_nametoindex", &zuSocketAPI.if_nametoindex);  // may be missing
  ipv6IsEnabled = 1;
}

}  // namespace

int zuInitSocketAPI() {
  // A static's initialisation runs once, and every thread that passes it
  // sees the finished table.
  static const bool ZUSOCKETAPI_INITIALIZED = (findResolver(), true);
  (void)ZUSOCKETAPI_INITIALIZED;
  return ipv6IsEnabled != 0 ? 0 : 1;
}

int ZuTCPIP::initSocketAPI() { return zuInitSocketAPI(); }
