// What zubind costs a run beside the least a launcher can do.
//
// zubind runs against a data source whose driver is the example driver, and
// a minimal launcher, linked against the libraries libzu needs (ICU, the C++
// runtime, ...) but not libzu, loads the same driver and calls createPackage.
// Both run as child processes (fork, exec, wait) with their output thrown
// away, pair by pair, the order swapped every pair, so that a noisy
// neighbour on a shared machine hits both alike. The medians and the median
// of the per-pair ratios are printed, by the clock on the wall and by the
// children's CPU time (user and system, from wait4), beside the aim of 1.1.
//
// A second pair isolates loading libzu: a program that returns at once,
// built with libzu among its libraries and built without it.
//
// Before timing, each pair is checked to load the same libraries but libzu
// and (for the launchers) to print the same driver output.
//
// --pairs=N (default 500) timed pairs after --warmup=N (default 20).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Sample {
  double wallUs = 0;
  double cpuUs = 0;
};

struct Program {
  std::string label;
  std::string path;
  std::vector<std::string> args;  // after argv[0]
};

double nowUs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Runs the program with the environment; its output goes to outputFd.
// Returns false when it could not run or did not exit with status 0.
bool run(const Program& program, std::vector<std::string> env, int outputFd, Sample* sample) {
  // Every program sees the same argv[0], so the driver prints the same text.
  std::vector<std::string> argv{"launcher"};
  argv.insert(argv.end(), program.args.begin(), program.args.end());
  auto argvPointers = pointers(argv);
  auto envPointers = pointers(env);
  double start = nowUs();
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    dup2(outputFd, STDOUT_FILENO);
    execve(program.path.c_str(), argvPointers.data(), envPointers.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return false;
  }
  double end = nowUs();
  if (sample != nullptr) {
    sample->wallUs = end - start;
    sample->cpuUs = usage.ru_utime.tv_sec * 1e6 + usage.ru_utime.tv_usec +
                    usage.ru_stime.tv_sec * 1e6 + usage.ru_stime.tv_usec;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the program prints, run once with its output to a file.
bool outputOf(const Program& program, const std::vector<std::string>& env, const fs::path& scratch,
              std::string* out) {
  int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = run(program, env, fd, nullptr);
  close(fd);
  std::ifstream in(scratch);
  std::stringstream text;
  text << in.rdbuf();
  *out = text.str();
  return ok;
}

// The file names of the libraries the loader maps for the program.
std::set<std::string> librariesOf(const Program& program, std::vector<std::string> env,
                                  const fs::path& scratch) {
  env.push_back("LD_TRACE_LOADED_OBJECTS=1");
  std::string listing;
  outputOf(program, env, scratch, &listing);
  std::set<std::string> names;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name.empty() || name.find("vdso") != std::string::npos) continue;
    names.insert(fs::path(name).filename().string());
  }
  return names;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Times the pair alternately and prints the medians and ratios.
bool timePair(const char* title, const Program& zu, const Program& peer,
              const std::vector<std::string>& env, int pairs, int warmup, double aim) {
  int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (sink < 0) return false;
  std::vector<double> zuWall, peerWall, zuCpu, peerCpu, wallRatio, cpuRatio;
  for (int i = 0; i < warmup + pairs; ++i) {
    Sample a, b;
    bool zuFirst = i % 2 == 0;
    bool ok = zuFirst ? run(zu, env, sink, &a) && run(peer, env, sink, &b)
                      : run(peer, env, sink, &b) && run(zu, env, sink, &a);
    if (!ok) {
      fprintf(stderr, "%s: a run failed\n", title);
      close(sink);
      return false;
    }
    if (i < warmup) continue;
    zuWall.push_back(a.wallUs);
    peerWall.push_back(b.wallUs);
    zuCpu.push_back(a.cpuUs);
    peerCpu.push_back(b.cpuUs);
    wallRatio.push_back(a.wallUs / b.wallUs);
    if (b.cpuUs > 0) cpuRatio.push_back(a.cpuUs / b.cpuUs);
  }
  close(sink);
  printf("%s (%d pairs, medians)\n", title, pairs);
  printf("  wall: %-22s %8.1f us   %-22s %8.1f us   ratio %.3f (per pair %.3f)\n",
         zu.label.c_str(), median(zuWall), peer.label.c_str(), median(peerWall),
         median(zuWall) / median(peerWall), median(wallRatio));
  printf("  cpu:  %-22s %8.1f us   %-22s %8.1f us   ratio %.3f (per pair %.3f)\n",
         zu.label.c_str(), median(zuCpu), peer.label.c_str(), median(peerCpu),
         median(zuCpu) / median(peerCpu), median(cpuRatio));
  if (aim > 0) {
    // CPU time is what the children themselves spent; the wall clock also
    // holds the time they waited for a processor.
    double wall = median(zuWall) / median(peerWall);
    double cpu = median(zuCpu) / median(peerCpu);
    printf("  aim: at most %.2f; by CPU time %s, by the wall clock %s\n", aim,
           cpu <= aim ? "met" : "not met", wall <= aim ? "met" : "not met");
  }
  return true;
}

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = 500;
  int warmup = 20;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (startsWith(arg, "--pairs=")) {
      pairs = atoi(arg.c_str() + 8);
    } else if (startsWith(arg, "--warmup=")) {
      warmup = atoi(arg.c_str() + 9);
    } else {
      fprintf(stderr, "usage: %s [--pairs=N] [--warmup=N]\n", argv[0]);
      return 2;
    }
  }
  if (pairs < 1 || warmup < 0) return 2;

  // A home of its own holding the data source, as the demo's: the user's own
  // files and settings stay out of the measurement.
  char dirTemplate[] = "/tmp/zu_startup_XXXXXX";
  if (mkdtemp(dirTemplate) == nullptr) {
    perror("mkdtemp");
    return 1;
  }
  fs::path home = dirTemplate;
  {
    std::ofstream ini(home / ".odbc.ini");
    ini << "[ODBC Data Sources]\nDemo = example driver\n\n[Demo]\nDriver = " << ZU_BENCH_DRIVER
        << "\nDescription = zu demo data source\n";
  }

  std::vector<std::string> env;
  const char* dropped[] = {"HOME=", "ODBCINI=", "ODBC_INI=", "ODBCINST=", "ODBCINSTINI=",
                           "XK_INSTALLDIR=", "ZU_DEBUGGING=", "ZU_BENCH_DRIVER=", "LD_"};
  for (char** e = environ; *e != nullptr; ++e) {
    std::string setting = *e;
    bool drop = false;
    for (const char* prefix : dropped) drop = drop || startsWith(setting, prefix);
    if (!drop) env.push_back(setting);
  }
  env.push_back("HOME=" + home.string());
  env.push_back(std::string("ZU_BENCH_DRIVER=") + ZU_BENCH_DRIVER);

  Program zubind{"zubind", ZU_BENCH_ZUBIND, {"Demo"}};
  Program minimal{"minimal launcher", ZU_BENCH_MINIMAL, {"Demo"}};
  Program emptyZu{"empty with libzu", ZU_BENCH_EMPTY_ZU, {}};
  Program emptyPeer{"empty without libzu", ZU_BENCH_EMPTY_PEER, {}};

  int status = 0;
  fs::path scratch = home / "output";
  std::string zuOut, peerOut;
  if (!outputOf(zubind, env, scratch, &zuOut) || !outputOf(minimal, env, scratch, &peerOut) ||
      zuOut != peerOut || zuOut.empty()) {
    fprintf(stderr, "zubind and the minimal launcher disagree:\n%s---\n%s", zuOut.c_str(),
            peerOut.c_str());
    status = 1;
  }
  for (auto [zu, peer] : {std::pair{&zubind, &minimal}, std::pair{&emptyZu, &emptyPeer}}) {
    auto zuLibraries = librariesOf(*zu, env, scratch);
    auto peerLibraries = librariesOf(*peer, env, scratch);
    bool hadZu = zuLibraries.erase("libzu.so.0") == 1;
    if (!hadZu || zuLibraries != peerLibraries) {
      fprintf(stderr, "%s and %s load different libraries beside libzu\n", zu->label.c_str(),
              peer->label.c_str());
      status = 1;
    }
  }
  if (status == 0) {
    printf("Children run by fork, exec and wait, alternately; times on a shared machine are\n"
           "noisy, so compare medians over many pairs.\n\n");
    if (!timePair("zubind Demo beside a minimal launcher on the same libraries", zubind, minimal,
                  env, pairs, warmup, 1.1) ||
        !timePair("Loading libzu: a program that returns at once, with and without libzu",
                  emptyZu, emptyPeer, env, pairs, warmup, 0)) {
      status = 1;
    }
  }
  std::error_code ignored;
  fs::remove_all(home, ignored);
  return status;
}
