// The coordinate grid over the points table, the point search and the coordinate database's
// button rules.

#include <string>
#include <vector>

#include "app/jobdata/CoordDatabaseDlg.h"
#include "app/jobdata/FindDlg.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/jobdata/tests/JobDataFixture.h"
#include "app/shell/SurveyUtility.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/LoadStr.h"
#include "tools/base/PntNames.h"
#include "tools/calc/CalcHooks.h"

namespace {

using jobdata_test::JobDataTest;

class GridHost : public CWnd {
 public:
  BOOL CreateTop() { return CreateEx(0, L"TwTest", L"grid", WS_POPUP, CRect(0, 0, 600, 400), nullptr, 0); }
};

class CoordinateGridTest : public JobDataTest {
 protected:
  void SetUp() override {
    JobDataTest::SetUp();
    ASSERT_TRUE(host.CreateTop());
    ASSERT_TRUE(grid.Create(CRect(0, 0, 600, 400), &host, 1150));
  }
  void TearDown() override {
    grid.DestroyWindow();
    host.DestroyWindow();
    JobDataTest::TearDown();
  }
  // The name in a grid row as the browse shows it.
  CString RowName(int row) {
    GV_ITEM item;
    item.row = row;
    item.col = 0;
    Collection().BrowseCell(item);
    return item.strText;
  }
  void SelectRows(std::initializer_list<int> rows) {
    for (int r : rows)
      for (int c = 1; c < grid.GetColumnCount(); ++c) grid.SetItemState(r, c, GVIS_SELECTED);
  }

