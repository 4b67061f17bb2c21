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
const ZuSymbolEntry sslFunctionEntries[] = {
    {"SSL_connect", S::SSL_CONNECT},
    {"SSL_CIPHER_get_name", S::SSL_CIPHER_GET_NAME},
    {"SSL_CTX_check_private_key", S::SSL_CTX_CHECK_PRIVATE_KEY},
    {"SSL_CTX_ctrl", S::SSL_CTX_CTRL},
    {"SSL_CTX_free", S::SSL_CTX_FREE},
    {"SSL_CTX_load_verify_locations", S::SSL_CTX_LOAD_VERIFY_LOCATIONS},
    {"SSL_CTX_new", S::SSL_CTX_NEW},
    {"SSL_CTX_set_cert_store", S::SSL_CTX_SET_CERT_STORE},
    {"SSL_CTX_set_cipher_list", S::SSL_CTX_SET_CIPHER_LIST},
    {"SSL_CTX_set_default_passwd_cb", S::SSL_CTX_SET_DEFAULT_PASSWD_CB},
    {"SSL_CTX_set_default_passwd_cb_userdata", S::SSL_CTX_SET_DEFAULT_PASSWD_CB_USERDATA},
    {"SSL_CTX_set_default_verify_paths", S::SSL_CTX_SET_DEFAULT_VERIFY_PATHS},
    {"SSL_CTX_set_verify", S::SSL_CTX_SET_VERIFY},
    {"SSL_CTX_set_verify_depth", S::SSL_CTX_SET_VERIFY_DEPTH},
    {"SSL_CTX_use_certificate", S::SSL_CTX_USE_CERTIFICATE},
    {"SSL_CTX_use_certificate_chain_file", S::SSL_CTX_USE_CERTIFICATE_CHAIN_FILE},
    {"SSL_CTX_use_certificate_file", S::SSL_CTX_USE_CERTIFICATE_FILE},
    {"SSL_CTX_use_PrivateKey", S::SSL_CTX_USE_PRIVATEKEY},
    {"SSL_CTX_use_PrivateKey_file", S::SSL_CTX_USE_PRIVATEKEY_FILE},
    {"SSL_free", S::SSL_FREE},
    {"SSL_get_current_cipher", S::SSL_GET_CURRENT_CIPHER},
    {"SSL_get_error", S::SSL_GET_ERROR},
    {"SSL_get_ex_data", S::SSL_GET_EX_DATA},
    {"SSL_get1_peer_certificate", S::SSL_GET_PEER_CERTIFICATE},
    {"SSL_get_rbio", S::SSL_GET_RBIO},
    {"SSL_get_verify_result", S::SSL_GET_VERIFY_RESULT},
    {"SSL_get_version", S::SSL_GET_VERSION},
    {"OPENSSL_init_ssl", S::SSL_LIBRARY_INIT},
    {"OPENSSL_init_ssl", S::SSL_LOAD_ERROR_STRINGS},
    {"SSL_new", S::SSL_NEW},
    {"SSL_read", S::SSL_READ},
    {"SSL_set_bio", S::SSL_SET_BIO},
    {"SSL_set_ex_data", S::SSL_SET_EX_DATA},
    {"SSL_set_fd", S::SSL_SET_FD},
    {"SSL_shutdown", S::SSL_SHUTDOWN},
    {"SSL_write", S::SSL_WRITE},
    {"TLS_client_method", S::SSLV2_CLIENT_METHOD},
    {"TLS_client_method", S::SSLV23_CLIENT_METHOD},
    {"TLS_client_method", S::SSLV3_CLIENT_METHOD},
    {"TLSv1_client_method", S::TLSV1_CLIENT_METHOD},
    {"SSL_CTX_set_options", S::SSL_CTX_SET_OPTIONS},
    {"SSL_ctrl", S::SSL_CTRL},
    {"SSL_get_ex_data_X509_STORE_CTX_idx", S::SSL_GET_EX_DATA_X509_STORE_CTX_IDX},
    {"SSL_CTX_get_cert_store", S::SSL_CTX_GET_CERT_STORE},
};
static_assert(sizeof sslFunctionEntries / sizeof sslFunctionEntries[0] == S::SLOT_COUNT);

