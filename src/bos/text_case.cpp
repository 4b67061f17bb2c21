// Case change of byte text in place by the C library's classification.
#include <cctype>

#include "zu/bos/bos.h"

namespace {

template <int (*Change)(int)>
void changeCase(char* buffer, uint32_t length) {
  if (buffer == nullptr) return;
  for (uint32_t i = 0; i < length && buffer[i] != 0; ++i) {
    buffer[i] = static_cast<char>(Change(static_cast<unsigned char>(buffer[i])));
  }
}

}  // namespace

void UpperText(char* buffer, uint32_t length) { changeCase<toupper>(buffer, length); }

void LowerText(char* buffer, uint32_t length) { changeCase<tolower>(buffer, length); }
