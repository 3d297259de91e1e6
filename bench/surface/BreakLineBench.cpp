// Break lines: the surface engine's break-line insertion and densification against CGAL's
// constrained Delaunay triangulation refined into a conforming Delaunay triangulation
// (make_conforming_Delaunay_2), on the same generated terrain points and break lines in the same
// run. Each measurement runs in a child process so that its peak memory is its own.
//
//   surface_breakline_bench [--repeat R] [--vertices V]...   the table (default V = 1e3, 1e4, 1e5)
//   surface_breakline_bench --one V IMPL
//
// The break lines are gently curving polylines (roads, ditches, ridges) with steps about the
// terrain's point spacing; they cross one another here and there. Terrain points: as many as
// break vertices.
//
// Figures (2-core machine shared with other builds, best of one run; "left" = segments that are
// no TIN edge afterwards; CGAL conforms every segment):
//   break v    ours s   cgal s   ours MB  cgal MB   ours v   cgal v   left
//      1e3      0.010    0.010        5        5     3811     3514      0
//      1e4      0.137    0.099       14       10    31728    30923      0
//      1e5      1.496    1.586       99       62   308039   304954      0
// With a full retriangulation at every pass and the completion passes splitting at crossings:
// 1e3 0.141 s, 1e4 1.35 s, 1e5 15.4 s (2 left). Before the walk, the line-crossing step and the
// completion passes: 1e3 0.035 s (14 left), 1e4 0.78 s (143 left), 1e5 33.5 s (1388 left).
// At 2e5 (not in the table): ours 5.97 s, CGAL 4.41 s; a fifth of ours is then the pairwise
// overlap scan of near-horizontal and near-vertical segments in brk_resolve_overlaps.
#include "bench/BenchShort.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/BreakIndex.h"
#include "surface/tin/Densify.h"
#include "surface/tin/TinAddPoints.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_conformer_2.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
// Crossing break lines need a triangulation that splits constraints at their intersections.
using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Default, CGAL::Exact_predicates_tag>;

