// Grids, surface math and kriging on large surfaces: times and peak memory. Each measurement
// runs in a child process so that its peak memory is its own.
//
//   surface_grid_bench [--n N]     the table (N points per surface, default 1e6)
//   surface_grid_bench --one KIND N
#include "bench/BenchShort.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/api/SurfaceMath.h"
#include "surface/tin/Grid.h"
#include "surface/tin/Krige.h"
#include "surface/tin/Triangulate.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A rolling terrain of n points over 1000 x 1000.
SurfaceRecord* make_surface(const char* name, long n, unsigned seed) {
  // The fixed seed repeats the same points on every run. Seeds 1 and 2 sample one height function
  // at different places, the second lifted by 1 because the seed is added to z.
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, 1000);
  // Zeroed memory, so every field not set below starts as zero or null.
  auto* s = static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
  s->name = surface_strdup(name);
  s->points = static_cast<RPOINT*>(std::malloc(size_t(n) * sizeof(RPOINT)));
  for (long i = 0; i < n; ++i) {
    double x = u(rng), y = u(rng);
    s->points[i] = {x, y, 100 + 10 * std::sin(x / 80) + 5 * std::cos(y / 50) + seed};
  }
  s->npoints = s->nvertices = int32_t(n);
  surface_extents(s);
  surface_link(s);
  return s;
}

double triangulate(SurfaceRecord* s) {
  auto t0 = std::chrono::steady_clock::now();
  // The engine calls here take no surface argument. The surface stays current after the return,
  // and the grid and krige cases rely on that to work on A.
  g_engine.current = s;
  tin_triangulate();
  return seconds_since(t0);
}

int run_one(const std::string& kind, long n) {
  surface_engine_start();
  SurfaceRecord* a = make_surface("A", n, 1);
  const double tin = triangulate(a);
  auto t0 = std::chrono::steady_clock::now();
  std::string what;
  if (kind == "grid") {
    g_engine.grid_size_x = g_engine.grid_size_y = 1.0;  // 1001 x 1001 nodes
    grid_build();
    // nx and ny count cells, so each direction has one node more: 1000 cells give 1001 nodes.
    what = std::to_string(a->nx + 1) + "x" + std::to_string(a->ny + 1) + " nodes";
  } else if (kind == "math") {
    SurfaceRecord* b = make_surface("B", n, 2);
    triangulate(b);
    g_engine.current = &g_engine.working;
    // Restarts the clock so that building and triangulating B stays out of the figure; the tin
    // column covers A alone.
    t0 = std::chrono::steady_clock::now();
    surface_math(kOpSubtract, 3, a, b, 0, 1.0);
    what = std::to_string(g_engine.working.nvertices) + " result points";
  } else if (kind == "krige") {
    // The automatic layout; a coarse one for a quick run.
    g_engine.grid_size_x = g_engine.grid_size_y = tw::bench::Short() ? 50.0 : 0.0;
    krige();
    what = std::to_string(a->nx + 1) + "x" + std::to_string(a->ny + 1) + " nodes";
  } else {
    return 2;
  }
  const double op = seconds_since(t0);
  std::printf("%-6s %9ld  tin %7.2f s  %-7s %7.2f s  (%s)\n", kind.c_str(), n, tin, kind.c_str(), op, what.c_str());
  // The child leaves through _exit, which does not flush stdio; without this the row is lost when
  // stdout is a pipe or file.
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long n = tw::bench::Pick(1000000L, 10000L);
  bool failed = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--one") && i + 2 < argc) return run_one(argv[i + 1], std::atol(argv[i + 2]));
    if (!std::strcmp(argv[i], "--n") && i + 1 < argc) n = std::atol(argv[++i]);
  }
  for (const char* kind : {"grid", "math", "krige"}) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) _exit(run_one(kind, n));
    int status = 0;
    struct rusage ru {};
    // Waiting here keeps the runs from overlapping, and wait4 reports the usage of this one child.
    wait4(pid, &status, 0, &ru);
    // Linux gives ru_maxrss in kilobytes.
    std::printf("       peak memory %.0f MB\n", double(ru.ru_maxrss) / 1024.0);
    // A child killed by a signal, for example when out of memory, counts as failed too, and the
    // remaining kinds still run.
    failed = failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  return failed ? 1 : 0;
}
