// Coordinate conversions, extents, selection and update.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/graphics/db/Database.h"
#include "platform/graphics/db/DrawList.h"

using gk::Database;
using gk::Locked;
using gk::Mat4;
using gk::Segment;
using gk::Vec3;

namespace {

enum class Space { Object, World, Window, Pixels };

bool ParseSpace(const char* text, Space* out) {
  if (!text) return false;
  const std::string s = gk::Lower(gk::Trim(text));
  if (s == "object") *out = Space::Object;
  else if (s == "world") *out = Space::World;
  else if (s == "local window" || s == "outer window") *out = Space::Window;
  else if (s == "local pixels" || s == "outer pixels") *out = Space::Pixels;
  else return false;
  return true;
}

bool Convert(Database& db, Segment* s, const char* inName, const HPoint* in, const char* outName, HPoint* out) {
  Space from, to;
  if (!in || !out || !ParseSpace(inName, &from) || !ParseSpace(outName, &to)) {
    db.Error("Compute_Coordinates", "unknown coordinate system or missing point");
    return false;
  }
  const gk::View view = db.ViewFor(s);
  const Mat4 m = db.NetMatrixByOwners(s);
  const Vec3 p{in->x, in->y, in->z};
  Vec3 w;
  switch (from) {
    case Space::Object: w = m.Apply(p); break;
    case Space::World: w = p; break;
    case Space::Window: w = view.WindowToWorld(p); break;
    case Space::Pixels: w = view.WindowToWorld(view.PixelsToWindow(p)); break;
  }
  Vec3 r;
  switch (to) {
    case Space::Object: {
      Mat4 inv;
      if (!m.Inverse(&inv)) {
        db.Error("Compute_Coordinates", "the modelling matrix cannot be inverted");
        return false;
      }
      r = inv.Apply(w);
      break;
    }
    case Space::World: r = w; break;
    case Space::Window:
    case Space::Pixels:
      if (!view.WorldToWindow(w, &r)) {
        db.Error("Compute_Coordinates", "the point lies behind the camera");
        return false;
      }
      if (to == Space::Pixels) r = view.WindowToPixels(r);
      break;
  }
  *out = {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z)};
  return true;
}

struct Box {
  Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  bool any = false;
  void Add(const Vec3& q) {
    lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
    hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    any = true;
  }
};

void ExtendItem(const gk::Geometry& g, const Mat4& m, Box* box) {
  auto add = [&](const Vec3& p) { box->Add(m.Apply(p)); };
  switch (g.type) {
    case gk::GeoType::Light: break;
    case gk::GeoType::Arc:
      for (const Vec3& p : gk::ArcPoints(g.points[0], g.points[1], g.points[2], false)) add(p);
      break;
    case gk::GeoType::Circle:
      for (const Vec3& p : gk::ArcPoints(g.points[0], g.points[1], g.points[2], true)) add(p);
      break;
    case gk::GeoType::Grid: {
      const Vec3 o = g.points[0], d1 = g.points[1] - o, d2 = g.points[2] - o;
      add(o);
      add(o + d1 * g.count1);
      add(o + d2 * g.count2);
      add(o + d1 * g.count1 + d2 * g.count2);
      break;
    }
    default:
      for (const Vec3& p : g.points) add(p);
  }
}

// Extents of a segment's geometry, sub-segments and includes in its own frame.
void Extend(Database& db, Segment* s, const Mat4& m, int depth, Box* box) {
  if (depth > 64) return;
  for (const auto& g : s->geometry) ExtendItem(*g, m, box);
  auto sub = [&](Segment* c) { Extend(db, c, c->attrs.matrix ? m * *c->attrs.matrix : m, depth + 1, box); };
  for (auto& c : s->children) sub(c.get());
  for (auto& i : s->includes)
    if (Segment* t = db.SegmentByKey(i.target)) sub(t);
}

bool Circumcuboid(Database& db, const char* routine, Segment* s, const gk::Geometry* only, HPoint* min, HPoint* max) {
  Box box;
  if (only) ExtendItem(*only, Mat4{}, &box);
  else Extend(db, s, Mat4{}, 0, &box);
  if (!box.any) {
    // An empty segment has no box: say so and leave the outputs as they are.
    db.Error(routine, "nothing to measure", 2, 1);
    return false;
  }
  if (!min || !max) return true;
  *min = {static_cast<float>(box.lo.x), static_cast<float>(box.lo.y), static_cast<float>(box.lo.z)};
  *max = {static_cast<float>(box.hi.x), static_cast<float>(box.hi.y), static_cast<float>(box.hi.z)};
  return true;
}

