// The chaining driver of ZuCrypto: which chain each block meets, where the
// register ends, whole last blocks, and stream ciphers.
#include "zu/security/crypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "security/openssl_peer.h"
#include "zu/security/des.h"

namespace {

using zutest::Bytes;

// A 4-byte block cipher that is easy to follow: encryption adds the chain
// byte-wise, decryption subtracts it, so each output shows the chain it
// met. Every call is recorded.
class AddingCipher : public ZuCrypto {
 public:
  AddingCipher() : ZuCrypto(iv_, chain_, 4) {}
  void SetKey(const unsigned char*, CipherDir) override {}
  void SetIV(const unsigned char* iv) override {
    std::memcpy(iv_, iv, 4);
    std::memcpy(chain_, iv, 4);
  }
  void ProcessBlock(unsigned char* block, const unsigned char* chain, CipherDir direction) override {
    chains.push_back(Bytes(chain, chain + 4));
    directions.push_back(direction);
    for (int i = 0; i < 4; ++i) {
      block[i] = static_cast<unsigned char>(direction == ZU_ENCRYPT ? block[i] + chain[i] : block[i] - chain[i]);
    }
  }
  Bytes chainRegister() const { return Bytes(chain_, chain_ + 4); }

  std::vector<Bytes> chains;
  std::vector<CipherDir> directions;

 private:
  unsigned char iv_[4] = {};
  unsigned char chain_[4] = {};
};

const unsigned char kIv[4] = {1, 2, 3, 4};
const unsigned char kIv8[8] = {8, 7, 6, 5, 4, 3, 2, 1};

Bytes seq(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<unsigned char>(v));
  return out;
}

// Out of place, the first block meets the register, each later block the
// previous output, and the register ends at the last output block, so the
// next call goes on from there.
TEST(ZuCryptoDriver, OutOfPlaceEncryptionChainsThroughTheRegister) {
  AddingCipher cipher;
  cipher.SetIV(kIv);
  Bytes in = seq({10, 10, 10, 10, 20, 20, 20, 20});
  Bytes out(8);
  cipher.EncryptData(in.data(), out.data(), 8);
  EXPECT_EQ(seq({11, 12, 13, 14, 31, 32, 33, 34}), out);
  EXPECT_EQ(seq({31, 32, 33, 34}), cipher.chainRegister());
  EXPECT_EQ(seq({1, 2, 3, 4}), cipher.chains[0]);
  cipher.EncryptData(in.data(), out.data(), 4);
  EXPECT_EQ(seq({41, 42, 43, 44}), Bytes(out.begin(), out.begin() + 4));
  EXPECT_EQ(std::vector<CipherDir>(3, ZU_ENCRYPT), cipher.directions);
}

// In place, each call starts from a copy of the IV and leaves the register
// as it was, so the same data encrypts the same way twice.
TEST(ZuCryptoDriver, InPlaceEncryptionRestartsAtTheIv) {
  AddingCipher cipher;
  cipher.SetIV(kIv);
  const unsigned char advanced[4] = {9, 9, 9, 9};
  Bytes other = seq({0, 0, 0, 0});
  Bytes sink(4);
  cipher.EncryptData(other.data(), sink.data(), 4);
  cipher.EncryptData(advanced, sink.data(), 4);  // the register has moved off the IV
  const Bytes registerBefore = cipher.chainRegister();
  for (int round = 0; round < 2; ++round) {
    Bytes data = seq({10, 10, 10, 10, 20, 20, 20, 20});
    cipher.EncryptData(data.data(), data.data(), 8);
    EXPECT_EQ(seq({11, 12, 13, 14, 31, 32, 33, 34}), data);
    EXPECT_EQ(registerBefore, cipher.chainRegister());
  }
}

// Decryption meets the register, then each previous ciphertext block, and
// leaves the register at the last ciphertext block, in place or not.
TEST(ZuCryptoDriver, DecryptionChainsOnCiphertextAndAdvancesTheRegister) {
  for (bool inPlace : {false, true}) {
    AddingCipher cipher;
    cipher.SetIV(kIv);
    Bytes cipherText = seq({11, 12, 13, 14, 31, 32, 33, 34});
    Bytes out(8);
    unsigned char* target = inPlace ? cipherText.data() : out.data();
    cipher.DecryptData(cipherText.data(), target, 8);
    EXPECT_EQ(seq({10, 10, 10, 10, 20, 20, 20, 20}), Bytes(target, target + 8)) << inPlace;
    EXPECT_EQ(seq({31, 32, 33, 34}), cipher.chainRegister()) << inPlace;
    EXPECT_EQ(seq({1, 2, 3, 4}), cipher.chains[0]) << inPlace;
    EXPECT_EQ(seq({11, 12, 13, 14}), cipher.chains[1]) << inPlace;
    EXPECT_EQ(std::vector<CipherDir>(2, ZU_DECRYPT), cipher.directions);
  }
}

