// The shared-library loader.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "zu/bos/bos.h"
#include "zu/conv/conversions.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/core/str_routines.h"

namespace {

// Appends suffix to name (an area of size bytes); false when it does not fit.
bool appendSuffix(char* name, size_t size, const char* suffix) {
  // Fits only when name, suffix and terminator together stay below size; for size 10, "abc" plus
  // ".so" needs 7 bytes and is accepted. The copy includes the suffix's terminator.
  size_t length = strlen(name);
  size_t extra = strlen(suffix);
  if (length + extra >= size) return false;
  memcpy(name + length, suffix, extra + 1);
  return true;
}

}  // namespace

// Writes "27" and its terminator at name's end, so the caller's area must hold strlen(name) + 3
// bytes; no size is checked here.
void bosdllname(char* name) {
  size_t length = strlen(name);
  memcpy(name + length, "27", 3);
}

void* bosLoadLibrary(const char* name, unsigned char versionSuffix) {
  if (name == nullptr) return nullptr;
  char libraryName[ZU_PATH_AREA];
  size_t length = strnlen(name, sizeof libraryName);
  // A name that fills the whole area without a terminator inside it is refused before any copy.
  if (length >= sizeof libraryName) return nullptr;
  memcpy(libraryName, name, length + 1);
  strRightTrim(zuU(libraryName), ZU_CP_ANSI);

  if (versionSuffix != 0 && !appendSuffix(libraryName, sizeof libraryName, "27")) return nullptr;
  // ".so" is looked for anywhere in the name, so "libx.so.1" stays as is, while "libfoo" with
  // versionSuffix set becomes "libfoo27.so".
  if (strFind(zuU(libraryName), zuU(".so"), ZU_CP_ANSI) == nullptr &&
      !appendSuffix(libraryName, sizeof libraryName, ".so")) {
    return nullptr;
  }

  const bool trace = BOS_RUNTIME_DEBUG.on(ZU_DEBUG_LOAD_LIBRARY);
  if (trace) printf("LoadLibrary: Searching for %s.\n", libraryName);

  char found[ZU_PATH_AREA];
  if (bosLocateFile(found, libraryName, BOS_LOCATE_ZUDIRS | BOS_LOCATE_LIBDIRS) != 0) {
    if (trace) printf("Unable to open Shared Library: %s\n", libraryName);
    return nullptr;
  }
  if (trace) printf("LoadLibrary: Found library %s.\n", found);

  // The loader searches its own directories for a name without "/"; the
  // file found in the working directory must be the one loaded.
  char loadPath[ZU_PATH_AREA + 2];
  snprintf(loadPath, sizeof loadPath, "%s%s", strchr(found, '/') != nullptr ? "" : "./", found);
  // RTLD_NOW resolves every symbol while loading, so a missing symbol fails here rather than at
  // its first call.
  void* handle = dlopen(loadPath, RTLD_NOW);
  if (handle != nullptr) return handle;

  char message[256];
  const char* loaderText = dlerror();
  // The loader's text is copied before addError runs, cut to 255 bytes.
  snprintf(message, sizeof message, "%s", loaderText != nullptr ? loaderText : "");
  addError(ZU_ERR_LOAD_LIBRARY) << found << message;
  if (trace) {
    printf("Unable to open Shared Library:%s\n", libraryName);
    printf("Loader Error: %s\n", message);
  }
  return nullptr;
}

void* bosLoadLibrary(const char16_t* name, unsigned char versionSuffix) {
  if (name == nullptr) return nullptr;
  char converted[ZU_PATH_AREA];
  // A failed conversion returns null without recording an error here.
  if (zuGetANSIStrFromUTF16Str(name, converted, sizeof converted) < 0) return nullptr;
  return bosLoadLibrary(converted, versionSuffix);
}
