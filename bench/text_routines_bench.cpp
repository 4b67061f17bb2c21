// zu's text routines and arrays beside the C library and the standard
// library, on single-byte text in the C locale (what the drivers compare
// and search most: keywords, names, file paths).
#include <benchmark/benchmark.h>
#include <fnmatch.h>
#include <strings.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "zu/core/array.h"
#include "zu/core/str_routines.h"

namespace {

// ---- case-insensitive comparison ----

// Names that are equal but for case, as a catalog lookup meets them.
const char kNameA[] = "SQL_ATTR_CONNECTION_TIMEOUT_IN_SECONDS";
// The lower-case twin of kNameA; both are 38 characters, so the comparison walks all of them.
const char kNameB[] = "sql_attr_connection_timeout_in_seconds";

void compareCi_zu(benchmark::State& state) {
  // DoNotOptimize keeps each result, so the call cannot be dropped from the loop.
  for (auto _ : state) benchmark::DoNotOptimize(strCompareCi(zuU(kNameA), zuU(kNameB)));
}

void compareCi_peer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(strcasecmp(kNameA, kNameB));
}

// Names that differ early, the common case when scanning a list.
void compareCiEarly_zu(benchmark::State& state) {
  // 'D' and 'd' match without case, and the names part at the second character, 'r' against 'e'.
  for (auto _ : state) benchmark::DoNotOptimize(strCompareCi(zuU("Driver"), zuU("description")));
}

void compareCiEarly_peer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(strcasecmp("Driver", "description"));
}

// Long names equal but for case, built from the name above: upper-case
// text against its lower-case twin.
const std::string& longName(size_t length, bool upper) {
  // Row 0 holds length 64 and row 1 any other length (only 256 is used); the column is upper or
  // lower case. Each string is built on first call and never changed.
  static std::string texts[2][2];
  std::string& text = texts[length == 64 ? 0 : 1][upper ? 1 : 0];
  if (text.empty()) {
    while (text.size() < length) text += kNameB;
    text.resize(length);
    if (upper) {
      // Subtracting 32 turns ASCII a to z into A to Z; underscores stay as they are.
      for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
  }
  return text;
}

template <size_t Length>
void compareCiLong_zu(benchmark::State& state) {
  // The pointers stay valid: the strings are static and never rebuilt once filled.
  const char* a = longName(Length, true).c_str();
  const char* b = longName(Length, false).c_str();
  for (auto _ : state) benchmark::DoNotOptimize(strCompareCi(zuU(a), zuU(b)));
}

template <size_t Length>
void compareCiLong_peer(benchmark::State& state) {
  const char* a = longName(Length, true).c_str();
  const char* b = longName(Length, false).c_str();
  for (auto _ : state) benchmark::DoNotOptimize(strcasecmp(a, b));
}

// The counted form beside its counted peer.
void compareCiCounted_zu(benchmark::State& state) {
  const std::string& a = longName(256, true);
  const std::string& b = longName(256, false);
  for (auto _ : state) {
    // The counted form takes each length explicitly, 256 here.
    benchmark::DoNotOptimize(strCompareCi(zuU(a.data()), static_cast<uint32_t>(a.size()), zuU(b.data()),
                                          static_cast<uint32_t>(b.size())));
  }
}

void compareCiCounted_peer(benchmark::State& state) {
  const std::string& a = longName(256, true);
  const std::string& b = longName(256, false);
  // Both strings are 256 bytes, so a.size() bounds the comparison on each side.
  for (auto _ : state) benchmark::DoNotOptimize(strncasecmp(a.data(), b.data(), a.size()));
}

// ---- substring search ----

const std::string& haystack() {
  static const std::string text = [] {
    std::string t;
    // "OptionN = value; " entries fill at least 4096 bytes, and the needle comes only at the very
    // end, so each search scans the whole text.
    for (int i = 0; t.size() < 4096; ++i) t += "Option" + std::to_string(i) + " = value; ";
    t += "ServerName=host";
    return t;
  }();
  return text;
}

void find_zu(benchmark::State& state) {
  const std::string& text = haystack();
  for (auto _ : state) {
    // 10 is the length of "ServerName".
    benchmark::DoNotOptimize(strFind(zuU(text.data()), static_cast<uint32_t>(text.size()), zuU("ServerName"), 10,
                                     ZU_CP_ANSI));
  }
}

void find_peer(benchmark::State& state) {
  const std::string& text = haystack();
  for (auto _ : state) benchmark::DoNotOptimize(memmem(text.data(), text.size(), "ServerName", 10));
}

// ---- pattern matching ----

const char kFileName[] = "/opt/driver/lib/libdriver_client_connection_pool.so.1";

void like_zu(benchmark::State& state) {
  for (auto _ : state) {
    // % and _ play the parts of * and ? in the fnmatch peer.
    benchmark::DoNotOptimize(strLike(zuU(kFileName), zuU("%lib%client%pool.so._"), '%', '_', 0, 1, 0, ZU_CP_ANSI));
  }
}

void like_peer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fnmatch("*lib*client*pool.so.?", kFileName, 0));
}

void likeCi_zu(benchmark::State& state) {
  for (auto _ : state) {
    // Differs from like_zu only in the pattern's upper case and the fifth argument, 0 rather than
    // 1.
    benchmark::DoNotOptimize(strLike(zuU(kFileName), zuU("%LIB%CLIENT%POOL.SO._"), '%', '_', 0, 0, 0, ZU_CP_ANSI));
  }
}

void likeCi_peer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fnmatch("*LIB*CLIENT*POOL.SO.?", kFileName, FNM_CASEFOLD));
}

// ---- arrays ----

