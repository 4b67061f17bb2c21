#include "zu/core/str_compare.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <strings.h>

#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/cpu_features.h"
#include "core/str_compare_ci.h"
#include "core/text_units.h"
#include "zu/mds/ram.h"

using zutext::combinePair;
using zutext::foldedOrder;
using zutext::isHighSurrogate;
using zutext::isLowSurrogate;

namespace {

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int byLength(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Code points of a UTF-16 text, counted (end set) or NUL-terminated.
struct CodePoints {
  const char16_t* start;
  const char16_t* p;
  const char16_t* end;  // null: up to the NUL

  bool done() const { return end != nullptr ? p >= end : *p == 0; }
  uint32_t unitsRead() const { return static_cast<uint32_t>(p - start); }
  // REQUIRES: !done().
  uint32_t next() {
    uint32_t size = zutext::wideCharSize(p, end != nullptr ? static_cast<uint32_t>(end - p) : 2);
    uint32_t unit = *p;
    p += size;
    if (size == 2) return combinePair(unit, p[-1]);
    // Without its low surrogate: the lowest code point of its block.
    return isHighSurrogate(unit) ? (unit - 0xD800) * 0x400 + 0x10000 : unit;
  }
};

CodePoints terminated(const char16_t* text) { return {text, text, nullptr}; }
CodePoints counted(const char16_t* text, uint32_t count) { return {text, text, text + count}; }

uint32_t same(uint32_t codePoint) { return codePoint; }
uint32_t upper(uint32_t codePoint) { return static_cast<uint32_t>(u_toupper(static_cast<UChar32>(codePoint))); }

template <class Fold>
int compareCodePoints(CodePoints a, CodePoints b, Fold fold) {
  for (;;) {
    bool endA = a.done();
    bool endB = b.done();
    // A lone high surrogate reads as the code point of a pair, so equal
    // code points can still be texts of different lengths.
    if (endA && endB) return byLength(a.unitsRead(), b.unitsRead());
    if (endA || endB) return endA ? -1 : 1;
    uint32_t x = a.next();
    uint32_t y = b.next();
    if (x == y) continue;
    x = fold(x);
    y = fold(y);
    if (x != y) return x < y ? -1 : 1;
  }
}

// A NUL-terminated copy for the collation functions: on the stack when
// short, else on the heap.
class TerminatedCopy {
 public:
  TerminatedCopy() = default;
  ~TerminatedCopy() { ramFreeC(heap_); }
  TerminatedCopy(const TerminatedCopy&) = delete;
  TerminatedCopy& operator=(const TerminatedCopy&) = delete;

  // False after recording out-of-memory.
  bool make(const unsigned char* text, uint32_t length) {
    char* to = local_;
    if (length >= sizeof local_) {
      heap_ = static_cast<char*>(ramAllocC(size_t{length} + 1));
      if (heap_ == nullptr) return false;
      to = heap_;
    }
    memcpy(to, text, length);
    to[length] = 0;
    text_ = to;
    return true;
  }
  const char* text() const { return text_; }

 private:
  char local_[512];
  char* heap_ = nullptr;
  const char* text_ = "";
};

}  // namespace

namespace zutext {

bool wideCharsEqual(const char16_t* a, uint32_t sizeA, const char16_t* b, uint32_t sizeB, bool exact) {
  uint32_t x = sizeA == 2 ? combinePair(a[0], a[1]) : a[0];
  uint32_t y = sizeB == 2 ? combinePair(b[0], b[1]) : b[0];
  return x == y || (!exact && upper(x) == upper(y));
}

}  // namespace zutext

// ---- byte text ----

int strCompare(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB) {
  uint32_t common = lengthA < lengthB ? lengthA : lengthB;
  int order = common == 0 ? 0 : memcmp(a, b, common);
  return order != 0 ? sign(order) : byLength(lengthA, lengthB);
}

namespace {

// Compares ASCII bytes while both texts stay ASCII, at most limit of them.
// Returns true with *order set when the comparison is decided.
bool asciiPrefix(const unsigned char*& a, const unsigned char*& b, uint32_t limit, int* order) {
  for (uint32_t i = 0; i < limit; ++i, ++a, ++b) {
    unsigned char x = *a;
    unsigned char y = *b;
    if ((x | y) >= 0x80) return false;
    if (x != y) {
      x = zutext::asciiUpper(x);
      y = zutext::asciiUpper(y);
      if (x != y) {
        *order = x < y ? -1 : 1;
        return true;
      }
    }
    if (x == 0) {
      *order = 0;
      return true;
    }
  }
  return false;
}

// ---- ASCII runs, a word at a time ----
//
// ASCII bytes are characters of their own in every code page the system
// offers, and the walk folds them without asking the locale. So while both
// texts stay ASCII the result is the same in every locale, and a word of
// each can be checked at once; the first byte that is not ASCII hands over
// to the walk, which is then on a character boundary.

// Reads of a terminated text may run past its NUL into bytes of no object,
// within the page, as the C library's own string functions read. The
// address checker would call that an overrun, so the functions that read
// so go unchecked; nothing past the first NUL decides a result.
#if defined(__has_attribute)
#if __has_attribute(no_sanitize_address)
#define ZU_WHOLE_WORD_READS __attribute__((no_sanitize_address))
#endif
#endif
#ifndef ZU_WHOLE_WORD_READS
#define ZU_WHOLE_WORD_READS
#endif

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;

// A plain load at any alignment: unlike memcpy it is never a library call
// (which the address checker would intercept), at any optimisation level.
typedef uint64_t __attribute__((may_alias, aligned(1))) UnalignedWord;

ZU_WHOLE_WORD_READS inline uint64_t loadWord(const unsigned char* p) {
  uint64_t word = *reinterpret_cast<const UnalignedWord*>(p);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);  // the first byte lowest, as on little-endian
#endif
  return word;
}

// The high bit of each byte that ends the run: not ASCII in either word,
// unequal after folding, or (nul) a NUL in x. Only the lowest flag is
// exact: a NUL's borrow may flag bytes above it.
inline uint64_t stopBytes(uint64_t x, uint64_t y, bool nul) {
  uint64_t high = (x | y) & kHigh;
  // Bytes of x that are letters: x | 0x20 in 'a'..'z'. Seven bits, so the
  // sums stay inside their bytes.
  uint64_t m = (x | (kOnes * 0x20)) & ~kHigh;
  uint64_t letter = (m + kOnes * (0x80 - 'a')) & ~(m + kOnes * (0x80 - 'z' - 1)) & kHigh;
  // A difference in the case bit of a letter is no difference.
  uint64_t differ = (x ^ y) & ~(letter >> 2) & ~kHigh;
  uint64_t stop = high | ((differ + ~kHigh) & kHigh);
  if (nul) stop |= (x - kOnes) & ~x & kHigh;
  return stop;
}

inline bool stopByte(unsigned char x, unsigned char y, bool nul) {
  return (x | y) >= 0x80 || zutext::asciiUpper(x) != zutext::asciiUpper(y) || (nul && x == 0);
}

inline size_t firstFlag(uint64_t stop) { return static_cast<size_t>(__builtin_ctzll(stop)) >> 3; }

constexpr uintptr_t kPage = 4096;
inline bool inPage(const unsigned char* p, uintptr_t size) {
  return (reinterpret_cast<uintptr_t>(p) & (kPage - 1)) <= kPage - size;
}

#if defined(__x86_64__)
#define ZU_AVX2 __attribute__((target("avx2")))

// Thirty-two bytes at a time where the processor has AVX2: the same stops
// as stopBytes, one bit per byte.
ZU_AVX2 ZU_WHOLE_WORD_READS inline uint32_t stopMask32(const unsigned char* a, const unsigned char* b, bool nul) {
  __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  // Letters of x: x | 0x20 lands below -102 after adding 0x1F (signed); no
  // other byte does.
  const __m256i caseBit = _mm256_set1_epi8(0x20);
  __m256i shifted = _mm256_add_epi8(_mm256_or_si256(x, caseBit), _mm256_set1_epi8(static_cast<char>(0x80 - 'a')));
  __m256i letter = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + 26)), shifted);
  // Equal after folding: the bytes differ at most in the case bit of a
  // letter. Then y is ASCII when x is, so x alone tells the rest.
  __m256i differ = _mm256_andnot_si256(_mm256_and_si256(letter, caseBit), _mm256_xor_si256(x, y));
  __m256i same = _mm256_cmpeq_epi8(differ, _mm256_setzero_si256());
  if (!nul) return ~static_cast<uint32_t>(_mm256_movemask_epi8(same)) | static_cast<uint32_t>(_mm256_movemask_epi8(x));
  // x where the bytes go on, 0 where they differ: a stop is then a byte
  // that is 0 or above 0x7F, at most 0 as a signed byte.
  __m256i kept = _mm256_and_si256(x, same);
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(kept, _mm256_setzero_si256())));
}

