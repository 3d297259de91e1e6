/*
 * Shows the satellites in the receiver's latest data as a polar plot or as a list, with OK
 * switching between the two pages. A timer drives Refresh, which requests satellite information,
 * reads the latest data into m_data, sorts it and then either invalidates the window for OnPaint
 * or updates the list. Both pages take their satellites from m_data, so switching needs no new
 * data. The list's columns depend on the signal mask and are rebuilt when it changes.
 */
#include "app/gnssui/GPSDlgSkyPlot.h"

#include <cmath>

#include "app/gnssui/GnssSeam.h"
#include "platform/framework/TreeList.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/LoadStr.h"

namespace gnssui {
namespace {
constexpr double kDegToRad = 0.017453292519943334;
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);
// The position of a bit here is also the index into Signal and m_signalColumn and the offset from
// text 27008.
constexpr int kSignalBits[6] = {1, 2, 4, 8, 16, 32};

// Draws text on one line at a point, aligned by format, without clipping.
void Label(CDC& dc, const CString& text, int x, int y, UINT format) {
  // The rectangle is a single pixel that only anchors the text; DT_NOCLIP lets it extend to the
  // side the format asks for.
  CRect r(x, y, x + 1, y + 1);
  dc.DrawText(text, &r, format | DT_SINGLELINE | DT_NOCLIP);
}
}  // namespace

CGPSDlgSkyPlot::Geometry CGPSDlgSkyPlot::PlotGeometry(const CRect& c) {
  Geometry g;
  g.cx = (c.left + c.right) / 2;
  g.cy = (c.top + c.bottom) / 2;
  const int w = c.right - c.left, h = c.bottom - c.top;
  // The radius is 40 % of the shorter side, which leaves a margin for the compass letters. An area
  // of 240 by 320 gives centre (120, 160) and radius 96.
  g.r = h < w ? static_cast<int>(0.4 * h) : static_cast<int>(0.4 * w);
  return g;
}

// The distance from the centre falls evenly with elevation: 90 degrees is the centre, 0 the rim.
// Azimuth runs clockwise from the top, and the cosine is negated because y grows downwards. With
// radius 96, azimuth 90 and elevation 50, d is 42.67 cut to 42, so the point lies 42 pixels right
// of the centre.
CPoint CGPSDlgSkyPlot::SatellitePoint(const Geometry& g, int azimuth, int elevation) {
  const int d = static_cast<int>((90 - elevation) * g.r * (1.0 / 90));
  const double a = azimuth * kDegToRad;
  return CPoint(g.cx + static_cast<int>(d * std::sin(a)), g.cy + static_cast<int>(-d * std::cos(a)));
}

// Uses the same scale as SatellitePoint, so a satellite at the mask elevation falls on this
// circle, within the rounding. Mask 10 with radius 96 gives 85.
int CGPSDlgSkyPlot::MaskRadius(const Geometry& g, int mask) { return static_cast<int>((90 - mask) * g.r * (1.0 / 90)); }

CGPSDlgSkyPlot::CGPSDlgSkyPlot(CWnd* parent) : CXGDialog(2792, parent), m_list(std::make_unique<CGridCtrl>()) {}

CGPSDlgSkyPlot::~CGPSDlgSkyPlot() = default;

BOOL CGPSDlgSkyPlot::OnInitDialog() {
  GnssSeam& seam = TheGnssSeam();
  // Layout 3 is used only when GLONASS is supported; SetGlonassKey checks the layout to know
  // whether there is a middle key to label.
  SetKeyLayout(seam.SupportsGlonass() == 1 ? 3 : 1);
  SetRightKey(CLoadStr(26296), 595);
  CXGDialog::OnInitDialog();
  // Created without WS_VISIBLE, as the dialog opens on the plot page.
  m_list->Create(CRect(0, 0, 10, 10), this, kList, WS_CHILD | WS_BORDER | WS_TABSTOP);
  SetGlonassKey();
  ShowPage(0);
  seam.OnSkyPlotOpened();
  // Fills the plot at once instead of waiting five seconds for the first timer tick.
  Refresh();
  SetTimer(kTimer, 5000);
  return TRUE;
}

void CGPSDlgSkyPlot::SetGlonassKey() {
  if (GetKeyLayout() != 3) return;
  // The label follows the state the seam reports, so after a switch it has to be read again rather
  // than assumed.
  const UINT text = TheGnssSeam().GlonassOn() == 1 ? 28818 : 28819;
  SetMiddleKey(CLoadStr(text), 0);
}

void CGPSDlgSkyPlot::ShowPage(int page) {
  m_page = page;
  if (page == 0) {
    SetTitle(CLoadStr(28814));
    SetLeftKey(CLoadStr(28815), 0);
    SetHelpPage(L"GPS_Satellite_Plot.htm");
    if (m_list->GetSafeHwnd()) m_list->ShowWindow(SW_HIDE);
  } else {
    SetTitle(CLoadStr(28816));
    SetLeftKey(CLoadStr(28817), 0);
    SetHelpPage(L"GPS_Satellite_List.htm");
    FillList();
    // Forces the next OnPaint to place the list at its real size and fit its columns.
    m_bLayoutDirty = 1;
    if (GetSafeHwnd()) Invalidate();
    if (m_list->GetSafeHwnd()) m_list->ShowWindow(SW_SHOW);
  }
  UpdateKeys();
  if (GetSafeHwnd()) Invalidate();
}