// The length is rounded up to whole blocks: 5 bytes are two blocks, and the
// bytes past the length take part.
TEST(ZuCryptoDriver, LastBlockIsProcessedWhole) {
  AddingCipher cipher;
  cipher.SetIV(kIv);
  Bytes in = seq({10, 10, 10, 10, 20, 7, 7, 7});
  Bytes out(8, 0xEE);
  cipher.EncryptData(in.data(), out.data(), 5);
  EXPECT_EQ(seq({11, 12, 13, 14, 31, 19, 20, 21}), out);
  EXPECT_EQ(2u, cipher.chains.size());
  cipher.EncryptData(in.data(), out.data(), 0);
  EXPECT_EQ(2u, cipher.chains.size());
}

// ProcessString encrypts from the IV without touching the register, and
// takes the bytes of the last block past the length as zeros.
TEST(ZuCryptoDriver, ProcessStringStartsAtTheIvAndPadsWithZeros) {
  AddingCipher cipher;
  cipher.SetIV(kIv);
  Bytes sink(4);
  const unsigned char block[4] = {5, 5, 5, 5};
  cipher.EncryptData(block, sink.data(), 4);
  const Bytes registerBefore = cipher.chainRegister();
  const unsigned char text[] = "\x0a\x0a\x0a\x0a\x14";  // 5 bytes, then the NUL and nothing
  Bytes out(8, 0xEE);
  cipher.ProcessString(text, out.data());
  EXPECT_EQ(seq({11, 12, 13, 14, 31, 12, 13, 14}), out);
  EXPECT_EQ(registerBefore, cipher.chainRegister());
  Bytes counted(8, 0xEE);
  cipher.ProcessString(text, 5, counted.data());
  EXPECT_EQ(out, counted);
}

// A stream cipher (block size 0) runs every whole-message call through
// ProcessData with the exact length.
class CountingStream : public ZuCrypto {
 public:
  CountingStream() : ZuCrypto(nullptr, nullptr, 0) {}
  void SetKey(const unsigned char*, CipherDir) override {}
  void SetIV(const unsigned char*) override {}
  void ProcessData(uint32_t length, const unsigned char* input, unsigned char* output) override {
    lengths.push_back(length);
    for (uint32_t i = 0; i < length; ++i) output[i] = static_cast<unsigned char>(input[i] ^ 0x5A);
  }
  std::vector<uint32_t> lengths;
};

TEST(ZuCryptoDriver, StreamCiphersGoThroughProcessData) {
  CountingStream stream;
  const unsigned char in[5] = {1, 2, 3, 4, 5};
  unsigned char out[5] = {};
  stream.EncryptData(in, out, 5);
  EXPECT_EQ(0x5B, out[0]);
  stream.DecryptData(in, out, 3);
  stream.DecryptMoreData(in, out, 1);
  stream.ProcessString(in, 2, out);
  EXPECT_EQ((std::vector<uint32_t>{5, 3, 1, 2}), stream.lengths);
  EXPECT_EQ(0, stream.getBlockSize());
}

// A block cipher that does not define ProcessBlock copies its data through.
class PassingCipher : public ZuCrypto {
 public:
  PassingCipher() : ZuCrypto(iv_, chain_, 8) {}
  void SetKey(const unsigned char*, CipherDir) override {}
  void SetIV(const unsigned char*) override {}

 private:
  unsigned char iv_[8] = {};
  unsigned char chain_[8] = {};
};

TEST(ZuCryptoDriver, BaseBlockOperationLeavesBlocksAsTheyAre) {
  PassingCipher cipher;
  const unsigned char in[16] = "fifteen bytes..";
  unsigned char out[16] = {};
  cipher.EncryptData(in, out, 16);
  EXPECT_EQ(0, std::memcmp(in, out, 16));
}

// The same driver rules with DES: in place twice gives the same result,
// out of place twice does not, and 9 bytes are two whole blocks.
TEST(ZuCryptoDriver, DesFollowsTheDriverRules) {
  DESwCBCEncryptor des;
  const unsigned char key[8] = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
  des.SetKey(key, ZU_ENCRYPT);
  des.SetIV(kIv8);
  Bytes plain(16, 'p');
  Bytes first = plain;
  Bytes second = plain;
  des.EncryptData(first.data(), first.data(), 16);
  des.EncryptData(second.data(), second.data(), 16);
  EXPECT_EQ(first, second);
  Bytes a(16);
  Bytes b(16);
  des.EncryptData(plain.data(), a.data(), 16);
  des.EncryptData(plain.data(), b.data(), 16);
  EXPECT_NE(a, b);
  EXPECT_EQ(first, a);  // the register started at the IV

  Bytes nine(16, 'x');
  std::memcpy(nine.data(), "123456789", 9);
  Bytes viaNine(16);
  Bytes viaSixteen(16);
  des.SetIV(kIv8);
  des.EncryptData(nine.data(), viaNine.data(), 9);
  des.SetIV(kIv8);
  des.EncryptData(nine.data(), viaSixteen.data(), 16);
  EXPECT_EQ(viaSixteen, viaNine);
}

TEST(XorBuf, XorsIntoTheTarget) {
  unsigned char target[5] = {0x00, 0xFF, 0x0F, 0xAA, 0x77};
  const unsigned char source[5] = {0xFF, 0xFF, 0xF0, 0x55, 0x00};
  xorbuf(target, source, 4);
  EXPECT_EQ(seq({0xFF, 0x00, 0xFF, 0xFF, 0x77}), Bytes(target, target + 5));
}

}  // namespace
