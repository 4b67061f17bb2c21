// The TLS client pipe: context, handshake with its own read waits,
// certificate and host-name checks, and reads and writes through TLS.
#include "zu/security/ssl_sock.h"

#include <arpa/inet.h>
#include <errno.h>

#include <cstring>

#include "net/hooks.h"
#include "security/ssl_active.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"

namespace {

// Longest host or library name accepted. Buffers that hold one have one extra byte for the
// terminator.
constexpr uint32_t kNameArea = 1024;
constexpr uint32_t kErrorTextArea = 1024;
// Returned in place of a verification result when the peer's certificate is missing or does not
// match the expected name. process_error_code and openSSL treat it apart from OpenSSL's codes.
constexpr int32_t kNameMismatch = 50;

// The largest verification error with a message of its own, and where the
// messages start.
constexpr int32_t kLastListedError = 32;
constexpr int32_t kVerifyMessageBase = ZU_ERR_TLS_TRUST_STORE;  // error 2 is 7534

// One per thread, so pipes working on different threads never see each other's callbacks.
thread_local ZuSSLSock* activePipe = nullptr;

const char* textOf(const ZuString& s) {
  // An empty string counts as unset, so cleared settings reach OpenSSL as null.
  return s.getLength() > 0 ? reinterpret_cast<const char*>(s.getData()) : nullptr;
}

// Copies text, or leaves s empty for null. 0/1.
int copyOrClear(ZuString& s, const char* text) {
  if (text == nullptr) {
    s.unInitialize();
    return 0;
  }
  return s.initialize(text);
}

bool isIpLiteral(const char* name) {
  unsigned char address[16];
  // The 16-byte buffer holds an address of either family; only whether parsing succeeds matters.
  return inet_pton(AF_INET, name, address) == 1 || inet_pton(AF_INET6, name, address) == 1;
}

ZuSock* makeTLSPipe(ZuProtocolType type) {
  // The new pipe goes to the caller. ZU_PROTOCOL_SSLSS gets the pre-login framing kind; every
  // other type gets the plain TLS pipe.
  if (type == ZU_PROTOCOL_SSLSS) return new ZuSSLSS();
  return new ZuSSLSock();
}

// Registers the maker during static initialisation.
const bool kMakerInstalled = (zuSetTLSPipeMaker(makeTLSPipe), true);

}  // namespace

// Saving the previous pipe lets scopes nest: leaving an inner scope restores the outer pipe rather
// than clearing it.
ZuActivePipe::ZuActivePipe(ZuSSLSock* pipe) : previous(activePipe) { activePipe = pipe; }
ZuActivePipe::~ZuActivePipe() { activePipe = previous; }
ZuSSLSock* ZuActivePipe::current() { return activePipe; }

// OpenSSL's callbacks. Each runs inside an OpenSSL call that a pipe method
// made on this thread, so the pipe is the thread's active one.
namespace zutls {

int verifyCallback(int ok, x509_store_ctx_st* store) {
  // Successes pass straight through. Only failures are judged by the pipe, and with no active pipe
  // the chain is rejected.
  if (ok > 0) return ok;
  ZuSSLSock* pipe = ZuActivePipe::current();
  if (pipe == nullptr) return 0;
  return pipe->verifyFailure(store);
}

int pemPasswordCallback(char* buffer, int size, int, void* password) {
  // Without a password an empty one is given, with length 0.
  if (password == nullptr) {
    if (size > 0) buffer[0] = 0;
    return 0;
  }
  // A password that does not fit whole is refused rather than cut.
  size_t length = strlen(static_cast<const char*>(password));
  if (size <= 0 || length >= static_cast<size_t>(size)) return -1;
  // The terminator is copied too; the returned length excludes it.
  memcpy(buffer, password, length + 1);
  return static_cast<int>(length);
}

long bioCallback(bio_st*, int operation, const char*, size_t, int, long, int result, size_t*) {
  // Only the call made before a read is handled; any other notice returns OpenSSL's result
  // unchanged.
  if (operation != ZU_BIO_CB_READ) return result;
  ZuSSLSock* pipe = ZuActivePipe::current();
  // With no active pipe, or one that does not wait before reads, the callback answers
  // ZU_NET_TIMEOUT instead of waiting.
  if (pipe == nullptr || !pipe->waitsBeforeReads()) return ZU_NET_TIMEOUT;
  return pipe->handle_read_timeout();
}

}  // namespace zutls

ZuSSLSock::ZuSSLSock() { setDefaults(); }

