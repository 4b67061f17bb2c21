// The object root's allocation: base declares ZuObject, but recording a
// failed allocation takes mds (ramAddMemoryError), so it is defined here.
#include "zu/base/object.h"

#include "zu/mds/ram.h"

// A size of 0 still yields a distinct block, as every allocator of the
// library does; failure is recorded on the calling thread's error list.
void* ZuObject::operator new(size_t size) noexcept {
  void* block = std::malloc(size != 0 ? size : 1);
  if (block == nullptr) ramAddMemoryError();
  return block;
}

// Out of line beside operator new, so the compiler sees one matched pair.
void ZuObject::operator delete(void* block) noexcept { std::free(block); }
