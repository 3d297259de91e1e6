#pragma once
// A small map inside a dialog: a static control whose window gets a driver segment of its own
// in the graphics kit, so a dialog can show a preview (a template, a pattern, a stake-out
// situation) with the map's kit and model. Dragging pans it; a double tap inside swaps the
// dialog for the full map. The dialog inserts and frames its geometry through the key and the
// camera operations.
//
// Threads: user-interface thread only.

#include "platform/framework/Afx.h"
#include "platform/graphics/db/HC.h"
#include "tools/calc/Crds.h"

class CNDCControl : public CStatic {
 public:
  CNDCControl();
  ~CNDCControl() override;

  // The driver segment's key; 0 while there is none.
  HC_KEY GetKey() const { return m_key; }
  int IsLive() const { return m_bLive; }
  void SetPanEnabled(int on) { m_bPanEnabled = on; }

  // Gives the control its driver (called when the dialog takes the control over).
  void CreateDriver();
  void Redraw();
  void SetCameraTarget(double x, double y);
  void FitVolume(double x1, double x2, double y1, double y2, double margin, int stretched);
  void SetPhysicalSize();
  BOOL DestroyWindow() override;

  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnLButtonDown(UINT flags, CPoint p) override;
  void OnLButtonUp(UINT flags, CPoint p) override;
  void OnMouseMove(UINT flags, CPoint p) override;
  void OnLButtonDblClk(UINT flags, CPoint p) override;

 private:
  HPoint WorldAt(CPoint p) const;
  void Present(CDC* dc);

  HC_KEY m_key = 0;
  int m_bDragging = 0;
  int m_bPanEnabled = 1;
  int m_bLive = 0;
  PNT m_grab{};
};