ZuSSLSock::ZuSSLSock(ZuTCPIP& source, int32_t transfer) : ZuTCPIP(source, transfer) { setDefaults(); }

// Shared by both constructors. timeout 0 means ordinary reads get no wait, since readPipe waits
// only when timeout is above 0.
void ZuSSLSock::setDefaults() {
  (void)kMakerInstalled;
  timeout = 0;
  protocolType = ZU_PROTOCOL_SSL;
  crypto.setPRNGSeedOptions(nullptr, 0, 0);
}

ZuSSLSock::~ZuSSLSock() {
  // The connection goes before the context it was made from.
  freeConnection();
  if (context != nullptr && ssl.isBound()) ssl.ssl_ctx_free(context);
  context = nullptr;
}

int ZuSSLSock::setTrustStore(const char* file, const char* password) {
  // The bitwise OR runs both calls, so both fields are always set; the result is nonzero if either
  // failed.
  return copyOrClear(trustStore, file) | copyOrClear(trustStorePassword, password);
}

int ZuSSLSock::setKeyStore(const char* file, const char* keyStorePasswordText, const char* keyPasswordText) {
  return copyOrClear(keyStore, file) | copyOrClear(keyStorePassword, keyStorePasswordText) |
         copyOrClear(keyPassword, keyPasswordText);
}

int ZuSSLSock::setCertificateHostName(const char* name) {
  // Unlike the store setters, null is refused here rather than clearing the name.
  if (name == nullptr) return 1;
  return certificateHostName.initialize(name);
}

int ZuSSLSock::setSSLLibName(const char* name) {
  // The name must be non-empty and at most kNameArea characters. The explicit flag is set only
  // once the name is stored.
  if (name == nullptr || name[0] == 0 || strlen(name) > kNameArea) return 1;
  if (sslLibraryName.initialize(name) != 0) return 1;
  explicitSSLLibrary = 1;
  return 0;
}

int ZuSSLSock::setCryptoLibName(const char* name) {
  // Same rules as setSSLLibName, applied to the crypto library.
  if (name == nullptr || name[0] == 0 || strlen(name) > kNameArea) return 1;
  if (cryptoLibraryName.initialize(name) != 0) return 1;
  explicitCryptoLibrary = 1;
  return 0;
}

const ssl_method_st* ZuSSLSock::getSSLMethod() {
  // SSL 2, SSL 3 and TLS 1.0 alone are too weak to be offered.
  if (!ssl.isBound()) return nullptr;
  // Only these two selectors yield a method. Any other leaves initSSL without a context, and it
  // reports a protocol error.
  if (protocolSelector == ZU_TLS_PROTOCOL_NEGOTIATE || protocolSelector == ZU_TLS_PROTOCOL_DEFAULT) {
    return ssl.sslv23_client_method();
  }
  return nullptr;
}

int ZuSSLSock::initSSL(int32_t flag) {
  // Libraries are loaded once, SSL first. The crypto library is not tried when the SSL one failed.
  if (!ssl.isBound() || !crypto.isBound()) {
    int failed = ssl.isBound() ? 0 : ssl.load(explicitSSLLibrary != 0 ? textOf(sslLibraryName) : nullptr);
    if (failed == 0 && !crypto.isBound()) {
      failed = crypto.load(explicitCryptoLibrary != 0 ? textOf(cryptoLibraryName) : nullptr);
    }
    if (failed != 0) {
      if (reportErrors != 0) addError(ZU_ERR_TLS_LIBRARY).setSqlState(u"08001", ZU_STATE_ID_08001);
      return -1;
    }
  }
  // A nonzero flag stops after loading the libraries, which is all that load_cert, load_key and
  // the seeding calls need.
  if (flag != 0) return 0;

  // A context made before goes; the connections made from it hold their
  // own reference.
  if (context != nullptr) ssl.ssl_ctx_free(context);
  context = nullptr;
  protocolMethod = getSSLMethod();
  if (protocolMethod != nullptr) context = ssl.ssl_ctx_new(protocolMethod);
  // Every new context refuses protocol versions below TLS 1.2; failing to set that counts as
  // failing to make the context.
  if (context == nullptr || ssl.ssl_ctx_set_min_proto_version(context, ZU_TLS1_2_VERSION) != 1) {
    // This attempt's errors are drained so later calls do not pick them up.
    drainErrorQueue();
    if (reportErrors != 0) addError(ZU_ERR_TLS_PROTOCOL).setSqlState(u"08001", ZU_STATE_ID_08001);
    return -1;
  }
  // Auto-retry is always on, and the owner's options and mode are added on top of it.
  ssl.ssl_ctx_set_mode(context, ZU_SSL_MODE_AUTO_RETRY);
  if (options != 0) ssl.ssl_ctx_set_options(context, options);
  if (mode != 0) ssl.ssl_ctx_set_mode(context, mode);
  // The callback's password data is set per connection in openSSL.
  ssl.ssl_ctx_set_default_password_cb(context, zutls::pemPasswordCallback);
  const char* ciphers = textOf(cipherList);
  // Without a cipher list, OpenSSL's default stays.
  if (ciphers != nullptr && ssl.ssl_ctx_set_cipher_list(context, ciphers) != 1) {
    drainErrorQueue();
    if (reportErrors != 0) {
      addError(ZU_ERR_TLS_CIPHER_LIST).setSqlState(u"08001", ZU_STATE_ID_08001) << ciphers;
    }
    return -1;
  }
  return 0;
}

