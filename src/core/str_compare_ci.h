// The pieces of the case-insensitive byte comparison, kept apart so the
// tests can set the fast scan against the character walk it stands in for.
#ifndef ZU_CORE_STR_COMPARE_CI_H
#define ZU_CORE_STR_COMPARE_CI_H

#include <cstddef>
#include <cstdint>

namespace zutext {

// The character walk: the reference for every result of strCompareCi.
int compareCiWalk(const unsigned char* a, const unsigned char* b);
int compareCiWalk(const unsigned char* a, uint32_t lengthA, const unsigned char* b, uint32_t lengthB);

// The length of the leading run over which a and b are ASCII and equal
// after folding, a word at a time: the offset of the first byte where
// either is not ASCII or they differ (or, terminated, a has its NUL).
// Terminated: reads whole words only where they cannot cross a page, so
// never faults past a NUL. Counted: reads at most limit bytes.
// Whole blocks of 32 bytes where the processor has AVX2, else the words.
size_t asciiRunTerminated(const unsigned char* a, const unsigned char* b);
size_t asciiRunCounted(const unsigned char* a, const unsigned char* b, size_t limit);
// Eight bytes at a time on every processor. The terminated form stops
// after upTo bytes (or the word that passes it) when the run goes on.
size_t asciiRunTerminatedWords(const unsigned char* a, const unsigned char* b, size_t upTo);
size_t asciiRunCountedWords(const unsigned char* a, const unsigned char* b, size_t limit);

// The terminated comparison as strCompareCi makes it, on every processor
// and (x86-64, REQUIRES: zucpu::hasAvx2()) with AVX2 blocks.
int compareCiTerminatedWords(const unsigned char* a, const unsigned char* b);
#if defined(__x86_64__)
int compareCiTerminatedAvx2(const unsigned char* a, const unsigned char* b);
#endif

}  // namespace zutext

#endif
