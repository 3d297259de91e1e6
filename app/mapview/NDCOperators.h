#pragma once
// The map's pen operators: orbit, pan, real-time zoom and zoom window move the scene's camera;
// the aperture and window picks turn what lies under the pen into a pick for the main frame
// (through the map's neighbours). The map window installs one at a time on the map view.
//
// Threads: user-interface thread only.

#include "platform/graphics/db/HBaseView.h"

class NDCOpCameraOrbit : public HBaseOperator {
 public:
  explicit NDCOpCameraOrbit(HBaseView* view);
  int OnLButtonDown(HEventInfo& event) override;
  int OnLButtonUp(HEventInfo& event) override;
  HBaseOperator* Clone() override;
  const char* GetName() override;
  int OnLButtonDownAndMove(HEventInfo& event) override;

  // A window position (-1..1) on the unit trackball sphere.
  static HPoint Project(float x, float y);

  float m_fAngle1 = 0.0f, m_fAngle2 = 0.0f, m_fAngle3 = 0.0f;
  int m_bShowBoundingBox = 1;
  float m_fLastX = 0.0f, m_fLastY = 0.0f;
};

class NDCOpCameraPan : public HBaseOperator {
 public:
  explicit NDCOpCameraPan(HBaseView* view);
  int OnLButtonDown(HEventInfo& event) override;
  int OnLButtonUp(HEventInfo& event) override;
  HBaseOperator* Clone() override;
  const char* GetName() override;
  int OnLButtonDownAndMove(HEventInfo& event) override;
};

class NDCOpCameraZoom : public HBaseOperator {
 public:
  explicit NDCOpCameraZoom(HBaseView* view);
  int OnLButtonDown(HEventInfo& event) override;
  int OnLButtonUp(HEventInfo& event) override;
  HBaseOperator* Clone() override;
  const char* GetName() override;
  int OnLButtonDownAndMove(HEventInfo& event) override;

 private:
  HPoint unit_, target_;
  float width_ = 0.0f, height_ = 0.0f;
  double length_ = 0.0;
};

class NDCOpCameraZoomBox : public HBaseOperator {
 public:
  explicit NDCOpCameraZoomBox(HBaseView* view);
  int OnLButtonDown(HEventInfo& event) override;
  int OnLButtonUp(HEventInfo& event) override;
  int OnLButtonDblClk(HEventInfo& event) override;
  HBaseOperator* Clone() override;
  const char* GetName() override;
  int OnLButtonDownAndMove(HEventInfo& event) override;

  int m_bRectangleExists = 0;
  HPoint m_ptRectangle[2];
  int m_bShowCentreMarker = 1;
};

class NDCOpSelectAperture : public HOpSelectAperture {
 public:
  NDCOpSelectAperture(HBaseView* view, int mode);
  int OnLButtonDown(HEventInfo& event) override;
  int OnLButtonUp(HEventInfo& event) override;
  int OnLButtonDownAndMove(HEventInfo& event) override;
  int SelectionMode() const { return mode_; }

 private:
  int mode_;
};

class NDCOpSelectArea : public HOpConstructRectangle {
 public:
  NDCOpSelectArea(HBaseView* view, int mode);
  int OnLButtonUp(HEventInfo& event) override;
  HBaseOperator* Clone() override;
  const char* GetName() override;
  int SelectionMode() const { return mode_; }

 private:
  int mode_;
};
