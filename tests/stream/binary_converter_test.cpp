// Binary values to hexadecimal text and back, in pieces.
#include <gtest/gtest.h>

#include <random>

#include "stream/converter_test_helpers.h"
#include "support/test_support.h"
#include "zu/core/error.h"
#include "zu/stream/data_converter.h"

namespace {

using zutest::PieceSource;
using zutest::SpaceSink;

std::string allBytes() {
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b * 7 + round);
  }
  return bytes;
}

// The text of bytes as the type writes it: upper-case digits, as bytes or
// as UTF-16 units in the machine's order.
std::string textOf(const std::string& bytes, BinaryType type) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char b : bytes) {
    for (char digit : {digits[b >> 4], digits[b & 15]}) {
      if (type == ZU_BINARY_HEX_WIDE) {
        char16_t unit = static_cast<char16_t>(digit);
        text.append(reinterpret_cast<const char*>(&unit), 2);
      } else {
        text += digit;
      }
    }
  }
  return type == ZU_BINARY_BYTES ? bytes : text;
}

zutest::SizeOf randomSizes(unsigned seed, uint32_t low, uint32_t high) {
  auto engine = std::make_shared<std::mt19937>(seed);
  return [engine, low, high](size_t) {
    return std::uniform_int_distribution<uint32_t>(low, high)(*engine);
  };
}

TEST(BinaryConverter, TwoBytesBecomeFourDigits) {
  std::vector<unsigned char> buffer(8, 0x77);
  ZuMemorySink sink(buffer.data(), 8, 0, 1, 1);
  ZuBinaryConverter converter(new PieceSource(std::string("\x01\xAB", 2), [](size_t) { return 1u; }), &sink,
                              ZU_BINARY_HEX, 1);
  ASSERT_EQ(converter.convert(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), sink.written), "01AB");
  EXPECT_EQ(buffer[4], 0);
  EXPECT_EQ(sink.truncated, 0);
}

// Each type there and back through pieces of every size, into spaces,
// through writeData, and read back in portions cut inside a byte's text.
TEST(BinaryConverter, EachTypeThereAndBackInPieces) {
  std::string bytes = allBytes();
  unsigned seed = 0;
  for (BinaryType type : {ZU_BINARY_BYTES, ZU_BINARY_HEX, ZU_BINARY_HEX_WIDE}) {
    std::string text = textOf(bytes, type);
    for (bool lend : {true, false}) {
      SCOPED_TRACE(std::to_string(type) + (lend ? " lent" : " writeData"));
      ++seed;
      SpaceSink out(lend, randomSizes(seed, 5, 23));
      out.keepOnReplace = 1;
      ZuBinaryConverter there(new PieceSource(bytes, randomSizes(seed * 3, 1, 9)), &out, type, 0);
      there.calculateSinkBytes(static_cast<int32_t>(bytes.size()), -1);
      EXPECT_EQ(there.expectedSinkBytes, static_cast<int32_t>(text.size()));
      ASSERT_EQ(there.convert(), 0);
      EXPECT_FALSE(out.overran);
      EXPECT_EQ(out.bytes, text);
      EXPECT_EQ(out.mores.back(), 0);
      EXPECT_EQ(there.expectedSinkBytes, 0);

      SpaceSink back(lend, randomSizes(seed * 5, 1, 11));
      back.keepOnReplace = 1;
      ZuBinaryConverterInput reader(nullptr, &back, type);
      // Odd cut points split digit pairs and UTF-16 units.
      size_t cuts[] = {0, 3, 5 + text.size() / 2, text.size()};
      for (size_t p = 0; p + 1 < std::size(cuts); ++p) {
        ASSERT_EQ(reader.resetSource(new PieceSource(text.substr(cuts[p], cuts[p + 1] - cuts[p]),
                                                     randomSizes(seed + p, 1, 7))),
                  0);
        ASSERT_EQ(reader.convert(), 0);
      }
      ASSERT_EQ(reader.flushSink(), 0);
      EXPECT_EQ(back.bytes, bytes);
      EXPECT_EQ(back.mores.back(), 0);
    }
  }
}

// A last space that cannot hold the value: whole digit pairs and the
// terminator; the rest follows after the host empties the sink.
TEST(BinaryConverter, LastSpacesHoldWholeBytesAndATerminator) {
  std::string bytes = allBytes().substr(0, 40);
  for (BinaryType type : {ZU_BINARY_HEX, ZU_BINARY_HEX_WIDE}) {
    SCOPED_TRACE(type);
    uint32_t perByte = type == ZU_BINARY_HEX ? 2 : 4;
    uint32_t terminator = type == ZU_BINARY_HEX ? 1 : 2;
    std::vector<unsigned char> buffer(16);
    ZuMemorySink sink(buffer.data(), 15, 0, 1, 1);
    ZuBinaryConverter converter(new PieceSource(bytes, randomSizes(4, 1, 6)), &sink, type, 1);
    std::string all;
    for (int round = 0; round < 100; ++round) {
      sink.reset();
      ASSERT_EQ(converter.resetSink(), 0);
      ASSERT_EQ(converter.convert(), 0);
      EXPECT_EQ(sink.written % perByte, 0u);
      for (uint32_t i = 0; i < terminator; ++i) EXPECT_EQ(buffer[sink.written + i], 0);
      all.append(reinterpret_cast<char*>(buffer.data()), sink.written);
      if (sink.truncated == 0) break;
    }
    EXPECT_EQ(all, textOf(bytes, type));
  }
}

TEST(BinaryConverterInput, InvalidTextFailsWithInvalidCharacterValue) {
  for (std::string text : {std::string("01AG"), std::string("0x")}) {
    zutest::ErrorListScope errors;
    SpaceSink back(false, [](size_t) { return 8u; });
    back.keepOnReplace = 1;
    ZuBinaryConverterInput reader(new PieceSource(text, [](size_t) { return 3u; }), &back, ZU_BINARY_HEX);
    reader.finalPortion = 1;
    EXPECT_EQ(reader.convert(), 1) << text;
    EXPECT_EQ(errors.lastNumber(), ZU_ERR_INVALID_HEX);
    char16_t state[6];
    errors.list().getLastError()->getEffectiveState(state);
    EXPECT_EQ(std::u16string(state), u"22018");
  }
}

// An odd number of digits: the last one is the high nibble of a last byte.
TEST(BinaryConverterInput, OddDigitCountEndsInAHighNibble) {
  SpaceSink back(true, [](size_t) { return 2u; });
  back.keepOnReplace = 1;
  ZuBinaryConverterInput reader(new PieceSource("ABC", [](size_t) { return 1u; }), &back, ZU_BINARY_HEX);
  ASSERT_EQ(reader.convert(), 0);
  ASSERT_EQ(reader.flushSink(), 0);
  EXPECT_EQ(back.bytes, std::string("\xAB\xC0", 2));
}

}  // namespace
