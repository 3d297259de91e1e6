// The stake list screen over the job's points table: which buttons a selection allows, adding
// by a map pick (and its refusal), removing non-adjacent rows, renumbering, nearest-neighbour
// order, staking from the list in list order, and closing back to the caller or the menu.

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/stakeout/StakeListDlg.h"
#include "app/measure/tests/MainFrameHarness.h"
#include "app/stakeout/tests/StakeTestSupport.h"

using namespace stakeout_test;

namespace {

class StakeListDlgTest : public StakeTest {
 protected:
  void SetUp() override {
    StakeTest::SetUp();
    TestApp().GetSurveyUtility().m_nLengthUnit = 1;
  }
  CgPointLQ* Point(const wchar_t* name) { return points->NameLookup(name); }
  void List(std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* n : names) {
      PNT p = Pnt(n, 0, 0);
      ASSERT_EQ(doc().stakingList().AddPoint(&p, nullptr), 1);
    }
  }
  // The rows' names top down.
  static std::vector<CString> Rows(CStakeListDlg& dlg) {
    std::vector<CString> out;
    for (int r = 1; r < dlg.Grid().GetRowCount(); ++r) out.push_back(dlg.Grid().GetItemText(r, 0));
    return out;
  }
  static void SelectRows(CStakeListDlg& dlg, std::initializer_list<int> rows) {
    dlg.Grid().ResetSelectedRange();
    for (int r : rows)
      for (int c = 0; c < 4; ++c) dlg.Grid().SetItemState(r, c, GVIS_SELECTED);
    dlg.UpdateButtons();
  }
  static bool Enabled(CStakeListDlg& dlg, UINT id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
};

}  // namespace

TEST_F(StakeListDlgTest, ButtonsFollowTheSelection) {
  ASSERT_EQ(Store(L"1", 0, 0), 1);
  ASSERT_EQ(Store(L"2", 0, 10), 1);
  ASSERT_EQ(Store(L"3", 0, 20), 1);
  ASSERT_EQ(mgr->ShowStakeList(nullptr), 1);
  CStakeListDlg& dlg = *mgr->StakeList();
  using D = CStakeListDlg;
  // An empty list: only the add buttons (and the close key) are usable.
  for (UINT id : {D::kClear, D::kRemove, D::kMoveUp, D::kMoveDown, D::kStake}) EXPECT_FALSE(Enabled(dlg, id)) << id;
  for (UINT id : {D::kAddByFind, D::kAddFromMap}) EXPECT_TRUE(Enabled(dlg, id)) << id;
  List({L"1", L"2", L"3"});
  dlg.Fill();
  EXPECT_EQ(Rows(dlg), (std::vector<CString>{L"1", L"2", L"3"}));
  EXPECT_EQ(dlg.Grid().GetColumnWidth(3), 0);
  struct Case {
    std::initializer_list<int> rows;
    bool remove, up, down, stake;
  };
  const Case cases[] = {
      {{1}, true, false, true, true},
      {{2}, true, true, true, true},
      {{3}, true, true, false, true},
      {{1, 2}, true, false, false, false},
  };
  for (const Case& c : cases) {
    SelectRows(dlg, c.rows);
    EXPECT_TRUE(Enabled(dlg, D::kClear));
    EXPECT_EQ(Enabled(dlg, D::kRemove), c.remove);
    EXPECT_EQ(Enabled(dlg, D::kMoveUp), c.up);
    EXPECT_EQ(Enabled(dlg, D::kMoveDown), c.down);
    EXPECT_EQ(Enabled(dlg, D::kStake), c.stake);
  }
  // Moving down keeps the moved row selected.
  SelectRows(dlg, {1});
  dlg.OnMoveDown();
  EXPECT_EQ(Rows(dlg), (std::vector<CString>{L"2", L"1", L"3"}));
  EXPECT_TRUE(dlg.Grid().IsCellSelected(2, 0));
}

TEST_F(StakeListDlgTest, AMapPickAddsWithTheNextOrderOrIsRefused) {
  ASSERT_EQ(Store(L"7", 0, 0), 1);
  mgr->ShowStakeList(nullptr);
  CStakeListDlg& dlg = *mgr->StakeList();
  // Without a main frame there is no pick: the screen stays.
  dlg.OnAddFromMap();
  EXPECT_TRUE(dlg.IsWindowVisible());
  // The pick goes to the main frame's select-point tool, its prompt over the map.
  MainFrameHarness frame;
  frame.tools.makeBar = &MapHarness::MakeSelectPointBar;
  ASSERT_TRUE(frame.Start());
  RealMap map;
  CMainFrame* f = frame.operator->();
  dlg.OnAddFromMap();
  ASSERT_TRUE(MapHarness::PickRequested(f));
  EXPECT_EQ(map.Message(), Caption(24767));
  EXPECT_FALSE(dlg.IsWindowVisible());
  // Added to an empty list: order 1, role "to stake out".
  MapHarness::Pick(f, Point(L"7"));
  EXPECT_TRUE(MapHarness::NoPickRequest(f));
  EXPECT_EQ(Point(L"7")->GetStakeOrder(), 1);
  EXPECT_EQ(Point(L"7")->getRole(), 2);
  EXPECT_TRUE(dlg.IsWindowVisible());
  EXPECT_EQ(Rows(dlg), std::vector<CString>{L"7"});
  EXPECT_TRUE(Messages().empty());
  // The same point again is refused with a message; a cancelled pick says nothing. The
  // screen comes back every time and the pick tool is ended first.
  dlg.OnAddFromMap();
  ASSERT_TRUE(MapHarness::PickRequested(f));
  MapHarness::Pick(f, Point(L"7"));
  EXPECT_TRUE(MapHarness::NoPickRequest(f));
  EXPECT_EQ(Messages(), std::vector<CString>{Caption(24758) + L"|" + Caption(24775)});
  dlg.OnAddFromMap();
  ASSERT_TRUE(MapHarness::PickRequested(f));
  MapHarness::CancelPick();
  EXPECT_TRUE(MapHarness::NoPickRequest(f));
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(dlg.IsWindowVisible());
  EXPECT_EQ(Rows(dlg), std::vector<CString>{L"7"});
  frame.Stop();
}

