// Helpers shared by the fuzz targets.
#ifndef ZU_FUZZ_FUZZ_SUPPORT_H
#define ZU_FUZZ_FUZZ_SUPPORT_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zufuzz {

// A broken promise is a crash the fuzzer reports with its input.
inline void check(bool condition) {
  if (!condition) std::abort();
}

// A file in a private directory made on first use and removed at exit.
inline const std::string& scratchFile() {
  static const std::string path = [] {
    static char dir[] = "/tmp/zu-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    std::atexit([] {
      std::remove((std::string(dir) + "/input").c_str());
      rmdir(dir);
    });
    return std::string(dir) + "/input";
  }();
  return path;
}

// Makes the input the scratch file's contents; false when it cannot.
inline bool writeScratch(const uint8_t* input, size_t size) {
  FILE* file = std::fopen(scratchFile().c_str(), "wb");
  if (file == nullptr) return false;
  bool whole = std::fwrite(input, 1, size, file) == size;
  return std::fclose(file) == 0 && whole;
}

}  // namespace zufuzz

#endif
