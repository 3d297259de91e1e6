// Triangulation of the surface engine against CGAL's Delaunay_triangulation_2 (range insertion,
// which spatially sorts), on the same generated inputs in the same run. Each measurement runs in
// a child process so that its peak memory is its own.
//
//   surface_tin_bench [--no-huge] [--rounds R] [--n N]... [--shapes a,b,...]
//                                     the table (1e4, 1e5, 1e6 and uniform at 1e7 unless --no-huge,
//                                     or the sizes given): R rounds (5 unless given), ours and
//                                     CGAL alternating within each, which goes first alternating
//                                     between rounds; the median of each side and of the rounds'
//                                     ratios (ours / CGAL), with the ratios' range
//   surface_tin_bench --check N [--shapes ...]   compare triangle sets with CGAL on N points per input
//   surface_tin_bench --digest N [--shapes ...]  a digest of our output arrays per input
//   surface_tin_bench --instructions N [--shapes ...]
//                                     instructions of each side's triangulation, counted under
//                                     callgrind (steady on a busy machine), and their ratio
//   surface_tin_bench --one KIND N IMPL
//
// With TW_BENCH_SHORT=1 in the environment the table is one round at 2000 points (a quick run
// that shows every path works; its figures mean little).
//
// Shapes: uniform, lattice, jittered lattice and 100:1 strips near the origin, the same with
// "@grid" at map-grid coordinates (easting 500,000, northing 4,000,000, millimetres), corridors
// of six and of three gently curving parallel lines a few metres apart (a point every 0.1-0.2 m)
// and five dense sites kilometres apart, all at map-grid coordinates.
//
// Why the insertion goes in rounds: along the Hilbert curve alone it took on corridor3 0.14 s
// at 1e5, 1.79 s at 2e5, 4.60 s at 5e5 and 5.79 s at 1e6, on corridor 6.50 s at 1e6: a line of
// the corridor inserted ahead of its neighbour left fans of slivers that each point of the
// neighbour rebuilt (63 triangles per insertion instead of 4).
#include "bench/BenchShort.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/Predicates.h"
#include "surface/tin/Triangulate.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TW_COUNT_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define TW_COUNT_TOGGLE()
#endif

#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <string>
#include <vector>

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using DT = CGAL::Delaunay_triangulation_2<K>;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb>;
using DTi = CGAL::Delaunay_triangulation_2<K, Tds>;

// A road or rail corridor: `lines` long, gently curving, nearly parallel lines (edges of
// pavement, centre line, ditches) a few metres apart, a point every 0.1-0.2 m along each,
// coordinates rounded to the millimetre as a survey stores them.
static void corridor(std::vector<RPOINT>& p, long n, int lines, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  const double offsets[] = {-7.5, -5.0, -3.6, 0.0, 3.6, 5.0, 7.5, 9.0};
  long per = n / lines;
  for (int l = 0; l < lines; ++l) {
    long count = l + 1 == lines ? n - per * (lines - 1) : per;
    double off = offsets[l % 8] + 0.05 * (u(rng) - 0.5);
    double s = 0;
    for (long i = 0; i < count; ++i) {
      s += 0.1 + 0.1 * u(rng);
      // The centre line's heading drifts slowly (curves of a few hundred metres to kilometres);
      // each line keeps its offset from it, with a centimetre of noise.
      double h = 0.6 + 0.35 * std::sin(s / 1700.0) + 0.2 * std::sin(s / 430.0 + 1.0);
      double cx = 3000.0 * std::sin(s / 3000.0) * std::cos(0.6) + s * 0.5;
      double cy = s * 0.8 + 400.0 * std::sin(s / 2500.0);
      double nx = -std::sin(h), ny = std::cos(h);
      double d = off + 0.01 * (u(rng) - 0.5);
      p.push_back({cx + d * nx, cy + d * ny, 0});
    }
  }
  std::shuffle(p.begin(), p.end(), rng);
}

