// COGO tools at job size, on the map tools' test job (real main frame, offscreen map, job
// points table in a temporary device root):
//   Area/ComputeAndDraw        a boundary of 10,000 entries with arcs: ComputeArea and DrawBoundary
//   Area/Compute               ComputeArea alone on the same boundary
//   Area/BareAccumulator       the area accumulator alone over the same records (the floor)
//   Transform/Ours, /Proj      the local transformation beside PROJ's Helmert over the same
//                              positions; both are checked to agree before anything is timed
//   RotTrans/Passes/N          rotate, shift and scale passes on N selected points of a 50,000-
//                              point job, beside RotTrans/StoreFloor/N (three bare store loops)
//   Template/Read, /Write, /Place  a template of 1,000 points and a figure through them
//   Template/Collect           5,000 job points gathered into a template
//   Template/SaveByWindow      the save bar's whole round: a window dragged over about 5,000
//                              job points on the map, the picks taken, the preview drawn and
//                              the template file written
//   Draw/Preview/N             the drawing tool's preview per keystroke (step, sketch, map
//                              refresh) at the end of a current figure of N nodes, in a job
//                              grown to 100,000 points
//   Draw/Store/.., Draw/Undo/..  storing a line or arc step (points, figure, raw records) and
//                              taking it back, on figures of 1,000 and 10,000 nodes
//   Results/OpenToEnd          the results viewer on a 500,000-byte file: read, window up,
//                              scrolled to the end
// Run: bench_cogo [Google Benchmark flags]. The short mode (TW_BENCH_SHORT=1) has a job of
// 10,000 points (20,000 for drawing), 10^4 positions, the smallest sizes and few iterations.

#include <benchmark/benchmark.h>
#include <proj.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/cogo/AreaCalcDlg.h"
#include "app/cogo/DrawToolbar.h"
#include "app/cogo/ResultsDlg.h"
#include "app/cogo/TemplateToolbars.h"
#include "app/cogo/CogoProgram.h"
#include "app/cogo/LtParamSet.h"
#include "app/cogo/PageRotTrans.h"
#include "app/cogo/TemplateFile.h"
#include "app/mapview/NDCOperators.h"
#include "app/mapview/tests/MapToolsFixture.h"
#include "app/rawdata/FigureProgram.h"
#include "bench/BenchmarkMain.h"
#include "platform/grid/GridCtrl.h"
#include "testing/ScriptedDialog.h"
#include "tools/calc/CogoArea.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const int kJobPoints = tw::bench::Pick(50000, 10000);

PNT At(const wchar_t* name, double e, double n, double z = kNullValue) {
  PNT p;
  crds_initPnt(&p);
  crds_copyText(p.name, name, 33);
  p.E = e, p.N = n, p.Z = z;
  return p;
}

// The job points' markers on the test map, as the program's map draws them: one segment for
// the collection (its object in user index 0), a marker per point; the collection finds the
// point behind a picked marker.
class JobMarkers : public tw::jobdata::MapSeam {
 public:
  explicit JobMarkers(NDCModel& model) : model_(model) {}
  long InsertMarker(CgPointsLQ* collection, const CString&, double e, double n, double z) override {
    if (!collection || collection->getNDCkey() == 0) return 0;
    HC_Open_Segment_By_Key(static_cast<HC_KEY>(collection->getNDCkey()));
    const HC_KEY key = model_.InsertMarker(e, n, z, 1);
    HC_Close_Segment();
    return key;
  }
  void DeleteMarker(long key) override {
    if (key) HC_Delete_By_Key(static_cast<HC_KEY>(key));
  }
  long CreateSegment(CgPointsLQ* collection, const CString&) override {
    HC_Open_Segment_By_Key(model_.GetModelKey());
    const HC_KEY key = HC_KOpen_Segment("jobpoints");
    HC_Set_User_Index(0, static_cast<const void*>(static_cast<Object*>(collection)));
    HC_Set_Marker_Symbol("(*)");
    HC_Close_Segment();
    HC_Close_Segment();
    return key;
  }
  void DeleteSegment(long key) override {
    if (key) HC_Delete_By_Key(static_cast<HC_KEY>(key));
  }

 private:
  NDCModel& model_;
};

