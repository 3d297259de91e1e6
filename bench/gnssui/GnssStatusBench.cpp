// The GNSS measurement and status dialogs' costs, offscreen, in one run:
//  - the auto-record test on 100,000 fixes against a floor of what any correct test must do:
//    the tolerance fields of the fix read and compared, the conversion lock taken, proj_trans to
//    UTM, and the distance to the last recorded point;
//  - one epoch into a full 16-epoch averaging window, 10,000 times, against a floor of the
//    tolerance fields read and compared, the conversion lock taken once, proj_trans forward and
//    inverse, a closed-form weighted mean of the window with its standard deviations, and the
//    fix's corrections copied into the averaged record that goes to the caller;
//  - opening each status dialog to its first paint (median and 95th percentile; the satellite
//    list with 60 satellites and six signals), and the cells an unchanged record rewrites;
//  - the terminal console with 20,000 received 80-byte blocks: the cost per block of the first
//    and the last thousand.
//   bench_gnssui_status [openings [rounds [auto | average]]]
// The program and its floor run in rounds (rounds of them for the auto-record test, 9 unless
// given; five times as many for the averaging), each round cut into ten pieces that the two
// sides take in turn, each side first in every other piece; each side reads a copy of the fixes
// of its own. Each side's time is the sum of its fastest run of each piece over the rounds, and
// the ratio compares the two: a piece slowed by other work on the machine in one round counts
// against neither side, as long as that piece ran undisturbed in another round. The fastest
// whole round of each side is compared too, and the median, lowest and highest ratio of one
// piece to the floor's piece beside it are printed. Before each side's piece the bench reads
// 8 MB of its own (not timed), so that every piece starts from the same state of the caches
// whatever the other side left there: without it, how one side's reads fill the shared cache
// and its prefetching changes the time of the other.
// The floors are what any correct implementation must do, no more. The fixes are 2 KB records,
// each read once, so every part of a fix that is read costs a trip to memory of its own: the
// satellites, PDOP and corrections lie far from the position in the record, and a correct test
// cannot skip them. The named conversion lock is required of every conversion (the converter
// serves two threads), and by itself it costs more than the 20 % the auto-record target
// allows. The mean's standard deviations and the record handed back are part of what the
// averaging stores with a point. A floor without them would measure the machine's memory and
// the lock, not the program's own overhead.
#include <proj.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/gnssui/GPSDlgLog.h"
#include "app/gnssui/GPSDlgMeas.h"
#include "app/gnssui/GPSDlgRef.h"
#include "app/gnssui/GPSDlgSkyPlot.h"
#include "app/gnssui/GPSDlgTerminal.h"
#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/GPSStatusDialogs.h"
#include "app/gnssui/GnssSeam.h"
#include "bench/BenchShort.h"
#include "bench/gnssui/BenchSupport.h"
#include "app/shell/LindquayApp.h"
#include "platform/framework/values/CString.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Sync.h"
#include "testing/FrameworkSession.h"

using namespace gnssbench;

