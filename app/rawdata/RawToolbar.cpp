/*
 * Shows the raw file held by a CTDSRaw in a one-column grid and lets the user append a comment to
 * it. Open shows the window, whose OnInitDialog builds the grid, and LoadRawFile then fills it
 * from ViewerLines. A comment goes from m_askComment through AddCommentText to WriteNote, after
 * which the list is read from the file again. Sizing waits for painting: OnSize marks the layout
 * dirty and OnPaint moves the grid.
 */
#include "app/rawdata/RawToolbar.h"

#include "app/rawdata/TDSRaw.h"
#include "app/shell/Prompt.h"
#include "platform/grid/GridCtrl.h"

namespace {
// Texts of the viewer.
constexpr UINT kTitleText = 29350, kCommentKeyText = 29351, kCloseKeyText = 29352, kCommentPromptText = 29353,
               kLineHeaderText = 29354, kNoFileText = 29355;
constexpr int kMaxCommentLength = 200;
}  // namespace

CRawToolbar::CRawToolbar(CTDSRaw& raw, CWnd* parent) : CXGDialog(kTemplate, parent), m_raw(raw) {
  m_askComment = [this](CString& text) {
    CPrompt prompt(ShellText(kTitleText), this);
    if (prompt.AskText(ShellText(kCommentPromptText), CString(), kMaxCommentLength) != IDOK) return false;
    text = prompt.GetInputText();
    return true;
  };
}

CRawToolbar::~CRawToolbar() { delete m_pGrid; }

void CRawToolbar::Open() {
  ShowModeless(1);
  LoadRawFile();
}

BOOL CRawToolbar::OnInitDialog() {
  SetTitle(ShellText(kTitleText));
  SetHelpPage(L"RawFileViewer.htm");
  SetLeftKey(ShellText(kCommentKeyText), 0);
  SetRightKey(ShellText(kCloseKeyText), 0);
  CXGDialog::OnInitDialog();
  // An earlier grid is deleted first, so a repeated initialisation does not leak it. The 10 by 10
  // size is provisional until OnPaint fits the grid to the window.
  delete m_pGrid;
  m_pGrid = new CGridCtrl;
  m_pGrid->Create(CRect(0, 0, 10, 10), this, kGrid);
  m_pGrid->SetEditable(FALSE);
  m_pGrid->SetListMode(TRUE);
  m_pGrid->SetSingleRowSelection(TRUE);
  m_pGrid->SetColumnCount(1);
  m_pGrid->SetFixedRowCount(1);
  m_pGrid->SetRowCount(1);
  m_pGrid->SetItemText(0, 0, ShellText(kLineHeaderText));
  m_bLayoutDirty = 1;
  return FALSE;
}

int CRawToolbar::LoadRawFile() {
  if (!m_pGrid) return -1;
  if (!m_raw.ProcessFile(CTDSRaw::kViewer, CString(), 0)) {
    m_pGrid->SetRowCount(2);
    m_pGrid->SetItemText(1, 0, ShellText(kNoFileText));
    m_pGrid->Invalidate();
    return -1;
  }
  const std::vector<CString>& lines = m_raw.ViewerLines();
  // Row 0 is the header, so line i goes to row i + 1: three lines make four rows and the focus
  // lands on row 3.
  m_pGrid->SetRowCount(static_cast<int>(lines.size()) + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) m_pGrid->SetItemText(static_cast<int>(i) + 1, 0, lines[i]);
  if (!lines.empty()) {
    const int last = static_cast<int>(lines.size());
    m_pGrid->SetFocusCell(last, 0);
    m_pGrid->EnsureVisible(last, 0);
  }
  m_pGrid->Invalidate();
  return static_cast<int>(lines.size());
}

int CRawToolbar::AddComment() {
  CString text;
  if (!m_askComment || !m_askComment(text) || text.IsEmpty()) return 0;
  return AddCommentText(text);
}

int CRawToolbar::AddCommentText(const CString& text) {
  const int ok = m_raw.WriteNote(text);
  // Without a window there is no list to refresh, and the note still counts as written.
  if (ok && m_hWnd) LoadRawFile();
  return ok;
}

void CRawToolbar::OnOK() { AddComment(); }

void CRawToolbar::OnCancel() { HideModeless(); }

void CRawToolbar::OnSize(UINT type, int cx, int cy) {
  CXGDialog::OnSize(type, cx, cy);
  m_bLayoutDirty = 1;
}

void CRawToolbar::OnPaint() {
  // Read before the base class paints, so the decision does not depend on what that call does to
  // the flag.
  const bool dirty = m_bLayoutDirty != 0;
  CXGDialog::OnPaint();
  if (!dirty || !m_pGrid) return;
  CRect r;
  GetClientRect(&r);
  RecalcLayout(&r);
  m_pGrid->MoveWindow(&r);
  m_pGrid->SetColumnWidth(0, r.Width() - 4);
  // The newest record is at the bottom and stays in sight once the list has its size.
  if (m_pGrid->GetRowCount() > 1) m_pGrid->EnsureVisible(m_pGrid->GetRowCount() - 1, 0);
}
