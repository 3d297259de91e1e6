// The grid as the program uses it: cells edited in place through the extended edit field, and
// cell fonts that follow the application's large-font setting at every use.

#include <cwchar>
#include <vector>

#include "platform/grid/GridCtrl.h"
#include "tools/base/EditEx.h"
#include "tools/base/tests/UiFixture.h"

namespace {

class CGridHost : public CWnd {
 public:
  struct Ended {
    int row, col;
    CString text;
  };
  std::vector<Ended> ended;
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    auto* info = reinterpret_cast<GV_DISPINFO*>(lParam);
    if (info->hdr.code == GVN_ENDLABELEDIT) {
      ended.push_back({info->item.row, info->item.col, info->item.strText});
      if (result) *result = 0;
      return TRUE;
    }
    return FALSE;
  }
};

// The grid's timer runs its checks of an editor whose calculator or key pad is up; the test
// waits on the checks it counts (and the focus each one saw) rather than for a time.
class CCheckedGrid : public CGridCtrl {
 public:
  int checks = 0;
  UINT_PTR checkTimer = 0;
  CWnd* focusSeen = nullptr;
  void OnTimer(UINT_PTR id) override {
    ++checks;
    checkTimer = id;
    focusSeen = CWnd::GetFocus();
    CGridCtrl::OnTimer(id);
  }
};

class GridCellTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    MakeFrame();
    ASSERT_TRUE(host.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 200), frame, 100));
    ASSERT_TRUE(grid.Create(CRect(0, 0, 320, 200), &host, 1150));
    grid.SetRowCount(4);
    grid.SetColumnCount(2);
    grid.SetFixedRowCount(1);
    grid.SetEditable(TRUE);
    grid.SetItemText(1, 0, L"Target height");
    grid.SetItemText(1, 1, L"1.650");
    grid.SetItemText(2, 1, L"Old note");
  }
  void TearDown() override {
    grid.DestroyWindow();
    UiTest::TearDown();
  }
  CGridHost host;
  CCheckedGrid grid;
};

TEST_F(GridCellTest, ACellEditsThroughTheExtendedFieldAndReportsTheNewText) {
  grid.SetItemEditEx(1, 1, CEditEx::kCalculator);
  grid.SetItemFormat(1, 1, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  ASSERT_TRUE(grid.EditCell(1, 1));
  auto* edit = dynamic_cast<CEditEx*>(grid.GetEditWnd());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetMode(), static_cast<unsigned int>(CEditEx::kCalculator));
  EXPECT_TRUE(edit->GetStyle() & ES_RIGHT);
  CString shown;
  edit->GetWindowTextW(shown);
  EXPECT_EQ(shown, CString(L"1.650"));

  // A tap runs the calculator on the cell's text; its answer goes back into the field and the
  // edit goes on until Enter.
  app->calculatorResult = L"1.825";
  edit->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(5, 5));
  edit->SendMessage(WM_LBUTTONUP, 0, PointToLParam(5, 5));
  tw::PumpMessages();
  EXPECT_EQ(app->calculatorGot, CString(L"1.650"));
  ASSERT_EQ(grid.GetEditWnd(), edit);
  edit->GetWindowTextW(shown);
  EXPECT_EQ(shown, CString(L"1.825"));
  edit->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
  ASSERT_TRUE(PumpUntil([&] { return grid.GetEditWnd() == nullptr; }));
  ASSERT_EQ(host.ended.size(), 1u);
  EXPECT_EQ(host.ended[0].row, 1);
  EXPECT_EQ(host.ended[0].col, 1);
  EXPECT_EQ(host.ended[0].text, CString(L"1.825"));
  EXPECT_EQ(grid.GetItemText(1, 1), CString(L"1.825"));

  // A note cell shown in full edits on several lines; a plain cell keeps the plain field.
  grid.GetCell(2, 1)->SetEditEx(CEditEx::kKeyPad, TRUE);
  ASSERT_TRUE(grid.EditCell(2, 1));
  ASSERT_NE(dynamic_cast<CEditEx*>(grid.GetEditWnd()), nullptr);
  EXPECT_TRUE(grid.GetEditWnd()->GetStyle() & ES_MULTILINE);
  grid.EndEditing();
  ASSERT_TRUE(grid.EditCell(3, 1));
  EXPECT_EQ(dynamic_cast<CEditEx*>(grid.GetEditWnd()), nullptr);
  grid.EndEditing();
}