// Two blocks a step: one branch for both.
ZU_AVX2 ZU_WHOLE_WORD_READS inline uint64_t stopMask64(const unsigned char* a, const unsigned char* b, bool nul) {
  return stopMask32(a, b, nul) | static_cast<uint64_t>(stopMask32(a + 32, b + 32, nul)) << 32;
}

// Each mask counted at its own width: a 32-bit one needs no widening.
inline size_t firstStop(uint32_t stop) { return static_cast<unsigned>(__builtin_ctz(stop)); }
inline size_t firstStop(uint64_t stop) { return static_cast<unsigned>(__builtin_ctzll(stop)); }

// The terminated run from pos: blocks while both texts have one left in
// their page, words up to the nearer page end.
ZU_AVX2 ZU_WHOLE_WORD_READS inline size_t runTerminatedAvx2(const unsigned char* a, const unsigned char* b,
                                                            size_t pos) {
  for (;;) {
    uintptr_t offsetA = reinterpret_cast<uintptr_t>(a + pos) & (kPage - 1);
    uintptr_t offsetB = reinterpret_cast<uintptr_t>(b + pos) & (kPage - 1);
    size_t room = kPage - (offsetA > offsetB ? offsetA : offsetB);
    for (; room >= 64; room -= 64, pos += 64) {
      uint64_t stop = stopMask64(a + pos, b + pos, true);
      if (stop != 0) return pos + firstStop(stop);
    }
    if (room >= 32) {
      uint32_t stop = stopMask32(a + pos, b + pos, true);
      if (stop != 0) return pos + firstStop(stop);
      pos += 32;
      room -= 32;
    }
    // Across the nearer page end; room is never 0 here.
    size_t run = zutext::asciiRunTerminatedWords(a + pos, b + pos, room);
    pos += run;
    if (run < room) return pos;
  }
}

