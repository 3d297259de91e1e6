// The map view's camera: fitting the job, framing a box, centring, and the step-wise pan, orbit
// and zoom of the arrow keys, the wheel and the middle button; the saved cameras.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "tools/calc/Crds.h"
#include "tools/calc/DCalc.h"
#include "tools/model/CgPoint.h"

namespace {

// A zero segment key stands for the view's own scene, which lets the pan, zoom and volume calls
// serve other segments' cameras too.
HC_KEY OrScene(HC_KEY segment, HC_KEY scene) { return segment ? segment : scene; }

// How far from the middle of a perspective view, at the target's distance, each of the corners
// appears: the largest half width and half height. Corners at or behind the eye are left out.
void HalfExtentAtTarget(const HPoint& pos, const HPoint& tgt, const HPoint* corners, int n, double* halfW,
                        double* halfH) {
  *halfW = *halfH = 0.0;
  const double f0[3] = {tgt.x - pos.x, tgt.y - pos.y, tgt.z - pos.z};
  const double d = std::sqrt(f0[0] * f0[0] + f0[1] * f0[1] + f0[2] * f0[2]);
  const double across = std::hypot(f0[0], f0[1]);
  // Looking straight up or down leaves no level direction to build the right vector from; both
  // extents then stay 0 and the caller keeps its own field.
  if (!(d > 0.0) || !(across > 0.0)) return;
  const double f[3] = {f0[0] / d, f0[1] / d, f0[2] / d};
  // Right of the view (level, the up vector being z) and the view's own up.
  const double r[3] = {f[1] / across * d, -f[0] / across * d, 0.0};
  // The cross product of right and forward. Looking along +y, right is (1, 0, 0) and up comes out
  // as (0, 0, 1).
  const double u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
  for (int i = 0; i < n; ++i) {
    const double v[3] = {corners[i].x - pos.x, corners[i].y - pos.y, corners[i].z - pos.z};
    const double depth = v[0] * f[0] + v[1] * f[1] + v[2] * f[2];
    // The limit scales with the target distance and keeps the division below away from zero. A
    // corner 3 to the side at depth 5, with the target at 10, counts as 3 * 10 / 5 = 6.
    if (!(depth > 1e-9 * d)) continue;
    *halfW = std::max(*halfW, std::fabs(v[0] * r[0] + v[1] * r[1] + v[2] * r[2]) * d / depth);
    *halfH = std::max(*halfH, std::fabs(v[0] * u[0] + v[1] * u[1] + v[2] * u[2]) * d / depth);
  }
}

}  // namespace

double NDCView::WindowAspect() const {
  char data[64] = {0};
  HC_Open_Segment_By_Key(GetViewKey());
  HC_Show_Device_Info(".", "window aspect ratio", data);
  HC_Close_Segment();
  float a = 0.0f;
  // The ratio is width over height as the callers use it. An unreadable, zero or infinite answer
  // becomes 1, so they can divide by it.
  if (std::sscanf(data, "%f", &a) != 1 || !(a > 0.0f) || !std::isfinite(a)) return 1.0;
  return a;
}

void NDCView::FitToScene() { FitToScene(nullptr); }

