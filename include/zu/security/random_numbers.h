// Random bytes for key material and for reproducible test values. One
// thread at a time per generator.
#ifndef ZU_SECURITY_RANDOM_NUMBERS_H
#define ZU_SECURITY_RANDOM_NUMBERS_H

#include "zu/base/export.h"
#include "zu/base/integers.h"
#include "zu/base/object.h"

#include <cstdint>
#include <type_traits>

// Two kinds, chosen at construction:
//   RandomNumberGenerator()      every value comes from the kernel's random
//                                source; use it for keys and nonces.
//   RandomNumberGenerator(seed)  the Park-Miller minimal standard generator
//                                (multiplier 48271) started at seed: the same
//                                seed gives the same values. Predictable, so
//                                never for secrets.
// A seed outside 1 to 2147483646 would stick at 0 or leave the generator's
// cycle; it records error 7963, and such a generator produces nothing: each
// call records 7963 again and yields zeros (GenerateU32: min), and
// GenerateBlock returns 1. A failing kernel source (7964) fails the same
// way for that call.
class ZU_EXPORT RandomNumberGenerator : public ZuObject {
 public:
  static constexpr uint32_t kModulus = 2147483647;  // 2^31 - 1
  static constexpr uint32_t kMultiplier = 48271;
  static constexpr uint32_t kQuotient = kModulus / kMultiplier;   // 44488
  static constexpr uint32_t kRemainder = kModulus % kMultiplier;  // 3399

  RandomNumberGenerator();
  explicit RandomNumberGenerator(uint32_t seed);
  // A seed of any other integer type, refused as above when its value lies
  // outside the range (never cut to 32 bits into it).
  template <typename T, ZuIfNumber<T> = 0, std::enable_if_t<!std::is_same<T, uint32_t>::value, int> = 0>
  explicit RandomNumberGenerator(T seed)
      : RandomNumberGenerator(seed >= 1 && static_cast<uint64_t>(seed) < kModulus ? static_cast<uint32_t>(seed)
                                                                                   : uint32_t{0}) {}
  ~RandomNumberGenerator() override;

  // False for a generator refused at construction.
  bool usable() const { return kind_ != Kind::REFUSED; }

  uint8_t GenerateByte();
  uint32_t GenerateBit();  // 0 or 1
  // Fills length bytes. 0/1; after 1 the buffer holds zeros.
  // REQUIRES: buffer holds length bytes.
  int GenerateBlock(uint8_t* buffer, uint32_t length);
  // A value from min to max, both included; min after an error, and for
  // max below min (error 7962).
  uint32_t GenerateU32(uint32_t min, uint32_t max);

 private:
  enum class Kind : uint8_t { SYSTEM, SEEDED, REFUSED };

  // One step of the seeded generator; the byte is the state's four bytes
  // folded together.
  uint8_t nextSeededByte();
  int refuse();

  uint32_t state_ = 0;
  Kind kind_ = Kind::SYSTEM;
};

#endif
