// The installation directory and the module instance name.
#include "bos/install_dir.h"

#include <cstring>

#include "zu/bos/bos.h"
#include "zu/core/str_routines.h"

// The host supplies its module name by defining BASEHINST; a host that does
// not leaves the weak reference null and the name empty.
extern const char* BASEHINST __attribute__((weak));

namespace {

char moduleName[256];

char* copyModuleName() {
  const char* source = &BASEHINST != nullptr && BASEHINST != nullptr ? BASEHINST : "";
  size_t n = strnlen(source, sizeof moduleName - 1);
  memcpy(moduleName, source, n);
  moduleName[n] = '\0';
  return moduleName;
}

BosInstallDirLookup installDirLookup ZU_GUARDED_BY(CritOpen) = nullptr;

void lookUp(BosInstallDirFile file, char* out, uint32_t size) ZU_REQUIRES(CritOpen) {
  out[0] = '\0';
  if (installDirLookup != nullptr) installDirLookup(file, out, size);
}

}  // namespace

char* BZUHINST = copyModuleName();
char InstallDirLocation[1025];

int bosSetInstallDir(const char* directory) {
  ZuCriticalSectionHold hold(CritOpen);
  char* dir = InstallDirLocation;
  if (directory != nullptr) {
    strCopy(zuU(dir), sizeof InstallDirLocation, zuU(directory));
  } else {
    const char* fromEnv = bosGetEnv("XK_INSTALLDIR");
    if (fromEnv != nullptr) {
      strCopy(zuU(dir), sizeof InstallDirLocation, zuU(fromEnv));
    } else {
      lookUp(BOS_INSTALLDIR_ODBC_INI, dir, sizeof InstallDirLocation);
    }
    if (dir[0] == '\0') lookUp(BOS_INSTALLDIR_ODBCINST_INI, dir, sizeof InstallDirLocation);
  }

  // Trailing blanks go, then one trailing "/"; the first character is never
  // trimmed as a blank, so "/" alone becomes empty.
  size_t length = strlen(dir);
  size_t index = length > 0 ? length - 1 : 0;
  while (index > 0 && zuIsWhiteSpace(zuU(dir), static_cast<uint32_t>(index))) {
    dir[index] = '\0';
    --index;
  }
  if (dir[index] == '/') dir[index] = '\0';
  return dir[0] == '\0' ? 1 : 0;
}

size_t bosCopyInstallDir(char* out, size_t size) {
  if (size == 0) return 0;
  ZuCriticalSectionHold hold(CritOpen);
  size_t n = strnlen(InstallDirLocation, size - 1);
  memcpy(out, InstallDirLocation, n);
  out[n] = '\0';
  return n;
}

BosInstallDirLookup bosSetInstallDirLookup(BosInstallDirLookup lookup) {
  ZuCriticalSectionHold hold(CritOpen);
  BosInstallDirLookup previous = installDirLookup;
  installDirLookup = lookup;
  return previous;
}
