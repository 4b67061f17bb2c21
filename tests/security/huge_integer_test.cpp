// HugeInteger against GMP: random and full-width operands for every
// operation, results taken modulo 2^2240 as signed values; quotient digits
// that need Knuth's add-back step; modPow at public-key sizes; the refusals.
#include "zu/security/huge_integer.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "zu/core/error_numbers.h"
#include "zu/security/random_numbers.h"

namespace {

// Operands are 70 words, which gives the 2240-bit width that results are reduced modulo; kBytes is
// 280.
constexpr uint32_t kWords = HugeInteger::kWords;
constexpr uint32_t kBytes = kWords * 4;

// An mpz_t that frees itself.
class Mpz {
 public:
  Mpz() { mpz_init(value_); }
  explicit Mpz(const char* hex) { mpz_init_set_str(value_, hex, 16); }
  Mpz(const Mpz& other) { mpz_init_set(value_, other.value_); }
  Mpz& operator=(const Mpz&) = delete;
  ~Mpz() { mpz_clear(value_); }
  mpz_ptr get() { return value_; }
  mpz_srcptr get() const { return value_; }
  // Gives lowercase hex with a leading '-' for negatives. The string is freed with GMP's own
  // release function, whose size argument includes the terminator.
  std::string hex() const {
    char* text = mpz_get_str(nullptr, 16, value_);
    std::string result = text;
    void (*release)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(text, result.size() + 1);
    return result;
  }

 private:
  mpz_t value_;
};

// The signed value in [-2^2239, 2^2239) that x is congruent to modulo 2^2240.
Mpz wrapped(const Mpz& x) {
  Mpz r;
  mpz_fdiv_r_2exp(r.get(), x.get(), kWords * 32);
  if (mpz_tstbit(r.get(), kWords * 32 - 1)) {
    Mpz full;
    mpz_setbit(full.get(), kWords * 32);
    mpz_sub(r.get(), r.get(), full.get());
  }
  return r;
}

// Encodes all 280 bytes big-endian, reads them back as unsigned, then wraps. A negative
// HugeInteger must therefore encode as its low 2240 bits for the comparison to hold.
Mpz toMpz(const HugeInteger& h) {
  uint8_t bytes[kBytes];
  h.Encode(bytes, kBytes);
  Mpz r;
  mpz_import(r.get(), kBytes, 1, 1, 1, 0, bytes);
  return wrapped(r);
}

// Reduces to [0, 2^2240), so a negative value turns into its two's-complement bit pattern. The
// result is then exported big-endian and right-aligned in 280 bytes. Zero exports a count of 0 and
// leaves every byte zero.
HugeInteger fromMpz(const Mpz& x) {
  Mpz r;
  mpz_fdiv_r_2exp(r.get(), x.get(), kWords * 32);
  uint8_t bytes[kBytes] = {};
  size_t count = 0;
  uint8_t out[kBytes + 8];
  mpz_export(out, &count, 1, 1, 1, 0, r.get());
  std::memcpy(bytes + kBytes - count, out, count);
  return HugeInteger(bytes, kBytes);
}

// The representation's promises: a non-negative value keeps the words above
// its count zero and its top word in use nonzero; a negative one uses all.
::testing::AssertionResult wellFormed(const HugeInteger& h) {
  const uint32_t count = h.wordCount();
  if (count < 1 || count > kWords) return ::testing::AssertionFailure() << "count " << count;
  if (h.isNegative()) {
    if (count != kWords) return ::testing::AssertionFailure() << "negative with count " << count;
    return ::testing::AssertionSuccess();
  }
  for (uint32_t i = count; i < kWords; ++i) {
    if (h.word(i) != 0) return ::testing::AssertionFailure() << "word " << i << " above count " << count;
  }
  if (count > 1 && h.word(count - 1) == 0) return ::testing::AssertionFailure() << "untrimmed count " << count;
  return ::testing::AssertionSuccess();
}

// Evaluates actual only once. The GMP result is wrapped, so values outside the 2240-bit range are
// reduced the same way HugeInteger overflow is.
#define EXPECT_HUGE(expected, actual)                         \
  do {                                                        \
    const HugeInteger actual_ = (actual);                     \
    EXPECT_TRUE(wellFormed(actual_));                         \
    EXPECT_EQ(wrapped(expected).hex(), toMpz(actual_).hex()); \
  } while (0)

// Operands of every shape: short and full-width, either sign, runs of
// ones and zeros, and the extremes.
class Operands {
 public:
  explicit Operands(uint64_t seed) : random_(seed) {}