using C = ZuCryptoCallMapper;
const ZuSymbolEntry cryptoFunctionEntries[] = {
    {"ASN1_STRING_data", C::ASN1_STRING_DATA},
    {"ASN1_STRING_length", C::ASN1_STRING_LENGTH},
    {"BIO_ctrl", C::BIO_CTRL},
    {"BIO_free", C::BIO_FREE},
    {"BIO_new", C::BIO_NEW},
    {nullptr, C::BIO_SET},
    {"BIO_s_datagram", C::BIO_S_DATAGRAM},
    {"BIO_s_file", C::BIO_S_FILE},
    {"CRYPTO_free", C::CRYPTO_FREE},
    {"d2i_PKCS12_bio", C::D2I_PKCS12_BIO},
    {"d2i_PKCS8PrivateKey_bio", C::D2I_PKCS8PRIVATEKEY_BIO},
    {"ERR_error_string_n", C::ERR_ERROR_STRING_N},
    {"ERR_get_error", C::ERR_GET_ERROR},
    {"ERR_peek_error", C::ERR_PEEK_ERROR},
    {"ERR_print_errors_fp", C::ERR_PRINT_ERRORS_FP},
    {nullptr, C::EVP_CLEANUP},
    {"EVP_PKEY_free", C::EVP_PKEY_FREE},
    {"EVP_PKEY_new", C::EVP_PKEY_NEW},
    {"OBJ_nid2sn", C::OBJ_NID2SN},
    {"OBJ_obj2nid", C::OBJ_OBJ2NID},
    {"OPENSSL_init_crypto", C::OPENSSL_ADD_ALL_ALGORITHMS_CONF},
    {"PEM_read_bio_PrivateKey", C::PEM_READ_BIO_PRIVATEKEY},
    {"PEM_read_bio_X509_AUX", C::PEM_READ_BIO_X509_AUX},
    {"PEM_read_PrivateKey", C::PEM_READ_PRIVATEKEY},
    {"PKCS12_parse", C::PKCS12_PARSE},
    {"RAND_file_name", C::RAND_FILE_NAME},
    {"RAND_load_file", C::RAND_LOAD_FILE},
    {"RAND_poll", C::RAND_POLL},
    {"OPENSSL_sk_num", C::SK_NUM},
    {"OPENSSL_sk_value", C::SK_VALUE},
    {"X509V3_EXT_get", C::X509V3_EXT_GET},
    {"X509_EXTENSION_get_object", C::X509_EXTENSION_GET_OBJECT},
    {"X509_free", C::X509_FREE},
    {"X509_get_ext", C::X509_GET_EXT},
    {"X509_get_ext_count", C::X509_GET_EXT_COUNT},
    {"X509_get_subject_name", C::X509_GET_SUBJECT_NAME},
    {"X509_NAME_ENTRY_get_data", C::X509_NAME_ENTRY_GET_DATA},
    {"X509_NAME_get_entry", C::X509_NAME_GET_ENTRY},
    {"X509_NAME_get_index_by_NID", C::X509_NAME_GET_INDEX_BY_NID},
    {"X509_new", C::X509_NEW},
    {"X509_STORE_free", C::X509_STORE_FREE},
    {"X509_STORE_new", C::X509_STORE_NEW},
    {"X509_STORE_add_cert", C::X509_STORE_ADD_CERT},
    {"X509_STORE_set_flags", C::X509_STORE_SET_FLAGS},
    {"ASN1_item_d2i", C::ASN1_ITEM_D2I},
    {"X509_STORE_CTX_get_ex_data", C::X509_STORE_CTX_GET_EX_DATA},
    {"X509_STORE_CTX_get_error", C::X509_STORE_CTX_GET_ERROR},
    {"BIO_set_callback_ex", C::BIO_SET_CALLBACK_EX},
    {"BIO_set_callback_arg", C::BIO_SET_CALLBACK_ARG},
    {"BIO_meth_new", C::BIO_METH_NEW},
    {"BIO_meth_free", C::BIO_METH_FREE},
    {"BIO_meth_set_write", C::BIO_METH_SET_WRITE},
    {"BIO_meth_set_read", C::BIO_METH_SET_READ},
    {"BIO_meth_set_ctrl", C::BIO_METH_SET_CTRL},
    {"BIO_meth_set_create", C::BIO_METH_SET_CREATE},
    {"BIO_meth_set_destroy", C::BIO_METH_SET_DESTROY},
    {"BIO_get_new_index", C::BIO_GET_NEW_INDEX},
    {"BIO_set_init", C::BIO_SET_INIT},
    {"BIO_get_data", C::BIO_GET_DATA},
    {"BIO_set_data", C::BIO_SET_DATA},
    {"X509_check_host", C::X509_CHECK_HOST},
    {"X509_check_ip_asc", C::X509_CHECK_IP_ASC},
    {"OpenSSL_version_num", C::OPENSSL_VERSION_NUM},
};
static_assert(sizeof cryptoFunctionEntries / sizeof cryptoFunctionEntries[0] == C::SLOT_COUNT);

