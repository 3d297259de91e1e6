// Offset lines of a long figure: a 10,000-vertex figure of straight, arc (about a centre) and
// spline segments offset to both sides, the time of one build of both offset figures (what the
// offset bar does on every keystroke before it draws), beside shapely's parallel_offset of the
// same vertices as a straight line, run in the same process run (/usr/bin/python3).
//   tw_offset_bench [repeats]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/mapview/FigureTools.h"
#include "app/mapview/OffsetFigures.h"
#include "bench/BenchShort.h"
#include "tools/base/SegmentPnt.h"

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : tw::bench::Pick(10, 1);
  constexpr int kVertices = 10000;
  figure_rec fig;
  segment_pnt* prev = nullptr;
  auto add = [&](double e, double n, short type) {
    segment_pnt* s = segment_pnt_new();
    crds_initPnt(&s->pnt);
    std::swprintf(s->pnt.name, 33, L"%d", fig.nodeCount + 1);
    s->pnt.E = e, s->pnt.N = n, s->pnt.Z = 0.0;
    s->type = type;
    s->owner = &fig;
    if (prev) prev->next = s, s->prev = prev;
    else fig.first = s;
    prev = s;
    ++fig.nodeCount;
  };
  std::vector<std::pair<double, double>> vertices;
  for (int i = 0; i < kVertices; ++i) {
    const double e = i * 10.0, n = 40.0 * std::sin(i * 0.05) + (i % 2) * 2.0;
    if (i > 0 && i % 10 == 0) {
      // An arc about a centre 100 m to the side of the chord's middle.
      const auto [pe, pn] = vertices.back();
      const double me = (pe + e) / 2, mn = (pn + n) / 2, de = e - pe, dn = n - pn, l = std::hypot(de, dn);
      add(me - dn / l * 100.0, mn + de / l * 100.0, 1);
    }
    add(e, n, i % 7 == 3 ? 6 : 0);
    vertices.push_back({e, n});
  }
  double best = 1e9, total = 0.0;
  int faults = 0;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    for (double o : {-2.5, 2.5}) {
      int fault = 0;
      figure_rec* out = tw::mapview::BuildOffsetFigure(&fig, o, &fault);
      faults += fault != 0;
      tw::mapview::GetFigureTools().DeleteFigure(out, 0);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, ms);
    total += ms;
  }
  std::printf("offset lines, both sides, %d vertices (%d nodes): %.2f ms (best), %.2f ms (mean of %d)%s\n", kVertices,
              fig.nodeCount, best, total / repeats, repeats, faults ? ", with faults" : "");
  segment_pnt_freeChain(fig.first);

  // The peer on the same vertices taken as one straight line.
  std::string path = "/tmp/tw_offset_bench_vertices.txt";
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    for (const auto& [e, n] : vertices) std::fprintf(f, "%.6f %.6f\n", e, n);
    std::fclose(f);
  }
  const std::string cmd =
      "/usr/bin/python3 -c \"import time,sys\nfrom shapely.geometry import LineString\n"
      "v=[tuple(map(float,l.split())) for l in open('" +
      path + "')]\nl=LineString(v)\nb=1e9\nfor r in range(" + std::to_string(repeats) +
      "):\n t=time.perf_counter()\n l.parallel_offset(2.5,'left',join_style=2,mitre_limit=1e6)\n"
      " l.parallel_offset(2.5,'right',join_style=2,mitre_limit=1e6)\n"
      " b=min(b,(time.perf_counter()-t)*1000)\n"
      "print('shapely parallel_offset, both sides, %d vertices: %.2f ms (best)'%(len(v),b))\" 2>&1";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, p)) std::fputs(line, stdout);
    pclose(p);
  }
  std::remove(path.c_str());
  return 0;
}
