#pragma once
// The map tool bars lay their controls out on the paint after a resize (and whenever Layout is
// asked for and its conditions hold).

#include "tools/base/XGToolbar.h"

class CMapToolBar : public CXGToolbar {
 public:
  virtual void Layout() = 0;
  void OnPaint() override {
    Layout();
    CXGToolbar::OnPaint();
  }
  void OnSize(UINT type, int cx, int cy) override {
    CXGToolbar::OnSize(type, cx, cy);
    Layout();
  }
};
