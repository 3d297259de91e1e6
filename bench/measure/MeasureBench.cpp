// Automatic side shots into a large job: the time from the observation handed over to
// StoreSideShot returning and to the next paint of the program's map window (offscreen, map
// follow on, about 500 point labels in view) with the new point drawn, p50 and p95 per window
// of 1000 shots, beside the floor of the same records appended bare to the points table and
// the raw file (each after a map paint, as the shots, and back to back); then ResetNextPointId
// over a job whose names run from 1 without a gap (a NameExists look-up per name).
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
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
#include "app/mapview/NDCView.h"
#include "app/mapview/PointLabels.h"
#include "app/mapview/MapHostCalls.h"
#include "app/mapview/ProgramMap.h"
#include "app/rawdata/FigureMap.h"
#include "app/rawdata/Figures.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/JobServices.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2DialogBar.h"
#include "app/totalstation/T2Program.h"
#include "bench/BenchShort.h"
#include "bench/JobPoints.h"
#include "testing/JobPoints.h"
#include "platform/graphics/QtRenderer.h"
#include "platform/graphics/WindowSurface.h"
#include "platform/graphics/db/Database.h"
#include "platform/resources/ResourceLibrary.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/calc/DCalc.h"

using namespace tw::measure;
using Clock = std::chrono::steady_clock;