  // Shape 0 is full width. Shape 1 is whole words of all ones or all zeros. Shape 2 zeroes every
  // word but the last, leaving a one-word value. Shape 3 sets bit 2239, which lands near -2^2239
  // once wrapped. Shapes 4 to 7 are random words of random length. About one operand in three is
  // negated.
  Mpz next() {
    const uint32_t shape = pick(8);
    const uint32_t words = shape == 0 ? kWords : 1 + pick(kWords);
    Mpz r;
    for (uint32_t i = 0; i < words; ++i) {
      uint32_t w = static_cast<uint32_t>(random_());
      if (shape == 1) w = pick(2) ? 0xFFFFFFFFu : 0;
      if (shape == 2 && i + 1 < words) w = 0;
      mpz_mul_2exp(r.get(), r.get(), 32);
      mpz_add_ui(r.get(), r.get(), w);
    }
    if (shape == 3) mpz_setbit(r.get(), kWords * 32 - 1);  // -2^2239 and neighbours once wrapped
    if (pick(3) == 0) mpz_neg(r.get(), r.get());
    return wrapped(r);
  }

  uint32_t pick(uint32_t n) { return static_cast<uint32_t>(random_() % n); }

 private:
  std::mt19937_64 random_;
};

TEST(HugeInteger, ArithmeticMatchesGmp) {
  Operands operands(1);
  for (int round = 0; round < 1500; ++round) {
    const Mpz a = operands.next();
    const Mpz b = operands.next();
    const HugeInteger x = fromMpz(a);
    const HugeInteger y = fromMpz(b);
    SCOPED_TRACE(a.hex() + " and " + b.hex());
    // Checks the round trip first, so later mismatches point at the operation and not the
    // conversion.
    EXPECT_EQ(a.hex(), toMpz(x).hex());
    EXPECT_TRUE(wellFormed(x));
    Mpz r;
    mpz_add(r.get(), a.get(), b.get());
    EXPECT_HUGE(r, x.Plus(y));
    mpz_sub(r.get(), a.get(), b.get());
    EXPECT_HUGE(r, x.Minus(y));
    mpz_mul(r.get(), a.get(), b.get());
    EXPECT_HUGE(r, x.Times(y));
    mpz_neg(r.get(), a.get());
    EXPECT_HUGE(r, -x);
    EXPECT_EQ(mpz_cmp(a.get(), b.get()) > 0, x.IsGreaterThan(y));
    EXPECT_EQ(mpz_cmp(a.get(), b.get()) < 0, x.IsLessThan(y));
    EXPECT_EQ(mpz_cmp(a.get(), b.get()) == 0, x.Equals(y));
    if (mpz_sgn(b.get()) != 0) {
      // GMP's tdiv truncates toward zero, so the expected quotient rounds toward zero and the
      // remainder takes the dividend's sign.
      mpz_tdiv_q(r.get(), a.get(), b.get());
      EXPECT_HUGE(r, x.DividedBy(y));
      mpz_tdiv_r(r.get(), a.get(), b.get());
      EXPECT_HUGE(r, x.Modulo(y));
    }
    // The low 32 bits of |b|, read as a signed int32: 0xFFFFFFFF becomes -1, and 0x80000000
    // becomes INT32_MIN. Modulo(int32_t) returns a plain integer, compared with mpz_get_si.
    const auto small = static_cast<int32_t>(static_cast<uint32_t>(mpz_get_ui(b.get())));
    if (small != 0) {
      Mpz d;
      mpz_set_si(d.get(), small);
      mpz_tdiv_q(r.get(), a.get(), d.get());
      EXPECT_HUGE(r, x.DividedBy(small));
      mpz_tdiv_r(r.get(), a.get(), d.get());
      EXPECT_EQ(mpz_get_si(r.get()), x.Modulo(small));
    }
  }
}

TEST(HugeInteger, ShiftsMatchGmp) {
  Operands operands(2);
  for (int round = 0; round < 600; ++round) {
    const Mpz a = operands.next();
    // A quarter of the rounds shift by up to 2399 bits, past the 2240-bit width; the rest shift by
    // under 70.
    const uint32_t bits = operands.pick(4) == 0 ? operands.pick(2400) : operands.pick(70);
    SCOPED_TRACE(a.hex() + " by " + std::to_string(bits));
    Mpz r;
    HugeInteger x = fromMpz(a);
    x <<= bits;
    mpz_mul_2exp(r.get(), a.get(), bits);
    EXPECT_HUGE(r, x);
    x = fromMpz(a);
    x >>= bits;
    // Floor division by 2^bits, so the right shift must be arithmetic. For example, -1 >> 5 stays
    // -1, and -3 >> 1 is -2.
    mpz_fdiv_q_2exp(r.get(), a.get(), bits);
    EXPECT_HUGE(r, x);
  }
}

TEST(HugeInteger, EncodeDecodeRoundTrip) {
  std::mt19937 random(3);
  // Lengths around word boundaries and around 280. 281 and 300 exceed the width, so only their low
  // 280 bytes count after wrapping.
  for (uint32_t length : {0u, 1u, 3u, 4u, 5u, 127u, 128u, 279u, 280u, 281u, 300u}) {
    std::vector<uint8_t> bytes(length);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    // A nonzero leading byte makes the significant length exactly length, which is what Encode
    // must return.
    if (length > 0) bytes[0] |= 0x01;
    const HugeInteger h(bytes.data(), length);
    Mpz expected;
    mpz_import(expected.get(), length, 1, 1, 1, 0, bytes.data());
    SCOPED_TRACE(length);
    EXPECT_HUGE(expected, h);
    if (length > 0 && length < kBytes) {
      // The buffer is two bytes larger than needed, so the value must be right-aligned after two
      // zero bytes.
      std::vector<uint8_t> out(length + 2, 0xAA);
      EXPECT_EQ(length, h.Encode(out.data(), length + 2));
      EXPECT_EQ(0, out[0]);
      EXPECT_EQ(0, out[1]);
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin() + 2));
    }
  }
}

