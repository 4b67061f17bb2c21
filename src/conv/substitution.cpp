// Substitution policy on top of whatever callback the converter had before
// (normally ICU's substituting one).
#include "zu/conv/substitution.h"

#include "conv/conv_internal.h"

extern "C" void handleCharacterSubstitution(const void* context, UConverterFromUnicodeArgs* args,
                                            const UChar* codeUnits, int32_t length,
                                            UChar32 codePoint, UConverterCallbackReason reason,
                                            UErrorCode* status) {
  const auto* info = static_cast<const ICUSubstitutionErrorInfo*>(context);
  if (info == nullptr) return;
  bool housekeeping = reason == UCNV_RESET || reason == UCNV_CLOSE || reason == UCNV_CLONE;
  if (!housekeeping) {
    // Leaving the status as it is makes the converter report the character.
    if (info->mode == ZU_SUBSTITUTE_FAIL) return;
    if (info->mode != ZU_SUBSTITUTE_SILENTLY) {
      const_cast<ICUSubstitutionErrorInfo*>(info)->substituted = 1;
    }
  }
  if (info->previousCallback == nullptr) return;
  info->previousCallback(info->previousContext, args, codeUnits, length, codePoint, reason, status);
}

UErrorCode zuInstallSubstitution(UConverter* converter, ICUSubstitutionErrorInfo* info) {
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter, handleCharacterSubstitution, info, &info->previousCallback,
                        &info->previousContext, &status);
  return status;
}
