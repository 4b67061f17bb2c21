// The OpenSSL symbol lists, binding and random seeding.
#include "zu/security/openssl_binding.h"

#include <cstring>

#include "security/library_names.h"
#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/core/str_compare.h"
#include "zu/core/str_routines.h"

namespace {

// Slots in the order of the Slot enums. Renamed entry points are looked up
// by their OpenSSL 3 names; null names are operations OpenSSL 3 dropped.
using S = ZuSSLCallMapper;
// Each entry's position must equal its slot value. Several slots share one symbol:
// OPENSSL_init_ssl fills both the library-init and error-strings slots, and TLS_client_method
// fills three client-method slots. TLSv1_client_method is still looked up under its own name.
const ZuSymbolEntry sslFunctionEntries[] = {
    {"SSL_connect", S::SLOT_SSL_CONNECT},
    {"SSL_CIPHER_get_name", S::SLOT_SSL_CIPHER_GET_NAME},
    {"SSL_CTX_check_private_key", S::SLOT_SSL_CTX_CHECK_PRIVATE_KEY},
    {"SSL_CTX_ctrl", S::SLOT_SSL_CTX_CTRL},
    {"SSL_CTX_free", S::SLOT_SSL_CTX_FREE},
    {"SSL_CTX_load_verify_locations", S::SLOT_SSL_CTX_LOAD_VERIFY_LOCATIONS},
    {"SSL_CTX_new", S::SLOT_SSL_CTX_NEW},
    {"SSL_CTX_set_cert_store", S::SLOT_SSL_CTX_SET_CERT_STORE},
    {"SSL_CTX_set_cipher_list", S::SLOT_SSL_CTX_SET_CIPHER_LIST},
    {"SSL_CTX_set_default_passwd_cb", S::SLOT_SSL_CTX_SET_DEFAULT_PASSWD_CB},
    {"SSL_CTX_set_default_passwd_cb_userdata", S::SLOT_SSL_CTX_SET_DEFAULT_PASSWD_CB_USERDATA},
    {"SSL_CTX_set_default_verify_paths", S::SLOT_SSL_CTX_SET_DEFAULT_VERIFY_PATHS},
    {"SSL_CTX_set_verify", S::SLOT_SSL_CTX_SET_VERIFY},
    {"SSL_CTX_set_verify_depth", S::SLOT_SSL_CTX_SET_VERIFY_DEPTH},
    {"SSL_CTX_use_certificate", S::SLOT_SSL_CTX_USE_CERTIFICATE},
    {"SSL_CTX_use_certificate_chain_file", S::SLOT_SSL_CTX_USE_CERTIFICATE_CHAIN_FILE},
    {"SSL_CTX_use_certificate_file", S::SLOT_SSL_CTX_USE_CERTIFICATE_FILE},
    {"SSL_CTX_use_PrivateKey", S::SLOT_SSL_CTX_USE_PRIVATEKEY},
    {"SSL_CTX_use_PrivateKey_file", S::SLOT_SSL_CTX_USE_PRIVATEKEY_FILE},
    {"SSL_free", S::SLOT_SSL_FREE},
    {"SSL_get_current_cipher", S::SLOT_SSL_GET_CURRENT_CIPHER},
    {"SSL_get_error", S::SLOT_SSL_GET_ERROR},
    {"SSL_get_ex_data", S::SLOT_SSL_GET_EX_DATA},
    {"SSL_get1_peer_certificate", S::SLOT_SSL_GET_PEER_CERTIFICATE},
    {"SSL_get_rbio", S::SLOT_SSL_GET_RBIO},
    {"SSL_get_verify_result", S::SLOT_SSL_GET_VERIFY_RESULT},
    {"SSL_get_version", S::SLOT_SSL_GET_VERSION},
    {"OPENSSL_init_ssl", S::SLOT_SSL_LIBRARY_INIT},
    {"OPENSSL_init_ssl", S::SLOT_SSL_LOAD_ERROR_STRINGS},
    {"SSL_new", S::SLOT_SSL_NEW},
    {"SSL_read", S::SLOT_SSL_READ},
    {"SSL_set_bio", S::SLOT_SSL_SET_BIO},
    {"SSL_set_ex_data", S::SLOT_SSL_SET_EX_DATA},
    {"SSL_set_fd", S::SLOT_SSL_SET_FD},
    {"SSL_shutdown", S::SLOT_SSL_SHUTDOWN},
    {"SSL_write", S::SLOT_SSL_WRITE},
    {"TLS_client_method", S::SLOT_SSLV2_CLIENT_METHOD},
    {"TLS_client_method", S::SLOT_SSLV23_CLIENT_METHOD},
    {"TLS_client_method", S::SLOT_SSLV3_CLIENT_METHOD},
    {"TLSv1_client_method", S::SLOT_TLSV1_CLIENT_METHOD},
    {"SSL_CTX_set_options", S::SLOT_SSL_CTX_SET_OPTIONS},
    {"SSL_ctrl", S::SLOT_SSL_CTRL},
    {"SSL_get_ex_data_X509_STORE_CTX_idx", S::SLOT_SSL_GET_EX_DATA_X509_STORE_CTX_IDX},
    {"SSL_CTX_get_cert_store", S::SLOT_SSL_CTX_GET_CERT_STORE},
};
// This checks only that the entry count matches SLOT_COUNT. An entry placed out of order still
// compiles.
static_assert(sizeof sslFunctionEntries / sizeof sslFunctionEntries[0] == S::SLOT_COUNT);

using C = ZuCryptoCallMapper;
// Same layout rule as the SSL table. The two null-named entries still take their slot positions,
// so every slot after them keeps its index. ERR_get_error appears here and again in the cipher
// table, and each table binds it on its own.
const ZuSymbolEntry cryptoFunctionEntries[] = {
    {"ASN1_STRING_data", C::SLOT_ASN1_STRING_DATA},
    {"ASN1_STRING_length", C::SLOT_ASN1_STRING_LENGTH},
    {"BIO_ctrl", C::SLOT_BIO_CTRL},
    {"BIO_free", C::SLOT_BIO_FREE},
    {"BIO_new", C::SLOT_BIO_NEW},
    {nullptr, C::SLOT_BIO_SET},
    {"BIO_s_datagram", C::SLOT_BIO_S_DATAGRAM},
    {"BIO_s_file", C::SLOT_BIO_S_FILE},
    {"CRYPTO_free", C::SLOT_CRYPTO_FREE},
    {"d2i_PKCS12_bio", C::SLOT_D2I_PKCS12_BIO},
    {"d2i_PKCS8PrivateKey_bio", C::SLOT_D2I_PKCS8PRIVATEKEY_BIO},
    {"ERR_error_string_n", C::SLOT_ERR_ERROR_STRING_N},
    {"ERR_get_error", C::SLOT_ERR_GET_ERROR},
    {"ERR_peek_error", C::SLOT_ERR_PEEK_ERROR},
    {"ERR_print_errors_fp", C::SLOT_ERR_PRINT_ERRORS_FP},
    {nullptr, C::SLOT_EVP_CLEANUP},
    {"EVP_PKEY_free", C::SLOT_EVP_PKEY_FREE},
    {"EVP_PKEY_new", C::SLOT_EVP_PKEY_NEW},
    {"OBJ_nid2sn", C::SLOT_OBJ_NID2SN},
    {"OBJ_obj2nid", C::SLOT_OBJ_OBJ2NID},
    {"OPENSSL_init_crypto", C::SLOT_OPENSSL_ADD_ALL_ALGORITHMS_CONF},
    {"PEM_read_bio_PrivateKey", C::SLOT_PEM_READ_BIO_PRIVATEKEY},
    {"PEM_read_bio_X509_AUX", C::SLOT_PEM_READ_BIO_X509_AUX},
    {"PEM_read_PrivateKey", C::SLOT_PEM_READ_PRIVATEKEY},
    {"PKCS12_parse", C::SLOT_PKCS12_PARSE},
    {"RAND_file_name", C::SLOT_RAND_FILE_NAME},
    {"RAND_load_file", C::SLOT_RAND_LOAD_FILE},
    {"RAND_poll", C::SLOT_RAND_POLL},
    {"OPENSSL_sk_num", C::SLOT_SK_NUM},
    {"OPENSSL_sk_value", C::SLOT_SK_VALUE},
    {"X509V3_EXT_get", C::SLOT_X509V3_EXT_GET},
    {"X509_EXTENSION_get_object", C::SLOT_X509_EXTENSION_GET_OBJECT},
    {"X509_free", C::SLOT_X509_FREE},
    {"X509_get_ext", C::SLOT_X509_GET_EXT},
    {"X509_get_ext_count", C::SLOT_X509_GET_EXT_COUNT},
    {"X509_get_subject_name", C::SLOT_X509_GET_SUBJECT_NAME},
    {"X509_NAME_ENTRY_get_data", C::SLOT_X509_NAME_ENTRY_GET_DATA},
    {"X509_NAME_get_entry", C::SLOT_X509_NAME_GET_ENTRY},
    {"X509_NAME_get_index_by_NID", C::SLOT_X509_NAME_GET_INDEX_BY_NID},
    {"X509_new", C::SLOT_X509_NEW},
    {"X509_STORE_free", C::SLOT_X509_STORE_FREE},
    {"X509_STORE_new", C::SLOT_X509_STORE_NEW},
    {"X509_STORE_add_cert", C::SLOT_X509_STORE_ADD_CERT},
    {"X509_STORE_set_flags", C::SLOT_X509_STORE_SET_FLAGS},
    {"ASN1_item_d2i", C::SLOT_ASN1_ITEM_D2I},
    {"X509_STORE_CTX_get_ex_data", C::SLOT_X509_STORE_CTX_GET_EX_DATA},
    {"X509_STORE_CTX_get_error", C::SLOT_X509_STORE_CTX_GET_ERROR},
    {"BIO_set_callback_ex", C::SLOT_BIO_SET_CALLBACK_EX},
    {"BIO_set_callback_arg", C::SLOT_BIO_SET_CALLBACK_ARG},
    {"BIO_meth_new", C::SLOT_BIO_METH_NEW},
    {"BIO_meth_free", C::SLOT_BIO_METH_FREE},
    {"BIO_meth_set_write", C::SLOT_BIO_METH_SET_WRITE},
    {"BIO_meth_set_read", C::SLOT_BIO_METH_SET_READ},
    {"BIO_meth_set_ctrl", C::SLOT_BIO_METH_SET_CTRL},
    {"BIO_meth_set_create", C::SLOT_BIO_METH_SET_CREATE},
    {"BIO_meth_set_destroy", C::SLOT_BIO_METH_SET_DESTROY},
    {"BIO_get_new_index", C::SLOT_BIO_GET_NEW_INDEX},
    {"BIO_set_init", C::SLOT_BIO_SET_INIT},
    {"BIO_get_data", C::SLOT_BIO_GET_DATA},
    {"BIO_set_data", C::SLOT_BIO_SET_DATA},
    {"X509_check_host", C::SLOT_X509_CHECK_HOST},
    {"X509_check_ip_asc", C::SLOT_X509_CHECK_IP_ASC},
    {"OpenSSL_version_num", C::SLOT_OPENSSL_VERSION_NUM},
    {"PKCS12_free", C::SLOT_PKCS12_FREE},
    {"OPENSSL_sk_free", C::SLOT_SK_FREE},
};
// As above, this guards only the count, not the order.
static_assert(sizeof cryptoFunctionEntries / sizeof cryptoFunctionEntries[0] == C::SLOT_COUNT);

using P = ZuCipherCallMapper;
// This table is bound against the crypto library, because its load falls back to
// kSystemCryptoLibrary. Most of these names appear in neither other table.
const ZuSymbolEntry cipherFunctionEntries[] = {
    {"EVP_CIPHER_CTX_new", P::SLOT_EVP_CIPHER_CTX_NEW},
    {"EVP_DecryptInit_ex", P::SLOT_EVP_DECRYPTINIT_EX},
    {"EVP_EncryptInit_ex", P::SLOT_EVP_ENCRYPTINIT_EX},
    {"EVP_aes_128_cbc", P::SLOT_EVP_AES_128_CBC},
    {"EVP_aes_192_cbc", P::SLOT_EVP_AES_192_CBC},
    {"EVP_aes_256_cbc", P::SLOT_EVP_AES_256_CBC},
    {"EVP_DecryptUpdate", P::SLOT_EVP_DECRYPTUPDATE},
    {"EVP_EncryptUpdate", P::SLOT_EVP_ENCRYPTUPDATE},
    {"EVP_CIPHER_CTX_free", P::SLOT_EVP_CIPHER_CTX_FREE},
    {"EVP_CIPHER_CTX_set_padding", P::SLOT_EVP_CIPHER_CTX_SET_PADDING},
    {"EVP_des_ede_cbc", P::SLOT_EVP_DES_EDE_CBC},
    {"EVP_des_ede3_cbc", P::SLOT_EVP_DES_EDE3_CBC},
    {"EVP_md5", P::SLOT_EVP_MD5},
    {"EVP_sha256", P::SLOT_EVP_SHA256},
    {"RC4", P::SLOT_RC4},
    {"RC4_set_key", P::SLOT_RC4_SET_KEY},
    {"SHA1", P::SLOT_SHA1},
    {"MD4", P::SLOT_MD4},
    {"MD5", P::SLOT_MD5},
    {"RAND_bytes", P::SLOT_RAND_BYTES},
    {"ERR_get_error", P::SLOT_ERR_GET_ERROR},
    {"SHA256", P::SLOT_SHA256},
    {"HMAC", P::SLOT_HMAC},
    {"EVP_CipherInit_ex", P::SLOT_EVP_CIPHERINIT_EX},
    {"EVP_CipherUpdate", P::SLOT_EVP_CIPHERUPDATE},
    {"EVP_CipherFinal_ex", P::SLOT_EVP_CIPHERFINAL_EX},
    {"EVP_CIPHER_CTX_reset", P::SLOT_EVP_CIPHER_CTX_RESET},
    {"EVP_EncryptFinal_ex", P::SLOT_EVP_ENCRYPTFINAL_EX},
    {"EVP_DecryptFinal_ex", P::SLOT_EVP_DECRYPTFINAL_EX},
};
static_assert(sizeof cipherFunctionEntries / sizeof cipherFunctionEntries[0] == P::SLOT_COUNT);

// Each list pairs its table with the slot count, which the static_asserts keep equal to the table
// length.
const ZuSymbolList sslFunctions = {sslFunctionEntries, S::SLOT_COUNT};
const ZuSymbolList cryptoFunctions = {cryptoFunctionEntries, C::SLOT_COUNT};
const ZuSymbolList cipherFunctions = {cipherFunctionEntries, P::SLOT_COUNT};

// Seed byte count used when seedCount_ is neither positive nor -1.
constexpr int32_t kDefaultSeedBytes = 32;
// Size of the stack buffer that rand_file_name writes the seed file path into.
constexpr uint32_t kRandFileNameArea = 1024;

}  // namespace

