/*
 * Implements a grid control that shows cells under fixed header rows and columns. CGridCtrl is the
 * window: it turns messages and public calls into work on one GridImpl, which holds the cells,
 * extents, scroll position, selection, focus and open edit. A cell's fields come through Fetch,
 * either from the kept cells or, in virtual mode, from a callback or the parent window. Code that
 * changes an extent or a count must mark the cached offsets dirty before geometry is asked for
 * again, and then update the scroll bars and redraw. An edit runs from Begin to Finish, with the
 * parent able to refuse at both ends. CGridCellCombo at the end gives kept cells an option list,
 * which Begin opens as a drop-down list.
 */
#include "platform/grid/GridCtrl.h"
#include "platform/grid/GridCellCombo.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "platform/framework/Afx.h"

namespace tw::grid {
namespace {
// While this is null, Begin opens a plain CEdit even for cells with an extended edit mode.
ExtendedEditFactory g_editFactory = nullptr;
// While this is null no editor counts as busy, so a focus loss to another window ends the edit at
// once.
EditorBusyQuery g_editorBusy = nullptr;
}  // namespace
void SetExtendedEditFactory(ExtendedEditFactory factory) { g_editFactory = factory; }
void SetEditorBusyQuery(EditorBusyQuery query) { g_editorBusy = query; }
namespace {
bool EditorBusy(CEdit* editor) { return editor && g_editorBusy && g_editorBusy(editor); }
}  // namespace
ExtendedEditFactory GetExtendedEditFactory() { return g_editFactory; }
// Reached from each CGridCtrl constructor. The function-local static runs its initialiser a single
// time, so the class is registered by the first grid and later calls cost nothing.
void RegisterGridClass() {
  static const bool once = [] {
    tw::RegisterControlClass(GRIDCTRL_CLASSNAME, []() -> CWnd* { return new CGridCtrl; });
    return true;
  }();
  (void)once;
}
}  // namespace tw::grid

namespace tw::detail {

namespace {
// The plain field, the factory's field and the drop-down list share this id, so OnCommand tells
// them apart by the window handle in lParam.
constexpr UINT kEditorId = 0x7FF0;
// Posted to the grid (as the editor's command) when the editor gave the focus to the grid:
// the edit ends only if the focus has not come back to the editor by then.
constexpr WORD kEditorFocusCheck = 0x7FF1;
// While the editor's tap item holds the focus the grid looks again at this interval.
constexpr UINT_PTR kEditorBusyTimer = 0x7FF3;
constexpr UINT kEditorBusyPeriodMs = 50;
// Has the same value as kEditorFocusCheck without clashing: this one is a control id, while the
// other travels as a notification code in the high word of WM_COMMAND's wParam.
constexpr UINT kVScrollId = 0x7FF1;
constexpr UINT kHScrollId = 0x7FF2;
constexpr int kBarSize = 16;
constexpr int kSizerSlack = 3;  // pixels either side of a column or row edge that grab it
// Lower limit, in pixels, for dragging an edge and for AutoSizeColumn. SetRowHeight and
// SetColumnWidth do not apply it and accept 0.
constexpr int kMinExtent = 4;

// Packs a cell into one map key: the column in the low 20 bits, the row above them. Row 3, column
// 5 gives 3 * 1048576 + 5 = 3145733; shifting right by 20 gives back 3 and masking with 0xFFFFF
// gives back 5. A column beyond 20 bits would run into another column's key, hence the limit in
// SetColumnCount.
long long Key(int row, int col) { return (static_cast<long long>(row) << 20) | static_cast<long long>(col & 0xFFFFF); }
}  // namespace

// State and logic of one grid, owned by its CGridCtrl through m_grid. It is a friend of CGridCell
// and writes cell fields directly, so the rules on fixed bits, the edit flag and dirty offsets are
// kept here and not by the cell.
class GridImpl {
 public:
  // def[0] serves ordinary cells, def[1] fixed columns, def[2] fixed rows and def[3] the corner
  // where both meet. The three fixed ones get their state bits and a centred single-line format;
  // def[0] keeps what its own constructor gave it.
  explicit GridImpl(CGridCtrl* s) : self(s) {
    for (auto& d : def) d.SetGrid(s);
    def[2].SetState(GVIS_FIXED | GVIS_FIXEDROW);
    def[1].SetState(GVIS_FIXED | GVIS_FIXEDCOL);
    def[3].SetState(GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL);
    for (int i = 1; i < 4; ++i) def[i].SetFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }

  // Points back to the owner and does not own it; the window's constructor passes itself in.
  CGridCtrl* self;
  int rows = 0, cols = 0, fixedRows = 0, fixedCols = 0;
  // One entry per row and per column, fixed ones included, in both modes. Whoever changes an entry
  // must set rowTopDirty or colLeftDirty, or painting and hit tests go on using the old offsets.
  std::vector<int> rowH, colW;
  std::vector<std::vector<CGridCell>> cells;   // kept cells (not in virtual mode)
  std::unordered_map<long long, UINT> vstate;  // virtual mode: state bits the grid keeps
  CGridDefaultCell def[4];                     // [fixed row * 2 + fixed column]

  bool virtualMode = false;
  GRIDCALLBACK callback = nullptr;
  LPARAM callbackData = 0;
  bool editable = true, listMode = false, singleRow = false, singleCol = false, selectable = true;
  bool fixedRowSel = false, fixedColSel = false, headerSort = false, trackFocus = true, frameFocus = true;
  bool rowResize = true, colResize = true, allowDraw = true;
  int gridLines = GVL_BOTH;
  COLORREF lineColour = RGB(192, 192, 192);
  COLORREF bkColour = CLR_DEFAULT, textColour = CLR_DEFAULT, textBkColour = CLR_DEFAULT;
  COLORREF fixedTextColour = CLR_DEFAULT, fixedBkColour = CLR_DEFAULT;
  CImageList* images = nullptr;

  // The one place the focus cell is kept; (-1, -1) means none. Fetch and GetItemState derive
  // GVIS_FOCUSED from it.
  CCellID focus;
  // Where a shift extension starts. Choose moves it on a plain tap and on a toggle but leaves it
  // during an extension, so repeated shift taps measure from the same cell.
  CCellID anchor;
  int sortCol = -1;
  bool sortAsc = true;
  PFNLVCOMPARE compare = nullptr;

  // Pixels by which the non-fixed area is scrolled. The fixed rows ignore scrollY and the fixed
  // columns ignore scrollX.
  int scrollX = 0, scrollY = 0;
  std::unique_ptr<CScrollBar> vbar, hbar;
  // Client() subtracts a bar's thickness according to these flags, so they must be right before
  // anything that depends on the data area is computed.
  bool vbarShown = false, hbarShown = false;
  // Set when row heights change without a bar update. Paint and EnsureVisible look at it and catch
  // up through UpdateScrollBars, which clears it.
  bool barsDirty = false;

  std::unique_ptr<CEdit> editor;
  // The drop-down list of a list cell's edit (CGridCellCombo); open instead of 'editor'.
  std::unique_ptr<CComboBox> list;
  // Kept for the same reason as 'retired' below: OnCommand calls Finish from a notification that
  // the list itself sends, so the list object must outlive that call.
  std::vector<std::unique_ptr<CComboBox>> retiredLists;
  // Editors of ended edits. An edit can end while the editor's own code is still running (an
  // extended field that moves the focus or opens a dialog from a tap), so the object is kept
  // until the next edit begins or the grid goes; its window is gone at once.
  std::vector<std::unique_ptr<CEdit>> retired;
  // The cell under the open edit. Finish copies it and resets it before the parent is told.
  CCellID editCell;
  // True while Finish runs. Hiding and destroying the editor moves the focus and sends messages
  // back to the grid; the flag makes a nested Finish return at once and makes OnCommand ignore the
  // resulting focus loss.
  bool ending = false;

  // Each has one entry more than there are non-fixed rows or columns, the last being the total
  // extent. Non-fixed heights of 20, 30 and 20 give 0, 20, 50, 70.
  mutable std::vector<long long> rowTop, colLeft;  // offsets of the non-fixed rows/columns
  mutable bool rowTopDirty = true, colLeftDirty = true;

  bool buttonDown = false;
  CCellID downCell;
  // At most one of sizingCol and sizingRow is 0 or more during a drag. sizingFrom is the pointer
  // position at the press and sizingOrig the extent at that moment.
  int sizingCol = -1, sizingRow = -1, sizingFrom = 0, sizingOrig = 0;

  // --- structure ----------------------------------------------------------------------------
  CGridDefaultCell& DefaultFor(int row, int col) { return def[(row < fixedRows ? 2 : 0) + (col < fixedCols ? 1 : 0)]; }
  bool Valid(int row, int col) const { return row >= 0 && col >= 0 && row < rows && col < cols; }
  // An index of -1 counts as fixed here, since it is below any count; CanEdit and CellFromPoint
  // test Valid first.
  bool Fixed(int row, int col) const { return row < fixedRows || col < fixedCols; }
  // The fixed bits follow from a cell's position alone. They are computed here so that changed
  // counts or moved rows cannot leave a cell with bits from an earlier position.
  UINT FixedBits(int row, int col) const {
    UINT s = 0;
    if (row < fixedRows) s |= GVIS_FIXED | GVIS_FIXEDROW;
    if (col < fixedCols) s |= GVIS_FIXED | GVIS_FIXEDCOL;
    return s;
  }
  // Must run after the fixed counts change or rows and columns shift. It leaves the other state
  // bits alone. In virtual mode there are no kept cells to stamp, and OwnState adds the bits at
  // each read instead.
  void StampFixed() {
    for (int r = 0; r < static_cast<int>(cells.size()); ++r)
      for (int c = 0; c < static_cast<int>(cells[r].size()); ++c) {
        CGridCell& cell = cells[r][c];
        cell.m_nState = (cell.m_nState & ~(GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL)) | FixedBits(r, c);
      }
  }
  // The position is used for the fixed bits only; the cell does not remember where it sits.
  CGridCell MakeCell(int row, int col) {
    CGridCell c;
    c.SetGrid(self);
    c.m_nState = FixedBits(row, col);
    return c;
  }
  // At least 1, because OnKeyDown divides by this height to get its page size.
  int DefaultRowHeight() const { return std::max(1, def[0].GetHeight()); }
  int DefaultColWidth() const { return std::max(1, def[0].GetWidth()); }

  // Brings every per-row and per-column structure to the new counts. Existing content and extents
  // stay; new cells are added at the bottom and right. Negative counts are taken as 0.
  void Resize(int newRows, int newCols) {
    newRows = std::max(0, newRows);
    newCols = std::max(0, newCols);
    // Done before the cells go, while editCell still names an existing cell whose editing flag
    // Finish can clear.
    if (editor || list) Cancel();
    // The default extent goes to added entries only; rows and columns that stay keep the size they
    // had.
    rowH.resize(static_cast<size_t>(newRows), DefaultRowHeight());
    colW.resize(static_cast<size_t>(newCols), DefaultColWidth());
    if (!virtualMode) {
      cells.resize(static_cast<size_t>(newRows));
      for (int r = 0; r < newRows; ++r) {
        auto& row = cells[static_cast<size_t>(r)];
        // The row's old length decides what to do. With 5 cells and 3 wanted the row is cut and
        // the loop below does not run; with 3 cells and 5 wanted it adds columns 3 and 4.
        const int had = static_cast<int>(row.size());
        if (had > newCols) row.resize(static_cast<size_t>(newCols));
        for (int c = had; c < newCols; ++c) row.push_back(MakeCell(r, c));
      }
    } else {
      // Bits of cells outside the new size are dropped; otherwise they would come back, for
      // example as a selection, when the grid grows again.
      for (auto it = vstate.begin(); it != vstate.end();)
        it = ((it->first >> 20) >= newRows || (it->first & 0xFFFFF) >= newCols) ? vstate.erase(it) : std::next(it);
    }
    rows = newRows;
    cols = newCols;
    // Keeps the rule that the fixed counts never exceed the total counts, which the sums in
    // FixedHeight and FixedWidth index by.
    fixedRows = std::min(fixedRows, rows);
    fixedCols = std::min(fixedCols, cols);
    if (!Valid(focus.row, focus.col)) focus = CCellID();
    if (!Valid(anchor.row, anchor.col)) anchor = CCellID();
    if (sortCol >= cols) sortCol = -1;
    // Comes after the fixed counts are cut, since the bits are computed from them.
    StampFixed();
    // Marked before ClampScroll, which reads the total extents and would otherwise clamp against
    // the old ones.
    rowTopDirty = colLeftDirty = true;
    ClampScroll();
  }

  // --- cell state ---------------------------------------------------------------------------------
  UINT OwnState(int row, int col) const {
    if (!Valid(row, col)) return 0;
    if (virtualMode) {
      const auto it = vstate.find(Key(row, col));
      // A cell without an entry has no bits of its own; the fixed bits are never stored in the map
      // and are added here.
      return (it == vstate.end() ? 0 : it->second) | FixedBits(row, col);
    }
    return cells[static_cast<size_t>(row)][static_cast<size_t>(col)].m_nState;
  }
  // Replaces the cell's whole state. The caller's fixed bits are thrown away and recomputed from
  // the position, so no caller can turn a cell into a header or back.
  void SetOwnState(int row, int col, UINT s) {
    if (!Valid(row, col)) return;
    s = (s & ~(GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL)) | FixedBits(row, col);
    if (virtualMode) {
      // An entry that would be 0 is erased, so the map holds only cells with some bit set, however
      // many rows the virtual grid reports.
      const UINT kept = s & ~(GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL);
      if (kept) vstate[Key(row, col)] = kept;
      else vstate.erase(Key(row, col));
      return;
    }
    cells[static_cast<size_t>(row)][static_cast<size_t>(col)].m_nState = s;
  }
  bool Selected(int row, int col) const { return (OwnState(row, col) & GVIS_SELECTED) != 0; }
  void Select(int row, int col, bool on) {
    const UINT s = OwnState(row, col);
    SetOwnState(row, col, on ? (s | GVIS_SELECTED) : (s & ~GVIS_SELECTED));
  }
  // Calls f with the row and column of each selected cell. In virtual mode the order is that of
  // the hash map, so callers must not count on rows coming sorted, and f must not change the
  // selection, because Select can erase from the map being walked.
  template <class F>
  void ForEachSelected(F f) const {
    if (virtualMode) {
      for (const auto& [k, s] : vstate)
        if (s & GVIS_SELECTED) f(static_cast<int>(k >> 20), static_cast<int>(k & 0xFFFFF));
      return;
    }
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        if (cells[static_cast<size_t>(r)][static_cast<size_t>(c)].m_nState & GVIS_SELECTED) f(r, c);
  }
  void ClearSelection() {
    // The cells are gathered first and unselected afterwards, since unselecting may erase map
    // entries that the walk still needs.
    std::vector<std::pair<int, int>> sel;
    ForEachSelected([&](int r, int c) { sel.emplace_back(r, c); });
    for (auto [r, c] : sel) Select(r, c, false);
  }

