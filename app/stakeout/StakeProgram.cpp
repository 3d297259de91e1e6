#include "app/stakeout/StakeProgram.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <memory>

#include "app/gnss/G2.h"
#include "app/gnssui/GPSPosition.h"
#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCControl.h"
#include "app/mapview/TextDlg.h"
#include "app/mapview/ViewControlDlg.h"
#include "app/rawdata/CSVViewerDlg.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/FileBrowseDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapBars.h"
#include "app/shell/Prompt.h"
#include "app/stakeout/StakeBar.h"
#include "app/stakeout/StkLineDlg.h"
#include "app/stakeout/StkManager.h"
#include "app/rawdata/Figures.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2Model.h"

namespace {

// The landed neighbours of stake-out, reached through the application object.
class StakeProgramHost : public StakeHost {
 public:
  StakeProgramHost(CLindquayApp& app, StkManager& mgr) : app_(app), mgr_(mgr) {}

  int ShowText(const CString& title, const CString& text, int keys) override {
    CTextDlg dlg(app_.GetMainFrame());
    if (keys == 1) {
      dlg.SetKeyLayout(3);
      dlg.SetLeftKey(ShellText(24717), -1);
      dlg.SetMiddleKey(ShellText(24716), -1);
    }
    return dlg.ShowText(title, text, keys);
  }
  CString JobFolder() override { return app_.GetJobFolder(); }
  int BrowseFile(const CString& title, const CString& folder, int mode, CString* path) override {
    CFileBrowse browse(app_.GetMainFrame());
    browse.SetTitle(title);
    browse.SetInitialPath(folder);
    browse.SetMode(mode);
    if (browse.DoModal() != IDOK) return 0;
    *path = browse.GetFilePath();
    return 1;
  }
  void ShowReport(const CString& path) override {
    CCSVViewerDlg viewer(app_.GetMainFrame());
    viewer.SetFile(path, L',', 1, -1);
    viewer.DoModal();
  }
  void ShowSettings(int group) override { app_.ShowSettings(group); }
  void SaveSettings() override { app_.SaveSettings(); }
  void SetStakeMode(int on) override {
    CMainFrame* frame = app_.GetMainFrame();
    if (!frame) return;
    if (on) {
      if (frame->GetUIMode() != 7) previousMode_ = frame->GetUIMode();
      frame->SetUIMode(7);
    } else if (frame->GetUIMode() == 7) {
      frame->SetUIMode(previousMode_ == 7 ? 3 : previousMode_);
      // The model in its own colours again, with its point labels (navigation greyed it).
      SetModelDisplayMode(1);
    }
    frame->SetCmdMenu();
    CStakeBar& bar = mgr_.Bar();
    if (bar.GetSafeHwnd()) frame->ShowControlBar(&bar, on ? TRUE : FALSE, FALSE);
    frame->RecalcLayout();
    if (on) frame->Show();
  }
  // The menus come back when the stake screen was started from them (their return flag);
  // started on the map, the map stays.
  void ReturnToMenu() override {
    if (CMainFrame* frame = app_.GetMainFrame()) frame->PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
  }

