#include "zu/security/huge_integer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "mds/wipe.h"
#include "zu/core/error.h"
#include "zu/security/random_numbers.h"

namespace {

constexpr uint32_t kWords = HugeInteger::kWords;
constexpr uint32_t kBytes = kWords * 4;

__extension__ typedef unsigned __int128 Uint128;

// The arithmetic below runs on limbs of either width: 32-bit limbs for
// the values' own words, 64-bit limbs for the inner loop of modPow, where
// a quarter of the multiplications do the same work.
template <typename Limb>
struct Double;
template <>
struct Double<uint32_t> {
  using Type = uint64_t;
};
template <>
struct Double<uint64_t> {
  using Type = Uint128;
};

template <typename Limb>
constexpr int kLimbBits = static_cast<int>(sizeof(Limb) * 8);

template <typename Limb>
uint32_t trimmed(const Limb* limbs, uint32_t count) {
  while (count > 1 && limbs[count - 1] == 0) --count;
  return count;
}

// Unsigned order of two trimmed magnitudes: -1, 0 or 1.
template <typename Limb>
int compareLimbs(const Limb* a, uint32_t na, const Limb* b, uint32_t nb) {
  if (na != nb) return na < nb ? -1 : 1;
  for (uint32_t i = na; i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// a -= b over na limbs; returns the borrow out. REQUIRES: nb <= na.
template <typename Limb>
Limb subtractLimbs(Limb* a, uint32_t na, const Limb* b, uint32_t nb) {
  Limb borrow = 0;
  for (uint32_t i = 0; i < na; ++i) {
    const Limb bi = i < nb ? b[i] : 0;
    const Limb d = a[i] - bi - borrow;
    borrow = (a[i] < bi || (a[i] == bi && borrow != 0)) ? 1 : 0;
    a[i] = d;
  }
  return borrow;
}

// r = a * b cut to limit limbs (schoolbook); returns the limbs written,
// min(na + nb, limit). With from > 0 only the partial products a[i] * b[j]
// with i + j >= from are summed: the high half of the product, short by
// less than (from + 1) * b^(from + 1) for b = 2^limb bits.
// REQUIRES: r overlaps neither a nor b.
template <typename Limb>
uint32_t multiplyLimbs(const Limb* a, uint32_t na, const Limb* b, uint32_t nb, Limb* r, uint32_t limit,
                       uint32_t from = 0) {
  using Wide = typename Double<Limb>::Type;
  const uint32_t nr = std::min(na + nb, limit);
  std::fill(r, r + nr, Limb{0});
  for (uint32_t i = 0; i < na && i < nr; ++i) {
    const Wide ai = a[i];
    if (ai == 0) continue;
    const uint32_t end = std::min(nb, nr - i);
    Limb carry = 0;
    for (uint32_t j = from > i ? from - i : 0; j < end; ++j) {
      const Wide t = ai * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<Limb>(t);
      carry = static_cast<Limb>(t >> kLimbBits<Limb>);
    }
    if (i + end < nr) r[i + end] = carry;
  }
  return nr;
}

// r = a * a: each cross product once, doubled, then the squares.
// REQUIRES: r holds 2 * n limbs and does not overlap a.
template <typename Limb>
uint32_t squareLimbs(const Limb* a, uint32_t n, Limb* r) {
  using Wide = typename Double<Limb>::Type;
  std::fill(r, r + 2 * n, Limb{0});
  for (uint32_t i = 0; i + 1 < n; ++i) {
    const Wide ai = a[i];
    Limb carry = 0;
    for (uint32_t j = i + 1; j < n; ++j) {
      const Wide t = ai * a[j] + r[i + j] + carry;
      r[i + j] = static_cast<Limb>(t);
      carry = static_cast<Limb>(t >> kLimbBits<Limb>);
    }
    r[i + n] = carry;
  }
  Limb top = 0;
  for (uint32_t i = 0; i < 2 * n; ++i) {
    const Limb next = r[i] >> (kLimbBits<Limb> - 1);
    r[i] = static_cast<Limb>(r[i] << 1) | top;
    top = next;
  }
  Limb carry = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const Wide sq = Wide{a[i]} * a[i];
    Wide t = Wide{r[2 * i]} + static_cast<Limb>(sq) + carry;
    r[2 * i] = static_cast<Limb>(t);
    t = Wide{r[2 * i + 1]} + static_cast<Limb>(sq >> kLimbBits<Limb>) + (t >> kLimbBits<Limb>);
    r[2 * i + 1] = static_cast<Limb>(t);
    carry = static_cast<Limb>(t >> kLimbBits<Limb>);
  }
  return 2 * n;
}

// Barrett reduction (Handbook of Applied Cryptography) with
// b = 2^limb bits: r = x mod m for 0 <= x < b^(2k), mu = b^(2k) / m.
// Only the high half of q1 * mu is formed, as the Handbook allows; that
// lowers q3 by at most one. Returns r's trimmed count, or 0 when r would
// need more than the three final subtractions that a correct mu allows
// (the caller then divides).
// REQUIRES: m holds k limbs, top one nonzero; mu has at most k + 2 limbs;
// nx <= 2k; r holds k + 1 limbs and overlaps nothing.
template <typename Limb>
uint32_t barrettLimbs(const Limb* x, uint32_t nx, const Limb* m, uint32_t k, const Limb* mu, uint32_t nmu,
                      Limb* r) {
  // q2 holds at most 2k + 2 limbs; 2k + 3 with a mu of k + 2 limbs, whose
  // top limb is then known to be zero.
  Limb q2[2 * 70 + 4];
  Limb r2[70 + 2];
  uint32_t nr = k + 1;
  if (nx < k) {
    std::copy(x, x + nx, r);
    return trimmed(r, nx);
  }
  const uint32_t n1 = nx - (k - 1);
  const uint32_t n2 = multiplyLimbs(x + (k - 1), n1, mu, nmu, q2, 2 * k + 2, k - 1);
  uint32_t n3 = n2 > k + 1 ? n2 - (k + 1) : 0;
  const Limb* q3 = q2 + (k + 1);
  std::fill(r2, r2 + nr, Limb{0});
  if (n3 > 0) {
    n3 = trimmed(q3, n3);
    multiplyLimbs(q3, n3, m, k, r2, nr);
  }
  const uint32_t low = std::min(nx, nr);
  std::copy(x, x + low, r);
  std::fill(r + low, r + nr, Limb{0});
  subtractLimbs(r, nr, r2, nr);  // a borrow out is the b^(k+1) added back
  nr = trimmed(r, nr);
  for (int step = 0; compareLimbs(r, nr, m, k) >= 0; ++step) {
    if (step == 3) return 0;
    subtractLimbs(r, nr, m, k);
    nr = trimmed(r, nr);
  }
  return nr;
}

// Knuth's Algorithm D (The Art of Computer Programming, vol. 2) on
// 32-bit digits: q = u / v, r = u mod v.
// REQUIRES: m >= n >= 2, v[n - 1] != 0; q holds m - n + 1 words and r n.
void knuthDivide(const uint32_t* u, uint32_t m, const uint32_t* v, uint32_t n, uint32_t* q, uint32_t* r) {
  constexpr uint64_t kBase = uint64_t{1} << 32;
  // Normalised copies; the dividend gains a word on top.
  uint32_t un[kWords + 1];
  uint32_t vn[kWords];
  const int s = std::countl_zero(v[n - 1]);
  auto high = [s](uint32_t w) { return s == 0 ? 0u : w >> (32 - s); };
  for (uint32_t i = n - 1; i > 0; --i) vn[i] = (v[i] << s) | high(v[i - 1]);
  vn[0] = v[0] << s;
  un[m] = high(u[m - 1]);
  for (uint32_t i = m - 1; i > 0; --i) un[i] = (u[i] << s) | high(u[i - 1]);
  un[0] = u[0] << s;

  for (uint32_t j = m - n + 1; j-- > 0;) {
    const uint64_t top = (uint64_t{un[j + n]} << 32) | un[j + n - 1];
    uint64_t qhat = top / vn[n - 1];
    uint64_t rhat = top % vn[n - 1];
    while (qhat >= kBase || qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2])) {
      --qhat;
      rhat += vn[n - 1];
      if (rhat >= kBase) break;
    }
    // Subtract qhat * v from the dividend's digits under the divisor.
    uint64_t carry = 0;
    uint32_t borrow = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint64_t product = qhat * vn[i] + carry;
      carry = product >> 32;
      const uint64_t take = (product & 0xFFFFFFFFu) + borrow;
      const uint32_t was = un[i + j];
      un[i + j] = was - static_cast<uint32_t>(take);
      borrow = take > was ? 1 : 0;
    }
    const uint64_t take = carry + borrow;
    const uint32_t was = un[j + n];
    un[j + n] = was - static_cast<uint32_t>(take);
    q[j] = static_cast<uint32_t>(qhat);
    if (take > was) {
      // qhat was one too large (rare): add the divisor back.
      --q[j];
      uint64_t sum = 0;
      for (uint32_t i = 0; i < n; ++i) {
        sum = uint64_t{un[i + j]} + vn[i] + (sum >> 32);
        un[i + j] = static_cast<uint32_t>(sum);
      }
      un[j + n] += static_cast<uint32_t>(sum >> 32);
    }
  }
  for (uint32_t i = 0; i < n; ++i) r[i] = (un[i] >> s) | (s == 0 ? 0u : un[i + 1] << (32 - s));
}

}  // namespace

