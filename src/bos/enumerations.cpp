// Listings, one name per call: files matching a pattern, subdirectories of
// the working directory, mounted file systems. Each listing's state lives in
// the caller's cursor from the first call to the call that empties it.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <mntent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zu/bos/bos.h"
#include "bos/file_internal.h"
#include "zu/base/types.h"
#include "zu/mds/ram.h"

namespace {

// ---- bosFindFiles ----

// The paths found, sorted, and the next one to hand out. Owns every path.
struct FoundFiles {
  char** paths = nullptr;
  size_t count = 0;
  size_t capacity = 0;
  size_t next = 0;
};

void freeFound(FoundFiles* found) {
  if (found == nullptr) return;
  for (size_t i = 0; i < found->count; ++i) std::free(found->paths[i]);
  std::free(found->paths);
  std::free(found);
}

// Appends directory + "/" + name (name alone for an empty directory);
// false when memory ran out.
bool addPath(FoundFiles* found, const char* directory, const char* name) {
  if (found->count == found->capacity) {
    size_t capacity = found->capacity == 0 ? 16 : found->capacity * 2;
    auto* grown = static_cast<char**>(std::realloc(found->paths, capacity * sizeof(char*)));
    if (grown == nullptr) return false;
    found->paths = grown;
    found->capacity = capacity;
  }
  size_t directoryLength = directory != nullptr ? std::strlen(directory) : 0;
  size_t nameLength = std::strlen(name);
  auto* path = static_cast<char*>(std::malloc(directoryLength + nameLength + 2));
  if (path == nullptr) return false;
  size_t at = 0;
  if (directoryLength > 0) {
    std::memcpy(path, directory, directoryLength);
    at = directoryLength;
    if (path[at - 1] != '/') path[at++] = '/';
  }
  std::memcpy(path + at, name, nameLength + 1);
  found->paths[found->count++] = path;
  return true;
}

// The visible entries of a directory that the pattern named; an unreadable
// directory contributes nothing.
bool addDirectoryEntries(FoundFiles* found, const char* directory) {
  DIR* listing = opendir(directory);
  if (listing == nullptr) return true;
  bool ok = true;
  while (struct dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    if (!addPath(found, directory, entry->d_name)) {
      ok = false;
      break;
    }
  }
  closedir(listing);
  return ok;
}

int comparePaths(const void* a, const void* b) {
  return std::strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

// Expands the pattern as the shell would name files, without a shell: no
// command substitution, no variables, nothing but "*", "?" and brackets.
// 0, or 1 when the expansion could not be carried out.
int expand(const char* pattern, FoundFiles* found) {
  glob_t matches = {};
  int result = glob(pattern, GLOB_NOSORT, nullptr, &matches);
  if (result == GLOB_NOMATCH) {
    globfree(&matches);
    return 0;
  }
  if (result != 0) {
    if (result == GLOB_NOSPACE) ramAddMemoryError();
    globfree(&matches);
    return 1;
  }
  bool ok = true;
  for (size_t i = 0; ok && i < matches.gl_pathc; ++i) {
    const char* path = matches.gl_pathv[i];
    struct stat status;
    if (stat(path, &status) == 0 && S_ISDIR(status.st_mode)) {
      ok = addDirectoryEntries(found, path);
    } else {
      ok = addPath(found, nullptr, path);
    }
  }
  globfree(&matches);
  if (!ok) {
    ramAddMemoryError();
    return 1;
  }
  if (found->count > 1) std::qsort(found->paths, found->count, sizeof(char*), comparePaths);
  return 0;
}

// ---- bosGetDirectoryNames and bosGetFileSystems ----

struct DirectoryListing {
  DIR* directory;
};

struct MountListing {
  FILE* table;
  struct mntent entry;
  char strings[4096];
};

// Copies text into the caller's 1,024-byte name area, cut to fit.
void deliverName(char* name, const char* text) {
  size_t length = strnlen(text, ZU_PATH_AREA - 1);
  std::memcpy(name, text, length);
  name[length] = 0;
}

}  // namespace

int bosFindFiles(void** cursor, char* name) {
  if (cursor == nullptr || name == nullptr) return 1;
  auto* found = static_cast<FoundFiles*>(*cursor);
  if (found == nullptr) {
    found = static_cast<FoundFiles*>(std::calloc(1, sizeof(FoundFiles)));
    if (found == nullptr) {
      ramAddMemoryError();
      return 1;
    }
    char pattern[ZU_PATH_AREA];
    deliverName(pattern, name);
    if (BOS_RUNTIME_DEBUG.on(ZU_DEBUG_FIND_FILES)) printf("bosFindFiles: Search for %s\n", pattern);
    if (expand(pattern, found) != 0) {
      freeFound(found);
      return 1;
    }
    *cursor = found;
  }
  if (found->next < found->count) {
    const char* path = found->paths[found->next++];
    const char* last = std::strrchr(path, '/');
    deliverName(name, last != nullptr ? last + 1 : path);
    if (BOS_RUNTIME_DEBUG.on(ZU_DEBUG_FIND_FILES)) printf("bosFindFiles: returns fileName=%s\n", name);
    return 0;
  }
  // The end of the listing is told by the empty cursor; the name stays.
  freeFound(found);
  *cursor = nullptr;
  return 0;
}

int bosGetDirectoryNames(void** cursor, char* name) {
  if (cursor == nullptr || name == nullptr) return 1;
  name[0] = 0;
  auto* listing = static_cast<DirectoryListing*>(*cursor);
  if (listing == nullptr) {
    listing = static_cast<DirectoryListing*>(std::malloc(sizeof(DirectoryListing)));
    if (listing == nullptr) {
      ramAddMemoryError();
      return 1;
    }
    listing->directory = opendir(".");
    if (listing->directory == nullptr) {
      std::free(listing);
      return 0;
    }
    *cursor = listing;
  }
  while (struct dirent* entry = readdir(listing->directory)) {
    if (entry->d_name[0] == '.') continue;
    struct stat status;
    if (fstatat(dirfd(listing->directory), entry->d_name, &status, 0) != 0) continue;
    if (!S_ISDIR(status.st_mode)) continue;
    deliverName(name, entry->d_name);
    return 0;
  }
  closedir(listing->directory);
  std::free(listing);
  *cursor = nullptr;
  return 0;
}

int bosGetFileSystems(void** cursor, char* name) {
  if (cursor == nullptr || name == nullptr) return 1;
  auto* listing = static_cast<MountListing*>(*cursor);
  if (listing == nullptr) {
    listing = static_cast<MountListing*>(std::malloc(sizeof(MountListing)));
    if (listing == nullptr) {
      ramAddMemoryError();
      name[0] = 0;
      return 1;
    }
    listing->table = setmntent("/proc/self/mounts", "re");
    if (listing->table == nullptr) {
      bosMapError(errno, "/proc/self/mounts");
      std::free(listing);
      name[0] = 0;
      return 1;
    }
    *cursor = listing;
  }
  if (getmntent_r(listing->table, &listing->entry, listing->strings, sizeof listing->strings) !=
      nullptr) {
    deliverName(name, listing->entry.mnt_dir);
    return 0;
  }
  endmntent(listing->table);
  std::free(listing);
  *cursor = nullptr;
  name[0] = 0;
  return 0;
}
