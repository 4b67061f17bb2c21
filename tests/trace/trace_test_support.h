// Helpers of the tracing tests: attribute strings and the trace files of a
// scratch directory.
#ifndef ZU_TESTS_TRACE_TRACE_TEST_SUPPORT_H
#define ZU_TESTS_TRACE_TRACE_TEST_SUPPORT_H

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/test_support.h"

namespace tracetest {

// Every regular file of the directory by name, with its contents.
inline std::map<std::string, std::string> filesIn(const std::string& directory) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_regular_file()) out[entry.path().filename().string()] = zutest::readFile(entry.path().string());
  }
  return out;
}

// Bytes on disk, not counting what a stream still holds.
inline long long diskSize(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

inline std::string text(char fill, size_t length) { return std::string(length, fill); }

}  // namespace tracetest

#endif
