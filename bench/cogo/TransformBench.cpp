// The local transformation's Transform (every GNSS fix, every re-processed GNSS record) beside
// PROJ's proj_trans_generic on the same affine pipeline, over the same positions in the same
// run: best of a few rounds, alone and while a writer publishes 1000 sets a second. The results
// of both are compared so that neither is optimised away.
#include <proj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/cogo/LtParamSet.h"
#include "bench/BenchShort.h"

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Positions {
  std::vector<double> e, n, z;
};

// Writes by index, so out must already be as long as in; main sizes it once. Going through pub for
// each point means a set published mid-run can come into play between two points.
double RunOurs(const CLtParamPublisher& pub, const Positions& in, Positions& out) {
  const auto t0 = Clock::now();
  const size_t count = in.e.size();
  for (size_t i = 0; i < count; ++i) {
    double e = in.e[i], n = in.n[i], z = in.z[i];
    pub.Transform(&e, &n, &z, &out.e[i], &out.n[i], &out.z[i]);
  }
  return Seconds(t0, Clock::now());
}

double RunProj(PJ* pj, const Positions& in, Positions& out) {
  // proj_trans_generic overwrites its input, so each round starts from a new copy, made before the
  // clock starts. This also sizes out, which is why main can pass an empty Positions.
  out = in;
  const auto t0 = Clock::now();
  const size_t count = in.e.size();
  proj_trans_generic(pj, PJ_FWD, out.e.data(), sizeof(double), count, out.n.data(), sizeof(double), count, out.z.data(),
                     sizeof(double), count, nullptr, 0, 0);
  return Seconds(t0, Clock::now());
}
}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : tw::bench::Pick<size_t>(1000000, 20000);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : tw::bench::Pick(7, 1);
  const TSC_LTPARAMS p{200000, 300000, 1000, 5000, 30, 1.0002, 1.5, 1e-4, -2e-4};
  CLtParamPublisher pub;
  pub.Publish(p);
  const double r = p.Rotation * M_PI / 180.0, k = p.Scale;
  char def[1024];
  // Two steps, because rotation, scale and slopes act on offsets from the origin: the first
  // subtracts it, the second applies the matrix and adds the target. Height becomes z +
  // VerticalShift + EastSlope * dE + NorthSlope * dN. The 17 digits bring the matrix terms back as
  // the same doubles.
  std::snprintf(def, sizeof def,
                "+proj=pipeline +step +proj=affine +xoff=%.9f +yoff=%.9f +step +proj=affine +xoff=%.9f +yoff=%.9f "
                "+zoff=%.9f +s11=%.17g +s12=%.17g +s21=%.17g +s22=%.17g +s31=%.17g +s32=%.17g +s33=1",
                -p.OriginEasting, -p.OriginNorthing, p.TargetEasting, p.TargetNorthing, p.VerticalShift,
                k * std::cos(r), k * std::sin(r), -k * std::sin(r), k * std::cos(r), p.EastSlope, p.NorthSlope);
  PJ* pj = proj_create(PJ_DEFAULT_CTX, def);
  if (!pj) {
    std::fprintf(stderr, "PROJ cannot make the pipeline\n");
    return 1;
  }
  Positions in;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> d(-5000, 5000);
  for (size_t i = 0; i < count; ++i) {
    in.e.push_back(200000 + d(rng));
    in.n.push_back(300000 + d(rng));
    in.z.push_back(100 + d(rng) / 100);
  }
  Positions ours{std::vector<double>(count), std::vector<double>(count), std::vector<double>(count)}, proj;
  auto best = [&](bool writer) {
    std::atomic<bool> stop{false};
    std::thread w;
    long published = 0;
    if (writer) {
      w = std::thread([&] {
        double g = 0;
        auto next = Clock::now();
        while (!stop.load()) {
          TSC_LTPARAMS q = p;
          // Every set differs from the one before, but by only 1e-12: after 1000 publications the
          // shift has moved 1e-9, which bounds what the writer adds to the worst difference.
          q.VerticalShift = 1.5 + 1e-12 * (g += 1);
          pub.Publish(q);
          ++published;
          // The schedule is absolute, so a late wake-up doesn't lower the average rate.
          next += std::chrono::microseconds(1000);
          std::this_thread::sleep_until(next);
        }
      });
    }
    double o = 1e9, pr = 1e9;
    for (int i = 0; i < rounds; ++i) {
      o = std::min(o, RunOurs(pub, in, ours));
      pr = std::min(pr, RunProj(pj, in, proj));
    }
    stop = true;
    // published is a plain long written by the writer; the join makes its final value visible to
    // the printf below.
    if (w.joinable()) w.join();
    double worst = 0;
    // Both outputs hold the last round only. o and pr are seconds for a whole round: 0.005 s over
    // 1000000 points prints as 5 ns, and a ratio below 1 means ours was faster.
    for (size_t i = 0; i < count; ++i)
      worst = std::max({worst, std::fabs(ours.e[i] - proj.e[i]), std::fabs(ours.n[i] - proj.n[i]),
                        std::fabs(ours.z[i] - proj.z[i])});
    std::printf("%-28s Transform %8.2f ns  proj_trans_generic %8.2f ns  ratio %.2f  worst difference %.2e%s\n",
                writer ? "with 1000 publications/s:" : "alone:", o * 1e9 / count, pr * 1e9 / count, o / pr, worst,
                writer ? (std::string("  (") + std::to_string(published) + " sets published)").c_str() : "");
  };
  std::printf("%zu positions, best of %d rounds\n", count, rounds);
  // Alone goes first: the writer leaves its last shifted set in pub, whereas this run must compare
  // against exactly p.
  best(false);
  best(true);
  proj_destroy(pj);
  return 0;
}
