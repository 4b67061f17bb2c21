/* The least a launcher can do: load the driver named by ZU_BENCH_DRIVER and
   call its createPackage with the command line. Linked against the libraries
   libzu itself needs, so that beside zubind it leaves only what libzu adds. */
#include <dlfcn.h>
#include <stdlib.h>

typedef int (*CreatePackage)(int argc, char** argv);

int main(int argc, char** argv) {
  const char* driver = getenv("ZU_BENCH_DRIVER");
  if (driver == NULL) return 255;
  void* library = dlopen(driver, RTLD_NOW);
  if (library == NULL) return 255;
  void* entry = dlsym(library, "createPackage");
  if (entry == NULL) return 255;
  ((CreatePackage)entry)(argc, argv);
  return 0;
}
