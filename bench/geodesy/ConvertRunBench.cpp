// A run of 10^6 points through the coordinate converter (CGPSPosition, no geoid: the convert
// lock, the job system's transform and the useful-range test), forward (WGS 84 to the grid)
// and inverse, beside bare PROJ converting the same points on the same pair with
// proj_trans_generic, in one run. Ours goes twice: as one run (LlhToGridMany / GridToLlhMany,
// one hold of the lock) and point by point (LlhToGrid / GridToLlh, the lock each time). Prints
// each one's time per point and its ratio to PROJ (target for the run: within 1.2x) and the
// largest difference of either from PROJ's results (they should be identical).
// Run: bench_geodesy_convert [points] [rounds]

#include <proj.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/gnssui/GPSPosition.h"
#include "platform/resources/ResourceLibrary.h"
#include "platform/system/DevicePath.h"

namespace {

struct System {
  const char* key;
  double lon0, lat0;  // a point inside its area
  double spread;      // degrees either side
};
const System kSystems[] = {{"EPSG:3006", 15.0, 62.0, 2.0}, {"EPSG:2263", -73.9, 40.75, 0.15}};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

std::string NoGeoidName() {
  CString none;
  none.LoadString(27030);
  std::string n;
  for (int k = 0; k < none.GetLength(); ++k) n += static_cast<char>(none[k]);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  AfxWinInit();
  if (!tw::res::CurrentModule()) AfxSetResourceHandle(tw::res::LoadDefaultModule());
  std::string root = (std::filesystem::temp_directory_path() / "twbenchXXXXXX").string();
  if (!mkdtemp(root.data())) return 1;
  std::filesystem::create_directories(root + "/Programs/mapping");
  tw::SetDeviceRoot(root);
  int status = 0;
  {
    CGPSPosition conv;
    conv.SetMappingDirectory(L"bench");
    const std::string none = NoGeoidName();
    std::printf("%-10s %-8s %12s %12s %7s %12s %7s %12s\n", "system", "way", "run ns/pt", "PROJ ns/pt", "ratio",
                "single ns/pt", "ratio", "max diff");
    for (const System& s : kSystems) {
      if (!conv.SetJobSystem(s.key, none.c_str())) {
        std::fprintf(stderr, "%s: %ls\n", s.key, conv.GetLastError().GetString());
        status = 1;
        continue;
      }
      PJ_CONTEXT* ctx = proj_context_create();
      proj_context_set_enable_network(ctx, 0);
      PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4326", s.key, nullptr);
      PJ* op = raw ? proj_normalize_for_visualization(ctx, raw) : nullptr;
      proj_destroy(raw);
      if (!op) {
        std::fprintf(stderr, "%s: PROJ has no operation\n", s.key);
        proj_context_destroy(ctx);
        status = 1;
        continue;
      }
      std::mt19937 rng(11);
      std::uniform_real_distribution<double> u(-s.spread, s.spread);
      std::vector<double> lon(count), lat(count);
      for (size_t i = 0; i < count; ++i) {
        lon[i] = s.lon0 + u(rng);
        lat[i] = s.lat0 + u(rng);
      }
      std::vector<double> e(count), n(count), x(count), y(count), lo(count), la(count);
      std::vector<double> e1(count), n1(count), lo1(count), la1(count);
      std::vector<int> results(count);
      // Fastest of the rounds: ours as a run (one call), ours point by point, bare PROJ.
      double run[2] = {1e30, 1e30}, single[2] = {1e30, 1e30}, bare[2] = {1e30, 1e30}, diff[2] = {0, 0};
      for (int r = 0; r < rounds; ++r) {
        // Forward.
        auto t0 = Clock::now();
        conv.LlhToGridMany(count, lat.data(), lon.data(), nullptr, n.data(), e.data(), nullptr, results.data());
        auto t1 = Clock::now();
        for (size_t i = 0; i < count; ++i) {
          double h;
          conv.LlhToGrid(lat[i], lon[i], 0.0, &n1[i], &e1[i], &h);
        }
        auto t2 = Clock::now();
        std::copy(lon.begin(), lon.end(), x.begin());
        std::copy(lat.begin(), lat.end(), y.begin());
        auto t3 = Clock::now();
        proj_trans_generic(op, PJ_FWD, x.data(), sizeof(double), count, y.data(), sizeof(double), count, nullptr, 0, 0,
                           nullptr, 0, 0);
        auto t4 = Clock::now();
        run[0] = std::min(run[0], Seconds(t0, t1));
        single[0] = std::min(single[0], Seconds(t1, t2));
        bare[0] = std::min(bare[0], Seconds(t3, t4));
        for (size_t i = 0; i < count; ++i)
          diff[0] = std::max({diff[0], std::fabs(x[i] - e[i]), std::fabs(y[i] - n[i]), std::fabs(x[i] - e1[i]),
                              std::fabs(y[i] - n1[i])});
        // Inverse, from the grid coordinates just made.
        t0 = Clock::now();
        conv.GridToLlhMany(count, n.data(), e.data(), nullptr, la.data(), lo.data(), nullptr, results.data());
        t1 = Clock::now();
        for (size_t i = 0; i < count; ++i) {
          double h;
          conv.GridToLlh(n[i], e[i], 0.0, &la1[i], &lo1[i], &h);
        }
        t2 = Clock::now();
        std::copy(e.begin(), e.end(), x.begin());
        std::copy(n.begin(), n.end(), y.begin());
        t3 = Clock::now();
        proj_trans_generic(op, PJ_INV, x.data(), sizeof(double), count, y.data(), sizeof(double), count, nullptr, 0, 0,
                           nullptr, 0, 0);
        t4 = Clock::now();
        run[1] = std::min(run[1], Seconds(t0, t1));
        single[1] = std::min(single[1], Seconds(t1, t2));
        bare[1] = std::min(bare[1], Seconds(t3, t4));
        for (size_t i = 0; i < count; ++i)
          diff[1] = std::max({diff[1], std::fabs(x[i] - lo[i]), std::fabs(y[i] - la[i]), std::fabs(x[i] - lo1[i]),
                              std::fabs(y[i] - la1[i])});
      }
      const char* ways[2] = {"forward", "inverse"};
      for (int w = 0; w < 2; ++w)
        std::printf("%-10s %-8s %12.1f %12.1f %6.2fx %12.1f %6.2fx %12.3g\n", s.key, ways[w], run[w] * 1e9 / count,
                    bare[w] * 1e9 / count, run[w] / bare[w], single[w] * 1e9 / count, single[w] / bare[w], diff[w]);
      proj_destroy(op);
      proj_context_destroy(ctx);
    }
    std::printf("target: run ratio <= 1.2x, max diff 0 (run and single alike)\n");
  }
  std::filesystem::remove_all(root);
  return status;
}