namespace {

class BenchSeam : public gnssui::GnssSeam {
 public:
  G2Data data;
  int GetLatestData(G2Data& out) override { return out = data, 1; }
  CString GetSolutionTypeText(int, int) override { return L"RTK Fixed"; }
  int GetCapabilities() override { return 127; }
  int SupportsGlonass() override { return 1; }
  int RequestFileList() override { return 1; }
  int BeginTerminal(std::function<void(const char*, int)>) override { return 1; }
};

G2Data Fix(int i) {
  G2Data f;
  f.Kind = 1;
  f.Position.Latitude = 52.5 + 1e-7 * (i % 97);
  f.Position.Longitude = 13.4 + 1e-7 * (i % 89);
  f.Position.Height = 80.0 + 0.001 * (i % 13);
  f.Position.SigmaNorth = 0.010 + 0.0001 * (i % 7);
  f.Position.SigmaEast = 0.012;
  f.Position.SigmaHeight = 0.02;
  f.Position.SolutionType = gnss::kSolRtkFixed;
  f.Satellites.SatellitesUsed = 12;
  f.Satellites.PDOP = 1.4;
  f.Correction.Age = 1.0;
  return f;
}

// Rounds of the program's run and its floor's over the same work, each round cut into pieces
// that the two sides take in turn (each side first in every other piece): for each side the sum
// of its fastest run of each piece, and its fastest round (the sum of its pieces); the lowest,
// median and highest ratio of one piece to the floor's piece beside it. Before each round
// `prepare` starts both sides afresh.
struct Rounds {
  double ours = 0, floor = 0, roundOurs = 1e300, roundFloor = 1e300, lowest = 1e300, median = 0, highest = 0;
};
// Reads a buffer larger than the processor's own caches, once a line.
void ScrubCaches() {
  static std::vector<char> buffer(8 << 20, 1);
  static volatile long sink = 0;
  long sum = 0;
  for (size_t at = 0; at < buffer.size(); at += 64) sum += buffer[at];
  sink = sink + sum;
}

Rounds Alternate(int rounds, int pieces, const std::function<void(int)>& ours, const std::function<void(int)>& floor,
                 const std::function<void()>& prepare) {
  Rounds r;
  std::vector<double> ratios, fastest[2] = {std::vector<double>(pieces, 1e300), std::vector<double>(pieces, 1e300)};
  for (int round = 0; round < rounds; ++round) {
    prepare();
    double total[2] = {0, 0};
    for (int piece = 0; piece < pieces; ++piece) {
      double times[2];
      for (int side = 0; side < 2; ++side) {
        const bool oursNow = (side == 0) == ((round * pieces + piece) % 2 == 0);
        ScrubCaches();
        const double t = NowMs();
        (oursNow ? ours : floor)(piece);
        times[oursNow ? 0 : 1] = NowMs() - t;
      }
      for (int side = 0; side < 2; ++side) {
        total[side] += times[side];
        fastest[side][piece] = std::min(fastest[side][piece], times[side]);
      }
      ratios.push_back(times[0] / times[1]);
    }
    r.roundOurs = std::min(r.roundOurs, total[0]);
    r.roundFloor = std::min(r.roundFloor, total[1]);
  }
  for (int piece = 0; piece < pieces; ++piece) r.ours += fastest[0][piece], r.floor += fastest[1][piece];
  std::sort(ratios.begin(), ratios.end());
  r.lowest = ratios.front();
  r.median = ratios[ratios.size() / 2];
  r.highest = ratios.back();
  return r;
}

// The timed loops start on a cache line of their own, so that a change elsewhere in the program
// does not move a floor's code about and change its time.
[[gnu::noinline, gnu::aligned(64)]] double AutoRecordOurs(CGPSPosition& converter, const G2Data* begin,
                                                          const G2Data* end) {
  double sink = 0, north = 0, east = 0, up = 0;
  for (const G2Data* f = begin; f != end; ++f) sink += converter.CheckAutoRecord(*f, &north, &east, &up);
  return sink;
}

// The floor: the rule's tolerance on the fix's own fields, the conversion under the named lock,
// and the distance to the last recorded point (squared).
struct AutoRecordFloorState {
  double lastN = 0, lastE = 0;
};
[[gnu::noinline, gnu::aligned(64)]] double AutoRecordFloor(const G2Data* begin, const G2Data* end, PJ* utm, HANDLE lock,
                                                           AutoRecordFloorState& state) {
  double sink = 0;
  for (const G2Data* f = begin; f != end; ++f) {
    const G2DataPosition& p = f->Position;
    if (f->Satellites.SatellitesUsed < 5 || p.SolutionType < 2048 || f->Satellites.PDOP > 4.0) continue;
    if (WaitForSingleObject(lock, 200) != WAIT_OBJECT_0) continue;
    PJ_COORD c = proj_coord(p.Longitude, p.Latitude, p.Height, 0);
    c = proj_trans(utm, PJ_FWD, c);
    ReleaseMutex(lock);
    const double dn = c.xyz.y - state.lastN, de = c.xyz.x - state.lastE;
    if ((state.lastN == 0 && state.lastE == 0) || dn * dn + de * de >= 25.0)
      state.lastN = c.xyz.y, state.lastE = c.xyz.x, sink += 1;
    sink += c.xyz.x;
  }
  return sink;
}

// A new averaging with its window of 16 epochs full.
void AddEpochPrepare(CGPSPosition& converter, const std::vector<G2Data>& fixes) {
  GnssPositionRecord record;
  converter.BeginAveraging(2048, 5, 4.0, -1, 1.0, 1.0, 0, 1000000);
  for (size_t i = 0; i < 16; ++i) converter.AddEpoch(fixes[i], &record);
}

[[gnu::noinline, gnu::aligned(64)]] double AddEpochOurs(CGPSPosition& converter, const G2Data* begin, const G2Data* end,
                                                        GnssPositionRecord& record) {
  double sink = 0;
  for (const G2Data* f = begin; f != end; ++f) sink += converter.AddEpoch(*f, &record);
  return sink;
}

// The floor: the tolerance on the fix's own fields, then under one hold of the named lock each
// epoch projected and its mean projected back, plus the weighted mean of the 16 epochs in the
// window and its standard deviations; the fix's corrections go into the averaged record, and
// the record to the caller.
struct AddEpochFloorState {
  double wn[16] = {}, we[16] = {}, wu[16] = {}, pn[16] = {}, pe[16] = {}, pu[16] = {};
  GnssPositionRecord mean, record;
};
[[gnu::noinline, gnu::aligned(64)]] double AddEpochFloor(const G2Data* begin, const G2Data* end, size_t first, PJ* utm,
                                                         HANDLE lock, AddEpochFloorState& state) {
  double *wn = state.wn, *we = state.we, *wu = state.wu, *pn = state.pn, *pe = state.pe, *pu = state.pu;
  double sink = 0;
  size_t i = first;
  for (const G2Data* at = begin; at != end; ++at, ++i) {
    const G2Data& f = *at;
    const G2DataPosition& p = f.Position;
    if (f.Satellites.SatellitesUsed < 5 || f.Correction.Age > 5.0 || p.SolutionType < 2048 || f.Satellites.PDOP > 4.0 ||
        p.SigmaNorth > 1.0 || p.SigmaEast > 1.0 || p.SigmaHeight > 1.0)
      continue;
    if (WaitForSingleObject(lock, 200) != WAIT_OBJECT_0) continue;
    PJ_COORD c = proj_trans(utm, PJ_FWD, proj_coord(p.Longitude, p.Latitude, p.Height, 0));
    const size_t k = i % 16;
    pn[k] = c.xyz.y, pe[k] = c.xyz.x, pu[k] = c.xyz.z;
    wn[k] = 1.0 / (p.SigmaNorth * p.SigmaNorth), we[k] = 1.0 / (p.SigmaEast * p.SigmaEast);
    wu[k] = 1.0 / (p.SigmaHeight * p.SigmaHeight);
    double sn = 0, se = 0, su = 0, mn = 0, me = 0, mu = 0;
    for (size_t j = 0; j < 16; ++j) {
      sn += wn[j], se += we[j], su += wu[j];
      mn += wn[j] * pn[j], me += we[j] * pe[j], mu += wu[j] * pu[j];
    }
    PJ_COORD back = proj_trans(utm, PJ_INV, proj_coord(me / se, mn / sn, mu / su, 0));
    ReleaseMutex(lock);
    // The mean's standard deviations (stored with the point): residuals, variance factor.
    double vPv = 0;
    for (size_t j = 0; j < 16; ++j) {
      const double vn = pn[j] - mn / sn, ve = pe[j] - me / se, vu = pu[j] - mu / su;
      vPv += wn[j] * vn * vn + we[j] * ve * ve + wu[j] * vu * vu;
    }
    const double s0 = std::max(1.0, vPv / 45.0);
    GnssPositionRecord& mean = state.mean;
    mean.SigmaNorth = std::sqrt(s0 / sn), mean.SigmaEast = std::sqrt(s0 / se), mean.SigmaUp = std::sqrt(s0 / su);
    mean.Correction = f.Correction;
    state.record = mean;
    sink += back.lpz.lam;
  }
  return sink + state.record.SigmaNorth;
}

}  // namespace