TEST(HugeInteger, EncodeIntoASmallerBufferKeepsTheLowBytes) {
  const uint8_t value[] = {0x12, 0x34, 0x56};
  uint8_t out[2] = {};
  // Encode returns the 3 bytes the value needs while writing only the low 2 that fit.
  EXPECT_EQ(3u, HugeInteger(value, 3).Encode(out, 2));
  EXPECT_EQ(0x34, out[0]);
  EXPECT_EQ(0x56, out[1]);
}

TEST(HugeInteger, WordsGivenMostSignificantFirst) {
  const uint32_t words[] = {0x00000001, 0x00000002, 0x00000003};
  // The input is most significant first, but word(0) is the least significant word, so word(0) is
  // 3 and word(2) is 1.
  const HugeInteger h(words, 3);
  EXPECT_EQ(3u, h.wordCount());
  EXPECT_EQ(3u, h.word(0));
  EXPECT_EQ(1u, h.word(2));
  // -1 as int64_t becomes 2^64 - 1: two words, non-negative. As int32_t it becomes 2^32 - 1: one
  // word.
  const HugeInteger allOnes(int64_t{-1});  // taken as unsigned
  EXPECT_EQ(2u, allOnes.wordCount());
  EXPECT_EQ(0xFFFFFFFFu, allOnes.word(1));
  EXPECT_FALSE(allOnes.isNegative());
  EXPECT_EQ(1u, HugeInteger(int32_t{-1}).wordCount());
  EXPECT_FALSE(HugeInteger(int32_t{-1}).isNegative());
}

