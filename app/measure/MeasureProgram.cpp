/*
 * Connects the survey manager to the rest of the program: figures, raw file, job data, map,
 * instrument link, GNSS and the shell's measuring bars. Install builds one Parts object and
 * registers its adapters as seams; two of them wrap the seam found in place and forward what they
 * do not answer themselves. Setup changes travel from the manager through a listener into copies
 * kept under locks, which other threads read in place of the live setup. The destructor takes
 * registrations back out and gives the raw file its earlier host.
 */
#include "app/measure/MeasureProgram.h"

#include <atomic>
#include <cwchar>
#include <mutex>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/DlgEditPnts.h"
#include "app/jobdata/EditPointsSeam.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/gnssui/GPSPosition.h"
#include "app/mapview/MapNeighbours.h"
#include "app/measure/HostCalls.h"
#include "app/measure/InstProfDlg.h"
#include "app/measure/InstrumentCalls.h"
#include "app/measure/NoteDlg.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/ObservationToolbar.h"
#include "app/measure/ProgramObjects.h"
#include "app/measure/ResectionBar.h"
#include "app/measure/TopoToolbar1.h"
#include "app/measure/TopoToolbars.h"
#include "app/measure/TravDefineDlg.h"
#include "app/rawdata/Figures.h"
#include "app/rawdata/RawProgram.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2DialogBar.h"
#include "app/totalstation/T2Program.h"
#include "app/measure/ManualDlgs.h"
#include "app/measure/MapCalls.h"
#include "tools/calc/DCalc.h"

using namespace tw::measure;

namespace {

using namespace tw::measure::program;

// Speaks to the measuring code in figure numbers and looks the record up again for each question.
// While there are no figures the answers are 0, an empty text or null, and the setters do nothing.
class ProgramFigures : public FiguresSeam {
 public:
  int CurrentFigure() override { return Figures() ? Figures()->GetCurrentFigureNumber() : 0; }
  int AddPoint(PNT* pnt, int line, FEATURE_CONTROL* feature, int figure) override {
    CFigures* f = Figures();
    if (!f) return 0;
    // Figure number 0 is passed on as no figure at all. The answer is the number of the figure
    // that AddPoint returned, which need not be the one asked for, or 0 when it returned none.
    figure_rec* fig = f->AddPoint(pnt, line, feature, figure ? f->FindFigure(figure) : nullptr, 0, 0);
    return fig ? fig->figNum : 0;
  }
  void SetCurrentFigure(int number) override {
    if (CFigures* f = Figures()) f->SetCurrentFigure(number);
  }
  CString FigureLabel(int number) override {
    CFigures* f = Figures();
    return f ? CFigures::GetFigureLabel(f->FindFigure(number)) : CString();
  }
  int PickFigure() override {
    CFigures* f = Figures();
    figure_rec* chosen = nullptr;
    // Both the result 1 and a figure record are required, so a pick that ends without a choice
    // answers 0.
    return f && f->PickFigure(&chosen, 0) == 1 && chosen ? chosen->figNum : 0;
  }
  CString FigureCode(int number) override {
    CFigures* f = Figures();
    figure_rec* fig = f ? f->FindFigure(number) : nullptr;
    return fig ? fig->code : CString();
  }
  segment_pnt* LastNode(int number) override {
    CFigures* f = Figures();
    figure_rec* fig = f ? f->FindFigure(number) : nullptr;
    return fig ? f->GetLastNode(fig) : nullptr;
  }
  void HighlightFigure(segment_pnt* node) override {
    if (CFigures* f = Figures()) f->HighlightFigure(node);
  }
};

// What the job data and the raw file ask of the survey manager.
class JobSurveySeam : public tw::jobdata::SurveySeam {
 public:
  explicit JobSurveySeam(SurveyManager& m) : m_(m) {}
  CString GetNextPointId() override { return m_.GetNextPointIdStr(); }
  void SetNextPointId(const CString& name) override { m_.SetNextPointIdStr(name, 0); }
  bool IsSetupPoint(const CString& name) override { return SetupRole(name) != 0; }
  // Answers 1 for the occupied point, 2 for the backsight and 0 for any other name or while no
  // setup is ready. The occupied point is compared first, so it wins if both carry the same name.
  // IsSetupPoint relies on 0 meaning neither.
  int SetupRole(const CString& name) override {
    COrientate& o = m_.CurrentSetup();
    if (!o.IsReady(0)) return 0;
    PNT* occ = o.GetOccupiedPnt();
    PNT* bs = o.GetBacksightPnt();
    if (occ && name == occ->name) return 1;
    if (bs && name == bs->name) return 2;
    return 0;
  }
  void ClearSetup() override {
    // The setup is emptied before the redraw and the notice, so whoever reacts to the change
    // already finds it cleared.
    m_.CurrentSetup().Clear();
    m_.DrawSetup(nullptr);
    m_.SetupChanged();
  }
  double ScaleFactor() override { return m_.GetState()->ScaleFactor; }

