// MD5 of the library's own. Named apart from libcrypto's MD5, which may be
// loaded into the same process.
#ifndef ZU_SECURITY_MD5_H
#define ZU_SECURITY_MD5_H

#include "zu/base/export.h"

#include <cstdint>

// The MD5 digest of a message of bits bits held in words: message byte n
// is bits 8 * (n % 4) to 8 * (n % 4) + 7 of words[n / 4] (on a
// little-endian host, the words' memory is the message). A final partial
// byte keeps its most significant bits. The result is the state words A,
// B, C, D, whose little-endian bytes are the digest. Any thread may call it.
// REQUIRES: words holds ceil(bits / 32) words.
ZU_EXPORT void zuMD5(const uint32_t* words, uint32_t bits, uint32_t result[4]);

#endif
