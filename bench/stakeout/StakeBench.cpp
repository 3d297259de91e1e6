// Run: bench_stakeout [fixes] (default 1200). The stake bar's work per fix:
//   step     stake_navigate + stake_rows per fix (user-interface thread CPU) in point stake-out
//            with reference modes 0, 1, 2, 4 and 7, a point relative to an alignment, alignment
//            stake-out with crossings and slope staking, on a 10 km alignment of 500 elements
//            (lines and arcs), and cut/fill against a surface of 10^6 points, walked twice (the
//            engine builds its lookup tables lazily on the first walk)
//   floor    the neighbour calls the alignment step makes, timed bare: getStationOffset, two
//            getIntersect, slopestk_pnt and kvGetZ
//   staoff   getStationOffset on alignments of 100, 500 and 1,000 elements
//   mailbox  1,200 fixes at 20 Hz from a worker into the bar's mailbox with a consumer taking
//            them as a user-interface loop would: fixes coalesced, post-to-step latency (p50,
//            p99), and a burst of 200 fixes within one second (at most one pending)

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

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/CrossSectsLQ.h"
#include "app/rawdata/Figures.h"
#include "app/shell/SurveyUtility.h"
#include "app/stakeout/AlignStakeCalc.h"
#include "app/stakeout/StkLineDlg.h"
#include "bench/BenchShort.h"
#include "tools/base/SegmentPnt.h"
#include "tools/model/PntList2D.h"
#include "app/stakeout/StakeBar.h"
#include "app/stakeout/StkManager.h"
#include "platform/framework/Afx.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/SlopeStake.h"
#include "tools/model/SegmentKit.h"
#include "surface/api/kv.h"

namespace {

using Clock = std::chrono::steady_clock;
double Us(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }

PNT P(double e, double n, double z = kNullValue) {
  PNT p;
  crds_initPnt(&p);
  p.E = e, p.N = n, p.Z = z;
  return p;
}

class Keys : public tw::model::SegmentKit {
 public:
  long KOpenSegment(const wchar_t*) override { return ++next; }
  long next = 1;
};

class Nav : public StakeNavServices {
 public:
  bool OccupiedPnt(PNT* out) override { return *out = P(5000, -200, 100), true; }
  bool ResolvePnt(const CString& name, PNT* out) override {
    *out = name == L"B" ? P(5200, 300) : P(4800, -300);
    return true;
  }
  // The current surface for surface cut/fill (none until the bench made it).
  bool SurfaceZ(double e, double n, double* z) override {
    return !surface.empty() && kvGetZ(surface.c_str(), e, n, z) == 1;
  }
  int InstrumentType() override { return 2; }
  std::string surface;
};

// A heading-east alignment of lines 30 m long and arcs, about 20 m each, from (0, 0).
AlignmentLQ* Road(const wchar_t* name, int elements) {
  LXDocLQ& doc = theLXDoc();
  auto* group = new Alignments(&doc.alignments());
  group->setName(name);
  doc.alignments().SetAt(name, group);
  auto* a = new AlignmentLQ(nullptr);
  a->AttachNew(group, name);
  a->setStaStart(0.0);
  CoordGeomLQ& g = *a->coordGeoms().First();
  PNT at = P(0.0, 0.0);
  for (int i = 0; i < elements; ++i) {
    if (i % 2 == 0) {
      PNT next = P(at.E + 30.0, at.N);
      g.AddLine(&at, &next);
      at = next;
    } else {
      const double r = 60.0, side = i % 4 == 1 ? 1.0 : -1.0;
      PNT centre = P(at.E, at.N + side * r);
      const double t = 20.0 / r;
      PNT end = P(at.E + r * std::sin(t), centre.N - side * r * std::cos(t));
      PNT mid = P(at.E + r * std::sin(t / 2), centre.N - side * r * std::cos(t / 2));
      g.AddCurveThrough3Points(&at, &mid, &end);
      // Straighten back east for the next line (the small turn keeps the road a road).
      at = end;
    }
  }
  a->setLength(a->GeometryLength());
  return a;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))];
}

}  // namespace

