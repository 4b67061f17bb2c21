// Character stepping, classification, case folding, comparison, searching
// and trimming of byte text. Stateless: any thread may call these.
#include "core/str_routines.h"

#include <unicode/uchar.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include <langinfo.h>

namespace {

size_t localeMax() { return MB_CUR_MAX; }

size_t minSize(size_t a, size_t b) { return a < b ? a : b; }

// Size of the locale character at text, reading at most available bytes.
// Anything that is not a complete, valid character of two or more bytes
// counts as one byte.
uint32_t localeCharSize(const unsigned char* text, size_t available) {
  if (available == 0) return 0;
  // Every locale the system offers is ASCII-compatible: an ASCII byte is a
  // character of its own, so the hot scans skip the locale call for it.
  if (*text < 0x80) return 1;
  mbstate_t state{};
  size_t r = mbrlen(reinterpret_cast<const char*>(text), minSize(available, localeMax()), &state);
  if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2) || r < 2) return 1;
  return static_cast<uint32_t>(r);
}

// UTF-8 sizes by the first byte alone; stray continuation bytes are one.
uint32_t utf8SizeByFirstByte(unsigned char first) {
  if (first < 0xC0) return 1;
  if (first < 0xE0) return 2;
  if (first < 0xF0) return 3;
  return 4;
}

// Bytes that a NUL-terminated walker may look at from text on.
size_t visibleBytes(const unsigned char* text, zuCPType cp) {
  size_t limit = cp == ZU_CP_UTF8 ? 4 : localeMax();
  return strnlen(reinterpret_cast<const char*>(text), limit);
}

unsigned char foldByte(unsigned char byte) {
  if (byte < 0x80) return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 32) : byte;
  unsigned char one[2] = {byte, 0};
  strUpper(one, 1);
  return one[0];
}

// How the thread's locale forms characters, decided per call (a locale can
// change between calls): in a single-byte locale every byte is a character,
// and in UTF-8 no byte of a multibyte character is ASCII or a lead byte
// inside another character. Byte searches can then use memchr/memmem.
enum class Stepping { kSingleByte, kUtf8, kMultibyte };

Stepping localeStepping() {
  if (MB_CUR_MAX == 1) return Stepping::kSingleByte;
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0)) {
    return Stepping::kUtf8;
  }
  return Stepping::kMultibyte;
}

// True when a match of a byte search starting with first is always on a
// character boundary for code page cp, so stepping can be skipped.
bool boundarySafe(unsigned char first, zuCPType cp) {
  if (cp == ZU_CP_UTF8) return false;
  switch (localeStepping()) {
    case Stepping::kSingleByte:
      return true;
    case Stepping::kUtf8:
      return first < 0x80 || first >= 0xC0;
    case Stepping::kMultibyte:
      return false;
  }
  return false;
}

int sign(int difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

}  // namespace

int zuIsLeadByte(const unsigned char* text) {
  if (text == nullptr || *text == 0) return 0;
  return localeCharSize(text, visibleBytes(text, ZU_CP_ANSI)) > 1 ? 1 : 0;
}

int zuCharSize(const unsigned char* text, zuCPType cp) {
  if (cp == ZU_CP_UTF8) return static_cast<int>(utf8SizeByFirstByte(*text));
  if (*text == 0) return 1;
  return static_cast<int>(localeCharSize(text, visibleBytes(text, cp)));
}

uint32_t zuCharSize(const unsigned char* text, uint32_t available, zuCPType cp) {
  if (available == 0) return 0;
  if (cp == ZU_CP_UTF8) {
    uint32_t size = utf8SizeByFirstByte(*text);
    return size < available ? size : available;
  }
  return localeCharSize(text, available);
}

const unsigned char* zuCharNext(const unsigned char* text, zuCPType cp) {
  if (*text == 0) return text + 1;
  // A sequence cut short by the NUL ends at the NUL.
  size_t visible = visibleBytes(text, cp);
  return text + zuCharSize(text, static_cast<uint32_t>(visible), cp);
}

uint32_t zuWhiteSpaceSize(const unsigned char* text, uint32_t available) {
  if (text == nullptr || available == 0) return 0;
  mbstate_t state{};
  wchar_t wide = 0;
  size_t r = mbrtowc(&wide, reinterpret_cast<const char*>(text), minSize(available, localeMax()),
                     &state);
  if (r == 0 || r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) return 0;
  return iswspace(static_cast<wint_t>(wide)) ? static_cast<uint32_t>(r) : 0;
}

int zuIsWhiteSpace(const unsigned char* text) {
  if (text == nullptr) return 0;
  return zuWhiteSpaceSize(text, static_cast<uint32_t>(visibleBytes(text, ZU_CP_ANSI))) != 0;
}

int zuIsWhiteSpace(const unsigned char* base, uint32_t offset) {
  return zuIsWhiteSpace(base + offset);
}

uint32_t javaToUpper(uint32_t codePoint) {
  if ((codePoint >= 0x61 && codePoint <= 0x7A) || (codePoint >= 0xE0 && codePoint <= 0xFE)) {
    return codePoint - 32;
  }
  if (codePoint <= 0xFE) return codePoint;
  return static_cast<uint32_t>(u_toupper(static_cast<UChar32>(codePoint)));
}

uint32_t javaToLower(uint32_t codePoint) {
  if ((codePoint >= 0x41 && codePoint <= 0x5A) || (codePoint >= 0xC0 && codePoint <= 0xDE)) {
    return codePoint + 32;
  }
  if (codePoint <= 0xFE) return codePoint;
  return static_cast<uint32_t>(u_tolower(static_cast<UChar32>(codePoint)));
}

