// The launcher run as a process against fixture drivers and data-source
// files, each case in its own home directory and environment.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = ZU_FIXTURE_DIR;
const std::string kZubind = ZUBIND_PATH;
const std::string kDriver = kFixtures + "/testdriver.so";

std::string quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct Outcome {
  int status;
  std::string out;
};

// Runs zubind with only the given environment, from directory cwd.
Outcome zubind(const std::string& cwd, const std::vector<std::string>& env,
           const std::vector<std::string>& args) {
  std::string command = "cd " + quote(cwd) + " && env -i";
  for (const auto& setting : env) command += " " + quote(setting);
  command += " " + quote(kZubind);
  for (const auto& arg : args) command += " " + quote(arg);
  Outcome result;
  result.status = zutest::runCommand(command + " 2>&1", &result.out);
  return result;
}

// A home directory holding .odbc.ini with one data source "dsn" whose
// Driver entry is driverValue.
class LauncherTest : public ::testing::Test {
 protected:
  void writeDsn(const std::string& driverValue) {
    home.write(".odbc.ini", "[ODBC Data Sources]\ndsn = test\n\n[dsn]\nDriver = " + driverValue +
                                "\nDescription = launcher test\n");
  }
  Outcome launch(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    env.push_back("HOME=" + home.path());
    return zubind(home.path(), env, args);
  }

  zutest::ScratchDir home;
};

