// The from-Unicode callback that decides what happens to a character the
// target character set cannot represent.
#ifndef ZU_CONV_SUBSTITUTION_H
#define ZU_CONV_SUBSTITUTION_H

#include "zu/base/export.h"

#include <unicode/ucnv.h>

#include <cstdint>

// Substitution modes.
enum ZuSubstitutionMode : int32_t {
  ZU_SUBSTITUTE_SILENTLY = 0,
  ZU_SUBSTITUTE_FAIL = 1,  // an unmappable character ends the conversion with an error
  ZU_SUBSTITUTE_NOTE = 2,  // substitute and set the record's flag (any value but 0 and 1)
};

// The callback's context. Travels with the converter it was installed on;
// one thread at a time, like the converter.
struct ZU_EXPORT ICUSubstitutionErrorInfo {
  int32_t mode = ZU_SUBSTITUTE_SILENTLY;
  int32_t substituted = 0;  // 1 once a character was substituted in the noting mode
  UConverterFromUCallback previousCallback = nullptr;
  const void* previousContext = nullptr;
};

// ICU from-Unicode callback; context is an ICUSubstitutionErrorInfo.
extern "C" ZU_EXPORT void handleCharacterSubstitution(const void* context, UConverterFromUnicodeArgs* args,
                                            const UChar* codeUnits, int32_t length,
                                            UChar32 codePoint, UConverterCallbackReason reason,
                                            UErrorCode* status);

#endif
