/*
 * Implements two modal dialogs, a read-only text viewer and a pop-up list made of either buttons
 * or a grid lent by the caller. The caller supplies the content first, and OnInitDialog reads it
 * once the modal loop starts. Initialization marks the layout dirty and OnPaint gives the controls
 * their final places, so the sizes used at creation do not matter. For the list, whichever of
 * Setup and SetItems ran last decides the form, and DestroyWindow returns the grid to its former
 * parent.
 */
#include "app/mapview/TextDlg.h"

#include <algorithm>

#include "app/shell/LindquayApp.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/Btn.h"
#include "tools/model/Object.h"

namespace {
// Evaluated when a CTextDlg is constructed, so a later change of the font setting does not affect
// that dialog. Without an app object the template is 2204.
UINT ReportTemplate() {
  CLindquayApp* app = GetLindquayApp();
  return app && app->Settings().largeFont ? 2203 : 2204;
}
void PlaySound6() {
  if (CLindquayApp* app = GetLindquayApp()) app->playSound(6);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// CTextDlg

CTextDlg::CTextDlg(CWnd* parent) : CXGDialog(ReportTemplate(), parent) {}

int CTextDlg::ShowText(const CString& title, const CString& text, int mode) {
  SetTitle(title);
  m_strText = text;
  m_nMode = mode;
  return static_cast<int>(DoModal());
}

BOOL CTextDlg::OnInitDialog() {
  if (m_nMode == 0) {
    SetKeyLayout(2);
    SetRightKey(ShellText(26296), 0);
  }
  CXGDialog::OnInitDialog();
  CString text = m_strText;
  // The edit control shows line ends as the platform's pairs.
  text.Replace(L"\r\n", L"\n");
  // The text was first reduced to single line feeds; expanding it directly would turn an existing
  // pair into "\r\r\n".
  text.Replace(L"\n", L"\r\n");
  SetDlgItemText(kEdit, text);
  if (auto* e = static_cast<CEdit*>(GetDlgItem(kEdit))) e->SetReadOnly(TRUE);
  ClearCaret();
  m_bLayoutDirty = 1;
  // FALSE tells the framework that the focus is already set; TRUE would let it move the focus to
  // the first control.
  return FALSE;
}

void CTextDlg::ClearCaret() {
  if (auto* e = static_cast<CEdit*>(GetDlgItem(kEdit))) {
    // No selection; the caret at the start, scrolled into view (the text shows from its top).
    e->SetSel(0, 0);
  }
  // The right key takes the focus only if it is visible; otherwise the left key does.
  if (m_pKeys[1] && m_pKeys[1]->IsWindowVisible()) m_pKeys[1]->SetFocus();
  else if (m_pKeys[0]) m_pKeys[0]->SetFocus();
}

void CTextDlg::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  if (CWnd* e = GetDlgItem(kEdit)) e->MoveWindow(r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 2);
}

BOOL CTextDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // Tapping the text gives it the focus, which is passed straight back to a key, so no caret stays
  // in the report.
  if (id == kEdit && code == EN_SETFOCUS) {
    ClearCaret();
    return TRUE;
  }
  if (id == kMiddleKey) {
    EndDialog(static_cast<int>(kMiddleKey));
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// CSmartMenu

CSmartMenu::CSmartMenu(CWnd* parent) : CXGDialog(520, parent) {}

CSmartMenu::~CSmartMenu() {
  // Frees buttons still listed. DestroyWindow empties the list after deleting them, so none is
  // deleted twice.
  for (CBtn* b : m_buttons) delete b;
}

// The grid is only borrowed and must outlive the dialog's use of it. Clearing the items also keeps
// OnInitDialog from replacing this title with an old first item.
void CSmartMenu::Setup(Object* listener, CGridCtrl* grid, const CString& title, int /*mode*/) {
  m_pListener = listener;
  m_pGrid = grid;
  m_bGridForm = grid ? 1 : 0;
  SetTitle(title);
  m_items.clear();
}

// The first item is the title, so bitmaps[0] belongs to items[1]. Any grid given earlier is
// dropped.
void CSmartMenu::SetItems(const std::vector<CString>& items, const std::vector<int>& bitmaps) {
  m_items = items;
  m_bitmaps = bitmaps;
  m_pGrid = nullptr;
  m_bGridForm = 0;
}

INT_PTR CSmartMenu::DoModal() { return CXGDialog::DoModal(); }

std::vector<CRect> CSmartMenu::LayoutButtons(int n, const CRect& client) {
  std::vector<CRect> out;
  if (n <= 0) return out;
  // The count is rounded up to even, so an odd menu is centred as if it had one more button. Seven
  // items in a 240 by 320 area at the origin give 4 rows and 2 columns, width 117 and height 32;
  // the block starts at (2, 94).
  const int m = (n + 1) / 2 * 2;
  const bool two = m > 6;
  const int rows = two ? m / 2 : m;
  const int cols = two ? 2 : 1;
  int width = client.Width() - 2;
  if (two) width = width / 2 - 2;
  width = std::min(width, 200);
  int height = 32;
  // Six rows in a height of 150 need 192, more than the 148 available, so each button becomes 148
  // / 6 - 2 = 22 high.
  if (rows * 32 > client.Height() - 2) height = (client.Height() - 2) / rows - 2;
  const int blockH = rows * (height + 1) - 1;
  const int blockW = cols * (width + 1) - 1;
  const int top = client.top + (client.Height() - blockH) / 2;
  const int left = client.left + (client.Width() - blockW) / 2;
  for (int i = 0; i < n; ++i) {
    // Buttons fill the first column downwards before the second: with 4 rows, index 4 is at the
    // top of column two.
    const int col = two ? i / rows : 0;
    const int row = two ? i % rows : i;
    const int x = left + col * (width + 1);
    const int y = top + row * (height + 1);
    out.emplace_back(x, y, x + width, y + height);
  }
  return out;
}

BOOL CSmartMenu::OnInitDialog() {
  SetKeyLayout(1);
  if (!m_items.empty()) SetTitle(m_items.front());
  if (!m_strHelp.IsEmpty()) {
    CLindquayApp* app = GetLindquayApp();
    SetHelpPage((app ? app->GetHelpFolder() : CString()) + m_strHelp);
  }
  CXGDialog::OnInitDialog();
  if (!m_bGridForm) {
    // Item 0 is the title, so item 1 gets id kCommandBase. Items beyond kMaxCommands get no
    // button, which keeps ids inside the range OnCommand accepts.
    for (std::size_t i = 1; i < m_items.size() && static_cast<int>(i) <= kMaxCommands; ++i) {
      const UINT id = kCommandBase + static_cast<UINT>(i - 1);
      const int bitmap = i - 1 < m_bitmaps.size() ? m_bitmaps[i - 1] : 0;
      CBtn* b = CBtn::AddButton(this, id, CRect(0, 0, 10, 10), bitmap, 0, 0, m_items[i], 0, 0, 13, 0, 0, 32, 1);
      if (!b) continue;
      b->SetWindowText(m_items[i]);
      b->DrawBorder(TRUE, FALSE);
      m_buttons.push_back(b);
    }
  } else if (m_pGrid) {
    // The old parent is remembered before the grid moves in, because DestroyWindow needs it to
    // give the grid back.
    m_pGridParent = m_pGrid->GetParent();
    m_pGrid->SetParent(this);
    m_pGrid->ShowWindow(SW_SHOW);
    if (m_bAutoSizeColumns) AutoSizeColumns();
    if (m_nPreselectedRow >= 0 && m_nPreselectedRow < m_pGrid->GetRowCount()) {
      m_pGrid->SetSelectedRange(m_nPreselectedRow, 0, m_nPreselectedRow, m_pGrid->GetColumnCount() - 1);
      m_pGrid->SetFocusCell(CCellID(m_nPreselectedRow, 0));
      m_pGrid->EnsureVisible(m_nPreselectedRow, 0);
    }
  }
  if (CWnd* placeholder = GetDlgItem(kGridId))
    if (placeholder != m_pGrid) placeholder->ShowWindow(SW_HIDE);
  m_bLayoutDirty = 1;
  SetForegroundWindow();
  SetActiveWindow();
  if (!m_buttons.empty()) m_buttons.front()->SetFocus();
  else if (m_pGrid) m_pGrid->SetFocus();
  return FALSE;
}

void CSmartMenu::AutoSizeColumns() {
  if (!m_pGrid) return;
  CClientDC dc(m_pGrid);
  // Text is measured in the grid's own font, and the previous font is selected back before the
  // device context goes away. A widest text of 60 gives a column of 84.
  CFont* old = dc.SelectObject(m_pGrid->GetFont());
  for (int c = 0; c < m_pGrid->GetColumnCount(); ++c) {
    int widest = 0;
    for (int r = 0; r < m_pGrid->GetRowCount(); ++r)
      widest = std::max(widest, static_cast<int>(dc.GetTextExtent(m_pGrid->GetItemText(r, c)).cx));
    m_pGrid->SetColumnWidth(c, widest + 24);
  }
  if (old) dc.SelectObject(old);
  m_pGrid->Invalidate();
}

void CSmartMenu::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  if (m_bGridForm && m_pGrid) {
    m_pGrid->MoveWindow(r.left + 1, r.top + 2, r.Width() - 2, r.Height() - 4);
    if (m_bExpandColumns) m_pGrid->ExpandColumnsToFit();
    // The preselected row stays in view at the grid's laid-out size.
    if (m_nPreselectedRow >= 0 && m_nPreselectedRow < m_pGrid->GetRowCount())
      m_pGrid->EnsureVisible(m_nPreselectedRow, 0);
    return;
  }
  const auto rects = LayoutButtons(static_cast<int>(m_buttons.size()), r);
  for (std::size_t i = 0; i < m_buttons.size(); ++i) m_buttons[i]->MoveWindow(rects[i]);
}

// A digit only moves the focus and does not choose: '0' goes to the first button and '9' to the
// tenth. The key is consumed even when no such button exists.
BOOL CSmartMenu::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam >= '0' && msg->wParam <= '9') {
    const UINT id = kCommandBase + static_cast<UINT>(msg->wParam - '0');
    if (CWnd* b = GetDlgItem(id)) b->SetFocus();
    PlaySound6();
    return TRUE;
  }
  return CXGDialog::PreTranslateMessage(msg);
}

