/*
 * Holds what one grid cell carries and answers what the grid needs to draw it. Format, margin and
 * font that a cell does not set itself come from a default cell of its grid, picked by the
 * fixed-row and fixed-column bits of its state. Each cell has a normal and a large font, and a
 * program-wide query decides at every call which one counts. Ordinary cells keep font descriptions
 * and build the font object on demand, while default cells own real fonts and measure their sizes
 * from them.
 */
#include "platform/grid/GridCell.h"

#include <cwchar>

#include "platform/framework/Afx.h"
#include "platform/grid/GridCtrl.h"

namespace tw::grid {
namespace {
LargeFontQuery g_largeQuery = nullptr;
}
void SetLargeFontQuery(LargeFontQuery query) { g_largeQuery = query; }
// Only an answer of exactly 1 means large; without a query, or with any other answer, the normal
// font is used.
int FontLarge() { return g_largeQuery && g_largeQuery() == 1 ? 1 : 0; }
}  // namespace tw::grid

namespace {

// Which of a cell's two fonts a SetFont call means.
bool MeansLarge(int which) {
  // Settled at the time of the call: a font set as current stays in that slot when the display
  // changes later.
  if (which == GRIDFONT_CURRENT) return tw::grid::FontLarge() == 1;
  return which == GRIDFONT_LARGE;
}

// One font object per display, shared by every cell that has its own font; rebuilt at each
// use because cells hold descriptions, not objects.
CFont& SharedFont(bool large) {
  static CFont fonts[2];
  return fonts[large ? 1 : 0];
}

// Each cell owns its descriptions, so a copy needs its own. Null stays null, and the copy goes on
// using the default cell's font.
std::unique_ptr<LOGFONT> CopyFont(const std::unique_ptr<LOGFONT>& f) {
  return f ? std::make_unique<LOGFONT>(*f) : nullptr;
}

// The description the default cells start from: the system font, in the program's face.
LOGFONT BaseFont() {
  LOGFONT lf{};
  if (CFont* sys = CFont::FromHandle(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)))) sys->GetLogFont(&lf);
  std::wcsncpy(lf.lfFaceName, L"Tahoma", LF_FACESIZE - 1);
  lf.lfWeight = FW_NORMAL;
  lf.lfEscapement = 0;
  lf.lfOrientation = 0;
  // A negative height asks for the height of the characters, not of the whole line cell.
  if (lf.lfHeight == 0) lf.lfHeight = -12;
  return lf;
}

}  // namespace

// --- CGridCell -------------------------------------------------------------------------------------

CGridCell::CGridCell() = default;
CGridCell::~CGridCell() = default;

CGridCell::CGridCell(const CGridCell& o)
    : m_strText(o.m_strText),
      m_lParam(o.m_lParam),
      m_nImage(o.m_nImage),
      m_nState(o.m_nState),
      m_nFormat(o.m_nFormat),
      m_bFormatSet(o.m_bFormatSet),
      m_crBkClr(o.m_crBkClr),
      m_crFgClr(o.m_crFgClr),
      m_nMargin(o.m_nMargin),
      m_pLargeFont(CopyFont(o.m_pLargeFont)),
      m_pNormalFont(CopyFont(o.m_pNormalFont)),
      m_nEditExMode(o.m_nEditExMode),
      m_bEditExShow(o.m_bEditExShow),
      m_pOptions(o.m_pOptions),
      m_bEditing(FALSE),
      m_pGrid(o.m_pGrid) {}

// Does not touch m_bEditing: the target keeps its own editing state, whereas a copy-constructed
// cell starts with FALSE.
CGridCell& CGridCell::operator=(const CGridCell& o) {
  if (this == &o) return *this;
  m_strText = o.m_strText;
  m_lParam = o.m_lParam;
  m_nImage = o.m_nImage;
  m_nState = o.m_nState;
  m_nFormat = o.m_nFormat;
  m_bFormatSet = o.m_bFormatSet;
  m_crBkClr = o.m_crBkClr;
  m_crFgClr = o.m_crFgClr;
  m_nMargin = o.m_nMargin;
  m_pLargeFont = CopyFont(o.m_pLargeFont);
  m_pNormalFont = CopyFont(o.m_pNormalFont);
  m_nEditExMode = o.m_nEditExMode;
  m_bEditExShow = o.m_bEditExShow;
  m_pOptions = o.m_pOptions;
  m_pGrid = o.m_pGrid;
  return *this;
}

void CGridCell::Reset() {
  // The assignment below overwrites m_pGrid too; without the saved pointer the cell could no
  // longer find its default cell.
  CGridCtrl* grid = m_pGrid;
  *this = CGridCell();
  m_pGrid = grid;
}

namespace {
const CGridDefaultCell* DefaultFor(const CGridCell* cell) {
  CGridCtrl* grid = cell->GetGrid();
  if (!grid) return nullptr;
  const DWORD s = cell->GetState();
  const CGridDefaultCell* d = grid->GetDefaultCell((s & GVIS_FIXEDROW) != 0, (s & GVIS_FIXEDCOL) != 0);
  // A default cell that finds itself gets null; otherwise GetFormat or GetMargin would call itself
  // without end.
  return d == cell ? nullptr : d;
}
}  // namespace

DWORD CGridCell::GetFormat() const {
  if (m_bFormatSet) return m_nFormat;
  if (const CGridDefaultCell* d = DefaultFor(this)) return d->GetFormat();
  return m_nFormat;
}

UINT CGridCell::GetMargin() const {
  // The largest UINT marks a margin that was not set, so 0 is a real margin. The order is the
  // cell's own, then the default cell's, then 3.
  if (m_nMargin != static_cast<UINT>(-1)) return m_nMargin;
  if (const CGridDefaultCell* d = DefaultFor(this)) return d->GetMargin();
  return 3;
}