// The run alone, for asciiRunTerminated.
ZU_AVX2 ZU_WHOLE_WORD_READS size_t asciiRunTerminatedAvx2(const unsigned char* a, const unsigned char* b) {
  return runTerminatedAvx2(a, b, 0);
}

// The whole counted run over whole blocks within limit: the offset of the
// first stop, or of the tail shorter than a block.
ZU_AVX2 size_t blocksCountedAvx2(const unsigned char* a, const unsigned char* b, size_t limit) {
  size_t pos = 0;
  for (; limit - pos >= 64; pos += 64) {
    uint64_t stop = stopMask64(a + pos, b + pos, false);
    if (stop != 0) return pos + firstStop(stop);
  }
  for (; limit - pos >= 32; pos += 32) {
    uint32_t stop = stopMask32(a + pos, b + pos, false);
    if (stop != 0) return pos + firstStop(stop);
  }
  return pos;
}

#endif

}  // namespace

namespace zutext {

ZU_WHOLE_WORD_READS size_t asciiRunTerminatedWords(const unsigned char* a, const unsigned char* b, size_t upTo) {
  size_t pos = 0;
  while (pos < upTo) {
    if (inPage(a + pos, sizeof(uint64_t)) && inPage(b + pos, sizeof(uint64_t))) {
      uint64_t stop = stopBytes(loadWord(a + pos), loadWord(b + pos), true);
      if (stop != 0) return pos + firstFlag(stop);
      pos += sizeof(uint64_t);
    } else {
      if (stopByte(a[pos], b[pos], true)) return pos;
      ++pos;
    }
  }
  return pos;
}

size_t asciiRunCountedWords(const unsigned char* a, const unsigned char* b, size_t limit) {
  size_t pos = 0;
  for (; limit - pos >= sizeof(uint64_t); pos += sizeof(uint64_t)) {
    uint64_t stop = stopBytes(loadWord(a + pos), loadWord(b + pos), false);
    if (stop != 0) return pos + firstFlag(stop);
  }
  while (pos < limit && !stopByte(a[pos], b[pos], false)) ++pos;
  return pos;
}

size_t asciiRunTerminated(const unsigned char* a, const unsigned char* b) {
#if defined(__x86_64__)
  if (zucpu::hasAvx2()) return asciiRunTerminatedAvx2(a, b);
#endif
  return asciiRunTerminatedWords(a, b, SIZE_MAX);
}

size_t asciiRunCounted(const unsigned char* a, const unsigned char* b, size_t limit) {
#if defined(__x86_64__)
  if (zucpu::hasAvx2()) {
    size_t pos = blocksCountedAvx2(a, b, limit);
    // A stop in the tail is found again at once by the words.
    return limit - pos < 32 ? pos + asciiRunCountedWords(a + pos, b + pos, limit - pos) : pos;
  }
#endif
  return asciiRunCountedWords(a, b, limit);
}

// A short ASCII prefix is decided without asking the locale: most texts
// that differ do so early. Then, where the C library folds exactly the
// ASCII letters (the C and UTF-8 locales, as this folding does there), its
// equality is this equality, and its speed on long equal texts is hard to
// match. Otherwise, or when the texts differ, the walk goes on from where
// the prefix stopped (every byte before was a character of its own): in
// locales with lead bytes honouring them, elsewhere as a plain folded byte
// loop (in UTF-8 a byte above 0x7F never folds, so compares exactly).
int compareCiWalk(const unsigned char* a, const unsigned char* b) {
  int order = 0;
  if (asciiPrefix(a, b, 8, &order)) return order;
  zutext::LocaleKind kind = zutext::localeKind();
  if ((kind == zutext::LocaleKind::kAscii || kind == zutext::LocaleKind::kUtf8) &&
      strcasecmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0) {
    return 0;
  }
  bool leads = kind == zutext::LocaleKind::kMultibyte;
  for (;;) {
    // Multibyte characters compare exactly, two bytes, wherever either text
    // has one: deciding by one side alone would order a pair differently
    // from the swapped pair. A text's NUL differs from the other's non-zero
    // byte, so the comparison never reads past either NUL.
    if (leads && (*a | *b) >= 0x80 && (zuIsLeadByte(a) || zuIsLeadByte(b))) {
      if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
      if (a[1] != b[1]) return a[1] < b[1] ? -1 : 1;
      a += 2;
      b += 2;
      continue;
    }
    order = foldedOrder(*a, *b);
    if (order != 0) return order;
    if (*a == 0) return 0;
    ++a;
    ++b;
  }
}

int compareCiWalk(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB) {
  bool leads = zutext::localeKind() == zutext::LocaleKind::kMultibyte;
  uint32_t common = lengthA < lengthB ? lengthA : lengthB;
  uint32_t pos = 0;
  while (pos < common) {
    // Equal words need no folding where no lead byte has to be honoured.
    if (!leads && common - pos >= 8 && memcmp(a + pos, b + pos, 8) == 0) {
      pos += 8;
      continue;
    }
    if (leads && (a[pos] | b[pos]) >= 0x80 &&
        (zutext::localeLead(a + pos, lengthA - pos) || zutext::localeLead(b + pos, lengthB - pos))) {
      for (uint32_t k = 0; k < 2 && pos < common; ++k, ++pos) {
        if (a[pos] != b[pos]) return a[pos] < b[pos] ? -1 : 1;
      }
      continue;
    }
    int order = foldedOrder(a[pos], b[pos]);
    if (order != 0) return order;
    ++pos;
  }
  return byLength(lengthA, lengthB);
}

}  // namespace zutext

