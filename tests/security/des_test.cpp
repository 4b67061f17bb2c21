// The library's DES and its triple-DES and single-DES twins: published
// known answers, and OpenSSL over random keys and data.
#include "zu/security/des.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "security/openssl_peer.h"

namespace {

using zutest::Bytes;
using zutest::fromHex;
using zutest::toHex;

std::string desBlock(const std::string& keyHex, const std::string& blockHex, CipherDir direction) {
  DESwCBCEncryptor des;
  Bytes key = fromHex(keyHex);
  Bytes block = fromHex(blockHex);
  des.SetKey(key.data(), direction);
  des.cipherBlock(block.data());
  return toHex(block);
}

struct KnownAnswer {
  const char* key;
  const char* plain;
  const char* cipher;
};

// The textbook example, then the variable-plaintext set (weak key: all
// round keys zero) and the substitution-table set (every S-box under real
// key schedules) of NIST SP 800-17.
constexpr KnownAnswer kKnownAnswers[] = {
    {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
    {"0101010101010101", "4000000000000000", "dd7f121ca5015619"},
    {"0101010101010101", "2000000000000000", "2e8653104f3834ea"},
    {"0101010101010101", "1000000000000000", "4bd388ff6cd81d4f"},
    {"0101010101010101", "0800000000000000", "20b9e767b2fb1456"},
    {"0101010101010101", "0400000000000000", "55579380d77138ef"},
    {"0101010101010101", "0200000000000000", "6cc5defaaf04512f"},
    {"0101010101010101", "0100000000000000", "0d9f279ba5d87260"},
    {"0101010101010101", "0080000000000000", "d9031b0271bd5a0a"},
    {"0101010101010101", "0040000000000000", "424250b37c3dd951"},
    {"0101010101010101", "0020000000000000", "b8061b7ecd9a21e5"},
    {"0101010101010101", "0010000000000000", "f15d0f286b65bd28"},
    {"0101010101010101", "0008000000000000", "add0cc8d6e5deba1"},
    {"0101010101010101", "0004000000000000", "e6d5f82752ad63d1"},
    {"0101010101010101", "0002000000000000", "ecbfe3bd3f591a5e"},
    {"0101010101010101", "0001000000000000", "f356834379d165cd"},
    {"0101010101010101", "0000800000000000", "2b9f982f20037fa9"},
    {"0101010101010101", "0000400000000000", "889de068a16f0be6"},
    {"0101010101010101", "0000200000000000", "e19e275d846a1298"},
    {"0101010101010101", "0000100000000000", "329a8ed523d71aec"},
    {"0101010101010101", "0000080000000000", "e7fce22557d23c97"},
    {"0101010101010101", "0000040000000000", "12a9f5817ff2d65d"},
    {"0101010101010101", "0000020000000000", "a484c3ad38dc9c19"},
    {"0101010101010101", "0000010000000000", "fbe00a8a1ef8ad72"},
    {"0101010101010101", "0000008000000000", "750d079407521363"},
    {"0101010101010101", "0000004000000000", "64feed9c724c2faf"},
    {"0101010101010101", "0000002000000000", "f02b263b328e2b60"},
    {"0101010101010101", "0000001000000000", "9d64555a9a10b852"},
    {"0101010101010101", "0000000800000000", "d106ff0bed5255d7"},
    {"0101010101010101", "0000000400000000", "e1652c6b138c64a5"},
    {"0101010101010101", "0000000200000000", "e428581186ec8f46"},
    {"0101010101010101", "0000000100000000", "aeb5f5ede22d1a36"},
    {"0101010101010101", "0000000080000000", "e943d7568aec0c5c"},
    {"0101010101010101", "0000000040000000", "df98c8276f54b04b"},
    {"0101010101010101", "0000000020000000", "b160e4680f6c696f"},
    {"0101010101010101", "0000000010000000", "fa0752b07d9c4ab8"},
    {"0101010101010101", "0000000008000000", "ca3a2b036dbc8502"},
    {"0101010101010101", "0000000004000000", "5e0905517bb59bcf"},
    {"0101010101010101", "0000000002000000", "814eeb3b91d90726"},
    {"0101010101010101", "0000000001000000", "4d49db1532919c9f"},
    {"0101010101010101", "0000000000800000", "25eb5fc3f8cf0621"},
    {"0101010101010101", "0000000000400000", "ab6a20c0620d1c6f"},
    {"0101010101010101", "0000000000200000", "79e90dbc98f92cca"},
    {"0101010101010101", "0000000000100000", "866ecedd8072bb0e"},
    {"0101010101010101", "0000000000080000", "8b54536f2f3e64a8"},
    {"0101010101010101", "0000000000040000", "ea51d3975595b86b"},
    {"0101010101010101", "0000000000020000", "caffc6ac4542de31"},
    {"0101010101010101", "0000000000010000", "8dd45a2ddf90796c"},
    {"0101010101010101", "0000000000008000", "1029d55e880ec2d0"},
    {"0101010101010101", "0000000000004000", "5d86cb23639dbea9"},
    {"0101010101010101", "0000000000002000", "1d1ca853ae7c0c5f"},
    {"0101010101010101", "0000000000001000", "ce332329248f3228"},
    {"0101010101010101", "0000000000000800", "8405d1abe24fb942"},
    {"0101010101010101", "0000000000000400", "e643d78090ca4207"},
    {"0101010101010101", "0000000000000200", "48221b9937748a23"},
    {"0101010101010101", "0000000000000100", "dd7c0bbd61fafd54"},
    {"0101010101010101", "0000000000000080", "2fbc291a570db5c4"},
    {"0101010101010101", "0000000000000040", "e07c30d7e4e26e12"},
    {"0101010101010101", "0000000000000020", "0953e2258e8e90a1"},
    {"0101010101010101", "0000000000000010", "5b711bc4ceebf2ee"},
    {"0101010101010101", "0000000000000008", "cc083f1e6d9e85f6"},
    {"0101010101010101", "0000000000000004", "d2fd8867d50d2dfe"},
    {"0101010101010101", "0000000000000002", "06e7ea22ce92708f"},
    {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
    {"7ca110454a1a6e57", "01a1d6d039776742", "690f5b0d9a26939b"},
    {"0131d9619dc1376e", "5cd54ca83def57da", "7a389d10354bd271"},
    {"07a1133e4a0b2686", "0248d43806f67172", "868ebb51cab4599a"},
    {"3849674c2602319e", "51454b582ddf440a", "7178876e01f19b2a"},
    {"04b915ba43feb5b6", "42fd443059577fa2", "af37fb421f8c4095"},
    {"0113b970fd34f2ce", "059b5e0851cf143a", "86a560f10ec6d85b"},
    {"0170f175468fb5e6", "0756d8e0774761d2", "0cd3da020021dc09"},
    {"43297fad38e373fe", "762514b829bf486a", "ea676b2cb7db2b7a"},
    {"07a7137045da2a16", "3bdd119049372802", "dfd64a815caf1a0f"},
    {"04689104c2fd3b2f", "26955f6835af609a", "5c513c9c4886c088"},
    {"37d06bb516cb7546", "164d5e404f275232", "0a2aeeae3ff4ab77"},
    {"1f08260d1ac2465e", "6b056e18759f5cca", "ef1bf03e5dfa575a"},
    {"584023641aba6176", "004bd6ef09176062", "88bf0db6d70dee56"},
    {"025816164629b007", "480d39006ee762f2", "a1f9915541020b56"},
    {"49793ebc79b3258f", "437540c8698f3cfa", "6fbf1cafcffd0556"},
    {"4fb05e1515ab73a7", "072d43a077075292", "2f22e49bab7ca1ac"},
    {"49e95d6d4ca229bf", "02fe55778117f12a", "5a6b612cc26cce4a"},
    {"018310dc409b26d6", "1d9d5c5018f728c2", "5f4c038ed12b2e41"},
    {"1c587f1c13924fef", "305532286d6f295a", "63fac0d034d9f793"},
};

TEST(Des, PublishedKnownAnswersBothWays) {
  for (const KnownAnswer& c : kKnownAnswers) {
    EXPECT_EQ(c.cipher, desBlock(c.key, c.plain, ZU_ENCRYPT)) << c.key << " " << c.plain;
    EXPECT_EQ(c.plain, desBlock(c.key, c.cipher, ZU_DECRYPT)) << c.key << " " << c.cipher;
  }
}

// The parity bits (the low bit of each key byte) take no part.
TEST(Des, ParityBitsAreIgnored) {
  EXPECT_EQ("85e813540f0ab405", desBlock("123556789abcdef0", "0123456789abcdef", ZU_ENCRYPT));
}

// With a zero IV, one block through the CBC driver is plain DES.
TEST(Des, ZeroIvOneBlockIsPlainDes) {
  DESwCBCEncryptor des;
  Bytes key = fromHex("133457799bbcdff1");
  const unsigned char zero[8] = {};
  des.SetKey(key.data(), ZU_ENCRYPT);
  des.SetIV(zero);
  Bytes in = fromHex("0123456789abcdef");
  Bytes out(8);
  des.EncryptData(in.data(), out.data(), 8);
  EXPECT_EQ("85e813540f0ab405", toHex(out));
}

class DesAgainstOpenSsl : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(peer.ready()) << "OpenSSL's legacy provider did not load"; }
  zutest::OpenSslPeer peer;
  std::mt19937 random{20261216};
};

// CBC over several blocks, split over calls so that the chain carries on
// through the register; decryption likewise, in place and not.
TEST_F(DesAgainstOpenSsl, CbcEncryptionAndDecryptionOverSeveralCalls) {
  for (size_t blocks : {1u, 2u, 7u, 64u}) {
    Bytes key = zutest::randomBytes(random, 8);
    Bytes iv = zutest::randomBytes(random, 8);
    Bytes plain = zutest::randomBytes(random, blocks * 8);
    Bytes expected = peer.cipher("DES-CBC", key, iv, plain, true);
    ASSERT_EQ(expected.size(), plain.size());

    DESwCBCEncryptor encryptor;
    encryptor.SetKey(key.data(), ZU_ENCRYPT);
    encryptor.SetIV(iv.data());
    Bytes cipher(plain.size());
    const uint32_t first = static_cast<uint32_t>(blocks / 2 * 8);
    encryptor.EncryptData(plain.data(), cipher.data(), first);
    encryptor.EncryptData(plain.data() + first, cipher.data() + first, static_cast<uint32_t>(plain.size()) - first);
    EXPECT_EQ(toHex(expected), toHex(cipher)) << blocks;

    DESwCBCEncryptor decryptor;
    decryptor.SetKey(key.data(), ZU_DECRYPT);
    decryptor.SetIV(iv.data());
    Bytes back(plain.size());
    decryptor.DecryptData(cipher.data(), back.data(), first);
    decryptor.DecryptMoreData(cipher.data() + first, back.data() + first, static_cast<uint32_t>(plain.size()) - first);
    EXPECT_EQ(toHex(plain), toHex(back)) << blocks;

    decryptor.SetIV(iv.data());
    Bytes inPlace = cipher;
    decryptor.DecryptData(inPlace.data(), inPlace.data(), first);
    decryptor.DecryptData(inPlace.data() + first, inPlace.data() + first, static_cast<uint32_t>(plain.size()) - first);
    EXPECT_EQ(toHex(plain), toHex(inPlace)) << blocks;
  }
}

// In-place encryption restarts at the IV each call, so one call over the
// whole message is CBC from the IV.
TEST_F(DesAgainstOpenSsl, InPlaceEncryptionIsCbcFromTheIv) {
  Bytes key = zutest::randomBytes(random, 8);
  Bytes iv = zutest::randomBytes(random, 8);
  Bytes plain = zutest::randomBytes(random, 40);
  DESwCBCEncryptor des;
  des.SetKey(key.data(), ZU_ENCRYPT);
  des.SetIV(iv.data());
  Bytes data = plain;
  des.EncryptData(data.data(), data.data(), 40);
  EXPECT_EQ(toHex(peer.cipher("DES-CBC", key, iv, plain, true)), toHex(data));
}

// ---- triple DES with the protocol's own chaining ----

struct TripleCase {
  int32_t strength;
  size_t keyBytes;
  const char* cbc;  // OpenSSL's CBC cipher of the same key length
  const char* ecb;
};

constexpr TripleCase kTripleCases[] = {
    {168, 24, "DES-EDE3-CBC", "DES-EDE3-ECB"},
    {112, 16, "DES-EDE-CBC", "DES-EDE-ECB"},
};

// The message goes through in two calls to check that the object's own
// register carries the chain. The driver leaves the register at the last
// output block after encryption and at the last input block after
// decryption, so a cipher that chains on its input runs through
// DecryptData and one that chains on its output through EncryptData.
template <typename Cipher>
Bytes runTwoCalls(Cipher& cipher, const Bytes& input, bool encrypt) {
  Bytes out(input.size());
  const uint32_t first = 16;
  const uint32_t rest = static_cast<uint32_t>(input.size()) - first;
  if (encrypt) {
    cipher.EncryptData(input.data(), out.data(), first);
    cipher.EncryptData(input.data() + first, out.data() + first, rest);
  } else {
    cipher.DecryptData(input.data(), out.data(), first);
    cipher.DecryptData(input.data() + first, out.data() + first, rest);
  }
  return out;
}

Bytes xorBytes(Bytes a, const unsigned char* b) {
  for (size_t i = 0; i < a.size(); ++i) a[i] ^= b[i];
  return a;
}

TEST_F(DesAgainstOpenSsl, TripleDesEncryptAfterSetKeyIsEdeCbcEncryption) {
  for (const TripleCase& c : kTripleCases) {
    Bytes key = zutest::randomBytes(random, c.keyBytes);
    Bytes iv = zutest::randomBytes(random, 8);
    Bytes plain = zutest::randomBytes(random, 48);
    DES3EncryptorOracleE e;
    e.setCipherStrength(c.strength);
    e.SetKey(key.data(), ZU_ENCRYPT);
    e.SetIV(iv.data());
    EXPECT_EQ(toHex(peer.cipher(c.cbc, key, iv, plain, true)), toHex(runTwoCalls(e, plain, true))) << c.cbc;
    // In place too: the chain is the object's own, not restarted at the IV.
    DES3EncryptorOracleE again;
    again.setCipherStrength(c.strength);
    again.SetKey(key.data(), ZU_ENCRYPT);
    again.SetIV(iv.data());
    Bytes data = plain;
    again.EncryptData(data.data(), data.data(), 16);
    again.EncryptData(data.data() + 16, data.data() + 16, 32);
    EXPECT_EQ(toHex(peer.cipher(c.cbc, key, iv, plain, true)), toHex(data)) << c.cbc;
  }
}

TEST_F(DesAgainstOpenSsl, TripleDesResetKeyAndIvIsEdeCbcDecryption) {
  for (const TripleCase& c : kTripleCases) {
    Bytes key = zutest::randomBytes(random, c.keyBytes);
    Bytes iv = zutest::randomBytes(random, 8);
    Bytes cipherText = zutest::randomBytes(random, 48);
    DES3EncryptorOracle d;
    d.setCipherStrength(c.strength);
    d.ResetKeyAndIV(key.data(), iv.data());
    EXPECT_EQ(0, d.isChanged());
    EXPECT_EQ(toHex(peer.cipher(c.cbc, key, iv, cipherText, false)), toHex(runTwoCalls(d, cipherText, false)))
        << c.cbc;
  }
}

// The other two combinations: the forward schedules with the input chained
// after the ciphers, and the reverse schedules with it chained before.
TEST_F(DesAgainstOpenSsl, TripleDesOtherScheduleAndChainingCombinations) {
  for (const TripleCase& c : kTripleCases) {
    Bytes key = zutest::randomBytes(random, c.keyBytes);
    Bytes iv = zutest::randomBytes(random, 8);
    Bytes input = zutest::randomBytes(random, 40);

    // out = EDE(in) XOR previous input, the first XOR the IV.
    Bytes forward(input.size());
    for (size_t i = 0; i < input.size(); i += 8) {
      Bytes block(input.begin() + i, input.begin() + i + 8);
      Bytes ede = peer.cipher(c.ecb, key, {}, block, true);
      ASSERT_EQ(8u, ede.size());
      Bytes out = xorBytes(ede, i == 0 ? iv.data() : input.data() + i - 8);
      std::copy(out.begin(), out.end(), forward.begin() + i);
    }
    DES3EncryptorOracle d;
    d.setCipherStrength(c.strength);
    d.SetKey(key.data(), ZU_DECRYPT);  // the direction does not matter
    d.SetIV(iv.data());
    EXPECT_EQ(toHex(forward), toHex(runTwoCalls(d, input, false))) << c.ecb;

    // out = EDE^-1(in XOR previous output), the first XOR the IV.
    Bytes reverse(input.size());
    Bytes chain = iv;
    for (size_t i = 0; i < input.size(); i += 8) {
      Bytes block = xorBytes(Bytes(input.begin() + i, input.begin() + i + 8), chain.data());
      chain = peer.cipher(c.ecb, key, {}, block, false);
      ASSERT_EQ(8u, chain.size());
      std::copy(chain.begin(), chain.end(), reverse.begin() + i);
    }
    DES3EncryptorOracleE e;
    e.setCipherStrength(c.strength);
    e.ResetKey(key.data());
    e.SetIV(iv.data());
    EXPECT_EQ(toHex(reverse), toHex(runTwoCalls(e, input, true))) << c.ecb;
  }
}

// A new key, or a new strength, is taken up at the next block: after
// ResetKeyAndIV prepared the reverse schedules, SetKey turns the object
// back to the forward ones.
TEST_F(DesAgainstOpenSsl, TripleDesKeyAndStrengthChangesTakeEffectAtTheNextBlock) {
  Bytes key = zutest::randomBytes(random, 24);
  Bytes iv = zutest::randomBytes(random, 8);
  Bytes plain = zutest::randomBytes(random, 16);
  DES3EncryptorOracleE e;
  e.ResetKey(key.data());
  e.SetKey(key.data(), ZU_ENCRYPT);
  EXPECT_EQ(1, e.isChanged());
  e.SetIV(iv.data());
  Bytes out(16);
  e.EncryptData(plain.data(), out.data(), 16);
  EXPECT_EQ(0, e.isChanged());
  EXPECT_EQ(toHex(peer.cipher("DES-EDE3-CBC", key, iv, plain, true)), toHex(out));

  // Strength 112 with the same 24 bytes: K3 is K1 again.
  e.setCipherStrength(112);
  EXPECT_EQ(1, e.isChanged());
  e.SetIV(iv.data());
  e.EncryptData(plain.data(), out.data(), 16);
  Bytes shortKey(key.begin(), key.begin() + 16);
  EXPECT_EQ(toHex(peer.cipher("DES-EDE-CBC", shortKey, iv, plain, true)), toHex(out));
}

// The single-DES twin: with a decryption key it is CBC decryption; with an
// encryption key, DES(input) XOR the previous input.
TEST_F(DesAgainstOpenSsl, SingleDesOracleChainsOnItsInput) {
  Bytes key = zutest::randomBytes(random, 8);
  Bytes iv = zutest::randomBytes(random, 8);
  Bytes input = zutest::randomBytes(random, 40);
  DESwCBCEncryptorOracle d;
  d.SetKey(key.data(), ZU_DECRYPT);
  d.SetIV(iv.data());
  EXPECT_EQ(toHex(peer.cipher("DES-CBC", key, iv, input, false)), toHex(runTwoCalls(d, input, false)));

  DESwCBCEncryptorOracle e;
  e.SetKey(key.data(), ZU_ENCRYPT);
  e.SetIV(iv.data());
  Bytes expected(input.size());
  for (size_t i = 0; i < input.size(); i += 8) {
    Bytes ecb = peer.cipher("DES-ECB", key, {}, Bytes(input.begin() + i, input.begin() + i + 8), true);
    ASSERT_EQ(8u, ecb.size());
    Bytes out = xorBytes(ecb, i == 0 ? iv.data() : input.data() + i - 8);
    std::copy(out.begin(), out.end(), expected.begin() + i);
  }
  EXPECT_EQ(toHex(expected), toHex(runTwoCalls(e, input, false)));
}

}  // namespace