// The map's picks handed over to the main frame, as the program's map does.
class FrameHandOver : public tw::mapview::MapNeighbours {
 public:
  explicit FrameHandOver(CMainFrame& frame) : frame_(frame) {}
  int GetPickMode() override { return frame_.GetPickMode(); }
  void SendPickToRequester(Object* item, long key) override { frame_.SendPickToRequester(item, key); }
  void OnItemPicked(Object* item) override { frame_.OnItemPicked(item); }
  void CancelPickRequest() override { frame_.CancelPickRequest(); }

 private:
  CMainFrame& frame_;
};

// The survey's next point names for the drawing tool: D1, D2, ...
class DrawNames : public tw::jobdata::SurveySeam {
 public:
  CString GetNextPointId() override {
    CString n;
    n.Format(L"D%ld", next);
    return n;
  }
  void SetNextPointId(const CString&) override { ++next; }
  long next = 1;
};

// The map tools' test job, made once for the whole run: 50,000 points named 1..50000 over a
// 2 km square (with their markers on the map), a browse grid over them and the COGO services
// of the program.
class Job : public maptools_test::MapToolsTest {
 public:
  void TestBody() override {}
  bool Up() {
    SetUp();
    if (::testing::Test::HasFatalFailure() || !frame_) return false;
    markers = std::make_unique<JobMarkers>(*model_);
    tw::jobdata::SetMapSeam(markers.get());
    points_->GetPoints()->CreateSegment(L"Job");
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);
    TestApp().GetSurveyUtility().m_nAreaUnit = 13;
    TestApp().GetState()->ScaleFactor = 1.0;
    TestApp().SetCogoServices(std::make_unique<CogoProgramServices>(TestApp()));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(0, 2000);
    // Stored as one batch, the table written out once at the end (the set-up is not timed).
    points_->GetPoints()->SetAutoFlush(0);
    for (int i = 1; i <= kJobPoints; ++i) {
      PNT p = At(std::to_wstring(i).c_str(), 10000 + d(rng), 20000 + d(rng), 100 + d(rng) / 100);
      if (points_->StorePoint(&p, 1, 0, 0, 0, 0, 0, 0, 0) != 1) return false;
    }
    points_->GetPoints()->SetAutoFlush(1);
    grid = std::make_unique<CGridCtrl>();
    CWnd* parent = frame_;
    if (!grid->Create(CRect(0, 0, 300, 200), parent, 1150)) return false;
    points_->GetPoints()->SetupBrowseGrid(grid.get(), 0);
    return true;
  }
  // Selects the first n rows of the browse (and no others).
  void Select(int n) {
    for (int row = 1; row < grid->GetRowCount(); ++row) grid->SetItemState(row, 1, row <= n ? GVIS_SELECTED : 0);
  }
  std::vector<CString> SelectedNames(int n) {
    std::vector<CString> names;
    CgPointsLQ& points = *points_->GetPoints();
    for (int row = 1; row <= n && row < grid->GetRowCount(); ++row) {
      CString name;
      if (points.Table().RelateGoto(row) != 1) continue;
      points.Table().ReadName(name);
      names.push_back(name);
    }
    return names;
  }
  CSvPnts& Points() { return *points_; }
  std::string HostPath(const std::string& relative) const { return Host(relative); }
  CMainFrame& Frame() { return *frame_; }
  NDCView& View() { return *view_; }
  NDCModel& Model() { return *model_; }

  // The drawing tool's job: 50,000 more points (50001..100000) east of the first square, the
  // program's figure model on the job's tables, drawing on the map, and two figures through
  // job points, of 1,000 and 10,000 nodes. Made once.
  bool DrawingJob() {
    if (figures) return true;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> d(0, 2000);
    points_->GetPoints()->SetAutoFlush(0);
    for (int i = kJobPoints + 1; i <= 2 * kJobPoints; ++i) {
      PNT p = At(std::to_wstring(i).c_str(), 13000 + d(rng), 20000 + d(rng), 100 + d(rng) / 100);
      if (points_->StorePoint(&p, 1, 0, 0, 0, 0, 0, 0, 0) != 1) return false;
    }
    points_->GetPoints()->SetAutoFlush(1);
    services = std::make_unique<CFigureJobServices>();
    // The figure services bring a points table of their own: the job stays the test's.
    tw::jobdata::SetCurrentPointAccess(points_.get());
    services->SetMapModel(model_.get());
    CFigures& f = *services->Figures();
    f.SetCodebase(&code_);
    if (f.OpenFigureDB(points_.get(), L"\\Job\\Job_figures.dbf") != 1) return false;
    figures = std::make_unique<tw::rawdata::ProgramFigureTools>(services.get());
    tw::mapview::SetFigureTools(figures.get());
    tw::jobdata::SetSurveySeam(&names);
    for (int count : {1000, 10000}) {
      figure_rec* fig = nullptr;
      // Through the points of the second square, in order of their names.
      for (int i = 0; i < count; ++i) {
        CgPointLQ* point = points_->FindPoint(std::to_wstring(kJobPoints + 1 + i).c_str());
        PNT p;
        crds_initPnt(&p);
        point->getPnt(&p);
        fig = f.AddPoint(&p, 2332, nullptr, fig, 0, 0);
        if (!fig) return false;
      }
      (count == 1000 ? small : large) = fig;
    }
    f.DrawAll();
    return true;
  }
  std::unique_ptr<CGridCtrl> grid;
  std::unique_ptr<JobMarkers> markers;
  std::unique_ptr<CFigureJobServices> services;
  std::unique_ptr<tw::rawdata::ProgramFigureTools> figures;
  DrawNames names;
  figure_rec *small = nullptr, *large = nullptr;
};

