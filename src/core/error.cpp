/*
 * Diagnostic records built from UTF-16 text or from code-page text that is converted leniently to
 * UTF-16. Parameters are streamed into their text placeholders with operator<<. A record can
 * switch between warning and error, and its owning list's counts move with it. It also yields its
 * text in its code page and an effective SQLSTATE, and it ranks against other records for sorting.
 * The shared static errors MemoryError and DummyError are never changed: each mutator returns
 * early on STATIC, and the streaming operators also skip DUMMY.
 */
#include "zu/core/error.h"

#include <cstdlib>
#include <initializer_list>

#include "core/hooks.h"
#include "core/unit_conversion.h"

// constinit makes it a compile error if these could not be initialised at compile time.
constinit ZuError MemoryError{ZU_MEMORY_ERROR};
constinit ZuError DummyError{ZU_DUMMY_ERROR};

namespace {

const char16_t kOutOfMemoryW[] = u"Out Of Memory";
const char kOutOfMemory[] = "Out Of Memory";

// Five units of state and a terminator.
void copyState(char16_t out[6], const char16_t* from) {
  uint32_t n = 0;
  if (from != nullptr) {
    for (; n < 5 && from[n] != 0; ++n) out[n] = from[n];
  }
  for (; n < 6; ++n) out[n] = 0;
}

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
  // On a failed conversion the record keeps its number and flags, but text is never initialised.
  if (zuTextToUnitsLenient(message, cp, &units, &count) != ZU_TEXT_OK) return;
  text.initialize(units);
  std::free(units);
}

// The static errors are shared by every thread and never change kind.
void ZuError::setWarning() {
  // The early return on an existing warning keeps the owner's counts from being moved twice.
  if ((flags & (WARNING | STATIC)) != 0) return;
  flags |= WARNING;
  if (owner == nullptr) return;
  --owner->errorCount;
  ++owner->warningCount;
}

void ZuError::resetWarning() {
  if ((flags & WARNING) == 0 || (flags & STATIC) != 0) return;
  // ~WARNING is an int, so it is cast back before masking the uint8_t flags.
  flags &= static_cast<uint8_t>(~WARNING);
  if (owner == nullptr) return;
  --owner->warningCount;
  ++owner->errorCount;
}

const char16_t* ZuError::getErrorTextW() const {
  if (flags & OUT_OF_MEMORY) return kOutOfMemoryW;
  return text.getData();
}

const char* ZuError::getErrorText() {
  if (flags & OUT_OF_MEMORY) return kOutOfMemory;
  // OUT_OF_MEMORY is tested first, so among the static errors only DummyError gets here.
  if (flags & STATIC) return "";  // shared by every thread: nothing is made
  // For UCS-2 the UTF-16 buffer itself is handed out as bytes.
  if (codePage == ZU_CP_UCS2) return reinterpret_cast<const char*>(text.getData());
  return text.asCStr(codePage);
}

int ZuError::getErrorText(char* out, uint32_t size) const {
  if (out == nullptr || size == 0) return 0;
  return static_cast<int>(zuUnitsToText(getErrorTextW(), codePage, out, size));
}

int ZuError::appendText(const char16_t* more) {
  if (flags & STATIC) return 1;
  // When concat fails, the placeholders are not restarted and 1 is returned.
  if (text.concat(more) != 0) return 1;
  text.restartParameters();
  return 0;
}

int ZuError::appendText(const char* more) {
  if (flags & STATIC) return 1;
  char16_t* units = nullptr;
  uint32_t count = 0;
  // Appended narrow text is read in the record's own code page.
  if (zuTextToUnitsLenient(more, codePage, &units, &count) != ZU_TEXT_OK) return 1;
  int result = appendText(units);
  std::free(units);
  return result;
}

// The static errors are shared by every thread: neither takes a state (the
// memory error's is always HY001).
void ZuError::setState(const char16_t* newState) {
  if (flags & STATIC) return;
  copyState(state, newState);
}

void ZuError::setStateId(uint16_t id) {
  if (flags & STATIC) return;
  stateId = id;
}

ZuError& ZuError::setSqlState(const char16_t* newState, uint16_t errorType) {
  setState(newState);
  setStateId(errorType);
  return *this;
}

void ZuError::getEffectiveState(char16_t out[6]) const {
  // The order is: an explicit state, then the first five units of the catalog text for stateId,
  // then HY001 for out-of-memory or HY000.
  if (state[0] != 0) {
    copyState(out, state);
  } else if (stateId != 0) {
    char16_t catalog[1024];
    zuCatalogText(catalog, stateId);
    copyState(out, catalog);
  } else {
    copyState(out, (flags & OUT_OF_MEMORY) ? u"HY001" : u"HY000");
  }
}

const char* ZuError::getInterfaceCode() {
  if (flags & STATIC) return interfaceCode;  // their state is always empty
  // Each of the six units is narrowed to its low byte, terminator included, so a non-ASCII unit
  // loses its high byte.
  for (int i = 0; i < 6; ++i) interfaceCode[i] = static_cast<char>(state[i] & 0xFF);
  return interfaceCode;
}

// ---- diagnostic ranking ----

