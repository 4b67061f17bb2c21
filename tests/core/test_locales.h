// Locales for the text-routine tests: the system's UTF-8 locale, and
// locales generated with localedef below the test build tree on first use
// (a double-byte one and a single-byte one with letters above 0x7F), so the
// tests need nothing installed beyond the locale sources.
#ifndef ZU_TESTS_CORE_TEST_LOCALES_H
#define ZU_TESTS_CORE_TEST_LOCALES_H

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace zutest {

// Builds <language>.<charmap> below the build tree unless it is there.
// Test processes may race: each builds into its own scratch directory and
// renames it into place, and a loser's rename fails harmlessly.
inline bool generatedLocale(const std::string& language, const std::string& charmap, std::string* root) {
  *root = std::string(ZU_TEST_BINARY_DIR) + "/locales";
  std::string name = language + "." + charmap;
  std::string target = *root + "/" + name;
  struct stat info;
  if (stat((target + "/LC_CTYPE").c_str(), &info) == 0) return true;
  mkdir(root->c_str(), 0755);
  std::string scratch = *root + "/.build-" + std::to_string(getpid());
  std::string output;
  std::string ignored;
  runCommand("mkdir -p '" + scratch + "' && localedef -f " + charmap + " -i " + language + " '" + scratch +
                 "/" + name + "' 2>&1",
             &output);
  rename((scratch + "/" + name).c_str(), target.c_str());
  runCommand("rm -rf '" + scratch + "'", &ignored);
  if (stat((target + "/LC_CTYPE").c_str(), &info) == 0) return true;
  fprintf(stderr, "localedef could not build %s: %s\n", name.c_str(), output.c_str());
  return false;
}

// Switches LC_CTYPE to a generated locale. For a forked child (inChild):
// it changes the process's locale and environment.
inline bool useGeneratedLocale(const std::string& language, const std::string& charmap) {
  std::string root;
  if (!generatedLocale(language, charmap, &root)) return false;
  setenv("LOCPATH", root.c_str(), 1);
  return setlocale(LC_CTYPE, (language + "." + charmap).c_str()) != nullptr;
}

// A double-byte locale: lead bytes 0x81-0xFE, trail bytes 0x40-0xFE (ASCII
// letters and "\" among them).
inline bool useGbkLocale() { return useGeneratedLocale("zh_CN", "GBK"); }
// A single-byte locale with Latin-1 letters.
inline bool useLatin1Locale() { return useGeneratedLocale("en_US", "ISO-8859-1"); }
inline bool useUtf8Locale() { return setlocale(LC_CTYPE, "C.utf8") != nullptr; }

}  // namespace zutest

#endif
