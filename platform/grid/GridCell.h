#pragma once
// Cells of the grid control, and the cell ids and ranges the grid's callers pass around.
//
// A cell keeps its text, item data, image, state bits, format (DT_ flags), colours and two
// optional fonts: one for the large-font display and one for the normal display. Which of the
// two applies is asked anew at every use (tw::grid::SetLargeFontQuery), so switching the
// large-font setting shows at the next drawing. A cell without a font for the current display
// draws with its grid's default cell.
//
// A cell may edit through the program's extended edit field (SetEditEx): the grid then asks
// the editor factory (GridCtrl.h, tw::grid::SetExtendedEditFactory) for the in-place editor.

#include <memory>
#include <vector>

#include "platform/framework/Wnd.h"

class CGridCtrl;
namespace tw::detail {
class GridImpl;
}

// --- Cell state bits ----------------------------------------------------------------------------
constexpr UINT GVIS_FOCUSED = 0x0001;
constexpr UINT GVIS_SELECTED = 0x0002;
constexpr UINT GVIS_DROPHILITED = 0x0004;
constexpr UINT GVIS_READONLY = 0x0008;
constexpr UINT GVIS_FIXED = 0x0010;
constexpr UINT GVIS_FIXEDROW = 0x0020;
constexpr UINT GVIS_FIXEDCOL = 0x0040;
constexpr UINT GVIS_MODIFIED = 0x0080;
// Marks the program draws in its lists: a header sorted ascending or descending, and the
// name column of a point list (drawn bold so the row is found by its name at a glance).
constexpr UINT GVIS_SORTASCENDING = 0x0100;
constexpr UINT GVIS_SORTDESCENDING = 0x0200;
// The same bit on an ordinary cell: the last row of a group (drawn as a line under the row).
constexpr UINT GVIS_GROUPEND = 0x0200;
constexpr UINT GVIS_NAMECOLUMN = 0x0400;

// --- Item fields (GV_ITEM::mask) -----------------------------------------------------------------
constexpr UINT GVIF_TEXT = 0x0001;
constexpr UINT GVIF_IMAGE = 0x0002;
constexpr UINT GVIF_PARAM = 0x0004;
constexpr UINT GVIF_STATE = 0x0008;
constexpr UINT GVIF_BKCLR = 0x0010;
constexpr UINT GVIF_FGCLR = 0x0020;
constexpr UINT GVIF_FORMAT = 0x0040;
constexpr UINT GVIF_FONT = 0x0080;
constexpr UINT GVIF_MARGIN = 0x0100;
constexpr UINT GVIF_ALL = 0x01FF;

// "Use the grid's colour": a cell colour that was never set.
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// Which display a font is meant for (CGridCell::SetFont).
constexpr int GRIDFONT_NORMAL = 0;
constexpr int GRIDFONT_LARGE = 1;
constexpr int GRIDFONT_CURRENT = 2;

class CCellID {
 public:
  int row = -1;
  int col = -1;
  CCellID() = default;
  CCellID(int r, int c) : row(r), col(c) {}
  BOOL IsValid() const { return row >= 0 && col >= 0; }
  bool operator==(const CCellID& o) const { return row == o.row && col == o.col; }
  bool operator!=(const CCellID& o) const { return !(*this == o); }
};

class CCellRange {
 public:
  CCellRange(int minRow = -1, int minCol = -1, int maxRow = -1, int maxCol = -1) {
    Set(minRow, minCol, maxRow, maxCol);
  }
  void Set(int minRow = -1, int minCol = -1, int maxRow = -1, int maxCol = -1) {
    m_nMinRow = minRow;
    m_nMinCol = minCol;
    m_nMaxRow = maxRow;
    m_nMaxCol = maxCol;
  }
  BOOL IsValid() const { return m_nMinRow >= 0 && m_nMinCol >= 0 && m_nMaxRow >= m_nMinRow && m_nMaxCol >= m_nMinCol; }
  BOOL InRange(int row, int col) const {
    return IsValid() && row >= m_nMinRow && row <= m_nMaxRow && col >= m_nMinCol && col <= m_nMaxCol;
  }
  BOOL InRange(const CCellID& c) const { return InRange(c.row, c.col); }
  int Count() const { return IsValid() ? GetRowSpan() * GetColSpan() : 0; }
  int GetRowSpan() const { return IsValid() ? m_nMaxRow - m_nMinRow + 1 : 0; }
  int GetColSpan() const { return IsValid() ? m_nMaxCol - m_nMinCol + 1 : 0; }
  CCellID GetTopLeft() const { return CCellID(m_nMinRow, m_nMinCol); }
  int GetMinRow() const { return m_nMinRow; }
  int GetMinCol() const { return m_nMinCol; }
  int GetMaxRow() const { return m_nMaxRow; }
  int GetMaxCol() const { return m_nMaxCol; }
  void SetMinRow(int r) { m_nMinRow = r; }
  void SetMinCol(int c) { m_nMinCol = c; }
  void SetMaxRow(int r) { m_nMaxRow = r; }
  void SetMaxCol(int c) { m_nMaxCol = c; }
  bool operator==(const CCellRange& o) const {
    return m_nMinRow == o.m_nMinRow && m_nMinCol == o.m_nMinCol && m_nMaxRow == o.m_nMaxRow && m_nMaxCol == o.m_nMaxCol;
  }

 private:
  int m_nMinRow, m_nMinCol, m_nMaxRow, m_nMaxCol;
};