// Binds every name in the SSL list from the given library and reports bindList's result.
int ZuSSLCallMapper::initialize(const char* libraryName) { return bindList(libraryName, &sslFunctions); }

int ZuSSLCallMapper::load(const char* configuredName) {
  // The lambda takes the base reference and casts it back to this class so the helper can call
  // this initialize. The cast holds because the helper is handed *this. kSystemSslLibrary is
  // passed alongside the configured name.
  return zuBindWithFallback(
      *this,
      [](UtlLibCallMapper& b, const char* n) { return static_cast<ZuSSLCallMapper&>(b).initialize(n); },
      configuredName, kSystemSslLibrary);
}

// Maps OpenSSL's success value 1 to 0 and any other result to 1. The slot behind ssl_library_init
// is bound to OPENSSL_init_ssl.
int ZuSSLCallMapper::initEx() { return ssl_library_init() == 1 ? 0 : 1; }

int ZuCryptoCallMapper::initialize(const char* libraryName) {
  return bindList(libraryName, &cryptoFunctions);
}

int ZuCryptoCallMapper::load(const char* configuredName) {
  return zuBindWithFallback(
      *this,
      [](UtlLibCallMapper& b, const char* n) { return static_cast<ZuCryptoCallMapper&>(b).initialize(n); },
      configuredName, kSystemCryptoLibrary);
}

