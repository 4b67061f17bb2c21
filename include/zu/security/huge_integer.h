// Fixed-capacity signed integers for public-key arithmetic, and the word
// utilities they are built from.
#ifndef ZU_SECURITY_HUGE_INTEGER_H
#define ZU_SECURITY_HUGE_INTEGER_H

#include "zu/base/export.h"
#include "zu/base/integers.h"
#include "zu/base/object.h"

#include <cstdint>
#include <type_traits>

class RandomNumberGenerator;

// ---- word utilities; any thread may call them ----

// The low bits of value (all of it for bits >= 32).
ZU_EXPORT uint32_t Crop(uint32_t value, uint32_t bits);
// 1 when value has an odd number of set bits.
ZU_EXPORT uint32_t Parity(uint32_t value);
// Significant bytes and bits of value; 0 for 0.
ZU_EXPORT uint32_t BytePrecision(uint32_t value);
ZU_EXPORT uint32_t BitPrecision(uint32_t value);
// Shifts the count words in use (least significant first) left by bits,
// growing into the words above them while capacity allows; bits carried
// past capacity are lost. Returns the new count, trimmed of zero top
// words but at least 1.
// REQUIRES: words holds capacity words, those at and above count zero.
ZU_EXPORT uint32_t shiftLeft(uint32_t* words, uint32_t count, uint32_t bits, uint32_t capacity = 70);
// Shifts the count words right by bits, zeros coming in at the top; returns
// the trimmed count (at least 1).
// REQUIRES: words holds count words.
ZU_EXPORT uint32_t shiftRight(uint32_t* words, uint32_t count, uint32_t bits);

// A signed integer of 70 32-bit words (2240 bits) in two's complement,
// least significant word first, with the count of words in use. A
// non-negative value keeps the words above its count zero and its top word
// in use nonzero (count at least 1); a negative one uses all 70 words.
// Arithmetic is modulo 2^2240: what does not fit is cut off.
// Values are passed and returned by value. One thread at a time per object;
// One() may be shared by any threads.
//
// Failures (0 with the reason in the thread's error list): division by
// zero (7960); modPow and BarrettReduction with a modulus wider than
// kBarrettWords words (7961) or a negative exponent (7962).
class ZU_EXPORT HugeInteger : public ZuObject {
 public:
  static constexpr uint32_t kWords = 70;
  // Barrett reduction needs 2k + 2 words for a k-word modulus.
  static constexpr uint32_t kBarrettWords = (kWords - 2) / 2;

  HugeInteger();
  // The value's bits taken as unsigned: HugeInteger(int32_t{-1}) is 2^32 - 1.
  explicit HugeInteger(int32_t value);
  explicit HugeInteger(int64_t value);
  // Any other integer type the same way: up to 32 bits through the 32-bit
  // form, wider through the 64-bit one.
  template <typename T, ZuIfNumber<T> = 0,
            std::enable_if_t<!std::is_same<T, int32_t>::value && !std::is_same<T, int64_t>::value, int> = 0>
  explicit HugeInteger(T value)
      : HugeInteger(static_cast<std::conditional_t<(sizeof(T) <= 4), int32_t, int64_t>>(value)) {}
  // From big-endian bytes (only the last 280 count).
  // REQUIRES: bytes holds length bytes.
  HugeInteger(const uint8_t* bytes, uint32_t length);
  // From words given most significant first (only the last 70 count).
  // REQUIRES: words holds count words.
  HugeInteger(const uint32_t* words, uint32_t count);

  void Decode(const uint8_t* bytes, uint32_t length);
  // Writes the value big-endian into exactly size bytes, right-aligned
  // behind zero bytes (a negative value as its two's complement), and
  // returns the significant bytes: (bitCount() + 7) / 8. A result above
  // size means only the low size bytes were written.
  // REQUIRES: buffer holds size bytes.
  uint32_t Encode(uint8_t* buffer, uint32_t size) const;

  // The constant 1, made on first use.
  static const HugeInteger& One();
  // The largest positive value of bytes bytes (at most 280).
  void SetToMaxPositive(uint32_t bytes);

