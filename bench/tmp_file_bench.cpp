// ZuTmpFile beside pread/pwrite on a warm file of the same size: 128-byte
// records at random offsets, within a span that fits the 32 KiB cache the
// trees use and across one that is 32 times larger.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench_ratio.h"
#include "warm_file.h"
#include "zu/stream/tmp_file.h"

namespace {

// The cache size passed to each ZuTmpFile; kInCache is half of it, so that whole span stays
// cached, while kSpread is 1048576 bytes, far beyond it.
constexpr uint16_t kCache = 32768;
constexpr uint32_t kRecord = 128;  // a divisor of the page: records never cross one
// Each run cycles through this many precomputed offsets, so no random numbers are drawn inside the
// timed loop; i % kOffsets wraps after 4096 iterations.
constexpr uint32_t kOffsets = 4096;
constexpr uint32_t kInCache = 16384;
constexpr uint32_t kSpread = 1 << 20;

// Fills the first span bytes in one writeHuge call and aborts unless it answers 0, so every offset
// drawn below span lands on bytes already written.
void warm(ZuTmpFile& file, uint32_t span) {
  std::vector<unsigned char> zeros(span, 1);
  if (file.writeHuge(0, zeros.data(), span) != 0) std::abort();
}

template <uint32_t span>
void read_zu(benchmark::State& state) {
  ZuTmpFile file(kCache, 0);
  warm(file, span);
  // The generator is seeded with span alone, so the zu and peer runs of one span visit the same
  // records in the same order.
  std::vector<uint32_t> at = zubench::recordOffsets(kOffsets, span, kRecord);
  unsigned char record[kRecord];
  size_t i = 0;
  for (auto _ : state) {
    file.tmpRead(at[i++ % kOffsets], record, kRecord);
    benchmark::DoNotOptimize(record);
  }
}

template <uint32_t span>
void read_peer(benchmark::State& state) {
  zubench::WarmFile file(span, 0);
  std::vector<uint32_t> at = zubench::recordOffsets(kOffsets, span, kRecord);
  unsigned char record[kRecord];
  size_t i = 0;
  for (auto _ : state) {
    // The result goes to DoNotOptimize only to keep the call from being dropped; its byte count is
    // not checked.
    benchmark::DoNotOptimize(pread(file.fd(), record, kRecord, at[i++ % kOffsets]));
    benchmark::DoNotOptimize(record);
  }
}

template <uint32_t span>
void write_zu(benchmark::State& state) {
  ZuTmpFile file(kCache, 0);
  warm(file, span);
  std::vector<uint32_t> at = zubench::recordOffsets(kOffsets, span, kRecord);
  // Only the first byte is set to 7; the other 127 are zero.
  unsigned char record[kRecord] = {7};
  size_t i = 0;
  for (auto _ : state) {
    file.tmpWrite(at[i++ % kOffsets], record, kRecord);
    // Keeps the compiler from treating the stores into the file's buffers as dead across
    // iterations.
    benchmark::ClobberMemory();
  }
}

template <uint32_t span>
void write_peer(benchmark::State& state) {
  zubench::WarmFile file(span, 0);
  std::vector<uint32_t> at = zubench::recordOffsets(kOffsets, span, kRecord);
  unsigned char record[kRecord] = {7};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pwrite(file.fd(), record, kRecord, at[i++ % kOffsets]));
  }
}

}  // namespace

// Each pair shares a prefix with /zu and /peer suffixes, one pair per operation and span.
BENCHMARK(read_zu<kInCache>)->Name("tmp_read_in_cache/zu");
BENCHMARK(read_peer<kInCache>)->Name("tmp_read_in_cache/peer");
BENCHMARK(read_zu<kSpread>)->Name("tmp_read_1m/zu");
BENCHMARK(read_peer<kSpread>)->Name("tmp_read_1m/peer");
BENCHMARK(write_zu<kInCache>)->Name("tmp_write_in_cache/zu");
BENCHMARK(write_peer<kInCache>)->Name("tmp_write_in_cache/peer");
BENCHMARK(write_zu<kSpread>)->Name("tmp_write_1m/zu");
BENCHMARK(write_peer<kSpread>)->Name("tmp_write_1m/peer");

int main(int argc, char** argv) { return runBenchmarksWithRatios(argc, argv); }
