// Lookups over the start-up snapshot's buffer with arbitrary contents: the
// value lookup and the number reading must stay inside the buffer and the
// output area whatever the text holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zu/config/ucnv_ini.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 16384) return 0;
  // The snapshot is a NUL-terminated copy; its size counts the NUL.
  std::vector<char> buffer(input, input + size);
  buffer.push_back(0);
  const char* sections[] = {"ODBC", "dsn", "Data Sources", ""};
  const char* entries[] = {"IANAAppCodePage", "Driver", "", "a b"};
  for (uint32_t outSize : {1u, 2u, 9u, 64u}) {
    std::vector<char> out(outSize + 1, 'x');
    for (const char* section : sections) {
      for (const char* entry : entries) {
        ucnvNWGetProfileString(buffer.data(), static_cast<uint32_t>(buffer.size()), section, entry, "dflt",
                               out.data(), outSize);
        zufuzz::check(out[outSize] == 'x');
      }
    }
  }
  return 0;
}
