// The text routines in one include: character stepping and classes, case
// mapping, comparison, copying and quoting, searching, LIKE and trimming
// of byte and UTF-16 text (see zuCPType).
#ifndef ZU_CORE_STR_ROUTINES_H
#define ZU_CORE_STR_ROUTINES_H

#include "zu/core/byte_primitives.h"
#include "zu/core/char_stepping.h"
#include "zu/core/str_compare.h"
#include "zu/core/str_copy.h"
#include "zu/core/str_like.h"
#include "zu/core/str_search.h"
#include "zu/core/str_trim.h"

// unsigned char views for callers holding plain char text.
inline const unsigned char* zuU(const char* text) { return reinterpret_cast<const unsigned char*>(text); }
inline unsigned char* zuU(char* text) { return reinterpret_cast<unsigned char*>(text); }

#endif