 private:
  SurveyManager& m_;
};

class RawHostWithSetup : public CRawProgramHost {
 public:
  explicit RawHostWithSetup(SurveyManager& m) : m_(m) {}
  double InstrumentHeight() override {
    const double hi = instrument::GetTargetHeight(4);
    // The height is converted to the job's unit. An undefined height is answered as a plain 0.0
    // and not as the null value, so callers can calculate with it directly.
    return defined(hi) ? host::MetresToJob(hi) : 0.0;
  }
  // The outputs keep their old contents when no setup is ready, so callers must look at the result
  // first. When one is ready all four are filled.
  bool CurrentSetup(PNT& occupied, PNT& backsight, double& az, TSObservation& obs) override {
    COrientate& o = m_.CurrentSetup();
    if (!o.IsReady(0)) return false;
    occupied = *o.GetOccupiedPnt();
    // Initialised first, because a setup may have a backsight azimuth without a backsight point;
    // the caller then gets an empty record and not whatever it passed in.
    crds_initPnt(&backsight);
    if (PNT* bs = o.GetBacksightPnt()) backsight = *bs;
    az = o.m_dBacksightAzimuth;
    obs = o.m_backsightObs;
    return true;
  }
  bool RestoreSetup(const tw::rawdata::RawSetup& setup) override {
    return m_.RestoreSetup(setup.occupied, setup.backsight, setup.backsightAzimuth, setup.backsightObs,
                           setup.instrumentHeight) == 1;
  }
  // The traverse the re-reading builds goes to the survey manager's traverse definition.
  void ResetTraverseState() override { m_.GetTravDefineDlg()->ResetTraverseState(); }
  void StartTraverseAt(const PNT& occupied, const PNT* backsight) override {
    m_.GetTravDefineDlg()->StartFromSetup(occupied, backsight);
  }
  void AddTraverseStation(const PNT& station, int kind) override {
    m_.GetTravDefineDlg()->AddStation(station, nullptr, kind);
  }

 private:
  SurveyManager& m_;
};

// The store dialog's seam with the measuring answers: the measure tool bar's current code, and
// a measured point recomputed from its (edited) observation with the current setup; every other
// question goes to the seam installed before.
class EditPointsWithSurvey : public tw::jobdata::EditPointsSeam {
 public:
  EditPointsWithSurvey(SurveyManager& m, CTopoToolbar1& bar, tw::jobdata::EditPointsSeam& next)
      : m_(m), bar_(bar), n_(next) {}
  // The seam found at installation. It is held by reference, so it has to outlive this object, and
  // the program's destructor puts it back.
  tw::jobdata::EditPointsSeam& Next() { return n_; }
  CString CurrentCode() override {
    CString code;
    bar_.GetDescription(code);
    return code;
  }
  void SetCurrentCode(const CString& code) override { bar_.TakeCode(code.GetString()); }
  // Recomputes into a copy and takes over the three coordinates alone, so the record's name, code
  // and note survive. When the station is not ready or the calculation fails, the record stays as
  // it was.
  bool CalcPointFromObservation(const TSObservation& obs, PNT& record) override {
    if (!m_.IsStationReady()) return false;
    PNT p = record;
    if (!instrument::CalcPoint(obs, m_.CurrentSetup().Station(), &p)) return false;
    record.N = p.N, record.E = p.E, record.Z = p.Z;
    return true;
  }
  std::vector<CString> AutomapCodes() override { return n_.AutomapCodes(); }
  bool HasFeatureRecord(const CString& code) override { return n_.HasFeatureRecord(code); }
  int FeatureZoneNumber(const CString& code) override { return n_.FeatureZoneNumber(code); }
  bool AddAutomapCode(const CString& code) override { return n_.AddAutomapCode(code); }
  bool SelectAutomapEntry(CString& code) override { return n_.SelectAutomapEntry(code); }
  bool FeatureAttributesOn() override { return n_.FeatureAttributesOn(); }
  void ResetCurrentFeature() override { n_.ResetCurrentFeature(); }
  void SavePointAttributes(const CString& name) override { n_.SavePointAttributes(name); }
  void EditAttributes(const CString& name, const CString& code, int existing) override {
    n_.EditAttributes(name, code, existing);
  }
  int AddFigurePoint(const PNT& record, int lineCommand) override { return n_.AddFigurePoint(record, lineCommand); }
  bool LastNodeIsArc() override { return n_.LastNodeIsArc(); }
  void DrawAllFigures() override { n_.DrawAllFigures(); }
  int RepeatNote() override { return n_.RepeatNote(); }
  void SetRepeatNote(int on) override { n_.SetRepeatNote(on); }
  // The note dialog on the store dialog's point.
  bool EditNote(CWnd* parent, CString& note, int& repeat) override {
    // The survey's note dialog needs the store dialog's working record; for any other parent
    // window the question goes to the next seam.
    auto* store = dynamic_cast<CDlgEditPnts*>(parent);
    if (!store) return n_.EditNote(parent, note, repeat);
    PNT pnt = store->WorkingRecord();
    // The note as it stands in the caller replaces the record's own, so the dialog opens on text
    // not yet stored. The results are copied back after OK, and a cancel leaves note and repeat
    // untouched.
    crds_copyText(pnt.note, note.GetString(), 33);
    CNoteDlg dlg;
    dlg.SetPoint(pnt);
    dlg.m_bRepeat = repeat;
    if (dlg.DoModal() != IDOK) return false;
    note = dlg.m_strNote;
    repeat = dlg.m_bRepeat;
    return true;
  }
  double AntennaHeight() override { return n_.AntennaHeight(); }
  void ChangeAntennaHeight(GnssPositionRecord* gnss, double metres, PNT& record, bool send) override {
    n_.ChangeAntennaHeight(gnss, metres, record, send);
  }
  CString GnssReport(const GnssPositionRecord* gnss) override { return n_.GnssReport(gnss); }
  void WriteStorePoint(const PNT& record) override { n_.WriteStorePoint(record); }
  void UpdateMap() override { n_.UpdateMap(); }
  int AskNameInUse(CWnd* parent, const CString& title, const CString& text) override {
    return n_.AskNameInUse(parent, title, text);
  }
  void ShowMessage(CWnd* parent, const CString& title, const CString& text) override {
    n_.ShowMessage(parent, title, text);
  }
  int AskYesNo(CWnd* parent, const CString& title, const CString& text) override {
    return n_.AskYesNo(parent, title, text);
  }

