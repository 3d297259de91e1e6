#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/framework/Afx.h"
#include "platform/framework/tests/FrameworkFixture.h"
#include "platform/grid/GridCellCombo.h"
#include "platform/grid/GridCtrl.h"

namespace {

// A parent that records the grid's notifications and the focus-loss user message.
class CGridParent : public CWnd {
 public:
  struct Note {
    UINT code;
    int row;
    int col;
    CString text;
  };
  std::vector<Note> notes;
  std::vector<WPARAM> userMessages;
  LRESULT endEditAnswer = 0;

  BOOL CreateTop() { return CreateEx(0, L"TwTest", L"grid", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0); }
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == GVN_GETDISPINFO) return FALSE;
    const auto* nm = reinterpret_cast<NM_GRIDVIEW*>(lParam);
    Note n{hdr->code, nm->iRow, nm->iColumn, CString()};
    if (hdr->code == GVN_ENDLABELEDIT || hdr->code == GVN_BEGINLABELEDIT) {
      n.text = reinterpret_cast<GV_DISPINFO*>(lParam)->item.strText;
      if (hdr->code == GVN_ENDLABELEDIT && result) *result = endEditAnswer;
    }
    notes.push_back(n);
    return TRUE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER) userMessages.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int Count(UINT code) const {
    return static_cast<int>(
        std::count_if(notes.begin(), notes.end(), [code](const Note& n) { return n.code == code; }));
  }
  const Note* Last(UINT code) const {
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
      if (it->code == code) return &*it;
    return nullptr;
  }
};

constexpr UINT kGridId = 1150;

class GridTest : public FrameworkTest {
 protected:
  CGridParent parent;
  CGridCtrl grid;

  void SetUp() override {
    ASSERT_TRUE(parent.CreateTop());
    ASSERT_TRUE(grid.Create(CRect(0, 0, 400, 300), &parent, kGridId));
  }
  void TearDown() override {
    grid.DestroyWindow();
    parent.DestroyWindow();
  }
  void Paint() {
    grid.Invalidate();
    grid.UpdateWindow();
    tw::PumpMessages();
  }
  // A tap in the middle of a cell, as the stylus gives it.
  void Tap(int row, int col, UINT flags = 0) {
    CRect rc;
    ASSERT_TRUE(grid.GetCellRect(row, col, &rc));
    const LPARAM at = PointToLParam(rc.CenterPoint().x, rc.CenterPoint().y);
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | flags, at);
    grid.SendMessage(WM_LBUTTONUP, flags, at);
  }
  void DoubleTap(int row, int col) {
    CRect rc;
    ASSERT_TRUE(grid.GetCellRect(row, col, &rc));
    const LPARAM at = PointToLParam(rc.CenterPoint().x, rc.CenterPoint().y);
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    grid.SendMessage(WM_LBUTTONUP, 0, at);
    grid.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    grid.SendMessage(WM_LBUTTONUP, 0, at);
  }
  // A job list: a header row, names and change dates (as numbers) in two columns.
  void FillJobs() {
    grid.SetRowCount(1);
    grid.SetColumnCount(2);
    grid.SetFixedRowCount(1);
    grid.SetItemText(0, 0, L"Job");
    grid.SetItemText(0, 1, L"Changed");
    const wchar_t* names[] = {L"north", L"Bridge", L"alpha", L"Quarry", L"canal"};
    const wchar_t* keys[] = {L"202401151030", L"9", L"202312011200", L"100", L"202401151029"};
    for (int i = 0; i < 5; ++i) {
      const int r = grid.InsertRow(names[i]);
      grid.SetItemText(r, 1, keys[i]);
      grid.SetItemData(r, 1, i);
    }
    grid.SetEditable(FALSE);
    grid.SetHeaderSort(TRUE);
    grid.SetListMode(TRUE);
    grid.SetSingleRowSelection(TRUE);
  }
  std::vector<CString> Column(int col) {
    std::vector<CString> v;
    for (int r = grid.GetFixedRowCount(); r < grid.GetRowCount(); ++r) v.push_back(grid.GetItemText(r, col));
    return v;
  }
};

