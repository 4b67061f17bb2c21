// ZuSort merging runs through its temporary file beside GNU sort, on the same
// input file, with the same memory and the same temporary directory.
//
// Input: 100-byte lines, a 10-byte printable key, a blank, 88 bytes of
// payload and '\n'; 1 GiB by default (10,737,418 lines). ZuSort holds at most
// 64 blocks of 64 KiB, 4 MiB in all, so GNU sort gets "-S 4M"; it also runs
// with "--parallel=1", as ZuSort uses one thread, and with "-s -k1,1" in the
// C locale, so that both order by the key bytes alone. Each side reads the
// input file and writes its sorted output file; both are timed by the clock
// on the wall, as the peer runs as a child process.
//
// Size: --bytes=N on the command line or ZU_SORT_BENCH_BYTES (K, M or G
// suffixes in powers of 1024). Directory: ZU_SORT_BENCH_DIR, else TMPDIR,
// else /tmp. After the run both outputs are compared key by key.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "zu/stream/sort.h"

extern char** environ;

namespace {

constexpr uint32_t kRecord = 100;
constexpr uint32_t kKey = 10;
constexpr uint64_t kDefaultBytes = uint64_t{1} << 30;
constexpr uint32_t kChunkRecords = 10486;  // about 1 MiB of whole records
constexpr const char* kPeer = "/usr/bin/sort";

struct Setup {
  uint64_t records = 0;
  std::string dir;
  std::string input;
  std::string zuOutput;
  std::string peerOutput;
};

Setup setup;

// "123", "64K", "100M", "1G"; 0 when not a size.
uint64_t parseSize(const char* text) {
  char* end = nullptr;
  errno = 0;
  uint64_t value = strtoull(text, &end, 10);
  if (errno != 0 || end == text) return 0;
  switch (*end) {
    case 'K':
    case 'k':
      value <<= 10;
      ++end;
      break;
    case 'M':
    case 'm':
      value <<= 20;
      ++end;
      break;
    case 'G':
    case 'g':
      value <<= 30;
      ++end;
      break;
    default:
      break;
  }
  return *end == '\0' ? value : 0;
}

// Takes --bytes=N out of the arguments, so the benchmark library never sees it.
uint64_t requestedBytes(int* argc, char** argv) {
  uint64_t bytes = kDefaultBytes;
  if (const char* env = getenv("ZU_SORT_BENCH_BYTES")) bytes = parseSize(env);
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (strncmp(argv[i], "--bytes=", 8) == 0)
      bytes = parseSize(argv[i] + 8);
    else
      argv[kept++] = argv[i];
  }
  *argc = kept;
  argv[kept] = nullptr;
  return bytes;
}

bool writeAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t wrote = write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

