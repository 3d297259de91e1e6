/*
 * Drives a small map preview in a static control. Subclassing the window creates a driver segment
 * whose key, m_key, the other steps work through: the camera calls open that segment, painting has
 * the map view redraw it and copies the frame to the window, and dragging shifts its camera.
 * Without a key these steps do nothing. The key lasts until DestroyWindow or the destructor
 * deletes it.
 */
#include "app/mapview/NDCControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/mapview/DoublePrecision.h"
#include "app/mapview/MapHostCalls.h"
#include "app/mapview/NDCView.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/XGDialog.h"
#include "platform/graphics/WindowSurface.h"

namespace {

NDCView* MapView() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetNDCView() : nullptr;
}

}  // namespace

CNDCControl::CNDCControl() { crds_initPnt(&m_grab); }

CNDCControl::~CNDCControl() {
  // Covers a control that goes away without DestroyWindow, which zeroes the key after deleting it
  // so that it is not deleted twice.
  if (m_key) dp_delete_by_key(m_key);
}

void CNDCControl::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  CreateDriver();
}

void CNDCControl::CreateDriver() {
  m_key = NDCView::CreateControlDriver(GetSafeHwnd() ? static_cast<void*>(this) : nullptr);
  m_bLive = 1;
}

void CNDCControl::Redraw() {
  if (!m_key || !GetSafeHwnd() || !IsWindowVisible()) return;
  Invalidate(FALSE);
  HC_Control_Update_By_Key(m_key, "redraw everything");
  if (NDCView* view = MapView()) view->UpdateMap(0);
}

void CNDCControl::SetCameraTarget(double x, double y) {
  if (!m_key) return;
  HC_Open_Segment_By_Key(m_key);
  HC_Set_Camera_Target(x, y, 0.0);
  // The position shares the target's x and y, so the line of sight stays parallel to the z axis.
  HC_Set_Camera_Position(x, y, -5.0);
  HC_Close_Segment();
}

// The corners may come in either order. The margin is a fraction of the extent, added on both
// sides: x from 200 to 100 with margin 0.1 gives mx = 10 and a volume from 90 to 210.
void CNDCControl::FitVolume(double x1, double x2, double y1, double y2, double margin, int stretched) {
  if (!m_key) return;
  const double mx = std::fabs(x2 - x1) * margin, my = std::fabs(y2 - y1) * margin;
  HC_Open_Segment_By_Key(m_key);
  HC_Set_Camera_By_Volume(stretched == 1 ? "stretched" : "orthographic", std::min(x1, x2) - mx, std::max(x1, x2) + mx,
                          std::min(y1, y2) - my, std::max(y1, y2) + my);
  HC_Close_Segment();
  SetPhysicalSize();
}

void CNDCControl::SetPhysicalSize() {
  if (!m_key) return;
  char opt[96];
  std::snprintf(opt, sizeof opt, "physical size = (%f, %f)", tw::mapview::host::ScreenWidth() / 41.0,
                tw::mapview::host::ScreenHeight() / 41.0);
  HC_Open_Segment_By_Key(m_key);
  HC_Set_Driver_Options(opt);
  HC_Close_Segment();
}

BOOL CNDCControl::DestroyWindow() {
  if (m_key) dp_delete_by_key(m_key);
  m_key = 0;
  return CStatic::DestroyWindow();
}

// ---------------------------------------------------------------------------------------------
// Painting

void CNDCControl::Present(CDC* dc) {
  CRect rc;
  GetClientRect(&rc);
  const int w = rc.Width(), h = rc.Height();
  // The surface is bound at the current client size before the redraw, because the frame copied
  // below is read back at that same size.
  if (w <= 0 || h <= 0 || !gk::qt::BindWindowSurface(m_key, w, h)) return;
  if (NDCView* view = MapView()) view->RedrawSegment(m_key);
  else HC_Update_Display();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  if (!gk::qt::CopyFrame(m_key, w, h, pixels.data())) return;
  CBitmap bitmap;
  bitmap.CreateBitmap(w, h, 1, 32, pixels.data());
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap* old = memory.SelectObject(&bitmap);
  dc->BitBlt(0, 0, w, h, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

void CNDCControl::OnPaint() {
  CPaintDC dc(this);
  if (m_bLive && m_key && IsWindowVisible()) Present(&dc);
}

BOOL CNDCControl::OnEraseBkgnd(CDC* dc) {
  CRect rc;
  GetClientRect(&rc);
  dc->FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
  return TRUE;
}

LRESULT CNDCControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == 0x136 || message == 0x138) && m_bLive && m_key && IsWindowVisible()) {
    if (NDCView* view = MapView()) view->RedrawSegment(m_key);
    return 1;
  }
  return CStatic::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Drag pan and the full map

HPoint CNDCControl::WorldAt(CPoint p) const {
  const HPoint px{static_cast<float>(p.x), static_cast<float>(p.y), 0.0f};
  HPoint w{0.0f, 0.0f, 0.0f};
  HC_Compute_Coordinates_By_Key(m_key, "local pixels", &px, "world", &w);
  return w;
}

void CNDCControl::OnLButtonDown(UINT flags, CPoint p) {
  if (m_key) {
    const HPoint w = WorldAt(p);
    m_grab.E = w.x;
    m_grab.N = w.y;
    m_bDragging = 1;
  }
  CStatic::OnLButtonDown(flags, p);
}

void CNDCControl::OnMouseMove(UINT flags, CPoint p) {
  if (m_key && m_bDragging && m_bPanEnabled) {
    const HPoint w = WorldAt(p);
    // m_grab stays as the press set it, because moving the camera by -dx brings the grabbed point
    // back under the pointer. Grabbed at x 100 with the pointer now over 103, dx is 3 and a target
    // at 50 goes to 47, which puts 100 under the pointer again. Target and position move alike, so
    // the viewing direction holds.
    const double dx = w.x - m_grab.E, dy = w.y - m_grab.N;
    HC_Open_Segment_By_Key(m_key);
    HPoint t, pos;
    HC_Show_Net_Camera_Target(&t);
    HC_Show_Net_Camera_Position(&pos);
    HC_Set_Camera_Target(t.x - dx, t.y - dy, t.z);
    HC_Set_Camera_Position(pos.x - dx, pos.y - dy, pos.z);
    HC_Close_Segment();
    Invalidate(FALSE);
    HC_Control_Update_By_Key(m_key, "redraw everything");
  }
  CStatic::OnMouseMove(flags, p);
}

void CNDCControl::OnLButtonUp(UINT flags, CPoint p) {
  m_bDragging = 0;
  CStatic::OnLButtonUp(flags, p);
}

void CNDCControl::OnLButtonDblClk(UINT flags, CPoint p) {
  CRect rc;
  GetClientRect(&rc);
  // The outermost pixels do not count: in a client area 100 wide, x must lie from 1 to 98.
  if (m_key && p.x > rc.left && p.y > rc.top && p.x < rc.right - 1 && p.y < rc.bottom - 1) {
    auto* dialog = dynamic_cast<CXGDialog*>(GetParent());
    CLindquayApp* app = GetLindquayApp();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    if (dialog && frame) {
      dialog->HideModeless();
      frame->ShowMapViewBar(1, dialog);
    }
  }
  CStatic::OnLButtonDblClk(flags, p);
}
