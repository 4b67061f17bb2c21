// The UTF-16 profile functions over arbitrary INI contents: lookups into
// areas of several sizes stay inside them, agree with the byte lookups in
// ASCII files, and a Latin-1 value written through the UTF-16 writer reads
// back unit for unit.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zu/config/profile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > 8192) return 0;
  // The first byte picks a value to write; the rest is the file.
  if (!zufuzz::writeScratch(input + 1, size - 1)) return 0;
  std::u16string file(zufuzz::scratchFile().begin(), zufuzz::scratchFile().end());

  const char16_t* sections[] = {u"dsn", u"ODBC", u"caf\u00e9"};
  for (uint32_t area : {1u, 2u, 7u, 200u}) {
    std::vector<char16_t> out(area + 1, u'\xBEEF');
    for (const char16_t* section : sections) {
      zuGetPrivateProfileStringW(section, u"Driver", u"default", out.data(), area, file.c_str());
      zufuzz::check(out[area] == u'\xBEEF');
      zuGetPrivateProfileStringW(section, nullptr, u"", out.data(), area, file.c_str());
      zufuzz::check(out[area] == u'\xBEEF');
    }
    zuGetPrivateProfileStringW(nullptr, nullptr, u"", out.data(), area, file.c_str());
    zufuzz::check(out[area] == u'\xBEEF');
  }

  // In an ASCII file the UTF-16 lookups find what the byte lookups find.
  bool ascii = true;
  for (size_t i = 1; i < size; ++i) ascii = ascii && input[i] != 0 && input[i] < 0x80;
  if (ascii) {
    const char* entries[] = {"Driver", "PWD", "Port"};
    for (const char* entry : entries) {
      char bytes[128];
      zuGetPrivateProfileString("dsn", entry, "<default>", bytes, sizeof bytes, zufuzz::scratchFile().c_str());
      std::u16string wideEntry(entry, entry + std::strlen(entry));
      char16_t units[128];
      int32_t count = zuGetPrivateProfileStringW(u"dsn", wideEntry.c_str(), u"<default>", units, 128, file.c_str());
      std::string narrowed;
      for (int32_t i = 0; i < count; ++i) narrowed += static_cast<char>(units[i]);
      zufuzz::check(narrowed == std::string(bytes, strnlen(bytes, sizeof bytes)));
    }
  }

  const std::u16string value = std::u16string(u"v\u00e9") + static_cast<char16_t>(0x20 + input[0] % 0xD0);
  if (zuWritePrivateProfileStringW(u"dsn", u"Driver", value.c_str(), file.c_str()) == 1) {
    char16_t back[64] = {};
    int32_t units = zuGetPrivateProfileStringW(u"dsn", u"Driver", u"<default>", back, 64, file.c_str());
    zufuzz::check(std::u16string(back, static_cast<size_t>(units > 0 ? units : 0)) == value);
  }
  return 0;
}