  // The fields of one cell, from the kept cell or from the virtual-mode callback.
  void Fetch(int row, int col, GV_ITEM& item) {
    // An invalid position leaves everything but row and col as the caller passed it.
    item.row = row;
    item.col = col;
    if (!Valid(row, col)) return;
    if (!virtualMode) {
      const CGridCell& c = cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
      item.strText = c.m_strText;
      item.lParam = c.m_lParam;
      item.iImage = c.m_nImage;
      item.nState = c.m_nState;
      item.nFormat = c.GetFormat();
      // The colours are handed over raw, so CLR_DEFAULT may come through; DrawCell resolves it.
      // The format above has already fallen back to the default cell.
      item.crBkClr = c.m_crBkClr;
      item.crFgClr = c.m_crFgClr;
      if (const LOGFONT* f = c.GetFont()) item.lfFont = *f;
      item.nMargin = c.GetMargin();
    } else {
      GV_DISPINFO info;
      info.hdr.hwndFrom = self->m_hWnd;
      info.hdr.idFrom = static_cast<UINT_PTR>(self->GetDlgCtrlID());
      info.hdr.code = GVN_GETDISPINFO;
      info.item.row = row;
      info.item.col = col;
      // Asks for every field at once. Format and margin are filled in beforehand, so a callback
      // that sets only the text still gets the default cell's look.
      info.item.mask = GVIF_ALL;
      info.item.nFormat = DefaultFor(row, col).GetFormat();
      info.item.nMargin = DefaultFor(row, col).GetMargin();
      // A callback takes the place of the parent: the parent gets GVN_GETDISPINFO only when none
      // is set.
      if (callback) {
        callback(&info, callbackData);
      } else if (CWnd* parent = self->GetParent()) {
        parent->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
      }
      item = info.item;
      // Set again after the copy, because the receiver had the whole record in hand and may have
      // changed them.
      item.row = row;
      item.col = col;
      // The grid's own bits are added to the callback's. The callback can mark further states but
      // cannot take away the selection the grid keeps.
      item.nState |= OwnState(row, col);
    }
    if (focus.row == row && focus.col == col) item.nState |= GVIS_FOCUSED;
  }

  // --- geometry ---------------------------------------------------------------------------------
  void BuildOffsets() const {
    // Rebuilds the running sums lazily, so many changed extents cost a single pass at the next
    // question. With one fixed row and heights 20, 30, 20 the result is 0, 30, 50: the header is
    // left out. There is at least one entry even without data rows, which TotalHeight relies on
    // when it reads the last one.
    if (rowTopDirty) {
      rowTop.assign(static_cast<size_t>(std::max(0, rows - fixedRows) + 1), 0);
      for (int r = fixedRows; r < rows; ++r)
        rowTop[static_cast<size_t>(r - fixedRows + 1)] =
            rowTop[static_cast<size_t>(r - fixedRows)] + rowH[static_cast<size_t>(r)];
      rowTopDirty = false;
    }
    if (colLeftDirty) {
      colLeft.assign(static_cast<size_t>(std::max(0, cols - fixedCols) + 1), 0);
      for (int c = fixedCols; c < cols; ++c)
        colLeft[static_cast<size_t>(c - fixedCols + 1)] =
            colLeft[static_cast<size_t>(c - fixedCols)] + colW[static_cast<size_t>(c)];
      colLeftDirty = false;
    }
  }
  int FixedHeight() const {
    int h = 0;
    for (int r = 0; r < fixedRows; ++r) h += rowH[static_cast<size_t>(r)];
    return h;
  }
  int FixedWidth() const {
    int w = 0;
    for (int c = 0; c < fixedCols; ++c) w += colW[static_cast<size_t>(c)];
    return w;
  }
  long long TotalHeight() const {
    BuildOffsets();
    return rowTop.back();
  }
  long long TotalWidth() const {
    BuildOffsets();
    return colLeft.back();
  }
  CRect Client() const {
    CRect rc;
    // The window's client area without the shown bars. Its size depends on the flags of the last
    // UpdateScrollBars; the two checks at the end keep width and height from going negative in a
    // tiny window.
    if (self->m_hWnd) self->GetClientRect(&rc);
    if (vbarShown) rc.right -= kBarSize;
    if (hbarShown) rc.bottom -= kBarSize;
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
  }
  // Height left for scrolling rows, 0 when the headers fill the window.
  int DataHeight() const { return std::max(0, Client().Height() - FixedHeight()); }
  int DataWidth() const { return std::max(0, Client().Width() - FixedWidth()); }

