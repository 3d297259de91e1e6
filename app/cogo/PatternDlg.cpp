/*
 * Edits a list of X and Y offsets, with m_entries as the master copy that the grid and the preview
 * are redrawn from. Loading replaces the list; EndEdit and DeleteRow change it and set
 * m_bModified, which a successful save clears and OnCancel checks before hiding the dialog. Grid
 * row 0 is the header, row r shows m_entries[r - 1], and a blank row after the last entry takes a
 * new one. Placing the controls waits for OnPaint, requested through m_bLayoutPending.
 */
#include "app/cogo/PatternDlg.h"

#include <algorithm>
#include <cmath>

#include "app/mapview/NDCControl.h"
#include "app/shell/FileBrowseDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "platform/graphics/db/HC.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/Btn.h"
#include "tools/base/LoadStr.h"

namespace {
// Marks "no value": EndEdit starts from it, and the same number coming back from ParseDistance is
// taken as text that is no distance.
constexpr double kNull = -99999999.0;
const wchar_t* const kFilter = L"*.pattern";

CSurveyUtility* Units() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}

CString JobFolder() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetJobFolder() : CString();
}
}  // namespace

// Incomplete entries do not count. Entries (-5, 2) and (3, -4) give u = 5 and v = 4; a lone (5, 0)
// gives 5 for both. Neither result is ever 0, so the axes have a length and the fitted volume is
// not flat.
void pattern_previewExtent(const std::vector<Pattern>& entries, double& u, double& v) {
  u = v = 0.0;
  for (const Pattern& p : entries) {
    if (!p.Complete()) continue;
    u = std::max(u, std::fabs(p.X));
    v = std::max(v, std::fabs(p.Y));
  }
  if (u == 0.0) u = v;
  if (u == 0.0 && v == 0.0) u = v = 1.0;
  if (v == 0.0) v = u;
}

// The grid and button objects live as long as the dialog, so m_grid can be dereferenced at any
// time. Their windows come later, which is why the methods test GetSafeHwnd first.
CPatternDlg::CPatternDlg(CWnd* parent)
    : CXGDialog(kTemplate, parent), m_grid(std::make_unique<CGridCtrl>()), m_btnDelete(std::make_unique<CBtn>()) {
  tw::grid::RegisterGridClass();
}

// Defined here because unique_ptr needs the complete grid, button and preview types to delete
// them, and the header only declares those.
CPatternDlg::~CPatternDlg() = default;

CString CPatternDlg::BrowseFile(int save) {
  CFileBrowse browse(this);
  browse.SetTitle(CLoadStr(15043));
  browse.SetMode(save ? FB_SAVE | FB_ASK_OVERWRITE : FB_OPEN);
  browse.SetFilter(kFilter);
  browse.SetInitialPath(JobFolder());
  if (browse.DoModal() != IDOK) return CString();
  return browse.GetFilePath();
}

int CPatternDlg::AskYesNo(const CString& text) {
  CPrompt prompt(GetTitle(), this);
  return prompt.AskYesNo(text) == 1 ? 1 : 0;
}

void CPatternDlg::ShowMessage(const CString& text) { ShellShowMessage(GetTitle(), text); }

