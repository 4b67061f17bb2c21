// The UTF-16 profile functions: every argument passes as ISO-8859-1 to the
// byte forms. An argument too long for the 1,024-byte areas is refused
// rather than cut, so a write never stores a shortened value.
#include "bos/file_internal.h"
#include "config/ini_lookup_access.h"
#include "config/ini_support.h"
#include "zu/config/profile.h"

namespace {

// Up to three UTF-16 arguments as bytes; a null argument stays null.
class Latin1Arguments {
 public:
  // && short-circuits, so conversion stops at the first argument that fails and ok_ stays false;
  // the views after that argument are left null.
  Latin1Arguments(const char16_t* first, const char16_t* second, const char16_t* third) {
    ok_ = convert(first, areas_[0], &views_[0]) && convert(second, areas_[1], &views_[1]) &&
          convert(third, areas_[2], &views_[2]);
  }
  bool ok() const { return ok_; }
  // The pointers lead into this object's own areas, so they are valid only while the object lives.
  // An argument that was null yields null.
  const char* operator[](int i) const { return views_[i]; }

 private:
  // The view is cleared first, so an argument that fails to convert never points at partly written
  // bytes. Any nonzero bosNameToBytes result counts as a failure.
  static bool convert(const char16_t* text, char* area, const char** view) {
    *view = nullptr;
    if (text == nullptr) return true;
    if (bosNameToBytes(text, area) != 0) return false;
    *view = area;
    return true;
  }

  // Three ZU_PATH_AREA areas are held inside the object, so each instance takes that much stack in
  // its caller.
  char areas_[3][ZU_PATH_AREA];
  const char* views_[3] = {};
  bool ok_ = false;
};

// The default with its terminator, at most size - 1 units; the units copied.
int32_t copyDefaultW(const char16_t* defaultValue, char16_t* output, uint32_t size) {
  // A null output or a size of 0 writes nothing and returns 0. Example: default "abc" with size 3
  // writes "ab" and a 0, then returns 2.
  if (output == nullptr || size == 0) return 0;
  const char16_t* text = defaultValue != nullptr ? defaultValue : u"";
  uint32_t length = 0;
  while (length < size - 1 && text[length] != 0) {
    output[length] = text[length];
    ++length;
  }
  output[length] = 0;
  return static_cast<int32_t>(length);
}

}  // namespace

int32_t zuGetPrivateProfileStringW(const char16_t* section, const char16_t* entry,
                                   const char16_t* defaultValue, char16_t* output, uint32_t size,
                                   const char16_t* fileName) {
  ZuIniFileCache* cache = nullptr;
  ZuErrorMark mark;
  bool checked = false;
  if (fileName != nullptr) {
    char file[ZU_PATH_AREA];
    // A file name that cannot be converted returns 0 at once, leaving output untouched.
    if (bosNameToBytes(fileName, file) != 0) return 0;
    cache = ZuIniLookupAccess::openForReading(file, &checked);
  }
  if (cache != nullptr) {
    int32_t units = ZuIniLookupAccess::stringW(cache, section, entry, defaultValue, output, size, checked);
    // The private use is closed right after the lookup, so it never stays in the task's list.
    ZuIniFileCacheList::forTask()->close(cache);
    return units;
  }
  // A missing private file is not worth reporting; errors the caller had stay.
  mark.clearAdded();
  // The default is copied straight as UTF-16, without passing through ISO-8859-1.
  return copyDefaultW(defaultValue, output, size);
}

int zuWritePrivateProfileStringW(const char16_t* section, const char16_t* entry,
                                 const char16_t* value, const char16_t* fileName) {
  char file[ZU_PATH_AREA];
  // A null or unconvertible file name refuses the write and returns 0.
  if (fileName == nullptr || bosNameToBytes(fileName, file) != 0) return 0;
  Latin1Arguments bytes(section, entry, value);
  // If any one argument fails to convert, the whole write is refused and nothing is stored.
  if (!bytes.ok()) return 0;
  // The byte form by file name opens the file, writes, and releases its use.
  return zuWritePrivateProfileString(bytes[0], bytes[1], bytes[2], file);
}

uint32_t zuGetPrivateProfileIntW(const char16_t* section, const char16_t* entry,
                                 uint32_t defaultValue, const char16_t* fileName) {
  char file[ZU_PATH_AREA];
  if (fileName == nullptr || bosNameToBytes(fileName, file) != 0) return defaultValue;
  // The third slot is null because a number lookup has no value argument.
  Latin1Arguments bytes(section, entry, nullptr);
  if (!bytes.ok()) return defaultValue;
  return zuGetPrivateProfileInt(bytes[0], bytes[1], defaultValue, file);
}

int32_t zuGetPrivateProfileStringW(const char16_t* section, const char16_t* entry,
                                   const char16_t* defaultValue, char16_t* output, uint32_t size,
                                   ZuIniFileCache* cache, unsigned int caseFlag) {
  // A null cache delivers the default, cut to size - 1 units.
  if (cache == nullptr) return copyDefaultW(defaultValue, output, size);
  return cache->bosGetProfileStringW(section, entry, defaultValue, output, size);
}

int zuWritePrivateProfileStringW(const char16_t* section, const char16_t* entry,
                                 const char16_t* value, ZuIniFileCache* cache) {
  if (cache == nullptr) return 0;
  Latin1Arguments bytes(section, entry, value);
  // The converted bytes go straight to the cache's write; releasing the use is left to the caller,
  // who got it from an init function.
  return bytes.ok() ? cache->bosPutProfileString(bytes[0], bytes[1], bytes[2]) : 0;
}

uint32_t zuGetPrivateProfileIntW(const char16_t* section, const char16_t* entry,
                                 uint32_t defaultValue, ZuIniFileCache* cache) {
  if (cache == nullptr) return defaultValue;
  Latin1Arguments bytes(section, entry, nullptr);
  // An argument that cannot be converted gives the default without a lookup.
  return bytes.ok() ? cache->bosGetProfileInt(bytes[0], bytes[1], defaultValue) : defaultValue;
}
