/*
 * Turns pen input on the map into camera moves and picks. Four operators share one pattern: the
 * press records a start point, each move applies the drag to the camera or redraws a rectangle,
 * and the release tells the view the change is complete. The two pick operators set in their
 * constructors what the model lets the kit select, then sort each hit by object type and hand it
 * to the main frame through the map's neighbours. Drag state lives in the base class's start and
 * current points and m_bOpStarted, so moves that arrive without a press go to the base class.
 */
#include "app/mapview/NDCOperators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/mapview/DoublePrecision.h"
#include "app/mapview/MapNeighbours.h"
#include "app/mapview/NDCView.h"
#include "app/shell/XGDialog.h"
#include "tools/model/Object.h"

namespace {

using tw::mapview::GetMapNeighbours;

// A plain static_cast with no run-time check: the operators must only be installed on an NDCView.
// Null stays null, which callers test for afterwards.
NDCView* Ndc(HBaseView* view) { return static_cast<NDCView*>(view); }

// The flush and selection calls below take segment paths rather than keys, so keys are turned into
// paths here.
std::string PathOf(HC_KEY key) {
  char path[1024] = "";
  HC_Show_Segment(key, path);
  return path;
}

// A null view or a view without a model is ignored, which lets the operators be constructed
// without a view. The options go on the model's own segment, so they outlast the operator that set
// them until another call changes them.
void SetModelSelectability(HBaseView* view, const char* options) {
  if (!view || !view->GetModel()) return;
  HC_Open_Segment_By_Key(view->GetModel()->GetModelKey());
  HC_Set_Selectability(options);
  HC_Close_Segment();
}

void Update(HBaseView* view, int flags) {
  if (view) Ndc(view)->UpdateMap(flags);
}

struct Camera {
  HPoint position, target;
  float width = 0.0f, height = 0.0f;
};

// Reads the net camera, meaning the values in effect at the segment even when they are inherited
// from a parent. Position and target together give the viewing direction and distance, and the
// field gives the visible width and height.
Camera ReadCamera(HC_KEY scene) {
  Camera c;
  HC_Open_Segment_By_Key(scene);
  HC_Show_Net_Camera_Position(&c.position);
  HC_Show_Net_Camera_Target(&c.target);
  HC_Show_Net_Camera_Field(&c.width, &c.height);
  HC_Close_Segment();
  return c;
}

// The angle a(d) of one orbit component: arccos of the dot product of the axis with its
// projection onto a coordinate plane, 0 when that lies within 0.001 of 1 in absolute value.
double OrbitAngle(const HPoint& axis, HPoint projection) {
  // An axis at right angles to the plane projects to a zero vector. It is then left undivided, the
  // dot product is 0 and the result is pi/2, the largest angle this function gives for a
  // projection of the axis itself.
  const double len = HC_Compute_Vector_Length(&projection);
  if (len > 0.0) projection = {float(projection.x / len), float(projection.y / len), float(projection.z / len)};
  const double d = double(axis.x) * projection.x + double(axis.y) * projection.y + double(axis.z) * projection.z;
  // The tolerance drops components below about 2.6 degrees, since acos(0.999) is 0.0447 radians.
  // The clamp below keeps rounding from pushing the argument outside the range acos accepts.
  if (std::fabs(d) >= 0.999 && std::fabs(d) <= 1.001) return 0.0;
  return std::acos(std::clamp(d, -1.0, 1.0));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Orbit

NDCOpCameraOrbit::NDCOpCameraOrbit(HBaseView* view) : HBaseOperator(view) {
  SetModelSelectability(view, "geometry=on");
}

// Inside the unit circle the point is lifted onto the front half of the sphere: (0.6, 0) gives z =
// 0.8. Outside it the point is pulled back to the rim with z = 0: the window corner (1, 1) becomes
// about (0.707, 0.707, 0). Either way the result has unit length, which the cross product in the
// drag relies on.
HPoint NDCOpCameraOrbit::Project(float x, float y) {
  const double r = std::sqrt(double(x) * x + double(y) * y);
  if (r > 1.0) return {static_cast<float>(x / r), static_cast<float>(y / r), 0.0f};
  return {x, y, static_cast<float>(std::sqrt(1.0 - r * r))};
}

int NDCOpCameraOrbit::OnLButtonDown(HEventInfo& event) {
  m_bOpStarted = true;
  if (m_bShowBoundingBox && m_pView && m_pView->GetModel()) {
    HPoint lo, hi;
    const std::string construction = PathOf(m_pView->GetConstructionKey());
    // Clears whatever geometry the construction segment still holds, so that boxes do not pile up.
    // If the kit cannot compute an extent for the model, no box is drawn and the orbit still
    // works.
    dp_flush_contents(construction.c_str(), "geometry");
    if (HC_Compute_Circumcuboid_By_Key(m_pView->GetModel()->GetModelKey(), &lo, &hi)) {
      HC_Open_Segment_By_Key(m_pView->GetConstructionKey());
      HUtility::InsertBox(&lo, &hi);
      HC_Close_Segment();
    }
    Update(m_pView, 0);
  }
  const HPoint w = event.GetMouseWindowPos();
  m_ptFirst = Project(w.x, w.y);
  m_fLastX = w.x, m_fLastY = w.y;
  return HOP_OK;
}

int NDCOpCameraOrbit::OnLButtonDownAndMove(HEventInfo& event) {
  if (!m_bOpStarted) return HBaseOperator::OnLButtonDownAndMove(event);
  m_pView->SetViewMode(1, false);
  const HPoint w = event.GetMouseWindowPos();
  m_ptNew = Project(w.x, w.y);
  // The rotation axis is the cross product of the previous and the current sphere point, so it is
  // perpendicular to the pen's path over the sphere.
  HPoint axis{m_ptFirst.y * m_ptNew.z - m_ptFirst.z * m_ptNew.y, m_ptFirst.z * m_ptNew.x - m_ptFirst.x * m_ptNew.z,
              m_ptFirst.x * m_ptNew.y - m_ptFirst.y * m_ptNew.x};
  // The amount of rotation comes from the distance the pen moved in the window, not from the angle
  // between the sphere points. A move of 0.1 gives v = 9, which scales the three component angles
  // below.
  const double dx = double(w.x) - m_fLastX, dy = double(w.y) - m_fLastY;
  const double v = std::sqrt(dx * dx + dy * dy) * 90.0;
  // A zero axis means both positions map to the same sphere point, for example a move from (1.2,
  // 0) to (1.5, 0), which both land on (1, 0, 0). There is no direction to turn in, and
  // normalizing would have nothing to work on, so the camera stays put.
  if (HC_Compute_Vector_Length(&axis) > 0.0) {
    if (m_pView->GetHandedness() == 1) axis.y = -axis.y, axis.z = -axis.z;
    HC_Compute_Normalized_Vector(&axis, &axis);
    // Each component is the angle between the axis and its projection onto the plane without that
    // component, signed by the component. Example with a handedness other than 1: a drag from (0,
    // 0) to (0.1, 0) gives the axis (0, 1, 0), so angles 1 and 3 are 0 and angle 2 is -(pi/2 * 9),
    // about -14.1 degrees.
    m_fAngle1 = static_cast<float>(OrbitAngle(axis, {0.0f, axis.y, axis.z}) * v);
    if (axis.x < 0) m_fAngle1 = -m_fAngle1;
    m_fAngle2 = static_cast<float>(OrbitAngle(axis, {axis.x, 0.0f, axis.z}) * v);
    if (axis.y >= 0) m_fAngle2 = -m_fAngle2;
    m_fAngle3 = static_cast<float>(OrbitAngle(axis, {axis.x, axis.y, 0.0f}) * v);
    if (axis.z >= 0) m_fAngle3 = -m_fAngle3;
    HC_Open_Segment_By_Key(m_pView->GetSceneKey());
    // The three turns are applied one after another, each to the camera the previous one left.
    // Changing their order changes the resulting view.
    HC_Orbit_Camera(m_fAngle2, 0.0);
    HC_Orbit_Camera(0.0, m_fAngle1);
    HC_Roll_Camera(m_fAngle3);
    HC_Close_Segment();
    m_pView->CameraPositionChanged(false, false);
  }
  // The orbit is incremental: each move starts from the last position, unlike pan and zoom, which
  // keep measuring from the press.
  m_ptFirst = m_ptNew;
  m_fLastX = w.x, m_fLastY = w.y;
  Update(m_pView, 0);
  return HOP_OK;
}

int NDCOpCameraOrbit::OnLButtonUp(HEventInfo& event) {
  if (!m_bOpStarted) return HBaseOperator::OnLButtonUp(event);
  m_bOpStarted = false;
  if (m_bShowBoundingBox) {
    dp_flush_contents(PathOf(m_pView->GetConstructionKey()).c_str(), "geometry");
    Update(m_pView, 0);
  }
  // The release passes true for both arguments where the drag passes false, so the view can tell
  // the finished move from the intermediate ones.
  m_pView->CameraPositionChanged(true, true);
  return HOP_READY;
}

// The clone gets only the view. Drag state and public settings such as m_bShowBoundingBox start
// again at their defaults.
HBaseOperator* NDCOpCameraOrbit::Clone() { return new NDCOpCameraOrbit(m_pView); }
const char* NDCOpCameraOrbit::GetName() { return "Orbit Camera"; }

// ---------------------------------------------------------------------------------------------
// Pan

NDCOpCameraPan::NDCOpCameraPan(HBaseView* view) : HBaseOperator(view) { SetModelSelectability(view, "geometry=on"); }

int NDCOpCameraPan::OnLButtonDown(HEventInfo& event) {
  // Called before the drag has touched the camera, so it sees the view as it was at the press.
  GetMapNeighbours().SaveRestoreCamera(1);
  m_bOpStarted = true;
  m_ptFirst = m_ptNew = event.GetMouseWorldPos();
  return HOP_OK;
}

int NDCOpCameraPan::OnLButtonDownAndMove(HEventInfo& event) {
  if (!m_bOpStarted) return HBaseOperator::OnLButtonDownAndMove(event);
  // m_ptFirst is deliberately not advanced. Shifting the camera by -d brings the grabbed world
  // point back under the pen: grabbed at x = 100 and now reading 110, the camera moves by -10 and
  // the same pen position reads 100 again. Advancing the start point as well would count the
  // movement twice.
  m_ptNew = event.GetMouseWorldPos();
  const double d[3] = {double(m_ptNew.x) - m_ptFirst.x, double(m_ptNew.y) - m_ptFirst.y,
                       double(m_ptNew.z) - m_ptFirst.z};
  HC_Open_Segment_By_Key(m_pView->GetSceneKey());
  HPoint t, p;
  HC_Show_Net_Camera_Target(&t);
  HC_Show_Net_Camera_Position(&p);
  // Target and position move by the same vector, so the viewing direction, distance and field stay
  // as they were.
  HC_Set_Camera_Target(t.x - d[0], t.y - d[1], t.z - d[2]);
  HC_Set_Camera_Position(p.x - d[0], p.y - d[1], p.z - d[2]);
  HC_Close_Segment();
  m_pView->CameraPositionChanged(false, false);
  Update(m_pView, 0);
  return HOP_OK;
}

int NDCOpCameraPan::OnLButtonUp(HEventInfo& event) {
  if (!m_bOpStarted) return HBaseOperator::OnLButtonUp(event);
  m_bOpStarted = false;
  m_pView->CameraPositionChanged(true, true);
  Update(m_pView, 0);
  return HOP_READY;
}

HBaseOperator* NDCOpCameraPan::Clone() { return new NDCOpCameraPan(m_pView); }
const char* NDCOpCameraPan::GetName() { return "Realtime 2D Camera Pan"; }

// ---------------------------------------------------------------------------------------------
// Real-time zoom

NDCOpCameraZoom::NDCOpCameraZoom(HBaseView* view) : HBaseOperator(view) { SetModelSelectability(view, "geometry=on"); }

// Stores the camera at the press as a baseline: target, unit direction from target to camera,
// distance and field. Every later move is computed from these values, so rounding does not build
// up and returning the pen to its start height restores the original zoom.
int NDCOpCameraZoom::OnLButtonDown(HEventInfo& event) {
  GetMapNeighbours().SaveRestoreCamera(1);
  m_bOpStarted = true;
  m_ptFirst = event.GetMouseWindowPos();
  const Camera c = ReadCamera(m_pView->GetSceneKey());
  target_ = c.target;
  HPoint v{c.position.x - c.target.x, c.position.y - c.target.y, c.position.z - c.target.z};
  length_ = HC_Compute_Vector_Length(&v);
  HC_Compute_Normalized_Vector(&v, &unit_);
  width_ = c.width, height_ = c.height;
  return HOP_OK;
}

int NDCOpCameraZoom::OnLButtonDownAndMove(HEventInfo& event) {
  if (!m_bOpStarted) return HBaseOperator::OnLButtonDownAndMove(event);
  m_ptNew = event.GetMouseWindowPos();
  // Only vertical movement counts. The scale is 1 - dy: dy = 0.5 halves the distance and the field
  // and so doubles the magnification, while dy = -1 doubles both.
  const double dy = double(m_ptNew.y) - m_ptFirst.y;
  const Camera c = ReadCamera(m_pView->GetSceneKey());
  if (c.width < 0.01f || c.height < 0.01f) return HOP_OK;
  HPoint v{c.position.x - c.target.x, c.position.y - c.target.y, c.position.z - c.target.z};
  HC_Open_Segment_By_Key(m_pView->GetSceneKey());
  // With position and target practically equal there is no direction to move along, so only the
  // field is scaled. The 0.99 limit keeps the factor above zero; at dy = 1 the distance and field
  // would collapse, and beyond that the camera would pass through the target.
  if (HC_Compute_Vector_Length(&v) > 1e-7 && dy < 0.99) {
    const double l = length_ - length_ * dy;
    HC_Set_Camera_Position(target_.x + unit_.x * l, target_.y + unit_.y * l, target_.z + unit_.z * l);
  }
  // The field shrinks by the same factor as the distance, so their ratio, and with it the
  // perspective, is kept. In an orthographic view the field alone sets the visible scale.
  if (dy < 0.99) HC_Set_Camera_Field(width_ - width_ * dy, height_ - height_ * dy);
  HC_Close_Segment();
  m_pView->CameraPositionChanged(false, false);
  Update(m_pView, 1);
  return HOP_OK;
}

int NDCOpCameraZoom::OnLButtonUp(HEventInfo& event) {
  if (!m_bOpStarted) return HBaseOperator::OnLButtonUp(event);
  m_bOpStarted = false;
  m_pView->CameraPositionChanged(true, true);
  Update(m_pView, 1);
  return HOP_READY;
}

HBaseOperator* NDCOpCameraZoom::Clone() { return new NDCOpCameraZoom(m_pView); }
const char* NDCOpCameraZoom::GetName() { return "Realtime Zoom"; }

// ---------------------------------------------------------------------------------------------
// Zoom window

NDCOpCameraZoomBox::NDCOpCameraZoomBox(HBaseView* view) : HBaseOperator(view) {
  SetModelSelectability(view, "geometry=on");
  if (view) {
    // Besides the model, the scene segment itself is made selectable, because the release runs a
    // selection over the rectangle to find where to zoom.
    HC_Open_Segment_By_Key(view->GetSceneKey());
    HC_Set_Selectability("on");
    HC_Close_Segment();
  }
}

int NDCOpCameraZoomBox::OnLButtonDown(HEventInfo& event) {
  m_ptFirst = m_ptNew = event.GetMouseWindowPos();
  if (!m_bOpStarted) m_bRectangleExists = 0;
  m_bOpStarted = true;
  return HOP_OK;
}

int NDCOpCameraZoomBox::OnLButtonDownAndMove(HEventInfo& event) {
  if (!m_bOpStarted) return HBaseOperator::OnLButtonDownAndMove(event);
  m_ptNew = event.GetMouseWindowPos();
  const std::string ws = PathOf(m_pView->GetWindowspaceKey());
  // The previous move's rectangle and marker are removed before the new ones go in; otherwise
  // every step of the drag would stay on screen. Both are in window space, so they do not depend
  // on the camera.
  dp_flush_contents(ws.c_str(), "geometry");
  HUtility::InsertRectangle(ws.c_str(), m_ptFirst.x, m_ptFirst.y, m_ptNew.x, m_ptNew.y);
  m_bRectangleExists = 1;
  m_ptRectangle[0] = m_ptFirst, m_ptRectangle[1] = m_ptNew;
  if (m_bShowCentreMarker) {
    HC_Open_Segment_By_Key(m_pView->GetWindowspaceKey());
    HC_Insert_Marker((m_ptFirst.x + m_ptNew.x) / 2.0, (m_ptFirst.y + m_ptNew.y) / 2.0, 0.0);
    HC_Set_Visibility("markers = on");
    HC_Close_Segment();
  }
  Update(m_pView, 1);
  return HOP_OK;
}

int NDCOpCameraZoomBox::OnLButtonUp(HEventInfo& event) {
  GetMapNeighbours().SaveRestoreCamera(1);
  if (m_bOpStarted) m_ptNew = event.GetMouseWindowPos();
  // A press and release at exactly the same point is not a zoom window. It is reported as not
  // handled, and the camera is left alone.
  if (m_ptNew.x == m_ptFirst.x && m_ptNew.y == m_ptFirst.y) {
    m_bOpStarted = false;
    return HOP_NOT_HANDLED;
  }
  NDCView* view = Ndc(m_pView);
  const std::string ws = PathOf(view->GetWindowspaceKey());
  dp_flush_contents(ws.c_str(), "geometry");
  HC_Open_Segment_By_Key(view->GetWindowspaceKey());
  // Undoes the marker visibility that the drag set on the shared window-space segment.
  HC_UnSet_One_Visibility("markers");
  HC_Close_Segment();
  const double a = view->WindowAspect();
  HPoint lo = m_ptFirst, hi = m_ptNew;
  // The rectangle may be dragged in any direction. The area selection takes its limits as left,
  // right, bottom, top, so the corners are sorted first.
  HUtility::Order(&lo, &hi);

  // Select over the rectangle with the scene's geometry selectable for the moment.
  const HC_KEY scene = view->GetSceneKey();
  HC_Open_Segment_By_Key(scene);
  char previous[512] = "";
  HC_Show_Selectability(previous);
  HC_Set_Selectability("geometry=on");
  HC_Close_Segment();
  if (view->ZoomSelectionBusy()) return HOP_READY;
  view->SetZoomSelectionBusy(true);
  const int found = HC_Compute_Selection_By_Area(PathOf(view->GetViewKey()).c_str(), PathOf(scene).c_str(), "v", lo.x,
                                                 hi.x, lo.y, hi.y);
  float wx, wy, wz, sx = 0, sy = 0, sz = 0;
  if (found > 0) HC_Show_Selection_Position(&wx, &wy, &wz, &sx, &sy, &sz);
  view->SetZoomSelectionBusy(false);
  HC_Open_Segment_By_Key(scene);
  // The temporary setting is removed before the saved one is put back. If nothing was saved, the
  // segment is left without a setting of its own and inherits again.
  HC_UnSet_Selectability();
  if (*previous) HC_Set_Selectability(previous);
  HC_Close_Segment();

  // The camera moves only when the rectangle hit something. The new target takes its x and y from
  // the reported selection position, not from the rectangle's centre, and keeps the old target
  // height.
  if (found > 0) {
    HC_Open_Segment_By_Key(scene);
    HPoint p, t;
    char projection[64] = "";
    HC_Show_Net_Camera_Position(&p);
    HC_Show_Net_Camera_Target(&t);
    HC_Show_Net_Camera_Projection(projection);
    HPoint u{p.x - t.x, p.y - t.y, p.z - t.z};
    // A camera straight above or below its target has no horizontal direction, so +y stands in for
    // it when the position is offset further down.
    if (u.x == 0.0f && u.y == 0.0f) {
      u = {0.0f, 1.0f, 0.0f};
    } else {
      HC_Compute_Normalized_Vector(&u, &u);
    }
    HPoint c0, c1;
    HC_Compute_Coordinates_By_Key(scene, "local window", &lo, "world", &c0);
    HC_Compute_Coordinates_By_Key(scene, "local window", &hi, "world", &c1);
    double w = std::fabs(double(c1.x) - c0.x), h = std::fabs(double(c1.y) - c0.y);
    // The rectangle's diagonal in world units sets the viewing distance. The floor of 0.01 keeps a
    // tiny rectangle from giving a distance of zero.
    double s = std::hypot(w, h);
    if (s < 0.01) s = 0.01;
    double z = p.z;
    // The orthographic position shares x and y with the target, so an equal height would put the
    // camera exactly on its target. Another height is derived instead: a target at z = 40 gives
    // 100, and a target at 0 gives 2.5 times the diagonal.
    if (p.z == t.z) z = t.z != 0.0f ? 2.5 * t.z : 2.5 * s;
    HC_Set_Camera_Target(sx, sy, t.z);
    if (std::strcmp(projection, "orthographic") == 0) {
      HC_Set_Camera_Position(sx, sy, z);
    } else {
      HC_Set_Camera_Position(sx + 2.5 * u.x * s, sy + 2.5 * u.y * s, z);
    }
    // The field keeps the window's aspect ratio (the rule for tall windows as it always was).
    if (a > 1.0) {
      if (w > h) h = w / a;
      else w = a * h;
    } else {
      if (w > h) h = a * w;
      else w = w / a;
    }
    if (w > 0.0 && h > 0.0) HC_Set_Camera_Field(w, h);
    HC_Close_Segment();
    view->CameraPositionChanged(true, false);
  }
  m_bRectangleExists = 0;
  m_bOpStarted = false;
  view->DrawPositionArrow(1, 0, 0, 0, 0, 0);
  Update(view, 1);
  return HOP_READY;
}

int NDCOpCameraZoomBox::OnLButtonDblClk(HEventInfo& event) { return HBaseOperator::OnLButtonDblClk(event); }

HBaseOperator* NDCOpCameraZoomBox::Clone() { return new NDCOpCameraZoomBox(m_pView); }
const char* NDCOpCameraZoomBox::GetName() { return "Zoom Window"; }

// ---------------------------------------------------------------------------------------------
// Picks

namespace {

// Modes 2 to 4 admit markers, lines or both for the aperture pick, and 6 to 8 repeat them for the
// window pick. The default starts from all geometry and then takes away what the view has switched
// off; the order matters because the later calls narrow the first one.
void SetPickSelectability(HBaseView* view, int mode) {
  NDCView* v = Ndc(view);
  switch (mode) {
    case 0:
    case 5: SetModelSelectability(view, "everything=off"); break;
    case 2:
    case 6: SetModelSelectability(view, "everything=off, markers=on"); break;
    case 3:
    case 7: SetModelSelectability(view, "everything=off, lines=on"); break;
    case 4:
    case 8: SetModelSelectability(view, "everything=off, markers=on, lines=on"); break;
    default:
      SetModelSelectability(view, "geometry=on");
      if (v && v->GetMarkersSelectable() != 1) SetModelSelectability(view, "markers=off");
      if (v && v->GetLinesSelectable() != 1) SetModelSelectability(view, "lines=off");
      break;
  }
}

// The alignment or parcel above a piece of coordinate geometry: 1 alignment, 2 parcel, 0 none.
int GeometryOwner(Object* coordGeom, Object** owner) {
  Object* parent = coordGeom ? coordGeom->getParent() : nullptr;
  if (parent && parent->getType() == eCoordgeomCollection && parent->getParent() &&
      parent->getParent()->getType() == eAlignment) {
    *owner = parent->getParent();
    return 1;
  }
  if (parent && parent->getType() == eParcel) {
    *owner = parent;
    return 2;
  }
  return 0;
}

// The picked alignment is stored before the command is posted, so it is already in place when the
// command is handled. Kind 0 does nothing, which lets callers pass on an unsuccessful owner lookup
// without testing it.
void RouteGeometry(int kind, Object* owner) {
  tw::mapview::MapNeighbours& n = GetMapNeighbours();
  if (kind == 1) {
    n.SetPickedAlignment(owner);
    n.PostFrameCommand(22);
  } else if (kind == 2) {
    n.ActivateParcelTool(1, owner);
  }
}

}  // namespace

NDCOpSelectAperture::NDCOpSelectAperture(HBaseView* view, int mode) : HOpSelectAperture(view), mode_(mode) {
  // A mode outside 0 to 5 gets the general filter of mode 1, but mode_ keeps the value passed in,
  // and the press handler decides by mode_.
  SetPickSelectability(view, mode < 0 || mode > 5 ? 1 : mode);
  if (HSelectionSet* set = view ? view->GetSelection() : nullptr) {
    set->DeSelectAll();
    set->SetSelectionFaceColor(0.0f, 0.0f, 1.0f);
    set->SetSelectionEdgeColor(0.0f, 0.0f, 1.0f);
    set->SetSelectionMarkerColor(0.0f, 0.0f, 1.0f);
    set->SetSelectionEdgeWeight(2.0f);
    set->SetSelectionMarkerSize(0.5f);
  }
}

int NDCOpSelectAperture::OnLButtonDown(HEventInfo& event) {
  MapUpdateGuard guard;
  // The base pick fills the selection set that the rest of the handler reads, so it has to come
  // first. The click point is stored before the early returns and is therefore recorded even when
  // nothing was hit.
  OnLButtonDown_Hoops7(event);
  tw::mapview::MapNeighbours& n = GetMapNeighbours();
  NDCView* view = Ndc(m_pView);
  const HPoint px = event.GetMousePixelPos();
  n.SetLastClickPoint(static_cast<int>(px.x), static_cast<int>(px.y));
  HSelectionSet* set = view ? view->GetSelection() : nullptr;
  if (!set) return HOP_OK;
  if (mode_ == 5) {
    if (set->GetSize() > 0) {
      // Mode 5 hands over the raw key of the first hit with a null object, without looking up
      // which map object it belongs to.
      n.SendPickToRequester(nullptr, static_cast<long>(set->GetAt(0)));
      set->DeSelectAll();
    }
    return HOP_OK;
  }
  const int tap[2] = {static_cast<int>(px.x), static_cast<int>(px.y)};
  Object* item = view->GetPickedObject(set, tap);
  // The key is read straight after the object lookup and before the set is cleared. Point
  // collections and DXF objects need it below to find the exact figure that was hit within the
  // object.
  const HC_KEY lastKey = view->LastPickedKey();
  set->DeSelectAll();
  if (!item) return HOP_OK;
  n.SetLastPick(item);
  const int pickMode = n.GetPickMode();
  Object* owner = nullptr;
  switch (item->getType()) {
    case eCgPoint:
      if (pickMode == 19) break;
      // In the marker modes the point answers a pending request, unless pick mode 5 is active;
      // otherwise it is treated as an ordinary pick. Pick mode 19 ignores points here, although
      // the item has already been stored as the last pick.
      if ((mode_ == 2 || mode_ == 4) && pickMode != 5) n.SendPickToRequester(item, 0);
      else n.OnItemPicked(item);
      break;
    case eCgPoints:
      // Figures are found by using the kit key as the node's handle. A match becomes the current
      // node in every mode reaching this point, but only the line modes 3 and 4 also report it as
      // picked.
      if (segment_pnt* node = n.FindNodeByHandle(static_cast<long>(lastKey))) {
        n.SetCurrentNode(node);
        if (mode_ == 3 || mode_ == 4) {
          n.SetPickedFigure(node);
          n.SendPickedId(node);
        }
      }
      break;
    case eSpiral:
    case eCurve:
    case eLine: {
      // The owner is looked up first: it is an argument of the hand-over.
      Object* parent = item->getParent();
      if (parent && parent->getType() == eCoordGeom) {
        const int kind = GeometryOwner(parent, &owner);
        RouteGeometry(kind, owner);
      }
      break;
    }
    case eAlignment:
      // An alignment draws its elements into its own segment: a tap on them finds the alignment.
      RouteGeometry(1, item);
      break;
    case eCoordGeom: {
      // A piece of geometry under a coordinate-geometry collection answers for the collection.
      // Under a collection the alignment is the collection's owner.
      Object* parent = item->getParent();
      if (parent && (parent->getType() == eCoordgeomCollection || parent->getType() == eUnknownElem))
        parent = parent->getParent();
      if (parent && parent->getType() == eAlignment) RouteGeometry(1, parent);
      else if (parent && parent->getType() == eParcel) RouteGeometry(2, parent);
      break;
    }
    case eDXFObject: {
      // Kind 1 follows the same two routes as a coordinate point, without the pick mode 19
      // exception. Kind 2 is resolved to a figure node, whose id is sent only in mode 3.
      const int kind = n.DxfSelectionKind(item, static_cast<long>(lastKey));
      if (kind == 1) {
        if ((mode_ == 2 || mode_ == 4) && pickMode != 5) n.SendPickToRequester(item, 0);
        else n.OnItemPicked(item);
      } else if (kind == 2) {
        if (segment_pnt* node = n.DxfSelectionToFigure(item, static_cast<long>(lastKey))) {
          n.SetCurrentNode(node);
          if (mode_ == 3) {
            n.SetPickedFigure(node);
            n.SendPickedId(node);
          }
        }
      }
      break;
    }
    default: break;
  }
  return HOP_OK;
}

// The pick is complete on the press, so release and drag are swallowed here and do not reach the
// base operator.
int NDCOpSelectAperture::OnLButtonUp(HEventInfo&) { return HOP_READY; }
int NDCOpSelectAperture::OnLButtonDownAndMove(HEventInfo&) { return HOP_OK; }

NDCOpSelectArea::NDCOpSelectArea(HBaseView* view, int mode) : HOpConstructRectangle(view), mode_(mode) {
  // Only modes 6 to 8 open a filter. With any other mode the model's content is made unselectable.
  if (mode >= 6 && mode <= 8) SetPickSelectability(view, mode);
  else SetModelSelectability(view, "everything=off");
}

int NDCOpSelectArea::OnLButtonUp(HEventInfo& event) {
  // The first corner is copied before the base class handles the release, so nothing it does to
  // m_ptFirst can change the area searched below.
  const HPoint first = m_ptFirst;
  HOpConstructRectangle::OnLButtonUp(event);
  NDCView* view = Ndc(m_pView);
  HSelectionSet* set = view ? view->GetSelection() : nullptr;
  if (!set) return HOP_READY;
  const unsigned flags = event.GetFlags();
  const bool shift = (flags & MVO_SHIFT) != 0, control = (flags & MVO_CONTROL) != 0;
  // Without a modifier the old selection is dropped and the view's listeners are told. Shift adds
  // the hits to the selection without sending them as picks; Control keeps the selection and sends
  // only hits that are not already in it.
  if (!control && !shift) {
    set->DeSelectAll();
    view->EmitDeSelectAllMessage();
  }
  const std::string display = PathOf(view->GetViewKey()), start = PathOf(view->GetSceneKey());
  HC_Open_Segment_By_Key(view->GetViewKey());
  // Lifts the limit on related selections so that the loop below can walk every hit; the limit
  // goes back to 0 at the end.
  HC_Set_Heuristics("no related selection limit");
  HC_Close_Segment();
  int found = 0;
  HPoint a = first, b = m_ptNew;
  if (m_bRectangleExists && (a.x != b.x || a.y != b.y)) {
    HUtility::Order(&a, &b);
    found = HC_Compute_Selection_By_Area(display.c_str(), start.c_str(), "v", a.x, b.x, a.y, b.y);
  } else {
    // Without a real rectangle, the release falls back to a point selection at the pen position,
    // so a plain tap works too.
    const HPoint w = event.GetMouseWindowPos();
    found = HC_Compute_Selection(display.c_str(), start.c_str(), "v", w.x, w.y);
  }
  tw::mapview::MapNeighbours& n = GetMapNeighbours();
  if (found > 0) {
    // All keys are collected before any is acted on, so no pick handler runs while the kit's
    // selection list is still being walked.
    std::vector<HC_KEY> keys;
    do {
      HC_KEY key = 0;
      HC_Show_Selection_Element(&key, nullptr, nullptr, nullptr);
      keys.push_back(key);
    } while (HC_Find_Related_Selection());
    for (HC_KEY key : keys) {
      if (shift) {
        if (!set->IsSelected(key)) set->Select(key);
        continue;
      }
      if (set->IsSelected(key)) continue;
      Object* item = view->GetObjectByKey(key);
      if (!item) continue;
      if (item->getType() == eCgPoint && (mode_ == 6 || mode_ == 8)) {
        n.SendPickToRequester(item, 0);
      } else if (item->getType() == eCgPoints && (mode_ == 7 || mode_ == 8)) {
        if (segment_pnt* node = n.FindNodeByHandle(static_cast<long>(key))) n.SendPickedId(node);
      }
    }
    // One window can answer a request with several picks, so the request is ended once, after the
    // last of them. When nothing was found it is not cancelled, and the user can try another
    // window.
    n.CancelPickRequest();
  }
  HC_Open_Segment_By_Key(view->GetViewKey());
  HC_Set_Heuristics("related selection limit = 0");
  HC_Close_Segment();
  view->Update();
  return HOP_READY;
}

HBaseOperator* NDCOpSelectArea::Clone() { return new NDCOpSelectArea(m_pView, mode_); }
const char* NDCOpSelectArea::GetName() { return "Select By Window"; }
