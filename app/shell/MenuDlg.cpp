#include "app/shell/MenuDlg.h"

#include <cwchar>

#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"

namespace {
// The menu items' font with the large-font display setting: one for every menu of the run.
CFont* MenuLargeFont() {
  static CFont* font = [] {
    auto* f = new CFont;
    LOGFONT lf{};
    lf.lfHeight = -17;
    lf.lfWeight = FW_BOLD;
    wcscpy(lf.lfFaceName, L"Tahoma");
    f->CreateFontIndirect(&lf);
    return f;
  }();
  return font;
}
}  // namespace

// --- panel ------------------------------------------------------------------------------------------

CMenu2Dlg::~CMenu2Dlg() {
  for (CButton* b : m_buttons) delete b;
}

BOOL CMenu2Dlg::CreatePanel(CWnd* parent) {
  if (!CreateEx(0, L"TwMenuPanel", L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), parent, 2812)) return FALSE;
  m_scroll.Create(SBS_VERT | WS_CHILD, CRect(0, 0, 13, 10), this, 1008);
  if (CLindquayApp* app = GetLindquayApp())
    if (CMainFrame* frame = app->GetMainFrame()) {
      frame->RegisterPPCHotKey(0, nullptr);
      frame->RegisterPPCHotKey(1, m_hWnd);
    }
  return TRUE;
}

void CMenu2Dlg::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  CLindquayApp* app = GetLindquayApp();
  dc.FillSolidRect(&rc, app ? app->GetAppColoursPtr()->colour[0] : RGB(0xEC, 0xE9, 0xD8));
  CreateButtons();
  if (m_bLayoutNeeded) Layout();
}

void CMenu2Dlg::CreateButtons() {
  if (m_bCreated) return;
  m_bCreated = true;
  CLindquayApp* app = GetLindquayApp();
  const int n = std::min(m_pOwner->GetItemCount(), kMenuMaxItems);
  for (int i = 0; i < n; ++i) {
    auto* b = new CButton;
    b->Create(m_pOwner->ItemText(i), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, CRect(0, 0, 10, 10), this,
              static_cast<UINT>(50000 + i));
    if (const int image = m_pOwner->ItemImage(i))
      b->SetIcon(::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(image)));
    // The large-font display setting makes the menus' texts larger.
    if (app && app->GetFontLarge() == 1) b->SetFont(MenuLargeFont());
    m_buttons.push_back(b);
  }
}

int CMenu2Dlg::ButtonIndex(const CWnd* wnd) const {
  if (!wnd || !wnd->GetSafeHwnd()) return -1;
  for (size_t i = 0; i < m_buttons.size(); ++i)
    if (m_buttons[i]->GetSafeHwnd() == wnd->GetSafeHwnd()) return static_cast<int>(i);
  return -1;
}

void CMenu2Dlg::Layout() {
  m_bLayoutNeeded = 0;
  CRect rc;
  GetClientRect(&rc);
  const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom, H = ItemHeight();
  const int n = static_cast<int>(m_buttons.size());
  if (n * (H + 1) + 1 <= B - T) {
    m_scroll.ShowWindow(SW_HIDE);
    const int W = static_cast<int>(0.75 * (R - L));
    const int x = L + (R - L - W) / 2;
    int y = T + (B - T - n * (H + 1) + 1) / 2;
    for (CButton* b : m_buttons) {
      b->MoveWindow(x, y, W, H);
      y += H + 1;
    }
    return;
  }
  auto twoColumns = [&](int right, int top) {
    const int C = static_cast<int>(0.5 * (right - L)) - 1;
    int y = top;
    for (int i = 0; i < n; ++i) {
      if (i % 2 == 0) {
        m_buttons[i]->MoveWindow(L + 1, y, C, H);
      } else {
        const int x = L + C + 2;
        m_buttons[i]->MoveWindow(x, y, right - x - 1, H);
        y += H + 1;
      }
    }
    return n % 2 ? y + H + 1 : y;
  };
  const int rows = (n + 1) / 2;
  if (rows * (H + 1) + 1 <= B - T) {
    m_scroll.ShowWindow(SW_HIDE);
    twoColumns(R, T + (B - T - rows * (H + 1) + 1) / 2);
    return;
  }
  const int w = GetSystemMetrics(SM_CXVSCROLL);
  m_scroll.MoveWindow(R - w - 1, T, w, B - T - 1);
  m_scroll.ShowWindow(SW_SHOW);
  const int bottom = twoColumns(R - w - 1, T + 1);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = bottom - T - 1;
  si.nPage = static_cast<UINT>(B - T);
  si.nPos = 0;
  m_scroll.SetScrollInfo(&si);
  m_nLastPos = 0;
}

