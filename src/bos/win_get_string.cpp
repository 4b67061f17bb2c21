// Catalog texts of the host module in a caller's 1,024-unit area.
#include <cstring>

#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"

namespace {

constexpr int kArea = 1024;

}  // namespace

int winGetString(char16_t* out, int id) {
  int length = LoadStringW(BZUHINST, id, out, kArea);
  if (length <= 0) {
    out[0] = 0;
    return 0;
  }
  return length;
}

int winGetString(char* out, int id) {
  char text[kArea];
  int length = LoadString(BZUHINST, id, text, kArea);
  if (length <= 0) {
    out[0] = 0;
    return 0;
  }
  std::memcpy(out, text, static_cast<size_t>(length) + 1);
  return length;
}
