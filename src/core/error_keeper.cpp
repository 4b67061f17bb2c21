/*
 * Routes errors to the calling thread's current list, kept in per-thread slot
 * MDS_THREAD_ERROR_LIST. Lists stack: setErrorList saves the slot's old list in previousList and
 * records the slot's address, and giveUpErrorList puts the old list back. The free functions make
 * errors through the list's allocError, from catalog text or from caller text. They then pass them
 * to ZuErrorKeeper::addError, which applies the single-error rule and ownership. Every path
 * returns an error that accepts further parameters, which is DummyError or the list's dummy when
 * nothing was added. With no list installed, an error handed to addError is released.
 */
#include "zu/core/error.h"
#include "core/hooks.h"
#include "mds/hooks.h"
#include "zu/mds/mds.h"

namespace {

// The size in units of the stack buffers that receive catalog text.
constexpr int kCatalogArea = 1024;

// mds records out-of-memory through core (it sits below): set at static
// start-up, and again by setErrorList, so no list exists without it.
void serveMemoryErrors() { mdsSetMemoryErrorHook(&ZuErrorKeeper::addMemoryError); }
// The comma expression registers the hook while this file's statics are initialised.
// [[maybe_unused]] silences the warning that the bool is never read.
[[maybe_unused]] const bool memoryErrorsServed = (serveMemoryErrors(), true);

// The catalog text of a message number as UTF-16 (the number in decimal
// without a catalog). REQUIRES: out holds kCatalogArea units.
const char16_t* catalogTextW(uint16_t number, char16_t* out) {
  zuCatalogText(out, number);
  return out;
}

// The last error, to which text may be appended, or null.
ZuError* appendableLastError(ZuErrorList* list) {
  ZuError* error = list->getLastError();
  // A pending memory error makes getLastError return MemoryError, which is STATIC. It is rejected
  // here, so text never goes into a shared error.
  if (error == nullptr || (error->flags & ZuError::STATIC) != 0) return nullptr;
  return error;
}

ZuError& addNumbered(uint16_t number, ErrorType type) {
  ZuErrorList* list = ZuErrorKeeper::getErrorList();
  if (list == nullptr) return DummyError;
  char16_t text[kCatalogArea];
  // allocError may return null after it records out-of-memory; addError below handles that case.
  return ZuErrorKeeper::addError(list->allocError(number, catalogTextW(number, text), type, 0, 0));
}

}  // namespace

// ---- ZuErrorKeeper ----

ZuErrorList* ZuErrorKeeper::getErrorList() {
  return static_cast<ZuErrorList*>(mdsGetPerThreadData(MDS_THREAD_ERROR_LIST));
}

ZuError* ZuErrorKeeper::getLastError() {
  ZuErrorList* list = getErrorList();
  return list != nullptr ? list->getLastError() : nullptr;
}

uint16_t ZuErrorKeeper::getLastErrorNumber() {
  ZuError* error = getLastError();
  return error != nullptr ? error->getErrorNumber() : 0;
}

int32_t ZuErrorKeeper::getLastNativeError() {
  ZuError* error = getLastError();
  return error != nullptr ? error->getNativeError() : 0;
}

void ZuErrorKeeper::setLastErrorType(int32_t type) {
  ZuError* error = getLastError();
  if (error == nullptr) return;
  if (type == ZU_WARNING) {
    error->setWarning();
  } else {
    error->resetWarning();
  }
}

ZuError& ZuErrorKeeper::addError(ZuError* error) {
  ZuErrorList* list = getErrorList();
  if (list == nullptr) {
    // With no list to own it, the error is released at once.
    ZuError::release(error);
    return DummyError;
  }
  // A single-error list keeps its first error; warnings do not count.
  if (!list->multiple && list->errorCount > 0) {
    ZuError::release(error);
    return list->getDummyError();
  }
  // A null here means allocation failed, and allocError has already recorded the memory error.
  if (error == nullptr) return list->getDummyError();
  // A failed add leaves the error unowned, so it is released here.
  if (list->add(error) != 0) {
    ZuError::release(error);
    return list->getDummyError();
  }
  return *error;
}

// Appended text is a template of its own: ZuError::appendText makes its
// placeholders take parameters from the first onward.
ZuError& ZuErrorKeeper::appendTextToLastError(const char16_t* text) {
  ZuErrorList* list = getErrorList();
  if (list == nullptr) return DummyError;
  ZuError* error = appendableLastError(list);
  if (error == nullptr || error->appendText(text) != 0) return list->getDummyError();
  return *error;
}

ZuError& ZuErrorKeeper::appendTextToLastError(const char* text) {
  ZuErrorList* list = getErrorList();
  if (list == nullptr) return DummyError;
  ZuError* error = appendableLastError(list);
  if (error == nullptr || error->appendText(text) != 0) return list->getDummyError();
  return *error;
}

