// zubind <DSN>: loads the driver that the data source names in the user's
// ".odbc.ini" and hands it the command line through createPackage.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zu/bos/bos.h"
#include "zu/config/ini_cache.h"

// This host supplies no module name of its own.
const char* BASEHINST = "";

namespace {

typedef int (*CreatePackage)(int argc, char** argv);

[[noreturn]] void fail(const char* message) {
  fputs(message, stdout);
  exit(255);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    printf("USAGE:  %s <DSN>\n", argc > 0 && argv[0] != nullptr ? argv[0] : "zubind");
    exit(0);
  }

  bosSetInstallDir(nullptr);

  char driver[4096];
  zuGetProfileString(argv[1], "Driver", "", driver, sizeof driver, ".odbc.ini");
  if (driver[0] == '\0') fail("Datasource not found.");

  // The configured path loses its last three characters (".so" as a rule);
  // the loader adds ".so" back when none remains in the path.
  size_t length = strlen(driver);
  if (length < 3) fail("Specified driver could not be loaded.");
  driver[length - 3] = '\0';

  void* library = bosLoadLibrary(driver, 0);
  if (library == nullptr) fail("Specified driver could not be loaded.");

  void* entry = dlsym(library, "createPackage");
  if (entry == nullptr) fail("Specified driver does not support this function");

  reinterpret_cast<CreatePackage>(entry)(argc, argv);
  exit(0);
}
