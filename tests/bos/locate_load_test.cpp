// The installation directory, the file search over directory lists and the
// shared-library loader.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bos/install_dir.h"
#include "zu/bos/bos.h"
#include "zu/core/error_numbers.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The build supplies the directory of fixture files, testdriver.so and notalib.so among them.
const std::string kFixtures = ZU_FIXTURE_DIR;

std::string installDir() {
  // The buffer is the size of InstallDirLocation, so the whole stored value fits.
  char copy[sizeof InstallDirLocation];
  bosCopyInstallDir(copy, sizeof copy);
  return copy;
}

TEST(AppendPath, EveryElementEndsInColon) {
  // Each call adds the name plus ':' to a malloc'd list and returns the list, possibly moved,
  // which the caller frees.
  char* list = appendPath(nullptr, "a");
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list, "a:");
  list = appendPath(list, "b/c");
  EXPECT_STREQ(list, "a:b/c:");
  // A null name returns the list unchanged; with both null the result is null.
  char* same = appendPath(list, nullptr);
  EXPECT_EQ(same, list);
  free(same);
  EXPECT_EQ(appendPath(nullptr, nullptr), nullptr);
}

// Sets a clean environment for the search in a child process.
void searchEnvironment(const std::string& root) {
  // An empty value clears the stored directory, so the search reads it again from XK_INSTALLDIR.
  bosSetInstallDir("");  // let the search set it from XK_INSTALLDIR
  // Every variable the search reads is unset first, so only the values set below take part.
  for (const char* name : {"PATH", "HOME", "ZU", "ZULIB", "LD_LIBRARY_PATH", "LD_RUN_PATH",
                           "XK_INSTALLDIR", "ODBCINI", "ODBC_INI"}) {
    unsetenv(name);
  }
  setenv("XK_INSTALLDIR", (root + "/inst/").c_str(), 1);
  setenv("HOME", (root + "/home").c_str(), 1);
  setenv("ZU", (root + "/zu").c_str(), 1);
  setenv("ZULIB", (root + "/zulib1:" + root + "/zulib2/").c_str(), 1);
  // The empty element between "::" yields no candidate; the expected trace lists only ld and ld2.
  setenv("LD_LIBRARY_PATH", (root + "/ld::" + root + "/ld2").c_str(), 1);
  setenv("LD_RUN_PATH", (root + "/run").c_str(), 1);
  setenv("PATH", (root + "/bin").c_str(), 1);
}

TEST(LocateFile, CandidatesFollowTheListOrderNotTheBitOrder) {
  zutest::ScratchDir dir;
  const std::string r = dir.path();
  std::string out = zutest::captureStdout([&] {
    searchEnvironment(r);
    // Changing into r makes r the first candidate, the current directory.
    if (chdir(r.c_str()) != 0) return 2;
    BOS_RUNTIME_DEBUG.flags = ZU_DEBUG_LOCATE;
    char result[1024] = "stale";
    // Mask 0x3F enables every list, and no candidate exists, so the result is 1 with the buffer
    // emptied.
    int rc = bosLocateFile(result, "f", 0x3F);
    return rc == 1 && result[0] == '\0' ? 0 : 1;
  });
  // Every directory gives two candidates, dir/f and dir/../f, in this order.
  auto both = [](const std::string& d) {
    return "LocateFile: " + d + "/f\nLocateFile: " + d + "/../f\n";
  };
  // The order runs: current directory, install directory and its lib, HOME, ZU, each ZULIB entry,
  // LD_LIBRARY_PATH, LD_RUN_PATH, /usr/local/lib, then PATH. The install directory shows without
  // the slash given in XK_INSTALLDIR.
  std::string expected = both(r) + both(r + "/inst") + both(r + "/inst/lib") + both(r + "/home") +
                         both(r + "/zu") + both(r + "/zulib1") + both(r + "/zulib2") +
                         both(r + "/ld") + both(r + "/ld2") + both(r + "/run") +
                         both("/usr/local/lib") + both(r + "/bin");
  EXPECT_EQ(out, expected);
}

TEST(LocateFile, ParentCandidateOnlyWithLibraryDirectories) {
  zutest::ScratchDir dir;
  const std::string r = dir.path();
  std::string out = zutest::captureStdout([&] {
    searchEnvironment(r);
    BOS_RUNTIME_DEBUG.flags = ZU_DEBUG_LOCATE;
    // A null result buffer is accepted, and the return value becomes the child's status.
    return bosLocateFile(nullptr, "f", BOS_LOCATE_ZUDIRS | BOS_LOCATE_PATH);
  });
  // These two bits give each directory once and no "/../f" candidate; the trailing slash of zulib2
  // is dropped.
  EXPECT_EQ(out, "LocateFile: " + r + "/zu/f\nLocateFile: " + r + "/zulib1/f\nLocateFile: " + r +
                     "/zulib2/f\nLocateFile: " + r + "/bin/f\n");
}