TEST_F(LauncherTest, NoArgumentPrintsUsageAndSucceeds) {
  Outcome r = launch({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "USAGE:  " + kZubind + " <DSN>\n");
}

TEST_F(LauncherTest, PassesEveryArgumentToCreatePackage) {
  writeDsn(kDriver);
  Outcome r = launch({"dsn", "-x", "two words"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "createPackage argc=4\nargv[1]=dsn\nargv[2]=-x\nargv[3]=two words\n");
}

TEST_F(LauncherTest, DataSourceSectionMatchesWithoutCase) {
  writeDsn(kDriver);
  Outcome r = launch({"DSN"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "createPackage argc=2\nargv[1]=DSN\n");
}

TEST_F(LauncherTest, FailureMessagesAndStatus) {
  const std::string notFound = "Datasource not found.";
  const std::string cannotLoad = "Specified driver could not be loaded.";
  const std::string noEntry = "Specified driver does not support this function";
  struct Case {
    const char* what;
    std::string iniContents;  // empty: no .odbc.ini at all
    std::string expected;
  } cases[] = {
      {"no .odbc.ini", "", notFound},
      {"unknown data source", "[other]\nDriver = " + kDriver + "\n", notFound},
      {"empty Driver", "[dsn]\nDriver =\n", notFound},
      {"missing Driver", "[dsn]\nDescription = x\n", notFound},
      {"missing driver file", "[dsn]\nDriver = " + home.file("absent.so") + "\n", cannotLoad},
      {"not a library", "[dsn]\nDriver = " + kFixtures + "/notalib.so\n", cannotLoad},
      {"no createPackage", "[dsn]\nDriver = " + kFixtures + "/nosymdriver.so\n", noEntry},
      {"Driver shorter than three characters", "[dsn]\nDriver = ab\n", cannotLoad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(home.file(".odbc.ini"));
    if (!c.iniContents.empty()) home.write(".odbc.ini", c.iniContents);
    Outcome r = launch({"dsn"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, c.expected);
  }
}

TEST_F(LauncherTest, OdbcIniVariableNamesTheFile) {
  zutest::ScratchDir elsewhere;
  std::string ini = elsewhere.write("my.ini", "[dsn]\nDriver = " + kDriver + "\n");
  Outcome r = launch({"dsn"}, {"ODBCINI=" + ini});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "createPackage argc=2\nargv[1]=dsn\n");
}

// The last three characters of the value go; ".so" comes back only when
// no ".so" remains anywhere in the path.
TEST_F(LauncherTest, DriverSuffixRules) {
  fs::create_directories(home.file("x.sock"));
  fs::copy_file(kDriver, home.file("x.sock/drv"));
  fs::copy_file(kDriver, home.file("lib.s.so"));
  fs::copy_file(kDriver, home.file("plain.so"));
  struct Case {
    const char* what;
    std::string value;
  } cases[] = {
      {"ends in .so", home.file("plain.so")},
      {"ends in .sl", home.file("plain.sl")},
      {".so.1 becomes .s.so", home.file("lib.so.1")},
      {".so inside a directory name adds nothing", home.file("x.sock/drvabc")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeDsn(c.value);
    Outcome r = launch({"dsn"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "createPackage argc=2\nargv[1]=dsn\n");
  }
}

// A bare name in the working directory must load that file, not whatever
// the system loader would find under the same name.
TEST_F(LauncherTest, BareNameInWorkingDirectoryLoadsThatFile) {
  fs::copy_file(kDriver, home.file("localdriver.so"));
  writeDsn("localdriver.so");
  Outcome r = launch({"dsn"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "createPackage argc=2\nargv[1]=dsn\n");
}

TEST_F(LauncherTest, RelativeDriverIsSearchedInLibraryDirectories) {
  zutest::ScratchDir libs;
  fs::create_directories(libs.file("a/sub"));
  fs::copy_file(kDriver, libs.file("a/found.so"));
  writeDsn("found.so");
  // Only the parent-directory candidate of "a/sub" names the file.
  Outcome r = launch({"dsn"}, {"ZULIB=" + libs.file("missing") + ":" + libs.file("a/sub")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "createPackage argc=2\nargv[1]=dsn\n");

  Outcome nowhere = launch({"dsn"}, {"ZULIB=" + libs.file("missing")});
  EXPECT_EQ(nowhere.status, 255);
  EXPECT_EQ(nowhere.out, "Specified driver could not be loaded.");
}

TEST_F(LauncherTest, DebuggingFourPrintsLibrarySearch) {
  writeDsn(kDriver);
  Outcome r = launch({"dsn"}, {"ZU_DEBUGGING=4"});
  EXPECT_EQ(r.status, 0);
  std::string base = kFixtures + "/testdriver";
  EXPECT_EQ(r.out, "LoadLibrary: Searching for " + base + ".so.\nLoadLibrary: Found library " +
                       base + ".so.\ncreatePackage argc=2\nargv[1]=dsn\n");

  writeDsn(home.file("gone.so"));
  Outcome missing = launch({"dsn"}, {"ZU_DEBUGGING=4"});
  EXPECT_EQ(missing.status, 255);
  EXPECT_NE(missing.out.find("Unable to open Shared Library: " + home.file("gone.so")),
            std::string::npos);
}

// The libraries zubind itself needs never come from where it is started:
// a file there named like the C library is no concern of the loader.
TEST_F(LauncherTest, StartsWhereAFileIsNamedLikeALibrary) {
  writeDsn(kDriver);
  home.write("libc.so.6", "not a library\n");
  home.write("libzu.so.0", "not a library\n");
  Outcome r = launch({"dsn"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "createPackage argc=2\nargv[1]=dsn\n");
}

TEST_F(LauncherTest, DebuggingNotHexadecimalSwitchesNothingOn) {
  writeDsn(kDriver);
  Outcome r = launch({"dsn"}, {"ZU_DEBUGGING=zz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "createPackage argc=2\nargv[1]=dsn\n");
}

}  // namespace

namespace {

// A data source registered by the system's ODBC installer tool (which
// writes "key=value" lines without blanks) is found like a hand-written one.
TEST_F(LauncherTest, DataSourceRegisteredByOdbcinst) {
  std::string templ = home.write("template.ini", "[Registered]\nDriver = " + kDriver +
                                                     "\nDescription = by odbcinst\n");
  std::string ini = home.file(".odbc.ini");
  std::string out;
  int rc = zutest::runCommand("ODBCINI=" + quote(ini) + " odbcinst -i -s -h -f " + quote(templ) +
                                  " 2>&1",
                              &out);
  ASSERT_EQ(rc, 0) << out;
  ASSERT_NE(zutest::readFile(ini).find("Driver=" + kDriver), std::string::npos);

  Outcome r = launch({"Registered", "go"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "createPackage argc=3\nargv[1]=Registered\nargv[2]=go\n");
}

}  // namespace
