// Profile lookups and rewrites: zu's INI cache against the system ODBC
// installer library, on the same generated file of 200 data sources, in the
// C locale and a UTF-8 locale. zu checks the file's status on every lookup
// (an edited file is seen at once); the peer answers from its own cache
// without looking at the file, so the lookup ratio is mostly the cost of
// that check. Each lookup also runs beside a floor that sees every edit as
// well: the file's status, then a read of its bytes and a memmem for the
// section and the key; zu should take at most 0.6 times the floor's time.
// zu's rewrite goes through a new file that is flushed to disk and renamed
// over the old one; the peer rewrites in place.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <locale.h>
#include <odbcinst.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_ratio.h"
#include "zu/config/ini_cache.h"
#include "zu/config/profile.h"

namespace {

constexpr int kDataSources = 200;
// The share of the floor's time that a lookup should stay within.
constexpr double kFloorAim = 0.6;

std::string makeIniFile() {
  char path[] = "/tmp/zubenchXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) abort();
  std::string text = "[ODBC Data Sources]\n";
  for (int i = 0; i < kDataSources; ++i) text += "dsn" + std::to_string(i) + " = test driver\n";
  for (int i = 0; i < kDataSources; ++i) {
    text += "\n[dsn" + std::to_string(i) + "]\n";
    text += "Driver = /opt/driver/lib/libdrv" + std::to_string(i) + ".so\n";
    text += "Description = data source number " + std::to_string(i) + "\n";
    for (int k = 0; k < 8; ++k) text += "Option" + std::to_string(k) + " = value" + std::to_string(k) + "\n";
  }
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) abort();
  close(fd);
  // A file loaded just after it changed is loaded again at the next lookup;
  // a data source file is measured as it usually stands, settled.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  return path;
}

const std::string& iniFile() {
  static const std::string path = makeIniFile();
  return path;
}

// A copy of the file for the rewrites, so the lookups keep their file.
const std::string& rewriteFile() {
  static const std::string path = [] {
    std::string copy = iniFile() + ".rw";
    std::string command = "cp " + iniFile() + " " + copy;
    if (system(command.c_str()) != 0) abort();
    return copy;
  }();
  return path;
}

struct Lookup {
  const char* name;
  const char* section;
  const char* key;
};

const Lookup kLookups[] = {
    {"first_data_source", "dsn0", "Option7"},
    {"middle_data_source", "dsn100", "Option7"},
    {"last_data_source", "dsn199", "Option7"},
    {"missing_data_source", "dsn999", "Option7"},
    {"missing_key", "dsn100", "NoSuchKey"},
};

struct Locale {
  const char* name;
  const char* setting;
};

const Locale kLocales[] = {{"C", "C"}, {"UTF-8", "C.UTF-8"}};

void useLocale(benchmark::State& state, const Locale& locale) {
  if (setlocale(LC_ALL, locale.setting) == nullptr) state.SkipWithError("locale not available");
}

// The private profile by path: opened and released on every call.
void private_zu(benchmark::State& state, Lookup lookup, Locale locale) {
  useLocale(state, locale);
  char value[256];
  for (auto _ : state) {
    uint32_t n = zuGetPrivateProfileString(lookup.section, lookup.key, "", value, sizeof value,
                                           iniFile().c_str());
    benchmark::DoNotOptimize(n);
  }
}

// The least a lookup that sees every edit at once must do without a cache
// of its own: the file's status, its bytes read, the section and the key
// found with memmem.
void lookup_floor(benchmark::State& state, Lookup lookup, Locale locale) {
  useLocale(state, locale);
  const std::string header = std::string("[") + lookup.section + "]";
  const std::string key = lookup.key;
  std::vector<char> bytes;
  for (auto _ : state) {
    struct stat status;
    if (stat(iniFile().c_str(), &status) != 0) abort();
    bytes.resize(static_cast<size_t>(status.st_size));
    int fd = open(iniFile().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) abort();
    ssize_t got = read(fd, bytes.data(), bytes.size());
    close(fd);
    if (got < 0) abort();
    const char* at = static_cast<const char*>(memmem(bytes.data(), got, header.data(), header.size()));
    if (at != nullptr) {
      size_t rest = static_cast<size_t>(bytes.data() + got - at);
      at = static_cast<const char*>(memmem(at, rest, key.data(), key.size()));
    }
    benchmark::DoNotOptimize(at);
  }
}

void private_peer(benchmark::State& state, Lookup lookup, Locale locale) {
  useLocale(state, locale);
  char value[256];
  for (auto _ : state) {
    int n = SQLGetPrivateProfileString(lookup.section, lookup.key, "", value, sizeof value,
                                       iniFile().c_str());
    benchmark::DoNotOptimize(n);
  }
}

// The data-source file as the launcher reads it: through ODBCINI, with the
// shared cache kept between lookups.
void dataSource_zu(benchmark::State& state, Lookup lookup, Locale locale) {
  useLocale(state, locale);
  setenv("ODBCINI", iniFile().c_str(), 1);
  char value[256];
  for (auto _ : state) {
    zuGetProfileString(lookup.section, lookup.key, "", value, sizeof value, ".odbc.ini");
    benchmark::DoNotOptimize(value[0]);
  }
}

void dataSource_peer(benchmark::State& state, Lookup lookup, Locale locale) {
  useLocale(state, locale);
  setenv("ODBCINI", iniFile().c_str(), 1);
  char value[256];
  for (auto _ : state) {
    int n = SQLGetPrivateProfileString(lookup.section, lookup.key, "", value, sizeof value,
                                       "odbc.ini");
    benchmark::DoNotOptimize(n);
  }
}

