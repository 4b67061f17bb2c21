// Private-profile lookups: zu's INI cache against the system ODBC
// installer library, on the same file of 200 data sources. zu checks the
// file's time and size on every lookup (so an edited file is seen at once);
// the peer answers from its own cache without looking at the file, so the
// ratio is mostly the cost of that check.
#include <benchmark/benchmark.h>
#include <odbcinst.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench_ratio.h"
#include "config/ini_cache.h"

namespace {

std::string makeIniFile() {
  char path[] = "/tmp/zubenchXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) abort();
  std::string text = "[ODBC Data Sources]\n";
  for (int i = 0; i < 200; ++i) text += "dsn" + std::to_string(i) + " = test driver\n";
  for (int i = 0; i < 200; ++i) {
    text += "\n[dsn" + std::to_string(i) + "]\n";
    text += "Driver = /opt/driver/lib/libdrv" + std::to_string(i) + ".so\n";
    text += "Description = data source number " + std::to_string(i) + "\n";
    for (int k = 0; k < 8; ++k) text += "Option" + std::to_string(k) + " = value" + std::to_string(k) + "\n";
  }
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) abort();
  close(fd);
  return path;
}

const std::string& iniFile() {
  static const std::string path = makeIniFile();
  return path;
}

// A private profile is opened and released on every call, so each lookup
// reads the file again; a lookup near the end of the file is the usual case
// for a data source added last.
void lookupLast_zu(benchmark::State& state) {
  char value[256];
  for (auto _ : state) {
    uint32_t n = zuGetPrivateProfileString("dsn199", "Option7", "", value, sizeof value, iniFile().c_str());
    benchmark::DoNotOptimize(n);
  }
}

void lookupLast_peer(benchmark::State& state) {
  char value[256];
  for (auto _ : state) {
    int n = SQLGetPrivateProfileString("dsn199", "Option7", "", value, sizeof value, iniFile().c_str());
    benchmark::DoNotOptimize(n);
  }
}

void lookupMissing_zu(benchmark::State& state) {
  char value[256];
  for (auto _ : state) {
    uint32_t n = zuGetPrivateProfileString("nosuch", "Driver", "d", value, sizeof value, iniFile().c_str());
    benchmark::DoNotOptimize(n);
  }
}

void lookupMissing_peer(benchmark::State& state) {
  char value[256];
  for (auto _ : state) {
    int n = SQLGetPrivateProfileString("nosuch", "Driver", "d", value, sizeof value, iniFile().c_str());
    benchmark::DoNotOptimize(n);
  }
}

// The data-source file as the launcher reads it: through ODBCINI, with the
// cache kept open between lookups.
void dataSource_zu(benchmark::State& state) {
  setenv("ODBCINI", iniFile().c_str(), 1);
  char value[256];
  for (auto _ : state) {
    zuGetProfileString("dsn150", "Driver", "", value, sizeof value, ".odbc.ini");
    benchmark::DoNotOptimize(value[0]);
  }
}

void dataSource_peer(benchmark::State& state) {
  setenv("ODBCINI", iniFile().c_str(), 1);
  char value[256];
  for (auto _ : state) {
    int n = SQLGetPrivateProfileString("dsn150", "Driver", "", value, sizeof value, "odbc.ini");
    benchmark::DoNotOptimize(n);
  }
}

}  // namespace

BENCHMARK(dataSource_zu)->Name("data_source_driver_entry/zu");
BENCHMARK(dataSource_peer)->Name("data_source_driver_entry/peer");
BENCHMARK(lookupLast_zu)->Name("private_profile_last_entry/zu");
BENCHMARK(lookupLast_peer)->Name("private_profile_last_entry/peer");
BENCHMARK(lookupMissing_zu)->Name("private_profile_missing_section/zu");
BENCHMARK(lookupMissing_peer)->Name("private_profile_missing_section/peer");

int main(int argc, char** argv) {
  int rc = runBenchmarksWithRatios(argc, argv);
  unlink(iniFile().c_str());
  return rc;
}
