#include "platform/graphics/db/Camera.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace gk {

const char* ProjectionName(Projection p) {
  switch (p) {
    case Projection::Perspective: return "perspective";
    case Projection::Stretched: return "stretched";
    case Projection::Orthographic: break;
  }
  return "orthographic";
}

bool ParseProjection(const char* text, Projection* out) {
  if (!text) return false;
  std::string s;
  for (const char* p = text; *p; ++p)
    if (*p != ' ' && *p != '\t') s += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  // Accept the usual abbreviations ("ortho", "persp").
  auto starts = [&](const char* full) { return !s.empty() && std::strncmp(full, s.c_str(), s.size()) == 0; };
  if (s.size() >= 1 && starts("orthographic")) *out = Projection::Orthographic;
  else if (s.size() >= 1 && starts("perspective")) *out = Projection::Perspective;
  else if (s.size() >= 1 && starts("stretched")) *out = Projection::Stretched;
  else return false;
  return true;
}

void CameraBasis(const Camera& cam, bool rightHanded, Vec3* r, Vec3* u, Vec3* v) {
  Vec3 view = cam.target - cam.position;
  if (Length(view) < 1e-300) view = {0.0, 0.0, rightHanded ? -1.0 : 1.0};
  *v = Normalized(view);
  Vec3 up = cam.up;
  // An up vector along the view (or none) cannot orient the picture; fall back to a
  // perpendicular axis so the view stays usable.
  if (Length(Cross(*v, up)) < 1e-12 * std::max(1.0, Length(up))) {
    up = std::fabs(v->y) < 0.9 ? Vec3{0.0, 1.0, 0.0} : Vec3{0.0, 0.0, 1.0};
  }
  if (rightHanded) {
    *r = Normalized(Cross(*v, up));
    *u = Cross(*r, *v);
  } else {
    *r = Normalized(Cross(up, *v));
    *u = Cross(*v, *r);
  }
}

void OrbitCamera(Camera& cam, bool rightHanded, double theta, double phi) {
  Vec3 r, u, v;
  CameraBasis(cam, rightHanded, &r, &u, &v);
  const double dist = Length(cam.position - cam.target);
  if (theta != 0.0) {
    const double t = Radians(theta);
    const Vec3 d = (-v) * std::cos(t) + r * std::sin(t);
    cam.position = cam.target + d * dist;
    CameraBasis(cam, rightHanded, &r, &u, &v);
  }
  if (phi != 0.0) {
    const double p = Radians(phi);
    const Vec3 d = (-v) * std::cos(p) + u * std::sin(p);
    cam.position = cam.target + d * dist;
    cam.up = u * std::cos(p) + v * std::sin(p);
  }
}

void RollCamera(Camera& cam, bool rightHanded, double degrees) {
  Vec3 r, u, v;
  CameraBasis(cam, rightHanded, &r, &u, &v);
  const double a = Radians(degrees);
  cam.up = u * std::cos(a) - r * std::sin(a);
}

void ZoomCamera(Camera& cam, double factor) {
  if (!(factor > 0.0)) return;
  cam.width /= factor;
  cam.height /= factor;
}

Camera CameraByVolume(Projection p, bool rightHanded, double xmin, double xmax, double ymin, double ymax) {
  Camera c;
  c.projection = p;
  c.width = std::fabs(xmax - xmin);
  c.height = std::fabs(ymax - ymin);
  c.target = {(xmin + xmax) * 0.5, (ymin + ymax) * 0.5, 0.0};
  double dist = 2.5 * std::max(c.width, c.height);
  if (!(dist > 0.0)) dist = 1.0;
  c.position = c.target + Vec3{0.0, 0.0, rightHanded ? dist : -dist};
  c.up = {0.0, 1.0, 0.0};
  return c;
}

