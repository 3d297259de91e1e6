// The instrument tool bar in a main frame, on the MZQ simulator: its buttons by instrument,
// no station (mode 31), refreshes that set nothing when nothing changed, and the measure command.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "app/totalstation/T2DialogBar.h"
#include "app/totalstation/T2LevelDlg.h"
#include "app/totalstation/T2Model.h"
#include "app/totalstation/T2Program.h"
#include "app/totalstation/T2UiText.h"
#include "app/totalstation/tests/LineLink.h"
#include "platform/system/Threads.h"
#include "testing/ScriptedDialog.h"
#include "testing/WaitFor.h"

namespace {

using Family = tw::testing::LineInstrumentSimulator::Family;

class StoringHost : public T2BarHost {
 public:
  bool StoreObservation(const TSObservation& o, int kind) override {
    ++stored;
    lastKind = kind;
    last = o;
    return true;
  }
  int stored = 0, lastKind = 0;
  TSObservation last{};
};

// A bar whose second tap is decided by the test.
class TapBar : public CT2DialogBar {
 public:
  using CT2DialogBar::CT2DialogBar;
  bool secondTap = false;

 private:
  bool WaitForDoubleTap() override { return secondTap; }
};

class HeightHost : public StoringHost {
 public:
  explicit HeightHost(T2& t2) : t2_(t2) {}
  bool TargetHeightDialog() override {
    t2_.SetTargetHeight(height, 1);
    return true;
  }
  void ShowObservation(const TSObservation& o) override {
    ++shown;
    lastShown = o;
  }
  double height = 1.5;
  int shown = 0;
  TSObservation lastShown{};

 private:
  T2& t2_;
};

// The MZQ reports its lock state (5 locked) in a status record; true once the object has it.
::testing::AssertionResult ReportLock(LineLink& link, int state) {
  char record[64];
  std::snprintf(record, sizeof record, "*ST,%d,80,45.3000,90.0000,12.5\r\n", state);
  link.sim.SendSpontaneous(record);
  const int locked = state == 5 ? 1 : 0;
  return tw::testing::WaitUntil("the status record's lock state", [&] { return link.t2.PrismLocked() == locked; });
}

// The MZQ's searches ("*SJ") since the requests were last cleared.
long Searches(LineLink& link) {
  const auto r = link.sim.Requests();
  return std::count_if(r.begin(), r.end(), [](const std::string& q) { return q.rfind("*SJ", 0) == 0; });
}

// Message boxes nobody expected: noted and answered, so that the test fails instead of waiting.
std::vector<CString> g_unexpectedBoxes;
int NoteUnexpectedBox(const CString& text, const CString&, UINT) {
  g_unexpectedBoxes.push_back(text);
  return IDOK;
}

class InstrumentBarWindow : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    frame_ = new CMainFrame;
    ASSERT_TRUE(frame_->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW, RECT{0, 0, 480, 640}));
    frame_->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    if (frame_->GetSafeHwnd()) frame_->DestroyWindow();
    ShellTest::TearDown();
  }
  // Docks the bar in the frame with the buttons of an instrument type.
  void Dock(CT2DialogBar& bar, int type) {
    ASSERT_TRUE(bar.Create(frame_, CT2DialogBar::kTemplate, CBRS_RIGHT, CT2DialogBar::kTemplate));
    bar.RebuildButtons(type);
  }
  CMainFrame* frame_ = nullptr;
};