 private:
  SurveyManager& m_;
  CTopoToolbar1& bar_;
  tw::jobdata::EditPointsSeam& n_;
};

// The map's live-position questions about the instrument and its station, answered from a copy
// kept under a lock (the instrument and receiver threads ask); every other question goes to the
// map's own neighbours.
class MapNeighboursWithStation : public tw::mapview::MapNeighbours {
 public:
  explicit MapNeighboursWithStation(tw::mapview::MapNeighbours& next) : n_(next) {}
  tw::mapview::MapNeighbours& Next() { return n_; }
  // User-interface thread: the current setup's station, or none.
  void TakeStation(COrientate& current) {
    PNT occ;
    crds_initPnt(&occ);
    // The live setup is read before the lock is taken, which is why this belongs on the
    // user-interface thread. The lock covers just the two assignments, so an asking thread waits
    // briefly and sees point and flag change together.
    const bool ready = current.IsReady(0) && current.GetOccupiedPnt();
    if (ready) occ = *current.GetOccupiedPnt();
    std::lock_guard<std::mutex> g(lock_);
    occupied_ = occ, hasStation_ = ready;
  }
  int InstrumentType() override {
    CLindquayApp* app = App();
    return app ? static_cast<int>(app->GetInstType()) : 0;
  }
  bool GetOccupiedPnt(PNT* out) override {
    std::lock_guard<std::mutex> g(lock_);
    if (!hasStation_) return false;
    // A null pointer is allowed and simply asks whether there is a station.
    if (out) *out = occupied_;
    return true;
  }
  void SaveRestoreCamera(int save) override { n_.SaveRestoreCamera(save); }
  void SetLastClickPoint(int x, int y) override { n_.SetLastClickPoint(x, y); }
  void SetLastPick(Object* item) override { n_.SetLastPick(item); }
  int GetPickMode() override { return n_.GetPickMode(); }
  void SendPickToRequester(Object* item, long key) override { n_.SendPickToRequester(item, key); }
  void OnItemPicked(Object* item) override { n_.OnItemPicked(item); }
  void SetPickedFigure(segment_pnt* node) override { n_.SetPickedFigure(node); }
  void SendPickedId(segment_pnt* node) override { n_.SendPickedId(node); }
  void SetPickedAlignment(Object* alignment) override { n_.SetPickedAlignment(alignment); }
  void PostFrameCommand(int command) override { n_.PostFrameCommand(command); }
  void ActivateParcelTool(int on, Object* parcel) override { n_.ActivateParcelTool(on, parcel); }
  void CancelPickRequest() override { n_.CancelPickRequest(); }
  segment_pnt* FindNodeByHandle(long key) override { return n_.FindNodeByHandle(key); }
  void SetCurrentNode(segment_pnt* node) override { n_.SetCurrentNode(node); }
  segment_pnt* NodeNext(segment_pnt* node) override { return n_.NodeNext(node); }
  segment_pnt* NodePrevious(segment_pnt* node) override { return n_.NodePrevious(node); }
  bool NodePoint(segment_pnt* node, PNT* out) override { return n_.NodePoint(node, out); }
  int NodeKind(segment_pnt* node) override { return n_.NodeKind(node); }
  int FigureClosed(segment_pnt* node) override { return n_.FigureClosed(node); }
  segment_pnt* FigureFirstNode(segment_pnt* node) override { return n_.FigureFirstNode(node); }
  segment_pnt* FigureLastNode(segment_pnt* node) override { return n_.FigureLastNode(node); }
  int DxfSelectionKind(Object* dxf, long key) override { return n_.DxfSelectionKind(dxf, key); }
  segment_pnt* DxfSelectionToFigure(Object* dxf, long key) override { return n_.DxfSelectionToFigure(dxf, key); }
  int CanSearch() override { return n_.CanSearch(); }
  int ReceiverConnected() override { return n_.ReceiverConnected(); }
  int SouthOrientedProjection() override { return n_.SouthOrientedProjection(); }
  void UpdateNavigation(double n, double e, double z, double speed, double heading) override {
    n_.UpdateNavigation(n, e, z, speed, heading);
  }

