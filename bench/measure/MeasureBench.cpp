// Automatic side shots into a large job: the time from the observation handed over to
// StoreSideShot returning, p50 and p95 per window of 1000 shots, beside the floor of the same
// records appended bare to the points table and the raw file; then ResetNextPointId over a job
// whose names run from 1 without a gap (a NameExists look-up per name).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/measure/MeasureProgram.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/T2Instrument.h"
#include "app/rawdata/Figures.h"
#include "app/rawdata/TDSRaw.h"
#include "app/totalstation/T2.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/calc/DCalc.h"

using namespace tw::measure;
using Clock = std::chrono::steady_clock;

namespace {

double Us(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }

struct Points : JobPointsSeam {
  CSvPnts& a;
  explicit Points(CSvPnts& access) : a(access) {}
  int IsOpen() override { return 1; }
  CgPoint* Lookup(const CString& n) override { return a.NameLookup(n.GetString()); }
  void GetPnt(CgPoint* p, PNT* out) override {
    crds_initPnt(out);
    p->getPnt(out);
  }
  int NameExists(const CString& n) override { return a.NameExists(n.GetString()); }
  int StorePoint(PNT* p, int o, int s, int r, int d, int ps, int z, int l, int u) override {
    return a.StorePoint(p, o, s, r, d, ps, z, l, u);
  }
};

struct Figs : FiguresSeam {
  CFigures& f;
  explicit Figs(CFigures& figures) : f(figures) {}
  int CurrentFigure() override { return f.GetCurrentFigureNumber(); }
  int AddPoint(PNT* p, int line, FEATURE_CONTROL* feat, int fig) override {
    figure_rec* r = f.AddPoint(p, line, feat, fig ? f.FindFigure(fig) : nullptr, 0, 0);
    return r ? r->figNum : 0;
  }
  void SetCurrentFigure(int n) override { f.SetCurrentFigure(n); }
};

struct Host : HostSeam {
  int line = 2332;
  int InstrumentType() override { return 2; }
  int LineworkMode() override { return line; }
  void SetLineworkMode(int c) override { line = c; }
  CString Text(int id) override {
    CString t;
    t.Format(L"%d", id);
    return t;
  }
};

void Report(const char* what, std::vector<double>& us) {
  std::printf("%-28s", what);
  for (std::size_t w = 0; w + 1000 <= us.size(); w += 1000) {
    std::vector<double> win(us.begin() + static_cast<long>(w), us.begin() + static_cast<long>(w + 1000));
    std::sort(win.begin(), win.end());
    std::printf(" %5.0f/%5.0f", win[500], win[950]);
  }
  std::printf("  (us p50/p95 per 1000)\n");
}

}  // namespace

