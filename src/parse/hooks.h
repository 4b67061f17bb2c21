// What parse gets from the areas above it, set by them during static
// start-up (a lower area may not include an upper one).
#ifndef ZU_PARSE_HOOKS_H
#define ZU_PARSE_HOOKS_H

#include <cstdint>

// The file scrambler over count bytes in place with a scramble type and no
// key. Enciphering may refuse a text it could not restore (1, with the
// error recorded); deciphering never fails. Set by security. Unset: error
// 7980 is recorded and 1 returned, so a line is never taken or written as
// plain text for want of the scrambler.
using ZuLineScramblerHook = int (*)(unsigned char* units, uint32_t count, uint16_t type,
                                    bool decipher);
void zuSetLineScramblerHook(ZuLineScramblerHook hook);
int zuLineScramble(unsigned char* units, uint32_t count, uint16_t type, bool decipher);

#endif
