// MD5 and CRC-32 of the library's own: the published suites, and OpenSSL
// and zlib over random data.
#include <gtest/gtest.h>
#include <zlib.h>

// OpenSSL's MD5 block function, deprecated for applications, is the
// reference for messages of odd bit lengths.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <cstring>
#include <random>
#include <string>

#include "security/crc32_tables.h"
#include "security/openssl_peer.h"
#include "zu/security/crc32.h"
#include "zu/security/md5.h"

namespace {

using zutest::Bytes;
using zutest::toHex;

// Message byte n is byte n % 4 (from the least significant) of word n / 4.
std::vector<uint32_t> toWords(const unsigned char* data, size_t n) {
  std::vector<uint32_t> words((n + 3) / 4 + 1);
  for (size_t i = 0; i < n; ++i) words[i / 4] |= uint32_t{data[i]} << (8 * (i % 4));
  return words;
}

std::string digestHex(const uint32_t result[4]) {
  unsigned char bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(result[i / 4] >> (8 * (i % 4)));
  return toHex(bytes, 16);
}

std::string md5Bits(const unsigned char* data, uint32_t bits) {
  std::vector<uint32_t> words = toWords(data, (bits + 7) / 8);
  uint32_t result[4];
  zuMD5(words.data(), bits, result);
  return digestHex(result);
}

std::string md5(const std::string& text) {
  return md5Bits(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size() * 8));
}

TEST(Md5, Rfc1321TestSuite) {
  const struct {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.digest, md5(c.text)) << '"' << c.text << '"';
}

// Every length around the block and padding boundaries, and some long ones.
TEST(Md5, MatchesOpenSslOnRandomData) {
  zutest::OpenSslPeer peer;
  ASSERT_TRUE(peer.ready());
  std::mt19937 random(1321);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (size_t n : {511u, 512u, 513u, 4096u, 100003u}) lengths.push_back(n);
  for (size_t n : lengths) {
    Bytes data = zutest::randomBytes(random, n);
    ASSERT_EQ(toHex(peer.md5(data)), md5Bits(data.data(), static_cast<uint32_t>(n * 8))) << n;
  }
}

// A message whose length is not whole bytes: the last byte's leading bits
// count and the 1 bit follows them. The expected state pads the message by
// hand and runs the blocks through OpenSSL's MD5 block function; bits the
// caller left behind the message do not matter.
TEST(Md5, PartialFinalByteKeepsItsLeadingBits) {
  std::mt19937 random(7);
  for (uint32_t bits : {1u, 5u, 7u, 9u, 441u, 447u, 449u, 511u, 1001u}) {
    Bytes data = zutest::randomBytes(random, (bits + 7) / 8);
    const uint32_t used = bits % 8;
    const size_t last = bits / 8;
    Bytes padded(data.begin(), data.begin() + last);
    const unsigned lead = used == 0 ? 0 : data[last] & (0xFF00u >> used);
    padded.push_back(static_cast<unsigned char>(lead | (0x80u >> used)));
    while (padded.size() % 64 != 56) padded.push_back(0);
    for (int i = 0; i < 8; ++i) padded.push_back(static_cast<unsigned char>(uint64_t{bits} >> (8 * i)));
    MD5_CTX state;
    MD5_Init(&state);
    for (size_t i = 0; i < padded.size(); i += 64) MD5_Transform(&state, padded.data() + i);
    const uint32_t expected[4] = {state.A, state.B, state.C, state.D};

    const std::string digest = md5Bits(data.data(), bits);
    EXPECT_EQ(digestHex(expected), digest) << bits;
    Bytes noisy = data;
    if (used != 0) noisy[last] ^= static_cast<unsigned char>(0xFFu >> used);
    EXPECT_EQ(digest, md5Bits(noisy.data(), bits)) << bits;
  }
}

// ---- CRC-32 ----

uint32_t checksum(const unsigned char* data, uint32_t n) { return updateCRC32(0xFFFFFFFFu, data, n) ^ 0xFFFFFFFFu; }

TEST(Crc32, CheckValueAndRegisterWithoutInversion) {
  const auto* digits = reinterpret_cast<const unsigned char*>("123456789");
  EXPECT_EQ(0xCBF43926u, checksum(digits, 9));
  // No inversion inside: a zero register stays zero over zero bytes, and
  // nothing changes over no bytes.
  const unsigned char zeros[16] = {};
  EXPECT_EQ(0u, updateCRC32(0, zeros, sizeof zeros));
  EXPECT_EQ(0x12345678u, updateCRC32(0x12345678u, digits, 0));
}

// Random data at every alignment and at lengths around the 16-byte table
// steps and the 64-byte and 16-byte folding steps, in one call and split
// into pieces, against zlib.
TEST(Crc32, MatchesZlibOnRandomDataInPieces) {
  std::mt19937 random(802);
  Bytes data = zutest::randomBytes(random, 70000);
  for (uint32_t offset = 0; offset < 8; ++offset) {
    for (uint32_t n : {0u, 1u, 7u, 15u, 16u, 17u, 63u, 64u, 65u, 79u, 80u, 127u, 128u, 129u, 143u, 191u, 1000u, 65536u}) {
      const unsigned char* p = data.data() + offset;
      const uint32_t expected = static_cast<uint32_t>(crc32(0L, p, n));
      ASSERT_EQ(expected, checksum(p, n)) << offset << " " << n;
      // The tables alone, which serve processors that cannot fold.
      ASSERT_EQ(expected, zuCRC32ByTables(0xFFFFFFFFu, p, n) ^ 0xFFFFFFFFu) << offset << " " << n;
      const uint32_t cut = n / 3;
      uint32_t crc = updateCRC32(0xFFFFFFFFu, p, cut);
      crc = updateCRC32(crc, p + cut, n - cut);
      ASSERT_EQ(expected, crc ^ 0xFFFFFFFFu) << offset << " " << n;
    }
  }
}

}  // namespace
