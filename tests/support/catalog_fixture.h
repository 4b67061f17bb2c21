// Message catalogs compiled for a test: an installation directory in a
// scratch directory, holding catalogs built with gencat from given texts.
#ifndef ZU_TESTS_SUPPORT_CATALOG_FIXTURE_H
#define ZU_TESTS_SUPPORT_CATALOG_FIXTURE_H

#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace zutest {

class CatalogTree {
 public:
  // The installation directory (no catalogs yet).
  const std::string& installDir() const { return dir_.path(); }

  // Compiles "$set 1" followed by the lines into
  // <installDir>/locale/<language>/LC_MESSAGES/<file>; returns its path.
  std::string add(const std::string& language, const std::string& lines,
                  const std::string& file = "vqutl27.mo") const {
    std::string folder = dir_.path() + "/locale/" + language + "/LC_MESSAGES";
    std::string source = dir_.write(language + "-" + file + ".msg", "$set 1\n" + lines);
    std::string target = folder + "/" + file;
    std::string output;
    if (runCommand("mkdir -p '" + folder + "' && gencat '" + target + "' '" + source + "' 2>&1",
                   &output) != 0) {
      fprintf(stderr, "gencat failed: %s\n", output.c_str());
      std::abort();
    }
    return target;
  }

 private:
  ScratchDir dir_;
};

}  // namespace zutest

#endif
