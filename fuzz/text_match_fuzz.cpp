// LIKE matching, token scanning and hexadecimal decoding on arbitrary
// bytes. A text must match itself as a pattern once its wildcards and
// escape characters are escaped, in both the byte and the UTF-16 form.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zu/core/hexify.h"
#include "zu/core/str_like.h"
#include "zu/core/token_scanner.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 2048) return 0;
  std::string all(reinterpret_cast<const char*>(input), size);
  // The text runs up to the first NUL, and the pattern runs from there to the next NUL; with no
  // NUL at all the pattern is "%".
  size_t split = all.find('\0');
  std::string text = all.substr(0, split);
  std::string pattern = split == std::string::npos ? std::string("%") : all.substr(split + 1);
  pattern = pattern.substr(0, pattern.find('\0'));
  const auto* t = reinterpret_cast<const unsigned char*>(text.c_str());
  const auto* p = reinterpret_cast<const unsigned char*>(pattern.c_str());

  strLike(t, p, '%', '_', '\\', 0, 0, ZU_CP_ANSI);
  // Each char is widened alone, so where char is signed a byte from 0x80 up becomes a unit from
  // 0xFF80 up.
  std::u16string wideText(text.begin(), text.end());
  std::u16string widePattern(pattern.begin(), pattern.end());
  strLike(wideText.data(), static_cast<uint32_t>(wideText.size()), widePattern.data(),
          static_cast<uint32_t>(widePattern.size()), u'%', u'_', u'\\', 0, 0);

  // Puts a backslash before each wildcard and escape character, so "a_%" becomes "a\_\%", a
  // pattern that matches only the text itself.
  std::string escaped;
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') escaped += '\\';
    escaped += c;
  }
  // Unlike the two calls above, this one must report a match.
  zufuzz::check(strLike(t, reinterpret_cast<const unsigned char*>(escaped.c_str()), '%', '_', '\\', 1, 1, ZU_CP_ANSI) == 1);
  std::u16string wideEscaped(escaped.begin(), escaped.end());
  zufuzz::check(strLike(wideText.data(), static_cast<uint32_t>(wideText.size()), wideEscaped.data(),
                static_cast<uint32_t>(wideEscaped.size()), u'%', u'_', u'\\', 1, 1) == 1);

  // Every mode and overflow policy over the text, token by token.
  uint32_t mode = size != 0 ? input[0] % 7 : 0;
  // Policy 3 sets no overflow flag, so it behaves like policy 0.
  uint32_t policy = size > 1 ? (input[1] & 3) : 0;
  uint32_t flags = mode | (policy == 1 ? uint32_t{ZU_TOKEN_DROP_OVERFLOW} : policy == 2 ? uint32_t{ZU_TOKEN_HEAP_OVERFLOW} : 0u);
  const unsigned char* cursor = t;
  // The guard ends the scan after 512 tokens even if the cursor never reaches an empty token.
  for (int guard = 0; guard < 512; ++guard) {
    unsigned char token[32];
    if (buttoken(token, &cursor, flags, sizeof token, ZU_CP_ANSI) != 0) break;
    // Under the heap policy, a token whose second byte is 0 after a non-zero first byte carries a
    // pointer at offset 2, which is freed here.
    if ((flags & ZU_TOKEN_HEAP_OVERFLOW) && token[0] != 0 && token[1] == 0) {
      void* moved = nullptr;
      std::memcpy(&moved, token + 2, sizeof moved);
      std::free(moved);
    }
    if (token[0] == 0) break;
  }

  unsigned char decoded[1024];
  // The length is rounded down to even, so 7 becomes 6; a 2048-byte text gives 0. At most 2046
  // bytes decode to 1023, which fits in decoded.
  dehexify(decoded, t, static_cast<uint32_t>(text.size() < 2048 ? text.size() & ~1u : 0));
  return 0;
}