int main(int argc, char** argv) {
  const int openings = argc > 1 ? std::atoi(argv[1]) : tw::bench::Pick(50, 2);
  CLindquayApp* app = gnssbench::StartApp("tw-bench-gnssui-status", true);
  app->GetSurveyUtility().SetLengthUnit(1, 0);

  CGPSPosition converter;
  converter.SetMappingDirectory(L"GNSS");
  CString none;
  none.LoadString(27030);
  std::string noGeoid;
  for (int i = 0; i < none.GetLength(); ++i) noGeoid += static_cast<char>(none[i]);
  if (converter.SetJobSystem("EPSG:32633", noGeoid.c_str()) != 1) {
    std::fprintf(stderr, "no job system\n");
    return 1;
  }
  PJ_CONTEXT* ctx = proj_context_create();
  PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4326", "EPSG:32633", nullptr);
  PJ* utm = proj_normalize_for_visualization(ctx, raw);
  proj_destroy(raw);

  // --- The auto-record test against its floor ---------------------------------------------------
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : tw::bench::Pick(9, 1);
  // A third argument runs one part alone (for a profiler): "auto" or "average".
  const std::string part = argc > 3 ? argv[3] : "";
  HANDLE lock = CreateMutex(nullptr, FALSE, L"ConvertMutex");
  if (part.empty() || part == "auto") {
    const int n = 100000, pieces = 10;
    // The program and the floor each read a copy of their own, so that neither finds the fixes
    // the other has just read in the cache.
    std::vector<G2Data> fixes, floorFixes;
    for (int i = 0; i < n; ++i) fixes.push_back(Fix(i)), floorFixes.push_back(Fix(i));
    double sink = 0;
    AutoRecordFloorState state;
    const int each = n / pieces;
    const Rounds r = Alternate(
        rounds, pieces,
        [&](int k) { sink += AutoRecordOurs(converter, fixes.data() + k * each, fixes.data() + (k + 1) * each); },
        [&](int k) {
          sink += AutoRecordFloor(floorFixes.data() + k * each, floorFixes.data() + (k + 1) * each, utm, lock, state);
        },
        [&] {
          converter.SetAutoRecordRule(2048, 5, 4.0, -1, 1, 5.0);
          state = AutoRecordFloorState();
        });
    // The earlier floor, kept for comparison: proj_trans of every fix's position and nothing else.
    double projOnly = 1e300, locking = 1e300;
    for (int round = 0; round < rounds; ++round) {
      double t = NowMs();
      for (const G2Data& f : fixes) {
        PJ_COORD c = proj_coord(f.Position.Longitude, f.Position.Latitude, f.Position.Height, 0);
        sink += proj_trans(utm, PJ_FWD, c).xyz.x;
      }
      projOnly = std::min(projOnly, NowMs() - t);
      // What the converter's named lock costs by itself (taken once per conversion).
      t = NowMs();
      for (int i = 0; i < n; ++i)
        if (WaitForSingleObject(lock, 100) == WAIT_OBJECT_0) ReleaseMutex(lock);
      locking = std::min(locking, NowMs() - t);
    }
    std::printf(
        "%-44s %10.1f ms\n%-44s %10.1f ms\n%-44s %10.2f  (target 1.2)\n%-44s %10.2f\n%-44s %10.2f (%.2f .. %.2f)\n",
        "auto-record test, 100,000 fixes", r.ours, "floor: checks, lock, proj_trans, distance", r.floor, "ratio",
        r.ours / r.floor, "  fastest whole rounds: ratio", r.roundOurs / r.roundFloor,
        "  pieces: median (lowest .. highest)", r.median, r.lowest, r.highest);
    std::printf("%-44s %10.1f ms\n%-44s %10.1f ms\n%-44s %10.2f\n", "  of it the named conversion lock alone", locking,
                "bare proj_trans alone (the earlier floor)", projOnly, "ratio to it", r.ours / projOnly);
    if (sink == 0.123) std::printf(" ");
  }

  // --- One epoch into a full window against the floor ---------------------------------------------
  if (part.empty() || part == "average") {
    const int n = 10000, pieces = 10;
    std::vector<G2Data> fixes, floorFixes;
    for (int i = 0; i < n + 16; ++i) fixes.push_back(Fix(i)), floorFixes.push_back(Fix(i));
    double sink = 0;
    GnssPositionRecord record;
    AddEpochFloorState state;
    const int each = n / pieces;
    // Each round starts a new averaging and fills its window before the timed epochs.
    const Rounds r = Alternate(
        rounds * 5, pieces,
        [&](int k) {
          sink += AddEpochOurs(converter, fixes.data() + 16 + k * each, fixes.data() + 16 + (k + 1) * each, record);
        },
        [&](int k) {
          sink += AddEpochFloor(floorFixes.data() + 16 + k * each, floorFixes.data() + 16 + (k + 1) * each,
                                16 + static_cast<size_t>(k * each), utm, lock, state);
        },
        [&] {
          AddEpochPrepare(converter, fixes);
          state = AddEpochFloorState();
        });
    std::printf(
        "\n%-44s %10.1f ms\n%-44s %10.1f ms\n%-44s %10.2f  (target 1.5)\n%-44s %10.2f\n%-44s %10.2f (%.2f .. %.2f)\n",
        "AddEpoch, full window, 10,000 fixes", r.ours, "floor: checks, lock, proj_trans x2, mean", r.floor, "ratio",
        r.ours / r.floor, "  fastest whole rounds: ratio", r.roundOurs / r.roundFloor,
        "  pieces: median (lowest .. highest)", r.median, r.lowest, r.highest);
    if (sink == 0.123) std::printf(" ");
  }
  CloseHandle(lock);

  if (!part.empty()) {
    proj_destroy(utm);
    proj_context_destroy(ctx);
    return 0;
  }
  // --- First paint of each dialog -------------------------------------------------------------
  BenchSeam seam;
  gnssui::SetGnssSeam(&seam);
  gnssui::CGPSConfig config;
  config.SetSaver([] {});
  config.SetDefaults();
  config.Edit([](gnssui::structProfileG2& p) { p.GNSSModel = 0x10001; });
  config.LoadReceiverModel();
  seam.data = Fix(0);
  seam.data.Satellites.SignalMask = 63;
  for (int i = 0; i < 60; ++i) {
    G2DataSatellite s;
    s.Prn = i + 1;
    s.Azimuth = (i * 37) % 360;
    s.Elevation = (i * 13) % 90;
    for (int k = 0; k < 6; ++k) s.Signal[k] = 30.0 + k + i * 0.1;
    s.Used = i % 3 != 0;
    seam.data.Satellites.Add(s);
  }
  for (int i = 0; i < 3; ++i) seam.data.Hardware.InfoText[i].Format(L"value %d", i);
  std::printf("\n%-44s %10s %10s\n", "first paint (ms)", "median", "p95");
  auto open = [&](const char* name, const std::function<double()> run) {
    std::vector<double> times;
    for (int i = 0; i < openings; ++i) times.push_back(run());
    const Stats s = Summarise(times);
    std::printf("%-44s %10.2f %10.2f\n", name, s.median, s.p95);
  };
  open("position information", [&] {
    const double start = NowMs();
    FirstPaint<gnssui::CGPSDlgDatumInfo> d(&config, &converter);
    d.DoModal();
    return d.paintedAt - start;
  });
  open("receiver information", [&] {
    const double start = NowMs();
    FirstPaint<gnssui::CGPSDlgInfo> d(&config);
    d.DoModal();
    return d.paintedAt - start;
  });
  open("correction link (base)", [&] {
    const double start = NowMs();
    FirstPaint<gnssui::CGPSDlgLinkInfo> d(&config);
    d.RunModal(1024);
    return d.paintedAt - start;
  });
  open("sky plot (60 satellites)", [&] {
    const double start = NowMs();
    FirstPaint<gnssui::CGPSDlgSkyPlot> d;
    d.DoModal();
    return d.paintedAt - start;
  });
  open("satellite list (60 satellites, 6 signals)", [&] {
    class List : public FirstPaint<gnssui::CGPSDlgSkyPlot> {
     public:
      BOOL OnInitDialog() override {
        const BOOL r = FirstPaint::OnInitDialog();
        OnOK();
        return r;
      }
    } d;
    const double start = NowMs();
    d.DoModal();
    return d.paintedAt - start;
  });
  open("receiver logging", [&] {
    const double start = NowMs();
    FirstPaint<gnssui::CGPSDlgLogCtrl> d(&config);
    d.DoModal();
    return d.paintedAt - start;
  });
  open("terminal", [&] {
    const double start = NowMs();
    FirstPaint<gnssui::CGPSDlgTerminal> d;
    d.DoModal();
    return d.paintedAt - start;
  });
  open("reference, known position", [&] {
    const double start = NowMs();
    FirstPaint<gnssui::CGPSDlgRefKnown> d(&config, &converter);
    d.DoModal();
    return d.paintedAt - start;
  });
  open("reference, averaged position", [&] {
    const double start = NowMs();
    FirstPaint<gnssui::CGPSDlgRefAuto> d(&config, &converter);
    d.DoModal();
    return d.paintedAt - start;
  });

  // Cells an unchanged record rewrites.
  {
    class Datum : public gnssui::CGPSDlgDatumInfo {
     public:
      using CGPSDlgDatumInfo::CGPSDlgDatumInfo;
      int rewrites = -1;
      BOOL OnInitDialog() override {
        const BOOL r = CGPSDlgDatumInfo::OnInitDialog();
        const int before = List().Writes();
        for (int i = 0; i < 100; ++i) Refresh();
        rewrites = List().Writes() - before;
        EndDialog(IDCANCEL);
        return r;
      }
    } d(&config, &converter);
    d.DoModal();
    class Sky : public gnssui::CGPSDlgSkyPlot {
     public:
      int rewrites = -1;
      BOOL OnInitDialog() override {
        const BOOL r = CGPSDlgSkyPlot::OnInitDialog();
        OnOK();
        int total = 0;
        for (int i = 0; i < 100; ++i) {
          Refresh();
          total += LastWrites();
        }
        rewrites = total;
        EndDialog(IDCANCEL);
        return r;
      }
    } s;
    s.DoModal();
    std::printf("%-44s %10d\n%-44s %10d\n", "cells rewritten, 100 unchanged refreshes", d.rewrites,
                "list cells rewritten, 100 unchanged refreshes", s.rewrites);
  }

  // --- The terminal console ---------------------------------------------------------------------
  {
    class Console : public gnssui::CGPSDlgTerminal {
     public:
      double first = 0, last = 0;
      BOOL OnInitDialog() override {
        const BOOL r = CGPSDlgTerminal::OnInitDialog();
        const std::string block(80, 'x');
        const int blocks = 20000;
        std::vector<double> each;
        for (int i = 0; i < blocks; ++i) {
          const double t = NowMs();
          Receive(block.c_str(), static_cast<int>(block.size()));
          TakeReceived();
          each.push_back(NowMs() - t);
        }
        // Medians of each thousand: a load spike on the machine does not count.
        first = Summarise(std::vector<double>(each.begin(), each.begin() + 1000)).median;
        last = Summarise(std::vector<double>(each.end() - 1000, each.end())).median;
        EndDialog(IDCANCEL);
        return r;
      }
    } c;
    c.DoModal();
    std::printf("\n%-44s %10.3f ms\n%-44s %10.3f ms\n%-44s %10.2f  (target 1.5)\n",
                "terminal, per block, first 1,000 (median)", c.first,
                "terminal, per block, last 1,000 of 20,000 (median)", c.last, "ratio", c.last / c.first);
  }

  gnssui::SetGnssSeam(nullptr);
  proj_destroy(utm);
  proj_context_destroy(ctx);
  return 0;
}
