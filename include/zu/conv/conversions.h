// Result codes of the conversion routines, ICU statuses as codes and as
// recorded errors, and whole-string helpers between ISO-8859-1, UTF-8 and
// UTF-16. The UTF and number routines are declared beside it.
#ifndef ZU_CONV_CONVERSIONS_H
#define ZU_CONV_CONVERSIONS_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/conv/number_text.h"
#include "zu/conv/utf_conversions.h"
#include "zu/core/error_numbers.h"
#include "zu/base/types.h"

class ZuError;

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

// ISO-8859-1 through ICU. Results: units or bytes produced, -1 on failure
// (the ICU error is recorded). Output is always terminated within size.
// At most 1,023 units of source are converted.
ZU_EXPORT int32_t zuGetANSIStrFromUTF16Str(const char16_t* source, char* out, int32_t size = 1024);
ZU_EXPORT int32_t zuGetUTF16StrFromANSIStr(const char* source, char16_t* out, int32_t size = 1024);
// A result that does not fit is cut at the last whole character that
// leaves room for the NUL; the result is then the bytes kept.
ZU_EXPORT int32_t zuGetUTF8StrFromUTF16Str(const char16_t* source, char* out, int32_t size = 1024);

// ICU status to a ZuConvertReturn code (records nothing). ICU's
// informational (negative) statuses are success, except the not-terminated
// warning, which means the output was cut.
ZU_EXPORT int32_t mapICUreturn(int32_t status);
// ICU status to the library's recorded errors; 1 for an error, else 0.
ZU_EXPORT int checkICUreturn(int32_t status);
// A ZuConvertReturn code to the same recorded errors; 1 for an error.
ZU_EXPORT int checkVQreturn(int32_t code);
// The length when code is 0 to 3, else 0.
ZU_EXPORT int32_t setConversionReturnLength(int32_t code, int32_t length);

#endif
