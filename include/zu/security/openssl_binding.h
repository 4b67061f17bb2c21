// The three bindings of OpenSSL: the TLS calls, the certificate and BIO
// calls with random seeding, and the ciphers and digests. Each wrapper
// calls the entry point of the same name through the shared slot table.
// The bound interface is that of OpenSSL 3; where OpenSSL renamed an entry
// point the wrapper keeps its name and calls the successor, and operations
// OpenSSL dropped do nothing. OpenSSL's types stay opaque; its signatures
// keep the platform's long, which the calls must match.
#ifndef ZU_SECURITY_OPENSSL_BINDING_H
#define ZU_SECURITY_OPENSSL_BINDING_H

#include "zu/base/export.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "zu/security/call_mapper.h"

// Gives the rest of the program typed access to a dynamically bound OpenSSL through three mappers
// derived from UtlLibCallMapper: one for TLS, one for certificates, keys, BIOs, errors and the
// random generator, and one for ciphers and digests. Each mapper's Slot enumeration numbers its
// entry points. Each wrapper passes its slot to fn with the full C signature as the template
// argument, then forwards its arguments unchanged. A mapper is bound with initialize or load
// before its wrappers are used. Objects cross between mappers as opaque pointers: a BIO made by
// the crypto mapper goes to ssl_set_bio, and a peer certificate from the TLS mapper is released
// with x509_free.
struct ASN1_ITEM_st;
struct asn1_object_st;
struct asn1_string_st;
struct ASN1_VALUE_st;
struct bio_method_st;
struct bio_st;
struct engine_st;
struct evp_cipher_ctx_st;
struct evp_cipher_st;
struct evp_md_st;
struct evp_pkey_st;
struct ossl_init_settings_st;
struct PKCS12_st;
struct rc4_key_st;
struct ssl_cipher_st;
struct ssl_ctx_st;
struct ssl_method_st;
struct ssl_st;
struct stack_st;
struct stack_st_X509;
struct v3_ext_method;
struct X509_extension_st;
struct X509_name_entry_st;
struct X509_name_st;
struct x509_st;
struct x509_store_ctx_st;
struct x509_store_st;

// Callbacks OpenSSL calls back into.
using ZuPemPasswordCallback = int (*)(char* buffer, int size, int rwflag, void* userData);
using ZuVerifyCallback = int (*)(int preverified, x509_store_ctx_st* store);
using ZuBioCallbackEx = long (*)(bio_st* bio, int operation, const char* argp, size_t length, int argi,
                                 long argl, int result, size_t* processed);

// SSL_CTX_ctrl and SSL_ctrl commands.
enum : int {
  // Command numbers forwarded unchanged as the command argument of ssl_ctx_ctrl and ssl_ctrl, so
  // each must equal the value OpenSSL itself uses for that control.
  ZU_SSL_CTRL_MODE = 33,
  ZU_SSL_CTRL_SET_TLSEXT_HOSTNAME = 55,
  ZU_SSL_CTRL_SET_MIN_PROTO_VERSION = 123,
};

// OpenSSL's values that the TLS pipes pass or compare.
enum : int {
  // Protocol versions use the encoding described at ssl_set_min_proto_version, so
  // ZU_TLS1_2_VERSION (0x0303) sits between 0x0301 and 0x0304.
  ZU_TLS1_2_VERSION = 0x0303,
  ZU_SSL_MODE_AUTO_RETRY = 0x04,
  ZU_SSL_VERIFY_NONE = 0,
  ZU_SSL_VERIFY_PEER = 1,
  ZU_SSL_ERROR_SYSCALL = 5,
  ZU_SSL_FILETYPE_PEM = 1,
  ZU_SSL_FILETYPE_ASN1 = 2,
  ZU_X509_V_FLAG_CB_ISSUER_CHECK = 0x0,  // OpenSSL 3 no longer reports issuer checks
  ZU_X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT = 0x1,
  ZU_X509_CHECK_FLAG_NO_WILDCARDS = 0x2,
  // Through bio_ctrl, ZU_BIO_C_SET_FILENAME with larg ZU_BIO_CLOSE | ZU_BIO_FP_READ (0x01 | 0x02 =
  // 3) opens a file BIO for reading that closes its file when freed.
  ZU_BIO_CB_READ = 0x02,
  ZU_BIO_CTRL_FLUSH = 11,
  ZU_BIO_C_SET_FILENAME = 108,
  ZU_BIO_CLOSE = 0x01,
  ZU_BIO_FP_READ = 0x02,
  ZU_BIO_TYPE_SOURCE_SINK = 0x0400,
};

// The library file derived from the module name (BZUHINST), which holds
// every entry of the three lists: "lib" + the first two characters of the
// base name + "ssl" + its last two (a final "r" or "R" not counted) + ".so";
// XKdrv27 gives libXKssl27.so. REQUIRES: out holds size bytes. 0/1 (1: a
// base name under three characters, or no room in out).
ZU_EXPORT int zuDeriveOpenSSLName(char* out, uint32_t size);

// The TLS calls.
class ZU_EXPORT ZuSSLCallMapper : public UtlLibCallMapper {
 public:
  // Enumerators count up from 0 in declaration order, and each is the index one wrapper passes to
  // fn. SLOT_COUNT comes out as 44, the number of entries before it, so inserting an entry
  // renumbers every later slot.
  enum Slot : uint32_t {
    SLOT_SSL_CONNECT,
    SLOT_SSL_CIPHER_GET_NAME,
    SLOT_SSL_CTX_CHECK_PRIVATE_KEY,
    SLOT_SSL_CTX_CTRL,
    SLOT_SSL_CTX_FREE,
    SLOT_SSL_CTX_LOAD_VERIFY_LOCATIONS,
    SLOT_SSL_CTX_NEW,
    SLOT_SSL_CTX_SET_CERT_STORE,
    SLOT_SSL_CTX_SET_CIPHER_LIST,
    SLOT_SSL_CTX_SET_DEFAULT_PASSWD_CB,
    SLOT_SSL_CTX_SET_DEFAULT_PASSWD_CB_USERDATA,
    SLOT_SSL_CTX_SET_DEFAULT_VERIFY_PATHS,
    SLOT_SSL_CTX_SET_VERIFY,
    SLOT_SSL_CTX_SET_VERIFY_DEPTH,
    SLOT_SSL_CTX_USE_CERTIFICATE,
    SLOT_SSL_CTX_USE_CERTIFICATE_FILE,
    SLOT_SSL_CTX_USE_CERTIFICATE_CHAIN_FILE,
    SLOT_SSL_CTX_USE_PRIVATEKEY,
    SLOT_SSL_CTX_USE_PRIVATEKEY_FILE,
    SLOT_SSL_FREE,
    SLOT_SSL_GET_CURRENT_CIPHER,
    SLOT_SSL_GET_ERROR,
    SLOT_SSL_GET_EX_DATA,
    SLOT_SSL_GET_PEER_CERTIFICATE,
    SLOT_SSL_GET_RBIO,
    SLOT_SSL_GET_VERIFY_RESULT,
    SLOT_SSL_GET_VERSION,
    SLOT_SSL_LIBRARY_INIT,
    SLOT_SSL_LOAD_ERROR_STRINGS,
    SLOT_SSL_NEW,
    SLOT_SSL_READ,
    SLOT_SSL_SET_BIO,
    SLOT_SSL_SET_EX_DATA,
    SLOT_SSL_SET_FD,
    SLOT_SSL_SHUTDOWN,
    SLOT_SSL_WRITE,
    SLOT_SSLV2_CLIENT_METHOD,
    SLOT_SSLV23_CLIENT_METHOD,
    SLOT_SSLV3_CLIENT_METHOD,
    SLOT_TLSV1_CLIENT_METHOD,
    SLOT_SSL_CTX_SET_OPTIONS,
    SLOT_SSL_CTRL,
    SLOT_SSL_GET_EX_DATA_X509_STORE_CTX_IDX,
    SLOT_SSL_CTX_GET_CERT_STORE,
    SLOT_COUNT
  };

