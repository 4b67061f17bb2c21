// Helpers shared by the conversion sources and the string and error
// classes. Internal to the library; stateless, any thread.
#ifndef ZU_CONV_CONV_INTERNAL_H
#define ZU_CONV_CONV_INTERNAL_H

#include <unicode/ucnv.h>

#include <cstdint>

#include "zu/conv/substitution.h"
#include "zu/core/error.h"

// ucnv_open for a table name: null and the empty name both give ICU's
// default converter.
UConverter* zuOpenConverter(const char* name, UErrorCode* status);
// The converter for a character-set number: the table's converter, else,
// when this ICU lacks that one, the converter ICU resolves for the set's
// registry or documented name. 0 and 2,000,000,000 give ICU's default
// converter; any other number without a converter fails with
// U_FILE_ACCESS_ERROR rather than converting with the default one.
UConverter* zuOpenConverterForSet(int32_t characterSet, UErrorCode* status);

// Installs handleCharacterSubstitution with info as its context; the callback
// it replaces goes into info. Returns ICU's status (the caller records it).
UErrorCode zuInstallSubstitution(UConverter* converter, ICUSubstitutionErrorInfo* info);

// Byte text (length bytes) in the converter's set, or in the numbered set
// (converter from the thread's pool), as new UTF-16 text of at most
// length units and a NUL, for the string and error classes. *units gets the
// block (release with free), *count the units. 0, or 1 after recording why
// (out of memory, 2739 with the set appended, conversion errors).
int zuBytesToNewUnits(const char* bytes, uint32_t length, UConverter* converter, char16_t** units,
                      uint32_t* count);
int zuBytesToNewUnits(const char* bytes, uint32_t length, int32_t characterSet, char16_t** units,
                      uint32_t* count);

// Bytes at the end of UTF-8 text that begin a character they do not
// finish (0 when the text ends on a whole character or in malformed bytes).
uint32_t zuUtf8IncompleteTail(const unsigned char* bytes, uint32_t length);

// Error 2739 (converter data not accessible) with " <what>" appended to
// its text, state HY000: for a character-set number or a converter name.
ZuError& zuAddConverterDataError(int32_t characterSet);
ZuError& zuAddConverterDataError(const char* converterName);
// Records a failed ucnv_open: 2739 with the set or name appended for
// missing data, otherwise through checkICUreturn.
void zuRecordOpenFailure(int32_t status, int32_t characterSet);
void zuRecordOpenFailure(int32_t status, const char* converterName);

#endif
