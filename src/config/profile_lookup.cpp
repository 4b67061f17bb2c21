// Lookups in a cache: a value, the list of a section's keys, the list of
// sections, and numbers. Each runs its reload check and its scan under one
// hold of the cache's lock, so no reader sees contents being replaced.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "zu/bos/bos.h"
#include "zu/config/ini_cache.h"
#include "config/ini_support.h"
#include "core/bounded_copy.h"
#include "zu/conv/conversions.h"
#include "zu/core/str_routines.h"

namespace {

// Trace prefixes for the two kinds of lookup; the listing trace lines begin with them.
constexpr char kStringPrefix[] = "GetProfileString:";
constexpr char kSectionPrefix[] = "GetProfileSection:";

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// "[" + section + "]" into area; 1 when it does not fit (treated as missing).
int bracket(const char* section, char* area) {
  size_t length = std::strlen(section);
  // The brackets and the NUL need length + 3 bytes; for example, section "abc" needs 6.
  if (length + 3 > ZU_INI_NAME_AREA) return 1;
  area[0] = '[';
  std::memcpy(area + 1, section, length);
  area[length + 1] = ']';
  area[length + 2] = '\0';
  return 0;
}

// Copies length bytes of text as a result. Returns length when it fitted;
// otherwise delivers size - 1 bytes and returns size, the cut signal.
// REQUIRES: result holds size bytes; size 0 writes nothing.
uint32_t deliver(const char* text, size_t length, char* result, uint32_t size) {
  if (size == 0) return 0;
  size_t copied = zuBoundedCopy(result, size, text, length);
  // Example: text "hello" (5 bytes) with size 4 delivers "hel" and a NUL and returns 4, so the
  // caller sees the cut because the returned length equals size.
  return copied < length ? size : static_cast<uint32_t>(copied);
}

uint32_t deliverDefault(const char* defaultValue, char* result, uint32_t size) {
  const char* text = defaultValue != nullptr ? defaultValue : "";
  return deliver(text, std::strlen(text), result, size);
}

// Clamps a length so it fits the int that printf's %.*s precision takes.
int printable(size_t length) { return length > 0x7fffffff ? 0x7fffffff : static_cast<int>(length); }

// The closing lines of a listing: one line per NUL-separated name.
void traceListing(const char* prefix, const char* result, uint32_t length, uint32_t size) {
  std::printf("%s Multi-Entry Output Requested.\n", prefix);
  if (length == 0) {
    std::printf("%s No data found.\n", prefix);
    return;
  }
  const char* p = result;
  // stop is the smaller of length and size, so a cut listing is never read past the result area.
  // The walk ends at the empty name that closes the list.
  const char* stop = result + (length < size ? length : size);
  while (p < stop && *p != '\0') {
    size_t nameLength = strnlen(p, static_cast<size_t>(stop - p));
    std::printf("%s Entry %.*s Len=%d\n", prefix, printable(nameLength), p, printable(nameLength));
    p += nameLength + 1;
  }
}

}  // namespace

// Copies each header's name without its brackets into a NUL-separated list that ends in an extra
// NUL, and returns the bytes used including that NUL. Example: headers [a] and [bc] with size 10
// give "a\0bc\0\0" and return 6.
uint32_t ZuIniFileCache::listSectionsLocked(char* result, uint32_t size) {
  if (size == 0) return 0;
  // With size 1 only the list's terminator fits.
  if (size == 1) {
    result[0] = '\0';
    return 1;
  }
  uint32_t w = 0;
  const char* from = contents;
  const char* open = nullptr;
  const char* close = nullptr;
  while (zuIniNextHeader(contents, from, &open, &close) == 0) {
    // The bound w < size - 2 keeps room for this name's NUL and the list's final NUL.
    for (const char* c = open + 1; c < close && w < size - 2; ++c) result[w++] = *c;
    result[w++] = '\0';
    if (w >= size - 1) break;
    from = close + 1;
  }
  result[w] = '\0';
  return w + 1;
}