class Key : public ZuObject {
 public:
  explicit Key(int k) : key(k) {}
  // other must be a Key; returning -1, 0 or 1 instead of subtracting the keys leaves no room for
  // overflow.
  int compare(const ZuObject* other) const override {
    int o = static_cast<const Key*>(other)->key;
    return key < o ? -1 : (key > o ? 1 : 0);
  }
  int key;
};

constexpr int kElements = 1000;

const std::vector<Key*>& keys() {
  // A fixed seed gives every run the same 1000 keys, each from 0 to 99999, so duplicates can
  // occur; they are made once and shared by all array benchmarks.
  static const std::vector<Key*> all = [] {
    std::vector<Key*> k;
    std::mt19937 random(42);
    for (int i = 0; i < kElements; ++i) k.push_back(new Key(static_cast<int>(random() % 100000)));
    return k;
  }();
  return all;
}

// The peer orders the same objects by the same virtual compare, called
// through the root class as any container of library objects must, so the
// ratio measures the containers rather than the comparison.
bool keyLess(const Key* a, const Key* b) {
  const ZuObject* left = a;
  // Hiding left from the optimizer keeps the call virtual, so the compiler cannot resolve it to
  // Key::compare directly.
  benchmark::DoNotOptimize(left);
  return left->compare(b) < 0;
}

void sortedAddFind(benchmark::State& state, int32_t growthIncrement) {
  for (auto _ : state) {
    // A fresh array each iteration, so every pass times all 1000 adds from empty; the increment is
    // 16 or 0, as the wrappers pass it.
    ZuSortedArray sorted;
    sorted.growthIncrement = growthIncrement;
    for (Key* k : keys()) sorted.add(k);
    uint32_t index = 0;
    for (Key* k : keys()) benchmark::DoNotOptimize(sorted.findIndexOf(k, &index));
  }
}

void sortedAddFind_zu(benchmark::State& state) { sortedAddFind(state, 16); }
void sortedAddFindDoubling_zu(benchmark::State& state) { sortedAddFind(state, 0); }

void sortedAddFind_peer(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<Key*> sorted;
    // upper_bound places an equal key after those already in, and lower_bound then finds the first
    // equal one.
    for (Key* k : keys()) sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), k, keyLess), k);
    for (Key* k : keys()) benchmark::DoNotOptimize(std::lower_bound(sorted.begin(), sorted.end(), k, keyLess));
  }
}

void append(benchmark::State& state, int32_t growthIncrement) {
  for (auto _ : state) {
    ZuArray array;
    array.growthIncrement = growthIncrement;
    for (Key* k : keys()) array.add(k);
    benchmark::DoNotOptimize(array.items);
  }
}

void append_zu(benchmark::State& state) { append(state, 16); }
void appendDoubling_zu(benchmark::State& state) { append(state, 0); }

void append_peer(benchmark::State& state) {
  for (auto _ : state) {
    // The vector grows by its own policy, whatever increment the zu side uses.
    std::vector<ZuObject*> array;
    for (Key* k : keys()) array.push_back(k);
    benchmark::DoNotOptimize(array.data());
  }
}

}  // namespace

BENCHMARK(compareCi_zu)->Name("strCompareCi_equal_names/zu");
BENCHMARK(compareCi_peer)->Name("strCompareCi_equal_names/peer");
BENCHMARK(compareCiEarly_zu)->Name("strCompareCi_early_difference/zu");
BENCHMARK(compareCiEarly_peer)->Name("strCompareCi_early_difference/peer");
BENCHMARK(compareCiLong_zu<64>)->Name("strCompareCi_equal_64/zu");
BENCHMARK(compareCiLong_peer<64>)->Name("strCompareCi_equal_64/peer");
BENCHMARK(compareCiLong_zu<256>)->Name("strCompareCi_equal_256/zu");
BENCHMARK(compareCiLong_peer<256>)->Name("strCompareCi_equal_256/peer");
BENCHMARK(compareCiCounted_zu)->Name("strCompareCi_counted_256/zu");
BENCHMARK(compareCiCounted_peer)->Name("strCompareCi_counted_256/peer");
BENCHMARK(find_zu)->Name("strFind_4k_text/zu");
BENCHMARK(find_peer)->Name("strFind_4k_text/peer");
BENCHMARK(like_zu)->Name("strLike_exact/zu");
BENCHMARK(like_peer)->Name("strLike_exact/peer");
BENCHMARK(likeCi_zu)->Name("strLike_case_insensitive/zu");
BENCHMARK(likeCi_peer)->Name("strLike_case_insensitive/peer");
BENCHMARK(sortedAddFind_zu)->Name("sorted_add_find_1000_step16/zu");
BENCHMARK(sortedAddFind_peer)->Name("sorted_add_find_1000_step16/peer");
BENCHMARK(sortedAddFindDoubling_zu)->Name("sorted_add_find_1000_doubling/zu");
// The same peer function is registered again under a second name, so each zu variant has a peer of
// its own name.
BENCHMARK(sortedAddFind_peer)->Name("sorted_add_find_1000_doubling/peer");
BENCHMARK(append_zu)->Name("append_1000_step16/zu");
BENCHMARK(append_peer)->Name("append_1000_step16/peer");
BENCHMARK(appendDoubling_zu)->Name("append_1000_doubling/zu");
BENCHMARK(append_peer)->Name("append_1000_doubling/peer");

int main(int argc, char** argv) {
  // In the C locale strcasecmp folds only ASCII letters, the single-byte case these benchmarks aim
  // at.
  setlocale(LC_ALL, "C");
  setPeerAim("strCompareCi", 0.8);
  return runBenchmarksWithRatios(argc, argv);
}
