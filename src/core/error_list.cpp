#include <cstring>

#include "zu/core/error.h"
#include "zu/mds/ram.h"

namespace {

const char16_t kOutOfMemoryW[] = u"Out Of Memory";
constexpr uint16_t kMemoryWarningNumber = 2;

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
    ZuError::release(error);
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
  return errorAt(count - 1);
}

ZuError* ZuErrorList::removeAtIndex(uint32_t index) {
  if (memoryErrorPending) {
    memoryErrorPending = 0;
    --errorCount;
    return &getMemoryError();
  }
  if (index >= count) return nullptr;
  ZuError* error = errorAt(index);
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

void ZuErrorList::clearLastError() { ZuError::release(removeLastError()); }

void ZuErrorList::addMemoryError() {
  // In a single-error list the memory error takes the place of the one kept.
  if (!multiple && errorCount > 0) clearLastError();
  if (memoryErrorPending) return;
  ++errorCount;
  memoryErrorPending = 1;
}

// Read from the counts, so a pending memory error counts as an error even
// though it is no element.
int ZuErrorList::getErrorsMix() const {
  if (errorCount > 0) return warningCount > 0 ? 1 : 2;
  return warningCount > 0 ? 3 : 0;
}

int ZuErrorList::concatErrors(ZuString& out, char separator) {
  for (uint32_t i = 0; i < count; ++i) {
    const char* text = errorAt(i)->getErrorText();
    size_t length = std::strlen(text);
    if (out.length + uint64_t{length} + 2 > UINT32_MAX) {
      ramAddMemoryError();
      return 1;
    }
    if (out.ensureCapacity(static_cast<uint32_t>(out.length + length + 2)) != 0) return 1;
    if (i != 0) out.concat(reinterpret_cast<const unsigned char*>(&separator), 1);
    out.concat(reinterpret_cast<const unsigned char*>(text), static_cast<uint32_t>(length));
    out.data[out.length] = 0;
  }
  return 0;
}

void ZuErrorList::setWarningAfterPos(uint32_t position) {
  if (position >= count) return;
  for (uint32_t i = position + 1; i < count; ++i) errorAt(i)->setWarning();
}

// A pending memory error becomes a real warning of its own (the shared
// MemoryError never changes); without memory for it, it is dropped.
void ZuErrorList::changeErrorsToWarnings() {
  if (memoryErrorPending) {
    memoryErrorPending = 0;
    --errorCount;
    ZuError* warning = allocError(kMemoryWarningNumber, kOutOfMemoryW, ZU_WARNING, 0, 0);
    if (warning != nullptr && add(warning) != 0) delete warning;
    // Making it may itself have run out of memory and raised the flag
    // again: the condition is then dropped rather than kept as an error.
    if (memoryErrorPending) {
      memoryErrorPending = 0;
      --errorCount;
    }
  }
  for (uint32_t i = 0; i < count; ++i) errorAt(i)->setWarning();
}

void ZuErrorList::appendTextStartingAtPos(const char16_t* text, uint32_t position) {
  for (uint32_t i = position; i < count; ++i) errorAt(i)->appendText(text);
}

void ZuErrorList::appendTextStartingAtPos(const char* text, uint32_t position) {
  for (uint32_t i = position; i < count; ++i) errorAt(i)->appendText(text);
}

void ZuErrorList::moveLastErrorToPos(uint32_t position) {
  if (count == 0 || position >= count) return;
  ZuObject* last = items[count - 1];
  std::memmove(items + position + 1, items + position, (count - 1 - position) * sizeof(ZuObject*));
  items[position] = last;
}

ZuError* ZuErrorList::getFirstNode() { return getNodeAtPos(0); }

ZuError* ZuErrorList::getNextNode() {
  if (cursor >= count) return nullptr;
  return errorAt(cursor++);
}

ZuError* ZuErrorList::getNodeAtPos(uint32_t position) {
  if (position >= count) return nullptr;
  cursor = position + 1;
  return errorAt(position);
}

void ZuErrorList::takeMemoryErrorOf(ZuErrorList& other) {
  if (!other.memoryErrorPending) return;
  other.memoryErrorPending = 0;
  --other.errorCount;
  if (memoryErrorPending) return;
  memoryErrorPending = 1;
  ++errorCount;
}

int ZuErrorList::moveErrorsFromList(ZuErrorList& other) {
  if (&other == this) return 0;
  takeMemoryErrorOf(other);
  while (other.count != 0) {
    ZuError* error = other.errorAt(0);
    if (add(error) != 0) return 1;  // still other's: nothing is lost
    other.ZuArray::removeAtIndex(0);
    if (error->isWarning()) {
      --other.warningCount;
    } else {
      --other.errorCount;
    }
  }
  other.cursor = 0;
  return 0;
}

int ZuErrorList::copyErrorsFromList(const ZuErrorList& other) {
  if (&other == this) return 0;
  if (other.memoryErrorPending && !memoryErrorPending) {
    memoryErrorPending = 1;
    ++errorCount;
  }
  for (uint32_t i = 0; i < other.count; ++i) {
    const ZuError* from = other.errorAt(i);
    ZuError* copy = allocError(from->number, from->getErrorTextW(),
                               from->isWarning() ? ZU_WARNING : ZU_ERROR, from->stateId,
                               from->nativeError);
    if (copy == nullptr) return 1;
    copy->setState(from->state);
    if (add(copy) != 0) {
      delete copy;
      return 1;
    }
  }
  return 0;
}
