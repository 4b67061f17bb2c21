#include "core/error.h"

#include <cstdlib>

#include "core/error_text.h"

constinit ZuError MemoryError{ZU_MEMORY_ERROR};
constinit ZuError DummyError{ZU_DUMMY_ERROR};

namespace {

const char16_t kOutOfMemoryW[] = u"Out Of Memory";

// The catalog text of a state id. No catalog is open in this library yet,
// and a closed catalog yields the number in decimal.
void stateTextW(uint16_t id, char16_t out[6]) { zuDecimalW(out, id); }

}  // namespace

ZuError::ZuError(uint16_t errorNumber, const char16_t* message, ErrorType type, uint16_t stateIdent,
                 int32_t native)
    : nativeError(native), number(errorNumber), stateId(stateIdent), codePage(ZU_CP_UTF8) {
  if (type == ZU_WARNING) flags |= WARNING;
  text.initialize(message);
}

ZuError::ZuError(uint16_t errorNumber, const char* message, zuCPType cp, ErrorType type,
                 uint16_t stateIdent, int32_t native)
    : nativeError(native), number(errorNumber), stateId(stateIdent), codePage(cp) {
  if (type == ZU_WARNING) flags |= WARNING;
  char16_t* units = nullptr;
  uint32_t count = 0;
  if (zuTextToUnitsLenient(message, cp, &units, &count) != ZU_TEXT_OK) return;
  text.initialize(units);
  std::free(units);
}

// The static errors are shared by every thread and never change kind.
void ZuError::setWarning() {
  if ((flags & (WARNING | STATIC)) != 0) return;
  flags |= WARNING;
  if (owner == nullptr) return;
  --owner->errorCount;
  ++owner->warningCount;
}

void ZuError::resetWarning() {
  if ((flags & WARNING) == 0 || (flags & STATIC) != 0) return;
  flags &= static_cast<uint8_t>(~WARNING);
  if (owner == nullptr) return;
  --owner->warningCount;
  ++owner->errorCount;
}

const char16_t* ZuError::getErrorTextW() const {
  if (flags & OUT_OF_MEMORY) return kOutOfMemoryW;
  return text.getData();
}

int ZuError::getErrorText(char* out, uint32_t size) const {
  if (out == nullptr || size == 0) return 0;
  return static_cast<int>(zuUnitsToText(getErrorTextW(), codePage, out, size));
}

int ZuError::appendText(const char16_t* more) {
  if (flags & STATIC) return 1;
  return text.append(more);
}

int ZuError::appendText(const char* more) {
  if (flags & STATIC) return 1;
  char16_t* units = nullptr;
  uint32_t count = 0;
  if (zuTextToUnits(more, codePage, &units, &count) != ZU_TEXT_OK) return 1;
  int result = text.append(units, count);
  std::free(units);
  return result;
}

void ZuError::setState(const char16_t* newState) {
  if (flags & DUMMY) return;
  uint32_t n = 0;
  if (newState != nullptr) {
    for (; n < 5 && newState[n] != 0; ++n) state[n] = newState[n];
  }
  for (; n < 6; ++n) state[n] = 0;
}

void ZuError::setStateId(uint16_t id) {
  if (flags & DUMMY) return;
  stateId = id;
}

void ZuError::getEffectiveState(char16_t out[6]) const {
  const char16_t* chosen;
  char16_t catalog[6];
  if (state[0] != 0) {
    chosen = state;
  } else if (stateId != 0) {
    stateTextW(stateId, catalog);
    chosen = catalog;
  } else {
    chosen = (flags & OUT_OF_MEMORY) ? u"HY001" : u"HY000";
  }
  uint32_t n = 0;
  for (; n < 5 && chosen[n] != 0; ++n) out[n] = chosen[n];
  for (; n < 6; ++n) out[n] = 0;
}

// A failed fill hands back the list's dummy error, so the rest of a chained
// expression is ignored.
static ZuError& afterFill(ZuError& error, int failed) {
  if (!failed) return error;
  return error.owner != nullptr ? error.owner->getDummyError() : DummyError;
}

ZuError& ZuError::operator<<(const char16_t* value) {
  if (flags & (DUMMY | STATIC)) return *this;
  return afterFill(*this, text.setParam(value));
}

ZuError& ZuError::operator<<(const char* value) {
  if (flags & (DUMMY | STATIC)) return *this;
  if (value == nullptr) return afterFill(*this, text.setParam(static_cast<const char16_t*>(nullptr)));
  char16_t* units = nullptr;
  uint32_t count = 0;
  if (zuTextToUnitsLenient(value, codePage, &units, &count) != ZU_TEXT_OK) return afterFill(*this, 1);
  int failed = text.setParam(units);
  std::free(units);
  return afterFill(*this, failed);
}

ZuError& ZuError::operator<<(uint32_t value) {
  if (flags & (DUMMY | STATIC)) return *this;
  return afterFill(*this, text.setParam(value));
}

ZuError& ZuError::operator<<(int32_t value) {
  if (flags & (DUMMY | STATIC)) return *this;
  return afterFill(*this, text.setParam(value));
}