int main(int argc, char** argv) {
  const int fixes = argc > 1 ? std::atoi(argv[1]) : tw::bench::Pick(1200, 60);
  AfxWinInit();  // this thread is the user-interface thread
  Keys keys;
  tw::model::SetSegmentKit(&keys);
  theLXDoc().Init(0);
  CSurveyUtility unit;
  unit.m_nLengthUnit = 1;
  AlignmentLQ* road = Road(L"Road", 500);
  std::printf("alignment: 500 elements, %.0f m\n", road->getLength());

  std::mt19937 rng(11);
  std::vector<PNT> walk;
  for (int i = 0; i < fixes; ++i) {
    const double s = 200.0 + 8000.0 * i / fixes;
    PNT on = P(0, 0);
    road->getPntAtStationOffset(&on, s, 4.0 + std::uniform_real_distribution<double>(-2, 2)(rng), 0);
    on.Z = 100.0 + 0.01 * i;
    walk.push_back(on);
  }

  struct Case {
    const char* name;
    int mode, refMode, relative, slope;
  } cases[] = {
      {"point, north (0)", StakeNavState::kPoint, 0, 0, 0},
      {"point, to instrument (1)", StakeNavState::kPoint, 1, 0, 0},
      {"point, from instrument (2)", StakeNavState::kPoint, 2, 0, 0},
      {"point, reference point (4)", StakeNavState::kPoint, 4, 0, 0},
      {"point, reference line (7)", StakeNavState::kPoint, 7, 0, 0},
      {"point relative to alignment", StakeNavState::kPoint, 0, 1, 0},
      {"alignment with crossings", StakeNavState::kAlignment, 0, 0, 0},
      {"alignment, slope staking", StakeNavState::kAlignment, 0, 0, 1},
      {"point, surface cut/fill, cold", StakeNavState::kPoint, 0, 1, 2},
      {"point, surface cut/fill, warm", StakeNavState::kPoint, 0, 1, 2},
  };
  Nav sv;
  // A surface of 10^6 points (a 1000 by 1000 grid, gently sloping; 100 by 100 in the short mode)
  // under the whole walk.
  const int side = tw::bench::Pick(1000, 100);
  {
    double minE = 1e300, maxE = -1e300, minN = 1e300, maxN = -1e300;
    for (const PNT& p : walk)
      minE = std::min(minE, p.E), maxE = std::max(maxE, p.E), minN = std::min(minN, p.N), maxN = std::max(maxN, p.N);
    minE -= 50, maxE += 50, minN -= 50, maxN += 50;
    const auto t0 = Clock::now();
    kvAddUserSurface(L"BenchGround");
    kvAddListStart("BenchGround");
    for (int i = 0; i < side; ++i)
      for (int j = 0; j < side; ++j) {
        const double e = minE + (maxE - minE) * i / (side - 1.0), n = minN + (maxN - minN) * j / (side - 1.0);
        kvAddListPnt(e, n, 100.0 + 0.001 * e + 0.002 * n + 0.1 * std::sin(e / 7.0));
      }
    kvAddListEnd();
    const double built = Us(t0, Clock::now()) / 1e6;
    double z = 0;
    sv.surface = "BenchGround";
    // The first lookup builds the engine's lookup tables of the surface once.
    const auto t1 = Clock::now();
    const int ok = kvGetZ(sv.surface.c_str(), walk[0].E, walk[0].N, &z);
    std::printf("surface: %d points built in %.1f s, first lookup %.2f s (%s)\n", side * side, built,
                Us(t1, Clock::now()) / 1e6, ok ? "on it" : "off it");
  }
  std::printf("%-30s %12s\n", "step", "us per fix");
  for (const Case& c : cases) {
    StakeoutSettings s;
    s.refMode = c.refMode;
    s.refPnt = L"A";
    s.refLine1 = L"A";
    s.refLine2 = L"B";
    s.cutSlope = s.fillSlope = 2.0;
    StakeNavState st;
    st.live = 1;
    st.mode = c.mode;
    st.alignment = c.mode == StakeNavState::kAlignment || c.relative ? road : nullptr;
    st.relativeToAlignment = c.relative;
    st.slopeStaking = c.slope == 1;
    st.alignStake.surfaceCutFill = c.slope == 2;
    st.page = c.relative ? 3 : 1;
    st.alignStake.stakeStation = 4000.0;
    road->getPntAtStationOffset(&st.hinge, 4000.0, 6.0, 0);
    st.hinge.Z = 100.0;
    st.target = walk[fixes / 2];
    st.designStation = 4000.0, st.designOffset = 4.0;
    const auto t0 = Clock::now();
    for (const PNT& p : walk) {
      stake_navigate(st, s, sv, p.N, p.E, p.Z);
      stake_rows(st, s, unit, 0.03, 10);
    }
    std::printf("%-30s %12.1f\n", c.name, Us(t0, Clock::now()) / fixes);
    slopestk_done();
  }

  // The floor: the neighbour calls of one alignment step, bare.
  {
    double s, o;
    PNT c1, c2;
    auto t0 = Clock::now();
    for (const PNT& p : walk) road->getStationOffset(&s, &o, &p, 1);
    const double so = Us(t0, Clock::now()) / fixes;
    t0 = Clock::now();
    for (const PNT& p : walk) {
      PNT q = p;
      road->getIntersect(&q, 10.0, &c1, &c2);
      road->getIntersect(&q, 100.0, &c1, &c2);
    }
    const double xs = Us(t0, Clock::now()) / fixes;
    PNT hinge = walk[fixes / 2];
    slopestk_activate(1, &hinge, 0.0, 0.5, 0.5);
    t0 = Clock::now();
    for (const PNT& p : walk) slopestk_pnt(&p);
    const double sl = Us(t0, Clock::now()) / fixes;
    slopestk_done();
    double z = 0;
    t0 = Clock::now();
    for (const PNT& p : walk) kvGetZ(sv.surface.c_str(), p.E, p.N, &z);
    const double gz = Us(t0, Clock::now()) / fixes;
    std::printf(
        "floor: getStationOffset %.1f us, two getIntersect %.1f us, slopestk_pnt %.2f us, kvGetZ %.2f us; "
        "sum %.1f us\n",
        so, xs, sl, gz, so + xs + sl + gz);
  }

  // Station and offset by alignment size.
  for (int n : {100, 500, 1000}) {
    CString name;
    name.Format(L"R%d", n);
    AlignmentLQ* a = n == 500 ? road : Road(name, n);
    std::uniform_real_distribution<double> along(0.0, a->getLength());
    double s, o;
    int found = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < 2000; ++i) {
      PNT p = P(0, 0);
      a->getPntAtStationOffset(&p, along(rng), 5.0, 0);
      found += a->getStationOffset(&s, &o, &p, 1);
    }
    std::printf("staoff: %4d elements %.3f ms per query (%d of 2000 found)\n", n, Us(t0, Clock::now()) / 2000 / 1000,
                found);
  }

  // Alignment stake-out: station stepping over 500 cross sections of 20 points (find the
  // section, compute the stake point and its elevation).
  {
    CrossSectsLQ* group = road->crossSects();
    const double spacing = road->getLength() / 500.0;
    for (int i = 0; i < 500; ++i) {
      auto* section = new CrossSectLQ(group);
      section->setSta(spacing * i);
      auto* surface = new CrossSectSurfLQ(section);
      surface->setName(L"Design");
      auto* list = new PntList2D(surface);
      CString pairs;
      for (int k = 0; k < 20; ++k) {
        CString pair;
        pair.Format(L"%.3f %.3f ", -9.5 + k, 100.0 + 0.01 * i - 0.02 * std::fabs(-9.5 + k));
        pairs += pair;
      }
      list->OnEndElement(pairs);
      surface->getPntList2D().AddTail(list);
      section->surfaces().AddTail(surface);
      group->crossSections().AddTail(section);
    }
    AlignStakeSettings settings;
    settings.sectionSource = 1;
    settings.sectionLabel = L"Design";
    AlignStakeCalc calc;
    auto t0 = Clock::now();
    calc.Start(road, &settings, 10.0, 10.0, 0);
    const double start = Us(t0, Clock::now()) / 1000.0;
    calc.SetSectionOffset(4.2);
    t0 = Clock::now();
    for (int i = 0; i < 499; ++i) calc.NextStation();
    const double step = Us(t0, Clock::now()) / 499 / 1000.0;
    std::printf("alignment stake: start with 500 sections %.3f ms, station step %.3f ms (at %.1f)\n", start, step,
                calc.station);
  }

  // Line stake-out: the work alignment rebuilt from a figure of 10,000 nodes (lines and arcs
  // through three points), and the point at a station near its end.
  {
    figure_rec fig;
    segment_pnt* prev = nullptr;
    for (int i = 0; i < 10000; ++i) {
      segment_pnt* n = segment_pnt_new();
      const double x = 10.0 * i;
      n->pnt = P(x, i % 3 == 1 ? 3.0 : 0.0);
      n->type = i % 3 == 1 ? 3 : 0;
      n->owner = &fig;
      n->prev = prev;
      (prev ? prev->next : fig.first) = n;
      prev = n;
      ++fig.nodeCount;
    }
    auto* work = new AlignmentLQ(&theLXDoc().alignments());
    auto t0 = Clock::now();
    stake_buildLineAlignment(*work, &fig);
    const double build = Us(t0, Clock::now()) / 1000.0;
    PNT at = P(0, 0);
    t0 = Clock::now();
    const int ok = CFigures::FindSegmentAt(&fig, work->getLength() - 5.0, 1.0, &at);
    const double find = Us(t0, Clock::now()) / 1000.0;
    std::printf("line: rebuild of 10,000 nodes %.2f ms (%.0f m), FindSegmentAt near the end %.3f ms (%d)\n", build,
                work->getLength(), find, ok);
    segment_pnt_freeChain(fig.first);
    delete work;
  }

  // The mailbox: a worker at 20 Hz, a consumer polling as a user-interface loop (1 ms).
  {
    StkManager mgr;
    CStakeBar& bar = mgr.Bar();
    bar.Nav().live = 1;
    std::atomic<bool> done{false};
    std::vector<Clock::time_point> sent(fixes);
    std::vector<double> latency;
    std::atomic<int> lastSent{-1};
    std::thread worker([&] {
      for (int i = 0; i < fixes; ++i) {
        sent[i] = Clock::now();
        lastSent = i;
        bar.UpdateNavigation(walk[i].N, walk[i].E, walk[i].Z);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      done = true;
    });
    while (!done || bar.MailPending()) {
      if (bar.MailPending()) {
        const int i = lastSent;
        bar.DeliverMail();
        latency.push_back(Us(sent[i], Clock::now()) / 1000.0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    std::printf("mailbox: %zu deliveries of %d fixes, %ld coalesced, latency p50 %.2f ms p99 %.2f ms\n", latency.size(),
                fixes, bar.Coalesced(), Percentile(latency, 0.5), Percentile(latency, 0.99));
    // A burst of 200 within one second leaves one message pending.
    std::thread burst([&] {
      for (int i = 0; i < 200; ++i) {
        const PNT& p = walk[static_cast<size_t>(i) % walk.size()];  // the walk may be shorter
        bar.UpdateNavigation(p.N, p.E, p.Z);
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
      }
    });
    burst.join();
    std::printf("burst: 200 fixes in %s, %d message pending\n", "0.8 s", bar.MailPending());
  }
  return 0;
}