  void SetMapUpdates(int on) override { app_.SetMapUpdateEnabled(on); }
  void UpdateMap() override {
    if (NDCView* v = app_.GetNDCView()) v->UpdateMap(0);
  }
  void SetMapMessage(const CString& text) override {
    if (NDCView* v = app_.GetNDCView()) v->SetMapMessage(text, 0);
  }
  void SetMapRotation(double azimuth, const CString& label) override {
    if (NDCView* v = app_.GetNDCView()) v->SetMapRotation(azimuth, static_cast<const wchar_t*>(label));
  }
  void CenterOn(const PNT& p) override {
    if (NDCView* v = app_.GetNDCView()) v->CenterOnPnt(&p, 0);
  }
  void ZoomTo(const PNT& a, const PNT& b) override {
    if (NDCView* v = app_.GetNDCView()) v->ZoomToPnts(&a, &b, 0.2);
  }
  void SaveCamera() override {
    if (CMainFrame* frame = app_.GetMainFrame())
      if (CLindquayView* view = frame->GetMapView()) view->SaveRestoreCamera(1);
  }
  void RedrawArrow() override {
    if (NDCView* v = app_.GetNDCView()) v->DrawPositionArrow(1, 0, 0, 0, 0, 0);
  }
  // Through the view-control bar, so that its display-mode buttons show the mode; the view itself
  // before the frame made the bar.
  void SetModelDisplayMode(int mode) override {
    if (CViewControlDlg* bar = tw::mapview::ViewControlBar()) bar->SetModelDisplayMode(mode);
    else if (NDCView* v = app_.GetNDCView()) v->SetModelDisplayMode(mode, 0);
  }
  NDCModel* Model() {
    NDCView* v = app_.GetNDCView();
    return v ? v->GetNDCModel() : nullptr;
  }
  void BeginSketch() override {
    if (NDCModel* m = Model()) sketch_ = m->BeginSketch("staking");
  }
  int PickPoint(const CString& prompt, void (*callback)(int, CgPointLQ*)) override {
    CMainFrame* frame = app_.GetMainFrame();
    return frame &&
                   frame->ActivateSelectPointTool(1, static_cast<const wchar_t*>(prompt), nullptr, callback, 0, nullptr)
               ? 1
               : 0;
  }
  void EndPointPick() override {
    if (CMainFrame* frame = app_.GetMainFrame())
      frame->ActivateSelectPointTool(0, nullptr, nullptr, nullptr, 0, nullptr);
  }
  void ClearWorkareaMarkers(int set) override {
    if (NDCModel* m = Model()) m->ClearWorkareaMarkers(set);
  }
  void DrawWorkareaPoint(const PNT& p, int symbol, int set) override {
    if (NDCModel* m = Model()) m->DrawWorkareaPoint(&p, symbol, set, 0, nullptr, 1);
  }
  void ClearConstructionLines(int group) override {
    if (NDCModel* m = Model()) m->ClearConstructionLines(group);
  }
  void DrawConstructionLine(const PNT& a, const PNT& b, int group) override {
    if (NDCModel* m = Model()) m->DrawConstructionLine(&a, &b, 0, 0, group);
  }
  bool LoadSymbolImage(int symbol, std::vector<unsigned char>* pixels, int* width, int* height) override {
    NDCModel* m = Model();
    return m && m->LoadSymbolImage(symbol, pixels, width, height);
  }
  void ShowMapFor(CWnd* caller) override {
    if (CMainFrame* frame = app_.GetMainFrame()) frame->ShowMapViewBar(1, dynamic_cast<CXGDialog*>(caller));
  }
  long ShowSectionView(int on) override {
    CMainFrame* frame = app_.GetMainFrame();
    return frame ? frame->ShowSectionView(on) : 0;
  }
  void FitSectionView(double minX, double maxX, double minY, double maxY) override {
    CMainFrame* frame = app_.GetMainFrame();
    CNDCSectionViewbar* bar = frame ? frame->GetSectionViewBar() : nullptr;
    auto* view = bar ? dynamic_cast<CNDCControl*>(bar->GetDlgItem(CNDCSectionViewbar::kView)) : nullptr;
    if (!view) return;
    view->FitVolume(minX, maxX, minY, maxY, 0.05, 0);
    view->Redraw();
  }
  std::string CurrentSurfaceName() override {
    SurfaceLQ* surface = app_.m_pCurrentSurface;
    const char* name = surface ? surface->getNameChar() : nullptr;
    return name ? std::string(name) : std::string();
  }
  // The main frame's pick-line tool; its end sends the picked figure to the requester.
  void PickLine(CWnd* requester) override {
    if (CMainFrame* frame = app_.GetMainFrame()) frame->ActivateSelectLineTool(1, requester);
  }
  void ClearStakeLineGraphics() override {
    if (NDCModel* m = Model()) m->ClearSketch("stakeline");
  }
  void ClearSketch() override {
    if (NDCModel* m = Model()) m->ClearSketch("staking");
    sketch_ = 0;
  }
  void SketchMarker(const PNT& p, int colour, const char* symbol, double size, double contrast,
                    int contrastColour) override {
    if (NDCModel* m = Model(); m && sketch_)
      m->InsertSketchMarker(sketch_, &p, colour, symbol, size, contrast, contrastColour);
  }
  void SketchLine(const PNT& a, const PNT& b, int colour, const char* pattern, double weight, int arrow) override {
    if (NDCModel* m = Model(); m && sketch_) m->InsertLineSegment(sketch_, &a, &b, colour, pattern, weight, arrow);
  }
  void SketchCircle(const PNT& c, double r, int colour, const char* pattern, double weight, int filled,
                    int fillColour) override {
    NDCModel* m = Model();
    if (!m || !sketch_) return;
    // The circle as 36 chords; filled, a fan of lines in the fill colour marks the inside.
    PNT a = c, b = c;
    for (int i = 0; i < 36; ++i) {
      const double t0 = i * 10.0 * kCalcDegToRad, t1 = (i + 1) * 10.0 * kCalcDegToRad;
      a.E = c.E + r * std::sin(t0), a.N = c.N + r * std::cos(t0);
      b.E = c.E + r * std::sin(t1), b.N = c.N + r * std::cos(t1);
      m->InsertLineSegment(sketch_, &a, &b, colour, pattern, weight, 0);
      if (filled) m->InsertLineSegment(sketch_, &c, &a, fillColour, "----", 1, 0);
    }
  }

