// Elevation lookups through the exported call, alternating between surfaces: stake-out and
// road checks ask several surfaces in turn, and none of them is the manager's current one.
//
//   surface_lookup_bench [--n N] [--queries Q]   (defaults: two surfaces of 1e6 points, 1e5 lookups)
//
// Prints the time of the first lookups (which build the lookup data), of the alternating run,
// of the same run on one surface only, and a checksum of the elevations (bit pattern sum) so
// that runs of different builds can be compared for identical answers.
#include "bench/BenchShort.h"
#include "surface/api/kv.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A rolling terrain of n points over 1000 x 1000 at map-grid coordinates.
void make_surface(const char* name, long n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, 1000);
  kvAddListStart(name);
  for (long i = 0; i < n; ++i) {
    const double x = u(rng), y = u(rng);
    kvAddListPnt(500000 + x, 4000000 + y, 100 + 10 * std::sin(x / 80) + 5 * std::cos(y / 50) + seed);
  }
  kvAddListEnd();
}

struct Run {
  double seconds = 0;
  long found = 0;
  uint64_t checksum = 0;
};

Run lookups(const std::vector<const char*>& names, long queries, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, 1000);
  Run r;
  const auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < queries; ++i) {
    double z = 0;
    const char* name = names[size_t(i) % names.size()];
    const double x = 500000 + u(rng), y = 4000000 + u(rng);
    if (kvGetZ(name, x, y, &z)) ++r.found;
    uint64_t bits;
    std::memcpy(&bits, &z, sizeof bits);
    r.checksum += bits;
  }
  r.seconds = seconds_since(t0);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  long n = tw::bench::Pick(1000000L, 10000L), queries = tw::bench::Pick(100000L, 2000L);
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--n") n = std::atol(argv[i + 1]);
    else if (a == "--queries") queries = std::atol(argv[i + 1]);
  }
  auto t0 = std::chrono::steady_clock::now();
  make_surface("A", n, 1);
  make_surface("B", n, 2);
  std::printf("two surfaces of %ld points loaded in %.2f s\n", n, seconds_since(t0));
  // The first lookup of each surface builds its TIN; time it apart.
  t0 = std::chrono::steady_clock::now();
  double z;
  kvGetZ("A", 500500, 4000500, &z);
  kvGetZ("B", 500500, 4000500, &z);
  std::printf("triangulation (first lookup on each): %.2f s\n", seconds_since(t0));
  const Run warm = lookups({"A", "B"}, 1000, 7);
  std::printf("first 1000 alternating lookups: %.3f s\n", warm.seconds);
  const Run alt = lookups({"A", "B"}, queries, 11);
  std::printf("%ld lookups alternating A/B: %.3f s (%.2f us each), %ld found, checksum %016llx\n", queries, alt.seconds,
              1e6 * alt.seconds / double(queries), alt.found, static_cast<unsigned long long>(alt.checksum));
  const Run one = lookups({"A"}, queries, 11);
  std::printf("%ld lookups on A only:     %.3f s (%.2f us each), %ld found, checksum %016llx\n", queries, one.seconds,
              1e6 * one.seconds / double(queries), one.found, static_cast<unsigned long long>(one.checksum));
  return 0;
}