void CGridCell::SetFont(const LOGFONT* font, int which) {
  std::unique_ptr<LOGFONT>& slot = MeansLarge(which) ? m_pLargeFont : m_pNormalFont;
  // Null removes the cell's own font for that display, and the default cell's font shows again.
  if (!font) {
    slot.reset();
    return;
  }
  if (!slot) slot = std::make_unique<LOGFONT>();
  *slot = *font;
}

const LOGFONT* CGridCell::GetFont() const {
  const bool large = tw::grid::FontLarge() == 1;
  const LOGFONT* own = large ? m_pLargeFont.get() : m_pNormalFont.get();
  if (own) return own;
  if (const CGridDefaultCell* d = DefaultFor(this)) return d->GetFont();
  return nullptr;
}

CFont* CGridCell::GetFontObject() const {
  const bool large = tw::grid::FontLarge() == 1;
  const LOGFONT* own = large ? m_pLargeFont.get() : m_pNormalFont.get();
  if (own) {
    // The object is shared, so the pointer holds this cell's font only until another cell with its
    // own font asks for the same display. Select and use it before asking again.
    CFont& f = SharedFont(large);
    // The old font has to go before a new one is created in the same object, or its handle would
    // be lost.
    f.DeleteObject();
    f.CreateFontIndirect(own);
    return &f;
  }
  // A cell with only the other display's font still falls back to the default cell.
  if (const CGridDefaultCell* d = DefaultFor(this)) return d->GetFontObject();
  return nullptr;
}

BOOL CGridCell::IsDefaultFont() const { return (tw::grid::FontLarge() == 1 ? m_pLargeFont : m_pNormalFont) == nullptr; }

void CGridCell::SetFromItem(const GV_ITEM& item) {
  // Only fields named in the mask change; GVIF_TEXT with GVIF_BKCLR sets text and background and
  // leaves the rest.
  if (item.mask & GVIF_TEXT) SetText(item.strText);
  if (item.mask & GVIF_PARAM) SetData(item.lParam);
  if (item.mask & GVIF_IMAGE) SetImage(item.iImage);
  if (item.mask & GVIF_STATE) SetState(item.nState);
  if (item.mask & GVIF_FORMAT) SetFormat(item.nFormat);
  if (item.mask & GVIF_BKCLR) SetBackClr(item.crBkClr);
  if (item.mask & GVIF_FGCLR) SetTextClr(item.crFgClr);
  if (item.mask & GVIF_FONT) SetFont(&item.lfFont);
  if (item.mask & GVIF_MARGIN) SetMargin(item.nMargin);
}

// --- CGridDefaultCell ------------------------------------------------------------------------------

CGridDefaultCell::CGridDefaultCell() {
  m_nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  m_bFormatSet = true;
  // Starting values only; the two SetFont calls below replace both sizes with measured ones.
  m_size[0] = m_size[1] = CSize(30, 10);
  LOGFONT lf = BaseFont();
  SetFont(&lf, GRIDFONT_LARGE);
  lf.lfHeight = -10;
  SetFont(&lf, GRIDFONT_NORMAL);
}

CGridDefaultCell::~CGridDefaultCell() = default;

int CGridDefaultCell::Display() const { return tw::grid::FontLarge() == 1 ? 1 : 0; }

void CGridDefaultCell::SetFont(const LOGFONT* font, int which) {
  if (!font) return;  // the default cell always has both fonts
  const int d = MeansLarge(which) ? 1 : 0;
  // Frees the former font of this display, so pointers from an earlier GetFontObject must no
  // longer be used.
  m_fonts[d] = std::make_unique<CFont>();
  m_fonts[d]->CreateFontIndirect(font);
  // The slot already worked out is passed on, so the description and the font object belong to the
  // same display.
  CGridCell::SetFont(font, d == 1 ? GRIDFONT_LARGE : GRIDFONT_NORMAL);
  // The margin is one blank and a default cell holds about a dozen characters, in this font.
  CDC dc;
  if (dc.CreateCompatibleDC(nullptr)) {
    CFont* old = dc.SelectObject(m_fonts[d].get());
    m_nDefMargin = static_cast<UINT>(dc.GetTextExtent(CString(L" ")).cx);
    const CSize ext = dc.GetTextExtent(CString(L" XXXXXXXXXXXX "));
    // One and a half text lines high, in whole pixels: a text height of 13 gives 19.
    m_size[d] = CSize(ext.cx, ext.cy * 3 / 2);
    dc.SelectObject(old);
  } else {
    m_nDefMargin = 3;
    m_size[d] = CSize(40, 16);
  }
  // The margin follows the font of the display in use. In the constructor, a normal display ends
  // with the normal font's margin; a large one keeps its own, because the later normal call no
  // longer matches.
  if (m_nMargin == static_cast<UINT>(-1) || d == Display()) m_nMargin = m_nDefMargin;
}

const LOGFONT* CGridDefaultCell::GetFont() const { return Display() == 1 ? m_pLargeFont.get() : m_pNormalFont.get(); }

CFont* CGridDefaultCell::GetFontObject() const { return m_fonts[Display()].get(); }

int CGridDefaultCell::GetWidth() const { return m_size[Display()].cx; }
int CGridDefaultCell::GetHeight() const { return m_size[Display()].cy; }
// Changes the size for the current display only; the other display keeps its own.
void CGridDefaultCell::SetWidth(int width) { m_size[Display()].cx = width; }
void CGridDefaultCell::SetHeight(int height) { m_size[Display()].cy = height; }
