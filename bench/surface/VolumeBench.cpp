// Volumes on large surfaces: time and peak memory of the volume between two triangulated
// surfaces of 10^6 points each, and of an area volume inside a boundary of 1,000 vertices on a
// surface of 10^6 points. Each measurement runs in a child process so that its peak memory is
// its own; the surfaces are built and triangulated before the clock starts.
//
//   surface_volume_bench [--n POINTS]   the table (POINTS per surface, default 1000000)
//   surface_volume_bench --one KIND N
#include "bench/BenchShort.h"
#include "surface/api/kv.h"
#include "surface/engine/SurfaceEngine.h"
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

constexpr double kX0 = 500000, kY0 = 4000000, kSide = 4000;

double top(double x, double y) {
  return 50 + 30 * std::sin(x / 700) * std::cos(y / 900) + 15 * std::sin(x / 130 + y / 170) +
         5 * std::cos(x / 37 - y / 53);
}
double base(double x, double y) { return 45 + 0.004 * x + 20 * std::cos(x / 500) * std::sin(y / 650); }

void add_surface(const char* name, long n, unsigned seed, double (*f)(double, double)) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, kSide);
  kvAddListStart(name);
  for (auto [x, y] : {std::pair<double, double>{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}})
    kvAddListPnt(kX0 + x, kY0 + y, f(x, y));
  for (long i = 0; i < n - 4; ++i) {
    const double x = u(rng), y = u(rng);
    kvAddListPnt(kX0 + x, kY0 + y, f(x, y));
  }
  kvAddListEnd();
  SurfaceRecord* s = surface_find(name);
  SurfaceRecord* saved = g_engine.current;
  g_engine.current = s;
  tin_triangulate();
  g_engine.current = saved;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int run_one(const std::string& kind, long n) {
  double v[5] = {};
  int result = 0;
  add_surface("TOP", n, 1, top);
  if (kind == "tin") {
    add_surface("BASE", n, 2, base);
    const auto t0 = std::chrono::steady_clock::now();
    result = kvVolSurface("TOP", "BASE", 0, &v[0], &v[1], &v[2], &v[3], &v[4]);
    std::printf("%.3f %d %.6g %.6g %d\n", seconds_since(t0), result, v[0], v[1], g_engine.working.nvertices);
    return 0;
  }
  if (kind == "area") {
    // A wavy ring of 1,000 vertices around the centre, reaching from 800 to 1,900 m out.
    kvVolAreaStart("TOP", "", 40.0);
    for (int k = 0; k < 1000; ++k) {
      const double a = 2 * M_PI * k / 1000, r = 1350 + 550 * std::sin(7 * a) * std::cos(3 * a);
      kvVolAreaAddVertex(kY0 + kSide / 2 + r * std::sin(a), kX0 + kSide / 2 + r * std::cos(a), 0);
    }
    const auto t0 = std::chrono::steady_clock::now();
    result = kvVolAreaEnd(&v[0], &v[1], &v[2], &v[3], &v[4]);
    std::printf("%.3f %d %.6g %.6g %d\n", seconds_since(t0), result, v[0], v[1], g_engine.working.nvertices);
    return 0;
  }
  return 2;
}

struct Result {
  double seconds = -1;
  int ok = 0;
  double positive = 0, negative = 0;
  int vertices = 0;
  long peak_kb = -1;
};

Result measure(const char* self, const std::string& kind, long n) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    execl(self, self, "--one", kind.c_str(), std::to_string(n).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char buf[256] = {};
  // Everything the child writes, to its end (a peer run by the child writes after it).
  ssize_t got = 0;
  for (ssize_t n; got < ssize_t(sizeof buf - 1) && (n = read(fds[0], buf + got, sizeof buf - 1 - size_t(got))) > 0;)
    got += n;
  close(fds[0]);
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  Result r;
  if (got > 0) std::sscanf(buf, "%lf %d %lf %lf %d", &r.seconds, &r.ok, &r.positive, &r.negative, &r.vertices);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) r.seconds = -1;  // no figure from a failed run
  r.peak_kb = ru.ru_maxrss;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--one") == 0) return run_one(argv[2], std::atol(argv[3]));
  long n = tw::bench::Pick(1000000L, 10000L);
  if (argc == 3 && std::strcmp(argv[1], "--n") == 0) n = std::atol(argv[2]);
  bool failed = false;
  std::printf("%-34s %10s %10s %14s %14s %12s %4s\n", "case", "seconds", "peak MB", "positive", "negative",
              "vol. verts", "ok");
  const std::string n_text = std::to_string(n);
  const struct {
    const char* kind;
    std::string name;
  } cases[] = {{"tin", "TIN to TIN, 2 x " + n_text + " points"},
               {"area", "area of 1000 vertices, " + n_text + " points"}};
  for (const auto& c : cases) {
    const Result r = measure(argv[0], c.kind, n);
    failed = failed || r.seconds < 0;
    std::printf("%-34s %10.2f %10.1f %14.6g %14.6g %12d %4d\n", c.name.c_str(), r.seconds, r.peak_kb / 1024.0,
                r.positive, r.negative, r.vertices, r.ok);
    std::fflush(stdout);
  }
  return failed ? 1 : 0;
}
