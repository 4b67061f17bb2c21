// Finding sections and entries in a cache's contents. Every scan works on
// views into the contents; nothing is copied.
#include <cstring>

#include "zu/config/ini_cache.h"
#include "config/ini_support.h"
#include "zu/core/str_routines.h"

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

int compareKeys(const char* found, size_t foundLength, const char* key, size_t keyLength,
                unsigned int caseFlag) {
  if (caseFlag == 1) {
    return strCompareCi(zuU(found), static_cast<uint32_t>(foundLength), zuU(key),
                        static_cast<uint32_t>(keyLength));
  }
  if (foundLength != keyLength) return 1;
  return std::memcmp(found, key, keyLength) == 0 ? 0 : 1;
}

}  // namespace

int zuIniNextHeader(const char* contents, const char* from, const char** open, const char** close) {
  const unsigned char* p = zuU(from);
  for (;;) {
    const unsigned char* left = strFind(p, '[', ZU_CP_ANSI);
    if (left == nullptr) return 1;
    const unsigned char* right = strFind(left + 1, ']', ZU_CP_ANSI);
    if (right == nullptr) return 1;
    const char* leftChar = reinterpret_cast<const char*>(left);
    // Only a "[" that starts a line opens a header; after ";", "#" or blanks
    // it is text. Resume just after it, not after its "]", which may belong
    // to a real header further on.
    if (leftChar != contents && leftChar[-1] != '\n') {
      p = left + 1;
      continue;
    }
    *open = leftChar;
    *close = reinterpret_cast<const char*>(right);
    return 0;
  }
}

int zuIniFindHeader(const char* contents, const char* from, const char* bracketedName, const char** open,
                    const char** close) {
  size_t nameLength = std::strlen(bracketedName);
  if (nameLength >= ZU_INI_NAME_AREA) return 1;
  while (zuIniNextHeader(contents, from, open, close) == 0) {
    if (strCompareCi(zuU(*open), static_cast<uint32_t>(*close - *open + 1), zuU(bracketedName),
                     static_cast<uint32_t>(nameLength)) == 0) {
      return 0;
    }
    from = *open + 1;
  }
  return 1;
}

int ZuIniFileCache::getSection(const char* bracketedName, const char** cursor, const char** end) {
  if (contents == nullptr || bracketedName == nullptr) return 1;
  const char* open = nullptr;
  const char* close = nullptr;
  if (zuIniFindHeader(contents, contents, bracketedName, &open, &close) != 0) return 1;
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
  const char* p = *cursor;
  for (;;) {
    // Past the rest of this line, any blank lines and the next line's indent.
    while (p < end && !isLineEnd(*p)) ++p;
    while (p < end && isLineEnd(*p)) ++p;
    while (p < end && isBlank(*p)) ++p;
    if (p >= end) return 1;
    if (*p == ';' || *p == '#') continue;
    if (*p == '[') return 1;  // even an indented "[" ends the section here

    const char* lineStart = p;
    const char* keyEnd = p;
    for (;;) {
      while (p < end && *p != '=' && !isBlank(*p) && !isLineEnd(*p)) ++p;
      keyEnd = p;
      while (p < end && isBlank(*p)) ++p;
      if (p >= end || *p == '=' || isLineEnd(*p)) break;
    }
    if (p >= end) return 1;
    if (*p != '=') continue;  // no "=": not an entry
    if (compareKeys(lineStart, static_cast<size_t>(keyEnd - lineStart), key, keyLength, caseFlag) !=
        0) {
      continue;
    }
    while (p < end && (isBlank(*p) || *p == '=')) ++p;
    const char* value = p;
    while (p < end && !isLineEnd(*p)) ++p;
    *cursor = lineStart;
    *valueStart = value;
    *valueEnd = p;
    return 0;
  }
}