Job* TheJob() {
  static Job* job = [] {
    auto* j = new Job;
    if (!j->Up()) {
      std::fprintf(stderr, "the benchmark job could not be made\n");
      std::exit(1);
    }
    return j;
  }();
  return job;
}

// --- area --------------------------------------------------------------------------------------

// 10,000 entries (500 in the short mode) round a circle of 1,000 m: corners, every other course
// an arc about the circle's centre (short), every tenth arc the long way round a small bulge.
std::vector<std::pair<PNT, int>> Boundary() {
  std::vector<std::pair<PNT, int>> list;
  const size_t entries = tw::bench::Pick<size_t>(10000, 500);
  const int corners = static_cast<int>((entries * 2 + 2) / 3);
  for (int i = 0; i < corners && list.size() < entries; ++i) {
    const double a = 2 * kPi * i / corners;
    list.push_back({At(L"", 5000 + 1000 * std::cos(a), 5000 + 1000 * std::sin(a)), 0});
    if (i % 2 == 0 && i + 1 < corners && list.size() < entries - 1) list.push_back({At(L"", 5000, 5000), 1});
  }
  return list;
}

void AreaComputeAndDraw(benchmark::State& state) {
  Job& job = *TheJob();
  auto* dlg = dynamic_cast<CAreaCalcDlg*>(TestApp().GetAreaCalcDlg());
  dlg->ClearList();
  for (const auto& [p, kind] : Boundary()) dlg->AddElement(&p, nullptr, nullptr, kind);
  (void)job;
  for (auto _ : state) {
    dlg->ComputeArea();
    dlg->DrawBoundary(0);
  }
  state.counters["entries"] = dlg->GetCount();
  dlg->DrawBoundary(1);
  dlg->ClearList();
}

void AreaCompute(benchmark::State& state) {
  TheJob();
  auto* dlg = dynamic_cast<CAreaCalcDlg*>(TestApp().GetAreaCalcDlg());
  dlg->ClearList();
  for (const auto& [p, kind] : Boundary()) dlg->AddElement(&p, nullptr, nullptr, kind);
  for (auto _ : state) dlg->ComputeArea();
  dlg->ClearList();
}

void AreaBareAccumulator(benchmark::State& state) {
  const auto list = Boundary();
  double area = 0, perimeter = 0;
  for (auto _ : state) {
    cogoArea_init(&list.front().first);
    for (size_t i = 1; i < list.size(); ++i) {
      if (list[i].second) continue;
      if (list[i - 1].second) cogoArea_addArc(&list[i - 1].first, &list[i].first, 0);
      else cogoArea_addLine(&list[i].first);
    }
    cogoArea_addLine(&list.front().first);
    cogoArea_closeArea(&area, &perimeter, nullptr);
    benchmark::DoNotOptimize(area);
  }
}

// --- the local transformation beside PROJ -------------------------------------------------------

struct Positions {
  std::vector<double> e, n, z;
};

const TSC_LTPARAMS kParams{200000, 300000, 1000, 5000, 30, 1.0002, 0, 0, 0};

