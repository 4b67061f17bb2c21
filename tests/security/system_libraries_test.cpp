// The bindings over the machine's OpenSSL 3 and Kerberos GSSAPI libraries:
// every entry resolves and calls through the slots give the libraries'
// answers.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "support/test_support.h"
#include "zu/mds/critical_section.h"
#include "zu/security/gss_binding.h"
#include "zu/security/openssl_binding.h"

namespace {

// Each byte becomes two lower-case digits, high nibble first: the byte 0xAB picks digits[10] and
// digits[11] and gives "ab". A count of zero gives "".
std::string hex(const unsigned char* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// Reads the text two characters at a time as base-16 pairs. The loop needs a full pair, so an odd
// last character is dropped: "abc" gives the one byte 0xab.
std::string unhex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  }
  return out;
}

// Points into the string's own storage, so the pointer is usable only while that string lives
// unchanged. A temporary such as bytes(std::string("Key")) lasts until the end of the full
// expression that uses it.
const unsigned char* bytes(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The file a bound slot's code comes from.
std::string libraryOf(ZuEntryPoint entry) {
  // dladdr maps the code address to the loaded object that holds it. A null entry or an unknown
  // address gives "", which makes the callers' find() return npos and their expectation fail.
  Dl_info info{};
  if (entry == nullptr || dladdr(reinterpret_cast<void*>(entry), &info) == 0 || info.dli_fname == nullptr) {
    return "";
  }
  return info.dli_fname;
}

TEST(OpenSSLBinding, SystemLibrariesBindEveryEntry) {
  // Collects any errors the three loads raise, so the count check below can require none.
  zutest::ErrorListScope scope;
  ZuSSLCallMapper ssl;
  ZuCryptoCallMapper crypto;
  ZuCipherCallMapper cipher;
  // No name is passed to any of the three loads, and 0 means the binding loaded.
  ASSERT_EQ(0, ssl.load(nullptr));
  ASSERT_EQ(0, crypto.load(nullptr));
  ASSERT_EQ(0, cipher.load(nullptr));
  EXPECT_EQ(0u, scope.list().getCount());

  struct Case {
    const UtlLibCallMapper& binding;
    uint32_t slots;
    const char* file;
  };
  // Two of the bindings are expected to come from the same libcrypto.so.3.
  const Case cases[] = {
      {ssl, ZuSSLCallMapper::SLOT_COUNT, "libssl.so.3"},
      {crypto, ZuCryptoCallMapper::SLOT_COUNT, "libcrypto.so.3"},
      {cipher, ZuCipherCallMapper::SLOT_COUNT, "libcrypto.so.3"},
  };
  for (const Case& c : cases) {
    for (uint32_t slot = 0; slot < c.slots; ++slot) {
      // The two operations OpenSSL 3 no longer has are not looked up.
      bool dropped = &c.binding == &crypto && (slot == ZuCryptoCallMapper::SLOT_BIO_SET ||
                                               slot == ZuCryptoCallMapper::SLOT_EVP_CLEANUP);
      // Reads the slot without calling it, so an unbound slot shows as null here instead of
      // crashing.
      ZuEntryPoint entry = c.binding.getCallMapper()->entry(slot);
      if (dropped) {
        EXPECT_EQ(nullptr, entry) << slot;
        continue;
      }
      ASSERT_NE(nullptr, entry) << c.file << " slot " << slot;
      // This is a substring match, so a full or versioned path to the library still passes.
      EXPECT_NE(std::string::npos, libraryOf(entry).find(c.file)) << libraryOf(entry) << " slot " << slot;
    }
  }
  // OpenSSL 3 or later.
  EXPECT_GE(crypto.openssl_version_num(), 0x30000000ul);
}

TEST(OpenSSLBinding, DigestsAndHmacThroughTheSlots) {
  ZuCipherCallMapper cipher;
  ASSERT_EQ(0, cipher.load(nullptr));
  const std::string abc = "abc";
  // Large enough for the longest digest below, SHA-256 at 32 bytes.
  unsigned char md[32];
  struct Case {
    unsigned char* (ZuCipherCallMapper::*digest)(const unsigned char*, size_t, unsigned char*) const;
    size_t size;
    const char* expected;
  };
  const Case cases[] = {
      {&ZuCipherCallMapper::md4, 16, "a448017aaf21d8525fc10ae87aa6729d"},
      {&ZuCipherCallMapper::md5, 16, "900150983cd24fb0d6963f7d28e17f72"},
      {&ZuCipherCallMapper::sha1, 20, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {&ZuCipherCallMapper::sha256, 32, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const Case& c : cases) {
    // Clearing first means a call that writes nothing shows zeros, not the digest left by the
    // previous case.
    memset(md, 0, sizeof md);
    // Each digest call must return the output buffer it was given.
    EXPECT_EQ(md, (cipher.*c.digest)(bytes(abc), abc.size(), md));
    EXPECT_EQ(c.expected, hex(md, c.size));
  }

  const std::string key = "key";
  const std::string fox = "The quick brown fox jumps over the lazy dog";
  unsigned int length = 0;
  // The key length 3 is key.size(). hmac stores the digest length in length, and hex() then uses
  // it: 16 for MD5, 32 for SHA-256.
  ASSERT_NE(nullptr, cipher.hmac(cipher.evp_md5(), key.data(), 3, bytes(fox), fox.size(), md, &length));
  EXPECT_EQ("80070713463e7749b90c2dc24911e275", hex(md, length));
  ASSERT_NE(nullptr, cipher.hmac(cipher.evp_sha256(), key.data(), 3, bytes(fox), fox.size(), md, &length));
  EXPECT_EQ("f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8", hex(md, length));
}

TEST(OpenSSLBinding, CiphersThroughTheSlots) {
  ZuCipherCallMapper cipher;
  ASSERT_EQ(0, cipher.load(nullptr));

  // AES-128-CBC, first block of the standard's example.
  const std::string key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string iv = unhex("000102030405060708090a0b0c0d0e0f");
  const std::string plain = unhex("6bc1bee22e409f96e93d7e117393172a");
  evp_cipher_ctx_st* context = cipher.evp_cipher_ctx_new();
  ASSERT_NE(nullptr, context);
  unsigned char out[32];
  int length = 0;
  ASSERT_EQ(1, cipher.evp_encryptinit_ex(context, cipher.evp_aes_128_cbc(), nullptr, bytes(key), bytes(iv)));
  // With padding off, one 16-byte block in gives exactly 16 bytes out of update, and no padding
  // block is added.
  ASSERT_EQ(1, cipher.evp_cipher_ctx_set_padding(context, 0));
  ASSERT_EQ(1, cipher.evp_encryptupdate(context, out, &length, bytes(plain), 16));
  ASSERT_EQ(16, length);
  EXPECT_EQ("7649abac8119b246cee98e9b12e9197d", hex(out, 16));

  // And back through the direction-neutral calls.
  unsigned char back[32];
  // Reset clears the encrypt state so the same context can be set up again for the reverse
  // direction.
  ASSERT_EQ(1, cipher.evp_cipher_ctx_reset(context));
  ASSERT_EQ(1,
            cipher.evp_cipherinit_ex(context, cipher.evp_aes_128_cbc(), nullptr, bytes(key), bytes(iv), 0));
  ASSERT_EQ(1, cipher.evp_cipher_ctx_set_padding(context, 0));
  ASSERT_EQ(1, cipher.evp_cipherupdate(context, back, &length, out, 16));
  int tail = 0;
  // With padding off, final adds whatever update held back, and length plus tail must give the 16
  // plaintext bytes.
  ASSERT_EQ(1, cipher.evp_cipherfinal_ex(context, back + length, &tail));
  EXPECT_EQ(plain, std::string(reinterpret_cast<char*>(back), length + tail));
  cipher.evp_cipher_ctx_free(context);

  // RC4 through the low-level calls, which need no provider.
  unsigned char rc4Key[1032];
  const std::string text = "Plaintext";
  // The key length 3 matches "Key". The key schedule is written into the caller's raw buffer.
  cipher.rc4_set_key(reinterpret_cast<rc4_key_st*>(rc4Key), 3, bytes(std::string("Key")));
  // Writes text.size() bytes, 9 here, into out, which holds 32.
  cipher.rc4(reinterpret_cast<rc4_key_st*>(rc4Key), text.size(), bytes(text), out);
  EXPECT_EQ("bbf316e8d940af0ad3", hex(out, text.size()));

  unsigned char random[16] = {};
  // RAND_bytes returns 1 on success.
  EXPECT_EQ(1, cipher.RAND_bytes(random, sizeof random));
}

TEST(OpenSSLBinding, TlsContextThroughTheSlots) {
  ZuSSLCallMapper ssl;
  ASSERT_EQ(0, ssl.load(nullptr));
  ssl.ssl_load_error_strings();
  // The SSL 2, SSL 3 and SSL 2/3 methods are all the flexible client method.
  const ssl_method_st* method = ssl.sslv23_client_method();
  ASSERT_NE(nullptr, method);
  // All three method slots must give back the same pointer.
  EXPECT_EQ(method, ssl.sslv2_client_method());
  EXPECT_EQ(method, ssl.sslv3_client_method());
  ssl_ctx_st* context = ssl.ssl_ctx_new(method);
  ASSERT_NE(nullptr, context);
  constexpr uint64_t kNoCompression = 0x00020000;
  // set_options returns the resulting option mask, so a nonzero AND shows the bit is now set.
  EXPECT_NE(0u, ssl.ssl_ctx_set_options(context, kNoCompression) & kNoCompression);
  constexpr long kAutoRetry = 4;
  EXPECT_NE(0, ssl.ssl_ctx_set_mode(context, kAutoRetry) & kAutoRetry);
  // The call returns 1 when the "HIGH" string selects at least one cipher.
  EXPECT_EQ(1, ssl.ssl_ctx_set_cipher_list(context, "HIGH"));
  EXPECT_NE(nullptr, ssl.ssl_ctx_get_cert_store(context));

  ssl_st* connection = ssl.ssl_new(context);
  ASSERT_NE(nullptr, connection);
  EXPECT_EQ(1, ssl.ssl_set_tlsext_host_name(connection, "db.example.com"));
  EXPECT_EQ(1, ssl.ssl_set_min_proto_version(connection, 0x0303));
  // Stores the connection pointer itself at ex-data index 0, and the next line reads the same
  // pointer back.
  EXPECT_EQ(1, ssl.ssl_set_ex_data(connection, 0, connection));
  EXPECT_EQ(connection, ssl.ssl_get_ex_data(connection, 0));
  // No handshake has run, so there is no peer certificate.
  EXPECT_EQ(nullptr, ssl.ssl_get_peer_certificate(connection));
  // The connection is freed before the context it was made from.
  ssl.ssl_free(connection);
  ssl.ssl_ctx_free(context);
}

// MD4, RC4 and two-key triple-DES are served without the legacy provider:
// the bindings load no provider into the host's default context.
TEST(OpenSSLBinding, LoadsNoProviderIntoTheDefaultContext) {
  // Runs the body through zutest::inChild, and the returned status must be 0. Every CHILD_CHECK
  // inside guards one step.
  int status = zutest::inChild([] {
    void* crypto = dlopen("libcrypto.so.3", RTLD_NOW);
    CHILD_CHECK(crypto != nullptr);
    // This is looked up straight from libcrypto rather than through a binding. A null library
    // context means the default one.
    auto available = reinterpret_cast<int (*)(void*, const char*)>(dlsym(crypto, "OSSL_PROVIDER_available"));
    CHILD_CHECK(available != nullptr);
    // The state before the bindings load, so the check at the end compares against it and does not
    // assume "legacy" was absent.
    const int legacyBefore = available(nullptr, "legacy");

    ZuSSLCallMapper ssl;
    ZuCryptoCallMapper seeded;
    ZuCipherCallMapper cipher;
    CHILD_CHECK(ssl.load(nullptr) == 0);
    CHILD_CHECK(seeded.load(nullptr) == 0);
    CHILD_CHECK(cipher.load(nullptr) == 0);
    CHILD_CHECK(seeded.openssl_add_all_algorithms_conf() == 1);
    unsigned char md[16];
    // MD4 is one of the algorithms the comment above names as served without the legacy provider.
    cipher.md4(bytes(std::string("abc")), 3, md);
    evp_cipher_ctx_st* context = cipher.evp_cipher_ctx_new();
    // 24 bytes of key and an 8-byte IV are enough for both triple-DES variants below.
    const std::string key(24, 'k');
    const std::string iv(8, 'i');
    CHILD_CHECK(
        cipher.evp_encryptinit_ex(context, cipher.evp_des_ede_cbc(), nullptr, bytes(key), bytes(iv)) == 1);
    CHILD_CHECK(
        cipher.evp_encryptinit_ex(context, cipher.evp_des_ede3_cbc(), nullptr, bytes(key), bytes(iv)) == 1);
    cipher.evp_cipher_ctx_free(context);

    // Hashing with MD4 and setting up both ciphers must leave the legacy provider's availability
    // exactly as it was.
    CHILD_CHECK(available(nullptr, "legacy") == legacyBefore);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(GSSBinding, SystemLibraryBindsAndCallsThrough) {
  zutest::ErrorListScope scope;
  // An error already on the list before initialize, which must survive it.
  addError(ZU_ERR_FILE_NOT_FOUND) << "earlier";
  ZuGSSCallMapper gss;
  ASSERT_EQ(0, gss.initialize(nullptr));
  // The development name may be missing; its failure is not left behind,
  // and what was on the list stays.
  EXPECT_EQ(1u, scope.list().getCount());
  EXPECT_EQ(ZU_ERR_FILE_NOT_FOUND, scope.lastNumber());
  for (uint32_t slot = 0; slot < ZuGSSCallMapper::SLOT_COUNT; ++slot) {
    // Every slot, with no exceptions, must resolve into libgssapi_krb5.
    EXPECT_NE(std::string::npos, libraryOf(gss.getCallMapper()->entry(slot)).find("libgssapi_krb5")) << slot;
  }

  std::string service = "zu@localhost";
  ZuGssBuffer name = {service.size(), service.data()};
  ZuGssName imported = nullptr;
  uint32_t minor = 0;
  // A major status of 0 means success.
  EXPECT_EQ(0u, gss.gss_import_name(&minor, &name, nullptr, &imported));
  ASSERT_NE(nullptr, imported);
  EXPECT_EQ(0u, gss.gss_release_name(&minor, &imported));
  // Releasing the name also clears the caller's handle.
  EXPECT_EQ(nullptr, imported);
  ZuGssBuffer empty = {0, nullptr};
  // An empty buffer with a null value must also release with status 0.
  EXPECT_EQ(0u, gss.gss_release_buffer(&minor, &empty));
}

TEST(GSSBinding, ExplicitNameHasNoFallback) {
  zutest::ErrorListScope scope;
  ZuGSSCallMapper gss;
  // Here initialize returns 1, and nothing is tried beyond the given name, so the binding stays
  // unbound.
  EXPECT_EQ(1, gss.initialize("libgssapi_nothing.so"));
  EXPECT_FALSE(gss.isBound());
  EXPECT_EQ(ZU_ERR_LIBRARY_NOT_OPENED, scope.lastNumber());
}

// Every GSSAPI call waits for GSSLock: a call started while the lock is held
// elsewhere returns only after it is released.
TEST(ConcurrentGSSBinding, CallsWaitForTheGssLock) {
  ZuGSSCallMapper gss;
  ASSERT_EQ(0, gss.initialize(nullptr));
  std::atomic<bool> started{false};
  std::atomic<bool> returned{false};
  // major starts at 1, so reading 0 at the end proves the call both ran and succeeded.
  uint32_t major = 1;
  std::thread caller;
  {
    // The lock is held only until the end of this block.
    ZuCriticalSectionHold hold(GSSLock);
    caller = std::thread([&] {
      started = true;
      uint32_t minor = 0;
      ZuGssBuffer empty = {0, nullptr};
      major = gss.gss_release_buffer(&minor, &empty);
      returned = true;
    });
    while (!started) std::this_thread::yield();
    // Gives a call that did not wait for the lock time to return, which would make the next check
    // fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load());
  }
  // The block has ended and the lock is released, so the waiting call can finish.
  caller.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(0u, major);
}

}  // namespace