namespace {

constexpr double kSide = 1000.0;
constexpr int kVerticesPerLine = 200;

struct Input {
  std::vector<RPOINT> terrain;
  std::vector<std::vector<RPOINT>> lines;
};

double ground(double x, double y) { return 50 + 10 * std::sin(x / 90) + 8 * std::cos(y / 70); }

Input generate(long vertices) {
  std::mt19937_64 rng(4242);
  std::uniform_real_distribution<double> u(0, 1);
  Input in;
  for (long i = 0; i < vertices; ++i) {
    double x = kSide * u(rng), y = kSide * u(rng);
    in.terrain.push_back({x, y, ground(x, y)});
  }
  double step = kSide / std::sqrt(double(std::max(vertices, 1L)));
  long nlines = std::max(1L, vertices / kVerticesPerLine);
  for (long l = 0; l < nlines; ++l) {
    std::vector<RPOINT> line;
    double x = kSide * (0.1 + 0.8 * u(rng)), y = kSide * (0.1 + 0.8 * u(rng));
    double heading = 2 * M_PI * u(rng);
    int count = int(std::min<long>(kVerticesPerLine, vertices - l * kVerticesPerLine));
    for (int k = 0; k < count; ++k) {
      line.push_back({x, y, ground(x, y) + 0.5});
      heading += 0.3 * (u(rng) - 0.5);
      double nx = x + step * std::cos(heading), ny = y + step * std::sin(heading);
      // Turn back at the border instead of leaving the terrain.
      if (nx < 0 || nx > kSide || ny < 0 || ny > kSide) {
        heading += M_PI;
        nx = x + step * std::cos(heading);
        ny = y + step * std::sin(heading);
      }
      x = nx;
      y = ny;
    }
    in.lines.push_back(std::move(line));
  }
  return in;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Prints seconds, final vertex count, triangle count and break segments left unresolved.
int run_one(long vertices, const std::string& impl) {
  Input in = generate(vertices);
  double t0, t1;
  long nv, nt, left = 0;
  if (impl == "ours") {
    surface_engine_start();
    SurfaceRecord* s = &g_engine.working;
    s->npoints = s->nvertices = int32_t(in.terrain.size());
    s->points = static_cast<RPOINT*>(std::malloc(in.terrain.size() * sizeof(RPOINT)));
    std::memcpy(s->points, in.terrain.data(), in.terrain.size() * sizeof(RPOINT));
    surface_extents(s);
    g_engine.current = s;
    t0 = now();
    for (const auto& line : in.lines) {
      brk_index_add(0);
      for (const RPOINT& p : line) ucs_to_world(&p);
    }
    int r = tin_add_points();
    t1 = now();
    left = r == 1 ? -1 : brk_unhonoured_segments();
    nv = s->nvertices;
    nt = s->tin_index ? s->ntriangles : -1;
  } else {
    std::vector<K::Point_2> pts;
    for (auto& p : in.terrain) pts.emplace_back(p.x, p.y);
    std::vector<std::vector<K::Point_2>> lines;
    for (auto& l : in.lines) {
      lines.emplace_back();
      for (auto& p : l) lines.back().emplace_back(p.x, p.y);
    }
    t0 = now();
    CDT cdt;
    cdt.insert(pts.begin(), pts.end());
    for (auto& l : lines) cdt.insert_constraint(l.begin(), l.end());
    CGAL::make_conforming_Delaunay_2(cdt);
    t1 = now();
    nv = long(cdt.number_of_vertices());
    nt = long(cdt.number_of_faces());
  }
  std::printf("%.6f %ld %ld %ld\n", t1 - t0, nv, nt, left);
  return 0;
}

struct Result {
  double seconds = -1;
  long vertices = 0, triangles = 0, left = 0;
  double peak_mb = 0;
};

Result measure(const char* self, long vertices, const std::string& impl) {
  int fd[2];
  if (pipe(fd) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    close(fd[0]);
    std::string vs = std::to_string(vertices);
    execl(self, self, "--one", vs.c_str(), impl.c_str(), (char*)nullptr);
    _exit(127);
  }
  close(fd[1]);
  char buf[256] = {};
  ssize_t got = read(fd[0], buf, sizeof buf - 1);
  close(fd[0]);
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  Result r;
  if (got > 0) std::sscanf(buf, "%lf %ld %ld %ld", &r.seconds, &r.vertices, &r.triangles, &r.left);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) r.seconds = -1;  // no figure from a failed run
  r.peak_mb = ru.ru_maxrss / 1024.0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--one") == 0) return run_one(std::atol(argv[2]), argv[3]);
  int repeat = 1;
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--vertices") == 0 && i + 1 < argc) sizes.push_back(std::atol(argv[++i]));
  }
  if (sizes.empty()) sizes = tw::bench::Pick<std::vector<long>>({1000L, 10000L, 100000L}, {1000L});
  bool failed = false;
  std::printf("%9s %9s %10s %10s %7s %8s %8s %9s %9s %7s\n", "break v", "terrain", "ours s", "cgal s", "ratio",
              "ours MB", "cgal MB", "ours v", "cgal v", "left");
  for (long v : sizes) {
    Result a, b;
    for (int k = 0; k < repeat; ++k) {
      Result x = measure(argv[0], v, "ours");
      Result y = measure(argv[0], v, "cgal");
      if (a.seconds < 0 || x.seconds < a.seconds) a = x;
      if (b.seconds < 0 || y.seconds < b.seconds) b = y;
      failed = failed || x.seconds < 0 || y.seconds < 0;
    }
    std::printf("%9ld %9ld %10.3f %10.3f %7.2f %8.0f %8.0f %9ld %9ld %7ld\n", v, v, a.seconds, b.seconds,
                b.seconds > 0 ? a.seconds / b.seconds : 0.0, a.peak_mb, b.peak_mb, a.vertices, b.vertices, a.left);
    std::fflush(stdout);
  }
  return failed ? 1 : 0;
}