BOOL CPatternDlg::OnInitDialog() {
  SetTitle(CLoadStr(15043));
  SetHelpPage(L"Point_Patterns.htm");
  SetKeyLayout(3);
  SetLeftKey(CLoadStr(15044), 0);
  SetMiddleKey(CLoadStr(15045), 0);
  SetRightKey(GetAltRightKeyText2(), 595);
  CXGDialog::OnInitDialog();
  // The pointer comparison avoids subclassing a control that is already attached to m_grid.
  if (CWnd* w = GetDlgItem(kGrid))
    if (w != m_grid.get()) m_grid->SubclassDlgItem(kGrid, this);
  if (GetDlgItem(kDelete)) {
    m_btnDelete->Initialize(this, kDelete, 0, CLoadStr(62300).GetString(), 0, 0, 13, 0, 0);
    m_btnDelete->SetWindowText(CLoadStr(62300));
  }
  // m_preview stays null when the template has no such control, so other methods must test the
  // pointer as well as its window.
  if (GetDlgItem(kPreview)) {
    m_preview = std::make_unique<CNDCControl>();
    m_preview->SubclassDlgItem(kPreview, this);
    m_preview->CreateDriver();
  }
  CGridCtrl& g = *m_grid;
  if (g.GetSafeHwnd()) {
    g.DeleteAllItems();
    g.SetColumnCount(2);
    // The one row is made before it is declared fixed, since it becomes the header that holds the
    // column titles.
    g.SetRowCount(1);
    g.SetFixedColumnCount(0);
    g.SetFixedRowCount(1);
    g.SetEditable(TRUE);
    g.SetListMode(TRUE);
    g.SetSingleRowSelection(TRUE);
    g.SetHeaderSort(FALSE);
    g.SetItemText(0, 0, CLoadStr(62301));
    g.SetItemText(0, 1, CLoadStr(62302));
  }
  // Shows a pattern that was loaded before the window existed.
  FillGrid();
  DrawPreview();
  return TRUE;
}

// May be called before the window is created: the entries are read, the fill and the drawing
// return early, and OnInitDialog does both later.
void CPatternDlg::LoadPattern(const CString& path) {
  m_path = path;
  ReadPatternFile();
  FillGrid();
  DrawPreview();
}

void CPatternDlg::ReadPatternFile() {
  // pattern_read empties m_entries first, so offsets of the former pattern never mix with the new
  // ones.
  pattern_read(m_path, m_entries);
  m_bModified = 0;
}

bool CPatternDlg::WritePatternFile() { return pattern_write(m_path, m_entries); }

// A value that is not set gives an empty cell, not 0, so the user can tell a missing number from a
// real zero. Without the application object the number is shown with three decimals.
CString CPatternDlg::FormatValue(const Pattern& p, int col) const {
  const int set = col == 0 ? p.xSet : p.ySet;
  if (!set) return CString();
  const double v = col == 0 ? p.X : p.Y;
  if (CSurveyUtility* u = Units()) return u->FormatDistance(v);
  CString t;
  t.Format(L"%.3f", v);
  return t;
}

CString CPatternDlg::CellText(int row, int col) const {
  return m_grid->GetSafeHwnd() ? m_grid->GetItemText(row, col) : CString();
}

void CPatternDlg::FillGrid() {
  CGridCtrl& g = *m_grid;
  if (!g.GetSafeHwnd()) return;
  // One row more for the header and one for the blank row: 3 entries make 5 rows, with the blank
  // one at row 4.
  g.SetRowCount(static_cast<int>(m_entries.size()) + 2);
  for (size_t i = 0; i < m_entries.size(); ++i)
    for (int c = 0; c < 2; ++c) g.SetItemText(static_cast<int>(i) + 1, c, FormatValue(m_entries[i], c));
  for (int c = 0; c < 2; ++c) g.SetItemText(static_cast<int>(m_entries.size()) + 1, c, L"");
  g.Invalidate();
  // New contents may need other column widths, and these are set only in OnPaint's layout.
  m_bLayoutPending = 1;
  Invalidate();
}