Positions Random(size_t count) {
  Positions in;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> d(-5000, 5000);
  for (size_t i = 0; i < count; ++i) {
    in.e.push_back(kParams.OriginEasting + d(rng));
    in.n.push_back(kParams.OriginNorthing + d(rng));
    in.z.push_back(100 + d(rng) / 100);
  }
  return in;
}

// The plane similarity as PROJ writes it: shift to the origin, then a 2D Helmert whose scale
// is the factor itself and whose rotation is in arc seconds.
PJ* ProjHelmert() {
  char def[512];
  std::snprintf(def, sizeof def,
                "+proj=pipeline +step +proj=affine +xoff=%.9f +yoff=%.9f +step +proj=helmert +x=%.9f +y=%.9f "
                "+s=%.17g +theta=%.17g",
                -kParams.OriginEasting, -kParams.OriginNorthing, kParams.TargetEasting, kParams.TargetNorthing,
                kParams.Scale, kParams.Rotation * 3600.0);
  return proj_create(PJ_DEFAULT_CTX, def);
}

void RunProj(PJ* pj, Positions& p) {
  const size_t count = p.e.size();
  proj_trans_generic(pj, PJ_FWD, p.e.data(), sizeof(double), count, p.n.data(), sizeof(double), count, nullptr, 0, 0,
                     nullptr, 0, 0);
}

void RunOurs(const CLtParamPublisher& pub, const Positions& in, Positions& out) {
  for (size_t i = 0; i < in.e.size(); ++i) {
    double e = in.e[i], n = in.n[i], z = in.z[i];
    pub.Transform(&e, &n, &z, &out.e[i], &out.n[i], &out.z[i]);
  }
}

// Both sides agree to a tenth of a millimetre on every position before either is timed.
bool Agree(const Positions& in) {
  CLtParamPublisher pub;
  pub.Publish(kParams);
  Positions ours = in, proj = in;
  RunOurs(pub, in, ours);
  PJ* pj = ProjHelmert();
  if (!pj) return false;
  RunProj(pj, proj);
  proj_destroy(pj);
  for (size_t i = 0; i < in.e.size(); ++i)
    if (std::fabs(ours.e[i] - proj.e[i]) > 1e-4 || std::fabs(ours.n[i] - proj.n[i]) > 1e-4) return false;
  return true;
}