  GridHost host;
  CGridCtrl grid;
};

CString Formatted(UINT id, const CString& arg) {
  CString s;
  s.Format(CLoadStr(id), arg.GetString());
  return s;
}

TEST_F(CoordinateGridTest, TheSummaryJoinsUsedNumbersIntoRangesAndListsTheFreeOnes) {
  struct Case {
    std::vector<const wchar_t*> names;
    int alpha;
    const wchar_t* used;
    const wchar_t* free;
  } cases[] = {
      {{L"1", L"2", L"3", L"7", L"9", L"10"}, 0, L"  1-3,\r\n  7,\r\n  9-10", L"  4-6,\r\n  8,\r\n  11-"},
      // 007 is not the number 7 written plainly.
      {{L"1", L"007"}, 0, L"  1", L"  2-"},
      {{L"4"}, 0, L"  4", L"  1-3,\r\n  5-"},
      // A run is closed even when a name that is not a number comes last in the index.
      {{L"1", L"2", L"3", L"A1"}, 1, L"  1-3", L"  4-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.used);
    tw::jobdata::SetAlphaNumericSetting(c.alpha);
    Open(std::wstring(L"\\Job\\S" + std::to_wstring(&c - cases) + L".dbf").c_str());
    double n = 100;
    for (const wchar_t* name : c.names) ASSERT_EQ(Store(name, n, n + 5, 10), 1) << name;
    CString text;
    Collection().SummaryText(text);
    CString count;
    count.Format(CLoadStr(27615), static_cast<int>(c.names.size()));
    EXPECT_EQ(text.Find(count), 0) << text.ToUtf8();
    EXPECT_GE(text.Find(Formatted(27618, c.used)), 0) << text.ToUtf8();
    EXPECT_GE(text.Find(Formatted(27621, c.free)), 0) << text.ToUtf8();
  }
}

TEST_F(CoordinateGridTest, AnEmptyJobSummaryIsTheNoPointsTextAlone) {
  CString text;
  Collection().SummaryText(text);
  EXPECT_EQ(text, CString(CLoadStr(27614)));
}

TEST_F(CoordinateGridTest, HeaderTapsSortByTheColumnAndTurnTheDirection) {
  // Eastings fall as the names rise.
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(Store(std::to_wstring(i).c_str(), i * 10.0, 100.0 - i), 1);
  Collection().SetupBrowseGrid(&grid, 0);
  ASSERT_EQ(grid.GetRowCount(), 6);
  ASSERT_EQ(grid.GetColumnCount(), CgPointsLQ::ShownColumnCount());
  struct Step {
    int row, column;
    int sortField;
    const wchar_t* firstRow;
  } steps[] = {
      {0, 0, -1, L"5"},  // name, descending
      {0, 0, 1, L"1"},   // and back
      {0, 2, 4, L"5"},   // easting (second coordinate column in north-east order), ascending
      {3, 1, 4, L"5"},   // a tap on a data row does not sort
      {0, 2, -4, L"1"},  // easting descending
      {0, 1, 3, L"1"},   // another column starts ascending
      {0, -1, 3, L"1"},  // outside the columns
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.row << "," << s.column);
    Collection().SortByColumn(&grid, s.row, s.column);
    EXPECT_EQ(Collection().BrowseSortField(), s.sortField);
    EXPECT_EQ(RowName(1), CString(s.firstRow));
  }
  // The header of the sort column shows its direction.
  GV_ITEM header;
  header.row = 0;
  header.col = 1;
  Collection().BrowseCell(header);
  EXPECT_EQ(header.nState & (GVIS_SORTASCENDING | GVIS_SORTDESCENDING), GVIS_SORTASCENDING);
  // A new set-up (the job opened again) starts in name order with nothing selected: the rows
  // of the earlier browse name other points now.
  SelectRows({2, 3});
  Collection().SetupBrowseGrid(&grid, 0);
  EXPECT_EQ(Collection().BrowseSortField(), 1);
  EXPECT_EQ(grid.GetSelectedCount(), 0);
  EXPECT_EQ(RowName(1), CString(L"1"));
}

TEST_F(CoordinateGridTest, TheCoordinateColumnsFollowTheCoordinateOrder) {
  struct Case {
    int order;
    int first, second;
  } cases[] = {{1, 3, 4}, {2, 4, 3}, {3, 4, 3}};
  for (const Case& c : cases) {
    CSurveyUtility units;
    units.m_nCoordinateOrder = c.order;
    EXPECT_EQ(CgPointsLQ::BrowseColumnField(1, units), c.first) << c.order;
    EXPECT_EQ(CgPointsLQ::BrowseColumnField(2, units), c.second) << c.order;
    EXPECT_EQ(CgPointsLQ::BrowseColumnField(3, units), 5) << c.order;
  }
}

TEST_F(CoordinateGridTest, NameCellsCarryTheRoleIconOrTheStationSetupIcon) {
  class Setup : public tw::jobdata::SurveySeam {
   public:
    int SetupRole(const CString& name) override { return name == L"1" ? 1 : name == L"2" ? 2 : 0; }
  } setup;
  tw::jobdata::SetSurveySeam(&setup);
  struct Case {
    const wchar_t* name;
    int role;
    int icon;
  } cases[] = {{L"1", 7, 10}, {L"2", 1, 11}, {L"3", 7, 36}, {L"4", 1, 39}, {L"5", 4, 38},
               {L"6", 6, 40}, {L"7", 2, 16}, {L"8", 3, 35}, {L"9", 0, -1}};
  for (const Case& c : cases) ASSERT_EQ(Store(c.name, 10, 10 + (&c - cases), 0, L"", 1, c.role), 1) << c.name;
  Collection().SetupBrowseGrid(&grid, 0);
  for (const Case& c : cases) {
    const int row = static_cast<int>(&c - cases) + 1;
    GV_ITEM item;
    item.row = row;
    item.col = 0;
    Collection().BrowseCell(item);
    EXPECT_EQ(item.strText, CString(c.name));
    EXPECT_EQ(item.iImage, c.icon) << c.name;
    EXPECT_TRUE(item.nState & GVIS_NAMECOLUMN);
    GV_ITEM data;
    data.row = row;
    data.col = 4;
    Collection().BrowseCell(data);
    EXPECT_EQ(data.crBkClr, row % 2 ? 0xF0F0F0u : 0xFFFFFFu);
    EXPECT_TRUE(data.nState & GVIS_READONLY);
  }
  tw::jobdata::SetSurveySeam(nullptr);
}

TEST_F(CoordinateGridTest, DeletingSelectedRowsDeletesThosePointsWhateverTheSortOrder) {
  class Raw : public tw::jobdata::RawFileSeam {
   public:
    void WriteDeletePoint(const PNT& p) override { deleted.push_back(CString(p.name)); }
    std::vector<CString> deleted;
  } raw;
  tw::jobdata::SetRawFileSeam(&raw);
  for (int i = 1; i <= 6; ++i) ASSERT_EQ(Store(std::to_wstring(i).c_str(), i * 10.0, 100.0 - i), 1);
  Collection().SetupBrowseGrid(&grid, 0);
  Collection().SortByColumn(&grid, 0, 2);  // easting ascending: rows are 6, 5, 4, 3, 2, 1
  SelectRows({2, 4, 5});                   // points 5, 3 and 2
  EXPECT_EQ(Collection().DeleteSelectedRows(&grid), 3);
  tw::jobdata::SetRawFileSeam(nullptr);
  EXPECT_EQ(raw.deleted.size(), 3u);
  for (const wchar_t* gone : {L"5", L"3", L"2"}) EXPECT_EQ(points->NameLookup(gone), nullptr) << gone;
  for (const wchar_t* kept : {L"1", L"4", L"6"}) EXPECT_NE(points->NameLookup(kept), nullptr) << kept;
  // The grid has one row per record left, still in easting order, nothing selected.
  EXPECT_EQ(grid.GetRowCount(), 4);
  EXPECT_EQ(grid.GetSelectedCount(), 0);
  const wchar_t* order[] = {L"6", L"4", L"1"};
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(RowName(r), CString(order[r - 1]));
  // The point of the first selected row.
  SelectRows({2});
  CgPointLQ* chosen = Collection().SelectedRowPoint(&grid);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->getName(), CString(L"4"));
}