TEST_F(InstrumentBarWindow, ButtonsModesAndMeasure) {
  LineLink link(Family::Mzq, 0x40001);
  ASSERT_EQ(link.t2.Connect(), 1);
  StoringHost host;
  CT2DialogBar bar(link.t2, host, 2);
  ASSERT_NO_FATAL_FAILURE(Dock(bar, 2));
  // No station: mode 31, the measure button live (it says where to set up); every button of a
  // searching model.
  EXPECT_EQ(bar.Core().MeasureMode(), 31);
  ASSERT_NE(bar.Button(CT2DialogBar::kMeasure), nullptr);
  EXPECT_TRUE(bar.Button(CT2DialogBar::kMeasure)->IsWindowEnabled());
  ASSERT_NE(bar.Button(CT2DialogBar::kEdm), nullptr);
  ASSERT_NE(bar.Button(CT2DialogBar::kSearch), nullptr);
  EXPECT_EQ(bar.Button(CT2DialogBar::kSearch)->GetIcon(), 2970);
  // Nothing changed: nothing is set again.
  EXPECT_EQ(bar.UpdateButtons(), 0);

  // Manual entry has no EDM button.
  bar.RebuildButtons(3);
  EXPECT_EQ(bar.Button(CT2DialogBar::kEdm), nullptr);

  // With a station the bar measures in the survey's default mode and stores through the store
  // dialog's kind.
  link.host.hasStation = true;
  link.host.station.occupiedSet = link.host.station.heightSet = link.host.station.backsightObserved = true;
  bar.RebuildButtons(2);
  EXPECT_EQ(bar.Core().MeasureMode(), 2);
  EXPECT_TRUE(bar.Button(CT2DialogBar::kMeasure)->IsWindowEnabled());
  link.sim.Aim(33, 91, 12.5);
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kMeasure);
  EXPECT_EQ(host.stored, 1);
  EXPECT_EQ(host.lastKind, 120);
  EXPECT_NEAR(host.last.HorizAngle, 33, 1e-9);
  // The tracking button switches tracking, and while it is pressed new points centre the map.
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kTracking);
  EXPECT_EQ(link.t2.TrackingOn(), 1);
  EXPECT_EQ(bar.IsMapFollow(), 1);
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kTracking);
  EXPECT_EQ(link.t2.TrackingOn(), 0);
  EXPECT_EQ(bar.IsMapFollow(), 0);
  bar.DestroyWindow();
}

// The resection sets the station up: its measure key works without one, but only while a known
// point is named to measure (with a station too).
class ResectionHost : public StoringHost {
 public:
  bool HasResectionTarget() override { return target; }
  bool target = false;
};

TEST_F(InstrumentBarWindow, TheResectionMeasuresOnlyAtANamedPoint) {
  LineLink link(Family::Mzq, 0x40001);
  ASSERT_EQ(link.t2.Connect(), 1);
  ResectionHost host;
  CT2DialogBar bar(link.t2, host, 2);
  ASSERT_NO_FATAL_FAILURE(Dock(bar, 2));
  const auto measureEnabled = [&] {
    bar.UpdateButtons();
    return bar.Button(CT2DialogBar::kMeasure)->IsWindowEnabled() != 0;
  };
  bar.SetMeasureMode(4);
  EXPECT_FALSE(measureEnabled());
  host.target = true;
  EXPECT_TRUE(measureEnabled());
  link.host.hasStation = true;
  link.host.station.occupiedSet = link.host.station.heightSet = link.host.station.backsightObserved = true;
  EXPECT_TRUE(measureEnabled());
  host.target = false;
  EXPECT_FALSE(measureEnabled());
  bar.DestroyWindow();
}

// The measure-modes menu offers every mode the bar can start, under the mode's own caption; the
// modes that work from the station appear once it is set up. Choosing one starts it.
class WorkflowHost : public StoringHost {
 public:
  bool StartWorkflow(int mode) override {
    started.push_back(mode);
    return true;
  }
  std::vector<int> started;
};