// Fills buffer with up to size bytes; returns how many (0 at the end), -1 on error.
ssize_t readFull(int fd, unsigned char* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

bool makeInput(const std::string& path, uint64_t records) {
  static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::mt19937_64 random(20261216);
  std::vector<unsigned char> chunk(static_cast<size_t>(kChunkRecords) * kRecord);
  bool ok = true;
  for (uint64_t done = 0; ok && done < records;) {
    uint64_t count = records - done < kChunkRecords ? records - done : kChunkRecords;
    for (uint64_t r = 0; r < count; ++r) {
      unsigned char* line = &chunk[r * kRecord];
      uint64_t bits = random();
      for (uint32_t i = 0; i < kKey; ++i, bits >>= 6) line[i] = kAlphabet[(bits & 63) % 62];
      line[kKey] = ' ';
      // The payload names the line, so lost or damaged lines show.
      snprintf(reinterpret_cast<char*>(line + kKey + 1), kRecord - kKey - 1, "%088" PRIu64, done + r);
      line[kRecord - 1] = '\n';
    }
    ok = writeAll(fd, chunk.data(), count * kRecord);
    done += count;
  }
  return close(fd) == 0 && ok;
}

bool sortWithZu(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  ZuSort sort(kRecord);
  bool ok = sort.addKey(0, 0, kKey) == 0;
  std::vector<unsigned char> chunk(static_cast<size_t>(kChunkRecords) * kRecord);
  for (;;) {
    ssize_t got = ok ? readFull(in, chunk.data(), chunk.size()) : -1;
    if (got <= 0) {
      ok = ok && got == 0;
      break;
    }
    for (size_t at = 0; ok && at + kRecord <= static_cast<size_t>(got); at += kRecord) {
      void* slot = nullptr;
      ok = sort.nextSlot(&slot) == 0;
      if (ok) memcpy(slot, &chunk[at], kRecord);
    }
  }
  close(in);
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return false;
  size_t filled = 0;
  for (void* record = nullptr; ok;) {
    ok = sort.getSorted(&record) == 0;
    if (!ok || record == nullptr) break;
    memcpy(&chunk[filled], record, kRecord);
    filled += kRecord;
    if (filled == chunk.size()) {
      ok = writeAll(out, chunk.data(), filled);
      filled = 0;
    }
  }
  ok = ok && writeAll(out, chunk.data(), filled);
  return close(out) == 0 && ok;
}

bool sortWithPeer(const std::string& from, const std::string& to) {
  std::vector<std::string> args = {"sort", "-s", "-k1,1", "-S", "4M", "--parallel=1", "-T", setup.dir, "-o", to, from};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"LC_ALL=C"};
  for (char** e = environ; *e != nullptr; ++e)
    if (strncmp(*e, "LC_", 3) != 0 && strncmp(*e, "LANG", 4) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, kPeer, nullptr, nullptr, argv.data(), envp.data()) != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void external_sort_zu(benchmark::State& state) {
  for (auto _ : state)
    if (!sortWithZu(setup.input, setup.zuOutput)) state.SkipWithError("ZuSort failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup.records * kRecord));
}

void external_sort_peer(benchmark::State& state) {
  for (auto _ : state)
    if (!sortWithPeer(setup.input, setup.peerOutput)) state.SkipWithError("GNU sort failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup.records * kRecord));
}

uint64_t hashRecord(const unsigned char* record) {
  uint64_t hash = 14695981039346656037ull;
  for (uint32_t i = 0; i < kRecord; ++i) hash = (hash ^ record[i]) * 1099511628211ull;
  return hash;
}

// Both outputs hold the same lines, with the keys in the same order (lines
// of equal keys may stand in either order: ZuSort is not stable).
bool outputsAgree() {
  int zu = open(setup.zuOutput.c_str(), O_RDONLY | O_CLOEXEC);
  int peer = open(setup.peerOutput.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = zu >= 0 && peer >= 0;
  std::vector<unsigned char> a(static_cast<size_t>(kChunkRecords) * kRecord);
  std::vector<unsigned char> b(a.size());
  uint64_t records = 0;
  uint64_t sumZu = 0;
  uint64_t sumPeer = 0;
  unsigned char lastKey[kKey] = {};
  while (ok) {
    ssize_t gotA = readFull(zu, a.data(), a.size());
    ssize_t gotB = readFull(peer, b.data(), b.size());
    if (gotA != gotB || gotA < 0 || gotA % kRecord != 0) {
      fprintf(stderr, "the outputs differ in length near line %" PRIu64 "\n", records);
      ok = false;
      break;
    }
    if (gotA == 0) break;
    for (size_t at = 0; at < static_cast<size_t>(gotA); at += kRecord, ++records) {
      if (memcmp(&a[at], &b[at], kKey) != 0 || (records > 0 && memcmp(lastKey, &a[at], kKey) > 0)) {
        fprintf(stderr, "the outputs' keys differ at line %" PRIu64 "\n", records);
        ok = false;
        break;
      }
      memcpy(lastKey, &a[at], kKey);
      sumZu += hashRecord(&a[at]);
      sumPeer += hashRecord(&b[at]);
    }
  }
  if (ok && (records != setup.records || sumZu != sumPeer)) {
    fprintf(stderr, "the outputs hold different lines (%" PRIu64 " of %" PRIu64 ")\n", records, setup.records);
    ok = false;
  }
  if (zu >= 0) close(zu);
  if (peer >= 0) close(peer);
  return ok;
}

}  // namespace

BENCHMARK(external_sort_zu)
    ->Name("external_sort_100_byte_lines/zu")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(external_sort_peer)
    ->Name("external_sort_100_byte_lines/peer")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  uint64_t bytes = requestedBytes(&argc, argv);
  setup.records = bytes / kRecord;
  if (setup.records == 0) {
    fprintf(stderr, "usage: %s [--bytes=N[K|M|G]] [benchmark options]: at least %u bytes\n", argv[0], kRecord);
    return 2;
  }
  const char* base = getenv("ZU_SORT_BENCH_DIR");
  if (base == nullptr) base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/zusortbenchXXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    perror("mkdtemp");
    return 1;
  }
  setup.dir = pattern;
  setup.input = setup.dir + "/input";
  setup.zuOutput = setup.dir + "/zu.out";
  setup.peerOutput = setup.dir + "/peer.out";
  // ZuSort's merge file goes where GNU sort puts its temporary files.
  setenv("ZU_TMPDIR", setup.dir.c_str(), 1);
  printf("%" PRIu64 " lines of %u bytes (%" PRIu64 " bytes) in %s; memory 4 MiB each\n", setup.records, kRecord,
         setup.records * kRecord, setup.dir.c_str());
  fflush(stdout);
  int result = makeInput(setup.input, setup.records) ? runBenchmarksWithRatios(argc, argv) : 1;
  if (result == 0 && access(setup.zuOutput.c_str(), F_OK) == 0 && access(setup.peerOutput.c_str(), F_OK) == 0) {
    bool agree = outputsAgree();
    printf("outputs %s\n", agree ? "agree: the same lines, the keys in the same order" : "DIFFER");
    if (!agree) result = 1;
  }
  for (const std::string* file : {&setup.input, &setup.zuOutput, &setup.peerOutput}) unlink(file->c_str());
  rmdir(setup.dir.c_str());
  return result;
}