class PointSearchTest : public CoordinateGridTest {
 protected:
  // Name ranges as the program tests them.
  struct NameRanges : CalcAppHooks {
    int NameIsInList(const wchar_t* name, const wchar_t* first, const wchar_t* last) override {
      CPntNames names;
      return names.IsInList(name, first, last);
    }
  } ranges;
  void SetUp() override {
    CoordinateGridTest::SetUp();
    tw::jobdata::SetAlphaNumericSetting(1);
    calc_setAppHooks(&ranges);
  }
  void TearDown() override {
    calc_setAppHooks(nullptr);
    CoordinateGridTest::TearDown();
  }
  CFindDlg find{CFindDlg::kTemplateTall};
};

TEST_F(PointSearchTest, TheCodeCriterionFollowsTheCaseAndWholeCodeBoxes) {
  struct Case {
    int matchCase, wholeCode;
    bool tree, lowerTree, oakTree;
  } cases[] = {
      {0, 0, true, true, true}, {1, 0, false, true, true}, {1, 1, false, true, false}, {0, 1, true, true, false}};
  CgPoint tree, lower, oak;
  tree.setCode(L"TREE");
  lower.setCode(L"tree");
  oak.setCode(L"oaktree2");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.matchCase << c.wholeCode);
    find.m_strCode = L"tree";
    find.m_bMatchCase = c.matchCase;
    find.m_bWholeCode = c.wholeCode;
    find.Search(nullptr);
    EXPECT_EQ(find.Matches(&tree) == 1, c.tree);
    EXPECT_EQ(find.Matches(&lower) == 1, c.lowerTree);
    EXPECT_EQ(find.Matches(&oak) == 1, c.oakTree);
  }
}