  bool ResolvePnt(const CString& name, PNT* out) override {
    CSvPnts* pts = Points();
    CgPointLQ* p = pts && !name.IsEmpty() ? pts->NameLookup(name) : nullptr;
    if (!p) return false;
    p->getPnt(out);
    return true;
  }
  bool PointExists(const CString& name) override {
    CSvPnts* pts = Points();
    return pts && !name.IsEmpty() && pts->NameLookup(name) != nullptr;
  }
  int NextPoint(PNT* inOut) override {
    CSvPnts* pts = Points();
    return pts ? pts->NextPoint(inOut) : 0;
  }
  int PrevPoint(PNT* inOut) override {
    CSvPnts* pts = Points();
    return pts ? pts->PrevPoint(inOut) : 0;
  }
  int NearestPoint(double n, double e, PNT* out) override {
    CSvPnts* pts = Points();
    CgPointLQ* p = pts ? pts->NearestPoint(n, e, 0) : nullptr;
    if (!p) return 0;
    p->getPnt(out);
    return 1;
  }
  int BrowseSelect(PNT* out) override {
    CMainFrame* frame = app_.GetMainFrame();
    auto* p = frame ? dynamic_cast<CgPointLQ*>(frame->DBFBrowseSelect()) : nullptr;
    if (!p) return 0;
    p->getPnt(out);
    return 1;
  }
  int ListOrder() override { return listOrder_; }
  void SetListOrder(int on) override { listOrder_ = on; }
  void ResetStakeOrder() override {
    if (app_.IsJobOpened()) theLXDoc().stakingList().m_currentStakeOrder = 0;
  }
  int NextToStake(PNT* out) override { return app_.IsJobOpened() ? theLXDoc().stakingList().NextToStake(out) : 0; }
  int PrevToStake(PNT* out) override { return app_.IsJobOpened() ? theLXDoc().stakingList().PrevToStake(out) : 0; }
  void MarkStaked(const PNT& design) override {
    if (app_.IsJobOpened()) theLXDoc().stakingList().MarkStaked(&design);
  }
  void MarkPointStaked(const CString& name) override {
    CSvPnts* pts = Points();
    CgPointLQ* p = pts && !name.IsEmpty() ? pts->NameLookup(name) : nullptr;
    if (!p || p->getRole() != 2) return;
    PNT record;
    p->getPnt(&record);
    theLXDoc().stakingList().MarkStaked(&record);
  }
  // The measure tool bar's current code; empty without the bar.
  CString CurrentCode() override {
    CString code;
    app_.GetCurrentCode(code);
    return code;
  }

 private:
  CSvPnts* Points() { return app_.IsJobOpened() ? dynamic_cast<CSvPnts*>(app_.GetPointsBase()) : nullptr; }