// Every integer type a caller holds reaches the constructors and divisions
// with its full value: wide or unsigned divisors are neither cut to 32 bits
// nor read as negative.
TEST(HugeInteger, OtherIntegerTypes) {
  EXPECT_TRUE(HugeInteger(uint64_t{0x123456789ABCDEF0}).Equals(HugeInteger(int64_t{0x123456789ABCDEF0})));
  EXPECT_TRUE(HugeInteger(uint32_t{0xFFFFFFFF}).Equals(HugeInteger(int32_t{-1})));
  EXPECT_TRUE(HugeInteger(int16_t{-1}).Equals(HugeInteger(int32_t{-1})));
  EXPECT_TRUE(HugeInteger(static_cast<long long>(-1)).Equals(HugeInteger(int64_t{-1})));
  EXPECT_TRUE(HugeInteger(size_t{7}).Equals(HugeInteger(int32_t{7})));

  const HugeInteger big(int64_t{0xFFFFFFFFFF});  // 2^40 - 1
  // Worked values for 2^40 - 1. Divided by 2^32 it gives 255, and by -2^32 it gives -255. Modulo
  // 2^32 gives 2^32 - 1. Divided by 2^31 + 1 it gives 511, with remainder 2^31 - 512 = 0x7FFFFE00.
  // Modulo -7 gives 1, and the negated value modulo 2 gives -1, because the remainder takes the
  // dividend's sign.
  EXPECT_TRUE(big.DividedBy(int64_t{0x100000000}).Equals(HugeInteger(int32_t{0xFF})));
  EXPECT_TRUE(big.DividedBy(static_cast<long long>(-0x100000000)).Equals(-HugeInteger(int32_t{0xFF})));
  EXPECT_TRUE(big.Modulo(uint64_t{0x100000000}).Equals(HugeInteger(uint32_t{0xFFFFFFFF})));
  EXPECT_TRUE(big.DividedBy(uint32_t{0x80000001}).Equals(HugeInteger(int32_t{0x1FF})));
  EXPECT_TRUE(big.Modulo(uint32_t{0x80000001}).Equals(HugeInteger(int32_t{0x7FFFFE00})));
  EXPECT_EQ(1, big.Modulo(int16_t{-7}));
  EXPECT_EQ(-1, (-big).Modulo(int8_t{2}));
}

// Dividends and divisors whose first estimated quotient digit is one too
// large even after the two-digit test, so that the divisor must be added
// back; digits least significant first.
struct AddBackCase {
  std::vector<uint32_t> u;
  std::vector<uint32_t> v;
  std::vector<uint32_t> q;
  std::vector<uint32_t> r;
};

// Digits are least significant first, so the loop starts at the last index, the most significant.
Mpz fromDigits(const std::vector<uint32_t>& digits) {
  Mpz r;
  for (size_t i = digits.size(); i-- > 0;) {
    mpz_mul_2exp(r.get(), r.get(), 32);
    mpz_add_ui(r.get(), r.get(), digits[i]);
  }
  return r;
}

TEST(HugeInteger, DivisionNeedingAddBack) {
  const AddBackCase cases[] = {
      {{0, 0, 0x80000000, 0x7fffffff}, {1, 0, 0x80000000}, {0xfffffffe, 0}, {2, 0xffffffff, 0x7fffffff}},
      {{3, 0, 0x80000000}, {1, 0, 0x20000000}, {3}, {0, 0, 0x20000000}},
  };
  for (const auto& c : cases) {
    const Mpz u = fromDigits(c.u);
    const Mpz v = fromDigits(c.v);
    SCOPED_TRACE(u.hex() + " / " + v.hex());
    // First case: u = 0x7fffffff80000000 followed by 64 zero bits, and v = 2^95 + 1. The quotient
    // is the single digit 0xfffffffe.
    EXPECT_HUGE(fromDigits(c.q), fromMpz(u).DividedBy(fromMpz(v)));
    EXPECT_HUGE(fromDigits(c.r), fromMpz(u).Modulo(fromMpz(v)));
    // The same digits shifted up, so that the step happens mid-division.
    Mpz uu;
    Mpz vv;
    Mpz expected;
    // Shifting u by 60 words and v by 3 keeps u at 64 words, within 70. Adding 12345 leaves a
    // nonzero remainder.
    mpz_mul_2exp(uu.get(), u.get(), 32 * 60);
    mpz_add_ui(uu.get(), uu.get(), 12345);
    mpz_mul_2exp(vv.get(), v.get(), 32 * 3);
    mpz_tdiv_q(expected.get(), uu.get(), vv.get());
    EXPECT_HUGE(expected, fromMpz(uu).DividedBy(fromMpz(vv)));
    mpz_tdiv_r(expected.get(), uu.get(), vv.get());
    EXPECT_HUGE(expected, fromMpz(uu).Modulo(fromMpz(vv)));
  }
}

