// The library names the OpenSSL bindings derive and try, and the seeding of
// the random generator.
#include "security/library_names.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"
#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/security/openssl_binding.h"

namespace {

// The fixture library that copyTo places under each derived name; which copy gets bound shows
// which path was tried.
const std::string kStandIn = std::string(ZU_FIXTURE_DIR) + "/libfakecipher.so";

// Resolves the first entry of the bound mapper with dladdr to learn which file supplied it. The
// result is "" if nothing is bound or the address resolves to no file.
std::string libraryOf(const UtlLibCallMapper& binding) {
  Dl_info info{};
  ZuEntryPoint entry = binding.getCallMapper() != nullptr ? binding.getCallMapper()->entry(0) : nullptr;
  if (entry == nullptr || dladdr(reinterpret_cast<void*>(entry), &info) == 0) return "";
  return info.dli_fname != nullptr ? info.dli_fname : "";
}

// Creates the parent directory and copies the fixture there. The path is returned even if the
// shell command fails.
std::string copyTo(const std::string& path) {
  std::string output;
  zutest::runCommand("mkdir -p \"$(dirname '" + path + "')\" && cp '" + kStandIn + "' '" + path + "'",
                     &output);
  return path;
}

TEST(DerivedLibraryName, FromTheModuleName) {
  struct Case {
    const char* module;
    const char* name;
    const char* directory;
  };
  // A trailing r or R on the module name gives the same library name. A directory part is kept
  // with its trailing slash in directory, and the name is built without it.
  const Case cases[] = {
      {"XKdrv27", "libXKssl27.so", ""},           {"XKdrv27r", "libXKssl27.so", ""},
      {"XKdrv27R", "libXKssl27.so", ""},          {"/opt/xk/lib/XKdrv27", "libXKssl27.so", "/opt/xk/lib/"},
      {"lib/XKodbc25r", "libXKssl25.so", "lib/"}, {"abc", "libabsslbc.so", ""},
  };
  for (const Case& c : cases) {
    char name[ZU_PATH_AREA];
    char directory[ZU_PATH_AREA];
    ASSERT_EQ(0, zuDeriveLibraryName(c.module, name, directory)) << c.module;
    EXPECT_STREQ(c.name, name) << c.module;
    EXPECT_STREQ(c.directory, directory) << c.module;
  }
  // Names too short to derive from fail and leave name empty; a null directory pointer is
  // accepted.
  for (const char* tooShort : {"", "ab", "/opt/xk/x"}) {
    char name[ZU_PATH_AREA];
    EXPECT_EQ(1, zuDeriveLibraryName(tooShort, name, nullptr)) << tooShort;
    EXPECT_STREQ("", name);
  }
}

TEST(DerivedLibraryName, PublicFormReadsTheModuleName) {
  // Runs in a child because BZUHINST is process-wide and each case sets it.
  int status = zutest::inChild([] {
    char module[] = "/opt/xk/XKdrv27r";
    BZUHINST = module;
    char out[32];
    CHILD_CHECK(zuDeriveOpenSSLName(out, sizeof out) == 0);
    CHILD_CHECK_STR("libXKssl27.so", out);
    // "libXKssl27.so" is 13 characters, so it needs 14 bytes with the terminator.
    CHILD_CHECK(zuDeriveOpenSSLName(out, 13) == 1);  // no room for the terminator
    char empty[] = "";
    BZUHINST = empty;
    CHILD_CHECK(zuDeriveOpenSSLName(out, sizeof out) == 1);
    return 0;
  });
  EXPECT_EQ(0, status);
}

// Where the cipher binding finds its library. A stand-in named as derived
// sits in the module's directory, the installation directory's "lib", and
// the working directory; the system's libcrypto is the last resort.
TEST(LibraryFallback, TriesNamesInOrderAndNeverTheWorkingDirectory) {
  // Copies of the fixture are placed in the module's directory, the installation's lib, the
  // working directory and a configured path; each case shows which one is bound.
  zutest::ScratchDir root;
  const std::string inModuleDir = copyTo(root.file("mod/libXKssl27.so"));
  const std::string inInstallLib = copyTo(root.file("inst/lib/libXKssl27.so"));
  copyTo(root.file("libXKssl27.so"));
  const std::string configured = copyTo(root.file("configured/libmine.so"));

  struct Case {
    const char* label;
    std::string module;
    std::string installDir;
    std::string configured;
    std::string expected;  // the bound file, or a suffix of it for the system's
  };
  // Only absolute module or installation directories are used, and the module directory comes
  // first. Relative ones and the working directory fall through to the system libcrypto, and a
  // configured name wins over everything.
  const Case cases[] = {
      {"absolute module directory", root.file("mod/XKdrv27"), "", "", inModuleDir},
      {"module directory first", root.file("mod/XKdrv27"), root.file("inst"), "", inModuleDir},
      {"absolute installation directory", "XKdrv27", root.file("inst"), "", inInstallLib},
      {"relative module directory", "mod/XKdrv27", "", "", "/libcrypto.so.3"},
      {"relative installation directory", "XKdrv27", "inst", "", "/libcrypto.so.3"},
      {"working directory", "XKdrv27", "", "", "/libcrypto.so.3"},
      {"no module name", "", "", "", "/libcrypto.so.3"},
      {"configured name", root.file("mod/XKdrv27"), root.file("inst"), configured, configured},
  };
  for (const Case& c : cases) {
    int status = zutest::inChild([&] {
      CHILD_CHECK(chdir(root.path().c_str()) == 0);
      // An unset XK_INSTALLDIR and a nonexistent installation directory keep the real environment
      // out of the cases that set no installation directory.
      unsetenv("XK_INSTALLDIR");
      bosSetInstallDir(c.installDir.empty() ? "/nonexistent-install-dir" : c.installDir.c_str());
      std::string module = c.module;
      BZUHINST = module.data();
      zutest::ErrorListScope scope;
      // An error raised before the load; afterwards it must still be the only entry in the list.
      addError(ZU_ERR_FILE_NOT_FOUND) << "earlier";
      ZuCipherCallMapper cipher;
      CHILD_CHECK(cipher.load(c.configured.empty() ? nullptr : c.configured.c_str()) == 0);
      std::string bound = libraryOf(cipher);
      CHILD_CHECK(bound.size() >= c.expected.size());
      CHILD_CHECK_STR(c.expected, bound.substr(bound.size() - c.expected.size()));
      // Failed attempts before the one that worked leave nothing behind,
      // and take nothing that was there before.
      CHILD_CHECK(scope.list().getCount() == 1);
      CHILD_CHECK(scope.lastNumber() == ZU_ERR_FILE_NOT_FOUND);
      return 0;
    });
    EXPECT_EQ(0, status) << c.label;
  }
}

// A fixture exists in the module directory, yet a missing configured name fails the load instead
// of falling back to it.
TEST(LibraryFallback, ConfiguredNameIsTheOnlyOneTried) {
  zutest::ScratchDir root;
  copyTo(root.file("mod/libXKssl27.so"));
  int status = zutest::inChild([&] {
    std::string module = root.file("mod/XKdrv27");
    BZUHINST = module.data();
    zutest::ErrorListScope scope;
    const std::string missing = root.file("missing.so");
    ZuCipherCallMapper cipher;
    CHILD_CHECK(cipher.load(missing.c_str()) == 1);
    CHILD_CHECK(!cipher.isBound());
    CHILD_CHECK(scope.lastNumber() == ZU_ERR_LIBRARY_NOT_OPENED);
    ZuCryptoCallMapper crypto;
    CHILD_CHECK(crypto.load(missing.c_str()) == 1);
    CHILD_CHECK(!crypto.isBound());
    return 0;
  });
  EXPECT_EQ(0, status);
}

// Seeding runs when a crypto binding makes its mapper, so each case binds
// in a child by a name no other binding of that process used.
struct SeedCase {
  // The case name printed when a child fails.
  const char* label;
  const char* file;  // "@seed" stands for the seed file's path
  // Bytes to load from the seed file: 0 and other negative counts load 32, -1 loads the whole
  // file, and a positive count is used as given.
  int32_t count;
  // Nonzero skips the seed file and polls instead; 0 bytes are loaded even when a file is named.
  int16_t noSeedFile;
  const char* randFileEnv;  // "@seed", "@missing" or null (unset)
  int result;
  // The number getSeedBytesLoaded must report after initialize.
  int32_t loaded;
};

TEST(RandomSeeding, SeedFileAndByteCount) {
  zutest::ScratchDir dir;
  const std::string seed = dir.write("seed", std::string(100, 'x'));
  const std::string missing = dir.file("missing");
  std::string cryptoPath;
  {
    // Binds the system libcrypto once in the parent to learn its absolute path; each child then
    // initializes from that path.
    ZuCryptoCallMapper crypto;
    ASSERT_EQ(0, crypto.load(nullptr));
    Dl_info info{};
    ASSERT_NE(
        0, dladdr(reinterpret_cast<void*>(crypto.getCallMapper()->entry(ZuCryptoCallMapper::SLOT_RAND_POLL)),
                  &info));
    cryptoPath = info.dli_fname;
    ASSERT_EQ('/', cryptoPath[0]);
  }
  // Turns the "@seed" and "@missing" markers into real paths; null becomes "".
  auto expand = [&](const char* text) -> std::string {
    if (text == nullptr) return "";
    if (std::string(text) == "@seed") return seed;
    if (std::string(text) == "@missing") return missing;
    return text;
  };

  // A file name of RANDFILE, in any letter case, means the file the RANDFILE variable names; a
  // RANDFILE pointing nowhere fails with ZU_ERR_NO_SEED_FILE, while an unreadable named file falls
  // back to polling.
  const SeedCase cases[] = {
      {"no file: the system's random device", nullptr, 0, 0, nullptr, 0, 32},
      {"empty file name", "", 0, 0, nullptr, 0, 32},
      {"RANDFILE, count 0 loads 32", "RANDFILE", 0, 0, "@seed", 0, 32},
      {"RANDFILE in any case, -1 loads the whole file", "randFile", -1, 0, "@seed", 0, 100},
      {"a positive count as given", "RandFile", 50, 0, "@seed", 0, 50},
      {"other counts load 32", "RANDFILE", -7, 0, "@seed", 0, 32},
      {"a named file", "@seed", -1, 0, nullptr, 0, 100},
      {"RANDFILE naming no file fails", "RANDFILE", 0, 0, "@missing", 1, 0},
      {"no seed file: polled", "@seed", -1, 1, nullptr, 0, 0},
      {"an unreadable file is polled instead", "@missing", 0, 0, nullptr, 0, 0},
  };
  for (const SeedCase& c : cases) {
    int status = zutest::inChild([&] {
      if (c.randFileEnv != nullptr) {
        setenv("RANDFILE", expand(c.randFileEnv).c_str(), 1);
      } else {
        unsetenv("RANDFILE");
      }
      std::string file = expand(c.file);
      zutest::ErrorListScope scope;
      ZuCryptoCallMapper crypto;
      // A null file pointer and an empty name are both passed, and both load 32 bytes from the
      // system's random device.
      crypto.setPRNGSeedOptions(c.file == nullptr ? nullptr : file.c_str(), c.count, c.noSeedFile);
      CHILD_CHECK(crypto.initialize(cryptoPath.c_str()) == c.result);
      CHILD_CHECK(crypto.isBound() == (c.result == 0));
      CHILD_CHECK(crypto.getSeedBytesLoaded() == c.loaded);
      if (c.result != 0) CHILD_CHECK(scope.lastNumber() == ZU_ERR_NO_SEED_FILE);
      return 0;
    });
    EXPECT_EQ(0, status) << c.label;
  }
}

}  // namespace
