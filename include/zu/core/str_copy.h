// Bounded copying, quoting and unquoting of byte and UTF-16 text.
// Unless said otherwise every copy writes a terminating NUL and returns a
// pointer to it. Stateless: any thread may call these.
#ifndef ZU_CORE_STR_COPY_H
#define ZU_CORE_STR_COPY_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/types.h"

// ---- copies ----

// At most size - 1 bytes, always terminated; size 0 writes nothing and
// returns destination.
ZU_EXPORT unsigned char* strCopy(unsigned char* destination, uint32_t size, const unsigned char* source);
// min(sourceLength, size - 1) bytes; size 0 writes nothing.
ZU_EXPORT unsigned char* strCopy(unsigned char* destination, uint32_t size, const unsigned char* source,
                       uint32_t sourceLength);
// Exactly length bytes. REQUIRES: destination holds length + 1 bytes.
ZU_EXPORT unsigned char* strCopy(unsigned char* destination, const unsigned char* source, uint32_t length);
// Appends length bytes behind destination's NUL.
ZU_EXPORT unsigned char* strCat(unsigned char* destination, const unsigned char* source, uint32_t length);

// Units up to and with the NUL.
ZU_EXPORT char16_t* strCopy(char16_t* destination, const char16_t* source);
// At most size - 1 units; a cut never splits a surrogate pair (the pair is
// left out whole). Size 0 writes nothing.
ZU_EXPORT char16_t* strCopy(char16_t* destination, uint32_t size, const char16_t* source);
ZU_EXPORT char16_t* strCopy(char16_t* destination, uint32_t size, const char16_t* source, uint32_t sourceCount);
// Exactly count units.
ZU_EXPORT char16_t* strCopy(char16_t* destination, const char16_t* source, uint32_t count);

// Each byte becomes one unit of the same value (no code-page conversion).
ZU_EXPORT char16_t* strCopy(char16_t* destination, const unsigned char* source);
ZU_EXPORT char16_t* strCopy(char16_t* destination, const unsigned char* source, uint32_t length);
ZU_EXPORT char16_t* strCopy(char16_t* destination, uint32_t size, const unsigned char* source);
// Each unit is narrowed to its low byte.
ZU_EXPORT unsigned char* strCopy(unsigned char* destination, const char16_t* source);
ZU_EXPORT unsigned char* strCopy(unsigned char* destination, const char16_t* source, uint32_t count);
ZU_EXPORT unsigned char* strCopy(unsigned char* destination, uint32_t size, const char16_t* source, uint32_t count);

// At most size - 1 bytes of source, terminated; returns the bytes copied.
// A null source copies as "". Nothing is written for a null output or size 0.
ZU_EXPORT uint32_t zustrlcpy(char* output, const char* source, uint32_t size);

// Each byte becomes the high byte of a unit (byte-swapped UTF-16).
ZU_EXPORT char16_t* strCopyUTF16Swap(char16_t* destination, const unsigned char* source);
// Each unit byte-swapped.
ZU_EXPORT char16_t* strCopyUTF16Swap(char16_t* destination, const char16_t* source, uint32_t count);
// A source of at least two units in "[" and "]" loses the brackets and has
// each "]]" collapsed to "]"; any other is copied unchanged. Terminated;
// returns the units written. REQUIRES: destination holds count + 1 units.
ZU_EXPORT uint32_t strCopyUnBracket(char16_t* destination, const char16_t* source, uint32_t count);

// ---- quoting ----

// quote + the source with every quote character doubled + quote. A
// character that would pass the end of the source ends the copy.
// REQUIRES: destination holds 2 * length + 3 units.
ZU_EXPORT unsigned char* strCopyQuoted(unsigned char* destination, const unsigned char* source, uint32_t length,
                             zuCPType cp, unsigned char quote);
ZU_EXPORT unsigned char* strCopyQuoted(unsigned char* destination, const unsigned char* source, zuCPType cp,
                             unsigned char quote);
ZU_EXPORT unsigned char* strCatQuoted(unsigned char* destination, const unsigned char* source, uint32_t length,
                            zuCPType cp, unsigned char quote);
ZU_EXPORT unsigned char* strCatQuoted(unsigned char* destination, const unsigned char* source, zuCPType cp,
                            unsigned char quote);
ZU_EXPORT char16_t* strCopyQuoted(char16_t* destination, const char16_t* source, uint32_t count, char16_t quote);

// The first unit is the quote and the last is dropped unexamined; inside, a
// doubled quote yields one and a quote that is the last unit inside ends
// the copy. The byte form drops a quote and copies the byte after it (lead
// bytes go with their trail byte); the UTF-16 form copies the quote and
// skips the unit after it. Sources shorter than two units give "".
// destination may be source itself.
ZU_EXPORT unsigned char* strCopyUnquoted(unsigned char* destination, const unsigned char* source, uint32_t length);
ZU_EXPORT unsigned char* strCopyUnquoted(unsigned char* destination, const unsigned char* source);
ZU_EXPORT char16_t* strCopyUnquoted(char16_t* destination, const char16_t* source, uint32_t count);
ZU_EXPORT char16_t* strCopyUnquoted(char16_t* destination, const char16_t* source);

// In place; returns the new length. The text must be enclosed in quote and
// every quote inside doubled, otherwise it stays as it is.
ZU_EXPORT uint32_t strRemoveQuotes(unsigned char* text, uint32_t length, unsigned char quote, zuCPType cp);
// The same, terminating the text at its new length.
ZU_EXPORT uint32_t strRemoveQuotes(unsigned char* text, unsigned char quote, zuCPType cp);
// A text that begins with quote loses it, doubled quotes collapse and a
// quote at the end ends it; any other text stays. Terminated; returns the
// new length.
ZU_EXPORT uint32_t strRemoveQuotes(char16_t* text, char16_t quote);
// A text of two or more units enclosed in quote loses the outer quotes and
// has each doubled quote collapsed; any other stays. Returns the length.
ZU_EXPORT uint32_t strRemoveQuotes(char16_t* text, uint32_t count, char16_t quote);

#endif
