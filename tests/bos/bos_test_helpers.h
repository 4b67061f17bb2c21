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

#include "zu/core/error.h"

#include "support/test_support.h"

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

// Installs a keep-all error list whose new errors all carry the given text
// (for example "[%s1][%s2][%d1]"), so the parameters an error received show
// in its text.
class TemplateErrors {
 public:
  explicit TemplateErrors(const char16_t* text) : list_(new List(text)) {
    ZuErrorKeeper::setErrorList(list_);
  }
  ~TemplateErrors() { delete ZuErrorKeeper::giveUpErrorList(); }
  TemplateErrors(const TemplateErrors&) = delete;
  TemplateErrors& operator=(const TemplateErrors&) = delete;

  uint16_t number() const { return ZuErrorKeeper::getLastErrorNumber(); }
  int count() const { return list_->getErrorCount(); }
  ZuError* last() const { return ZuErrorKeeper::getLastError(); }
  std::u16string text() const {
    ZuError* error = last();
    return error != nullptr ? std::u16string(error->getErrorTextW()) : u"";
  }

 private:
  class List : public ZuErrorList {
   public:
    explicit List(const char16_t* text) : ZuErrorList(nullptr, 1), text_(text) {}
    ZuError* allocError(uint16_t number, const char16_t*, ErrorType type, uint16_t stateId,
                        int32_t native) override {
      return new ZuError(number, text_, type, stateId, native);
    }

   private:
    const char16_t* text_;
  };
  List* list_;
};

inline void clearConfigEnvironment() {
  for (const char* name : {"ODBCINI", "ODBC_INI", "ODBCINST", "ODBCINSTINI", "ZULIB_INI",
                           "ZU_SYSTEM_INI", "ZU_TMPDIR", "TMPDIR", "HOME", "ZU"}) {
    unsetenv(name);
  }
}

}  // namespace bostest

#endif