  long long RowY(int row) const {  // top of a row in client coordinates
    if (row < fixedRows) {
      long long y = 0;
      for (int r = 0; r < row; ++r) y += rowH[static_cast<size_t>(r)];
      return y;
    }
    BuildOffsets();
    // May be negative or far below the window for rows out of view. With headers 20 high, a row
    // offset of 50 and scrollY 30 the row starts at 40.
    return FixedHeight() + rowTop[static_cast<size_t>(row - fixedRows)] - scrollY;
  }
  long long ColX(int col) const {
    if (col < fixedCols) {
      long long x = 0;
      for (int c = 0; c < col; ++c) x += colW[static_cast<size_t>(c)];
      return x;
    }
    BuildOffsets();
    return FixedWidth() + colLeft[static_cast<size_t>(col - fixedCols)] - scrollX;
  }
  // Gives the cell's full rectangle, even where a header band or the window edge hides part of it.
  // For an invalid cell it returns false and leaves rc untouched.
  bool CellRect(int row, int col, CRect& rc) const {
    if (!Valid(row, col)) return false;
    const long long x = ColX(col), y = RowY(row);
    rc.SetRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + colW[static_cast<size_t>(col)]),
               static_cast<int>(y + rowH[static_cast<size_t>(row)]));
    return true;
  }
  // The first non-fixed row whose bottom lies below the scroll position.
  int FirstVisibleRow() const {
    BuildOffsets();
    // Without data rows the answer is 'rows', an index past the end that callers must test for.
    if (rows <= fixedRows) return rows;
    // The search leaves out the last entry, the total, so the result is an existing row. With
    // offsets 0, 20, 50 and scrollY 20 the search over 0 and 20 ends at index 2, giving the second
    // data row, as the first is just out of view; with scrollY 19 it gives the first.
    const auto it = std::upper_bound(rowTop.begin(), rowTop.end() - 1, static_cast<long long>(scrollY));
    return fixedRows + std::max(0, static_cast<int>(it - rowTop.begin()) - 1);
  }
  int FirstVisibleCol() const {
    BuildOffsets();
    if (cols <= fixedCols) return cols;
    const auto it = std::upper_bound(colLeft.begin(), colLeft.end() - 1, static_cast<long long>(scrollX));
    return fixedCols + std::max(0, static_cast<int>(it - colLeft.begin()) - 1);
  }
  // The last row and column may be partly visible: each loop stops at the first one that starts at
  // or beyond the client edge. The range is invalid when there is no data row or no data column,
  // so callers that still need the headers must find those themselves.
  CCellRange VisibleNonFixed() const {
    const CRect client = Client();
    const int r0 = FirstVisibleRow(), c0 = FirstVisibleCol();
    if (r0 >= rows || c0 >= cols) return CCellRange();
    int r1 = r0;
    while (r1 + 1 < rows && RowY(r1 + 1) < client.bottom) ++r1;
    int c1 = c0;
    while (c1 + 1 < cols && ColX(c1 + 1) < client.right) ++c1;
    return CCellRange(r0, c0, r1, c1);
  }
  CCellID CellFromPoint(CPoint p, bool allowFixed) const {
    const CRect client = Client();
    // Points on the scroll bars lie outside this rectangle and hit no cell.
    if (!client.PtInRect(p)) return CCellID();
    int row = -1, col = -1;
    const int fh = FixedHeight(), fw = FixedWidth();
    if (p.y < fh) {
      long long y = 0;
      for (int r = 0; r < fixedRows; ++r) {
        y += rowH[static_cast<size_t>(r)];
        if (p.y < y) {
          row = r;
          break;
        }
      }
    } else {
      BuildOffsets();
      // Turns the window position into an offset within the data rows. With headers 20 high,
      // scrollY 10 and p.y 35 it is 25; among offsets 0, 20, 50 the first larger one has index 2,
      // so the second data row is hit. The test against the total keeps points below the last row
      // from yielding a row past the end.
      const long long v = p.y - fh + scrollY;
      if (v < TotalHeight()) {
        const auto it = std::upper_bound(rowTop.begin(), rowTop.end(), v);
        row = fixedRows + static_cast<int>(it - rowTop.begin()) - 1;
      }
    }
    if (p.x < fw) {
      long long x = 0;
      for (int c = 0; c < fixedCols; ++c) {
        x += colW[static_cast<size_t>(c)];
        if (p.x < x) {
          col = c;
          break;
        }
      }
    } else {
      BuildOffsets();
      const long long v = p.x - fw + scrollX;
      if (v < TotalWidth()) {
        const auto it = std::upper_bound(colLeft.begin(), colLeft.end(), v);
        col = fixedCols + static_cast<int>(it - colLeft.begin()) - 1;
      }
    }
    // A row or column still at -1 means the point lies beyond the last cell in that direction.
    if (!Valid(row, col)) return CCellID();
    if (!allowFixed && Fixed(row, col)) return CCellID();
    return CCellID(row, col);
  }

  // --- scrolling -----------------------------------------------------------------------------------
  void ClampScroll() {
    // The furthest scroll puts the last row at the bottom of the data area: 500 pixels of rows in
    // 200 leave at most 300. Content that fits gives 0, which also resets an old position after
    // rows were removed.
    const long long maxY = std::max(0LL, TotalHeight() - DataHeight());
    const long long maxX = std::max(0LL, TotalWidth() - DataWidth());
    scrollY = static_cast<int>(std::clamp<long long>(scrollY, 0, maxY));
    scrollX = static_cast<int>(std::clamp<long long>(scrollX, 0, maxX));
  }
  // Decides which bars are needed, then clamps the position, creates, places and fills the bars.
  // Does nothing without a window, so the constructor and the setters can call it before one
  // exists.
  void UpdateScrollBars() {
    if (!self->m_hWnd) return;
    barsDirty = false;
    CRect full;
    self->GetClientRect(&full);
    const long long th = TotalHeight(), tw = TotalWidth();
    const int fh = FixedHeight(), fw = FixedWidth();
    // Measured against the full client area and not Client(), whose size reflects the previous
    // decision.
    bool needV = th > full.Height() - fh;
    bool needH = tw > full.Width() - fw;
    // A bar in one direction takes kBarSize pixels from the other and can make the second bar
    // necessary. In a 200 by 200 window without headers, content 190 wide and 300 high needs the
    // vertical bar; that leaves 184 pixels of width, so the horizontal one is needed too.
    if (needV && !needH) needH = tw > full.Width() - fw - kBarSize;
    if (needH && !needV) needV = th > full.Height() - fh - kBarSize;
    // Stored before ClampScroll, which measures the data area through these flags.
    vbarShown = needV;
    hbarShown = needH;
    ClampScroll();
    // Both bars are created together, so testing one is enough. OnDestroy drops both.
    if (!vbar) {
      vbar = std::make_unique<CScrollBar>();
      vbar->Create(WS_CHILD | SBS_VERT, CRect(0, 0, kBarSize, kBarSize), self, kVScrollId);
      hbar = std::make_unique<CScrollBar>();
      hbar->Create(WS_CHILD | SBS_HORZ, CRect(0, 0, kBarSize, kBarSize), self, kHScrollId);
    }
    const int barW = needV ? kBarSize : 0, barH = needH ? kBarSize : 0;
    if (needV) {
      vbar->MoveWindow(full.right - kBarSize, 0, kBarSize, std::max(0, full.Height() - barH));
      SCROLLINFO si;
      si.fMask = SIF_ALL;
      si.nMin = 0;
      // Windows lets the thumb go to nMax - nPage + 1. With 500 pixels of rows and a page of 200
      // that is 499 - 200 + 1 = 300, the same limit as in ClampScroll.
      si.nMax = static_cast<int>(std::max(0LL, th - 1));
      si.nPage = static_cast<UINT>(std::max(1, full.Height() - fh - barH));
      si.nPos = scrollY;
      vbar->SetScrollInfo(&si);
    }
    if (needH) {
      hbar->MoveWindow(0, full.bottom - kBarSize, std::max(0, full.Width() - barW), kBarSize);
      SCROLLINFO si;
      si.fMask = SIF_ALL;
      si.nMin = 0;
      si.nMax = static_cast<int>(std::max(0LL, tw - 1));
      si.nPage = static_cast<UINT>(std::max(1, full.Width() - fw - barW));
      si.nPos = scrollX;
      hbar->SetScrollInfo(&si);
    }
    vbar->ShowWindow(needV ? SW_SHOW : SW_HIDE);
    hbar->ShowWindow(needH ? SW_SHOW : SW_HIDE);
  }
  // The single way by which user scrolling changes the position. Callers may pass values out of
  // range, such as a negative offset or the total height, because they are clamped here.
  void ScrollTo(int x, int y) {
    const int ox = scrollX, oy = scrollY;
    scrollX = x;
    scrollY = y;
    ClampScroll();
    // Compared after clamping, so a scroll request at the end of the list does not end an open
    // edit or repaint.
    if (ox == scrollX && oy == scrollY) return;
    // The editor is a child window placed over the cell when the edit began and does not move with
    // the rows, so the edit ends and its text is kept.
    if (editor || list) Finish(true);
    if (vbar && vbarShown) vbar->SetScrollPos(scrollY);
    if (hbar && hbarShown) hbar->SetScrollPos(scrollX);
    Redraw();
  }
  void EnsureVisible(int row, int col) {
    if (!Valid(row, col)) return;
    // Row heights set since the last update may have changed which bars show, and with them the
    // data area measured below.
    if (barsDirty) UpdateScrollBars();
    int x = scrollX, y = scrollY;
    if (row >= fixedRows) {
      BuildOffsets();
      const long long top = rowTop[static_cast<size_t>(row - fixedRows)];
      const long long bottom = top + rowH[static_cast<size_t>(row)];
      // Above the view, the row goes to the top; below it, just far enough to show the whole row.
      // For a row from 100 to 130 in a data area of 100 at position 0, the new position is 100 -
      // (100 - 30) = 30. A row taller than the area is aligned to its top.
      if (top < y) y = static_cast<int>(top);
      else if (bottom > y + DataHeight())
        y = static_cast<int>(std::max(top - std::max(0LL, DataHeight() - (bottom - top)), 0LL));
    }
    if (col >= fixedCols) {
      BuildOffsets();
      const long long left = colLeft[static_cast<size_t>(col - fixedCols)];
      const long long right = left + colW[static_cast<size_t>(col)];
      if (left < x) x = static_cast<int>(left);
      else if (right > x + DataWidth())
        x = static_cast<int>(std::max(left - std::max(0LL, DataWidth() - (right - left)), 0LL));
    }
    // Both directions go in one call, so an open edit ends and the grid repaints at most once.
    ScrollTo(x, y);
  }

  // While drawing is switched off the request is dropped, not remembered; SetRedraw invalidates
  // the whole window when drawing is switched on again.
  void Redraw() {
    if (allowDraw && self->m_hWnd) self->Invalidate(FALSE);
  }

  // --- notifications -------------------------------------------------------------------------------
  LRESULT Notify(UINT code, int row, int col) {
    CWnd* parent = self->GetParent();
    // Without a parent or a window the answer is 0, which callers take as consent, as only
    // negative answers refuse.
    if (!parent || !self->m_hWnd) return 0;
    NM_GRIDVIEW nm;
    nm.hdr.hwndFrom = self->m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(self->GetDlgCtrlID());
    nm.hdr.code = code;
    nm.iRow = row;
    nm.iColumn = col;
    // Sent, not posted: the parent may change the grid before this returns, so callers must not
    // rely on cell references taken earlier.
    return parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  }
  LRESULT NotifyItem(UINT code, int row, int col, const CString& text) {
    CWnd* parent = self->GetParent();
    if (!parent || !self->m_hWnd) return 0;
    GV_DISPINFO info;
    info.hdr.hwndFrom = self->m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(self->GetDlgCtrlID());
    info.hdr.code = code;
    info.item.row = row;
    info.item.col = col;
    info.item.mask = GVIF_TEXT;
    info.item.strText = text;
    return parent->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
  }

  // --- selection ---------------------------------------------------------------------------------
  // Selects the range (cells only, not the fixed ones unless the range is inside them).
  void SelectRange(CCellRange range, bool keep) {
    if (!keep) ClearSelection();
    // Clips to the grid. An unset range of -1 becomes a minimum of 0 with a maximum of -1, which
    // IsValid rejects below.
    range.Set(std::max(0, range.GetMinRow()), std::max(0, range.GetMinCol()), std::min(rows - 1, range.GetMaxRow()),
              std::min(cols - 1, range.GetMaxCol()));
    // The old selection is already gone at this point, so an invalid range with 'keep' false
    // simply clears.
    if (!range.IsValid() || !selectable) return;
    for (int r = range.GetMinRow(); r <= range.GetMaxRow(); ++r)
      for (int c = range.GetMinCol(); c <= range.GetMaxCol(); ++c) Select(r, c, true);
  }
  CCellRange RowRange(int r0, int r1) const {
    // Takes the two rows in either order and leaves out the fixed columns; if every column is
    // fixed it starts at column 0.
    return CCellRange(std::min(r0, r1), fixedCols < cols ? fixedCols : 0, std::max(r0, r1), cols - 1);
  }
  // A tap or a key moved to 'cell': selects as the switches say. 'extend' (shift) grows the
  // range from the anchor; 'toggle' (control) adds or removes the cell's row or the cell.
  void Choose(CCellID cell, bool extend, bool toggle) {
    if (!Valid(cell.row, cell.col)) return;
    // The parent is asked before anything changes; a negative answer leaves selection, focus and
    // anchor as they were.
    if (Notify(GVN_SELCHANGING, cell.row, cell.col) < 0) return;
    // Shift and control are ignored in single-row mode, so each choice replaces the previous one.
    if (singleRow) extend = toggle = false;
    if (!selectable) {
      focus = cell;
    } else if (listMode) {
      if (toggle) {
        // One cell decides for the whole row: if it is selected the row is cleared, otherwise it
        // is filled. The column is moved into the non-fixed ones first, since the fixed ones are
        // not part of the row's selection.
        const bool on = !Selected(cell.row, std::min(cols - 1, std::max(fixedCols, cell.col)));
        const CCellRange rr = RowRange(cell.row, cell.row);
        for (int c = rr.GetMinCol(); c <= rr.GetMaxCol(); ++c) Select(cell.row, c, on);
        anchor = cell;
      } else if (extend && anchor.IsValid()) {
        // The anchor stays where it is, so a further shift tap can shrink the range as well as
        // grow it.
        SelectRange(RowRange(anchor.row, cell.row), false);
      } else {
        SelectRange(RowRange(cell.row, cell.row), false);
        anchor = cell;
      }
    } else {
      if (toggle) {
        Select(cell.row, cell.col, !Selected(cell.row, cell.col));
        anchor = cell;
      } else if (extend && anchor.IsValid()) {
        CCellRange r(std::min(anchor.row, cell.row), std::min(anchor.col, cell.col), std::max(anchor.row, cell.row),
                     std::max(anchor.col, cell.col));
        // Limits the block to the column just reached: from anchor (2, 1) to cell (5, 3), rows 2
        // to 5 of column 3 are selected.
        if (singleCol) r.Set(r.GetMinRow(), cell.col, r.GetMaxRow(), cell.col);
        SelectRange(r, false);
      } else {
        SelectRange(CCellRange(cell.row, cell.col, cell.row, cell.col), false);
        anchor = cell;
      }
    }
    focus = cell;
    EnsureVisible(cell.row, cell.col);
    Redraw();
    // Sent last, so the parent reads the new focus and selection from its handler.
    Notify(GVN_SELCHANGED, cell.row, cell.col);
  }

  // --- editing -------------------------------------------------------------------------------
  bool CanEdit(int row, int col) const {
    // Header cells can never be edited, whatever their state bits say.
    if (!editable || !Valid(row, col) || Fixed(row, col)) return false;
    return (OwnState(row, col) & GVIS_READONLY) == 0;
  }
  // Opens an edit on the cell. 'ch' is the character typed to start it, or 0 when the cell's
  // present text is to be edited. Returns false when the cell cannot be edited, the parent refuses
  // or no window could be created.
  bool Begin(int row, int col, UINT ch) {
    if (editor || list) Finish(true);
    retired.clear();
    retiredLists.clear();
    // Tested after the previous edit has ended, since the parent hears of that end and may change
    // this cell in response.
    if (!CanEdit(row, col)) return false;
    if (NotifyItem(GVN_BEGINLABELEDIT, row, col, CString()) < 0) return false;
    // Scrolls before the cell's rectangle is taken, because the editor is placed at that
    // rectangle.
    EnsureVisible(row, col);
    GV_ITEM item;
    Fetch(row, col, item);
    CRect rc;
    CellRect(row, col, rc);
    UINT mode = 0;
    BOOL show = FALSE;
    if (!virtualMode) {
      const CGridCell& c = cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
      // An option list comes before the edit mode. The typed character is not handed on, so a list
      // opened by typing starts with the option that matches the cell's text.
      if (const auto* options = c.GetOptions()) return BeginList(row, col, *options, item.strText, rc);
      mode = c.m_nEditExMode;
      show = c.m_bEditExShow;
    }
    DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    if (item.nFormat & DT_RIGHT) style |= ES_RIGHT;
    else if (item.nFormat & DT_CENTER) style |= ES_CENTER;
    // Several lines are offered only together with an extended edit mode; the flag alone has no
    // effect.
    const bool multi = show && mode != 0;
    if (multi) {
      style |= ES_MULTILINE | ES_WANTRETURN;
      // Without horizontal scrolling a multi-line edit field wraps long lines at its width.
      style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
      // At least three row heights tall: over a row 20 high the editor covers 60 pixels, hiding
      // the rows below while it is open.
      rc.bottom = std::max<LONG>(rc.bottom, rc.top + 3 * rowH[static_cast<size_t>(row)]);
    }
    // A printable character replaces the old text; anything below 0x20 edits the old text.
    const CString text = ch >= 0x20 ? CString(static_cast<wchar_t>(ch)) : CString(item.strText);
    std::unique_ptr<CEdit> e;
    if (mode != 0) {
      if (auto factory = tw::grid::GetExtendedEditFactory()) {
        tw::grid::EditorRequest req;
        req.grid = self;
        req.row = row;
        req.col = col;
        req.id = kEditorId;
        req.style = style;
        req.rect = rc;
        req.text = text;
        req.mode = mode;
        req.multiLine = multi;
        e.reset(factory(req));
        // The factory may return nothing or an editor whose window could not be created; both end
        // in the plain field below.
        if (e && !e->m_hWnd) e.reset();
      }
    }
    if (!e) {
      e = std::make_unique<CEdit>();
      if (!e->Create(style, rc, self, kEditorId)) return false;
      e->SetWindowText(text);
    }
    if (CFont* f = DefaultFor(row, col).GetFontObject()) e->SetFont(f, FALSE);
    // Stored before the focus moves. OnKillFocus compares the window gaining the focus with this
    // pointer; set later, the parent would be told that the focus had left the grid.
    editor = std::move(e);
    editCell = CCellID(row, col);
    if (!virtualMode) cells[static_cast<size_t>(row)][static_cast<size_t>(col)].m_bEditing = TRUE;
    editor->SetFocus();
    const int len = editor->GetWindowTextLength();
    // After a typed character the caret stands behind it, so the next key continues the text.
    // Otherwise the whole text is selected and typing replaces it.
    if (ch >= 0x20) editor->SetSel(len, len);
    else editor->SetSel(0, -1);
    return true;
  }
  // A list cell's edit: a drop-down list of the options over the cell, the option equal to
  // the cell's text selected.
  bool BeginList(int row, int col, const std::vector<CString>& options, const CString& text, const CRect& cell) {
    auto box = std::make_unique<CComboBox>();
    CRect rc = cell;
    // The height given to a drop-down list includes its open part: one line for the closed field
    // and one for each option. Three options over a cell 24 high give 24 * 4 = 96.
    rc.bottom = rc.top + std::max<LONG>(cell.Height(), 20) * (1 + static_cast<LONG>(options.size()));
    if (!box->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, rc, self, kEditorId))
      return false;
    // The first matching option wins. Without a match nothing is selected, and Finish then falls
    // back to the cell's text.
    int selected = -1;
    for (std::size_t i = 0; i < options.size(); ++i) {
      box->AddString(options[i]);
      if (selected < 0 && options[i].CompareNoCase(text) == 0) selected = static_cast<int>(i);
    }
    box->SetCurSel(selected);
    if (CFont* f = DefaultFor(row, col).GetFontObject()) box->SetFont(f, FALSE);
    // As with the editor, the pointer must be set before the list takes the focus.
    list = std::move(box);
    editCell = CCellID(row, col);
    cells[static_cast<size_t>(row)][static_cast<size_t>(col)].m_bEditing = TRUE;
    list->SetFocus();
    return true;
  }
  // Ends the open edit; 'keep' stores the text (unless the parent refuses it).
  void Finish(bool keep) {
    // The common end of each edit, whether kept or thrown away. The order matters: read the text,
    // close the window, retire the object, and only then tell the parent, who thus finds a grid
    // with no edit open.
    if ((!editor && !list) || ending) return;
    ending = true;
    CString text;
    CWnd* window = editor ? static_cast<CWnd*>(editor.get()) : static_cast<CWnd*>(list.get());
    const CCellID cell = editCell;
    if (editor) {
      editor->GetWindowText(text);
    } else {
      const int chosen = list->GetCurSel();
      if (chosen >= 0) list->GetLBText(chosen, text);
      else text = self->GetItemText(cell.row, cell.col);
    }
    // Asked before the window is hidden, because hiding or destroying it takes the focus away.
    const bool hadFocus = CWnd::GetFocus() == window;
    editCell = CCellID();
    if (!virtualMode && Valid(cell.row, cell.col))
      cells[static_cast<size_t>(cell.row)][static_cast<size_t>(cell.col)].m_bEditing = FALSE;
    window->ShowWindow(SW_HIDE);
    // The focus goes to the grid only if the editor had it; when the user has moved to another
    // control it stays there.
    if (hadFocus) self->SetFocus();
    window->DestroyWindow();
    // Moving the pointer out leaves 'editor' null, which is how the rest of the grid knows that no
    // edit is open.
    if (editor) retired.push_back(std::move(editor));
    else retiredLists.push_back(std::move(list));
    if (keep && Valid(cell.row, cell.col)) {
      // Read before the parent is asked, so that the comparison uses the text from before the edit
      // even if the handler writes to the cell.
      const CString old = self->GetItemText(cell.row, cell.col);
      const LRESULT answer = NotifyItem(GVN_ENDLABELEDIT, cell.row, cell.col, text);
      // A negative answer refuses the text. An unchanged text does not mark the cell as modified.
      // In virtual mode nothing is stored here: the owner of the data takes the text from the
      // notification.
      if (answer >= 0 && !virtualMode && old != text) {
        CGridCell& c = cells[static_cast<size_t>(cell.row)][static_cast<size_t>(cell.col)];
        c.m_strText = text;
        c.m_nState |= GVIS_MODIFIED;
      }
    }
    ending = false;
    Redraw();
  }
  void Cancel() { Finish(false); }
  // The editor lost the focus to 'now' for good: the edit ends with its text, and the grid's
  // parent hears that the focus has left the grid unless it went to the grid or inside it.
  void EndForFocusLoss(CWnd* now) {
    // The edit ends first, so the parent has the new text before the message about the lost focus
    // reaches it.
    Finish(true);
    if (now != self && !(now && self->IsChild(now))) {
      if (CWnd* parent = self->GetParent()) parent->PostMessage(WM_USER, static_cast<WPARAM>(self->GetDlgCtrlID()), 0);
    }
  }

  // --- sorting ----------------------------------------------------------------------------------
  bool Sort(PFNLVCOMPARE fn, int col, bool ascending, LPARAM data) {
    if (col < 0 || col >= cols) return false;
    sortCol = col;
    sortAsc = ascending;
    // The grid holds no rows to move in virtual mode; it records column and direction, and putting
    // the data in order is up to its owner.
    if (virtualMode) {
      Redraw();
      return true;
    }
    // Ended before the rows move, because editCell names the cell by its row number.
    if (editor || list) Finish(true);
    // The caller's function comes first, then the one set by SetCompareFunction, then the text
    // comparison.
    if (!fn) fn = compare ? compare : &CGridCtrl::pfnCellTextCompare;
    const auto first = cells.begin() + fixedRows;
    // Row heights and focus travel with their rows.
    std::vector<int> order(static_cast<size_t>(rows - fixedRows));
    // Row numbers are sorted instead of the rows themselves, so that cells and heights can be put
    // in the same new order afterwards.
    std::iota(order.begin(), order.end(), fixedRows);
    const CCellID oldFocus = focus;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const auto* ca = &cells[static_cast<size_t>(a)][static_cast<size_t>(col)];
      const auto* cb = &cells[static_cast<size_t>(b)][static_cast<size_t>(col)];
      // Descending swaps the arguments and does not reverse the result, so rows that compare equal
      // keep their order in both directions. The function receives pointers to the two cells cast
      // to LPARAM.
      const int r = ascending ? fn(reinterpret_cast<LPARAM>(ca), reinterpret_cast<LPARAM>(cb), data)
                              : fn(reinterpret_cast<LPARAM>(cb), reinterpret_cast<LPARAM>(ca), data);
      return r < 0;
    });
    std::vector<std::vector<CGridCell>> sorted;
    std::vector<int> heights;
    sorted.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      // Whole rows are moved, not copied. With one fixed row and order 3, 1, 2, the old row 3
      // becomes row 1 and takes its height along.
      sorted.push_back(std::move(cells[static_cast<size_t>(order[i])]));
      heights.push_back(rowH[static_cast<size_t>(order[i])]);
      if (oldFocus.row == order[i]) focus.row = fixedRows + static_cast<int>(i);
      if (anchor.row == order[i]) anchor.row = fixedRows + static_cast<int>(i);
    }
    std::move(sorted.begin(), sorted.end(), first);
    std::copy(heights.begin(), heights.end(), rowH.begin() + fixedRows);
    // The heights changed places, so the offsets no longer match even though the total is the
    // same.
    rowTopDirty = true;
    Redraw();
    return true;
  }

  // --- drawing ----------------------------------------------------------------------------------
  COLORREF Or(COLORREF c, COLORREF fallback) const { return c == CLR_DEFAULT ? fallback : c; }
  // Draws one cell in layers: background, image, sort mark, text, group line, focus frame. Image
  // and mark each narrow the rectangle left for the text. The rectangle may reach beyond the
  // visible part; the caller sets the clipping.
  void DrawCell(CDC& dc, int row, int col, const CRect& rc) {
    GV_ITEM item;
    Fetch(row, col, item);
    const bool fixed = Fixed(row, col);
    const bool selected = !fixed && (item.nState & GVIS_SELECTED);
    const bool focused = focus.row == row && focus.col == col;
    const CGridDefaultCell& d = DefaultFor(row, col);
    COLORREF bk, fg;
    if (fixed) {
      // The first colour that was set wins: the cell's, its default cell's, the grid's, then the
      // system's.
      bk = Or(item.crBkClr, Or(d.GetBackClr(), Or(fixedBkColour, GetSysColor(COLOR_BTNFACE))));
      fg = Or(item.crFgClr, Or(d.GetTextClr(), Or(fixedTextColour, GetSysColor(COLOR_BTNTEXT))));
      // Tracking shows the focus cell's row and column in the headers.
      if (trackFocus && focus.IsValid() &&
          ((row < fixedRows && col == focus.col) || (col < fixedCols && row == focus.row)))
        bk = RGB(GetRValue(bk) * 4 / 5, GetGValue(bk) * 4 / 5, GetBValue(bk) * 4 / 5);
    } else if (selected) {
      // Selection overrides the cell's own colours, so a selected cell looks the same whatever
      // colours it was given.
      bk = GetSysColor(COLOR_HIGHLIGHT);
      fg = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else {
      bk = Or(item.crBkClr, Or(d.GetBackClr(), Or(textBkColour, GetSysColor(COLOR_WINDOW))));
      fg = Or(item.crFgClr, Or(d.GetTextClr(), Or(textColour, GetSysColor(COLOR_WINDOWTEXT))));
    }
    CRect cell = rc;
    // Leaves the last pixel column and row free for the grid lines, which Paint draws over the
    // data cells afterwards.
    if (gridLines & GVL_VERT) cell.right -= 1;
    if (gridLines & GVL_HORZ) cell.bottom -= 1;
    dc.FillSolidRect(&cell, bk);
    if (fixed) dc.Draw3dRect(&cell, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));

    // A margin of 0 in the record counts as not given.
    const int margin = static_cast<int>(item.nMargin ? item.nMargin : d.GetMargin());
    CRect text = cell;
    text.DeflateRect(margin, 0);
    // An index outside the image list draws no image, and the text then keeps the full width.
    if (images && item.iImage >= 0 && item.iImage < images->GetImageCount()) {
      int cx = 16, cy = 16;
      images->GetIconSize(&cx, &cy);
      images->Draw(&dc, item.iImage, CPoint(text.left, cell.top + (cell.Height() - cy) / 2), ILD_TRANSPARENT);
      text.left += cx + margin;
    }
    // Sort marks, on header cells only: the grid's own sort column, or the marks a callback set.
    // On an ordinary cell the descending bit marks the end of a group (a line under the row).
    UINT marks = fixed ? item.nState & (GVIS_SORTASCENDING | GVIS_SORTDESCENDING) : 0;
    // A kept grid marks only its lowest header row, from its own sort column. A virtual grid shows
    // the marks its callback sets.
    if (!virtualMode && row < fixedRows && row == fixedRows - 1 && col == sortCol && headerSort)
      marks = sortAsc ? GVIS_SORTASCENDING : GVIS_SORTDESCENDING;
    // The mark is left out in a column too narrow for it, so that some text can still be seen.
    if (marks && text.Width() > 12) {
      // Half the width of the triangle. In a cell 20 high at the top of the window it is 4: the
      // ascending mark has its base at y 12 and its tip at y 7, and the text then loses 2 * 4 + 3
      // = 11 pixels on the right.
      const int s = std::min(4, cell.Height() / 4);
      const int cx = text.right - s - 1, cy = cell.top + cell.Height() / 2;
      POINT tri[3];
      if (marks & GVIS_SORTASCENDING) {
        tri[0] = {cx - s, cy + s / 2};
        tri[1] = {cx + s, cy + s / 2};
        tri[2] = {cx, cy - s / 2 - 1};
      } else {
        tri[0] = {cx - s, cy - s / 2};
        tri[1] = {cx + s, cy - s / 2};
        tri[2] = {cx, cy + s / 2 + 1};
      }
      CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
      CBrush brush(GetSysColor(COLOR_BTNSHADOW));
      CPen* op = dc.SelectObject(&pen);
      CBrush* ob = dc.SelectObject(&brush);
      dc.Polygon(tri, 3);
      // Pen and brush must be out of the device context before their objects are destroyed at the
      // end of this block.
      dc.SelectObject(op);
      dc.SelectObject(ob);
      text.right -= 2 * s + 3;
    }
    if (!item.strText.IsEmpty() && text.Width() > 0) {
      // Holds whatever font is made for this cell alone, the callback's font as well as a bold
      // one. It is declared out here so that it lives until the text is drawn.
      CFont bold;
      CFont* font = nullptr;
      if (!virtualMode) font = cells[static_cast<size_t>(row)][static_cast<size_t>(col)].GetFontObject();
      else if (item.mask & GVIF_FONT && item.lfFont.lfHeight != 0) {
        bold.CreateFontIndirect(&item.lfFont);
        font = &bold;
      }
      if (!font) font = d.GetFontObject();
      if (item.nState & GVIS_NAMECOLUMN) {
        LOGFONT lf{};
        // The description is read before 'bold' is deleted below, because 'font' may point to that
        // very object.
        if (font) font->GetLogFont(&lf);
        lf.lfWeight = FW_BOLD;
        bold.DeleteObject();
        bold.CreateFontIndirect(&lf);
        font = &bold;
      }
      CFont* old = font ? dc.SelectObject(font) : nullptr;
      dc.SetBkMode(TRANSPARENT);
      dc.SetTextColor(fg);
      dc.DrawText(item.strText, &text, static_cast<UINT>(item.nFormat) | DT_NOPREFIX | DT_END_ELLIPSIS);
      // Taken out of the device context before 'bold' goes out of scope.
      if (old) dc.SelectObject(old);
    }
    // This bit has the same value as the descending sort mark, so the test for a non-fixed cell
    // decides which of the two is meant.
    if (!fixed && (item.nState & GVIS_GROUPEND)) {
      CPen pen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
      CPen* op = dc.SelectObject(&pen);
      dc.MoveTo(cell.left, cell.bottom - 1);
      dc.LineTo(cell.right, cell.bottom - 1);
      dc.SelectObject(op);
    }
    if (focused && frameFocus && !fixed) {
      CRect f = cell;
      // Takes the text colour that goes with the background, so the frame stands out on selected
      // and unselected cells alike.
      CBrush b(selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
      dc.FrameRect(&f, &b);
    }
  }
  void Paint(CDC& dc) {
    // Done before the client area is measured, since it may show or hide a bar.
    if (barsDirty) UpdateScrollBars();
    const CRect client = Client();
    CRect full;
    self->GetClientRect(&full);
    // Fills the whole window first, including the part beyond the last cell; OnEraseBkgnd does
    // nothing because of this.
    dc.FillSolidRect(&full, Or(bkColour, GetSysColor(COLOR_APPWORKSPACE)));
    if (rows == 0 || cols == 0) return;
    const int fh = FixedHeight(), fw = FixedWidth();
    const CCellRange vis = VisibleNonFixed();
    auto rowsToDraw = [&](auto f) {
      for (int r = 0; r < fixedRows; ++r) f(r);
      if (vis.IsValid())
        for (int r = vis.GetMinRow(); r <= vis.GetMaxRow(); ++r) f(r);
    };
    // The header row's columns show even when there is no data row below them.
    int col0 = FirstVisibleCol(), col1 = col0 - 1;
    if (col0 < cols) {
      col1 = col0;
      while (col1 + 1 < cols && ColX(col1 + 1) < client.right) ++col1;
    }
    auto colsToDraw = [&](auto f) {
      for (int c = 0; c < fixedCols; ++c) f(c);
      for (int c = col0; c <= col1; ++c) f(c);
    };
    // Non-fixed cells first, clipped to their area, then the fixed bands over them.
    dc.SaveDC();
    dc.IntersectClipRect(client.left, client.top, client.right, client.bottom);
    // Two states are saved: the outer one limits drawing to the area without bars, the inner one
    // to the data area. Restoring 'saved' lifts only the inner limit, so the headers can be drawn
    // next.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(fw, fh, client.right, client.bottom);
    // Where the last visible cell ends. The grid lines stop there and do not run on across the
    // empty background.
    long long dataRight = fw, dataBottom = fh;
    if (vis.IsValid()) {
      for (int r = vis.GetMinRow(); r <= vis.GetMaxRow(); ++r)
        for (int c = vis.GetMinCol(); c <= vis.GetMaxCol(); ++c) {
          CRect rc;
          CellRect(r, c, rc);
          DrawCell(dc, r, c, rc);
        }
      dataRight = ColX(vis.GetMaxCol()) + colW[static_cast<size_t>(vis.GetMaxCol())];
      dataBottom = RowY(vis.GetMaxRow()) + rowH[static_cast<size_t>(vis.GetMaxRow())];
    }
    dc.RestoreDC(saved);
    rowsToDraw([&](int r) {
      colsToDraw([&](int c) {
        // The two loops cross header rows with data columns and data rows with header columns; the
        // pairs that are plain data cells were drawn above.
        if (!Fixed(r, c)) return;
        CRect rc;
        CellRect(r, c, rc);
        // Fixed rows scroll sideways with the data and fixed columns up and down, so they
        // must not paint over the other band.
        const int s = dc.SaveDC();
        if (r < fixedRows && c >= fixedCols) dc.IntersectClipRect(fw, 0, client.right, fh);
        if (c < fixedCols && r >= fixedRows) dc.IntersectClipRect(0, fh, fw, client.bottom);
        DrawCell(dc, r, c, rc);
        dc.RestoreDC(s);
      });
    });
    // Grid lines along the right and bottom edge of each non-fixed cell.
    CPen pen(PS_SOLID, 1, lineColour);
    CPen* old = dc.SelectObject(&pen);
    const int right = static_cast<int>(std::min<long long>(dataRight, client.right));
    const int bottom = static_cast<int>(std::min<long long>(dataBottom, client.bottom));
    if (vis.IsValid()) {
      if (gridLines & GVL_HORZ)
        for (int r = vis.GetMinRow(); r <= vis.GetMaxRow(); ++r) {
          // The last pixel of the row, which DrawCell left free. A line that would fall inside the
          // header band is skipped.
          const int y = static_cast<int>(RowY(r) + rowH[static_cast<size_t>(r)] - 1);
          if (y < fh) continue;
          dc.MoveTo(fw, y);
          dc.LineTo(right, y);
        }
      if (gridLines & GVL_VERT)
        for (int c = vis.GetMinCol(); c <= vis.GetMaxCol(); ++c) {
          const int x = static_cast<int>(ColX(c) + colW[static_cast<size_t>(c)] - 1);
          if (x < fw) continue;
          dc.MoveTo(x, fh);
          dc.LineTo(x, bottom);
        }
    }
    // The old pen goes back while 'pen' still exists; the next line then undoes the outer saved
    // state.
    dc.SelectObject(old);
    dc.RestoreDC(-1);
    // The square where the two bars meet belongs to neither of them, so it is filled here.
    if (vbarShown && hbarShown)
      dc.FillSolidRect(full.right - kBarSize, full.bottom - kBarSize, kBarSize, kBarSize, GetSysColor(COLOR_BTNFACE));
  }

  // --- sizing by dragging ---------------------------------------------------------------------
  // The column whose right edge lies under x in a fixed row (or -1), likewise for rows.
  int ColumnEdgeAt(CPoint p) const {
    if (!colResize || p.y >= FixedHeight()) return -1;
    // Edges can be grabbed in the header rows only. With a slack of 3, an edge at x 100 is hit
    // from 97 to 103; where two edges are that close, the lower column wins.
    for (int c = 0; c < cols; ++c) {
      const long long edge = ColX(c) + colW[static_cast<size_t>(c)];
      if (std::llabs(edge - p.x) <= kSizerSlack) return c;
    }
    return -1;
  }
  int RowEdgeAt(CPoint p) const {
    // Rows are sized from the fixed columns, so a grid without any offers no row edges.
    if (!rowResize || p.x >= FixedWidth() || fixedCols == 0) return -1;
    const int first = FirstVisibleRow();
    for (int r = 0; r < rows; ++r) {
      // Jumps over the rows scrolled out of view: r is set to one before the first visible row and
      // the loop's increment lands on it. This keeps a pointer press cheap in a long list.
      if (r >= fixedRows && r < first) {
        r = first - 1;
        continue;
      }
      const long long edge = RowY(r) + rowH[static_cast<size_t>(r)];
      // Edges only go further down from here, so the rest of the list need not be looked at.
      if (edge > Client().bottom + kSizerSlack) break;
      if (std::llabs(edge - p.y) <= kSizerSlack) return r;
    }
    return -1;
  }
};

}  // namespace tw::detail

