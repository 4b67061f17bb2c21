// Helpers shared by the test programs: scratch directories, files, child
// processes for environment-dependent cases, and an installed error list.
#ifndef ZU_TESTS_SUPPORT_TEST_SUPPORT_H
#define ZU_TESTS_SUPPORT_TEST_SUPPORT_H

#include <cstdio>
#include <functional>
#include <string>

#include "zu/core/error.h"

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

namespace zutest {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes contents to name inside the directory; returns the full path.
  std::string write(const std::string& name, const std::string& contents) const;

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& contents);
std::string readFile(const std::string& path);

// Runs body in a forked child and returns its exit status (body's result),
// or -1 when the child died. Use it for anything that sets the environment
// or the working directory, so no state leaks between tests.
int inChild(const std::function<int()>& body);

// Runs body in a forked child whose standard output goes to a file, and
// returns what it printed; *status (when given) receives body's result.
std::string captureStdout(const std::function<int()>& body, int* status = nullptr);

// Runs a command line, capturing standard output; returns the exit status.
int runCommand(const std::string& command, std::string* output);

// Installs a keep-all error list on the calling thread for one scope.
class ErrorListScope {
 public:
  explicit ErrorListScope(uint8_t multiple = 1);
  ~ErrorListScope();
  ErrorListScope(const ErrorListScope&) = delete;
  ErrorListScope& operator=(const ErrorListScope&) = delete;

  ZuErrorList& list() { return *list_; }
  uint16_t lastNumber() const;

 private:
  ZuErrorList* list_;
};

}  // namespace zutest

#endif
