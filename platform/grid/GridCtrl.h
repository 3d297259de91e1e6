#pragma once
// The grid control: lists and tables of cells with fixed header rows and columns.
//
// A grid is a window of class "MFCGridCtrl" (dialog templates name it so; a template's grid is
// created as a CGridCtrl, and a member CGridCtrl takes it over with DDX_Control or
// SubclassDlgItem). It draws itself: fixed rows and columns in the button face colour, grid
// lines, cell text with its format, images from an image list, colours, sort marks. Rows and
// columns have their own heights and widths; the fixed ones stay in place while the rest
// scrolls.
//
// Virtual mode keeps no cells: for every cell it draws (only the visible ones), the grid asks
// the callback (SetCallbackFunc) or, without one, its parent (WM_NOTIFY GVN_GETDISPINFO) to
// fill a GV_DISPINFO. Selection, focus and sort marks then come from the callback's state bits
// and the grid's own selection range.
//
// Notifications go to the parent as WM_NOTIFY, the control's id in idFrom:
//   NM_CLICK, NM_DBLCLK, NM_RCLICK      NM_GRIDVIEW with the cell (row -1/col -1 outside cells)
//   GVN_SELCHANGING, GVN_SELCHANGED     NM_GRIDVIEW with the new focus cell
//   GVN_BEGINLABELEDIT                  GV_DISPINFO; an answer < 0 keeps the cell from editing
//   GVN_ENDLABELEDIT                    GV_DISPINFO with the new text; an answer < 0 keeps
//                                       the old text
//   GVN_COLUMNCLICK                     NM_GRIDVIEW, a tap on a fixed-row cell
//   GVN_GETDISPINFO                     GV_DISPINFO to fill (virtual mode without callback)
// GV_DISPINFO starts like NM_GRIDVIEW (header, row, column), so either cast reads the cell.
// When the grid loses the focus to a window other than its own cell editor, it posts WM_USER
// with its id as wParam to its parent (the dialog remembers the control to give the focus back).
//
// Editing: with SetEditable(TRUE), a cell that is neither fixed nor read-only opens an
// in-place editor on a double click, on F2 or Enter, or when a character is typed (the
// character starts the new text). Enter or a tap elsewhere ends the edit and keeps the text,
// Escape throws it away. A cell marked with SetEditEx (or SetItemEditEx) edits through the
// program's extended edit field, made by the factory given to
// tw::grid::SetExtendedEditFactory; without a factory every cell edits in a plain edit field.

#include <memory>

#include "platform/framework/Controls.h"
#include "platform/framework/TreeList.h"
#include "platform/grid/GridCell.h"

// The window class of the grid.
#define GRIDCTRL_CLASSNAME L"MFCGridCtrl"

// Grid lines (SetGridLines).
constexpr int GVL_NONE = 0;
constexpr int GVL_HORZ = 1;
constexpr int GVL_VERT = 2;
constexpr int GVL_BOTH = 3;

// Notification codes.
constexpr UINT GVN_FIRST = 0u - 1300u;
constexpr UINT GVN_BEGINDRAG = GVN_FIRST - 1u;
constexpr UINT GVN_BEGINLABELEDIT = GVN_FIRST - 2u;
constexpr UINT GVN_BEGINRDRAG = GVN_FIRST - 3u;
constexpr UINT GVN_COLUMNCLICK = GVN_FIRST - 4u;
constexpr UINT GVN_DELETEITEM = GVN_FIRST - 5u;
constexpr UINT GVN_ENDLABELEDIT = GVN_FIRST - 6u;
constexpr UINT GVN_SELCHANGING = GVN_FIRST - 7u;
constexpr UINT GVN_SELCHANGED = GVN_FIRST - 8u;
constexpr UINT GVN_GETDISPINFO = GVN_FIRST - 9u;
constexpr UINT GVN_ODCACHEHINT = GVN_FIRST - 10u;

// Cell hit areas (GetCellFromPt leaves these in the caller's hint when asked).
constexpr int GVHT_DATA = 0;
constexpr int GVHT_TOPLEFT = 1;
constexpr int GVHT_COLHDR = 2;
constexpr int GVHT_ROWHDR = 3;
constexpr int GVHT_COLSIZER = 4;
constexpr int GVHT_ROWSIZER = 5;

struct NM_GRIDVIEW {
  NMHDR hdr;
  int iRow = -1;
  int iColumn = -1;
};
struct GV_DISPINFO {
  NMHDR hdr;
  GV_ITEM item;
};
struct GV_CACHEHINT {
  NMHDR hdr;
  CCellRange range;
};
using LPNMGRIDVIEW = NM_GRIDVIEW*;