// ---------------------------------------------------------------------------------------------
// Selection

double SegDist(const Vec3& p, const Vec3& a, const Vec3& b, double* t) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  double u = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0;
  u = std::clamp(u, 0.0, 1.0);
  *t = u;
  const double ex = a.x + u * dx - p.x, ey = a.y + u * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

bool Inside(const gk::DrawList& dl, const gk::Prim& p, double x, double y) {
  bool in = false;
  for (std::uint32_t i = 0, j = p.count - 1; i < p.count; j = i++) {
    const Vec3& a = dl.pixels[p.first + i];
    const Vec3& b = dl.pixels[p.first + j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// The screen rectangle of a text or image primitive.
void BoxOf(const gk::DrawList& dl, const gk::Prim& p, double* x0, double* y0, double* x1, double* y1) {
  const Vec3& c = dl.pixels[p.first];
  double w = 0, h = 0, ax = 0.5, ay = 0.5;
  if (p.kind == gk::PrimKind::Image) {
    w = p.geometry->image->width;
    h = p.geometry->image->height;
  } else {
    const gk::PrimStyle& st = dl.styles[p.style];
    h = st.textPixels;
    w = 0.6 * h * p.geometry->text.size();
    const std::string& al = st.net.textAlignment;
    ax = al[0] == '<' ? 0.0 : al[0] == '>' ? 1.0 : 0.5;
    ay = al.size() < 2 ? 0.5 : al[1] == '^' ? 0.0 : al[1] == 'v' ? 1.0 : 0.5;
  }
  *x0 = c.x - ax * w;
  *y0 = c.y - ay * h;
  *x1 = *x0 + w;
  *y1 = *y0 + h;
}

struct Measure {
  double distance;
  Vec3 pixel;
  Vec3 world;
};

// Distance from a screen point to a primitive, with the nearest point on it.
Measure Distance(const gk::DrawList& dl, const gk::Prim& p, double x, double y) {
  const Vec3 q{x, y, 0};
  Measure best{1e300, dl.pixels[p.first], dl.world[p.first]};
  switch (p.kind) {
    case gk::PrimKind::Marker: {
      const Vec3& c = dl.pixels[p.first];
      const double half = dl.styles[p.style].net.markerSize * gk::kMarkerPixels * 0.5;
      best.distance = std::max(0.0, std::hypot(c.x - x, c.y - y) - half);
      return best;
    }
    case gk::PrimKind::Text:
    case gk::PrimKind::Image: {
      double x0, y0, x1, y1;
      BoxOf(dl, p, &x0, &y0, &x1, &y1);
      if (x >= x0 && x <= x1 && y >= y0 && y <= y1) best.distance = 0;
      return best;
    }
    case gk::PrimKind::Polygon:
    case gk::PrimKind::TexturedFace:
      if (Inside(dl, p, x, y)) {
        best.distance = 0;
        best.pixel = {x, y, p.depth};
        return best;
      }
      [[fallthrough]];
    case gk::PrimKind::Polyline: {
      const bool closed = p.closed || p.kind != gk::PrimKind::Polyline;
      const std::uint32_t n = closed ? p.count : p.count - 1;
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t a = p.first + i, b = p.first + (i + 1) % p.count;
        double t;
        const double d = SegDist(q, dl.pixels[a], dl.pixels[b], &t);
        if (d < best.distance) {
          best.distance = d;
          best.pixel = dl.pixels[a] + (dl.pixels[b] - dl.pixels[a]) * t;
          best.world = dl.world[a] + (dl.world[b] - dl.world[a]) * t;
        }
      }
      if (p.count == 1) best.distance = std::hypot(dl.pixels[p.first].x - x, dl.pixels[p.first].y - y);
      return best;
    }
  }
  return best;
}

bool SegCrossesBox(const Vec3& a, const Vec3& b, double x0, double y0, double x1, double y1) {
  auto in = [&](const Vec3& p) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; };
  if (in(a) || in(b)) return true;
  // Liang-Barsky clipping of the segment against the box.
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double pp[4] = {-dx, dx, -dy, dy};
  const double qq[4] = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
  for (int i = 0; i < 4; ++i) {
    if (pp[i] == 0) {
      if (qq[i] < 0) return false;
      continue;
    }
    const double r = qq[i] / pp[i];
    if (pp[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  return true;
}

bool Touches(const gk::DrawList& dl, const gk::Prim& p, double x0, double y0, double x1, double y1) {
  switch (p.kind) {
    case gk::PrimKind::Marker: {
      const Vec3& c = dl.pixels[p.first];
      const double half = dl.styles[p.style].net.markerSize * gk::kMarkerPixels * 0.5;
      return c.x + half >= x0 && c.x - half <= x1 && c.y + half >= y0 && c.y - half <= y1;
    }
    case gk::PrimKind::Text:
    case gk::PrimKind::Image: {
      double a0, b0, a1, b1;
      BoxOf(dl, p, &a0, &b0, &a1, &b1);
      return a1 >= x0 && a0 <= x1 && b1 >= y0 && b0 <= y1;
    }
    default: {
      const bool closed = p.closed || p.kind != gk::PrimKind::Polyline;
      if (p.count == 1) {
        const Vec3& c = dl.pixels[p.first];
        return c.x >= x0 && c.x <= x1 && c.y >= y0 && c.y <= y1;
      }
      const std::uint32_t n = closed ? p.count : p.count - 1;
      for (std::uint32_t i = 0; i < n; ++i)
        if (SegCrossesBox(dl.pixels[p.first + i], dl.pixels[p.first + (i + 1) % p.count], x0, y0, x1, y1)) return true;
      return p.kind != gk::PrimKind::Polyline && Inside(dl, p, (x0 + x1) / 2, (y0 + y1) / 2);
    }
  }
}

int Select(const char* routine, const char* display, const char* start, bool area, double x0, double x1, double y0,
           double y1) {
  Locked l;
  Database& db = l.db();
  gk::ThreadState& ts = db.Thread();
  ts.selection.clear();
  ts.selectionCursor = 0;
  Segment* shown = db.ResolveFromOpen(routine, display ? display : ".", false);
  if (!shown) return 0;
  Segment* driver = db.DriverOf(shown);
  if (!driver) {
    db.Error(routine, "'" + db.PathOf(shown) + "' is not in an output window");
    return 0;
  }
  Segment* from = driver;
  if (start && !gk::Trim(start).empty()) {
    from = db.ResolveFromOpen(routine, start, false);
    if (!from) return 0;
  }
  gk::DrawList dl;
  gk::DrawOptions opt;
  opt.selection = true;
  opt.start = from == driver ? 0 : from->key;
  opt.pickRegion = true;
  opt.pickPoint = !area;
  opt.pickX0 = x0;
  opt.pickX1 = x1;
  opt.pickY0 = y0;
  opt.pickY1 = y1;
  if (!dl.Build(db, driver->key, opt)) return 0;
  const double radius = dl.selectionProximityCm * dl.pixelsPerCm;
  const gk::View& frame = dl.layers.front().view;
  // Screen point or rectangle, pixels.
  const Vec3 a = frame.WindowToPixels({x0, y0, 0});
  const Vec3 b = frame.WindowToPixels({x1, y1, 0});
  const double px0 = std::min(a.x, b.x), px1 = std::max(a.x, b.x);
  const double py0 = std::min(a.y, b.y), py1 = std::max(a.y, b.y);
  const double cx = area ? (px0 + px1) / 2 : a.x, cy = area ? (py0 + py1) / 2 : a.y;

  std::unordered_map<HC_KEY, std::size_t> byKey;
  std::vector<gk::SelectionHit> hits;
  for (const gk::Layer& layer : dl.layers) {
    for (const gk::Prim& p : layer.prims) {
      if (p.count == 0) continue;
      if (area && !Touches(dl, p, px0, py0, px1, py1)) continue;
      const Measure m = Distance(dl, p, cx, cy);
      if (!area && m.distance > radius) continue;
      gk::SelectionHit h;
      h.key = p.key;
      h.offset1 = p.offset;
      h.distance = m.distance;
      h.depth = p.depth;
      h.order = p.order;
      h.window = layer.view.PixelsToWindow(m.pixel);
      h.world = m.world;
      auto it = byKey.find(p.key);
      if (it == byKey.end()) {
        byKey[p.key] = hits.size();
        hits.push_back(h);
      } else if (h.distance < hits[it->second].distance) {
        hits[it->second] = h;
      }
    }
  }
  std::stable_sort(hits.begin(), hits.end(), [](const gk::SelectionHit& u, const gk::SelectionHit& v) {
    if (u.distance != v.distance) return u.distance < v.distance;
    if (u.depth != v.depth) return u.depth < v.depth;
    return u.order < v.order;
  });
  const int limit = db.NetByOwners(from).relatedSelectionLimit;
  if (limit >= 0 && hits.size() > static_cast<std::size_t>(limit) + 1) hits.resize(limit + 1);
  ts.selection = std::move(hits);
  return static_cast<int>(ts.selection.size());
}

}  // namespace

bool HC_Compute_Coordinates(const char* segment, const char* in_system, const HPoint* in, const char* out_system,
                            HPoint* out) {
  Locked l;
  Segment* s = l.db().ResolveFromOpen("Compute_Coordinates", segment ? segment : ".", false);
  return s && Convert(l.db(), s, in_system, in, out_system, out);
}

bool HC_Compute_Coordinates_By_Key(HC_KEY segment, const char* in_system, const HPoint* in, const char* out_system,
                                   HPoint* out) {
  Locked l;
  Segment* s = l.db().SegmentByKey(segment);
  if (!s) {
    l.db().Error("Compute_Coordinates_By_Key", "not a segment key");
    return false;
  }
  return Convert(l.db(), s, in_system, in, out_system, out);
}

bool HC_Compute_Circumcuboid(const char* segment, HPoint* min, HPoint* max) {
  Locked l;
  Segment* s = l.db().ResolveFromOpen("Compute_Circumcuboid", segment ? segment : ".", false);
  return s && Circumcuboid(l.db(), "Compute_Circumcuboid", s, nullptr, min, max);
}

bool HC_Compute_Circumcuboid_By_Key(HC_KEY key, HPoint* min, HPoint* max) {
  Locked l;
  Database& db = l.db();
  const gk::KeyRef* r = db.Ref(key);
  if (!r || (r->kind != gk::KeyKind::Segment && r->kind != gk::KeyKind::Geometry)) {
    db.Error("Compute_Circumcuboid_By_Key", "not a segment or geometry key");
    return false;
  }
  return Circumcuboid(db, "Compute_Circumcuboid_By_Key", r->segment,
                      r->kind == gk::KeyKind::Geometry ? r->geometry : nullptr, min, max);
}

bool HC_Compute_Polygon_Plane(int count, const HPoint* points, const char* handedness, HPlane* plane) {
  Locked l;
  if (count < 3 || !points || !plane) {
    l.db().Error("Compute_Polygon_Plane", "needs 3 points and a plane");
    return false;
  }
  // Newell's normal: robust for any planar polygon, follows the vertex order (right hand).
  Vec3 n;
  for (int i = 0; i < count; ++i) {
    const HPoint& a = points[i];
    const HPoint& b = points[(i + 1) % count];
    n.x += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
    n.y += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
    n.z += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
  }
  if (Length(n) == 0.0) {
    l.db().Error("Compute_Polygon_Plane", "the points are in line");
    return false;
  }
  n = gk::Normalized(n);
  if (handedness && gk::Lower(gk::Trim(handedness)) == "left") n = -n;
  const Vec3 p0{points[0].x, points[0].y, points[0].z};
  *plane = {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z), static_cast<float>(-Dot(n, p0))};
  return true;
}

double HC_Compute_Vector_Length(const HPoint* v) {
  if (!v) return 0.0;
  return std::sqrt(static_cast<double>(v->x) * v->x + static_cast<double>(v->y) * v->y +
                   static_cast<double>(v->z) * v->z);
}

bool HC_Compute_Normalized_Vector(const HPoint* v, HPoint* out) {
  const double len = HC_Compute_Vector_Length(v);
  if (!out || !(len > 0.0)) {
    Locked l;
    l.db().Error("Compute_Normalized_Vector", "zero vector");
    return false;
  }
  *out = {static_cast<float>(v->x / len), static_cast<float>(v->y / len), static_cast<float>(v->z / len)};
  return true;
}

void HC_Show_Device_Info(const char* driver, const char* item, char* data, std::size_t size) {
  Locked l;
  Database& db = l.db();
  Segment* s = db.ResolveFromOpen("Show_Device_Info", driver ? driver : ".", false);
  if (!s) return;
  Segment* d = db.DriverOf(s);
  if (!d) return db.Error("Show_Device_Info", "not an output window");
  const gk::DriverState& ds = db.Driver(d->key);
  const std::string what = item ? gk::Lower(gk::Trim(item)) : "";
  char buf[64];
  if (what == "window aspect ratio") {
    std::snprintf(buf, sizeof buf, "%f", static_cast<double>(ds.width) / ds.height);
  } else if (what == "pixels") {
    std::snprintf(buf, sizeof buf, "(%d, %d)", ds.width, ds.height);
  } else {
    return db.Error("Show_Device_Info", "unknown item '" + what + "'");
  }
  gk::CopyOut(buf, data, size);
}

int HC_Compute_Selection(const char* display, const char* start, const char* /*action*/, double x, double y) {
  return Select("Compute_Selection", display, start, false, x, x, y, y);
}

int HC_Compute_Selection_By_Area(const char* display, const char* start, const char* /*action*/, double left,
                                 double right, double bottom, double top) {
  return Select("Compute_Selection_By_Area", display, start, true, left, right, bottom, top);
}

void HC_Show_Selection_Element(HC_KEY* key, int* offset1, int* offset2, int* offset3) {
  Locked l;
  gk::ThreadState& ts = l.db().Thread();
  if (ts.selectionCursor >= ts.selection.size()) return l.db().Error("Show_Selection_Element", "no selection");
  const gk::SelectionHit& h = ts.selection[ts.selectionCursor];
  if (key) *key = h.key;
  if (offset1) *offset1 = h.offset1;
  if (offset2) *offset2 = h.offset2;
  if (offset3) *offset3 = h.offset3;
}

bool HC_Find_Related_Selection() {
  Locked l;
  gk::ThreadState& ts = l.db().Thread();
  if (ts.selectionCursor + 1 >= ts.selection.size()) return false;
  ++ts.selectionCursor;
  return true;
}

void HC_Show_Selection_Position(float* wx, float* wy, float* wz, float* x, float* y, float* z) {
  Locked l;
  gk::ThreadState& ts = l.db().Thread();
  if (ts.selectionCursor >= ts.selection.size()) return l.db().Error("Show_Selection_Position", "no selection");
  const gk::SelectionHit& h = ts.selection[ts.selectionCursor];
  if (wx) *wx = static_cast<float>(h.window.x);
  if (wy) *wy = static_cast<float>(h.window.y);
  if (wz) *wz = static_cast<float>(h.window.z);
  if (x) *x = static_cast<float>(h.world.x);
  if (y) *y = static_cast<float>(h.world.y);
  if (z) *z = static_cast<float>(h.world.z);
}

int HC_Show_Selection_Count() {
  Locked l;
  return static_cast<int>(l.db().Thread().selection.size());
}

void HC_Control_Update_By_Key(HC_KEY key, const char* /*options*/) {
  Locked l;
  Database& db = l.db();
  const gk::KeyRef* r = db.Ref(key);
  if (!r) return db.Error("Control_Update_By_Key", "no item has key " + std::to_string(key));
  if (Segment* d = db.DriverOf(r->segment)) {
    db.Driver(d->key).redraw = true;
    return;
  }
  for (HC_KEY k : db.DriverKeys()) db.Driver(k).redraw = true;
}

void HC_Update_Display() {
  Locked l;
  Database& db = l.db();
  // Every driver is drawn again: callers always ask for "redraw everything", and a picture
  // that is only partly stale costs as much to find as to draw.
  for (HC_KEY k : db.DriverKeys()) {
    if (db.backend) db.backend->RenderDriver(k);
    if (db.SegmentByKey(k)) db.Driver(k).redraw = false;
  }
}
