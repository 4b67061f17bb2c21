// What the processor offers, asked once on first use. The compiler's own
// feature probe would bring a start-up routine that every process runs.
#pragma once

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace zucpu {

#if defined(__x86_64__)

// Carry-less multiplication with SSE2, for folding CRCs.
inline bool hasCarrylessMultiply() {
  static const bool has = [] {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ecx & bit_PCLMUL) != 0 && (edx & bit_SSE2) != 0;
  }();
  return has;
}

// AVX2, and a system that saves the wide registers across switches.
inline bool hasAvx2() {
  static const bool has = [] {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return false;
    unsigned int low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 0x6) != 0x6) return false;  // SSE and AVX state both enabled
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ebx & bit_AVX2) != 0;
  }();
  return has;
}

#endif

}  // namespace zucpu