// Fills one cell of a virtual grid; the answer is not used (the program's callbacks return 1).
using GRIDCALLBACK = BOOL (*)(GV_DISPINFO* info, LPARAM data);

class CGridCtrl;

namespace tw::grid {
// What the grid hands the extended-edit factory for one in-place edit.
struct EditorRequest {
  CGridCtrl* grid = nullptr;  // the parent of the editor window
  int row = 0;
  int col = 0;
  UINT id = 0;      // the editor's control id
  DWORD style = 0;  // WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, the alignment and,
                    // for a multi-line cell, ES_MULTILINE
  RECT rect{};      // in the grid's client coordinates
  CString text;     // the text to start with
  UINT mode = 0;    // the cell's extended-edit mode (never 0 here)
  BOOL multiLine = FALSE;
};
// Makes the in-place editor of a cell marked with SetEditEx: creates the window as described
// by the request, sets its text, binds it (for the extended field: Init with the mode and no
// owner) and returns it; null lets the grid fall back to a plain edit field. The grid owns the
// returned object: it destroys the window and deletes the object when the edit ends.
using ExtendedEditFactory = CEdit* (*)(const EditorRequest& request);
void SetExtendedEditFactory(ExtendedEditFactory factory);
ExtendedEditFactory GetExtendedEditFactory();
// Answers true while an extended editor runs one of its tap items (a calculator or key pad
// that takes the focus for a while and gives it back with a result). The edit does not end
// when such an item takes the focus; it ends if the focus is elsewhere once the item is done.
using EditorBusyQuery = bool (*)(CEdit* editor);
void SetEditorBusyQuery(EditorBusyQuery query);
// Registers the "MFCGridCtrl" window class with the framework, so that dialog templates make
// a CGridCtrl for it. Creating a CGridCtrl does it too.
void RegisterGridClass();
}  // namespace tw::grid

namespace tw::detail {
class GridImpl;
}

class CGridCtrl : public CWnd {
  DECLARE_DYNCREATE(CGridCtrl)
 public:
  CGridCtrl(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0);
  ~CGridCtrl() override;

  BOOL Create(const RECT& rect, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);

  // --- size -----------------------------------------------------------------------------------
  int GetRowCount() const;
  int GetColumnCount() const;
  int GetFixedRowCount() const;
  int GetFixedColumnCount() const;
  BOOL SetRowCount(int rows = 10);
  BOOL SetColumnCount(int cols = 10);
  BOOL SetFixedRowCount(int fixedRows = 1);
  BOOL SetFixedColumnCount(int fixedCols = 1);
  // Inserts before 'row' (at the end for -1); the heading goes to the first column. Returns
  // the new row's index, -1 on failure.
  int InsertRow(LPCTSTR heading, int row = -1);
  int InsertColumn(LPCTSTR heading, UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE, int col = -1);
  BOOL DeleteRow(int row);
  BOOL DeleteColumn(int col);
  BOOL DeleteNonFixedRows();
  BOOL DeleteAllItems();

  int GetRowHeight(int row) const;
  int GetColumnWidth(int col) const;
  BOOL SetRowHeight(int row, int height);
  BOOL SetColumnWidth(int col, int width);
  int GetFixedRowHeight() const;
  int GetFixedColumnWidth() const;
  long GetVirtualWidth() const;
  long GetVirtualHeight() const;
  BOOL AutoSizeColumn(int col);
  void AutoSizeColumns();
  void AutoSizeRows();
  void AutoSize();
  // Widens the non-fixed columns so that together they fill the client width.
  void ExpandColumnsToFit(BOOL expandFixed = TRUE);
  void ExpandLastColumn();
  void SetDefCellHeight(int height);
  void SetDefCellWidth(int width);
  int GetDefCellHeight() const;
  int GetDefCellWidth() const;

