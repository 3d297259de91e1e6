#pragma once
// Small recording doubles of the survey manager's neighbours and a fixture that installs them,
// with a real job in a temporary folder: the raw file as a list of record lines; the map is the
// program's (MapHarness.h) and so is the instrument bar (InstrumentBarHarness.h). The instrument
// is the program's total-station object, the bar's (not connected; SimulatedRobotic.h puts it on
// a simulator), so the reductions are the instrument layer's; the program settings and units are the test application's, and its
// prompts come up for real, answered by their keys.

#include <gtest/gtest.h>

#include <cwchar>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/measure/HostCalls.h"
#include "app/measure/InstrumentCalls.h"
#include "app/measure/MeasureSeams.h"
#include "app/measure/SurveyManager.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/DlgEditPnts.h"
#include "app/jobdata/EditPointsSeam.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/JobDataServices.h"
#include "app/measure/JobPointsCalls.h"
#include "app/shell/Prompt.h"
#include "app/shell/tests/PromptKeys.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/TempDeviceRoot.h"
#include "app/measure/tests/InstrumentBarHarness.h"
#include "app/measure/tests/MapHarness.h"
#include "app/shell/XGDialog.h"
#include "platform/framework/DocView.h"
#include "app/totalstation/T2.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"
#include "testing/ScriptedDialog.h"
#include "testing/TempDeviceRoot.h"
#include "tools/calc/DCalc.h"
#include "tools/model/CgPoint.h"

namespace mt {

using namespace tw::measure;

inline CString T(int id) { return ShellText(static_cast<UINT>(id)); }

// The job the manager measures into: a real job of the application (jobdata's job services,
// point access and points table) in a temporary folder. Its points are keyed in through the
// point access; the checks read the job's points, and what the measuring stored from the
// job's list of the points stored last (the undo list). The store dialog is the real one,
// answered with its keys as the fixture's answer says; the job's settings are the program's
// (TestApp().Settings()).
struct Points {
  // The store dialog's answer (1 its store key, 2624 its traverse key, which a dialog that does
  // not show it cannot be answered with, anything else its cancel key), the target height the
  // surveyor types into it first (kNull: none), and the flag words it came up with (without
  // the compact layout the dialog always adds).
  int dialogAnswer = 1;
  double dialogTargetHeight = kNull;
  // What the surveyor types into the dialog before its store key (none: nothing).
  std::function<void(CDlgEditPnts&)> dialogTyping;
  std::vector<unsigned> dialogFlags;
  // The messages the store dialog showed (a refused name). The job's own notices and questions
  // are the program's prompts, answered by the test's (Prompts).
  std::vector<CString> dialogMessages;

  Points() = default;
  Points(const Points&) = delete;
  Points& operator=(const Points&) = delete;
  ~Points() { Close(); }

