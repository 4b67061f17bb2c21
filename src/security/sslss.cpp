// The TLS pipe whose handshake travels in pre-login packets: a BIO of its
// own frames the records while the handshake runs and passes them plain
// afterwards.
#include <cstring>

#include "security/prelogin.h"
#include "security/ssl_active.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"
#include "zu/security/ssl_sock.h"

namespace {

// The framing's bytes go through the plain pipe.
class PipeIo final : public ZuPreLoginIo {
 public:
  explicit PipeIo(ZuSSLSS& pipe) : pipe_(pipe) {}
  ZuNetStatus send(const unsigned char* data, uint32_t length) override { return pipe_.sendPlain(data, length); }
  ZuNetStatus receive(unsigned char* buffer, uint32_t size, uint32_t* received) override {
    return pipe_.receivePlain(buffer, size, received);
  }

 private:
  ZuSSLSS& pipe_;
};

ZuSSLSS* activeSS() {
  ZuSSLSock* pipe = ZuActivePipe::current();
  return pipe != nullptr && pipe->protocolType == ZU_PROTOCOL_SSLSS ? static_cast<ZuSSLSS*>(pipe) : nullptr;
}

int sslssWrite(bio_st*, const char* data, int length) {
  ZuSSLSS* pipe = activeSS();
  if (pipe == nullptr || length < 0) return -1;
  return pipe->framedWrite(reinterpret_cast<const unsigned char*>(data), static_cast<uint32_t>(length));
}

int sslssRead(bio_st*, char* buffer, int length) {
  ZuSSLSS* pipe = activeSS();
  if (pipe == nullptr || length < 0) return -1;
  return pipe->framedRead(reinterpret_cast<unsigned char*>(buffer), static_cast<uint32_t>(length));
}

long sslssCtrl(bio_st*, int command, long, void*) {
  if (command != ZU_BIO_CTRL_FLUSH) return 0;
  ZuSSLSS* pipe = activeSS();
  return pipe != nullptr && pipe->framedFlush() == 0 ? 1 : 0;
}

}  // namespace

ZuSSLSS::ZuSSLSS() { protocolType = ZU_PROTOCOL_SSLSS; }

ZuSSLSS::ZuSSLSS(ZuTCPIP& source, int32_t transfer) : ZuSSLSock(source, transfer) {
  protocolType = ZU_PROTOCOL_SSLSS;
}

ZuSSLSS::~ZuSSLSS() {
  // The connection holds the own BIO, which uses the method.
  freeConnection();
  if (bioMethod != nullptr && crypto.isBound()) crypto.bio_meth_free(bioMethod);
  if (preLogin.pending != nullptr) {
    memset(preLogin.pending, 0, ZU_PRELOGIN_PACKET);
    ramFreeC(preLogin.pending);
  }
}

int ZuSSLSS::makeOwnBio() {
  // One held by a connection goes with it; a loose one goes now.
  if (ownBio != nullptr && sslConnection == nullptr) crypto.bio_free(ownBio);
  ownBio = nullptr;
  if (bioMethod == nullptr) {
    // A type of its own, one for every pipe (OpenSSL has few to hand out):
    // a descriptor type would invite OpenSSL to ask for a socket.
    static const int type = crypto.bio_get_new_index() | ZU_BIO_TYPE_SOURCE_SINK;
    bioMethod = crypto.bio_meth_new(type, "sslss");
    if (bioMethod == nullptr) return 1;
    crypto.bio_meth_set_write(bioMethod, sslssWrite);
    crypto.bio_meth_set_read(bioMethod, sslssRead);
    crypto.bio_meth_set_ctrl(bioMethod, sslssCtrl);
  }
  ownBio = crypto.bio_new(bioMethod);
  if (ownBio == nullptr) return 1;
  crypto.bio_set_init(ownBio, 1);
  callbackBlock[1] = &preLogin;
  crypto.bio_set_callback_arg(ownBio, reinterpret_cast<char*>(callbackBlock));
  return 0;
}