BOOL CSmartMenu::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id >= kCommandBase && id < kCommandBase + kMaxCommands) {
    // Results start at 3, clear of the standard 1 and 2 for OK and cancel: the first item answers
    // 3 and the twenty-first 23.
    EndDialog(static_cast<int>(id - kCommandBase + 3));
    return TRUE;
  }
  if (id == 1716 || id == 1717) return TRUE;
  return CXGDialog::OnCommand(wParam, lParam);
}

BOOL CSmartMenu::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  // Only a grid whose control id is kGridId is heard. The click goes to the listener and the
  // dialog stays open here.
  if (m_pGrid && hdr && hdr->idFrom == kGridId && hdr->code == NM_CLICK) {
    const auto* gv = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    PlaySound6();
    if (m_pListener) m_pListener->OnGridClick(m_pGrid, gv->iRow, gv->iColumn);
    return TRUE;
  }
  return CXGDialog::OnNotify(wParam, lParam, result);
}

BOOL CSmartMenu::DestroyWindow() {
  // The grid goes back to its owner; the item buttons go with the dialog.
  if (m_pGrid && m_pGridParent) {
    m_pGrid->ShowWindow(SW_HIDE);
    m_pGrid->SetParent(m_pGridParent);
  }
  for (CBtn* b : m_buttons) {
    b->DestroyWindow();
    delete b;
  }
  m_buttons.clear();
  return CXGDialog::DestroyWindow();
}