// Lists the names of a section's entries; found tells the caller whether to fall back to a
// default. Example: section body "a=1\nb=2\n" gives "a\0b\0\0" and returns 5.
uint32_t ZuIniFileCache::listEntriesLocked(const char* prefix, const char* section, char* result,
                                           uint32_t size, int* found) {
  *found = 0;
  char bracketed[ZU_INI_NAME_AREA];
  const char* open = nullptr;
  const char* sectionEnd = nullptr;
  // The section counts as missing when its bracketed name is too long or when getSection does not
  // find it.
  int missing = bracket(section, bracketed) != 0 || getSection(bracketed, &open, &sectionEnd) != 0;
  if (BOS_RUNTIME_DEBUG.on(ZU_DEBUG_PROFILE_READ)) {
    std::printf("%s Section [%s] %s.\n", prefix, section, missing ? "not found" : "found");
  }
  if (missing) return 0;
  if (BOS_RUNTIME_DEBUG.on(ZU_DEBUG_PROFILE_LIST)) {
    std::printf("%s Fecthing all entries for %s\n", prefix, bracketed);
  }
  const char* close = reinterpret_cast<const char*>(strFind(zuU(open + 1), ']', ZU_CP_ANSI));
  if (close == nullptr) return 0;
  // A section holding only its header line counts as not found, so callers deliver their default.
  if (sectionEnd == close + 2 && close[1] == '\n') return 0;  // header line only
  *found = 1;
  // found is set before the size check, so with size 0 the section still reports as found while 0
  // is returned.
  if (size == 0) return 0;

  const char* end = contentsEnd();
  // Skips the rest of the header line, then the blanks that lead the first entry line.
  const char* p = close + 1;
  while (p < sectionEnd && *p != '\n') ++p;
  if (p < sectionEnd) ++p;
  while (p < sectionEnd && isBlank(*p)) ++p;

  // Names come out NUL-separated: the text before each "=", lines without
  // "=" running into the next name, comments at a line start dropped.
  uint32_t w = 0;
  if (p < end && p < sectionEnd && size > 1) {
    for (;;) {
      char c = *p;
      result[w] = c;
      if (c == '=') {
        // An "=" ends the name: it becomes a NUL and the value is skipped up to the newline, which
        // the ++p below steps over.
        result[w++] = '\0';
        while (p < sectionEnd && *p != '\n') ++p;
      } else if ((c == ';' || c == '#') && p[-1] == '\n') {
        while (p < sectionEnd && *p != '\n') ++p;
      } else if (c != '\n') {
        // Every other byte is kept; newlines are dropped, which is why lines without "=" run into
        // the next name.
        ++w;
      }
      ++p;
      // Stops at the end of the contents, at the end of the section, or when size - 1 bytes are
      // used, which leaves room for the final NUL.
      if (p >= end || p >= sectionEnd || w >= size - 1) break;
    }
  }
  result[w] = '\0';
  return w + 1;
}

uint32_t ZuIniFileCache::bosGetProfileString(const char* section, const char* entry,
                                             const char* defaultValue, char* result, uint32_t size,
                                             unsigned int caseFlag) {
  // checked is false, so lookupString runs the reload check itself.
  return lookupString(section, entry, defaultValue, result, size, caseFlag, false);
}

