// A run of 10^6 points through the coordinate converter (CGPSPosition, no geoid: the convert
// lock, the job system's transform and the useful-range test), forward (WGS 84 to the grid)
// and inverse, beside bare PROJ converting the same points on the same pair with
// proj_trans_generic, in one run. Ours goes twice: as one run (LlhToGridMany / GridToLlhMany,
// one hold of the lock) and point by point (LlhToGrid / GridToLlh, the lock each time). Prints
// each one's time per point and its ratio to PROJ (target: within 1.2x, for the run and point
// by point) and the largest difference of either from PROJ's results (they should be
// identical).
//
// The three are timed alike and side by side, so that a loaded machine slows them alike: the
// points go in blocks of a few thousand (well under a millisecond each), and in every round
// each block is converted by all three, one right after the other, in an order that turns from
// round to round. Each one's time is the sum over the blocks of its fastest round of that
// block. (Timing each one over all 10^6 points in one go and taking the fastest of a few such
// rounds measured ours and PROJ's at different moments, several hundred milliseconds apart: on
// a loaded machine that alone moved the ratios by a quarter either way.)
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
#include "bench/BenchShort.h"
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

// Points per block of the side-by-side timing.
constexpr size_t kBlock = 2048;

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
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : tw::bench::Pick<size_t>(1000000, 20000);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : tw::bench::Pick(7, 1);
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
      std::vector<double> lon(count), lat(count), east(count), north(count);
      for (size_t i = 0; i < count; ++i) {
        lon[i] = s.lon0 + u(rng);
        lat[i] = s.lat0 + u(rng);
      }
      // The inverse's input: PROJ's grid coordinates of the points.
      east = lon;
      north = lat;
      proj_trans_generic(op, PJ_FWD, east.data(), sizeof(double), count, north.data(), sizeof(double), count, nullptr,
                         0, 0, nullptr, 0, 0);
      std::vector<double> ra(count), rb(count), sa(count), sb(count), pa(count), pb(count);
      std::vector<int> results(count);
      // Per way: each block's fastest time of the run, point by point and bare PROJ.
      const size_t blocks = (count + kBlock - 1) / kBlock;
      std::vector<double> fastest[2][3];
      for (auto& way : fastest)
        for (auto& one : way) one.assign(blocks, 1e30);
      double diff[2] = {0, 0};
      for (int r = 0; r < rounds; ++r) {
        for (int w = 0; w < 2; ++w) {
          const bool fwd = w == 0;
          // Inputs in the library's order (longitude or easting first) and PROJ's outputs.
          const double* inX = fwd ? lon.data() : east.data();
          const double* inY = fwd ? lat.data() : north.data();
          for (size_t b = 0; b < blocks; ++b) {
            const size_t at = b * kBlock, n = std::min(kBlock, count - at);
            for (int k = 0; k < 3; ++k) {
              const int which = (k + r + static_cast<int>(b)) % 3;  // 0 run, 1 point by point, 2 PROJ
              Clock::time_point t0, t1;
              if (which == 0) {
                t0 = Clock::now();
                if (fwd)
                  conv.LlhToGridMany(n, inY + at, inX + at, nullptr, rb.data() + at, ra.data() + at, nullptr,
                                     results.data() + at);
                else
                  conv.GridToLlhMany(n, inY + at, inX + at, nullptr, rb.data() + at, ra.data() + at, nullptr,
                                     results.data() + at);
                t1 = Clock::now();
              } else if (which == 1) {
                t0 = Clock::now();
                for (size_t i = at; i < at + n; ++i) {
                  double h;
                  if (fwd) conv.LlhToGrid(inY[i], inX[i], 0.0, &sb[i], &sa[i], &h);
                  else conv.GridToLlh(inY[i], inX[i], 0.0, &sb[i], &sa[i], &h);
                }
                t1 = Clock::now();
              } else {
                std::copy(inX + at, inX + at + n, pa.begin() + static_cast<std::ptrdiff_t>(at));
                std::copy(inY + at, inY + at + n, pb.begin() + static_cast<std::ptrdiff_t>(at));
                t0 = Clock::now();
                proj_trans_generic(op, fwd ? PJ_FWD : PJ_INV, pa.data() + at, sizeof(double), n, pb.data() + at,
                                   sizeof(double), n, nullptr, 0, 0, nullptr, 0, 0);
                t1 = Clock::now();
              }
              fastest[w][which][b] = std::min(fastest[w][which][b], Seconds(t0, t1));
            }
          }
          for (size_t i = 0; i < count; ++i)
            diff[w] = std::max({diff[w], std::fabs(pa[i] - ra[i]), std::fabs(pb[i] - rb[i]), std::fabs(pa[i] - sa[i]),
                                std::fabs(pb[i] - sb[i])});
        }
      }
      const char* ways[2] = {"forward", "inverse"};
      for (int w = 0; w < 2; ++w) {
        double sum[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
          for (double t : fastest[w][k]) sum[k] += t;
        std::printf("%-10s %-8s %12.1f %12.1f %6.2fx %12.1f %6.2fx %12.3g\n", s.key, ways[w], sum[0] * 1e9 / count,
                    sum[2] * 1e9 / count, sum[0] / sum[2], sum[1] * 1e9 / count, sum[1] / sum[2], diff[w]);
      }
      proj_destroy(op);
      proj_context_destroy(ctx);
    }
    std::printf("target: ratio <= 1.2x, max diff 0 (run and single alike)\n");
  }
  std::filesystem::remove_all(root);
  return status;
}