TEST_F(GridTest, AHeaderRowShowsEveryColumnAlsoWithoutDataRows) {
  grid.SetColumnCount(3);
  grid.SetRowCount(1);
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
  for (int c = 0; c < 3; ++c) grid.SetColumnWidth(c, 80);
  auto headerBand = [&] {
    Paint();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 400, 300);
    CBitmap* old = dc.SelectObject(&bmp);
    grid.Print(&dc);
    CRect rc;
    EXPECT_TRUE(grid.GetCellRect(0, 2, &rc));
    std::vector<COLORREF> band;
    for (int x = rc.left + 2; x < rc.right - 2; x += 4) band.push_back(dc.GetPixel(x, rc.CenterPoint().y));
    dc.SelectObject(old);
    return band;
  };
  const std::vector<COLORREF> empty = headerBand();
  grid.InsertRow(L"1");
  EXPECT_EQ(empty, headerBand()) << "the third column's header is drawn as it is with a data row";
}

// On an ordinary cell the descending-sort bit marks the last row of a group: a line under the row,
// never a sort mark; on a header cell it stays a sort mark.
TEST_F(GridTest, GroupEndDrawsALineUnderOrdinaryCells) {
  grid.SetColumnCount(2);
  grid.SetRowCount(3);
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(0);
  for (int c = 0; c < 2; ++c) grid.SetColumnWidth(c, 80);
  auto cellPixels = [&](int row, int col) {
    Paint();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 400, 300);
    CBitmap* old = dc.SelectObject(&bmp);
    grid.Print(&dc);
    CRect rc;
    EXPECT_TRUE(grid.GetCellRect(row, col, &rc));
    // The row's last pixel line inside the grid lines, and the place a sort mark takes.
    std::vector<COLORREF> out{dc.GetPixel(rc.CenterPoint().x, rc.bottom - 2),
                              dc.GetPixel(rc.right - 7, rc.CenterPoint().y)};
    dc.SelectObject(old);
    return out;
  };
  const std::vector<COLORREF> plain = cellPixels(1, 0);
  grid.SetItemState(1, 0, grid.GetItemState(1, 0) | GVIS_GROUPEND);
  const std::vector<COLORREF> marked = cellPixels(1, 0);
  EXPECT_NE(marked[0], plain[0]) << "a line under the row";
  EXPECT_EQ(marked[0], GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(marked[1], plain[1]) << "no sort mark on an ordinary cell";
  const std::vector<COLORREF> header = cellPixels(0, 1);
  grid.SetItemState(0, 1, grid.GetItemState(0, 1) | GVIS_SORTDESCENDING);
  EXPECT_NE(cellPixels(0, 1)[1], header[1]) << "a header cell keeps its sort mark";
}

TEST_F(GridTest, HeaderTapSortsNumericallyAndTogglesDirection) {
  FillJobs();
  grid.SetCompareFunction(&CGridCtrl::pfnCellNumericCompare);
  Tap(0, 1);
  EXPECT_EQ(Column(1), (std::vector<CString>{L"9", L"100", L"202312011200", L"202401151029", L"202401151030"}));
  EXPECT_EQ(grid.GetSortColumn(), 1);
  EXPECT_TRUE(grid.GetSortAscending());
  // The row keeps its other cells and item data when it moves.
  EXPECT_EQ(grid.GetItemText(1, 0), CString(L"Bridge"));
  EXPECT_EQ(grid.GetItemData(1, 1), 1);
  Tap(0, 1);
  EXPECT_EQ(Column(1).front(), CString(L"202401151030"));
  EXPECT_FALSE(grid.GetSortAscending());
  // The parent hears of the header tap after the rows are in order.
  const auto* click = parent.Last(NM_CLICK);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->row, 0);
  EXPECT_EQ(click->col, 1);
}

