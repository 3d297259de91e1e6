/*
 * Shows rows of text in a grid and, when picking, answers with the chosen data row. The setters
 * must run before OnInitDialog, which copies the rows into a new grid. Initialising and sizing
 * only mark the layout dirty; the next paint places the grid and sets the column widths. Grid rows
 * count the header rows, while the initial and chosen rows do not, so each is shifted by
 * m_headerRows.
 */
#include "app/rawdata/GridListDlg.h"

#include <algorithm>

#include "platform/grid/GridCtrl.h"

namespace {
constexpr UINT kSelectKeyText = 29363, kCancelKeyText = 29364, kCloseKeyText = 29352;
}  // namespace

CGridListDlg::CGridListDlg(CWnd* parent) : CXGDialog(kTemplate, parent) {}

CGridListDlg::~CGridListDlg() { delete m_pGrid; }

void CGridListDlg::SetContent(const CString& title, std::vector<std::vector<CString>> rows, int headerRows) {
  m_title = title;
  m_rows = std::move(rows);
  // Clamped to the rows present, so DataRowCount cannot go negative: 3 headers asked for with 2
  // rows gives 2.
  m_headerRows = std::max(0, std::min(headerRows, static_cast<int>(m_rows.size())));
  m_columns = 1;
  for (const auto& r : m_rows) m_columns = std::max(m_columns, static_cast<int>(r.size()));
}

CString CGridListDlg::CellText(int row, int col) const {
  return m_pGrid && row < m_pGrid->GetRowCount() ? m_pGrid->GetItemText(row, col) : CString();
}

BOOL CGridListDlg::OnInitDialog() {
  SetTitle(m_title);
  if (!m_help.IsEmpty()) SetHelpPage(m_help);
  if (m_picking) {
    SetLeftKey(ShellText(kSelectKeyText), 0);
    SetRightKey(ShellText(kCancelKeyText), 0);
  } else {
    SetKeyLayout(2);  // Close only
    SetRightKey(ShellText(kCloseKeyText), 0);
  }
  CXGDialog::OnInitDialog();
  delete m_pGrid;
  m_pGrid = new CGridCtrl;
  m_pGrid->Create(CRect(0, 0, 10, 10), this, kGrid);
  m_pGrid->SetEditable(FALSE);
  m_pGrid->SetListMode(TRUE);
  m_pGrid->SetSingleRowSelection(TRUE);
  m_pGrid->SetColumnCount(m_columns);
  // An empty list still gets one blank grid row; OnOK checks against m_rows, so that row cannot be
  // chosen.
  m_pGrid->SetRowCount(std::max<int>(1, static_cast<int>(m_rows.size())));
  m_pGrid->SetFixedRowCount(m_headerRows);
  for (std::size_t r = 0; r < m_rows.size(); ++r)
    for (std::size_t c = 0; c < m_rows[r].size(); ++c)
      m_pGrid->SetItemText(static_cast<int>(r), static_cast<int>(c), m_rows[r][c]);
  if (m_initialRow >= 0 && m_initialRow < DataRowCount()) {
    const int row = m_initialRow + m_headerRows;
    m_pGrid->SetFocusCell(row, 0);
    m_pGrid->SelectRows(CCellID(row, 0));
    m_pGrid->EnsureVisible(row, 0);
  }
  m_bLayoutDirty = 1;
  return FALSE;
}

void CGridListDlg::OnOK() {
  if (!m_picking) return;
  const int row = m_pGrid ? m_pGrid->GetFocusCell().row : -1;
  // With one header row, grid row 3 becomes data row 2, while a focus on the header leaves the
  // dialog open.
  if (row < m_headerRows || row >= static_cast<int>(m_rows.size())) return;  // nothing chosen yet
  m_chosen = row - m_headerRows;
  EndDialog(IDOK);
}

void CGridListDlg::OnCancel() {
  m_chosen = -1;
  EndDialog(IDCANCEL);
}

void CGridListDlg::OnSize(UINT type, int cx, int cy) {
  CXGDialog::OnSize(type, cx, cy);
  m_bLayoutDirty = 1;
}

void CGridListDlg::OnPaint() {
  // Read before the base paints, so the grid is still laid out if the base resets the flag.
  const bool dirty = m_bLayoutDirty != 0;
  CXGDialog::OnPaint();
  if (!dirty || !m_pGrid) return;
  CRect r;
  GetClientRect(&r);
  RecalcLayout(&r);
  m_pGrid->MoveWindow(&r);
  // When picking, a width of 244 gives 3 columns 80 each; 8 columns would get 30, are raised to 40
  // and outgrow the area.
  if (m_picking) {
    // A list to pick from: the columns share the width.
    const int width = std::max(40, (r.Width() - 4) / std::max(1, m_columns));
    for (int c = 0; c < m_columns; ++c) m_pGrid->SetColumnWidth(c, width);
  } else {
    m_pGrid->AutoSizeColumns();  // a report: each column as wide as its texts, with a margin
    for (int c = 0; c < m_columns; ++c) m_pGrid->SetColumnWidth(c, m_pGrid->GetColumnWidth(c) + 12);
  }
}
