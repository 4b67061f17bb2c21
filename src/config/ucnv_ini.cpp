// The start-up snapshot of the ODBC files and its own small reader: no
// cache, no reload, no lock, since the code-page module reads it before any
// cache may exist.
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

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool equalNoCase(const char* text, size_t length, const char* name) {
  size_t nameLength = std::strlen(name);
  if (length != nameLength) return false;
  for (size_t i = 0; i < length; ++i) {
    if (lowerAscii(text[i]) != lowerAscii(name[i])) return false;
  }
  return true;
}

const char* lineAfter(const char* p, const char* end) {
  while (p < end && *p != '\n') ++p;
  return p < end ? p + 1 : end;
}

// Finds the header of section: a "[" starting a line with its "]" on the same
// line (a stray "[" without one is text, and cannot swallow the lines that
// follow). Returns the start of the header line, or null.
const char* findSection(const char* buffer, const char* end, const char* section) {
  for (const char* line = buffer; line < end; line = lineAfter(line, end)) {
    if (*line != '[') continue;
    const char* close = line + 1;
    while (close < end && *close != ']' && *close != '\n') ++close;
    if (close >= end || *close != ']') continue;
    if (equalNoCase(line + 1, static_cast<size_t>(close - line - 1), section)) return line;
  }
  return nullptr;
}

// True when the next line starts, after blanks, with "[".
bool startsSection(const char* p, const char* end) {
  while (p < end && isBlank(*p)) ++p;
  return p < end && *p == '[';
}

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
  const char* header = findSection(buffer, end, section);
  if (header == nullptr) return fallback();

  // The section's line end is "\r\n" when its header line holds a "\r".
  const char* p = header;
  bool crlf = false;
  for (; p < end && *p != '\n'; ++p) {
    if (*p == '\r') crlf = true;
  }
  if (p < end) ++p;

  while (p < end) {
    while (p < end && isBlank(*p)) ++p;
    if (p >= end) break;
    if (*p == '\r' || *p == '\n') {
      ++p;
      continue;
    }
    if (*p == ';' || *p == '#') {
      p = lineAfter(p, end);
      continue;
    }
    if (*p == '[') break;
    // The key runs to the first "=", across lines without one, but never
    // into the next section.
    const char* key = p;
    while (p < end && *p != '=') {
      if (*p == '\n' && startsSection(p + 1, end)) return fallback();
      ++p;
    }
    if (p >= end) break;
    bool match = equalNoCase(key, static_cast<size_t>(p - key), entry);
    while (p < end && (isBlank(*p) || *p == '=')) ++p;
    const char* value = p;
    while (p < end && !(*p == '\n' && (!crlf || (p > value && p[-1] == '\r')))) ++p;
    const char* valueEnd = crlf && p < end ? p - 1 : p;
    if (p < end) ++p;
    if (!match) continue;
    size_t length = static_cast<size_t>(valueEnd - value);
    if (length == 0) return fallback();
    if (length >= size) length = size - 1;
    std::memcpy(output, value, length);
    output[length] = '\0';
    return static_cast<int32_t>(length);
  }
  return fallback();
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