 private:
  tw::mapview::MapNeighbours& n_;
  std::mutex lock_;
  PNT occupied_{};
  bool hasStation_ = false;
};

// The link's survey side: the instrument bar hands its measurements to the survey manager, the
// link reduces with a copy of the current setup (kept under a lock, the link's threads ask) and
// its observations feed the live read-out.
class SurveyLinkSide : public T2SurveySide, public T2BarHost {
 public:
  // Not connected, the instrument settings menu offers the instrument profiles.
  void ShowInstrumentProfiles() override {
    CInstProfDlg dlg;
    dlg.DoModal();
  }
  explicit SurveyLinkSide(SurveyManager& m) : m_(m) {}
  // Atomic because the user-interface thread sets it while PostObservation may be reading it on
  // one of the link's threads.
  void SetScreens(ObservationScreens* screens) { screens_.store(screens); }
  // User-interface thread: the current setup changed.
  void TakeStation(COrientate& current) {
    T2Station st;
    // Asks for readiness with 1, where the map's copy asks with 0, so the two need not agree on
    // whether there is a station.
    const bool ready = current.IsReady(1) && current.GetOccupiedPnt();
    if (ready) {
      const StationCopy c = current.Station();
      st.occupied = c.occupied;
      if (PNT* bs = current.GetBacksightPnt()) st.backsight = *bs;
      st.backsightAzimuth = c.backsightAzimuth;
      st.backsightHz = c.backsightHz;
      st.instrumentHeight = c.instrumentHeight;
      // The three flags are set together for a ready setup. Otherwise the default-made station
      // replaces the old one, so no earlier values linger.
      st.occupiedSet = st.heightSet = st.backsightObserved = true;
    }
    std::lock_guard<std::mutex> g(lock_);
    station_ = st, ready_ = ready;
  }

  // --- T2SurveySide (any thread) ---
  T2BarHost* BarHost() override { return this; }
  bool CurrentStation(T2Station& out) override {
    std::lock_guard<std::mutex> g(lock_);
    if (!ready_) return false;
    out = station_;
    return true;
  }
  void PostObservation(const TSObservation& current, const TSObservation& lastKept) override {
    // Loaded once, so the test and the later use see the same pointer. Until the read-out's
    // screens exist the method ends here, and the stake bar gets nothing from it either.
    ObservationScreens* screens = screens_.load();
    if (!screens) return;
    StationCopy copy;
    double height = kNull;
    bool ready = false;
    {
      // The values are copied out and the lock is released before the screens and the stake bar
      // are called. A call from there back into CurrentStation would otherwise wait for a mutex
      // its own thread holds.
      std::lock_guard<std::mutex> g(lock_);
      ready = ready_;
      copy.occupied = station_.occupied;
      copy.backsightAzimuth = station_.backsightAzimuth;
      copy.backsightHz = station_.backsightHz;
      copy.instrumentHeight = station_.instrumentHeight;
      height = targetHeight_;
    }
    // The height kept with the last shot comes first; the one remembered by ShowObservation fills
    // in when that shot has none.
    if (defined(lastKept.TargetHeight)) height = lastKept.TargetHeight;
    screens->ShowObservation(current, lastKept, ready ? &copy : nullptr, height);
    // While tracking, each reading is the stake bar's observation of the prism (the shot its
    // stake record keeps); otherwise the bar keeps the last measured shot.
    T2* t2 = App() ? App()->GetT2() : nullptr;
    if (ready && t2 && t2->TrackingOn() && defined(current.HorizAngle) && defined(current.Zenith) &&
        defined(current.SlopeDist)) {
      // The reading itself is const, so the missing target height is filled into a copy. Angles
      // and distance must all be defined to get here, since a partial reading fixes no position.
      TSObservation tracked = current;
      if (!defined(tracked.TargetHeight)) tracked.TargetHeight = height;
      GetSeams().stake->StakeObservation(tracked);
    }
  }

