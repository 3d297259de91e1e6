#pragma once
// TW_BENCH_SHORT=1 in the environment asks every benchmark for a quick run: few iterations and
// small sizes, enough to show that each path works (its figures mean little).
#include <cstdlib>
#include <cstring>

inline bool bench_short() {
  const char* v = std::getenv("TW_BENCH_SHORT");
  return v && std::strcmp(v, "1") == 0;
}
