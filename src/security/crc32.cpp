#include "zu/security/crc32.h"

#include "core/cpu_features.h"
#include "security/crc32_tables.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Table 0 is the byte-at-a-time table; table k advances a byte's
// contribution by k more zero bytes, so sixteen bytes fold in with sixteen
// independent lookups (slicing by sixteen).
constexpr int kSlices = 16;

constexpr std::array<std::array<uint32_t, 256>, kSlices> makeTables() {
  std::array<std::array<uint32_t, 256>, kSlices> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; ++n) {
    for (int k = 1; k < kSlices; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  }
  return t;
}

constexpr auto kTables = makeTables();

inline uint32_t loadLittle32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

uint32_t zuCRC32ByTables(uint32_t crc, const unsigned char* bytes, size_t length) {
  const auto& t = kTables;
  while (length >= 16) {
    const uint32_t a = crc ^ loadLittle32(bytes);
    const uint32_t b = loadLittle32(bytes + 4);
    const uint32_t c = loadLittle32(bytes + 8);
    const uint32_t d = loadLittle32(bytes + 12);
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    bytes += 16;
    length -= 16;
  }
  while (length-- > 0) crc = (crc >> 8) ^ t[0][(crc ^ *bytes++) & 0xFF];
  return crc;
}

namespace {

#if defined(__x86_64__)

// Folding with carry-less multiplication. The register is a remainder
// modulo P, so any stretch of the message may be replaced by a shorter one
// congruent to it modulo P: a 128-bit lane X = Xa x^64 + Xb (Xa the first
// eight bytes) standing d bits before the lane it is folded into becomes
// Xa (x^(d+64) mod P) + Xb (x^d mod P). Bit i of a 64-bit operand is the
// coefficient of x^(63 - i) (the reflected order the register uses), and
// the product of two such operands comes out one degree short in the
// 128-bit lane, so each constant is x^(n - 1) mod P.
constexpr uint64_t reflectedPowerModP(int n) {
  constexpr uint64_t kP = 0x104C11DB7;  // x^32 + ... + 1, the unreflected polynomial
  uint64_t r = 1;                        // x^0
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if ((r >> 32) & 1) r ^= kP;
  }
  uint64_t out = 0;
  for (int i = 0; i < 32; ++i) {
    if ((r >> i) & 1) out |= uint64_t{1} << (63 - i);
  }
  return out;
}

// Folding one lane onto the lane 512 bits on, and onto the next lane.
constexpr uint64_t kFold512High = reflectedPowerModP(512 + 64 - 1);
constexpr uint64_t kFold512Low = reflectedPowerModP(512 - 1);
constexpr uint64_t kFold128High = reflectedPowerModP(128 + 64 - 1);
constexpr uint64_t kFold128Low = reflectedPowerModP(128 - 1);

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i lane, __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(lane, constants, 0x00), _mm_clmulepi64_si128(lane, constants, 0x11));
}

inline __m128i load128(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// REQUIRES: length >= 64. Folds all whole 16-byte lanes down to one, whose
// remainder the tables then take, followed by the bytes left over.
__attribute__((target("pclmul,sse2"))) uint32_t updateByFolding(uint32_t crc, const unsigned char* bytes,
                                                                 size_t length) {
  const __m128i by512 = _mm_set_epi64x(static_cast<long long>(kFold512Low), static_cast<long long>(kFold512High));
  const __m128i by128 = _mm_set_epi64x(static_cast<long long>(kFold128Low), static_cast<long long>(kFold128High));
  __m128i x0 = _mm_xor_si128(load128(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = load128(bytes + 16);
  __m128i x2 = load128(bytes + 32);
  __m128i x3 = load128(bytes + 48);
  bytes += 64;
  length -= 64;
  while (length >= 64) {
    x0 = _mm_xor_si128(fold(x0, by512), load128(bytes));
    x1 = _mm_xor_si128(fold(x1, by512), load128(bytes + 16));
    x2 = _mm_xor_si128(fold(x2, by512), load128(bytes + 32));
    x3 = _mm_xor_si128(fold(x3, by512), load128(bytes + 48));
    bytes += 64;
    length -= 64;
  }
  x1 = _mm_xor_si128(fold(x0, by128), x1);
  x2 = _mm_xor_si128(fold(x1, by128), x2);
  x3 = _mm_xor_si128(fold(x2, by128), x3);
  while (length >= 16) {
    x3 = _mm_xor_si128(fold(x3, by128), load128(bytes));
    bytes += 16;
    length -= 16;
  }
  unsigned char last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x3);
  return zuCRC32ByTables(zuCRC32ByTables(0, last, sizeof last), bytes, length);
}

#endif

}  // namespace

uint32_t updateCRC32(uint32_t crc, const unsigned char* bytes, uint32_t length) {
#if defined(__x86_64__)
  if (length >= 64 && zucpu::hasCarrylessMultiply()) return updateByFolding(crc, bytes, length);
#endif
  return zuCRC32ByTables(crc, bytes, length);
}