TEST_F(InstrumentBarWindow, MeasureModesMenuStartsTheChosenMode) {
  LineLink link(Family::Mzq, 0x40001);
  ASSERT_EQ(link.t2.Connect(), 1);
  // However long the menus take (under a sanitizer), the held clock lets no time pass for the
  // port's inactivity watch: the link stays up.
  link.clock.Hold();
  g_unexpectedBoxes.clear();
  tw::SetMessageBoxHook(&NoteUnexpectedBox);
  WorkflowHost host;
  CT2DialogBar bar(link.t2, host, 2);
  ASSERT_NO_FATAL_FAILURE(Dock(bar, 2));
  TestApp().m_pMainWnd = frame_;

  const CString planar = T2UiText(28343, L""), remote = T2UiText(28339, L""), occupy = T2UiText(28325, L"");
  std::vector<CString> offered;
  using Screens = ScreenSteps<CMenu1Dlg>;
  // Notes the items, then picks the one with that text (none: leaves the menu).
  auto choose = [&](CString text) {
    return [&, text](CMenu1Dlg& menu) {
      offered.clear();
      int at = -1;
      for (int i = 0; i < menu.GetItemCount(); ++i) {
        offered.push_back(menu.ItemText(i));
        if (!text.IsEmpty() && menu.ItemText(i) == text) at = i;
      }
      if (at < 0) menu.OnCancel();
      else menu.SelectItem(at);
    };
  };
  auto has = [&](const CString& text) { return std::find(offered.begin(), offered.end(), text) != offered.end(); };
  std::deque<std::function<void(CMenu1Dlg&)>> screens = {choose(L""), choose(planar), choose(remote)};
  Screens::steps = &screens;
  frame_->SetTimer(0x7C10, 5, Screens::Answer);

  // No station: the station methods, none of the modes that need one.
  EXPECT_EQ(bar.RunMeasureModesMenu(), 0);
  // Multi-set needs no station.
  EXPECT_EQ(offered.size(), 8u);
  EXPECT_TRUE(has(T2UiText(28328, L"")));
  EXPECT_TRUE(has(occupy));
  EXPECT_TRUE(has(T2UiText(65180, L"")));
  EXPECT_TRUE(has(T2UiText(65181, L"")));
  EXPECT_FALSE(has(planar));

  link.host.hasStation = true;
  link.host.station.occupiedSet = link.host.station.heightSet = link.host.station.backsightObserved = true;
  bar.RebuildButtons(2);
  EXPECT_EQ(bar.RunMeasureModesMenu(), 1);
  // The angle and distance offsets with the station.
  EXPECT_EQ(offered.size(), 24u);
  EXPECT_TRUE(has(T2UiText(28340, L"")));
  EXPECT_TRUE(has(T2UiText(28341, L"")));
  EXPECT_EQ(bar.RunMeasureModesMenu(), 1);
  frame_->KillTimer(0x7C10);
  Screens::steps = nullptr;
  TestApp().m_pMainWnd = nullptr;

  tw::SetMessageBoxHook(nullptr);
  EXPECT_EQ(g_unexpectedBoxes, std::vector<CString>{});
  EXPECT_TRUE(screens.empty());
  EXPECT_EQ(host.started, (std::vector<int>{10, 6}));
  EXPECT_EQ(bar.Core().MeasureMode(), 6);
  bar.DestroyWindow();
}

// Locked, a single tap only releases the prism (no search). A target height
// edited to a new value is shown with the last observation; the same value changes nothing.
TEST_F(InstrumentBarWindow, SearchTapsAndTargetHeight) {
  LineLink link(Family::Mzq, 0x40001);
  ASSERT_EQ(link.t2.Connect(), 1);
  HeightHost host(link.t2);
  TapBar bar(link.t2, host, 2);
  ASSERT_NO_FATAL_FAILURE(Dock(bar, 2));
  ASSERT_TRUE(ReportLock(link, 5));
  link.sim.ClearRequests();
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kSearch);
  EXPECT_EQ(Searches(link), 0);
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kHeight);
  EXPECT_EQ(host.shown, 1);
  // Metres in the job's unit.
  const double shown = GetLindquayApp()->GetSurveyUtility().ConvertLength(1.5, 1, 0);
  EXPECT_DOUBLE_EQ(bar.Core().LastObservation().TargetHeight, shown);
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kHeight);  // the same height again
  EXPECT_EQ(host.shown, 1);
  bar.DestroyWindow();
}

// Lets posted messages through for a while, as a prompt's own loop would.
void PumpFor(int ms) {
  for (int i = 0; i < ms; ++i) {
    tw::PumpMessages();
    Sleep(1);
  }
}

// Connected to another model than the buttons were made for, the next refresh makes them again
// (here the search button of a model that can search).
TEST_F(InstrumentBarWindow, AnotherModelConnectedRebuildsTheButtons) {
  LineLink link(Family::Mzq, 0x40001);
  StoringHost host;
  link.t2.SelectModel(0x40004);  // KZR Basic: no search
  CT2DialogBar bar(link.t2, host, 2);
  ASSERT_NO_FATAL_FAILURE(Dock(bar, 2));
  EXPECT_EQ(bar.Button(CT2DialogBar::kSearch), nullptr);
  link.t2.SelectModel(0x40001);
  ASSERT_EQ(link.t2.Connect(), 1);
  bar.SendMessage(3, 0, 0);
  EXPECT_NE(bar.Button(CT2DialogBar::kSearch), nullptr);
  bar.DestroyWindow();
}

// The search button with the double-click wait of the bar itself: a second tap that arrives
// while the first waits makes a double tap, which searches on with the prism kept (searching,
// then locked again, each with its sound); a single tap releases the lock; unlocked, a tap
// searches, except in a reflectorless EDM mode, where only the prompt comes.
class SearchHost : public StoringHost {
 public:
  void PlaySound(int kind) override { sounds.push_back(kind); }
  void Prompt(int title, int text) override { prompts.push_back({title, text}); }
  std::vector<int> sounds;
  std::vector<std::pair<int, int>> prompts;
};

