// The resection solve with n = 10, 50 and 200 observations (half with distances), with the
// weight matrix built as the reciprocal diagonal beside the general inversion of the cofactor
// matrix it replaces: median and 95th percentile per solve over repeated runs.
// bench_measure_resection [repetitions].
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "app/measure/Resection.h"
#include "bench/BenchShort.h"

using namespace tw::measure;

namespace {

void Fill(CResection& r, int n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> az(0.0, 360.0), d(20.0, 400.0), noise(-0.0002, 0.0002);
  const double se = 5000.0, sn = 8000.0, orient = 37.0;
  for (int i = 0; i < n; ++i) {
    const double a = az(rng), h = d(rng);
    const double e = se + h * std::sin(a * M_PI / 180.0), nn = sn + h * std::cos(a * M_PI / 180.0);
    TSObservation o{std::fmod(a - orient + 360.0 + noise(rng), 360.0), 90.0, i % 2 ? h : kNullValue, 0.0};
    wchar_t name[16];
    std::swprintf(name, 16, L"%d", i + 1);
    r.AddObservation(name, e, nn, 100.0, o);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::atoi(argv[1]) : tw::bench::Pick(200, 5);
  std::printf("%6s %14s %14s %14s %14s\n", "n", "diag p50 us", "diag p95 us", "dense p50 us", "dense p95 us");
  for (int n : {10, 50, 200}) {
    CResection r;
    Fill(r, n);
    double out[2][2];
    for (int dense = 0; dense < 2; ++dense) {
      std::vector<double> t;
      for (int i = 0; i < reps; ++i) {
        const auto a = std::chrono::steady_clock::now();
        const int ok = r.Solve(dense != 0);
        const auto b = std::chrono::steady_clock::now();
        if (!ok) {
          std::fprintf(stderr, "n=%d not solved\n", n);
          return 1;
        }
        t.push_back(std::chrono::duration<double, std::micro>(b - a).count());
      }
      std::sort(t.begin(), t.end());
      out[dense][0] = t[t.size() / 2];
      out[dense][1] = t[t.size() * 95 / 100];
    }
    std::printf("%6d %14.1f %14.1f %14.1f %14.1f\n", n, out[0][0], out[0][1], out[1][0], out[1][1]);
  }
  return 0;
}