void NDCView::FitToScene(HPoint* centre) {
  const double a = WindowAspect();
  HPoint lo, hi;
  // On this return the caller's centre is left unwritten.
  if (!SceneHasContents() || !HC_Compute_Circumcuboid_By_Key(GetModel()->GetModelKey(), &lo, &hi)) {
    // Nothing to frame: the camera stays.
    return;
  }
  double x1 = std::min(lo.x, hi.x), x2 = std::max(lo.x, hi.x);
  double y1 = std::min(lo.y, hi.y), y2 = std::max(lo.y, hi.y);
  const double z1 = std::min(lo.z, hi.z), z2 = std::max(lo.z, hi.z);
  const double w = x2 - x1, h = y2 - y1;
  // Small scenes (up to 2 units) get a margin of 25 times their size on each side.
  const double factor = (w <= 2.0 && h <= 2.0) ? 500.0 : 1.0;
  x1 -= 0.05 * factor * w, x2 += 0.05 * factor * w;
  y1 -= 0.05 * factor * h, y2 += 0.05 * factor * h;
  // The depth grows by the same share as the sides, but serves only the diagonal that sets the
  // camera's distance.
  const double gw = x2 - x1, gh = y2 - y1, gd = (z2 - z1) * (1.0 + 0.1 * factor);
  const double diag = std::sqrt(gw * gw + gh * gh + gd * gd);
  const HPoint c{static_cast<float>((x1 + x2) / 2.0), static_cast<float>((y1 + y2) / 2.0), 0.0f};
  if (centre) *centre = c;

  HC_Open_Segment_By_Key(GetSceneKey());
  HPoint pos, tgt, up;
  float fw = 0, fh = 0;
  char projection[64] = {0};
  HC_Show_Net_Camera_Position(&pos);
  HC_Show_Net_Camera_Target(&tgt);
  HC_Show_Net_Camera_Up_Vector(&up);
  HC_Show_Net_Camera_Field(&fw, &fh);
  HC_Show_Net_Camera_Projection(projection);
  // The camera keeps its viewing direction, up vector and projection; only its distance, target
  // and field are refitted. A scene without any extent gets its old camera written back.
  if (diag > 0.0) {
    double v[3] = {pos.x - tgt.x, pos.y - tgt.y, pos.z - tgt.z};
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0) {
      for (double& e : v) e /= len;
    } else {
      // With the eye on the target there is no direction to keep, so the view is taken from
      // straight above.
      v[0] = 0, v[1] = 0, v[2] = 1;
    }
    pos = HPoint{static_cast<float>(c.x + 2.5 * diag * v[0]), static_cast<float>(c.y + 2.5 * diag * v[1]),
                 static_cast<float>(c.z + 2.5 * diag * v[2])};
    tgt = c;
    if (gw <= 0.0 && gh <= 0.0) {
      // A vertical run of points: the field stays.
    } else if (gh <= 0.0 || gw / gh > a) {
      fw = static_cast<float>(gw), fh = static_cast<float>(gw / a);
    } else {
      fw = static_cast<float>(gh * a), fh = static_cast<float>(gh);
    }
  }
  HC_Set_Camera(&pos, &tgt, &up, fw, fh, projection);
  HC_Close_Segment();
  CameraPositionChanged();
}

