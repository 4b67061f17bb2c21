// TLS pipes: ZuSSLSock runs a TLS client over the TCP/IP pipe's connection
// with OpenSSL bound at run time, checking the server's certificate and its
// name; ZuSSLSS carries the handshake inside 8-byte pre-login packets and
// then lets the records flow unwrapped. One thread at a time.
#ifndef ZU_SECURITY_SSL_SOCK_H
#define ZU_SECURITY_SSL_SOCK_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/core/zu_string.h"
#include "zu/net/tcpip.h"
#include "zu/security/openssl_binding.h"

// Certificate checks.
enum : int16_t {
  ZU_TLS_VALIDATE_NONE = 0,     // no verification, no name check
  ZU_TLS_VALIDATE = 1,
  ZU_TLS_VALIDATE_LENIENT = 2,  // also tolerates a CA without the certificate-signing key usage
};

// Protocol selectors. TLS 1.2 is the lowest version negotiated: the
// selectors that ask for an older protocol alone are refused.
enum : int32_t {
  ZU_TLS_PROTOCOL_SSLV2 = 0,
  ZU_TLS_PROTOCOL_SSLV3 = 1,
  ZU_TLS_PROTOCOL_TLSV1 = 2,
  ZU_TLS_PROTOCOL_NEGOTIATE = 3,
  ZU_TLS_PROTOCOL_DEFAULT = 4,  // as NEGOTIATE
};

// The largest piece handed to one TLS read or write.
inline constexpr uint32_t ZU_TLS_CHUNK = 16300;
// "#SERVERNAME#" as the certificate host name: the host given to openPipe.
inline constexpr const char* ZU_TLS_SERVER_NAME = "#SERVERNAME#";

class ZU_EXPORT ZuSSLSock : public ZuTCPIP {
 public:
  ZuSSLSock();
  // Takes over (transfer set) or shares the source's connection, as
  // ZuTCPIP's copy does; the TLS settings start at their defaults.
  ZuSSLSock(ZuTCPIP& source, int32_t transfer);
  ~ZuSSLSock() override;

  // Records the host, builds the context, connects and runs the handshake;
  // a failed handshake closes the connection. 0 or -1 (-2: the connect ran
  // out of time).
  ZuNetStatus openPipe(int32_t port, const char16_t* wideHost, const char* host,
                       const char16_t* portText) override;
  ZuNetStatus closePipe() override;
  ZuNetStatus writePipe(const void* data, uint32_t length, int32_t outOfBand) override;
  ZuNetStatus readPipe(void* buffer, uint32_t size, uint32_t* received, int32_t peek) override;
  ZuNetStatus reset() override;

  // Copies; a null argument leaves that string unset. 0/1.
  int setTrustStore(const char* file, const char* password);
  int setKeyStore(const char* file, const char* keyStorePassword, const char* keyPassword);
  // The name the server's certificate must carry; ZU_TLS_SERVER_NAME for
  // the host given to openPipe (also the default). A null name fails. 0/1.
  int setCertificateHostName(const char* name);
  // Binds this library file alone instead of the derived name. A nonempty
  // name of at most 1,024 characters. 0/1.
  int setSSLLibName(const char* name);
  int setCryptoLibName(const char* name);

  // Binds OpenSSL when needed and, with flag 0, makes a new context (the
  // one before is freed). 0 or -1.
  int initSSL(int32_t flag);
  // The handshake and the certificate checks on the open connection. 0 or -1.
  virtual int openSSL();
  // initSSL(0) and openSSL; on failure the pipe is closed. 0 or -1.
  int startSSL();
  // At most ZU_TLS_CHUNK bytes. 0, -2, -3, -13 or -1.
  ZuNetStatus readSSL(void* buffer, uint32_t size, uint32_t* received);
  // Everything, in pieces of ZU_TLS_CHUNK bytes. 0 or -1.
  ZuNetStatus writeSSL(const void* data, uint32_t length);
  virtual void closeSSL();

  // 0 when the server's certificate carries the expected name and was
  // verified, the verification code when it carries the name but failed
  // verification, 50 when it does not carry the name (or there is none).
  int32_t checkPeerCertificateHostName();
  // The certificate, key and further certificates of a PKCS#12 file; the
  // caller frees what it gets. 1 on success, else 0 with nothing to free.
  int handle_pkcs12(const char* file, const char* password, x509_st** certificate, evp_pkey_st** key,
                    stack_st_X509** chain);
  // The client method for the protocol selector, or null (also before
  // OpenSSL is bound).
  const ssl_method_st* getSSLMethod();
  // A PEM certificate or private key from file, or null. For the owner's use.
  x509_st* load_cert(const char* file, const char* password);
  evp_pkey_st* load_key(const char* file, const char* password);
  // Seeds OpenSSL's generator: seed_prng_devrandom(32). 1 on success.
  int seed_prng();
  int seed_prng_devrandom(int32_t bytes);

  // The message number of a verification error; 1 when it is tolerated in
  // validateMode (32 only in ZU_TLS_VALIDATE_LENIENT).
  static int process_error_code(int32_t code, int16_t validateMode, uint16_t* messageNumber);
  // Waits for data before each read of the connection: 1 data, else the
  // peek status (-3 nothing in time, -13 lost, -1 error), kept for the read.
  int handle_read_timeout();