void ZuErrorKeeper::clearLastError() {
  if (ZuErrorList* list = getErrorList()) list->clearLastError();
}

void ZuErrorKeeper::addMemoryError() {
  if (ZuErrorList* list = getErrorList()) list->addMemoryError();
}

int ZuErrorKeeper::setErrorList(ZuErrorList* list) {
  if (list == nullptr) return 1;
  serveMemoryErrors();
  // This call pairs with the mdsPerThreadTerm in giveUpErrorList.
  if (!mdsPerThreadInit()) return 1;
  auto** slot = reinterpret_cast<ZuErrorList**>(mdsGetPerThreadDataAddress(MDS_THREAD_ERROR_LIST));
  // The list remembers the list it covers and where the slot is. giveUpErrorList uses these to
  // restore the slot, and the list's destructor uses them to unhook itself.
  list->previousList = *slot;
  *slot = list;
  list->slotAddress = slot;
  return 0;
}

int ZuErrorKeeper::setErrorList(ZuErrorList* list, ZuThreadInfo* info) {
  if (list == nullptr || info == nullptr) return 1;
  serveMemoryErrors();
  // This variant writes another thread's slots directly, with no per-thread init, so its give-up
  // counterpart calls no term.
  auto** slot = reinterpret_cast<ZuErrorList**>(&info->slots[MDS_THREAD_ERROR_LIST]);
  list->previousList = *slot;
  *slot = list;
  list->slotAddress = slot;
  return 0;
}

ZuErrorList* ZuErrorKeeper::giveUpErrorList() {
  auto** slot = reinterpret_cast<ZuErrorList**>(mdsGetPerThreadDataAddress(MDS_THREAD_ERROR_LIST));
  // When nothing is installed, the function returns before mdsPerThreadTerm, so init and term stay
  // paired.
  if (slot == nullptr || *slot == nullptr) return nullptr;
  ZuErrorList* list = *slot;
  *slot = list->previousList;
  list->previousList = nullptr;
  list->slotAddress = nullptr;
  mdsPerThreadTerm();
  return list;
}

ZuErrorList* ZuErrorKeeper::giveUpErrorList(ZuThreadInfo* info) {
  if (info == nullptr) return nullptr;
  auto** slot = reinterpret_cast<ZuErrorList**>(&info->slots[MDS_THREAD_ERROR_LIST]);
  ZuErrorList* list = *slot;
  if (list == nullptr) return nullptr;
  *slot = list->previousList;
  list->previousList = nullptr;
  list->slotAddress = nullptr;
  return list;
}

void* ZuErrorKeeper::getOwnerOfList() {
  ZuErrorList* list = getErrorList();
  return list != nullptr ? list->listOwner : nullptr;
}

// ---- free functions ----

ZuError& addError(uint16_t number) { return addNumbered(number, ZU_ERROR); }

ZuError& addWarning(uint16_t number) { return addNumbered(number, ZU_WARNING); }

ZuError& addError(uint16_t number, const char16_t* text) {
  ZuErrorList* list = ZuErrorKeeper::getErrorList();
  if (list == nullptr) return DummyError;
  return ZuErrorKeeper::addError(list->allocError(number, text, ZU_ERROR, 0, 0));
}

ZuError& addError(uint16_t number, const char* text) {
  ZuErrorList* list = ZuErrorKeeper::getErrorList();
  if (list == nullptr) return DummyError;
  // Narrow text without a code page is read as ZU_CP_ANSI.
  return ZuErrorKeeper::addError(list->allocError(number, text, ZU_CP_ANSI, ZU_ERROR, 0, 0));
}

ZuError& addDatabaseError(uint16_t number, int32_t native, const char* text, ErrorType type,
                          zuCPType cp) {
  ZuErrorList* list = ZuErrorKeeper::getErrorList();
  if (list == nullptr) return DummyError;
  return ZuErrorKeeper::addError(list->allocError(number, text, cp, type, 0, native));
}

ZuError& appendTextToLastError(uint16_t number) {
  // Checked first so that no catalog text is built when there is no list to hold it.
  if (ZuErrorKeeper::getErrorList() == nullptr) return DummyError;
  char16_t text[kCatalogArea];
  return ZuErrorKeeper::appendTextToLastError(catalogTextW(number, text));
}

ZuError& appendTextToErrorAtPos(uint16_t number, uint32_t position) {
  ZuErrorList* list = ZuErrorKeeper::getErrorList();
  if (list == nullptr) return DummyError;
  // Out-of-range positions and a missing error return the global DummyError, not the list's dummy.
  ZuError* error = position < list->getCount() ? static_cast<ZuError*>(list->at(position)) : nullptr;
  if (error == nullptr) return DummyError;
  char16_t text[kCatalogArea];
  // appendText fails on a static error or a failed concat, and the list's dummy then takes the
  // parameters.
  if (error->appendText(catalogTextW(number, text)) != 0) return list->getDummyError();
  return *error;
}