  CLindquayApp& app_;
  StkManager& mgr_;
  HC_KEY sketch_ = 0;
  int previousMode_ = 3;
  int listOrder_ = 0;
};

// The total station and the GNSS receiver.
class StakeInstrumentProgram : public StakeInstrumentSeam {
 public:
  StakeInstrumentProgram(std::function<T2*()> ts, G2* receiver) : ts_(std::move(ts)), g2_(receiver) {}
  T2* Ts() { return ts_ ? ts_() : nullptr; }
  int TotalStationConnected() override { return Ts() ? Ts()->IsConnected() : 0; }
  int ReceiverConnected() override { return g2_ ? (g2_->IsConnected() == 1 ? 1 : 0) : 0; }
  int HasTracking() override { return Ts() && t2models::HasTracking(Ts()->ModelCopy()) ? 1 : 0; }
  int SetTracking(int on) override { return Ts() && Ts()->IsConnected() ? Ts()->SetTracking(on, 1) : 1; }
  int SetLock(int on) override { return Ts() && Ts()->IsConnected() ? Ts()->SetLock(on) : 1; }
  int IsReflectorlessMode() override {
    return Ts() && t2models::IsReflectorlessMode(Ts()->ModelCopy(), Ts()->CurrentProfile().edmMode) ? 1 : 0;
  }
  double TargetHeight(int kind) override { return Ts() ? Ts()->GetTargetHeight(kind) : 0.0; }
  void SetTargetKind(int kind) override {
    if (Ts()) Ts()->SetTargetKind(kind);
  }
  int CanTurn() override { return Ts() && t2models::CanTurn(Ts()->ModelCopy()) ? 1 : 0; }
  int CanSetHorizontalAngle() override { return Ts() && t2models::CanSetHorizontalAngle(Ts()->ModelCopy()) ? 1 : 0; }
  int Measure(TSObservation* obs, int kind) override { return Ts() && obs ? Ts()->Measure(*obs, kind) : 0; }
  // The turn-to values are the readings to aim at, not differences from the present ones.
  int TurnTo(double hz, double v) override { return Ts() && Ts()->IsConnected() ? Ts()->TurnTo(hz, v, 0) : 0; }
  int SetHorizontalAngle(double reading) override {
    return Ts() && Ts()->IsConnected() ? Ts()->SetHorizontalAngle(reading) : 0;
  }
  double HorizontalAngleTolerance() override { return Ts() ? Ts()->CurrentProfile().toleranceHorzAngle : 0.0; }
  unsigned ModelCode() override { return Ts() ? Ts()->ModelCode() : 0; }
  // The profile's radio link (3: the Robotic's remote radio link).
  int RadioConfiguration() override { return Ts() ? Ts()->CurrentProfile().radioConnection : 0; }
  int LastPoint(PNT* out) override { return Ts() && Ts()->IsConnected() ? Ts()->GetLastPoint(out) : 0; }
  int LatestGridPosition(double* n, double* e) override {
    if (!g2_ || g2_->IsConnected() != 1) return 0;
    G2Data data;
    if (!g2_->GetLatestData(data) || data.Position.SolutionType == 2) return 0;
    double z = 0;
    return TheConverter().LlhToGrid(data.Position.Latitude, data.Position.Longitude, 0.0, n, e, &z) == 4 ? 0 : 1;
  }

 private:
  std::function<T2*()> ts_;
  G2* g2_;
};

// Until the program installs the survey manager's station: no station, and only a GNSS stake-out
// needs none.
class StakeStationProgram : public StakeStationSeam {
 public:
  explicit StakeStationProgram(CLindquayApp& app) : app_(app) {}
  int RequireStationSetup() override {
    const UINT t = app_.GetInstType();
    return t == 4 || t == 16 || t == 32 ? 1 : 0;
  }
  CString NextPointId() override { return tw::jobdata::GetSeams().survey->GetNextPointId(); }

