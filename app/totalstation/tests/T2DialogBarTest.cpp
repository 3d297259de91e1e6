// The instrument tool bar in a main frame, on the MZQ simulator: its buttons by instrument,
// no station (mode 31), refreshes that set nothing when nothing changed, and the measure command.
#include <gtest/gtest.h>

#include "app/shell/MainFrm.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "app/totalstation/T2DialogBar.h"
#include "app/totalstation/tests/LineLink.h"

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

}  // namespace