TEST_F(InstrumentBarWindow, SearchDoubleAndSingleTaps) {
  LineLink link(Family::Mzq, 0x40001);
  ASSERT_EQ(link.t2.Connect(), 1);
  SearchHost host;
  CT2DialogBar bar(link.t2, host, 2);
  ASSERT_NO_FATAL_FAILURE(Dock(bar, 2));
  ASSERT_TRUE(ReportLock(link, 5));
  bar.UpdateButtons();
  host.sounds.clear();
  // Double tap: the second click is already queued when the first is handled.
  bar.PostMessage(WM_COMMAND, CT2DialogBar::kSearch);
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kSearch);
  EXPECT_EQ(link.t2.PrismLocked(), 1);
  EXPECT_EQ(host.sounds, (std::vector<int>{5, 1}));
  EXPECT_EQ(bar.Button(CT2DialogBar::kSearch)->GetIcon(), 2971);
  // Single tap: the lock is released (as the instrument then reports), nothing searched. The
  // icon shows the release the instrument acknowledged at once.
  link.sim.ClearRequests();
  host.sounds.clear();
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kSearch);
  EXPECT_EQ(Searches(link), 0);
  const auto r = link.sim.Requests();
  EXPECT_EQ(std::count(r.begin(), r.end(), std::string("*TBSP")), 1);
  EXPECT_EQ(bar.Button(CT2DialogBar::kSearch)->GetIcon(), 2970);
  ASSERT_TRUE(ReportLock(link, 0));
  bar.UpdateButtons();
  EXPECT_EQ(host.sounds, std::vector<int>{3});
  // Unlocked: a tap searches (in the MZQ's own search mode).
  T2SearchRecord search = link.t2.CurrentProfile().search;
  search.mode = 0x800;
  link.t2.SetSearchParameters(search);
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kSearch);
  EXPECT_EQ(Searches(link), 1);
  EXPECT_EQ(host.sounds.at(1), 5);
  // In a reflectorless mode the tap only prompts.
  ASSERT_TRUE(t2models::IsReflectorlessMode(link.t2.ModelCopy(), 3));
  link.t2.SetEdmMode(3);
  link.sim.ClearRequests();
  host.prompts.clear();
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kSearch);
  EXPECT_EQ(Searches(link), 0);
  EXPECT_EQ(host.prompts, (std::vector<std::pair<int, int>>{{28321, 28320}}));
  bar.DestroyWindow();
}

// A tap that finds the prism shows the lock as soon as the search ends: the Robotic holds the
// prism its search found, and the bar says so with the locked sound alone, not the unlocked one
// first.
TEST_F(InstrumentBarWindow, ASearchThatFindsThePrismShowsTheLockAtOnce) {
  LineLink link(Family::Robotic, 0x20001);
  structProfileT2 p = link.t2.CurrentProfile();
  p.ports[1].port = 0;  // no radio
  p.search.mode = 0x20;
  p.search.rangeHorz = p.search.rangeVert = 10;
  link.t2.SetCurrentProfile(p);
  link.sim.PlaceTarget(30, 91, 50);
  link.sim.Aim(32, 92, 50);
  ASSERT_EQ(link.t2.Connect(), 1);
  SearchHost host;
  TapBar bar(link.t2, host, 2);
  ASSERT_NO_FATAL_FAILURE(Dock(bar, 2));
  bar.UpdateButtons();
  ASSERT_EQ(bar.Button(CT2DialogBar::kSearch)->GetIcon(), 2970);
  host.sounds.clear();
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kSearch);
  EXPECT_EQ(link.sim.Searches(), 1);
  EXPECT_TRUE(link.sim.Locked());
  EXPECT_EQ(link.t2.PrismLocked(), 1);
  EXPECT_EQ(host.sounds, (std::vector<int>{5, 1}));
  EXPECT_EQ(bar.Button(CT2DialogBar::kSearch)->GetIcon(), 2971);
  bar.DestroyWindow();
}

