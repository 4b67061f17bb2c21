// Helpers for the operating-system layer tests: checks that run inside a
// forked child (environment, working directory and descriptors stay
// there) and capture of the diagnostic lines written to standard output.
#ifndef ZU_TESTS_BOS_BOS_TEST_HELPERS_H
#define ZU_TESTS_BOS_BOS_TEST_HELPERS_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/test_support.h"

// Inside zutest::inChild: report on stderr and end the child with 1.
#define CHILD_CHECK(cond)                                                             \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      fprintf(stderr, "%s:%d: child check failed: %s\n", __FILE__, __LINE__, #cond); \
      return 1;                                                                       \
    }                                                                                 \
  } while (0)

#define CHILD_CHECK_STR(expected, actual)                                                    \
  do {                                                                                       \
    std::string e_ = (expected);                                                             \
    std::string a_ = (actual);                                                               \
    if (e_ != a_) {                                                                          \
      fprintf(stderr, "%s:%d: expected \"%s\", got \"%s\"\n", __FILE__, __LINE__, e_.c_str(), \
              a_.c_str());                                                                   \
      return 1;                                                                              \
    }                                                                                        \
  } while (0)

namespace bostest {

// Sends standard output to a file until finish() returns what was written.
class StdoutCapture {
 public:
  explicit StdoutCapture(std::string path) : path_(std::move(path)) {
    fflush(stdout);
    int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    saved_ = dup(1);
    dup2(file, 1);
    close(file);
  }
  std::string finish() {
    fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    return zutest::readFile(path_);
  }

 private:
  std::string path_;
  int saved_ = -1;
};

inline void clearConfigEnvironment() {
  for (const char* name : {"ODBCINI", "ODBC_INI", "ODBCINST", "ODBCINSTINI", "ZULIB_INI",
                           "ZU_SYSTEM_INI", "ZU_TMPDIR", "TMPDIR", "HOME", "ZU"}) {
    unsetenv(name);
  }
}

}  // namespace bostest

#endif
