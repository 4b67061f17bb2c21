// The in-memory sort beside std::sort on the same records and the same
// comparison (ZuSort::compare): 16-byte records with a 4-byte ascending key
// and a 4-byte descending one, in random order and with few distinct keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "zu/stream/sort.h"

namespace {

using Record = std::array<unsigned char, 16>;

// Bytes 0–3 hold a, bytes 4–7 hold b, and bytes 8–15 stay zero; the fixed seed gives both sides
// the same input, and distinct bounds a, e.g. 16 gives a in 0..15.
std::vector<Record> makeRecords(uint32_t count, uint32_t distinct) {
  std::mt19937 random(42);
  std::vector<Record> records(count);
  for (auto& r : records) {
    uint32_t a = static_cast<uint32_t>(random()) % distinct;
    uint32_t b = static_cast<uint32_t>(random());
    for (int i = 0; i < 4; ++i) {
      // Most significant byte first: a = 0x01020304 gives bytes 01 02 03 04.
      r[i] = static_cast<unsigned char>(a >> (24 - 8 * i));
      r[4 + i] = static_cast<unsigned char>(b >> (24 - 8 * i));
    }
  }
  return records;
}

// Both benchmarks call this, so sortBuf and the std::sort comparator apply the same keys in the
// same order.
void addKeys(ZuSort& sort) {
  sort.addKey(0, 0, 4);
  sort.addKey(ZU_SORT_DESCENDING, 4, 4);
}

void sortZu(benchmark::State& state, uint32_t distinct) {
  auto input = makeRecords(static_cast<uint32_t>(100000), distinct);
  for (auto _ : state) {
    // The copy is not timed; each iteration sorts a fresh unsorted copy, since sorting in place
    // would leave the next iteration's input already sorted.
    state.PauseTiming();
    auto records = input;
    state.ResumeTiming();
    // The sorter is built and given its keys inside the timed region, so that setup counts toward
    // zu's time, while the peer's keys are set up once before its loop.
    ZuSort sort(sizeof(Record));
    addKeys(sort);
    sort.setBuf(static_cast<uint32_t>(records.size()), records.data());
    sort.sortBuf();
    benchmark::DoNotOptimize(records.data());
  }
}

void sortPeer(benchmark::State& state, uint32_t distinct) {
  auto input = makeRecords(static_cast<uint32_t>(100000), distinct);
  ZuSort keys(sizeof(Record));
  addKeys(keys);
  for (auto _ : state) {
    state.PauseTiming();
    auto records = input;
    state.ResumeTiming();
    std::sort(records.begin(), records.end(),
              [&keys](const Record& x, const Record& y) { return keys.compare(x.data(), y.data()) < 0; });
    benchmark::DoNotOptimize(records.data());
  }
}

}  // namespace

// With 0xFFFFFFFF the first keys are nearly all different; with 16 most records tie on it and are
// ordered by the descending second key.
BENCHMARK_CAPTURE(sortZu, random, 0xFFFFFFFFu)->Name("sort_random_100000/zu");
BENCHMARK_CAPTURE(sortPeer, random, 0xFFFFFFFFu)->Name("sort_random_100000/peer");
BENCHMARK_CAPTURE(sortZu, few, 16u)->Name("sort_16_keys_100000/zu");
BENCHMARK_CAPTURE(sortPeer, few, 16u)->Name("sort_16_keys_100000/peer");

int main(int argc, char** argv) { return runBenchmarksWithRatios(argc, argv); }
