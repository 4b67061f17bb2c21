// Clearing keys and cipher state before their storage is given up.
#ifndef ZU_SECURITY_WIPE_H
#define ZU_SECURITY_WIPE_H

#include <string.h>

#include <cstddef>

// A store the compiler may not drop, though nothing reads the area after it.
inline void zuWipeSecret(void* area, size_t bytes) { explicit_bzero(area, bytes); }

#endif
