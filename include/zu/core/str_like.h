// SQL LIKE matching of byte and UTF-16 text. Stateless: any thread may call
// these.
#ifndef ZU_CORE_STR_LIKE_H
#define ZU_CORE_STR_LIKE_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/types.h"

// 1 when text matches pattern. multi matches any run of characters, single
// one character; escape (0: none) makes the next pattern character literal.
// Characters compare case-insensitively unless exact is set; unless padded
// is set, trailing white space of both texts does not count.
ZU_EXPORT int strLike(const unsigned char* text, const unsigned char* pattern, unsigned char multi, unsigned char single,
            unsigned char escape, int exact, int padded, zuCPType cp);
ZU_EXPORT int strLike(const unsigned char* text, uint32_t length, const unsigned char* pattern, uint32_t patternLength,
            unsigned char multi, unsigned char single, unsigned char escape, int exact, int padded, zuCPType cp);
ZU_EXPORT int strLike(const char16_t* text, uint32_t count, const char16_t* pattern, uint32_t patternCount, char16_t multi,
            char16_t single, char16_t escape, int exact, int padded);

#endif
