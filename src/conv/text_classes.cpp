// The string and error class members that take byte text in a character set
// named by number or by an ICU converter. They live with the conversions:
// the text goes through the tables and the thread's converter pool.
#include <cstdlib>
#include <cstring>

#include "zu/conv/byte_conversions.h"
#include "conv/conv_internal.h"
#include "zu/core/error.h"
#include "zu/core/param_string.h"
#include "zu/core/zu_string.h"

namespace {

// The bytes as new UTF-16 text, or null after recording why.
template <typename Source>
char16_t* unitsOf(const char* bytes, uint32_t count, Source source, uint32_t* units) {
  char16_t* text = nullptr;
  if (zuBytesToNewUnits(bytes != nullptr ? bytes : "", bytes != nullptr ? count : 0, source,
                        &text, units) != 0) {
    return nullptr;
  }
  return text;
}

// The string takes the converted text; left unchanged when it fails.
template <typename Source>
int initializeFrom(ZuStringW* string, const char* bytes, uint32_t count, Source source) {
  uint32_t units = 0;
  char16_t* text = unitsOf(bytes, count, source, &units);
  if (text == nullptr) return 1;
  string->unInitialize();
  string->initializeTakeBuffer(text, (bytes != nullptr ? count : 0) + 1, units);
  return 0;
}

// An error's text; empty when it does not convert (the reason is recorded).
template <typename Source>
void setErrorText(ZuParamStringW* text, const char* message, Source source) {
  uint32_t count = message != nullptr ? static_cast<uint32_t>(strlen(message)) : 0;
  uint32_t units = 0;
  char16_t* converted = unitsOf(message, count, source, &units);
  if (converted == nullptr) return;
  text->initialize(converted);
  free(converted);
}

}  // namespace

int ZuStringW::initialize(const char* bytes, uint32_t count, UConverter* converter) {
  return initializeFrom(this, bytes, count, converter);
}

int ZuStringW::initialize(const char* bytes, uint32_t count, int32_t characterSet) {
  return initializeFrom(this, bytes, count, characterSet);
}

int ZuParamStringW::initialize(const char* bytes, uint32_t count, UConverter* converter) {
  unInitialize();
  dropRanges();
  paramCounter = 0;
  return settle(ZuStringW::initialize(bytes, count, converter));
}

int ZuParamStringW::initialize(const char* bytes, uint32_t count, int32_t characterSet) {
  unInitialize();
  dropRanges();
  paramCounter = 0;
  return settle(ZuStringW::initialize(bytes, count, characterSet));
}

ZuError::ZuError(uint16_t errorNumber, const char* message, UConverter* converter, ErrorType type,
                 uint16_t stateIdent, int32_t native)
    : nativeError(native), number(errorNumber), stateId(stateIdent), codePage(ZU_CP_UTF8) {
  if (type == ZU_WARNING) flags |= WARNING;
  setErrorText(&text, message, converter);
}

ZuError::ZuError(uint16_t errorNumber, const char* message, int32_t characterSet, ErrorType type,
                 uint16_t stateIdent, int32_t native)
    : nativeError(native), number(errorNumber), stateId(stateIdent), codePage(ZU_CP_UTF8) {
  if (type == ZU_WARNING) flags |= WARNING;
  setErrorText(&text, message, characterSet);
}

ZuError* ZuErrorList::allocError(uint16_t number, const char* text, int32_t characterSet,
                                 ErrorType type, uint16_t stateId, int32_t native) {
  return new ZuError(number, text, characterSet, type, stateId, native);
}

ZuError* ZuErrorList::allocError(uint16_t number, const char* text, UConverter* converter,
                                 ErrorType type, uint16_t stateId, int32_t native) {
  return new ZuError(number, text, converter, type, stateId, native);
}
