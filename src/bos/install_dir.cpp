// The installation directory and the module instance name.
#include <cstdlib>
#include <cstring>

#include "zu/bos/bos.h"
#include "zu/config/ini_cache.h"
#include "zu/core/str_routines.h"
#include "zu/mds/critical_section.h"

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

}  // namespace

char* BZUHINST = copyModuleName();
char InstallDirLocation[1025];

int bosSetInstallDir(const char* directory) {
  ZuCriticalSectionHold hold(CritOpen);
  char* dir = InstallDirLocation;
  if (directory != nullptr) {
    zustrlcpy(dir, directory, sizeof InstallDirLocation);
  } else {
    const char* fromEnv = bosGetEnv("XK_INSTALLDIR");
    if (fromEnv != nullptr) {
      zustrlcpy(dir, fromEnv, sizeof InstallDirLocation);
    } else {
      zuGetProfileString("ODBC", "InstallDir", "", dir, sizeof InstallDirLocation, ".odbc.ini");
    }
    if (dir[0] == '\0') {
      zuGetPrivateProfileString("ODBC", "InstallDir", "", dir, sizeof InstallDirLocation,
                                ".odbcinst.ini");
    }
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