TEST(HugeInteger, DivisionOfFullWidthDividends) {
  // Normalising these needs a word beyond the 70: divisors with a small
  // top word, dividends with a large one, and -2^2239 itself.
  Operands operands(4);
  for (int round = 0; round < 300; ++round) {
    Mpz a;
    // The dividend is 2^2239, which wraps to -2^2239, or just below it. Every third round it is
    // negated.
    mpz_setbit(a.get(), kWords * 32 - 1);
    if (round % 2) mpz_sub_ui(a.get(), a.get(), 1 + operands.pick(1000));
    if (round % 3 == 0) mpz_neg(a.get(), a.get());
    Mpz b;
    const uint32_t words = 1 + operands.pick(69);
    // The divisor has 1 to 69 words. Its top word holds only bit 0 to 3 plus at most 0xFFFF in the
    // lowest word, so its top word is small.
    mpz_setbit(b.get(), 32 * (words - 1) + operands.pick(4));
    mpz_add_ui(b.get(), b.get(), operands.pick(0xFFFF));
    if (round % 5 == 0) mpz_neg(b.get(), b.get());
    SCOPED_TRACE(wrapped(a).hex() + " / " + b.hex());
    Mpz r;
    mpz_tdiv_q(r.get(), wrapped(a).get(), b.get());
    EXPECT_HUGE(r, fromMpz(a).DividedBy(fromMpz(b)));
    mpz_tdiv_r(r.get(), wrapped(a).get(), b.get());
    EXPECT_HUGE(r, fromMpz(a).Modulo(fromMpz(b)));
  }
}

// GMP's powm is non-negative. This computes |base|^e mod |m| and negates the result when the base
// is negative and the exponent odd; the modulus sign is ignored. For example, -2^3 mod 7 gives -1,
// and -2^4 mod 7 gives 2.
Mpz expectedPow(const Mpz& base, const Mpz& exponent, const Mpz& modulus) {
  Mpz magnitude;
  Mpz m;
  Mpz r;
  mpz_abs(magnitude.get(), base.get());
  mpz_abs(m.get(), modulus.get());
  mpz_powm(r.get(), magnitude.get(), exponent.get(), m.get());
  if (mpz_sgn(base.get()) < 0 && mpz_odd_p(exponent.get())) mpz_neg(r.get(), r.get());
  return r;
}

// Uniform below 2^bits. With top set, the value has exactly that many bits.
Mpz randomBits(gmp_randstate_t state, uint32_t bits, bool top) {
  Mpz r;
  mpz_urandomb(r.get(), state, bits);
  if (top) mpz_setbit(r.get(), bits - 1);
  return r;
}

TEST(HugeInteger, ModPowMatchesGmp) {
  gmp_randstate_t state;
  gmp_randinit_mt(state);
  gmp_randseed_ui(state, 5);
  // Bit lengths for the base, exponent and modulus, and the number of rounds at that size. 1088
  // bits is 34 words.
  struct Size {
    uint32_t base, exponent, modulus;
    int rounds;
  };
  // Public-key sizes: a 1024-bit modulus; 2048-bit bases and exponents over
  // the widest modulus Barrett reduction takes (34 words); then small ones.
  const Size sizes[] = {{1024, 1024, 1024, 6}, {2048, 2048, 1088, 3}, {2200, 64, 1000, 4},
                        {100, 200, 33, 40},    {64, 70, 65, 40},      {31, 17, 5, 40}};
  for (const auto& size : sizes) {
    for (int round = 0; round < size.rounds; ++round) {
      Mpz base = randomBits(state, size.base, false);
      const Mpz exponent = randomBits(state, size.exponent, false);
      Mpz modulus = randomBits(state, size.modulus, true);
      if (round % 2) mpz_neg(base.get(), base.get());
      if (round % 3 == 0) mpz_neg(modulus.get(), modulus.get());
      SCOPED_TRACE(base.hex() + " ^ " + exponent.hex() + " mod " + modulus.hex());
      EXPECT_HUGE(expectedPow(base, exponent, modulus),
                  fromMpz(base).modPow(fromMpz(exponent), fromMpz(modulus)));
    }
  }
  gmp_randclear(state);
}