  // Binds the named library; a null name fails. 0/1.
  int initialize(const char* libraryName);
  // Only the configured name when given, else the derived name with its
  // fallbacks. 0/1.
  int load(const char* configuredName);
  // The OpenSSL initialisation must report 1.
  int initEx() override;

  // The template argument fixes the pointer type the call goes through. If it differs from the
  // library's real prototype, the result is undefined behaviour, not a compile error. Returns 1
  // once the handshake completes; other results are classified with ssl_get_error.
  int ssl_connect(ssl_st* s) const { return fn<int (*)(ssl_st*)>(SLOT_SSL_CONNECT)(s); }
  const char* ssl_cipher_get_name(const ssl_cipher_st* c) const {
    return fn<const char* (*)(const ssl_cipher_st*)>(SLOT_SSL_CIPHER_GET_NAME)(c);
  }
  int ssl_ctx_check_private_key(const ssl_ctx_st* c) const {
    return fn<int (*)(const ssl_ctx_st*)>(SLOT_SSL_CTX_CHECK_PRIVATE_KEY)(c);
  }
  // The generic control call, which ssl_ctx_set_mode and ssl_ctx_set_min_proto_version reuse with
  // the command constants above and a null parg.
  long ssl_ctx_ctrl(ssl_ctx_st* c, int command, long larg, void* parg) const {
    return fn<long (*)(ssl_ctx_st*, int, long, void*)>(SLOT_SSL_CTX_CTRL)(c, command, larg, parg);
  }
  void ssl_ctx_free(ssl_ctx_st* c) const { fn<void (*)(ssl_ctx_st*)>(SLOT_SSL_CTX_FREE)(c); }
  int ssl_ctx_load_verify_locations(ssl_ctx_st* c, const char* file, const char* path) const {
    return fn<int (*)(ssl_ctx_st*, const char*, const char*)>(SLOT_SSL_CTX_LOAD_VERIFY_LOCATIONS)(c, file,
                                                                                                  path);
  }
  // m comes from one of the client method wrappers below. The context returned is released with
  // ssl_ctx_free and is null when OpenSSL cannot create it.
  ssl_ctx_st* ssl_ctx_new(const ssl_method_st* m) const {
    return fn<ssl_ctx_st* (*)(const ssl_method_st*)>(SLOT_SSL_CTX_NEW)(m);
  }
  // OpenSSL takes the store over and frees the one it replaces, so a store passed here must not
  // also go to x509_store_free.
  void ssl_ctx_set_cert_store(ssl_ctx_st* c, x509_store_st* store) const {
    fn<void (*)(ssl_ctx_st*, x509_store_st*)>(SLOT_SSL_CTX_SET_CERT_STORE)(c, store);
  }
  int ssl_ctx_set_cipher_list(ssl_ctx_st* c, const char* list) const {
    return fn<int (*)(ssl_ctx_st*, const char*)>(SLOT_SSL_CTX_SET_CIPHER_LIST)(c, list);
  }
  // The TLS layer passes its own password callback.
  void ssl_ctx_set_default_password_cb(ssl_ctx_st* c, ZuPemPasswordCallback callback) const {
    fn<void (*)(ssl_ctx_st*, ZuPemPasswordCallback)>(SLOT_SSL_CTX_SET_DEFAULT_PASSWD_CB)(c, callback);
  }
  // data reaches the password callback as its userData argument.
  void ssl_ctx_set_default_password_cb_userdata(ssl_ctx_st* c, void* data) const {
    fn<void (*)(ssl_ctx_st*, void*)>(SLOT_SSL_CTX_SET_DEFAULT_PASSWD_CB_USERDATA)(c, data);
  }
  int ssl_ctx_set_default_verify_paths(ssl_ctx_st* c) const {
    return fn<int (*)(ssl_ctx_st*)>(SLOT_SSL_CTX_SET_DEFAULT_VERIFY_PATHS)(c);
  }
  // The TLS layer passes its own verify callback.
  void ssl_ctx_set_verify(ssl_ctx_st* c, int mode, ZuVerifyCallback callback) const {
    fn<void (*)(ssl_ctx_st*, int, ZuVerifyCallback)>(SLOT_SSL_CTX_SET_VERIFY)(c, mode, callback);
  }
  void ssl_ctx_set_verify_depth(ssl_ctx_st* c, int depth) const {
    fn<void (*)(ssl_ctx_st*, int)>(SLOT_SSL_CTX_SET_VERIFY_DEPTH)(c, depth);
  }
  int ssl_ctx_use_certificate(ssl_ctx_st* c, x509_st* x) const {
    return fn<int (*)(ssl_ctx_st*, x509_st*)>(SLOT_SSL_CTX_USE_CERTIFICATE)(c, x);
  }
  // type is ZU_SSL_FILETYPE_PEM or ZU_SSL_FILETYPE_ASN1.
  int ssl_ctx_use_certificate_file(ssl_ctx_st* c, const char* file, int type) const {
    return fn<int (*)(ssl_ctx_st*, const char*, int)>(SLOT_SSL_CTX_USE_CERTIFICATE_FILE)(c, file, type);
  }
  int ssl_ctx_use_certificate_chain_file(ssl_ctx_st* c, const char* file) const {
    return fn<int (*)(ssl_ctx_st*, const char*)>(SLOT_SSL_CTX_USE_CERTIFICATE_CHAIN_FILE)(c, file);
  }
  int ssl_ctx_use_privatekey(ssl_ctx_st* c, evp_pkey_st* key) const {
    return fn<int (*)(ssl_ctx_st*, evp_pkey_st*)>(SLOT_SSL_CTX_USE_PRIVATEKEY)(c, key);
  }
  int ssl_ctx_use_privatekey_file(ssl_ctx_st* c, const char* file, int type) const {
    return fn<int (*)(ssl_ctx_st*, const char*, int)>(SLOT_SSL_CTX_USE_PRIVATEKEY_FILE)(c, file, type);
  }
  void ssl_free(ssl_st* s) const { fn<void (*)(ssl_st*)>(SLOT_SSL_FREE)(s); }
  const ssl_cipher_st* ssl_get_current_cipher(const ssl_st* s) const {
    return fn<const ssl_cipher_st* (*)(const ssl_st*)>(SLOT_SSL_GET_CURRENT_CIPHER)(s);
  }
  // result is the return value of ssl_connect, ssl_read, ssl_write or ssl_shutdown. The answer is
  // compared with codes such as ZU_SSL_ERROR_SYSCALL (5).
  int ssl_get_error(const ssl_st* s, int result) const {
    return fn<int (*)(const ssl_st*, int)>(SLOT_SSL_GET_ERROR)(s, result);
  }
  // With the index from ssl_get_ex_data_x509_store_ctx_idx, the verify callback finds its SSL
  // through x509_store_ctx_get_ex_data; this call then reads per-connection data stored with
  // ssl_set_ex_data.
  void* ssl_get_ex_data(const ssl_st* s, int index) const {
    return fn<void* (*)(const ssl_st*, int)>(SLOT_SSL_GET_EX_DATA)(s, index);
  }
  // The caller owns the certificate and frees it with x509_free.
  x509_st* ssl_get_peer_certificate(const ssl_st* s) const {
    return fn<x509_st* (*)(const ssl_st*)>(SLOT_SSL_GET_PEER_CERTIFICATE)(s);
  }
  // Returns the SSL's read BIO without giving the caller a reference, so the caller must not free
  // it.
  bio_st* ssl_get_rbio(const ssl_st* s) const { return fn<bio_st* (*)(const ssl_st*)>(SLOT_SSL_GET_RBIO)(s); }
  // 0 means the peer's chain verified; any other value is an X509 verification error code.
  long ssl_get_verify_result(const ssl_st* s) const {
    return fn<long (*)(const ssl_st*)>(SLOT_SSL_GET_VERIFY_RESULT)(s);
  }
  const char* ssl_get_version(const ssl_st* s) const {
    return fn<const char* (*)(const ssl_st*)>(SLOT_SSL_GET_VERSION)(s);
  }
  // 1 on success.
  int ssl_library_init() const { return initSsl(SLOT_SSL_LIBRARY_INIT, 0); }
  // Uses the same init path as ssl_library_init, but with the kLoadErrorStrings options and with
  // its result discarded.
  void ssl_load_error_strings() const { initSsl(SLOT_SSL_LOAD_ERROR_STRINGS, kLoadErrorStrings); }
  ssl_st* ssl_new(ssl_ctx_st* c) const { return fn<ssl_st* (*)(ssl_ctx_st*)>(SLOT_SSL_NEW)(c); }
  // count is an int, so one call moves at most INT_MAX bytes. A result above 0 is the byte count;
  // anything else goes to ssl_get_error.
  int ssl_read(ssl_st* s, void* buffer, int count) const {
    return fn<int (*)(ssl_st*, void*, int)>(SLOT_SSL_READ)(s, buffer, count);
  }
  // The SSL takes ownership of both BIOs and frees them in ssl_free; passing one BIO as both is
  // allowed and counts once.
  void ssl_set_bio(ssl_st* s, bio_st* rbio, bio_st* wbio) const {
    fn<void (*)(ssl_st*, bio_st*, bio_st*)>(SLOT_SSL_SET_BIO)(s, rbio, wbio);
  }
  int ssl_set_ex_data(ssl_st* s, int index, void* data) const {
    return fn<int (*)(ssl_st*, int, void*)>(SLOT_SSL_SET_EX_DATA)(s, index, data);
  }
  int ssl_set_fd(ssl_st* s, int descriptor) const {
    return fn<int (*)(ssl_st*, int)>(SLOT_SSL_SET_FD)(s, descriptor);
  }
  // Returns 0 when this side's close notice was sent but the peer's has not arrived yet, and 1
  // when both have been exchanged.
  int ssl_shutdown(ssl_st* s) const { return fn<int (*)(ssl_st*)>(SLOT_SSL_SHUTDOWN)(s); }
  int ssl_write(ssl_st* s, const void* data, int count) const {
    return fn<int (*)(ssl_st*, const void*, int)>(SLOT_SSL_WRITE)(s, data, count);
  }
  // The SSL 2, SSL 3 and SSL 2/3 methods all negotiate the highest version
  // both sides support.
  const ssl_method_st* sslv2_client_method() const { return method(SLOT_SSLV2_CLIENT_METHOD); }
  const ssl_method_st* sslv23_client_method() const { return method(SLOT_SSLV23_CLIENT_METHOD); }
  const ssl_method_st* sslv3_client_method() const { return method(SLOT_SSLV3_CLIENT_METHOD); }
  // Each method wrapper goes through method(), which calls its slot with no arguments.
  const ssl_method_st* tlsv1_client_method() const { return method(SLOT_TLSV1_CLIENT_METHOD); }
  // Adds options; returns the options now set.
  uint64_t ssl_ctx_set_options(ssl_ctx_st* c, uint64_t options) const {
    // uint64_t matches OpenSSL 3's form of this call, which both takes and returns 64-bit option
    // masks.
    return fn<uint64_t (*)(ssl_ctx_st*, uint64_t)>(SLOT_SSL_CTX_SET_OPTIONS)(c, options);
  }
  // mode is ORed into the context's mode bits, e.g. ZU_SSL_MODE_AUTO_RETRY (0x04), and the new
  // mask is returned.
  long ssl_ctx_set_mode(ssl_ctx_st* c, long mode) const {
    return ssl_ctx_ctrl(c, ZU_SSL_CTRL_MODE, mode, nullptr);
  }
  // version: as ssl_set_min_proto_version; 1 on success.
  long ssl_ctx_set_min_proto_version(ssl_ctx_st* c, int version) const {
    return ssl_ctx_ctrl(c, ZU_SSL_CTRL_SET_MIN_PROTO_VERSION, version, nullptr);
  }
  long ssl_ctrl(ssl_st* s, int command, long larg, void* parg) const {
    return fn<long (*)(ssl_st*, int, long, void*)>(SLOT_SSL_CTRL)(s, command, larg, parg);
  }
  // The server name sent in the handshake; 1 on success.
  long ssl_set_tlsext_host_name(ssl_st* s, const char* name) const {
    // parg is a void*, so the const on name is cast away; larg is passed as 0.
    return ssl_ctrl(s, ZU_SSL_CTRL_SET_TLSEXT_HOSTNAME, 0, const_cast<char*>(name));
  }
  // version: 0x0301 TLS 1.0 ... 0x0304 TLS 1.3, 0 the lowest available.
  long ssl_set_min_proto_version(ssl_st* s, int version) const {
    return ssl_ctrl(s, ZU_SSL_CTRL_SET_MIN_PROTO_VERSION, version, nullptr);
  }
  // The index under which OpenSSL stores the SSL inside an x509_store_ctx_st during verification;
  // x509_store_ctx_get_ex_data takes it.
  int ssl_get_ex_data_x509_store_ctx_idx() const {
    return fn<int (*)()>(SLOT_SSL_GET_EX_DATA_X509_STORE_CTX_IDX)();
  }
  // Returns the context's own store without giving the caller a reference; certificates added to
  // it apply to every SSL made from the context.
  x509_store_st* ssl_ctx_get_cert_store(const ssl_ctx_st* c) const {
    return fn<x509_store_st* (*)(const ssl_ctx_st*)>(SLOT_SSL_CTX_GET_CERT_STORE)(c);
  }

