// Rewriting arbitrary INI files: whatever the file held, an entry just
// written reads back as written, an entry just deleted reads back as the
// default, and every rewrite leaves a file the reader accepts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/ini_cache.h"
#include "config/profile.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

const std::string& iniPath() {
  static const std::string path = [] {
    static char dir[] = "/tmp/zu-profile-write-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    std::atexit([] {
      std::remove((std::string(dir) + "/fuzz.ini").c_str());
      rmdir(dir);
    });
    return std::string(dir) + "/fuzz.ini";
  }();
  return path;
}

std::string read(const char* section, const char* entry) {
  char out[256];
  zuGetPrivateProfileString(section, entry, "<default>", out, sizeof out, iniPath().c_str());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 8192) return 0;
  const char* path = iniPath().c_str();
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return 0;
  std::fwrite(input, 1, size, file);
  std::fclose(file);

  // Sections and keys the seeds hold, so the fuzzer meets them in every shape.
  const char* sections[] = {"dsn", "ODBC"};
  for (const char* section : sections) {
    if (zuWritePrivateProfileString(section, "Driver", "/opt/new/driver.so", path) == 1) {
      check(read(section, "Driver") == "/opt/new/driver.so");
    }
    if (zuWritePrivateProfileString(section, "Added", "value 1", path) == 1) {
      check(read(section, "Added") == "value 1");
    }
    if (zuWritePrivateProfileString(section, "PWD", nullptr, path) == 1) {
      check(read(section, "PWD") == "<default>");
    }
  }
  if (zuWritePrivateProfileString("ODBC", nullptr, nullptr, path) == 1) {
    check(read("ODBC", "Trace") == "<default>");
  }
  return 0;
}
