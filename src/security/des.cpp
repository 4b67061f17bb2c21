/*
 * Runs DES block encryption with CBC chaining for several cipher objects. desKeySchedule turns an
 * 8-byte key into 16 round keys, each split into an even and an odd word. desBlock applies the
 * initial exchanges, then 16 rounds through an S-box and P table built at compile time, then the
 * final exchanges. DESwCBCEncryptor chains with the pointer ProcessBlock receives, while the
 * Oracle classes ignore that pointer and XOR their own chain_, the previous input block, into each
 * cipher output. ZuDES3OracleBase rebuilds three DESwCBCEncryptor schedules from a 16- or 24-byte
 * key whenever its changed flag is set, and cipherThree runs a block through them in order.
 */
#include "zu/security/des.h"

#include <array>
#include <cstring>

#include "mds/wipe.h"

namespace {

// ---- the standard's tables, bit numbers counted from 1 at the most
// significant bit ----

constexpr uint8_t kSBoxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Output bit bit+1 of the round function takes bit kP[bit] of the combined S-box output.
constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6, 22, 11, 4,  25};

// Takes 56 of the 64 key bits, never a multiple of 8, so the parity bits drop out. The first 28
// form C and the rest form D.
constexpr uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Picks each round key's 48 bits from the 56 bits of C followed by D.
constexpr uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The sixteen rotations add up to 28, so C and D end each schedule back where they began.
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// S-box i and the P permutation in one table: the round function's 32-bit
// contribution of S-box i for each 6-bit input.
constexpr std::array<std::array<uint32_t, 64>, 8> makeSP() {
  std::array<std::array<uint32_t, 64>, 8> sp{};
  for (int box = 0; box < 8; ++box) {
    for (uint32_t in = 0; in < 64; ++in) {
      // The outer two bits of the 6-bit input pick the row and the middle four pick the column.
      // For example, 35 (100011) gives row 3, column 1.
      const uint32_t row = ((in >> 4) & 2) | (in & 1);
      const uint32_t column = (in >> 1) & 15;
      // Box i's 4-bit output is placed at its own position in the 32-bit word. Because P only
      // moves bits, XORing the eight permuted pieces gives P of the whole S-box output.
      const uint32_t sOut = uint32_t{kSBoxes[box][row][column]} << (28 - 4 * box);
      uint32_t out = 0;
      for (int bit = 0; bit < 32; ++bit) {
        // Bits are counted from 1 at the top, hence the shift by 32 - kP[bit].
        if ((sOut >> (32 - kP[bit])) & 1) out |= 1u << (31 - bit);
      }
      sp[box][in] = out;
    }
  }
  return sp;
}

constexpr auto kSP = makeSP();

// n must be between 1 and 31, and the callers pass 3 and 31.
inline uint32_t rotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Big-endian, so block byte 0 supplies the most significant bits of the half.
inline uint32_t load32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

inline void store32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// The expansion E gives S-box i the 6 bits of R at rotateRight(R, 27 - 4i);
// the even boxes read rotateRight(R, 3) a byte apart, the odd boxes
// rotateRight(R, 31), so a round needs two rotations. Each round key is
// stored as those two words: pieces 0, 2, 4, 6 and pieces 1, 3, 5, 7.
inline uint32_t roundFunction(uint32_t r, uint32_t evenKey, uint32_t oddKey) {
  const uint32_t even = rotateRight(r, 3) ^ evenKey;
  const uint32_t odd = rotateRight(r, 31) ^ oddKey;
  // Each word holds four 6-bit groups a byte apart, and masking with 63 drops the two bits between
  // groups.
  return kSP[0][(even >> 24) & 63] ^ kSP[2][(even >> 16) & 63] ^ kSP[4][(even >> 8) & 63] ^
         kSP[6][even & 63] ^ kSP[1][(odd >> 24) & 63] ^ kSP[3][(odd >> 16) & 63] ^
         kSP[5][(odd >> 8) & 63] ^ kSP[7][odd & 63];
}

// The initial permutation as five exchanges of bit groups between the
// halves; the final permutation runs them backwards.
inline void exchange(uint32_t& a, uint32_t& b, int shift, uint32_t mask) {
  // Swaps the bits of a >> shift selected by mask with the same bits of b. Calling it again with
  // the same arguments restores both words, which is how the final permutation undoes the initial
  // one.
  const uint32_t t = ((a >> shift) ^ b) & mask;
  b ^= t;
  a ^= t << shift;
}