  // --- T2BarHost (user-interface thread) ---
  void StakeObservation(const TSObservation& obs) override { GetSeams().stake->StakeObservation(obs); }
  void LivePosition(double n, double e, double z) override { GetSeams().stake->LivePosition(n, e, z); }
  bool StoreSideShot(const TSObservation& obs) override {
    // The manager works on a copy, so nothing it does to the observation reaches the bar's own.
    // ProjectToPlane and DistanceOffsetShot pass the bar's observation itself, because there the
    // changed values are the result.
    TSObservation o = obs;
    return m_.StoreSideShot(o) == 1;
  }
  bool StoreObservation(const TSObservation& obs, int kind) override {
    TSObservation o = obs;
    return m_.StoreObservation(o, kind, CString()) == 1;
  }
  void HandOff(int mode, const TSObservation& obs) override {
    TSObservation o = obs;
    m_.MeasureInMode(mode, o);
  }
  bool StartWorkflow(int mode) override { return m_.StartMode(mode) == 1; }
  bool HasResectionTarget() override { return m_.ResectionHasTarget() == 1; }
  bool ProjectToPlane(TSObservation& obs) override { return m_.ProjectToPlane(obs) == 1; }
  int DefaultMeasureMode() override { return m_.m_nDefaultMeasureMode; }
  void ModeOption(int mode, int textId) override { m_.ModeOption(mode, textId); }
  bool DistanceOffsetShot(TSObservation& obs) override { return m_.DistanceOffsetShot(obs) == 1; }
  // Either output may be null if the caller does not want it. A cancel answers false and writes
  // neither.
  bool ManualDistance(double* distance, int* type) override {
    CManualDistanceDlg dlg;
    if (dlg.DoModal() != IDOK) return false;
    if (distance) *distance = dlg.m_dDistance;
    if (type) *type = dlg.m_nKind;
    return true;
  }
  bool ManualObservation(TSObservation& obs) override {
    CDlgManualShot dlg;
    // The fields start from the last manual observation, one by one where it is defined, so a
    // first use opens with the dialog's own defaults. After OK only the angles and the slope
    // distance are written; the target height in obs is left alone.
    const TSObservation seed = CDlgManualShot::LastObservation();
    if (defined(seed.HorizAngle)) dlg.m_dHorizontal = seed.HorizAngle;
    if (defined(seed.Zenith)) dlg.m_dZenith = seed.Zenith;
    if (defined(seed.SlopeDist)) dlg.m_dSlope = seed.SlopeDist;
    if (dlg.DoModal() != IDOK) return false;
    obs.HorizAngle = dlg.m_dHorizontal, obs.Zenith = dlg.m_dZenith, obs.SlopeDist = dlg.m_dSlope;
    return true;
  }
  void ShowObservation(const TSObservation& obs) override {
    // The braces matter: PostObservation takes the same non-recursive mutex, so the guard has to
    // be gone before it is called. An undefined height leaves the remembered one in place.
    if (defined(obs.TargetHeight)) {
      std::lock_guard<std::mutex> g(lock_);
      targetHeight_ = obs.TargetHeight;
    }
    // The shot counts as both the current reading and the last one kept.
    PostObservation(obs, obs);
  }
  void ClearNavigation() override { map::ClearNavigation(); }
  bool TargetHeightDialog() override {
    CDlgTargetHeight dlg;
    return dlg.DoModal() == IDOK;
  }

