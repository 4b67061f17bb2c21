// Each OpenSSL wrapper takes and returns exactly what OpenSSL 3 declares for
// the entry point it calls, checked against OpenSSL's own headers: a wrong
// parameter type here would be a wrong call through the slot. Checked at
// compile time: the security test program does not build when one drifts.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/md4.h>
#include <openssl/md5.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/rc4.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <type_traits>

#include "zu/security/openssl_binding.h"

namespace {

// The plain function type of a const member function.
template <typename T>
struct Plain;
// Only a const member function pointer matches: int (ZuSSLCallMapper::*)(SSL*) const becomes int
// (*)(SSL*). A wrapper that is static or non-const leaves Plain incomplete, so the check fails to
// compile instead of passing.
template <typename C, typename R, typename... A>
struct Plain<R (C::*)(A...) const> {
  using type = R (*)(A...);
};

// The match is exact. A missing const on a pointer parameter, a wider integer or a different
// return type each make it false.
template <typename Wrapper, typename Entry>
constexpr bool kSame = std::is_same_v<typename Plain<Wrapper>::type, Entry>;

// The message stringizes both names, e.g. "ssl_connect differs from SSL_connect", so a failed
// build names the pair that drifted.
#define SAME(binding, wrapper, entry) \
  static_assert(kSame<decltype(&binding::wrapper), decltype(&entry)>, #wrapper " differs from " #entry)

using S = ZuSSLCallMapper;
// Each line compares one ZuSSLCallMapper wrapper with the OpenSSL function it forwards to, so a
// signature change on either side stops the build.
SAME(S, ssl_connect, SSL_connect);
SAME(S, ssl_cipher_get_name, SSL_CIPHER_get_name);
SAME(S, ssl_ctx_check_private_key, SSL_CTX_check_private_key);
SAME(S, ssl_ctx_ctrl, SSL_CTX_ctrl);
SAME(S, ssl_ctx_free, SSL_CTX_free);
SAME(S, ssl_ctx_load_verify_locations, SSL_CTX_load_verify_locations);
SAME(S, ssl_ctx_new, SSL_CTX_new);
SAME(S, ssl_ctx_set_cert_store, SSL_CTX_set_cert_store);
SAME(S, ssl_ctx_set_cipher_list, SSL_CTX_set_cipher_list);
SAME(S, ssl_ctx_set_default_password_cb, SSL_CTX_set_default_passwd_cb);
SAME(S, ssl_ctx_set_default_password_cb_userdata, SSL_CTX_set_default_passwd_cb_userdata);
SAME(S, ssl_ctx_set_default_verify_paths, SSL_CTX_set_default_verify_paths);
SAME(S, ssl_ctx_set_verify, SSL_CTX_set_verify);
SAME(S, ssl_ctx_set_verify_depth, SSL_CTX_set_verify_depth);
SAME(S, ssl_ctx_use_certificate, SSL_CTX_use_certificate);
SAME(S, ssl_ctx_use_certificate_chain_file, SSL_CTX_use_certificate_chain_file);
SAME(S, ssl_ctx_use_certificate_file, SSL_CTX_use_certificate_file);
SAME(S, ssl_ctx_use_privatekey, SSL_CTX_use_PrivateKey);
SAME(S, ssl_ctx_use_privatekey_file, SSL_CTX_use_PrivateKey_file);
SAME(S, ssl_free, SSL_free);
SAME(S, ssl_get_current_cipher, SSL_get_current_cipher);
SAME(S, ssl_get_error, SSL_get_error);
SAME(S, ssl_get_ex_data, SSL_get_ex_data);
// This wrapper is checked against SSL_get1_peer_certificate, which in OpenSSL 3 returns a
// reference that the caller owns and must free.
SAME(S, ssl_get_peer_certificate, SSL_get1_peer_certificate);
SAME(S, ssl_get_rbio, SSL_get_rbio);
SAME(S, ssl_get_verify_result, SSL_get_verify_result);
SAME(S, ssl_get_version, SSL_get_version);
SAME(S, ssl_new, SSL_new);
SAME(S, ssl_read, SSL_read);
SAME(S, ssl_set_bio, SSL_set_bio);
SAME(S, ssl_set_ex_data, SSL_set_ex_data);
SAME(S, ssl_set_fd, SSL_set_fd);
SAME(S, ssl_shutdown, SSL_shutdown);
SAME(S, ssl_write, SSL_write);
// Likewise, the sslv23 wrapper is checked against TLS_client_method, the version-flexible client
// method.
SAME(S, sslv23_client_method, TLS_client_method);
SAME(S, tlsv1_client_method, TLSv1_client_method);
// SSL_CTX_set_options is a real function in OpenSSL 3, so its address can be taken here. A macro
// could not be checked this way.
SAME(S, ssl_ctx_set_options, SSL_CTX_set_options);
SAME(S, ssl_ctrl, SSL_ctrl);
SAME(S, ssl_get_ex_data_x509_store_ctx_idx, SSL_get_ex_data_X509_STORE_CTX_idx);
SAME(S, ssl_ctx_get_cert_store, SSL_CTX_get_cert_store);

using C = ZuCryptoCallMapper;
// ASN1_STRING_data is deprecated. OPENSSL_SUPPRESS_DEPRECATED at the top keeps its declaration
// usable without warnings.
SAME(C, asn1_string_data, ASN1_STRING_data);
SAME(C, asn1_string_length, ASN1_STRING_length);
SAME(C, bio_ctrl, BIO_ctrl);
SAME(C, bio_free, BIO_free);
SAME(C, bio_new, BIO_new);
SAME(C, bio_s_datagram, BIO_s_datagram);
SAME(C, bio_s_file, BIO_s_file);
SAME(C, d2i_pkcs12_bio, d2i_PKCS12_bio);
SAME(C, d2i_PKCS8PrivateKey_bio, d2i_PKCS8PrivateKey_bio);
SAME(C, err_error_string_n, ERR_error_string_n);
SAME(C, err_get_error, ERR_get_error);
SAME(C, err_peek_error, ERR_peek_error);
SAME(C, err_print_errors_fp, ERR_print_errors_fp);
SAME(C, evp_pkey_free, EVP_PKEY_free);
SAME(C, evp_pkey_new, EVP_PKEY_new);
SAME(C, obj_nid2sn, OBJ_nid2sn);
SAME(C, obj_obj2nid, OBJ_obj2nid);
SAME(C, pem_read_bio_PrivateKey, PEM_read_bio_PrivateKey);
SAME(C, pem_read_bio_X509_AUX, PEM_read_bio_X509_AUX);
SAME(C, pem_read_PrivateKey, PEM_read_PrivateKey);
SAME(C, pkcs12_parse, PKCS12_parse);
SAME(C, rand_file_name, RAND_file_name);
SAME(C, rand_load_file, RAND_load_file);
SAME(C, rand_poll, RAND_poll);
// The typed sk_CONF_VALUE helpers are inline wrappers over the generic stack functions, so these
// wrappers are checked against OPENSSL_sk_num and OPENSSL_sk_value and take the generic stack
// type.
SAME(C, sk_conf_value_num, OPENSSL_sk_num);
SAME(C, sk_conf_value_value, OPENSSL_sk_value);
SAME(C, x509v3_ext_get, X509V3_EXT_get);
SAME(C, x509_extension_get_object, X509_EXTENSION_get_object);
SAME(C, x509_free, X509_free);
SAME(C, x509_get_ext, X509_get_ext);
SAME(C, x509_get_ext_count, X509_get_ext_count);
SAME(C, x509_get_subject_name, X509_get_subject_name);
SAME(C, x509_name_entry_get_data, X509_NAME_ENTRY_get_data);
SAME(C, x509_name_get_entry, X509_NAME_get_entry);
SAME(C, x509_name_get_index_by_nid, X509_NAME_get_index_by_NID);
SAME(C, x509_new, X509_new);
SAME(C, x509_store_add_cert, X509_STORE_add_cert);
SAME(C, x509_store_free, X509_STORE_free);
SAME(C, x509_store_new, X509_STORE_new);
SAME(C, x509_store_set_flags, X509_STORE_set_flags);
SAME(C, ASN1_item_d2i, ASN1_item_d2i);
SAME(C, x509_store_ctx_get_ex_data, X509_STORE_CTX_get_ex_data);
SAME(C, x509_store_ctx_get_error, X509_STORE_CTX_get_error);
SAME(C, bio_set_callback_ex, BIO_set_callback_ex);
SAME(C, bio_set_callback_arg, BIO_set_callback_arg);
// For the BIO_meth setters, the comparison covers the full function pointer type of each callback
// they accept.
SAME(C, bio_meth_new, BIO_meth_new);
SAME(C, bio_meth_free, BIO_meth_free);
SAME(C, bio_meth_set_write, BIO_meth_set_write);
SAME(C, bio_meth_set_read, BIO_meth_set_read);
SAME(C, bio_meth_set_ctrl, BIO_meth_set_ctrl);
SAME(C, bio_meth_set_create, BIO_meth_set_create);
SAME(C, bio_meth_set_destroy, BIO_meth_set_destroy);
SAME(C, bio_get_new_index, BIO_get_new_index);
SAME(C, bio_set_init, BIO_set_init);
SAME(C, bio_get_data, BIO_get_data);
SAME(C, bio_set_data, BIO_set_data);
SAME(C, x509_check_host, X509_check_host);
SAME(C, x509_check_ip_asc, X509_check_ip_asc);
SAME(C, openssl_version_num, OpenSSL_version_num);
SAME(C, pkcs12_free, PKCS12_free);
// Like the stack accessors above, this wrapper is matched with the generic OPENSSL_sk_free that
// every typed stack free resolves to.
SAME(C, sk_free, OPENSSL_sk_free);

using P = ZuCipherCallMapper;
// ZuCipherCallMapper has its own wrappers, some of which repeat entries of the other mappers, such
// as ERR_get_error. Each one is checked on its own.
SAME(P, evp_cipher_ctx_new, EVP_CIPHER_CTX_new);
SAME(P, evp_decryptinit_ex, EVP_DecryptInit_ex);
SAME(P, evp_encryptinit_ex, EVP_EncryptInit_ex);
SAME(P, evp_aes_128_cbc, EVP_aes_128_cbc);
SAME(P, evp_aes_192_cbc, EVP_aes_192_cbc);
SAME(P, evp_aes_256_cbc, EVP_aes_256_cbc);
SAME(P, evp_decryptupdate, EVP_DecryptUpdate);
SAME(P, evp_encryptupdate, EVP_EncryptUpdate);
SAME(P, evp_cipher_ctx_free, EVP_CIPHER_CTX_free);
SAME(P, evp_cipher_ctx_set_padding, EVP_CIPHER_CTX_set_padding);
SAME(P, evp_des_ede_cbc, EVP_des_ede_cbc);
SAME(P, evp_des_ede3_cbc, EVP_des_ede3_cbc);
SAME(P, evp_md5, EVP_md5);
SAME(P, evp_sha256, EVP_sha256);
// RC4, RC4_set_key, SHA1, MD4 and MD5 are low-level interfaces that OpenSSL 3 deprecates. They
// stay declared only because of the define at the top.
SAME(P, rc4, RC4);
SAME(P, rc4_set_key, RC4_set_key);
SAME(P, sha1, SHA1);
SAME(P, md4, MD4);
SAME(P, md5, MD5);
SAME(P, RAND_bytes, RAND_bytes);
SAME(P, ERR_get_error, ERR_get_error);
SAME(P, sha256, SHA256);
SAME(P, hmac, HMAC);
// The EVP_Cipher functions take an enc flag to choose the direction, alongside the separate
// Encrypt and Decrypt functions checked above.
SAME(P, evp_cipherinit_ex, EVP_CipherInit_ex);
SAME(P, evp_cipherupdate, EVP_CipherUpdate);
SAME(P, evp_cipherfinal_ex, EVP_CipherFinal_ex);
SAME(P, evp_cipher_ctx_reset, EVP_CIPHER_CTX_reset);
SAME(P, evp_encryptfinal_ex, EVP_EncryptFinal_ex);
SAME(P, evp_decryptfinal_ex, EVP_DecryptFinal_ex);

#undef SAME

// The constants the wrappers pass for OpenSSL's macros.
static_assert(ZU_SSL_CTRL_MODE == SSL_CTRL_MODE);
// Constants are values, not calls, so a drifted one would still compile and then misbehave at run
// time. Comparing each with OpenSSL's own macro turns that into a build failure.
static_assert(ZU_TLS1_2_VERSION == TLS1_2_VERSION);
static_assert(ZU_SSL_MODE_AUTO_RETRY == SSL_MODE_AUTO_RETRY);
static_assert(ZU_SSL_VERIFY_NONE == SSL_VERIFY_NONE);
static_assert(ZU_SSL_VERIFY_PEER == SSL_VERIFY_PEER);
static_assert(ZU_SSL_ERROR_SYSCALL == SSL_ERROR_SYSCALL);
static_assert(ZU_SSL_FILETYPE_PEM == SSL_FILETYPE_PEM);
static_assert(ZU_SSL_FILETYPE_ASN1 == SSL_FILETYPE_ASN1);
static_assert(ZU_X509_V_FLAG_CB_ISSUER_CHECK == X509_V_FLAG_CB_ISSUER_CHECK);
static_assert(ZU_X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT == X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT);
static_assert(ZU_X509_CHECK_FLAG_NO_WILDCARDS == X509_CHECK_FLAG_NO_WILDCARDS);
static_assert(ZU_BIO_CB_READ == BIO_CB_READ);
static_assert(ZU_BIO_CTRL_FLUSH == BIO_CTRL_FLUSH);
static_assert(ZU_BIO_C_SET_FILENAME == BIO_C_SET_FILENAME);
static_assert(ZU_BIO_CLOSE == BIO_CLOSE);
static_assert(ZU_BIO_FP_READ == BIO_FP_READ);
static_assert(ZU_BIO_TYPE_SOURCE_SINK == BIO_TYPE_SOURCE_SINK);
// These are command numbers for SSL_ctrl and SSL_CTX_ctrl, whose signatures are checked above. In
// OpenSSL, the hostname and minimum-version setters are macros over those calls with these
// commands.
static_assert(ZU_SSL_CTRL_SET_TLSEXT_HOSTNAME == SSL_CTRL_SET_TLSEXT_HOSTNAME);
static_assert(ZU_SSL_CTRL_SET_MIN_PROTO_VERSION == SSL_CTRL_SET_MIN_PROTO_VERSION);
// The size of RC4_KEY is pinned as well, so a change in that struct stops the build just as a
// drifted signature does.
static_assert(sizeof(RC4_KEY) == 1032);

}  // namespace
