// The INI cache and profile lookups over arbitrary file contents: the
// input becomes the file, then entries, entry lists, section lists and
// numbers are read from it with buffers of several sizes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/ini_cache.h"
#include "config/profile.h"

namespace {

const std::string& iniPath() {
  static const std::string path = [] {
    static char dir[] = "/tmp/zu-profile-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    std::atexit([] {
      std::remove((std::string(dir) + "/fuzz.ini").c_str());
      rmdir(dir);
    });
    return std::string(dir) + "/fuzz.ini";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 16384) return 0;
  const std::string& path = iniPath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(input, 1, size, file);
  std::fclose(file);

  const char* sections[] = {"ODBC", "Data Sources", "dsn", "", "[x"};
  const char* entries[] = {"Driver", "PWD", "Trace", "", "a=b"};
  char out[300];
  for (uint32_t bufferSize : {0u, 1u, 2u, 17u, static_cast<uint32_t>(sizeof out)}) {
    for (const char* section : sections) {
      for (const char* entry : entries) {
        zuGetPrivateProfileString(section, entry, "default", out, bufferSize, path.c_str());
      }
      zuGetPrivateProfileString(section, nullptr, "", out, bufferSize, path.c_str());
      zuGetPrivateProfileSection(section, out, bufferSize, path.c_str());
      zuGetPrivateProfileInt(section, "Port", 7, path.c_str());
    }
    zuGetPrivateProfileString(nullptr, nullptr, "", out, bufferSize, path.c_str());
  }
  return 0;
}