  // --- cells ----------------------------------------------------------------------------------
  // The cell object (null in virtual mode and outside the grid).
  CGridCell* GetCell(int row, int col) const;
  // The cell the cells of that kind fall back to.
  CGridDefaultCell* GetDefaultCell(BOOL fixedRow, BOOL fixedCol) const;
  BOOL SetItem(const GV_ITEM* item);
  // Fills the fields the item's mask names (in virtual mode through the callback).
  BOOL GetItem(GV_ITEM* item);
  BOOL SetItemText(int row, int col, LPCTSTR text);
  CString GetItemText(int row, int col) const;
  BOOL SetItemData(int row, int col, LPARAM data);
  LPARAM GetItemData(int row, int col) const;
  BOOL SetItemImage(int row, int col, int image);
  int GetItemImage(int row, int col) const;
  BOOL SetItemState(int row, int col, UINT state);
  UINT GetItemState(int row, int col) const;
  BOOL SetItemFormat(int row, int col, UINT format);
  UINT GetItemFormat(int row, int col) const;
  BOOL SetItemBkColour(int row, int col, COLORREF c = CLR_DEFAULT);
  COLORREF GetItemBkColour(int row, int col) const;
  BOOL SetItemFgColour(int row, int col, COLORREF c = CLR_DEFAULT);
  COLORREF GetItemFgColour(int row, int col) const;
  BOOL SetItemFont(int row, int col, const LOGFONT* font);
  const LOGFONT* GetItemFont(int row, int col) const;
  // Makes the cell edit through the extended edit field with 'mode' (enable 0: plain again).
  BOOL SetItemEditEx(int row, int col, UINT mode, int enable = 1);
  // readOnly 1: the cell gets the read-only state and the background colour; 0: the state
  // bits are cleared and the default background comes back.
  BOOL SetCellReadOnly(int row, int col, int readOnly, COLORREF colour = RGB(230, 230, 230));
  BOOL IsCellEditable(int row, int col) const;
  BOOL IsCellEditable(const CCellID& cell) const { return IsCellEditable(cell.row, cell.col); }
  BOOL IsCellFixed(int row, int col) const;
  BOOL IsCellSelected(int row, int col) const;
  BOOL IsCellSelected(const CCellID& cell) const { return IsCellSelected(cell.row, cell.col); }
  BOOL IsCellVisible(int row, int col) const;
  BOOL IsValid(int row, int col) const;
  BOOL IsValid(const CCellID& cell) const { return IsValid(cell.row, cell.col); }

  // --- look -----------------------------------------------------------------------------------
  void SetGridLines(int lines = GVL_BOTH);
  int GetGridLines() const;
  void SetGridLineColor(COLORREF c);
  COLORREF GetGridLineColor() const;
  void SetBkColor(COLORREF c);
  COLORREF GetBkColor() const;
  void SetTextColor(COLORREF c);
  void SetTextBkColor(COLORREF c);
  COLORREF GetTextBkColor() const;
  void SetFixedTextColor(COLORREF c);
  void SetFixedBkColor(COLORREF c);
  void SetImageList(CImageList* list);
  CImageList* GetImageList() const;
  void SetFont(CFont* font, BOOL redraw = TRUE);

  // --- behaviour switches -----------------------------------------------------------------------
  void SetEditable(BOOL editable = TRUE);
  BOOL IsEditable() const;
  void SetListMode(BOOL listMode = TRUE);  // a tap selects the whole row
  BOOL GetListMode() const;
  void SetSingleRowSelection(BOOL single = TRUE);
  BOOL GetSingleRowSelection() const;
  void SetSingleColSelection(BOOL single = TRUE);
  BOOL GetSingleColSelection() const;
  void EnableSelection(BOOL enable = TRUE);
  BOOL IsSelectable() const;
  void SetFixedRowSelection(BOOL on = TRUE);  // a tap on a fixed row selects the column
  BOOL GetFixedRowSelection() const;
  void SetFixedColumnSelection(BOOL on = TRUE);  // a tap on a fixed column selects the row
  BOOL GetFixedColumnSelection() const;
  void SetHeaderSort(BOOL sort = TRUE);  // a tap on a header cell sorts by its column
  BOOL GetHeaderSort() const;
  void SetTrackFocusCell(BOOL track = TRUE);  // the fixed cells of the focus row/column show it
  BOOL GetTrackFocusCell() const;
  void SetFrameFocusCell(BOOL frame = TRUE);  // a frame around the focus cell
  BOOL GetFrameFocusCell() const;
  void SetRowResize(BOOL resize = TRUE);
  BOOL GetRowResize() const;
  void SetColumnResize(BOOL resize = TRUE);
  BOOL GetColumnResize() const;
  void EnableDragAndDrop(BOOL enable = TRUE);
  void EnableTitleTips(BOOL enable = TRUE);
  void SetVirtualMode(BOOL virtualMode);
  BOOL GetVirtualMode() const;
  void SetCallbackFunc(GRIDCALLBACK callback, LPARAM data);
  GRIDCALLBACK GetCallbackFunc() const;