// On 1, the three outputs belong to the caller, each possibly null. On 0, all three are null.
int ZuSSLSock::handle_pkcs12(const char* file, const char* password, x509_st** certificate, evp_pkey_st** key,
                             stack_st_X509** chain) {
  *certificate = nullptr;
  *key = nullptr;
  *chain = nullptr;
  if (file == nullptr || !crypto.isBound()) return 0;
  bio_st* in = crypto.bio_new(crypto.bio_s_file());
  if (in == nullptr) return 0;
  PKCS12_st* p12 = nullptr;
  // ZU_BIO_CLOSE has the file closed with the BIO, which is freed whether or not parsing was
  // reached.
  if (crypto.bio_ctrl(in, ZU_BIO_C_SET_FILENAME, ZU_BIO_CLOSE | ZU_BIO_FP_READ, const_cast<char*>(file)) > 0) {
    p12 = crypto.d2i_pkcs12_bio(in, nullptr);
  }
  crypto.bio_free(in);
  if (p12 == nullptr) return 0;
  int parsed = crypto.pkcs12_parse(p12, password, key, certificate, chain);
  crypto.pkcs12_free(p12);
  if (parsed != 1) {
    *certificate = nullptr;
    *key = nullptr;
    *chain = nullptr;
    return 0;
  }
  return 1;
}

namespace {

void freePkcs12Parts(const ZuCryptoCallMapper& crypto, x509_st* certificate, evp_pkey_st* key,
                     stack_st_X509* chain) {
  if (certificate != nullptr) crypto.x509_free(certificate);
  if (key != nullptr) crypto.evp_pkey_free(key);
  if (chain != nullptr) {
    // Each certificate in the chain is freed before the stack itself.
    for (int i = 0, n = crypto.sk_x509_num(chain); i < n; ++i) crypto.x509_free(crypto.sk_x509_value(chain, i));
    crypto.sk_x509_free(chain);
  }
}

}  // namespace

int ZuSSLSock::useKeyStore() {
  const char* file = textOf(keyStore);
  // From the same file, the certificate is tried as a chain file, then as single PEM, then as DER;
  // the key as PEM, then DER.
  bool certificateLoaded = ssl.ssl_ctx_use_certificate_chain_file(context, file) == 1 ||
                           ssl.ssl_ctx_use_certificate_file(context, file, ZU_SSL_FILETYPE_PEM) == 1 ||
                           ssl.ssl_ctx_use_certificate_file(context, file, ZU_SSL_FILETYPE_ASN1) == 1;
  bool keyLoaded = ssl.ssl_ctx_use_privatekey_file(context, file, ZU_SSL_FILETYPE_PEM) == 1 ||
                   ssl.ssl_ctx_use_privatekey_file(context, file, ZU_SSL_FILETYPE_ASN1) == 1;
  bool usable = certificateLoaded && keyLoaded;
  // If either part is missing, the file is read as PKCS#12 instead, with the key store password.
  if (!usable) {
    x509_st* certificate = nullptr;
    evp_pkey_st* key = nullptr;
    stack_st_X509* chain = nullptr;
    if (handle_pkcs12(file, textOf(keyStorePassword), &certificate, &key, &chain) == 1) {
      // A part the PKCS#12 file lacks is not counted against it here; the key check below decides.
      // The context takes its own references, so the parsed parts are freed right after.
      usable = (certificate == nullptr || ssl.ssl_ctx_use_certificate(context, certificate) == 1) &&
               (key == nullptr || ssl.ssl_ctx_use_privatekey(context, key) == 1);
      freePkcs12Parts(crypto, certificate, key, chain);
    }
  }
  // A certificate without its key (or with another's) cannot sign the
  // handshake.
  usable = usable && ssl.ssl_ctx_check_private_key(context) != 0;
  // Failed attempts leave errors queued even when a later form succeeded.
  drainErrorQueue();
  if (!usable) {
    if (reportErrors != 0) addError(ZU_ERR_TLS_KEY_STORE).setSqlState(u"28000", ZU_STATE_ID_28000);
    return -1;
  }
  return 0;
}