namespace {

double Us(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }

// The calling thread's processor time in microseconds: on a shared machine the disk's waits
// swing the wall times, this part of them does not.
double CpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The application's job services answering with the bench's point access.
struct BenchJob : CJobServices {
  CSvPnts& a;
  explicit BenchJob(CSvPnts& access) : a(access) {}
  CSvPnts_LQBase* PointsBase() override { return &a; }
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

// The program's map window, counting the paints it has finished.
class CountingView : public CLindquayView {
 public:
  void OnDraw(CDC* dc) override {
    CLindquayView::OnDraw(dc);
    ++paints;
  }
  long paints = 0;
};

// The differing pixels of two frames (-1 when they cannot be compared).
long ChangedPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return -1;
  long changed = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) changed += a.pixel(x, y) != b.pixel(x, y);
  return changed;
}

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
  const long shots = argc > 1 ? std::atol(argv[1]) : tw::bench::Pick(10000L, 100L);
  const long jobPoints = argc > 2 ? std::atol(argv[2]) : tw::bench::Pick(100000L, 2000L);
  const tw::bench::BenchDevice device("twmeasurebench");
  // The application and the map as the program has them, on the offscreen platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AfxWinInit();
  if (!tw::res::CurrentModule()) AfxSetResourceHandle(tw::res::LoadDefaultModule());
  auto* app = new CLindquayApp;
  // The total-station link's services: the main frame makes the instrument bar, whose tracking
  // key is pressed below (map follow).
  app->SetInstType(2);
  auto linkServices = std::make_unique<CT2ProgramServices>(*app);
  CT2ProgramServices& link = *linkServices;
  app->SetTotalStationServices(std::move(linkServices));
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  gk::qt::Install();
  app->Settings().labelId = app->Settings().labelDesc = 1;
  // A total station, line work on.
  app->SetInstType(2);
  app->SetLineworkMode(2332);
  auto* programMap = new tw::mapview::ProgramMap;
  programMap->Install();
  Code4 code;
  CSvPnts access;
  tw::bench::UsePointAccess(access);
  if (tw::testing::OpenJobPoints(access, code) != 1) return 1;
  CgPointsLQ* points = access.GetPoints();
  points->LoadPoints();
  points->CreateSegment(L"Job");
  fcf_insertFeat(nullptr, new FEATURE_CONTROL());
  // The figures draw their line work into the map's model, as in the program.
  tw::rawdata::MapFigureSeam figureDrawing;
  figureDrawing.SetModel(programMap->Model());
  tw::rawdata::SetFigureSeam(&figureDrawing);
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

  app->SetJobServices(std::make_unique<BenchJob>(access));
  Figs figSeam(figs);
  TDSRawSeam rawSeam([&] { return &raw; });
  SetFiguresSeam(&figSeam);
  SetRawFileSeam(&rawSeam);
  double one = 1.0;
  cogoCalc_setScaleFactor(&one);

  // The map window: 480 x 640 pixels, zoomed to about 500 labelled points round the job's
  // centre (the job holds one point per 40 square metres).
  const int mapW = 480, mapH = 640;
  app->SetMapUpdateEnabled(1);  // as the main frame's start-up timer leaves it
  auto* frame = new CMainFrame;
  if (!frame->Create(nullptr, L"Map", WS_OVERLAPPEDWINDOW, CRect(0, 0, mapW, mapH))) return 1;
  app->m_pMainWnd = frame;
  auto* window = new CountingView;
  if (!window->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, mapW, mapH), frame, 0xE900)) return 1;
  frame->ShowWindow(SW_SHOW);
  window->Invalidate();
  window->UpdateWindow();
  tw::PumpMessages();
  NDCView* view = programMap->GetNDCView();
  if (!view) {
    std::printf("the map window made no map view\n");
    return 1;
  }
  {
    PNT a, b;
    crds_initPnt(&a);
    crds_initPnt(&b);
    a.E = 1000 - 61, a.N = 1000 - 82, b.E = 1000 + 61, b.N = 1000 + 82;
    view->ZoomToPnts(&a, &b, 0.0);
    view->UpdateMap(1);
    tw::PumpMessages();
    gk::qt::PictureTexts labels;
    tw::mapview::host::DrawLabels(labels);
    double box[4] = {0, 0, 0, 0}, area = 0;
    tw::mapview::LabelWindow(*view, box, &area);
    std::printf("map %dx%d over %.0f x %.0f m at %.0f/%.0f, %zu labels in view\n", mapW, mapH, box[2] - box[0],
                box[3] - box[1], box[0], box[1], labels.items.size());
  }
  // The survey manager centres and refreshes the program's map (installed above) directly; the
  // instrument bar's tracking key turns map follow on.
  CBtn* tracking = link.InstrumentBar() ? link.InstrumentBar()->Button(CT2DialogBar::kTracking) : nullptr;
  if (!tracking) {
    std::printf("the main frame made no instrument bar\n");
    return 1;
  }
  tracking->SetCheck(BST_CHECKED);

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
  std::vector<double> store, painted, floor, storeCpu, floorCpu;
  store.reserve(static_cast<std::size_t>(shots));
  painted.reserve(static_cast<std::size_t>(shots));
  long late = 0;
  // A paint of a frame rendered after the wait began: paints of older frames do not count.
  struct Wait {
    CountingView* window;
    NDCView* view;
    long paints, renders;
  };
  auto waitForFreshPaint = [](Wait& wait) {
    return tw::PumpUntil(
        [](void* arg) {
          auto* w = static_cast<Wait*>(arg);
          if (w->view->DrawnUpdates() == w->renders) return false;
          if (w->window->paints > w->paints) return true;
          w->paints = w->window->paints;
          return false;
        },
        &wait, 1000);
  };
  for (long i = 0; i < shots; ++i) {
    TSObservation obs{hz(rng), zen(rng), sd(rng), 1.5};
    Wait wait{window, view, window->paints, view->DrawnUpdates()};
    const double c0 = CpuUs();
    const auto t0 = Clock::now();
    if (mgr.StoreSideShot(obs) != 1) {
      std::printf("shot %ld not stored\n", i);
      return 1;
    }
    store.push_back(Us(t0, Clock::now()));
    storeCpu.push_back(CpuUs() - c0);
    // A paint of a frame rendered after the store.
    const bool shown = waitForFreshPaint(wait);
    painted.push_back(Us(t0, Clock::now()));
    if (!shown && ++late == 3 && i == 2) {
      std::printf("no paint shows the stored point within a second\n");
      break;
    }
  }
  // What the last paint showed of the newest point: the frame beside the same view with that
  // point taken out of the job again.
  const QImage with = gk::qt::Frame(view->GetViewKey());
  {
    CString last;
    last.Format(L"%ld", jobPoints + static_cast<long>(store.size()));
    if (CgPointLQ* p = access.NameLookup(last.GetString())) access.DeletePoint(p);
    Wait wait{window, view, window->paints, view->DrawnUpdates()};
    view->UpdateMap(0);
    tw::PumpUntil([](void* arg) { return static_cast<Wait*>(arg)->window->paints > static_cast<Wait*>(arg)->paints; },
                  &wait, 1000);
  }
  const QImage without = gk::qt::Frame(view->GetViewKey());
  // The floor: the same kind of records appended bare (table row, raw line with its flush),
  // first each after a map paint as every shot above comes after one (the disk and the caches
  // then start from the same state as for a shot), then back to back.
  PNT occ;
  crds_initPnt(&occ);
  std::wcscpy(occ.name, L"1");
  auto bare = [&](const wchar_t* prefix, long i, std::vector<double>& wall, std::vector<double>& cpu) {
    PNT p;
    crds_initPnt(&p);
    p.E = coord(rng), p.N = coord(rng), p.Z = height(rng);
    std::swprintf(p.name, 33, L"%ls%ld", prefix, i);
    const TSObservation obs{hz(rng), zen(rng), sd(rng), 1.5};
    const double c0 = CpuUs();
    const auto t0 = Clock::now();
    access.StorePoint(&p, 1, 0, 1, 12, 0, 0, 0, 0);
    raw.WriteSideShot(occ, p, obs);
    wall.push_back(Us(t0, Clock::now()));
    cpu.push_back(CpuUs() - c0);
  };
  std::vector<double> floorPaced, floorPacedCpu;
  for (long i = 0; i < shots; ++i) {
    Wait wait{window, view, window->paints, view->DrawnUpdates()};
    view->RequestUpdate(0);
    waitForFreshPaint(wait);
    bare(L"G", i, floorPaced, floorPacedCpu);
  }
  for (long i = 0; i < shots; ++i) bare(L"F", i, floor, floorCpu);
  Report("store path (StoreSideShot)", store);
  Report("to the next map paint", painted);
  std::printf("shots without a paint within 1 s: %ld; pixels the last point changed: %ld\n", late,
              ChangedPixels(with, without));
  Report("floor after a paint", floorPaced);
  Report("floor back to back", floor);
  Report("store path, processor time", storeCpu);
  Report("floor after a paint, proc.", floorPacedCpu);
  Report("floor back to back, proc.", floorCpu);
  auto p50 = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("median store / floor after a paint: %.2f (processor time %.2f)\n", p50(store) / p50(floorPaced),
              p50(storeCpu) / p50(floorPacedCpu));
  std::printf("median store / floor back to back: %.2f (processor time %.2f)\n", p50(store) / p50(floor),
              p50(storeCpu) / p50(floorCpu));
  return 0;
}
