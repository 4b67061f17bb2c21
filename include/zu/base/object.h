// The root of the library's class tree: a virtual destructor and a virtual
// three-way comparison. Objects live on the process heap.
#ifndef ZU_BASE_OBJECT_H
#define ZU_BASE_OBJECT_H

#include "zu/base/export.h"

#include <cstddef>
#include <cstdlib>

#include "zu/base/types.h"

// Owns nothing. Safe for use by one thread at a time.
class ZU_EXPORT ZuObject {
 public:
  ZuObject() = default;
  virtual ~ZuObject() = default;

  // Negative when this orders before other, 0 when equal, positive after.
  // Callers read only the low 16 bits, as a signed value.
  virtual int compare(const ZuObject* /*other*/) const { return 0; }

  // Library objects come from malloc and go back with free; a failed
  // allocation records the out-of-memory error and yields null (no throw).
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block) noexcept;
  static void* operator new[](size_t size) = delete;
  static void operator delete[](void* block) = delete;
  static void* operator new(size_t, void* place) noexcept { return place; }
};

// A singly linked node; the link is not used by every owner.
class ZU_EXPORT ZuNode : public ZuObject {
 public:
  ZuNode* next = nullptr;
};

#endif