// The ASCII run first; the byte that ends it decides at once when both
// texts are ASCII there, else the walk goes on from it.
namespace {

// asciiUpper looked up: the byte that ends a run costs a load to fold.
constexpr struct AsciiUpperTable {
  unsigned char upper[128];
  constexpr AsciiUpperTable() : upper() {
    for (unsigned i = 0; i < 128; ++i) upper[i] = zutext::asciiUpper(static_cast<unsigned char>(i));
  }
} kAsciiUpper;

inline int afterRun(const unsigned char* a, const unsigned char* b, size_t at) {
  unsigned char x = a[at];
  unsigned char y = b[at];
  if ((x | y) >= 0x80) return zutext::compareCiWalk(a + at, b + at);
  if (x == y) return 0;  // the NUL both texts share: equal texts end here
  x = kAsciiUpper.upper[x];
  y = kAsciiUpper.upper[y];
  return x < y ? -1 : 1;
}

inline int afterRun(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB, uint32_t at) {
  uint32_t common = lengthA < lengthB ? lengthA : lengthB;
  if (at == common) return byLength(lengthA, lengthB);
  if ((a[at] | b[at]) >= 0x80) return zutext::compareCiWalk(a + at, lengthA - at, b + at, lengthB - at);
  return foldedOrder(a[at], b[at]);
}

}  // namespace

