// A general token scanner over byte text and the growth of a buffer that is
// written through a cursor. Stateless: any thread may call them; errors go
// to the calling thread's error list.
#ifndef ZU_CORE_TOKEN_SCANNER_H
#define ZU_CORE_TOKEN_SCANNER_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/types.h"

// buttoken modes, the low 12 bits of its flags. The numbers are fixed:
// callers may pass them as plain numbers.
enum ZuTokenMode : uint32_t {
  ZU_TOKEN_PLAIN = 0,
  // Everything up to white space or ",()|"; back quotes enclose stretches
  // that may hold them.
  ZU_TOKEN_LIST_ITEMS = 1,
  // Names may hold "#", "$" and "\-", "\+", "\*", "\/".
  ZU_TOKEN_SPECIAL_NAMES = 2,
  // Names may hold ".".
  ZU_TOKEN_QUALIFIED_NAMES = 3,
  // Digits or ":" start a time.
  ZU_TOKEN_TIMES = 4,
  // A name runs to the end of the text.
  ZU_TOKEN_REST_IS_NAME = 5,
  // Scans as ZU_TOKEN_SPECIAL_NAMES (every mode checks the buffer size).
  ZU_TOKEN_SPECIAL_NAMES_ALIAS = 6,
};

// The high bits of buttoken's flags: the policy for a token that does not
// fit, and its case. Plain numbers, so that a mode and flags combine with
// "|" into the flags word.
inline constexpr uint32_t ZU_TOKEN_MODE_MASK = 0x0FFF;
inline constexpr uint32_t ZU_TOKEN_KEEP_CASE = 0x2000;
inline constexpr uint32_t ZU_TOKEN_HEAP_OVERFLOW = 0x4000;
inline constexpr uint32_t ZU_TOKEN_DROP_OVERFLOW = 0x8000;

// Reads one token from *cursor into token (size bytes), skipping white
// space before it, moves *cursor behind it and returns 0. Names, list
// items, times and single characters are upper-cased unless
// ZU_TOKEN_KEEP_CASE is set; numbers, quoted tokens (kept with their quotes,
// a doubled quote standing for one), {escape clauses}, operators and
// parameters keep their case. At the end of the text the token is "".
//
// A token that does not fit (its NUL included): with ZU_TOKEN_DROP_OVERFLOW
// the rest of it is scanned but not stored; with ZU_TOKEN_HEAP_OVERFLOW the
// whole token goes to a heap block (free it with free) and token receives
// its first byte, a NUL and, at offset 2, the block's address (read it with
// memcpy); a one-byte token in that mode gets a null address there, so
// token[1] == 0 and a non-null address tell a moved token. That mode needs
// size >= 2 + sizeof(void*). Otherwise error 2700 is recorded with the
// token so far.
//
// Returns 1 after recording error 2700 (too long, or size 0), error 2703 (a
// quoted token or escape clause not closed before the end of the text) or
// out-of-memory; *cursor is then unchanged.
ZU_EXPORT int buttoken(unsigned char* token, const unsigned char** cursor, uint32_t flags, uint32_t size, zuCPType cp);

// Makes room for needed more bytes at *cursor in a heap buffer of *size
// bytes: with no buffer, allocates (needed rounded down to 512) + 512
// bytes; with too little room left, grows *size by as much and moves the
// cursor along. Sizes stay below 65,536: a growth past that fails. 0, or
// 1 after recording out-of-memory (the buffer unchanged).
ZU_EXPORT int butxpand(unsigned char** buffer, unsigned char** cursor, uint16_t* size, uint32_t needed);

#endif