 private:
  // Option bits for the init entry point behind ssl_load_error_strings; ssl_library_init passes 0
  // instead.
  static constexpr uint64_t kLoadErrorStrings = 0x00200000 | 0x00000002;
  // Both init slots are called in OpenSSL 3's init form, an options mask followed by a settings
  // pointer, which is always null here.
  int initSsl(uint32_t slot, uint64_t options) const {
    return fn<int (*)(uint64_t, const ossl_init_settings_st*)>(slot)(options, nullptr);
  }
  const ssl_method_st* method(uint32_t slot) const { return fn<const ssl_method_st* (*)()>(slot)(); }
};

// Certificates, keys, BIOs, errors and the random generator, which it seeds
// when it binds.
class ZU_EXPORT ZuCryptoCallMapper : public UtlLibCallMapper {
 public:
  // Slots are numbered like the TLS mapper's; SLOT_COUNT comes out as 65 here.
  enum Slot : uint32_t {
    SLOT_ASN1_STRING_DATA,
    SLOT_ASN1_STRING_LENGTH,
    SLOT_BIO_CTRL,
    SLOT_BIO_FREE,
    SLOT_BIO_NEW,
    SLOT_BIO_SET,
    SLOT_BIO_S_DATAGRAM,
    SLOT_BIO_S_FILE,
    SLOT_CRYPTO_FREE,
    SLOT_D2I_PKCS12_BIO,
    SLOT_D2I_PKCS8PRIVATEKEY_BIO,
    SLOT_ERR_ERROR_STRING_N,
    SLOT_ERR_GET_ERROR,
    SLOT_ERR_PEEK_ERROR,
    SLOT_ERR_PRINT_ERRORS_FP,
    SLOT_EVP_CLEANUP,
    SLOT_EVP_PKEY_FREE,
    SLOT_EVP_PKEY_NEW,
    SLOT_OBJ_NID2SN,
    SLOT_OBJ_OBJ2NID,
    SLOT_OPENSSL_ADD_ALL_ALGORITHMS_CONF,
    SLOT_PEM_READ_BIO_PRIVATEKEY,
    SLOT_PEM_READ_BIO_X509_AUX,
    SLOT_PEM_READ_PRIVATEKEY,
    SLOT_PKCS12_PARSE,
    SLOT_RAND_FILE_NAME,
    SLOT_RAND_LOAD_FILE,
    SLOT_RAND_POLL,
    SLOT_SK_NUM,
    SLOT_SK_VALUE,
    SLOT_X509V3_EXT_GET,
    SLOT_X509_EXTENSION_GET_OBJECT,
    SLOT_X509_FREE,
    SLOT_X509_GET_EXT,
    SLOT_X509_GET_EXT_COUNT,
    SLOT_X509_GET_SUBJECT_NAME,
    SLOT_X509_NAME_ENTRY_GET_DATA,
    SLOT_X509_NAME_GET_ENTRY,
    SLOT_X509_NAME_GET_INDEX_BY_NID,
    SLOT_X509_NEW,
    SLOT_X509_STORE_ADD_CERT,
    SLOT_X509_STORE_FREE,
    SLOT_X509_STORE_NEW,
    SLOT_X509_STORE_SET_FLAGS,
    SLOT_ASN1_ITEM_D2I,
    SLOT_X509_STORE_CTX_GET_EX_DATA,
    SLOT_X509_STORE_CTX_GET_ERROR,
    SLOT_BIO_SET_CALLBACK_EX,
    SLOT_BIO_SET_CALLBACK_ARG,
    SLOT_BIO_METH_NEW,
    SLOT_BIO_METH_FREE,
    SLOT_BIO_METH_SET_WRITE,
    SLOT_BIO_METH_SET_READ,
    SLOT_BIO_METH_SET_CTRL,
    SLOT_BIO_METH_SET_CREATE,
    SLOT_BIO_METH_SET_DESTROY,
    SLOT_BIO_GET_NEW_INDEX,
    SLOT_BIO_SET_INIT,
    SLOT_BIO_GET_DATA,
    SLOT_BIO_SET_DATA,
    SLOT_X509_CHECK_HOST,
    SLOT_X509_CHECK_IP_ASC,
    SLOT_OPENSSL_VERSION_NUM,
    SLOT_PKCS12_FREE,
    SLOT_SK_FREE,
    SLOT_COUNT
  };