int main(int argc, char** argv) {
  const long shots = argc > 1 ? std::atol(argv[1]) : 10000;
  const long jobPoints = argc > 2 ? std::atol(argv[2]) : 100000;
  const std::string dir = std::filesystem::temp_directory_path() / ("twmeasurebench" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  tw::SetDeviceRoot(dir);
  tw::CreateFolders(L"\\Job");
  Code4 code;
  CSvPnts access;
  tw::jobdata::SetCurrentPointAccess(&access);
  tw::jobdata::SetAlphaNumericSetting(0);
  auto* points = new CgPointsLQ(nullptr);
  tw::jobdata::SetTheJobPoints(points);
  access.SetPoints(points);
  access.SetJobFolder(L"\\Job\\");
  points->Table().SetCodebase(&code);
  if (points->OpenDatabase(L"\\Job\\Job.dbf") != 1) return 1;
  points->LoadPoints();
  fcf_insertFeat(nullptr, new FEATURE_CONTROL());
  CFigures figs;
  figs.SetCodebase(&code);
  if (figs.OpenFigureDB(&access, L"\\Job\\Job_figures.dbf") != 1) return 1;
  CTDSRaw raw;
  raw.SetFilePath(L"\\Job\\Job.raw");

  // The job: points in 20 codes, each code one figure of line work.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> coord(0.0, 2000.0), height(90.0, 110.0);
  const auto s0 = Clock::now();
  points->SetAutoFlush(0);
  int figureOf[20] = {};
  for (long i = 0; i < jobPoints; ++i) {
    PNT p;
    crds_initPnt(&p);
    p.E = coord(rng), p.N = coord(rng), p.Z = height(rng);
    std::swprintf(p.name, 33, L"%ld", i + 1);
    std::swprintf(p.code, 66, L"C%ld", i % 20);
    access.StorePoint(&p, 1, 0, 1, 12, 0, 0, 2332, 0);
    if (i < 20 * 50) {  // line work: 50 nodes a code
      figure_rec* f =
          figs.AddPoint(&p, 2332, nullptr, figureOf[i % 20] ? figs.FindFigure(figureOf[i % 20]) : nullptr, 0, 0);
      if (f) figureOf[i % 20] = f->figNum;
    }
  }
  points->SetAutoFlush(1);
  std::printf("setup: %ld points, %d figures in %.0f ms\n", jobPoints, figs.GetFigureCount(),
              Us(s0, Clock::now()) / 1e3);

  Points pointSeam(access);
  Figs figSeam(figs);
  Host host;
  T2 t2;
  T2InstrumentSeam inst(&t2);
  TDSRawSeam rawSeam([&] { return &raw; });
  SetJobPointsSeam(&pointSeam);
  SetFiguresSeam(&figSeam);
  SetHostSeam(&host);
  SetInstrumentSeam(&inst);
  SetRawFileSeam(&rawSeam);
  double one = 1.0;
  cogoCalc_setScaleFactor(&one);

  SurveyManager mgr;
  const auto r0 = Clock::now();
  mgr.ResetNextPointId();
  std::printf("ResetNextPointId over names 1..%ld: %.1f ms -> %ls\n", jobPoints, Us(r0, Clock::now()) / 1e3,
              mgr.GetNextPointIdStr().GetString());
  COrientate& o = mgr.CurrentSetup();
  o.SetOccupiedPoint(L"1");
  o.SetBacksightPoint(L"2");
  o.m_dInstrumentHeight = 1.5;
  o.m_backsightObs = TSObservation{0.0, 90.0, kNull, 1.5};
  o.m_bOriented = o.m_bBacksight = o.m_bHeight = 1;
  figs.SetCurrentFigure(figureOf[3]);

  std::uniform_real_distribution<double> hz(0.0, 360.0), sd(5.0, 300.0), zen(85.0, 95.0);
  std::vector<double> store, floor;
  store.reserve(static_cast<std::size_t>(shots));
  for (long i = 0; i < shots; ++i) {
    TSObservation obs{hz(rng), zen(rng), sd(rng), 1.5};
    const auto t0 = Clock::now();
    if (mgr.StoreSideShot(obs) != 1) {
      std::printf("shot %ld not stored\n", i);
      return 1;
    }
    store.push_back(Us(t0, Clock::now()));
  }
  // The floor: the same kind of records appended bare (table row, raw line with its flush).
  PNT occ;
  crds_initPnt(&occ);
  std::wcscpy(occ.name, L"1");
  for (long i = 0; i < shots; ++i) {
    PNT p;
    crds_initPnt(&p);
    p.E = coord(rng), p.N = coord(rng), p.Z = height(rng);
    std::swprintf(p.name, 33, L"F%ld", i);
    const TSObservation obs{hz(rng), zen(rng), sd(rng), 1.5};
    const auto t0 = Clock::now();
    access.StorePoint(&p, 1, 0, 1, 12, 0, 0, 0, 0);
    raw.WriteSideShot(occ, p, obs);
    floor.push_back(Us(t0, Clock::now()));
  }
  Report("store path (StoreSideShot)", store);
  Report("floor (table + raw line)", floor);
  auto p50 = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("median store / floor: %.2f\n", p50(store) / p50(floor));
  std::filesystem::remove_all(dir);
  return 0;
}