int ZuSSLSock::useTrustStore() {
  const char* file = textOf(trustStore);
  // Verification needs a trust store; a missing one is reported even when reportErrors is off.
  if (file == nullptr) {
    addError(ZU_ERR_TLS_TRUST_STORE).setSqlState(u"28000", ZU_STATE_ID_28000);
    return -1;
  }
  x509_st* certificate = nullptr;
  evp_pkey_st* key = nullptr;
  stack_st_X509* chain = nullptr;
  // A PKCS#12 file holding at least one certificate becomes a fresh store of exactly those
  // certificates. Otherwise the file goes to OpenSSL as PEM verify locations.
  if (handle_pkcs12(file, textOf(trustStorePassword), &certificate, &key, &chain) == 1 &&
      (certificate != nullptr || (chain != nullptr && crypto.sk_x509_num(chain) > 0))) {
    x509_store_st* store = crypto.x509_store_new();
    if (store != nullptr) {
      // The store keeps its own references, so freeing the parsed parts below leaves these
      // certificates in place.
      if (certificate != nullptr) crypto.x509_store_add_cert(store, certificate);
      for (int i = 0, n = chain != nullptr ? crypto.sk_x509_num(chain) : 0; i < n; ++i) {
        crypto.x509_store_add_cert(store, crypto.sk_x509_value(chain, i));
      }
      ssl.ssl_ctx_set_cert_store(context, store);  // the context owns it now
      // Not freed by the pipe, because the context owns it.
      certificateStore = store;
    }
    freePkcs12Parts(crypto, certificate, key, chain);
    drainErrorQueue();
    if (store == nullptr) {
      if (reportErrors != 0) addError(ZU_ERR_TLS_TRUST_STORE).setSqlState(u"28000", ZU_STATE_ID_28000);
      return -1;
    }
    return 0;
  }
  // This also frees the parts of a PKCS#12 file that parsed but held no certificate.
  freePkcs12Parts(crypto, certificate, key, chain);
  int loaded = ssl.ssl_ctx_load_verify_locations(context, file, nullptr);
  drainErrorQueue();
  if (loaded != 1) {
    if (reportErrors != 0) addError(ZU_ERR_TLS_TRUST_STORE).setSqlState(u"28000", ZU_STATE_ID_28000);
    return -1;
  }
  return 0;
}

void ZuSSLSock::expectedHostName(char* name) {
  name[0] = 0;
  const char* given = textOf(certificateHostName);
  // An unset name, or one equal to ZU_TLS_SERVER_NAME, means the host the pipe connects to.
  if (given == nullptr || strcmp(given, ZU_TLS_SERVER_NAME) == 0) given = getHostName();
  while (*given == ' ' || *given == '\t') ++given;
  size_t length = strlen(given);
  const char* scope = strchr(given, '%');
  // Blanks at both ends and a '%' suffix are dropped: " name%2 " becomes "name".
  if (scope != nullptr) length = static_cast<size_t>(scope - given);
  while (length > 0 && (given[length - 1] == ' ' || given[length - 1] == '\t')) --length;
  if (length > kNameArea) return;  // no name that long can be checked
  memcpy(name, given, length);
  name[length] = 0;
}

int32_t ZuSSLSock::checkPeerCertificateHostName() {
  if (sslConnection == nullptr) return kNameMismatch;
  char expected[kNameArea + 1];
  expectedHostName(expected);
  x509_st* certificate = ssl.ssl_get_peer_certificate(sslConnection);
  if (certificate == nullptr) return kNameMismatch;
  bool matches = false;
  // An empty expected name never matches.
  if (expected[0] != 0) {
    // DNS names match exactly, without regard to case, in an alternative
    // name or the subject's common name; no wildcards.
    matches = isIpLiteral(expected)
                  ? crypto.x509_check_ip_asc(certificate, expected, 0) == 1
                  : crypto.x509_check_host(certificate, expected, strlen(expected),
                                           ZU_X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT |
                                               ZU_X509_CHECK_FLAG_NO_WILDCARDS,
                                           nullptr) == 1;
  }
  // ssl_get_peer_certificate hands over a reference, so it is released here.
  crypto.x509_free(certificate);
  drainErrorQueue();
  if (!matches) return kNameMismatch;
  // With the name matched, the chain's verification result decides, and 0 means verified.
  return static_cast<int32_t>(ssl.ssl_get_verify_result(sslConnection));
}