  // The job's services are jobdata's, or a test's own kind of them (given here).
  bool Open(std::unique_ptr<CJobDataServices> owned = nullptr) {
    folder_ = tw::testing::MakeTempFolder("twmeasurejob");
    if (folder_.empty()) return false;
    settings_ = TestApp().Settings();
    if (!owned) owned = std::make_unique<CJobDataServices>();
    services_ = owned.get();
    TestApp().SetJobServices(std::move(owned));
    tw::jobdata::SetCurrentPointAccess(&services_->Points());
    edit_.messages = &dialogMessages;
    tw::jobdata::SetEditPointsSeam(&edit_);
    tw::jobdata::SetSurveySeam(&survey_);
    window_ = new CFrameWnd;
    if (!window_->Create(nullptr, L"job", WS_OVERLAPPEDWINDOW, RECT{0, 0, 120, 80})) return false;
    s_answering = this;
    window_->SetTimer(kAnswerTimer, 5, &Points::Answer);
    return services_->OpenPointsTable(CString::FromUtf8((folder_ / "Job.dbf").string()));
  }
  void Close() {
    if (s_answering == this) s_answering = nullptr;
    if (window_ && window_->GetSafeHwnd()) {
      window_->KillTimer(kAnswerTimer);
      window_->DestroyWindow();
    }
    window_ = nullptr;
    if (!services_) return;
    services_->ClosePointsTable();
    tw::jobdata::SetCurrentPointAccess(nullptr);
    tw::jobdata::SetEditPointsSeam(nullptr);
    tw::jobdata::SetSurveySeam(nullptr);
    TestApp().SetJobServices(std::make_unique<CJobServices>());
    TestApp().Settings() = settings_;
    services_ = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // No job open any more (its points table closed).
  void CloseJob() { services_->ClosePointsTable(); }

  // A point keyed in (or changed in place): stored through the job's point access.
  CgPoint* Add(const CString& name, double n, double e, double z) {
    PNT p;
    crds_initPnt(&p);
    crds_copyText(p.name, name.GetString(), 33);
    p.N = n, p.E = e, p.Z = z;
    services_->Points().StorePoint(&p, 1, 1, 6, 0, 0, 0, 0, 0);
    return Lookup(name);
  }
  CgPoint* Lookup(const CString& name) { return points::Lookup(name); }
  void GetPnt(CgPoint* p, PNT* out) { points::GetPnt(p, out); }
  int NameExists(const CString& name) { return points::NameExists(name); }
  // The job's record of a point (its role, surface attribute and geometry); null for none.
  CgPointLQ* Record(const CString& name) { return services_->Points().NameLookup(name.GetString()); }
  // Every point of the job taken out.
  void Clear() {
    std::vector<CgPointLQ*> all;
    points::ForEachPoint([&](CgPoint* p) { all.push_back(static_cast<CgPointLQ*>(p)); });
    for (CgPointLQ* p : all) services_->Points().DeletePoint(p);
  }
  // A point made a control point, which the job never overwrites (off: an entered point again).
  void SetControl(const CString& name, bool on) {
    CgPointLQ* p = Record(name);
    ASSERT_NE(p, nullptr);
    p->setRole(on ? 7 : 6);
    ASSERT_EQ(services_->Points().GetPoints()->UpdatePoint(p), 1);
  }
  // The names the measuring stored, oldest first (the job keeps the last ten).
  std::vector<CString> Stored() const {
    std::vector<CString> out;
    for (int i = CSvPnts::kUndoCount - 1; i >= 0; --i)
      if (!services_->Points().UndoName(i).IsEmpty()) out.push_back(services_->Points().UndoName(i));
    return out;
  }
  void ForgetStored() { services_->Points().ClearUndoList(); }
  CSvPnts& Access() { return services_->Points(); }

 private:
  // The store dialog's questions: a name in use is overwritten, other questions are answered no.
  struct Questions : tw::jobdata::EditPointsSeam {
    int AskNameInUse(CWnd*, const CString&, const CString&) override { return 1; }
    void ShowMessage(CWnd*, const CString&, const CString& text) override { messages->push_back(text); }
    int AskYesNo(CWnd*, const CString&, const CString&) override { return 0; }
    std::vector<CString>* messages = nullptr;
  };
  // The store dialog's next point name is the survey manager's, as in the program.
  struct NextName : tw::jobdata::SurveySeam {
    CString GetNextPointId() override {
      SurveyManager* m = SurveyManager::Instance();
      return m ? m->GetNextPointIdStr() : CString();
    }
    void SetNextPointId(const CString& name) override {
      if (SurveyManager* m = SurveyManager::Instance()) m->SetNextPointIdStr(name, 0);
    }
  };
  static constexpr UINT_PTR kAnswerTimer = 0x70B5;
  static inline Points* s_answering = nullptr;
  // Each tick: the store dialog, once it is up, answered with its keys; a store key that did
  // not close it is followed by its cancel key.
  static void Answer(HWND, UINT, UINT_PTR, DWORD) {
    Points* self = s_answering;
    auto* dlg = self ? dynamic_cast<CDlgEditPnts*>(CWnd::GetActiveWindow()) : nullptr;
    if (!dlg || !dlg->IsWindowVisible() || dlg->GetModalResult() != -1) return;
    if (dlg->GetSafeHwnd() == self->pressed_) {
      self->pressed_ = nullptr;
      dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
      return;
    }
    self->dialogFlags.push_back(dlg->Flags() & ~static_cast<unsigned>(CDlgEditPnts::kCompact));
    CWnd* traverseKey = dlg->GetDlgItem(CXGDialog::kMiddleKey);
    const bool traverse = self->dialogAnswer == static_cast<int>(CXGDialog::kMiddleKey);
    if ((self->dialogAnswer != 1 && !traverse) || (traverse && !(traverseKey && traverseKey->IsWindowVisible()))) {
      dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
      return;
    }
    if (defined(self->dialogTargetHeight)) {
      CString text;
      text.Format(L"%.3f", self->dialogTargetHeight);
      dlg->SetDlgItemText(CDlgEditPnts::kHeight, text);
      dlg->OnHeightChange(true);
    }
    if (self->dialogTyping) self->dialogTyping(*dlg);
    self->pressed_ = dlg->GetSafeHwnd();
    dlg->SendMessage(WM_COMMAND, traverse ? CXGDialog::kMiddleKey : IDOK, 0);
  }

  std::filesystem::path folder_;
  ProgramSettings settings_;
  CJobDataServices* services_ = nullptr;
  CFrameWnd* window_ = nullptr;
  HWND pressed_ = nullptr;
  Questions edit_;
  NextName survey_;
};

struct Raw : RawFileSeam {
  std::vector<std::wstring> lines;
  void WriteNote(const CString& text) override { lines.push_back(L"--" + std::wstring(text.GetString())); }
  void WriteStationSetup(double, const PNT& occ, const PNT* bs, double, const TSObservation&) override {
    lines.push_back(L"SETUP " + std::wstring(occ.name) + L" " + (bs ? bs->name : L"-"));
  }
  void WriteSideShot(const PNT& occ, const PNT& p, const TSObservation&) override {
    lines.push_back(L"SS " + std::wstring(occ.name) + L" " + p.name);
  }
  void WriteTraverse(const PNT& occ, const PNT& p, const TSObservation&) override {
    lines.push_back(L"TR " + std::wstring(occ.name) + L" " + p.name);
  }
  void WriteOffsetDetails(const TSC_STAT*, int kind) override { lines.push_back(L"OF " + std::to_wstring(kind)); }
  void WriteStorePoint(const PNT& p) override { lines.push_back(L"SP " + std::wstring(p.name)); }
  void WriteLineOfSight(double hi, double hr) override {
    wchar_t t[64];
    std::swprintf(t, 64, L"LS %.3f %.3f", hi, hr);
    lines.push_back(t);
  }
  void WriteResection(const CString& name, const TSObservation&) override {
    lines.push_back(L"RS " + std::wstring(name.GetString()));
  }
  std::vector<PNT> adjusted;
  std::vector<int> processed;  // modes of the re-readings asked for
  int processAnswer = 0;
  void WriteLineOfSightForced(double hi, double hr) override {
    wchar_t t[64];
    std::swprintf(t, 64, L"LS! %.3f %.3f", hi, hr);
    lines.push_back(t);
  }
  void WriteOccupyBacksight(const PNT& occ, const PNT* bs, double, const TSObservation&, int flag) override {
    lines.push_back(L"BK" + std::to_wstring(flag) + L" " + occ.name + L" " + (bs ? bs->name : L"-"));
  }
  void WriteTraverseOnly(const PNT& occ, const PNT& p, const TSObservation&) override {
    lines.push_back(L"TR " + std::wstring(occ.name) + L" " + p.name);
  }
  void WriteRemoteElevation(const PNT& occ, const TSObservation&, double elevation) override {
    wchar_t t[96];
    std::swprintf(t, 96, L"RE %ls %.3f", occ.name, elevation);
    lines.push_back(t);
  }
  void WriteAdjustedPoint(const PNT& p) override {
    adjusted.push_back(p);
    lines.push_back(L"AP " + std::wstring(p.name));
  }
  void WriteRoundBacksight(const PNT& occ, const PNT*, const TSObservation& o) override {
    wchar_t t[96];
    std::swprintf(t, 96, L"RB %ls %.4f %.4f", occ.name, o.HorizAngle, o.Zenith);
    lines.push_back(t);
  }
  void WriteRoundForesight(const PNT& occ, const PNT& fs, const TSObservation& o) override {
    wchar_t t[96];
    std::swprintf(t, 96, L"RF %ls %ls %.4f %.4f", occ.name, fs.name, o.HorizAngle, o.Zenith);
    lines.push_back(t);
  }
  int ProcessFile(int mode) override {
    processed.push_back(mode);
    return processAnswer;
  }
  // How many lines equal this one.
  int Count(const std::wstring& line) const {
    int n = 0;
    for (const auto& l : lines) n += l == line ? 1 : 0;
    return n;
  }
};

struct Figures : FiguresSeam {
  int current = 0, next = 7;
  std::vector<int> added;
  int CurrentFigure() override { return current; }
  int AddPoint(PNT*, int line, FEATURE_CONTROL*, int) override {
    added.push_back(line);
    return next;
  }
  void SetCurrentFigure(int n) override { current = n; }
  CString FigureLabel(int n) override {
    CString t;
    t.Format(L"CODE:%d", n);
    return t;
  }
  segment_pnt* last = nullptr;  // every figure's last node
  CString code;                 // every figure's code
  CString FigureCode(int) override { return code; }
  std::vector<segment_pnt*> highlights;
  segment_pnt* LastNode(int) override { return last; }
  void HighlightFigure(segment_pnt* node) override { highlights.push_back(node); }
};

// The program's prompts, answered by their keys (app/shell/tests/PromptKeys.h).
using Prompts = tw::testing::PromptKeys;

// The program's settings and units as the tests start them: a total station, no line work,
// metres with north azimuths and eastings first, no rounds' instructions.
inline void ResetProgramSettings() {
  CLindquayApp& app = TestApp();
  app.SetInstType(2);
  app.SetLineworkMode(0);
  app.Settings().multisetInstructions = 0;
  app.GetSurveyUtility().SetLengthUnit(1, 0);
  app.GetSurveyUtility().SetDirectionFormat(0, 0);
  app.GetSurveyUtility().m_nCoordinateOrder = 2;  // easting first
}

// The manager with its two dialogs answered: the setup dialog only counted, the result dialog
// answered (and its record seen) by the test.
struct Manager : SurveyManager {
  int setupShown = 0;
  std::deque<int> resultAnswers;
  SetupRecord seen;
  void ShowSetupDialog(int) override { ++setupShown; }
  int RunResultDialog(SetupRecord& r) override {
    seen = r;
    if (resultAnswers.empty()) return 2;
    const int a = resultAnswers.front();
    resultAnswers.pop_front();
    return a;
  }
};

class MeasureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tw::testing::StartFramework());
    ASSERT_TRUE(points.Open());
    SetRawFileSeam(&raw);
    ASSERT_TRUE(bar.Start());
    // The profile's tolerances the tests reckon with: 0.1" horizontal, 20" vertical, 0.1 m.
    t2().SetTolerance(0.1, 4), t2().SetTolerance(20.0, 5), t2().SetTolerance(0.1, 6);
    SetProfileSearchMode(1024);
    map.Start();
    SetFiguresSeam(&figures);
    // The program settings the code under test saves land in a device folder of the test's own.
    settingsFolder_ = tw::testing::MakeTempFolder().string();
    ASSERT_FALSE(settingsFolder_.empty());
    std::filesystem::create_directories(settingsFolder_ + "/Programs");
    tw::SetDeviceRoot(settingsFolder_);
    ResetProgramSettings();
    InstallPromptMessageBoxes();  // as the program starts
    prompts.Start();
    double one = 1.0;
    cogoCalc_setScaleFactor(&one);
    dcalc_applyScaleFactor(1);  // as a job opening does
    mgr = std::make_unique<Manager>();
  }
  void TearDown() override {
    mgr.reset();
    points.Close();
    SetRawFileSeam(nullptr);
    bar.Stop();
    map.Stop();
    SetFiguresSeam(nullptr);
    prompts.Stop();
    tw::SetMessageBoxHook(nullptr);
    ResetProgramSettings();
    tw::SetDeviceRoot("");
    std::error_code ignored;
    if (!settingsFolder_.empty()) std::filesystem::remove_all(settingsFolder_, ignored);
    double one = 1.0;
    cogoCalc_setScaleFactor(&one);
  }
  // A current setup on occupied with a backsight point (or azimuth), as ApplySetup leaves it.
  void SetUpOn(const CString& occ, const CString& bs, double hi, double bsHz = 0.0, double azimuth = 0.0) {
    COrientate& o = mgr->CurrentSetup();
    o.SetOccupiedPoint(occ);
    o.SetBacksightPoint(bs);
    o.m_dBacksightAzimuth = azimuth;
    o.m_dInstrumentHeight = hi;
    o.m_backsightObs = TSObservation{bsHz, 90.0, kNull, 0.0};
    o.m_bOriented = o.m_bBacksight = o.m_bHeight = 1;
  }
  Points points;
  Raw raw;
  InstrumentBarHarness bar;  // the program's instrument bar
  // The program's total-station object, the instrument bar's, and its profile's prism-search
  // mode.
  T2& t2() { return bar.TotalStation(); }
  int ProfileSearchMode() { return t2().CurrentProfile().search.mode; }
  void SetProfileSearchMode(int mode) {
    T2SearchRecord search = t2().CurrentProfile().search;
    search.mode = mode;
    t2().SetSearchParameters(search);
  }
  MapHarness map;
  Figures figures;
  Prompts prompts;
  std::unique_ptr<Manager> mgr;
  std::string settingsFolder_;
};

}  // namespace mt