  int initialize(const char* libraryName);
  int load(const char* configuredName);
  // Seeds the random generator (setPRNGSeedOptions). 0/1.
  int initEx() override;
  // file: null or empty for "/dev/random", "RANDFILE" (any case) for the
  // file OpenSSL names, else that file; count: bytes to load (-1 the whole
  // file, other values below 1 mean 32); noSeedFile: only poll the system.
  void setPRNGSeedOptions(const char* file, int32_t count, int16_t noSeedFile) {
    // Call this before initEx, which does the seeding. file is kept only as a pointer, so its
    // string must still be valid when initEx runs.
    seedFile_ = file;
    seedCount_ = count;
    noSeedFile_ = noSeedFile;
  }
  // What the last seeding loaded from its file (0: polled instead).
  int32_t getSeedBytesLoaded() const { return seedBytesLoaded_; }

  // The bytes returned need not end in a NUL, so read exactly asn1_string_length of them.
  unsigned char* asn1_string_data(asn1_string_st* s) const {
    return fn<unsigned char* (*)(asn1_string_st*)>(SLOT_ASN1_STRING_DATA)(s);
  }
  int asn1_string_length(const asn1_string_st* s) const {
    return fn<int (*)(const asn1_string_st*)>(SLOT_ASN1_STRING_LENGTH)(s);
  }
  // Used with commands such as ZU_BIO_C_SET_FILENAME and ZU_BIO_CTRL_FLUSH; the result's meaning
  // depends on the command.
  long bio_ctrl(bio_st* b, int command, long larg, void* parg) const {
    return fn<long (*)(bio_st*, int, long, void*)>(SLOT_BIO_CTRL)(b, command, larg, parg);
  }
  int bio_free(bio_st* b) const { return fn<int (*)(bio_st*)>(SLOT_BIO_FREE)(b); }
  bio_st* bio_new(const bio_method_st* m) const {
    return fn<bio_st* (*)(const bio_method_st*)>(SLOT_BIO_NEW)(m);
  }
  // A BIO is made whole by bio_new; there is nothing to set up again.
  int bio_set(bio_st*, const bio_method_st*) const { return 1; }
  const bio_method_st* bio_s_datagram() const {
    return fn<const bio_method_st* (*)()>(SLOT_BIO_S_DATAGRAM)();
  }
  const bio_method_st* bio_s_file() const { return fn<const bio_method_st* (*)()>(SLOT_BIO_S_FILE)(); }
  // __FILE__ and __LINE__ expand here inside the header, so OpenSSL's memory tracking records this
  // line and not the caller's.
  void crypto_free(void* block) const {
    fn<void (*)(void*, const char*, int)>(SLOT_CRYPTO_FREE)(block, __FILE__, __LINE__);
  }
  // out may be null. The returned object is new and is released with pkcs12_free after
  // pkcs12_parse has read it.
  PKCS12_st* d2i_pkcs12_bio(bio_st* b, PKCS12_st** out) const {
    return fn<PKCS12_st* (*)(bio_st*, PKCS12_st**)>(SLOT_D2I_PKCS12_BIO)(b, out);
  }
  // Reads a DER PKCS#8 key, calling cb with userData when a passphrase is needed; release the key
  // with evp_pkey_free.
  evp_pkey_st* d2i_PKCS8PrivateKey_bio(bio_st* b, evp_pkey_st** out, ZuPemPasswordCallback cb,
                                       void* userData) const {
    return fn<evp_pkey_st* (*)(bio_st*, evp_pkey_st**, ZuPemPasswordCallback, void*)>(
        SLOT_D2I_PKCS8PRIVATEKEY_BIO)(b, out, cb, userData);
  }
  // Writes at most size bytes including the terminating NUL, truncating longer messages.
  void err_error_string_n(unsigned long error, char* buffer, size_t size) const {
    fn<void (*)(unsigned long, char*, size_t)>(SLOT_ERR_ERROR_STRING_N)(error, buffer, size);
  }
  // err_get_error removes the oldest entry from the calling thread's error queue, while
  // err_peek_error leaves it in place; both return 0 when the queue is empty.
  unsigned long err_get_error() const { return fn<unsigned long (*)()>(SLOT_ERR_GET_ERROR)(); }
  unsigned long err_peek_error() const { return fn<unsigned long (*)()>(SLOT_ERR_PEEK_ERROR)(); }
  // Prints and empties the calling thread's error queue.
  void err_print_errors_fp(FILE* file) const { fn<void (*)(FILE*)>(SLOT_ERR_PRINT_ERRORS_FP)(file); }
  // OpenSSL releases its tables itself at exit.
  void evp_cleanup() const {}
  void evp_pkey_free(evp_pkey_st* key) const { fn<void (*)(evp_pkey_st*)>(SLOT_EVP_PKEY_FREE)(key); }
  evp_pkey_st* evp_pkey_new() const { return fn<evp_pkey_st* (*)()>(SLOT_EVP_PKEY_NEW)(); }
  // The short name returned is owned by OpenSSL and is null for an unknown nid. Together with
  // x509_extension_get_object and obj_obj2nid it names a certificate extension.
  const char* obj_nid2sn(int nid) const { return fn<const char* (*)(int)>(SLOT_OBJ_NID2SN)(nid); }
  int obj_obj2nid(const asn1_object_st* o) const {
    return fn<int (*)(const asn1_object_st*)>(SLOT_OBJ_OBJ2NID)(o);
  }
  // Every cipher and digest, with the configuration file; 1 on success.
  int openssl_add_all_algorithms_conf() const {
    // Calls the crypto init entry point in OpenSSL 3's form, with the kAllAlgorithmsWithConfig
    // options and null settings.
    return fn<int (*)(uint64_t, const ossl_init_settings_st*)>(SLOT_OPENSSL_ADD_ALL_ALGORITHMS_CONF)(
        kAllAlgorithmsWithConfig, nullptr);
  }
  // out may be null. When cb is null, OpenSSL treats userData as the passphrase string.
  evp_pkey_st* pem_read_bio_PrivateKey(bio_st* b, evp_pkey_st** out, ZuPemPasswordCallback cb,
                                       void* userData) const {
    return fn<evp_pkey_st* (*)(bio_st*, evp_pkey_st**, ZuPemPasswordCallback, void*)>(
        SLOT_PEM_READ_BIO_PRIVATEKEY)(b, out, cb, userData);
  }
  // The AUX form also accepts certificates carrying trust settings; the result is released with
  // x509_free.
  x509_st* pem_read_bio_X509_AUX(bio_st* b, x509_st** out, ZuPemPasswordCallback cb, void* userData) const {
    return fn<x509_st* (*)(bio_st*, x509_st**, ZuPemPasswordCallback, void*)>(SLOT_PEM_READ_BIO_X509_AUX)(
        b, out, cb, userData);
  }
  // Reads the PEM key straight from an open stdio FILE rather than through a BIO.
  evp_pkey_st* pem_read_PrivateKey(FILE* file, evp_pkey_st** out, ZuPemPasswordCallback cb,
                                   void* userData) const {
    return fn<evp_pkey_st* (*)(FILE*, evp_pkey_st**, ZuPemPasswordCallback, void*)>(SLOT_PEM_READ_PRIVATEKEY)(
        file, out, cb, userData);
  }
  // Returns 1 on success. The key, certificate and chain then belong to the caller: release them
  // with evp_pkey_free, x509_free, and x509_free on each chain entry followed by sk_x509_free.
  int pkcs12_parse(PKCS12_st* p12, const char* password, evp_pkey_st** key, x509_st** cert,
                   stack_st_X509** chain) const {
    return fn<int (*)(PKCS12_st*, const char*, evp_pkey_st**, x509_st**, stack_st_X509**)>(SLOT_PKCS12_PARSE)(
        p12, password, key, cert, chain);
  }
  // Writes OpenSSL's default seed file path into buffer and returns null when it does not fit in
  // size bytes; this is the file the "RANDFILE" seeding option refers to.
  const char* rand_file_name(char* buffer, size_t size) const {
    return fn<const char* (*)(char*, size_t)>(SLOT_RAND_FILE_NAME)(buffer, size);
  }
  // A count of -1 reads the whole file. The result is the number of bytes added to the generator.
  int rand_load_file(const char* file, long count) const {
    return fn<int (*)(const char*, long)>(SLOT_RAND_LOAD_FILE)(file, count);
  }
  // Seeds from the operating system's sources and returns 1 on success.
  int rand_poll() const { return fn<int (*)()>(SLOT_RAND_POLL)(); }
  // Typed stacks share the untyped SLOT_SK_NUM and SLOT_SK_VALUE entries. For a null stack the
  // count is -1, so a loop while i < count runs zero times.
  int sk_x509_num(const stack_st_X509* s) const { return skNum(reinterpret_cast<const stack_st*>(s)); }
  x509_st* sk_x509_value(const stack_st_X509* s, int i) const {
    return static_cast<x509_st*>(skValue(reinterpret_cast<const stack_st*>(s), i));
  }
  // Configuration value stacks use the same untyped slots, and their items come back as void* for
  // the caller to cast.
  int sk_conf_value_num(const stack_st* s) const { return skNum(s); }
  void* sk_conf_value_value(const stack_st* s, int i) const { return skValue(s, i); }
  // Null when OpenSSL has no handler for the extension's type.
  const v3_ext_method* x509v3_ext_get(X509_extension_st* e) const {
    return fn<const v3_ext_method* (*)(X509_extension_st*)>(SLOT_X509V3_EXT_GET)(e);
  }
  asn1_object_st* x509_extension_get_object(X509_extension_st* e) const {
    return fn<asn1_object_st* (*)(X509_extension_st*)>(SLOT_X509_EXTENSION_GET_OBJECT)(e);
  }
  void x509_free(x509_st* x) const { fn<void (*)(x509_st*)>(SLOT_X509_FREE)(x); }
  // i runs from 0 to x509_get_ext_count minus 1. The extension stays owned by the certificate.
  X509_extension_st* x509_get_ext(const x509_st* x, int i) const {
    return fn<X509_extension_st* (*)(const x509_st*, int)>(SLOT_X509_GET_EXT)(x, i);
  }
  int x509_get_ext_count(const x509_st* x) const {
    return fn<int (*)(const x509_st*)>(SLOT_X509_GET_EXT_COUNT)(x);
  }
  // The name points into the certificate and must not be freed separately.
  X509_name_st* x509_get_subject_name(const x509_st* x) const {
    return fn<X509_name_st* (*)(const x509_st*)>(SLOT_X509_GET_SUBJECT_NAME)(x);
  }
  asn1_string_st* x509_name_entry_get_data(const X509_name_entry_st* e) const {
    return fn<asn1_string_st* (*)(const X509_name_entry_st*)>(SLOT_X509_NAME_ENTRY_GET_DATA)(e);
  }
  X509_name_entry_st* x509_name_get_entry(const X509_name_st* n, int i) const {
    return fn<X509_name_entry_st* (*)(const X509_name_st*, int)>(SLOT_X509_NAME_GET_ENTRY)(n, i);
  }
  // Pass last as -1 to start; each call returns the next matching index after last, or -1 when
  // there is none. Example: with matches at 2 and 5, the calls give 2, then 5 with last 2, then -1
  // with last 5.
  int x509_name_get_index_by_nid(const X509_name_st* n, int nid, int last) const {
    return fn<int (*)(const X509_name_st*, int, int)>(SLOT_X509_NAME_GET_INDEX_BY_NID)(n, nid, last);
  }
  x509_st* x509_new() const { return fn<x509_st* (*)()>(SLOT_X509_NEW)(); }
  // The store takes its own reference, so the caller still releases its certificate with
  // x509_free.
  int x509_store_add_cert(x509_store_st* store, x509_st* x) const {
    return fn<int (*)(x509_store_st*, x509_st*)>(SLOT_X509_STORE_ADD_CERT)(store, x);
  }
  void x509_store_free(x509_store_st* store) const {
    fn<void (*)(x509_store_st*)>(SLOT_X509_STORE_FREE)(store);
  }
  x509_store_st* x509_store_new() const { return fn<x509_store_st* (*)()>(SLOT_X509_STORE_NEW)(); }
  // Flags are ORed into the store's; ZU_X509_V_FLAG_CB_ISSUER_CHECK is 0, so passing it alone adds
  // nothing.
  int x509_store_set_flags(x509_store_st* store, unsigned long flags) const {
    return fn<int (*)(x509_store_st*, unsigned long)>(SLOT_X509_STORE_SET_FLAGS)(store, flags);
  }
  // *in is advanced past the bytes parsed. When out is non-null, the new value is also stored
  // there.
  ASN1_VALUE_st* ASN1_item_d2i(ASN1_VALUE_st** out, const unsigned char** in, long length,
                               const ASN1_ITEM_st* item) const {
    return fn<ASN1_VALUE_st* (*)(ASN1_VALUE_st**, const unsigned char**, long, const ASN1_ITEM_st*)>(
        SLOT_ASN1_ITEM_D2I)(out, in, length, item);
  }
  // In a ZuVerifyCallback, passing the index from ssl_get_ex_data_x509_store_ctx_idx returns the
  // ssl_st being verified.
  void* x509_store_ctx_get_ex_data(const x509_store_ctx_st* c, int index) const {
    return fn<void* (*)(const x509_store_ctx_st*, int)>(SLOT_X509_STORE_CTX_GET_EX_DATA)(c, index);
  }
  // The error for the certificate being checked in the current callback step; 0 when it passed.
  int x509_store_ctx_get_error(const x509_store_ctx_st* c) const {
    return fn<int (*)(const x509_store_ctx_st*)>(SLOT_X509_STORE_CTX_GET_ERROR)(c);
  }
  // After each operation, OpenSSL calls the callback again with a return flag ORed into operation.
  // Tests for ZU_BIO_CB_READ (0x02) must therefore mask operation rather than compare it whole.
  void bio_set_callback_ex(bio_st* b, ZuBioCallbackEx callback) const {
    fn<void (*)(bio_st*, ZuBioCallbackEx)>(SLOT_BIO_SET_CALLBACK_EX)(b, callback);
  }
  // The argument is stored in the BIO and is not used by OpenSSL itself.
  void bio_set_callback_arg(bio_st* b, char* argument) const {
    fn<void (*)(bio_st*, char*)>(SLOT_BIO_SET_CALLBACK_ARG)(b, argument);
  }
  // type is normally an index from bio_get_new_index ORed with ZU_BIO_TYPE_SOURCE_SINK. The method
  // must outlive every BIO made from it before bio_meth_free releases it.
  bio_method_st* bio_meth_new(int type, const char* name) const {
    return fn<bio_method_st* (*)(int, const char*)>(SLOT_BIO_METH_NEW)(type, name);
  }
  void bio_meth_free(bio_method_st* m) const { fn<void (*)(bio_method_st*)>(SLOT_BIO_METH_FREE)(m); }
  // Each setter installs one handler of a custom BIO method and returns 1 on success.
  int bio_meth_set_write(bio_method_st* m, int (*write)(bio_st*, const char*, int)) const {
    return fn<int (*)(bio_method_st*, int (*)(bio_st*, const char*, int))>(SLOT_BIO_METH_SET_WRITE)(m, write);
  }
  int bio_meth_set_read(bio_method_st* m, int (*read)(bio_st*, char*, int)) const {
    return fn<int (*)(bio_method_st*, int (*)(bio_st*, char*, int))>(SLOT_BIO_METH_SET_READ)(m, read);
  }
  int bio_meth_set_ctrl(bio_method_st* m, long (*ctrl)(bio_st*, int, long, void*)) const {
    return fn<int (*)(bio_method_st*, long (*)(bio_st*, int, long, void*))>(SLOT_BIO_METH_SET_CTRL)(m, ctrl);
  }
  int bio_meth_set_create(bio_method_st* m, int (*create)(bio_st*)) const {
    return fn<int (*)(bio_method_st*, int (*)(bio_st*))>(SLOT_BIO_METH_SET_CREATE)(m, create);
  }
  int bio_meth_set_destroy(bio_method_st* m, int (*destroy)(bio_st*)) const {
    return fn<int (*)(bio_method_st*, int (*)(bio_st*))>(SLOT_BIO_METH_SET_DESTROY)(m, destroy);
  }
  // Returns a fresh BIO type index, or -1 when none is left.
  int bio_get_new_index() const { return fn<int (*)()>(SLOT_BIO_GET_NEW_INDEX)(); }
  // A custom BIO's create handler sets init to 1 to mark the BIO as ready for reads and writes.
  void bio_set_init(bio_st* b, int init) const { fn<void (*)(bio_st*, int)>(SLOT_BIO_SET_INIT)(b, init); }
  // An opaque pointer the custom BIO's handlers keep per instance, set with bio_set_data.
  void* bio_get_data(bio_st* b) const { return fn<void* (*)(bio_st*)>(SLOT_BIO_GET_DATA)(b); }
  void bio_set_data(bio_st* b, void* data) const { fn<void (*)(bio_st*, void*)>(SLOT_BIO_SET_DATA)(b, data); }
  // 1 when the certificate matches the host name, 0 when not, below 0 on error.
  int x509_check_host(x509_st* x, const char* name, size_t length, unsigned int flags,
                      char** peerName) const {
    // A length of 0 means name is NUL-terminated. flags combine the ZU_X509_CHECK_FLAG values.
    // When peerName is non-null, it receives the matched name, which is released with crypto_free.
    return fn<int (*)(x509_st*, const char*, size_t, unsigned int, char**)>(SLOT_X509_CHECK_HOST)(
        x, name, length, flags, peerName);
  }
  // address is a dotted IPv4 or textual IPv6 string; results follow x509_check_host.
  int x509_check_ip_asc(x509_st* x, const char* address, unsigned int flags) const {
    return fn<int (*)(x509_st*, const char*, unsigned int)>(SLOT_X509_CHECK_IP_ASC)(x, address, flags);
  }
  // The runtime library's packed version, whose top hex digit is the major number, so OpenSSL 3
  // gives values from 0x30000000 up.
  unsigned long openssl_version_num() const { return fn<unsigned long (*)()>(SLOT_OPENSSL_VERSION_NUM)(); }
  void pkcs12_free(PKCS12_st* p12) const { fn<void (*)(PKCS12_st*)>(SLOT_PKCS12_FREE)(p12); }
  // Frees the stack only; its certificates are freed one by one first.
  void sk_x509_free(stack_st_X509* s) const { skFree(reinterpret_cast<stack_st*>(s)); }
  // Frees an untyped stack without touching its items.
  void sk_free(stack_st* s) const { skFree(s); }