  // --- selection and focus ----------------------------------------------------------------------
  CCellID SetFocusCell(CCellID cell);
  CCellID SetFocusCell(int row, int col) { return SetFocusCell(CCellID(row, col)); }
  CCellID GetFocusCell() const;
  void SetSelectedRange(const CCellRange& range, BOOL forceRepaint = FALSE, BOOL selectCells = TRUE);
  void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, BOOL forceRepaint = FALSE,
                        BOOL selectCells = TRUE);
  // The smallest range that holds every selected cell (invalid when none is selected).
  CCellRange GetSelectedCellRange() const;
  void ResetSelectedRange();
  int GetSelectedCount() const;
  // Rows with at least one selected cell.
  int GetSelectedRowCount() const;
  // Selects whole rows as a tap in list mode does (keeps the focus cell's column).
  void SelectRows(CCellID cell, BOOL forceRedraw = FALSE, BOOL selectCells = TRUE);
  CCellRange GetCellRange() const;
  CCellRange GetVisibleNonFixedCellRange(LPRECT rect = nullptr) const;
  CCellID GetTopleftNonFixedCell() const;

  // --- geometry and scrolling -------------------------------------------------------------------
  BOOL GetCellRect(int row, int col, LPRECT rect) const;
  BOOL GetCellRect(const CCellID& cell, LPRECT rect) const { return GetCellRect(cell.row, cell.col, rect); }
  BOOL GetCellOrigin(int row, int col, LPPOINT p) const;
  // The cell under a point of the client area; invalid outside the cells.
  CCellID GetCellFromPt(CPoint p, BOOL allowFixed = TRUE) const;
  void EnsureVisible(int row, int col);
  void EnsureVisible(CCellID cell) { EnsureVisible(cell.row, cell.col); }
  int GetScrollPosition(int bar) const;
  void SetScrollPosition(int bar, int pos);

  // --- sorting --------------------------------------------------------------------------------
  // The compare function gets the two cells as (const CGridCell*) cast to LPARAM, then the
  // data given to SortItems; a virtual grid's rows belong to its callback and are not sorted.
  void SetCompareFunction(PFNLVCOMPARE compare);
  PFNLVCOMPARE GetCompareFunction() const;
  BOOL SortItems(int col, BOOL ascending, LPARAM data = 0);
  BOOL SortItems(PFNLVCOMPARE compare, int col, BOOL ascending, LPARAM data = 0);
  BOOL SortTextItems(int col, BOOL ascending, LPARAM data = 0);
  void SetSortColumn(int col);
  int GetSortColumn() const;
  void SetSortAscending(BOOL ascending);
  BOOL GetSortAscending() const;
  // Case-insensitive text order, and numeric order of the texts (cells that hold no number
  // come first), for SetCompareFunction.
  static int pfnCellTextCompare(LPARAM cell1, LPARAM cell2, LPARAM data);
  static int pfnCellNumericCompare(LPARAM cell1, LPARAM cell2, LPARAM data);

  // --- editing --------------------------------------------------------------------------------
  // Opens the in-place editor on the cell; 'ch' (a character) starts the new text with it.
  BOOL EditCell(int row, int col, UINT ch = 0);
  // Ends the open edit, keeping the text; nothing when no edit is open.
  void EndEditing();
  void CancelEditing();
  // The open in-place editor, or null.
  CEdit* GetEditWnd() const;

  // --- drawing --------------------------------------------------------------------------------
  void Refresh();
  BOOL RedrawCell(int row, int col);
  BOOL RedrawRow(int row);
  BOOL RedrawColumn(int col);
  void SetRedraw(BOOL allowDraw, BOOL resetScrollBars = FALSE);

  // --- window handlers ----------------------------------------------------------------------------
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint p) override;
  void OnLButtonUp(UINT flags, CPoint p) override;
  void OnLButtonDblClk(UINT flags, CPoint p) override;
  void OnRButtonDown(UINT flags, CPoint p) override;
  void OnMouseMove(UINT flags, CPoint p) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint screen) override;
  void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnSetFocus(CWnd* oldWnd) override;
  void OnKillFocus(CWnd* newWnd) override;
  void OnTimer(UINT_PTR id) override;
  UINT OnGetDlgCode() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void PreSubclassWindow() override;

 private:
  friend class CGridCellCombo;
  std::unique_ptr<tw::detail::GridImpl> m_grid;
};