namespace zutext {

int compareCiTerminatedWords(const unsigned char* a, const unsigned char* b) {
  return afterRun(a, b, asciiRunTerminatedWords(a, b, SIZE_MAX));
}

#if defined(__x86_64__)
namespace {

// The comparison from pos on, out of line: the first blocks of the common
// short call then need no saved registers.
ZU_AVX2 ZU_WHOLE_WORD_READS __attribute__((noinline)) int compareCiFromAvx2(const unsigned char* a,
                                                                            const unsigned char* b, size_t pos) {
  return afterRun(a, b, runTerminatedAvx2(a, b, pos));
}

}  // namespace

// Run and final byte in one function, so a call costs one indirect jump and
// no crossing between code built for different processors. The first 128
// bytes of texts far from a page end (names, mostly) go without working
// out how far that is.
ZU_AVX2 ZU_WHOLE_WORD_READS int compareCiTerminatedAvx2(const unsigned char* a, const unsigned char* b) {
  // The offsets or'd together are at least either offset.
  if (((reinterpret_cast<uintptr_t>(a) | reinterpret_cast<uintptr_t>(b)) & (kPage - 1)) > kPage - 128) {
    return compareCiFromAvx2(a, b, 0);
  }
#pragma GCC unroll 4
  for (size_t pos = 0; pos < 128; pos += 32) {
    uint32_t stop = stopMask32(a + pos, b + pos, true);
    if (stop != 0) return afterRun(a, b, pos + firstStop(stop));
  }
  return compareCiFromAvx2(a, b, 128);
}
#endif

}  // namespace zutext

namespace {

using CompareTerminated = int (*)(const unsigned char*, const unsigned char*);

int chooseCompareCiTerminated(const unsigned char* a, const unsigned char* b);

// Set on first use rather than at start-up, which libzu has no routine
// for. Every thread that races to set it stores the same function.
constinit std::atomic<CompareTerminated> compareCiTerminated{chooseCompareCiTerminated};

int chooseCompareCiTerminated(const unsigned char* a, const unsigned char* b) {
  CompareTerminated chosen = zutext::compareCiTerminatedWords;
#if defined(__x86_64__)
  if (zucpu::hasAvx2()) chosen = zutext::compareCiTerminatedAvx2;
#endif
  compareCiTerminated.store(chosen, std::memory_order_relaxed);
  return chosen(a, b);
}

}  // namespace

int strCompareCi(const unsigned char* a, const unsigned char* b) {
  return compareCiTerminated.load(std::memory_order_relaxed)(a, b);
}

int strCompareCi(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB) {
  uint32_t common = lengthA < lengthB ? lengthA : lengthB;
  return afterRun(a, lengthA, b, lengthB, static_cast<uint32_t>(zutext::asciiRunCounted(a, b, common)));
}

int strEqualCi(const unsigned char* a, const unsigned char* b) {
  return compareCiTerminated.load(std::memory_order_relaxed)(a, b) == 0 ? 1 : 0;
}

int strEqualCi(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB) {
  return lengthA == lengthB && strCompareCi(a, lengthA, b, lengthB) == 0 ? 1 : 0;
}

int strComparePad(const unsigned char* a, const unsigned char* b) {
  uint32_t lengthA = zutext::unitLength(a);
  uint32_t lengthB = zutext::unitLength(b);
  uint32_t common = lengthA < lengthB ? lengthA : lengthB;
  int order = common == 0 ? 0 : memcmp(a, b, common);
  if (order != 0) return sign(order);
  const unsigned char* rest = (lengthA > lengthB ? a : b) + common;
  for (; *rest != 0; ++rest) {
    if (*rest != ' ') return lengthA > lengthB ? 1 : -1;
  }
  return 0;
}

int strCompareIntl(const unsigned char* a, const unsigned char* b) {
  return sign(strcoll(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)));
}

int strCompareIntl(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB) {
  TerminatedCopy copyA;
  TerminatedCopy copyB;
  if (!copyA.make(a, lengthA) || !copyB.make(b, lengthB)) return 0;
  return sign(strcoll(copyA.text(), copyB.text()));
}

// Reduced to -1/0/1 before anything narrower sees it: a collation value
// cut to 16 bits could change its sign.
int strCompareCiIntl(const unsigned char* a, const unsigned char* b) { return strCompareIntl(a, b); }

int strCompareCiIntl(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB) {
  return strCompareIntl(a, lengthA, b, lengthB);
}

int strCompareWithMaxLength(const unsigned char* a, const unsigned char* b, uint32_t n) {
  return sign(strncmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), n));
}

