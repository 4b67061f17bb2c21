// The profile functions against the system's ODBC installer: entries that
// its command-line tool registers are read by zu, and files that zu writes
// are read back by the installer library (through a small peer program).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "zu/config/profile.h"
#include "support/test_support.h"

namespace {

const std::string kPeer = std::string(ZU_FIXTURE_DIR) + "/odbc_peer";

bool haveInstallerTool() { return zutest::runCommand("command -v odbcinst >/dev/null 2>&1", nullptr) == 0; }

// Quotes a word for the test's own command lines.
std::string shellWord(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The installer library's answer for a key ("-" lists the section's keys).
std::string peerGet(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& fallback = "<default>") {
  std::string out;
  int status = zutest::runCommand(kPeer + " get " + shellWord(file) + " " + shellWord(section) + " " +
                                      shellWord(key) + " " + shellWord(fallback),
                                  &out);
  EXPECT_EQ(0, status) << section << "/" << key;
  return out;
}

int peerWrite(const std::string& file, const std::string& section, const std::string& key,
              const std::string& value) {
  return zutest::runCommand(kPeer + " write " + shellWord(file) + " " + shellWord(section) + " " +
                                shellWord(key) + " " + shellWord(value),
                            nullptr);
}

std::string zuGet(const char* section, const char* key, const std::string& file) {
  char out[512];
  zuGetPrivateProfileString(section, key, "<default>", out, sizeof out, file.c_str());
  return out;
}

class OdbcInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveInstallerTool()) GTEST_SKIP() << "odbcinst is not installed (scripts/deps installs it)";
    ASSERT_EQ(0, access(kPeer.c_str(), X_OK)) << kPeer;
  }
  zutest::ScratchDir dir_;
};

