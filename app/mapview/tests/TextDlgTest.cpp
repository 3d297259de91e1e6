// The pop-up list's button layout and the report viewer's keys and caret.

#include <gtest/gtest.h>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/mapview/JobNeighbours.h"
#include "app/mapview/TextDlg.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/grid/GridCtrl.h"
#include "testing/ScriptedDialog.h"
#include "tools/base/LoadStr.h"

// Checks the pop-up list's button geometry as plain arithmetic, then drives the report viewer and
// the pop-up as live modal dialogs. Each dialog test gives a Scripted dialog a lambda that
// inspects the open window and ends the modal loop through one of its keys; the code returned is
// checked afterwards. The last test starts a level higher, at CgPointsLQ::PickPoint, which reaches
// the menu through an installed seam whose makeMenu factory supplies the scripted menu.
TEST(SmartMenuLayout, SevenSixAndFiveItems) {
  const CRect client(0, 0, 240, 300);
  // The rows are those the block is centred on, not those filled: in one column five items count
  // as six rows and one item as two.
  const struct { int items, columns, rows; } cases[] = {{7, 2, 4}, {6, 1, 6}, {5, 1, 6}, {1, 1, 2}, {21, 2, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    const auto r = CSmartMenu::LayoutButtons(c.items, client);
    ASSERT_EQ(static_cast<int>(r.size()), c.items);
    const int width = c.columns == 2 ? std::min((240 - 2) / 2 - 2, 200) : 200;
    int height = 32;
    // Only 21 items get here: 11 rows of 32 need 352 pixels and 298 are there, so each button is
    // 298 / 11 - 2 = 25 high.
    if (c.rows * 32 > 300 - 2) height = (300 - 2) / c.rows - 2;
    for (const CRect& b : r) {
      EXPECT_EQ(b.Width(), width);
      EXPECT_EQ(b.Height(), height);
    }
    // Centred as a block of rows x columns, 1 pixel apart, filled column by column.
    const int blockH = c.rows * (height + 1) - 1, blockW = c.columns * (width + 1) - 1;
    // A single item shows the rounding to two rows: the block is 2 * 33 - 1 = 65 high, so the
    // button starts at 117, above the true middle.
    EXPECT_EQ(r[0].top, (300 - blockH) / 2);
    EXPECT_EQ(r[0].left, (240 - blockW) / 2);
    if (c.items > 1) EXPECT_EQ(r[1].top, r[0].bottom + 1);
    if (c.columns == 2) {
      // The index c.rows is the first button of the second column; with seven items that is r[4].
      EXPECT_EQ(r[c.rows].top, r[0].top);
      EXPECT_EQ(r[c.rows].left, r[0].right + 1);
    }
  }
  // Rows that do not fit shrink evenly and keep their 1-pixel gaps.
  const auto small = CSmartMenu::LayoutButtons(6, CRect(0, 0, 240, 120));
  // Six rows of 32 need 192 pixels and only 118 are usable, so each button is 19 - 2 = 17 high.
  EXPECT_EQ(small[0].Height(), 118 / 6 - 2);
  for (std::size_t i = 1; i < small.size(); ++i) EXPECT_EQ(small[i].top, small[i - 1].bottom + 1);
  EXPECT_TRUE(CSmartMenu::LayoutButtons(0, CRect(0, 0, 240, 120)).empty());
}

namespace {

class TopWnd : public CWnd {
 public:
  BOOL CreateTop() { return CreateEx(0, L"TwTest", L"host", WS_POPUP, CRect(0, 0, 240, 320), nullptr, 0); }
};

class ReportDialogs : public ShellTest {};

TEST_F(ReportDialogs, TheReportShowsOneKeyAndNeverACaret) {
  Scripted<CTextDlg> dlg;
  dlg.script = [](Scripted<CTextDlg>& d) {
    EXPECT_FALSE(d.m_pKeys[0] && d.m_pKeys[0]->IsWindowVisible());
    ASSERT_TRUE(d.m_pKeys[1] && d.m_pKeys[1]->IsWindowVisible());
    auto* edit = static_cast<CEdit*>(d.GetDlgItem(CTextDlg::kEdit));
    ASSERT_TRUE(edit);
    CString text;
    edit->GetWindowText(text);
    // The text went in with a bare line feed; the edit control needs a carriage return before it
    // to break the line.
    EXPECT_EQ(text, CString(L"Line 1\r\nLine 2"));
    // A tap into the text: the focus goes straight back to the key, nothing selected.
    edit->SetFocus();
    // A real selection is made first, so that the equal ends read back below prove it was cleared.
    edit->SetSel(2, 5);
    d.OnCommand(MAKEWPARAM(CTextDlg::kEdit, EN_SETFOCUS), 0);
    int a = -1, b = -1;
    edit->GetSel(a, b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(CWnd::GetFocus(), d.m_pKeys[1]);
    d.m_pKeys[1]->SendMessage(BM_CLICK);
  };
  EXPECT_EQ(dlg.ShowText(L"Report", L"Line 1\nLine 2", 0), 2);

  Scripted<CTextDlg> two;
  two.script = [](Scripted<CTextDlg>& d) {
    EXPECT_TRUE(d.m_pKeys[0] && d.m_pKeys[0]->IsWindowVisible());
    // The third argument of 1 brings up the key at index 0 as well; the middle key's command has
    // its own answer, 2624, distinct from the 2 above.
    d.OnCommand(MAKEWPARAM(CXGDialog::kMiddleKey, BN_CLICKED), 0);
  };
  EXPECT_EQ(two.ShowText(L"Report", L"x", 1), 2624);
}

TEST_F(ReportDialogs, APickListOpensOnItsPreselectedRowAndItemsAnswerTheirIndex) {
  TopWnd top;
  ASSERT_TRUE(top.CreateTop());
  CGridCtrl grid(500, 2);
  ASSERT_TRUE(grid.Create(CRect(0, 0, 200, 200), &top, CSmartMenu::kGridId));
  grid.SetRowCount(500);
  grid.SetColumnCount(2);
  for (int r = 0; r < 500; ++r) grid.SetItemText(r, 0, CString(std::to_wstring(r).c_str()));
  Scripted<CSmartMenu> pick;
  pick.Setup(nullptr, &grid, L"Points", 0);
  // Row 480 of 500 lies far below a grid 200 pixels high, so it can be visible only if the menu
  // scrolled to it.
  pick.m_nPreselectedRow = 480;
  pick.script = [&](Scripted<CSmartMenu>& d) {
    d.UpdateWindow();
    EXPECT_EQ(grid.GetParent(), &d);
    EXPECT_TRUE(grid.IsCellSelected(480, 0));
    EXPECT_TRUE(grid.IsCellSelected(480, 1));
    EXPECT_TRUE(grid.IsCellVisible(480, 0));
    d.m_pKeys[0]->SendMessage(BM_CLICK);
  };
  EXPECT_EQ(pick.DoModal(), 1);
  EXPECT_EQ(grid.GetParent(), &top);  // the grid goes back to its owner

  Scripted<CSmartMenu> menu;
  // The first string becomes the title, so the items count from 1 and "Two" is item 2.
  menu.SetItems({L"Choose", L"One", L"Two", L"Three"});
  menu.script = [](Scripted<CSmartMenu>& d) {
    MSG key{};
    key.message = WM_KEYDOWN;
    key.wParam = '9';  // no such item: consumed, nothing else
    EXPECT_TRUE(d.PreTranslateMessage(&key));
    // A digit only moves the focus to its item; the click that follows makes the choice.
    key.wParam = '2';
    EXPECT_TRUE(d.PreTranslateMessage(&key));
    EXPECT_EQ(CWnd::GetFocus(), d.GetDlgItem(CSmartMenu::kCommandBase + 2));
    CWnd::GetFocus()->SendMessage(BM_CLICK);
  };
  // An item answers its number plus 3, so item 1 gives 4 and no item collides with the 1 that the
  // first key returns.
  EXPECT_EQ(menu.DoModal(), 2 + 3);
  EXPECT_EQ(menu.GetTitle(), CString(L"Choose"));
}

// The grid the pop-up hosts (the template's own placeholder is hidden).
CGridCtrl* HostedGrid(CWnd& d) {
  // Visibility also depends on the parent window, so this finds the grid only while the pop-up is
  // on screen.
  for (CWnd* w = d.GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT))
    if (auto* g = dynamic_cast<CGridCtrl*>(w); g && g->IsWindowVisible()) return g;
  return nullptr;
}

// The job's point list: sorted by name as numbers (names that are no number first), opened on
// the caller's point; the chosen row's point comes back, Cancel and an empty list give none.
TEST_F(ReportDialogs, ThePointPickListOpensOnTheCallersPointAndGivesTheChosenOne) {
  TopWnd top;
  ASSERT_TRUE(top.CreateTop());
  CgPointsLQ job(nullptr);
  auto add = [&](const wchar_t* name, const wchar_t* code) {
    auto* p = new CgPointLQ(&job);
    p->setName(name);
    p->setCode(code);
    p->setNorthing(5000.0);
    p->setEasting(1000.0);
    // This value marks a point without an elevation; the list leaves its cell blank.
    p->setElevation(-99999999.0);
    job.pointMap().Add(name, p);
    return p;
  };
  CgPointLQ* ten = add(L"10", L"EP");
  CgPointLQ* three = add(L"3", L"TREE");
  add(L"2", L"EP");
  add(L"CP1", L"CTL");
  tw::mapview::SmartMenuPointPick pick;
  tw::jobdata::SetPointPickSeam(&pick);
  pick.parent = &top;
  std::function<void(Scripted<CSmartMenu>&)> script;
  int shown = 0;
  pick.makeMenu = [&](CWnd* parent) {
    auto menu = std::make_unique<Scripted<CSmartMenu>>(parent);
    // The script is copied when the menu is made, so it has to be assigned before the PickPoint
    // call it is meant for.
    menu->script = script;
    ++shown;
    return menu;
  };

  script = [&](Scripted<CSmartMenu>& d) {
    CGridCtrl* grid = HostedGrid(d);
    ASSERT_TRUE(grid);
    EXPECT_EQ(d.GetTitle(), CString(L"Stake"));
    // Row 0 holds the headings, so four points make five rows and the points start at row 1.
    ASSERT_EQ(grid->GetRowCount(), 5);
    ASSERT_EQ(grid->GetColumnCount(), 5);
    EXPECT_EQ(grid->GetItemText(0, 0), CString(CLoadStr(27598)));
    // Compared as text, "10" would come before "2".
    const wchar_t* order[] = {L"CP1", L"2", L"3", L"10"};
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(grid->GetItemText(r, 0), CString(order[r - 1])) << r;
    EXPECT_EQ(grid->GetItemText(3, 1), CString(L"TREE"));
    EXPECT_EQ(grid->GetItemText(3, 4), CString()) << "no elevation, no text";
    EXPECT_TRUE(grid->IsCellSelected(3, 0)) << "opens on the caller's point";
    grid->SetSelectedRange(4, 0, 4, 4);
    d.m_pKeys[0]->SendMessage(BM_CLICK);
  };
  CgPointLQ* point = three;
  // The pointer works both ways: it names the row to open on and receives the chosen point.
  EXPECT_EQ(job.PickPoint(&point, 0, L"Stake"), 1);
  EXPECT_EQ(point, ten);

  script = [](Scripted<CSmartMenu>& d) {
    EXPECT_EQ(d.GetTitle(), CString(CLoadStr(27609))) << "an empty title gives the list's own";
    d.m_pKeys[1]->SendMessage(BM_CLICK);
  };
  EXPECT_EQ(job.PickPoint(&point, 0, L""), 0);
  EXPECT_EQ(point, ten) << "cancel keeps the caller's point";

  // Geodetic mode lists only the points with a geodetic position, with it; none: no list.
  EXPECT_EQ(job.PickPoint(&point, 1, L"Known"), 0);
  // Cancelling would also return 0, so only the unchanged count shows that no menu was made.
  EXPECT_EQ(shown, 2);
  three->SetGeodetic(49.5, -123.25, 30.0, 0.01, 0.02, 0.03);
  script = [&](Scripted<CSmartMenu>& d) {
    CGridCtrl* grid = HostedGrid(d);
    ASSERT_TRUE(grid);
    // Only point 3 has a geodetic position by now: one heading row and one point, with six columns
    // more than the plain list.
    ASSERT_EQ(grid->GetRowCount(), 2);
    ASSERT_EQ(grid->GetColumnCount(), 11);
    EXPECT_EQ(grid->GetItemText(1, 0), CString(L"3"));
    EXPECT_FALSE(grid->GetItemText(1, 5).IsEmpty());
    EXPECT_FALSE(grid->GetItemText(1, 10).IsEmpty());
    grid->SetSelectedRange(1, 0, 1, 10);
    d.m_pKeys[0]->SendMessage(BM_CLICK);
  };
  // The point passed in is still 10, which this list does not contain.
  EXPECT_EQ(job.PickPoint(&point, 1, L"Known"), 1);
  EXPECT_EQ(point, three);
  // The seam holds the address of a local object, so it must be cleared before the test returns.
  tw::jobdata::SetPointPickSeam(nullptr);
}

}  // namespace
