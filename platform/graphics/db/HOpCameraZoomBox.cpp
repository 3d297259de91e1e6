#include "platform/graphics/db/HOpCameraZoomBox.h"

#include "platform/graphics/db/Database.h"

int HOpCameraZoomBox::OnLButtonDownAndMove(HEventInfo& event) {
  if (!m_bOpStarted || !m_pView) return HOP_OK;
  HOpConstructRectangle::OnLButtonDownAndMove(event);
  m_pView->Update();
  return HOP_OK;
}

int HOpCameraZoomBox::OnLButtonUp(HEventInfo& event) {
  if (!m_bOpStarted || !m_pView) return HOP_NOT_HANDLED;
  if (!m_bRectangleExists) {
    // A tap: nothing was drawn, so nothing is cleared either.
    m_bOpStarted = false;
    return HOP_NOT_HANDLED;
  }
  HOpConstructRectangle::OnLButtonUp(event);  // takes the release point, removes the band
  m_bRectangleExists = false;

  bool zoomed = false;
  {
    gk::Locked l;
    gk::Database& db = l.db();
    if (gk::Segment* scene = db.SegmentByKey(m_pView->GetSceneKey())) {
      gk::Camera cam;
      zoomed = gk::CameraForWindowBox(db.ViewFor(scene), m_ptFirst.x, m_ptFirst.y, m_ptNew.x, m_ptNew.y, &cam);
      if (zoomed) scene->attrs.camera = cam;
    }
  }
  if (zoomed) m_pView->CameraPositionChanged(true, false);
  // The band has gone either way, so the window is drawn again either way.
  m_pView->Update();
  return zoomed ? HOP_READY : HOP_NOT_HANDLED;
}

HBaseOperator* HOpCameraZoomBox::Clone() { return new HOpCameraZoomBox(m_pView); }
const char* HOpCameraZoomBox::GetName() { return "Zoom Window"; }