namespace {

int byRow(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

bool sameState(const char16_t* a, const char16_t* b) {
  for (int i = 0; i < 6; ++i) {
    if (a[i] != b[i]) return false;
    // Equality stops at the first shared terminator, so units after it are not compared.
    if (a[i] == 0) return true;
  }
  return true;
}

// Two units compared as a class, character by character.
int compareClass(const char16_t* a, const char16_t* b) {
  for (int i = 0; i < 2; ++i) {
    // Compares unit by unit, so "HY" is less than "HZ" because 'Y' < 'Z'.
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

bool isStandardClass(const char16_t* s) {
  // "HY" lies in the range, while "IM" ('I' > 'H') and "01" ('1' < '3') lie outside it.
  return compareClass(s, u"03") >= 0 && compareClass(s, u"HZ") <= 0;
}

}  // namespace

// Communication-link failures first, then row errors (01S01), then the
// standard classes 03 to HZ, then IM, then the rest (warnings among them);
// records of one rank keep row order.
int ZuError::compare(const ZuObject* otherObject) const {
  const auto* other = static_cast<const ZuError*>(otherObject);
  char16_t a[6];
  char16_t b[6];
  getEffectiveState(a);
  other->getEffectiveState(b);
  int rows = byRow(rowNumber, other->rowNumber);
  // Identical states keep row order, for example two 42000 records in rows 3 and 5 compare as -1.
  if (sameState(a, b)) return rows;
  // 08S01 is tested before 01S01, so with a at 08S01 and b at 01S01 the result is -1.
  for (const char16_t* first : {u"08S01", u"01S01"}) {
    if (sameState(a, first)) return -1;
    if (sameState(b, first)) return 1;
  }
  // Different states of one class, such as 42000 and 42S02, keep row order.
  if (compareClass(a, b) == 0) return rows;
  bool standardA = isStandardClass(a);
  bool standardB = isStandardClass(b);
  if (standardA != standardB) return standardA ? -1 : 1;
  bool imA = compareClass(a, u"IM") == 0;
  bool imB = compareClass(b, u"IM") == 0;
  if (imA != imB) return imA ? -1 : 1;
  // Two records outside the standard classes and not IM fall back to row order. One example is
  // 01004 against 01S02, since neither class 01 is standard.
  return rows;
}

// ---- parameters ----

// A failed fill hands back the list's dummy error, so the rest of a chained
// expression is ignored.
static ZuError& afterFill(ZuError& error, int failed) {
  // A failure hands back the owner's dummy error, or the global DummyError when there is no owner.
  // Either way the later << calls stop at its DUMMY flag.
  if (!failed) return error;
  return error.owner != nullptr ? error.owner->getDummyError() : DummyError;
}

// Fills the next placeholder with converted text and frees it.
ZuError& ZuError::fillConverted(int result, char16_t* units, uint32_t count) {
  if (result != ZU_TEXT_OK) return afterFill(*this, 1);
  // The converted units are freed whether or not setParam succeeds.
  int failed = text.setParam(ZuSubStringW(units, count));
  std::free(units);
  return afterFill(*this, failed);
}

ZuError& ZuError::operator<<(const char16_t* value) {
  // The static errors return themselves unchanged, so a chain on them goes on harmlessly.
  if (flags & (DUMMY | STATIC)) return *this;
  return afterFill(*this, text.setParam(value));
}

ZuError& ZuError::operator<<(const char* value) {
  if (flags & (DUMMY | STATIC)) return *this;
  // A null narrow string is not converted. It goes to setParam as a null wide pointer.
  if (value == nullptr) return afterFill(*this, text.setParam(static_cast<const char16_t*>(nullptr)));
  char16_t* units = nullptr;
  uint32_t count = 0;
  int result = zuTextToUnitsLenient(value, codePage, &units, &count);
  return fillConverted(result, units, count);
}

ZuError& ZuError::operator<<(const ZuSubString& view) {
  if (flags & (DUMMY | STATIC)) return *this;
  char16_t* units = nullptr;
  uint32_t count = 0;
  // A substring carries its own code page, while a plain char* uses the record's codePage.
  int result = zuBytesToUnitsLenient(view.data, view.length, view.codePage, &units, &count);
  return fillConverted(result, units, count);
}

ZuError& ZuError::operator<<(const ZuSubStringW& view) {
  if (flags & (DUMMY | STATIC)) return *this;
  return afterFill(*this, text.setParam(view));
}

ZuError& ZuError::operator<<(uint32_t value) {
  if (flags & (DUMMY | STATIC)) return *this;
  return afterFill(*this, text.setParam(value));
}

ZuError& ZuError::operator<<(int32_t value) {
  if (flags & (DUMMY | STATIC)) return *this;
  return afterFill(*this, text.setParam(value));
}

ZuError& ZuError::operator<<(uint64_t value) {
  if (flags & (DUMMY | STATIC)) return *this;
  return afterFill(*this, text.setParam(value));
}

ZuError& ZuError::operator<<(int64_t value) {
  if (flags & (DUMMY | STATIC)) return *this;
  return afterFill(*this, text.setParam(value));
}
