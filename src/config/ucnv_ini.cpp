// The start-up snapshot of the ODBC files and its reader: no cache, no
// reload, no lock, since the code-page module reads it before any cache may
// exist.
#include "zu/config/ucnv_ini.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zu/bos/bos.h"
#include "zu/config/ini_cache.h"
#include "config/ini_support.h"
#include "core/bounded_copy.h"

char* XKSYS_UCNV_INI_Buf = nullptr;
uint32_t XKSYS_UCNV_INI_BufSize = 0;
char* XKSYS_UCNV_INST_Buf = nullptr;
uint32_t XKSYS_UCNV_INST_BufSize = 0;

namespace {

constexpr size_t kNumberArea = 100;

// An environment value, empty counting as unset.
const char* variable(const char* name) {
  const char* value = getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The file named by the first variable set, else HOME + "/" + homeName;
// false when there is no name (HOME unset) or it does not fit.
bool fileName(const char* first, const char* second, const char* homeName, char* out,
              size_t size) {
  const char* named = variable(first);
  if (named == nullptr) named = variable(second);
  int length;
  if (named != nullptr) {
    length = std::snprintf(out, size, "%s", named);
  } else {
    const char* home = variable("HOME");
    if (home == nullptr) return false;
    length = std::snprintf(out, size, "%s/%s", home, homeName);
  }
  return length >= 0 && static_cast<size_t>(length) < size;
}

// Reads a regular file whole; false when it cannot be opened. A failed read
// leaves the snapshot empty, a short one keeps the bytes that came.
bool readWhole(const char* path, char** buffer, uint32_t* bufferSize) {
  // Non-blocking, so that a name of a pipe cannot hang start-up.
  int descriptor;
  do {
    descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return false;
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<uint64_t>(status.st_size) >= UINT32_MAX - 1) {
    close(descriptor);
    return true;
  }
  auto size = static_cast<uint32_t>(status.st_size);
  auto* bytes = static_cast<char*>(std::malloc(size_t{size} + 1));
  uint32_t done = 0;
  if (bytes != nullptr) bosFileRead(descriptor, -1, bytes, size, &done);
  close(descriptor);
  bool failed = bytes == nullptr || done == static_cast<uint32_t>(-1);
  if (failed) {
    std::free(bytes);
    return true;
  }
  bytes[done] = '\0';
  *buffer = bytes;
  *bufferSize = static_cast<uint32_t>(done + 1);
  return true;
}

// The snapshot reads as the cache does but for these rules, which the
// code-page module has always seen: ASCII names, the key up to "=", and
// line ends taken from the section's header line.
constexpr ZuIniScanRules kSnapshotRules{true, true, true};

}  // namespace

int32_t ucnvNWGetProfileString(const char* buffer, uint32_t bufferSize, const char* section,
                               const char* entry, const char* defaultValue, char* output,
                               uint32_t size) {
  if (output == nullptr || size == 0) return 0;
  auto fallback = [&] { return static_cast<int32_t>(zustrlcpy(output, defaultValue, size)); };
  if (buffer == nullptr || bufferSize == 0 || section == nullptr || entry == nullptr) {
    return fallback();
  }
  const char* end = buffer + strnlen(buffer, bufferSize);
  const char* open = nullptr;
  const char* close = nullptr;
  if (zuIniFindSection(buffer, buffer, end, section, std::strlen(section), kSnapshotRules, &open, &close) != 0) {
    return fallback();
  }
  bool crlf = zuIniHeaderLineHasCr(open, end);
  const char* body = static_cast<const char*>(std::memchr(open, '\n', static_cast<size_t>(end - open)));
  ZuIniEntryAt found;
  if (body == nullptr ||
      zuIniScanEntry(body + 1, end, entry, std::strlen(entry), 1, kSnapshotRules, crlf, &found) != 0 ||
      found.value == found.valueEnd) {
    return fallback();
  }
  auto length = static_cast<size_t>(found.valueEnd - found.value);
  return static_cast<int32_t>(zuBoundedCopy(output, size, found.value, length));
}

namespace {

int32_t fromSnapshot(const char* buffer, uint32_t bufferSize, const char* section,
                     const char* entry, const char* defaultValue, char* output, uint32_t size) {
  if (buffer == nullptr) return static_cast<int32_t>(zustrlcpy(output, defaultValue, size));
  return ucnvNWGetProfileString(buffer, bufferSize, section, entry, defaultValue, output, size);
}

int32_t numberOf(const char* text, int32_t defaultValue) {
  if (text[0] == '&') return defaultValue;
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = *p == '-';
  if (negative) ++p;
  // Held at the 32-bit limits rather than overflowing.
  int64_t number = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (number <= INT32_MAX) number = number * 10 + (*p - '0');
  }
  if (negative) return number > INT32_MAX ? INT32_MIN : static_cast<int32_t>(-number);
  return number > INT32_MAX ? INT32_MAX : static_cast<int32_t>(number);
}

}  // namespace

int32_t ucnvGetProfileString(const char* section, const char* entry, const char* defaultValue,
                             char* output, uint32_t size) {
  return fromSnapshot(XKSYS_UCNV_INI_Buf, XKSYS_UCNV_INI_BufSize, section, entry, defaultValue,
                      output, size);
}

int32_t ucnvGetProfileStringInst(const char* section, const char* entry, const char* defaultValue,
                                 char* output, uint32_t size) {
  return fromSnapshot(XKSYS_UCNV_INST_Buf, XKSYS_UCNV_INST_BufSize, section, entry, defaultValue,
                      output, size);
}

int32_t ucnvGetProfileInt(const char* section, const char* entry, int32_t defaultValue) {
  char area[kNumberArea];
  ucnvGetProfileString(section, entry, "&", area, sizeof area);
  return numberOf(area, defaultValue);
}

int32_t ucnvGetProfileIntInst(const char* section, const char* entry, int32_t defaultValue) {
  char area[kNumberArea];
  ucnvGetProfileStringInst(section, entry, "&", area, sizeof area);
  return numberOf(area, defaultValue);
}

IniInitialize::IniInitialize() {
  char path[ZU_PATH_AREA];
  if (!fileName("ODBCINI", "ODBC_INI", ".odbc.ini", path, sizeof path)) return;
  // Without the data-source file the driver file is not read either.
  if (!readWhole(path, &XKSYS_UCNV_INI_Buf, &XKSYS_UCNV_INI_BufSize)) return;
  if (!fileName("ODBCINST", "ODBCINSTINI", ".odbcinst.ini", path, sizeof path)) return;
  readWhole(path, &XKSYS_UCNV_INST_Buf, &XKSYS_UCNV_INST_BufSize);
}

IniInitialize::~IniInitialize() {
  std::free(XKSYS_UCNV_INI_Buf);
  XKSYS_UCNV_INI_Buf = nullptr;
  XKSYS_UCNV_INI_BufSize = 0;
  std::free(XKSYS_UCNV_INST_Buf);
  XKSYS_UCNV_INST_Buf = nullptr;
  XKSYS_UCNV_INST_BufSize = 0;
}

// Read during static start-up, before any host code runs.
static IniInitialize init;
