// Finding sections and entries in INI text: the one scanner of the cache's
// lookups and of the start-up snapshot, whose differences are rules
// (ZuIniScanRules). Every scan works on views into the text; nothing is
// copied.
#include <cstring>

#include "zu/config/ini_cache.h"
#include "config/ini_support.h"
#include "zu/core/str_routines.h"

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool equalAscii(const char* a, size_t aLength, const char* b, size_t bLength) {
  if (aLength != bLength) return false;
  for (size_t i = 0; i < aLength; ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

bool equalFolded(const char* a, size_t aLength, const char* b, size_t bLength) {
  return strCompareCi(zuU(a), static_cast<uint32_t>(aLength), zuU(b), static_cast<uint32_t>(bLength)) == 0;
}

bool keysEqual(const char* found, size_t foundLength, const char* key, size_t keyLength, unsigned int caseFlag,
               const ZuIniScanRules& rules) {
  if (rules.asciiNames) return equalAscii(found, foundLength, key, keyLength);
  if (caseFlag == 1) return equalFolded(found, foundLength, key, keyLength);
  return foundLength == keyLength && std::memcmp(found, key, keyLength) == 0;
}

// First byte c in [p, end) on a character boundary, or null. A null end
// means up to the NUL, which spares a caller measuring the text first.
const char* findChar(const char* p, const char* end, char c) {
  if (end == nullptr) return reinterpret_cast<const char*>(strFind(zuU(p), static_cast<unsigned char>(c), ZU_CP_ANSI));
  if (p >= end) return nullptr;
  const unsigned char pattern = static_cast<unsigned char>(c);
  return reinterpret_cast<const char*>(strFind(zuU(p), static_cast<uint32_t>(end - p), &pattern, 1, ZU_CP_ANSI));
}

int nextHeader(const char* contents, const char* from, const char* end, const char** open, const char** close) {
  const char* p = from;
  for (;;) {
    const char* left = findChar(p, end, '[');
    if (left == nullptr) return 1;
    const char* right = findChar(left + 1, end, ']');
    if (right == nullptr) return 1;
    // Only a "[" that starts a line opens a header; after ";", "#" or blanks
    // it is text. Resume just after it, not after its "]", which may belong
    // to a real header further on.
    if (left != contents && left[-1] != '\n') {
      p = left + 1;
      continue;
    }
    *open = left;
    *close = right;
    return 0;
  }
}

// True when the line after the "\n" at p starts, after blanks, with "[".
bool sectionFollows(const char* p, const char* end) {
  ++p;
  while (p < end && isBlank(*p)) ++p;
  return p < end && *p == '[';
}

}  // namespace

int zuIniNextHeader(const char* contents, const char* from, const char** open, const char** close) {
  return nextHeader(contents, from, nullptr, open, close);
}

int zuIniFindSection(const char* contents, const char* from, const char* end, const char* name,
                     size_t nameLength, const ZuIniScanRules& rules, const char** open, const char** close) {
  while (nextHeader(contents, from, end, open, close) == 0) {
    const char* text = *open + 1;
    auto length = static_cast<size_t>(*close - text);
    if (rules.asciiNames ? equalAscii(text, length, name, nameLength) : equalFolded(text, length, name, nameLength)) {
      return 0;
    }
    from = *open + 1;
  }
  return 1;
}

namespace {

int findBracketed(const char* contents, const char* from, const char* end, const char* bracketedName,
                  const char** open, const char** close) {
  size_t nameLength = std::strlen(bracketedName);
  if (nameLength >= ZU_INI_NAME_AREA) return 1;
  // Headers run from "[" to "]", so only a bracketed name can equal one.
  if (nameLength < 2 || bracketedName[0] != '[' || bracketedName[nameLength - 1] != ']') return 1;
  return zuIniFindSection(contents, from, end, bracketedName + 1, nameLength - 2, ZuIniScanRules{}, open, close);
}

}  // namespace

int zuIniFindHeader(const char* contents, const char* from, const char* bracketedName, const char** open,
                    const char** close) {
  return findBracketed(contents, from, nullptr, bracketedName, open, close);
}

bool zuIniHeaderLineHasCr(const char* open, const char* end) {
  for (const char* p = open; p < end && *p != '\n'; ++p) {
    if (*p == '\r') return true;
  }
  return false;
}

int zuIniScanEntry(const char* from, const char* end, const char* key, size_t keyLength, unsigned int caseFlag,
                   const ZuIniScanRules& rules, bool crlf, ZuIniEntryAt* found) {
  auto endsLine = [&](char c) { return rules.lineEndFromHeader ? c == '\n' : isLineEnd(c); };
  const char* p = from;
  for (;;) {
    // Line ends, blank lines and the next line's indent.
    while (p < end && (isBlank(*p) || isLineEnd(*p))) ++p;
    if (p >= end) return 1;
    if (*p == ';' || *p == '#') {
      while (p < end && !endsLine(*p)) ++p;
      continue;
    }
    if (*p == '[') return 1;  // even an indented "[" ends the section here

    const char* lineStart = p;
    const char* keyEnd = p;
    if (rules.keyToEquals) {
      while (p < end && *p != '=') {
        if (*p == '\n' && sectionFollows(p, end)) return 1;
        ++p;
      }
      keyEnd = p;
    } else {
      for (;;) {
        while (p < end && *p != '=' && !isBlank(*p) && !isLineEnd(*p)) ++p;
        keyEnd = p;
        while (p < end && isBlank(*p)) ++p;
        if (p >= end || *p == '=' || isLineEnd(*p)) break;
      }
    }
    if (p >= end) return 1;
    if (*p != '=') continue;  // no "=": not an entry
    bool match = keysEqual(lineStart, static_cast<size_t>(keyEnd - lineStart), key, keyLength, caseFlag, rules);

    while (p < end && (isBlank(*p) || *p == '=')) ++p;
    const char* value = p;
    const char* valueEnd;
    if (rules.lineEndFromHeader) {
      // With "\r\n" line ends, a "\n" alone is part of the value.
      while (p < end && !(*p == '\n' && (!crlf || (p > value && p[-1] == '\r')))) ++p;
      valueEnd = crlf && p < end ? p - 1 : p;
    } else {
      while (p < end && !isLineEnd(*p)) ++p;
      valueEnd = p;
    }
    if (match) {
      *found = ZuIniEntryAt{lineStart, value, valueEnd};
      return 0;
    }
    if (p < end) ++p;
  }
}

int ZuIniFileCache::getSection(const char* bracketedName, const char** cursor, const char** end) {
  if (contents == nullptr || bracketedName == nullptr) return 1;
  const char* open = nullptr;
  const char* close = nullptr;
  if (findBracketed(contents, contents, contentsEnd(), bracketedName, &open, &close) != 0) return 1;
  *cursor = open;
  const unsigned char* next = strFind(zuU(close + 1), '[', ZU_CP_ANSI);
  *end = next != nullptr ? reinterpret_cast<const char*>(next) : contentsEnd();
  return 0;
}

int ZuIniFileCache::getEntry(const char* key, const char** cursor, const char** valueStart,
                             const char** valueEnd, unsigned int caseFlag) {
  if (contents == nullptr || key == nullptr || *cursor == nullptr) return 1;
  size_t keyLength = std::strlen(key);
  if (keyLength >= ZU_INI_NAME_AREA) return 1;

  const char* end = contentsEnd();
  // Past the rest of the cursor's line: the header or the entry found last.
  const char* p = *cursor;
  while (p < end && !isLineEnd(*p)) ++p;
  ZuIniEntryAt found;
  if (zuIniScanEntry(p, end, key, keyLength, caseFlag, ZuIniScanRules{}, false, &found) != 0) return 1;
  *cursor = found.line;
  *valueStart = found.value;
  *valueEnd = found.valueEnd;
  return 0;
}