  // For OpenSSL's callbacks: the verdict on a failed verification step
  // (1 accept), whether reads wait first, and the status a read stopped with.
  int verifyFailure(x509_store_ctx_st* store);
  bool waitsBeforeReads() const { return callbackBlock[0] != nullptr; }
  void noteReadStop(int32_t status) {
    if (readStopStatus == 0) readStopStatus = status;
  }

  // Settings, set directly by the owner.
  int16_t validateCertificate = ZU_TLS_VALIDATE;
  int32_t protocolSelector = ZU_TLS_PROTOCOL_DEFAULT;
  ZuString cipherList;        // empty: OpenSSL's default list
  uint64_t options = 0;       // added to the context's options
  int32_t mode = 0;           // added to the context's mode
  int32_t handshakeWait = 30000;  // milliseconds per read during the handshake

  // State.
  int32_t verificationErrorReported = 0;  // the verify callback added an error
  int32_t connectionExists = 0;
  ssl_ctx_st* context = nullptr;
  ssl_st* sslConnection = nullptr;

 protected:
  // Puts the read-BIO callback on or off the connection's read BIO.
  void setReadCallback(bool on);
  // Frees the OpenSSL connection and the own BIO without a word to the
  // peer.
  void freeConnection();
  // The status the last read's callback stopped it with, 0 when none.
  int32_t readStopStatus = 0;
  void* callbackBlock[2] = {nullptr, nullptr};  // this pipe while waiting; ZuSSLSS: its framing
  bio_st* readBio = nullptr;
  bio_st* ownBio = nullptr;        // both BIOs of the connection when set
  ZuSSLCallMapper ssl;
  ZuCryptoCallMapper crypto;

 private:
  void setDefaults();
  int useKeyStore();
  int useTrustStore();
  // The expected host name into name (1,025 bytes); empty when none.
  void expectedHostName(char* name);
  // 7570 with the texts of OpenSSL's error queue.
  void addHandshakeError(int result);
  void drainErrorQueue();
  // 5 for a system error, then 7533 (when reporting).
  void addTransferError(int result);

  const ssl_method_st* protocolMethod = nullptr;
  x509_store_st* certificateStore = nullptr;  // owned by the context once set
  ZuString trustStore;
  ZuStringEx trustStorePassword;
  ZuString keyStore;
  ZuStringEx keyStorePassword;
  ZuStringEx keyPassword;
  ZuString certificateHostName;
  ZuString serverHostName;
  int32_t explicitSSLLibrary = 0;
  int32_t explicitCryptoLibrary = 0;
  ZuString sslLibraryName;
  ZuString cryptoLibraryName;
};

// The pre-login framing of ZuSSLSS's records.
struct ZuPreLoginState {
  enum : int32_t { PLAIN = 0, WRAPPED = 1, UNWRAPPED = 2 };
  int32_t framingMode = PLAIN;
  int32_t cipherChangePending = 0;    // a record switching ciphers is pending
  uint32_t incomingLeft = 0;       // bytes of the current incoming packet still to come
  uint32_t pendingLength = 0;      // bytes of the pending outgoing packet, its header included
  unsigned char* pending = nullptr;  // ZU_PRELOGIN_PACKET bytes, made on first need
};

// The largest pre-login packet ZuSSLSS sends, header included.
inline constexpr uint32_t ZU_PRELOGIN_PACKET = 8192;

class ZU_EXPORT ZuSSLSS : public ZuSSLSock {
 public:
  ZuSSLSS();
  ZuSSLSS(ZuTCPIP& source, int32_t transfer);
  ~ZuSSLSS() override;

  // The plain connection; the owner talks in the clear until openSSL.
  ZuNetStatus openPipe(int32_t port, const char16_t* wideHost, const char* host,
                       const char16_t* portText) override;
  ZuNetStatus writePipe(const void* data, uint32_t length, int32_t outOfBand) override;
  ZuNetStatus readPipe(void* buffer, uint32_t size, uint32_t* received, int32_t peek) override;
  // The handshake wrapped in pre-login packets; then the records go
  // unwrapped. 0 or -1.
  int openSSL() override;
  void closeSSL() override;

  const ZuPreLoginState& getPreLoginState() const { return preLogin; }

  // The plain pipe under the framing.
  ZuNetStatus sendPlain(const void* data, uint32_t length);
  ZuNetStatus receivePlain(void* buffer, uint32_t size, uint32_t* received);
  // The own BIO's write and read: the record framed (or plain), the count
  // or -1; the bytes read, or a status below 0.
  int framedWrite(const unsigned char* record, uint32_t length);
  int framedRead(unsigned char* buffer, uint32_t length);
  // Sends what the framing holds back; 0/1.
  int framedFlush();

 private:
  // A BIO over the framing, as the connection's own BIO. 0/1.
  int makeOwnBio();

  ZuPreLoginState preLogin;
  bio_method_st* bioMethod = nullptr;
};

#endif
