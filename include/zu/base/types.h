// Fixed-width names shared by every area. The library's "long" is 32 bits
// wide and its wide text is UTF-16, whatever the platform's own widths.
#ifndef ZU_BASE_TYPES_H
#define ZU_BASE_TYPES_H

#include <cstddef>
#include <cstdint>

typedef uint32_t ZUSIZE_T;
typedef int32_t ZUSSIZE_T;
typedef char16_t ZUWCHAR;

// How the bytes of a byte string form characters.
enum zuCPType : int32_t {
  ZU_CP_ANSI = 1,  // the process locale's multibyte encoding (default)
  ZU_CP_UCS2 = 2,  // UTF-16 text
  ZU_CP_UTF8 = 3,
  ZU_CP_SBCS = 4,  // single-byte
};

// The line break the library writes and splits text at.
inline constexpr char OS_EOL[] = "\n";
inline constexpr char16_t OS_EOLW[] = u"\n";

// Working-area sizes that bound names, paths and profile values.
constexpr size_t ZU_PATH_AREA = 1024;
constexpr size_t ZU_VALUE_AREA = 2048;

#endif