void CMenu2Dlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  SCROLLINFO si;
  m_scroll.GetScrollInfo(&si);
  int p = si.nPos;
  const int H = ItemHeight();
  switch (code) {
    case SB_LINEUP: p -= H + 1; break;
    case SB_LINEDOWN: p += H + 1; break;
    case SB_PAGEUP: p -= static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: p += static_cast<int>(si.nPage); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: p = static_cast<int>(pos); break;
    default: break;
  }
  p = std::max(si.nMin, std::min(p, si.nMax - static_cast<int>(si.nPage) + 1));
  if (p < 0) p = 0;
  m_scroll.SetScrollPos(p);
  if (p != m_nLastPos) {
    const int dy = m_nLastPos - p;
    for (CButton* b : m_buttons) {
      CRect r;
      b->GetWindowRect(&r);
      ScreenToClient(&r);
      b->MoveWindow(r.left, r.top + dy, r.Width(), r.Height());
    }
    m_nLastPos = p;
    Invalidate();
  }
  (void)bar;
}

BOOL CMenu2Dlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  if (id >= 50000 && id < 50000u + m_buttons.size()) {
    m_pOwner->SelectItem(static_cast<int>(id - 50000));
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

// --- menu dialog ------------------------------------------------------------------------------------

CMenu1Dlg::CMenu1Dlg(CWnd* parent) : CXGDialog(2811, parent) {}

CMenu1Dlg::~CMenu1Dlg() { DestroyPanel(); }

int CMenu1Dlg::AddItem(const CString& text, int value, int image) {
  m_texts.push_back(text);
  m_values.push_back(value);
  m_images.push_back(image);
  return static_cast<int>(m_texts.size()) - 1;
}

int CMenu1Dlg::DoModal(int mode) {
  m_nMode = mode;
  return static_cast<int>(CXGDialog::DoModal());
}

int CMenu1Dlg::GetSelectedItem() const {
  return m_nChosen >= 0 && m_nChosen < static_cast<int>(m_values.size()) ? m_values[m_nChosen] : -1;
}

void CMenu1Dlg::SelectItem(int index) {
  if (index < 0 || index >= GetItemCount()) return;
  m_nChosen = index;
  // The panel is destroyed later, outside the button's own command handling.
  if (m_pPanel) m_pPanel->ShowWindow(SW_HIDE);
  EndDialog(kMenuItemSelected);
}

void CMenu1Dlg::DestroyPanel() {
  if (!m_pPanel) return;
  if (m_pPanel->GetSafeHwnd()) m_pPanel->DestroyWindow();
  delete m_pPanel;
  m_pPanel = nullptr;
}

BOOL CMenu1Dlg::OnInitDialog() {
  if (m_nMode == 0) SetKeyLayout(2);
  // With the large-font display setting the soft keys' texts are bold.
  if (CLindquayApp* app = GetLindquayApp()) m_bBoldKeys = app->GetFontLarge() == 1 ? 1 : 0;
  CXGDialog::OnInitDialog();
  SipShowIM(SIPF_OFF);
  DestroyPanel();
  m_pPanel = new CMenu2Dlg(this);
  m_pPanel->CreatePanel(this);
  m_bLayoutDirty = 1;
  // The first entry has the focus, never the soft key: Enter opens the recent job (or the job
  // list) and never quits or goes back by itself.
  m_pPanel->CreateButtons();
  if (CButton* first = m_pPanel->Button(0)) {
    first->SetFocus();
    return FALSE;
  }
  return TRUE;
}

void CMenu1Dlg::OnPaint() {
  const bool dirty = m_bLayoutDirty != 0;
  CXGDialog::OnPaint();
  if (dirty && m_pPanel && m_pPanel->GetSafeHwnd()) {
    CRect r;
    GetClientRect(&r);
    RecalcLayout(&r);
    m_pPanel->MoveWindow(r.left + 3, r.top + 2, r.Width() - 6, r.Height() - 5);
    m_pPanel->m_bLayoutNeeded = 1;
    m_pPanel->ShowWindow(SW_SHOW);
    m_pPanel->Invalidate();
  }
}

void CMenu1Dlg::OnOK() { CXGDialog::OnOK(); }
void CMenu1Dlg::OnCancel() { CXGDialog::OnCancel(); }

BOOL CMenu1Dlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  // Enter on an entry chooses it (the dialog's own Enter would press its default key).
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_pPanel) {
    CWnd* focus = CWnd::GetFocus();
    if (const int i = m_pPanel->ButtonIndex(focus); i >= 0 && focus->IsWindowEnabled()) {
      SelectItem(i);
      return TRUE;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}
