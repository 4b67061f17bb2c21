// Serves the operating-system layer the "InstallDir" entry of the ODBC
// files; installed during static start-up.
#include "bos/install_dir.h"
#include "zu/config/ini_cache.h"

namespace {

void lookUpInstallDir(BosInstallDirFile file, char* out, uint32_t size) {
  if (file == BOS_INSTALLDIR_ODBC_INI) {
    zuGetProfileString("ODBC", "InstallDir", "", out, size, ".odbc.ini");
  } else {
    zuGetPrivateProfileString("ODBC", "InstallDir", "", out, size, ".odbcinst.ini");
  }
}

struct Installer {
  Installer() { bosSetInstallDirLookup(lookUpInstallDir); }
} installer;

}  // namespace