void strUpper(unsigned char* text, uint32_t length) {
  if (text == nullptr || length == 0) return;
  uint32_t pos = 0;
  while (pos < length && text[pos] != 0) {
    mbstate_t state{};
    wchar_t wide = 0;
    size_t available = minSize(length - pos, localeMax());
    size_t r = mbrtowc(&wide, reinterpret_cast<const char*>(text + pos), available, &state);
    // Incomplete within length: the character would pass the end.
    if (r == static_cast<size_t>(-2) || r == 0) return;
    if (r == static_cast<size_t>(-1)) {
      ++pos;
      continue;
    }
    uint32_t upper = javaToUpper(static_cast<uint32_t>(wide));
    if (upper != static_cast<uint32_t>(wide)) {
      char encoded[MB_LEN_MAX];
      mbstate_t outState{};
      size_t n = wcrtomb(encoded, static_cast<wchar_t>(upper), &outState);
      if (n == r) memcpy(text + pos, encoded, n);
    }
    pos += static_cast<uint32_t>(r);
  }
}

void strUpper(unsigned char* text) {
  if (text == nullptr) return;
  strUpper(text, static_cast<uint32_t>(strlen(reinterpret_cast<const char*>(text))));
}

int strCompareCi(const unsigned char* a, const unsigned char* b) {
  for (;;) {
    uint32_t size = *a != 0 ? localeCharSize(a, visibleBytes(a, ZU_CP_ANSI)) : 1;
    if (size > 1) {
      // Multibyte characters compare exactly; b's NUL differs from a's
      // non-zero bytes, so the loop never reads past b.
      for (uint32_t k = 0; k < size; ++k) {
        if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
      }
      a += size;
      b += size;
      continue;
    }
    unsigned char ca = *a;
    unsigned char cb = *b;
    if (ca != cb) {
      ca = foldByte(ca);
      cb = foldByte(cb);
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (ca == 0) return 0;
    ++a;
    ++b;
  }
}

int strCompareCi(const unsigned char* a, uint32_t lengthA, const unsigned char* b,
                 uint32_t lengthB) {
  uint32_t common = lengthA < lengthB ? lengthA : lengthB;
  uint32_t pos = 0;
  while (pos < common) {
    uint32_t size = localeCharSize(a + pos, lengthA - pos);
    if (size > 1) {
      for (uint32_t k = 0; k < size && pos < common; ++k, ++pos) {
        if (a[pos] != b[pos]) return a[pos] < b[pos] ? -1 : 1;
      }
      continue;
    }
    unsigned char ca = a[pos];
    unsigned char cb = b[pos];
    if (ca != cb) {
      ca = foldByte(ca);
      cb = foldByte(cb);
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    ++pos;
  }
  return sign(static_cast<int>(lengthA > lengthB) - static_cast<int>(lengthA < lengthB));
}

int strEqualCi(const unsigned char* a, const unsigned char* b) {
  return strCompareCi(a, b) == 0 ? 1 : 0;
}

const unsigned char* strFind(const unsigned char* text, unsigned char byte, zuCPType cp) {
  if (text == nullptr) return nullptr;
  if (byte == 0 || boundarySafe(byte, cp)) {
    return reinterpret_cast<const unsigned char*>(strchr(reinterpret_cast<const char*>(text), byte));
  }
  const unsigned char* p = text;
  while (*p != 0) {
    if (*p == byte) return p;
    p = zuCharNext(p, cp);
  }
  return byte == 0 ? p : nullptr;
}

const unsigned char* strFind(const unsigned char* text, const unsigned char* pattern, zuCPType cp) {
  if (text == nullptr || pattern == nullptr) return nullptr;
  return strFind(text, static_cast<uint32_t>(strlen(reinterpret_cast<const char*>(text))), pattern,
                 static_cast<uint32_t>(strlen(reinterpret_cast<const char*>(pattern))), cp);
}

const unsigned char* strFind(const unsigned char* text, uint32_t length,
                             const unsigned char* pattern, uint32_t patternLength, zuCPType cp) {
  if (text == nullptr || pattern == nullptr || patternLength == 0 || patternLength > length) {
    return nullptr;
  }
  if (boundarySafe(pattern[0], cp)) {
    return static_cast<const unsigned char*>(memmem(text, length, pattern, patternLength));
  }
  uint32_t pos = 0;
  while (length - pos >= patternLength) {
    if (text[pos] == pattern[0] && memcmp(text + pos, pattern, patternLength) == 0) {
      return text + pos;
    }
    pos += zuCharSize(text + pos, length - pos, cp);
  }
  return nullptr;
}

uint32_t strRightTrim(const unsigned char* text, uint32_t length, zuCPType cp) {
  if (text == nullptr) return 0;
  uint32_t end = 0;
  uint32_t pos = 0;
  while (pos < length) {
    uint32_t size = zuCharSize(text + pos, length - pos, cp);
    if (zuWhiteSpaceSize(text + pos, size) == 0) end = pos + size;
    pos += size;
  }
  return end;
}

void strRightTrim(unsigned char* text, zuCPType cp) {
  if (text == nullptr) return;
  uint32_t length = static_cast<uint32_t>(strlen(reinterpret_cast<const char*>(text)));
  text[strRightTrim(text, length, cp)] = 0;
}