TEST_F(GridTest, TextSortIgnoresCaseAndNumbersComeAfterWords) {
  FillJobs();
  grid.SortTextItems(0, TRUE);
  EXPECT_EQ(Column(0), (std::vector<CString>{L"alpha", L"Bridge", L"canal", L"north", L"Quarry"}));
  grid.SortTextItems(0, FALSE);
  EXPECT_EQ(Column(0).front(), CString(L"Quarry"));

  // Numeric order puts texts that are not numbers first and compares the rest as numbers.
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
  };
  const Case cases[] = {{L"10", L"9", 1}, {L"-2.5", L"1e1", -1}, {L"CP1", L"2", -1},
                        {L"", L"0", -1},  {L" 7 ", L"7", 0},     {L"7x", L"7", -1}};
  for (const Case& c : cases) {
    CGridCell a, b;
    a.SetText(c.a);
    b.SetText(c.b);
    const int r = CGridCtrl::pfnCellNumericCompare(reinterpret_cast<LPARAM>(&a), reinterpret_cast<LPARAM>(&b), 0);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << CString(c.a).GetString() << " vs " << CString(c.b).GetString();
  }
}

TEST_F(GridTest, RowRangeSelectionInListMode) {
  FillJobs();
  grid.SetSingleRowSelection(FALSE);
  Tap(2, 0);
  Tap(4, 1, MK_SHIFT);
  const CCellRange sel = grid.GetSelectedCellRange();
  EXPECT_EQ(sel.GetMinRow(), 2);
  EXPECT_EQ(sel.GetMaxRow(), 4);
  EXPECT_EQ(sel.GetMinCol(), 0);
  EXPECT_EQ(sel.GetMaxCol(), 1);
  EXPECT_EQ(grid.GetSelectedRowCount(), 3);
  EXPECT_TRUE(grid.GetItemState(3, 1) & GVIS_SELECTED);
  EXPECT_EQ(grid.GetFocusCell(), CCellID(4, 1));
  EXPECT_GE(parent.Count(GVN_SELCHANGED), 2);

  // With single-row selection, shift does not extend.
  grid.SetSingleRowSelection(TRUE);
  Tap(5, 0, MK_SHIFT);
  EXPECT_EQ(grid.GetSelectedRowCount(), 1);
  EXPECT_EQ(grid.GetSelectedCellRange().GetMinRow(), 5);

  // Deleting a row moves the selection with the rows below it.
  grid.DeleteRow(1);
  EXPECT_EQ(grid.GetSelectedCellRange().GetMinRow(), 4);
  EXPECT_EQ(grid.GetRowCount(), 5);
}

TEST_F(GridTest, TapAndDoubleTapTellTheParentRowAndColumn) {
  FillJobs();
  DoubleTap(3, 1);
  const auto* dbl = parent.Last(NM_DBLCLK);
  ASSERT_NE(dbl, nullptr);
  EXPECT_EQ(dbl->row, 3);
  EXPECT_EQ(dbl->col, 1);
  EXPECT_EQ(parent.Count(NM_CLICK), 1);  // the second tap of the pair is the double click
  // Not editable: a double tap opens no editor.
  EXPECT_EQ(grid.GetEditWnd(), nullptr);
  // Outside the cells the row and column are -1.
  grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(390, 290));
  grid.SendMessage(WM_LBUTTONUP, 0, PointToLParam(390, 290));
  EXPECT_EQ(parent.Last(NM_CLICK)->row, -1);
}

