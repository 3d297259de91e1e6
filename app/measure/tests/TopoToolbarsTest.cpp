// The survey screen's and the reduced screen's bars: the survey entry on a job with and without
// points, the keys' commands on the program's main frame (a tool that is not there says so), the
// hold on the menu key, the two check keys' states and the layouts capped at 400 pixels.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "app/mapview/InverseToolbar.h"
#include "app/measure/TopoToolbars.h"
#include "app/measure/tests/MainFrameHarness.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/shell/CogoServices.h"
#include "app/shell/MenuApp.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/Prompt.h"
#include "testing/ScriptedDialog.h"

using namespace mt;

namespace {

// The COGO tools' drawing bar behind the real frame (no pattern bar: that tool is not there);
// it notes the start points the frame hands it.
struct DrawingCogo : CCogoServices {
  std::unique_ptr<CXGToolbar> MakeMapToolbar(int uiMode) override {
    return uiMode == 16 ? std::make_unique<CXGToolbar>() : nullptr;
  }
  void StartMapToolbar(int uiMode, CXGToolbar*, CgPoint* start, figure_rec*) override {
    if (uiMode == 16) drawStarts.push_back(start);
  }
  std::vector<CgPoint*> drawStarts;
};

std::vector<std::string>* g_notices = nullptr;

class TopoToolbarsTest : public MeasureTest {
 protected:
  void SetUp() override {
    MeasureTest::SetUp();
    g_notices = &log;
    ShellSetMessageHook([](const CString&, const CString& text) {
      g_notices->push_back(text == ShellText(19045) ? "not available" : "message");
    });
    auto cogo = std::make_unique<DrawingCogo>();
    this->cogo = cogo.get();
    TestApp().SetCogoServices(std::move(cogo));
    // The program's inverse tool is there; its offset tool is not.
    mainFrame.tools.makeBar = [](int row) -> std::unique_ptr<CXGToolbar> {
      if (row == tw::shell::kInverseRow) return std::make_unique<CXGToolbar>();
      return nullptr;
    };
    mainFrame.tools.inverse = &inverse;
    ASSERT_TRUE(mainFrame.Start());
    mainFrame->SetUIMode(3);
  }
  void TearDown() override {
    if (CMainFrame* f = mainFrame.operator->(); f && f->GetSafeHwnd()) f->KillTimer(kStepTimer);
    ScreenSteps<CMenu1Dlg>::steps = nullptr;
    TestApp().GetMenuApp().m_bReturnToMenu = 0;
    mainFrame.Stop();
    TestApp().SetCogoServices(std::make_unique<CCogoServices>());
    ShellSetMessageHook(nullptr);
    g_notices = nullptr;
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
  // A key tapped; what the main frame then shows is noted: its new UI mode, its reduced screen's
  // choices, the main menu it was asked for from its queue.
  void Click(CWnd& bar, int id) {
    bar.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    Noted();
  }
  void Noted() {
    const int mode = mainFrame->GetUIMode();
    if (mode != seenMode) log.push_back("mode " + std::to_string(mode));
    seenMode = mode;
    const int view = mainFrame->GetViewControlVisible(), instrument = mainFrame->GetInstrumentBarVisible();
    if (view != seenView) log.push_back("view " + std::to_string(view));
    if (instrument != seenInstrument) log.push_back("instrument " + std::to_string(instrument));
    seenView = view, seenInstrument = instrument;
    // The main menu: the menu's return flag is up and the frame's queue brings the menu (which
    // takes the flag down; with no job open it shows nothing).
    if (TestApp().GetMenuApp().m_bReturnToMenu) {
      const bool ran = tw::PumpUntil([](void*) { return TestApp().GetMenuApp().m_bReturnToMenu == 0; }, nullptr, 10000);
      log.push_back(ran ? "main menu" : "main menu not posted to the frame");
    }
  }
  void StartLog() {
    log.clear();
    seenMode = mainFrame->GetUIMode();
    seenView = mainFrame->GetViewControlVisible(), seenInstrument = mainFrame->GetInstrumentBarVisible();
  }
  static constexpr UINT_PTR kStepTimer = 0x7C21;
  MainFrameHarness mainFrame;
  DrawingCogo* cogo = nullptr;
  CInverseToolbar inverse;
  std::vector<std::string> log;
  int seenMode = 0, seenView = 0, seenInstrument = 0;
  Points& job = points;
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
    job.Clear();
    raw.lines.clear();
    cogo->drawStarts.clear();
    prompts.Clear();
    const long drawn = map.Drawn();
    mainFrame->SetUIMode(3);
    if (c.hasPoints) job.Add(L"100", 1000, 2000, 100);
    prompts.answers = {c.answer};
    job.dialogAnswer = c.dialog;
    job.dialogTyping = [](CDlgEditPnts& d) {  // the first point's name and coordinates
      d.SetDlgItemText(CDlgEditPnts::kName, L"1");
      d.SetDlgItemText(CDlgEditPnts::kFirst, L"1000");
      d.SetDlgItemText(CDlgEditPnts::kSecond, L"2000");
    };
    CTopoToolbar3::StartSurvey();
    EXPECT_EQ(prompts.Questions().size(), c.hasPoints ? 0u : 1u);
    // The frame's drawing tool is up exactly when it opened.
    EXPECT_EQ(cogo->drawStarts.size(), c.opens ? 1u : 0u) << c.hasPoints << c.answer << c.dialog;
    EXPECT_EQ(mainFrame->GetUIMode(), c.opens ? 16 : 3);
    if (!c.opens) continue;
    if (c.stores) {
      ASSERT_EQ(raw.lines.size(), 1u);
      EXPECT_EQ(raw.lines[0].rfind(L"SP ", 0), 0u);
      EXPECT_GE(map.Drawn() - drawn, 1) << "the map drawn again with the point";
      ASSERT_EQ(job.Stored().size(), 1u);
      EXPECT_EQ(cogo->drawStarts[0], job.Lookup(job.Stored()[0]));
      EXPECT_NE(cogo->drawStarts[0], nullptr);
      EXPECT_EQ(job.dialogFlags.back(), 4u);
    } else {
      EXPECT_TRUE(raw.lines.empty());
      EXPECT_EQ(cogo->drawStarts[0], nullptr);
    }
  }
}

TEST_F(TopoToolbarsTest, TheSurveyBarsKeysReachTheFramesTools) {
  CTopoToolbar3 bar;
  Host(bar);
  bar.InitControls();
  job.Add(L"1", 0, 0, 0);
  // The staking menu is answered as a person would: it is looked at and left.
  std::vector<CString> stakingItems;
  std::deque<std::function<void(CMenu1Dlg&)>> steps = {[&](CMenu1Dlg& menu) {
    log.push_back("staking menu");
    for (int i = 0; i < menu.GetItemCount(); ++i) stakingItems.push_back(menu.ItemText(i));
    menu.OnCancel();
  }};
  ScreenSteps<CMenu1Dlg>::steps = &steps;
  mainFrame->SetTimer(kStepTimer, 5, ScreenSteps<CMenu1Dlg>::Answer);
  StartLog();
  Click(bar, CTopoToolbar3::kInverse);  // there: no notice
  Click(bar, CTopoToolbar3::kOffset);   // not there
  Click(bar, CTopoToolbar3::kPattern);  // not there
  Click(bar, CTopoToolbar3::kStaking);
  Click(bar, CTopoToolbar3::kSurvey);
  Click(bar, CTopoToolbar3::kMenu);
  const std::vector<std::string> expected = {"mode 18",      "not available", "not available",
                                             "staking menu", "mode 16",       "main menu"};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(steps.empty());
  ASSERT_FALSE(stakingItems.empty());
  EXPECT_EQ(stakingItems[0], ShellText(19027));

  // Holding the menu key opens the reduced screen; the click that ends the hold opens nothing.
  mainFrame->SetUIMode(3);
  StartLog();
  bar.Button(CTopoToolbar3::kMenu).OnTapAndHold(CPoint(5, 5));
  Noted();
  Click(bar, CTopoToolbar3::kMenu);
  Click(bar, CTopoToolbar3::kMenu);
  EXPECT_EQ(log, (std::vector<std::string>{"mode 4", "main menu"}));
  // Escape on the bar: the reduced screen too.
  mainFrame->ShowTopoToolbar2(0);
  StartLog();
  Click(bar, CTopoToolbar3::kReducedScreen);
  EXPECT_EQ(log, std::vector<std::string>{"mode 4"});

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
  mainFrame->SetViewControlVisible(0);
  mainFrame->SetInstrumentBarVisible(1);
  mainFrame->ShowTopoToolbar2(1);
  bar.InitControls();
  EXPECT_EQ(bar.Button(CTopoToolbar2::kViewControl).GetCheck(), 0);
  EXPECT_EQ(bar.Button(CTopoToolbar2::kInstrumentBar).GetCheck(), 1);
  // A tap turns the frame's choice over, whatever the key's own check did meanwhile.
  StartLog();
  bar.Button(CTopoToolbar2::kInstrumentBar).SetCheck(1);
  Click(bar, CTopoToolbar2::kInstrumentBar);
  bar.Button(CTopoToolbar2::kViewControl).SetCheck(0);
  Click(bar, CTopoToolbar2::kViewControl);
  Click(bar, CTopoToolbar2::kMenu);
  Click(bar, CTopoToolbar2::kBack);
  EXPECT_EQ(log, (std::vector<std::string>{"instrument 0", "view 1", "main menu", "mode 3"}));
  EXPECT_EQ(bar.Button(CTopoToolbar2::kViewControl).GetCheck(), 1);
  EXPECT_EQ(bar.Button(CTopoToolbar2::kInstrumentBar).GetCheck(), 0);
  // Coming back to the screen shows what the frame kept.
  mainFrame->SetViewControlVisible(1);
  mainFrame->SetInstrumentBarVisible(0);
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
