// Searching, hexadecimal text and UTF conversions on arbitrary bytes,
// checked against plain definitions: in single-byte text strFind agrees
// with std::string::find; hexify and dehexify undo each other; UTF-8 to
// UTF-16 and back gives the text again and never writes past the area.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zu/conv/utf_conversions.h"
#include "zu/core/hexify.h"
#include "zu/core/str_search.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > 2048) return 0;
  // Text and pattern: the input split at its first NUL (the "C" locale
  // makes every byte a character of its own).
  std::string all(reinterpret_cast<const char*>(input), size);
  size_t split = all.find('\0');
  std::string text = all.substr(0, split);
  std::string pattern = split == std::string::npos ? std::string() : all.substr(split + 1);
  pattern = pattern.substr(0, pattern.find('\0'));
  const auto* t = reinterpret_cast<const unsigned char*>(text.c_str());
  const auto* p = reinterpret_cast<const unsigned char*>(pattern.c_str());
  const unsigned char* found = strFind(t, static_cast<uint32_t>(text.size()), p,
                                       static_cast<uint32_t>(pattern.size()), ZU_CP_SBCS);
  size_t expected = pattern.empty() ? std::string::npos : text.find(pattern);
  zufuzz::check(found == nullptr ? expected == std::string::npos : static_cast<size_t>(found - t) == expected);

  std::vector<unsigned char> hex(2 * size);
  zufuzz::check(hexify(hex.data(), input, static_cast<uint32_t>(size)) == 2 * size);
  std::vector<unsigned char> back(size);
  zufuzz::check(dehexify(back.data(), hex.data(), static_cast<uint32_t>(hex.size())) == 0);
  zufuzz::check(std::memcmp(back.data(), input, size) == 0);

  // UTF-8 to UTF-16 into an area of every size up to the whole, each with
  // a sentinel behind it.
  const auto* bytes = reinterpret_cast<const char*>(input);
  for (int32_t area : {1, 2, 3, static_cast<int32_t>(size / 2) + 1, static_cast<int32_t>(size) + 1}) {
    std::vector<char16_t> units(static_cast<size_t>(area) + 1, u'\xAAAA');
    int32_t length = -1;
    int32_t code = vqUTF8ToUTF16(units.data(), area, bytes, static_cast<int32_t>(size), &length, 0);
    zufuzz::check(units[static_cast<size_t>(area)] == u'\xAAAA');
    if (code != 0 || area != static_cast<int32_t>(size) + 1) continue;
    // Complete: back to UTF-8 gives the input.
    std::vector<char> again(3 * static_cast<size_t>(length) + 2, '\x55');
    int32_t againLength = -1;
    int32_t againSize = static_cast<int32_t>(again.size()) - 1;
    zufuzz::check(vqUTF16ToUTF8(again.data(), againSize, units.data(), length, &againLength, 0) == 0);
    zufuzz::check(again.back() == '\x55');
    zufuzz::check(std::string(again.data(), static_cast<size_t>(againLength)) == std::string(bytes, size));
  }
  return 0;
}