int ZuCryptoCallMapper::initEx() {
  // This is reset first, so a run seeded by polling, or one that fails, reports zero bytes loaded.
  seedBytesLoaded_ = 0;
  if (noSeedFile_ == 0) {
    const char* file = "/dev/random";
    char reported[kRandFileNameArea];
    // A non-empty seedFile_ replaces /dev/random. The value RANDFILE, in any letter case, asks
    // OpenSSL for its default seed path instead.
    if (seedFile_ != nullptr && seedFile_[0] != '\0') {
      file = seedFile_;
      if (strCompareCi(zuU(seedFile_), zuU("RANDFILE")) == 0) {
        const char* name = rand_file_name(reported, sizeof reported);
        // A null, empty or missing path fails immediately with ZU_ERR_NO_SEED_FILE. This is the
        // one failure that skips the rand_poll fallback below.
        if (name == nullptr || name[0] == '\0' || bosexist(name) == 0) {
          addError(ZU_ERR_NO_SEED_FILE);
          return 1;
        }
        file = name;
      }
    }
    // Positive counts and -1 pass through unchanged, and -1 makes RAND_load_file read the whole
    // file. Any other value, such as 0 or -5, becomes 32.
    long count = seedCount_ > 0 || seedCount_ == -1 ? seedCount_ : kDefaultSeedBytes;
    int loaded = rand_load_file(file, count);
    // The algorithms are registered only after seeding succeeds. A file that yields no bytes is
    // not an error here; it falls through to polling.
    if (loaded > 0) {
      seedBytesLoaded_ = loaded;
      openssl_add_all_algorithms_conf();
      return 0;
    }
  }
  // Reached when noSeedFile_ is set or the file load returned nothing. A failed poll returns 1
  // without registering the algorithms.
  if (rand_poll() == 0) return 1;
  openssl_add_all_algorithms_conf();
  return 0;
}

// Binds the cipher list from the given library and reports bindList's result.
int ZuCipherCallMapper::initialize(const char* libraryName) {
  return bindList(libraryName, &cipherFunctions);
}

int ZuCipherCallMapper::load(const char* configuredName) {
  // Falls back to the same system crypto library as ZuCryptoCallMapper, not a separate cipher
  // library.
  return zuBindWithFallback(
      *this,
      [](UtlLibCallMapper& b, const char* n) { return static_cast<ZuCipherCallMapper&>(b).initialize(n); },
      configuredName, kSystemCryptoLibrary);
}
