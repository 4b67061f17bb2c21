// Conversions between ISO-8859-1, UTF-8 and UTF-16 text, and between
// numbers and text.
#ifndef ZU_CONV_CONVERSIONS_H
#define ZU_CONV_CONVERSIONS_H

#include <cstdint>

#include "core/zu_types.h"

// Result of the conversion routines.
enum ZuConvertReturn : int32_t {
  ZU_CONVERT_OK = 0,
  ZU_CONVERT_TRUNCATED = 1,     // output full: the result was cut
  ZU_CONVERT_SUBSTITUTED = 2,   // a character had to be substituted
  ZU_CONVERT_UNUSED = 3,
  ZU_CONVERT_FAILED = 4,        // bad argument or any other ICU failure
  ZU_CONVERT_BAD_TABLE = 5,     // the converter's table is invalid
  ZU_CONVERT_NO_DATA_FILE = 6,  // the converter's data cannot be read
};

// Errors and warnings recorded for ICU statuses.
enum ZuConvertErrorNumber : uint16_t {
  ZU_WARN_CONVERT_TRUNCATED = 2735,    // output cut (state 01004)
  ZU_WARN_CONVERT_SUBSTITUTED = 2736,  // character substituted (state 01000)
  ZU_ERR_CONVERT_FAILED = 2737,        // any other conversion failure
  ZU_ERR_CONVERT_BAD_TABLE = 2738,     // invalid converter table
  ZU_ERR_CONVERT_NO_DATA = 2739,       // converter data file not accessible
};

// ISO-8859-1 through ICU. Results: units or bytes produced, -1 on failure
// (the ICU error is recorded). Output is always terminated within size.
// At most 1,023 units of source are converted.
int32_t zuGetANSIStrFromUTF16Str(const char16_t* source, char* out, int32_t size = 1024);
int32_t zuGetUTF16StrFromANSIStr(const char* source, char16_t* out, int32_t size = 1024);
// A result that does not fit is cut at the last whole character that
// leaves room for the NUL; the result is then the bytes kept.
int32_t zuGetUTF8StrFromUTF16Str(const char16_t* source, char* out, int32_t size = 1024);

// UTF-8 to UTF-16 (length -1 or -3: NUL-terminated). *outLength receives
// the units written. Result is a ZuConvertReturn code (0 complete, 1 cut,
// 4 bad argument or other failure). A cut never leaves half a surrogate
// pair; the output is terminated when there is room. With swap the units
// are written byte-swapped.
int32_t vqUTF8ToUTF16(char16_t* out, int32_t size, const char* in, int32_t length,
                      int32_t* outLength, int swap);

// Text to unsigned 32-bit number: 0 success, 1 with error 2701 (too large)
// or 2702 (not a number) recorded. White space and "+" signs may lead,
// white space may trail; an empty or blank text is 0.
int convert(const char* text, uint32_t* value);
int convert(const char* text, uint32_t length, uint32_t* value);

// ICU status to a ZuConvertReturn code (records nothing).
int32_t mapICUreturn(int32_t status);
// ICU status to the library's recorded errors; 1 for an error, else 0.
// ICU's informational (negative) statuses are success, except the
// not-terminated warning, which is recorded as the output-cut warning.
int checkICUreturn(int32_t status);

#endif
