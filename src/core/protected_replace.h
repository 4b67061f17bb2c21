// Replacing a pattern in UTF-16 or byte text everywhere except inside protected
// stretches: the engine of replaceSubString and of the template strings,
// whose parameter values must never be searched for later placeholders.
#ifndef ZU_CORE_PROTECTED_REPLACE_H
#define ZU_CORE_PROTECTED_REPLACE_H

#include <cstdint>

class ZuString;
class ZuStringW;

// Replaces every occurrence of pattern that lies wholly outside the
// stretches (pairs start, length in units; ascending, disjoint), left to
// right, by value. With newRanges set, also returns (ramAllocC; the caller
// frees it) the stretches of the result: the old ones moved and one for
// each inserted value. 0/1; the string is unchanged on failure.
int zuReplaceOutside(ZuStringW& s, const char16_t* pattern, uint32_t patternCount,
                     const char16_t* value, uint32_t valueCount, const uint32_t* ranges,
                     uint32_t rangeCount, uint32_t** newRanges, uint32_t* newRangeCount);
// The same over bytes.
int zuReplaceOutside(ZuString& s, const unsigned char* pattern, uint32_t patternCount,
                     const unsigned char* value, uint32_t valueCount, const uint32_t* ranges,
                     uint32_t rangeCount, uint32_t** newRanges, uint32_t* newRangeCount);

#endif
