// The instrument tool bar in a main frame, on the MZQ simulator: its buttons by instrument,
// no station (mode 31), refreshes that set nothing when nothing changed, and the measure command.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "app/totalstation/T2DialogBar.h"
#include "app/totalstation/T2Model.h"
#include "app/totalstation/tests/LineLink.h"
#include "platform/system/Threads.h"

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
  CMainFrame* frame_ = nullptr;
};

TEST_F(InstrumentBarWindow, ButtonsModesAndMeasure) {
  LineLink link(Family::Mzq, 0x40001);
  ASSERT_EQ(link.t2.Connect(), 1);
  StoringHost host;
  CT2DialogBar bar(link.t2, host, 2);
  ASSERT_TRUE(bar.Create(frame_, CT2DialogBar::kTemplate, CBRS_RIGHT, CT2DialogBar::kTemplate));
  bar.RebuildButtons(2);
  // No station: mode 31, the measure button disabled; every button of a searching model.
  EXPECT_EQ(bar.Core().MeasureMode(), 31);
  ASSERT_NE(bar.Button(CT2DialogBar::kMeasure), nullptr);
  EXPECT_FALSE(bar.Button(CT2DialogBar::kMeasure)->IsWindowEnabled());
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
  bar.DestroyWindow();
}

// Locked, a single tap only releases the prism (no search). A target height
// edited to a new value is shown with the last observation; the same value changes nothing.
TEST_F(InstrumentBarWindow, SearchTapsAndTargetHeight) {
  LineLink link(Family::Mzq, 0x40001);
  ASSERT_EQ(link.t2.Connect(), 1);
  HeightHost host(link.t2);
  TapBar bar(link.t2, host, 2);
  ASSERT_TRUE(bar.Create(frame_, CT2DialogBar::kTemplate, CBRS_RIGHT, CT2DialogBar::kTemplate));
  bar.RebuildButtons(2);
  const auto lockedAgain = [&] {
    link.sim.SendSpontaneous("*ST,5,80,45.3000,90.0000,12.5\r\n");
    for (int i = 0; i < 200 && link.t2.PrismLocked() != 1; ++i) Sleep(10);
    return link.t2.PrismLocked() == 1;
  };
  // The MZQ searches with "*SJ".
  const auto searches = [&] {
    const auto r = link.sim.Requests();
    return std::count_if(r.begin(), r.end(), [](const std::string& q) { return q.rfind("*SJ", 0) == 0; });
  };
  ASSERT_TRUE(lockedAgain());
  link.sim.ClearRequests();
  bar.SendMessage(WM_COMMAND, CT2DialogBar::kSearch);
  EXPECT_EQ(searches(), 0);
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
  for (int i = 0; i < 100 && host.log.size() < 5; ++i) PumpFor(10);
  EXPECT_EQ(host.log, (std::vector<std::wstring>{L"open Conversion: No coordinate system", L"close Conversion",
                                                 L"coordinate system", L"open Reference: Another reference station",
                                                 L"close Reference"}));
  bar.DestroyWindow();
}

}  // namespace
