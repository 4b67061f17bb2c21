// The UTF-16 lookup: arguments go to ISO-8859-1, the byte lookup runs, and
// the answer comes back as UTF-16.
#include <cstdlib>
#include <cstring>

#include "zu/config/ini_cache.h"
#include "zu/conv/conversions.h"
#include "zu/mds/ram.h"

namespace {

// Value lookups pass through this area (511 bytes and a NUL).
constexpr uint32_t kValueArea = 512;

int32_t clampUnits(uint32_t size) {
  return size > 0x7fffffffu ? 0x7fffffff : static_cast<int32_t>(size);
}

// Copies the default with its terminating 0, at most size - 1 units; a cut
// default returns size, like a cut value.
int32_t deliverDefaultW(const char16_t* defaultValue, char16_t* result, uint32_t size) {
  if (result == nullptr || size == 0) return 0;
  const char16_t* text = defaultValue != nullptr ? defaultValue : u"";
  uint32_t length = 0;
  while (length < size - 1 && text[length] != 0) ++length;
  std::memcpy(result, text, length * sizeof(char16_t));
  result[length] = 0;
  if (text[length] != 0) return clampUnits(size);
  return static_cast<int32_t>(length);
}

// ISO-8859-1 form of text into area; false when it fails or is empty.
bool toBytes(const char16_t* text, char* area, int32_t areaSize) {
  if (text == nullptr) return false;
  return zuGetANSIStrFromUTF16Str(text, area, areaSize) > 0;
}

}  // namespace

int32_t ZuIniFileCache::bosGetProfileStringW(const char16_t* section, const char16_t* entry,
                                             const char16_t* defaultValue, char16_t* result,
                                             uint32_t size) {
  return lookupStringW(section, entry, defaultValue, result, size, false);
}

int32_t ZuIniFileCache::lookupStringW(const char16_t* section, const char16_t* entry,
                                      const char16_t* defaultValue, char16_t* result, uint32_t size,
                                      bool checked) {
  if (section == nullptr) {
    if (result == nullptr) return 0;
    if (size > 0) result[0] = 0;
    if (size <= 1) return 0;
    char* scratch = static_cast<char*>(std::malloc(size));
    if (scratch == nullptr) {
      ramAddMemoryError();
      return 0;
    }
    int32_t units = 0;
    uint32_t length = lookupString(nullptr, nullptr, nullptr, scratch, size, 1, checked);
    if (length != 0) {
      // The list with both of its final NULs; never past what was written.
      int32_t code =
          vqUTF8ToUTF16(result, clampUnits(size), scratch, clampUnits(length), &units, 0);
      if (code != 0 && code != 1) {  // neither complete nor cut: nothing usable
        units = 0;
        result[0] = 0;
      }
    }
    std::free(scratch);
    return units;
  }

  char sectionBytes[ZU_PATH_AREA];
  char entryBytes[ZU_PATH_AREA];
  char defaultBytes[ZU_PATH_AREA];
  if (!toBytes(section, sectionBytes, sizeof sectionBytes) ||
      !toBytes(entry, entryBytes, sizeof entryBytes)) {
    return deliverDefaultW(defaultValue, result, size);
  }
  defaultBytes[0] = '\0';
  if (defaultValue != nullptr &&
      zuGetANSIStrFromUTF16Str(defaultValue, defaultBytes, sizeof defaultBytes) < 0) {
    defaultBytes[0] = '\0';
  }
  char value[kValueArea] = {};
  if (lookupString(sectionBytes, entryBytes, defaultBytes, value, kValueArea - 1, 1, checked) == 0) {
    return deliverDefaultW(defaultValue, result, size);
  }
  if (result == nullptr || size == 0) return 0;
  return zuGetUTF16StrFromANSIStr(value, result, clampUnits(size));
}