// Rows 1 to count change an entry and row count + 1, the blank one, appends one. The other value
// of the entry is left alone, so an entry typed into the blank row stays incomplete until both
// cells hold a distance.
void CPatternDlg::EndEdit(int row, int col, const CString& text) {
  if (row < 1 || col < 0 || col > 1) return;
  const int count = static_cast<int>(m_entries.size());
  if (row > count + 1) return;
  // The append must come before the reference below is taken, as push_back may move the entries.
  if (row == count + 1) m_entries.push_back(Pattern{});
  Pattern& p = m_entries[static_cast<size_t>(row - 1)];
  const bool wasComplete = p.Complete();
  CString typed = text;
  typed.Trim();
  double v = kNull;
  if (!typed.IsEmpty())
    if (CSurveyUtility* u = Units()) v = u->ParseDistance(typed);
  // Text that is no distance leaves the value unset rather than storing the null value.
  const int set = v != kNull && std::isfinite(v) ? 1 : 0;
  (col == 0 ? p.X : p.Y) = set ? v : 0.0;
  (col == 0 ? p.xSet : p.ySet) = set;
  m_bModified = 1;
  CGridCtrl& g = *m_grid;
  if (g.GetSafeHwnd()) {
    if (g.GetRowCount() < row + 1) g.SetRowCount(row + 1);
    g.SetItemText(row, col, FormatValue(p, col));
    // True only when this edit completes the last entry. With 2 entries, X typed in row 3 appends
    // an incomplete third; Y then completes it, the grid grows to 5 rows and row 4 is blank.
    // Changing a complete entry later adds no second blank row.
    if (!wasComplete && p.Complete() && row == static_cast<int>(m_entries.size())) {
      // The entry is whole: a new empty row takes the next offset.
      g.SetRowCount(row + 2);
      g.SetItemText(row + 1, 0, L"");
      g.SetItemText(row + 1, 1, L"");
      g.SetFocusCell(row, 1);
      g.EnsureVisible(row + 1, 0);
      m_bLayoutPending = 1;
    }
    g.Invalidate();
  }
  DrawPreview();
}

void CPatternDlg::DeleteRow(int row) {
  // Refuses the header and also the blank row, which has no entry behind it yet.
  if (row < 1 || row > static_cast<int>(m_entries.size())) return;
  m_entries.erase(m_entries.begin() + (row - 1));
  FillGrid();
  DrawPreview();
  m_bModified = 1;
}

// Redraws the whole picture from m_entries. The HC calls act on the segment that is open, so each
// open needs its close, and the order of the calls matters.
void CPatternDlg::DrawPreview() {
  if (!m_preview || !m_preview->GetSafeHwnd()) return;
  const HC_KEY key = m_preview->GetKey();
  if (!key) return;
  double u = 1.0, v = 1.0;
  pattern_previewExtent(m_entries, u, v);
  HC_Open_Segment_By_Key(key);
  // Removes the markers and axes of the previous drawing, which would otherwise pile up with each
  // edit.
  HC_Flush_Contents(".", "geometry,segments");
  HC_Set_Visibility("markers=on,lines=on");
  HC_Open_Segment("pattern");
  HC_Set_Marker_Symbol("(*)");
  HC_Set_Marker_Size(1.0);
  HC_Set_Color("markers=red");
  for (const Pattern& p : m_entries)
    if (p.Complete()) HC_Insert_Marker(p.X, p.Y, 0.0);
  HC_Close_Segment();
  HC_Open_Segment("axis");
  HC_Set_Line_Weight(1.0);
  HC_Set_Line_Pattern("----");
  HC_Set_Color("lines=blue");
  // The axes reach 5% past the extent on both sides: u = 10 gives a line from -10.5 to 10.5.
  HC_Insert_Line(-1.05 * u, 0.0, 0.0, 1.05 * u, 0.0, 0.0);
  HC_Insert_Line(0.0, -1.05 * v, 0.0, 0.0, 1.05 * v, 0.0);
  HC_Close_Segment();
  // Closes the segment that was opened by key.
  HC_Close_Segment();
  m_preview->FitVolume(-u, u, -v, v, 0.05, 0);
  m_preview->Redraw();
}

// Does not call the base class, so the dialog stays open. A cancelled browser gives an empty path
// and leaves the path and entries as they were.
void CPatternDlg::OnOK() {
  const CString path = BrowseFile(0);
  if (!path.IsEmpty()) {
    m_path = path;
    ReadPatternFile();
  }
  FillGrid();
  DrawPreview();
}

