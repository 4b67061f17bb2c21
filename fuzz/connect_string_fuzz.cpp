// The application code page and data-source name read from arbitrary
// connection strings, in bytes and in UTF-16 (the input's bytes in pairs).
#include <cstdint>
#include <cstring>
#include <vector>

#include "zu/conv/code_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 4096) return 0;
  char* dsn = nullptr;
  ucnvAnsiIANAAppCodePage(reinterpret_cast<const char*>(input), static_cast<int32_t>(size), &dsn);
  ucnv_free(dsn);

  std::vector<char16_t> units(size / 2);
  if (!units.empty()) std::memcpy(units.data(), input, units.size() * sizeof(char16_t));
  char16_t* wideDsn = nullptr;
  ucnvUnicodeIANAAppCodePage(units.data(), static_cast<int32_t>(units.size()), &wideDsn);
  ucnv_free(wideDsn);
  return 0;
}
