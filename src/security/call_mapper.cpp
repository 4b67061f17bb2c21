// Opening and binding libraries, and the cache that shares one CallMapper
// per library name and symbol list.
#include "zu/security/call_mapper.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "security/call_mapper_cache.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/critical_section.h"
#include "zu/mds/ram.h"

ZuArray CallMapperCache;

namespace {

// The cache owns its mappers (and destroys them at exit).
void ownElements() ZU_REQUIRES(CallMapperLock) { CallMapperCache.flags |= ZuArray::OWNS_ELEMENTS; }

}  // namespace

CallMapper::~CallMapper() { free(slots_); }

int CallMapper::setDLLName(const char* name) {
  if (handle_ != nullptr || name == nullptr) return 1;
  size_t length = strnlen(name, sizeof name_);
  if (length >= sizeof name_) return 1;
  memcpy(name_, name, length + 1);
  return 0;
}

int CallMapper::setDLLEntryPoint(const char* name, uint32_t slot) {
  // A null handle would make dlsym search the whole process.
  if (handle_ == nullptr || slots_ == nullptr || list_ == nullptr || slot >= list_->count) return 1;
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr) {
    addError(ZU_ERR_ENTRY_POINT_MISSING) << name << name_;
    return 1;
  }
  // POSIX guarantees that a dlsym result converts to a function pointer.
  slots_[slot] = reinterpret_cast<ZuEntryPoint>(address);
  return 0;
}

int CallMapper::initialize() {
  if (list_ == nullptr) return 1;
  if (handle_ == nullptr) {
    handle_ = dlopen(name_, RTLD_NOW);
    if (handle_ == nullptr) {
      addError(ZU_ERR_LIBRARY_NOT_OPENED) << name_;
      return 1;
    }
  }
  free(slots_);
  slots_ = static_cast<ZuEntryPoint*>(calloc(list_->count > 0 ? list_->count : 1, sizeof *slots_));
  if (slots_ == nullptr) {
    ramAddMemoryError();
    return 1;
  }
  for (uint32_t i = 0; i < list_->count; ++i) {
    const ZuSymbolEntry& entry = list_->entries[i];
    if (entry.name == nullptr || entry.slot >= list_->count) continue;
    if (setDLLEntryPoint(entry.name, entry.slot) != 0) return 1;
  }
  initialized_ = 1;
  return 0;
}

UtlLibCallMapper::~UtlLibCallMapper() { free(libraryName_); }

int UtlLibCallMapper::setLibraryName(const char* name) {
  if (name == nullptr) return 1;
  size_t length = strlen(name);
  char* copy = static_cast<char*>(malloc(length + 1));
  if (copy == nullptr) {
    ramAddMemoryError();
    return 1;
  }
  memcpy(copy, name, length + 1);
  free(libraryName_);
  libraryName_ = copy;
  return 0;
}

int UtlLibCallMapper::bindList(const char* name, const ZuSymbolList* list) {
  list_ = list;
  if (setLibraryName(name) != 0) {
    mapper_ = nullptr;
    return 1;
  }
  return initialize();
}

int UtlLibCallMapper::initialize() {
  ZuCriticalSectionHold hold(CallMapperLock);
  mapper_ = nullptr;  // a failed binding has none, whatever it had before
  if (libraryName_ == nullptr || list_ == nullptr) return 1;
  ownElements();

  CallMapper* sameLibrary = nullptr;
  for (uint32_t i = 0; i < CallMapperCache.getCount(); ++i) {
    auto* cached = static_cast<CallMapper*>(CallMapperCache.at(i));
    if (strcmp(cached->getDLLName(), libraryName_) != 0) continue;
    if (cached->getSymbolList() == list_) {
      mapper_ = cached;
      return 0;
    }
    if (cached->getHandle() != nullptr) sameLibrary = cached;
  }

  auto* fresh = new CallMapper(list_);
  if (fresh == nullptr) return 1;  // operator new recorded the memory error
  if (fresh->setDLLName(libraryName_) != 0) {
    delete fresh;
    return 1;
  }
  if (sameLibrary != nullptr) fresh->setHandle(sameLibrary->getHandle());
  int failed = fresh->initialize();
  // A borrowed handle stays the lender's; the library stays open anyway.
  if (sameLibrary != nullptr) fresh->setHandle(nullptr);
  if (failed != 0) {
    delete fresh;
    return 1;
  }
  mapper_ = fresh;
  if (initEx() != 0 || CallMapperCache.add(fresh) != 0) {
    mapper_ = nullptr;
    delete fresh;
    return 1;
  }
  return 0;
}
