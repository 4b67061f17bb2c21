// Operations on file names: deletion, renaming by link, changing the
// working directory, and the UTF-16 forms of the attribute queries.
#include <errno.h>
#include <unistd.h>

#include "zu/bos/bos.h"
#include "bos/file_internal.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/base/types.h"

int bosFileDelete(const char* name) {
  if (name == nullptr) return 0;
  if (unlink(name) == 0 || errno == ENOENT) return 0;
  addError(ZU_ERR_DELETE_FAILED) << name;
  return 1;
}

int bosrname(const char* oldName, const char* newName) {
  // A link never replaces an existing name, unlike rename().
  if (oldName == nullptr || newName == nullptr || link(oldName, newName) != 0) {
    addError(ZU_ERR_RENAME_FAILED) << (oldName != nullptr ? oldName : "")
                                   << (newName != nullptr ? newName : "");
    return 1;
  }
  unlink(oldName);  // the file is reachable under the new name either way
  return 0;
}

int bosstcwd(const char* directory, int ignored) {
  if (directory != nullptr && chdir(directory) == 0) return 0;
  addError(ZU_ERR_CHDIR_FAILED) << (directory != nullptr ? directory : "");
  return 1;
}

// ---- UTF-16 forms ----

namespace {

// The ISO-8859-1 form of name in area; false when it cannot be made.
bool toBytes(const char16_t* name, char* area) {
  return name != nullptr && bosNameToBytes(name, area) == 0;
}

}  // namespace

// A name that cannot be converted is no usable file: 1 here would call it
// a writable regular file.
int bosfattr(const char16_t* name) {
  char area[ZU_PATH_AREA];
  return toBytes(name, area) ? bosfattr(area) : BOS_ATTR_STAT_FAILED;
}

int bosexist(const char16_t* name) {
  char area[ZU_PATH_AREA];
  return toBytes(name, area) ? bosexist(area) : 0;
}

int bosFileDateSize(const char16_t* name, uint32_t* time, uint32_t* size) {
  char area[ZU_PATH_AREA];
  return toBytes(name, area) ? bosFileDateSize(area, time, size) : 1;
}

int bosFileDelete(const char16_t* name) {
  char area[ZU_PATH_AREA];
  return toBytes(name, area) ? bosFileDelete(area) : 1;
}

int bosrname(const char16_t* oldName, const char16_t* newName) {
  char oldArea[ZU_PATH_AREA];
  char newArea[ZU_PATH_AREA];
  if (!toBytes(oldName, oldArea) || !toBytes(newName, newArea)) return 1;
  return bosrname(oldArea, newArea);
}

int bosstcwd(const char16_t* directory, int ignored) {
  char area[ZU_PATH_AREA];
  return toBytes(directory, area) ? bosstcwd(area, ignored) : 1;
}
