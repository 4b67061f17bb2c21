#include "zu/bos/runtime_debug.h"

#include <cstdio>

#include "zu/bos/bos.h"
#include "zu/mds/mds.h"

ZuRunTimeDebug::ZuRunTimeDebug() {
  if (!mdsIsTaskInit()) mdsPerTaskInit();
  flags = parse(bosGetEnv("ZU_DEBUGGING"));
}

uint32_t ZuRunTimeDebug::parse(const char* value) {
  if (value == nullptr) return 0;
  unsigned long word = 0;
  if (sscanf(value, "%lx", &word) != 1) return 0;
  return static_cast<uint32_t>(word);
}

// Read once during static start-up; later changes of the environment have
// no effect.
ZuRunTimeDebug BOS_RUNTIME_DEBUG;