// Shapes near the origin; a name ending in "@grid" is the same shape at map-grid coordinates
// (easting 500,000, northing 4,000,000), rounded to the millimetre. Corridor and clustered sets
// are always at map-grid coordinates.
static std::vector<RPOINT> generate(const std::string& name, long n) {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<RPOINT> p;
  p.reserve(size_t(n));
  bool grid = name.size() > 5 && name.compare(name.size() - 5, 5, "@grid") == 0;
  std::string kind = grid ? name.substr(0, name.size() - 5) : name;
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
  } else if (kind == "corridor" || kind == "corridor3") {
    corridor(p, n, kind == "corridor" ? 6 : 3, rng);
    grid = true;
  } else if (kind == "clustered") {
    // Five dense sites kilometres apart (structures, stockpiles), nothing between them.
    std::normal_distribution<double> g(0, 1);
    const double cx[] = {0, 4200, 800, 3100, 6500}, cy[] = {0, 900, 5200, 3800, 6100}, sd[] = {15, 40, 8, 25, 60};
    for (long i = 0; i < n; ++i) {
      int c = int(i % 5);
      p.push_back({cx[c] + sd[c] * g(rng), cy[c] + sd[c] * g(rng), 0});
    }
    grid = true;
  }
  if (grid)
    for (RPOINT& q : p) {
      q.x = std::round((q.x + 500000.0) * 1000.0) / 1000.0;
      q.y = std::round((q.y + 4000000.0) * 1000.0) / 1000.0;
    }
  return p;
}

static double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of this process: on a shared machine it counts the work, not the waiting.
static double cpu_now() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// Runs one triangulation; prints seconds, the triangle count and processor seconds.
static int run_one(const std::string& kind, long n, const std::string& impl) {
  std::vector<RPOINT> pts = generate(kind, n);
  double t0, t1, c0, c1;
  long tris;
  if (impl == "ours") {
    surface_engine_start();
    SurfaceRecord* s = &g_engine.working;
    s->npoints = s->nvertices = int32_t(pts.size());
    s->points = static_cast<RPOINT*>(std::malloc(pts.size() * sizeof(RPOINT)));
    std::memcpy(s->points, pts.data(), pts.size() * sizeof(RPOINT));
    std::vector<RPOINT>().swap(pts);
    c0 = cpu_now();
    t0 = now();
    TW_COUNT_TOGGLE();
    tin_triangulate();
    TW_COUNT_TOGGLE();
    t1 = now();
    c1 = cpu_now();
    tris = s->tin_index ? s->ntriangles : -1;
  } else {
    std::vector<K::Point_2> cp;
    cp.reserve(pts.size());
    for (auto& q : pts) cp.emplace_back(q.x, q.y);
    std::vector<RPOINT>().swap(pts);
    c0 = cpu_now();
    t0 = now();
    TW_COUNT_TOGGLE();
    DT dt;
    dt.insert(cp.begin(), cp.end());
    TW_COUNT_TOGGLE();
    t1 = now();
    c1 = cpu_now();
    tris = long(dt.number_of_faces());
  }
  std::printf("%.6f %ld %.6f\n", t1 - t0, tris, c1 - c0);
  return 0;
}

struct Result {
  double seconds = -1, cpu = -1;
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
  if (got > 0) std::sscanf(buf, "%lf %ld %lf", &r.seconds, &r.tris, &r.cpu);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) r.seconds = -1;  // no figure from a failed run
  r.peak_mb = ru.ru_maxrss / 1024.0;
  return r;
}

// A digest of the output arrays (vertex order, run index, runs), to show that a change to the
// triangulation's speed left its result alone.
static int digest(long n, const std::vector<std::string>& shapes) {
  for (const std::string& kind : shapes) {
    std::vector<RPOINT> pts = generate(kind, n);
    surface_engine_start();
    SurfaceRecord* s = &g_engine.working;
    s->npoints = s->nvertices = int32_t(pts.size());
    s->points = static_cast<RPOINT*>(std::malloc(pts.size() * sizeof(RPOINT)));
    std::memcpy(s->points, pts.data(), pts.size() * sizeof(RPOINT));
    tin_triangulate();
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t bytes) {
      auto* c = static_cast<const unsigned char*>(data);
      for (size_t i = 0; i < bytes; ++i) h = (h ^ c[i]) * 1099511628211ull;
    };
    int32_t nv = s->nvertices;
    mix(&nv, sizeof nv);
    mix(s->points, size_t(nv) * sizeof(RPOINT));
    if (s->tin_index) {
      mix(s->tin_index, size_t(nv) * 4);
      mix(s->tin_neighbours, size_t(s->tin_index[nv - 1]) * 4);
    }
    std::printf("%-13s n=%ld  vertices %d  triangles %d  digest %016llx\n", kind.c_str(), n, int(nv),
                s->tin_index ? int(s->ntriangles) : -1, (unsigned long long)h);
    std::fflush(stdout);
    surface_engine_release();
  }
  return 0;
}