TEST(HugeInteger, ModPowAtTheEdges) {
  // Moduli whose mu needs an extra word (a power of 2^32), the widest
  // modulus, modulus 1, exponents 0 and 1, bases that become 1.
  const char* const kCases[][3] = {
      {"4", "d", "1f1"},
      {"123456789abcdef", "0", "1"},
      {"123456789abcdef", "0", "fffffff"},
      {"123456789abcdef", "1", "fffffff"},
      {"ffffffffffffffffffffffff", "ffff", "100000000"},
      {"fedcba9876543210", "10001", "1000000000000000000000000"},
      {"-2", "3", "7"},
      {"-2", "4", "7"},
      {"1", "ffffffffffffffffffff", "abcdef"},
      {"abcdef", "ffffffffffffffffffff", "1"},
      {"7", "ffffffffffffffff", "-8"},
  };
  for (const auto& c : kCases) {
    const Mpz base(c[0]);
    const Mpz exponent(c[1]);
    const Mpz modulus(c[2]);
    SCOPED_TRACE(std::string(c[0]) + " ^ " + c[1] + " mod " + c[2]);
    EXPECT_HUGE(expectedPow(base, exponent, modulus), fromMpz(base).modPow(fromMpz(exponent), fromMpz(modulus)));
  }
  Mpz widest;
  // 2^1056 needs 34 words, all but the top one zero. The second modulus, (2^1056 - 1) * 2^31, has
  // 1087 bits, still 34 words. 3^1400 has about 2219 bits, so it fits as a positive base.
  mpz_setbit(widest.get(), 32 * 33);
  Mpz huge;
  mpz_ui_pow_ui(huge.get(), 3, 1400);
  const Mpz exponent("10001");
  EXPECT_HUGE(expectedPow(huge, exponent, widest), fromMpz(huge).modPow(fromMpz(exponent), fromMpz(widest)));
  mpz_sub_ui(widest.get(), widest.get(), 1);
  mpz_mul_2exp(widest.get(), widest.get(), 31);
  EXPECT_HUGE(expectedPow(huge, exponent, widest), fromMpz(huge).modPow(fromMpz(exponent), fromMpz(widest)));
}

TEST(HugeInteger, BarrettReductionMatchesGmp) {
  gmp_randstate_t state;
  gmp_randinit_mt(state);
  gmp_randseed_ui(state, 6);
  for (int round = 0; round < 200; ++round) {
    // mu is floor(2^(64k) / m), that is b^(2k) / m with b = 2^32. m has exactly k words, because
    // its bit length lies between 32(k-1)+1 and 32k with the top bit set.
    const uint32_t k = 1 + static_cast<uint32_t>(round % HugeInteger::kBarrettWords);
    const Mpz m = randomBits(state, 32 * (k - 1) + 1 + static_cast<uint32_t>(round % 32), true);
    Mpz mu;
    mpz_setbit(mu.get(), 64 * k);
    mpz_tdiv_q(mu.get(), mu.get(), m.get());
    // Below b^(2k), the method's bound; then one past it and a negative x,
    // which take the plain remainder.
    Mpz x = randomBits(state, 64 * k, false);
    if (round % 7 == 0) mpz_setbit(x.get(), 64 * k + 5);
    if (round % 11 == 0) mpz_neg(x.get(), x.get());
    SCOPED_TRACE(x.hex() + " mod " + m.hex());
    Mpz r;
    mpz_tdiv_r(r.get(), x.get(), m.get());
    EXPECT_HUGE(r, HugeInteger::BarrettReduction(fromMpz(x), fromMpz(m), fromMpz(mu)));
  }
  gmp_randclear(state);
}