TEST_F(GridTest, EditingACellEndsWithTheNewTextOnEnter) {
  FillJobs();
  grid.SetEditable(TRUE);
  grid.SetCellReadOnly(2, 1, 1);
  EXPECT_FALSE(grid.IsCellEditable(2, 1));
  EXPECT_FALSE(grid.IsCellEditable(0, 1));  // header
  EXPECT_FALSE(grid.EditCell(2, 1));
  ASSERT_TRUE(grid.EditCell(4, 0));
  CEdit* edit = grid.GetEditWnd();
  ASSERT_NE(edit, nullptr);
  CString shown;
  edit->GetWindowText(shown);
  EXPECT_EQ(shown, CString(L"Quarry"));
  edit->SetWindowText(L"Quarry East");
  // The key pad ends an edit by posting Enter to the editor; so does the keyboard.
  edit->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
  ASSERT_TRUE(PumpUntil([&] { return grid.GetEditWnd() == nullptr; }));
  const auto* end = parent.Last(GVN_ENDLABELEDIT);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->row, 4);
  EXPECT_EQ(end->col, 0);
  EXPECT_EQ(end->text, CString(L"Quarry East"));
  EXPECT_EQ(grid.GetItemText(4, 0), CString(L"Quarry East"));
  EXPECT_TRUE(grid.GetItemState(4, 0) & GVIS_MODIFIED);

  // Escape throws the text away; a parent answering -1 keeps the old text.
  ASSERT_TRUE(grid.EditCell(4, 0));
  grid.GetEditWnd()->SetWindowText(L"junk");
  grid.GetEditWnd()->PostMessage(WM_KEYDOWN, VK_ESCAPE, 1);
  ASSERT_TRUE(PumpUntil([&] { return grid.GetEditWnd() == nullptr; }));
  EXPECT_EQ(grid.GetItemText(4, 0), CString(L"Quarry East"));
  parent.endEditAnswer = -1;
  ASSERT_TRUE(grid.EditCell(4, 0));
  grid.GetEditWnd()->SetWindowText(L"refused");
  grid.EndEditing();
  EXPECT_EQ(grid.GetItemText(4, 0), CString(L"Quarry East"));
}

TEST_F(GridTest, TypingOnTheFocusCellStartsAnEditWithThatCharacter) {
  FillJobs();
  grid.SetEditable(TRUE);
  Tap(1, 1);
  grid.SendMessage(WM_CHAR, '7', 1);
  ASSERT_NE(grid.GetEditWnd(), nullptr);
  CString shown;
  grid.GetEditWnd()->GetWindowText(shown);
  EXPECT_EQ(shown, CString(L"7"));
  grid.EndEditing();
  EXPECT_EQ(grid.GetItemText(1, 1), CString(L"7"));
}

// The extended edit field of the tools layer plugs in through the factory.
struct FactoryLog {
  static inline int calls = 0;
  static inline UINT mode = 0;
  static inline BOOL multiLine = FALSE;
  static inline DWORD style = 0;
};
class CFakeEditEx : public CEdit {};
CEdit* MakeFakeEditor(const tw::grid::EditorRequest& req) {
  ++FactoryLog::calls;
  FactoryLog::mode = req.mode;
  FactoryLog::multiLine = req.multiLine;
  FactoryLog::style = req.style;
  auto* e = new CFakeEditEx;
  if (!e->Create(req.style, req.rect, req.grid, req.id)) {
    delete e;
    return nullptr;
  }
  e->SetWindowText(req.text);
  return e;
}

TEST_F(GridTest, CellsMarkedForTheExtendedFieldEditThroughTheFactory) {
  FillJobs();
  grid.SetEditable(TRUE);
  tw::grid::SetExtendedEditFactory(&MakeFakeEditor);
  grid.SetItemEditEx(1, 1, 0x100);
  grid.SetItemFormat(1, 1, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  grid.GetCell(2, 1)->SetEditEx(0x200, TRUE);
  ASSERT_TRUE(grid.EditCell(1, 1));
  EXPECT_EQ(FactoryLog::calls, 1);
  EXPECT_EQ(FactoryLog::mode, 0x100u);
  EXPECT_FALSE(FactoryLog::multiLine);
  EXPECT_TRUE(FactoryLog::style & ES_RIGHT);
  EXPECT_NE(dynamic_cast<CFakeEditEx*>(grid.GetEditWnd()), nullptr);
  grid.EndEditing();
  ASSERT_TRUE(grid.EditCell(2, 1));
  EXPECT_TRUE(FactoryLog::multiLine);
  EXPECT_TRUE(FactoryLog::style & ES_MULTILINE);
  grid.EndEditing();
  // A plain cell keeps the plain field.
  ASSERT_TRUE(grid.EditCell(3, 1));
  EXPECT_EQ(FactoryLog::calls, 2);
  EXPECT_EQ(dynamic_cast<CFakeEditEx*>(grid.GetEditWnd()), nullptr);
  grid.EndEditing();
  tw::grid::SetExtendedEditFactory(nullptr);
}

TEST_F(GridTest, LosingTheFocusTellsTheParentTheGridsId) {
  FillJobs();
  CEdit other;
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 5));
  grid.SetFocus();
  grid.SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(other.m_hWnd), 0);
  ASSERT_TRUE(PumpUntil([&] { return !parent.userMessages.empty(); }));
  EXPECT_EQ(parent.userMessages.back(), kGridId);
  other.DestroyWindow();
}