int ZuSSLSock::process_error_code(int32_t code, int16_t validateMode, uint16_t* messageNumber) {
  uint16_t number = ZU_ERR_TLS_VERIFY_OTHER;
  int tolerated = 0;
  if (code == 0) {
    number = 0;
    tolerated = 1;
  } else if (code >= 2 && code <= kLastListedError) {
    // Codes 2 to 32 map to consecutive messages, so code 10 maps to kVerifyMessageBase + 10. Code
    // 1, negatives, and anything above 32 other than kNameMismatch get ZU_ERR_TLS_VERIFY_OTHER and
    // are never tolerated.
    number = static_cast<uint16_t>(kVerifyMessageBase + code);
    // Issuer-check notes are tolerated; a CA without the certificate-signing
    // usage only when asked for.
    tolerated = (code >= 29 && code <= 31) || (code == 32 && validateMode == ZU_TLS_VALIDATE_LENIENT);
  } else if (code == kNameMismatch) {
    number = ZU_ERR_TLS_VERIFY_APPLICATION;
  }
  // The number is filled in even when the code is tolerated.
  if (messageNumber != nullptr) *messageNumber = number;
  return tolerated;
}

int ZuSSLSock::verifyFailure(x509_store_ctx_st* store) {
  // The chain must be this pipe's own connection's.
  void* owner = crypto.x509_store_ctx_get_ex_data(store, ssl.ssl_get_ex_data_x509_store_ctx_idx());
  // openSSL stores the pipe in slot 0 of its connection; that back-pointer and the chain's owning
  // connection must both match this pipe.
  if (owner == nullptr || owner != sslConnection || ssl.ssl_get_ex_data(sslConnection, 0) != this) return 0;
  // With validation off, every failure is accepted.
  if (validateCertificate == ZU_TLS_VALIDATE_NONE) return 1;
  int32_t code = crypto.x509_store_ctx_get_error(store);
  uint16_t number = 0;
  int tolerated = process_error_code(code, validateCertificate, &number);
  if (tolerated == 0 && reportErrors != 0) {
    verificationErrorReported = 1;
    ZuError& error = addError(number).setSqlState(u"08001", ZU_STATE_ID_08001);
    // Codes without a message of their own carry their number in the error.
    if (number == ZU_ERR_TLS_VERIFY_OTHER) error << code;
  }
  return tolerated;
}

void ZuSSLSock::drainErrorQueue() {
  if (!crypto.isBound()) return;
  // Errors are discarded so the next OpenSSL call starts with an empty queue.
  while (crypto.err_get_error() != 0) {
  }
}

void ZuSSLSock::addHandshakeError(int result) {
  ZuString text;
  char entry[kErrorTextArea];
  // Each queued error becomes one bracketed text, and reading them also empties the queue.
  for (unsigned long code = crypto.err_get_error(); code != 0; code = crypto.err_get_error()) {
    crypto.err_error_string_n(code, entry, sizeof entry);
    text.concat('[');
    text.concat(entry);
    text.concat(']');
  }
  // An empty queue falls back on the handshake result: 0 and -1 each get their own text, and
  // anything else gets the unknown text.
  if (text.getLength() == 0) {
    text.concat(result == 0    ? "[EOF observed which violates protocol]"
                : result == -1 ? "[Underlying BIO reported an I/O error]"
                               : "[Unknown SSL Error]");
  }
  if (reportErrors != 0) addError(ZU_ERR_TLS_HANDSHAKE).setSqlState(u"08001", ZU_STATE_ID_08001) << text;
}

void ZuSSLSock::setReadCallback(bool on) {
  if (readBio == nullptr) return;
  // callbackBlock[0] carries the pipe as the callback argument; turning the callback off clears
  // both it and the callback.
  callbackBlock[0] = on ? this : nullptr;
  crypto.bio_set_callback_arg(readBio, reinterpret_cast<char*>(callbackBlock));
  crypto.bio_set_callback_ex(readBio, on ? zutls::bioCallback : nullptr);
}

int ZuSSLSock::handle_read_timeout() {
  ZuNetStatus status = peekPipe();
  // 1 lets OpenSSL go on with the read; any other status is recorded and handed back.
  if (status == ZU_NET_OK) return 1;
  noteReadStop(status);
  return status;
}

