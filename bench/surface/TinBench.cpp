// Triangulation of the surface engine against CGAL's Delaunay_triangulation_2 (range insertion,
// which spatially sorts), on the same generated inputs in the same run. Each measurement runs in
// a child process so that its peak memory is its own.
//
//   surface_tin_bench [--no-huge] [--repeat R] [--n N]
//                                     the table (uniform up to 1e7 unless --no-huge; fastest of R)
//   surface_tin_bench --check N       compare triangle sets with CGAL on N points per input
//   surface_tin_bench --one KIND N IMPL
#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/Triangulate.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using DT = CGAL::Delaunay_triangulation_2<K>;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb>;
using DTi = CGAL::Delaunay_triangulation_2<K, Tds>;

static std::vector<RPOINT> generate(const std::string& kind, long n) {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<RPOINT> p;
  p.reserve(size_t(n));
  if (kind == "uniform") {
    for (long i = 0; i < n; ++i) p.push_back({1000 * u(rng), 1000 * u(rng), 0});
  } else if (kind == "lattice" || kind == "jittered") {
    long side = std::lround(std::sqrt(double(n)));
    for (long y = 0; y < side; ++y)
      for (long x = 0; x < side; ++x) {
        double jx = kind == "jittered" ? 0.2 * (u(rng) - 0.5) : 0.0;
        double jy = kind == "jittered" ? 0.2 * (u(rng) - 0.5) : 0.0;
        p.push_back({double(x) + jx, double(y) + jy, 0});
      }
    std::shuffle(p.begin(), p.end(), rng);
  } else if (kind == "strip-x") {
    for (long i = 0; i < n; ++i) p.push_back({10000 * u(rng), 100 * u(rng), 0});
  } else if (kind == "strip-y") {
    for (long i = 0; i < n; ++i) p.push_back({100 * u(rng), 10000 * u(rng), 0});
  }
  return p;
}

static double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs one triangulation; prints seconds and the triangle count.
static int run_one(const std::string& kind, long n, const std::string& impl) {
  std::vector<RPOINT> pts = generate(kind, n);
  double t0, t1;
  long tris;
  if (impl == "ours") {
    surface_engine_start();
    SurfaceRecord* s = &g_engine.working;
    s->npoints = s->nvertices = int32_t(pts.size());
    s->points = static_cast<RPOINT*>(std::malloc(pts.size() * sizeof(RPOINT)));
    std::memcpy(s->points, pts.data(), pts.size() * sizeof(RPOINT));
    std::vector<RPOINT>().swap(pts);
    t0 = now();
    tin_triangulate();
    t1 = now();
    tris = s->tin_index ? s->ntriangles : -1;
  } else {
    std::vector<K::Point_2> cp;
    cp.reserve(pts.size());
    for (auto& q : pts) cp.emplace_back(q.x, q.y);
    std::vector<RPOINT>().swap(pts);
    t0 = now();
    DT dt;
    dt.insert(cp.begin(), cp.end());
    t1 = now();
    tris = long(dt.number_of_faces());
  }
  std::printf("%.6f %ld\n", t1 - t0, tris);
  return 0;
}

struct Result {
  double seconds = -1;
  long tris = 0;
  double peak_mb = 0;
};

