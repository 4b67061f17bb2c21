/*
 * Random bytes come from one of three sources fixed at construction: the kernel through getrandom,
 * a seeded multiplicative congruential generator, or a refused seed that fails every draw.
 * GenerateBlock dispatches on the kind and zeroes the buffer on any failure. The byte, bit and
 * bounded-integer helpers all draw through it.
 */
#include "zu/security/random_numbers.h"

#include <errno.h>
#include <sys/random.h>

#include <cstring>

#include "mds/wipe.h"
#include "zu/core/error.h"
#include "zu/security/huge_integer.h"

namespace {

// Bytes from the kernel's random source. 0/1.
int systemRandom(uint8_t* out, uint32_t count) {
  uint32_t filled = 0;
  while (filled < count) {
    // getrandom may return fewer bytes than asked or be interrupted, so the loop runs until every
    // byte is filled.
    const ssize_t got = getrandom(out + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      addError(ZU_ERR_RANDOM_SOURCE) << int32_t{errno};
      return 1;
    }
    filled += static_cast<uint32_t>(got);
  }
  return 0;
}

}  // namespace

RandomNumberGenerator::RandomNumberGenerator() = default;

RandomNumberGenerator::RandomNumberGenerator(uint32_t seed) : state_(seed), kind_(Kind::SEEDED) {
  // 0 is a fixed point of the step, and m or more leaves the cycle.
  if (seed == 0 || seed >= kModulus) {
    kind_ = Kind::REFUSED;
    // state_ already holds the rejected seed, which refuse reports.
    refuse();
  }
}

RandomNumberGenerator::~RandomNumberGenerator() { zuWipeSecret(&state_, sizeof state_); }

int RandomNumberGenerator::refuse() {
  addError(ZU_ERR_RANDOM_SEED) << state_;
  return 1;
}

uint8_t RandomNumberGenerator::nextSeededByte() {
  // Schrage's factorisation keeps a * state mod m within 32 bits.
  const auto state = static_cast<int32_t>(state_);
  int32_t t = static_cast<int32_t>(kMultiplier) * (state % static_cast<int32_t>(kQuotient)) -
              static_cast<int32_t>(kRemainder) * (state / static_cast<int32_t>(kQuotient));
  // Schrage's difference may be zero or negative, and one addition of the modulus brings it back
  // into range.
  if (t <= 0) t += static_cast<int32_t>(kModulus);
  state_ = static_cast<uint32_t>(t);
  // All four bytes of the new state are folded together by XOR into the output byte.
  return static_cast<uint8_t>(state_ ^ (state_ >> 8) ^ (state_ >> 16) ^ (state_ >> 24));
}

int RandomNumberGenerator::GenerateBlock(uint8_t* buffer, uint32_t length) {
  int failed = 0;
  switch (kind_) {
    case Kind::SYSTEM:
      failed = systemRandom(buffer, length);
      break;
    case Kind::SEEDED:
      for (uint32_t i = 0; i < length; ++i) buffer[i] = nextSeededByte();
      break;
    case Kind::REFUSED:
      failed = refuse();
      break;
  }
  if (failed != 0) std::memset(buffer, 0, length);
  return failed;
}

uint8_t RandomNumberGenerator::GenerateByte() {
  uint8_t byte = 0;
  // Failure is not reported here: the zeroed byte simply comes back as 0.
  GenerateBlock(&byte, 1);
  return byte;
}

uint32_t RandomNumberGenerator::GenerateBit() { return Parity(GenerateByte()); }

uint32_t RandomNumberGenerator::GenerateU32(uint32_t min, uint32_t max) {
  if (max < min) {
    addError(ZU_ERR_HUGE_NEGATIVE_OPERAND);
    return min;
  }
  const uint32_t range = max - min;
  const uint32_t bytes = BytePrecision(range);
  const uint32_t bits = BitPrecision(range);
  uint32_t value = 0;
  // Bytes are joined high first, so 0x01 then 0x2C make 300. The value is then cropped and redrawn
  // until it falls within range, so every result lies between min and max. A failed draw returns
  // min.
  do {
    uint8_t drawn[4];
    if (GenerateBlock(drawn, bytes) != 0) return min;
    value = 0;
    for (uint32_t i = 0; i < bytes; ++i) value = (value << 8) | drawn[i];
    value = Crop(value, bits);
  } while (value > range);
  return min + value;
}