// One cell's fields as a record: set or read several at once (CGridCtrl::SetItem/GetItem),
// and what a virtual grid's callback fills in.
struct GV_ITEM {
  int row = 0;
  int col = 0;
  UINT mask = 0;
  UINT nState = 0;
  DWORD nFormat = 0;
  int iImage = -1;
  COLORREF crBkClr = CLR_DEFAULT;
  COLORREF crFgClr = CLR_DEFAULT;
  LPARAM lParam = 0;
  LOGFONT lfFont{};
  UINT nMargin = 0;
  CString strText;
};

class CGridCell {
 public:
  CGridCell();
  virtual ~CGridCell();
  CGridCell(const CGridCell& other);
  CGridCell& operator=(const CGridCell& other);

  void SetText(LPCTSTR text) { m_strText = text ? text : L""; }
  LPCTSTR GetText() const { return m_strText; }
  void SetData(LPARAM data) { m_lParam = data; }
  LPARAM GetData() const { return m_lParam; }
  void SetImage(int image) { m_nImage = image; }
  int GetImage() const { return m_nImage; }
  void SetState(DWORD state) { m_nState = state; }
  DWORD GetState() const { return m_nState; }
  void SetFormat(DWORD format) {
    m_nFormat = format;
    m_bFormatSet = true;
  }
  // The cell's own format, else its grid's default cell's.
  DWORD GetFormat() const;
  void SetBackClr(COLORREF c) { m_crBkClr = c; }
  COLORREF GetBackClr() const { return m_crBkClr; }
  void SetTextClr(COLORREF c) { m_crFgClr = c; }
  COLORREF GetTextClr() const { return m_crFgClr; }
  void SetMargin(UINT margin) { m_nMargin = margin; }
  UINT GetMargin() const;

  // Fonts: 'which' is GRIDFONT_LARGE, GRIDFONT_CURRENT (the display now shown) or anything
  // else for the normal display; a null description removes that display's font.
  virtual void SetFont(const LOGFONT* font, int which = GRIDFONT_CURRENT);
  // The current display's font description, else the default cell's.
  virtual const LOGFONT* GetFont() const;
  // A font object for the current display (shared, rebuilt from the description at each call),
  // else the default cell's.
  virtual CFont* GetFontObject() const;
  BOOL IsDefaultFont() const;

  // Editing through the program's extended edit field: mode 0 edits with a plain edit field.
  // 'show' asks for a multi-line editor (long texts such as notes).
  void SetEditEx(UINT mode, BOOL show = FALSE) {
    m_nEditExMode = mode;
    m_bEditExShow = show;
  }
  UINT GetEditExMode() const { return m_nEditExMode; }
  BOOL GetEditExShow() const { return m_bEditExShow; }

  // A drop-down list cell (CGridCellCombo) edits by choosing one of its options; an empty
  // list makes it a text cell again.
  void SetOptions(const std::vector<CString>& options) {
    m_pOptions = options.empty() ? nullptr : std::make_shared<const std::vector<CString>>(options);
  }
  const std::vector<CString>* GetOptions() const { return m_pOptions.get(); }

  BOOL IsEditing() const { return m_bEditing; }
  BOOL IsFocused() const { return (m_nState & GVIS_FOCUSED) != 0; }
  BOOL IsSelected() const { return (m_nState & GVIS_SELECTED) != 0; }
  BOOL IsReadOnly() const { return (m_nState & GVIS_READONLY) != 0; }
  BOOL IsFixed() const { return (m_nState & GVIS_FIXED) != 0; }

  void SetGrid(CGridCtrl* grid) { m_pGrid = grid; }
  CGridCtrl* GetGrid() const { return m_pGrid; }
  // Copies every field of the record that its mask names.
  void SetFromItem(const GV_ITEM& item);
  void Reset();

 protected:
  friend class CGridCtrl;
  friend class tw::detail::GridImpl;
  CString m_strText;
  LPARAM m_lParam = 0;
  int m_nImage = -1;
  DWORD m_nState = 0;
  DWORD m_nFormat = 0;
  bool m_bFormatSet = false;
  COLORREF m_crBkClr = CLR_DEFAULT;
  COLORREF m_crFgClr = CLR_DEFAULT;
  UINT m_nMargin = static_cast<UINT>(-1);
  std::unique_ptr<LOGFONT> m_pLargeFont;
  std::unique_ptr<LOGFONT> m_pNormalFont;
  UINT m_nEditExMode = 0;
  BOOL m_bEditExShow = FALSE;
  std::shared_ptr<const std::vector<CString>> m_pOptions;
  BOOL m_bEditing = FALSE;
  CGridCtrl* m_pGrid = nullptr;
};

// The cell every other cell of a grid falls back to: format, colours, fonts and the default
// extents of a cell, one set for the large and one for the normal display.
class CGridDefaultCell : public CGridCell {
 public:
  CGridDefaultCell();
  ~CGridDefaultCell() override;

  void SetFont(const LOGFONT* font, int which = GRIDFONT_CURRENT) override;
  const LOGFONT* GetFont() const override;
  CFont* GetFontObject() const override;
  // The extents of the display now shown.
  int GetWidth() const;
  int GetHeight() const;
  void SetWidth(int width);
  void SetHeight(int height);
  UINT GetDefaultMargin() const { return m_nDefMargin; }

 private:
  int Display() const;
  std::unique_ptr<CFont> m_fonts[2];  // [0] normal, [1] large
  CSize m_size[2];
  UINT m_nDefMargin = 3;
};

namespace tw::grid {
// The application's large-font setting; null (the default) means normal fonts.
using LargeFontQuery = int (*)();
void SetLargeFontQuery(LargeFontQuery query);
// 1 when cells draw with their large fonts now.
int FontLarge();
}  // namespace tw::grid