 private:
  CLindquayApp& app_;
};

// The job model hands the stake-out manager the first alignment its LandXML reader finishes.
// The job model's questions to its peers: the stake-out manager answers for its alignment; the
// rest (the job's figures in the saved file and in surfaces, the surface tree) go on to the
// peers installed before, so that installing stake-out loses none of them.
class StakePeers : public tw::jobdata::ModelPeersSeam {
 public:
  StakePeers(StkManager& mgr, tw::jobdata::ModelPeersSeam* next) : mgr_(mgr), next_(next) {}
  Alignment* StakeoutAlignment() override { return mgr_.DefaultAlignment(); }
  void SetStakeoutAlignment(Alignment* alignment) override {
    mgr_.SetDefaultAlignment(dynamic_cast<AlignmentLQ*>(alignment));
  }
  void InvalidateSurfaceTree() override {
    if (next_) next_->InvalidateSurfaceTree();
  }
  void WriteFigures(FStream& stream) override {
    if (next_) next_->WriteFigures(stream);
  }
  int FigureCount() override { return next_ ? next_->FigureCount() : 0; }
  bool AddFigureBreakLines(const std::function<bool(int walked)>& step) override {
    return next_ ? next_->AddFigureBreakLines(step) : true;
  }

 private:
  StkManager& mgr_;
  tw::jobdata::ModelPeersSeam* next_;
};

}  // namespace

std::unique_ptr<tw::jobdata::ModelPeersSeam> MakeStakePeers(StkManager& manager, tw::jobdata::ModelPeersSeam* next) {
  return std::make_unique<StakePeers>(manager, next);
}

namespace {

// Line stake-out: the stake line screen, made on first use and kept, on the job's current figure.
class StakeRoadsProgram : public StakeRoadsSeam {
 public:
  StakeRoadsProgram(CLindquayApp& app, StkManager& mgr) : app_(app), mgr_(mgr) {}
  int StartAlignmentStake(AlignmentLQ* alignment, int arg) override {
    return mgr_.OpenAlignStakeScreen(alignment, arg);
  }
  int StakeLine(int mode, figure_rec* line) override {
    if (!line_) line_ = std::make_unique<CStkLineDlg>(mgr_, app_.GetMainFrame(), app_.IsLandscape());
    CFigures* figures = app_.GetFigures();
    // Without a line the staking menu's start asks for a pick; the other starts take the
    // job's current figure.
    if (!line && mode != 1 && figures) line = figures->GetCurrentFigure();
    line_->ShowModeless(1);
    line_->Start(line, mode);
    return 1;
  }

 private:
  CLindquayApp& app_;
  StkManager& mgr_;
  std::unique_ptr<CStkLineDlg> line_;
};

struct StakeoutParts {
  std::unique_ptr<StakeRoadsProgram> roads;
  std::unique_ptr<tw::jobdata::ModelPeersSeam> peers;
  std::unique_ptr<StakeProgramHost> host;
  std::unique_ptr<StakeInstrumentProgram> instrument;
  std::unique_ptr<StakeStationProgram> station;
};

}  // namespace

std::unique_ptr<StakeInstrumentSeam> MakeStakeInstrument(std::function<T2*()> totalStation, G2* receiver) {
  return std::make_unique<StakeInstrumentProgram>(std::move(totalStation), receiver);
}

StkManager& InstallStakeout(CLindquayApp& app, G2* receiver) {
  auto manager = std::make_unique<StkManager>();
  StkManager& m = *manager;
  // Kept to the very end of the process, past the application object that uses them.
  static auto& parts = *new StakeoutParts;
  parts.host = std::make_unique<StakeProgramHost>(app, m);
  parts.instrument = std::make_unique<StakeInstrumentProgram>([&app] { return app.GetT2(); }, receiver);
  parts.station = std::make_unique<StakeStationProgram>(app);
  m.SetHost(parts.host.get());
  m.SetInstrument(parts.instrument.get());
  m.SetStation(parts.station.get());
  parts.roads = std::make_unique<StakeRoadsProgram>(app, m);
  m.SetRoads(parts.roads.get());
  parts.peers = MakeStakePeers(m, tw::jobdata::GetModelSeams().peers);
  tw::jobdata::SetModelPeersSeam(parts.peers.get());
  app.SetStakeoutServices(std::move(manager));
  return m;
}
