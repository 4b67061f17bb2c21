// The TLS pipe on whose behalf this thread is inside an OpenSSL call, for
// OpenSSL's callbacks and the pre-login BIO, which OpenSSL hands no pipe.
#ifndef ZU_SECURITY_SSL_ACTIVE_H
#define ZU_SECURITY_SSL_ACTIVE_H

#include "zu/security/ssl_sock.h"

// Makes pipe the active one for its scope; the one before comes back after.
class ZuActivePipe {
 public:
  explicit ZuActivePipe(ZuSSLSock* pipe);
  ~ZuActivePipe();
  ZuActivePipe(const ZuActivePipe&) = delete;
  ZuActivePipe& operator=(const ZuActivePipe&) = delete;

  static ZuSSLSock* current();

 private:
  ZuSSLSock* previous;
};

namespace zutls {
int verifyCallback(int ok, x509_store_ctx_st* store);
// A password that does not fit the buffer whole fails (-1).
int pemPasswordCallback(char* buffer, int size, int rwflag, void* password);
long bioCallback(bio_st* bio, int operation, const char* argp, size_t length, int argi, long argl, int result,
                 size_t* processed);
}  // namespace zutls

#endif