void ZuSSLSock::freeConnection() {
  if (sslConnection != nullptr && ssl.isBound()) {
    // Callbacks raised while freeing find this pipe.
    ZuActivePipe active(this);
    ssl.ssl_free(sslConnection);  // frees the own BIO with it
  } else if (ownBio != nullptr && crypto.isBound()) {
    // A BIO made but never attached to a connection is freed on its own.
    crypto.bio_free(ownBio);
  }
  sslConnection = nullptr;
  connectionExists = 0;
  readBio = nullptr;
  ownBio = nullptr;
  callbackBlock[0] = nullptr;
}

int ZuSSLSock::openSSL() {
  // Needs a context from initSSL and a connected socket.
  if (context == nullptr || connection == nullptr) {
    if (reportErrors != 0) addError(ZU_ERR_NET_LOST).setSqlState(u"08S01", ZU_STATE_ID_08S01);
    return -1;
  }
  const char* password = textOf(keyPassword);
  // Null when there is no key password, in which case the callback answers with an empty one.
  ssl.ssl_ctx_set_default_password_cb_userdata(context, const_cast<char*>(password));
  // Key store, verify mode and trust store are all set on the context before the connection is
  // made from it.
  if (textOf(keyStore) != nullptr && useKeyStore() != 0) return -1;
  if (validateCertificate != ZU_TLS_VALIDATE_NONE) {
    ssl.ssl_ctx_set_verify(context, ZU_SSL_VERIFY_PEER, zutls::verifyCallback);
    if (useTrustStore() != 0) return -1;
  } else {
    ssl.ssl_ctx_set_verify(context, ZU_SSL_VERIFY_NONE, nullptr);
  }
  // Applies to whichever store the context holds at this point.
  crypto.x509_store_set_flags(ssl.ssl_ctx_get_cert_store(context),
                              validateCertificate == ZU_TLS_VALIDATE_LENIENT ? ZU_X509_V_FLAG_CB_ISSUER_CHECK : 0);

  // A connection left by an earlier handshake goes first.
  bio_st* own = ownBio;
  // The own BIO is detached first so freeing the old connection does not free it; it is then
  // handed to the new connection.
  ownBio = nullptr;
  freeConnection();
  drainErrorQueue();
  sslConnection = ssl.ssl_new(context);
  if (sslConnection == nullptr) {
    // Without a connection, nothing else would free it.
    if (own != nullptr) crypto.bio_free(own);
    addHandshakeError(-1);
    return -1;
  }
  connectionExists = 1;
  if (own != nullptr) {
    ownBio = own;
    ssl.ssl_set_bio(sslConnection, own, own);  // the connection owns it now
  } else {
    // Without an own BIO, OpenSSL reads and writes the socket directly.
    ssl.ssl_set_fd(sslConnection, socketOf());
  }
  ssl.ssl_set_ex_data(sslConnection, 0, this);
  readBio = ssl.ssl_get_rbio(sslConnection);

  char expected[kNameArea + 1];
  expectedHostName(expected);
  // The server's name is offered for DNS names; an address names no host.
  if (expected[0] != 0 && !isIpLiteral(expected)) ssl.ssl_set_tlsext_host_name(sslConnection, expected);

  verificationErrorReported = 0;
  readStopStatus = 0;
  // Handshake reads wait for handshakeWait through the read callback, and the owner's peek timeout
  // comes back afterwards.
  int32_t savedPeekTimeout = peekTimeout;
  peekTimeout = handshakeWait;
  setReadCallback(true);
  int result;
  {
    // The pipe is active only for the connect, so the verification and BIO callbacks find it.
    ZuActivePipe active(this);
    result = ssl.ssl_connect(sslConnection);
  }
  setReadCallback(false);
  peekTimeout = savedPeekTimeout;

  if (result != 1) {
    // OpenSSL 3 reports a read stopped by the wait as a plain failure; the
    // pipe knows better.
    if (readStopStatus == ZU_NET_NO_DATA || readStopStatus == ZU_NET_TIMEOUT) {
      // A stop caused by the wait is reported as a handshake timeout, and the queued errors are
      // dropped.
      drainErrorQueue();
      if (reportErrors != 0) {
        addError(ZU_ERR_TLS_HANDSHAKE_TIMEOUT).setSqlState(u"08001", ZU_STATE_ID_08001);
      }
    } else {
      addHandshakeError(result);
    }
    return -1;
  }
  // With validation off, neither the name nor the chain is checked.
  if (validateCertificate == ZU_TLS_VALIDATE_NONE) return 0;
  int32_t code = checkPeerCertificateHostName();
  if (code == 0) return 0;
  // A name mismatch is reported even when reportErrors is off.
  if (code == kNameMismatch) {
    addError(ZU_ERR_TLS_HOST_NAME).setSqlState(u"28000", ZU_STATE_ID_28000);
    return -1;
  }
  uint16_t number = 0;
  // A tolerated code accepts the connection; code 30, for one, is accepted in any mode.
  if (process_error_code(code, validateCertificate, &number) != 0) return 0;
  ZuError& error = addError(number).setSqlState(u"08001", ZU_STATE_ID_08001);
  if (number == ZU_ERR_TLS_VERIFY_OTHER) error << code;
  return -1;
}

