// Reading the installation directory, and the INI lookup behind it that the
// configuration area serves: bos sits below config and cannot call it.
#ifndef ZU_BOS_INSTALL_DIR_H
#define ZU_BOS_INSTALL_DIR_H

#include <cstddef>
#include <cstdint>

#include "zu/base/thread_annotations.h"
#include "zu/mds/critical_section.h"

// Copies the installation directory into out (size bytes, cut to fit) as one
// whole value; returns its length.
size_t bosCopyInstallDir(char* out, size_t size) ZU_EXCLUDES(CritOpen);

// Which file an "InstallDir" lookup reads: ".odbc.ini" through the task's
// cache list, or ".odbcinst.ini" as a private profile.
enum BosInstallDirFile { BOS_INSTALLDIR_ODBC_INI, BOS_INSTALLDIR_ODBCINST_INI };
// Fills out (size bytes) with entry "InstallDir" of section "ODBC", or with
// "" when there is none. Called with CritOpen held.
using BosInstallDirLookup = void (*)(BosInstallDirFile file, char* out, uint32_t size);
// Installs the lookup and returns the one it replaces. Until one is
// installed (null), the entry counts as absent.
BosInstallDirLookup bosSetInstallDirLookup(BosInstallDirLookup lookup) ZU_EXCLUDES(CritOpen);

#endif
