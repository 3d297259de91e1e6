/*
 * Drives a grid owned elsewhere as a two-column list of labels and values. SetUp empties the grid
 * and gives it its columns, so it comes before the rows; AddRow returns the number by which
 * SetValue later finds a row. No copy of the texts is kept: SetValue compares against the grid's
 * own cells, so a periodic refresh may call it for every row.
 */
#include "app/gnssui/GPSStatusList.h"

#include "platform/framework/WinApp.h"
#include "platform/grid/GridCtrl.h"

namespace gnssui {
// The header repeats these two grid constants as plain numbers and only forward-declares the grid;
// the build stops if they drift apart.
static_assert(CStatusList::kGroupEnd == GVIS_GROUPEND && CStatusList::kDefaultColour == CLR_DEFAULT);
namespace {
constexpr UINT kCellFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
constexpr int kLabelAir = 8;
}  // namespace

void CStatusList::SetUp() {
  CGridCtrl& g = m_grid;
  g.DeleteAllItems();
  g.SetVirtualMode(FALSE);
  g.SetRowCount(0);
  g.SetColumnCount(2);
  g.SetFixedRowCount(0);
  g.SetFixedColumnCount(0);
  g.SetEditable(FALSE);
  g.EnableSelection(FALSE);
  g.SetListMode(FALSE);
  g.SetHeaderSort(FALSE);
  g.SetFixedRowSelection(FALSE);
  g.SetFixedColumnSelection(FALSE);
  g.SetSingleRowSelection(FALSE);
  g.SetSingleColSelection(FALSE);
  g.SetTrackFocusCell(FALSE);
  g.SetFrameFocusCell(FALSE);
  g.EnableDragAndDrop(FALSE);
  g.EnableTitleTips(FALSE);
  g.SetColumnResize(TRUE);
  g.SetRowResize(FALSE);
  g.SetGridLines(GVL_BOTH);
}

int CStatusList::AddRow(const CString& label) {
  const int row = m_grid.InsertRow(label);
  if (row < 0) return row;
  for (int col = 0; col < 2; ++col) {
    m_grid.SetItemFormat(row, col, kCellFormat);
    m_grid.SetItemState(row, col, m_grid.GetItemState(row, col) | GVIS_READONLY);
  }
  return row;
}

void CStatusList::MarkHeader(int row) {
  CGridDefaultCell* fixed = m_grid.GetDefaultCell(TRUE, TRUE);
  // CLR_DEFAULT means the default cell has no colour of its own, so the system's button face
  // stands in.
  const COLORREF bk = fixed && fixed->GetBackClr() != CLR_DEFAULT ? fixed->GetBackClr() : GetSysColor(COLOR_BTNFACE);
  m_grid.SetItemBkColour(row, 0, bk);
  m_grid.SetItemBkColour(row, 1, bk);
}

int CStatusList::SetValue(int row, const CString& text, COLORREF colour, int groupEnd) {
  if (row < 0 || row >= m_grid.GetRowCount()) return 0;
  const UINT state = m_grid.GetItemState(row, 1);
  const bool marked = (state & GVIS_GROUPEND) != 0;
  // A changed group mark alone also counts as a change; the same text, colour and mark again
  // return 0 and leave the write count alone.
  if (m_grid.GetItemText(row, 1) == text && m_grid.GetItemFgColour(row, 1) == colour && marked == (groupEnd != 0))
    return 0;
  m_grid.SetItemText(row, 1, text);
  m_grid.SetItemFgColour(row, 1, colour);
  for (int col = 0; col < 2; ++col) {
    const UINT s = m_grid.GetItemState(row, col);
    m_grid.SetItemState(row, col, groupEnd ? (s | GVIS_GROUPEND) : (s & ~GVIS_GROUPEND));
  }
  m_grid.RedrawCell(row, 0);
  m_grid.RedrawCell(row, 1);
  ++m_writes;
  return 1;
}

void CStatusList::SizeColumns(int width0, int width1) {
  if (width0 > 0) {
    m_grid.SetColumnWidth(0, width0);
  } else {
    // The longest label and a little air: the measured width leaves none.
    m_grid.AutoSizeColumn(0);
    m_grid.SetColumnWidth(0, m_grid.GetColumnWidth(0) + kLabelAir);
  }
  m_grid.SetColumnWidth(1, width1);
  m_grid.ExpandLastColumn();
  m_grid.Invalidate();
}

void CStatusList::Place(const CRect& client) {
  // A client area of 240 by 320 gives a 238 by 318 grid at (1, 1); column 1 then has to be fitted
  // to the new width.
  m_grid.MoveWindow(client.left + 1, client.top + 1, client.Width() - 2, client.Height() - 2);
  m_grid.ExpandLastColumn();
}

int CStatusList::Rows() const { return m_grid.GetRowCount(); }
CString CStatusList::Value(int row) const { return m_grid.GetItemText(row, 1); }
CString CStatusList::Label(int row) const { return m_grid.GetItemText(row, 0); }

}  // namespace gnssui
