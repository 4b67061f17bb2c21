// Run-time binding of shared libraries the library never links: a library
// is opened by name, a fixed list of its entry points is looked up into a
// table of slots, and callers go through the table.
#ifndef ZU_SECURITY_CALL_MAPPER_H
#define ZU_SECURITY_CALL_MAPPER_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"
#include "zu/base/types.h"

// Every slot holds a function address; callers cast it to the entry's type.
using ZuEntryPoint = void (*)();

// One entry of a symbol list. A null name reserves a slot that is never
// looked up (an entry point the bound library no longer has and whose
// operation is a no-op).
struct ZuSymbolEntry {
  const char* name;
  uint32_t slot;
};

// A static table of entries; its address identifies the list.
struct ZuSymbolList {
  const ZuSymbolEntry* entries;
  uint32_t count;
};

// One opened library bound to one symbol list. Made and bound under
// CallMapperLock; read-only and shared by all threads afterwards. Never
// closes its library: a library once opened stays loaded.
class ZU_EXPORT CallMapper : public ZuObject {
 public:
  explicit CallMapper(const ZuSymbolList* list) : list_(list) {}
  ~CallMapper() override;
  CallMapper(const CallMapper&) = delete;
  CallMapper& operator=(const CallMapper&) = delete;

  // Fails (1) once a library is open, or for a name over 1,024 characters.
  int setDLLName(const char* name);
  // Opens the library (unless a handle is already set) and looks every entry
  // of the list up; stops at the first missing entry (error 2734). 0/1.
  int initialize();
  // Looks one entry point up into slot; 0/1 (error 2734 on failure).
  // REQUIRES: an open library and a slot table (initialize allocates it).
  int setDLLEntryPoint(const char* name, uint32_t slot);

  // Uses a handle another mapper opened, so a library bound to two lists is
  // opened once; the borrower never owns it.
  void setHandle(void* handle) { handle_ = handle; }
  void* getHandle() const { return handle_; }
  const char* getDLLName() const { return name_; }
  const ZuSymbolList* getSymbolList() const { return list_; }
  bool isInitialized() const { return initialized_ != 0; }
  // Null for a slot that was not bound.
  ZuEntryPoint entry(uint32_t slot) const {
    return slots_ != nullptr && list_ != nullptr && slot < list_->count ? slots_[slot] : nullptr;
  }

 private:
  ZuEntryPoint* slots_ = nullptr;  // one per list entry
  void* handle_ = nullptr;
  char name_[ZU_PATH_AREA + 1] = {};
  uint8_t initialized_ = 0;
  const ZuSymbolList* list_;
};

// A binding: finds or makes the shared CallMapper of its library name and
// symbol list. One thread at a time; the mapper it holds is shared.
class ZU_EXPORT UtlLibCallMapper : public ZuObject {
 public:
  UtlLibCallMapper() = default;
  ~UtlLibCallMapper() override;
  UtlLibCallMapper(const UtlLibCallMapper&) = delete;
  UtlLibCallMapper& operator=(const UtlLibCallMapper&) = delete;

  // Finds or makes the mapper of this name and list under CallMapperLock
  // (held across opening and initEx); initEx runs only for a new mapper.
  // 0/1; on failure the binding has no mapper.
  int initialize();
  // Runs once, under CallMapperLock, after a new mapper bound. 0/1.
  virtual int initEx() { return 0; }

  bool isBound() const { return mapper_ != nullptr; }
  CallMapper* getCallMapper() const { return mapper_; }
  const char* getLibraryName() const { return libraryName_; }

 protected:
  // Replaces the stored name with a heap copy; 0/1.
  int setLibraryName(const char* name);
  void setSymbolList(const ZuSymbolList* list) { list_ = list; }
  // Takes a copy of name (null fails, leaving no mapper) and list, then
  // initialize(). 0/1.
  int bindList(const char* name, const ZuSymbolList* list);
  // REQUIRES: isBound().
  template <typename Fn>
  Fn fn(uint32_t slot) const {
    return reinterpret_cast<Fn>(mapper_->entry(slot));
  }

 private:
  CallMapper* mapper_ = nullptr;  // shared, owned by the cache
  char* libraryName_ = nullptr;
  const ZuSymbolList* list_ = nullptr;
};

#endif
