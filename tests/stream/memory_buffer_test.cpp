/*
 * Checks that ZuMemoryBuffer keeps a UTF-16 secret only as cipher text, padded with zeros to whole
 * 8-byte blocks, and gives it back as clear text in a second buffer through init with the key. The
 * expected cipher text is built on its own with DESwCBCEncryptor and compared byte for byte.
 * Misuse between the enciphered and clear modes, bad lengths and a missing cipher hook must each
 * be refused with a numbered error in the error list, and must leave the buffers as they were.
 */
#include "zu/stream/memory_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "stream/hooks.h"
#include "support/test_support.h"
#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/security/des.h"

namespace {

using zutest::ErrorListScope;

const unsigned char kKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
const unsigned char kOtherKey[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// What the buffer must store: the text and zero padding to whole blocks,
// DES-CBC enciphered with the key as key and IV.
std::vector<unsigned char> expectedCipherText(const std::u16string& text) {
  // The size is two bytes per UTF-16 unit, rounded up to whole 8-byte blocks: 5 units are 10
  // bytes, so 16 are stored; an empty text gives none.
  std::vector<unsigned char> clear((2 * text.size() + 7) / 8 * 8, 0);
  // For an empty text, clear.data() may be null, and memcpy must not get a null pointer even for
  // zero bytes.
  if (!text.empty()) std::memcpy(clear.data(), text.data(), 2 * text.size());
  std::vector<unsigned char> out(clear.size());
  DESwCBCEncryptor des;
  des.SetKey(kKey, ZU_ENCRYPT);
  des.SetIV(kKey);
  if (!clear.empty()) des.EncryptData(clear.data(), out.data(), static_cast<uint32_t>(clear.size()));
  return out;
}

std::u16string clearText(const ZuMemoryBuffer& buffer) {
  // getCount is in UTF-16 units, not bytes, so it sizes the u16string directly.
  return std::u16string(buffer.text(), buffer.getCount());
}

// The text a kept secret deciphers to with the key. Any key is taken, the
// wrong one only gives other text, so a refusal fails the test.
std::u16string decipher(const ZuMemoryBuffer& secret, const unsigned char* key) {
  ZuMemoryBuffer clear;
  int refused = clear.init(secret, key);
  EXPECT_EQ(refused, 0);
  // On a refusal the returned marker equals no tested text, so the caller's comparison fails too.
  return refused != 0 ? u"<failed>" : clearText(clear);
}

// Stored size, cipher text and round trip for lengths around the block.
TEST(ZuMemoryBuffer, StoresEncipheredWholeBlocksAndDeciphersBack) {
  // Lengths of 0, 1, 3, 4 and 5 units are 0, 2, 6, 8 and 10 bytes, so 0, 8, 8, 8 and 16 bytes are
  // stored; the character outside the basic plane counts as two units, a surrogate pair.
  const std::u16string texts[] = {u"", u"a", u"abc", u"abcd", u"abcde", u"p\u00e4ssw\u00f6rd\U0001F511",
                                  std::u16string(100, u'x')};
  for (const std::u16string& text : texts) {
    ZuMemoryBuffer secret;
    ASSERT_EQ(secret.set(text.c_str(), static_cast<int64_t>(text.size()), kKey), 0);
    EXPECT_EQ(secret.getMode(), ZuMemoryBuffer::ENCIPHERED);
    EXPECT_EQ(secret.getCount(), text.size());
    EXPECT_EQ(secret.getStoredSize(), (2 * text.size() + 7) / 8 * 8);
    std::vector<unsigned char> stored(secret.storedBytes(), secret.storedBytes() + secret.getStoredSize());
    EXPECT_EQ(stored, expectedCipherText(text));
    // Only texts of 4 or more units are searched for their first 8 bytes; a shorter text has fewer
    // bytes than that to read.
    if (text.size() >= 4) {
      // Never the clear text in memory while kept.
      std::string bytes(reinterpret_cast<const char*>(stored.data()), stored.size());
      EXPECT_EQ(bytes.find(std::string(reinterpret_cast<const char*>(text.data()), 8)), std::string::npos);
    }

    ZuMemoryBuffer clear;
    ASSERT_EQ(clear.init(secret, kKey), 0);
    EXPECT_EQ(clear.getMode(), ZuMemoryBuffer::CLEAR);
    EXPECT_EQ(clearText(clear), text);
    // The clear copy has a terminating zero unit just past its count.
    EXPECT_EQ(clear.text()[text.size()], 0);
  }
}

TEST(ZuMemoryBuffer, FiveUnitsStoreSixteenBytes) {
  ZuMemoryBuffer secret;
  ASSERT_EQ(secret.set(u"hello", 5, kKey), 0);
  // 5 units are 10 bytes, rounded up to two 8-byte blocks.
  EXPECT_EQ(secret.getStoredSize(), 16u);
  ZuMemoryBuffer clear;
  ASSERT_EQ(clear.init(secret, kKey), 0);
  EXPECT_EQ(clearText(clear), u"hello");
  EXPECT_EQ(clear.text()[5], 0);
}

TEST(ZuMemoryBuffer, LengthForms) {
  struct Case {
    const char16_t* text;
    int64_t count;
    std::u16string expected;
  } cases[] = {
      {u"secret", ZuMemoryBuffer::ZU_MEMBUF_NTS, u"secret"},
      {u"secret", 3, u"sec"},
      {nullptr, 12, u""},
      {u"", ZuMemoryBuffer::ZU_MEMBUF_NTS, u""},
  };
  // The cases cover ZU_MEMBUF_NTS measuring up to the terminator, a count shorter than the text, a
  // null pointer with a nonzero count that stores empty text, and an empty terminated text.
  for (const Case& c : cases) {
    ZuMemoryBuffer secret;
    ASSERT_EQ(secret.set(c.text, c.count, kKey), 0);
    EXPECT_EQ(decipher(secret, kKey), c.expected);
  }
}

TEST(ZuMemoryBuffer, AWrongKeyDoesNotGiveTheText) {
  ZuMemoryBuffer secret;
  ASSERT_EQ(secret.set(u"tiger123", ZuMemoryBuffer::ZU_MEMBUF_NTS, kKey), 0);
  EXPECT_NE(decipher(secret, kOtherKey), u"tiger123");
  // The right key still gives the text after a wrong-key attempt, so deciphering leaves the stored
  // bytes as they were.
  EXPECT_EQ(decipher(secret, kKey), u"tiger123");
}

TEST(ZuMemoryBuffer, CopyKeepsTheCipherTextAndOutlivesTheSource) {
  ZuMemoryBuffer copy;
  {
    ZuMemoryBuffer secret;
    ASSERT_EQ(secret.set(u"copy me", ZuMemoryBuffer::ZU_MEMBUF_NTS, kKey), 0);
    // copy first holds a longer value, so init must replace its stored bytes rather than add to
    // them.
    ASSERT_EQ(copy.set(u"old value that is replaced", ZuMemoryBuffer::ZU_MEMBUF_NTS, kKey), 0);
    // init without a key copies the cipher text as it stands, without deciphering it.
    ASSERT_EQ(copy.init(secret), 0);
    EXPECT_EQ(copy.getStoredSize(), secret.getStoredSize());
    EXPECT_EQ(std::memcmp(copy.storedBytes(), secret.storedBytes(), secret.getStoredSize()), 0);
  }
  // secret has been destroyed by now, so copy must hold bytes of its own.
  EXPECT_EQ(decipher(copy, kKey), u"copy me");
}

TEST(ZuMemoryBuffer, MisuseIsRefusedWithItsCase) {
  ErrorListScope errors;
  ZuMemoryBuffer secret;
  ASSERT_EQ(secret.set(u"x", 1, kKey), 0);
  ZuMemoryBuffer clear;
  ASSERT_EQ(clear.init(secret, kKey), 0);

  // Each misuse must return 1 and leave ZU_ERR_MEMBUF_MISUSE as the last error with state HY000;
  // why, the case number, only labels failures.
  auto expectMisuse = [&](int result, int32_t why) {
    EXPECT_EQ(result, 1) << why;
    ASSERT_EQ(errors.lastNumber(), ZU_ERR_MEMBUF_MISUSE) << why;
    char16_t state[6];
    errors.list().getLastError()->getEffectiveState(state);
    EXPECT_EQ(std::u16string(state), u"HY000");
  };
  // set on a clear buffer is refused as not enciphered.
  expectMisuse(clear.set(u"y", 1, kKey), ZU_MEMBUF_NOT_ENCIPHERED);
  ZuMemoryBuffer other;
  // Copying from a clear source, deciphering a clear source, and copying into a clear target are
  // all refused in the same way.
  expectMisuse(other.init(clear), ZU_MEMBUF_NOT_ENCIPHERED);
  expectMisuse(other.init(clear, kKey), ZU_MEMBUF_NOT_ENCIPHERED);
  expectMisuse(clear.init(secret), ZU_MEMBUF_NOT_ENCIPHERED);
  // A count of -1 is refused as a bad length.
  expectMisuse(other.set(u"y", -1, kKey), ZU_MEMBUF_BAD_LENGTH);
  // The clear buffer is still what it was.
  EXPECT_EQ(clearText(clear), u"x");
}

// The catalog text tells which misuse it was.
TEST(ZuMemoryBuffer, MisuseTextNamesTheCase) {
  // The install dir and catalog are set up inside zutest::inChild, so their loading stays out of
  // this process; a status of 0 means every CHILD_CHECK held.
  int status = zutest::inChild([] {
    CHILD_CHECK(bosSetInstallDir(ZU_TEST_BINARY_DIR "/..") == 0);
    bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr);
    ErrorListScope errors;
    ZuMemoryBuffer buffer;
    // A count of -2 is the bad-length misuse, whose catalog text carries "(case 3)".
    CHILD_CHECK(buffer.set(u"x", -2, kKey) == 1);
    std::u16string message = errors.list().getLastError()->getErrorTextW();
    CHILD_CHECK(message.find(u"(case 3)") != std::u16string::npos);
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(ZuMemoryBuffer, LenGivesAClearBufferToFill) {
  ZuMemoryBuffer buffer;
  // len gives a clear buffer with room for the count, which the caller fills directly through
  // text().
  ASSERT_EQ(buffer.len(3), 0);
  EXPECT_EQ(buffer.getMode(), ZuMemoryBuffer::CLEAR);
  EXPECT_EQ(buffer.getCount(), 3u);
  std::memcpy(buffer.text(), u"abc", 6);
  EXPECT_EQ(clearText(buffer), u"abc");
  // len(0) still leaves the buffer holding data; only setEmpty clears hasData.
  ASSERT_EQ(buffer.len(0), 0);
  EXPECT_TRUE(buffer.hasData());
  buffer.setEmpty();
  EXPECT_FALSE(buffer.hasData());
  EXPECT_EQ(buffer.getCount(), 0u);
}

// Without a cipher the secret is refused, never kept in the clear.
TEST(ZuMemoryBuffer, WithoutACipherNothingIsStored) {
  ErrorListScope errors;
  // The hook is global, so clearing it affects every later test until it is set again below.
  zuSetSecretCipherHook(nullptr);
  ZuMemoryBuffer secret;
  int result = secret.set(u"in the clear?", ZuMemoryBuffer::ZU_MEMBUF_NTS, kKey);
  // Put the library's cipher back for the other tests before asserting.
  zuSetSecretCipherHook([](const unsigned char* key, const unsigned char* from, unsigned char* to,
                           uint32_t size, bool decipher) {
    DESwCBCEncryptor des;
    des.SetKey(key, decipher ? ZU_DECRYPT : ZU_ENCRYPT);
    des.SetIV(key);
    if (decipher)
      des.DecryptData(from, to, size);
    else
      des.EncryptData(from, to, size);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_MEMBUF_NO_CIPHER);
  // The refused secret keeps nothing, neither in the clear nor as cipher text.
  EXPECT_FALSE(secret.hasData());
  EXPECT_EQ(secret.getStoredSize(), 0u);
}

}  // namespace
