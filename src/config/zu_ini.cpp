/*
 * Keeps one private profile cache open behind open and close, and every getter and writer checks
 * that a cache is open before using it. open commits a copy of the file name only once the new
 * cache exists, so the object holds a name exactly when it holds a cache; section reads go by that
 * name, other reads and writes by the cache. On a closed object a read records
 * ZU_ERR_INI_NOT_OPEN, copies the default and returns 0, and a write returns 0.
 */
#include "zu/config/zu_ini.h"

#include <cstdlib>
#include <cstring>

#include "zu/config/profile.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"

namespace {

// Profile sizes travel as 16-bit values: larger ones are held at the
// largest, never wrapped to a small one.
constexpr uint32_t kLargestSize = 65535;

// For example 70000 becomes 65535, while 65535 and below pass unchanged.
uint32_t clampSize(uint32_t size) { return size > kLargestSize ? kLargestSize : size; }

// Clears the output before a lookup, so a lookup that writes nothing leaves an empty string; a
// null output or zero size is left alone.
void emptyOutput(char* output, uint32_t size) {
  if (output != nullptr && size > 0) output[0] = '\0';
}

}  // namespace

// The qualified call runs this class's close, releasing both the cache and the name.
ZuIni::~ZuIni() { ZuIni::close(); }

int ZuIni::open(const char* name) {
  // The old cache is dropped first, so a failed open leaves the object closed rather than on the
  // previous file.
  if (cache != nullptr) close();
  if (name == nullptr) return 1;
  size_t length = std::strlen(name);
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) {
    ramAddMemoryError();
    return 1;
  }
  std::memcpy(copy, name, length + 1);
  cache = zuPrivateProfileInit(name);
  if (cache == nullptr) {
    std::free(copy);
    return 1;
  }
  std::free(fileName);
  fileName = copy;
  return 0;
}

int ZuIni::close() {
  if (cache != nullptr) zuPrivateProfileTerm(cache);
  cache = nullptr;
  std::free(fileName);
  fileName = nullptr;
  return 0;
}

int ZuIni::validState() {
  if (cache != nullptr) return 0;
  addError(ZU_ERR_INI_NOT_OPEN);
  return 1;
}

uint32_t ZuIni::getEntry(const char* section, const char* entry, char* output, uint32_t size,
                         const char* defaultValue, unsigned int caseFlag) {
  size = clampSize(size);
  if (validState() != 0) {
    zustrlcpy(output, defaultValue, size);
    return 0;
  }
  emptyOutput(output, size);
  return zuGetPrivateProfileString(section, entry, defaultValue, output, size, cache, caseFlag);
}

uint32_t ZuIni::getEntryWithLen(const char* section, const char* entry, char* output,
                                uint32_t size, const char* defaultValue) {
  return getEntry(section, entry, output, size, defaultValue, 1);
}

// The number is read as 32 bits and narrowed to 16, so 70000 becomes 4464; the return is 0 in
// every case.
int ZuIni::getEntry(const char* section, const char* entry, int16_t* output, int16_t defaultValue) {
  if (output == nullptr) return 0;
  if (validState() != 0) {
    *output = defaultValue;
    return 0;
  }
  uint32_t number = zuGetPrivateProfileInt(section, entry, static_cast<uint32_t>(defaultValue), cache);
  *output = static_cast<int16_t>(number);
  return 0;
}

// Unlike getEntry, the size is not clamped here.
uint32_t ZuIni::getSectionWithValues(const char* section, char* output, uint32_t size,
                                     const char* defaultValue) {
  if (validState() != 0) {
    zustrlcpy(output, defaultValue, size);
    return 0;
  }
  emptyOutput(output, size);
  return zuGetPrivateProfileSection(section, output, size, fileName);
}

int ZuIni::writeEntry(const char* section, const char* entry, const char* value) {
  if (validState() != 0) return 0;
  return cache->bosPutProfileString(section, entry, value);
}

int ZuIni::deleteEntry(const char* section, const char* entry) {
  if (validState() != 0) return 0;
  return cache->bosPutProfileString(section, entry, nullptr);
}