// Prompts asked for by other threads are shown on the bar's thread with the text each call
// carried, one after the other: one asked for while the first is up waits for it to close. The
// coordinate-system choice follows only the prompt that asks for it.
class PromptHost : public StoringHost {
 public:
  void MessagePrompt(const std::wstring& title, const std::wstring& text) override {
    log.push_back(L"open " + title + L": " + text);
    if (onFirst) std::exchange(onFirst, nullptr)();
    PumpFor(50);
    log.push_back(L"close " + title);
  }
  void ChooseCoordinateSystem() override { log.push_back(L"coordinate system"); }
  std::function<void()> onFirst;
  std::vector<std::wstring> log;
};

TEST_F(InstrumentBarWindow, PromptsFromOtherThreadsWaitForEachOther) {
  T2 t2;
  PromptHost host;
  CT2DialogBar bar(t2, host, 4);
  ASSERT_TRUE(bar.Create(frame_, CT2DialogBar::kTemplate, CBRS_RIGHT, CT2DialogBar::kTemplate));
  host.onFirst = [&] { std::thread([&] { bar.ShowMessage(L"Reference", L"Another reference station", 0); }).join(); };
  CString text = L"No coordinate system";
  std::thread([&] { bar.ShowMessage(L"Conversion", text, 1); }).join();
  text = L"changed after the call";  // each call keeps its own copy
  EXPECT_TRUE(tw::testing::WaitUntil(
      "both prompts shown and closed", [&] { return host.log.size() >= 5; }, [] { PumpFor(10); }));
  EXPECT_EQ(host.log, (std::vector<std::wstring>{L"open Conversion: No coordinate system", L"close Conversion",
                                                 L"coordinate system", L"open Reference: Another reference station",
                                                 L"close Reference"}));
  bar.DestroyWindow();
}

// A receiver as the GNSS buttons see it: its state set by the test, what the buttons ask of it
// recorded.
class RecordingGnss : public T2GnssSide {
 public:
  int connected = 0, fix = 0, measuring = 0;
  CString satellites = L"0", dop = L"DOP\n--", solution;
  std::vector<std::string> calls;
  std::vector<int> measureModes;
  int IsConnected() override { return connected; }
  int HasPositionFix() override { return fix; }
  int IsMeasuring() override { return measuring; }
  CString SatelliteCountText() override { return satellites; }
  CString DopText() override { return dop; }
  CString CurrentSolutionText() override { return solution; }
  void ShowTaskMenu() override { calls.push_back("tasks"); }
  void NextDopDisplay() override {
    calls.push_back("dop");
    dop = L"HDOP\n0.9";
  }
  void OnFollowPosition() override { calls.push_back("follow"); }
  void Measure(int mode) override {
    calls.push_back("measure");
    measureModes.push_back(mode);
  }
  void ShowSkyPlot() override { calls.push_back("sky plot"); }
  void ChooseCoordinateSystem() override { calls.push_back("coordinate system"); }
};

class SoundHost : public StoringHost {
 public:
  void PlaySound(int kind) override { sounds.push_back(kind); }
  std::vector<int> sounds;
};

// A bar whose main frame has a map view or not, as the test says.
class MapBar : public CT2DialogBar {
 public:
  using CT2DialogBar::CT2DialogBar;
  bool map = false;
  bool HasMapView() const override { return map; }
};

CRect InBar(CWnd& bar, CBtn* b) {
  CRect r;
  b->GetWindowRect(&r);
  bar.ScreenToClient(&r);
  return r;
}