// One changed value of the middle data source per iteration.
void rewrite_zu(benchmark::State& state) {
  setlocale(LC_ALL, "C");
  ZuIniFileCache* cache = zuPrivateProfileInit(rewriteFile().c_str());
  if (cache == nullptr) {
    state.SkipWithError("cannot open the file");
    return;
  }
  uint64_t round = 0;
  for (auto _ : state) {
    std::string value = "value" + std::to_string(++round);
    if (zuWritePrivateProfileString("dsn100", "Option3", value.c_str(), cache) != 1) {
      state.SkipWithError("rewrite failed");
      break;
    }
  }
  zuPrivateProfileTerm(cache);
}

void rewrite_peer(benchmark::State& state) {
  setlocale(LC_ALL, "C");
  uint64_t round = 0;
  for (auto _ : state) {
    std::string value = "value" + std::to_string(++round);
    if (!SQLWritePrivateProfileString("dsn100", "Option3", value.c_str(), rewriteFile().c_str())) {
      state.SkipWithError("rewrite failed");
      break;
    }
  }
}

void registerAll() {
  for (const Locale& locale : kLocales) {
    for (const Lookup& lookup : kLookups) {
      std::string suffix = std::string(lookup.name) + "/" + locale.name;
      benchmark::RegisterBenchmark(("private_profile/" + suffix + "/zu").c_str(), private_zu, lookup,
                                   locale);
      benchmark::RegisterBenchmark(("private_profile/" + suffix + "/peer").c_str(), private_peer,
                                   lookup, locale);
      benchmark::RegisterBenchmark(("private_profile/" + suffix + "/floor").c_str(), lookup_floor,
                                   lookup, locale);
      benchmark::RegisterBenchmark(("data_source_file/" + suffix + "/zu").c_str(), dataSource_zu,
                                   lookup, locale);
      benchmark::RegisterBenchmark(("data_source_file/" + suffix + "/peer").c_str(),
                                   dataSource_peer, lookup, locale);
      benchmark::RegisterBenchmark(("data_source_file/" + suffix + "/floor").c_str(),
                                   lookup_floor, lookup, locale);
    }
  }
  benchmark::RegisterBenchmark("rewrite_one_value/zu", rewrite_zu)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("rewrite_one_value/peer", rewrite_peer)->Unit(benchmark::kMicrosecond);
}

// How long after another process changes the file each side first answers
// with the new value, polling every 10 ms for up to 60 seconds.
double secondsUntilSeen(const std::function<std::string()>& read, const std::string& path) {
  read();  // both sides have the file loaded now
  pid_t writer = fork();
  if (writer < 0) abort();
  if (writer == 0) {
    std::string text = "[probe]\nkey=changed\n";
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) _exit(1);
    fputs(text.c_str(), file);
    fclose(file);
    _exit(0);
  }
  int status = 0;
  waitpid(writer, &status, 0);
  auto start = std::chrono::steady_clock::now();
  while (read() != "changed") {
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (waited > 60) return -1;
    usleep(10000);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void reportVisibility() {
  for (const char* side : {"zu", "peer"}) {
    std::string path = iniFile() + ".probe";
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) abort();
    fputs("[probe]\nkey=original\n", file);
    fclose(file);
    bool zu = std::string(side) == "zu";
    auto read = [&]() -> std::string {
      char value[64];
      if (zu) {
        zuGetPrivateProfileString("probe", "key", "", value, sizeof value, path.c_str());
      } else {
        SQLGetPrivateProfileString("probe", "key", "", value, sizeof value, path.c_str());
      }
      return value;
    };
    double seconds = secondsUntilSeen(read, path);
    if (seconds < 0) {
      printf("%-4s did not see a change by another process within 60 s\n", side);
    } else {
      printf("%-4s saw a change by another process after %.2f s\n", side, seconds);
    }
    unlink(path.c_str());
  }
}

// Warm lookups of the last data source only, by path and through the
// data-source file's name, for counting their system calls:
//   strace -c -f zu_bench_profile --warm-lookups 1000
// should show one status call per lookup and nothing else growing.
void warmLookups(int count) {
  setenv("ODBCINI", iniFile().c_str(), 1);
  char value[256];
  for (int i = 0; i < count; ++i) {
    zuGetPrivateProfileString("dsn199", "Option7", "", value, sizeof value, iniFile().c_str());
    zuGetProfileString("dsn199", "Option7", "", value, sizeof value, ".odbc.ini");
  }
  printf("%d warm lookups of each kind: %s\n", count, value);
}

}  // namespace

// "--visibility" also measures how soon each side sees a file changed by
// another process (the peer may take many seconds); "--warm-lookups N"
// only runs N warm lookups of each kind, for strace.
int main(int argc, char** argv) {
  bool visibility = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--warm-lookups" && i + 1 < argc) {
      warmLookups(atoi(argv[i + 1]));
      unlink(iniFile().c_str());
      return 0;
    }
    if (std::string(argv[i]) == "--visibility") {
      visibility = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  iniFile();
  rewriteFile();
  registerAll();
  int rc = runBenchmarksWithRatios(argc, argv, kFloorAim);
  if (visibility) reportVisibility();
  unlink(iniFile().c_str());
  unlink(rewriteFile().c_str());
  return rc;
}
