// The stake line screen: stepping and intervals, the work alignment rebuilt from the picked
// figure, both stake keys handing the bar a stake that comes back here, and cancel.

#include "app/jobdata/AlignmentLQ.h"
#include "app/stakeout/StkLineDlg.h"
#include "app/mapview/SelectLineToolbar.h"
#include "app/measure/tests/MainFrameHarness.h"
#include "app/stakeout/tests/StakeTestSupport.h"
#include "tools/base/SegmentPnt.h"

using namespace stakeout_test;

namespace {

// A figure of straight nodes: north 100, then east 100.
class StkLineDlgTest : public StakeTest {
 protected:
  void SetUp() override {
    StakeTest::SetUp();
    TestApp().SetInstType(4);  // a receiver: no turn-to screen
    ASSERT_TRUE(inst.ConnectReceiver());
    segment_pnt* prev = nullptr;
    for (const PNT& p : {Pt(0, 0, 0, L"1"), Pt(0, 100, 0, L"2"), Pt(100, 100, 0, L"3")}) {
      segment_pnt* n = segment_pnt_new();
      n->pnt = p;
      n->owner = &figure;
      n->prev = prev;
      (prev ? prev->next : figure.first) = n;
      prev = n;
      ++figure.nodeCount;
    }
  }
  void TearDown() override {
    segment_pnt_freeChain(figure.first);
    StakeTest::TearDown();
  }
  figure_rec figure;
};

}  // namespace

TEST_F(StkLineDlgTest, StepsAndIntervalsAndTheWorkAlignment) {
  CStkLineDlg dlg(*mgr);
  dlg.ShowModeless(1);
  S().stationInterval = 10.0;
  dlg.Start(&figure, 0);
  dlg.OnStationUp();
  dlg.OnStationUp();
  EXPECT_DOUBLE_EQ(dlg.m_station, 20.0);
  dlg.OnOffsetDown();
  EXPECT_DOUBLE_EQ(dlg.m_offset, -1.0);
  TakeSettingsSave();
  // An interval typed the same as the setting saves nothing; a new one is saved once.
  dlg.SetDlgItemText(CStkLineDlg::kStationInterval, L"10.000");
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CStkLineDlg::kStationInterval, EN_KILLFOCUS), 0);
  EXPECT_FALSE(TakeSettingsSave());
  dlg.SetDlgItemText(CStkLineDlg::kOffsetInterval, L"2.5");
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CStkLineDlg::kOffsetInterval, EN_KILLFOCUS), 0);
  EXPECT_TRUE(TakeSettingsSave());
  EXPECT_DOUBLE_EQ(S().offsetInterval, 2.5);
  dlg.OnOffsetUp();
  EXPECT_DOUBLE_EQ(dlg.m_offset, 1.5);
  // The stake key: the point 1.5 right of the line at 20, the bar on the work alignment.
  dlg.SendMessage(WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(Bar().IsActive());
  EXPECT_EQ(Bar().ReturnToLine(), 1);
  EXPECT_NEAR(Bar().Nav().target.E, 1.5, 1e-9);
  EXPECT_NEAR(Bar().Nav().target.N, 20.0, 1e-9);
  AlignmentLQ* work = dlg.WorkAlignment();
  EXPECT_EQ(Bar().Nav().alignment, work);
  EXPECT_NEAR(work->getLength(), 200.0, 1e-9);
  EXPECT_EQ(work->getStaStart(), 0.0);
  PNT at;
  ASSERT_EQ(work->getPntAtStationOffset(&at, 150.0, 2.0, 1), 1);
  EXPECT_NEAR(at.E, 50.0, 1e-9);
  EXPECT_NEAR(at.N, 98.0, 1e-9);
  // Staked again: rebuilt, not appended to.
  mgr->ActivateStakeBar(0, nullptr, nullptr, 0, 0, 0, 0);
  dlg.SendMessage(WM_COMMAND, CXGDialog::kMiddleKey, 0);
  ASSERT_TRUE(Bar().IsActive());
  EXPECT_EQ(Bar().ReturnToLine(), 1);
  EXPECT_NEAR(work->getLength(), 200.0, 1e-9);
  dlg.DestroyWindow();
}

TEST_F(StkLineDlgTest, WithoutALineNothingStakesAndCancelClearsTheGraphics) {
  // The pick goes to the main frame's select-line tool; its end hands the screen the picked
  // figure, which the screen passes on to the line stake-out.
  struct Roads : StakeRoadsSeam {
    int StakeLine(int, figure_rec* line) override {
      lines.push_back(line);
      return 1;
    }
    std::vector<figure_rec*> lines;
  } roads;
  mgr->SetRoads(&roads);
  MainFrameHarness frame;
  frame.tools.makeBar = [](int row) -> std::unique_ptr<CXGToolbar> {
    if (row == tw::shell::kSelectLineRow) return std::make_unique<CSelectLineToolbar>();
    return nullptr;
  };
  ASSERT_TRUE(frame.Start());
  ArmMenuReturn();
  CStkLineDlg dlg(*mgr);
  dlg.ShowModeless(1);
  dlg.Start(nullptr, 1);  // asks for a pick at once
  EXPECT_EQ(frame->GetUIMode(), 10);
  EXPECT_FALSE(dlg.IsWindowVisible());
  frame->ActivateSelectLineTool(0, nullptr);
  ASSERT_EQ(roads.lines.size(), 1u);  // the screen heard the pick's end
  EXPECT_NE(frame->GetUIMode(), 10);
  dlg.Start(nullptr, 0);  // a cancelled pick: no second pick
  EXPECT_NE(frame->GetUIMode(), 10);
  EXPECT_FALSE(dlg.GetKey(0)->IsWindowEnabled());
  dlg.OnOK();
  dlg.OnStakeLine();
  EXPECT_FALSE(mgr->Bar().IsActive());
  dlg.Start(&figure, 0);
  EXPECT_TRUE(dlg.GetKey(0)->IsWindowEnabled());
  // Cancel takes the line stake-out's graphics off the map.
  RealMap map;
  const PNT a = Pt(0, 0), b = Pt(10, 10);
  map.Model()->InsertLineSegment(map.Model()->BeginSketch("stakeline"), &a, &b, 1, "----", 1, 0);
  ASSERT_EQ(map.SketchItems("stakeline"), 1);
  dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_LE(map.SketchItems("stakeline"), 0);
  EXPECT_TRUE(MenuReturned());
  dlg.DestroyWindow();
  frame.Stop();
  mgr->SetRoads(nullptr);
}