TEST_F(PointSearchTest, NamesAndCoordinateBoundsSelectTheMatchingGridRows) {
  for (int i = 1; i <= 12; ++i) ASSERT_EQ(Store(std::to_wstring(i).c_str(), i * 10.0, 500.0 + i, i), 1);
  Collection().SetupBrowseGrid(&grid, 0);
  struct Case {
    const wchar_t* names;
    const wchar_t* northMin;
    const wchar_t* northMax;
    const wchar_t* elevMin;
    const wchar_t* elevMax;
    std::vector<int> rows;
  } cases[] = {
      // A comma reads as a blank.
      {L"1, 5-9", L"", L"", L"", L"", {1, 5, 6, 7, 8, 9}},
      // Only a minimum: the axis is not tested.
      {L"", L"55", L"", L"", L"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {L"", L"55", L"90", L"", L"", {6, 7, 8, 9}},
      {L"5-12", L"", L"", L"7", L"8", {7, 8}},
      // A minimum above its maximum matches nothing.
      {L"", L"90", L"55", L"", L"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.names << " " << c.northMin);
    find.m_strNames = c.names;
    find.m_strFirstMin = c.northMin;
    find.m_strFirstMax = c.northMax;
    find.m_strElevMin = c.elevMin;
    find.m_strElevMax = c.elevMax;
    find.m_strCode.Empty();
    find.SetTarget(CFindDlg::kTargetGrid, &grid, 0);
    EXPECT_EQ(find.Search(&Collection()), static_cast<int>(c.rows.size()));
    std::vector<int> selected;
    for (int r = 1; r < grid.GetRowCount(); ++r)
      if (grid.GetItemState(r, 1) & GVIS_SELECTED) selected.push_back(r);
    EXPECT_EQ(selected, c.rows);
  }
}

// Names alone are found through the name tag; what that selects is what a walk over every row
// selects (the same list with a coordinate bound that every point meets), in name order and
// sorted by other columns, for single names, ranges either way round, lists that name a point
// twice, names the job does not have, and an end that is not plain ASCII; a row selected
// before and not matching now loses its selection.
TEST_F(PointSearchTest, NamesFoundThroughTheNameTagSelectWhatAWalkOverTheRowsSelects) {
  const wchar_t* names[] = {L"1",  L"2",   L"5", L"9", L"10",      L"12", L"100", L"A1",
                            L"A2", L"A10", L"B", L"b", L"\u00C91", L"Z9", L"-3"};
  double e = 50;
  for (const wchar_t* n : names) ASSERT_EQ(Store(n, 1000 + e, e -= 3, 1), 1);
  Collection().SetupBrowseGrid(&grid, 0);
  auto selected = [&] {
    std::vector<int> rows;
    for (int r = 1; r < grid.GetRowCount(); ++r) {
      const bool on = (grid.GetItemState(r, 1) & GVIS_SELECTED) != 0;
      for (int c = 2; c < grid.GetColumnCount(); ++c)
        EXPECT_EQ((grid.GetItemState(r, c) & GVIS_SELECTED) != 0, on) << r << "," << c;
      if (on) rows.push_back(r);
    }
    return rows;
  };
  const wchar_t* lists[] = {L"5", L"1, 5-9", L"9-5",  L"10-2", L"A1-A10", L"A10-A1",  L"2 2 1-5",   L"B",
                            L"b", L"Q",      L"1-Z9", L"Z9",   L"-3",     L"\u00C91", L"A1-\u00C91"};
  find.SetTarget(CFindDlg::kTargetGrid, &grid, 0);
  for (int sort : {0, 2, -2}) {
    if (sort != 0) Collection().SortByColumn(&grid, 0, std::abs(sort));
    if (sort < 0) Collection().SortByColumn(&grid, 0, std::abs(sort));  // descending
    for (const wchar_t* list : lists) {
      SCOPED_TRACE(testing::Message() << sort << " " << CString(list).ToUtf8());
      find.m_strNames = list;
      find.m_strFirstMin = find.m_strFirstMax = L"";
      SelectRows({1, grid.GetRowCount() - 1});  // rows selected before
      const int byTag = find.Search(&Collection());
      const std::vector<int> tagRows = selected();
      find.m_strFirstMin = L"-1000000";
      find.m_strFirstMax = L"1000000";
      SelectRows({1, grid.GetRowCount() - 1});
      const int byWalk = find.Search(&Collection());
      EXPECT_EQ(byTag, byWalk);
      EXPECT_EQ(tagRows, selected());
    }
  }
  find.m_strFirstMin = find.m_strFirstMax = L"";
}

// The dialog in a window: the criteria come from its fields, the search selects the rows and
// the surveyor is told how many matched; the second opening offers to clear the criteria.
TEST_F(PointSearchTest, TheDialogSearchesWithItsFieldsAndTellsTheCount) {
  for (int i = 1; i <= 6; ++i) ASSERT_EQ(Store(std::to_wstring(i).c_str(), i, i, 0, i % 2 ? L"TREE" : L"WALL"), 1);
  Collection().SetupBrowseGrid(&grid, 0);
  struct Case {
    const wchar_t* code;
    int found;
  } cases[] = {{L"", 6}, {L"tree", 3}};
  for (const Case& c : cases) {
    prompts.Clear();
    find.SetTarget(CFindDlg::kTargetGrid, &grid, 0);
    find.ShowModeless(1);
    find.SetDlgItemText(2811, c.code);
    find.OnOK();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    CString expected;
    expected.Format(CLoadStr(28986), c.found);
    EXPECT_EQ(prompts.Messages()[0], expected);
    EXPECT_EQ(grid.GetSelectedRowCount(), c.found);
  }
  find.DestroyWindow();
}

// Each opening is a modal run of the one dialog: the second asks whether to clear the
// criteria, and no keeps them in the fields.
CFindDlg* g_running = nullptr;
void CancelRun(HWND, UINT, UINT_PTR, DWORD) {
  if (g_running && g_running->GetSafeHwnd() && g_running->IsWindowVisible())
    g_running->SendMessage(WM_COMMAND, IDCANCEL, 0);
}

TEST_F(PointSearchTest, OpenedAgainItOffersToClearTheCriteria) {
  find.m_strCode = L"tree";
  host.SetTimer(0x51, 20, CancelRun);
  g_running = &find;
  prompts.otherwise = 0;
  EXPECT_EQ(find.DoModal(), IDCANCEL);
  EXPECT_TRUE(prompts.Questions().empty());
  EXPECT_EQ(find.DoModal(), IDCANCEL);
  ASSERT_EQ(prompts.Questions().size(), 1u);
  EXPECT_EQ(prompts.Questions()[0], CString(CLoadStr(28985)));
  EXPECT_EQ(find.m_strCode, CString(L"tree"));
  prompts.otherwise = 1;
  EXPECT_EQ(find.DoModal(), IDCANCEL);
  EXPECT_TRUE(find.m_strCode.IsEmpty());
  host.KillTimer(0x51);
  g_running = nullptr;
}

TEST_F(PointSearchTest, TheStakeListSearchAppendsOnlyPointsNotYetOnTheList) {
  ASSERT_EQ(Store(L"T1", 1, 1, 0, L"TREE", 1, 7), 1);
  ASSERT_EQ(Store(L"T2", 2, 2, 0, L"TREE", 1, 1), 1);
  ASSERT_EQ(Store(L"T3", 3, 3, 0, L"TREE", 1, 1), 1);
  ASSERT_EQ(Store(L"W1", 4, 4, 0, L"WALL", 1, 1), 1);
  points->NameLookup(L"T3")->SetStakeOrder(3);
  ASSERT_EQ(Collection().UpdatePoint(points->NameLookup(L"T3")), 1);
  find.m_strCode = L"tree";
  find.SetTarget(CFindDlg::kTargetStakeList, nullptr, 7);
  EXPECT_EQ(find.Search(&Collection()), 2);
  EXPECT_EQ(find.NextStakeOrder(), 9);
  struct Case {
    const wchar_t* name;
    long order;
    int role, kept;
  } cases[] = {{L"T1", 7, 2, 7}, {L"T2", 8, 2, 1}, {L"T3", 3, 1, 0}, {L"W1", 0, 1, 0}};
  // As the table holds them.
  Open();
  for (const Case& c : cases) {
    CgPointLQ* p = points->NameLookup(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->GetStakeOrder(), c.order) << c.name;
    EXPECT_EQ(static_cast<int>(p->getRole()), c.role) << c.name;
    EXPECT_EQ(p->getKeptRole(), c.kept) << c.name;
  }
  // With no next order nothing is appended.
  find.SetTarget(CFindDlg::kTargetStakeList, nullptr, 0);
  EXPECT_EQ(find.Search(&Collection()), 0);
}

// The stake list's search key runs the program's one search dialog in its stake-list mode and
// shows the list again with what it appended; column 2 shows whether a point is staked.
void OkRun(HWND, UINT, UINT_PTR, DWORD) {
  if (g_running && g_running->GetSafeHwnd() && g_running->IsWindowVisible())
    g_running->SendMessage(WM_COMMAND, IDOK, 0);
}

TEST_F(PointSearchTest, TheStakeListAddsByFindAndShowsWhatIsStaked) {
  ASSERT_EQ(Store(L"T1", 1, 1, 0, L"TREE", 1, 1), 1);
  ASSERT_EQ(Store(L"T2", 2, 2, 0, L"TREE", 1, 1), 1);
  ASSERT_EQ(Store(L"W1", 4, 4, 0, L"WALL", 1, 1), 1);
  StakingListLQ list;
  PNT first = Pnt(L"W1", 0, 0);
  ASSERT_EQ(list.AddPoint(&first, nullptr), 1);
  list.MarkStaked(&first);
  CGridCtrl grid;
  grid.SetColumnCount(4);
  grid.SetRowCount(1);
  CFindDlg* global = tw::jobdata::GetFindDlg();
  global->m_strCode = L"tree";
  g_running = global;
  host.SetTimer(0x52, 20, OkRun);
  list.AddByFind(&grid);
  host.KillTimer(0x52);
  g_running = nullptr;
  ASSERT_EQ(grid.GetRowCount(), 4);
  EXPECT_EQ(grid.GetItemText(1, 0), L"W1");
  EXPECT_EQ(grid.GetItemImage(1, 2), StakingListLQ::kStakedImage);
  EXPECT_EQ(grid.GetItemText(2, 0), L"T1");
  EXPECT_EQ(grid.GetItemText(2, 3), L"2");
  EXPECT_EQ(grid.GetItemImage(2, 2), StakingListLQ::kToStakeImage);
  EXPECT_EQ(grid.GetItemText(3, 3), L"3");
  global->DestroyWindow();
}

// The screen itself in a window: the job's rows, the button states after taps, a header tap,
// the deletion after its question, the layout of the button row, and Escape to leave.
TEST_F(CoordinateGridTest, TheScreenFollowsTapsDeletesAfterAskingAndLeavesByKey) {
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(Store(std::to_wstring(i).c_str(), i * 10.0, 100.0 - i), 1);
  CCgPointDBFDlg dlg(&host);
  dlg.ShowModeless(1);
  ASSERT_NE(dlg.GetSafeHwnd(), nullptr);
  dlg.SetMode(0);
  CGridCtrl& g = dlg.Grid();
  ASSERT_EQ(g.GetRowCount(), 6);
  auto tap = [&](int row, int col) {
    NM_GRIDVIEW nm;
    nm.hdr.hwndFrom = g.GetSafeHwnd();
    nm.hdr.idFrom = CCgPointDBFDlg::kGridId;
    nm.hdr.code = static_cast<UINT>(NM_CLICK);
    nm.iRow = row;
    nm.iColumn = col;
    dlg.SendMessage(WM_NOTIFY, CCgPointDBFDlg::kGridId, reinterpret_cast<LPARAM>(&nm));
  };
  auto enabled = [&](UINT id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; };
  EXPECT_FALSE(enabled(1184));
  EXPECT_FALSE(enabled(1188));
  g.SelectRows(CCellID(2, 1));
  tap(2, 1);
  EXPECT_TRUE(enabled(1184));
  EXPECT_TRUE(enabled(1188));
  g.SetSelectedRange(2, 0, 3, g.GetColumnCount() - 1);
  tap(3, 1);
  EXPECT_FALSE(enabled(1184));
  EXPECT_TRUE(enabled(1188));
  // A header tap sorts by name descending: rows 2 and 3 are now points 4 and 3.
  tap(0, 0);
  EXPECT_EQ(Collection().BrowseSortField(), -1);
  EXPECT_EQ(g.GetSelectedCount(), 0);
  g.SetSelectedRange(2, 0, 3, g.GetColumnCount() - 1);
  prompts.otherwise = 0;
  dlg.SendMessage(WM_COMMAND, 1188, 0);
  EXPECT_EQ(Collection().getCount(), 5);
  prompts.otherwise = 1;
  dlg.SendMessage(WM_COMMAND, 1188, 0);
  ASSERT_EQ(prompts.Questions().size(), 2u);
  EXPECT_EQ(prompts.Questions()[1], CString(CLoadStr(20728)));
  EXPECT_EQ(points->NameLookup(L"4"), nullptr);
  EXPECT_EQ(points->NameLookup(L"3"), nullptr);
  EXPECT_EQ(g.GetRowCount(), 4);
  // The five places share the client width; the page buttons share the first place.
  dlg.Invalidate();
  dlg.UpdateWindow();
  tw::PumpMessages();
  CRect client, edit, next, prev;
  dlg.GetClientRect(&client);
  dlg.GetDlgItem(1184)->GetWindowRect(&edit);
  dlg.GetDlgItem(1739)->GetWindowRect(&next);
  dlg.GetDlgItem(1727)->GetWindowRect(&prev);
  EXPECT_EQ(edit.Width(), CCgPointDBFDlg::PlaceWidth(client.Width()));
  EXPECT_EQ(next, prev);
  EXPECT_TRUE(dlg.GetDlgItem(1184)->IsWindowVisible());
  EXPECT_FALSE(dlg.GetDlgItem(1995)->IsWindowVisible());
  EXPECT_FALSE(dlg.GetDlgItem(2800)->IsWindowVisible());
  dlg.SendMessage(WM_COMMAND, 1739, 0);
  EXPECT_FALSE(dlg.GetDlgItem(1184)->IsWindowVisible());
  EXPECT_TRUE(dlg.GetDlgItem(1995)->IsWindowVisible());
  // Escape leaves the screen as the close key does.
  MSG msg{};
  msg.hwnd = g.GetSafeHwnd();
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_ESCAPE;
  EXPECT_TRUE(dlg.PreTranslateMessage(&msg));
  EXPECT_FALSE(dlg.IsWindowVisible());
  dlg.DestroyWindow();
}

TEST_F(CoordinateGridTest, TheScreenTakesTheActivationBackAfterAQuestion) {
  // A question's window that closes may leave no window active (with no window manager to hand
  // the activation on): the screen takes it back, so its keys keep working.
  for (int i = 1; i <= 2; ++i) ASSERT_EQ(Store(std::to_wstring(i).c_str(), i * 10.0, 100.0 - i), 1);
  CCgPointDBFDlg dlg(&host);
  dlg.ShowModeless(1);
  dlg.SetMode(0);
  tw::PumpMessages();
  CGridCtrl& g = dlg.Grid();
  // The question's own window takes the activation while it is up.
  prompts.onQuestion = [&](const CString&) { EXPECT_NE(CWnd::GetActiveWindow(), &dlg); };
  for (int yes : {0, 1}) {
    SCOPED_TRACE(yes);
    g.SetSelectedRange(1, 0, 1, g.GetColumnCount() - 1);
    prompts.otherwise = yes;
    dlg.SendMessage(WM_COMMAND, 1188, 0);  // Delete
    tw::PumpMessages();
    EXPECT_EQ(CWnd::GetActiveWindow(), &dlg);
  }
  EXPECT_EQ(Collection().getCount(), 1);
  prompts.onQuestion = nullptr;
  dlg.DestroyWindow();
}

TEST(CoordinateDatabase, ButtonStatesFollowTheNumberOfSelectedRows) {
  struct Case {
    int rows;
    bool edit, remove, stake, okKey;
  } cases[] = {{0, false, false, false, false}, {1, true, true, true, true}, {2, false, true, false, false}};
  for (const Case& c : cases) {
    const auto s = CCgPointDBFDlg::StatesFor(c.rows);
    EXPECT_EQ(s.edit, c.edit) << c.rows;
    EXPECT_EQ(s.remove, c.remove) << c.rows;
    EXPECT_EQ(s.transform, c.remove) << c.rows;
    EXPECT_EQ(s.stake, c.stake) << c.rows;
    EXPECT_EQ(s.offset, c.stake) << c.rows;
    EXPECT_EQ(s.okKey, c.okKey) << c.rows;
  }
}

TEST(CoordinateDatabase, ButtonPlacesShareTheWidthUpToAHundredPixels) {
  struct Case {
    int client, place;
  } cases[] = {{480, 79}, {600, 99}, {606, 100}, {1024, 100}, {240, 39}};
  for (const Case& c : cases) EXPECT_EQ(CCgPointDBFDlg::PlaceWidth(c.client), c.place) << c.client;
}

}  // namespace
