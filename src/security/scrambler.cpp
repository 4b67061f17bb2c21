/*
 * Scrambles byte or 16-bit text units in place, reversibly, by one of three types: plain
 * inversion, inversion that leaves line ends alone, or a keyed mix of neighbouring pairs. The mix
 * key is the first four units of a process-wide 16-byte area, with the caller's key laid over its
 * start. That area is guarded by a lock and can be replaced with zuSetScramblerKey. decrypt undoes
 * encrypt given the same type, count and key; an unknown type leaves the units as they are.
 */
#include "zu/security/scrambler.h"

#include <cstring>

#include "zu/base/thread_annotations.h"
#include "zu/base/types.h"
#include "zu/core/error.h"
#include "zu/core/str_copy.h"
#include "zu/mds/critical_section.h"

namespace {

constinit ZuCriticalSection ScramblerKeyLock{ZuCriticalSection::StaticTag{}};
struct KeyArea {
  unsigned char units[16];
};

constexpr KeyArea defaultKeyArea() {
  KeyArea area{};
  for (int i = 0; i < 16; ++i) area.units[i] = ZU_SCRAMBLER_DEFAULT_KEY[i];
  return area;
}

// Constant-initialised from the default, so the key is in place before any dynamic initialisation
// could call zuSetScramblerKey.
KeyArea ScramblerKey ZU_GUARDED_BY(ScramblerKeyLock) = defaultKeyArea();

constexpr uint32_t kDelta = 0x9E;
constexpr uint32_t kRounds = 32;

template <typename Unit>
constexpr Unit lineFeed() {
  if constexpr (sizeof(Unit) == 1) {
    return static_cast<Unit>(OS_EOL[0]);
  } else {
    return static_cast<Unit>(OS_EOLW[0]);
  }
}

// Units 0 to 3 of the key area: the process default with the caller's key
// copied over its start.
template <typename Unit>
void keyUnits(const Unit* callerKey, uint32_t k[4]) {
  Unit area[16];
  {
    // The lock covers only the copy. Mixing runs on this snapshot, so a concurrent key change
    // never yields a half-old key.
    ZuCriticalSectionHold hold(ScramblerKeyLock);
    for (int i = 0; i < 16; ++i) area[i] = ScramblerKey.units[i];
  }
  if (callerKey != nullptr) strCopy(area, 16, callerKey);
  // For char16_t each key byte becomes one unit, and only units 0 to 3 feed the mix.
  for (int i = 0; i < 4; ++i) k[i] = area[i];
}

// Arithmetic runs in 32 bits and is cut to the unit at each store; only the
// right shifts need the cut value, which x and y always are.
template <typename Unit>
void mixPair(Unit& x, Unit& y, const uint32_t k[4]) {
  uint32_t sum = 0;
  for (uint32_t round = 0; round < kRounds; ++round) {
    // sum is kept to 8 bits in both directions.
    sum = (sum + kDelta) & 0xFF;
    x = static_cast<Unit>(x + ((((y << 4) + k[0]) ^ (y + sum) ^ ((y >> 5) + k[1]))));
    y = static_cast<Unit>(y + ((((x << 4) + k[2]) ^ (x + sum) ^ ((x >> 5) + k[3]))));
  }
}

template <typename Unit>
void unmixPair(Unit& x, Unit& y, const uint32_t k[4]) {
  // The forward pass ends with sum at 32 times kDelta cut to 8 bits, which is 192. Undoing starts
  // there and steps back after each round.
  uint32_t sum = (kRounds * kDelta) & 0xFF;
  for (uint32_t round = 0; round < kRounds; ++round) {
    // Each round is undone in reverse: y first, using the x the forward round ended with, then x.
    y = static_cast<Unit>(y - ((((x << 4) + k[2]) ^ (x + sum) ^ ((x >> 5) + k[3]))));
    x = static_cast<Unit>(x - ((((y << 4) + k[0]) ^ (y + sum) ^ ((y >> 5) + k[1]))));
    sum = (sum - kDelta) & 0xFF;
  }
}

template <typename Unit>
void invert(Unit* units, uint32_t count, bool keepLines) {
  for (uint32_t i = 0; i < count; ++i) {
    if (!keepLines || units[i] != lineFeed<Unit>()) units[i] = static_cast<Unit>(~units[i]);
  }
}

// The partner of unit i: the next unit, or unit 0 for the last of an odd
// count.
inline uint32_t partner(uint32_t i, uint32_t count) { return i + 1 < count ? i + 1 : 0; }

template <typename Unit>
void mix(Unit* units, uint32_t count, const Unit* key, bool forward) {
  if (count == 0) return;
  uint32_t k[4];
  keyUnits(key, k);
  // A lone unit has no partner, so it is XORed with the first key unit. XOR undoes itself, so
  // decrypting takes the same path.
  if (count == 1) {
    units[0] = static_cast<Unit>(units[0] ^ k[0]);
    return;
  }
  if (forward) {
    // With an odd count the last unit pairs with unit 0, which is mixed twice: count 5 mixes
    // (0,1), (2,3), (4,0).
    for (uint32_t i = 0; i < count; i += 2) mixPair(units[i], units[partner(i, count)], k);
  } else {
    // Pairs are undone in reverse order so that unit 0's second mix is undone first. Count 5
    // undoes (4,0), (2,3), (0,1); count 4 starts at 2.
    for (uint32_t i = (count - 1) & ~1u;; i -= 2) {
      unmixPair(units[i], units[partner(i, count)], k);
      if (i == 0) break;
    }
  }
}

template <typename Unit>
int encryptUnits(Unit* units, uint32_t count, uint16_t type, const Unit* key) {
  switch (type) {
    case ZU_SCRAMBLE_INVERT:
      invert(units, count, false);
      return 0;
    case ZU_SCRAMBLE_LINES: {
      // Inverted, these would come back as a line end, which decrypt leaves
      // alone, or as a NUL that ends the text.
      constexpr Unit becomesLineFeed = static_cast<Unit>(~lineFeed<Unit>());
      constexpr Unit becomesNul = static_cast<Unit>(~Unit{0});
      for (uint32_t i = 0; i < count; ++i) {
        // Every unit is checked before any is changed, so a refusal returns 1 with the text
        // intact.
        if (units[i] == becomesLineFeed || units[i] == becomesNul) {
          addError(ZU_ERR_SCRAMBLE_UNRESTORABLE) << i << uint32_t{units[i]};
          return 1;
        }
      }
      invert(units, count, true);
      return 0;
    }
    case ZU_SCRAMBLE_MIX:
      mix(units, count, key, true);
      return 0;
    default:
      return 0;
  }
}

template <typename Unit>
void decryptUnits(Unit* units, uint32_t count, uint16_t type, const Unit* key) {
  switch (type) {
    case ZU_SCRAMBLE_INVERT:
      invert(units, count, false);
      break;
    case ZU_SCRAMBLE_LINES:
      invert(units, count, true);
      break;
    case ZU_SCRAMBLE_MIX:
      mix(units, count, key, false);
      break;
    default:
      break;
  }
}

}  // namespace

void zuSetScramblerKey(const unsigned char* key) {
  ZuCriticalSectionHold hold(ScramblerKeyLock);
  // A null key restores the default; otherwise 16 bytes are read from key.
  std::memcpy(ScramblerKey.units, key != nullptr ? key : ZU_SCRAMBLER_DEFAULT_KEY, sizeof ScramblerKey.units);
}

int encrypt(unsigned char* units, uint32_t count, uint16_t type, const unsigned char* key) {
  return encryptUnits(units, count, type, key);
}

int encrypt(char16_t* units, uint32_t count, uint16_t type, const char16_t* key) {
  return encryptUnits(units, count, type, key);
}

void decrypt(unsigned char* units, uint32_t count, uint16_t type, const unsigned char* key) {
  decryptUnits(units, count, type, key);
}

void decrypt(char16_t* units, uint32_t count, uint16_t type, const char16_t* key) {
  decryptUnits(units, count, type, key);
}
