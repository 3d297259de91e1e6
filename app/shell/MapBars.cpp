/*
 * Sizes the controls of three docked bars to their client areas and turns button commands into
 * main frame calls. Show prepares the controls once, marks the bar initialized, raises a layout
 * flag and calls Layout. Painting and resizing call Layout too, and it returns at once unless the
 * flag is up, the bar has been shown and its controls are ready. A layout that runs lowers the
 * flag, so ordinary repaints move nothing.
 */
#include "app/shell/MapBars.h"

#include <algorithm>

#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapService.h"
#include "app/shell/XGDialog.h"

// --- map-view bar ---------------------------------------------------------------------------------

CMapViewBar::CMapViewBar() = default;
CMapViewBar::~CMapViewBar() = default;

void CMapViewBar::Show(CXGDialog* caller) {
  // Setup waits for both the window and its close control; until then the ready flag stays 0 and a
  // later Show tries again.
  if (!m_bButtonReady && GetSafeHwnd() && GetDlgItem(kClose)) {
    m_btnClose.Initialize(this, kClose, 595, ShellText(23131));
    m_btnClose.SetWindowText(ShellText(23132));
    m_bButtonReady = 1;
  }
  m_pCaller = caller;
  UpdateData(FALSE);
  m_bLayoutNeeded = 1;
  SetInitialized(1);
  Layout();
}

void CMapViewBar::Layout() {
  if (!m_bLayoutNeeded || !GetInitialized() || !m_bButtonReady || !m_btnClose.GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  // The cap of 400 less the one-pixel inset on both sides gives kMaxButtonWidth: a client 1000
  // wide and 40 high yields a button of 398 by 38, one 300 wide yields 298.
  rc.right = std::min<LONG>(rc.right, rc.left + 400);
  rc.left += 1;
  rc.top += 1;
  rc.right -= 1;
  rc.bottom -= 1;
  m_btnClose.MoveWindow(rc.left, rc.top, std::min<int>(rc.Width(), kMaxButtonWidth), std::max<int>(0, rc.Height()));
  m_bLayoutNeeded = 0;
}

void CMapViewBar::OnPaint() {
  Layout();
  CXGToolbar::OnPaint();
}

void CMapViewBar::OnSize(UINT type, int cx, int cy) {
  CXGToolbar::OnSize(type, cx, cy);
  m_bLayoutNeeded = 1;
  Layout();
}

BOOL CMapViewBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(static_cast<DWORD>(wParam)) == kClose && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
    if (CLindquayApp* app = GetLindquayApp())
      if (CMainFrame* frame = app->GetMainFrame()) frame->ShowMapViewBar(0, nullptr);
    // The click counts as handled even when there is no frame to hide the bar.
    return TRUE;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}

// --- section view bar -----------------------------------------------------------------------------

CNDCSectionViewbar::CNDCSectionViewbar() = default;
CNDCSectionViewbar::~CNDCSectionViewbar() = default;

long CNDCSectionViewbar::Show() {
  if (!m_pView && GetSafeHwnd()) m_pView = GetDlgItem(kView);
  // A key of 0 means not attached yet, so a failed attach is tried again on the next Show, while a
  // nonzero key keeps the control from being attached twice.
  if (!m_nKey && m_pView) {
    m_nKey = tw::shell::GetMapService().AttachHostedControl(m_pView);
    m_pView = GetDlgItem(kView);  // the map's control has taken the window over
  }
  SetInitialized(1);
  m_bLayoutNeeded = 1;
  Layout();
  return m_nKey;
}

void CNDCSectionViewbar::Layout() {
  if (!m_bLayoutNeeded || !GetInitialized() || !m_pView || !m_pView->GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  rc.left += 1;
  rc.top += 1;
  rc.right -= 1;
  rc.bottom -= 1;
  m_pView->MoveWindow(rc.left, rc.top, std::max<int>(0, rc.Width()), std::max<int>(0, rc.Height()));
  m_bLayoutNeeded = 0;
}

void CNDCSectionViewbar::OnPaint() {
  Layout();
  CXGToolbar::OnPaint();
}

void CNDCSectionViewbar::OnSize(UINT type, int cx, int cy) {
  CXGToolbar::OnSize(type, cx, cy);
  m_bLayoutNeeded = 1;
  Layout();
}

// --- map bar ----------------------------------------------------------------------------------------

CMapToolbar::CMapToolbar() = default;
CMapToolbar::~CMapToolbar() = default;

void CMapToolbar::Show() {
  if (!m_bButtonsReady && GetSafeHwnd() && GetDlgItem(kMenu) && GetDlgItem(kHelp)) {
    m_btnMenu.Initialize(this, kMenu, 2915, ShellText(23133));
    m_btnMenu.SetWindowText(ShellText(23133));
    m_btnHelp.Initialize(this, kHelp, 570, ShellText(15040));
    m_btnHelp.SetWindowText(CString());
    SetFocusCmd(&m_btnMenu, kMenu);
    SetEscapeCmd(kMenu);
    m_bButtonsReady = 1;
  }
  SetInitialized(1);
  m_bSizeChanged = 1;
  Layout();
  if (m_btnMenu.GetSafeHwnd()) m_btnMenu.SetFocus();
}

void CMapToolbar::Layout() {
  if (!m_bSizeChanged || !GetInitialized() || !m_bButtonsReady) return;
  CRect rc;
  GetClientRect(&rc);
  rc.DeflateRect(1, 1);
  // Help takes a third of the inset width, at most 48. A client 242 wide leaves 240, so help gets
  // 48 and menu 191 with a one-pixel gap; a client 92 wide gives 30 and 59.
  const int help = std::min<int>(kHelpWidth, std::max<int>(0, rc.Width() / 3));
  m_btnMenu.MoveWindow(rc.left, rc.top, std::max<int>(0, rc.Width() - help - 1), std::max<int>(0, rc.Height()));
  m_btnHelp.MoveWindow(rc.right - help, rc.top, help, std::max<int>(0, rc.Height()));
  m_bSizeChanged = 0;
}

void CMapToolbar::OnPaint() {
  Layout();
  CXGToolbar::OnPaint();
}

void CMapToolbar::OnSize(UINT type, int cx, int cy) {
  CXGToolbar::OnSize(type, cx, cy);
  Layout();
}

BOOL CMapToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  CLindquayApp* app = GetLindquayApp();
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  // Unlike the map-view bar, only the id is tested here, not the notification code.
  if (id == kMenu) {
    if (frame) frame->ReturnToMenuFromMap();
    return TRUE;
  }
  if (id == kHelp) {
    if (frame) frame->ShowToolbarHelp(19);
    return TRUE;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}