using tw::detail::GridImpl;

IMPLEMENT_DYNCREATE(CGridCtrl, CWnd)

CGridCtrl::CGridCtrl(int rows, int cols, int fixedRows, int fixedCols) : m_grid(std::make_unique<GridImpl>(this)) {
  // The rows and columns come before the fixed counts, which enlarge the grid if they exceed it:
  // no rows with one fixed row gives one row. No window exists yet, so the bar updates and redraws
  // inside these calls do nothing.
  tw::grid::RegisterGridClass();
  m_grid->Resize(rows, cols);
  SetFixedRowCount(fixedRows);
  SetFixedColumnCount(fixedCols);
}

// An open edit is closed without telling the parent, as Finish is not called. The grid's own
// window must go here too, because OnDestroy uses m_grid, which is gone once this body has ended.
CGridCtrl::~CGridCtrl() {
  if (m_grid->list) {
    m_grid->list->DestroyWindow();
    m_grid->list.reset();
  }
  if (m_grid->editor) {
    m_grid->editor->DestroyWindow();
    m_grid->editor.reset();
  }
  if (m_hWnd) DestroyWindow();
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* parent, UINT id, DWORD style) {
  return CWnd::Create(GRIDCTRL_CLASSNAME, nullptr, style | WS_CHILD, rect, parent, id);
}

int CGridCtrl::OnCreate(LPCREATESTRUCT cs) {
  const int r = CWnd::OnCreate(cs);
  // The first moment the bars can be created, since they are child windows of this one.
  m_grid->UpdateScrollBars();
  return r;
}