// ---- word utilities ----

uint32_t Crop(uint32_t value, uint32_t bits) { return bits >= 32 ? value : value & ((uint32_t{1} << bits) - 1); }

uint32_t Parity(uint32_t value) {
  for (uint32_t shift = 16; shift > 0; shift /= 2) value ^= value >> shift;
  return value & 1;
}

uint32_t BytePrecision(uint32_t value) { return (BitPrecision(value) + 7) / 8; }

uint32_t BitPrecision(uint32_t value) {
  if (value == 0) return 0;
  uint32_t low = 0;
  uint32_t high = 32;
  while (high - low > 1) {
    const uint32_t middle = (low + high) / 2;
    if ((value >> middle) != 0) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return high;
}

uint32_t shiftLeft(uint32_t* words, uint32_t count, uint32_t bits, uint32_t capacity) {
  if (capacity == 0) return 0;
  count = std::min(count, capacity);
  const uint32_t wordShift = bits / 32;
  const uint32_t bitShift = bits % 32;
  if (wordShift >= capacity) {
    std::fill(words, words + count, 0u);
    return 1;
  }
  const uint32_t grown = std::min(count + wordShift + 1, capacity);
  for (uint32_t i = grown; i-- > wordShift;) {
    const uint32_t from = i - wordShift;
    const uint32_t high = from < count ? words[from] : 0;
    const uint32_t low = from >= 1 && from - 1 < count ? words[from - 1] : 0;
    words[i] = bitShift == 0 ? high : (high << bitShift) | (low >> (32 - bitShift));
  }
  std::fill(words, words + std::min(wordShift, grown), 0u);
  return trimmed(words, grown);
}

uint32_t shiftRight(uint32_t* words, uint32_t count, uint32_t bits) {
  if (count == 0) return 0;
  const uint32_t wordShift = bits / 32;
  const uint32_t bitShift = bits % 32;
  if (wordShift >= count) {
    std::fill(words, words + count, 0u);
    return 1;
  }
  const uint32_t kept = count - wordShift;
  for (uint32_t i = 0; i < kept; ++i) {
    const uint32_t low = words[i + wordShift];
    const uint32_t high = i + wordShift + 1 < count ? words[i + wordShift + 1] : 0;
    words[i] = bitShift == 0 ? low : (low >> bitShift) | (high << (32 - bitShift));
  }
  std::fill(words + kept, words + count, 0u);
  return trimmed(words, kept);
}

// ---- HugeInteger ----

HugeInteger::HugeInteger() : words_{}, count_(1) {}

HugeInteger::HugeInteger(int32_t value) : words_{}, count_(1) { words_[0] = static_cast<uint32_t>(value); }

HugeInteger::HugeInteger(int64_t value) : words_{}, count_(1) {
  const auto bits = static_cast<uint64_t>(value);
  words_[0] = static_cast<uint32_t>(bits);
  words_[1] = static_cast<uint32_t>(bits >> 32);
  count_ = trimmed(words_, 2);
}

HugeInteger::HugeInteger(const uint8_t* bytes, uint32_t length) : words_{}, count_(1) { Decode(bytes, length); }

HugeInteger::HugeInteger(const uint32_t* words, uint32_t count) : words_{}, count_(1) {
  const uint32_t used = std::min(count, kWords);
  for (uint32_t i = 0; i < used; ++i) words_[i] = words[count - 1 - i];
  normalize();
}

void HugeInteger::normalize() { count_ = isNegative() ? kWords : trimmed(words_, kWords); }

void HugeInteger::Decode(const uint8_t* bytes, uint32_t length) {
  std::fill(words_, words_ + kWords, 0u);
  const uint32_t used = std::min(length, kBytes);
  for (uint32_t i = 0; i < used; ++i) {
    words_[i / 4] |= uint32_t{bytes[length - 1 - i]} << (8 * (i % 4));
  }
  normalize();
}

uint32_t HugeInteger::Encode(uint8_t* buffer, uint32_t size) const {
  for (uint32_t i = 0; i < size; ++i) {
    buffer[size - 1 - i] = i < kBytes ? static_cast<uint8_t>(words_[i / 4] >> (8 * (i % 4))) : 0;
  }
  return (bitCount() + 7) / 8;
}

const HugeInteger& HugeInteger::One() {
  static const HugeInteger one(int32_t{1});
  return one;
}

void HugeInteger::SetToMaxPositive(uint32_t bytes) {
  bytes = std::min(bytes, kBytes);
  std::fill(words_, words_ + kWords, 0u);
  if (bytes == 0) {
    count_ = 1;
    return;
  }
  const uint32_t used = (bytes + 3) / 4;
  std::fill(words_, words_ + used, 0xFFFFFFFFu);
  static constexpr uint32_t kTop[4] = {0x7FFFFFFFu, 0x7Fu, 0x7FFFu, 0x7FFFFFu};
  words_[used - 1] = kTop[bytes % 4];
  count_ = used;
}

uint32_t HugeInteger::bitCount() const {
  if (isNegative()) return kWords * 32;
  return std::max<uint32_t>(1, (count_ - 1) * 32 + BitPrecision(words_[count_ - 1]));
}

bool HugeInteger::Equals(const HugeInteger& other) const {
  return count_ == other.count_ && std::equal(words_, words_ + count_, other.words_);
}

int HugeInteger::compare(const ZuObject* other) const {
  const auto& that = *static_cast<const HugeInteger*>(other);
  if (isNegative() != that.isNegative()) return isNegative() ? -1 : 1;
  // Two's complement keeps the unsigned order within one sign.
  return compareLimbs(words_, count_, that.words_, that.count_);
}

bool HugeInteger::IsGreaterThan(const HugeInteger& other) const { return compare(&other) > 0; }

bool HugeInteger::IsLessThan(const HugeInteger& other) const { return compare(&other) < 0; }

HugeInteger& HugeInteger::Negate() {
  uint64_t carry = 1;
  for (uint32_t i = 0; i < kWords; ++i) {
    carry += static_cast<uint32_t>(~words_[i]);
    words_[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  normalize();
  return *this;
}

HugeInteger HugeInteger::operator-() const {
  HugeInteger result = *this;
  return result.Negate();
}

HugeInteger HugeInteger::magnitude() const {
  HugeInteger result = *this;
  if (isNegative()) {
    result.Negate();
    // Only -2^2239 stays negative; as unsigned words it is its own magnitude.
    result.count_ = trimmed(result.words_, kWords);
  }
  return result;
}

HugeInteger HugeInteger::Plus(const HugeInteger& other) const {
  HugeInteger result;
  const uint32_t n = std::max(count_, other.count_);
  uint64_t carry = 0;
  for (uint32_t i = 0; i < n; ++i) {
    carry += uint64_t{words_[i]} + other.words_[i];
    result.words_[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  if (n < kWords) result.words_[n] = static_cast<uint32_t>(carry);
  result.normalize();
  return result;
}

HugeInteger HugeInteger::Minus(const HugeInteger& other) const {
  HugeInteger result = *this;
  const uint32_t n = std::max(count_, other.count_);
  if (subtractLimbs(result.words_, n, other.words_, n) != 0) {
    std::fill(result.words_ + n, result.words_ + kWords, 0xFFFFFFFFu);
  }
  result.normalize();
  return result;
}

HugeInteger HugeInteger::Times(const HugeInteger& other) const {
  const HugeInteger a = magnitude();
  const HugeInteger b = other.magnitude();
  HugeInteger result;
  multiplyLimbs(a.words_, a.count_, b.words_, b.count_, result.words_, kWords);
  result.normalize();
  if (isNegative() != other.isNegative()) result.Negate();
  return result;
}

int HugeInteger::divide(const HugeInteger& dividend, const HugeInteger& divisor, HugeInteger* quotient,
                        HugeInteger* remainder) {
  HugeInteger q;
  HugeInteger r;
  if (divisor.isZero()) {
    addError(ZU_ERR_HUGE_DIVIDE_BY_ZERO);
    if (quotient != nullptr) *quotient = q;
    if (remainder != nullptr) *remainder = r;
    return 1;
  }
  const HugeInteger u = dividend.magnitude();
  const HugeInteger v = divisor.magnitude();
  if (compareLimbs(u.words_, u.count_, v.words_, v.count_) < 0) {
    if (quotient != nullptr) *quotient = q;
    if (remainder != nullptr) *remainder = dividend;
    return 0;
  }
  if (v.count_ == 1) {
    uint64_t rest = 0;
    for (uint32_t i = u.count_; i-- > 0;) {
      const uint64_t chunk = (rest << 32) | u.words_[i];
      q.words_[i] = static_cast<uint32_t>(chunk / v.words_[0]);
      rest = chunk % v.words_[0];
    }
    r.words_[0] = static_cast<uint32_t>(rest);
  } else {
    knuthDivide(u.words_, u.count_, v.words_, v.count_, q.words_, r.words_);
  }
  q.normalize();
  r.normalize();
  if (dividend.isNegative() != divisor.isNegative()) q.Negate();
  if (dividend.isNegative()) r.Negate();
  if (quotient != nullptr) *quotient = q;
  if (remainder != nullptr) *remainder = r;
  return 0;
}

HugeInteger HugeInteger::DividedBy(const HugeInteger& divisor) const {
  HugeInteger q;
  divide(*this, divisor, &q, nullptr);
  return q;
}

HugeInteger HugeInteger::Modulo(const HugeInteger& divisor) const {
  HugeInteger r;
  divide(*this, divisor, nullptr, &r);
  return r;
}

namespace {

HugeInteger fromSigned(int32_t value) {
  // The magnitude as unsigned, so that INT32_MIN keeps its value.
  HugeInteger result(static_cast<int32_t>(value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value)));
  if (value < 0) result.Negate();
  return result;
}

}  // namespace

HugeInteger HugeInteger::DividedBy(int32_t divisor) const { return DividedBy(fromSigned(divisor)); }

int32_t HugeInteger::Modulo(int32_t divisor) const { return Modulo(fromSigned(divisor)).AsS32(); }

HugeInteger& HugeInteger::operator<<=(uint32_t bits) {
  count_ = shiftLeft(words_, count_, bits, kWords);
  normalize();
  return *this;
}

HugeInteger& HugeInteger::operator>>=(uint32_t bits) {
  if (!isNegative()) {
    count_ = shiftRight(words_, count_, bits);
    return *this;
  }
  // floor(x / 2^bits) of a negative x is ~(~x >> bits), ~x being -x - 1 >= 0.
  for (auto& w : words_) w = ~w;
  shiftRight(words_, kWords, bits);
  for (auto& w : words_) w = ~w;
  normalize();
  return *this;
}

HugeInteger HugeInteger::BarrettReduction(const HugeInteger& x, const HugeInteger& m, const HugeInteger& mu) {
  if (m.isZero()) {
    addError(ZU_ERR_HUGE_DIVIDE_BY_ZERO);
    return HugeInteger();
  }
  const HugeInteger modulus = m.magnitude();
  const uint32_t k = modulus.count_;
  if (k > kBarrettWords) {
    addError(ZU_ERR_HUGE_MODULUS_TOO_WIDE) << k << kBarrettWords;
    return HugeInteger();
  }
  // Outside the method's bounds the plain remainder gives the same answer.
  if (x.isNegative() || x.count_ > 2 * k || mu.isNegative() || mu.count_ > k + 2) return x.Modulo(modulus);
  HugeInteger r;
  r.count_ = barrettLimbs(x.words_, x.count_, modulus.words_, k, mu.words_, mu.count_, r.words_);
  if (r.count_ == 0) return x.Modulo(modulus);
  return r;
}

namespace {

constexpr uint32_t kLimbs = (HugeInteger::kBarrettWords + 1) / 2;

// A non-negative value as 64-bit limbs; returns the trimmed count.
uint32_t toLimbs(const HugeInteger& value, uint64_t* limbs) {
  const uint32_t n = (value.wordCount() + 1) / 2;
  for (uint32_t i = 0; i < n; ++i) limbs[i] = uint64_t{value.word(2 * i)} | uint64_t{value.word(2 * i + 1)} << 32;
  return trimmed(limbs, n);
}

HugeInteger fromLimbs(const uint64_t* limbs, uint32_t n) {
  uint32_t words[kWords];
  for (uint32_t i = 0; i < n; ++i) {
    words[2 * n - 1 - 2 * i] = static_cast<uint32_t>(limbs[i]);
    words[2 * n - 2 - 2 * i] = static_cast<uint32_t>(limbs[i] >> 32);
  }
  return HugeInteger(words, 2 * n);
}

}  // namespace

HugeInteger HugeInteger::modPow(const HugeInteger& exponent, const HugeInteger& modulus) const {
  if (modulus.isZero()) {
    addError(ZU_ERR_HUGE_DIVIDE_BY_ZERO);
    return HugeInteger();
  }
  const HugeInteger m = modulus.magnitude();
  if (m.count_ > kBarrettWords) {
    addError(ZU_ERR_HUGE_MODULUS_TOO_WIDE) << m.count_ << kBarrettWords;
    return HugeInteger();
  }
  if (exponent.isNegative()) {
    addError(ZU_ERR_HUGE_NEGATIVE_OPERAND);
    return HugeInteger();
  }
  // Barrett's method with b = 2^64 over k limbs: mu = b^(2k) / m.
  uint64_t m64[kLimbs];
  const uint32_t k = toLimbs(m, m64);
  HugeInteger power;
  power.words_[4 * k] = 1;
  power.count_ = 4 * k + 1;
  uint64_t mu64[kLimbs + 2];
  const uint32_t nmu = toLimbs(power.DividedBy(m), mu64);

  uint64_t base[kLimbs + 1];
  // The base's magnitude reduced: a negative remainder is -(|this| mod m).
  HugeInteger start = Modulo(m);
  if (start.isNegative()) start.Negate();
  uint32_t nbase = toLimbs(start, base);
  uint64_t result[kLimbs + 1] = {1};
  uint32_t nresult = 1;
  if (k == 1 && m64[0] == 1) result[0] = 0;

  uint64_t product[2 * kLimbs];
  uint64_t reduced[kLimbs + 1];
  // Reduces product (n limbs) into target; divides if Barrett gives up.
  auto reduce = [&](uint32_t n, uint64_t* target) -> uint32_t {
    uint32_t nr = barrettLimbs(product, n, m64, k, mu64, nmu, reduced);
    if (nr == 0) nr = toLimbs(fromLimbs(product, n).Modulo(m), reduced);
    std::copy(reduced, reduced + nr, target);
    return nr;
  };
  const uint32_t bits = exponent.bitCount();
  for (uint32_t i = 0; i < bits; ++i) {
    if ((exponent.words_[i / 32] >> (i % 32)) & 1) {
      nresult = reduce(multiplyLimbs(result, nresult, base, nbase, product, 2 * k), result);
    }
    if (i + 1 == bits || (nbase == 1 && base[0] == 1)) break;
    nbase = reduce(squareLimbs(base, nbase, product), base);
  }
  zuWipeSecret(base, sizeof base);
  zuWipeSecret(product, sizeof product);
  zuWipeSecret(reduced, sizeof reduced);
  HugeInteger answer = fromLimbs(result, nresult);
  zuWipeSecret(result, sizeof result);
  if (isNegative() && (exponent.words_[0] & 1) != 0) answer.Negate();
  return answer;
}

int HugeInteger::Randomize(RandomNumberGenerator& generator, uint32_t bits) {
  bits = std::min(bits, kWords * 32);
  uint8_t bytes[kBytes + 1];
  const uint32_t length = bits / 8 + 1;
  int failed = generator.GenerateBlock(bytes, length);
  bytes[0] &= static_cast<uint8_t>((1u << (bits % 8)) - 1);
  if (failed == 0) {
    Decode(bytes, length);
  } else {
    *this = HugeInteger();
  }
  zuWipeSecret(bytes, length);
  return failed;
}

int HugeInteger::Randomize(RandomNumberGenerator& generator, const HugeInteger& min, const HugeInteger& max) {
  const HugeInteger range = max.Minus(min);
  if (max.IsLessThan(min) || range.isNegative()) {
    addError(ZU_ERR_HUGE_NEGATIVE_OPERAND);
    *this = HugeInteger();
    return 1;
  }
  const uint32_t bits = range.bitCount();
  const HugeInteger low = min;  // min may be this very value
  do {
    if (Randomize(generator, bits) != 0) return 1;
  } while (IsGreaterThan(range));
  *this = Plus(low);
  return 0;
}
