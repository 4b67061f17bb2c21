// RandomNumberGenerator: the seeded generator against the minimal standard
// sequence, ranges kept, refused seeds, and the kernel-backed generator.
#include "zu/security/random_numbers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "support/test_support.h"
#include "zu/core/error_numbers.h"
#include "zu/security/huge_integer.h"

namespace {

// Folds the four bytes of the 32-bit state into one by XOR, the test's model of the byte each
// generator step hands out; for example, state 0x01020304 folds to 0x04 ^ 0x03 ^ 0x02 ^ 0x01 =
// 0x04.
uint8_t folded(uint32_t state) { return static_cast<uint8_t>(state ^ (state >> 8) ^ (state >> 16) ^ (state >> 24)); }

// The reference state stays below 2^31 and the multiplier below 2^16, so the product stays below
// 2^47 and the 64-bit multiply cannot overflow before the modulo.
TEST(RandomNumberGenerator, SeededFollowsTheMinimalStandard) {
  // The reference multiplies in 64 bits; the generator uses Schrage's
  // method. Seed 1 reaches 399268537 after 10,000 steps.
  uint64_t state = 1;
  RandomNumberGenerator generator(1);
  for (int step = 1; step <= 10000; ++step) {
    // Step 1 from seed 1 gives 48271 = 0xBC8F, which folds to 0x8F ^ 0xBC = 0x33, the first byte
    // the generator must return.
    state = state * 48271 % 2147483647;
    ASSERT_EQ(folded(static_cast<uint32_t>(state)), generator.GenerateByte()) << "step " << step;
  }
  // Pins the reference itself, so a reference and a generator that both go wrong the same way
  // still fail here.
  EXPECT_EQ(399268537u, state);
  // The largest seed allowed stays in the cycle too.
  RandomNumberGenerator top(2147483646);
  // The seed is congruent to -1 modulo 2147483647, so the first step gives 2147483647 - 48271 =
  // 2147435376.
  state = 2147483646;
  for (int step = 0; step < 100; ++step) {
    state = state * 48271 % 2147483647;
    ASSERT_EQ(folded(static_cast<uint32_t>(state)), top.GenerateByte());
  }
}

// A block must equal the same number of single-byte draws from an equally seeded generator, so
// GenerateBlock walks the sequence byte by byte in order.
TEST(RandomNumberGenerator, SameSeedSameBlock) {
  RandomNumberGenerator a(12345);
  RandomNumberGenerator b(12345);
  uint8_t x[64];
  uint8_t y[64];
  EXPECT_EQ(0, a.GenerateBlock(x, sizeof x));
  for (auto& byte : y) byte = b.GenerateByte();
  EXPECT_EQ(0, std::memcmp(x, y, sizeof x));
}

TEST(RandomNumberGenerator, RefusesSeedsOutsideTheCycle) {
  // Zero would stay zero under the multiplication, and 2147483647 is the modulus itself; the other
  // two lie beyond it.
  for (uint32_t seed : {0u, 2147483647u, 2147483648u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(seed);
    zutest::ErrorListScope errors;
    RandomNumberGenerator generator(seed);
    EXPECT_EQ(ZU_ERR_RANDOM_SEED, errors.lastNumber());
    EXPECT_FALSE(generator.usable());
    // Removing and releasing the constructor's error brings the last number back to 0, so the
    // check after GenerateBlock proves that the draw posts the error again.
    ZuError::release(errors.list().removeLastError());
    EXPECT_EQ(0, errors.lastNumber());
    uint8_t block[8];
    // 0xAA is filled in first, so the zeros checked below prove that the failed draw overwrote the
    // block.
    std::memset(block, 0xAA, sizeof block);
    EXPECT_EQ(1, generator.GenerateBlock(block, sizeof block));
    EXPECT_EQ(ZU_ERR_RANDOM_SEED, errors.lastNumber());
    for (uint8_t byte : block) EXPECT_EQ(0, byte);
    EXPECT_EQ(0, generator.GenerateByte());
    // An unusable generator answers a ranged draw with its minimum.
    EXPECT_EQ(7u, generator.GenerateU32(7, 1000));
    HugeInteger value(int32_t{99});
    // The failed Randomize returns 1 and leaves the value zero, not the 99 it held before.
    EXPECT_EQ(1, value.Randomize(generator, 64));
    EXPECT_TRUE(value.isZero());
  }
}

// Seeds of other integer types keep their value: one beyond 32 bits or
// below zero is refused, never cut into the range.
TEST(RandomNumberGenerator, SeedsOfOtherIntegerTypes) {
  // Captureless lambdas convert to the plain function pointer `make`, so each case builds its
  // generator from a different integer type.
  const struct {
    const char* name;
    bool usable;
    bool (*make)();
  } cases[] = {
      {"int64 2^32 + 5", false, [] { return RandomNumberGenerator(int64_t{0x100000005}).usable(); }},
      {"size_t 2^32 + 5", false, [] { return RandomNumberGenerator(size_t{0x100000005}).usable(); }},
      {"int -1", false, [] { return RandomNumberGenerator(-1).usable(); }},
      {"long long 2^31 - 2", true, [] { return RandomNumberGenerator(2147483646LL).usable(); }},
      {"short 1", true, [] { return RandomNumberGenerator(static_cast<short>(1)).usable(); }},
  };
  for (const auto& c : cases) {
    zutest::ErrorListScope errors;
    EXPECT_EQ(c.usable, c.make()) << c.name;
    // A usable seed must leave no error at all, so the expected number is 0.
    EXPECT_EQ(c.usable ? 0 : ZU_ERR_RANDOM_SEED, errors.lastNumber()) << c.name;
  }
  // The same seed value given as 64 bits or as 32 bits must produce the same byte sequence.
  RandomNumberGenerator wide(int64_t{12345});
  RandomNumberGenerator narrow(uint32_t{12345});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(narrow.GenerateByte(), wide.GenerateByte());
}

TEST(RandomNumberGenerator, GenerateU32StaysInRangeAndReachesBothEnds) {
  struct Range {
    uint32_t min, max;
  };
  RandomNumberGenerator seeded(777);
  // The default-constructed generator draws from the system source, and it passes the same range
  // checks as the seeded one.
  RandomNumberGenerator system;
  for (RandomNumberGenerator* generator : {&seeded, &system}) {
    // The ranges cover a single value, two values, and the top of the 32-bit range, where max + 1
    // would wrap to 0 in uint32_t arithmetic.
    for (const Range r : {Range{5, 5}, {0, 1}, {100, 103}, {250, 260}, {0xFFFFFFF0, 0xFFFFFFFF}}) {
      std::set<uint32_t> seen;
      for (int draw = 0; draw < 400; ++draw) {
        const uint32_t v = generator->GenerateU32(r.min, r.max);
        ASSERT_GE(v, r.min);
        ASSERT_LE(v, r.max);
        seen.insert(v);
      }
      // The count is computed in uint64_t; 0xFFFFFFF0..0xFFFFFFFF holds 16 values, and 400 draws
      // must hit each of them, including both ends.
      EXPECT_EQ(uint64_t{r.max} - r.min + 1, seen.size()) << r.min << ".." << r.max;
    }
    for (int draw = 0; draw < 200; ++draw) {
      // This range holds 0xEFFFFFFF values, far more than 200 draws could cover, so only the
      // bounds are checked.
      const uint32_t v = generator->GenerateU32(0x10000000, 0xFFFFFFFE);
      ASSERT_GE(v, 0x10000000u);
      ASSERT_LE(v, 0xFFFFFFFEu);
    }
  }
  zutest::ErrorListScope errors;
  // A range with min above max returns min and posts ZU_ERR_HUGE_NEGATIVE_OPERAND.
  EXPECT_EQ(9u, seeded.GenerateU32(9, 8));
  EXPECT_EQ(ZU_ERR_HUGE_NEGATIVE_OPERAND, errors.lastNumber());
}

TEST(RandomNumberGenerator, SystemSourceGivesBitsOfBothKinds) {
  RandomNumberGenerator generator;
  EXPECT_TRUE(generator.usable());
  uint8_t a[32];
  uint8_t b[32];
  EXPECT_EQ(0, generator.GenerateBlock(a, sizeof a));
  EXPECT_EQ(0, generator.GenerateBlock(b, sizeof b));
  // Two independent 32-byte blocks match by chance with probability 2^-256.
  EXPECT_NE(0, std::memcmp(a, b, sizeof a));
  uint32_t ones = 0;
  for (int draw = 0; draw < 400; ++draw) {
    const uint32_t bit = generator.GenerateBit();
    ASSERT_LE(bit, 1u);
    ones += bit;
  }
  // 400 fair bits average 200 ones with a standard deviation of 10, so the bounds sit ten
  // deviations away on each side.
  EXPECT_GT(ones, 100u);
  EXPECT_LT(ones, 300u);
}

TEST(HugeIntegerRandomize, BitsBoundTheValue) {
  RandomNumberGenerator generator(4242);
  HugeInteger value;
  // The bit counts straddle byte and word boundaries (7, 8, 9 and 31, 32, 33) and include very
  // wide values.
  for (uint32_t bits : {1u, 7u, 8u, 9u, 31u, 32u, 33u, 1000u, 2238u}) {
    HugeInteger bound = HugeInteger::One();
    // The bound is 2^bits, for example 512 for 9 bits.
    bound <<= bits;
    bool highHalf = false;
    for (int draw = 0; draw < 64; ++draw) {
      ASSERT_EQ(0, value.Randomize(generator, bits));
      ASSERT_FALSE(value.isNegative());
      ASSERT_TRUE(value.IsLessThan(bound)) << bits;
      HugeInteger half = bound;
      half >>= 1;
      // Half is 2^(bits-1), so a value at or above it has its top bit set; 64 draws all miss that
      // bit with chance 2^-64.
      highHalf |= !value.IsLessThan(half);
    }
    EXPECT_TRUE(highHalf) << "the top bit of " << bits << " never came up";
  }
  for (int draw = 0; draw < 64; ++draw) {
    // At 2239 bits only the sign is checked, not a bound.
    ASSERT_EQ(0, value.Randomize(generator, 2239));
    ASSERT_FALSE(value.isNegative());  // below 2^2239
  }
  // Eight bits: the first byte drawn is cleared, the value is the second.
  for (int draw = 0; draw < 100; ++draw) {
    ASSERT_EQ(0, value.Randomize(generator, 8));
    ASSERT_TRUE(value.IsLessThan(HugeInteger(int32_t{256})));
  }
}

TEST(HugeIntegerRandomize, RangeIncludesBothEnds) {
  RandomNumberGenerator generator(99);
  // -3..2 spans six values, and 300 draws must reach each of them, both ends included.
  const HugeInteger min = -HugeInteger(int32_t{3});
  const HugeInteger max(int32_t{2});
  std::set<int32_t> seen;
  HugeInteger value;
  for (int draw = 0; draw < 300; ++draw) {
    ASSERT_EQ(0, value.Randomize(generator, min, max));
    ASSERT_FALSE(value.IsLessThan(min));
    ASSERT_FALSE(value.IsGreaterThan(max));
    seen.insert(value.AsS32());
  }
  EXPECT_EQ((std::set<int32_t>{-3, -2, -1, 0, 1, 2}), seen);

  HugeInteger wideMax;
  wideMax.SetToMaxPositive(128);
  // The range covers the 1,000,001 values from wideMax - 1,000,000 up to wideMax, so the draw
  // works above 64 bits.
  const HugeInteger wideMin = wideMax.Minus(HugeInteger(int64_t{1000000}));
  for (int draw = 0; draw < 50; ++draw) {
    ASSERT_EQ(0, value.Randomize(generator, wideMin, wideMax));
    ASSERT_FALSE(value.IsLessThan(wideMin));
    ASSERT_FALSE(value.IsGreaterThan(wideMax));
  }

  // The value itself as the bound.
  for (int draw = 0; draw < 50; ++draw) {
    value = HugeInteger(int32_t{1000});
    // The value is its own lower bound here, so overwriting it must not disturb the bound read
    // from the same object; every result must stay in 1000..1003.
    ASSERT_EQ(0, value.Randomize(generator, value, HugeInteger(int32_t{1003})));
    ASSERT_GE(value.AsS32(), 1000);
    ASSERT_LE(value.AsS32(), 1003);
  }

  zutest::ErrorListScope errors;
  // Swapped bounds return 1 with the same error number as GenerateU32 gives for a reversed range.
  EXPECT_EQ(1, value.Randomize(generator, max, min));
  EXPECT_EQ(ZU_ERR_HUGE_NEGATIVE_OPERAND, errors.lastNumber());
}

}  // namespace