// OK does not close this dialog; closing goes through OnCancel.
void CGPSDlgSkyPlot::OnOK() { ShowPage(m_page == 0 ? 1 : 0); }

void CGPSDlgSkyPlot::OnCancel() {
  KillTimer(kTimer);
  TheGnssSeam().StartOutput();
  CXGDialog::OnCancel();
}

BOOL CGPSDlgSkyPlot::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kMiddleKey) {
    GnssSeam& seam = TheGnssSeam();
    seam.SetGlonass(seam.GlonassOn() == 1 ? 0 : 1);
    SetGlonassKey();
    UpdateKeys();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

void CGPSDlgSkyPlot::OnTimer(UINT_PTR id) {
  if (id == kTimer) {
    Refresh();
    return;
  }
  CXGDialog::OnTimer(id);
}

void CGPSDlgSkyPlot::Refresh() {
  GnssSeam& seam = TheGnssSeam();
  seam.RequestSatelliteInfo();
  // With no data the previous satellites stay on the screen.
  if (!seam.GetLatestData(m_data)) return;
  // A steady order keeps each satellite in its row between refreshes while the set is unchanged,
  // so SetCell finds few cells to rewrite.
  m_data.Satellites.SortByPrn();
  if (m_page == 0) {
    if (GetSafeHwnd()) Invalidate();
  } else {
    FillList();
  }
}

void CGPSDlgSkyPlot::BuildColumns() {
  CGridCtrl& g = *m_list;
  // The image list is made once and kept across rebuilds, because the grid refers to it by
  // pointer. White is its transparent colour.
  if (!m_images) {
    m_images = std::make_unique<CImageList>();
    if (m_images->Create(430, 16, 1, kWhite)) g.SetImageList(m_images.get());
  }
  g.DeleteAllItems();
  g.SetRowCount(1);
  g.SetFixedRowCount(1);
  g.SetColumnCount(3);
  g.SetFixedColumnCount(0);
  g.SetRowResize(FALSE);
  g.SetEditable(FALSE);
  g.EnableSelection(FALSE);
  g.SetHeaderSort(FALSE);
  g.SetListMode(FALSE);
  g.SetSingleRowSelection(FALSE);
  g.SetSingleColSelection(FALSE);
  g.SetTrackFocusCell(FALSE);
  g.SetFrameFocusCell(FALSE);
  g.SetItemText(0, 0, CLoadStr(27005));
  g.SetItemText(0, 1, CLoadStr(27006));
  g.SetItemText(0, 2, CLoadStr(27007));
  // Remembered so that FillList can tell when the columns no longer match the data.
  m_signalMask = m_data.Satellites.SignalMask;
  // Signals missing from the mask get column -1, and the others follow the three fixed columns
  // without gaps. Mask 5 has bits 1 and 4, so signal 0 goes to column 3 and signal 2 to column 4.
  int col = 3;
  for (int i = 0; i < 6; ++i) {
    m_signalColumn[i] = -1;
    if (!(m_signalMask & kSignalBits[i])) continue;
    g.InsertColumn(CLoadStr(27008 + i));
    g.SetItemText(0, col, CLoadStr(27008 + i));
    m_signalColumn[i] = col++;
  }
  g.ShowScrollBar(SB_VERT, TRUE);
  // Up to four columns are stretched over the width; more are sized to their content. OnPaint uses
  // the same limit.
  if (g.GetColumnCount() > 4) g.AutoSizeColumns();
  else g.ExpandColumnsToFit();
  m_columnsReady = 1;
}

// Writes and redraws a cell only if its text or image differs, so a refresh with the same data
// does not make the list flicker. The result, 1 for a write, is summed in m_writes.
int CGPSDlgSkyPlot::SetCell(int row, int col, const CString& text, int image) {
  CGridCtrl& g = *m_list;
  if (g.GetItemText(row, col) == text && g.GetItemImage(row, col) == image) return 0;
  g.SetItemText(row, col, text);
  g.SetItemImage(row, col, image);
  g.RedrawCell(row, col);
  return 1;
}

void CGPSDlgSkyPlot::FillList() {
  m_writes = 0;
  // Must come before any cell is written, since a rebuild empties the grid and assigns the signal
  // columns anew.
  if (!m_columnsReady || m_signalMask != m_data.Satellites.SignalMask) BuildColumns();
  CGridCtrl& g = *m_list;
  const G2DataSatelliteList& sats = m_data.Satellites;
  const int count = sats.GetCount();
  if (g.GetRowCount() != count + 1) g.SetRowCount(count + 1);
  g.ShowScrollBar(SB_VERT, TRUE);
  for (int i = 0; i < count; ++i) {
    const G2DataSatellite& s = *sats.GetAt(i);
    CString t;
    t.Format(L"%d", s.Prn);
    m_writes += SetCell(i + 1, 0, t, s.Used == 1 ? kImageUsed : kImageUnused);
    t.Format(L"%d\u00b0", s.Azimuth);
    m_writes += SetCell(i + 1, 1, t);
    t.Format(L"%d\u00b0", s.Elevation);
    m_writes += SetCell(i + 1, 2, t);
    for (int b = 0; b < 6; ++b) {
      if (m_signalColumn[b] < 0) continue;
      CString v;
      // A signal value of 0 leaves the cell blank.
      if (s.Signal[b] != 0.0) v.Format(L"%.1lf", s.Signal[b]);
      m_writes += SetCell(i + 1, m_signalColumn[b], v);
    }
  }
}

void CGPSDlgSkyPlot::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillRect(&rc, &m_brush);
  if (m_bLayoutDirty) {
    // RecalcLayout adjusts rc to the area left for the content; it is kept in m_plotRect because
    // later paints skip this block.
    RecalcLayout(&rc);
    m_plotRect = rc;
    m_list->MoveWindow(rc.left + 1, rc.top + 1, rc.Width() - 2, rc.Height() - 2);
    if (m_list->GetColumnCount() > 0 && m_list->GetColumnCount() <= 4) m_list->ExpandColumnsToFit();
    m_bLayoutDirty = 0;
  }
  if (m_page == 0) DrawPlot(dc, m_plotRect);
}

