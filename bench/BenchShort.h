#pragma once
// The benchmarks' short mode, TW_BENCH_SHORT=1: few iterations and small sizes, so that a run
// only shows the benchmark still works (CI runs every benchmark once that way after building
// it, and fails on an abort or a non-zero exit). The figures, and the ratios and goals they are
// held against, come from full runs: in the short mode no ratio or goal decides the exit status.

#include <cstdlib>
#include <cstring>

namespace tw::bench {

// True when TW_BENCH_SHORT is set to anything but "" or "0".
inline bool Short() {
  const char* v = std::getenv("TW_BENCH_SHORT");
  return v && *v && std::strcmp(v, "0") != 0;
}

// The full run's value, or the short mode's.
template <class T>
T Pick(T full, T brief) {
  return Short() ? brief : full;
}

}  // namespace tw::bench
