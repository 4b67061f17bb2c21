// The file scrambler: round trips of every type, the exact output of each,
// and text that type 2 could not restore.
#include "zu/security/scrambler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "security/openssl_peer.h"
#include "support/test_support.h"
#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "zu/core/error_numbers.h"

namespace {

using zutest::toHex;

const unsigned char* U(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

std::string wideHex(const std::u16string& units) {
  std::string out;
  char four[5];
  for (char16_t u : units) {
    snprintf(four, sizeof four, "%04x", static_cast<unsigned>(u));
    out += four;
  }
  return out;
}

std::string scrambled(std::string text, uint16_t type, const char* key = nullptr) {
  auto* units = reinterpret_cast<unsigned char*>(text.data());
  EXPECT_EQ(0, encrypt(units, static_cast<uint32_t>(text.size()), type, key == nullptr ? nullptr : U(key)));
  return toHex(units, text.size());
}

std::string scrambledWide(std::u16string text, uint16_t type, const char16_t* key = nullptr) {
  EXPECT_EQ(0, encrypt(text.data(), static_cast<uint32_t>(text.size()), type, key));
  return wideHex(text);
}

// Each type gives back what it was given, for bytes and UTF-16 units, at
// every count from 0 to 17 (odd counts pair the last unit with the first),
// with the default key and with caller keys.
TEST(Scrambler, EveryTypeRoundTrips) {
  std::mt19937 random(3);
  for (uint16_t type : {0, 1, 2, 3, 4}) {
    for (const char* key : {static_cast<const char*>(nullptr), "", "k", "a longer key than fifteen units"}) {
      for (uint32_t count = 0; count <= 17; ++count) {
        std::vector<unsigned char> bytes(count);
        std::u16string wide(count, u'\0');
        std::u16string wideKey;
        if (key != nullptr) wideKey.assign(key, key + strlen(key));
        for (uint32_t i = 0; i < count; ++i) {
          // Type 2 refuses two byte values and two unit values; keep clear.
          bytes[i] = static_cast<unsigned char>(random() % 0xF0);
          wide[i] = static_cast<char16_t>(random() % 0xFFF0);
        }
        const auto bytesBefore = bytes;
        const auto wideBefore = wide;
        const unsigned char* byteKey = key == nullptr ? nullptr : U(key);
        const char16_t* unitKey = key == nullptr ? nullptr : wideKey.c_str();
        ASSERT_EQ(0, encrypt(bytes.data(), count, type, byteKey));
        ASSERT_EQ(0, encrypt(wide.data(), count, type, unitKey));
        if (count > 1 && type >= 1 && type <= 3) {
          EXPECT_NE(bytesBefore, bytes) << type << " " << count;
          EXPECT_NE(wideBefore, wide) << type << " " << count;
        }
        decrypt(bytes.data(), count, type, byteKey);
        decrypt(wide.data(), count, type, unitKey);
        EXPECT_EQ(bytesBefore, bytes) << type << " " << count;
        EXPECT_EQ(wideBefore, wide) << type << " " << count;
      }
    }
  }
}

// Type 1 inverts every unit; type 2 every unit but the line feed, so a
// scrambled text keeps its lines; other types change nothing.
TEST(Scrambler, InvertingTypesAndUnknownTypes) {
  EXPECT_EQ("bef50a", scrambled("A\n\xf5", 1));
  EXPECT_EQ("9e9d0a9c9b0a", scrambled("ab\ncd\n", 2));
  EXPECT_EQ("ff9eff9d000aff9c", scrambledWide(u"ab\ncd\n", 2).substr(0, 16));
  EXPECT_EQ("ff9eff9dfff5", scrambledWide(u"ab\n", 1));
  EXPECT_EQ("61620a", scrambled("ab\n", 0));
  EXPECT_EQ("61620a", scrambled("ab\n", 9));
}

// Type 3's exact output, computed apart from the library from the
// algorithm's definition: the default key, and caller keys copied over
// the key area with their terminator ("ab" leaves unit 2 zero).
TEST(Scrambler, MixingTypeKnownAnswers) {
  EXPECT_EQ("0935056b28d03cae142ae7d6bf", scrambled("Hello, world!", 3));
  EXPECT_EQ("d7d34241eddbeec702419db1d3", scrambled("Hello, world!", 3, "ab"));
  EXPECT_EQ("ecf3c7b05afe18a9a2ad155653f0", scrambledWide(u"Z\u00fcrich\u4e2d", 3));
  EXPECT_EQ("ce230b7c5505c3acd3eff0098c38", scrambledWide(u"Z\u00fcrich\u4e2d", 3, u"k\u00e9y"));
}

// Three units make the pairs (0, 1) and then (2, 0): the same as mixing the
// first two alone, then the third with the new first.
TEST(Scrambler, OddCountPairsTheLastUnitWithTheFirst) {
  unsigned char three[3] = {'x', 'y', 'z'};
  ASSERT_EQ(0, encrypt(three, 3, 3, nullptr));
  unsigned char pair[2] = {'x', 'y'};
  ASSERT_EQ(0, encrypt(pair, 2, 3, nullptr));
  unsigned char second[2] = {'z', pair[0]};
  ASSERT_EQ(0, encrypt(second, 2, 3, nullptr));
  EXPECT_EQ(second[1], three[0]);
  EXPECT_EQ(pair[1], three[1]);
  EXPECT_EQ(second[0], three[2]);

  unsigned char one[1] = {'q'};
  ASSERT_EQ(0, encrypt(one, 1, 3, U("K")));
  EXPECT_EQ('q' ^ 'K', one[0]);
}

// Only the first four units of the key area take part.
TEST(Scrambler, OnlyTheFirstFourKeyUnitsCount) {
  EXPECT_EQ(scrambled("some text", 3, "abcd"), scrambled("some text", 3, "abcdEFGH"));
  EXPECT_NE(scrambled("some text", 3, "abcd"), scrambled("some text", 3, "abXd"));
  EXPECT_NE(scrambled("some text", 3, "abcd"), scrambled("some text", 3, "abc"));
}

// The process default replaces the built-in key for both directions; a
// caller's key still overwrites its start; null brings the built-in back.
TEST(Scrambler, ProcessDefaultKeyServesBothDirections) {
  const std::string builtIn = scrambled("line of a query", 3);
  const std::string withKey = scrambled("line of a query", 3, "ab");
  const unsigned char other[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  zuSetScramblerKey(other);
  const std::string underOther = scrambled("line of a query", 3);
  EXPECT_NE(builtIn, underOther);
  // "ab" and its terminator cover units 0 to 2; unit 3 comes from the default.
  EXPECT_NE(withKey, scrambled("line of a query", 3, "ab"));
  EXPECT_EQ(scrambled("line of a query", 3, "abcd"), scrambled("line of a query", 3, "abcdz"));
  std::string text = "line of a query";
  auto* units = reinterpret_cast<unsigned char*>(text.data());
  ASSERT_EQ(0, encrypt(units, 15, 3, nullptr));
  decrypt(units, 15, 3, nullptr);
  EXPECT_EQ("line of a query", text);
  zuSetScramblerKey(nullptr);
  EXPECT_EQ(builtIn, scrambled("line of a query", 3));
  zuSetScramblerKey(ZU_SCRAMBLER_DEFAULT_KEY);
  EXPECT_EQ(builtIn, scrambled("line of a query", 3));
}

// Scramblers running while another thread swaps the default see one key
// or the other, never a mixture of both.
TEST(Scrambler, DefaultKeySwapsAreAtomicForScramblers) {
  const unsigned char other[16] = {0xC5, 0x82, 0x3E, 0xA6, 0x1B, 0xD7, 0x69, 0xF0,
                                   0x4D, 0x94, 0xEB, 0x27, 0x7C, 0xB1, 0x58, 0xCA};
  const std::string underDefault = scrambled("shared text", 3);
  zuSetScramblerKey(other);
  const std::string underOther = scrambled("shared text", 3);
  zuSetScramblerKey(nullptr);
  ASSERT_NE(underDefault, underOther);
  std::atomic<bool> stop{false};
  std::atomic<int> mixed{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 2; ++t) {
    workers.emplace_back([&] {
      while (!stop.load()) {
        std::string text = "shared text";
        auto* units = reinterpret_cast<unsigned char*>(text.data());
        encrypt(units, static_cast<uint32_t>(text.size()), 3, nullptr);
        const std::string result = toHex(units, text.size());
        if (result != underDefault && result != underOther) ++mixed;
      }
    });
  }
  for (int round = 0; round < 2000; ++round) zuSetScramblerKey(round % 2 == 0 ? other : nullptr);
  stop.store(true);
  for (auto& w : workers) w.join();
  zuSetScramblerKey(nullptr);
  EXPECT_EQ(0, mixed.load());
}

// Type 2 maps 0xF5 to a line feed, which decryption leaves alone, and 0xFF
// to a NUL that ends a line's text: such text is refused whole, with the
// offset and the unit named.
TEST(Scrambler, TypeTwoRefusesUnitsItCouldNotRestore) {
  for (const std::string bytes : {"ab\xf5x", "\xff", "line\nend\xff\xf5"}) {
    zutest::ErrorListScope errors;
    std::string text = bytes;
    EXPECT_EQ(1, encrypt(reinterpret_cast<unsigned char*>(text.data()), static_cast<uint32_t>(text.size()), 2, nullptr));
    EXPECT_EQ(bytes, text);
    EXPECT_EQ(ZU_ERR_SCRAMBLE_UNRESTORABLE, errors.lastNumber());
  }
  for (char16_t bad : {u'\xfff5', u'\xffff'}) {
    zutest::ErrorListScope errors;
    std::u16string text = u"ok";
    text += bad;
    EXPECT_EQ(1, encrypt(text.data(), 3, 2, nullptr));
    EXPECT_EQ(std::u16string(u"ok") + bad, text);
    EXPECT_EQ(ZU_ERR_SCRAMBLE_UNRESTORABLE, errors.lastNumber());
  }
  // Every other byte value comes back; types 1 and 3 take all of them.
  unsigned char all[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  std::vector<unsigned char> allowed;
  for (int i = 0; i < 256; ++i) {
    if (i != 0xF5 && i != 0xFF) allowed.push_back(static_cast<unsigned char>(i));
  }
  auto copy = allowed;
  ASSERT_EQ(0, encrypt(copy.data(), static_cast<uint32_t>(copy.size()), 2, nullptr));
  decrypt(copy.data(), static_cast<uint32_t>(copy.size()), 2, nullptr);
  EXPECT_EQ(allowed, copy);
  for (uint16_t type : {1, 3}) {
    unsigned char data[256];
    std::memcpy(data, all, 256);
    ASSERT_EQ(0, encrypt(data, 256, type, nullptr));
    decrypt(data, 256, type, nullptr);
    EXPECT_EQ(0, std::memcmp(all, data, 256)) << type;
  }
}

// The message names the unit and where it stands (the English catalog of
// the build tree).
TEST(Scrambler, RefusalMessageNamesTheUnitAndItsOffset) {
  int status = zutest::inChild([] {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    CHILD_CHECK(bosSetInstallDir(ZU_TEST_BINARY_DIR "/..") == 0);
    bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr);
    zutest::ErrorListScope errors;
    unsigned char text[] = "line\nend\xf5";
    CHILD_CHECK(encrypt(text, 9, 2, nullptr) == 1);
    std::u16string message = errors.list().getLastError()->getErrorTextW();
    CHILD_CHECK(message.find(u"character 245 at offset 8 ") != std::u16string::npos);
    return 0;
  });
  EXPECT_EQ(0, status);
}

// Decryption refuses nothing: a type 2 file holding any byte, such as one
// written before encryption refused, reads back as inverted bytes with its
// line feeds in place.
TEST(Scrambler, TypeTwoDecryptionReadsAnyFile) {
  unsigned char data[256];
  for (int i = 0; i < 256; ++i) data[i] = static_cast<unsigned char>(i);
  decrypt(data, 256, 2, nullptr);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(i == '\n' ? '\n' : static_cast<unsigned char>(~i), data[i]) << i;
  }
}

}  // namespace