void desBlock(const uint32_t* schedule, unsigned char* block) {
  uint32_t l = load32(block);
  uint32_t r = load32(block + 4);
  exchange(l, r, 4, 0x0f0f0f0f);
  exchange(l, r, 16, 0x0000ffff);
  exchange(r, l, 2, 0x33333333);
  exchange(r, l, 8, 0x00ff00ff);
  exchange(l, r, 1, 0x55555555);
  // Two rounds per pass with no swap of halves: the first updates l from r with keys 2*round and
  // 2*round+1, and the second updates r from l with the next two words.
  for (int round = 0; round < 16; round += 2) {
    l ^= roundFunction(r, schedule[2 * round], schedule[2 * round + 1]);
    r ^= roundFunction(l, schedule[2 * round + 2], schedule[2 * round + 3]);
  }
  // The last round's halves go out exchanged.
  exchange(r, l, 1, 0x55555555);
  exchange(l, r, 8, 0x00ff00ff);
  exchange(l, r, 2, 0x33333333);
  exchange(r, l, 16, 0x0000ffff);
  exchange(r, l, 4, 0x0f0f0f0f);
  store32(block, r);
  store32(block + 4, l);
}

// The 16 round keys, each as the even and odd words roundFunction takes;
// for decryption in reverse order.
void desKeySchedule(const unsigned char* key, CipherDir direction, uint32_t* schedule) {
  // Loads the key bytes as one big-endian 64-bit value, so the table's bit n sits at shift 64 - n.
  uint64_t k = 0;
  for (int i = 0; i < 8; ++i) k = k << 8 | key[i];
  uint32_t c = 0;
  uint32_t d = 0;
  for (int i = 0; i < 28; ++i) {
    c = c << 1 | static_cast<uint32_t>((k >> (64 - kPC1[i])) & 1);
    d = d << 1 | static_cast<uint32_t>((k >> (64 - kPC1[28 + i])) & 1);
  }
  for (int round = 0; round < 16; ++round) {
    const int s = kShifts[round];
    // A 28-bit left rotation, masked back to 28 bits after the shift.
    c = ((c << s) | (c >> (28 - s))) & 0x0fffffff;
    d = ((d << s) | (d >> (28 - s))) & 0x0fffffff;
    // C fills the upper 28 of the 56 bits and D the lower 28, matching PC2's numbering from 1 at
    // the top.
    const uint64_t cd = uint64_t{c} << 28 | d;
    uint32_t pieces[8] = {};
    for (int bit = 0; bit < 48; ++bit) {
      const uint32_t value = static_cast<uint32_t>((cd >> (56 - kPC2[bit])) & 1);
      // Six bits per S-box piece, most significant first: bits 0 to 5 go to piece 0 and bits 6 to
      // 11 go to piece 1.
      pieces[bit / 6] |= value << (5 - bit % 6);
    }
    // Decryption runs the same rounds with the keys stored from last to first, so round 0's key
    // lands in slot 15.
    const int slot = direction == ZU_DECRYPT ? 15 - round : round;
    // Each piece sits in the low six bits of its byte, the same groups roundFunction masks with
    // 63.
    schedule[2 * slot] = pieces[0] << 24 | pieces[2] << 16 | pieces[4] << 8 | pieces[6];
    schedule[2 * slot + 1] = pieces[1] << 24 | pieces[3] << 16 | pieces[5] << 8 | pieces[7];
  }
}

inline void xor8(unsigned char* target, const unsigned char* source) {
  for (int i = 0; i < 8; ++i) target[i] ^= source[i];
}

}  // namespace

// ---- DESwCBCEncryptor ----

DESwCBCEncryptor::~DESwCBCEncryptor() {
  zuWipeSecret(key_, sizeof key_);
  zuWipeSecret(schedule_, sizeof schedule_);
}

void DESwCBCEncryptor::SetKey(const unsigned char* key, CipherDir direction) {
  // Always reads 8 bytes of key. The direction decides whether the schedule encrypts or decrypts.
  std::memcpy(key_, key, sizeof key_);
  desKeySchedule(key_, direction, schedule_);
}

void DESwCBCEncryptor::SetIV(const unsigned char* iv) {
  std::memcpy(iv_, iv, sizeof iv_);
  std::memcpy(chain_, iv, sizeof chain_);
}

void DESwCBCEncryptor::ProcessBlock(unsigned char* block, const unsigned char* chain, CipherDir direction) {
  // Encryption XORs the chain in before the cipher and decryption XORs it after. The schedule, not
  // this argument, decides which way desBlock goes, so the direction must match the one given to
  // SetKey.
  if (direction == ZU_ENCRYPT) {
    xor8(block, chain);
    desBlock(schedule_, block);
  } else {
    desBlock(schedule_, block);
    xor8(block, chain);
  }
}