uint32_t ZuIniFileCache::lookupString(const char* section, const char* entry,
                                      const char* defaultValue, char* result, uint32_t size,
                                      unsigned int caseFlag, bool checked) {
  // A null result returns 0 before the lock is taken.
  if (result == nullptr) return 0;
  ZuSemaphoreHold hold(lock_);

  if (section == nullptr) {
    // A null section lists the section names, or delivers the default when the contents are not
    // loaded, fail the reload check, or are absent. A true checked skips the check.
    if (loaded == 0 || (!checked && proFileSyncLocked() != 0) || contents == nullptr) {
      return deliverDefault(defaultValue, result, size);
    }
    return listSectionsLocked(result, size);
  }

  bool trace = BOS_RUNTIME_DEBUG.on(ZU_DEBUG_PROFILE_READ);
  if (trace) {
    std::printf("GetProfileString: File:%s Section:[%s] Entry:",
                filePath != nullptr ? filePath : "<NULL>", section);
    std::printf("%s\n", entry != nullptr ? entry : "NULL");
    if (defaultValue != nullptr) {
      std::printf("%s defaultStr:%s\n", kStringPrefix,
                  *defaultValue == '\0' ? "NULL" : zuIniShown(entry, defaultValue));
    }
  }
  // This is evaluated once, so the reload check runs at most once per call.
  bool current = loaded != 0 && (checked || proFileSyncLocked() == 0) && contents != nullptr;

  uint32_t length = 0;
  if (entry == nullptr) {
    int found = 0;
    if (current) length = listEntriesLocked(kStringPrefix, section, result, size, &found);
    // The default covers a missing section, a section with only its header, and contents that are
    // not current.
    if (found == 0) length = deliverDefault(defaultValue, result, size);
    if (trace) traceListing(kStringPrefix, result, length, size);
    return length;
  }

  bool delivered = false;
  if (current) {
    char bracketed[ZU_INI_NAME_AREA];
    ZuIniHeaderAt header{};
    uint32_t number = 0;
    int missing = bracket(section, bracketed) != 0 || findSectionLocked(bracketed, &header, &number) != 0;
    if (trace) {
      std::printf("%s Section [%s] %s.\n", kStringPrefix, section, missing ? "not found" : "found");
    }
    ZuIniEntryAt found{};
    if (missing == 0) {
      missing = findEntryLocked(header, number, entry, caseFlag, &found);
      if (trace) {
        std::printf("%s Entry %s %s.\n", kStringPrefix, entry, missing ? "not found" : "found");
      }
    }
    const char* valueStart = found.value;
    if (missing == 0) {
      size_t valueLength = static_cast<size_t>(found.valueEnd - valueStart);
      if (trace) {
        // Values of secret keys are never printed in the trace.
        if (zuIniIsSecretKey(entry)) {
          std::printf("%s Value=%s\n", kStringPrefix, "****");
        } else {
          std::printf("%s Value=%.*s\n", kStringPrefix, printable(valueLength), valueStart);
        }
      }
      // An empty value counts as not delivered, so the default replaces it below.
      if (valueLength > 0) {
        length = deliver(valueStart, valueLength, result, size);
        delivered = true;
      }
    }
  }
  if (!delivered) length = deliverDefault(defaultValue, result, size);
  if (trace) {
    std::printf("%s Return Len=%d returnBuf=%s\n", kStringPrefix, static_cast<int>(length),
                size == 0 ? "" : zuIniShown(entry, result));
  }
  return length;
}

uint32_t ZuIniFileCache::bosGetProfileSection(const char* section, char* result, uint32_t size) {
  return lookupSection(section, result, size, false);
}

uint32_t ZuIniFileCache::lookupSection(const char* section, char* result, uint32_t size, bool checked) {
  // A null section or result returns 0 without taking the lock, emptying result when it has room.
  if (section == nullptr || result == nullptr) {
    if (result != nullptr && size > 0) result[0] = '\0';
    return 0;
  }
  ZuSemaphoreHold hold(lock_);
  bool trace = BOS_RUNTIME_DEBUG.on(ZU_DEBUG_PROFILE_READ);
  if (trace && filePath != nullptr) {
    std::printf("GetProfileSection: File:%s Section:[%s] ", filePath, section);
  }
  int found = 0;
  uint32_t length = 0;
  if (loaded != 0 && (checked || proFileSyncLocked() == 0) && contents != nullptr) {
    length = listEntriesLocked(kSectionPrefix, section, result, size, &found);
  }
  // Unlike lookupString, nothing found means an empty result and 0, with no default.
  if (found == 0) {
    if (size > 0) result[0] = '\0';
    length = 0;
  }
  if (trace) traceListing(kSectionPrefix, result, length, size);
  return length;
}

uint32_t ZuIniFileCache::bosGetProfileInt(const char* section, const char* entry,
                                          uint32_t defaultValue) {
  return lookupInt(section, entry, defaultValue, false);
}

// Reads the value into a 20-byte area, keeps only its leading decimal digits and converts them.
// Example: "42abc" gives 42, while "abc", an empty value or a nonzero convert result gives
// defaultValue.
uint32_t ZuIniFileCache::lookupInt(const char* section, const char* entry, uint32_t defaultValue,
                                   bool checked) {
  if (section == nullptr || entry == nullptr) return defaultValue;
  char area[20];
  // An empty default makes a missing entry return length 0, which gives defaultValue; case flag 1
  // is always used.
  if (lookupString(section, entry, "", area, sizeof area, 1, checked) == 0) return defaultValue;
  size_t digits = 0;
  while (area[digits] != '\0' && std::isdigit(static_cast<unsigned char>(area[digits]))) ++digits;
  if (digits == 0) return defaultValue;
  area[digits] = '\0';
  uint32_t number = 0;
  if (convert(area, &number) != 0) return defaultValue;
  return number;
}
