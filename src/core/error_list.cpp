#include "core/error.h"

namespace {

void deleteUnlessStatic(ZuError* error) {
  if (error != nullptr && (error->flags & ZuError::STATIC) == 0) delete error;
}

}  // namespace

ZuErrorList::ZuErrorList(void* owner, uint8_t keepAll) : listOwner(owner), multiple(keepAll) {
  mode = APPEND;  // errors stay in order of arrival
  setInitialSize(16);
}

ZuErrorList::~ZuErrorList() {
  // A list deleted while still installed must not leave its thread slot
  // pointing at freed memory.
  if (slotAddress != nullptr && *slotAddress == this) *slotAddress = previousList;
  for (uint32_t i = 0; i < count; ++i) {
    auto* error = static_cast<ZuError*>(items[i]);
    items[i] = nullptr;
    deleteUnlessStatic(error);
  }
  count = 0;
  errorCount = 0;
  warningCount = 0;
  memoryErrorPending = 0;
}

ZuError* ZuErrorList::allocError(uint16_t number, const char16_t* text, ErrorType type,
                                 uint16_t stateId, int32_t native) {
  return new ZuError(number, text, type, stateId, native);
}

ZuError* ZuErrorList::allocError(uint16_t number, const char* text, zuCPType cp, ErrorType type,
                                 uint16_t stateId, int32_t native) {
  return new ZuError(number, text, cp, type, stateId, native);
}

int ZuErrorList::add(ZuError* error) {
  if (error == nullptr) return 1;
  if (ZuSortedArray::add(error) != 0) return 1;
  error->owner = this;
  if (error->isWarning()) {
    ++warningCount;
  } else {
    ++errorCount;
  }
  return 0;
}

ZuError* ZuErrorList::getLastError() {
  if (memoryErrorPending) return &getMemoryError();
  if (count == 0) return nullptr;
  return static_cast<ZuError*>(items[count - 1]);
}

ZuError* ZuErrorList::removeAtIndex(uint32_t index) {
  if (memoryErrorPending) {
    memoryErrorPending = 0;
    --errorCount;
    return &getMemoryError();
  }
  if (index >= count) return nullptr;
  auto* error = static_cast<ZuError*>(items[index]);
  ZuArray::removeAtIndex(index);
  cursor = 0;
  if (error->isWarning()) {
    --warningCount;
  } else {
    --errorCount;
  }
  error->owner = nullptr;
  return error;
}

ZuError* ZuErrorList::removeFirstError() { return removeAtIndex(0); }

ZuError* ZuErrorList::removeLastError() {
  // The pending memory error is removed whatever the position.
  if (!memoryErrorPending && count == 0) return nullptr;
  return removeAtIndex(count == 0 ? 0 : count - 1);
}

void ZuErrorList::clearLastError() { deleteUnlessStatic(removeLastError()); }

void ZuErrorList::addMemoryError() {
  // In a single-error list the memory error takes the place of the one kept.
  if (!multiple && errorCount > 0) clearLastError();
  if (memoryErrorPending) return;
  ++errorCount;
  memoryErrorPending = 1;
}
