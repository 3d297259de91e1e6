#pragma once
// The view of the job document: the area of the main window under and between the docked
// tool bars where the map is drawn. The map view (app/mapview) draws the map into it through
// the map service (MapService.h); without one the area shows the display theme's background.

#include "platform/framework/Afx.h"

class CLindquayView : public CView {
  DECLARE_DYNCREATE(CLindquayView)
 public:
  CLindquayView();
  void OnDraw(CDC* dc) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnLButtonDown(UINT flags, CPoint p) override;
  void OnLButtonUp(UINT flags, CPoint p) override;
  void OnMouseMove(UINT flags, CPoint p) override;
  // The wheel over the map zooms it (with a job open), as it does over the main frame.
  BOOL OnMouseWheel(UINT flags, short delta, CPoint screen) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Back to the plan view; the map view does the work once it exists.
  void ResetPlanView();
  void SetSelectMode(int mode);
  int GetSelectMode() const { return m_nPickMode; }
  int GetNavigationMode() const { return m_nNavMode; }
  // The map's navigation operators: 1 installs the operator and shows its prompt, anything
  // else puts the pick operator back.
  void SetPanMode(int on);
  void SetZoomMode(int on);
  void SetZoomBoxMode(int on);
  void SetOrbitMode(int on);
  void RestoreDefaultOperator();
  // The camera history of ten: 1 saves the map's camera, anything else restores the newest.
  void SaveRestoreCamera(int save);
  int GetCameraHistoryCount() const { return m_nCameraCount; }
  void SetLastClickPoint(const POINT* p);
  void SetLastPick(void* item);
  CPoint GetLastClickPoint() const { return m_ptLastClick; }
  void* GetLastPick() const { return m_pLastPick; }

 private:
  // Installs a camera operator with its prompt; false when there is no map.
  bool SetCameraOperator(int mode, UINT prompt);

  int m_nNormalDisplay = 1;
  CPoint m_ptLastClick;
  void* m_pLastPick = nullptr;
  int m_nPickMode = 1;
  int m_nNavMode = 0;
  int m_nCameraCount = -1;
  float m_cameras[10][8] = {};
  bool m_bPlanViewSet = false;
  bool m_bButtonDown = false;
};

// Width and height of a text in a device context.
SIZE GetTextSize(CDC* dc, const CString& text);
// Sets or clears the scroll-bar style bits of a window: bar 0 horizontal, 1 vertical, 3 both.
BOOL ShowScrollBarStyle(HWND window, int bar, BOOL show);
