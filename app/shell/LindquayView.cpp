#include "app/shell/LindquayView.h"

#include "app/shell/LindquayApp.h"
#include "app/shell/MapService.h"
#include "platform/system/SystemError.h"

IMPLEMENT_DYNCREATE(CLindquayView, CView)

CLindquayView::CLindquayView() = default;

void CLindquayView::OnDraw(CDC* dc) {
  CRect rc;
  GetClientRect(&rc);
  if (tw::shell::GetMapService().Paint(this, dc, rc)) return;
  CLindquayApp* app = GetLindquayApp();
  dc->FillSolidRect(&rc, app ? app->GetAppColoursPtr()->colour[1] : RGB(255, 255, 255));
}

BOOL CLindquayView::OnEraseBkgnd(CDC*) { return TRUE; }

BOOL CLindquayView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (m_nNavMode == 1 || m_nNavMode == 2 || (m_nNavMode != 6 && m_nNavMode != 8 && m_nPickMode != 0)) {
    ::SetCursor(::LoadCursor(nullptr, IDC_CROSS));
    return TRUE;
  }
  if (m_nNavMode == 6) {
    ::SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
    return TRUE;
  }
  if (m_nNavMode == 8) {
    ::SetCursor(::LoadCursor(nullptr, IDC_HELP));
    return TRUE;
  }
  return CView::OnSetCursor(wnd, hitTest, message);
}

void CLindquayView::OnLButtonDown(UINT flags, CPoint p) {
  m_bButtonDown = true;
  tw::shell::GetMapService().LButtonDown(flags, p);
  CView::OnLButtonDown(flags, p);
}

void CLindquayView::OnLButtonUp(UINT flags, CPoint p) {
  if (m_bButtonDown) {
    tw::shell::GetMapService().LButtonUp(flags, p);
    CView::OnLButtonUp(flags, p);
  }
  m_bButtonDown = false;
}

void CLindquayView::OnMouseMove(UINT flags, CPoint p) {
  if (m_bButtonDown) tw::shell::GetMapService().MouseMove(flags, p);
  CView::OnMouseMove(flags, p);
}

void CLindquayView::ResetPlanView() {
  tw::shell::GetMapService().ResetPlanView();
  Invalidate();
}

void CLindquayView::SetSelectMode(int mode) {
  m_nNavMode = 4;
  m_nPickMode = mode;
}

SIZE GetTextSize(CDC* dc, const CString& text) {
  const CSize s = dc->GetTextExtent(text);
  return SIZE{s.cx, s.cy};
}

BOOL ShowScrollBarStyle(HWND window, int bar, BOOL show) {
  DWORD bits = 0;
  if (bar == 0) bits = WS_HSCROLL;
  else if (bar == 1) bits = WS_VSCROLL;
  else if (bar == 3) bits = WS_HSCROLL | WS_VSCROLL;
  else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONG style = GetWindowLong(window, GWL_STYLE);
  style = show ? (style | static_cast<LONG>(bits)) : (style & ~static_cast<LONG>(bits));
  SetWindowLong(window, GWL_STYLE, style);
  return IsWindow(window) ? TRUE : FALSE;
}