TEST_F(OdbcInterop, RegistrationsOfTheInstallerToolAreRead) {
  std::string driverTemplate = dir_.write(
      "drv.tmpl",
      "[ZuTestDriver]\nDescription = Test driver\nDriver = /opt/zu/lib/libzudrv.so\n"
      "Setup=/opt/zu/lib/libzusetup.so\n");
  std::string dsnTemplate = dir_.write(
      "dsn.tmpl",
      "[ZuDSN]\nDriver=ZuTestDriver\nDescription=My data source\nServer = db.example\n"
      "Port=5000\n\n[Other DSN]\nDriver=ZuTestDriver\nServer=other.example\n");
  std::string userIni = dir_.file("user.odbc.ini");
  std::string driverIni = dir_.file("odbcinst.ini");
  int status = zutest::inChild([&] {
    // The installer finds its user file through ODBCINI (or the password
    // entry's home), its driver file in ODBCSYSINI.
    setenv("ODBCSYSINI", dir_.path().c_str(), 1);
    setenv("ODBCINI", userIni.c_str(), 1);
    setenv("HOME", dir_.path().c_str(), 1);
    setenv("ODBCINST", driverIni.c_str(), 1);
    std::string out;
    CHILD_CHECK(zutest::runCommand("odbcinst -i -d -f " + shellWord(driverTemplate) + " 2>&1", &out) == 0);
    CHILD_CHECK(zutest::runCommand("odbcinst -i -s -h -f " + shellWord(dsnTemplate) + " 2>&1", &out) == 0);

    char value[512];
    zuGetProfileString("ZuDSN", "Driver", "", value, sizeof value, ".odbc.ini");
    CHILD_CHECK_STR("ZuTestDriver", value);
    zuGetProfileString("zudsn", "server", "", value, sizeof value, ".odbc.ini");
    CHILD_CHECK_STR("db.example", value);
    CHILD_CHECK(zuGetProfileInt("ZuDSN", "Port", 0, ".odbc.ini") == 5000);
    zuGetProfileString("Other DSN", "Server", "", value, sizeof value, ".odbc.ini");
    CHILD_CHECK_STR("other.example", value);

    CHILD_CHECK(zuGetPrivateProfileString("ZuTestDriver", "Driver", "", value, sizeof value,
                                          ".odbcinst.ini") == 23);
    CHILD_CHECK_STR("/opt/zu/lib/libzudrv.so", value);
    CHILD_CHECK(zuGetPrivateProfileInt("ZuTestDriver", "UsageCount", 0, ".odbcinst.ini") == 1);
    uint32_t length = zuGetPrivateProfileSection("ZuTestDriver", value, sizeof value, ".odbcinst.ini");
    CHILD_CHECK(std::string(value, length) ==
                std::string("Description\0Driver\0Setup\0UsageCount\0", 37));
    // The section list of the data-source file.
    length = zuGetPrivateProfileString(nullptr, nullptr, "", value, sizeof value, userIni.c_str());
    CHILD_CHECK(std::string(value, length) == std::string("ZuDSN\0Other DSN\0", 17));

    // A second registration of the driver counts up; zu sees the new count
    // (by time and size: the loaded file's time is moved back, since the
    // tool keeps the size and may well write within the same second).
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    CHILD_CHECK(utimensat(AT_FDCWD, driverIni.c_str(), old, 0) == 0);
    CHILD_CHECK(zuGetPrivateProfileInt("ZuTestDriver", "UsageCount", 0, ".odbcinst.ini") == 1);
    CHILD_CHECK(zutest::runCommand("odbcinst -i -d -f " + shellWord(driverTemplate) + " 2>&1", &out) == 0);
    CHILD_CHECK(zuGetPrivateProfileInt("ZuTestDriver", "UsageCount", 0, ".odbcinst.ini") == 2);
    // Removing the data source through the tool: zu's shared cache reloads.
    CHILD_CHECK(zutest::runCommand("odbcinst -u -s -h -n ZuDSN 2>&1", &out) == 0);
    zuGetProfileString("ZuDSN", "Driver", "gone", value, sizeof value, ".odbc.ini");
    CHILD_CHECK_STR("gone", value);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST_F(OdbcInterop, FilesWrittenByZuAreReadByTheInstallerLibrary) {
  std::string file = dir_.file("zu.ini");
  ASSERT_EQ(1, zuWritePrivateProfileString("ODBC Data Sources", "ZuDSN", "Zu Driver", file.c_str()));
  ASSERT_EQ(1, zuWritePrivateProfileString("ZuDSN", "Driver", "/opt/zu/lib/libzudrv.so", file.c_str()));
  ASSERT_EQ(1, zuWritePrivateProfileString("ZuDSN", "Server", "db.example", file.c_str()));
  ASSERT_EQ(1, zuWritePrivateProfileString("Second", "Port", "5000", file.c_str()));
  EXPECT_EQ("Zu Driver", peerGet(file, "ODBC Data Sources", "ZuDSN"));
  EXPECT_EQ("/opt/zu/lib/libzudrv.so", peerGet(file, "ZuDSN", "Driver"));
  EXPECT_EQ("db.example", peerGet(file, "ZuDSN", "Server"));
  EXPECT_EQ("5000", peerGet(file, "Second", "Port"));
  EXPECT_EQ(std::string("Driver\0Server\0", 14), peerGet(file, "ZuDSN", "-"));

  // A changed value moves to the section's end; the peer sees the new one.
  ASSERT_EQ(1, zuWritePrivateProfileString("ZuDSN", "Driver", "/opt/zu/lib/libother.so", file.c_str()));
  EXPECT_EQ("/opt/zu/lib/libother.so", peerGet(file, "ZuDSN", "Driver"));
  EXPECT_EQ(std::string("Server\0Driver\0", 14), peerGet(file, "ZuDSN", "-"));
  ASSERT_EQ(1, zuWritePrivateProfileString("ZuDSN", "Server", nullptr, file.c_str()));
  EXPECT_EQ("<default>", peerGet(file, "ZuDSN", "Server"));
  ASSERT_EQ(1, zuWritePrivateProfileString("ZuDSN", nullptr, nullptr, file.c_str()));
  EXPECT_EQ("<default>", peerGet(file, "ZuDSN", "Driver"));
  EXPECT_EQ("5000", peerGet(file, "Second", "Port"));
}

TEST_F(OdbcInterop, DataSourceFileWrittenThroughItsShortName) {
  std::string userIni = dir_.write("user.odbc.ini", "[ZuDSN]\nDriver=ZuTestDriver\n");
  int status = zutest::inChild([&] {
    setenv("ODBCINI", userIni.c_str(), 1);
    setenv("ODBCSYSINI", dir_.path().c_str(), 1);
    CHILD_CHECK(zuWriteProfileString("ZuDSN", "Database", "sales", ".odbc.ini") == 1);
    // The peer, asked for "odbc.ini", merges the user file found through ODBCINI.
    CHILD_CHECK_STR("sales", peerGet("odbc.ini", "ZuDSN", "Database"));
    CHILD_CHECK_STR("ZuTestDriver", peerGet("odbc.ini", "ZuDSN", "Driver"));
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST_F(OdbcInterop, FilesWrittenByTheInstallerLibraryAreReadByZu) {
  std::string file = dir_.write("peer.ini", "");
  ASSERT_EQ(0, peerWrite(file, "ZuDSN", "Driver", "/opt/zu/lib/libzudrv.so"));
  ASSERT_EQ(0, peerWrite(file, "ZuDSN", "Server", "db.example"));
  ASSERT_EQ(0, peerWrite(file, "Second", "Port", "5000"));
  EXPECT_EQ("/opt/zu/lib/libzudrv.so", zuGet("ZuDSN", "Driver", file));
  EXPECT_EQ("db.example", zuGet("zudsn", "SERVER", file));
  EXPECT_EQ(5000u, zuGetPrivateProfileInt("Second", "Port", 0, file.c_str()));
  // Changes by the peer are seen at the next lookup.
  ASSERT_EQ(0, peerWrite(file, "ZuDSN", "Server", "db2.example"));
  EXPECT_EQ("db2.example", zuGet("ZuDSN", "Server", file));
  // And zu rewrites the peer's file in a form the peer still reads.
  ASSERT_EQ(1, zuWritePrivateProfileString("ZuDSN", "Port", "6000", file.c_str()));
  EXPECT_EQ("6000", peerGet(file, "ZuDSN", "Port"));
  EXPECT_EQ("db2.example", peerGet(file, "ZuDSN", "Server"));
  EXPECT_EQ("5000", peerGet(file, "Second", "Port"));
}

}  // namespace
