// Built against the installed tree: uses the umbrella header and a few
// library calls, and prints what it found.
#include <zu.h>

#include <cstdio>
#include <cstring>

int main() {
  char copy[8];
  uint32_t n = zustrlcpy(copy, "installed", sizeof copy);
  char dll[16] = "libdrv";
  bosdllname(dll);
  printf("zustrlcpy=%u:%s dll=%s\n", n, copy, dll);
  return (n == 7 && strcmp(copy, "install") == 0 && strcmp(dll, "libdrv27") == 0) ? 0 : 1;
}