int ZuSSLSock::startSSL() {
  // Any failure closes the pipe, which also frees a half-made connection.
  if (initSSL(0) != 0 || openSSL() != 0) {
    closePipe();
    return -1;
  }
  return 0;
}

ZuNetStatus ZuSSLSock::openPipe(int32_t port, const char16_t* wideHost, const char* host,
                                const char16_t* portText) {
  // The context is made before the TCP connect, so a TLS set-up failure opens no socket.
  if (initSSL(0) != 0) return ZU_NET_ERROR;
  ZuNetStatus status = ZuTCPIP::openPipe(port, wideHost, host, portText);
  if (status != ZU_NET_OK) return status;
  if (openSSL() != 0) {
    closePipe();
    return ZU_NET_ERROR;
  }
  return ZU_NET_OK;
}

void ZuSSLSock::closeSSL() {
  // Without its connection the socket's number may already belong to
  // another file: nothing is sent then.
  if (connectionExists != 0 && sslConnection != nullptr && connection != nullptr) {
    ZuActivePipe active(this);
    ssl.ssl_shutdown(sslConnection);
    drainErrorQueue();
  }
  // The connection's memory is freed whether or not a shutdown was sent.
  freeConnection();
}

ZuNetStatus ZuSSLSock::closePipe() {
  closeSSL();
  return ZuTCPIP::closePipe();
}

ZuNetStatus ZuSSLSock::reset() {
  // Nothing more is sent, but the connection's memory goes with the socket.
  freeConnection();
  return ZuTCPIP::reset();
}

void ZuSSLSock::addTransferError(int result) {
  if (reportErrors == 0) return;
  // errno is read before any other call can change it.
  int systemError = errno;
  // A system-call failure adds the saved errno as an error of its own, ahead of the general I/O
  // one.
  if (ssl.ssl_get_error(sslConnection, result) == ZU_SSL_ERROR_SYSCALL) {
    addError(ZU_ERR_TLS_SYSTEM).setSqlState(u"08S01", ZU_STATE_ID_08S01) << systemError;
  }
  addError(ZU_ERR_TLS_IO).setSqlState(u"08S01", ZU_STATE_ID_08S01);
}

ZuNetStatus ZuSSLSock::readSSL(void* buffer, uint32_t size, uint32_t* received) {
  uint32_t ignored = 0;
  if (received == nullptr) received = &ignored;
  *received = 0;
  if (sslConnection == nullptr) return ZU_NET_LOST;
  if (size == 0) return ZU_NET_OK;
  // Each call reads at most ZU_TLS_CHUNK bytes, so callers loop for more.
  int ask = static_cast<int>(size < ZU_TLS_CHUNK ? size : ZU_TLS_CHUNK);
  // Cleared so that a stop from an earlier read is not taken for this one; errno is cleared
  // likewise for addTransferError.
  readStopStatus = 0;
  errno = 0;
  int got;
  {
    ZuActivePipe active(this);
    got = ssl.ssl_read(sslConnection, buffer, ask);
  }
  if (got > 0) {
    *received = static_cast<uint32_t>(got);
    // Received data is logged after decryption.
    if (isLogging()) logDataStream(buffer, *received, ZU_NETLOG_RECEIVE, ask);
    return ZU_NET_OK;
  }
  ZuNetStatus stop = static_cast<ZuNetStatus>(readStopStatus);
  // Stops raised by the wait are returned as they are, without error text.
  if (stop == ZU_NET_NO_DATA || stop == ZU_NET_TIMEOUT || stop == ZU_NET_LOST) {
    drainErrorQueue();
    return stop;
  }
  addTransferError(got);
  drainErrorQueue();
  return ZU_NET_ERROR;
}