void CGridCtrl::PreSubclassWindow() { CWnd::PreSubclassWindow(); }

void CGridCtrl::OnDestroy() {
  // Throws an open edit away while the grid still has its window. The bar flags are cleared with
  // the bars, so Client() no longer subtracts them.
  m_grid->Cancel();
  m_grid->vbar.reset();
  m_grid->hbar.reset();
  m_grid->vbarShown = m_grid->hbarShown = false;
  CWnd::OnDestroy();
}

// --- size ----------------------------------------------------------------------------------------

int CGridCtrl::GetRowCount() const { return m_grid->rows; }
int CGridCtrl::GetColumnCount() const { return m_grid->cols; }
int CGridCtrl::GetFixedRowCount() const { return m_grid->fixedRows; }
int CGridCtrl::GetFixedColumnCount() const { return m_grid->fixedCols; }

// Adds or removes rows at the bottom and throws away an open edit.
BOOL CGridCtrl::SetRowCount(int rows) {
  if (rows < 0) return FALSE;
  m_grid->Resize(rows, m_grid->cols);
  if (m_grid->fixedRows > rows) m_grid->fixedRows = rows;
  m_grid->UpdateScrollBars();
  m_grid->Redraw();
  return TRUE;
}
BOOL CGridCtrl::SetColumnCount(int cols) {
  // The column has to fit the 20 bits that Key gives it, so 1048575 is the largest count accepted.
  if (cols < 0 || cols > 0xFFFFF) return FALSE;
  m_grid->Resize(m_grid->rows, cols);
  m_grid->UpdateScrollBars();
  m_grid->Redraw();
  return TRUE;
}
BOOL CGridCtrl::SetFixedRowCount(int fixedRows) {
  if (fixedRows < 0) return FALSE;
  // The grid grows to hold the headers asked for; it is never the other way round, with the count
  // cut to the rows present.
  if (fixedRows > m_grid->rows) m_grid->Resize(fixedRows, m_grid->cols);
  m_grid->fixedRows = fixedRows;
  m_grid->StampFixed();
  // The offsets cover non-fixed rows only, so moving the border between the two changes them
  // although no height has changed.
  m_grid->rowTopDirty = true;
  m_grid->UpdateScrollBars();
  m_grid->Redraw();
  return TRUE;
}
BOOL CGridCtrl::SetFixedColumnCount(int fixedCols) {
  if (fixedCols < 0) return FALSE;
  if (fixedCols > m_grid->cols) m_grid->Resize(m_grid->rows, fixedCols);
  m_grid->fixedCols = fixedCols;
  m_grid->StampFixed();
  m_grid->colLeftDirty = true;
  m_grid->UpdateScrollBars();
  m_grid->Redraw();
  return TRUE;
}

// Inserts before 'row'; a negative or too large number appends. Returns the row's index, or -1
// when the grid has no columns to hold cells.
int CGridCtrl::InsertRow(LPCTSTR heading, int row) {
  GridImpl& g = *m_grid;
  if (g.cols == 0) return -1;
  if (row < 0 || row > g.rows) row = g.rows;
  // The edit remembers its cell by row number, which the insertion would shift.
  g.Cancel();
  if (!g.virtualMode) {
    std::vector<CGridCell> cells;
    for (int c = 0; c < g.cols; ++c) cells.push_back(g.MakeCell(row, c));
    g.cells.insert(g.cells.begin() + row, std::move(cells));
  } else {
    // The keys contain row numbers, so the entries from the insertion point on move down by one:
    // inserting at 2 turns row 2 into 3 and leaves row 1. A second map is built, since changed
    // keys could meet entries not yet moved.
    std::unordered_map<long long, UINT> moved;
    for (const auto& [k, s] : g.vstate) {
      const int r = static_cast<int>(k >> 20), c = static_cast<int>(k & 0xFFFFF);
      moved[tw::detail::Key(r >= row ? r + 1 : r, c)] = s;
    }
    g.vstate.swap(moved);
  }
  g.rowH.insert(g.rowH.begin() + row, g.DefaultRowHeight());
  ++g.rows;
  // A row inserted among the headers becomes a header. With one fixed row, inserting at 0 makes
  // two; inserting at 1 gives the first data row.
  if (row < g.fixedRows) ++g.fixedRows;
  // Focus and anchor stay with their cells. An unset one is -1 and so never reaches the test.
  if (g.focus.row >= row) ++g.focus.row;
  if (g.anchor.row >= row) ++g.anchor.row;
  g.StampFixed();
  g.rowTopDirty = true;
  if (heading && !g.virtualMode) g.cells[static_cast<size_t>(row)][0].SetText(heading);
  g.UpdateScrollBars();
  g.Redraw();
  return row;
}

int CGridCtrl::InsertColumn(LPCTSTR heading, UINT format, int col) {
  GridImpl& g = *m_grid;
  if (col < 0 || col > g.cols) col = g.cols;
  g.Cancel();
  if (g.rows == 0) g.Resize(1, 0), g.fixedRows = 1;
  if (!g.virtualMode)
    for (int r = 0; r < g.rows; ++r) {
      auto& row = g.cells[static_cast<size_t>(r)];
      CGridCell c = g.MakeCell(r, col);
      // The format is given to every cell of the column, headers included, where it takes the
      // place of the centred default.
      c.SetFormat(format);
      row.insert(row.begin() + col, std::move(c));
    }
  g.colW.insert(g.colW.begin() + col, g.DefaultColWidth());
  ++g.cols;
  if (col < g.fixedCols) ++g.fixedCols;
  if (g.focus.col >= col) ++g.focus.col;
  g.StampFixed();
  g.colLeftDirty = true;
  // The heading goes into the topmost fixed row; without fixed rows, or in virtual mode, it is
  // ignored.
  if (heading && !g.virtualMode && g.fixedRows > 0) g.cells[0][static_cast<size_t>(col)].SetText(heading);
  g.UpdateScrollBars();
  g.Redraw();
  return col;
}

BOOL CGridCtrl::DeleteRow(int row) {
  GridImpl& g = *m_grid;
  if (row < 0 || row >= g.rows) return FALSE;
  g.Cancel();
  if (!g.virtualMode) {
    g.cells.erase(g.cells.begin() + row);
  } else {
    std::unordered_map<long long, UINT> moved;
    for (const auto& [k, s] : g.vstate) {
      const int r = static_cast<int>(k >> 20), c = static_cast<int>(k & 0xFFFFF);
      // Entries of the deleted row are dropped and those below move up: after deleting row 2, row
      // 3's bits are found at row 2.
      if (r != row) moved[tw::detail::Key(r > row ? r - 1 : r, c)] = s;
    }
    g.vstate.swap(moved);
  }
  g.rowH.erase(g.rowH.begin() + row);
  --g.rows;
  if (row < g.fixedRows) --g.fixedRows;
  // Focus on the deleted row is lost and not passed to a neighbour; further down it moves up with
  // its row.
  if (g.focus.row == row) g.focus = CCellID();
  else if (g.focus.row > row) --g.focus.row;
  if (g.anchor.row == row) g.anchor = CCellID();
  else if (g.anchor.row > row) --g.anchor.row;
  g.StampFixed();
  g.rowTopDirty = true;
  g.UpdateScrollBars();
  g.Redraw();
  return TRUE;
}

BOOL CGridCtrl::DeleteColumn(int col) {
  GridImpl& g = *m_grid;
  if (col < 0 || col >= g.cols) return FALSE;
  g.Cancel();
  if (!g.virtualMode)
    for (auto& row : g.cells) row.erase(row.begin() + col);
  g.colW.erase(g.colW.begin() + col);
  --g.cols;
  if (col < g.fixedCols) --g.fixedCols;
  if (g.focus.col == col) g.focus = CCellID();
  else if (g.focus.col > col) --g.focus.col;
  // The sort mark stays with its column and disappears when that column is deleted.
  if (g.sortCol == col) g.sortCol = -1;
  else if (g.sortCol > col) --g.sortCol;
  g.StampFixed();
  g.colLeftDirty = true;
  g.UpdateScrollBars();
  g.Redraw();
  return TRUE;
}

// The header rows stay with their cells, and so do the columns and their widths.
BOOL CGridCtrl::DeleteNonFixedRows() { return SetRowCount(m_grid->fixedRows); }

// Empties the grid completely, headers and columns included; the counts must be set again before
// it can show anything. The default cells and the switches keep their values.
BOOL CGridCtrl::DeleteAllItems() {
  GridImpl& g = *m_grid;
  g.Cancel();
  g.cells.clear();
  g.vstate.clear();
  g.rowH.clear();
  g.colW.clear();
  g.rows = g.cols = g.fixedRows = g.fixedCols = 0;
  g.focus = g.anchor = CCellID();
  g.sortCol = -1;
  g.scrollX = g.scrollY = 0;
  g.rowTopDirty = g.colLeftDirty = true;
  g.UpdateScrollBars();
  g.Redraw();
  return TRUE;
}

int CGridCtrl::GetRowHeight(int row) const {
  return row >= 0 && row < m_grid->rows ? m_grid->rowH[static_cast<size_t>(row)] : -1;
}
int CGridCtrl::GetColumnWidth(int col) const {
  return col >= 0 && col < m_grid->cols ? m_grid->colW[static_cast<size_t>(col)] : -1;
}
BOOL CGridCtrl::SetRowHeight(int row, int height) {
  if (row < 0 || row >= m_grid->rows || height < 0) return FALSE;
  m_grid->rowH[static_cast<size_t>(row)] = height;
  m_grid->rowTopDirty = true;
  // Callers set heights row by row through long lists: the bars follow at the next paint.
  m_grid->barsDirty = true;
  m_grid->Redraw();
  return TRUE;
}
BOOL CGridCtrl::SetColumnWidth(int col, int width) {
  if (col < 0 || col >= m_grid->cols || width < 0) return FALSE;
  // A width of 0 is accepted and hides the column. Unlike row heights, widths update the bars at
  // once.
  m_grid->colW[static_cast<size_t>(col)] = width;
  m_grid->colLeftDirty = true;
  m_grid->UpdateScrollBars();
  m_grid->Redraw();
  return TRUE;
}
int CGridCtrl::GetFixedRowHeight() const { return m_grid->FixedHeight(); }
int CGridCtrl::GetFixedColumnWidth() const { return m_grid->FixedWidth(); }
// Headers plus scrolling part in pixels, whatever the window's size.
long CGridCtrl::GetVirtualWidth() const { return static_cast<long>(m_grid->FixedWidth() + m_grid->TotalWidth()); }
long CGridCtrl::GetVirtualHeight() const { return static_cast<long>(m_grid->FixedHeight() + m_grid->TotalHeight()); }

BOOL CGridCtrl::AutoSizeColumn(int col) {
  GridImpl& g = *m_grid;
  if (col < 0 || col >= g.cols) return FALSE;
  // Measures in a memory device context, so this also works before the grid has a window.
  CDC dc;
  if (!dc.CreateCompatibleDC(nullptr)) return FALSE;
  int width = tw::detail::kMinExtent;
  // A virtual grid would ask for every row: measure what is on screen and the headers only.
  std::vector<int> rowsToMeasure;
  for (int r = 0; r < g.fixedRows; ++r) rowsToMeasure.push_back(r);
  if (g.virtualMode) {
    const CCellRange vis = g.VisibleNonFixed();
    if (vis.IsValid())
      for (int r = vis.GetMinRow(); r <= vis.GetMaxRow(); ++r) rowsToMeasure.push_back(r);
  } else {
    for (int r = g.fixedRows; r < g.rows; ++r) rowsToMeasure.push_back(r);
  }
  for (int r : rowsToMeasure) {
    GV_ITEM item;
    g.Fetch(r, col, item);
    CFont* f = g.virtualMode ? nullptr : g.cells[static_cast<size_t>(r)][static_cast<size_t>(col)].GetFontObject();
    if (!f) f = g.DefaultFor(r, col).GetFontObject();
    CFont* old = f ? dc.SelectObject(f) : nullptr;
    // Text width, a margin on both sides and one pixel more: a text of 50 with margin 3 needs 57.
    int w = dc.GetTextExtent(item.strText).cx + 2 * static_cast<int>(g.DefaultFor(r, col).GetMargin()) + 1;
    if (g.images && item.iImage >= 0) {
      int cx = 0, cy = 0;
      g.images->GetIconSize(&cx, &cy);
      w += cx + static_cast<int>(g.DefaultFor(r, col).GetMargin());
    }
    // Each header gets room for the sort mark, since a tap can make any column the sort column.
    if (r < g.fixedRows && g.headerSort) w += 12;
    width = std::max(width, w);
    // The font must be out of the device context before the next cell is measured, because the
    // cells share a font object that is rebuilt at each request.
    if (old) dc.SelectObject(old);
  }
  g.colW[static_cast<size_t>(col)] = width;
  g.colLeftDirty = true;
  g.UpdateScrollBars();
  g.Redraw();
  return TRUE;
}

void CGridCtrl::AutoSizeColumns() {
  for (int c = 0; c < m_grid->cols; ++c) AutoSizeColumn(c);
}
// Does not measure the texts: every row, headers included, goes back to the default height.
void CGridCtrl::AutoSizeRows() {
  for (int r = 0; r < m_grid->rows; ++r) m_grid->rowH[static_cast<size_t>(r)] = m_grid->DefaultRowHeight();
  m_grid->rowTopDirty = true;
  m_grid->UpdateScrollBars();
  m_grid->Redraw();
}
void CGridCtrl::AutoSize() {
  AutoSizeColumns();
  AutoSizeRows();
}

// Widens the columns to fill the window and never narrows them. Without 'expandFixed' the fixed
// columns keep their width and only the others share the space.
void CGridCtrl::ExpandColumnsToFit(BOOL expandFixed) {
  GridImpl& g = *m_grid;
  if (g.cols == 0 || !m_hWnd) return;
  CRect rc;
  GetClientRect(&rc);
  const int first = expandFixed ? 0 : g.fixedCols;
  const int n = g.cols - first;
  if (n <= 0) return;
  // Whether the vertical bar will show is worked out from the heights, not read from the flag,
  // which may be out of date.
  const bool vbar = g.TotalHeight() > rc.Height() - g.FixedHeight();
  const int avail = rc.Width() - (vbar ? tw::detail::kBarSize : 0) - (expandFixed ? 0 : g.FixedWidth());
  int used = 0;
  for (int c = first; c < g.cols; ++c) used += g.colW[static_cast<size_t>(c)];
  if (used >= avail) return;
  const int extra = avail - used;
  // The remainder goes to the last column: 10 spare pixels over three columns make 3, 3 and 4.
  for (int c = first; c < g.cols; ++c) g.colW[static_cast<size_t>(c)] += extra / n + (c == g.cols - 1 ? extra % n : 0);
  g.colLeftDirty = true;
  g.UpdateScrollBars();
  g.Redraw();
}