TEST_F(StakeListDlgTest, RemoveRenumberAndNearestOrder) {
  ASSERT_EQ(Store(L"10", 0, 0), 1);
  ASSERT_EQ(Store(L"9", 0, 30, kNullValue, L"", 1, 6), 1);  // entered
  ASSERT_EQ(Store(L"100", 0, 10), 1);
  ASSERT_EQ(Store(L"5", 0, 20), 1);
  List({L"10", L"9", L"100"});
  mgr->ShowStakeList(nullptr);
  CStakeListDlg& dlg = *mgr->StakeList();
  // Renumbered by name as numbers: 9, 10, 100.
  dlg.OnRenumber();
  EXPECT_EQ(Point(L"9")->GetStakeOrder(), 1);
  EXPECT_EQ(Point(L"10")->GetStakeOrder(), 2);
  EXPECT_EQ(Point(L"100")->GetStakeOrder(), 3);
  // Nearest order from the third row (100 at 10): 100, then 10 (at 0) before 9 (at 30).
  // Without one selected row it asks for one.
  List({L"5"});
  dlg.Fill();
  dlg.Grid().ResetSelectedRange();
  dlg.OnOrderByNearest();
  EXPECT_EQ(Messages(), std::vector<CString>{Caption(24758) + L"|" + Caption(24778)});
  Point(L"10")->setRole(3);  // a staked point is ordered too
  SelectRows(dlg, {3});
  dlg.OnOrderByNearest();
  EXPECT_EQ(Rows(dlg), (std::vector<CString>{L"100", L"10", L"5", L"9"}));
  // Removing rows 1 and 3 (not adjacent) asks first; "no" changes nothing.
  SelectRows(dlg, {1, 3});
  prompts.otherwise = 0;
  dlg.OnRemove();
  EXPECT_EQ(Rows(dlg).size(), 4u);
  prompts.otherwise = 1;
  dlg.OnRemove();
  EXPECT_EQ(Rows(dlg), (std::vector<CString>{L"10", L"9"}));
  EXPECT_EQ(Point(L"100")->GetStakeOrder(), 0);
  EXPECT_EQ(Point(L"100")->getRole(), 0);
  EXPECT_EQ(Point(L"5")->getRole(), 0);
  // Clearing: the staked point stays staked, the entered one gets its role back.
  dlg.OnClear();
  EXPECT_TRUE(Rows(dlg).empty());
  EXPECT_EQ(Point(L"10")->getRole(), 3);
  EXPECT_EQ(Point(L"9")->getRole(), 6);
  EXPECT_EQ(prompts.Questions(), (std::vector<CString>{Caption(24769), Caption(24769), Caption(24771)}));
}

TEST_F(StakeListDlgTest, StakingFromTheListAndClosing) {
  MainFrameHarness frame;  // the stake-out mode and the return to the menus are the main frame's
  ASSERT_TRUE(frame.Start());
  ArmMenuReturn();
  TestApp().SetInstType(4);
  ASSERT_TRUE(inst.ConnectReceiver());
  ASSERT_EQ(Store(L"1", 100, 200, 5.0), 1);
  ASSERT_EQ(Store(L"2", 110, 200, 6.0), 1);
  List({L"1", L"2"});
  mgr->ShowStakeList(nullptr);
  CStakeListDlg& dlg = *mgr->StakeList();
  SelectRows(dlg, {2});
  dlg.OnStake();
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_EQ(mgr->ListOrder(), 1);
  EXPECT_EQ(doc().stakingList().m_currentStakeOrder, 2);
  EXPECT_EQ(frame->GetUIMode(), 7);
  EXPECT_TRUE(Bar().IsWindowVisible());
  EXPECT_TRUE(Bar().IsActive());

  // Closing without a caller returns to the menu; with a caller shows the caller again.
  mgr->ShowStakeList(nullptr);
  dlg.OnClose();
  EXPECT_TRUE(MenuReturned());
  CXGDialog caller(CStakeListDlg::kTemplate);
  mgr->ShowStakeList(&caller);
  EXPECT_EQ(dlg.Caller(), &caller);
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_TRUE(caller.IsWindowVisible());
  EXPECT_FALSE(MenuReturned());
  caller.CloseModeless();
  Bar().EndNavigation();
  frame.Stop();
}
