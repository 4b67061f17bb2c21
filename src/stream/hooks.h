// What stream gets from the areas above it, set by them during static
// start-up (a lower area may not include an upper one).
#ifndef ZU_STREAM_HOOKS_H
#define ZU_STREAM_HOOKS_H

#include <cstdint>

// DES in CBC mode over size bytes (a multiple of 8) from `from` into `to`
// (the same area or apart), the 8-byte key serving as key and IV; the
// cipher's state is wiped afterwards. Never fails once set. Set by
// security. Unset: nothing is written, error 2877 recorded and 1 returned,
// so a secret is never kept in the clear for want of a cipher.
using ZuSecretCipherHook = void (*)(const unsigned char* key, const unsigned char* from,
                                    unsigned char* to, uint32_t size, bool decipher);
void zuSetSecretCipherHook(ZuSecretCipherHook hook);
int zuSecretCipher(const unsigned char* key, const unsigned char* from, unsigned char* to,
                   uint32_t size, bool decipher);

#endif