// A GNSS instrument type gets the five GNSS buttons laid out in their rows; they follow the
// receiver's state, set nothing while it stays the same, and each hands its press to the
// manager (the measure key with the bar's mode and the measure sound; the sky plot only over
// a map).
TEST_F(InstrumentBarWindow, GnssButtonsFollowTheReceiver) {
  T2 t2;
  SoundHost host;
  RecordingGnss gnss;
  MapBar bar(t2, host, 4);
  ASSERT_TRUE(bar.Create(frame_, CT2DialogBar::kTemplate, CBRS_RIGHT, CT2DialogBar::kTemplate));
  bar.SetGnssSide(&gnss);
  for (int type : {4, 16, 32}) {
    bar.RebuildButtons(type);
    for (UINT id : {CT2DialogBar::kMeasure, CT2DialogBar::kMode, CT2DialogBar::kSettings, CT2DialogBar::kSearch})
      EXPECT_EQ(bar.Button(id), nullptr) << type;
    for (UINT id : {CT2DialogBar::kTasks, CT2DialogBar::kSatellites, CT2DialogBar::kDop, CT2DialogBar::kFollow,
                    CT2DialogBar::kGnssMeasure})
      ASSERT_NE(bar.Button(id), nullptr) << type << " " << id;
  }
  EXPECT_EQ(bar.Button(CT2DialogBar::kTasks)->GetIcon(), 2960);
  EXPECT_EQ(bar.Button(CT2DialogBar::kSatellites)->GetIcon(), 421);
  EXPECT_EQ(bar.Button(CT2DialogBar::kFollow)->GetIcon(), 422);

  CRect client;
  bar.GetClientRect(&client);
  const int W = client.Width(), H = client.Height();
  ASSERT_GT(W, 0);
  EXPECT_EQ(InBar(bar, bar.Button(CT2DialogBar::kFollow)), CRect(1, 1, W / 2, 33));
  EXPECT_EQ(InBar(bar, bar.Button(CT2DialogBar::kTasks)), CRect(W / 2 + 1, 1, W - 1, 33));
  EXPECT_EQ(InBar(bar, bar.Button(CT2DialogBar::kDop)), CRect(1, 34, W - 1, 66));
  EXPECT_EQ(InBar(bar, bar.Button(CT2DialogBar::kSatellites)), CRect(1, 67, W - 1, 99));
  EXPECT_EQ(InBar(bar, bar.Button(CT2DialogBar::kGnssMeasure)), CRect(1, 100, W - 1, H - 1));

  const auto enabled = [&](UINT id) { return bar.Button(id)->IsWindowEnabled() != 0; };
  const auto caption = [&](UINT id) {
    CString t;
    bar.Button(id)->GetWindowText(t);
    return t;
  };
  // No receiver: only the task menu.
  EXPECT_TRUE(enabled(CT2DialogBar::kTasks));
  for (UINT id : {CT2DialogBar::kSatellites, CT2DialogBar::kDop, CT2DialogBar::kFollow, CT2DialogBar::kGnssMeasure})
    EXPECT_FALSE(enabled(id)) << id;
  // Connected without a fix; then with one.
  gnss.connected = 1;
  gnss.satellites = L"9";
  gnss.solution = L"Float";
  EXPECT_EQ(bar.UpdateButtons(), 2);
  EXPECT_TRUE(enabled(CT2DialogBar::kSatellites) && enabled(CT2DialogBar::kDop) && enabled(CT2DialogBar::kFollow));
  EXPECT_FALSE(enabled(CT2DialogBar::kGnssMeasure));
  EXPECT_EQ(caption(CT2DialogBar::kSatellites), L"9");
  EXPECT_EQ(caption(CT2DialogBar::kGnssMeasure), L"Float");
  gnss.fix = 1;
  EXPECT_EQ(bar.UpdateButtons(), 0);
  EXPECT_TRUE(enabled(CT2DialogBar::kGnssMeasure));
  gnss.measuring = 1;
  EXPECT_EQ(bar.UpdateButtons(), 1);
  EXPECT_EQ(bar.Button(CT2DialogBar::kGnssMeasure)->GetCheck(), BST_CHECKED);
  // Message 3 from the manager's thread refreshes.
  gnss.satellites = L"11";
  std::thread([&] { bar.PostMessage(3, 0, 0); }).join();
  PumpFor(20);
  EXPECT_EQ(caption(CT2DialogBar::kSatellites), L"11");

  bar.SendMessage(WM_COMMAND, CT2DialogBar::kTasks);
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kDop);
  EXPECT_EQ(caption(CT2DialogBar::kDop), L"HDOP\n0.9");
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kFollow);
  bar.CheckFollowButton(1);
  EXPECT_EQ(bar.Button(CT2DialogBar::kFollow)->GetCheck(), BST_CHECKED);
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kSatellites);  // no map: no sky plot
  bar.map = true;
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kSatellites);
  bar.SetMeasureMode(1);
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kGnssMeasure);
  EXPECT_EQ(gnss.calls, (std::vector<std::string>{"tasks", "dop", "follow", "sky plot", "measure"}));
  EXPECT_EQ(gnss.measureModes, std::vector<int>{1});
  EXPECT_EQ(host.sounds, std::vector<int>{2});

  // Back to a total station: its own set again.
  bar.RebuildButtons(2);
  EXPECT_EQ(bar.Button(CT2DialogBar::kTasks), nullptr);
  EXPECT_NE(bar.Button(CT2DialogBar::kSettings), nullptr);
  bar.DestroyWindow();
}

