// Rewriting arbitrary INI files: whatever the file held, an entry just
// written reads back as written, an entry just deleted reads back as the
// default, and every rewrite leaves a file the reader accepts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zu/config/ini_cache.h"
#include "zu/config/profile.h"
#include "fuzz_support.h"

namespace {

std::string read(const char* section, const char* entry) {
  char out[256];
  zuGetPrivateProfileString(section, entry, "<default>", out, sizeof out, zufuzz::scratchFile().c_str());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 8192) return 0;
  if (!zufuzz::writeScratch(input, size)) return 0;
  const char* path = zufuzz::scratchFile().c_str();

  // Sections and keys the seeds hold, so the fuzzer meets them in every shape.
  const char* sections[] = {"dsn", "ODBC"};
  for (const char* section : sections) {
    if (zuWritePrivateProfileString(section, "Driver", "/opt/new/driver.so", path) == 1) {
      zufuzz::check(read(section, "Driver") == "/opt/new/driver.so");
    }
    if (zuWritePrivateProfileString(section, "Added", "value 1", path) == 1) {
      zufuzz::check(read(section, "Added") == "value 1");
    }
    if (zuWritePrivateProfileString(section, "PWD", nullptr, path) == 1) {
      zufuzz::check(read(section, "PWD") == "<default>");
    }
  }
  if (zuWritePrivateProfileString("ODBC", nullptr, nullptr, path) == 1) {
    zufuzz::check(read("ODBC", "Trace") == "<default>");
  }
  return 0;
}