 private:
  // Option bits for the crypto init entry point behind openssl_add_all_algorithms_conf.
  static constexpr uint64_t kAllAlgorithmsWithConfig = 0x04 | 0x08 | 0x40;
  // The untyped stack calls that every typed and configuration stack wrapper above funnels
  // through.
  int skNum(const stack_st* s) const { return fn<int (*)(const stack_st*)>(SLOT_SK_NUM)(s); }
  void* skValue(const stack_st* s, int i) const {
    return fn<void* (*)(const stack_st*, int)>(SLOT_SK_VALUE)(s, i);
  }
  void skFree(stack_st* s) const { fn<void (*)(stack_st*)>(SLOT_SK_FREE)(s); }

  const char* seedFile_ = nullptr;  // the caller's; not copied
  // The load count and the poll-only switch recorded by setPRNGSeedOptions for the next seeding.
  int32_t seedCount_ = 0;
  int16_t noSeedFile_ = 0;
  // 0 until a seeding runs; read back through getSeedBytesLoaded.
  int32_t seedBytesLoaded_ = 0;
};

// Ciphers, digests and random bytes for the cipher classes and NTLM.
class ZU_EXPORT ZuCipherCallMapper : public UtlLibCallMapper {
 public:
  // Slots are numbered like the other mappers'; SLOT_COUNT comes out as 29 here.
  enum Slot : uint32_t {
    SLOT_EVP_CIPHER_CTX_NEW,
    SLOT_EVP_DECRYPTINIT_EX,
    SLOT_EVP_ENCRYPTINIT_EX,
    SLOT_EVP_AES_128_CBC,
    SLOT_EVP_AES_192_CBC,
    SLOT_EVP_AES_256_CBC,
    SLOT_EVP_DECRYPTUPDATE,
    SLOT_EVP_ENCRYPTUPDATE,
    SLOT_EVP_CIPHER_CTX_FREE,
    SLOT_EVP_CIPHER_CTX_SET_PADDING,
    SLOT_EVP_DES_EDE_CBC,
    SLOT_EVP_DES_EDE3_CBC,
    SLOT_EVP_MD5,
    SLOT_EVP_SHA256,
    SLOT_RC4,
    SLOT_RC4_SET_KEY,
    SLOT_SHA1,
    SLOT_MD4,
    SLOT_MD5,
    SLOT_RAND_BYTES,
    SLOT_ERR_GET_ERROR,
    SLOT_SHA256,
    SLOT_HMAC,
    SLOT_EVP_CIPHERINIT_EX,
    SLOT_EVP_CIPHERUPDATE,
    SLOT_EVP_CIPHERFINAL_EX,
    SLOT_EVP_CIPHER_CTX_RESET,
    SLOT_EVP_ENCRYPTFINAL_EX,
    SLOT_EVP_DECRYPTFINAL_EX,
    SLOT_COUNT
  };

