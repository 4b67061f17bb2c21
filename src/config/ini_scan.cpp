// Finding sections and entries in INI text: the one scanner of the cache's
// lookups and of the start-up snapshot, whose differences are rules
// (ZuIniScanRules). Every scan works on views into the text; nothing is
// copied.
#include <cstring>

#include "zu/config/ini_cache.h"
#include "config/ini_index.h"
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
// bytes: every byte counts, as in the locales where ASCII bytes are always
// characters of their own (REQUIRES: end set).
const char* findChar(const char* p, const char* end, char c, bool bytes = false) {
  if (bytes) return p < end ? static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p))) : nullptr;
  if (end == nullptr) return reinterpret_cast<const char*>(strFind(zuU(p), static_cast<unsigned char>(c), ZU_CP_ANSI));
  if (p >= end) return nullptr;
  const unsigned char pattern = static_cast<unsigned char>(c);
  return reinterpret_cast<const char*>(strFind(zuU(p), static_cast<uint32_t>(end - p), &pattern, 1, ZU_CP_ANSI));
}

int nextHeader(const char* contents, const char* from, const char* end, const char** open, const char** close,
               bool bytes = false) {
  const char* p = from;
  for (;;) {
    const char* left = findChar(p, end, '[', bytes);
    if (left == nullptr) return 1;
    const char* right = findChar(left + 1, end, ']', bytes);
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

// Each entry line in [from, end) up to the next section, in order: its
// line, key end and value. visit returns true to stop there; the result is
// 0 when it did, 1 when the section ended first.
template <class Visit>
int scanEntries(const char* from, const char* end, const ZuIniScanRules& rules, bool crlf, Visit visit) {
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
    if (visit(ZuIniEntryAt{lineStart, value, valueEnd}, static_cast<size_t>(keyEnd - lineStart))) return 0;
    if (p < end) ++p;
  }
}

// Past the rest of the line at p: entries start after a header's line or
// after the entry found last.
const char* lineEnd(const char* p, const char* end) {
  while (p < end && !isLineEnd(*p)) ++p;
  return p;
}

}  // namespace

int zuIniNextHeader(const char* contents, const char* from, const char** open, const char** close) {
  return nextHeader(contents, from, nullptr, open, close);
}

int zuIniNextHeaderBytes(const char* contents, const char* from, const char* end, const char** open,
                         const char** close) {
  return nextHeader(contents, from, end, open, close, true);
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

bool zuIniUnbracket(const char* bracketedName, size_t* nameLength) {
  size_t length = std::strlen(bracketedName);
  if (length >= ZU_INI_NAME_AREA) return false;
  // Headers run from "[" to "]", so only a bracketed name can equal one.
  if (length < 2 || bracketedName[0] != '[' || bracketedName[length - 1] != ']') return false;
  *nameLength = length - 2;
  return true;
}

namespace {

int findBracketed(const char* contents, const char* from, const char* end, const char* bracketedName,
                  const char** open, const char** close) {
  size_t nameLength = 0;
  if (!zuIniUnbracket(bracketedName, &nameLength)) return 1;
  return zuIniFindSection(contents, from, end, bracketedName + 1, nameLength, ZuIniScanRules{}, open, close);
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
  return scanEntries(from, end, rules, crlf, [&](const ZuIniEntryAt& at, size_t foundLength) {
    if (!keysEqual(at.line, foundLength, key, keyLength, caseFlag, rules)) return false;
    *found = at;
    return true;
  });
}

int zuIniEachEntry(const char* from, const char* end, ZuIniEntryVisit visit, void* context) {
  return scanEntries(from, end, ZuIniScanRules{}, false,
                     [&](const ZuIniEntryAt& at, size_t keyLength) { return visit(context, at, keyLength); });
}

bool zuIniKeysEqual(const char* found, size_t foundLength, const char* key, size_t keyLength, unsigned int caseFlag) {
  return keysEqual(found, foundLength, key, keyLength, caseFlag, ZuIniScanRules{});
}

bool zuIniNamesEqual(const char* a, size_t aLength, const char* b, size_t bLength) {
  return equalFolded(a, aLength, b, bLength);
}

const char* zuIniLineEnd(const char* p, const char* end) { return lineEnd(p, end); }

int zuIniPlainSection(const char* contents, const char* end, const char* bracketedName, ZuIniHeaderAt* at) {
  const char* open = nullptr;
  const char* close = nullptr;
  if (findBracketed(contents, contents, end, bracketedName, &open, &close) != 0) return 1;
  const unsigned char* next = strFind(zuU(close + 1), '[', ZU_CP_ANSI);
  *at = ZuIniHeaderAt{open, close, next != nullptr ? reinterpret_cast<const char*>(next) : end};
  return 0;
}

int zuIniPlainEntry(const char* cursor, const char* end, const char* key, unsigned int caseFlag,
                    ZuIniEntryAt* found) {
  size_t keyLength = std::strlen(key);
  if (keyLength >= ZU_INI_NAME_AREA) return 1;
  return zuIniScanEntry(lineEnd(cursor, end), end, key, keyLength, caseFlag, ZuIniScanRules{}, false, found);
}

int ZuIniFileCache::getSection(const char* bracketedName, const char** cursor, const char** end) {
  if (contents == nullptr || bracketedName == nullptr) return 1;
  ZuIniHeaderAt at;
  uint32_t section = 0;
  if (findSectionLocked(bracketedName, &at, &section) != 0) return 1;
  *cursor = at.open;
  *end = at.extentEnd;
  return 0;
}

int ZuIniFileCache::findSectionLocked(const char* bracketedName, ZuIniHeaderAt* at, uint32_t* section) {
  *section = UINT32_MAX;
  if (index == nullptr || !ZuIniIndex::serves()) return zuIniPlainSection(contents, contentsEnd(), bracketedName, at);
  size_t nameLength = 0;
  if (!zuIniUnbracket(bracketedName, &nameLength)) return 1;
  return index->findSection(bracketedName + 1, nameLength, section, at);
}

int ZuIniFileCache::findEntryLocked(const ZuIniHeaderAt& at, uint32_t section, const char* key,
                                    unsigned int caseFlag, ZuIniEntryAt* found) {
  if (section != UINT32_MAX && index != nullptr) return index->findEntry(section, key, caseFlag, found);
  return zuIniPlainEntry(at.open, contentsEnd(), key, caseFlag, found);
}

int ZuIniFileCache::getEntry(const char* key, const char** cursor, const char** valueStart,
                             const char** valueEnd, unsigned int caseFlag) {
  if (contents == nullptr || key == nullptr || *cursor == nullptr) return 1;
  ZuIniEntryAt found;
  if (zuIniPlainEntry(*cursor, contentsEnd(), key, caseFlag, &found) != 0) return 1;
  *cursor = found.line;
  *valueStart = found.value;
  *valueEnd = found.valueEnd;
  return 0;
}