TEST_F(GridCellTest, ACellKeepsTheResultOfACalculatorThatTookTheFocus) {
  // The calculator is a window of its own: it takes the focus, the program's messages flow
  // while it is up (the grid's checks included), and it gives the focus back with its result.
  app->calculatorResult = L"2.375";
  app->calculatorRuns = [&] {
    CWnd calc;
    ASSERT_TRUE(calc.CreateEx(0, nullptr, L"Calculator", WS_POPUP | WS_VISIBLE, CRect(20, 20, 200, 200), frame, 0));
    calc.SetFocus();
    // Up: the toolkit has made the calculator the active window, and the grid has checked the
    // editor since.
    ASSERT_TRUE(PumpUntil([&] { return CWnd::GetActiveWindow() == &calc; }, 30000));
    const int before = grid.checks;
    ASSERT_TRUE(PumpUntil([&] { return grid.checks > before; }, 30000));
    EXPECT_NE(grid.GetEditWnd(), nullptr);
    calc.DestroyWindow();
  };
  grid.SetItemEditEx(1, 1, CEditEx::kCalculator);
  ASSERT_TRUE(grid.EditCell(1, 1));
  auto* edit = dynamic_cast<CEditEx*>(grid.GetEditWnd());
  ASSERT_NE(edit, nullptr);
  edit->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(5, 5));
  edit->SendMessage(WM_LBUTTONUP, 0, PointToLParam(5, 5));
  // The calculator's window is gone and the toolkit hands the activation back to the frame
  // later: a check of the grid before then, while no window has the focus, keeps the edit.
  ASSERT_NE(grid.checkTimer, 0u);
  grid.OnTimer(grid.checkTimer);
  ASSERT_EQ(grid.GetEditWnd(), edit);
  // The check once the focus is back on the editor keeps it too.
  ASSERT_TRUE(PumpUntil([&] { return grid.focusSeen == edit; }, 30000));
  ASSERT_EQ(grid.GetEditWnd(), edit);
  edit->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
  ASSERT_TRUE(PumpUntil([&] { return grid.GetEditWnd() == nullptr; }));
  EXPECT_EQ(grid.GetItemText(1, 1), CString(L"2.375"));
}

TEST_F(GridCellTest, CellFontsFollowTheLargeFontSettingAtEveryUse) {
  CGridDefaultCell* def = grid.GetDefaultCell(FALSE, FALSE);
  CGridCell* cell = grid.GetCell(1, 1);
  LOGFONT normal{};
  std::wcscpy(normal.lfFaceName, L"Tahoma");
  normal.lfHeight = -11;
  cell->SetFont(&normal, GRIDFONT_NORMAL);

  app->fontLarge = 0;
  EXPECT_FALSE(cell->IsDefaultFont());
  EXPECT_EQ(cell->GetFont()->lfHeight, -11);
  EXPECT_EQ(def->GetFont()->lfHeight, -10);
  LOGFONT drawn{};
  cell->GetFontObject()->GetLogFont(&drawn);
  EXPECT_EQ(drawn.lfHeight, -11);
  const CSize normalExtent(def->GetWidth(), def->GetHeight());

  // Switched to large fonts: the cell has no large copy, so it draws with the default cell's.
  app->fontLarge = 1;
  EXPECT_TRUE(cell->IsDefaultFont());
  EXPECT_EQ(cell->GetFontObject(), def->GetFontObject());
  EXPECT_NE(def->GetFont()->lfHeight, -10);
  EXPECT_GT(def->GetHeight(), normalExtent.cy);  // a dozen large characters need more room
  EXPECT_GT(def->GetWidth(), normalExtent.cx);
  def->SetWidth(99);
  app->fontLarge = 0;
  EXPECT_EQ(def->GetWidth(), normalExtent.cx);  // each display keeps its own extents
  app->fontLarge = 1;
  EXPECT_EQ(def->GetWidth(), 99);
  grid.Invalidate();
  grid.UpdateWindow();
}

}  // namespace