 private:
  SurveyManager& m_;
  std::mutex lock_;
  T2Station station_;
  bool ready_ = false;
  double targetHeight_ = kNull;
  std::atomic<ObservationScreens*> screens_{nullptr};
};

// The shell's survey services on the survey manager.
// The measuring bars the frame docks, made once and kept for the run.
struct MeasureBars {
  std::unique_ptr<CTopoToolbar2> reduced;
  std::unique_ptr<CTopoToolbar3> survey;
  std::unique_ptr<CObservationToolbar> observation;
  std::unique_ptr<CResectionToolbar> resection;
  // Windows are destroyed here while the bars are still complete objects; the unique pointers
  // delete them afterwards. A bar whose window has already gone, for instance with its frame, has
  // a null handle and is skipped.
  ~MeasureBars() {
    for (CControlBar* b : {static_cast<CControlBar*>(reduced.get()), static_cast<CControlBar*>(survey.get()),
                           static_cast<CControlBar*>(observation.get()), static_cast<CControlBar*>(resection.get())})
      if (b && b->GetSafeHwnd()) b->DestroyWindow();
  }
};

template <class Bar>
CControlBar* MakeBar(std::unique_ptr<Bar>& holder, CFrameWnd* frame, DWORD style) {
  // A bar made earlier is returned as it is, so asking twice does not dock a second one. The
  // holder is filled only after Create succeeds; a failed bar is freed and the next call tries
  // again.
  if (holder) return holder.get();
  auto bar = std::make_unique<Bar>();
  // A bar whose template is missing is left out; its switch then does nothing.
  if (!frame || !bar->Create(frame, Bar::kTemplate, style, Bar::kTemplate)) return nullptr;
  holder = std::move(bar);
  return holder.get();
}

class MeasureServices : public CSurveyServices {
 public:
  MeasureServices(SurveyManager& m, CTopoToolbar1& bar, MeasureBars& bars) : m_(m), bar_(bar), bars_(bars) {}
  CControlBar* CreateBar(int row, CFrameWnd* frame) override {
    switch (row) {
      case 28: return MakeBar(bars_.reduced, frame, CBRS_BOTTOM);
      case 29: {
        CControlBar* bar = MakeBar(bars_.survey, frame, CBRS_BOTTOM);
        // Runs on each request for this row, including those where MakeBar returned the existing
        // bar.
        if (bar) bars_.survey->InitControls();
        return bar;
      }
      case 31: {
        CControlBar* bar = MakeBar(bars_.observation, frame, CBRS_TOP);
        // Hands the screens to the link, which is what lets PostObservation show anything. Install
        // sets the callback; without one the bar still works but gets no readings from the link.
        if (bar && onObservationBar_) onObservationBar_(&bars_.observation->Screens());
        return bar;
      }
      case 8: {
        if (bars_.resection) return bars_.resection.get();
        // Built by hand and not through MakeBar, since this bar's constructor needs the manager.
        // The manager is told of it after the holder owns it, so it does not receive a bar whose
        // creation failed.
        auto bar = std::make_unique<CResectionToolbar>(m_);
        if (!frame || !bar->Create(frame, CResectionToolbar::kTemplate, CBRS_BOTTOM, CResectionToolbar::kTemplate))
          return nullptr;
        bars_.resection = std::move(bar);
        m_.SetResectionBar(bars_.resection.get());
        return bars_.resection.get();
      }
      default: return nullptr;
    }
  }
  // Row numbers match those in CreateBar. A row whose bar was not made is passed over, and rows
  // other than 8 and 31 react to being switched on but not to being switched off.
  void BarSwitched(int row, int on) override {
    if (row == 8 && bars_.resection) {
      if (on) bars_.resection->InitControls();
      else bars_.resection->Deactivated();
      return;
    }
    if (row == 28 && on && bars_.reduced) bars_.reduced->InitControls();
    if (row == 29 && on && bars_.survey) bars_.survey->TakeFocus();
    if (row != 31) return;
    if (on && bars_.observation) bars_.observation->InitControls();
    CLindquayApp* app = App();
    // Live readings from the instrument follow the read-out bar: on while it is shown and off when
    // it is hidden.
    if (T2* t2 = app ? app->GetT2() : nullptr) t2->SetLiveUpdate(on ? 1 : 0);
  }
  int StartSurvey() override {
    CTopoToolbar3::StartSurvey();
    return 1;
  }
  // The read-out's screens, once its bar exists, for the feeders.
  std::function<void(ObservationScreens*)> onObservationBar_;
  TSC_STAT* State() override { return m_.GetState(); }
  void Init() override { m_.Init(); }
  void ResetNextPointId() override {
    m_.ResetNextPointId();
    bar_.InitControls();
  }
  // TakeSettings and GiveSettings carry the same three values in opposite directions. A setting
  // added to one has to be added to the other, or it will be loaded without being saved, or the
  // reverse.
  void TakeSettings(const ProgramSettings& s) override {
    m_.TakeSettings(s.defaultMeasureMode, s.quickMeasureMode, s.traverseReciprocate);
  }
  void GiveSettings(ProgramSettings& s) override {
    s.defaultMeasureMode = m_.m_nDefaultMeasureMode;
    s.quickMeasureMode = m_.m_bQuickMeasureMode;
    s.traverseReciprocate = m_.m_bTraverseReciprocate;
  }
  void SetCurrentCode(const CString& code) override { bar_.TakeCode(code.GetString()); }
  int GetCurrentCode(CString& code) override {
    bar_.GetDescription(code);
    return 1;
  }
  FEATURE_CONTROL* GetCurrentFeature() override { return bar_.FindFeature(); }
  void LineworkChanged(int command) override {
    // Command 0 ends the current figure by making number 0 current; other commands need nothing
    // here.
    if (command == 0) GetSeams().figures->SetCurrentFigure(0);
  }
  void UpdateLineButtons() override { bar_.UpdateLineButtons(); }
  int IsConnected() override { return CInstProfDlg::IsConnected(); }
  int Connect(int on) override { return CInstProfDlg::Connect(on); }
  int SelectInstrument() override {
    CInstProfDlg dlg;
    dlg.DoModal();
    return 1;
  }
  int RunTraverseDefinition() override {
    m_.RunTraverseDefinition();
    return 1;
  }
  // Answers 1 for an action it knows and 0 for one it does not. For actions 11 and 12 the 1 means
  // the mode was asked for, whatever StartMode returned.
  int RunKeyAction(int action) override {
    switch (action) {
      case 10: m_.StationSetup(0); return 1;
      case 11: m_.StartMode(22); return 1;
      case 12: m_.StartMode(23); return 1;
      case 19: bar_.OnCodeList(); return 1;
      case 20: bar_.OnPickFigure(); return 1;
      default: return 0;
    }
  }

 private:
  SurveyManager& m_;
  CTopoToolbar1& bar_;
  MeasureBars& bars_;
};

}  // namespace

// Member order matters. The link, the job seam and the raw host keep references to the manager, so
// it is declared first, which makes it the first built and the last destroyed.
struct CMeasureProgram::Parts {
  Parts() : jobSeam(manager), rawHost(manager) {}
  SurveyManager manager;
  CTopoToolbar1 bar;
  TDSRawSeam raw{RawFile};
  ProgramFigures figures;
  ConverterGnssSeam gnss{TheConverter()};
  MeasureBars bars;
  SurveyLinkSide link{manager};
  CT2ProgramServices* linkServices = nullptr;
  JobSurveySeam jobSeam;
  RawHostWithSetup rawHost;
  // These two are pointers because their constructors need the seam already in place, which is
  // known only when Install runs.
  std::unique_ptr<EditPointsWithSurvey> editSeam;
  std::unique_ptr<MapNeighboursWithStation> mapNeighbours;
  CTDSRaw* rawFile = nullptr;
  tw::rawdata::RawHost* rawHostBefore = nullptr;
};

