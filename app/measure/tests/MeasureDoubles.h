#pragma once
// Small recording doubles of the survey manager's neighbours and a fixture that installs them:
// a job of points in memory, the raw file as a list of record lines, the map's drawings and
// messages, and a host whose questions are answered from a list. The
// instrument is the real total-station object (not connected) behind its seam, so the
// reductions are the instrument layer's, and the instrument bar is the program's own
// (InstrumentBarHarness.h).

#include <gtest/gtest.h>

#include <cwchar>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/measure/MeasureSeams.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/T2Instrument.h"
#include "app/measure/demo/DemoPoints.h"
#include "app/measure/tests/InstrumentBarHarness.h"
#include "app/shell/XGDialog.h"
#include "app/totalstation/T2.h"
#include "testing/FrameworkSession.h"
#include "tools/calc/DCalc.h"
#include "tools/model/CgPoint.h"

namespace mt {

using namespace tw::measure;

inline CString T(int id) { return ShellText(static_cast<UINT>(id)); }

struct Points : DemoPoints {
  int open = 1, alnum = 0, lo = 1, hi = 999999;
  // The store dialog: its answer, and what the surveyor changes in it.
  int dialogAnswer = 1, dialogTraverse = 0;
  double dialogTargetHeight = kNull;
  std::vector<CString> stored;
  std::vector<unsigned> dialogFlags;
  int lastLineCommand = -1, lastDtm = -1, lastRole = -1, refuse = 0;

