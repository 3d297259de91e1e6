#pragma once
// The main function of the Google Benchmark programs, with the short mode (bench/BenchShort.h):
// under TW_BENCH_SHORT=1 each case runs for a millisecond at least, not half a second (a
// --benchmark_min_time given on the command line still wins), and a case that ends with an
// error (SkipWithError) makes the program's exit status 1. Cases with a fixed iteration count or
// large sizes pick smaller ones themselves (tw::bench::Pick).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <vector>

#include "bench/BenchShort.h"

namespace tw::bench {

// Google Benchmark's set-up from the command line, the short mode's minimum time first; false
// when an argument is not understood (it has been reported).
inline bool InitializeBenchmarks(int argc, char** argv) {
  static char minTime[] = "--benchmark_min_time=0.001";
  static std::vector<char*> args;
  args.assign(argv, argv + argc);
  if (Short()) args.insert(args.begin() + 1, minTime);
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  return !benchmark::ReportUnrecognizedArguments(n, args.data());
}

// The console's report, noting whether a case ended with an error (in colour on a terminal).
class ErrorNotingReporter : public benchmark::ConsoleReporter {
 public:
  ErrorNotingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) errors_ = errors_ || r.error_occurred;
    ConsoleReporter::ReportRuns(runs);
  }
  bool Errors() const { return errors_; }

 private:
  bool errors_ = false;
};

// Runs the cases the command line chose; the exit status: 0, or 1 in the short mode when a case
// ended with an error.
inline int RunBenchmarks() {
  if (!Short()) {
    benchmark::RunSpecifiedBenchmarks();
    return 0;
  }
  ErrorNotingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return reporter.Errors() ? 1 : 0;
}

}  // namespace tw::bench

#define TW_BENCHMARK_MAIN()                                       \
  int main(int argc, char** argv) {                               \
    if (!::tw::bench::InitializeBenchmarks(argc, argv)) return 1; \
    const int status = ::tw::bench::RunBenchmarks();              \
    ::benchmark::Shutdown();                                      \
    return status;                                                \
  }
