#pragma once
// Cameras and the projection from world coordinates to a window.
//
// Local window coordinates run from -1 to 1 across the window in both directions, y up;
// local pixels from the upper left corner, y down. Local window z is the distance along the
// view direction from the plane through the target, so z = 0 is that plane. There is no near
// or far clipping in orthographic views (overlays sit far behind the camera on purpose);
// perspective views drop what lies at or behind the eye.

#include "platform/graphics/db/GkMath.h"

namespace gk {

enum class Projection { Orthographic, Perspective, Stretched };

struct Camera {
  Vec3 position{0.0, 0.0, -5.0};
  Vec3 target{0.0, 0.0, 0.0};
  Vec3 up{0.0, 1.0, 0.0};
  double width = 2.0;
  double height = 2.0;
  Projection projection = Projection::Orthographic;
};

const char* ProjectionName(Projection p);
bool ParseProjection(const char* text, Projection* out);

// Moves the position about the target: theta degrees about the up axis (towards the camera's
// right for positive angles), then phi degrees about the right axis (upwards), turning the up
// vector along with phi.
void OrbitCamera(Camera& cam, bool rightHanded, double theta, double phi);
// Turns the up vector about the view direction, counter-clockwise for positive degrees.
void RollCamera(Camera& cam, bool rightHanded, double degrees);
void ZoomCamera(Camera& cam, double factor);
// A camera looking straight at the x-y rectangle from the side the handedness puts in front.
Camera CameraByVolume(Projection p, bool rightHanded, double xmin, double xmax, double ymin, double ymax);

// A camera fitted to one window.
class View {
 public:
  View() : View(Camera{}, false, 1, 1) {}
  View(const Camera& cam, bool rightHanded, int widthPx, int heightPx);

  // World to local window and back (z as described above).
  bool WorldToWindow(const Vec3& w, Vec3* out) const;
  Vec3 WindowToWorld(const Vec3& win) const;
  Vec3 WindowToPixels(const Vec3& win) const {
    return {(win.x + 1.0) * 0.5 * width_, (1.0 - win.y) * 0.5 * height_, win.z};
  }
  Vec3 PixelsToWindow(const Vec3& px) const { return {px.x / width_ * 2.0 - 1.0, 1.0 - px.y / height_ * 2.0, px.z}; }
  // Always inline: every point of every frame comes through here, and the call costs more than
  // the arithmetic.
  [[gnu::always_inline]] bool WorldToPixels(const Vec3& w, Vec3* out) const {
    if (cam_.projection != Projection::Perspective) {
      // The orthographic case with the same arithmetic as WorldToWindow and WindowToPixels.
      const Vec3 d = w - cam_.target;
      const double wx = 2.0 * Dot(d, r_) / fieldWidth_, wy = 2.0 * Dot(d, u_) / fieldHeight_;
      *out = {(wx + 1.0) * 0.5 * width_, (1.0 - wy) * 0.5 * height_, Dot(d, v_)};
      return true;
    }
    Vec3 win;
    if (!WorldToWindow(w, &win)) return false;
    *out = WindowToPixels(win);
    return true;
  }
  // World units per pixel at the target plane, for sizes given in object units.
  double UnitsPerPixel() const { return fieldHeight_ / height_; }
  double PerspectiveScaleAt(const Vec3& w) const;

  const Camera& camera() const { return cam_; }
  const Vec3& right() const { return r_; }
  const Vec3& upAxis() const { return u_; }
  const Vec3& viewDir() const { return v_; }
  double fieldWidth() const { return fieldWidth_; }
  double fieldHeight() const { return fieldHeight_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  Camera cam_;
  Vec3 r_, u_, v_;
  double dist_ = 1.0;
  double fieldWidth_ = 2.0, fieldHeight_ = 2.0;
  int width_ = 1, height_ = 1;
};

// The camera that makes the local-window box (x0, y0)-(x1, y1) of `view` fill its window:
// same view direction and up vector, target at the box's centre on the target plane, field
// the box widened to the window's aspect (stretched cameras take the box as it is).
// Perspective cameras move along the view direction so the angle of view stays; orthographic
// ones keep their distance. False, with `out` untouched, for a box without width or height.
bool CameraForWindowBox(const View& view, double x0, double y0, double x1, double y1, Camera* out);

// The orthonormal right, up and view axes of a camera (up made perpendicular to the view).
void CameraBasis(const Camera& cam, bool rightHanded, Vec3* r, Vec3* u, Vec3* v);

}  // namespace gk
