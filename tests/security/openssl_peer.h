// OpenSSL as the reference the library's ciphers and digests are checked
// against. Single DES lives in OpenSSL's legacy provider, which is loaded
// into a context of the tests' own so the process default stays as it is.
#ifndef ZU_TESTS_SECURITY_OPENSSL_PEER_H
#define ZU_TESTS_SECURITY_OPENSSL_PEER_H

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zutest {

using Bytes = std::vector<unsigned char>;

// Reads two characters at a time as one hex byte, so an odd trailing character is dropped: "0a1"
// gives {0x0a}. A pair that starts with a non-hex character makes std::stoul throw.
inline Bytes fromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// High nibble first, lowercase, no separators: 0xA7 gives "a7".
inline std::string toHex(const unsigned char* data, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

inline std::string toHex(const Bytes& data) { return toHex(data.data(), data.size()); }

// Keeps the low eight bits of each draw, so the same seed yields the same bytes and a failing case
// can be reproduced.
inline Bytes randomBytes(std::mt19937& random, size_t n) {
  Bytes out(n);
  for (auto& b : out) b = static_cast<unsigned char>(random());
  return out;
}

class OpenSslPeer {
 public:
  // Both providers go into the tests' own context. Default is loaded too because, once any
  // provider is loaded explicitly, OpenSSL no longer falls back to the default one for that
  // context. A failed step leaves a null pointer, which ready() reports.
  OpenSslPeer()
      : context_(OSSL_LIB_CTX_new()),
        legacy_(OSSL_PROVIDER_load(context_, "legacy")),
        default_(OSSL_PROVIDER_load(context_, "default")) {}
  // Providers are unloaded before the context that holds them is freed.
  ~OpenSslPeer() {
    if (legacy_ != nullptr) OSSL_PROVIDER_unload(legacy_);
    if (default_ != nullptr) OSSL_PROVIDER_unload(default_);
    OSSL_LIB_CTX_free(context_);
  }
  // A copy would unload and free the same pointers a second time.
  OpenSslPeer(const OpenSslPeer&) = delete;
  OpenSslPeer& operator=(const OpenSslPeer&) = delete;

  bool ready() const { return context_ != nullptr && legacy_ != nullptr && default_ != nullptr; }

  // The cipher called name (such as "DES-CBC" or "DES-EDE3-ECB") over data
  // without padding; empty when OpenSSL refused.
  Bytes cipher(const char* name, const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt) const {
    // The headroom beyond the input covers what update and final may write. The result is then
    // trimmed to what they report.
    Bytes out(data.size() + 32);
    EVP_CIPHER* algorithm = EVP_CIPHER_fetch(context_, name, nullptr);
    EVP_CIPHER_CTX* state = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    // The && chain stops at the first failing call, and both objects are freed either way. With
    // padding off, the input must be whole blocks (8 bytes for DES), or final fails and the result
    // is empty. An empty iv passes null, as ECB modes take none.
    bool ok = algorithm != nullptr && state != nullptr &&
              EVP_CipherInit_ex(state, algorithm, nullptr, key.data(), iv.empty() ? nullptr : iv.data(),
                                encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(state, 0) == 1 &&
              EVP_CipherUpdate(state, out.data(), &written, data.data(), static_cast<int>(data.size())) == 1 &&
              EVP_CipherFinal_ex(state, out.data() + written, &last) == 1;
    EVP_CIPHER_CTX_free(state);
    EVP_CIPHER_free(algorithm);
    if (!ok) return {};
    // For example, a 16-byte input gives written 16 and last 0, so 16 bytes come out.
    out.resize(static_cast<size_t>(written + last));
    return out;
  }

  // RC4 with a key of any length (the cipher's default is 16 bytes).
  Bytes rc4(const Bytes& key, const Bytes& data) const {
    Bytes out(data.size());
    EVP_CIPHER* algorithm = EVP_CIPHER_fetch(context_, "RC4", nullptr);
    EVP_CIPHER_CTX* state = EVP_CIPHER_CTX_new();
    int written = 0;
    // The key length can only be changed once the cipher is bound, so the context is first set up
    // without a key and then given the key. A stream cipher writes as many bytes as it reads, and
    // the check below enforces that.
    bool ok = algorithm != nullptr && state != nullptr &&
              EVP_CipherInit_ex(state, algorithm, nullptr, nullptr, nullptr, 1) == 1 &&
              EVP_CIPHER_CTX_set_key_length(state, static_cast<int>(key.size())) == 1 &&
              EVP_CipherInit_ex(state, nullptr, nullptr, key.data(), nullptr, 1) == 1 &&
              EVP_CipherUpdate(state, out.data(), &written, data.data(), static_cast<int>(data.size())) == 1;
    EVP_CIPHER_CTX_free(state);
    EVP_CIPHER_free(algorithm);
    if (!ok || written != static_cast<int>(data.size())) return {};
    return out;
  }

  Bytes md5(const Bytes& data) const {
    Bytes out(16);
    unsigned int n = 0;
    EVP_MD* md = EVP_MD_fetch(context_, "MD5", nullptr);
    // The digest is fetched from the tests' context like the ciphers, and the result is empty on
    // failure rather than a wrong digest.
    bool ok = md != nullptr && EVP_Digest(data.data(), data.size(), out.data(), &n, md, nullptr) == 1;
    EVP_MD_free(md);
    return ok ? out : Bytes{};
  }

 private:
  OSSL_LIB_CTX* context_;
  OSSL_PROVIDER* legacy_;
  OSSL_PROVIDER* default_;
};

}  // namespace zutest

#endif
