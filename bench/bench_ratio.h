// Runs the registered benchmarks and prints, for each pair named
// "<case>/zu" and "<case>/peer", how many times faster zu was.
#ifndef ZU_BENCH_BENCH_RATIO_H
#define ZU_BENCH_BENCH_RATIO_H

int runBenchmarksWithRatios(int argc, char** argv);

#endif
