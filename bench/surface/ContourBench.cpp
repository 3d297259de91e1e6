// Contouring large surfaces: time, peak memory and vertex counts, beside gdal_contour on the
// same grid at the same levels. Each measurement runs in a child process so that its peak
// memory is its own.
//
//   surface_contour_bench [--n NODES]   the table (NODES x NODES grid, default 4000 cells a side)
//   surface_contour_bench --one KIND N INTERVAL FOLDER
#include "bench/BenchShort.h"
#include "surface/contour/ContourGrid.h"
#include "surface/contour/ContourOutput.h"
#include "surface/contour/ContourTin.h"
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
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The amplitudes 30, 15 and 5 add up to 50 around a base of 50, so heights stay within 0 to 100.
// Callers pass offsets from the surface's corner, not the large kX0 and kY0 coordinates.
float terrain(double x, double y) {
  return float(50 + 30 * std::sin(x / 700) * std::cos(y / 900) + 15 * std::sin(x / 130 + y / 170) +
               5 * std::cos(x / 37 - y / 53));
}

const double kX0 = 500000, kY0 = 4000000, kD = 1.0;

// The grid of n x n cells as the working surface, and the same nodes as a raw float file with
// an EHdr header for GDAL (node = pixel centre).
SurfaceRecord* make_grid(int n, const std::string& folder) {
  SurfaceRecord* s = &g_engine.working;
  surface_free(s);
  s->nx = s->ny = n;
  s->grid_dx = s->grid_dy = kD;
  // n cells need n + 1 nodes a side: n = 4000 gives 4001 * 4001 = 16,008,001 floats, about 64 MB.
  // The casts keep the product out of int arithmetic, which would overflow for a large n.
  s->grid = static_cast<float*>(std::malloc(size_t(n + 1) * size_t(n + 1) * sizeof(float)));
  float lo = INFINITY, hi = -INFINITY;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      float z = terrain(i * kD, j * kD);
      // Row by row with j = 0 at the lowest y; the export below and anything else that reads the
      // grid must use the same n + 1 stride.
      s->grid[size_t(j) * size_t(n + 1) + size_t(i)] = z;
      lo = std::min(lo, z), hi = std::max(hi, z);
    }
  s->grid_min = {kX0, kY0, lo};
  s->grid_max = {kX0 + n * kD, kY0 + n * kD, hi};
  g_engine.current = s;
  if (!folder.empty()) {
    std::FILE* f = std::fopen((folder + "/grid.bil").c_str(), "wb");
    // The raster's first row is the northern one, so rows go out from j = n down. That row lies at
    // y = kY0 + n * kD, the ULYMAP of the header.
    for (int j = n; j >= 0; --j) std::fwrite(s->grid + size_t(j) * size_t(n + 1), sizeof(float), size_t(n + 1), f);
    std::fclose(f);
    std::ofstream h(folder + "/grid.hdr");
    // The default six significant digits would turn a northing such as 4001234 into 4.00123e+06
    // and shift the raster.
    h.precision(12);
    h << "NROWS " << n + 1 << "\nNCOLS " << n + 1 << "\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\nBYTEORDER I\n"
      << "ULXMAP " << kX0 << "\nULYMAP " << kY0 + n * kD << "\nXDIM " << kD << "\nYDIM " << kD << "\n";
  }
  return s;
}

// Counts one per vertex for both output formats used in run_one: the "VERTEX" line of the DXF form
// and the "V x y z" line of the short form. A file that cannot be opened counts as 0.
long count_vertex_lines(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  long n = 0;
  char buf[256];
  while (f && std::fgets(buf, sizeof buf, f))
    if (std::strncmp(buf, "VERTEX", 6) == 0 || buf[0] == 'V') ++n;
  if (f) std::fclose(f);
  return n;
}

// Vertices of a DXF file's polylines: the x group codes (10) after the entities section starts.
long count_dxf_vertices(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return -1;
  long n = 0;
  bool entities = false, code_line = true;
  char buf[256];
  int code = 0;
  while (std::fgets(buf, sizeof buf, f)) {
    // DXF alternates a group code line with a value line. Keeping track of the turn stops a value
    // that happens to be 10 from passing for an x code.
    if (code_line) {
      code = std::atoi(buf);
    } else if (code == 2 && std::strncmp(buf, "ENTITIES", 8) == 0) {
      // Header variables such as the drawing extents also use code 10, so nothing counts before
      // this section name.
      entities = true;
    } else if (code == 10 && entities) {
      ++n;
    }
    code_line = !code_line;
  }
  std::fclose(f);
  return n;
}

