// UTF-16 forms of the path services: ISO-8859-1 copies through the byte
// forms and back.
#include <errno.h>

#include <cstring>

#include "zu/bos/bos.h"
#include "bos/file_internal.h"
#include "zu/conv/conversions.h"
#include "zu/base/types.h"

namespace {

// Null stays null; else 0 or a negative conversion result.
int32_t toBytes(const char16_t* text, char* out, const char** view) {
  *view = nullptr;
  if (text == nullptr) return 0;
  int result = bosNameToBytes(text, out);
  if (result != 0) return -1;
  *view = out;
  return 0;
}

}  // namespace

int32_t bospath(char16_t* result, const char16_t* directory, const char16_t* name,
                const char16_t* defaultExt) {
  char directoryBytes[ZU_PATH_AREA];
  char nameBytes[ZU_PATH_AREA];
  char extBytes[ZU_PATH_AREA];
  const char* directoryView;
  const char* nameView;
  const char* extView;
  int32_t converted = toBytes(directory, directoryBytes, &directoryView);
  if (converted < 0) return converted;
  converted = toBytes(name, nameBytes, &nameView);
  if (converted < 0) return converted;
  converted = toBytes(defaultExt, extBytes, &extView);
  if (converted < 0) return converted;
  char area[ZU_PATH_AREA + 1] = {};
  bospath(area, directoryView, nameView, extView);
  return zuGetUTF16StrFromANSIStr(area, result, static_cast<int32_t>(ZU_PATH_AREA));
}

int bosParseName(char16_t* path, char16_t* name, char16_t* ext, int report) {
  char pathBytes[ZU_PATH_AREA];
  if (bosNameToBytes(path, pathBytes) != 0) return 1;
  char nameBytes[129];
  char extBytes[4];
  int result = bosParseName(pathBytes, nameBytes, extBytes, report);
  // The directory part is never longer than the path the caller gave.
  bool failed = zuGetUTF16StrFromANSIStr(pathBytes, path, static_cast<int32_t>(ZU_PATH_AREA)) < 0;
  failed = zuGetUTF16StrFromANSIStr(nameBytes, name, 129) < 0 || failed;
  failed = zuGetUTF16StrFromANSIStr(extBytes, ext, 4) < 0 || failed;
  return failed ? 1 : result;
}
