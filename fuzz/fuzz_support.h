// Helpers shared by the fuzz targets.
#ifndef ZU_FUZZ_FUZZ_SUPPORT_H
#define ZU_FUZZ_FUZZ_SUPPORT_H

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zu/core/error.h"

namespace zufuzz {

// A broken promise is a crash the fuzzer reports with its input.
inline void check(bool condition) {
  if (!condition) std::abort();
}

// quote + text with each quote doubled + quote: the literal the quoting
// operations must produce.
inline std::string quotedModel(const std::string& text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    if (c == quote) out += quote;
    out += c;
  }
  return out + quote;
}

// Reads operations and their arguments off the input; 0 past its end.
struct InputReader {
  const uint8_t* at;
  const uint8_t* end;
  bool more() const { return at < end; }
  uint8_t next() { return at < end ? *at++ : 0; }
  std::string text(uint32_t count) {
    std::string out;
    while (out.size() < count && at < end) out += static_cast<char>(*at++);
    return out;
  }
};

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

// Switches the process to a double-byte locale (GBK: lead bytes 0x81-0xFE,
// trail bytes 0x40-0xFE, "\\" and "_" among them), generating it with
// localedef below dir on first use. False when it cannot be had.
inline bool useGbkLocale(const std::string& dir) {
  std::string target = dir + "/zh_CN.GBK";
  struct stat info;
  if (stat((target + "/LC_CTYPE").c_str(), &info) != 0) {
    std::string command = "mkdir -p '" + dir + "' && localedef -f GBK -i zh_CN '" + target + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && stat((target + "/LC_CTYPE").c_str(), &info) != 0) return false;
  }
  setenv("LOCPATH", dir.c_str(), 1);
  return std::setlocale(LC_CTYPE, "zh_CN.GBK") != nullptr;
}

// The input as the content of one scratch file kept for the whole run and
// removed at exit; returns its path. For readers that take a file name.
inline const std::string& inputAsFile(const uint8_t* data, size_t size) {
  struct ScratchFile {
    ScratchFile() {
      char pattern[] = "/tmp/zu-fuzz-XXXXXX";
      int descriptor = mkstemp(pattern);
      check(descriptor >= 0);
      close(descriptor);
      path = pattern;
    }
    ~ScratchFile() { unlink(path.c_str()); }
    std::string path;
  };
  static const ScratchFile file;
  FILE* out = fopen(file.path.c_str(), "wb");
  check(out != nullptr);
  check(size == 0 || fwrite(data, 1, size, out) == size);
  fclose(out);
  return file.path;
}

// A result is 0 or 1, and a failure left its reason in the list.
inline void checkResult(int result, ZuErrorList& errors) {
  check(result == 0 || result == 1);
  if (result == 1) check(errors.getCount() > 0 || errors.isExistingError());
}

}  // namespace zufuzz

#endif
