// The file page cache beside pread on a warm file: 128-byte records at
// random offsets, within a span the cache holds (64 pages) and across one
// 16 times larger, where most reads replace a page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench_ratio.h"
#include "warm_file.h"
#include "zu/bos/page_cache.h"

namespace {

constexpr uint16_t kChunks = 8;  // 64 pages, 512 KiB
constexpr uint32_t kRecord = 128;
constexpr uint32_t kOffsets = 4096;
constexpr uint32_t kInCache = 512 * 1024;
constexpr uint32_t kSpread = 8 * 1024 * 1024;

template <uint32_t span>
void read_zu(benchmark::State& state) {
  zubench::WarmFile file(span, 3);
  void* cache = bvmInit(kChunks);
  if (cache == nullptr) std::abort();
  std::vector<uint32_t> at = zubench::recordOffsets(kOffsets, span, kRecord);
  unsigned char record[kRecord];
  uint32_t got = 0;
  size_t i = 0;
  for (auto _ : state) {
    bvmFileRead(cache, file.fd(), at[i++ % kOffsets], record, kRecord, &got, VM_HINT_NORMAL);
    benchmark::DoNotOptimize(record);
  }
  bvmFlush(cache, file.fd());
  bvmTerm(cache);
}

template <uint32_t span>
void read_peer(benchmark::State& state) {
  zubench::WarmFile file(span, 3);
  std::vector<uint32_t> at = zubench::recordOffsets(kOffsets, span, kRecord);
  unsigned char record[kRecord];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pread(file.fd(), record, kRecord, at[i++ % kOffsets]));
    benchmark::DoNotOptimize(record);
  }
}

}  // namespace

BENCHMARK(read_zu<kInCache>)->Name("bvm_read_in_cache/zu");
BENCHMARK(read_peer<kInCache>)->Name("bvm_read_in_cache/peer");
BENCHMARK(read_zu<kSpread>)->Name("bvm_read_8m/zu");
BENCHMARK(read_peer<kSpread>)->Name("bvm_read_8m/peer");

int main(int argc, char** argv) { return runBenchmarksWithRatios(argc, argv); }