// The program's bar: made for a GNSS receiver with the manager's side, its window handed to
// whoever listens, and a prompt asked for by the manager's thread shown on the bar's thread and
// followed by the coordinate-system choice it asked for.
TEST_F(InstrumentBarWindow, ProgramBarCarriesTheGnssManagersPrompts) {
  TestApp().SetInstType(4);
  RecordingGnss gnss;
  std::vector<CT2DialogBar*> told;
  {
    CT2ProgramServices services(TestApp());
    services.SetGnssSide(&gnss);
    services.SetBarListener([&](CT2DialogBar* bar) { told.push_back(bar); });
    services.ShowBarMessage(L"Lost", L"before the bar", 0);  // no bar yet: dropped
    ASSERT_NE(services.CreateInstrumentBar(frame_), nullptr);
    CT2DialogBar* bar = services.InstrumentBar();
    ASSERT_EQ(told, std::vector<CT2DialogBar*>{bar});
    ASSERT_NE(bar->Button(CT2DialogBar::kTasks), nullptr);
    bar->SendMessage(WM_COMMAND, CT2DialogBar::kTasks);
    std::thread([&] { services.ShowBarMessage(L"Conversion", L"Outside the coordinate system", 1); }).join();
    EXPECT_TRUE(tw::testing::WaitUntil(
        "the prompt on the shell", [&] { return !ShellMessages().empty(); }, [] { PumpFor(10); }));
    EXPECT_EQ(ShellMessages(), std::vector<CString>{L"Outside the coordinate system"});
  }
  EXPECT_EQ(gnss.calls, (std::vector<std::string>{"tasks", "coordinate system"}));
  EXPECT_EQ(told.back(), nullptr);
  TestApp().SetInstType(64);
}

// The survey side of the program's link for the run below: a ready station, and a bar host that
// stores what the bar hands it. Read by the link's threads (the station) and the bar.
class ReadySide : public T2SurveySide {
 public:
  T2BarHost* BarHost() override { return &bar; }
  bool CurrentStation(T2Station& station) override {
    station.occupiedSet = station.heightSet = station.backsightObserved = true;
    return true;
  }
  StoringHost bar;
};

std::function<void()> g_onLevelDialog;
void LevelTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (dynamic_cast<CT2LevelDlg*>(CWnd::GetActiveWindow()) && g_onLevelDialog) std::exchange(g_onLevelDialog, nullptr)();
}

// The link's instrument the MZQ model on COM8 at 38400 baud, the simulator's terminal mapped
// there; false when the model is refused.
bool UseMzqOnCom8(tw::testing::PseudoTerminal& pty, T2& t2) {
  pty.MapTo(L"COM8:");
  if (t2.SelectModel(0x40001) != 1) return false;
  T2PortSettings port;
  port.port = 8;
  port.baud = 38400;
  t2.SetPortSettings(port);
  return true;
}

// The link's connect, g_onLevelDialog run (once) on the level window that opens with it: the
// connect's answer, once the level window is closed.
int ConnectPastLevel(CWnd& frame, T2& t2) {
  frame.SetTimer(0x7A11, 20, &LevelTimer);
  const int connected = t2.Connect();
  frame.KillTimer(0x7A11);
  return connected;
}