TEST(HugeInteger, EdgeCases) {
  const HugeInteger seven(int32_t{7});
  const HugeInteger two(int32_t{2});
  // Truncating division: 7 / -2 is -3, 7 mod -2 is 1, and -7 mod 2 is -1. For -(3 * 2^31 + 5)
  // divided by INT32_MIN, the quotient is 3 and the remainder -5.
  EXPECT_EQ(-3, seven.DividedBy(-two).AsS32());
  EXPECT_EQ(1, seven.Modulo(-two).AsS32());
  EXPECT_EQ(-1, (-seven).Modulo(two).AsS32());
  EXPECT_EQ(-3, seven.DividedBy(int32_t{-2}).AsS32());
  EXPECT_EQ(1, seven.Modulo(int32_t{-2}));
  EXPECT_EQ(-1, (-seven).Modulo(int32_t{2}));
  const HugeInteger wide = -HugeInteger(int64_t{3 * 2147483648LL + 5});
  EXPECT_EQ(3, wide.DividedBy(int32_t{INT32_MIN}).AsS32());
  EXPECT_EQ(-5, wide.Modulo(int32_t{INT32_MIN}));

  uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(2u, HugeInteger(int32_t{0x0102}).Encode(out, 4));
  EXPECT_EQ(0, out[0]);
  EXPECT_EQ(0, out[1]);
  EXPECT_EQ(1, out[2]);
  EXPECT_EQ(2, out[3]);
  // Zero still encodes as one byte.
  EXPECT_EQ(1u, HugeInteger().Encode(out, 4));

  EXPECT_EQ(445, HugeInteger(int32_t{4}).modPow(HugeInteger(int32_t{13}), HugeInteger(int32_t{497})).AsS32());

  HugeInteger max;
  // Five bytes gives 2^39 - 1: a full low word and 0x7F on top. Sizes beyond 280 bytes are capped
  // at 70 words.
  max.SetToMaxPositive(5);
  EXPECT_EQ(2u, max.wordCount());
  EXPECT_EQ(0xFFFFFFFFu, max.word(0));
  EXPECT_EQ(0x7Fu, max.word(1));
  struct MaxCase {
    uint32_t bytes, words, top;
  };
  for (const MaxCase c : {MaxCase{1, 1, 0x7F}, {2, 1, 0x7FFF}, {3, 1, 0x7FFFFF}, {4, 1, 0x7FFFFFFF},
                          {280, 70, 0x7FFFFFFF}, {400, 70, 0x7FFFFFFF}}) {
    max.SetToMaxPositive(c.bytes);
    EXPECT_EQ(c.words, max.wordCount()) << c.bytes;
    EXPECT_EQ(c.top, max.word(c.words - 1)) << c.bytes;
    EXPECT_FALSE(max.isNegative());
    EXPECT_TRUE(wellFormed(max));
  }

  // Zero counts as one bit. -1 has all 2240 bits set. Negating zero leaves a non-negative zero.
  EXPECT_EQ(1u, HugeInteger().bitCount());
  EXPECT_EQ(1u, HugeInteger(int32_t{1}).bitCount());
  EXPECT_EQ(33u, HugeInteger(int64_t{0x100000000}).bitCount());
  EXPECT_EQ(2240u, (-HugeInteger(int32_t{1})).bitCount());
  EXPECT_TRUE((-HugeInteger()).isZero());
  EXPECT_TRUE(wellFormed(-HugeInteger()));

  // A product of 40 by 40 words keeps only 70 of its 80.
  max.SetToMaxPositive(160);
  Mpz fortyWords = toMpz(max);
  Mpz square;
  mpz_mul(square.get(), fortyWords.get(), fortyWords.get());
  EXPECT_HUGE(square, max.Times(max));
}

TEST(HugeInteger, DivisionByZeroIsRefused) {
  const HugeInteger x(int32_t{12345});
  const HugeInteger zero;
  {
    // Each refusal returns zero and posts the error. Separate scopes make sure each call raised
    // the error itself.
    zutest::ErrorListScope errors;
    EXPECT_TRUE(x.DividedBy(zero).isZero());
    EXPECT_EQ(ZU_ERR_HUGE_DIVIDE_BY_ZERO, errors.lastNumber());
  }
  {
    zutest::ErrorListScope errors;
    EXPECT_TRUE(x.Modulo(zero).isZero());
    EXPECT_EQ(ZU_ERR_HUGE_DIVIDE_BY_ZERO, errors.lastNumber());
  }
  {
    zutest::ErrorListScope errors;
    EXPECT_EQ(0, x.Modulo(int32_t{0}));
    EXPECT_TRUE(x.DividedBy(int32_t{0}).isZero());
    EXPECT_EQ(ZU_ERR_HUGE_DIVIDE_BY_ZERO, errors.lastNumber());
  }
  {
    zutest::ErrorListScope errors;
    EXPECT_TRUE(x.modPow(x, zero).isZero());
    EXPECT_EQ(ZU_ERR_HUGE_DIVIDE_BY_ZERO, errors.lastNumber());
  }
  {
    zutest::ErrorListScope errors;
    EXPECT_TRUE(HugeInteger::BarrettReduction(x, zero, x).isZero());
    EXPECT_EQ(ZU_ERR_HUGE_DIVIDE_BY_ZERO, errors.lastNumber());
  }
}