using P = ZuCipherCallMapper;
const ZuSymbolEntry cipherFunctionEntries[] = {
    {"EVP_CIPHER_CTX_new", P::EVP_CIPHER_CTX_NEW},
    {"EVP_DecryptInit_ex", P::EVP_DECRYPTINIT_EX},
    {"EVP_EncryptInit_ex", P::EVP_ENCRYPTINIT_EX},
    {"EVP_aes_128_cbc", P::EVP_AES_128_CBC},
    {"EVP_aes_192_cbc", P::EVP_AES_192_CBC},
    {"EVP_aes_256_cbc", P::EVP_AES_256_CBC},
    {"EVP_DecryptUpdate", P::EVP_DECRYPTUPDATE},
    {"EVP_EncryptUpdate", P::EVP_ENCRYPTUPDATE},
    {"EVP_CIPHER_CTX_free", P::EVP_CIPHER_CTX_FREE},
    {"EVP_CIPHER_CTX_set_padding", P::EVP_CIPHER_CTX_SET_PADDING},
    {"EVP_des_ede_cbc", P::EVP_DES_EDE_CBC},
    {"EVP_des_ede3_cbc", P::EVP_DES_EDE3_CBC},
    {"EVP_md5", P::EVP_MD5},
    {"EVP_sha256", P::EVP_SHA256},
    {"RC4", P::RC4},
    {"RC4_set_key", P::RC4_SET_KEY},
    {"SHA1", P::SHA1},
    {"MD4", P::MD4},
    {"MD5", P::MD5},
    {"RAND_bytes", P::RAND_BYTES},
    {"ERR_get_error", P::ERR_GET_ERROR},
    {"SHA256", P::SHA256},
    {"HMAC", P::HMAC},
    {"EVP_CipherInit_ex", P::EVP_CIPHERINIT_EX},
    {"EVP_CipherUpdate", P::EVP_CIPHERUPDATE},
    {"EVP_CipherFinal_ex", P::EVP_CIPHERFINAL_EX},
    {"EVP_CIPHER_CTX_reset", P::EVP_CIPHER_CTX_RESET},
    {"EVP_EncryptFinal_ex", P::EVP_ENCRYPTFINAL_EX},
    {"EVP_DecryptFinal_ex", P::EVP_DECRYPTFINAL_EX},
};
static_assert(sizeof cipherFunctionEntries / sizeof cipherFunctionEntries[0] == P::SLOT_COUNT);

const ZuSymbolList sslFunctions = {sslFunctionEntries, S::SLOT_COUNT};
const ZuSymbolList cryptoFunctions = {cryptoFunctionEntries, C::SLOT_COUNT};
const ZuSymbolList cipherFunctions = {cipherFunctionEntries, P::SLOT_COUNT};

constexpr int32_t kDefaultSeedBytes = 32;
constexpr uint32_t kRandFileNameArea = 1024;

}  // namespace

int ZuSSLCallMapper::initialize(const char* libraryName) {
  if (setLibraryName(libraryName) != 0) return 1;
  setSymbolList(&sslFunctions);
  return UtlLibCallMapper::initialize();
}

int ZuSSLCallMapper::load(const char* configuredName) {
  return zuBindWithFallback(
      *this, [](UtlLibCallMapper& b, const char* n) { return static_cast<ZuSSLCallMapper&>(b).initialize(n); },
      configuredName, kSystemSslLibrary);
}

int ZuSSLCallMapper::initEx() { return ssl_library_init() == 1 ? 0 : 1; }

int ZuCryptoCallMapper::initialize(const char* libraryName) {
  if (setLibraryName(libraryName) != 0) return 1;
  setSymbolList(&cryptoFunctions);
  return UtlLibCallMapper::initialize();
}

int ZuCryptoCallMapper::load(const char* configuredName) {
  return zuBindWithFallback(
      *this,
      [](UtlLibCallMapper& b, const char* n) { return static_cast<ZuCryptoCallMapper&>(b).initialize(n); },
      configuredName, kSystemCryptoLibrary);
}

int ZuCryptoCallMapper::initEx() {
  seedBytesLoaded_ = 0;
  if (noSeedFile_ == 0) {
    const char* file = "/dev/random";
    char reported[kRandFileNameArea];
    if (seedFile_ != nullptr && seedFile_[0] != '\0') {
      file = seedFile_;
      if (strCompareCi(zuU(seedFile_), zuU("RANDFILE")) == 0) {
        const char* name = rand_file_name(reported, sizeof reported);
        if (name == nullptr || name[0] == '\0' || bosexist(name) == 0) {
          addError(ZU_ERR_NO_SEED_FILE);
          return 1;
        }
        file = name;
      }
    }
    long count = seedCount_ > 0 || seedCount_ == -1 ? seedCount_ : kDefaultSeedBytes;
    int loaded = rand_load_file(file, count);
    if (loaded > 0) {
      seedBytesLoaded_ = loaded;
      return openssl_add_all_algorithms_conf() == 1 ? 0 : 1;
    }
  }
  if (rand_poll() == 0) return 1;
  return openssl_add_all_algorithms_conf() == 1 ? 0 : 1;
}

int ZuCipherCallMapper::initialize(const char* libraryName) {
  if (setLibraryName(libraryName) != 0) return 1;
  setSymbolList(&cipherFunctions);
  return UtlLibCallMapper::initialize();
}

int ZuCipherCallMapper::load(const char* configuredName) {
  return zuBindWithFallback(
      *this,
      [](UtlLibCallMapper& b, const char* n) { return static_cast<ZuCipherCallMapper&>(b).initialize(n); },
      configuredName, kSystemCryptoLibrary);
}
