/*
 * Implements the shared test helpers. ScratchDir creates a unique directory with mkdtemp and
 * deletes its whole tree when destroyed. inChild forks and returns the child's exit code,
 * captureStdout builds on it by pointing stdout at a scratch file, and runCommand reads a shell
 * command's output through popen. ErrorListScope hands a new ZuErrorList to ZuErrorKeeper when
 * constructed and deletes whatever giveUpErrorList returns when destroyed.
 */
#include "support/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zutest {

ScratchDir::ScratchDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "zutest.XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's own writable buffer.
  char* made = mkdtemp(templ.data());
  if (made == nullptr) std::abort();
  path_ = made;
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::string& contents) const {
  std::string full = file(name);
  writeFile(full, contents);
  return full;
}

void writeFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int inChild(const std::function<int()>& body) {
  // Flushing every stream before fork keeps text still buffered in the parent from being written a
  // second time by the child's copy.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // A child that hangs dies by the alarm, so the wait below is bounded.
    alarm(60);
    int status = body();
    fflush(nullptr);
    // _exit skips the exit handlers and static destructors the child inherited, so stdio is
    // flushed by hand just before it.
    _exit(status);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child killed by a signal, the alarm included, reports -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string captureStdout(const std::function<int()>& body, int* status) {
  ScratchDir dir;
  std::string path = dir.file("stdout");
  int result = inChild([&] {
    fflush(stdout);
    // Earlier buffered text is flushed first so it stays out of the file; 99 marks a failed
    // redirection.
    if (freopen(path.c_str(), "w", stdout) == nullptr) return 99;
    int rc = body();
    fflush(stdout);
    return rc;
  });
  if (status != nullptr) *status = result;
  return readFile(path);
}

int runCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  // pclose returns a wait status, decoded like waitpid's.
  int status = pclose(pipe);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ErrorListScope::ErrorListScope(uint8_t multiple) : list_(new ZuErrorList(nullptr, multiple)) {
  if (list_ == nullptr || ZuErrorKeeper::setErrorList(list_) != 0) std::abort();
}

ErrorListScope::~ErrorListScope() { delete ZuErrorKeeper::giveUpErrorList(); }

uint16_t ErrorListScope::lastNumber() const { return ZuErrorKeeper::getLastErrorNumber(); }

}  // namespace zutest
