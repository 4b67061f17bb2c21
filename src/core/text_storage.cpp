/*
 * Frees and resizes text blocks, wiping them with explicit_bzero first when asked. zuResizeText
 * with wipe moves the text to a fresh block and releases the old one through zuReleaseText, so the
 * test hook sees that block as well.
 */
#include "core/text_storage.h"

#include <cstdlib>
#include <cstring>

void (*zuTextReleaseHook)(const void* block, size_t bytes) = nullptr;

void zuReleaseText(void* block, size_t bytes, bool wipe) {
  if (block == nullptr) return;
  if (wipe && bytes != 0) explicit_bzero(block, bytes);
  if (zuTextReleaseHook != nullptr) zuTextReleaseHook(block, bytes);
  std::free(block);
}

void* zuResizeText(void* block, size_t oldBytes, size_t newBytes, bool wipe) {
  // A zero size is raised to 1 so realloc is never asked for zero bytes.
  if (newBytes == 0) newBytes = 1;
  if (!wipe || block == nullptr) return std::realloc(block, newBytes);
  void* fresh = std::malloc(newBytes);
  if (fresh == nullptr) return nullptr;
  // Only the smaller of the two sizes is copied, so shrinking truncates.
  std::memcpy(fresh, block, oldBytes < newBytes ? oldBytes : newBytes);
  zuReleaseText(block, oldBytes, true);
  return fresh;
}