TEST(HugeInteger, ModPowRefusesWhatBarrettCannotTake) {
  const HugeInteger base(int32_t{3});
  HugeInteger tooWide;
  // One byte more than 4 * kBarrettWords, so modPow refuses it with either sign. A negative
  // exponent is refused separately with ZU_ERR_HUGE_NEGATIVE_OPERAND.
  tooWide.SetToMaxPositive(4 * HugeInteger::kBarrettWords + 1);
  for (const HugeInteger& modulus : {tooWide, -tooWide}) {
    zutest::ErrorListScope errors;
    EXPECT_TRUE(base.modPow(base, modulus).isZero());
    EXPECT_EQ(ZU_ERR_HUGE_MODULUS_TOO_WIDE, errors.lastNumber());
  }
  {
    zutest::ErrorListScope errors;
    EXPECT_TRUE(HugeInteger::BarrettReduction(base, tooWide, base).isZero());
    EXPECT_EQ(ZU_ERR_HUGE_MODULUS_TOO_WIDE, errors.lastNumber());
  }
  {
    zutest::ErrorListScope errors;
    EXPECT_TRUE(base.modPow(-base, HugeInteger(int32_t{7})).isZero());
    EXPECT_EQ(ZU_ERR_HUGE_NEGATIVE_OPERAND, errors.lastNumber());
  }
}

TEST(HugeInteger, OneIsSharedAndMadeOnce) {
  std::vector<const HugeInteger*> seen(8);
  std::vector<std::thread> threads;
  // Eight threads call One() at the same time; each must get the same object, equal to 1.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &HugeInteger::One(); });
  for (auto& t : threads) t.join();
  for (const auto* one : seen) {
    EXPECT_EQ(&HugeInteger::One(), one);
    EXPECT_TRUE(one->Equals(HugeInteger(int32_t{1})));
  }
}

// The expected results for one value. Crop keeps the low bits: 0xFF cropped to 4 bits gives 0xF, 0
// bits gives 0, and 32 or more keeps everything. Parity is the parity of the set bits: 0x80000001
// has two, so 0, while 0x7FFFFFFF has 31, so 1. The two precisions count significant bytes and
// bits, with 0 for zero.
struct WordCase {
  uint32_t value;
  uint32_t bits;
  uint32_t crop;
  uint32_t parity;
  uint32_t bytePrecision;
  uint32_t bitPrecision;
};

TEST(WordUtilities, Table) {
  const WordCase cases[] = {
      {0, 5, 0, 0, 0, 0},
      {1, 0, 0, 1, 1, 1},
      {0xFF, 4, 0xF, 0, 1, 8},
      {0x100, 8, 0, 1, 2, 9},
      {0x01000000, 31, 0x01000000, 1, 4, 25},
      {0x80000001, 31, 1, 0, 4, 32},
      {0xFFFFFFFF, 32, 0xFFFFFFFF, 0, 4, 32},
      {0xFFFFFFFF, 40, 0xFFFFFFFF, 0, 4, 32},
      {0x7FFFFFFF, 1, 1, 1, 4, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.crop, Crop(c.value, c.bits));
    EXPECT_EQ(c.parity, Parity(c.value));
    EXPECT_EQ(c.bytePrecision, BytePrecision(c.value));
    EXPECT_EQ(c.bitPrecision, BitPrecision(c.value));
  }
}

TEST(WordUtilities, ShiftsGrowWithinTheirCapacity) {
  uint32_t words[3] = {0x80000001, 0, 0};
  // shiftLeft takes the words, the count in use, the bit count and the capacity, and returns the
  // new count. 0x80000001 << 1 spills into word 1, giving 2 and 1 with a count of 2.
  EXPECT_EQ(2u, shiftLeft(words, 1, 1, 3));
  EXPECT_EQ(2u, words[0]);
  EXPECT_EQ(1u, words[1]);
  // (2^32 + 2) << 63 is 2^95 + 2^64: both bits fall in word 2, giving 0x80000001.
  EXPECT_EQ(3u, shiftLeft(words, 2, 63, 3));
  EXPECT_EQ(0u, words[0]);
  EXPECT_EQ(0u, words[1]);
  EXPECT_EQ(0x80000001u, words[2]);  // 2^95 + 2^64; bits above 2^96 fell past the capacity
  // Shifting right by 95 leaves 1 with a count of 1. Shifting that right by 1 leaves zero, still
  // with a count of 1.
  EXPECT_EQ(1u, shiftRight(words, 3, 95));
  EXPECT_EQ(1u, words[0]);
  EXPECT_EQ(0u, words[2]);
  EXPECT_EQ(1u, shiftRight(words, 3, 1));
  EXPECT_EQ(0u, words[0]);
  uint32_t one[1] = {0x80000000};
  // With a capacity of 1, the top bit shifted out is lost, leaving 0 with a count of 1.
  EXPECT_EQ(1u, shiftLeft(one, 1, 1, 1));
  EXPECT_EQ(0u, one[0]);
}

}  // namespace
