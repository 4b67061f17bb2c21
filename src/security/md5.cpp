/*
 * Computes an MD5 digest of a bit string held in 32-bit words. zuMD5 runs transform on each full
 * 512-bit block, then builds one or two padded tail blocks and runs transform on those as well.
 * transform mixes sixteen message words into the four-word state through 64 ZU_MD5_STEP steps,
 * grouped by the round functions F, G, H and I, and adds the result back into the state. Nothing
 * is shared between calls: each call starts from its own fixed starting state.
 */
#include "zu/security/md5.h"

#include <cstring>

namespace {

// Precondition: n is between 1 and 31. The steps below use only 4 to 23.
inline uint32_t rotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The four rounds of RFC 1321 with its sine constants, written out so that
// the compiler keeps the state in registers.
#define ZU_MD5_STEP(f, a, b, c, d, x, t, s) \
  a += f(b, c, d) + (x) + (t);              \
  a = rotateLeft(a, s) + b;

// Bitwise select on x: where x has a 1 the bit comes from y, and elsewhere from z.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// Bitwise select on z: where z has a 1 the bit comes from x, and elsewhere from y.
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Processes one 512-bit block. m holds 16 words whose bytes count from the low byte, as zuMD5
// packs them. The working copy a..d goes through the 64 steps, and each step updates the next
// variable in turn. The copy is then added to state, so each block builds on the blocks before it.
void transform(uint32_t state[4], const uint32_t* m) {
  uint32_t a = state[0];
  uint32_t b = state[1];
  uint32_t c = state[2];
  uint32_t d = state[3];

  ZU_MD5_STEP(F, a, b, c, d, m[0], 0xd76aa478, 7)
  ZU_MD5_STEP(F, d, a, b, c, m[1], 0xe8c7b756, 12)
  ZU_MD5_STEP(F, c, d, a, b, m[2], 0x242070db, 17)
  ZU_MD5_STEP(F, b, c, d, a, m[3], 0xc1bdceee, 22)
  ZU_MD5_STEP(F, a, b, c, d, m[4], 0xf57c0faf, 7)
  ZU_MD5_STEP(F, d, a, b, c, m[5], 0x4787c62a, 12)
  ZU_MD5_STEP(F, c, d, a, b, m[6], 0xa8304613, 17)
  ZU_MD5_STEP(F, b, c, d, a, m[7], 0xfd469501, 22)
  ZU_MD5_STEP(F, a, b, c, d, m[8], 0x698098d8, 7)
  ZU_MD5_STEP(F, d, a, b, c, m[9], 0x8b44f7af, 12)
  ZU_MD5_STEP(F, c, d, a, b, m[10], 0xffff5bb1, 17)
  ZU_MD5_STEP(F, b, c, d, a, m[11], 0x895cd7be, 22)
  ZU_MD5_STEP(F, a, b, c, d, m[12], 0x6b901122, 7)
  ZU_MD5_STEP(F, d, a, b, c, m[13], 0xfd987193, 12)
  ZU_MD5_STEP(F, c, d, a, b, m[14], 0xa679438e, 17)
  ZU_MD5_STEP(F, b, c, d, a, m[15], 0x49b40821, 22)

  ZU_MD5_STEP(G, a, b, c, d, m[1], 0xf61e2562, 5)
  ZU_MD5_STEP(G, d, a, b, c, m[6], 0xc040b340, 9)
  ZU_MD5_STEP(G, c, d, a, b, m[11], 0x265e5a51, 14)
  ZU_MD5_STEP(G, b, c, d, a, m[0], 0xe9b6c7aa, 20)
  ZU_MD5_STEP(G, a, b, c, d, m[5], 0xd62f105d, 5)
  ZU_MD5_STEP(G, d, a, b, c, m[10], 0x02441453, 9)
  ZU_MD5_STEP(G, c, d, a, b, m[15], 0xd8a1e681, 14)
  ZU_MD5_STEP(G, b, c, d, a, m[4], 0xe7d3fbc8, 20)
  ZU_MD5_STEP(G, a, b, c, d, m[9], 0x21e1cde6, 5)
  ZU_MD5_STEP(G, d, a, b, c, m[14], 0xc33707d6, 9)
  ZU_MD5_STEP(G, c, d, a, b, m[3], 0xf4d50d87, 14)
  ZU_MD5_STEP(G, b, c, d, a, m[8], 0x455a14ed, 20)
  ZU_MD5_STEP(G, a, b, c, d, m[13], 0xa9e3e905, 5)
  ZU_MD5_STEP(G, d, a, b, c, m[2], 0xfcefa3f8, 9)
  ZU_MD5_STEP(G, c, d, a, b, m[7], 0x676f02d9, 14)
  ZU_MD5_STEP(G, b, c, d, a, m[12], 0x8d2a4c8a, 20)

  ZU_MD5_STEP(H, a, b, c, d, m[5], 0xfffa3942, 4)
  ZU_MD5_STEP(H, d, a, b, c, m[8], 0x8771f681, 11)
  ZU_MD5_STEP(H, c, d, a, b, m[11], 0x6d9d6122, 16)
  ZU_MD5_STEP(H, b, c, d, a, m[14], 0xfde5380c, 23)
  ZU_MD5_STEP(H, a, b, c, d, m[1], 0xa4beea44, 4)
  ZU_MD5_STEP(H, d, a, b, c, m[4], 0x4bdecfa9, 11)
  ZU_MD5_STEP(H, c, d, a, b, m[7], 0xf6bb4b60, 16)
  ZU_MD5_STEP(H, b, c, d, a, m[10], 0xbebfbc70, 23)
  ZU_MD5_STEP(H, a, b, c, d, m[13], 0x289b7ec6, 4)
  ZU_MD5_STEP(H, d, a, b, c, m[0], 0xeaa127fa, 11)
  ZU_MD5_STEP(H, c, d, a, b, m[3], 0xd4ef3085, 16)
  ZU_MD5_STEP(H, b, c, d, a, m[6], 0x04881d05, 23)
  ZU_MD5_STEP(H, a, b, c, d, m[9], 0xd9d4d039, 4)
  ZU_MD5_STEP(H, d, a, b, c, m[12], 0xe6db99e5, 11)
  ZU_MD5_STEP(H, c, d, a, b, m[15], 0x1fa27cf8, 16)
  ZU_MD5_STEP(H, b, c, d, a, m[2], 0xc4ac5665, 23)

  ZU_MD5_STEP(I, a, b, c, d, m[0], 0xf4292244, 6)
  ZU_MD5_STEP(I, d, a, b, c, m[7], 0x432aff97, 10)
  ZU_MD5_STEP(I, c, d, a, b, m[14], 0xab9423a7, 15)
  ZU_MD5_STEP(I, b, c, d, a, m[5], 0xfc93a039, 21)
  ZU_MD5_STEP(I, a, b, c, d, m[12], 0x655b59c3, 6)
  ZU_MD5_STEP(I, d, a, b, c, m[3], 0x8f0ccc92, 10)
  ZU_MD5_STEP(I, c, d, a, b, m[10], 0xffeff47d, 15)
  ZU_MD5_STEP(I, b, c, d, a, m[1], 0x85845dd1, 21)
  ZU_MD5_STEP(I, a, b, c, d, m[8], 0x6fa87e4f, 6)
  ZU_MD5_STEP(I, d, a, b, c, m[15], 0xfe2ce6e0, 10)
  ZU_MD5_STEP(I, c, d, a, b, m[6], 0xa3014314, 15)
  ZU_MD5_STEP(I, b, c, d, a, m[13], 0x4e0811a1, 21)
  ZU_MD5_STEP(I, a, b, c, d, m[4], 0xf7537e82, 6)
  ZU_MD5_STEP(I, d, a, b, c, m[11], 0xbd3af235, 10)
  ZU_MD5_STEP(I, c, d, a, b, m[2], 0x2ad7d2bb, 15)
  ZU_MD5_STEP(I, b, c, d, a, m[9], 0xeb86d391, 21)

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef ZU_MD5_STEP

}  // namespace

// The message bytes lie low byte first within each word, and the bits of a byte from its most
// significant bit. bits is the length, so the message is under 2^32 bits. words must hold at least
// (bits + 31) / 32 words. result receives the four state words, not bytes.
void zuMD5(const uint32_t* words, uint32_t bits, uint32_t result[4]) {
  uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  const uint32_t blocks = bits / 512;
  for (uint32_t i = 0; i < blocks; ++i) transform(state, words + size_t{i} * 16);

  // The tail: the last partial block, the 1 bit right behind the message,
  // zeros, and the length in bits in the last two words (a second block
  // when the tail leaves no room for it).
  const uint32_t tailBits = bits % 512;
  // Two blocks of room, zeroed, so every word past the copied tail is already padding.
  uint32_t tail[32] = {};
  // Copies only the words that hold message bits. Example: tailBits 24 copies one word.
  std::memcpy(tail, words + size_t{blocks} * 16, size_t{(tailBits + 31) / 32} * sizeof(uint32_t));
  const uint32_t byteIndex = tailBits / 8;
  const uint32_t bitInByte = tailBits % 8;
  const uint32_t word = byteIndex / 4;
  const uint32_t shift = 8 * (byteIndex % 4);
  // keep masks the message bits of the byte that takes the 1 bit. bitInByte 3 gives 0xE0, which
  // keeps the top three bits, and the 1 goes in as 0x10. bitInByte 0 gives 0, so the byte becomes
  // 0x80.
  const uint32_t keep = (0xFF00u >> bitInByte) & 0xFF;
  const uint32_t lastByte = ((tail[word] >> shift) & keep) | (0x80u >> bitInByte);
  // below keeps the lower bytes of the word. The higher bytes lie past the message and are
  // cleared. Example: bits 24 gives byteIndex 3, shift 24 and below 0xFFFFFF, so tail[0] keeps
  // three message bytes and gets 0x80 on top.
  const uint32_t below = shift == 0 ? 0 : (1u << shift) - 1;
  tail[word] = (tail[word] & below) | (lastByte << shift);
  // The length takes bytes 56 to 63 of the last block, so a 1 bit at byte 56 or later needs a
  // second block. Example: tailBits 448 gives byteIndex 56 and two blocks.
  const uint32_t tailBlocks = byteIndex < 56 ? 1 : 2;
  tail[16 * tailBlocks - 2] = bits;
  // The high half of the length is always zero, since bits has only 32 bits.
  tail[16 * tailBlocks - 1] = 0;
  transform(state, tail);
  if (tailBlocks == 2) transform(state, tail + 16);
  for (int i = 0; i < 4; ++i) result[i] = state[i];
}
