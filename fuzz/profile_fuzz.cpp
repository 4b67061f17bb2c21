// The INI cache and profile lookups over arbitrary file contents: the
// input becomes the file, then entries, entry lists, section lists and
// numbers are read from it with buffers of several sizes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zu/config/ini_cache.h"
#include "zu/config/profile.h"
#include "fuzz_support.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 16384) return 0;
  if (!zufuzz::writeScratch(input, size)) return 0;
  const std::string& path = zufuzz::scratchFile();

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
