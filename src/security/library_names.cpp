// Library names for the bindings and the order in which they are tried.
#include "security/library_names.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bos/install_dir.h"
#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/mds/critical_section.h"
#include "zu/security/openssl_binding.h"

namespace {

bool isAbsolute(const char* path) { return path[0] == '/'; }

// out (ZU_PATH_AREA bytes) = a + b + c, or "" when that does not fit.
void join(char* out, const char* a, const char* b, const char* c) {
  int n = snprintf(out, ZU_PATH_AREA, "%s%s%s", a, b, c);
  if (n < 0 || n >= static_cast<int>(ZU_PATH_AREA)) out[0] = '\0';
}

// The installation directory or its "lib" holding name, into out; "" when
// neither does or the directory is relative (it would be the working
// directory's). Sets the directory first when it is still unknown.
void findInInstallDir(char* out, const char* name) {
  out[0] = '\0';
  char installDir[ZU_PATH_AREA + 1];
  {
    ZuCriticalSectionHold hold(InstallDirLock);
    if (bosCopyInstallDir(installDir, sizeof installDir) == 0) {
      bosSetInstallDir(nullptr);
      bosCopyInstallDir(installDir, sizeof installDir);
    }
  }
  if (!isAbsolute(installDir)) return;
  for (const char* folder : {"/", "/lib/"}) {
    join(out, installDir, folder, name);
    if (out[0] != '\0' && bosexist(out) != 0) return;
  }
  out[0] = '\0';
}

bool attempt(UtlLibCallMapper& binding, ZuBindByName bind, const char* name) {
  return zuTryBinding(binding, bind, name) == 0;
}

}  // namespace

int zuTryBinding(UtlLibCallMapper& binding, ZuBindByName bind, const char* name) {
  ZuErrorList* list = ZuErrorKeeper::getErrorList();
  uint32_t before = list != nullptr ? list->getCount() : 0;
  if (bind(binding, name) == 0) return 0;
  while (list != nullptr && list->getCount() > before) ZuError::release(list->removeLastError());
  return 1;
}

int zuDeriveLibraryName(const char* module, char* name, char* directory) {
  name[0] = '\0';
  if (directory != nullptr) directory[0] = '\0';
  if (module == nullptr) return 1;
  char path[ZU_PATH_AREA];
  int length = snprintf(path, sizeof path, "%s.so", module);
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) return 1;
  char base[129];
  char ext[4];
  if (bosParseName(path, base, ext, 0) != 0) return 1;
  size_t baseLength = strlen(base);
  if (baseLength < 3) return 1;
  size_t tail = baseLength;
  if (base[tail - 1] == 'r' || base[tail - 1] == 'R') --tail;
  snprintf(name, ZU_PATH_AREA, "lib%.2sssl%.2s.%s", base, base + tail - 2, ext);
  if (directory != nullptr) snprintf(directory, ZU_PATH_AREA, "%s", path);
  return 0;
}

int zuDeriveOpenSSLName(char* out, uint32_t size) {
  if (out == nullptr || size == 0) return 1;
  out[0] = '\0';
  char name[ZU_PATH_AREA];
  if (zuDeriveLibraryName(BZUHINST, name, nullptr) != 0) return 1;
  size_t length = strlen(name);
  if (length >= size) return 1;
  memcpy(out, name, length + 1);
  return 0;
}

int zuBindWithFallback(UtlLibCallMapper& binding, ZuBindByName bind, const char* configured,
                       const char* systemName) {
  if (configured != nullptr && configured[0] != '\0') return bind(binding, configured);

  char derived[ZU_PATH_AREA];
  char directory[ZU_PATH_AREA];
  if (zuDeriveLibraryName(BZUHINST, derived, directory) == 0) {
    if (attempt(binding, bind, derived)) return 0;
    char candidate[ZU_PATH_AREA];
    candidate[0] = '\0';
    if (directory[0] != '\0') {
      // A relative module directory would name the working directory.
      if (isAbsolute(directory)) join(candidate, directory, "", derived);
    } else {
      findInInstallDir(candidate, derived);
    }
    if (candidate[0] != '\0' && attempt(binding, bind, candidate)) return 0;
  }
  return bind(binding, systemName);
}
