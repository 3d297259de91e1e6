#pragma once
// The map as the shell sees it: the map window and the main frame reach the map view through
// this interface, which the program installs at start-up (the shell library sits below the
// map and never includes it). Without one the defaults answer "no map": nothing is drawn,
// nothing is moved, and the window shows the map background.
//
// User-interface thread only, except UpdateMap (any thread, as the map view allows).

#include "platform/framework/Afx.h"

class NDCView;

namespace tw::shell {

class MapService {
 public:
  virtual ~MapService() = default;
  // The map window's paint: creates and initialises the map view the first time; FALSE when
  // nothing was drawn (the caller fills the background).
  virtual BOOL Paint(CWnd* mapWindow, CDC* dc, const CRect& client) {
    (void)mapWindow, (void)dc, (void)client;
    return FALSE;
  }
  // The map window was activated again.
  virtual void Reactivated() {}
  virtual void UpdateMap(int flags) { (void)flags; }
  // The same refresh on the next turn of the message loop; requests in between draw once.
  virtual void RequestUpdate(int flags) { UpdateMap(flags); }
  virtual void ResetNavigation() {}
  // Orthographic plan camera (projection mode 2) with the map rotation, position arrow and
  // normal display back, the message cleared, then a redraw. The operator is the caller's.
  virtual void ResetPlanView() {}
  // Whether the map shows its 3D view (then the plan-view reset keeps no camera); the frame
  // sets it while its 3D view mode (and the 3D bar) is on.
  virtual bool Is3DView() { return false; }
  virtual void Set3DView(int on) { (void)on; }
  // Pointer events in the map window (window message key-state flags, client position).
  virtual void LButtonDown(UINT flags, CPoint p) { (void)flags, (void)p; }
  virtual void LButtonUp(UINT flags, CPoint p) { (void)flags, (void)p; }
  virtual void MouseMove(UINT flags, CPoint p) { (void)flags, (void)p; }
  // Map moves from the frame: an arrow key (VK_LEFT..VK_DOWN) by the map window's navigation
  // mode (6 pan, 1 zoom, 12 orbit), a wheel turn (signed value) and a middle-button press
  // (the message's first parameter, signed).
  virtual void ArrowKey(int key, int navigationMode) { (void)key, (void)navigationMode; }
  virtual void Wheel(int delta) { (void)delta; }
  virtual void MiddleButton(int param) { (void)param; }
  virtual NDCView* GetNDCView() { return nullptr; }
  // Fits a newly opened job's map now when its first showing has not fitted it yet, so that a
  // camera set next is not fitted away by that showing.
  virtual void FitIfPending() {}

  // The map's operators: a camera operator by camera-tool mode (6 pan, 1 real-time zoom,
  // 2 zoom window, 12 orbit), a pick operator by selection mode (0..5 under the pen, 6..8 by
  // window). False when there is no map (or no such operator); the old operator then stays.
  virtual bool InstallCameraOperator(int mode) {
    (void)mode;
    return false;
  }
  virtual bool InstallPickOperator(int mode) {
    (void)mode;
    return false;
  }
  // The map's camera-tool mode back to 0 (no camera operator).
  virtual void ClearCameraMode() {}
  virtual void SetMapMessage(const wchar_t* text, int mode) { (void)text, (void)mode; }
  virtual void DrawScaleBar() {}
  // The eight camera values (position, target, field width and height); false without a map.
  virtual bool GetCamera(float values[8]) {
    (void)values;
    return false;
  }
  virtual void SetCamera(const float values[8]) { (void)values; }
  // Makes a dialog's or bar's control a small map of its own (the hosted map control) and
  // answers its driver segment's key; 0 without a map or a window.
  virtual long AttachHostedControl(CWnd* control) {
    (void)control;
    return 0;
  }
  // Runs the work other threads posted to the map (the map window's posted message).
  virtual void RunPosted() {}
  // The map view window's message for posted map work.
  static constexpr UINT kRunPostedMessage = WM_APP + 0x123;
};

// The installed service (never null); null puts the default back.
MapService& GetMapService();
void SetMapService(MapService* service);

}  // namespace tw::shell
