/* An example driver: createPackage reports the command line it was given.
   A real driver would connect to its data source here and create the
   packages it needs. */
#include <stdio.h>

int createPackage(int argc, char** argv) {
  printf("example driver: createPackage called with %d argument(s)\n", argc);
  for (int i = 0; i < argc; ++i) printf("  argv[%d] = %s\n", i, argv[i]);
  return 0;
}
