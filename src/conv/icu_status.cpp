// ICU statuses and conversion codes as result codes and as recorded errors.
#include <unicode/utypes.h>

#include <cstdio>

#include "zu/conv/conversions.h"
#include "zu/core/error.h"
#include "conv/conv_internal.h"

namespace {

// Every error carries state HY000; the error is returned so callers can append text to it.
ZuError& recordError(uint16_t number) {
  return addError(number).setSqlState(u"HY000", ZU_STATE_ID_HY000);
}

void recordWarning(uint16_t number, const char16_t* state, uint16_t errorType) {
  addWarning(number).setSqlState(state, errorType);
}

// ICU's other warnings (fallbacks, default converters, ambiguous aliases)
// describe a conversion that went fine.
bool isSuccess(int32_t status) {
  // A negative status such as U_USING_FALLBACK_WARNING counts as success, but
  // U_STRING_NOT_TERMINATED_WARNING does not.
  return status == U_ZERO_ERROR || (status < 0 && status != U_STRING_NOT_TERMINATED_WARNING);
}

}  // namespace

int32_t mapICUreturn(int32_t status) {
  if (isSuccess(status)) return ZU_CONVERT_OK;
  switch (status) {
    case U_FILE_ACCESS_ERROR:
      return ZU_CONVERT_NO_DATA_FILE;
    case U_ILLEGAL_CHAR_FOUND:
      return ZU_CONVERT_SUBSTITUTED;
    case U_INVALID_TABLE_FORMAT:
    case U_INVALID_TABLE_FILE:
      return ZU_CONVERT_BAD_TABLE;
    case U_BUFFER_OVERFLOW_ERROR:
    case U_STRING_NOT_TERMINATED_WARNING:
      return ZU_CONVERT_TRUNCATED;
    default:
      return ZU_CONVERT_FAILED;
  }
}

int checkICUreturn(int32_t status) {
  if (isSuccess(status)) return 0;
  return checkVQreturn(mapICUreturn(status));
}

// Codes 1 and 2 record a warning yet return 0; 3, 4 and unknown codes fall to the default and
// record the failure error.
int checkVQreturn(int32_t code) {
  switch (code) {
    case ZU_CONVERT_OK:
      return 0;
    case ZU_CONVERT_TRUNCATED:
      recordWarning(ZU_WARN_CONVERT_TRUNCATED, u"01004", ZU_STATE_ID_01004);
      return 0;
    case ZU_CONVERT_SUBSTITUTED:
      recordWarning(ZU_WARN_CONVERT_SUBSTITUTED, u"01000", ZU_STATE_ID_01000);
      return 0;
    case ZU_CONVERT_BAD_TABLE:
      recordError(ZU_ERR_CONVERT_BAD_TABLE);
      return 1;
    case ZU_CONVERT_NO_DATA_FILE:
      recordError(ZU_ERR_CONVERT_NO_DATA);
      return 1;
    default:
      recordError(ZU_ERR_CONVERT_FAILED);
      return 1;
  }
}

// Codes 0 to 3 keep the length and the failures give 0; for example, code 1 with 10 keeps 10,
// while code 5 gives 0.
int32_t setConversionReturnLength(int32_t code, int32_t length) {
  return code >= ZU_CONVERT_OK && code <= ZU_CONVERT_UNUSED ? length : 0;
}

ZuError& zuAddConverterDataError(int32_t characterSet) {
  char text[16];
  // The leading space separates the set number from the message; 16 bytes hold the space, any
  // int32 value and the NUL.
  snprintf(text, sizeof text, " %d", static_cast<int>(characterSet));
  ZuError& error = recordError(ZU_ERR_CONVERT_NO_DATA);
  error.appendText(text);
  return error;
}

ZuError& zuAddConverterDataError(const char* converterName) {
  ZuError& error = recordError(ZU_ERR_CONVERT_NO_DATA);
  error.appendText(" ");
  error.appendText(converterName != nullptr ? converterName : "");
  return error;
}

void zuRecordOpenFailure(int32_t status, int32_t characterSet) {
  // A missing data file names the set in the no-data error; any other status goes through
  // checkICUreturn, which records nothing on success.
  if (status == U_FILE_ACCESS_ERROR) {
    zuAddConverterDataError(characterSet);
    return;
  }
  checkICUreturn(status);
}

void zuRecordOpenFailure(int32_t status, const char* converterName) {
  if (status == U_FILE_ACCESS_ERROR) {
    zuAddConverterDataError(converterName);
    return;
  }
  checkICUreturn(status);
}