// Instructions executed by one triangulation (the timed part of --one), counted by callgrind:
// unlike seconds, the same on a busy machine as on an idle one. -1 when valgrind cannot run.
static long long count_instructions(const char* self, const std::string& kind, long n, const std::string& impl) {
  char out[] = "/tmp/tinbenchcgXXXXXX";
  int fd = mkstemp(out);
  if (fd < 0) return -1;
  close(fd);
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    std::string file = std::string("--callgrind-out-file=") + out, ns = std::to_string(n);
    execlp("valgrind", "valgrind", "--tool=callgrind", "--collect-atstart=no", file.c_str(), self, "--one",
           kind.c_str(), ns.c_str(), impl.c_str(), (char*)nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  long long total = -1;
  if (FILE* f = std::fopen(out, "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "totals:", 7) == 0 || std::strncmp(line, "summary:", 8) == 0)
        total = std::atoll(std::strchr(line, ':') + 1);
    std::fclose(f);
  }
  std::remove(out);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? total : -1;
}

static int instructions(const char* self, long n, const std::vector<std::string>& shapes) {
  std::printf("%-13s %9s %16s %16s %7s\n", "input", "n", "ours instr", "cgal instr", "ratio");
  int failed = 0;
  for (const std::string& kind : shapes) {
    long long a = count_instructions(self, kind, n, "ours"), b = count_instructions(self, kind, n, "cgal");
    if (a <= 0 || b <= 0) {
      std::printf("%-13s %9ld  failed (is valgrind installed?)\n", kind.c_str(), n);
      ++failed;
      continue;
    }
    std::printf("%-13s %9ld %16lld %16lld %7.2f\n", kind.c_str(), n, a, b, double(a) / double(b));
    std::fflush(stdout);
  }
  return failed ? 1 : 0;
}

static const std::vector<std::string> kShapes = {
    "uniform",       "lattice",      "jittered",     "strip-x",  "strip-y",   "uniform@grid", "lattice@grid",
    "jittered@grid", "strip-x@grid", "strip-y@grid", "corridor", "corridor3", "clustered"};

static int check(long n, const std::vector<std::string>& shapes) {
  int bad = 0;
  for (const std::string& kind : shapes) {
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
    // Where four or more points are cocircular (every cell of the lattice; now and then points
    // rounded to the millimetre) the two may choose different diagonals; the unit tests check
    // our empty-circle property there. Elsewhere, each triangle of ours that CGAL lacks must
    // have a corner of CGAL's differing triangles on its circumcircle (exact test).
    size_t tied = 0;
    if (kind.rfind("lattice", 0) != 0 && common != ours.size() && ours.size() - common < 1000) {
      std::set<int> others;
      for (auto& t : theirs)
        if (!ours.count(t)) others.insert(t.begin(), t.end());
      auto at = [s](int v) { return &s->points[v].x; };
      for (auto& t : ours) {
        if (theirs.count(t)) continue;
        const double *a = at(t[0]), *b = at(t[1]), *c = at(t[2]);
        if (orient2d_exact(a, b, c) < 0) std::swap(b, c);
        for (int v : others)
          if (v != t[0] && v != t[1] && v != t[2] && incircle_exact(a, b, c, at(v)) == 0) {
            ++tied;
            break;
          }
      }
    }
    std::printf("%-13s n=%ld  ours %zu  cgal %zu  identical %zu  cocircular choices %zu\n", kind.c_str(),
                long(s->nvertices), ours.size(), theirs.size(), common, tied);
    if (ours.size() != theirs.size()) ++bad;
    if (kind.rfind("lattice", 0) != 0 && common + tied != ours.size()) ++bad;
    surface_engine_release();
  }
  std::printf(bad ? "MISMATCH\n" : "OK\n");
  return bad ? 1 : 0;
}

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "--one") == 0) return run_one(argv[2], std::atol(argv[3]), argv[4]);
  bool huge = !tw::bench::Short();
  std::vector<long> sizes;
  std::vector<std::string> shapes = kShapes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--shapes") == 0 && i + 1 < argc) {
      shapes.clear();
      std::string list = argv[++i];
      for (size_t at = 0; at <= list.size();) {
        size_t comma = std::min(list.find(',', at), list.size());
        if (comma > at) shapes.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    }
  }
  if (argc >= 3 && std::strcmp(argv[1], "--check") == 0) return check(std::atol(argv[2]), shapes);
  if (argc >= 3 && std::strcmp(argv[1], "--digest") == 0) return digest(std::atol(argv[2]), shapes);
  if (argc >= 3 && std::strcmp(argv[1], "--instructions") == 0)
    return instructions(argv[0], std::atol(argv[2]), shapes);
  int rounds = tw::bench::Pick(5, 1);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-huge") == 0) huge = false;
    else if ((std::strcmp(argv[i], "--rounds") == 0 || std::strcmp(argv[i], "--repeat") == 0) && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--n") == 0 && i + 1 < argc) sizes.push_back(std::atol(argv[++i]));
  }
  // The machine may be shared: both sides run in every round, one after the other, and which
  // goes first alternates; a round's ratio compares two runs made moments apart. Elapsed and
  // processor seconds are both shown.
  std::printf("%-13s %9s %7s %9s %9s %7s %13s %9s %8s %8s %8s\n", "input", "n", "rounds", "ours s", "cgal s", "ratio",
              "ratio range", "cpu ratio", "ours MB", "cgal MB", "tris ok");
  struct Row {
    std::string kind;
    long n;
  };
  std::vector<Row> rows;
  bool all_sizes = sizes.empty();
  if (all_sizes) sizes = tw::bench::Pick<std::vector<long>>({10000L, 100000L, 1000000L}, {2000L});
  for (long n : sizes)
    if (n < 10000000L)
      for (const std::string& k : shapes) rows.push_back({k, n});
  bool ten_million =
      (all_sizes && !tw::bench::Short()) || std::find(sizes.begin(), sizes.end(), 10000000L) != sizes.end();
  if (huge && ten_million) rows.push_back({"uniform@grid", 10000000L});
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
  };
  int failed = 0;
  for (auto& r : rows) {
    int reps = r.n >= 10000000L ? 1 : rounds;
    std::vector<double> ours, theirs, ratio, cpu_ratio;
    double peak = 0, their_peak = 0;
    bool same = true;
    for (int k = 0; k < reps; ++k) {
      Result x, y;
      if (k % 2 == 0) {
        x = measure(argv[0], r.kind, r.n, "ours");
        y = measure(argv[0], r.kind, r.n, "cgal");
      } else {
        y = measure(argv[0], r.kind, r.n, "cgal");
        x = measure(argv[0], r.kind, r.n, "ours");
      }
      if (x.seconds < 0 || y.seconds <= 0) {
        same = false;
        continue;
      }
      ours.push_back(x.seconds);
      theirs.push_back(y.seconds);
      ratio.push_back(x.seconds / y.seconds);
      cpu_ratio.push_back(y.cpu > 0 ? x.cpu / y.cpu : 0.0);
      peak = std::max(peak, x.peak_mb);
      their_peak = std::max(their_peak, y.peak_mb);
      same = same && x.tris == y.tris;
    }
    if (ratio.empty()) {
      std::printf("%-13s %9ld  failed\n", r.kind.c_str(), r.n);
      ++failed;
      continue;
    }
    char range[32];
    std::snprintf(range, sizeof range, "%.2f-%.2f", *std::min_element(ratio.begin(), ratio.end()),
                  *std::max_element(ratio.begin(), ratio.end()));
    std::printf("%-13s %9ld %7zu %9.3f %9.3f %7.2f %13s %9.2f %8.0f %8.0f %8s\n", r.kind.c_str(), r.n, ratio.size(),
                median(ours), median(theirs), median(ratio), range, median(cpu_ratio), peak, their_peak,
                same ? "yes" : "NO");
    if (!same) ++failed;
    std::fflush(stdout);
  }
  return failed ? 1 : 0;
}