  int IsOpen() override { return open; }
  int AlphaNumericIds() override { return alnum; }
  int PointIdRangeMin() override { return lo; }
  int PointIdRangeMax() override { return hi; }
  int StorePoint(PNT* p, int, int, int role, int dtm, int, int, int line, int) override {
    if (refuse) return 0;
    lastRole = role, lastDtm = dtm, lastLineCommand = line;
    Add(p->name, p->N, p->E, p->Z)->setCode(p->code);
    stored.push_back(p->name);
    return 1;
  }
  int StoreWithDialog(PNT* p, unsigned flags, TSObservation* obs, const CString&, int* traverse) override {
    dialogFlags.push_back(flags);
    if (dialogAnswer != 1) return 0;
    if (defined(dialogTargetHeight)) obs->TargetHeight = dialogTargetHeight;
    *traverse = dialogTraverse;
    Add(p->name, p->N, p->E, p->Z);
    stored.push_back(p->name);
    return 1;
  }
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

struct Map : MapSeam {
  std::vector<SetupDrawing> drawings;
  std::vector<CString> messages;
  DrawingExtent extent;
  std::vector<CString> centred;
  int Exists() override { return 1; }
  void DrawSetup(const SetupDrawing& d) override { drawings.push_back(d); }
  DrawingExtent Extent() override { return extent; }
  void SetMessage(const CString& t) override { messages.push_back(t); }
  void CenterOn(const PNT& p) override { centred.push_back(p.name); }
  int updates = 0, requested = 0;
  void Update() override { ++updates; }
  void RequestUpdate() override { ++requested; }
  std::vector<CString> picks;
  int pickEnds = 0, pickClears = 0;
  PickCallback callback = nullptr;
  std::vector<std::pair<PNT, PNT>> constructionLines;
  void StartPick(const CString& prompt, PickCallback c) override { picks.push_back(prompt), callback = c; }
  void EndPick() override { ++pickEnds; }
  void ClearPickRequest() override { ++pickClears; }
  void DrawConstructionLine(const PNT& a, const PNT& b) override { constructionLines.push_back({a, b}); }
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

// The program's total-station object (the instrument bar's, not connected) behind its seam;
// what the tests script on top. Its target heights are the object's own.
struct Instrument : T2InstrumentSeam {
  int connected = 1, canSet = 0, setWorks = 1, locked = 0, keepsLock = 0;
  std::deque<TSObservation> readings;  // ReadAngles answers, in order; empty: fails
  std::vector<double> circleSet;
  std::vector<int> locks;
  int searches = 0;
  Instrument() : T2InstrumentSeam(nullptr) {}
  int IsConnected() override { return connected; }
  void Disconnect() override { connected = 0, ++disconnects; }
  int CanSetHorizontalAngle() override { return canSet; }
  int ReadAngles(TSObservation& o) override {
    if (readings.empty()) return 0;
    o = readings.front();
    readings.pop_front();
    return 1;
  }
  int SetHorizontalAngle(double v) override {
    circleSet.push_back(v);
    return setWorks;
  }
  int PrismLocked() override { return locked; }
  void SetLock(int on) override { locks.push_back(on), locked = on; }
  // The profile's search mode at each search.
  std::vector<int> searchModesAtSearch;
  void SearchPrism() override {
    ++searches;
    if (T2* t2 = T2InstrumentSeam::Instrument()) searchModesAtSearch.push_back(t2->CurrentProfile().search.mode);
  }
  int KeepsLockOnBacksight() override { return keepsLock; }
  // Motors, search and the connection.
  int canTurn = 0, canSearch = 0, turnWorks = 1;
  std::vector<std::pair<double, double>> turns;
  std::deque<int> connectAnswers;  // Connect's answers, in order; empty: connects
  int connects = 0, disconnects = 0;
  int CanTurn() override { return canTurn; }
  int CanSearch() override { return canSearch; }
  int TurnTo(double hz, double v) override {
    turns.push_back({hz, v});
    return turnWorks;
  }
  int toleranceAnswer = 1;
  int CheckTolerances(const CString&, double, double, double) override { return toleranceAnswer; }
  int Connect() override {
    ++connects;
    int a = 1;
    if (!connectAnswers.empty()) a = connectAnswers.front(), connectAnswers.pop_front();
    connected = a;
    return a;
  }
};

struct Host : HostSeam {
  int type = 2, south = 0, line = 0;
  double metresPerUnit = 1.0;  // 0.3048 for a feet job
  std::vector<CString> messages;
  std::deque<int> answers;  // yes/no questions, in order; empty: no
  std::vector<CString> questions;
  int InstrumentType() override { return type; }
  void SetInstrumentType(int t) override { type = t; }
  double MetresToJob(double m) override { return m / metresPerUnit; }
  double JobToMetres(double v) override { return v * metresPerUnit; }
  int SouthAzimuth() override { return south; }
  void Message(const CString&, const CString& text) override { messages.push_back(text); }
  int AskYesNo(const CString&, const CString& text) override {
    questions.push_back(text);
    if (answers.empty()) return 0;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::vector<CString> helpPages;  // of the questions asked with one
  int AskYesNoHelp(const CString& title, const CString& text, const CString& help) override {
    helpPages.push_back(help);
    return AskYesNo(title, text);
  }
  int LineworkMode() override { return line; }
  void SetLineworkMode(int c) override { line = c; }
};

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
    SetJobPointsSeam(&points);
    SetRawFileSeam(&raw);
    ASSERT_TRUE(bar.Start());
    inst.SetInstrument(&bar.TotalStation());
    // The profile's tolerances the tests reckon with: 0.1" horizontal, 20" vertical, 0.1 m.
    t2().SetTolerance(0.1, 4), t2().SetTolerance(20.0, 5), t2().SetTolerance(0.1, 6);
    SetProfileSearchMode(1024);
    SetMapSeam(&map);
    SetFiguresSeam(&figures);
    SetInstrumentSeam(&inst);
    SetHostSeam(&host);
    double one = 1.0;
    cogoCalc_setScaleFactor(&one);
    dcalc_applyScaleFactor(1);  // as a job opening does
    mgr = std::make_unique<Manager>();
  }
  void TearDown() override {
    mgr.reset();
    inst.SetInstrument(nullptr);
    SetJobPointsSeam(nullptr);
    SetRawFileSeam(nullptr);
    bar.Stop();
    SetMapSeam(nullptr);
    SetFiguresSeam(nullptr);
    SetInstrumentSeam(nullptr);
    SetHostSeam(nullptr);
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
  Map map;
  Figures figures;
  Instrument inst;
  Host host;
  std::unique_ptr<Manager> mgr;
};

}  // namespace mt