ZuNetStatus ZuSSLSock::writeSSL(const void* data, uint32_t length) {
  if (sslConnection == nullptr) return ZU_NET_LOST;
  const unsigned char* next = static_cast<const unsigned char*>(data);
  // The pipe stays active across every piece of the write.
  ZuActivePipe active(this);
  while (length > 0) {
    int piece = static_cast<int>(length < ZU_TLS_CHUNK ? length : ZU_TLS_CHUNK);
    errno = 0;
    int written = ssl.ssl_write(sslConnection, next, piece);
    if (written <= 0) {
      addTransferError(written);
      drainErrorQueue();
      return ZU_NET_ERROR;
    }
    // A partial write (when the owner's mode allows one) goes on with the rest.
    next += written;
    length -= static_cast<uint32_t>(written);
  }
  return ZU_NET_OK;
}

// A peek waits with the current peekTimeout. A normal read waits up to timeout when it is above 0.
// Otherwise the callback is off and the read gets no wait from the pipe.
ZuNetStatus ZuSSLSock::readPipe(void* buffer, uint32_t size, uint32_t* received, int32_t peek) {
  uint32_t ignored = 0;
  if (received == nullptr) received = &ignored;
  *received = 0;
  timedOut = 0;
  if (connected == 0 || sslConnection == nullptr) return ZU_NET_LOST;
  int32_t savedPeekTimeout = peekTimeout;
  if (peek != 0) {
    setReadCallback(true);
  } else if (readBio != nullptr && timeout > 0) {
    peekTimeout = timeout;
    setReadCallback(true);
  } else {
    setReadCallback(false);
  }
  ZuNetStatus status = readSSL(buffer, size, received);
  peekTimeout = savedPeekTimeout;
  // No data during a peek only sets timedOut and stays ZU_NET_NO_DATA; during a normal read it
  // becomes ZU_NET_TIMEOUT.
  if (status == ZU_NET_NO_DATA) {
    if (peek != 0) {
      timedOut = 1;
    } else {
      status = ZU_NET_TIMEOUT;
    }
  }
  return status;
}

ZuNetStatus ZuSSLSock::writePipe(const void* data, uint32_t length, int32_t outOfBand) {
  timedOut = 0;
  if (connected == 0 || sslConnection == nullptr) return ZU_NET_LOST;
  // The plain data is logged before it is encrypted.
  if (isLogging()) logDataStream(data, length, ZU_NETLOG_SEND, 0);
  // Set only for the duration of this write.
  outOfBandWrite = outOfBand;
  ZuNetStatus status = writeSSL(data, length);
  outOfBandWrite = 0;
  return status;
}

x509_st* ZuSSLSock::load_cert(const char* file, const char* password) {
  // initSSL(1) only loads the libraries. The certificate, or null, goes to the caller.
  if (file == nullptr || initSSL(1) != 0) return nullptr;
  bio_st* in = crypto.bio_new(crypto.bio_s_file());
  if (in == nullptr) return nullptr;
  x509_st* certificate = nullptr;
  if (crypto.bio_ctrl(in, ZU_BIO_C_SET_FILENAME, ZU_BIO_CLOSE | ZU_BIO_FP_READ, const_cast<char*>(file)) > 0) {
    // A protected PEM gets its password through the same callback the context uses.
    certificate = crypto.pem_read_bio_X509_AUX(in, nullptr, zutls::pemPasswordCallback,
                                               const_cast<char*>(password));
  }
  crypto.bio_free(in);
  drainErrorQueue();
  return certificate;
}

evp_pkey_st* ZuSSLSock::load_key(const char* file, const char* password) {
  if (file == nullptr || initSSL(1) != 0) return nullptr;
  bio_st* in = crypto.bio_new(crypto.bio_s_file());
  if (in == nullptr) return nullptr;
  evp_pkey_st* key = nullptr;
  if (crypto.bio_ctrl(in, ZU_BIO_C_SET_FILENAME, ZU_BIO_CLOSE | ZU_BIO_FP_READ, const_cast<char*>(file)) > 0) {
    key = crypto.pem_read_bio_PrivateKey(in, nullptr, zutls::pemPasswordCallback, const_cast<char*>(password));
  }
  crypto.bio_free(in);
  drainErrorQueue();
  return key;
}

int ZuSSLSock::seed_prng() { return seed_prng_devrandom(32); }

int ZuSSLSock::seed_prng_devrandom(int32_t bytes) {
  if (initSSL(1) != 0) return 0;
  // Reads up to bytes bytes from /dev/random; if none were added, OpenSSL polls its own sources.
  // Returns 1 on success and 0 otherwise.
  if (crypto.rand_load_file("/dev/random", bytes) > 0) return 1;
  return crypto.rand_poll() != 0 ? 1 : 0;
}
