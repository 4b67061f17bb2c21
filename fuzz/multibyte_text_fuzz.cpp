// The text routines in a double-byte locale, where trail bytes may be "\\",
// "_" or ASCII letters: comparisons are consistent (a text equals itself,
// swapping the texts swaps the sign, the counted and the NUL-terminated forms
// agree, texts equal but for case hash alike), a found pattern starts on a
// character boundary, stepping, trimming and token scanning never leave the
// text or cut a character, any text matches itself as a LIKE pattern once its
// single-byte wildcards are escaped, and valid text survives the trip through
// UTF-16.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zu/core/char_stepping.h"
#include "zu/core/str_compare.h"
#include "zu/core/str_like.h"
#include "zu/core/str_search.h"
#include "zu/core/str_trim.h"
#include "zu/core/sub_string.h"
#include "zu/core/token_scanner.h"
#include "zu/core/zu_string.h"
#include "fuzz_support.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.c_str()); }

// Character starts of text, stepped the library's way, and its end.
std::string boundaries(const std::string& text) {
  std::string starts(text.size() + 1, '0');
  const unsigned char* begin = bytesOf(text);
  for (const unsigned char* p = begin; *p != 0; p = zuCharNext(p, ZU_CP_ANSI)) {
    zufuzz::check(p > begin - 1 && p < begin + text.size());
    starts[static_cast<size_t>(p - begin)] = '1';
  }
  starts[text.size()] = '1';  // the end is a boundary too
  return starts;
}

const bool kLocale = zufuzz::useGbkLocale(ZU_FUZZ_LOCALE_DIR);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  zufuzz::check(kLocale);  // without the locale this target would test nothing
  if (size > 1024) return 0;
  std::string all(reinterpret_cast<const char*>(input), size);
  size_t split = all.find('\0');
  std::string a = all.substr(0, split);
  std::string b = split == std::string::npos ? std::string() : all.substr(split + 1);
  b = b.substr(0, b.find('\0'));
  auto la = static_cast<uint32_t>(a.size());
  auto lb = static_cast<uint32_t>(b.size());

  zufuzz::check(strCompareCi(bytesOf(a), bytesOf(a)) == 0);
  int ab = sign(strCompareCi(bytesOf(a), bytesOf(b)));
  zufuzz::check(ab == -sign(strCompareCi(bytesOf(b), bytesOf(a))));
  zufuzz::check(ab == sign(strCompareCi(bytesOf(a), la, bytesOf(b), lb)));
  // Keys a case-insensitive dictionary finds equal must hash alike.
  ZuSubString viewA(bytesOf(a), la);
  ZuSubString viewB(bytesOf(b), lb);
  if (viewA.compare(&viewB) == 0) zufuzz::check(viewA.hash() == viewB.hash());

  std::string starts = boundaries(a);
  if (!b.empty()) {
    const unsigned char* found = strFind(bytesOf(a), la, bytesOf(b), lb, ZU_CP_ANSI);
    if (found != nullptr) {
      auto at = static_cast<size_t>(found - bytesOf(a));
      zufuzz::check(at + lb <= la && starts[at] == '1' && a.compare(at, lb, b) == 0);
    }
  }

  // Escape the single-byte wildcards and escapes, never a trail byte. Only
  // in text the locale reads whole: after a stray lead byte the escape
  // itself would pair with it into a character.
  bool valid = std::mbstowcs(nullptr, a.c_str(), 0) != static_cast<size_t>(-1);
  if (valid) {
    std::string escaped;
    for (size_t at = 0; at < a.size();) {
      size_t next = at + 1;
      while (next < a.size() && starts[next] != '1') ++next;
      if (next - at == 1 && (a[at] == '%' || a[at] == '_' || a[at] == '\\')) escaped += '\\';
      escaped.append(a, at, next - at);
      at = next;
    }
    zufuzz::check(strLike(bytesOf(a), bytesOf(escaped), '%', '_', '\\', 1, 1, ZU_CP_ANSI) == 1);
    zufuzz::check(strLike(bytesOf(a), bytesOf(escaped), '%', '_', '\\', 0, 1, ZU_CP_ANSI) == 1);
  }

  // Trimming cuts on a character boundary and keeps no trailing blank.
  uint32_t kept = strRightTrimBlanks(bytesOf(a), la, ZU_CP_ANSI);
  zufuzz::check(kept <= la && starts[kept] == '1');
  zufuzz::check(kept == 0 || a[kept - 1] != ' ' || starts[kept - 1] != '1');

  // Tokens: every mode walks the text to its end without leaving it.
  for (uint32_t mode = 0; mode < 7; ++mode) {
    const unsigned char* cursor = bytesOf(a);
    for (int guard = 0; guard <= static_cast<int>(la); ++guard) {
      unsigned char token[16];
      if (buttoken(token, &cursor, mode | ZU_TOKEN_DROP_OVERFLOW, sizeof token, ZU_CP_ANSI) != 0) break;
      zufuzz::check(cursor >= bytesOf(a) && cursor <= bytesOf(a) + la);
      if (token[0] == 0) break;
    }
  }

  // Text the locale reads whole converts, and comes back byte for byte.
  ZuStringW wide;
  int converted = wide.initialize(a.data(), la, ZU_CP_ANSI);
  if (valid) zufuzz::check(converted == 0 && std::string(wide.asCStr(ZU_CP_ANSI)) == a);
  return 0;
}