// This and the other writers ask m_raw() for the raw file at the moment of writing, so they follow
// a file that is opened or closed in between. With no file the record is dropped silently.
void TDSRawSeam::WriteNote(const CString& text) {
  if (CTDSRaw* r = m_raw()) r->WriteNote(text);
}
void TDSRawSeam::WriteStationSetup(double hi, const PNT& occ, const PNT* bs, double az, const TSObservation& obs) {
  CTDSRaw* r = m_raw();
  if (!r) return;
  // The line of sight goes out before the occupy record, with the same flag 1 that
  // WriteLineOfSightForced passes; plain WriteLineOfSight passes 0.
  r->WriteLineOfSight(hi, obs.TargetHeight, 1);
  r->WriteOccupyBacksight(occ, bs, az, obs, 0);
}
void TDSRawSeam::WriteSideShot(const PNT& occ, const PNT& p, const TSObservation& obs) {
  if (CTDSRaw* r = m_raw()) r->WriteSideShot(occ, p, obs);
}
void TDSRawSeam::WriteTraverse(const PNT& occ, const PNT& p, const TSObservation& obs) {
  // The final 1 is the whole difference from WriteTraverseOnly, which passes 0.
  if (CTDSRaw* r = m_raw()) r->WriteTraverse(occ, p, obs, 1);
}
void TDSRawSeam::WriteOffsetDetails(const TSC_STAT* state, int kind) {
  if (CTDSRaw* r = m_raw()) r->WriteOffsetDetails(state, kind);
}
void TDSRawSeam::WriteStorePoint(const PNT& pnt) {
  if (CTDSRaw* r = m_raw()) r->WriteStorePoint(&pnt);
}
CString TDSRawSeam::FormatAngle(double degrees) {
  CTDSRaw* r = m_raw();
  // Without a raw file the base class does the formatting, so callers get a text either way.
  return r ? r->FormatAngle(degrees) : RawFileSeam::FormatAngle(degrees);
}
void TDSRawSeam::WriteLineOfSight(double hi, double hr) {
  if (CTDSRaw* r = m_raw()) r->WriteLineOfSight(hi, hr, 0);
}
void TDSRawSeam::WriteResection(const CString& name, const TSObservation& obs) {
  if (CTDSRaw* r = m_raw()) r->WriteResection(name, obs);
}
void TDSRawSeam::WriteLineOfSightForced(double hi, double hr) {
  if (CTDSRaw* r = m_raw()) r->WriteLineOfSight(hi, hr, 1);
}
void TDSRawSeam::WriteOccupyBacksight(const PNT& occ, const PNT* bs, double az, const TSObservation& obs, int flag) {
  if (CTDSRaw* r = m_raw()) r->WriteOccupyBacksight(occ, bs, az, obs, flag);
}
void TDSRawSeam::WriteTraverseOnly(const PNT& occ, const PNT& fs, const TSObservation& obs) {
  if (CTDSRaw* r = m_raw()) r->WriteTraverse(occ, fs, obs, 0);
}
void TDSRawSeam::WriteRemoteElevation(const PNT& occ, const TSObservation& obs, double elevation) {
  if (CTDSRaw* r = m_raw()) r->WriteRemoteElevation(occ, obs, elevation);
}
void TDSRawSeam::WriteAdjustedPoint(const PNT& pnt) {
  if (CTDSRaw* r = m_raw()) r->WriteAdjustedPoint(&pnt);
}
void TDSRawSeam::WriteRoundBacksight(const PNT& occ, const PNT* bs, const TSObservation& obs) {
  if (CTDSRaw* r = m_raw()) r->WriteRoundBacksight(occ, bs, obs);
}
void TDSRawSeam::WriteRoundForesight(const PNT& occ, const PNT& fs, const TSObservation& obs) {
  if (CTDSRaw* r = m_raw()) r->WriteRoundForesight(occ, fs, obs);
}
int TDSRawSeam::ProcessFile(int mode) {
  CTDSRaw* r = m_raw();
  return r ? r->ProcessFile(mode, CString(), 0) : 0;
}

// Connection questions go to the application's GNSS services and count as not connected while
// there is no application; coordinate conversion uses the converter given at construction.
int ConverterGnssSeam::IsConnected() { return App() ? App()->GetGnssServices().IsConnected() : 0; }
void ConverterGnssSeam::Disconnect() {
  if (App()) App()->GetGnssServices().DisconnectReceiver(0);
}
int ConverterGnssSeam::LlhToGrid(double lat, double lon, double h, double& n, double& e, double& z) {
  return m_converter.LlhToGrid(lat, lon, h, &n, &e, &z);
}

CMeasureProgram::CMeasureProgram() = default;
CMeasureProgram::~CMeasureProgram() {
  // Nothing was registered if Install was not called, so there is nothing to take back.
  if (!m_parts) return;
  SetRawFileSeam(nullptr), SetFiguresSeam(nullptr);
  SetGnssSeam(nullptr);
  // The remembered pointer is compared by address before it is used, so it is not followed if the
  // application now has other total station services.
  if (m_parts->linkServices && App() && &App()->GetTotalStationServices() == m_parts->linkServices)
    m_parts->linkServices->SetSurveySide(nullptr);
  tw::jobdata::SetSurveySeam(nullptr);
  // The earlier neighbours are put back only while this wrapper is still the installed one, so a
  // replacement made later is not overwritten. The edit seam below follows the same rule.
  if (m_parts->mapNeighbours && &tw::mapview::GetMapNeighbours() == m_parts->mapNeighbours.get())
    tw::mapview::SetMapNeighbours(&m_parts->mapNeighbours->Next());
  if (m_parts->editSeam && &tw::jobdata::GetEditPointsSeam() == m_parts->editSeam.get())
    tw::jobdata::SetEditPointsSeam(&m_parts->editSeam->Next());
  // The raw file outlives these parts: it gets its own host back.
  if (m_parts->rawFile) m_parts->rawFile->SetHost(m_parts->rawHostBefore);
}