// The child's side of measure(): builds its own input, times one case and leaves "seconds
// vertices" on stdout for the parent to parse. A non-zero return voids the figure: 1 for a failed
// peer, 2 for an unknown kind. The interval argument matters only to "grid" and "gdal".
int run_one(const std::string& kind, long n, double interval, const std::string& folder) {
  surface_engine_start();
  if (kind == "grid" || kind == "gdal") {
    make_grid(int(n), kind == "gdal" ? folder : "");
    if (kind == "gdal") {
      // This span covers starting the shell and gdal_contour reading the raster from disk, whereas
      // "grid" starts its clock with the nodes already in memory.
      auto t0 = std::chrono::steady_clock::now();
      std::remove((folder + "/gdal.dxf").c_str());
      std::string cmd = "gdal_contour -q -f DXF -i " + std::to_string(interval) + " " + folder + "/grid.bil " + folder +
                        "/gdal.dxf 2>/dev/null";
      if (std::system(cmd.c_str()) != 0) return 1;
      double t = seconds_since(t0);
      std::printf("%.3f %ld\n", t, count_dxf_vertices(folder + "/gdal.dxf"));
      std::remove((folder + "/gdal.dxf").c_str());
      return 0;
    }
    g_engine.contour_interval = interval;
    const std::string out = folder + "/ours.dxf";
    std::FILE* f = std::fopen(out.c_str(), "w");
    contour_define_dxf(f, "0\nPOLYLINE\n8\nC\n66\n1\n70\n8\n30\n%.3f\n", "0\nSEQEND\n",
                       "0\nVERTEX\n8\nC\n10\n%.3f\n20\n%.3f\n30\n%.3f\n");
    g_contour_out.dxf_output = 1;
    auto t0 = std::chrono::steady_clock::now();
    contour_current(0, 1);
    // Closing inside the timed span charges the last buffered writes to the run, and the file must
    // be complete before its vertices are counted.
    std::fclose(f);
    double t = seconds_since(t0);
    std::printf("%.3f %ld\n", t, count_vertex_lines(out));
    std::remove(out.c_str());
    return 0;
  }
  if (kind == "tin" || kind == "mpl") {
    // The fixed seed gives the "tin" and "mpl" children, which are separate processes, identical
    // points.
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(0, 4000);
    SurfaceRecord* s = &g_engine.working;
    surface_free(s);
    s->points = static_cast<RPOINT*>(std::malloc(size_t(n) * sizeof(RPOINT)));
    for (long i = 0; i < n; ++i) {
      double x = u(rng), y = u(rng);
      s->points[i] = {x, y, terrain(x, y)};
    }
    s->npoints = s->nvertices = int32_t(n);
    surface_extents(s);
    g_engine.current = s;
    tin_triangulate();
    // A hundredth of the height range replaces the interval argument, for which main passes 0.
    g_engine.contour_interval = (s->max.z - s->min.z) / 100;
    if (kind == "mpl") {
      // The same triangles and levels for matplotlib's tracer.
      std::FILE* f = std::fopen((folder + "/xyz.f64").c_str(), "wb");
      std::fwrite(s->points, sizeof(RPOINT), size_t(s->nvertices), f);
      std::fclose(f);
      f = std::fopen((folder + "/tri.i32").c_str(), "wb");
      for (int v = 0; v < s->nvertices; ++v)
        for (int p = run_begin(s, v) + 1; p < run_end(s, v); ++p) {
          const int32_t t[3] = {v, s->tin_neighbours[p - 1], s->tin_neighbours[p]};
          std::fwrite(t, sizeof t, 1, f);
        }
      std::fclose(f);
      f = std::fopen((folder + "/levels.f64").c_str(), "wb");
      const double step = g_engine.contour_interval;
      // Levels are whole multiples of the step, each computed from k, so rounding errors do not
      // build up as they would by repeated addition.
      for (int64_t k = contour_first_level_index(s->min.z, step); double(k) * step <= s->max.z; ++k) {
        const double level = double(k) * step;
        std::fwrite(&level, sizeof level, 1, f);
      }
      std::fclose(f);
      surface_engine_release();
      const std::string cmd = "/usr/bin/python3 " TW_BENCH_DIR "/tricontour_bench.py " + folder;
      // The script inherits this stdout, which is the parent's pipe. This branch prints no figures
      // itself, so the result line has to come from the script.
      std::fflush(stdout);
      return std::system(cmd.c_str()) == 0 ? 0 : 1;
    }
    const std::string out = folder + "/tin.dxf";
    std::FILE* f = std::fopen(out.c_str(), "w");
    contour_define_dxf(f, "H %.3f\n", "E\n", "V %.3f %.3f %.3f\n");
    g_contour_out.dxf_output = 1;
    // The triangulation is already done, so only tracing and writing are timed.
    auto t0 = std::chrono::steady_clock::now();
    contour_tin();
    std::fclose(f);
    double t = seconds_since(t0);
    std::printf("%.3f %ld\n", t, count_vertex_lines(out));
    std::remove(out.c_str());
    return 0;
  }
  return 2;
}