  int initialize(const char* libraryName);
  int load(const char* configuredName);

  // A cipher context is made and freed by OpenSSL; null when out of memory.
  evp_cipher_ctx_st* evp_cipher_ctx_new() const {
    return fn<evp_cipher_ctx_st* (*)()>(SLOT_EVP_CIPHER_CTX_NEW)();
  }
  void evp_cipher_ctx_free(evp_cipher_ctx_st* c) const {
    fn<void (*)(evp_cipher_ctx_st*)>(SLOT_EVP_CIPHER_CTX_FREE)(c);
  }
  // Clears the context for reuse with another key or cipher without freeing it; returns 1 on
  // success.
  int evp_cipher_ctx_reset(evp_cipher_ctx_st* c) const {
    return fn<int (*)(evp_cipher_ctx_st*)>(SLOT_EVP_CIPHER_CTX_RESET)(c);
  }
  // engine is normally null for the default implementation. A later call may pass a null type to
  // change only key and iv.
  int evp_decryptinit_ex(evp_cipher_ctx_st* c, const evp_cipher_st* type, engine_st* engine,
                         const unsigned char* key, const unsigned char* iv) const {
    return initFn(SLOT_EVP_DECRYPTINIT_EX)(c, type, engine, key, iv);
  }
  int evp_encryptinit_ex(evp_cipher_ctx_st* c, const evp_cipher_st* type, engine_st* engine,
                         const unsigned char* key, const unsigned char* iv) const {
    return initFn(SLOT_EVP_ENCRYPTINIT_EX)(c, type, engine, key, iv);
  }
  // The cipher objects are static in OpenSSL and are never freed.
  const evp_cipher_st* evp_aes_128_cbc() const { return cipher(SLOT_EVP_AES_128_CBC); }
  const evp_cipher_st* evp_aes_192_cbc() const { return cipher(SLOT_EVP_AES_192_CBC); }
  const evp_cipher_st* evp_aes_256_cbc() const { return cipher(SLOT_EVP_AES_256_CBC); }
  const evp_cipher_st* evp_des_ede_cbc() const { return cipher(SLOT_EVP_DES_EDE_CBC); }
  const evp_cipher_st* evp_des_ede3_cbc() const { return cipher(SLOT_EVP_DES_EDE3_CBC); }
  // out needs room for inLength plus one block less a byte: 100 bytes of AES input (16-byte
  // blocks) may produce up to 115. *outLength receives the count written.
  int evp_decryptupdate(evp_cipher_ctx_st* c, unsigned char* out, int* outLength, const unsigned char* in,
                        int inLength) const {
    return updateFn(SLOT_EVP_DECRYPTUPDATE)(c, out, outLength, in, inLength);
  }
  int evp_encryptupdate(evp_cipher_ctx_st* c, unsigned char* out, int* outLength, const unsigned char* in,
                        int inLength) const {
    return updateFn(SLOT_EVP_ENCRYPTUPDATE)(c, out, outLength, in, inLength);
  }
  // padding 0 switches padding off, so the total input must then be a whole number of blocks or
  // the final call fails.
  int evp_cipher_ctx_set_padding(evp_cipher_ctx_st* c, int padding) const {
    return fn<int (*)(evp_cipher_ctx_st*, int)>(SLOT_EVP_CIPHER_CTX_SET_PADDING)(c, padding);
  }
  // Digest descriptors for hmac; like the ciphers, they are static and never freed.
  const evp_md_st* evp_md5() const { return fn<const evp_md_st* (*)()>(SLOT_EVP_MD5)(); }
  const evp_md_st* evp_sha256() const { return fn<const evp_md_st* (*)()>(SLOT_EVP_SHA256)(); }
  // REQUIRES: key holds 1,032 bytes (two 32-bit indices and 256 words).
  void rc4(rc4_key_st* key, size_t length, const unsigned char* in, unsigned char* out) const {
    fn<void (*)(rc4_key_st*, size_t, const unsigned char*, unsigned char*)>(SLOT_RC4)(key, length, in, out);
  }
  // Must run before rc4 to fill the key schedule; length is the number of bytes in data.
  void rc4_set_key(rc4_key_st* key, int length, const unsigned char* data) const {
    fn<void (*)(rc4_key_st*, int, const unsigned char*)>(SLOT_RC4_SET_KEY)(key, length, data);
  }
  // Digests of 20, 16, 16 and 32 bytes into md.
  unsigned char* sha1(const unsigned char* d, size_t n, unsigned char* md) const {
    return digest(SLOT_SHA1)(d, n, md);
  }
  unsigned char* md4(const unsigned char* d, size_t n, unsigned char* md) const {
    return digest(SLOT_MD4)(d, n, md);
  }
  unsigned char* md5(const unsigned char* d, size_t n, unsigned char* md) const {
    return digest(SLOT_MD5)(d, n, md);
  }
  unsigned char* sha256(const unsigned char* d, size_t n, unsigned char* md) const {
    return digest(SLOT_SHA256)(d, n, md);
  }
  // Returns 1 when all count bytes were written; otherwise ERR_get_error tells why.
  int RAND_bytes(unsigned char* out, int count) const {
    return fn<int (*)(unsigned char*, int)>(SLOT_RAND_BYTES)(out, count);
  }
  unsigned long ERR_get_error() const { return fn<unsigned long (*)()>(SLOT_ERR_GET_ERROR)(); }
  // out needs room for the digest, 16 bytes for evp_md5 and 32 for evp_sha256. *outLength receives
  // the size, and the result is out, or null on failure.
  unsigned char* hmac(const evp_md_st* md, const void* key, int keyLength, const unsigned char* d, size_t n,
                      unsigned char* out, unsigned int* outLength) const {
    return fn<unsigned char* (*)(const evp_md_st*, const void*, int, const unsigned char*, size_t,
                                 unsigned char*, unsigned int*)>(SLOT_HMAC)(md, key, keyLength, d, n, out,
                                                                            outLength);
  }
  // encrypt: 1 encrypt, 0 decrypt, -1 unchanged.
  int evp_cipherinit_ex(evp_cipher_ctx_st* c, const evp_cipher_st* type, engine_st* engine,
                        const unsigned char* key, const unsigned char* iv, int encrypt) const {
    return fn<int (*)(evp_cipher_ctx_st*, const evp_cipher_st*, engine_st*, const unsigned char*,
                      const unsigned char*, int)>(SLOT_EVP_CIPHERINIT_EX)(c, type, engine, key, iv, encrypt);
  }
  int evp_cipherupdate(evp_cipher_ctx_st* c, unsigned char* out, int* outLength, const unsigned char* in,
                       int inLength) const {
    return updateFn(SLOT_EVP_CIPHERUPDATE)(c, out, outLength, in, inLength);
  }
  // Writes the last block, so out needs one block of room. Encrypting 100 bytes of AES with
  // padding gives 96 from update and 16 here, 112 in all; decryption fails here on bad padding.
  int evp_cipherfinal_ex(evp_cipher_ctx_st* c, unsigned char* out, int* outLength) const {
    return finalFn(SLOT_EVP_CIPHERFINAL_EX)(c, out, outLength);
  }
  int evp_encryptfinal_ex(evp_cipher_ctx_st* c, unsigned char* out, int* outLength) const {
    return finalFn(SLOT_EVP_ENCRYPTFINAL_EX)(c, out, outLength);
  }
  int evp_decryptfinal_ex(evp_cipher_ctx_st* c, unsigned char* out, int* outLength) const {
    return finalFn(SLOT_EVP_DECRYPTFINAL_EX)(c, out, outLength);
  }

 private:
  using InitFn = int (*)(evp_cipher_ctx_st*, const evp_cipher_st*, engine_st*, const unsigned char*,
                         const unsigned char*);
  using UpdateFn = int (*)(evp_cipher_ctx_st*, unsigned char*, int*, const unsigned char*, int);
  using FinalFn = int (*)(evp_cipher_ctx_st*, unsigned char*, int*);
  using DigestFn = unsigned char* (*)(const unsigned char*, size_t, unsigned char*);
  // The encrypt and decrypt init, update and final variants share these pointer types because
  // their C signatures are identical. evp_cipherinit_ex adds the encrypt argument, so it casts its
  // own type.
  InitFn initFn(uint32_t slot) const { return fn<InitFn>(slot); }
  UpdateFn updateFn(uint32_t slot) const { return fn<UpdateFn>(slot); }
  FinalFn finalFn(uint32_t slot) const { return fn<FinalFn>(slot); }
  DigestFn digest(uint32_t slot) const { return fn<DigestFn>(slot); }
  // Calls the cipher slot with no arguments, like method() in the TLS mapper.
  const evp_cipher_st* cipher(uint32_t slot) const { return fn<const evp_cipher_st* (*)()>(slot)(); }
};

#endif
