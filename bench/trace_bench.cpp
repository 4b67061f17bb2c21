// ZuFileTracing beside plain fwrite to a file: 100-byte trace lines, left
// to the stream's buffer, and flushed after every line. Both sides start a
// fresh file every 10 MB, the tracer's default limit, so the disk use stays
// bounded.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_ratio.h"
#include "zu/trace/file_tracing.h"

namespace {

constexpr uint32_t kLine = 100;
// 10 × 1024 × 1024 bytes; the peer starts over before a line would carry it past this.
constexpr long kFileLimit = 10485760;

// 99 'x' characters and a newline make exactly kLine bytes, so both sides hand over the whole
// string.
std::string line() { return std::string(kLine - 1, 'x') + "\n"; }

// mkdtemp makes a unique directory or the run aborts; the destructor removes it and everything in
// it, using the error_code overload so that remove_all does not throw.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char name[] = "/tmp/zutracebenchXXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    path_ = name;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void trace_zu(benchmark::State& state, int flushMode) {
  ScratchDirectory dir;
  ZuFileTracing tracer;
  // At most two trace files, and the flush mode from the caller: 0 for the buffered run, 2 for the
  // flushed one.
  std::string attributes = "TraceFile=" + dir.path() + "/bench.trc;ODBCTraceMaxNumFiles=2;ODBCTraceFlush=" +
                           std::to_string(flushMode);
  if (tracer.open(attributes.c_str()) != 0) std::abort();
  const std::string text = line();
  for (auto _ : state) benchmark::DoNotOptimize(tracer.write(text.data(), kLine));
  // Closing comes after the timed loop, so its final write-out is not counted.
  tracer.close();
  // Iterations times 100 bytes gives a throughput figure beside the time per line.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLine);
}

void trace_peer(benchmark::State& state, bool flushEach) {
  ScratchDirectory dir;
  std::string name = dir.path() + "/peer.trc";
  FILE* file = fopen(name.c_str(), "w");
  if (file == nullptr) std::abort();
  const std::string text = line();
  long written = 0;
  for (auto _ : state) {
    // Reopening with "w" truncates the same name. For example, after 104857 lines written is
    // 10485700, and the next line would reach 10485800, past the limit, so the file restarts.
    if (written + static_cast<long>(kLine) > kFileLimit) {
      fclose(file);
      file = fopen(name.c_str(), "w");
      if (file == nullptr) std::abort();
      written = 0;
    }
    written += kLine;
    benchmark::DoNotOptimize(fwrite(text.data(), 1, kLine, file));
    if (flushEach) fflush(file);
  }
  fclose(file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLine);
}

void buffered_zu(benchmark::State& state) { trace_zu(state, 0); }
void buffered_peer(benchmark::State& state) { trace_peer(state, false); }
void flushed_zu(benchmark::State& state) { trace_zu(state, 2); }
void flushed_peer(benchmark::State& state) { trace_peer(state, true); }

}  // namespace

BENCHMARK(buffered_zu)->Name("trace_line_buffered/zu");
BENCHMARK(buffered_peer)->Name("trace_line_buffered/peer");
BENCHMARK(flushed_zu)->Name("trace_line_flushed/zu");
BENCHMARK(flushed_peer)->Name("trace_line_flushed/peer");

int main(int argc, char** argv) { return runBenchmarksWithRatios(argc, argv); }