// Negative seconds mean no valid figure; main tests for that.
struct Result {
  double seconds = -1;
  long vertices = -1;
  long peak_kb = -1;
};

Result measure(const char* self, const std::string& kind, long n, double interval, const std::string& folder) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    execl(self, self, "--one", kind.c_str(), std::to_string(n).c_str(), std::to_string(interval).c_str(),
          folder.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit skips flushing the stdio buffers copied from the parent,
    // which could otherwise send pending table text into the pipe.
    _exit(127);
  }
  // While the parent held this write end open, the read loop would never see the end of the data.
  close(fds[1]);
  char buf[128] = {};
  // Everything the child writes, to its end (a peer run by the child writes after it).
  ssize_t got = 0;
  for (ssize_t n; got < ssize_t(sizeof buf - 1) && (n = read(fds[0], buf + got, sizeof buf - 1 - size_t(got))) > 0;)
    got += n;
  close(fds[0]);
  int status = 0;
  struct rusage ru {};
  // Reports usage for this child alone, including descendants it waited for, such as gdal_contour
  // or Python. The peak is that of the largest single process, not a sum, and Linux gives it in
  // kilobytes.
  wait4(pid, &status, 0, &ru);
  Result r;
  if (got > 0) std::sscanf(buf, "%lf %ld", &r.seconds, &r.vertices);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) r.seconds = -1;  // no figure from a failed run
  r.peak_kb = ru.ru_maxrss;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // measure() re-enters the program here, so the argument count and order must match its execl
  // call.
  if (argc == 6 && std::strcmp(argv[1], "--one") == 0)
    return run_one(argv[2], std::atol(argv[3]), std::atof(argv[4]), argv[5]);
  long n = tw::bench::Pick(4000L, 200L);
  if (argc == 3 && std::strcmp(argv[1], "--n") == 0) n = std::atol(argv[2]);
  const long tinPoints = tw::bench::Pick(1000000L, 10000L);
  bool failed = false;
  char folder[] = "/tmp/contourbenchXXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::printf("%-24s %10s %12s %10s %12s %12s %10s %8s\n", "case", "ours s", "ours verts", "ours MB", "peer s",
              "peer verts", "peer MB", "ratio");
  for (double interval : {1.0, 0.1}) {
    Result ours = measure(argv[0], "grid", n, interval, folder);
    Result peer = measure(argv[0], "gdal", n, interval, folder);
    failed = failed || ours.seconds < 0 || peer.seconds < 0;
    std::string name = "grid " + std::to_string(n) + "^2 @" + (interval == 1.0 ? "1 m" : "0.1 m");
    std::printf("%-24s %10.2f %12ld %10.1f %12.2f %12ld %10.1f %8.2f\n", name.c_str(), ours.seconds, ours.vertices,
                ours.peak_kb / 1024.0, peer.seconds, peer.vertices, peer.peak_kb / 1024.0, ours.seconds / peer.seconds);
    std::fflush(stdout);
  }
  Result tin = measure(argv[0], "tin", tinPoints, 0, folder);
  Result mpl = measure(argv[0], "mpl", tinPoints, 0, folder);
  failed = failed || tin.seconds < 0 || mpl.seconds < 0;
  const std::string tinName = "tin " + std::to_string(tinPoints) + " @ 100 levels";
  std::printf("%-24s %10.2f %12ld %10.1f %12.2f %12ld %10.1f %8.2f   (peer: matplotlib tricontour)\n", tinName.c_str(),
              tin.seconds, tin.vertices, tin.peak_kb / 1024.0, mpl.seconds, mpl.vertices, mpl.peak_kb / 1024.0,
              tin.seconds / mpl.seconds);
  std::string cleanup = std::string("rm -rf ") + folder;
  // The removal comes first in the condition, so the folder goes even when a measurement failed.
  return std::system(cleanup.c_str()) == 0 && !failed ? 0 : 1;
}