void CGridCtrl::ExpandLastColumn() {
  GridImpl& g = *m_grid;
  if (g.cols == 0 || !m_hWnd) return;
  // Uses the width left by the bars as they are now shown. If the columns already fill it, nothing
  // changes.
  const int avail = g.Client().Width();
  const long long used = g.FixedWidth() + g.TotalWidth();
  if (used < avail) SetColumnWidth(g.cols - 1, g.colW.back() + static_cast<int>(avail - used));
}

void CGridCtrl::SetDefCellHeight(int height) {
  // Serves rows created from now on, AutoSizeRows and the scrolling steps; existing rows keep
  // their height.
  if (height > 0) m_grid->def[0].SetHeight(height);
}
void CGridCtrl::SetDefCellWidth(int width) {
  if (width > 0) m_grid->def[0].SetWidth(width);
}
int CGridCtrl::GetDefCellHeight() const { return m_grid->def[0].GetHeight(); }
int CGridCtrl::GetDefCellWidth() const { return m_grid->def[0].GetWidth(); }

// --- cells -------------------------------------------------------------------------------------------

CGridCell* CGridCtrl::GetCell(int row, int col) const {
  // Null in virtual mode as well as for an invalid position. The pointer leads into the cell
  // vectors, so it must not be kept across inserting, deleting, resizing or sorting.
  if (m_grid->virtualMode || !m_grid->Valid(row, col)) return nullptr;
  return &m_grid->cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

CGridDefaultCell* CGridCtrl::GetDefaultCell(BOOL fixedRow, BOOL fixedCol) const {
  // The same numbering as DefaultFor, but chosen by the caller's flags instead of a position.
  return &m_grid->def[(fixedRow ? 2 : 0) + (fixedCol ? 1 : 0)];
}

BOOL CGridCtrl::SetItem(const GV_ITEM* item) {
  if (!item || !m_grid->Valid(item->row, item->col)) return FALSE;
  // State goes through SetItemState, because the focus is kept by the grid and, in virtual mode,
  // so are the other bits. It is then taken out of the mask, so that SetFromItem does not
  // overwrite the result. In virtual mode the state is all that is stored.
  if (item->mask & GVIF_STATE) SetItemState(item->row, item->col, item->nState);
  if (CGridCell* c = GetCell(item->row, item->col)) {
    GV_ITEM rest = *item;
    rest.mask &= ~GVIF_STATE;
    c->SetFromItem(rest);
  }
  m_grid->Redraw();
  return TRUE;
}

BOOL CGridCtrl::GetItem(GV_ITEM* item) {
  if (!item || !m_grid->Valid(item->row, item->col)) return FALSE;
  const UINT mask = item->mask;
  GV_ITEM full;
  m_grid->Fetch(item->row, item->col, full);
  // Fetch fills the record whatever the mask says; the caller gets its own mask back along with
  // all the fields.
  full.mask = mask;
  *item = full;
  return TRUE;
}

namespace {
// Runs f on the kept cell. FALSE means there is none, so the setters built on this do nothing and
// report failure in virtual mode.
template <class F>
BOOL WithCell(const CGridCtrl* grid, int row, int col, F f) {
  CGridCell* c = grid->GetCell(row, col);
  if (!c) return FALSE;
  f(*c);
  return TRUE;
}
}  // namespace

BOOL CGridCtrl::SetItemText(int row, int col, LPCTSTR text) {
  const BOOL ok = WithCell(this, row, col, [&](CGridCell& c) { c.SetText(text); });
  if (ok) RedrawCell(row, col);
  return ok;
}
CString CGridCtrl::GetItemText(int row, int col) const {
  if (!m_grid->Valid(row, col)) return CString();
  // A kept cell answers directly; in virtual mode each call asks the callback or the parent, so
  // the text is as current as their data.
  if (CGridCell* c = GetCell(row, col)) return CString(c->GetText());
  GV_ITEM item;
  m_grid->Fetch(row, col, item);
  return item.strText;
}
BOOL CGridCtrl::SetItemData(int row, int col, LPARAM data) {
  return WithCell(this, row, col, [&](CGridCell& c) { c.SetData(data); });
}
LPARAM CGridCtrl::GetItemData(int row, int col) const {
  if (CGridCell* c = GetCell(row, col)) return c->GetData();
  if (!m_grid->Valid(row, col)) return 0;
  GV_ITEM item;
  m_grid->Fetch(row, col, item);
  return item.lParam;
}
BOOL CGridCtrl::SetItemImage(int row, int col, int image) {
  const BOOL ok = WithCell(this, row, col, [&](CGridCell& c) { c.SetImage(image); });
  if (ok) RedrawCell(row, col);
  return ok;
}
int CGridCtrl::GetItemImage(int row, int col) const {
  if (CGridCell* c = GetCell(row, col)) return c->GetImage();
  if (!m_grid->Valid(row, col)) return -1;
  GV_ITEM item;
  m_grid->Fetch(row, col, item);
  return item.iImage;
}
BOOL CGridCtrl::SetItemState(int row, int col, UINT state) {
  if (!m_grid->Valid(row, col)) return FALSE;
  // The focus bit follows the focus cell; it is not kept per cell.
  if (state & GVIS_FOCUSED) m_grid->focus = CCellID(row, col);
  else if (m_grid->focus == CCellID(row, col)) m_grid->focus = CCellID();
  // Replaces the whole state, so a caller that wants to add a bit must read the old state first.
  // The fixed bits are restored by SetOwnState.
  m_grid->SetOwnState(row, col, state & ~GVIS_FOCUSED);
  RedrawCell(row, col);
  return TRUE;
}
UINT CGridCtrl::GetItemState(int row, int col) const {
  if (!m_grid->Valid(row, col)) return 0;
  UINT s = m_grid->OwnState(row, col);
  if (m_grid->focus == CCellID(row, col)) s |= GVIS_FOCUSED;
  return s;
}
BOOL CGridCtrl::SetItemFormat(int row, int col, UINT format) {
  const BOOL ok = WithCell(this, row, col, [&](CGridCell& c) { c.SetFormat(format); });
  if (ok) RedrawCell(row, col);
  return ok;
}
UINT CGridCtrl::GetItemFormat(int row, int col) const {
  if (CGridCell* c = GetCell(row, col)) return c->GetFormat();
  if (!m_grid->Valid(row, col)) return 0;
  GV_ITEM item;
  m_grid->Fetch(row, col, item);
  return item.nFormat;
}
BOOL CGridCtrl::SetItemBkColour(int row, int col, COLORREF c) {
  const BOOL ok = WithCell(this, row, col, [&](CGridCell& cell) { cell.SetBackClr(c); });
  if (ok) RedrawCell(row, col);
  return ok;
}
COLORREF CGridCtrl::GetItemBkColour(int row, int col) const {
  CGridCell* c = GetCell(row, col);
  // In virtual mode the callback is not asked for its colour; the answer is CLR_DEFAULT.
  return c ? c->GetBackClr() : CLR_DEFAULT;
}
BOOL CGridCtrl::SetItemFgColour(int row, int col, COLORREF c) {
  const BOOL ok = WithCell(this, row, col, [&](CGridCell& cell) { cell.SetTextClr(c); });
  if (ok) RedrawCell(row, col);
  return ok;
}
COLORREF CGridCtrl::GetItemFgColour(int row, int col) const {
  CGridCell* c = GetCell(row, col);
  return c ? c->GetTextClr() : CLR_DEFAULT;
}
BOOL CGridCtrl::SetItemFont(int row, int col, const LOGFONT* font) {
  const BOOL ok = WithCell(this, row, col, [&](CGridCell& c) { c.SetFont(font); });
  if (ok) RedrawCell(row, col);
  return ok;
}
const LOGFONT* CGridCtrl::GetItemFont(int row, int col) const {
  if (CGridCell* c = GetCell(row, col)) return c->GetFont();
  return m_grid->def[0].GetFont();
}
BOOL CGridCtrl::SetItemEditEx(int row, int col, UINT mode, int enable) {
  // Switching off stores mode 0, which means a plain edit field; the request for several lines is
  // kept for later.
  return WithCell(this, row, col, [&](CGridCell& c) { c.SetEditEx(enable ? mode : 0, c.GetEditExShow()); });
}
BOOL CGridCtrl::SetCellReadOnly(int row, int col, int readOnly, COLORREF colour) {
  if (!m_grid->Valid(row, col)) return FALSE;
  if (readOnly) {
    // Starts from GetItemState, which includes the focus bit; without it SetItemState would take
    // the focus away from this cell.
    SetItemState(row, col, GetItemState(row, col) | GVIS_READONLY);
    SetItemBkColour(row, col, colour);
  } else {
    SetItemState(row, col, 0);
    SetItemBkColour(row, col, CLR_DEFAULT);
  }
  return TRUE;
}
BOOL CGridCtrl::IsCellEditable(int row, int col) const { return m_grid->CanEdit(row, col); }
BOOL CGridCtrl::IsCellFixed(int row, int col) const { return m_grid->Fixed(row, col); }
BOOL CGridCtrl::IsCellSelected(int row, int col) const { return m_grid->Selected(row, col); }
BOOL CGridCtrl::IsCellVisible(int row, int col) const {
  if (!m_grid->Valid(row, col)) return FALSE;
  CRect rc;
  m_grid->CellRect(row, col, rc);
  const CRect client = m_grid->Client();
  // A data cell must reach out from under the header band to count as visible: with headers 20
  // high, a cell whose bottom is at 20 does not. Partly visible cells count.
  const int top = row < m_grid->fixedRows ? 0 : m_grid->FixedHeight();
  const int left = col < m_grid->fixedCols ? 0 : m_grid->FixedWidth();
  return rc.bottom > top && rc.top < client.bottom && rc.right > left && rc.left < client.right;
}
BOOL CGridCtrl::IsValid(int row, int col) const { return m_grid->Valid(row, col); }

// --- look --------------------------------------------------------------------------------------------

void CGridCtrl::SetGridLines(int lines) {
  // Bits other than the two line directions are dropped.
  m_grid->gridLines = lines & GVL_BOTH;
  m_grid->Redraw();
}
int CGridCtrl::GetGridLines() const { return m_grid->gridLines; }
void CGridCtrl::SetGridLineColor(COLORREF c) {
  m_grid->lineColour = c;
  m_grid->Redraw();
}
COLORREF CGridCtrl::GetGridLineColor() const { return m_grid->lineColour; }
void CGridCtrl::SetBkColor(COLORREF c) {
  m_grid->bkColour = c;
  m_grid->Redraw();
}
COLORREF CGridCtrl::GetBkColor() const { return m_grid->bkColour; }
void CGridCtrl::SetTextColor(COLORREF c) {
  m_grid->textColour = c;
  m_grid->Redraw();
}
void CGridCtrl::SetTextBkColor(COLORREF c) {
  m_grid->textBkColour = c;
  m_grid->Redraw();
}
COLORREF CGridCtrl::GetTextBkColor() const { return m_grid->textBkColour; }
void CGridCtrl::SetFixedTextColor(COLORREF c) {
  m_grid->fixedTextColour = c;
  m_grid->Redraw();
}
void CGridCtrl::SetFixedBkColor(COLORREF c) {
  m_grid->fixedBkColour = c;
  m_grid->Redraw();
}
void CGridCtrl::SetImageList(CImageList* list) {
  // Only the pointer is kept. The caller owns the list and must keep it alive until the grid is
  // given another one or none.
  m_grid->images = list;
  m_grid->Redraw();
}
CImageList* CGridCtrl::GetImageList() const { return m_grid->images; }
void CGridCtrl::SetFont(CFont* font, BOOL redraw) {
  LOGFONT lf{};
  if (font && font->GetLogFont(&lf)) {
    // Changes the default cells for the display now shown. Cells with a font of their own keep it,
    // and a null font leaves the defaults alone.
    for (auto& d : m_grid->def) d.SetFont(&lf, GRIDFONT_CURRENT);
  }
  CWnd::SetFont(font, redraw);
  if (redraw) m_grid->Redraw();
}

// --- switches ------------------------------------------------------------------------------------------

void CGridCtrl::SetEditable(BOOL editable) { m_grid->editable = editable != FALSE; }
BOOL CGridCtrl::IsEditable() const { return m_grid->editable; }
void CGridCtrl::SetListMode(BOOL listMode) { m_grid->listMode = listMode != FALSE; }
BOOL CGridCtrl::GetListMode() const { return m_grid->listMode; }
void CGridCtrl::SetSingleRowSelection(BOOL single) { m_grid->singleRow = single != FALSE; }
BOOL CGridCtrl::GetSingleRowSelection() const { return m_grid->singleRow; }
void CGridCtrl::SetSingleColSelection(BOOL single) { m_grid->singleCol = single != FALSE; }
BOOL CGridCtrl::GetSingleColSelection() const { return m_grid->singleCol; }
void CGridCtrl::EnableSelection(BOOL enable) {
  m_grid->selectable = enable != FALSE;
  // Switching selection off also clears what is selected, since Choose would no longer touch it.
  if (!enable) ResetSelectedRange();
}
BOOL CGridCtrl::IsSelectable() const { return m_grid->selectable; }
void CGridCtrl::SetFixedRowSelection(BOOL on) { m_grid->fixedRowSel = on != FALSE; }
BOOL CGridCtrl::GetFixedRowSelection() const { return m_grid->fixedRowSel; }
void CGridCtrl::SetFixedColumnSelection(BOOL on) { m_grid->fixedColSel = on != FALSE; }
BOOL CGridCtrl::GetFixedColumnSelection() const { return m_grid->fixedColSel; }
void CGridCtrl::SetHeaderSort(BOOL sort) { m_grid->headerSort = sort != FALSE; }
BOOL CGridCtrl::GetHeaderSort() const { return m_grid->headerSort; }
void CGridCtrl::SetTrackFocusCell(BOOL track) {
  m_grid->trackFocus = track != FALSE;
  m_grid->Redraw();
}
BOOL CGridCtrl::GetTrackFocusCell() const { return m_grid->trackFocus; }
void CGridCtrl::SetFrameFocusCell(BOOL frame) {
  m_grid->frameFocus = frame != FALSE;
  m_grid->Redraw();
}
BOOL CGridCtrl::GetFrameFocusCell() const { return m_grid->frameFocus; }
void CGridCtrl::SetRowResize(BOOL resize) { m_grid->rowResize = resize != FALSE; }
BOOL CGridCtrl::GetRowResize() const { return m_grid->rowResize; }
void CGridCtrl::SetColumnResize(BOOL resize) { m_grid->colResize = resize != FALSE; }
BOOL CGridCtrl::GetColumnResize() const { return m_grid->colResize; }
void CGridCtrl::EnableDragAndDrop(BOOL) {}  // nothing in the program drags cells
void CGridCtrl::EnableTitleTips(BOOL) {}    // a stylus has no hover to show them on

void CGridCtrl::SetVirtualMode(BOOL virtualMode) {
  GridImpl& g = *m_grid;
  const bool v = virtualMode != FALSE;
  // Setting the mode already in force changes nothing; otherwise the cells would be lost below.
  if (v == g.virtualMode) return;
  // Ended while the old mode still holds, so that Finish can reach the kept cell and clear its
  // editing flag.
  g.Cancel();
  g.virtualMode = v;
  g.cells.clear();
  g.vstate.clear();
  g.focus = g.anchor = CCellID();
  // Counts and extents survive the switch. Going back to kept cells, Resize with the same counts
  // creates empty ones, without which the counts would promise cells that do not exist.
  if (!v) g.Resize(g.rows, g.cols);
  g.Redraw();
}
BOOL CGridCtrl::GetVirtualMode() const { return m_grid->virtualMode; }
void CGridCtrl::SetCallbackFunc(GRIDCALLBACK callback, LPARAM data) {
  // With a null callback a virtual grid asks its parent through WM_NOTIFY. Setting it does not
  // repaint.
  m_grid->callback = callback;
  m_grid->callbackData = data;
}
GRIDCALLBACK CGridCtrl::GetCallbackFunc() const { return m_grid->callback; }

// --- selection and focus ----------------------------------------------------------------------------

CCellID CGridCtrl::SetFocusCell(CCellID cell) {
  const CCellID old = m_grid->focus;
  // An invalid cell removes the focus. Unlike Choose this does not select, scroll or notify the
  // parent.
  m_grid->focus = m_grid->Valid(cell.row, cell.col) ? cell : CCellID();
  m_grid->Redraw();
  return old;
}
CCellID CGridCtrl::GetFocusCell() const { return m_grid->focus; }

void CGridCtrl::SetSelectedRange(const CCellRange& range, BOOL forceRepaint, BOOL selectCells) {
  SetSelectedRange(range.GetMinRow(), range.GetMinCol(), range.GetMaxRow(), range.GetMaxCol(), forceRepaint,
                   selectCells);
}
void CGridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, BOOL forceRepaint, BOOL selectCells) {
  GridImpl& g = *m_grid;
  // The old selection goes in any case; with 'selectCells' FALSE this call does nothing else to
  // the selection.
  g.ClearSelection();
  if (selectCells) g.SelectRange(CCellRange(minRow, minCol, maxRow, maxCol), true);
  if (forceRepaint && m_hWnd) UpdateWindow();
  g.Redraw();
}
CCellRange CGridCtrl::GetSelectedCellRange() const {
  // Starts from impossible limits that the first selected cell replaces. The result is the
  // smallest block around all selected cells and may hold unselected ones: (1, 1) and (4, 3) give
  // rows 1 to 4 and columns 1 to 3.
  int r0 = INT32_MAX, c0 = INT32_MAX, r1 = -1, c1 = -1;
  m_grid->ForEachSelected([&](int r, int c) {
    r0 = std::min(r0, r);
    c0 = std::min(c0, c);
    r1 = std::max(r1, r);
    c1 = std::max(c1, c);
  });
  if (r1 < 0) return CCellRange();
  return CCellRange(r0, c0, r1, c1);
}
void CGridCtrl::ResetSelectedRange() {
  m_grid->ClearSelection();
  m_grid->Redraw();
}
int CGridCtrl::GetSelectedCount() const {
  int n = 0;
  m_grid->ForEachSelected([&](int, int) { ++n; });
  return n;
}
int CGridCtrl::GetSelectedRowCount() const {
  std::vector<int> rows;
  m_grid->ForEachSelected([&](int r, int) { rows.push_back(r); });
  // Sorting comes first because unique removes only neighbouring duplicates, and a virtual grid
  // reports its cells in no particular order.
  std::sort(rows.begin(), rows.end());
  return static_cast<int>(std::unique(rows.begin(), rows.end()) - rows.begin());
}
// Selects the cell's row without sending the notifications that Choose sends, so the parent can
// call it from its own handlers without hearing an echo.
void CGridCtrl::SelectRows(CCellID cell, BOOL forceRedraw, BOOL selectCells) {
  if (!m_grid->Valid(cell.row, cell.col)) return;
  m_grid->ClearSelection();
  if (selectCells) m_grid->SelectRange(m_grid->RowRange(cell.row, cell.row), true);
  m_grid->focus = cell;
  m_grid->anchor = cell;
  if (forceRedraw && m_hWnd) UpdateWindow();
  m_grid->Redraw();
}
CCellRange CGridCtrl::GetCellRange() const {
  return m_grid->rows && m_grid->cols ? CCellRange(0, 0, m_grid->rows - 1, m_grid->cols - 1) : CCellRange();
}
CCellRange CGridCtrl::GetVisibleNonFixedCellRange(LPRECT rect) const {
  const CCellRange r = m_grid->VisibleNonFixed();
  if (rect) {
    const CRect c = m_grid->Client();
    *rect = CRect(m_grid->FixedWidth(), m_grid->FixedHeight(), c.right, c.bottom);
  }
  return r;
}
CCellID CGridCtrl::GetTopleftNonFixedCell() const {
  const CCellRange r = m_grid->VisibleNonFixed();
  return r.IsValid() ? r.GetTopLeft() : CCellID();
}