// A virtual grid of many rows: the callback counts what it is asked for.
struct VirtualLog {
  static inline std::set<int> rows;
  static inline int calls = 0;
};
BOOL VirtualCell(GV_DISPINFO* info, LPARAM) {
  ++VirtualLog::calls;
  VirtualLog::rows.insert(info->item.row);
  if (info->item.row == 0) {
    info->item.strText = L"Name";
    if (info->item.col == 0) info->item.nState |= GVIS_SORTASCENDING;
  } else {
    info->item.strText.Format(L"%d", info->item.row);
  }
  if (info->item.col == 0) info->item.nState |= GVIS_NAMECOLUMN;
  info->item.crBkClr = (info->item.row % 2) ? RGB(0xF0, 0xF0, 0xF0) : RGB(0xFF, 0xFF, 0xFF);
  return TRUE;
}

TEST_F(GridTest, VirtualModeAsksOnlyForTheVisibleRows) {
  grid.SetVirtualMode(TRUE);
  grid.SetCallbackFunc(&VirtualCell, 0);
  grid.SetRowCount(100001);
  grid.SetColumnCount(10);
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
  grid.SetListMode(TRUE);
  VirtualLog::rows.clear();
  VirtualLog::calls = 0;
  Paint();
  const CCellRange vis = grid.GetVisibleNonFixedCellRange();
  ASSERT_TRUE(vis.IsValid());
  ASSERT_FALSE(VirtualLog::rows.empty());
  EXPECT_EQ(*VirtualLog::rows.begin(), 0);
  EXPECT_LE(*VirtualLog::rows.rbegin(), vis.GetMaxRow());
  EXPECT_LT(VirtualLog::calls, 400);

  grid.EnsureVisible(50000, 3);
  VirtualLog::rows.clear();
  Paint();
  const CCellRange mid = grid.GetVisibleNonFixedCellRange();
  EXPECT_LE(mid.GetMinRow(), 50000);
  EXPECT_GE(mid.GetMaxRow(), 50000);
  for (int r : VirtualLog::rows) EXPECT_TRUE(r == 0 || (r >= mid.GetMinRow() && r <= mid.GetMaxRow())) << r;
  EXPECT_EQ(grid.GetItemText(73000, 2), CString(L"73000"));

  // Selection in a virtual grid lives in the grid: a tap selects the row, the find dialog
  // sets cell states, and the parent reads them back.
  Tap(mid.GetMinRow() + 1, 2);
  EXPECT_EQ(grid.GetSelectedCellRange().GetMinRow(), mid.GetMinRow() + 1);
  EXPECT_EQ(grid.GetSelectedCellRange().GetMinCol(), 1);
  grid.SetItemState(99999, 1, GVIS_SELECTED);
  EXPECT_TRUE(grid.IsCellSelected(99999, 1));
  grid.ResetSelectedRange();
  EXPECT_EQ(grid.GetSelectedCount(), 0);
  // Shrinking the grid drops the rows' states.
  grid.SetItemState(99999, 1, GVIS_SELECTED);
  grid.SetRowCount(1000);
  EXPECT_EQ(grid.GetSelectedCount(), 0);
}