void CPatternDlg::OnSave() {
  const CString path = BrowseFile(1);
  if (path.IsEmpty()) return;
  m_path = path;
  if (!WritePatternFile()) {
    // The edits are still unsaved: the mark stays and the close asks again.
    CString text;
    text.Format(CLoadStr(62303).GetString(), m_path.GetString());
    ShowMessage(text);
    return;
  }
  m_bModified = 0;
}

void CPatternDlg::OnCancel() {
  // Any answer but yes keeps the dialog open with its edits.
  if (m_bModified && !AskYesNo(CLoadStr(15046))) return;
  HideModeless();
}

void CPatternDlg::OnPaint() {
  // Whenever the grid's rows changed the layout is pending as well as after a resize.
  if (m_bLayoutPending) m_bLayoutDirty = 1;
  CRect r;
  // The pending mark is cleared only after this test, so a paint that does no layout leaves the
  // request for the next one.
  if (!PaintAndLayout(r)) return;
  m_bLayoutPending = 0;
  CLindquayApp* app = GetLindquayApp();
  // The window itself must also be wider than tall; otherwise the controls are stacked even when
  // the application is in landscape.
  const bool landscape = app && app->IsLandscape() && r.Width() > r.Height();
  CRect button, grid, preview;
  if (landscape) {
    // A 400 by 300 area puts the button and grid in the left 200 pixels and the preview from 202
    // on. In the other branch 300 by 400 gives a grid from 26 to 200 and the preview below it from
    // 202.
    const int half = r.Width() / 2;
    button = CRect(r.left, r.top, r.left + half, r.top + 20);
    grid = CRect(r.left, r.top + 22, r.left + half, r.bottom);
    preview = CRect(r.left + half + 2, r.top, r.right, r.bottom);
  } else {
    const int half = r.Height() / 2;
    button = CRect(r.left, r.top, r.right, r.top + 24);
    grid = CRect(r.left, r.top + 26, r.right, r.top + half);
    preview = CRect(r.left, r.top + half + 2, r.right, r.bottom);
  }
  if (m_btnDelete->GetSafeHwnd()) m_btnDelete->MoveWindow(button.left, button.top, button.Width(), button.Height());
  if (m_grid->GetSafeHwnd()) {
    m_grid->MoveWindow(grid.left, grid.top, grid.Width(), grid.Height());
    m_grid->SetColumnWidth(0, 10);
    m_grid->SetColumnWidth(1, 10);
    m_grid->AutoSizeColumns();
    m_grid->ExpandLastColumn();
    m_grid->ShowWindow(SW_SHOW);
  }
  if (m_preview && m_preview->GetSafeHwnd()) {
    m_preview->MoveWindow(preview.left, preview.top, preview.Width(), preview.Height());
    m_preview->Redraw();
  }
}

BOOL CPatternDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kMiddleKey: OnSave(); return TRUE;
    case kDelete:
      if (m_grid->GetSafeHwnd()) {
        const CCellRange sel = m_grid->GetSelectedCellRange();
        // The grid selects single rows, so the lowest row of the range is the selected one;
        // DeleteRow itself refuses the header and the blank row.
        if (sel.IsValid()) DeleteRow(sel.GetMinRow());
      }
      return TRUE;
    default: return CXGDialog::OnCommand(wParam, lParam);
  }
}

BOOL CPatternDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
  // The sender and code are checked before the cast below, as only this notification is known to
  // carry the cell and its text.
  if (hdr && hdr->idFrom == static_cast<UINT_PTR>(kGrid) && hdr->code == GVN_ENDLABELEDIT) {
    const GV_DISPINFO* info = reinterpret_cast<const GV_DISPINFO*>(lParam);
    EndEdit(info->item.row, info->item.col, info->item.strText);
    if (result) *result = -1;  // the cell shows the value as read, not the typed text
    return TRUE;
  }
  return CXGDialog::OnNotify(wParam, lParam, result);
}
