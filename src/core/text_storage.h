// Release and resizing of string storage, with wiping for strings that
// hold secrets: the block is cleared by a call the compiler cannot drop
// before it goes back to the heap.
#ifndef ZU_CORE_TEXT_STORAGE_H
#define ZU_CORE_TEXT_STORAGE_H

#include <cstddef>

// Frees block (bytes long); wipes it first when wipe is set.
void zuReleaseText(void* block, size_t bytes, bool wipe);
// Like realloc; with wipe the old block is copied, wiped and freed instead
// of being handed back unwiped. Null on failure (the old block stays).
void* zuResizeText(void* block, size_t oldBytes, size_t newBytes, bool wipe);

// Test hook: sees each block just before it is freed (after any wipe).
extern void (*zuTextReleaseHook)(const void* block, size_t bytes);

#endif