int floatCompare(const void* a, const void* b) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  bool negativeX = (x[7] & 0x80) != 0;
  bool negativeY = (y[7] & 0x80) != 0;
  if (negativeX != negativeY) return negativeX ? -1 : 1;
  for (int i = 7; i >= 0; --i) {
    if (x[i] == y[i]) continue;
    int magnitude = x[i] > y[i] ? 1 : -1;
    return negativeX ? -magnitude : magnitude;
  }
  return 0;
}

int isCharEqual(const unsigned char* a, const unsigned char* b, int exact) {
  auto sizeA = static_cast<uint32_t>(zuCharNext(a, ZU_CP_ANSI) - a);
  auto sizeB = static_cast<uint32_t>(zuCharNext(b, ZU_CP_ANSI) - b);
  return zutext::byteCharsEqual(a, sizeA, b, sizeB, exact != 0) ? 1 : 0;
}

// ---- UTF-16 text ----

int strCompare(const char16_t* a, const char16_t* b) { return compareCodePoints(terminated(a), terminated(b), same); }

int strCompare(const char16_t* a, uint32_t count, const char16_t* b) {
  return compareCodePoints(counted(a, count), terminated(b), same);
}

int strCompare(const char16_t* a, uint32_t countA, const char16_t* b, uint32_t countB) {
  return compareCodePoints(counted(a, countA), counted(b, countB), same);
}

int strCompareCi(const char16_t* a, const char16_t* b) {
  return compareCodePoints(terminated(a), terminated(b), upper);
}

int strCompareCi(const char16_t* a, uint32_t count, const char16_t* b) {
  return compareCodePoints(counted(a, count), terminated(b), upper);
}

int strCompareCi(const char16_t* a, uint32_t countA, const char16_t* b, uint32_t countB) {
  return compareCodePoints(counted(a, countA), counted(b, countB), upper);
}

int strEqual(const char16_t* a, const char16_t* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b ? 1 : 0;
}

int strEqual(const char16_t* a, uint32_t count, const char16_t* b) {
  for (uint32_t i = 0; i < count; ++i) {
    if (b[i] == 0 || a[i] != b[i]) return 0;
  }
  return b[count] == 0 ? 1 : 0;
}

int strEqual(const char16_t* a, const char16_t* b, uint32_t count) { return strEqual(b, count, a); }

int strEqualSameLens(const char16_t* a, const char16_t* b, uint32_t count) {
  return count == 0 || memcmp(a, b, size_t{count} * sizeof(char16_t)) == 0 ? 1 : 0;
}

int strEqualCi(const char16_t* a, const char16_t* b) {
  return compareCodePoints(terminated(a), terminated(b), upper) == 0 ? 1 : 0;
}

int strEqualCi(const char16_t* a, uint32_t count, const char16_t* b) {
  return compareCodePoints(counted(a, count), terminated(b), upper) == 0 ? 1 : 0;
}

int strEqualCi(const char16_t* a, const char16_t* b, uint32_t count) {
  return compareCodePoints(terminated(a), counted(b, count), upper) == 0 ? 1 : 0;
}

int strEqualCi(const char16_t* a, uint32_t countA, const char16_t* b, uint32_t countB) {
  return compareCodePoints(counted(a, countA), counted(b, countB), upper) == 0 ? 1 : 0;
}

int strCompareUTF8(const char16_t* a, const unsigned char* b) {
  for (;;) {
    if (*a == 0) return *b == 0 ? 0 : -1;
    if (*b == 0) return 1;
    uint32_t x = *a++;
    if (isHighSurrogate(x)) {
      if (*a == 0) return -1;
      x = isLowSurrogate(*a) ? combinePair(x, *a++) : (x - 0xD800) * 0x400 + 0x10000;
    }
    unsigned char lead = *b++;
    uint32_t y = lead;
    int trail = 0;
    if (lead >= 0xF0) {
      y = lead & 0x07;
      trail = 3;
    } else if (lead >= 0xE0) {
      y = lead & 0x0F;
      trail = 2;
    } else if (lead >= 0x80) {
      y = lead & 0x1F;
      trail = 1;
    }
    for (int k = 0; k < trail; ++k) {
      if (*b == 0) return -1;
      y = y << 6 | (*b++ & 0x3F);
    }
    if (x != y) return x < y ? -1 : 1;
  }
}

int strCompareIntl(const char16_t* a, const char16_t* b) { return sign(u_strcmpCodePointOrder(a, b)); }

int isCharEqual(const char16_t* a, const char16_t* b, int exact) {
  zutext::WideSteps steps;
  return steps.equal(a, steps.size(a, 2), b, steps.size(b, 2), exact != 0) ? 1 : 0;
}