TEST(LocateFile, FindsTheFirstRegularFile) {
  zutest::ScratchDir dir;
  const std::string r = dir.path();
  fs::create_directories(r + "/zulib1/f");  // a directory named f is no match
  fs::create_directories(r + "/zulib2");
  fs::create_directories(r + "/ld");
  zutest::writeFile(r + "/zulib2/f", "x");
  zutest::writeFile(r + "/ld/f", "x");
  int status = zutest::inChild([&] {
    searchEnvironment(r);
    char result[1024];
    // The directory named f under zulib1 is passed over, and the regular file in zulib2 wins over
    // the one in ld.
    if (bosLocateFile(result, "f", 0x0C) != 0) return 1;
    return std::string(result) == r + "/zulib2/f" ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

TEST(LocateFile, ExistingNameWinsWithoutSearch) {
  zutest::ScratchDir dir;
  std::string file = dir.write("here", "x");
  std::string out = zutest::captureStdout([&] {
    BOS_RUNTIME_DEBUG.flags = ZU_DEBUG_LOCATE;
    char result[1024];
    // A name that already exists comes back as it is, and the empty trace shows that no search
    // ran.
    int rc = bosLocateFile(result, file.c_str(), 0x3F);
    return rc == 0 && file == result ? 0 : 1;
  });
  EXPECT_EQ(out, "");
}

TEST(LocateFile, OverlongNameIsRefused) {
  std::string name(2000, 'a');
  char result[1024] = "x";
  // A 2000-byte name is refused with 1 and an emptied result.
  EXPECT_EQ(bosLocateFile(result, name.c_str(), 0x3F), 1);
  EXPECT_STREQ(result, "");
}

TEST(InstallDir, TrimsBlanksAndOneSlash) {
  struct Case {
    const char* given;
    const char* stored;
    int result;
  } cases[] = {
      {"/opt/zu", "/opt/zu", 0},     {"/opt/zu/ ", "/opt/zu", 0}, {"/opt/zu//", "/opt/zu/", 0},
      {"/opt/zu \t", "/opt/zu", 0},  {"/", "", 1},                {"", "", 1},
      {" ", " ", 0},                 {"  /", "  ", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(bosSetInstallDir(c.given), c.result);
    EXPECT_EQ(installDir(), c.stored);
  }
}

TEST(InstallDir, TakenFromEnvironmentThenDataSourceFileThenDriverFile) {
  zutest::ScratchDir home;
  // Blanks around '=' are allowed, and the trailing slash is trimmed like a set value.
  home.write(".odbc.ini", "[ODBC]\nInstallDir = /from/odbc.ini/\n");
  home.write(".odbcinst.ini", "[ODBC]\nInstallDir=/from/odbcinst.ini\n");
  struct Case {
    const char* what;
    const char* xkInstallDir;  // null: unset
    const char* expected;
  } cases[] = {
      {"variable wins", "/from/env/", "/from/env"},
      {"data-source file", nullptr, "/from/odbc.ini"},
      {"empty variable skips the data-source file", "", "/from/odbcinst.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int status = zutest::inChild([&] {
      // These variables are unset so that the lookup reads the files under HOME.
      unsetenv("ODBCINI");
      unsetenv("ODBC_INI");
      unsetenv("ODBCINST");
      unsetenv("ODBCINSTINI");
      setenv("HOME", home.path().c_str(), 1);
      if (c.xkInstallDir != nullptr) {
        setenv("XK_INSTALLDIR", c.xkInstallDir, 1);
      } else {
        unsetenv("XK_INSTALLDIR");
      }
      if (bosSetInstallDir(nullptr) != 0) return 1;
      return installDir() == c.expected ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
  }
}

TEST(InstallDir, WithoutTheConfigLookupTheFilesCountAsAbsent) {
  zutest::ScratchDir home;
  home.write(".odbc.ini", "[ODBC]\nInstallDir=/from/odbc.ini\n");
  int status = zutest::inChild([&] {
    unsetenv("XK_INSTALLDIR");
    unsetenv("ODBCINI");
    unsetenv("ODBC_INI");
    setenv("HOME", home.path().c_str(), 1);
    // Setting a null lookup returns the one in place, which is put back further on.
    BosInstallDirLookup served = bosSetInstallDirLookup(nullptr);
    if (served == nullptr) return 1;  // the configuration area installs one
    // Without a lookup the file is ignored: the result is 1 and nothing is stored.
    if (bosSetInstallDir(nullptr) != 1 || !installDir().empty()) return 2;
    bosSetInstallDirLookup(served);
    return bosSetInstallDir(nullptr) == 0 && installDir() == "/from/odbc.ini" ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
}

// Two long directories that differ in every name byte: a copy made while
// the other was being written matches neither.
TEST(ConcurrentInstallDir, EveryReaderSeesOneWholeDirectory) {
  zutest::ScratchDir dir;
  std::string paths[2];
  for (int i = 0; i < 2; ++i) {
    paths[i] = dir.path();
    // Four levels of 200 'a' or 200 'b' make the two paths differ in every name byte.
    for (int level = 0; level < 4; ++level) paths[i] += "/" + std::string(200, "ab"[i]);
    fs::create_directories(paths[i]);
    zutest::writeFile(paths[i] + "/zu-install-probe", "x");
  }
  // The probe path must fit the 1024-byte result buffer of bosLocateFile.
  ASSERT_LT(paths[0].size() + sizeof "/zu-install-probe", 1024u);
  const std::string saved = installDir();
  ASSERT_EQ(bosSetInstallDir(paths[0].c_str()), 0);

  constexpr int kRounds = 2000;
  std::atomic<bool> go{false};
  std::atomic<int> torn{0};
  std::atomic<int> missed{0};
  auto isWhole = [&](const std::string& seen) { return seen == paths[0] || seen == paths[1]; };
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      while (!go.load()) std::this_thread::yield();
      // The two writers are one round apart, so in each round they set different paths.
      for (int round = 0; round < kRounds; ++round) bosSetInstallDir(paths[(round + w) % 2].c_str());
    });
  }
  for (int r = 0; r < 2; ++r) {
    threads.emplace_back([&] {
      char found[1024];
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        // missed counts probes not found; torn counts directories that match neither path.
        if (bosLocateFile(found, "zu-install-probe", BOS_LOCATE_INSTALLDIR) != 0) {
          ++missed;
        } else if (!isWhole(fs::path(found).parent_path().string())) {
          ++torn;
        }
      }
    });
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        // The copy made by bosCopyInstallDir must also be one whole path.
        if (!isWhole(installDir())) ++torn;
      }
    });
  }
  go.store(true);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(missed.load(), 0);
  EXPECT_EQ(torn.load(), 0);
  // The directory from before the test is put back for later tests.
  bosSetInstallDir(saved.c_str());
}