void TransformOurs(benchmark::State& state) {
  const Positions in = Random(static_cast<size_t>(state.range(0)));
  if (!Agree(in)) return state.SkipWithError("the transformation and PROJ's Helmert disagree");
  CLtParamPublisher pub;
  pub.Publish(kParams);
  Positions out = in;
  for (auto _ : state) {
    RunOurs(pub, in, out);
    benchmark::DoNotOptimize(out.e.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TransformProj(benchmark::State& state) {
  const Positions in = Random(static_cast<size_t>(state.range(0)));
  PJ* pj = ProjHelmert();
  if (!pj) return state.SkipWithError("PROJ cannot make the Helmert pipeline");
  Positions work = in;
  for (auto _ : state) {
    state.PauseTiming();
    work = in;
    state.ResumeTiming();
    RunProj(pj, work);
    benchmark::DoNotOptimize(work.e.data());
  }
  proj_destroy(pj);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// --- rotate, shift and scale --------------------------------------------------------------------

void RotTransPasses(benchmark::State& state) {
  Job& job = *TheJob();
  const int n = static_cast<int>(state.range(0));
  job.Select(n);
  // The pivots are job points outside the selection.
  const CString pivot = std::to_wstring(kJobPoints).c_str(), scalePivot = std::to_wstring(kJobPoints - 1).c_str();
  for (auto _ : state) {
    CPageRotTrans page(CPageRotTrans::kTemplate);
    page.Restart(job.grid.get());
    page.EnterField(CPageRotTrans::kRotPivot, pivot);
    page.EnterField(CPageRotTrans::kAngle, L"0.0001");
    page.EnterField(CPageRotTrans::kShift0, L"0.001");
    page.EnterField(CPageRotTrans::kShift1, L"-0.001");
    page.EnterField(CPageRotTrans::kScalePivot, scalePivot);
    page.EnterField(CPageRotTrans::kScale, L"1.000001");
    page.OnOK();
    if (page.UndoCount() != n) state.SkipWithError("the passes did not take every point");
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void RotTransStoreFloor(benchmark::State& state) {
  Job& job = *TheJob();
  const std::vector<CString> names = job.SelectedNames(static_cast<int>(state.range(0)));
  CSvPnts& points = job.Points();
  for (auto _ : state) {
    for (int pass = 0; pass < 3; ++pass) {
      for (const CString& name : names) {
        CgPointLQ* point = points.FindPoint(name);
        PNT p;
        crds_initPnt(&p);
        point->getPnt(&p);
        p.E += 1e-6;
        p.owner = nullptr;
        points.StorePoint(&p, 1, 1, 0, 0, 0, 0, 0, 1);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

// --- templates -----------------------------------------------------------------------------------

std::string TemplateText(int count) {
  std::string text = "Points_Start\r\n";
  char line[128];
  for (int i = 0; i < count; ++i) {
    const double a = 2 * kPi * i / count;
    std::snprintf(line, sizeof line, "  Point,T%d,%.4f,%.4f,%.4f,FENCE\r\n", i, 100 * std::cos(a), 100 * std::sin(a),
                  10.0 + i % 7);
    text += line;
  }
  text += "Points_End\r\n\r\nFigures_Start\r\n  Figure_Start\r\n";
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "    Node,T%d,Tangent\r\n", i);
    text += line;
  }
  return text + "  Figure_End\r\nFigures_End\r\n\r\n";
}

CString WriteTemplate(Job& job, int count) {
  const std::string host = job.HostPath("Job/bench.tpl");
  std::ofstream(host, std::ios::binary) << TemplateText(count);
  return L"\\Job\\bench.tpl";
}

void TemplateRead(benchmark::State& state) {
  Job& job = *TheJob();
  const CString path = WriteTemplate(job, 1000);
  for (auto _ : state) {
    CTemplateFile t(1);
    if (!t.Read(path)) state.SkipWithError("the template did not read");
  }
}

void TemplateWrite(benchmark::State& state) {
  Job& job = *TheJob();
  CTemplateFile t(1);
  if (!t.Read(WriteTemplate(job, 1000))) return state.SkipWithError("the template did not read");
  for (auto _ : state)
    if (!t.Write(L"\\Job\\bench-out.tpl")) state.SkipWithError("the template did not write");
}

void TemplatePlace(benchmark::State& state) {
  Job& job = *TheJob();
  CTemplateFile t(1);
  if (!t.Read(WriteTemplate(job, 1000))) return state.SkipWithError("the template did not read");
  CgPointLQ* reference = job.Points().FindPoint(L"1");
  double angle = 0;
  for (auto _ : state) t.Place(reference, angle += 1);
}

void TemplateCollect(benchmark::State& state) {
  Job& job = *TheJob();
  std::vector<CgPoint*> picked;
  for (int i = 1; i <= 5000; ++i) picked.push_back(job.Points().FindPoint(std::to_wstring(i).c_str()));
  for (auto _ : state) {
    CTemplateFile t(0);
    for (CgPoint* p : picked) t.AddPoint(p, nullptr, 0);
    benchmark::DoNotOptimize(t.Items().size());
  }
}

// The save bar's round as the surveyor makes it: with the bar up in window mode, a window is
// dragged over the map's view of about 5,000 job points (a 730 x 550 m corner of the first
// square, the map 200 x 100 pixels), every point in it arrives through the main frame's pick
// hand-over, the preview is drawn and the file written. Each round starts on a fresh bar.
class SaveBar : public CTemplateSaveToolbar {
 public:
  CString BrowseFile() override { return L"\\Job\\window.tpl"; }
  void ShowMessage(const CString&) override {}
};

void MapEvent(NDCView& view, HEventType type, int x, int y) {
  HEventInfo e(&view, type, x, y, MVO_LBUTTON);
  switch (type) {
    case HEventType::LButtonDown: view.OnLButtonDown(e); break;
    case HEventType::LButtonUp: view.OnLButtonUp(e); break;
    default: view.OnLButtonDownAndMove(e); break;
  }
}

void TemplateSaveByWindow(benchmark::State& state) {
  Job& job = *TheJob();
  NDCView& view = job.View();
  NDCModel& model = job.Model();
  HC_Open_Segment_By_Key(view.GetSceneKey());
  HC_Set_Camera_By_Volume("orthographic", model.ToLocalX(10000), model.ToLocalX(10900), model.ToLocalY(20000),
                          model.ToLocalY(20450));
  HC_Close_Segment();
  FrameHandOver handOver(job.Frame());
  tw::mapview::SetMapNeighbours(&handOver);
  size_t picked = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SaveBar bar;
    if (!bar.Create(&job.Frame(), CTemplateSaveToolbar::kTemplate, CBRS_BOTTOM, CTemplateSaveToolbar::kTemplate))
      return state.SkipWithError("the save bar was not made");
    bar.Activate();
    // The window-pick operator the main frame has the map install for mode 8.
    view.ReplaceOperator(new NDCOpSelectArea(&view, 8));
    state.ResumeTiming();
    MapEvent(view, HEventType::LButtonDown, 1, 1);
    MapEvent(view, HEventType::MouseMove, 199, 99);
    MapEvent(view, HEventType::LButtonUp, 199, 99);
    picked = bar.Template()->Items().size();
    const bool saved = bar.Save() == 1;
    state.PauseTiming();
    bar.DestroyWindow();
    if (!saved) {
      // A skipped run takes no more timing calls: the round ends here.
      state.SkipWithError("the template was not written");
      break;
    }
    state.ResumeTiming();
  }
  tw::mapview::SetMapNeighbours(nullptr);
  state.counters["points"] = static_cast<double>(picked);
  // The window holds about a tenth of the job's points (5,000 of 50,000).
  if (picked < static_cast<size_t>(kJobPoints) * 2 / 25 && !state.error_occurred())
    state.SkipWithError("the window picked too few points");
}

// The drawing tool on a figure's end: line (mode 0) or arc (mode 1) steps.
CDrawToolbar* OpenDrawTool(Job& job, figure_rec* figure, int mode) {
  auto* bar = dynamic_cast<CDrawToolbar*>(job.Frame().ActivateDrawTool(1, nullptr, figure));
  if (!bar) return nullptr;
  bar->SetMode(mode);
  bar->SetDirection(30.0);
  bar->SetDistance(12.0);
  bar->SetRadius(40.0);
  bar->SetArcValue(25.0);
  bar->RefreshFields();
  return bar;
}

figure_rec* FigureOf(Job& job, int64_t nodes) { return nodes >= 10000 ? job.large : job.small; }

void DrawPreview(benchmark::State& state) {
  Job& job = *TheJob();
  if (!job.DrawingJob()) return state.SkipWithError("the drawing job was not made");
  CDrawToolbar* bar = OpenDrawTool(job, FigureOf(job, state.range(0)), static_cast<int>(state.range(1)));
  if (!bar) return state.SkipWithError("the drawing tool did not open");
  double value = 10.0;
  for (auto _ : state) {
    // A keystroke in the distance (or the arc's length) field.
    value = value > 30.0 ? 10.0 : value + 0.1;
    if (state.range(1) == 0) bar->SetDistance(value);
    else bar->SetArcValue(value);
    bar->RefreshFields();
  }
  if (!bar->IsPreviewValid()) state.SkipWithError("no preview");
  job.Frame().ActivateDrawTool(0, nullptr, nullptr);
}

// Store (timed) and undo, or store and undo (timed), of one step at the figure's end; the
// figure is as long after each round as before it.
void DrawStoreUndo(benchmark::State& state, bool timeStore) {
  Job& job = *TheJob();
  if (!job.DrawingJob()) return state.SkipWithError("the drawing job was not made");
  figure_rec* figure = FigureOf(job, state.range(0));
  CDrawToolbar* bar = OpenDrawTool(job, figure, static_cast<int>(state.range(1)));
  if (!bar) return state.SkipWithError("the drawing tool did not open");
  const int before = DrawFigureCountNodes(figure);
  bool stored = true;
  for (auto _ : state) {
    if (!timeStore) state.PauseTiming();
    bar->OnStore();
    if (timeStore) state.PauseTiming();
    stored = stored && bar->UndoCount() == 1;
    if (!timeStore) state.ResumeTiming();
    bar->OnUndo();
    if (timeStore) state.ResumeTiming();
  }
  if (!stored) state.SkipWithError("a step was not stored");
  if (DrawFigureCountNodes(figure) != before) state.SkipWithError("undo did not restore the figure");
  state.counters["nodes"] = before;
  job.Frame().ActivateDrawTool(0, nullptr, nullptr);
}
void DrawStore(benchmark::State& state) { DrawStoreUndo(state, true); }
void DrawUndoStep(benchmark::State& state) { DrawStoreUndo(state, false); }

// The results viewer on 500,000 bytes of calculation log: from the call until the window is
// up with the field scrolled to the end (the script runs once the dialog is the active
// window; it checks the caret and closes the viewer).
void ResultsOpenToEnd(benchmark::State& state) {
  Job& job = *TheJob();
  std::string text;
  for (int i = 0; text.size() < 500000; ++i)
    text += "Inverse 1 - " + std::to_string(i) + ": azimuth 123.4530 distance 1234.567\r\n";
  text.resize(500000);
  std::ofstream(job.HostPath("Job/CogoCalcs.txt"), std::ios::binary) << text;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    Scripted<CDlgResults> dlg(&job.Frame());
    dlg.SetFile(L"\\Job\\CogoCalcs.txt");
    Clock::time_point shown;
    bool atEnd = false;
    dlg.script = [&](Scripted<CDlgResults>& d) {
      shown = Clock::now();
      auto* f = static_cast<CEdit*>(d.GetDlgItem(CDlgResults::kField));
      int from = -1, to = -1;
      if (f) f->GetSel(from, to);
      atEnd = f && from == to && f->LineFromChar(from) == f->GetLineCount() - 1 && f->GetFirstVisibleLine() > 0;
      d.EndDialog(IDCANCEL);
    };
    const Clock::time_point start = Clock::now();
    dlg.DoModal();
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    if (!atEnd) state.SkipWithError("the viewer did not show the end");
  }
}

}  // namespace

BENCHMARK(AreaComputeAndDraw)->Name("Area/ComputeAndDraw")->Unit(benchmark::kMillisecond);
BENCHMARK(AreaCompute)->Name("Area/Compute")->Unit(benchmark::kMillisecond);
BENCHMARK(AreaBareAccumulator)->Name("Area/BareAccumulator")->Unit(benchmark::kMillisecond);
BENCHMARK(TransformOurs)->Name("Transform/Ours")->Arg(tw::bench::Pick(1000000, 10000))->Unit(benchmark::kMillisecond);
BENCHMARK(TransformProj)->Name("Transform/Proj")->Arg(tw::bench::Pick(1000000, 10000))->Unit(benchmark::kMillisecond);
// 1,000, 10,000 and 50,000 selected points; the short mode takes 1,000.
void RotTransSizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000);
  if (!tw::bench::Short()) b->Arg(10000)->Arg(50000);
}
// One pass over many points takes seconds: one iteration each.
BENCHMARK(RotTransPasses)->Name("RotTrans/Passes")->Apply(RotTransSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RotTransStoreFloor)
    ->Name("RotTrans/StoreFloor")
    ->Apply(RotTransSizes)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TemplateRead)->Name("Template/Read")->Unit(benchmark::kMillisecond);
BENCHMARK(TemplateWrite)->Name("Template/Write")->Unit(benchmark::kMillisecond);
BENCHMARK(TemplatePlace)->Name("Template/Place")->Unit(benchmark::kMillisecond);
BENCHMARK(TemplateCollect)->Name("Template/Collect")->Unit(benchmark::kMillisecond);
BENCHMARK(TemplateSaveByWindow)->Name("Template/SaveByWindow")->Unit(benchmark::kMillisecond);
// {figure nodes, mode 0 line / 1 arc}
BENCHMARK(DrawPreview)->Name("Draw/Preview")->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);
// {figure nodes, mode}: figures of 1,000 and 10,000 nodes; the short mode takes 1,000.
void DrawSizes(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({tw::bench::Pick<std::vector<int64_t>>({1000, 10000}, {1000}), {0, 1}});
}
BENCHMARK(DrawStore)
    ->Name("Draw/Store")
    ->Apply(DrawSizes)
    ->Iterations(tw::bench::Pick(20, 2))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DrawUndoStep)
    ->Name("Draw/Undo")
    ->Apply(DrawSizes)
    ->Iterations(tw::bench::Pick(20, 2))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ResultsOpenToEnd)
    ->Name("Results/OpenToEnd")
    ->UseManualTime()
    ->Iterations(tw::bench::Pick(5, 1))
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!tw::bench::InitializeBenchmarks(argc, argv)) return 1;
  const int status = tw::bench::RunBenchmarks();
  benchmark::Shutdown();
  // The job and its window system stay up until the process ends; the report is written out
  // first (_Exit flushes nothing, and a report to a file or a pipe is still buffered).
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}