TEST_F(GridTest, EnsureVisibleScrollsAndClampsAtTheEnd) {
  grid.SetRowCount(200);
  grid.SetColumnCount(3);
  grid.SetFixedRowCount(1);
  EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 0);
  grid.EnsureVisible(150, 0);
  EXPECT_TRUE(grid.IsCellVisible(150, 0));
  EXPECT_FALSE(grid.IsCellVisible(2, 0));
  grid.SetScrollPosition(SB_VERT, 1 << 30);
  EXPECT_TRUE(grid.IsCellVisible(199, 0));
  grid.SendMessage(WM_VSCROLL, SB_TOP, 0);
  EXPECT_TRUE(grid.IsCellVisible(1, 0));
  // The header stays where it is.
  CRect header;
  grid.GetCellRect(0, 0, &header);
  EXPECT_EQ(header.top, 0);
}

TEST_F(GridTest, OutOfRangeCallsAreRefusedQuietly) {
  grid.SetRowCount(3);
  grid.SetColumnCount(2);
  EXPECT_FALSE(grid.SetItemText(5, 0, L"x"));
  EXPECT_FALSE(grid.SetItemText(-1, 0, L"x"));
  EXPECT_EQ(grid.GetItemText(0, 9), CString());
  EXPECT_FALSE(grid.DeleteRow(7));
  EXPECT_FALSE(grid.SetColumnWidth(4, 10));
  EXPECT_FALSE(grid.SetRowCount(-2));
  EXPECT_FALSE(grid.EditCell(9, 9));
  grid.SetSelectedRange(-5, -5, 100, 100);
  EXPECT_EQ(grid.GetSelectedCellRange(), CCellRange(0, 0, 2, 1));
  EXPECT_FALSE(grid.SortItems(5, TRUE));
  EXPECT_EQ(grid.InsertRow(L"end", 99), 3);
}

// Cell fonts follow the large-font setting at every use.
struct LargeSetting {
  static inline int value = 0;
  static int Get() { return value; }
};

TEST_F(GridTest, CellFontsFollowTheLargeFontSetting) {
  tw::grid::SetLargeFontQuery(&LargeSetting::Get);
  grid.SetRowCount(2);
  grid.SetColumnCount(2);
  CGridCell* cell = grid.GetCell(1, 1);
  ASSERT_NE(cell, nullptr);
  LOGFONT normal{};
  normal.lfHeight = -11;
  std::wcscpy(normal.lfFaceName, L"Tahoma");
  cell->SetFont(&normal, GRIDFONT_NORMAL);
  LargeSetting::value = 0;
  EXPECT_FALSE(cell->IsDefaultFont());
  EXPECT_EQ(cell->GetFont()->lfHeight, -11);
  // Large display on and only a normal copy: the default cell's large font draws it.
  LargeSetting::value = 1;
  EXPECT_TRUE(cell->IsDefaultFont());
  CGridDefaultCell* def = grid.GetDefaultCell(FALSE, FALSE);
  EXPECT_EQ(cell->GetFont(), def->GetFont());
  EXPECT_EQ(cell->GetFontObject(), def->GetFontObject());
  // A "current display" font now goes to the large copy; null removes it again.
  LOGFONT large = normal;
  large.lfHeight = -16;
  cell->SetFont(&large, GRIDFONT_CURRENT);
  EXPECT_EQ(cell->GetFont()->lfHeight, -16);
  cell->SetFont(nullptr, GRIDFONT_LARGE);
  EXPECT_TRUE(cell->IsDefaultFont());
  LargeSetting::value = 0;
  EXPECT_EQ(cell->GetFont()->lfHeight, -11);
  // The default cell's extents are kept per display and measured from its font.
  EXPECT_GT(def->GetWidth(), 30);
  EXPECT_GT(def->GetHeight(), 10);
  def->SetHeight(25);
  LargeSetting::value = 1;
  EXPECT_NE(def->GetHeight(), 25);
  LargeSetting::value = 0;
  EXPECT_EQ(def->GetHeight(), 25);
  tw::grid::SetLargeFontQuery(nullptr);
}