TEST(LoadLibrary, AddsSuffixesAndLoads) {
  zutest::ScratchDir dir;
  fs::copy_file(kFixtures + "/testdriver.so", dir.file("drv27.so"));
  fs::copy_file(kFixtures + "/testdriver.so", dir.file("drv.so"));
  struct Case {
    std::string name;
    unsigned char version;
  } cases[] = {
      {dir.file("drv"), 0},
      {dir.file("drv.so  "), 0},
      {dir.file("drv"), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    void* handle = bosLoadLibrary(c.name.c_str(), c.version);
    ASSERT_NE(handle, nullptr);
    // Each handle must export createPackage, which shows that the fixture library loaded.
    EXPECT_NE(dlsym(handle, "createPackage"), nullptr);
    dlclose(handle);
  }
  // The UTF-16 form returns null for a library that does not exist.
  void* wide = bosLoadLibrary(u"/nonexistent/dir/lib", 0);
  EXPECT_EQ(wide, nullptr);
}

TEST(LoadLibrary, LoaderRefusalRecords1523OnlyWhenFound) {
  zutest::ErrorListScope errors;
  // notalib.so exists, but the loader refuses it, so ZU_ERR_LOAD_LIBRARY is recorded once.
  EXPECT_EQ(bosLoadLibrary((kFixtures + "/notalib.so").c_str(), 0), nullptr);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_LOAD_LIBRARY);
  EXPECT_EQ(errors.list().getErrorCount(), 1);

  // A missing file gives null without adding an error; the count stays 1.
  EXPECT_EQ(bosLoadLibrary("/nonexistent/dir/lib", 0), nullptr);
  EXPECT_EQ(errors.list().getErrorCount(), 1);
}

TEST(LoadLibrary, VersionNameAppendsTwentySeven) {
  char name[16] = "libzu";
  // "27" is appended in place, so the buffer needs room for it.
  bosdllname(name);
  EXPECT_STREQ(name, "libzu27");
}

}  // namespace
