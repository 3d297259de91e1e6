// The map view's camera: fitting the job, framing a box, centring, and the step-wise pan, orbit
// and zoom of the arrow keys, the wheel and the middle button; the saved cameras.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"

namespace {

HC_KEY OrScene(HC_KEY segment, HC_KEY scene) { return segment ? segment : scene; }

}  // namespace

double NDCView::WindowAspect() const {
  char data[64] = {0};
  HC_Open_Segment_By_Key(GetViewKey());
  HC_Show_Device_Info(".", "window aspect ratio", data);
  HC_Close_Segment();
  float a = 0.0f;
  if (std::sscanf(data, "%f", &a) != 1 || !(a > 0.0f) || !std::isfinite(a)) return 1.0;
  return a;
}

void NDCView::FitToScene() { FitToScene(nullptr); }

void NDCView::FitToScene(HPoint* centre) {
  const double a = WindowAspect();
  HPoint lo, hi;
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
  if (diag > 0.0) {
    double v[3] = {pos.x - tgt.x, pos.y - tgt.y, pos.z - tgt.z};
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0) {
      for (double& e : v) e /= len;
    } else {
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

void NDCView::FitVolume(double x1, double x2, double y1, double y2, HC_KEY segment, double margin, int stretched) {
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
  HC_Orbit_Camera(5.0 * dx, 5.0 * dy);
  HC_Close_Segment();
  CameraPositionChanged();
  UpdateMap(0);
}

void NDCView::ZoomStep(int step, HC_KEY segment) {
  HC_Open_Segment_By_Key(OrScene(segment, GetSceneKey()));
  HC_Zoom_Camera(step >= 1 ? 1.25 : 0.75);
  HC_Close_Segment();
  if (segment) return;
  CameraPositionChanged();
  UpdateMap(1);
}

void NDCView::SetCamera(const float* position, const float* target, float width, float height) {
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
  float position[3];
  GetCameraF(position, target, width, height);
}