// The bare cipher without any chaining, used by the Oracle classes.
void DESwCBCEncryptor::cipherBlock(unsigned char* block) const { desBlock(schedule_, block); }

// ---- DESwCBCEncryptorOracle ----

DESwCBCEncryptorOracle::~DESwCBCEncryptorOracle() { zuWipeSecret(chain_, sizeof chain_); }

void DESwCBCEncryptorOracle::SetKey(const unsigned char* key, CipherDir direction) {
  des_.SetKey(key, direction);
}

void DESwCBCEncryptorOracle::SetIV(const unsigned char* iv) {
  std::memcpy(iv_, iv, sizeof iv_);
  std::memcpy(chain_, iv, sizeof chain_);
}

// Ignores the chain argument and XORs in the input block saved by the previous call, or the IV at
// first. With a decrypting key this gives CBC decryption.
void DESwCBCEncryptorOracle::ProcessBlock(unsigned char* block, const unsigned char*, CipherDir) {
  unsigned char input[8];
  std::memcpy(input, block, sizeof input);
  des_.cipherBlock(block);
  xor8(block, chain_);
  std::memcpy(chain_, input, sizeof chain_);
}

// ---- triple DES ----

ZuDES3OracleBase::~ZuDES3OracleBase() { zuWipeSecret(key_, sizeof key_); }

// Setting changed makes the next cipherThree rebuild the three schedules.
void ZuDES3OracleBase::setCipherStrength(int32_t bits) {
  strength_ = bits;
  changed = 1;
}

void ZuDES3OracleBase::copyKey(const unsigned char* key) {
  // A strength of 112 copies two 8-byte keys, and any other strength copies three.
  std::memcpy(key_, key, strength_ == 112 ? 16 : 24);
}

void ZuDES3OracleBase::SetKey(const unsigned char* key, CipherDir) {
  copyKey(key);
  changed = 1;
}

void ZuDES3OracleBase::SetIV(const unsigned char* iv) {
  std::memcpy(iv_, iv, sizeof iv_);
  std::memcpy(chain_, iv, sizeof chain_);
}

void ZuDES3OracleBase::prepareForward() {
  // With 112 bits the third key is the first one again.
  const unsigned char* k3 = strength_ == 112 ? key_ : key_ + 16;
  // Encrypt, decrypt, encrypt, under the first, second and third keys in turn.
  first_.SetKey(key_, ZU_ENCRYPT);
  second_.SetKey(key_ + 8, ZU_DECRYPT);
  third_.SetKey(k3, ZU_ENCRYPT);
  changed = 0;
}

void ZuDES3OracleBase::prepareReverse() {
  const unsigned char* k3 = strength_ == 112 ? key_ : key_ + 16;
  // Decrypt, encrypt, decrypt with the keys in reverse order, which undoes prepareForward's
  // sequence.
  first_.SetKey(k3, ZU_DECRYPT);
  second_.SetKey(key_ + 8, ZU_ENCRYPT);
  third_.SetKey(key_, ZU_DECRYPT);
  changed = 0;
}

void ZuDES3OracleBase::cipherThree(unsigned char* block) {
  // After a key or strength change the forward order is rebuilt. Otherwise a prepareReverse done
  // earlier stays in effect.
  if (changed != 0) prepareForward();
  first_.cipherBlock(block);
  second_.cipherBlock(block);
  third_.cipherBlock(block);
}

// Like the single-DES oracle, this chains on the previous input block. With prepareReverse's
// schedules it gives triple-DES CBC decryption.
void DES3EncryptorOracle::ProcessBlock(unsigned char* block, const unsigned char*, CipherDir) {
  unsigned char input[8];
  std::memcpy(input, block, sizeof input);
  cipherThree(block);
  xor8(block, chain_);
  std::memcpy(chain_, input, sizeof chain_);
}

void DES3EncryptorOracle::ResetKeyAndIV(const unsigned char* key, const unsigned char* iv) {
  copyKey(key);
  // prepareReverse clears changed, so cipherThree keeps the reverse order until the key or
  // strength is set again.
  prepareReverse();
  SetIV(iv);
}

void DES3EncryptorOracleE::ProcessBlock(unsigned char* block, const unsigned char*, CipherDir) {
  // CBC encryption: the chain is XORed in before the cipher, and the output becomes the next
  // chain.
  xor8(block, chain_);
  cipherThree(block);
  std::memcpy(chain_, block, sizeof chain_);
}

// Keeps the current chain_, and only the key and the three schedules change.
void DES3EncryptorOracleE::ResetKey(const unsigned char* key) {
  copyKey(key);
  prepareReverse();
}
