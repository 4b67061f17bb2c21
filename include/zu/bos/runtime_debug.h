// The diagnostic switch word, read once from "ZU_DEBUGGING" at start-up.
#ifndef ZU_BOS_RUNTIME_DEBUG_H
#define ZU_BOS_RUNTIME_DEBUG_H

#include "zu/base/export.h"

#include <cstdint>

enum ZuDebugBit : uint32_t {
  ZU_DEBUG_FILE_OPEN = 0x0001,     // bosFileOpen
  ZU_DEBUG_LOCATE = 0x0002,        // bosLocateFile
  ZU_DEBUG_LOAD_LIBRARY = 0x0004,  // bosLoadLibrary
  ZU_DEBUG_CATALOG = 0x0008,       // message catalogs
  ZU_DEBUG_PROFILE_LIST = 0x0010,  // profile listing and writing
  ZU_DEBUG_PROFILE_READ = 0x0020,  // profile reads
  ZU_DEBUG_INI_LOAD = 0x0080,      // loading an INI file
  ZU_DEBUG_EXIST = 0x0100,         // bosexist
  ZU_DEBUG_FIND_FILES = 0x0200,    // bosFindFiles
  ZU_DEBUG_PATH = 0x0400,          // bospath
};

// Not derived from ZuObject: one flag word, written during static start-up
// and read freely afterwards.
class ZU_EXPORT ZuRunTimeDebug {
 public:
  ZuRunTimeDebug();
  // Parses a "ZU_DEBUGGING" value (hexadecimal, no prefix needed); 0 when
  // absent or not a number.
  static uint32_t parse(const char* value);
  bool on(uint32_t bit) const { return (flags & bit) != 0; }

  uint32_t flags = 0;
};

extern ZU_EXPORT ZuRunTimeDebug BOS_RUNTIME_DEBUG;

#endif