void NDCView::SetProjectionMode(int mode) {
  projectionMode_ = mode;
  // Mode 1 is only recorded and leaves the camera as it is.
  if (mode == 1) return;
  // The fit comes first because the view directions below reuse its target and its distance d,
  // changing only the side the eye stands on.
  FitToScene();
  HC_Open_Segment_By_Key(GetSceneKey());
  HPoint p, t;
  HC_Show_Net_Camera_Position(&p);
  HC_Show_Net_Camera_Target(&t);
  const double d =
      std::sqrt(double(p.x - t.x) * (p.x - t.x) + double(p.y - t.y) * (p.y - t.y) + double(p.z - t.z) * (p.z - t.z));
  const double h = GetHandedness() == 1 ? 1.0 : -1.0;
  double dir[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  bool change = true;
  switch (mode) {
    case 2: dir[2] = h; break;
    case 3: dir[2] = -h; break;
    // Modes 4 and 5 look along y, where the default up vector, also y, would be parallel to the
    // view; z becomes up instead.
    case 4: dir[1] = -h, up[1] = 0, up[2] = 1; break;
    case 5: dir[1] = h, up[1] = 0, up[2] = 1; break;
    case 6: dir[0] = h; break;
    case 7: dir[0] = -h; break;
    // 0.5774 is about 1 / sqrt(3), which makes this diagonal a unit vector, so the eye stays at
    // distance d.
    case 8: dir[0] = dir[1] = dir[2] = 0.5774; break;
    default: change = false; break;
  }
  if (change) {
    HC_Set_Camera_Up_Vector(up[0], up[1], up[2]);
    HC_Set_Camera_Position(t.x + d * dir[0], t.y + d * dir[1], t.z + d * dir[2]);
  }
  // Read again because the switch may have moved the eye; the light needs the direction from the
  // target to the new position.
  HC_Show_Net_Camera_Position(&p);
  HC_Close_Segment();
  // The default light follows the camera.
  if (GetDefaultLightKey()) HC_Move_Distant_Light(GetDefaultLightKey(), p.x - t.x, p.y - t.y, p.z - t.z);
  CameraPositionChanged(true);
}

void NDCView::ZoomToPnts(const PNT* p1, const PNT* p2, double margin, int keepPixels) {
  if (!p1 || !p2) return;
  const double x1 = GetNDCModel()->ToLocalX(p1->E), y1 = GetNDCModel()->ToLocalY(p1->N);
  const double x2 = GetNDCModel()->ToLocalX(p2->E), y2 = GetNDCModel()->ToLocalY(p2->N);
  const double along0 = dist(p1, p2), alpha = azm(p2, p1);
  const double a = WindowAspect();
  char size[64] = {0};
  int px = 0, py = 0;
  HC_Open_Segment_By_Key(GetViewKey());
  HC_Show_Device_Info(".", "pixels", size);
  HC_Close_Segment();
  HC_Open_Segment_By_Key(GetSceneKey());
  HPoint pos, tgt;
  HC_Show_Net_Camera_Position(&pos);
  HC_Show_Net_Camera_Target(&tgt);
  double v[3] = {pos.x - tgt.x, pos.y - tgt.y, pos.z - tgt.z};
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Only the horizontal parts are scaled, since the eye keeps its own height below.
  if (len > 0.0) v[0] /= len, v[1] /= len;
  // The lower bound keeps the eye from landing exactly over the target in a tilted view when both
  // points coincide.
  const double e = std::max(1e-5, std::hypot(x1 - x2, y1 - y2));
  const double mx = (x1 + x2) / 2.0, my = (y1 + y2) / 2.0;
  HC_Set_Camera_Target(mx, my, 0.0);
  HC_Set_Camera_Position(mx + 2.5 * e * v[0], my + 2.5 * e * v[1], pos.z);
  // The points' run across and along the screen as the map is turned.
  const double theta = (alpha - rotation_) * std::acos(-1.0) / 180.0;
  const double along = std::fabs(along0 * std::cos(theta)), across = std::fabs(along0 * std::sin(theta));
  double w, h;
  if (across > along * a) {
    w = across * (1.0 + margin), h = w / a;
  } else {
    h = along * (1.0 + margin), w = h * a;
  }
  // Room for the marks: a run of d scene units keeps k pixels free at both ends of a window of
  // n pixels when the field is at least d / (1 - 2k / n).
  if (keepPixels > 0 && std::sscanf(size, "(%d, %d)", &px, &py) == 2 && px > 4 * keepPixels && py > 4 * keepPixels) {
    // With 20 pixels kept in a window 400 wide, a run of 100 needs 100 / (1 - 40 / 400) = 111.1. A
    // field of 110 is then enlarged by 1.01, both sides alike so that the aspect holds.
    const double needW = across / (1.0 - 2.0 * keepPixels / px), needH = along / (1.0 - 2.0 * keepPixels / py);
    const double grow = std::max({1.0, w > 0.0 ? needW / w : 1.0, h > 0.0 ? needH / h : 1.0});
    w *= grow, h *= grow;
  }
  // Two coincident points give a zero field, which is not set, so the present zoom stays.
  if (w > 0.0 && h > 0.0) HC_Set_Camera_Field(w, h);
  HC_Close_Segment();
}

void NDCView::SetPerspectiveCamera(const PNT* p1, const PNT* p2, const PNT* eye, double h) {
  if (!p1 || !p2 || !eye) return;
  const NDCModel* m = GetNDCModel();
  auto lz = [m](const PNT* p) { return defined(p->Z) ? m->ToLocalZ(p->Z) : 0.0; };
  const double tx = (m->ToLocalX(p1->E) + m->ToLocalX(p2->E)) / 2.0;
  const double ty = (m->ToLocalY(p1->N) + m->ToLocalY(p2->N)) / 2.0;
  // The middle of the upright plane standing on the two points: with feet at 10 and 12 and a
  // height of 4 it is 13.
  const double tz = (lz(p1) + lz(p2) + h) / 2.0;
  const double d1 = dist(p1, eye), d2 = dist(p2, eye);
  double r = d2 > 0.0 ? d1 / d2 : 1.0;
  // The ratio of the eye's distances to the two ends, turned so that it is at least 1: distances
  // of 10 and 40 give 4. An eye standing on either end falls back to 1.
  if (r > 0.0 && r < 1.0) r = 1.0 / r;
  if (!(r > 0.0) || !std::isfinite(r)) r = 1.0;
  const double w = dist(p1, p2);
  // The eye stands 0.1 above its own point; an eye with no elevation takes the target's.
  const double ez = (defined(eye->Z) ? m->ToLocalZ(eye->Z) : tz) + 0.1;
  HC_Open_Segment_By_Key(GetSceneKey());
  const HPoint pos{static_cast<float>(m->ToLocalX(eye->E)), static_cast<float>(m->ToLocalY(eye->N)),
                   static_cast<float>(ez)};
  const HPoint tgt{static_cast<float>(tx), static_cast<float>(ty), static_cast<float>(tz)};
  const HPoint up{0.0f, 0.0f, 1.0f};
  // The field by the plane's width and height; an eye close to the plane sees its ends and foot
  // wider than that, and the field then opens to hold the plane's four corners.
  double fw = 1.1 * r * w, fh = 1.1 * r * h;
  const HPoint corners[4] = {
      {static_cast<float>(m->ToLocalX(p1->E)), static_cast<float>(m->ToLocalY(p1->N)), static_cast<float>(lz(p1))},
      {static_cast<float>(m->ToLocalX(p2->E)), static_cast<float>(m->ToLocalY(p2->N)), static_cast<float>(lz(p2))},
      {static_cast<float>(m->ToLocalX(p1->E)), static_cast<float>(m->ToLocalY(p1->N)), static_cast<float>(lz(p1) + h)},
      {static_cast<float>(m->ToLocalX(p2->E)), static_cast<float>(m->ToLocalY(p2->N)), static_cast<float>(lz(p2) + h)}};
  double halfW = 0.0, halfH = 0.0;
  HalfExtentAtTarget(pos, tgt, corners, 4, &halfW, &halfH);
  // The field is only ever widened here. The factor 2.2 is twice the half extent plus a tenth as
  // margin.
  if (2.0 * halfW > fw || 2.0 * halfH > fh) {
    fw = std::max(fw, 2.2 * halfW);
    fh = std::max(fh, 2.2 * halfH);
  }
  HC_Set_Camera(&pos, &tgt, &up, fw, fh, "perspective");
  HC_Close_Segment();
}

void NDCView::CenterOnPnt(const PNT* p, int mark) {
  if (!p) return;
  // An undefined elevation takes the frame's own; centring never sets the frame's origin.
  NDCModel* m = GetNDCModel();
  CenterOnLocal(m->ToLocalX(p->E), m->ToLocalY(p->N), defined(p->Z) ? m->ToLocalZ(p->Z) : 0.0);
  if (mark) {
    // The point marked in work-area set 0 with its name.
    m->ClearWorkareaMarkers(0);
    m->DrawWorkareaPoint(p, 521, 0, 1, nullptr, 1);
  }
}

void NDCView::CenterOnObject(CgPoint* point, int mark) {
  if (!point) return;
  PNT p;
  crds_initPnt(&p);
  point->getPnt(&p);
  CenterOnPnt(&p, mark);
}

bool NDCView::FloatPointsEqual(const HPoint& a, const HPoint& b) {
  // The tolerance is absolute and applies to each axis separately, not to the distance between the
  // points.
  return std::fabs(a.x - b.x) <= 1e-5f && std::fabs(a.y - b.y) <= 1e-5f && std::fabs(a.z - b.z) <= 1e-5f;
}

HC_KEY NDCView::SetSectionPlane(const PNT* p1, const PNT* p2, double h, double interval) {
  if (!p1 || !p2) return 0;
  auto f = [](const PNT* p) {
    return HPoint{static_cast<float>(p->E), static_cast<float>(p->N), static_cast<float>(defined(p->Z) ? p->Z : 0.0)};
  };
  // The coordinates are used as given, without the ToLocal shift of ZoomToPnts, and the grid goes
  // into whatever segment the caller has open.
  const HPoint a = f(p1), b = f(p2);
  if (FloatPointsEqual(a, b)) return 0;
  return BuildSectionGrid(a, b, static_cast<float>(h), interval);
}

HC_KEY NDCView::BuildSectionGrid(const HPoint& p1, const HPoint& p2, float h, double interval) {
  sectionEnds_[0] = p1, sectionEnds_[1] = p2;
  const HPoint q[5] = {p1, p2, {p2.x, p2.y, p2.z + h}, {p1.x, p1.y, p1.z + h}, {p1.x, p1.y, p1.z - h}};
  HC_Compute_Polygon_Plane(4, q, "left", &sectionPlane_);
  // Ten cells each way, or cells of the interval along the ground line and up.
  double fa = 0.1, fu = 0.1;
  int along = 10, up = 10;
  const double len = std::hypot(p2.x - p1.x, p2.y - p1.y);
  if (interval > 0.0 && len > 0.0 && h > 0.0f) {
    // A ground line of 25 with an interval of 10 gives a cell share of 0.4 and three cells, so the
    // last cell reaches past the end. The small subtraction keeps rounding from adding a cell when
    // the length is a whole multiple.
    fa = interval / len, fu = interval / h;
    along = static_cast<int>(std::ceil(len / interval - 1e-9));
    up = static_cast<int>(std::ceil(h / interval - 1e-9));
  }
  // The two reference points lie one cell away from p1, along the ground line with its slope and
  // straight up; the grid repeats that cell by the counts.
  const HPoint ref1{static_cast<float>(p1.x + fa * (p2.x - p1.x)), static_cast<float>(p1.y + fa * (p2.y - p1.y)),
                    static_cast<float>(p1.z + fa * (p2.z - p1.z))};
  const HPoint ref2{p1.x, p1.y, static_cast<float>(p1.z + fu * h)};
  sectionGrid_ = HC_KInsert_Grid("quadrilateral", &p1, &ref1, &ref2, std::max(1, along), std::max(1, up));
  return sectionGrid_;
}

void NDCView::FitVolume(double x1, double x2, double y1, double y2, HC_KEY segment, double margin, int stretched) {
  // The margin is a share of the size added on each side: 100 to 300 with 0.1 becomes 80 to 320.
  // The corners may come in either order.
  const double mx = std::fabs(x2 - x1) * margin, my = std::fabs(y2 - y1) * margin;
  const double lx = std::min(x1, x2), hx = std::max(x1, x2), ly = std::min(y1, y2), hy = std::max(y1, y2);
  HC_Open_Segment_By_Key(OrScene(segment, GetSceneKey()));
  HC_Set_Camera_By_Volume(stretched ? "stretched" : "orthographic", lx - mx, hx + mx, ly - my, hy + my);
  HC_Close_Segment();
}

void NDCView::CenterOnLocal(double x, double y, double z) {
  HC_Open_Segment_By_Key(GetSceneKey());
  float fw = 0, fh = 0;
  HC_Show_Net_Camera_Field(&fw, &fh);
  HC_Set_Camera_Target(x, y, z);
  // The eye goes straight above the target, so a tilted view becomes a plan view. The field is
  // left alone, which keeps the zoom.
  HC_Set_Camera_Position(x, y, z + 5.0 * fw);
  HC_Close_Segment();
  CameraPositionChanged();
}

void NDCView::PanSteps(int dx, int dy, HC_KEY segment) {
  HC_Open_Segment_By_Key(OrScene(segment, GetSceneKey()));
  HPoint pos, tgt;
  float fw = 0, fh = 0;
  HC_Show_Net_Camera_Position(&pos);
  HC_Show_Net_Camera_Target(&tgt);
  HC_Show_Net_Camera_Field(&fw, &fh);
  // One step is a tenth of the field: 20 units in a field 200 wide. Eye and target move together
  // by the opposite sign, so the viewing direction holds and the map appears to follow the step.
  const double ex = fw * 0.1 * dx, ey = fh * 0.1 * dy;
  // The target goes onto z 0 and the camera keeps its height above it.
  HC_Set_Camera_Target(tgt.x - ex, tgt.y - ey, 0.0);
  HC_Set_Camera_Position(pos.x - ex, pos.y - ey, static_cast<double>(pos.z) - tgt.z);
  HC_Close_Segment();
  if (!segment) CameraPositionChanged();
  UpdateMap(0);
}

void NDCView::OrbitSteps(int dx, int dy) {
  HC_Open_Segment_By_Key(GetSceneKey());
  // Each step turns the camera by 5 degrees about its target.
  HC_Orbit_Camera(5.0 * dx, 5.0 * dy);
  HC_Close_Segment();
  CameraPositionChanged();
  UpdateMap(0);
}

void NDCView::ZoomStep(int step, HC_KEY segment) {
  HC_Open_Segment_By_Key(OrScene(segment, GetSceneKey()));
  // Any step below 1, zero included, zooms out. The two factors are not inverses: one step in and
  // one out leave 1.25 * 0.75 = 0.9375 of the starting scale.
  HC_Zoom_Camera(step >= 1 ? 1.25 : 0.75);
  HC_Close_Segment();
  // Another segment's camera is not this view's, so its caller does the redraw; PanSteps, by
  // contrast, redraws in both cases.
  if (segment) return;
  CameraPositionChanged();
  UpdateMap(1);
}

void NDCView::SetCamera(const float* position, const float* target, float width, float height) {
  // Restores what GetCameraF read. Both arrays hold three floats in local coordinates; the up
  // vector and projection are not part of the pair and stay as they are in the scene.
  HC_Open_Segment_By_Key(GetSceneKey());
  HC_Set_Camera_Position(position[0], position[1], position[2]);
  HC_Set_Camera_Target(target[0], target[1], target[2]);
  HC_Set_Camera_Field(width, height);
  HC_Close_Segment();
}

void NDCView::GetCameraF(float* position, float* target, float* width, float* height) const {
  HC_Open_Segment_By_Key(GetSceneKey());
  HPoint pos, tgt;
  HC_Show_Net_Camera_Position(&pos);
  HC_Show_Net_Camera_Target(&tgt);
  HC_Show_Net_Camera_Field(width, height);
  HC_Close_Segment();
  position[0] = pos.x, position[1] = pos.y, position[2] = pos.z;
  target[0] = tgt.x, target[1] = tgt.y, target[2] = tgt.z;
}

void NDCView::GetCameraFieldTarget(float* width, float* height, float* target) const {
  // GetCameraF writes all its outputs, so the unwanted position needs a place to go.
  float position[3];
  GetCameraF(position, target, width, height);
}
