/*
 * Draws the map area of the main window and turns mouse input and navigation commands into calls
 * on the shared map service. Two numbers steer it: m_nNavMode says what the mouse is doing, and
 * m_nPickMode which pick operator comes back afterwards. The pan and zoom setters install a camera
 * operator and record its mode; switching one off goes through RestoreDefaultOperator to
 * SetSelectMode, which puts picking back. ResetPlanView also feeds the camera history, which
 * SaveRestoreCamera keeps as a stack.
 */
#include "app/shell/LindquayView.h"

#include <algorithm>
#include <cstdint>

#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapService.h"
#include "app/shell/XGDialog.h"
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

// TRUE tells Windows that the background is done. OnDraw covers the whole client area itself, so
// erasing first would just add flicker.
BOOL CLindquayView::OnEraseBkgnd(CDC*) { return TRUE; }

BOOL CLindquayView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  // Modes 1 and 2 show the cross whatever the pick mode; otherwise a pick mode other than 0 shows
  // it. Modes 6 and 8 are kept out here so that they reach their own cursors below. In mode 4 with
  // pick mode 0 the framework chooses.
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
  // A release is passed on if its press came to this view. Otherwise the map would get the end of
  // a click whose start it had not seen.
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

LRESULT CLindquayView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == tw::shell::MapService::kRunPostedMessage) {
    tw::shell::GetMapService().RunPosted();
    return 0;
  }
  return CView::WindowProc(message, wParam, lParam);
}

BOOL CLindquayView::OnMouseWheel(UINT flags, short delta, CPoint screen) {
  CLindquayApp* app = GetLindquayApp();
  if (!app || !app->IsJobOpened()) return CView::OnMouseWheel(flags, delta, screen);
  // The frame's form: the turn in the high half of a signed number.
  const std::uint32_t packed = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(delta)) << 16) | (flags & 0xFFFF);
  tw::shell::GetMapService().Wheel(static_cast<std::int32_t>(packed));
  return TRUE;
}

void CLindquayView::ResetPlanView() {
  tw::shell::MapService& map = tw::shell::GetMapService();
  float probe[8];
  // The camera is fetched as a test: when the map gives none, the modes, the history and the
  // operator stay as they are.
  if (!map.GetCamera(probe)) return;
  if (map.Is3DView()) {
    // Leaving the 3D view keeps no camera and leaves the display mode as it is.
    map.ResetPlanView();
  } else {
    // The first plan view of the run has no camera worth keeping.
    if (m_bPlanViewSet) SaveRestoreCamera(1);
    m_bPlanViewSet = true;
    map.ResetPlanView();
    m_nNormalDisplay = 1;
  }
  CLindquayApp* app = GetLindquayApp();
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  if (frame && frame->GetUIMode() == 9) SetSelectMode(2);
  else RestoreDefaultOperator();
  Invalidate();
}

void CLindquayView::SetSelectMode(int mode) {
  // Navigation mode 4 stands for picking, so setting a pick mode also ends a pan or zoom.
  m_nNavMode = 4;
  m_nPickMode = mode;
  tw::shell::GetMapService().InstallPickOperator(mode);
}

void CLindquayView::RestoreDefaultOperator() {
  tw::shell::MapService& map = tw::shell::GetMapService();
  float probe[8];
  if (!map.GetCamera(probe)) return;
  map.ClearCameraMode();
  map.SetMapMessage(L"", 1);
  map.DrawScaleBar();
  SetSelectMode(m_nPickMode);
}

bool CLindquayView::SetCameraOperator(int mode, UINT prompt) {
  tw::shell::MapService& map = tw::shell::GetMapService();
  // The operator goes in before the prompt. If that fails, the old prompt stays, and the false
  // result keeps the pan and zoom setters from changing m_nNavMode.
  if (!map.InstallCameraOperator(mode)) return false;
  map.SetMapMessage(ShellText(prompt).GetString(), 1);
  return true;
}

void CLindquayView::SetPanMode(int on) {
  if (on != 1) return RestoreDefaultOperator();
  if (SetCameraOperator(6, 22156)) m_nNavMode = 6;
}

void CLindquayView::SetZoomMode(int on) {
  if (on != 1) return RestoreDefaultOperator();
  if (SetCameraOperator(1, 22157)) m_nNavMode = 1;
}

void CLindquayView::SetZoomBoxMode(int on) {
  if (on != 1) return RestoreDefaultOperator();
  // The map's own zoom window serves the plan view, the kit's the other projections; the map
  // service chooses by its projection mode and both prompts read alike.
  if (SetCameraOperator(2, 22158)) m_nNavMode = 2;
}

void CLindquayView::SetOrbitMode(int on) {
  if (on != 1) return RestoreDefaultOperator();
  SetCameraOperator(12, 22162);
}

void CLindquayView::SaveRestoreCamera(int save) {
  tw::shell::MapService& map = tw::shell::GetMapService();
  if (save == 1) {
    ++m_nCameraCount;
    // m_nCameraCount is the index of the newest entry, -1 when there is none. An eleventh save
    // raises it from 9 to 10, so entries 1 to 9 move down to 0 to 8, the oldest is dropped and the
    // new camera goes into 9.
    if (m_nCameraCount >= 10) {
      for (int i = 0; i < 9; ++i) std::copy(m_cameras[i + 1], m_cameras[i + 1] + 8, m_cameras[i]);
      m_nCameraCount = 9;
    }
    if (!map.GetCamera(m_cameras[m_nCameraCount]))
      std::fill(m_cameras[m_nCameraCount], m_cameras[m_nCameraCount] + 8, 0.0f);
    return;
  }
  // A restore also removes the entry: from index 2 it sets that camera and leaves 1 as the newest.
  // At -1 nothing is left to restore.
  if (m_nCameraCount < 0 || m_nCameraCount > 9) return;
  map.SetCamera(m_cameras[m_nCameraCount]);
  map.UpdateMap(1);
  --m_nCameraCount;
}

void CLindquayView::SetLastClickPoint(const POINT* p) {
  if (p) m_ptLastClick = CPoint(p->x, p->y);
}

void CLindquayView::SetLastPick(void* item) {
  if (item) m_pLastPick = item;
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
    // The value 2, which Windows uses for a scroll bar that is a control of its own, ends here
    // too, as such a bar has no style bit in its parent.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONG style = GetWindowLong(window, GWL_STYLE);
  style = show ? (style | static_cast<LONG>(bits)) : (style & ~static_cast<LONG>(bits));
  SetWindowLong(window, GWL_STYLE, style);
  return IsWindow(window) ? TRUE : FALSE;
}
