#include "tools/base/XGToolbar.h"

IMPLEMENT_DYNCREATE(CXGToolbar, CDialogBar)

BEGIN_MESSAGE_MAP(CXGToolbar, CDialogBar)
END_MESSAGE_MAP()

CXGToolbar::CXGToolbar() = default;
CXGToolbar::~CXGToolbar() = default;

BOOL CXGToolbar::PreCreateWindow(CREATESTRUCT& cs) { return CDialogBar::PreCreateWindow(cs); }

bool CXGToolbar::FocusOnCmdCtrl() const {
  if (!m_pFocusCmdCtrl || !m_pFocusCmdCtrl->m_hWnd) return false;
  CWnd* focus = CWnd::GetFocus();
  return focus && (focus == m_pFocusCmdCtrl || m_pFocusCmdCtrl->IsChild(focus));
}

BOOL CXGToolbar::PreTranslateMessage(MSG* msg) {
  if (!m_bInitialized || !msg) return CDialogBar::PreTranslateMessage(msg);
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    if (FocusOnCmdCtrl()) {
      SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_nFocusCmd), 0), 0);
      return TRUE;
    }
    if (m_bTabOnEnter) {
      // The bar's own control that holds the focus (the edit inside a combo box counts as it).
      CWnd* focus = CWnd::GetFocus();
      while (focus && focus->GetParent() != this) focus = focus->GetParent();
      if (focus) {
        CWnd* next = GetNextDlgTabItem(focus, FALSE);
        // Enter never lands on the key that ends the bar (the one its Escape presses): a second
        // Enter would throw the work away. The key after it takes the focus instead.
        if (next && next->GetDlgCtrlID() == m_nEscapeCmd) {
          CWnd* after = GetNextDlgTabItem(next, FALSE);
          next = after && after != next ? after : nullptr;
        }
        if (next) tw::detail::GotoControl(next);
        // Handing Enter on as well would press the control that has just taken the focus.
        return TRUE;
      }
    }
    return CDialogBar::PreTranslateMessage(msg);
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_nEscapeCmd), 0), 0);
    // The framework's own Escape would send a cancel command to the bar a second time.
    return TRUE;
  }
  if (msg->message == WM_KEYUP && msg->wParam == VK_RETURN) {
    if (FocusOnCmdCtrl()) return TRUE;
    msg->wParam = VK_TAB;
    return CDialogBar::PreTranslateMessage(msg);
  }
  return CDialogBar::PreTranslateMessage(msg);
}

void CXGToolbar::OnSize(UINT type, int cx, int cy) {
  CDialogBar::OnSize(type, cx, cy);
  m_bSizeChanged = 1;
  Invalidate();
}
