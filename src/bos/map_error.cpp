// Operating-system error numbers as library errors.
#include <errno.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <cstring>

#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "bos/catalog_format.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/base/types.h"

namespace {

constexpr size_t kAppendedArea = 512;

// The errors that carry the name as their parameter, and those without.
struct Mapping {
  int systemError;
  uint16_t libraryError;
  bool withName;
};

constexpr Mapping kMappings[] = {
    {EPERM, ZU_ERR_NOT_PERMITTED, true},   {ENOENT, ZU_ERR_FILE_NOT_FOUND, true},
    {EBADF, ZU_ERR_BAD_DESCRIPTOR, false}, {EAGAIN, ZU_ERR_TRY_AGAIN, false},
    {ENOMEM, ZU_ERR_SYSTEM_NO_MEMORY, false}, {EACCES, ZU_ERR_ACCESS_DENIED, true},
    {EEXIST, ZU_ERR_FILE_EXISTS, true},    {EMFILE, ZU_ERR_TOO_MANY_FILES, false},
    {ENOSPC, ZU_ERR_NO_SPACE, true},       {EROFS, ZU_ERR_READ_ONLY_FS, true},
    {EDEADLK, ZU_ERR_DEADLOCK, true},      {ENOLCK, ZU_ERR_NO_LOCKS, false},
};

// The system's text and the name through the catalog's format 30050.
// Without a catalog text (the lookup gives the number) the library's own
// format stands in, so the system's text is never lost.
void appendedText(char* out, const char* systemText, const char* name) {
  char format[kAppendedArea];
  LoadString(BZUHINST, ZU_MSG_SYSTEM_ERROR_FORMAT, format, sizeof format);
  char number[8];
  snprintf(number, sizeof number, "%u", unsigned{ZU_MSG_SYSTEM_ERROR_FORMAT});
  static const char kOwnFormat[] = "%s: %s";
  if (strcmp(format, number) == 0) memcpy(format, kOwnFormat, sizeof kOwnFormat);
  const char* args[] = {systemText, name};
  zuFillCatalogFormat(out, kAppendedArea, format, args, 2);
}

}  // namespace

void bosMapError(int systemError, const char* name) {
  if (name == nullptr) name = "";
  for (const Mapping& mapping : kMappings) {
    if (mapping.systemError != systemError) continue;
    ZuError& error = addError(mapping.libraryError);
    if (mapping.withName) error << name;
    return;
  }
  ZuError& error = addError(ZU_ERR_SYSTEM);
  error << static_cast<int32_t>(systemError);
  if (systemError == EIO && name[0] == 0) return;
  // Only text for the error just added; in a list that keeps the first
  // error only, the new one may have been dropped.
  if (&error != ZuErrorKeeper::getLastError()) return;
  char systemText[256];
  const char* text = strerror_r(systemError, systemText, sizeof systemText);
  if (text == nullptr || text[0] == 0) return;
  if (name[0] == 0) {
    ZuErrorKeeper::appendTextToLastError(text);
    return;
  }
  char appended[kAppendedArea];
  appendedText(appended, text, name);
  ZuErrorKeeper::appendTextToLastError(appended);
}

void bosMapError(int systemError, const char16_t* name) {
  // UTF-8 is the code page of the error's parameters, so the name arrives
  // unchanged; unpaired surrogates become U+FFFD.
  char bytes[ZU_PATH_AREA];
  int32_t length = 0;
  if (name != nullptr) {
    int32_t in = 0;
    while (name[in] != 0) {
      UChar32 c = 0;
      U16_NEXT(name, in, -1, c);
      if (U_IS_SURROGATE(c)) c = 0xFFFD;
      if (length + U8_LENGTH(c) >= static_cast<int32_t>(sizeof bytes)) break;
      U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(bytes), length, c);
    }
  }
  bytes[length] = 0;
  bosMapError(systemError, bytes);
}
