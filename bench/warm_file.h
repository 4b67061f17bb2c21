// What the benchmarks against pread/pwrite share: a temporary file kept
// in the system's cache, and record offsets spread at random over a span.
#ifndef ZU_BENCH_WARM_FILE_H
#define ZU_BENCH_WARM_FILE_H

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace zubench {

// A temporary file written over span bytes of fill and left in the
// system's cache; unlinked at once, closed by the destructor.
class WarmFile {
 public:
  WarmFile(uint32_t span, unsigned char fill) {
    char name[] = "/tmp/zubenchXXXXXX";
    fd_ = mkstemp(name);
    if (fd_ < 0) std::abort();
    unlink(name);
    std::vector<unsigned char> bytes(span, fill);
    if (pwrite(fd_, bytes.data(), span, 0) != static_cast<ssize_t>(span)) std::abort();
  }
  ~WarmFile() { close(fd_); }
  WarmFile(const WarmFile&) = delete;
  WarmFile& operator=(const WarmFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// count offsets of whole records of the given size within span, the same
// for the same span.
inline std::vector<uint32_t> recordOffsets(uint32_t count, uint32_t span, uint32_t record) {
  std::vector<uint32_t> out(count);
  std::mt19937 random(span);
  for (auto& o : out) o = (random() % (span / record)) * record;
  return out;
}

}  // namespace zubench

#endif