// --- geometry -----------------------------------------------------------------------------------------

BOOL CGridCtrl::GetCellRect(int row, int col, LPRECT rect) const {
  if (!rect) return FALSE;
  CRect rc;
  if (!m_grid->CellRect(row, col, rc)) return FALSE;
  *rect = rc;
  return TRUE;
}
BOOL CGridCtrl::GetCellOrigin(int row, int col, LPPOINT p) const {
  CRect rc;
  if (!p || !m_grid->CellRect(row, col, rc)) return FALSE;
  *p = rc.TopLeft();
  return TRUE;
}
CCellID CGridCtrl::GetCellFromPt(CPoint p, BOOL allowFixed) const {
  return m_grid->CellFromPoint(p, allowFixed != FALSE);
}
void CGridCtrl::EnsureVisible(int row, int col) { m_grid->EnsureVisible(row, col); }
int CGridCtrl::GetScrollPosition(int bar) const { return bar == SB_HORZ ? m_grid->scrollX : m_grid->scrollY; }
void CGridCtrl::SetScrollPosition(int bar, int pos) {
  if (bar == SB_HORZ) m_grid->ScrollTo(pos, m_grid->scrollY);
  else m_grid->ScrollTo(m_grid->scrollX, pos);
}

// --- sorting ----------------------------------------------------------------------------------------

void CGridCtrl::SetCompareFunction(PFNLVCOMPARE compare) { m_grid->compare = compare; }
PFNLVCOMPARE CGridCtrl::GetCompareFunction() const { return m_grid->compare; }
BOOL CGridCtrl::SortItems(int col, BOOL ascending, LPARAM data) {
  return m_grid->Sort(nullptr, col, ascending != FALSE, data);
}
BOOL CGridCtrl::SortItems(PFNLVCOMPARE compare, int col, BOOL ascending, LPARAM data) {
  return m_grid->Sort(compare, col, ascending != FALSE, data);
}
BOOL CGridCtrl::SortTextItems(int col, BOOL ascending, LPARAM data) {
  return m_grid->Sort(&CGridCtrl::pfnCellTextCompare, col, ascending != FALSE, data);
}
// Moves no rows. It sets where the mark is drawn and which column a header tap regards as already
// sorted.
void CGridCtrl::SetSortColumn(int col) {
  m_grid->sortCol = col;
  m_grid->Redraw();
}
int CGridCtrl::GetSortColumn() const { return m_grid->sortCol; }
void CGridCtrl::SetSortAscending(BOOL ascending) {
  m_grid->sortAsc = ascending != FALSE;
  m_grid->Redraw();
}
BOOL CGridCtrl::GetSortAscending() const { return m_grid->sortAsc; }

int CGridCtrl::pfnCellTextCompare(LPARAM cell1, LPARAM cell2, LPARAM) {
  const auto* a = reinterpret_cast<const CGridCell*>(cell1);
  const auto* b = reinterpret_cast<const CGridCell*>(cell2);
  // A missing cell sorts before a present one, and two missing ones are equal.
  if (!a || !b) return a ? 1 : b ? -1 : 0;
  return CString(a->GetText()).CompareNoCase(b->GetText());
}

namespace {
// The number a cell's text starts with (blanks around it allowed); false when it holds none.
bool CellNumber(const CGridCell* c, double& v) {
  const wchar_t* s = c ? c->GetText() : nullptr;
  if (!s) return false;
  while (*s && std::iswspace(*s)) ++s;
  if (!*s) return false;
  wchar_t* end = nullptr;
  v = std::wcstod(s, &end);
  if (end == s) return false;
  while (*end && std::iswspace(*end)) ++end;
  // The whole text must be a number apart from blanks: " 3.5 " passes, "12a" does not, even though
  // it starts with one.
  return *end == 0;
}
}  // namespace

// Ascending, the texts "12", "CP1" and "2" come out as "CP1", "2", "12", where a text comparison
// would put "12" before "2".
int CGridCtrl::pfnCellNumericCompare(LPARAM cell1, LPARAM cell2, LPARAM data) {
  const auto* a = reinterpret_cast<const CGridCell*>(cell1);
  const auto* b = reinterpret_cast<const CGridCell*>(cell2);
  double x = 0, y = 0;
  const bool nx = CellNumber(a, x), ny = CellNumber(b, y);
  // Texts that are not numbers (empty cells, names) go before all numbers, among themselves
  // in text order, so that a column of point names like "12" and "CP1" still sorts stably.
  if (nx && ny) return x < y ? -1 : x > y ? 1 : 0;
  if (nx != ny) return nx ? 1 : -1;
  return pfnCellTextCompare(cell1, cell2, data);
}

// --- editing ----------------------------------------------------------------------------------------

BOOL CGridCtrl::EditCell(int row, int col, UINT ch) { return m_grid->Begin(row, col, ch) ? TRUE : FALSE; }
void CGridCtrl::EndEditing() { m_grid->Finish(true); }
void CGridCtrl::CancelEditing() { m_grid->Finish(false); }
// Null while a list cell is being edited; CGridCellCombo::GetEditList returns that window.
CEdit* CGridCtrl::GetEditWnd() const { return m_grid->editor.get(); }

// --- drawing ----------------------------------------------------------------------------------------

void CGridCtrl::Refresh() {
  m_grid->UpdateScrollBars();
  if (m_hWnd && m_grid->allowDraw) Invalidate(FALSE);
}
BOOL CGridCtrl::RedrawCell(int row, int col) {
  CRect rc;
  // FALSE also means that drawing is switched off; setters such as SetItemText ignore it, since
  // the text is stored either way.
  if (!m_hWnd || !m_grid->allowDraw || !m_grid->CellRect(row, col, rc)) return FALSE;
  InvalidateRect(&rc, FALSE);
  return TRUE;
}
BOOL CGridCtrl::RedrawRow(int row) {
  if (!m_hWnd || row < 0 || row >= m_grid->rows) return FALSE;
  CRect client;
  GetClientRect(&client);
  // In a long list a row may lie far outside the window, so the position is limited to the range
  // from -1 to the client bottom before it is narrowed to int.
  const long long y = m_grid->RowY(row);
  CRect rc(0, static_cast<int>(std::max(-1LL, std::min<long long>(y, client.bottom))), client.right,
           static_cast<int>(std::min<long long>(y + m_grid->rowH[static_cast<size_t>(row)], client.bottom)));
  InvalidateRect(&rc, FALSE);
  return TRUE;
}
BOOL CGridCtrl::RedrawColumn(int col) {
  if (!m_hWnd || col < 0 || col >= m_grid->cols) return FALSE;
  // Invalidates the whole window, not just the column's strip.
  Invalidate(FALSE);
  return TRUE;
}
void CGridCtrl::SetRedraw(BOOL allowDraw, BOOL resetScrollBars) {
  // Switching off only stops the grid's own invalidating. Switching on repaints everything, as the
  // requests made meanwhile were dropped.
  m_grid->allowDraw = allowDraw != FALSE;
  if (allowDraw) {
    if (resetScrollBars) m_grid->UpdateScrollBars();
    if (m_hWnd) Invalidate(FALSE);
  }
}

// --- window handlers -----------------------------------------------------------------------------------

void CGridCtrl::OnPaint() {
  CPaintDC dc(this);
  m_grid->Paint(dc);
}

BOOL CGridCtrl::OnEraseBkgnd(CDC*) { return TRUE; }  // the paint covers every pixel

void CGridCtrl::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // The text of an open edit is thrown away here, unlike on scrolling. The bars are then laid out
  // for the new size before the repaint.
  m_grid->Cancel();
  m_grid->UpdateScrollBars();
  m_grid->Redraw();
}

void CGridCtrl::OnLButtonDown(UINT flags, CPoint p) {
  GridImpl& g = *m_grid;
  // Ended before the tap is looked at, because the parent may change the grid when it hears of the
  // new text.
  if (g.editor || g.list) g.Finish(true);
  if (GetFocus() != this) SetFocus();
  // Edges are tested before cells, so a press close to an edge starts sizing and neither selects
  // nor sends a click on release.
  if ((g.sizingCol = g.ColumnEdgeAt(p)) >= 0) {
    g.sizingFrom = p.x;
    g.sizingOrig = g.colW[static_cast<size_t>(g.sizingCol)];
    SetCapture();
    return;
  }
  if ((g.sizingRow = g.RowEdgeAt(p)) >= 0) {
    g.sizingFrom = p.y;
    g.sizingOrig = g.rowH[static_cast<size_t>(g.sizingRow)];
    SetCapture();
    return;
  }
  const CCellID cell = g.CellFromPoint(p, true);
  // Kept even when no cell was hit: the release then reports a click at -1, -1, which tells the
  // parent that the empty area was tapped.
  g.downCell = cell;
  g.buttonDown = true;
  if (!cell.IsValid()) return;
  // Captures the pointer, so that the release arrives even when the stylus has left the grid.
  SetCapture();
  const bool shift = (flags & MK_SHIFT) != 0, ctrl = (flags & MK_CONTROL) != 0;
  if (cell.row < g.fixedRows && cell.col >= g.fixedCols) {
    // A header tap: sorting, or selecting the column when asked for.
    if (g.fixedRowSel && !g.listMode && g.selectable && g.rows > g.fixedRows) {
      g.ClearSelection();
      g.SelectRange(CCellRange(g.fixedRows, cell.col, g.rows - 1, cell.col), true);
      g.Redraw();
    }
    // Sorting waits for the release in OnLButtonUp; only the column selection happens on the
    // press.
    return;
  }
  if (cell.col < g.fixedCols && cell.row >= g.fixedRows) {
    // A tap on a row header acts as a tap on the row's first non-fixed cell.
    if (g.fixedColSel) g.Choose(CCellID(cell.row, std::min(g.cols - 1, g.fixedCols)), shift, ctrl);
    return;
  }
  if (g.Fixed(cell.row, cell.col)) return;
  g.Choose(cell, shift, ctrl);
}

