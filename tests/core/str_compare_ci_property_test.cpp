// The word-at-a-time case-insensitive comparison against the character
// walk it stands in for, over random texts in the C, a UTF-8 and a
// double-byte locale.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "zu/core/str_compare.h"
#include "core/cpu_features.h"
#include "core/str_compare_ci.h"
#include "core/test_locales.h"
#include "support/test_support.h"

namespace {

// Letters of both cases and the punctuation between the upper- and
// lower-case letters, where folding to upper and to lower case order
// differently.
const char kAscii[] = "aAbBzZyYmMqQ09 _[\\]^`@{|}~-.";

std::string hex(const std::string& text) {
  std::string out;
  char two[8];
  for (unsigned char c : text) {
    snprintf(two, sizeof two, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
    out += two;
  }
  return out;
}

struct TextPair {
  std::string a;
  std::string b;
};

// a: mostly ASCII, with non-ASCII bytes (and, when nul, NULs) at a chosen
// rate; b: a with the case of letters flipped at random, then one of
// equal, a change early or late, cut short, run on, or unrelated.
TextPair makePair(std::mt19937& random, bool nul) {
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  static const uint32_t lengths[] = {0, 1, 7, 8, 9, 31, 32, 33, 64, 100, 256, 300};
  uint32_t length = pick(4) == 0 ? pick(300) : lengths[pick(sizeof lengths / sizeof lengths[0])];
  static const uint32_t rates[] = {0, 0, 0, 2, 20};  // in a thousand
  uint32_t rate = rates[pick(5)];
  TextPair pair;
  for (uint32_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(kAscii[pick(sizeof kAscii - 1)]);
    if (pick(1000) < rate) c = static_cast<unsigned char>(0x80 + pick(0x80));
    if (nul && pick(200) == 0) c = 0;
    pair.a += static_cast<char>(c);
  }
  pair.b = pair.a;
  for (char& c : pair.b) {
    if (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && pick(2) == 0) c = static_cast<char>(c ^ 0x20);
  }
  auto change = [&](uint32_t at) {
    if (at >= pair.b.size()) return;
    uint32_t kind = pick(3);
    if (kind == 0) pair.b[at] = kAscii[pick(sizeof kAscii - 1)];
    if (kind == 1) pair.b[at] = static_cast<char>(0x80 + pick(0x80));
    if (kind == 2) pair.b[at] = static_cast<char>(pair.b[at] + 1);
  };
  switch (pick(7)) {
    case 0:
    case 1:
      break;
    case 2:
      if (!pair.b.empty()) change(pick(pair.b.size() < 9 ? pair.b.size() : 9));
      break;
    case 3:
      if (!pair.b.empty()) change(pair.b.size() - 1 - pick(pair.b.size() < 9 ? pair.b.size() : 9));
      break;
    case 4:
      pair.b.resize(pick(pair.b.size() + 1));
      break;
    case 5:
      pair.b += "xY_";
      break;
    default:
      pair.b = makePair(random, nul).a;
  }
  if (pick(2) == 0) std::swap(pair.a, pair.b);
  return pair;
}

// The run the scans must find: the first byte that is not ASCII in either
// text, differs after folding, or (terminated) is a's NUL.
size_t modelRun(const unsigned char* a, const unsigned char* b, size_t limit, bool terminated) {
  size_t i = 0;
  for (; i < limit; ++i) {
    unsigned char x = a[i];
    unsigned char y = b[i];
    auto up = [](unsigned char c) { return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
    if ((x | y) >= 0x80 || up(x) != up(y) || (terminated && x == 0)) break;
  }
  return i;
}

// Where a text lies in its pages: near a page start, against the page
// end that an unreadable page follows, or across the end of a page that
// a readable one follows.
enum class Place { kStart, kEnd, kAcross };

// Two texts, each in two readable pages followed by one that cannot be
// read, so a scan that reads past the page a text ends in faults.
class GuardedBuffers {
 public:
  GuardedBuffers() {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    base_ = static_cast<unsigned char*>(
        mmap(nullptr, 6 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base_ == MAP_FAILED) {
      base_ = nullptr;
      return;
    }
    mprotect(base_ + 2 * page_, page_, PROT_NONE);
    mprotect(base_ + 5 * page_, page_, PROT_NONE);
  }
  ~GuardedBuffers() {
    if (base_ != nullptr) munmap(base_, 6 * page_);
  }
  bool ok() const { return base_ != nullptr; }
  // Places text plus a NUL for a (0) or b (1): kStart at the offset into
  // the second page, kEnd against its end, kAcross starting offset bytes
  // (1 at least, size at most) before it.
  const unsigned char* place(int which, const std::string& text, Place where, size_t offset) {
    unsigned char* second = base_ + (which == 0 ? 1 : 4) * page_;
    size_t size = text.size() + 1;
    unsigned char* at = second + offset;
    if (where == Place::kEnd) at = second + page_ - size;
    if (where == Place::kAcross) at = second - (1 + offset % size);
    memcpy(at, text.data(), text.size());
    at[text.size()] = 0;
    return at;
  }

 private:
  size_t page_ = 0;
  unsigned char* base_ = nullptr;
};

// Runs the comparison of many pairs in the current locale; false with the
// first disagreement printed.
bool agreesWithWalk(uint32_t seed) {
  std::mt19937 random(seed);
  GuardedBuffers buffers;
  if (!buffers.ok()) return false;
  for (int round = 0; round < 10000; ++round) {
    bool counted = round % 2 == 1;
    TextPair pair = makePair(random, counted);
    std::string a = pair.a;
    std::string b = pair.b;
    if (!counted) {
      // Terminated texts end at their first NUL.
      a = a.c_str();
      b = b.c_str();
    }
    static const Place places[] = {Place::kStart, Place::kStart, Place::kEnd, Place::kAcross};
    const unsigned char* pa = buffers.place(0, a, places[random() % 4], random() % 64);
    const unsigned char* pb = buffers.place(1, b, places[random() % 4], random() % 64);
    auto la = static_cast<uint32_t>(a.size());
    auto lb = static_cast<uint32_t>(b.size());
    int expected;
    int actual;
    int byWords = 0;
    int byBlocks = 0;
    int expectedEqual;
    int actualEqual;
    size_t run;
    size_t modelled;
    size_t words;
    if (counted) {
      expected = zutext::compareCiWalk(pa, la, pb, lb);
      actual = strCompareCi(pa, la, pb, lb);
      byWords = expected;
      byBlocks = expected;
      expectedEqual = la == lb && expected == 0 ? 1 : 0;
      actualEqual = strEqualCi(pa, la, pb, lb);
      size_t common = la < lb ? la : lb;
      modelled = modelRun(pa, pb, common, false);
      run = zutext::asciiRunCounted(pa, pb, common);
      words = zutext::asciiRunCountedWords(pa, pb, common);
    } else {
      expected = zutext::compareCiWalk(pa, pb);
      actual = strCompareCi(pa, pb);
      byBlocks = expected;
      expectedEqual = expected == 0 ? 1 : 0;
      actualEqual = strEqualCi(pa, pb);
      modelled = modelRun(pa, pb, SIZE_MAX, true);
      run = zutext::asciiRunTerminated(pa, pb);
      words = zutext::asciiRunTerminatedWords(pa, pb, SIZE_MAX);
      // Each way a processor may be served, whichever strCompareCi chose.
      byWords = zutext::compareCiTerminatedWords(pa, pb);
#if defined(__x86_64__)
      if (zucpu::hasAvx2()) byBlocks = zutext::compareCiTerminatedAvx2(pa, pb);
#endif
    }
    if (actual != expected || byWords != expected || byBlocks != expected || actualEqual != expectedEqual ||
        run != modelled || words != modelled) {
      fprintf(stderr,
              "%s: \"%s\" / \"%s\": walk %d, now %d (words %d, blocks %d); equal %d, now %d; run %zu, "
              "scan %zu, words %zu\n",
              counted ? "counted" : "terminated", hex(a).c_str(), hex(b).c_str(), expected, actual, byWords, byBlocks,
              expectedEqual, actualEqual, modelled, run, words);
      return false;
    }
  }
  return true;
}

TEST(StrCompareCiWords, AgreesWithTheWalkInTheCLocale) {
  EXPECT_EQ(0, zutest::inChild([] {
              CHILD_CHECK(setlocale(LC_ALL, "C") != nullptr);
              CHILD_CHECK(agreesWithWalk(1));
              return 0;
            }));
}

TEST(StrCompareCiWords, AgreesWithTheWalkInUtf8) {
  EXPECT_EQ(0, zutest::inChild([] {
              CHILD_CHECK(zutest::useUtf8Locale());
              CHILD_CHECK(agreesWithWalk(2));
              return 0;
            }));
}

TEST(StrCompareCiWords, AgreesWithTheWalkInGbk) {
  EXPECT_EQ(0, zutest::inChild([] {
              CHILD_CHECK(zutest::useGbkLocale());
              CHILD_CHECK(agreesWithWalk(3));
              return 0;
            }));
}

TEST(StrCompareCiWords, AgreesWithTheWalkInLatin1) {
  EXPECT_EQ(0, zutest::inChild([] {
              CHILD_CHECK(zutest::useLatin1Locale());
              CHILD_CHECK(agreesWithWalk(4));
              return 0;
            }));
}

}  // namespace
