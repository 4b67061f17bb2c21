// Path building: absolute paths, home-relative names, default extensions,
// paths relative to the working directory, name and extension splitting,
// and the write probe. All work in 1,024-byte areas and refuse what does
// not fit rather than cutting it to another name.
#include <errno.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "zu/bos/bos.h"
#include "bos/file_internal.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/core/str_routines.h"
#include "zu/base/types.h"

namespace {

constexpr size_t kNameArea = 129;  // bosParseName's name area
constexpr size_t kExtArea = 4;     // and its extension area

const char* shown(const char* text) { return text != nullptr ? text : "(null)"; }

// Byte count of the whole characters of text that fit into limit bytes.
size_t wholeCharacters(const char* text, size_t limit) {
  const unsigned char* start = zuU(text);
  const unsigned char* p = start;
  while (*p != 0) {
    const unsigned char* next = zuCharNext(p, ZU_CP_ANSI);
    if (static_cast<size_t>(next - start) > limit) break;
    p = next;
  }
  return static_cast<size_t>(p - start);
}

// Drops a final single "." ("name." gives "name"; "name.." stays).
void dropTrailingDot(char* text) {
  size_t length = strlen(text);
  if (length == 0 || text[length - 1] != '.') return;
  if (length == 1 || text[length - 2] != '.') text[length - 1] = 0;
}

}  // namespace

void bosfpath(char* path, int) {
  if (path == nullptr || path[0] == '/') return;
  if (strnlen(path, ZU_PATH_AREA) >= ZU_PATH_AREA) return;
  char directory[ZU_PATH_AREA];
  if (getcwd(directory, sizeof directory) == nullptr) return;
  char joined[ZU_PATH_AREA];
  // Too long to make absolute: the relative form names the same file.
  int length = snprintf(joined, sizeof joined, "%s/%s", directory, path);
  if (length < 0 || static_cast<size_t>(length) >= sizeof joined) return;
  memcpy(path, joined, static_cast<size_t>(length) + 1);
}

void boshpath(char* name) {
  if (name == nullptr) return;
  const char* base = bosEnvValue("HOME");
  if (base == nullptr) base = bosEnvValue("ZU");
  char directory[ZU_PATH_AREA];
  if (base == nullptr) {
    // Without a readable working directory the relative name is the answer.
    if (getcwd(directory, sizeof directory) == nullptr) return;
    base = directory;
  }
  if (strnlen(name, ZU_PATH_AREA) >= ZU_PATH_AREA) {
    name[0] = 0;
    return;
  }
  bosJoinPath(name, ZU_PATH_AREA, base, name);  // empties name when too long
}

void bospath(char* result, const char* directory, const char* name, const char* defaultExt) {
  if (BOS_RUNTIME_DEBUG.on(ZU_DEBUG_PATH)) {
    printf("BOSPATH: dir:%s name:%s default_ext:%s\n", shown(directory), shown(name),
           shown(defaultExt));
  }
  result[0] = 0;
  if (name == nullptr || bosCopyName(result, ZU_PATH_AREA, name) != 0) return;
  size_t length = strlen(result);
  while (length > 0 && isspace(static_cast<unsigned char>(result[length - 1]))) --length;
  result[length] = 0;
  dropTrailingDot(result);

  char* filePart = bosFilePart(result);
  if (directory != nullptr && directory[0] != 0 && filePart == result) {
    if (bosJoinPath(result, ZU_PATH_AREA, directory, result) != 0) return;
    filePart = bosFilePart(result);
  }
  if (defaultExt != nullptr && defaultExt[0] != 0 &&
      strFind(zuU(filePart), static_cast<unsigned char>('.'), ZU_CP_ANSI) == nullptr) {
    size_t used = strlen(result);
    size_t extLength = strlen(defaultExt);
    if (used + 1 + extLength >= ZU_PATH_AREA) {
      result[0] = 0;
      return;
    }
    result[used] = '.';
    memcpy(result + used + 1, defaultExt, extLength + 1);
  }
  bosfpath(result);
  if (BOS_RUNTIME_DEBUG.on(ZU_DEBUG_PATH)) printf("bospath: after bosfpath path:%s\n", result);
}

void bosmpath(char* path) {
  if (path == nullptr) return;
  char directory[ZU_PATH_AREA];
  bosgtcwd(directory, 1);
  size_t keepFrom = 0;
  for (size_t i = 0; path[i] != 0 && directory[i] != 0 && path[i] == directory[i]; ++i) {
    // The "/" at index 2 is the one of a drive prefix such as "C:/".
    if (path[i] == ':' || (path[i] == '/' && i != 2)) keepFrom = i + 1;
  }
  if (keepFrom > 0) memmove(path, path + keepFrom, strlen(path + keepFrom) + 1);
}

int bosParseName(char* path, char* name, char* ext, int report) {
  ext[0] = 0;
  name[0] = 0;
  if (path == nullptr) return 0;
  char* filePart = bosFilePart(path);
  unsigned char* dot =
      const_cast<unsigned char*>(strFind(zuU(filePart), static_cast<unsigned char>('.'), ZU_CP_ANSI));
  if (dot != nullptr) {
    const char* extension = reinterpret_cast<const char*>(dot + 1);
    size_t extLength = wholeCharacters(extension, kExtArea - 1);
    memcpy(ext, extension, extLength);
    ext[extLength] = 0;
    *dot = 0;
  }
  int result = 0;
  size_t length = strlen(filePart);
  if (length >= kNameArea) {
    if (report) {
      addError(ZU_ERR_NAME_TOO_LONG) << filePart;
      result = 1;
    }
    length = wholeCharacters(filePart, kNameArea - 1);
  }
  memcpy(name, filePart, length);
  name[length] = 0;
  *filePart = 0;
  return result;
}

int bosftest(const char* path) {
  if (path == nullptr) return 0;
  char directory[ZU_PATH_AREA];
  if (bosCopyName(directory, sizeof directory, path) != 0) return 0;
  char* filePart = bosFilePart(directory);
  // A bare name probes the working directory.
  if (filePart == directory) {
    directory[0] = '.';
    directory[1] = 0;
  } else {
    *filePart = 0;
  }
  char probe[ZU_PATH_AREA];
  int made = 0;
  if (bosCreateUniqueFile(directory, probe, sizeof probe, &made) != 0) return 0;
  close(made);
  unlink(probe);  // only the probe this call created
  return 1;
}
