// File search over directory lists built from the environment.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bos/install_dir.h"
#include "zu/bos/bos.h"
#include "zu/mds/critical_section.h"
#include "zu/mds/ram.h"

char* appendPath(char* list, const char* item) {
  if (item == nullptr) return list;
  size_t listLength = list != nullptr ? strlen(list) : 0;
  size_t itemLength = strlen(item);
  char* grown = static_cast<char*>(malloc(listLength + itemLength + 2));
  if (grown == nullptr) {
    ramAddMemoryError();
    free(list);
    return nullptr;
  }
  if (listLength > 0) memcpy(grown, list, listLength);
  memcpy(grown + listLength, item, itemLength);
  grown[listLength + itemLength] = ':';
  grown[listLength + itemLength + 1] = '\0';
  free(list);
  return grown;
}

namespace {

// Joins parts into out (size bytes); false when they do not fit.
bool join(char* out, size_t size, const char* a, const char* b, const char* c = "") {
  int n = snprintf(out, size, "%s%s%s", a, b, c);
  return n >= 0 && static_cast<size_t>(n) < size;
}

bool isRegularFile(const char* path) { return (bosfattr(path) & 1) != 0; }

void copyResult(char* result, const char* path) {
  if (result == nullptr) return;
  size_t n = strnlen(path, ZU_PATH_AREA - 1);
  memcpy(result, path, n);
  result[n] = '\0';
}

// Collects the directories of the search set, in the order callers rely
// on (not bit order). Returns false when memory ran out.
bool buildSearchList(uint16_t searchSet, char** list) {
  auto add = [list](const char* item) {
    if (item == nullptr) return true;
    *list = appendPath(*list, item);
    return *list != nullptr;
  };

  if (searchSet & BOS_LOCATE_CWD) {
    char cwd[ZU_PATH_AREA];
    if (getcwd(cwd, sizeof cwd) != nullptr && !add(cwd)) return false;
  }
  if (searchSet & BOS_LOCATE_INSTALLDIR) {
    char installDir[sizeof InstallDirLocation];
    {
      // Searches starting together look the directory up once.
      ZuCriticalSectionHold hold(InstallDirLock);
      if (bosCopyInstallDir(installDir, sizeof installDir) == 0) {
        bosSetInstallDir(nullptr);
        bosCopyInstallDir(installDir, sizeof installDir);
      }
    }
    if (installDir[0] != '\0') {
      char withLib[sizeof installDir + 4];
      join(withLib, sizeof withLib, installDir, "/lib");
      if (!add(installDir) || !add(withLib)) return false;
    }
  }
  if ((searchSet & BOS_LOCATE_HOME) && !add(bosGetEnv("HOME"))) return false;
  if (searchSet & BOS_LOCATE_ZUDIRS) {
    if (!add(bosGetEnv("ZU")) || !add(bosGetEnv("ZULIB"))) return false;
  }
  if (searchSet & BOS_LOCATE_LIBDIRS) {
    if (!add(bosGetEnv("LD_LIBRARY_PATH")) || !add(bosGetEnv("LD_RUN_PATH")) ||
        !add("/usr/local/lib")) {
      return false;
    }
  }
  if ((searchSet & BOS_LOCATE_PATH) && !add(bosGetEnv("PATH"))) return false;
  return true;
}

// Traces and tests one candidate; copies it to result when it is a file.
bool tryCandidate(char* result, const char* candidate) {
  if (BOS_RUNTIME_DEBUG.on(ZU_DEBUG_LOCATE)) printf("LocateFile: %s\n", candidate);
  if (!isRegularFile(candidate)) return false;
  copyResult(result, candidate);
  return true;
}

}  // namespace

int bosLocateFile(char* result, const char* name, uint16_t searchSet) {
  if (result != nullptr) result[0] = '\0';
  if (name == nullptr || strnlen(name, ZU_PATH_AREA) >= ZU_PATH_AREA) return 1;

  // A name that is already a file wins: absolute and working-directory
  // relative paths need no search.
  if (isRegularFile(name)) {
    copyResult(result, name);
    return 0;
  }

  char* list = nullptr;
  if (!buildSearchList(searchSet, &list) || list == nullptr) {
    free(list);
    return 1;
  }

  int found = 1;
  char directory[ZU_PATH_AREA];
  char candidate[ZU_PATH_AREA];
  for (char* element = list; *element != '\0' && found != 0;) {
    char* end = strchr(element, ':');
    *end = '\0';
    size_t length = static_cast<size_t>(end - element);
    if (length > 0 && length + 1 < sizeof directory) {
      memcpy(directory, element, length);
      if (directory[length - 1] != '/') directory[length++] = '/';
      directory[length] = '\0';
      if (join(candidate, sizeof candidate, directory, name) && tryCandidate(result, candidate)) {
        found = 0;
      } else if ((searchSet & BOS_LOCATE_LIBDIRS) &&
                 join(candidate, sizeof candidate, directory, "../", name) &&
                 tryCandidate(result, candidate)) {
        found = 0;
      }
    }
    element = end + 1;
  }
  free(list);
  return found;
}