void CGPSDlgSkyPlot::DrawPlot(CDC& dc, const CRect& client) {
  const Geometry g = PlotGeometry(client);
  // The label font: the dialog's, monospaced, 14 high.
  LOGFONT lf{};
  if (CFont* f = GetFont()) f->GetLogFont(&lf);
  wcsncpy(lf.lfFaceName, L"Courier New", LF_FACESIZE - 1);
  lf.lfHeight = 14;
  lf.lfWeight = 400;
  // Replacing the member deletes the font of the previous paint, which is possible because that
  // paint deselected it at its end.
  m_font = std::make_unique<CFont>();
  m_font->CreateFontIndirect(&lf);
  CFont* oldFont = dc.SelectObject(m_font.get());
  dc.SetBkMode(TRANSPARENT);

  CBrush white(kWhite);
  CBrush* oldBrush = dc.SelectObject(&white);
  dc.Ellipse(g.cx - g.r, g.cy - g.r, g.cx + g.r, g.cy + g.r);
  // Without the hollow brush each ring would paint over what is already drawn. The rings at two
  // thirds and one third of the radius mark elevations 30 and 60.
  dc.SelectStockObject(HOLLOW_BRUSH);
  for (int r : {static_cast<int>(g.r * 2.0 / 3.0), static_cast<int>(g.r * 1.0 / 3.0)})
    dc.Ellipse(g.cx - r, g.cy - r, g.cx + r, g.cy + r);
  const POINT ends[4] = {{g.cx - g.r, g.cy}, {g.cx + g.r, g.cy}, {g.cx, g.cy - g.r}, {g.cx, g.cy + g.r}};
  for (const POINT& p : ends) {
    dc.MoveTo(g.cx, g.cy);
    dc.LineTo(p.x, p.y);
  }
  Label(dc, L"N", g.cx, g.cy - g.r, DT_CENTER | DT_BOTTOM);
  Label(dc, L"S", g.cx, g.cy + g.r, DT_CENTER | DT_TOP);
  Label(dc, L"E", g.cx + g.r + 2, g.cy, DT_LEFT | DT_VCENTER);
  Label(dc, L"W", g.cx - g.r - 2, g.cy, DT_RIGHT | DT_VCENTER);

  CPen dashed(PS_DASH, 1, kRed);
  CPen* oldPen = dc.SelectObject(&dashed);
  // The hollow brush is still selected, so the mask appears as an outline only. The dashed pen is
  // put back right after, before the satellites are drawn.
  const int m = MaskRadius(g, TheGnssSeam().ElevationMask());
  dc.Ellipse(g.cx - m, g.cy - m, g.cx + m, g.cy + m);
  dc.SelectObject(oldPen);

  CBrush black(kBlack);
  const G2DataSatelliteList& sats = m_data.Satellites;
  for (int i = 0; i < sats.GetCount(); ++i) {
    const G2DataSatellite& s = *sats.GetAt(i);
    const CPoint p = SatellitePoint(g, s.Azimuth, s.Elevation);
    // Satellites in use are filled black, the rest white. They come last so that their marks lie
    // over the rings and lines.
    dc.SelectObject(s.Used == 1 ? &black : &white);
    dc.Ellipse(p.x - 4, p.y - 4, p.x + 4, p.y + 4);
    CString n;
    n.Format(L"%d", s.Prn);
    Label(dc, n, p.x + 4, p.y - 4, DT_LEFT | DT_BOTTOM);
  }
  // The local brushes are destroyed on return and must not still be selected in the device context
  // then.
  dc.SelectObject(oldBrush);
  if (oldFont) dc.SelectObject(oldFont);
}

}  // namespace gnssui