void CMeasureProgram::Install(CLindquayApp& app) {
  m_parts = std::make_unique<Parts>();
  Parts& p = *m_parts;
  SetRawFileSeam(&p.raw);
  SetFiguresSeam(&p.figures);
  SetGnssSeam(&p.gnss);
  // The instrument bar stores through the manager; the link reduces with its current setup.
  if (auto* link = dynamic_cast<CT2ProgramServices*>(&app.GetTotalStationServices())) {
    // Remembered so that the destructor can detach this same object. With total station services
    // of another type the cast gives null and the instrument link stays unconnected.
    p.linkServices = link;
    link->SetSurveySide(&p.link);
  }
  p.manager.SetTopoToolbar(&p.bar);
  tw::jobdata::SetSurveySeam(&p.jobSeam);
  // The current seam is fetched before the new one is set, so the wrapper forwards to its
  // predecessor and not to itself.
  p.editSeam = std::make_unique<EditPointsWithSurvey>(p.manager, p.bar, tw::jobdata::GetEditPointsSeam());
  tw::jobdata::SetEditPointsSeam(p.editSeam.get());
  // The map's live position draws its line to the station from here (the map is installed first).
  p.mapNeighbours = std::make_unique<MapNeighboursWithStation>(tw::mapview::GetMapNeighbours());
  tw::mapview::SetMapNeighbours(p.mapNeighbours.get());
  // Capturing p by reference works because Parts lives on the heap at a fixed address and the
  // manager holding the listener is part of it. Each setup change refreshes both copies, the map's
  // and the link's.
  p.manager.SetSetupListener([&p] {
    p.mapNeighbours->TakeStation(p.manager.CurrentSetup());
    p.link.TakeStation(p.manager.CurrentSetup());
  });
  if (CTDSRaw* raw = app.GetRawFile()) {
    p.rawFile = raw;
    // The old host is remembered and its converter taken over before SetHost, because afterwards
    // raw->Host() answers with the new one.
    p.rawHostBefore = &raw->Host();
    p.rawHost.SetConverter(raw->Host().Converter());
    raw->SetHost(&p.rawHost);
  }
  // The application's services hold the manager's survey state from now on; the scale factor
  // of the default units carries over.
  const double scale = app.GetState()->ScaleFactor;
  p.manager.GetState()->ScaleFactor = scale;
  auto services = std::make_unique<MeasureServices>(p.manager, p.bar, p.bars);
  services->TakeSettings(app.Settings());
  // Set before the application receives the services, so the callback is in place when row 31 is
  // first created.
  services->onObservationBar_ = [&p](ObservationScreens* screens) { p.link.SetScreens(screens); };
  app.SetSurveyServices(std::move(services));
}

void CMeasureProgram::ShowGnssPosition(const GnssFix& fix) {
  // A fix that arrives before the observation bar has been made is dropped.
  if (m_parts && m_parts->bars.observation) m_parts->bars.observation->Screens().ShowGnssPosition(fix);
}

void CMeasureProgram::SetObservationPage(int page) {
  if (m_parts && m_parts->bars.observation) m_parts->bars.observation->Screens().SetPage(page);
}

// Null before Install and until the observation bar is created, so callers have to test the
// result.
ObservationScreens* CMeasureProgram::ObservationScreensOrNull() {
  return m_parts && m_parts->bars.observation ? &m_parts->bars.observation->Screens() : nullptr;
}

void CMeasureProgram::SetStakeMode(int on) {
  ObservationScreens* screens = ObservationScreensOrNull();
  if (!screens) return;
  CLindquayApp* app = App();
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  if (on) {
    // Whether the bar is shown is asked before the next line shows it. In the other order the
    // saved state would be 1 each time, and the bar would stay up after staking.
    screens->SetStakeMode(1, frame ? frame->IsObservationBarShown() : 0);
    if (frame) frame->ShowObservationBar(1);
  } else {
    // Taken before the mode is switched off, since that call passes a new flag of 0. A bar that
    // was hidden before staking is hidden again, and one that was shown stays.
    const int shown = screens->SavedShowFlag();
    screens->SetStakeMode(0, 0);
    if (frame) frame->ShowObservationBar(shown);
  }
}

// Valid only after Install: the parts are used here without a test, as in TopoBar, and the
// reference lasts as long as this program object keeps them.
SurveyManager& CMeasureProgram::Manager() { return m_parts->manager; }
CTopoToolbar1& CMeasureProgram::TopoBar() { return m_parts->bar; }