static Result measure(const char* self, const std::string& kind, long n, const std::string& impl) {
  int fd[2];
  if (pipe(fd) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    close(fd[0]);
    std::string ns = std::to_string(n);
    execl(self, self, "--one", kind.c_str(), ns.c_str(), impl.c_str(), (char*)nullptr);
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
  if (got > 0) std::sscanf(buf, "%lf %ld", &r.seconds, &r.tris);
  r.peak_mb = ru.ru_maxrss / 1024.0;
  return r;
}

static int check(long n) {
  int bad = 0;
  for (std::string kind : {"uniform", "jittered", "lattice", "strip-x", "strip-y"}) {
    std::vector<RPOINT> pts = generate(kind, n);
    surface_engine_start();
    SurfaceRecord* s = &g_engine.working;
    s->npoints = s->nvertices = int32_t(pts.size());
    s->points = static_cast<RPOINT*>(std::malloc(pts.size() * sizeof(RPOINT)));
    std::memcpy(s->points, pts.data(), pts.size() * sizeof(RPOINT));
    tin_triangulate();
    // Our vertices are the input points sorted by (y, x); CGAL keeps the same indices.
    std::vector<std::pair<K::Point_2, int>> cp;
    for (int i = 0; i < s->nvertices; ++i) cp.push_back({K::Point_2(s->points[i].x, s->points[i].y), i});
    DTi dt;
    dt.insert(cp.begin(), cp.end());
    std::set<std::array<int, 3>> ours, theirs;
    for (int v = 1; v < s->nvertices; ++v)
      for (int q = run_begin(s, v) + 1; q < run_end(s, v); ++q) {
        std::array<int, 3> t{v, s->tin_neighbours[q - 1], s->tin_neighbours[q]};
        std::sort(t.begin(), t.end());
        ours.insert(t);
      }
    for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) {
      std::array<int, 3> t{f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()};
      std::sort(t.begin(), t.end());
      theirs.insert(t);
    }
    size_t common = 0;
    for (auto& t : ours) common += theirs.count(t);
    // Where four points are cocircular (the lattice) the two may choose different
    // diagonals; the unit tests check our empty-circle property there.
    std::printf("%-9s n=%ld  ours %zu  cgal %zu  identical %zu\n", kind.c_str(), long(s->nvertices), ours.size(),
                theirs.size(), common);
    if (ours.size() != theirs.size()) ++bad;
    if (kind != "lattice" && common != ours.size()) ++bad;
    surface_engine_release();
  }
  std::printf(bad ? "MISMATCH\n" : "OK\n");
  return bad ? 1 : 0;
}

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "--one") == 0) return run_one(argv[2], std::atol(argv[3]), argv[4]);
  if (argc >= 3 && std::strcmp(argv[1], "--check") == 0) return check(std::atol(argv[2]));
  bool huge = true;
  int repeat = 3;
  long only_n = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-huge") == 0) huge = false;
    else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--n") == 0 && i + 1 < argc) only_n = std::atol(argv[++i]);
  }
  // The machine may be shared: each side runs `repeat` times, alternating, and the fastest run
  // counts.
  std::printf("%-9s %9s %10s %10s %7s %9s %9s %8s\n", "input", "n", "ours s", "cgal s", "ratio", "ours MB", "cgal MB",
              "tris ok");
  struct Row {
    const char* kind;
    long n;
  };
  std::vector<Row> rows;
  for (long n : {10000L, 100000L, 1000000L}) {
    if (only_n && n != only_n) continue;
    for (const char* k : {"uniform", "lattice", "jittered", "strip-x", "strip-y"}) rows.push_back({k, n});
  }
  if (huge && (!only_n || only_n == 10000000L)) rows.push_back({"uniform", 10000000L});
  for (auto& r : rows) {
    int reps = r.n >= 10000000L ? 1 : repeat;
    Result a, b;
    for (int k = 0; k < reps; ++k) {
      Result x = measure(argv[0], r.kind, r.n, "ours");
      Result y = measure(argv[0], r.kind, r.n, "cgal");
      if (a.seconds < 0 || x.seconds < a.seconds) a = x;
      if (b.seconds < 0 || y.seconds < b.seconds) b = y;
    }
    std::printf("%-9s %9ld %10.3f %10.3f %7.2f %9.0f %9.0f %8s\n", r.kind, r.n, a.seconds, b.seconds,
                b.seconds > 0 ? a.seconds / b.seconds : 0.0, a.peak_mb, b.peak_mb, a.tris == b.tris ? "yes" : "NO");
    std::fflush(stdout);
  }
  return 0;
}