// The program's link with everything at once, as in the field: the level window that opens with
// the connection takes the status thread's readings while the instrument streams tracked
// records, a GNSS prompt arrives from another thread and the bar measures; after the level closes
// the status thread tracks and polls the lock while the bar measures again. (Run under
// ThreadSanitizer too.)
TEST_F(InstrumentBarWindow, MeasuresWhileTrackingWithTheLevelAndAPromptUp) {
  TestApp().SetInstType(2);
  tw::SetMessageBoxHook([](const CString&, const CString&, UINT) { return IDOK; });
  tw::testing::PortTestClock clock;
  tw::testing::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  tw::testing::LineInstrumentSimulator sim(pty, Family::Mzq);
  ReadySide side;
  {
    CT2ProgramServices services(TestApp());
    services.SetSurveySide(&side);
    T2& t2 = *services.TotalStation();
    ASSERT_TRUE(UseMzqOnCom8(pty, t2));
    ASSERT_NE(services.CreateInstrumentBar(frame_), nullptr);
    CT2DialogBar& bar = *services.InstrumentBar();
    sim.Aim(33, 91, 12.5);

    std::atomic<bool> stop{false};
    std::thread stream([&] {  // tracked records and a tilting instrument
      for (int i = 0; !stop; ++i) {
        char record[64];
        std::snprintf(record, sizeof record, "*ST,5,80,%d.1000,90.0000,%d.5\r\n", 30 + i % 5, 10 + i % 3);
        sim.SendSpontaneous(record);
        sim.SetTilt(0.01 * (i % 4), -0.01 * (i % 3));
        Sleep(20);
      }
    });
    // The stream ends however the test does.
    struct StreamEnd {
      std::atomic<bool>& stop;
      std::thread& stream;
      ~StreamEnd() {
        stop = true;
        if (stream.joinable()) stream.join();
      }
    } streamEnd{stop, stream};
    const auto prompt = [&](const wchar_t* text) {
      return std::thread([&services, text] { services.ShowBarMessage(L"Reference", text, 0); });
    };
    // The surveyor's commands get their answers however slowly a loaded machine runs the
    // threads: the time stands while they wait (an instrument that answers nothing more lets
    // it go on). The status thread's polls, which come with the time, wait meanwhile.
    const auto measureTwice = [&] {
      clock.HoldForAnswers();
      for (int i = 0; i < 2; ++i) bar.SendMessage(WM_COMMAND, CT2DialogBar::kMeasure);
      clock.Flow();
    };

    const CT2LevelDlg* level = nullptr;
    int levelReadings = 0;
    g_onLevelDialog = [&] {
      auto* dlg = dynamic_cast<CT2LevelDlg*>(CWnd::GetActiveWindow());
      level = dlg;
      std::thread first = prompt(L"Base moved");
      measureTwice();
      EXPECT_TRUE(tw::testing::WaitUntil(
          "the level window's readings", [&] { return dlg->Readings().Valid(); }, [] { PumpFor(10); }));
      levelReadings = dlg->Readings().Valid() ? 1 : 0;
      first.join();
      dlg->PostMessage(WM_COMMAND, IDOK);
    };
    ASSERT_EQ(ConnectPastLevel(*frame_, t2), 1);  // returns once the level window is closed
    EXPECT_NE(level, nullptr);
    EXPECT_EQ(levelReadings, 1);
    EXPECT_EQ(t2.LevelMode(), 0);

    clock.HoldForAnswers();
    const int tracking = t2.SetTracking(1, 0);
    clock.Flow();
    ASSERT_EQ(tracking, 1);
    std::thread second = prompt(L"Fix lost");
    measureTwice();
    PumpFor(1200);  // the status thread's polls meanwhile
    second.join();
    EXPECT_TRUE(tw::testing::WaitUntil(
        "both prompts on the shell", [&] { return ShellMessages().size() >= 2; }, [] { PumpFor(10); }));
    stop = true;
    stream.join();
    EXPECT_GE(side.bar.stored, 2);
    EXPECT_EQ(ShellMessages(), (std::vector<CString>{L"Base moved", L"Fix lost"}));
  }
  tw::SetMessageBoxHook(nullptr);
  TestApp().SetInstType(64);
}

// The program's link replaced while the bar refresh its last reply posted still waits for the
// user-interface thread (as the application's services are swapped): the refresh runs later and
// touches nothing of the link that is gone (under AddressSanitizer it wrote into the freed host).
TEST_F(InstrumentBarWindow, ARefreshLeftWaitingByAReplacedLinkTouchesNothingOfIt) {
  tw::testing::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  tw::testing::LineInstrumentSimulator sim(pty, Family::Mzq);
  {
    CT2ProgramServices services(TestApp());
    T2& t2 = *services.TotalStation();
    ASSERT_TRUE(UseMzqOnCom8(pty, t2));
    ASSERT_NE(services.CreateInstrumentBar(frame_), nullptr);
    sim.Aim(33, 91, 12.5);
    g_onLevelDialog = [] { CWnd::GetActiveWindow()->PostMessage(WM_COMMAND, IDOK); };
    ASSERT_EQ(ConnectPastLevel(*frame_, t2), 1);  // returns once the level window that opens with it is closed
    // The reply's refresh is posted by the receive thread; nothing lets it through before the
    // link goes (its end joins that thread, so the post is made by then).
    TSObservation obs;
    ASSERT_EQ(t2.Measure(obs, 2), 1);
  }
  PumpFor(20);
}

}  // namespace
