// The configuration-file names that bosFileOpen resolves against the home
// directory, and the environment variables that override them.
#include <errno.h>

#include <cstring>

#include "zu/bos/bos.h"
#include "bos/file_internal.h"
#include "bos/name_status.h"
#include "zu/core/str_routines.h"

namespace {

bool equalCi(const char* a, const char* b) { return strCompareCi(zuU(a), zuU(b)) == 0; }

// The first of two variables that is set (and not empty).
const char* firstSet(const char* first, const char* second) {
  const char* value = bosEnvValue(first);
  return value != nullptr ? value : bosEnvValue(second);
}

}  // namespace

BosConfigKind bosConfigKind(const char* name) {
  if (equalCi(name, "ODBC.INI") || equalCi(name, ".odbc.ini")) return BOS_CONFIG_ODBC;
  if (equalCi(name, "ODBCINST.INI") || equalCi(name, ".odbcinst.ini")) return BOS_CONFIG_ODBCINST;
  // The library's own files are recognised only as written.
  if (strcmp(name, ".zulib.ini") == 0) return BOS_CONFIG_ZULIB;
  if (strcmp(name, ".system.defaults") == 0) return BOS_CONFIG_SYSTEM;
  return BOS_CONFIG_NONE;
}

int bosHomeName(char* out, size_t size, const char* name) {
  const char* home = bosEnvValue("HOME");
  if (home == nullptr) return bosCopyName(out, size, name);
  return bosJoinPath(out, size, home, name);
}

int bosApplyOverride(BosConfigKind kind, char* working, size_t size, BosNameStatus* seen) {
  const char* override = nullptr;
  switch (kind) {
    case BOS_CONFIG_ODBC:
      override = firstSet("ODBCINI", "ODBC_INI");
      break;
    case BOS_CONFIG_ODBCINST:
      override = firstSet("ODBCINST", "ODBCINSTINI");
      break;
    case BOS_CONFIG_ZULIB:
    case BOS_CONFIG_SYSTEM:
      // The home file wins; the variable only stands in for a missing one.
      if (bosexist(working)) return 0;
      override = bosEnvValue(kind == BOS_CONFIG_ZULIB ? "ZULIB_INI" : "ZU_SYSTEM_INI");
      break;
    case BOS_CONFIG_NONE:
      return 0;
  }
  if (override != nullptr && bosCopyName(working, size, override) != 0) return ENAMETOOLONG;
  if (kind != BOS_CONFIG_ODBC && kind != BOS_CONFIG_ODBCINST) return 0;
  // The ODBC files must exist; something that is there but is no regular
  // file is reported as missing too.
  errno = 0;
  if (bosexist(working, seen)) return 0;
  return errno != 0 ? errno : ENOENT;
}
