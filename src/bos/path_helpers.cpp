// Bounded name building shared by the file-opening and path services.
#include <errno.h>

#include <cstdlib>
#include <cstring>

#include "bos/file_internal.h"
#include "core/bounded_copy.h"
#include "zu/conv/conversions.h"
#include "zu/core/str_routines.h"

const char* bosEnvValue(const char* variable) {
  const char* value = getenv(variable);
  return value != nullptr && value[0] != 0 ? value : nullptr;
}

int bosCopyName(char* out, size_t size, const char* text) {
  // Refused rather than cut: a cut name would name another file.
  size_t length = strnlen(text, size);
  if (length >= size) {
    if (size > 0) out[0] = 0;
    return ENAMETOOLONG;
  }
  zuBoundedCopy(out, size, text, length);
  return 0;
}

int bosJoinPath(char* out, size_t size, const char* first, const char* second) {
  size_t firstLength = strlen(first);
  bool slash = firstLength == 0 || first[firstLength - 1] != '/';
  size_t secondLength = strlen(second);
  size_t total = firstLength + (slash ? 1 : 0) + secondLength;
  if (total >= size) {
    if (size > 0) out[0] = 0;
    return ENAMETOOLONG;
  }
  // out may be first or second; build from the back so nothing is lost.
  memmove(out + firstLength + (slash ? 1 : 0), second, secondLength + 1);
  memmove(out, first, firstLength);
  if (slash) out[firstLength] = '/';
  return 0;
}

char* bosFilePart(char* path) {
  const unsigned char* p = zuU(path);
  const unsigned char* part = p;
  while (*p != 0) {
    if (*p == '/') part = p + 1;
    p = zuCharNext(p, ZU_CP_ANSI);
  }
  return path + (part - zuU(path));
}

int bosNameToBytes(const char16_t* name, char* out) {
  out[0] = 0;
  if (name == nullptr) return 0;
  size_t units = 0;
  while (units < 1024 && name[units] != 0) ++units;
  if (units >= 1024) return ENAMETOOLONG;
  return zuGetANSIStrFromUTF16Str(name, out, 1024) < 0 ? -1 : 0;
}