  int32_t AsS32() const { return static_cast<int32_t>(words_[0]); }
  // The highest set bit's position + 1; 1 for zero, 2240 when negative.
  uint32_t bitCount() const;
  bool isNegative() const { return (words_[kWords - 1] & 0x80000000u) != 0; }
  bool isZero() const { return count_ == 1 && words_[0] == 0; }
  uint32_t wordCount() const { return count_; }
  // REQUIRES: index < kWords.
  uint32_t word(uint32_t index) const { return words_[index]; }

  bool Equals(const HugeInteger& other) const;
  bool IsGreaterThan(const HugeInteger& other) const;
  bool IsLessThan(const HugeInteger& other) const;
  // Signed order: -1, 0 or 1 (other must be a HugeInteger).
  int compare(const ZuObject* other) const override;

  HugeInteger& Negate();
  HugeInteger operator-() const;

  HugeInteger Plus(const HugeInteger& other) const;
  HugeInteger Minus(const HugeInteger& other) const;
  HugeInteger Times(const HugeInteger& other) const;
  // Truncating division; the remainder takes the dividend's sign. The
  // 32-bit divisor is signed.
  HugeInteger DividedBy(const HugeInteger& divisor) const;
  HugeInteger DividedBy(int32_t divisor) const;
  HugeInteger Modulo(const HugeInteger& divisor) const;
  int32_t Modulo(int32_t divisor) const;
  // Divisors of other integer types with their full signed value. Signed
  // types of up to 32 bits take the 32-bit forms; the rest divide as a
  // HugeInteger, and their remainder, which need not fit the divisor's
  // type, comes back as one.
  template <typename T, ZuIfNumber<T> = 0, std::enable_if_t<!std::is_same<T, int32_t>::value, int> = 0>
  HugeInteger DividedBy(T divisor) const {
    if constexpr (kSmallSigned<T>) return DividedBy(static_cast<int32_t>(divisor));
    else return DividedBy(valueOf(divisor));
  }
  template <typename T, ZuIfNumber<T> = 0, std::enable_if_t<!std::is_same<T, int32_t>::value, int> = 0>
  auto Modulo(T divisor) const {
    if constexpr (kSmallSigned<T>) return Modulo(static_cast<int32_t>(divisor));
    else return Modulo(valueOf(divisor));
  }

  // Left: modulo 2^2240. Right: floor division by 2^bits, so a negative
  // value stays negative (ending at -1).
  HugeInteger& operator<<=(uint32_t bits);
  HugeInteger& operator>>=(uint32_t bits);

  // x mod m with mu = b^(2k) / m, b = 2^32, k the words of m.
  // REQUIRES for the fast path: 0 <= x < b^(2k); other x fall back to
  // division, as does a wrong mu.
  static HugeInteger BarrettReduction(const HugeInteger& x, const HugeInteger& m,
                                      const HugeInteger& mu);
  // this^exponent mod |modulus|; for a negative base the sign of a
  // truncating remainder: -(|this|^exponent mod |modulus|) for odd exponents.
  HugeInteger modPow(const HugeInteger& exponent, const HugeInteger& modulus) const;

  // A value below 2^bits (bits above 2240 count as 2240). 0/1.
  int Randomize(RandomNumberGenerator& generator, uint32_t bits);
  // A value from min to max, both included. 0/1 (1 for max below min,
  // error 7962, or when the generator fails); 0 is left after a failure.
  int Randomize(RandomNumberGenerator& generator, const HugeInteger& min, const HugeInteger& max);

 private:
  template <typename T>
  static constexpr bool kSmallSigned = std::is_signed<T>::value && sizeof(T) <= 4;
  // value as a signed HugeInteger (the constructors take the bits as
  // unsigned).
  template <typename T>
  static HugeInteger valueOf(T value) {
    if (value < 0) return -HugeInteger(static_cast<int64_t>(0 - static_cast<uint64_t>(value)));
    return HugeInteger(static_cast<int64_t>(static_cast<uint64_t>(value)));
  }

  void normalize();
  HugeInteger magnitude() const;
  static int divide(const HugeInteger& dividend, const HugeInteger& divisor, HugeInteger* quotient,
                    HugeInteger* remainder);

  uint32_t words_[kWords];
  uint32_t count_;
};

#endif