void CGridCtrl::OnMouseMove(UINT flags, CPoint p) {
  GridImpl& g = *m_grid;
  if (g.sizingCol >= 0 && (flags & MK_LBUTTON)) {
    // Computed from the press and not from the last move, so rounding or the lower limit cannot
    // add up. A column 80 wide grabbed at x 100 becomes 110 at x 130; at x 10 the sum is -10 and
    // the limit of 4 applies.
    g.colW[static_cast<size_t>(g.sizingCol)] = std::max(tw::detail::kMinExtent, g.sizingOrig + p.x - g.sizingFrom);
    g.colLeftDirty = true;
    g.UpdateScrollBars();
    g.Redraw();
    return;
  }
  if (g.sizingRow >= 0 && (flags & MK_LBUTTON)) {
    g.rowH[static_cast<size_t>(g.sizingRow)] = std::max(tw::detail::kMinExtent, g.sizingOrig + p.y - g.sizingFrom);
    g.rowTopDirty = true;
    g.UpdateScrollBars();
    g.Redraw();
    return;
  }
  // Dragging over the cells widens the selection from where the stylus went down.
  if (g.buttonDown && (flags & MK_LBUTTON) && g.downCell.IsValid() && !g.Fixed(g.downCell.row, g.downCell.col) &&
      !g.singleRow) {
    const CCellID cell = g.CellFromPoint(p, false);
    // Acts only when another cell is reached, which spares the parent a pair of notifications for
    // each small movement.
    if (cell.IsValid() && cell != g.focus) g.Choose(cell, true, false);
  }
}

void CGridCtrl::OnLButtonUp(UINT flags, CPoint p) {
  GridImpl& g = *m_grid;
  if (GetCapture() == this) ReleaseCapture();
  // The end of a sizing drag is not a click.
  if (g.sizingCol >= 0 || g.sizingRow >= 0) {
    g.sizingCol = g.sizingRow = -1;
    return;
  }
  if (!g.buttonDown) return;
  g.buttonDown = false;
  // The click belongs to the cell where the stylus went down, wherever it is lifted.
  const CCellID cell = g.downCell;
  (void)flags;
  (void)p;
  if (cell.IsValid() && cell.row < g.fixedRows && cell.col >= 0 && g.headerSort && g.rows > g.fixedRows) {
    // A second tap on the same header turns the direction round; another column starts ascending.
    const bool ascending = g.sortCol == cell.col ? !g.sortAsc : true;
    g.Sort(nullptr, cell.col, ascending, 0);
    // Sent after Sort has recorded column and direction, so the owner of a virtual grid can read
    // both in its handler and order its data.
    if (cell.row < g.fixedRows) g.Notify(GVN_COLUMNCLICK, cell.row, cell.col);
  }
  g.Notify(NM_CLICK, cell.row, cell.col);
}

void CGridCtrl::OnLButtonDblClk(UINT flags, CPoint p) {
  GridImpl& g = *m_grid;
  const CCellID cell = g.CellFromPoint(p, true);
  // A double tap on a column edge fits the column to its content and is not reported as a double
  // click.
  if (g.ColumnEdgeAt(p) >= 0) {
    AutoSizeColumn(g.ColumnEdgeAt(p));
    return;
  }
  (void)flags;
  g.Notify(NM_DBLCLK, cell.row, cell.col);
  // The parent's handler has just run and may have closed the window or made the cell read-only,
  // so both are tested afterwards.
  if (cell.IsValid() && g.CanEdit(cell.row, cell.col) && ::IsWindow(m_hWnd)) g.Begin(cell.row, cell.col, 0);
}

void CGridCtrl::OnRButtonDown(UINT, CPoint p) {
  const CCellID cell = m_grid->CellFromPoint(p, true);
  m_grid->Notify(NM_RCLICK, cell.row, cell.col);
}

BOOL CGridCtrl::OnMouseWheel(UINT, short delta, CPoint) {
  GridImpl& g = *m_grid;
  const int step = 3 * g.DefaultRowHeight();
  // One notch of the wheel moves three default rows; with rows of 20, a delta of 120 scrolls up by
  // 60 pixels.
  g.ScrollTo(g.scrollX, g.scrollY - delta / WHEEL_DELTA * step);
  return TRUE;
}

void CGridCtrl::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  GridImpl& g = *m_grid;
  CCellID next = g.focus;
  // Without a focus cell the keys count from the first data cell.
  if (!next.IsValid()) next = CCellID(g.fixedRows, g.fixedCols);
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  // One row less than fits, so a row of the old page stays in view: 200 pixels of rows 20 high
  // give 9. At least 1, so the key works in a tiny window.
  const int page = std::max(1, g.DataHeight() / g.DefaultRowHeight() - 1);
  switch (ch) {
    case VK_DOWN: next.row = std::min(g.rows - 1, next.row + 1); break;
    case VK_UP: next.row = std::max(g.fixedRows, next.row - 1); break;
    case VK_RIGHT: next.col = std::min(g.cols - 1, next.col + 1); break;
    case VK_LEFT: next.col = std::max(g.fixedCols, next.col - 1); break;
    case VK_NEXT: next.row = std::min(g.rows - 1, next.row + page); break;
    case VK_PRIOR: next.row = std::max(g.fixedRows, next.row - page); break;
    case VK_HOME: next.row = g.fixedRows; break;
    case VK_END: next.row = g.rows - 1; break;
    case VK_F2:
    case VK_RETURN:
      // F2 is used up even where the cell cannot be edited; Enter is then passed on to the base
      // class.
      if (g.focus.IsValid() && g.CanEdit(g.focus.row, g.focus.col)) g.Begin(g.focus.row, g.focus.col, 0);
      else if (ch == VK_RETURN) CWnd::OnKeyDown(ch, repeat, flags);
      return;
    default: CWnd::OnKeyDown(ch, repeat, flags); return;
  }
  // At the edge of the grid the cell does not change, and no notification goes out. Shift extends
  // the selection from the anchor.
  if (g.Valid(next.row, next.col) && next != g.focus) g.Choose(next, shift, false);
}

void CGridCtrl::OnChar(UINT ch, UINT repeat, UINT flags) {
  GridImpl& g = *m_grid;
  // A typed character starts editing the focus cell with that character.
  if (ch >= 0x20 && g.focus.IsValid() && g.CanEdit(g.focus.row, g.focus.col)) {
    g.Begin(g.focus.row, g.focus.col, ch);
    return;
  }
  CWnd::OnChar(ch, repeat, flags);
}

void CGridCtrl::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  GridImpl& g = *m_grid;
  int y = g.scrollY;
  const int line = g.DefaultRowHeight();
  switch (code) {
    case SB_LINEDOWN: {
      // FirstVisibleRow also brings rowTop up to date, which the direct reads in this case and the
      // next rely on.
      const int r = g.FirstVisibleRow();
      y = r + 1 < g.rows ? static_cast<int>(g.rowTop[static_cast<size_t>(r + 1 - g.fixedRows)]) : y + line;
      break;
    }
    case SB_LINEUP: {
      const int r = g.FirstVisibleRow();
      const long long top = r < g.rows ? g.rowTop[static_cast<size_t>(r - g.fixedRows)] : y;
      // A row partly scrolled away is first brought back to its top; at a row's top the step goes
      // to the row before. With offsets 0, 20, 50 both position 10 and position 20 go to 0.
      y = top < y ? static_cast<int>(top)
                  : (r > g.fixedRows ? static_cast<int>(g.rowTop[static_cast<size_t>(r - 1 - g.fixedRows)]) : 0);
      break;
    }
    case SB_PAGEDOWN: y += std::max(line, g.DataHeight()); break;
    case SB_PAGEUP: y -= std::max(line, g.DataHeight()); break;
    case SB_TOP: y = 0; break;
    // Larger than any valid position; ScrollTo cuts it down to the last page.
    case SB_BOTTOM: y = static_cast<int>(g.TotalHeight()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The 16-bit position of the message cannot hold a long list: ask the bar.
      SCROLLINFO si;
      si.fMask = SIF_TRACKPOS;
      if (bar && bar->GetScrollInfo(&si, SIF_TRACKPOS)) y = si.nTrackPos;
      else y = static_cast<int>(pos);
      break;
    }
    default: return;
  }
  g.ScrollTo(g.scrollX, y);
}

void CGridCtrl::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  GridImpl& g = *m_grid;
  int x = g.scrollX;
  switch (code) {
    // Sideways the step is a fixed number of pixels and not a column, so wide columns can be read
    // piece by piece.
    case SB_LINERIGHT: x += 16; break;
    case SB_LINELEFT: x -= 16; break;
    case SB_PAGERIGHT: x += std::max(16, g.DataWidth()); break;
    case SB_PAGELEFT: x -= std::max(16, g.DataWidth()); break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = static_cast<int>(g.TotalWidth()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si;
      // The tracking position is asked from the bar for the same reason as in OnVScroll.
      si.fMask = SIF_TRACKPOS;
      if (bar && bar->GetScrollInfo(&si, SIF_TRACKPOS)) x = si.nTrackPos;
      else x = static_cast<int>(pos);
      break;
    }
    default: return;
  }
  g.ScrollTo(x, g.scrollY);
}

void CGridCtrl::OnSetFocus(CWnd* oldWnd) {
  CWnd::OnSetFocus(oldWnd);
  m_grid->Redraw();
}

void CGridCtrl::OnKillFocus(CWnd* newWnd) {
  CWnd::OnKillFocus(newWnd);
  GridImpl& g = *m_grid;
  // Going to our own cell editor is not leaving the grid.
  if (newWnd && g.editor && newWnd == g.editor.get()) return;
  // A drop-down list may hand the focus to a window inside itself, which still belongs to the
  // edit.
  if (newWnd && g.list && (newWnd == g.list.get() || g.list->IsChild(newWnd))) return;
  // Tells the parent by control id that the focus has left the grid. Posted, so it arrives after
  // the present focus change is complete.
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_USER, static_cast<WPARAM>(GetDlgCtrlID()), 0);
  g.Redraw();
}

void CGridCtrl::OnTimer(UINT_PTR id) {
  if (id != tw::detail::kEditorBusyTimer) return CWnd::OnTimer(id);
  GridImpl& g = *m_grid;
  // The timer is left running, so the question is asked again after the next interval.
  if (g.editor && tw::grid::EditorBusy(g.editor.get())) return;
  // The tap item is done. Its window may be gone before the toolkit hands the activation back
  // to ours: while no window has the focus, a later check decides.
  CWnd* now = GetFocus();
  if (!now && g.editor && !g.ending) return;
  // Stopped before the edit ends, because ending it sends messages to the parent, and a further
  // tick must not find the edit half closed.
  KillTimer(id);
  // The edit goes on if the focus came back to the editor.
  if (!g.editor || g.ending || now == g.editor.get()) return;
  g.EndForFocusLoss(now);
}

// Asks a dialog to leave the arrow keys and characters to the grid instead of using them to move
// between controls.
UINT CGridCtrl::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

BOOL CGridCtrl::PreTranslateMessage(MSG* msg) {
  GridImpl& g = *m_grid;
  // Keys of the cell editor: Enter keeps the text, Escape throws it away, Tab keeps it too.
  if (msg && g.editor && msg->hwnd == g.editor->m_hWnd && msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_RETURN:
        // In a multi-line editor Ctrl+Enter is passed on to the field, while plain Enter ends the
        // edit as in a single-line one.
        if ((g.editor->GetStyle() & ES_MULTILINE) && GetKeyState(VK_CONTROL) < 0) break;
        g.Finish(true);
        return TRUE;
      case VK_ESCAPE: g.Finish(false); return TRUE;
      case VK_TAB: g.Finish(true); return TRUE;
      default: break;
    }
  }
  // Keys of a list cell's drop-down list: Enter and Tab keep the chosen option, Escape throws
  // the edit away.
  if (msg && g.list && msg->message == WM_KEYDOWN &&
      (msg->hwnd == g.list->m_hWnd || g.list->IsChild(CWnd::FromHandle(msg->hwnd)))) {
    switch (msg->wParam) {
      case VK_RETURN:
      case VK_TAB: g.Finish(true); return TRUE;
      case VK_ESCAPE: g.Finish(false); return TRUE;
      default: break;
    }
  }
  return CWnd::PreTranslateMessage(msg);
}

BOOL CGridCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
  GridImpl& g = *m_grid;
  if (g.list && reinterpret_cast<HWND>(lParam) == g.list->m_hWnd && !g.ending) {
    // A chosen option ends the edit with it; so does leaving the list.
    if (HIWORD(wParam) == CBN_SELENDOK || HIWORD(wParam) == CBN_KILLFOCUS) {
      CWnd* now = GetFocus();
      // The focus has only moved between the parts of the list, so the edit goes on.
      if (HIWORD(wParam) == CBN_KILLFOCUS && now && (now == g.list.get() || g.list->IsChild(now))) return TRUE;
      g.Finish(true);
    }
    return TRUE;
  }
  if (HIWORD(wParam) == tw::detail::kEditorFocusCheck && LOWORD(wParam) == tw::detail::kEditorId) {
    // The message was posted some time ago: the handle must still be that of the open editor, or
    // the check would end an edit begun since then.
    if (g.editor && reinterpret_cast<HWND>(lParam) == g.editor->m_hWnd && !g.ending && GetFocus() != g.editor.get())
      g.Finish(true);
    return TRUE;
  }
  if (g.editor && reinterpret_cast<HWND>(lParam) == g.editor->m_hWnd && HIWORD(wParam) == EN_KILLFOCUS && !g.ending) {
    // The editor lost the focus: the edit ends with its text, as a tap elsewhere means. Focus
    // handed to the grid itself may be on its way back (an extended field does that around
    // its tap items), so that case is decided once the messages of the moment are handled;
    // a tap on the grid ends the edit by itself.
    // A calculator or key pad the editor opened has the focus for now: the edit waits for it.
    CWnd* now = GetFocus();
    if (now == this) {
      // Carries the editor's handle along so that the check above can recognise it.
      PostMessage(WM_COMMAND, MAKEWPARAM(tw::detail::kEditorId, tw::detail::kEditorFocusCheck), lParam);
      return TRUE;
    }
    if (tw::grid::EditorBusy(g.editor.get())) {
      // OnTimer takes over from here and either goes on waiting, lets the edit continue or ends
      // it.
      SetTimer(tw::detail::kEditorBusyTimer, tw::detail::kEditorBusyPeriodMs);
      return TRUE;
    }
    g.EndForFocusLoss(now);
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

// --- drop-down list cells ----------------------------------------------------------------------

BOOL CGridCellCombo::SetCell(CGridCtrl& grid, int row, int col, const std::vector<CString>& options) {
  // Null in virtual mode, where the grid keeps no cells, so list cells exist in kept grids only.
  CGridCell* c = grid.GetCell(row, col);
  if (!c) return FALSE;
  c->SetOptions(options);
  return TRUE;
}

// Passes an empty list, which SetOptions stores as having no options at all.
BOOL CGridCellCombo::ClearCell(CGridCtrl& grid, int row, int col) { return SetCell(grid, row, col, {}); }

BOOL CGridCellCombo::IsComboCell(const CGridCtrl& grid, int row, int col) {
  const CGridCell* c = grid.GetCell(row, col);
  return c && c->GetOptions() ? TRUE : FALSE;
}

std::vector<CString> CGridCellCombo::GetOptions(const CGridCtrl& grid, int row, int col) {
  const CGridCell* c = grid.GetCell(row, col);
  // Returns a copy, so the caller's list stays valid when the cell changes or goes.
  if (!c || !c->GetOptions()) return {};
  return *c->GetOptions();
}

CComboBox* CGridCellCombo::GetEditList(const CGridCtrl& grid) { return grid.m_grid->list.get(); }
