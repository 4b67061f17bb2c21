// Resolving a file name while keeping what resolving it learnt: the status
// of the file when the name's kind requires the file to exist. For callers
// above this layer that would otherwise ask for the same status again.
#ifndef ZU_BOS_NAME_STATUS_H
#define ZU_BOS_NAME_STATUS_H

#include <sys/stat.h>

#include <cstdint>

struct BosNameStatus {
  bool known = false;  // status holds the resolved file's status
  struct stat status;
};

// bosFileOpen, filling *seen (when given) as the existence test of the
// resolved name passes.
int bosFileOpen(char* name, uint32_t flags, int* descriptor, BosNameStatus* seen);
// bosexist, keeping the status of a file that exists in *seen (when given).
int bosexist(const char* name, BosNameStatus* seen);

#endif
