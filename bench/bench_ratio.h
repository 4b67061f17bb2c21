// Runs the registered benchmarks and prints, for each pair named
// "<case>/zu" and "<case>/peer", how many times faster zu was, and for each
// pair "<case>/zu" and "<case>/floor" (the least any way of answering must
// cost) zu's time as a share of the floor's beside floorAim, the share it
// should stay within (when floorAim is above 0).
#ifndef ZU_BENCH_BENCH_RATIO_H
#define ZU_BENCH_BENCH_RATIO_H

int runBenchmarksWithRatios(int argc, char** argv, double floorAim = 0);

// For the pairs whose case name begins with casePrefix: zu should run at
// least aim times the peer's speed; the ratio is printed with the aim and
// whether it was met. Call before runBenchmarksWithRatios.
void setPeerAim(const char* casePrefix, double aim);

#endif
