// Clearing secrets (keys, cipher state, passwords) before their storage is
// given up.
#ifndef ZU_MDS_WIPE_H
#define ZU_MDS_WIPE_H

#include <string.h>

#include <cstddef>

// A store the compiler may not drop, though nothing reads the area after it.
inline void zuWipeSecret(void* area, size_t bytes) { explicit_bzero(area, bytes); }

#endif
