// ICU statuses as conversion result codes and as recorded errors.
#include <unicode/utypes.h>

#include "conv/conversions.h"
#include "core/error.h"

namespace {

constexpr uint16_t kStateIdGeneral = 60;    // "HY000"
constexpr uint16_t kStateIdWarning = 2;     // "01000"
constexpr uint16_t kStateIdTruncated = 4;   // "01004"

int recordError(uint16_t number) {
  ZuError& error = addError(number);
  error.setState(u"HY000");
  error.setStateId(kStateIdGeneral);
  return 1;
}

int recordWarning(uint16_t number, const char16_t* state, uint16_t stateId) {
  ZuError& warning = addWarning(number);
  warning.setState(state);
  warning.setStateId(stateId);
  return 0;
}

}  // namespace

int32_t mapICUreturn(int32_t status) {
  switch (status) {
    case U_ZERO_ERROR:
      return ZU_CONVERT_OK;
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
  if (status == U_ZERO_ERROR) return 0;
  // ICU's other warnings (fallbacks, default converters, ...) are success.
  if (status < 0 && status != U_STRING_NOT_TERMINATED_WARNING) return 0;
  switch (status) {
    case U_FILE_ACCESS_ERROR:
      return recordError(ZU_ERR_CONVERT_NO_DATA);
    case U_ILLEGAL_CHAR_FOUND:
      return recordWarning(ZU_WARN_CONVERT_SUBSTITUTED, u"01000", kStateIdWarning);
    case U_INVALID_TABLE_FORMAT:
    case U_INVALID_TABLE_FILE:
      return recordError(ZU_ERR_CONVERT_BAD_TABLE);
    case U_BUFFER_OVERFLOW_ERROR:
    case U_STRING_NOT_TERMINATED_WARNING:
      return recordWarning(ZU_WARN_CONVERT_TRUNCATED, u"01004", kStateIdTruncated);
    default:
      return recordError(ZU_ERR_CONVERT_FAILED);
  }
}
