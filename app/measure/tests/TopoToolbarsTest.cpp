// The survey screen's and the reduced screen's bars: the survey entry on a job with and without
// points, the keys' commands through the frame's tools (a tool that is not there says so), the
// hold on the menu key, the two check keys' states and the layouts capped at 400 pixels.
#include <gtest/gtest.h>

#include "app/measure/TopoToolbars.h"
#include "app/measure/tests/MeasureDoubles.h"

using namespace mt;

namespace {

struct Tools : FrameToolsSeam {
  std::vector<std::string> calls;
  int inverse = 1, offset = 0, pattern = 0, draw = 0;
  int viewIn4 = 1, instrumentIn4 = 1;
  CgPoint* drawStart = reinterpret_cast<CgPoint*>(1);
  void ShowMainMenu() override { calls.push_back("menu"); }
  void StakingMenu() override { calls.push_back("staking"); }
  int ActivateDrawTool(CgPoint* start) override {
    calls.push_back("draw");
    drawStart = start;
    return draw;
  }
  int ActivateInverseTool() override { return calls.push_back("inverse"), inverse; }
  int ActivateOffsetTool() override { return calls.push_back("offset"), offset; }
  int ActivatePatternTool() override { return calls.push_back("pattern"), pattern; }
  void ShowTopoToolbar2(int on) override { calls.push_back(on ? "reduced" : "back"); }
  int ViewControlInMode4() override { return viewIn4; }
  int InstrumentBarInMode4() override { return instrumentIn4; }
  void SetViewControlVisible(int on) override {
    calls.push_back("view " + std::to_string(on));
    viewIn4 = on;
  }
  void SetInstrumentBarVisible(int on) override {
    calls.push_back("instrument " + std::to_string(on));
    instrumentIn4 = on;
  }
  void NotAvailable() override { calls.push_back("not available"); }
};

struct CountedPoints : Points {
  long PointCount() override { return static_cast<long>(pts.size()); }
};

class TopoToolbarsTest : public MeasureTest {
 protected:
  void SetUp() override {
    MeasureTest::SetUp();
    SetFrameToolsSeam(&tools);
    SetJobPointsSeam(&job);
    SetMapSeam(&countedMap);
  }
  void TearDown() override {
    SetFrameToolsSeam(nullptr);
    MeasureTest::TearDown();
  }
  // A frame 480 pixels wide holding a bar of that kind.
  template <class Bar>
  void Host(Bar& bar) {
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, L"Bar host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 480, 640)));
    frame->ShowWindow(SW_SHOW);
    ASSERT_TRUE(bar.Create(frame, Bar::kTemplate, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, Bar::kTemplate));
    frame->RecalcLayout();
  }
  void Unhost(CWnd& bar) {
    bar.DestroyWindow();
    frame->DestroyWindow();
  }
  static CRect Placed(CWnd& bar, CWnd& key) {
    CRect rc;
    key.GetWindowRect(&rc);
    bar.ScreenToClient(&rc);
    return rc;
  }
  void Click(CWnd& bar, int id) { bar.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  Tools tools;
  CountedPoints job;
  Map countedMap;
  CFrameWnd* frame = nullptr;
};

TEST_F(TopoToolbarsTest, TheSurveyEntryOffersAFirstPointOnlyToAnEmptyJob) {
  struct Case {
    bool hasPoints;
    int answer, dialog;
    bool opens, stores;
  } cases[] = {
      {true, 0, 1, true, false},    // points: no question, the drawing tool with no point
      {false, 0, 1, false, false},  // declined: nothing opens
      {false, 1, 0, false, false},  // the store dialog cancelled: nothing opens
      {false, 1, 1, true, true},    // stored: its SP record, the map, the tool on that point
  };
  for (const Case& c : cases) {
    job.pts.clear();
    raw.lines.clear();
    tools.calls.clear();
    host.questions.clear();
    countedMap.updates = 0;
    if (c.hasPoints) job.Add(L"100", 1000, 2000, 100);
    host.answers = {c.answer};
    job.dialogAnswer = c.dialog;
    CTopoToolbar3::StartSurvey();
    EXPECT_EQ(host.questions.size(), c.hasPoints ? 0u : 1u);
    EXPECT_EQ(!tools.calls.empty() && tools.calls.back() == "draw", c.opens) << c.hasPoints << c.answer << c.dialog;
    if (!c.opens) continue;
    if (c.stores) {
      ASSERT_EQ(raw.lines.size(), 1u);
      EXPECT_EQ(raw.lines[0].rfind(L"SP ", 0), 0u);
      EXPECT_EQ(countedMap.updates, 1);
      ASSERT_EQ(job.stored.size(), 1u);
      EXPECT_EQ(tools.drawStart, job.Lookup(job.stored[0]));
      EXPECT_NE(tools.drawStart, nullptr);
      EXPECT_EQ(job.dialogFlags.back(), 4u);
    } else {
      EXPECT_TRUE(raw.lines.empty());
      EXPECT_EQ(tools.drawStart, nullptr);
    }
  }
}

TEST_F(TopoToolbarsTest, TheSurveyBarsKeysReachTheFramesTools) {
  CTopoToolbar3 bar;
  Host(bar);
  bar.InitControls();
  job.Add(L"1", 0, 0, 0);
  tools.calls.clear();
  Click(bar, CTopoToolbar3::kInverse);  // there: no notice
  Click(bar, CTopoToolbar3::kOffset);   // not there
  Click(bar, CTopoToolbar3::kPattern);  // not there
  Click(bar, CTopoToolbar3::kStaking);
  Click(bar, CTopoToolbar3::kSurvey);
  Click(bar, CTopoToolbar3::kMenu);
  const std::vector<std::string> expected = {"inverse",       "offset",  "not available", "pattern",
                                             "not available", "staking", "draw",          "menu"};
  EXPECT_EQ(tools.calls, expected);

  // Holding the menu key opens the reduced screen; the click that ends the hold opens nothing.
  tools.calls.clear();
  bar.Button(CTopoToolbar3::kMenu).OnTapAndHold(CPoint(5, 5));
  Click(bar, CTopoToolbar3::kMenu);
  Click(bar, CTopoToolbar3::kMenu);
  EXPECT_EQ(tools.calls, (std::vector<std::string>{"reduced", "menu"}));
  // Escape on the bar: the reduced screen too.
  tools.calls.clear();
  Click(bar, CTopoToolbar3::kReducedScreen);
  EXPECT_EQ(tools.calls, std::vector<std::string>{"reduced"});

  // Six keys side by side in the first 400 pixels of a 480-pixel bar, the last one to the end.
  CRect client;
  bar.GetClientRect(&client);
  ASSERT_GT(client.Width(), 400);
  const int w = 400 / 6 - 1;
  const int ids[6] = {CTopoToolbar3::kMenu,    CTopoToolbar3::kSurvey, CTopoToolbar3::kStaking,
                      CTopoToolbar3::kInverse, CTopoToolbar3::kOffset, CTopoToolbar3::kPattern};
  for (int i = 0; i < 6; ++i) {
    const CRect rc = Placed(bar, bar.Button(ids[i]));
    EXPECT_EQ(rc.left, 1 + i * (w + 1)) << i;
    EXPECT_EQ(rc.top, 1);
    EXPECT_EQ(rc.Height(), client.Height() - 2);
    if (i < 5) EXPECT_EQ(rc.Width(), w) << i;
    else EXPECT_EQ(rc.right, 399);
  }
  Unhost(bar);
}

TEST_F(TopoToolbarsTest, TheReducedScreensChecksShowTheFramesChoices) {
  CTopoToolbar2 bar;
  Host(bar);
  tools.viewIn4 = 0, tools.instrumentIn4 = 1;
  bar.InitControls();
  EXPECT_EQ(bar.Button(CTopoToolbar2::kViewControl).GetCheck(), 0);
  EXPECT_EQ(bar.Button(CTopoToolbar2::kInstrumentBar).GetCheck(), 1);
  // A tap turns the frame's choice over, whatever the key's own check did meanwhile.
  bar.Button(CTopoToolbar2::kInstrumentBar).SetCheck(1);
  Click(bar, CTopoToolbar2::kInstrumentBar);
  bar.Button(CTopoToolbar2::kViewControl).SetCheck(0);
  Click(bar, CTopoToolbar2::kViewControl);
  Click(bar, CTopoToolbar2::kMenu);
  Click(bar, CTopoToolbar2::kBack);
  EXPECT_EQ(tools.calls, (std::vector<std::string>{"instrument 0", "view 1", "menu", "back"}));
  EXPECT_EQ(bar.Button(CTopoToolbar2::kViewControl).GetCheck(), 1);
  EXPECT_EQ(bar.Button(CTopoToolbar2::kInstrumentBar).GetCheck(), 0);
  // Coming back to the screen shows what the frame kept.
  tools.viewIn4 = 1, tools.instrumentIn4 = 0;
  bar.InitControls();
  EXPECT_EQ(bar.Button(CTopoToolbar2::kViewControl).GetCheck(), 1);
  EXPECT_EQ(bar.Button(CTopoToolbar2::kInstrumentBar).GetCheck(), 0);
  // Four columns in the first 400 pixels: back, menu, view, instrument.
  const int w = 400 / 4 - 1;
  const int order[4] = {CTopoToolbar2::kBack, CTopoToolbar2::kMenu, CTopoToolbar2::kViewControl,
                        CTopoToolbar2::kInstrumentBar};
  for (int i = 0; i < 4; ++i) {
    const CRect rc = Placed(bar, bar.Button(order[i]));
    EXPECT_EQ(rc.left, i * (w + 1)) << i;
    EXPECT_EQ(rc.Width(), w) << i;
  }
  Unhost(bar);
}

}  // namespace
