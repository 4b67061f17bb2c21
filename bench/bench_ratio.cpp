#include "bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

std::map<std::string, double>& peerAims() {
  static std::map<std::string, double> aims;
  return aims;
}

// The aim of the longest prefix of base that has one; 0 when none has.
double peerAimOf(const std::string& base) {
  double aim = 0;
  size_t longest = 0;
  for (const auto& [prefix, value] : peerAims()) {
    if (base.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= longest) {
      aim = value;
      longest = prefix.size();
    }
  }
  return aim;
}

// Passes every run to the console and keeps the time per iteration: the
// time on the wall for runs that asked for it (a peer in a child process
// spends no CPU time of ours), else the CPU time.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      // Pairs match on the case's name, without the run's settings.
      benchmark::BenchmarkName name = run.run_name;
      bool wall = !name.time_type.empty();
      name.min_time.clear();
      name.iterations.clear();
      name.repetitions.clear();
      name.time_type.clear();
      times_[name.str()] = wall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    }
  }

  void printRatios(double floorAim) const {
    for (const auto& [name, zuTime] : times_) {
      const std::string suffix = "/zu";
      if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        continue;
      }
      std::string base = name.substr(0, name.size() - suffix.size());
      auto peer = times_.find(base + "/peer");
      if (peer != times_.end() && zuTime > 0) {
        double speed = peer->second / zuTime;
        double aim = peerAimOf(base);
        if (aim > 0) {
          printf("%-48s zu is %.2fx the speed of the peer (aim: at least %.2fx) %s\n", base.c_str(), speed, aim,
                 speed >= aim ? "met" : "MISSED");
        } else {
          printf("%-48s zu is %.2fx the speed of the peer\n", base.c_str(), speed);
        }
      }
      auto floor = times_.find(base + "/floor");
      if (floor != times_.end() && floor->second > 0) {
        double share = zuTime / floor->second;
        printf("%-48s zu takes %.2fx the floor's time (aim: at most %.2fx) %s\n", base.c_str(), share,
               floorAim, floorAim <= 0 ? "" : share <= floorAim ? "met" : "MISSED");
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

void setPeerAim(const char* casePrefix, double aim) { peerAims()[casePrefix] = aim; }

int runBenchmarksWithRatios(int argc, char** argv, double floorAim) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(floorAim);
  benchmark::Shutdown();
  return 0;
}
