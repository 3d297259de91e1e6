// The inverse bar's recomputation: every pick recomputes all legs of its list. A continuous
// chain of 500 straight legs (closing on its first point) and one of 500 arc legs, recomputed
// in full, with the report texts built in both passes; the time of one recomputation.
//   tw_maptools_bench [repeats]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/mapview/InverseReport.h"
#include "app/shell/SurveyUtility.h"
#include "bench/BenchShort.h"
#include "platform/framework/Afx.h"
#include "platform/resources/ResourceLibrary.h"

int main(int argc, char** argv) {
  AfxWinInit();
  if (!tw::res::CurrentModule()) AfxSetResourceHandle(tw::res::LoadDefaultModule());
  const int repeats = argc > 1 ? std::atoi(argv[1]) : tw::bench::Pick(20, 2);
  CSurveyUtility units;
  units.SetLengthUnit(1, 0);
  CInverseReport report(units);
  // 500 points round a circle of radius 1000 m, and the first again to close the chain.
  std::vector<PNT> ring;
  for (int i = 0; i <= 500; ++i) {
    PNT p;
    crds_initPnt(&p);
    std::swprintf(p.name, 33, L"%d", i % 500 + 1);
    const double a = 2.0 * 3.14159265358979323846 * (i % 500) / 500.0;
    p.N = 5000.0 + 1000.0 * std::cos(a);
    p.E = 3000.0 + 1000.0 * std::sin(a);
    p.Z = 100.0 + 0.01 * i;
    ring.push_back(p);
  }
  PNT centre;
  crds_initPnt(&centre);
  centre.N = 5000.0, centre.E = 3000.0;
  for (int kind : {1, 2}) {
    double best = 1e9, total = 0.0;
    for (int r = 0; r < repeats; ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      report.Start(ring[0]);
      for (std::size_t i = 1; i < ring.size(); ++i) {
        if (kind == 1) report.InverseLine(ring[i - 1], ring[i]);
        else report.InverseArc(ring[i - 1], ring[i], centre, 2);
      }
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      best = std::min(best, ms);
      total += ms;
    }
    std::printf("%s: 500 legs recomputed in %.2f ms (best), %.2f ms (mean of %d); area %.1f m2\n",
                kind == 1 ? "straight legs" : "arc legs", best, total / repeats, repeats, report.LastArea());
  }
  return 0;
}