View::View(const Camera& cam, bool rightHanded, int widthPx, int heightPx)
    : cam_(cam), width_(std::max(1, widthPx)), height_(std::max(1, heightPx)) {
  CameraBasis(cam_, rightHanded, &r_, &u_, &v_);
  dist_ = Length(cam_.position - cam_.target);
  if (!(dist_ > 0.0)) dist_ = 1.0;
  double fw = cam_.width > 0.0 ? cam_.width : 1e-9;
  double fh = cam_.height > 0.0 ? cam_.height : 1e-9;
  if (cam_.projection != Projection::Stretched) {
    // The whole field stays visible: the window's aspect widens one side of it.
    const double aspect = static_cast<double>(width_) / height_;
    if (fw / fh > aspect) fh = fw / aspect;
    else fw = fh * aspect;
  }
  fieldWidth_ = fw;
  fieldHeight_ = fh;
}

bool View::WorldToWindow(const Vec3& w, Vec3* out) const {
  if (cam_.projection == Projection::Perspective) {
    const Vec3 d = w - cam_.position;
    const double zc = Dot(d, v_);
    if (zc <= dist_ * 1e-6) return false;
    const double s = dist_ / zc;
    *out = {2.0 * Dot(d, r_) / fieldWidth_ * s, 2.0 * Dot(d, u_) / fieldHeight_ * s, zc - dist_};
    return true;
  }
  const Vec3 d = w - cam_.target;
  *out = {2.0 * Dot(d, r_) / fieldWidth_, 2.0 * Dot(d, u_) / fieldHeight_, Dot(d, v_)};
  return true;
}

Vec3 View::WindowToWorld(const Vec3& win) const {
  if (cam_.projection == Projection::Perspective) {
    const double zc = win.z + dist_;
    const double s = zc / dist_;
    return cam_.position + r_ * (win.x * fieldWidth_ * 0.5 * s) + u_ * (win.y * fieldHeight_ * 0.5 * s) + v_ * zc;
  }
  return cam_.target + r_ * (win.x * fieldWidth_ * 0.5) + u_ * (win.y * fieldHeight_ * 0.5) + v_ * win.z;
}

double View::PerspectiveScaleAt(const Vec3& w) const {
  if (cam_.projection != Projection::Perspective) return 1.0;
  const double zc = Dot(w - cam_.position, v_);
  return zc > 0.0 ? dist_ / zc : 0.0;
}

bool CameraForWindowBox(const View& view, double x0, double y0, double x1, double y1, Camera* out) {
  // Window coordinates come from whole pixels, so a real drag is at least one pixel
  // (2 / window size) across; anything much smaller is a slip of the pen, not a box.
  const double minW = 0.5 * 2.0 / view.width(), minH = 0.5 * 2.0 / view.height();
  const double bw = std::fabs(x1 - x0), bh = std::fabs(y1 - y0);
  if (!out || !(bw >= minW) || !(bh >= minH)) return false;

  const Camera& cam = view.camera();
  double w = bw * 0.5 * view.fieldWidth();
  double h = bh * 0.5 * view.fieldHeight();
  if (cam.projection != Projection::Stretched) {
    const double aspect = static_cast<double>(view.width()) / view.height();
    if (w / h > aspect) h = w / aspect;
    else w = h * aspect;
  }
  // Window z = 0 is the target plane in both projections, so the centre lands on it.
  const Vec3 centre = view.WindowToWorld({(x0 + x1) * 0.5, (y0 + y1) * 0.5, 0.0});
  double dist = Length(cam.position - cam.target);
  if (!(dist > 0.0)) dist = 1.0;
  // A perspective camera that only narrowed its field would flatten the picture a little
  // more with every zoom; moving in keeps the look while the target plane fills the window.
  if (cam.projection == Projection::Perspective) dist *= h / view.fieldHeight();

  Camera c = cam;
  c.target = centre;
  c.position = centre - view.viewDir() * dist;
  c.width = w;
  c.height = h;
  *out = c;
  return true;
}

}  // namespace gk
