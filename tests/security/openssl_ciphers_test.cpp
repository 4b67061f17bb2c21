// AES, triple-DES and RC4 through the cipher binding: published known
// answers, OpenSSL called directly over random data, the whole-block rule,
// the separate contexts of the two directions, and the ways they fail.
#include "zu/security/openssl_ciphers.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rc4.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "security/openssl_peer.h"
#include "support/test_support.h"
#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "zu/core/error.h"

namespace {

using zutest::Bytes;
using zutest::fromHex;
using zutest::toHex;

const std::string kFixtures = ZU_FIXTURE_DIR;

static_assert(sizeof(RC4_KEY) == 1032, "RC4Encryptor's state area is OpenSSL's RC4_KEY");

struct BlockCase {
  const char* name;  // OpenSSL's, for the peer
  int32_t strength;
  bool aes;
  size_t keyLength;
  size_t blockSize;
};

// Strength 100 is "any other" for AES: AES-192.
constexpr BlockCase kBlockCases[] = {
    {"AES-128-CBC", 128, true, 16, 16}, {"AES-192-CBC", 192, true, 24, 16},
    {"AES-192-CBC", 100, true, 24, 16}, {"AES-256-CBC", 256, true, 32, 16},
    {"DES-EDE-CBC", 112, false, 16, 8}, {"DES-EDE3-CBC", 168, false, 24, 8},
};

std::unique_ptr<ZuEvpBlockCipher> makeCipher(const BlockCase& c) {
  std::unique_ptr<ZuEvpBlockCipher> cipher;
  if (c.aes) {
    cipher = std::make_unique<AESwCBCEncryptor>();
  } else {
    cipher = std::make_unique<DES3Encryptor>();
  }
  EXPECT_EQ(0, cipher->setCipherStrength(c.strength));
  return cipher;
}

// A cipher of case c keyed and initialised; the error list stays empty.
std::unique_ptr<ZuEvpBlockCipher> keyedCipher(const BlockCase& c, const Bytes& key, const Bytes& iv) {
  auto cipher = makeCipher(c);
  EXPECT_EQ(0, cipher->initialize());
  EXPECT_STREQ(c.name, cipher->getCipherName());
  EXPECT_EQ(c.keyLength, cipher->getKeyLength());
  EXPECT_EQ(c.blockSize, cipher->getBlockSize());
  cipher->SetKey(key.data(), ZU_ENCRYPT);
  cipher->SetIV(iv.data());
  return cipher;
}

Bytes slice(const Bytes& data, size_t from, size_t count) {
  return Bytes(data.begin() + static_cast<long>(from), data.begin() + static_cast<long>(from + count));
}

std::string lastErrorText() {
  std::string out;
  for (const char16_t* text = ZuErrorKeeper::getLastError()->getErrorTextW(); text != nullptr && *text != 0;
       ++text) {
    out += static_cast<char>(*text < 0x80 ? *text : '?');
  }
  return out;
}

// FIPS-197 appendix C: one block, which with a zero IV is the cipher itself.
TEST(AESwCBCEncryptor, PublishedKnownAnswers) {
  struct KnownAnswer {
    int32_t strength;
    const char* key;
    const char* cipher;
  };
  const KnownAnswer answers[] = {
      {128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {192, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  const Bytes plain = fromHex("00112233445566778899aabbccddeeff");
  const Bytes zeroIv(16, 0);
  for (const KnownAnswer& a : answers) {
    zutest::ErrorListScope scope;
    AESwCBCEncryptor aes;
    ASSERT_EQ(0, aes.setCipherStrength(a.strength));
    ASSERT_EQ(0, aes.initialize());
    Bytes key = fromHex(a.key);
    aes.SetKey(key.data(), ZU_ENCRYPT);
    aes.SetIV(zeroIv.data());
    Bytes out(16);
    aes.EncryptData(plain.data(), out.data(), 16);
    EXPECT_EQ(a.cipher, toHex(out)) << a.strength;
    Bytes back(16);
    aes.DecryptData(out.data(), back.data(), 16);
    EXPECT_EQ(toHex(plain), toHex(back)) << a.strength;
    EXPECT_EQ(0u, scope.list().getCount());
  }
}

// The chain runs on in each direction's context whatever the calls' sizes,
// in place or not: the calls together are one CBC message.
TEST(EvpBlockCiphers, SeveralCallsMatchOpenSSLOverTheWholeMessage) {
  zutest::OpenSslPeer peer;
  ASSERT_TRUE(peer.ready());
  std::mt19937 random(9301);
  struct Call {
    size_t blocks;
    bool inPlace;
  };
  const std::vector<Call> encryptCalls = {{2, false}, {1, true}, {4, false}, {1, false}};
  const std::vector<Call> decryptCalls = {{3, true}, {1, false}, {4, false}};
  for (const BlockCase& c : kBlockCases) {
    for (int round = 0; round < 3; ++round) {
      zutest::ErrorListScope scope;
      const Bytes key = zutest::randomBytes(random, c.keyLength);
      const Bytes iv = zutest::randomBytes(random, c.blockSize);
      const Bytes plain = zutest::randomBytes(random, 8 * c.blockSize);
      const Bytes expected = peer.cipher(c.name, key, iv, plain, true);
      ASSERT_EQ(plain.size(), expected.size()) << c.name;
      auto cipher = keyedCipher(c, key, iv);

      Bytes sealed(plain.size());
      size_t at = 0;
      for (const Call& call : encryptCalls) {
        const size_t n = call.blocks * c.blockSize;
        if (call.inPlace) {
          std::copy_n(plain.begin() + static_cast<long>(at), n, sealed.begin() + static_cast<long>(at));
          cipher->EncryptData(sealed.data() + at, sealed.data() + at, static_cast<uint32_t>(n));
        } else {
          cipher->EncryptData(plain.data() + at, sealed.data() + at, static_cast<uint32_t>(n));
        }
        at += n;
      }
      EXPECT_EQ(toHex(expected), toHex(sealed)) << c.name << " strength " << c.strength;

      Bytes opened(plain.size());
      at = 0;
      for (const Call& call : decryptCalls) {
        const size_t n = call.blocks * c.blockSize;
        if (call.inPlace) {
          std::copy_n(sealed.begin() + static_cast<long>(at), n, opened.begin() + static_cast<long>(at));
          cipher->DecryptData(opened.data() + at, opened.data() + at, static_cast<uint32_t>(n));
        } else {
          cipher->DecryptMoreData(sealed.data() + at, opened.data() + at, static_cast<uint32_t>(n));
        }
        at += n;
      }
      EXPECT_EQ(toHex(plain), toHex(opened)) << c.name << " strength " << c.strength;
      EXPECT_EQ(0u, scope.list().getCount());
    }
  }
}

// A short message is processed as whole blocks: EncryptData reads and
// writes them whole, ProcessString takes the bytes past the end as zeros;
// nothing beyond the last block is touched.
TEST(EvpBlockCiphers, ShortInputIsProcessedAsWholeBlocks) {
  zutest::OpenSslPeer peer;
  ASSERT_TRUE(peer.ready());
  std::mt19937 random(77);
  struct Case {
    const BlockCase& cipher;
    uint32_t length;
    size_t processed;
  };
  const Case cases[] = {
      {kBlockCases[3], 9, 16}, {kBlockCases[3], 17, 32}, {kBlockCases[3], 1, 16},
      {kBlockCases[5], 9, 16}, {kBlockCases[4], 1, 8},   {kBlockCases[5], 24, 24},
  };
  constexpr unsigned char kSentinel = 0xEE;
  for (const Case& c : cases) {
    const Bytes key = zutest::randomBytes(random, c.cipher.keyLength);
    const Bytes iv = zutest::randomBytes(random, c.cipher.blockSize);
    const Bytes input = zutest::randomBytes(random, c.processed);

    auto whole = keyedCipher(c.cipher, key, iv);
    Bytes out(c.processed + 8, kSentinel);
    whole->EncryptData(input.data(), out.data(), c.length);
    EXPECT_EQ(toHex(peer.cipher(c.cipher.name, key, iv, input, true)), toHex(slice(out, 0, c.processed)))
        << c.cipher.name << " " << c.length;
    EXPECT_EQ(Bytes(8, kSentinel), slice(out, c.processed, 8)) << c.cipher.name << " " << c.length;

    Bytes zeroFilled = slice(input, 0, c.length);
    zeroFilled.resize(c.processed, 0);
    auto fromString = keyedCipher(c.cipher, key, iv);
    Bytes text(c.processed + 8, kSentinel);
    fromString->ProcessString(input.data(), c.length, text.data());
    EXPECT_EQ(toHex(peer.cipher(c.cipher.name, key, iv, zeroFilled, true)),
              toHex(slice(text, 0, c.processed)))
        << c.cipher.name << " " << c.length;
    EXPECT_EQ(Bytes(8, kSentinel), slice(text, c.processed, 8)) << c.cipher.name << " " << c.length;
  }
}

// With padding on, OpenSSL would keep the last block of a decryption back;
// decryption runs without it, so every block comes out, and encryption of
// whole blocks is the same either way.
TEST(EvpBlockCiphers, PaddingSettingLosesNoBlock) {
  zutest::OpenSslPeer peer;
  ASSERT_TRUE(peer.ready());
  std::mt19937 random(4242);
  for (const BlockCase& c : kBlockCases) {
    for (int32_t padding : {0, 1}) {
      zutest::ErrorListScope scope;
      const Bytes key = zutest::randomBytes(random, c.keyLength);
      const Bytes iv = zutest::randomBytes(random, c.blockSize);
      const Bytes plain = zutest::randomBytes(random, 3 * c.blockSize);
      const auto n = static_cast<uint32_t>(plain.size());

      auto encryptor = keyedCipher(c, key, iv);
      EXPECT_EQ(0, encryptor->getPadding());
      encryptor->setPadding(padding);
      Bytes sealed(n);
      encryptor->EncryptData(plain.data(), sealed.data(), n);
      EXPECT_EQ(toHex(peer.cipher(c.name, key, iv, plain, true)), toHex(sealed)) << c.name << " " << padding;

      auto decryptor = keyedCipher(c, key, iv);
      decryptor->setPadding(padding);
      Bytes opened(n);
      decryptor->DecryptData(sealed.data(), opened.data(), n);
      EXPECT_EQ(toHex(plain), toHex(opened)) << c.name << " " << padding;
      EXPECT_EQ(0u, scope.list().getCount());
    }
  }
}

// One object encrypts and decrypts: the directions keep their own
// contexts, a decryption leaves the encryption chain where it was, and a
// new key restarts both at the IV.
TEST(EvpBlockCiphers, DirectionsKeepSeparateContexts) {
  zutest::OpenSslPeer peer;
  ASSERT_TRUE(peer.ready());
  std::mt19937 random(17);
  for (const BlockCase& c : kBlockCases) {
    zutest::ErrorListScope scope;
    const Bytes keyA = zutest::randomBytes(random, c.keyLength);
    const Bytes keyB = zutest::randomBytes(random, c.keyLength);
    const Bytes iv = zutest::randomBytes(random, c.blockSize);
    const Bytes first = zutest::randomBytes(random, 2 * c.blockSize);
    const Bytes second = zutest::randomBytes(random, 2 * c.blockSize);
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    const auto n = static_cast<uint32_t>(first.size());
    const Bytes sealedA = peer.cipher(c.name, keyA, iv, both, true);

    auto cipher = keyedCipher(c, keyA, iv);
    Bytes out(n);
    cipher->EncryptData(first.data(), out.data(), n);
    EXPECT_EQ(toHex(slice(sealedA, 0, n)), toHex(out)) << c.name;

    Bytes opened(n);
    cipher->DecryptData(out.data(), opened.data(), n);
    EXPECT_EQ(toHex(first), toHex(opened)) << c.name;

    cipher->EncryptData(second.data(), out.data(), n);
    EXPECT_EQ(toHex(slice(sealedA, n, n)), toHex(out)) << c.name;

    cipher->SetKey(keyB.data(), ZU_DECRYPT);
    EXPECT_NE(0, cipher->isChanged());
    cipher->EncryptData(first.data(), out.data(), n);
    EXPECT_EQ(toHex(peer.cipher(c.name, keyB, iv, first, true)), toHex(out)) << c.name;
    const Bytes sealedB = peer.cipher(c.name, keyB, iv, second, true);
    cipher->DecryptData(sealedB.data(), opened.data(), n);
    EXPECT_EQ(toHex(second), toHex(opened)) << c.name;
    EXPECT_EQ(0, cipher->isChanged());
    EXPECT_EQ(0u, scope.list().getCount());
  }
}

// RFC 6229: the key stream (the encryption of zeros) at offsets 0, 16, 240
// and 256, reached in one call or in pieces of uneven size.
TEST(RC4Encryptor, PublishedKeyStreams) {
  struct KnownAnswer {
    const char* key;
    int32_t strength;
    size_t offset;
    const char* stream;
  };
  const KnownAnswer answers[] = {
      {"0102030405", 40, 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 40, 16, "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405", 40, 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {"0102030405", 40, 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {"0102030405060708090a0b0c0d0e0f10", 128, 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"0102030405060708090a0b0c0d0e0f10", 128, 16, "5248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const KnownAnswer& a : answers) {
    for (uint32_t piece : {272u, 16u, 7u, 1u}) {
      zutest::ErrorListScope scope;
      RC4Encryptor rc4;
      ASSERT_EQ(0, rc4.setCipherStrength(a.strength));
      ASSERT_EQ(0, rc4.initialize());
      EXPECT_EQ(0, rc4.getBlockSize());
      const Bytes key = fromHex(a.key);
      rc4.SetKey(key.data(), ZU_ENCRYPT);
      Bytes stream(272, 0);
      for (uint32_t at = 0; at < stream.size(); at += piece) {
        const uint32_t n = std::min<uint32_t>(piece, static_cast<uint32_t>(stream.size()) - at);
        rc4.EncryptData(stream.data() + at, stream.data() + at, n);
      }
      EXPECT_EQ(a.stream, toHex(slice(stream, a.offset, 16)))
          << a.key << " at " << a.offset << " by " << piece;
      EXPECT_EQ(0u, scope.list().getCount());
    }
  }
}

// Against OpenSSL's RC4 over random data; a new key restarts the stream,
// so decryption with the same object gives the text back.
TEST(RC4Encryptor, MatchesOpenSSLAndRestartsOnANewKey) {
  zutest::OpenSslPeer peer;
  ASSERT_TRUE(peer.ready());
  std::mt19937 random(5);
  for (int32_t strength : {40, 128, 2048}) {
    RC4Encryptor rc4;
    ASSERT_EQ(0, rc4.setCipherStrength(strength));
    ASSERT_EQ(0, rc4.initialize());
    const Bytes key = zutest::randomBytes(random, rc4.getKeyLength());
    const Bytes plain = zutest::randomBytes(random, 1000);
    const Bytes expected = peer.rc4(key, plain);
    ASSERT_EQ(plain.size(), expected.size());
    rc4.SetKey(key.data(), ZU_ENCRYPT);
    Bytes sealed(plain.size());
    rc4.EncryptData(plain.data(), sealed.data(), 333);
    rc4.EncryptData(plain.data() + 333, sealed.data() + 333, 667);
    EXPECT_EQ(toHex(expected), toHex(sealed)) << strength;

    rc4.SetKey(key.data(), ZU_DECRYPT);
    Bytes opened(plain.size());
    rc4.DecryptData(sealed.data(), opened.data(), 1000);
    EXPECT_EQ(toHex(plain), toHex(opened)) << strength;
  }
}

TEST(OpenSSLCiphers, StrengthsOutsideTheCipherAreRefused) {
  RC4Encryptor rc4;
  for (int32_t bits : {0, 7, 2049, -8}) {
    EXPECT_EQ(1, rc4.setCipherStrength(bits)) << bits;
    EXPECT_EQ(128, rc4.getCipherStrength());
  }
  EXPECT_EQ(0, rc4.setCipherStrength(2048));
  EXPECT_EQ(256u, rc4.getKeyLength());
  AESwCBCEncryptor aes;
  EXPECT_EQ(256, aes.getCipherStrength());
  EXPECT_EQ(1, aes.setCipherStrength(0));
  DES3Encryptor des3;
  EXPECT_EQ(168, des3.getCipherStrength());
  EXPECT_EQ(1, des3.setCipherStrength(-1));
}

// Each class in turn, made fresh.
std::vector<std::unique_ptr<ZuOpenSSLCipher>> everyCipher() {
  std::vector<std::unique_ptr<ZuOpenSSLCipher>> all;
  all.push_back(std::make_unique<AESwCBCEncryptor>());
  all.push_back(std::make_unique<DES3Encryptor>());
  all.push_back(std::make_unique<RC4Encryptor>());
  return all;
}

// Runs input through cipher and expects zeros back with one error.
void expectZerosAndError(ZuOpenSSLCipher& cipher, uint16_t number, zutest::ErrorListScope& scope) {
  Bytes input(32, 0xA5);
  Bytes out(32, 0x11);
  const uint32_t before = scope.list().getCount();
  cipher.EncryptData(input.data(), out.data(), 32);
  EXPECT_EQ(Bytes(32, 0), out);
  EXPECT_EQ(before + 1, scope.list().getCount());
  EXPECT_EQ(number, scope.lastNumber());
}

// A library that lacks an entry of the list, or does not open, fails
// initialize with the binding's error; the cipher then writes zeros and
// says so, never passing its input through.
TEST(OpenSSLCiphers, LibraryThatCannotBindFailsInitialize) {
  struct Case {
    std::string library;
    uint16_t error;
  };
  const Case cases[] = {
      {kFixtures + "/libfakecipher_nosha1.so", ZU_ERR_ENTRY_POINT_MISSING},
      {kFixtures + "/no-such-library.so", ZU_ERR_LIBRARY_NOT_OPENED},
  };
  for (const Case& c : cases) {
    for (auto& cipher : everyCipher()) {
      zutest::ErrorListScope scope;
      ASSERT_EQ(0, cipher->setCryptoLibName(c.library.c_str()));
      EXPECT_STREQ(c.library.c_str(), cipher->getCryptoLibName());
      EXPECT_EQ(1, cipher->initialize()) << c.library;
      EXPECT_EQ(c.error, scope.lastNumber()) << c.library;
      EXPECT_EQ(nullptr, cipher->getCipherMapper());
      Bytes key(32, 1);
      cipher->SetKey(key.data(), ZU_ENCRYPT);
      expectZerosAndError(*cipher, ZU_ERR_CIPHER_NOT_READY, scope);
    }
  }
}

TEST(OpenSSLCiphers, LibraryNameSetting) {
  AESwCBCEncryptor aes;
  EXPECT_EQ(nullptr, aes.getCryptoLibName());
  const std::string longest(1024, 'x');
  EXPECT_EQ(0, aes.setCryptoLibName(longest.c_str()));
  EXPECT_EQ(1, aes.setCryptoLibName((longest + "x").c_str()));
  EXPECT_EQ(longest, aes.getCryptoLibName());
  EXPECT_EQ(0, aes.setCryptoLibName(""));
  EXPECT_EQ(nullptr, aes.getCryptoLibName());
}

// Used before initialize: zeros and one error, however many blocks; after
// initialize the same object works.
TEST(OpenSSLCiphers, UseBeforeInitializeWritesZeros) {
  for (auto& cipher : everyCipher()) {
    zutest::ErrorListScope scope;
    Bytes key(32, 7);
    Bytes iv(16, 3);
    cipher->SetKey(key.data(), ZU_ENCRYPT);
    cipher->SetIV(iv.data());
    expectZerosAndError(*cipher, ZU_ERR_CIPHER_NOT_READY, scope);
    ASSERT_EQ(0, cipher->initialize());
    ASSERT_NE(nullptr, cipher->getCipherMapper());
    Bytes input(32, 0xA5);
    Bytes out(32, 0);
    cipher->EncryptData(input.data(), out.data(), 32);
    EXPECT_NE(Bytes(32, 0), out);
    EXPECT_NE(input, out);
    EXPECT_EQ(1u, scope.list().getCount());
  }
}

// The stand-in library's switches, reached through the handle the binding
// opened.
struct StandIn {
  StandIn() : handle(dlopen((kFixtures + "/libcipherstandin.so").c_str(), RTLD_NOW)) {
    if (handle == nullptr) return;
    initResult = static_cast<int*>(dlsym(handle, "standin_init_result"));
    updateResult = static_cast<int*>(dlsym(handle, "standin_update_result"));
    updateWritten = static_cast<int*>(dlsym(handle, "standin_update_written"));
    errorCode = static_cast<unsigned long*>(dlsym(handle, "standin_error_code"));
    reset();
  }
  ~StandIn() {
    if (handle != nullptr) {
      reset();
      dlclose(handle);
    }
  }
  bool ready() const { return initResult && updateResult && updateWritten && errorCode; }
  void reset() {
    if (!ready()) return;
    *initResult = 1;
    *updateResult = 1;
    *updateWritten = -1;
    *errorCode = 0;
  }
  void* handle;
  int* initResult = nullptr;
  int* updateResult = nullptr;
  int* updateWritten = nullptr;
  unsigned long* errorCode = nullptr;
};

// A failing EVP call zeroes the block instead of passing it on, is
// reported once with the call that failed, and the context stays failed
// until the next change of IV or key.
TEST(EvpBlockCiphers, FailedCallsWriteZerosAndAreReported) {
  StandIn standIn;
  ASSERT_TRUE(standIn.ready());
  struct Case {
    CipherDir direction;
    int initResult;
    int updateResult;
    int updateWritten;
    const char* call;
  };
  const Case cases[] = {
      {ZU_ENCRYPT, 0, 1, -1, "EVP_EncryptInit_ex"}, {ZU_DECRYPT, 0, 1, -1, "EVP_DecryptInit_ex"},
      {ZU_ENCRYPT, 1, 0, -1, "EVP_EncryptUpdate"},  {ZU_DECRYPT, 1, 0, -1, "EVP_DecryptUpdate"},
      {ZU_ENCRYPT, 1, 1, 8, "EVP_EncryptUpdate"},   {ZU_DECRYPT, 1, 1, 0, "EVP_DecryptUpdate"},
      {ZU_ENCRYPT, 1, -1, -1, "EVP_EncryptUpdate"},
  };
  for (const Case& c : cases) {
    zutest::ErrorListScope scope;
    standIn.reset();
    AESwCBCEncryptor aes;
    ASSERT_EQ(0, aes.setCryptoLibName((kFixtures + "/libcipherstandin.so").c_str()));
    ASSERT_EQ(0, aes.initialize());
    Bytes key(32, 9);
    Bytes iv(16, 0);
    aes.SetKey(key.data(), ZU_ENCRYPT);
    aes.SetIV(iv.data());
    *standIn.initResult = c.initResult;
    *standIn.updateResult = c.updateResult;
    *standIn.updateWritten = c.updateWritten;
    *standIn.errorCode = 0x1234;

    Bytes input(48, 0x0F);
    Bytes out(48, 0x77);
    if (c.direction == ZU_ENCRYPT) {
      aes.EncryptData(input.data(), out.data(), 48);
    } else {
      aes.DecryptData(input.data(), out.data(), 48);
    }
    EXPECT_EQ(Bytes(48, 0), out) << c.call;
    ASSERT_EQ(1u, scope.list().getCount()) << c.call;
    EXPECT_EQ(ZU_ERR_CIPHER_FAILED, scope.lastNumber()) << c.call;
    EXPECT_EQ(0u, *standIn.errorCode) << "OpenSSL's queue is left empty";

    // Still failed although OpenSSL would work again ...
    standIn.reset();
    if (c.direction == ZU_ENCRYPT) {
      aes.EncryptData(input.data(), out.data(), 16);
    } else {
      aes.DecryptData(input.data(), out.data(), 16);
    }
    EXPECT_EQ(Bytes(16, 0), slice(out, 0, 16)) << c.call;
    EXPECT_EQ(1u, scope.list().getCount()) << c.call;
    // ... until the IV is set again; the stand-in inverts.
    aes.SetIV(iv.data());
    if (c.direction == ZU_ENCRYPT) {
      aes.EncryptData(input.data(), out.data(), 16);
    } else {
      aes.DecryptData(input.data(), out.data(), 16);
    }
    EXPECT_EQ(Bytes(16, 0xF0), slice(out, 0, 16)) << c.call;
    EXPECT_EQ(1u, scope.list().getCount()) << c.call;
  }
}

// The message names the cipher, the call and OpenSSL's code (the English
// catalog of the build tree, in a child: the catalog is process-wide).
TEST(EvpBlockCiphers, FailureMessageNamesTheCallAndOpenSSLsCode) {
  int status = zutest::inChild([] {
    unsetenv("LANG");
    unsetenv("LC_MESSAGES");
    CHILD_CHECK(bosSetInstallDir(ZU_TEST_BINARY_DIR "/..") == 0);
    CHILD_CHECK(bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr) == 0);
    StandIn standIn;
    CHILD_CHECK(standIn.ready());
    zutest::ErrorListScope scope;
    DES3Encryptor des3;
    CHILD_CHECK(des3.setCryptoLibName((kFixtures + "/libcipherstandin.so").c_str()) == 0);
    CHILD_CHECK(des3.initialize() == 0);
    *standIn.updateResult = 0;
    *standIn.errorCode = 4660;
    Bytes block(8, 1);
    des3.DecryptData(block.data(), block.data(), 8);
    CHILD_CHECK_STR(
        "The cipher DES-EDE3-CBC failed in EVP_DecryptUpdate (OpenSSL error code 4660); its output was set "
        "to "
        "zeros.",
        lastErrorText());
    return 0;
  });
  EXPECT_EQ(0, status);
}

// A cipher the default library context cannot fetch fails initialize with
// its name; a strength changed to such a cipher afterwards fails its first
// block. In a child: the default properties are process-wide.
TEST(EvpBlockCiphers, CipherTheDefaultContextCannotFetchFailsInitialize) {
  int status = zutest::inChild([] {
    unsetenv("LANG");
    unsetenv("LC_MESSAGES");
    CHILD_CHECK(bosSetInstallDir(ZU_TEST_BINARY_DIR "/..") == 0);
    CHILD_CHECK(bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr) == 0);
    for (const BlockCase& c : kBlockCases) {
      zutest::ErrorListScope scope;
      auto cipher = makeCipher(c);
      CHILD_CHECK(EVP_set_default_properties(nullptr, "provider=nonesuch") == 1);
      CHILD_CHECK(cipher->initialize() == 1);
      CHILD_CHECK(scope.lastNumber() == ZU_ERR_CIPHER_UNAVAILABLE);
      const std::string unavailable = std::string("OpenSSL cannot provide the cipher ") + c.name + " (";
      CHILD_CHECK_STR(unavailable, lastErrorText().substr(0, unavailable.size()));

      CHILD_CHECK(EVP_set_default_properties(nullptr, "") == 1);
      CHILD_CHECK(cipher->initialize() == 0);
      Bytes key(32, 5);
      Bytes iv(16, 6);
      cipher->SetKey(key.data(), ZU_ENCRYPT);
      cipher->SetIV(iv.data());
      CHILD_CHECK(EVP_set_default_properties(nullptr, "provider=nonesuch") == 1);
      Bytes input(16, 0x3C);
      Bytes out(16, 0x3C);
      cipher->EncryptData(input.data(), out.data(), 16);
      CHILD_CHECK(out == Bytes(16, 0));
      CHILD_CHECK(scope.lastNumber() == ZU_ERR_CIPHER_FAILED);
      const std::string failed = std::string("The cipher ") + c.name + " failed in EVP_EncryptInit_ex (";
      CHILD_CHECK_STR(failed, lastErrorText().substr(0, failed.size()));
      CHILD_CHECK(EVP_set_default_properties(nullptr, "") == 1);
    }
    return 0;
  });
  EXPECT_EQ(0, status);
}

// None of the three loads a provider into the host's default context; RC4
// runs on OpenSSL's own calls without the legacy provider.
TEST(OpenSSLCiphers, LoadNoProviderIntoTheDefaultContext) {
  int status = zutest::inChild([] {
    CHILD_CHECK(OSSL_PROVIDER_available(nullptr, "legacy") == 0);
    Bytes key(32, 1);
    Bytes iv(16, 2);
    Bytes data(64, 3);
    Bytes out(64);
    for (auto& cipher : everyCipher()) {
      CHILD_CHECK(cipher->initialize() == 0);
      cipher->SetKey(key.data(), ZU_ENCRYPT);
      cipher->SetIV(iv.data());
      cipher->EncryptData(data.data(), out.data(), 64);
      cipher->SetKey(key.data(), ZU_DECRYPT);  // RC4's stream starts again
      cipher->DecryptData(out.data(), out.data(), 64);
      CHILD_CHECK(out == data);
    }
    CHILD_CHECK(OSSL_PROVIDER_available(nullptr, "legacy") == 0);
    return 0;
  });
  EXPECT_EQ(0, status);
}

}  // namespace