// Dialog templates name the grid by class; a template's grid is a CGridCtrl.
TEST_F(GridTest, TheGridClassIsRegisteredByName) {
  tw::WindowFactory make = tw::FindControlClass(L"MFCGridCtrl");
  ASSERT_NE(make, nullptr);
  std::unique_ptr<CWnd> w(make());
  EXPECT_NE(dynamic_cast<CGridCtrl*>(w.get()), nullptr);
}

}  // namespace

namespace {

// A list cell in the value column of a two-row property grid, the rotation row of the road editors.
class GridListCellTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid.SetRowCount(2);
    grid.SetColumnCount(2);
    grid.SetFixedColumnCount(1);
    grid.SetItemText(0, 1, L"Right");
    grid.SetItemText(1, 1, L"12.5");
    ASSERT_TRUE(CGridCellCombo::SetCell(grid, 0, 1, {L"Right", L"Left"}));
  }
  CComboBox* List() { return CGridCellCombo::GetEditList(grid); }
  void Choose(int index) {
    ASSERT_NE(List(), nullptr);
    List()->SetCurSel(index);
    grid.SendMessage(WM_COMMAND, MAKEWPARAM(0x7FF0, CBN_SELENDOK), reinterpret_cast<LPARAM>(List()->m_hWnd));
  }
};

TEST_F(GridListCellTest, EditingOpensAListOfTheOptionsWithTheCellsTextChosen) {
  EXPECT_TRUE(CGridCellCombo::IsComboCell(grid, 0, 1));
  EXPECT_FALSE(CGridCellCombo::IsComboCell(grid, 1, 1));
  EXPECT_EQ(CGridCellCombo::GetOptions(grid, 0, 1), (std::vector<CString>{L"Right", L"Left"}));
  grid.SetItemText(0, 1, L"LEFT");  // case ignored when the option is looked up
  ASSERT_TRUE(grid.EditCell(0, 1));
  ASSERT_NE(List(), nullptr);
  EXPECT_EQ(grid.GetEditWnd(), nullptr);
  EXPECT_EQ(List()->GetCount(), 2);
  EXPECT_EQ(List()->GetCurSel(), 1);
  // A text cell still edits in a text field.
  ASSERT_TRUE(grid.EditCell(1, 1));
  EXPECT_EQ(List(), nullptr);
  EXPECT_NE(grid.GetEditWnd(), nullptr);
  grid.CancelEditing();
}

TEST_F(GridListCellTest, ChoosingAnOptionEndsTheEditWithItsTextAndEscapeKeepsTheOldText) {
  ASSERT_TRUE(grid.EditCell(0, 1));
  Choose(1);
  EXPECT_EQ(List(), nullptr);
  const auto* end = parent.Last(GVN_ENDLABELEDIT);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->row, 0);
  EXPECT_EQ(end->text, CString(L"Left"));
  EXPECT_EQ(grid.GetItemText(0, 1), CString(L"Left"));

  const int ends = parent.Count(GVN_ENDLABELEDIT);
  ASSERT_TRUE(grid.EditCell(0, 1));
  List()->SetCurSel(0);
  List()->PostMessage(WM_KEYDOWN, VK_ESCAPE, 1);
  tw::PumpMessages();
  EXPECT_EQ(List(), nullptr);
  EXPECT_EQ(parent.Count(GVN_ENDLABELEDIT), ends);
  EXPECT_EQ(grid.GetItemText(0, 1), CString(L"Left"));

  // A read-only list cell does not open; cleared, the cell edits as text.
  grid.SetCellReadOnly(0, 1, 1);
  EXPECT_FALSE(grid.EditCell(0, 1));
  grid.SetCellReadOnly(0, 1, 0);
  CGridCellCombo::ClearCell(grid, 0, 1);
  ASSERT_TRUE(grid.EditCell(0, 1));
  EXPECT_NE(grid.GetEditWnd(), nullptr);
  grid.CancelEditing();
}

}  // namespace
