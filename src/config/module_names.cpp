// A module's library file name as UTF-16.
#include <cstring>

#include "zu/config/profile.h"
#include "zu/conv/conversions.h"

// Builds module + ".so" in a local area of ZU_PATH_AREA bytes, then hands that area to the UTF-16
// conversion, whose result is returned unchanged.
int32_t zuGetModFileNameW(const char* module, int32_t size, char16_t* out) {
  char area[ZU_PATH_AREA];
  const char* name = module != nullptr ? module : "";
  // strnlen caps the copy at sizeof area - 1 bytes, so a longer name is cut to fit the area.
  size_t length = strnlen(name, sizeof area - 1);
  std::memcpy(area, name, length);
  area[length] = '\0';
  // The suffix with its NUL needs 4 bytes, so it is added only when length + 4 <= sizeof area;
  // otherwise the name stays bare.
  if (length + 3 < sizeof area) std::memcpy(area + length, ".so", 4);
  return zuGetUTF16StrFromANSIStr(area, out, size);
}

int32_t zuGetModName(const char* module, char16_t* out, int32_t size) {
  const char* name = module != nullptr ? module : "";
  size_t length = std::strlen(name);
  // The suffix's 3 units are counted even when they will not fit; a huge length saturates at
  // INT32_MAX instead of overflowing.
  int32_t needed = length > static_cast<size_t>(INT32_MAX - 3) ? INT32_MAX
                                                                : static_cast<int32_t>(length) + 3;
  if (out == nullptr || size <= 0) return needed;
  int32_t units = zuGetUTF16StrFromANSIStr(name, out, size);
  if (units < 0) return units;
  // Example: module "abc" gives needed 6; with size 7 the suffix and terminator land at units 3 to
  // 6, while with size 6 only the bare name is delivered.
  if (needed < size) {
    out[units] = u'.';
    out[units + 1] = u's';
    out[units + 2] = u'o';
    out[units + 3] = 0;
  }
  return needed;
}