ZuNetStatus ZuSSLSS::openPipe(int32_t port, const char16_t* wideHost, const char* host,
                              const char16_t* portText) {
  if (initSSL(0) != 0) return ZU_NET_ERROR;
  freeConnection();
  if (makeOwnBio() != 0) {
    if (reportErrors != 0) addError(ZU_ERR_TLS_PROTOCOL).setSqlState(u"08001", ZU_STATE_ID_08001);
    return ZU_NET_ERROR;
  }
  preLogin.framingMode = ZuPreLoginState::PLAIN;
  zuPreLoginClear(preLogin);
  return ZuTCPIP::openPipe(port, wideHost, host, portText);
}

int ZuSSLSS::openSSL() {
  if (context == nullptr && initSSL(0) != 0) return -1;
  // A pipe taken over, or one whose earlier connection was closed, has no
  // BIO yet.
  if ((ownBio == nullptr || sslConnection != nullptr) && makeOwnBio() != 0) {
    if (reportErrors != 0) addError(ZU_ERR_TLS_PROTOCOL).setSqlState(u"08001", ZU_STATE_ID_08001);
    return -1;
  }
  preLogin.framingMode = ZuPreLoginState::WRAPPED;
  zuPreLoginClear(preLogin);
  if (ZuSSLSock::openSSL() != 0) return -1;
  preLogin.framingMode = ZuPreLoginState::UNWRAPPED;
  return 0;
}

void ZuSSLSS::closeSSL() {
  ZuSSLSock::closeSSL();
  preLogin.framingMode = ZuPreLoginState::PLAIN;
  zuPreLoginClear(preLogin);
}

ZuNetStatus ZuSSLSS::writePipe(const void* data, uint32_t length, int32_t outOfBand) {
  if (preLogin.framingMode == ZuPreLoginState::PLAIN) return ZuTCPIP::writePipe(data, length, outOfBand);
  return ZuSSLSock::writePipe(data, length, outOfBand);
}

ZuNetStatus ZuSSLSS::readPipe(void* buffer, uint32_t size, uint32_t* received, int32_t peek) {
  if (preLogin.framingMode == ZuPreLoginState::PLAIN) return ZuTCPIP::readPipe(buffer, size, received, peek);
  return ZuSSLSock::readPipe(buffer, size, received, peek);
}

ZuNetStatus ZuSSLSS::sendPlain(const void* data, uint32_t length) {
  // Records stay in band: an urgent byte would break the record stream.
  return ZuTCPIP::writePipe(data, length, 0);
}

ZuNetStatus ZuSSLSS::receivePlain(void* buffer, uint32_t size, uint32_t* received) {
  // While a wait is set, each read of a packet's pieces waits its turn, so
  // a peer that stops mid-packet cannot hold the handshake forever.
  if (preLogin.framingMode == ZuPreLoginState::WRAPPED && waitsBeforeReads()) {
    int ready = handle_read_timeout();
    if (ready <= 0) return static_cast<ZuNetStatus>(ready);
  }
  ZuNetStatus status = ZuTCPIP::readPipe(buffer, size, received, 0);
  if (status != ZU_NET_OK) noteReadStop(status);
  return status;
}

int ZuSSLSS::framedWrite(const unsigned char* record, uint32_t length) {
  PipeIo io(*this);
  return zuPreLoginWrite(preLogin, io, record, length);
}

int ZuSSLSS::framedFlush() {
  PipeIo io(*this);
  return zuPreLoginFlush(preLogin, io);
}

int ZuSSLSS::framedRead(unsigned char* buffer, uint32_t length) {
  PipeIo io(*this);
  unsigned char header[kPreLoginHeader] = {};
  int32_t got = zuPreLoginRead(preLogin, io, buffer, length, header);
  if (got == kPreLoginMalformed) {
    if (reportErrors != 0) {
      addError(ZU_ERR_TLS_PRELOGIN_PACKET).setSqlState(u"08001", ZU_STATE_ID_08001)
          << static_cast<uint32_t>(header[0]) << ((static_cast<uint32_t>(header[2]) << 8) | header[3]);
    }
    noteReadStop(ZU_NET_ERROR);
    return -1;
  }
  return got;
}
