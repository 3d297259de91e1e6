#include "platform/graphics/db/DrawList.h"

#include "platform/graphics/db/GeometryGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_set>

namespace gk {

bool CircleThrough(const Vec3& p1, const Vec3& p2, const Vec3& p3, Vec3* centre, Vec3* normal) {
  // Circumcentre of a triangle in 3D: c = p3 + ((|a|^2 b - |b|^2 a) x (a x b)) / (2 |a x b|^2).
  const Vec3 a = p1 - p3, b = p2 - p3;
  const Vec3 axb = Cross(a, b);
  const double d = Dot(axb, axb);
  const double scale = std::max(Dot(a, a), Dot(b, b));
  if (!(d > 1e-18 * scale * scale) || !std::isfinite(d)) return false;
  const Vec3 num = Cross(b * Dot(a, a) - a * Dot(b, b), axb);
  *centre = p3 + num * (1.0 / (2.0 * d));
  *normal = Normalized(axb);
  return true;
}

std::vector<Vec3> ArcPoints(const Vec3& a, const Vec3& b, const Vec3& c, bool full) {
  return ArcPoints(a, b, c, full, 0);
}

ArcFrame ArcFrameOf(const Vec3& a, const Vec3& b, const Vec3& c, bool full) {
  ArcFrame f;
  Vec3 n;
  if (!CircleThrough(a, b, c, &f.centre, &n)) return f;
  f.ok = true;
  f.r = Length(a - f.centre);
  f.e1 = Normalized(a - f.centre);
  f.e2 = Cross(n, f.e1);
  auto angle = [&](const Vec3& p) {
    const Vec3 d = p - f.centre;
    double t = std::atan2(Dot(d, f.e2), Dot(d, f.e1));
    if (t < 0) t += 2 * kPi;
    return t;
  };
  if (full) {
    f.sweep = 2 * kPi;
  } else {
    const double tb = angle(b), tc = angle(c);
    f.sweep = tb <= tc ? tc : tc - 2 * kPi;  // the direction that passes through b
  }
  return f;
}

void ArcPoints(const ArcFrame& f, const Vec3& a, const Vec3& b, const Vec3& c, bool full, int maxSteps,
               std::vector<Vec3>* out) {
  out->clear();
  if (!f.ok) {
    if (!full) *out = {a, b, c};
    return;
  }
  int steps = std::max(8, static_cast<int>(std::ceil(std::fabs(f.sweep) / (2 * kPi) * 96)));
  if (maxSteps > 0) steps = std::max(full ? 8 : 2, std::min(steps, maxSteps));
  out->reserve(steps + 1);
  // An arc's ends are its first and last points as given; only a full circle computes them.
  if (!full) out->push_back(a);
  for (int i = full ? 0 : 1; i <= (full ? steps : steps - 1); ++i) {
    const double t = f.sweep * i / steps;
    out->push_back(f.centre + f.e1 * (f.r * std::cos(t)) + f.e2 * (f.r * std::sin(t)));
  }
  if (!full) out->push_back(c);
}

std::vector<Vec3> ArcPoints(const Vec3& a, const Vec3& b, const Vec3& c, bool full, int maxSteps) {
  std::vector<Vec3> pts;
  ArcPoints(ArcFrameOf(a, b, c, full), a, b, c, full, maxSteps, &pts);
  return pts;
}

namespace {

// Points read in place: an item's own or the segment's kept copy (see GeometryGrid).
struct PointRun {
  PointRun(const Vec3* d, std::size_t n) : data(d), count(n) {}
  PointRun(const std::vector<Vec3>& v) : data(v.data()), count(v.size()) {}  // NOLINT: a vector is a run
  const Vec3& operator[](std::size_t i) const { return data[i]; }
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  const Vec3* begin() const { return data; }
  const Vec3* end() const { return data + count; }
  const Vec3* data;
  std::size_t count;
};

struct Pending {
  Segment* segment;
  NetAttrs inherited;
  Mat4 matrix;
  bool inStart;
  int depth;
};

class Walker {
 public:
  Walker(Database& db, DrawList& out, const DrawOptions& opt, Segment* start)
      : db_(db), out_(out), opt_(opt), start_(start) {
    if (opt.selection && opt.pickRegion) {
      const double slack = (opt.pickPoint ? out.selectionProximityCm * out.pixelsPerCm : 0.0) + 1.0;
      const double ax = (opt.pickX0 + 1.0) * 0.5 * out.width, bx = (opt.pickX1 + 1.0) * 0.5 * out.width;
      const double ay = (1.0 - opt.pickY0) * 0.5 * out.height, by = (1.0 - opt.pickY1) * 0.5 * out.height;
      pick0_ = {std::min(ax, bx) - slack, std::min(ay, by) - slack, 0};
      pick1_ = {std::max(ax, bx) + slack, std::max(ay, by) + slack, 0};
    }
  }

  void BuildLayer(Segment* s, const NetAttrs& inherited, const Mat4& parentM, bool inStart, int depth) {
    NetAttrs net = inherited;
    db_.ApplySegment(net, s);
    const Mat4 m = s->attrs.matrix ? parentM * *s->attrs.matrix : parentM;
    Layer layer;
    layer.view = View(s->attrs.camera ? *s->attrs.camera : Camera{}, net.rightHanded, out_.width, out_.height);
    layer.hiddenSurfaces = net.hiddenSurfaces;
    if (!out_.spare.empty()) {
      layer.prims = std::move(out_.spare.back());
      out_.spare.pop_back();
    }
    if (thin_) {
      layer.markersThinned = true;
      out_.markerCells.Reset(out_.width, out_.height);
      layerDepthSet_ = false;
      layerDepthMatters_ = layer.hiddenSurfaces;
    }
    const int index = static_cast<int>(out_.layers.size());
    out_.layers.push_back(std::move(layer));
    std::vector<Pending> pending;
    Visit(s, net, m, index, inStart || s == start_, depth, pending);
    if (thinFailed_) return;
    for (const Pending& p : pending) BuildLayer(p.segment, p.inherited, p.matrix, p.inStart, p.depth);
  }

  // Whether the markers were thinned in a layer that turned out to be drawn in depth order
  // (its primitives not all at one depth); then the list is built again without thinning.
  bool ThinFailed() const { return thinFailed_; }

 private:
  void Enter(Segment* c, const NetAttrs& inherited, const Mat4& parentM, int layer, bool inStart, int depth,
             std::vector<Pending>& pending) {
    if (depth > 64) return;  // include chains this deep are loops in disguise
    inStart = inStart || c == start_;
    if (opt_.overlays != 0 && Database::IsOverlay(c)) {
      if (opt_.overlays == 1) return;
      inStart = true;  // everything below an overlay is drawn over the picture
    }
    if (c->attrs.camera) {
      pending.push_back({c, inherited, parentM, inStart, depth + 1});
      return;
    }
    NetAttrs net = inherited;
    db_.ApplySegment(net, c);
    const Mat4 m = c->attrs.matrix ? parentM * *c->attrs.matrix : parentM;
    Visit(c, net, m, layer, inStart, depth + 1, pending);
  }

  void Visit(Segment* s, const NetAttrs& net, const Mat4& m, int layer, bool inStart, int depth,
             std::vector<Pending>& pending) {
    if (thinFailed_) return;
    if (inStart && !s->geometry.empty()) Emit(s, net, m, layer);
    // Sub-segments and includes draw in the order they were made (Bring_To_Front reorders).
    std::size_t ci = 0, ii = 0;
    while ((ci < s->children.size() || ii < s->includes.size()) && !thinFailed_) {
      const bool takeChild =
          ii >= s->includes.size() || (ci < s->children.size() && s->children[ci]->seq < s->includes[ii].seq);
      if (takeChild) {
        Enter(s->children[ci++].get(), net, m, layer, inStart, depth, pending);
      } else {
        const Include& inc = s->includes[ii++];
        if (Segment* t = db_.SegmentByKey(inc.target)) Enter(t, net, m, layer, inStart, depth, pending);
      }
    }
  }

  bool Wants(const NetAttrs& net, std::uint32_t bit) const {
    if (!(net.visible & bit)) return false;
    return !opt_.selection || (net.selectable & bit);
  }

  RGB Color(const NetAttrs& net, ColorSlot slot) const { return ResolveColor(net.colors[slot], net.colorMap.get()); }

  std::uint32_t Style(Segment* s, const NetAttrs& net, const Mat4& m, const View& view) {
    if (styleFor_ == s) return styleIndex_;
    PrimStyle st;
    st.net = net;
    st.segment = s->key;
    const Mat4 mm = m;
    const double scaleY = Length(mm.ApplyVector({0, 1, 0}));
    if (net.fontUnit == "px") st.textPixels = net.fontSize;
    else if (net.fontUnit == "pt") st.textPixels = net.fontSize * 4.0 / 3.0;
    else if (net.fontUnit == "sru") st.textPixels = net.fontSize * out_.height;
    else st.textPixels = net.fontSize * scaleY / view.UnitsPerPixel();
    const Vec3 bx = mm.ApplyVector({1, 0, 0});
    const Vec3 sx{Dot(bx, view.right()), -Dot(bx, view.upAxis()), 0.0};
    st.textBaseline = Length(sx) > 0 ? Normalized(sx) : Vec3{1, 0, 0};
    out_.styles.push_back(std::move(st));
    styleFor_ = s;
    styleIndex_ = static_cast<std::uint32_t>(out_.styles.size() - 1);
    return styleIndex_;
  }

  // Projects object points and appends them; false when any point cannot be projected.
  bool Project(PointRun pts, const Mat4& m, bool identity, const View& view, std::uint32_t* first, float* depth) {
    *first = static_cast<std::uint32_t>(out_.pixels.size());
    double z = 0;
    // Room for all the points first, then filled in place.
    out_.pixels.resize(*first + pts.size());
    if (keepWorld_) out_.world.resize(*first + pts.size());
    Vec3* px = out_.pixels.data() + *first;
    Vec3* wd = keepWorld_ ? out_.world.data() + *first : nullptr;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Vec3 w = identity ? pts[i] : m.Apply(pts[i]);
      if (wd) wd[i] = w;
      if (!view.WorldToPixels(w, &px[i])) {
        out_.pixels.resize(*first);
        if (keepWorld_) out_.world.resize(*first);
        return false;
      }
      z += px[i].z;
    }
    *depth = pts.empty() ? 0.0f : static_cast<float>(z / pts.size());
    return true;
  }

  bool OffScreen(std::uint32_t first, std::uint32_t count, double margin) const {
    if (opt_.selection) return false;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (std::uint32_t i = first; i < first + count; ++i) {
      const Vec3& p = out_.pixels[i];
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    return x1 < -margin || y1 < -margin || x0 > out_.width + margin || y0 > out_.height + margin;
  }

  void Add(int layer, Prim p, std::uint32_t first, std::uint32_t count, double margin) {
    if (OffScreen(first, count, margin)) {
      out_.pixels.resize(first);
      if (keepWorld_) out_.world.resize(first);
      return;
    }
    p.first = first;
    p.count = count;
    if (count > 0) {
      p.x = static_cast<float>(out_.pixels[first].x);
      p.y = static_cast<float>(out_.pixels[first].y);
    }
    if (thin_) {
      AtDepth(p.depth);
      if (p.kind == PrimKind::Marker && !p.highlighted && count > 0 && !KeepMarker(p, out_.pixels[first])) {
        out_.pixels.resize(first);
        return;
      }
    }
    p.order = order_++;
    out_.layers[layer].prims.push_back(p);
  }

  // While markers are thinned: a primitive of the layer being built is at this depth. Where
  // the layer is drawn in depth order and its primitives do not all lie at one depth, the
  // painter would not take them in the order they were made, and the thinning fails.
  void AtDepth(float depth) {
    if (!layerDepthMatters_) return;
    if (!layerDepthSet_) {
      layerDepthSet_ = true;
      layerDepth_ = depth;
    } else if (!(depth == layerDepth_)) {
      thinFailed_ = true;
    }
  }

  // While markers are thinned: whether a marker that is not highlighted is drawn, its cell
  // taken as the painter takes it (from the primitive's place for a plain marker, from its
  // point for one whose callback is not there), or kept when a callback draws it.
  bool KeepMarker(const Prim& p, const Vec3& at) {
    const PrimStyle& st = out_.styles[p.style];
    const double size = st.net.markerSize * kMarkerPixels;
    if (st.net.dcMarkerCallback.empty()) return out_.markerCells.Take(p.x, p.y, size);
    if (db_.markerCallbacks.count(st.net.dcMarkerCallback) != 0) return true;
    return out_.markerCells.Take(at.x, at.y, size);
  }

  // Steps enough for an arc's size on screen (one every so many pixels of its length through
  // the three points: 3 to draw, 1 to pick): an arc a few pixels long is not drawn with a
  // hundred points; 0 when the points cannot be projected (the arc keeps its usual steps).
  static int ArcSteps(PointRun pts, const Mat4& m, bool identity, const View& view, double pixels) {
    Vec3 px[3];
    for (int i = 0; i < 3; ++i)
      if (!view.WorldToPixels(identity ? pts[i] : m.Apply(pts[i]), &px[i])) return 0;
    const double len =
        std::hypot(px[1].x - px[0].x, px[1].y - px[0].y) + std::hypot(px[2].x - px[1].x, px[2].y - px[1].y);
    return static_cast<int>(std::ceil(len / pixels)) + 1;
  }

  // Drops the inner points of a long run that lie within half a pixel of the point kept before
  // them (a spline span at whole-job scale is a hundred points in a few pixels); the ends stay.
  // Drawing only: the list keeps no world points then.
  std::uint32_t Thin(std::uint32_t first, std::uint32_t count) {
    if (count < 32 || opt_.selection) return count;
    std::uint32_t kept = first + 1;
    for (std::uint32_t i = first + 1; i + 1 < first + count; ++i) {
      const Vec3& p = out_.pixels[i];
      const Vec3& last = out_.pixels[kept - 1];
      if (std::fabs(p.x - last.x) < 0.5 && std::fabs(p.y - last.y) < 0.5) continue;
      out_.pixels[kept] = p;
      ++kept;
    }
    out_.pixels[kept] = out_.pixels[first + count - 1];
    ++kept;
    out_.pixels.resize(kept);
    return kept - first;
  }

  // A long run seen small (a spline of a hundred points a few pixels long at whole-job scale)
  // is projected from every so many of its points, enough for three a pixel along its length
  // as nine of its points measure it on screen; the ends always. Null when all are needed.
  const std::vector<Vec3>* Sampled(PointRun pts, const Mat4& m, bool identity, const View& view) {
    const std::size_t n = pts.size();
    if (n < 64 || opt_.selection) return nullptr;
    // The runs' points are far apart in memory and seldom in the cache: all nine are read
    // first, so that their reads wait together rather than one after the other.
    Vec3 probe[9];
    for (int k = 0; k <= 8; ++k) probe[k] = pts[(n - 1) * static_cast<std::size_t>(k) / 8];
    double length = 0.0;
    Vec3 prev;
    for (int k = 0; k <= 8; ++k) {
      const Vec3& p = probe[k];
      Vec3 px;
      if (!view.WorldToPixels(identity ? p : m.Apply(p), &px)) return nullptr;
      if (k > 0) length += std::hypot(px.x - prev.x, px.y - prev.y);
      prev = px;
    }
    const std::size_t stride = static_cast<std::size_t>(static_cast<double>(n) / (3.0 * length + 8.0));
    if (stride < 2) return nullptr;
    // Copied in one loop without calls, for the same reason.
    sample_.resize((n - 2) / stride + 2);
    Vec3* to = sample_.data();
    for (std::size_t i = 0; i + 1 < n; i += stride) *to++ = pts[i];
    *to = pts[n - 1];
    return &sample_;
  }

  void Lines(int layer, Prim proto, const std::vector<Vec3>& all, const Mat4& m, bool identity, const View& view) {
    Lines(layer, proto, PointRun(all), m, identity, view);
  }
  void Lines(int layer, Prim proto, PointRun all, const Mat4& m, bool identity, const View& view) {
    std::uint32_t first;
    float depth;
    const std::vector<Vec3>* sampled = Sampled(all, m, identity, view);
    const PointRun pts = sampled ? PointRun(*sampled) : all;
    if (Project(pts, m, identity, view, &first, &depth)) {
      proto.depth = depth;
      const std::uint32_t count = Thin(first, static_cast<std::uint32_t>(pts.size()));
      Add(layer, proto, first, count, proto.closed ? 0 : 2);
      return;
    }
    // Behind the eye of a perspective camera: keep the runs of points that can be drawn.
    std::vector<Vec3> run;
    auto flush = [&]() {
      if (run.size() >= 2 && Project(run, m, identity, view, &first, &depth)) {
        Prim p = proto;
        p.depth = depth;
        p.closed = false;
        Add(layer, p, first, static_cast<std::uint32_t>(run.size()), 2);
      }
      run.clear();
    };
    for (const Vec3& p : pts) {
      Vec3 px;
      if (view.WorldToPixels(identity ? p : m.Apply(p), &px)) run.push_back(p);
      else flush();
    }
    flush();
  }

  // Whether anything of the cell could be drawn (or picked): its box on screen, widened by
  // the most its items reach beyond their points, meets the window (or the picked region).
  // Every item's points project inside the projection of the box's corners, so a cell left
  // out holds only items the per-item test would have dropped too.
  bool CellWanted(const GeometryGrid::Cell& c, const NetAttrs& net, const Mat4& m, bool identity, const View& view,
                  double textPixels) const {
    const bool picking = opt_.selection && opt_.pickRegion;
    if (opt_.selection && !picking) return true;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int k = 0; k < 8; ++k) {
      const Vec3 corner{k & 1 ? c.hi.x : c.lo.x, k & 2 ? c.hi.y : c.lo.y, k & 4 ? c.hi.z : c.lo.z};
      Vec3 px;
      if (!view.WorldToPixels(identity ? corner : m.Apply(corner), &px)) return true;
      x0 = std::min(x0, px.x);
      y0 = std::min(y0, px.y);
      x1 = std::max(x1, px.x);
      y1 = std::max(y1, px.y);
    }
    double reach = 2.0;
    if (c.markers)
      reach = std::max(reach, net.markerSize * kMarkerPixels * std::max(1.0, db_.highlightMarkerScale) + 2.0);
    // A text is kept on screen within (length + 2) heights of its point, but it is picked only
    // inside its box, 0.6 of a height a character.
    if (c.longestText)
      reach = std::max(reach, std::fabs(textPixels) * (picking ? 0.6 * c.longestText + 1.0 : c.longestText + 2.0));
    reach = std::max(reach, c.largestImage) + 1.0;
    if (!std::isfinite(reach) || !std::isfinite(x0 + y0 + x1 + y1)) return true;
    if (picking)
      return x1 + reach >= pick0_.x && x0 - reach <= pick1_.x && y1 + reach >= pick0_.y && y0 - reach <= pick1_.y;
    return !(x1 < -reach || y1 < -reach || x0 > out_.width + reach || y0 > out_.height + reach);
  }

  // The segment's items worth visiting, in drawing order; null for all of them.
  const std::vector<std::uint32_t>* Candidates(Segment* s, const NetAttrs& net, const Mat4& m, bool identity,
                                               const View& view, const GeometryGrid** gridOut) {
    const GeometryGrid* grid = GeometryGrid::For(*s);
    *gridOut = grid;
    if (!grid || (opt_.selection && !opt_.pickRegion)) return nullptr;
    const double textPixels = out_.styles[Style(s, net, m, view)].textPixels;
    candidates_ = grid->always;
    bool all = true;
    for (const GeometryGrid::Cell& c : grid->cells) {
      if (CellWanted(c, net, m, identity, view, textPixels))
        candidates_.insert(candidates_.end(), c.items.begin(), c.items.end());
      else all = false;
    }
    if (all) return nullptr;
    const std::size_t n = s->geometry.size();
    if (candidates_.size() * 16 < n) {
      std::sort(candidates_.begin(), candidates_.end());
      return &candidates_;
    }
    // Most of a big segment in view (a pan at whole-job scale): the drawing order by marking
    // the items, which costs a pass over the segment instead of a sort of its items.
    marks_.assign(n, 0);
    for (std::uint32_t i : candidates_) marks_[i] = 1;
    candidates_.clear();
    for (std::uint32_t i = 0; i < n; ++i)
      if (marks_[i]) candidates_.push_back(i);
    return &candidates_;
  }

  void Emit(Segment* s, const NetAttrs& net, const Mat4& m, int layer) {
    const View& view = out_.layers[layer].view;
    const bool identity = m.IsIdentity();
    styleFor_ = nullptr;
    const bool locked = net.colorLocked;
    const GeometryGrid* grid = nullptr;
    const std::vector<std::uint32_t>* only = Candidates(s, net, m, identity, view, &grid);
    const std::size_t count = only ? only->size() : s->geometry.size();
    MarkerRun markers;
    for (std::size_t item = 0; item < count && !thinFailed_; ++item) {
      const std::size_t index = only ? (*only)[item] : item;
      if (grid && grid->kind[index] == GeometryGrid::kMarker) {
        // The markers that follow, as one run.
        std::size_t end = item + 1;
        while (end < count && grid->kind[only ? (*only)[end] : end] == GeometryGrid::kMarker) ++end;
        if (thin_) EmitMarkers<true>(*grid, only, item, end, s, net, m, identity, layer, markers);
        else EmitMarkers<false>(*grid, only, item, end, s, net, m, identity, layer, markers);
        item = end - 1;
        continue;
      }
      if (grid && (grid->kind[index] == GeometryGrid::kPolyline || grid->kind[index] == GeometryGrid::kArc)) {
        // A polyline or arc from the segment's kept points and circles, as the general path
        // below draws it.
        if (!Wants(net, kLines)) continue;
        Prim proto;
        proto.key = grid->key[index];
        proto.geometry = s->geometry[index].get();
        proto.highlighted = !db_.highlighted.empty() && db_.highlighted.count(proto.key) != 0;
        proto.kind = PrimKind::Polyline;
        proto.cls = PrimClass::Line;
        proto.color = proto.highlighted ? db_.highlightColor : Color(net, kCLines);
        proto.style = Style(s, net, m, view);
        const std::uint32_t from = grid->line[index];
        const PointRun pts(grid->points.data() + from, grid->line[index + 1] - from);
        if (grid->kind[index] == GeometryGrid::kArc) {
          ArcPoints(grid->arcFrames[grid->arcOf[index]], pts[0], pts[1], pts[2], false,
                    ArcSteps(pts, m, identity, view, opt_.selection ? 1.0 : 3.0), &arc_);
          Lines(layer, proto, PointRun(arc_), m, identity, view);
        } else {
          Lines(layer, proto, pts, m, identity, view);
        }
        continue;
      }
      const Geometry& g = *s->geometry[index];
      Prim proto;
      proto.key = g.key;
      proto.geometry = &g;
      proto.highlighted = !db_.highlighted.empty() && db_.highlighted.count(g.key) != 0;
      auto color = [&](ColorSlot slot) { return proto.highlighted ? db_.highlightColor : Color(net, slot); };
      switch (g.type) {
        case GeoType::Polyline:
        case GeoType::Line:
        case GeoType::Arc: {
          if (!Wants(net, kLines)) break;
          proto.kind = PrimKind::Polyline;
          proto.cls = PrimClass::Line;
          proto.color = color(kCLines);
          proto.style = Style(s, net, m, view);
          if (g.type == GeoType::Arc)
            Lines(layer, proto,
                  ArcPoints(g.points[0], g.points[1], g.points[2], false,
                            ArcSteps(g.points, m, identity, view, opt_.selection ? 1.0 : 3.0)),
                  m, identity, view);
          else if (g.points.size() >= 2) Lines(layer, proto, g.points, m, identity, view);
          break;
        }
        case GeoType::Marker: {
          if (!Wants(net, kMarkers)) break;
          proto.kind = PrimKind::Marker;
          proto.cls = PrimClass::Marker;
          proto.color = color(kCMarkers);
          proto.style = Style(s, net, m, view);
          std::uint32_t first;
          if (!Project(g.points, m, identity, view, &first, &proto.depth)) break;
          const double size = net.markerSize * kMarkerPixels * (proto.highlighted ? db_.highlightMarkerScale : 1.0);
          Add(layer, proto, first, 1, size + 2);
          break;
        }
        case GeoType::Text: {
          if (!Wants(net, kText)) break;
          proto.kind = PrimKind::Text;
          proto.cls = PrimClass::Text;
          proto.color = color(kCText);
          proto.style = Style(s, net, m, view);
          std::uint32_t first;
          if (!Project(g.points, m, identity, view, &first, &proto.depth)) break;
          const double px = out_.styles[proto.style].textPixels;
          Add(layer, proto, first, 1, px * (g.text.size() + 2));
          break;
        }
        case GeoType::Image: {
          if (!Wants(net, kImages) || !g.image) break;
          proto.kind = PrimKind::Image;
          proto.cls = PrimClass::Image;
          proto.style = Style(s, net, m, view);
          std::uint32_t first;
          if (!Project(g.points, m, identity, view, &first, &proto.depth)) break;
          Add(layer, proto, first, 1, std::max(g.image->width, g.image->height));
          break;
        }
        case GeoType::Circle: {
          const auto pts = ArcPoints(g.points[0], g.points[1], g.points[2], true);
          if (pts.empty()) break;
          proto.style = Style(s, net, m, view);
          if (Wants(net, kFaces)) {
            Prim f = proto;
            f.kind = PrimKind::Polygon;
            f.cls = PrimClass::Face;
            f.color = color(kCFaces);
            Lines(layer, f, pts, m, identity, view);
          }
          if (Wants(net, kLines)) {
            Prim e = proto;
            e.kind = PrimKind::Polyline;
            e.cls = PrimClass::Line;
            e.color = color(kCLines);
            Lines(layer, e, pts, m, identity, view);
          }
          break;
        }
        case GeoType::Polygon: {
          proto.style = Style(s, net, m, view);
          if (Wants(net, kFaces)) {
            Prim f = proto;
            f.kind = PrimKind::Polygon;
            f.cls = PrimClass::Face;
            f.color = color(kCFaces);
            Lines(layer, f, g.points, m, identity, view);
          }
          if (Wants(net, kEdges)) {
            Prim e = proto;
            e.kind = PrimKind::Polyline;
            e.cls = PrimClass::Edge;
            e.closed = true;
            e.color = color(kCEdges);
            Lines(layer, e, g.points, m, identity, view);
          }
          break;
        }
        case GeoType::Shell: EmitShell(g, proto, s, net, m, identity, layer, locked); break;
        case GeoType::Grid: EmitGrid(g, proto, s, net, m, identity, layer); break;
        case GeoType::Light: break;
      }
    }
  }

  // What the markers of one segment visit share.
  struct MarkerRun {
    bool started = false, wanted = false;
    Prim proto;
    double size = 0.0, highlightedSize = 0.0;
    // While markers are thinned: whether the run's markers take crowding cells (all but those
    // a callback draws), and from their points rather than the primitives' places.
    bool takes = false, takesAtPoint = false;
  };

  // Markers from the segment's kept points (see GeometryGrid), the items from..to-1 of the
  // candidates (of the segment's items when `only` is null): the same primitives as the general
  // path makes, without reaching into the items' own storage. Most of a whole job's primitives
  // are markers: their storage is claimed once for the run, each made in its place.
  // kThin is thin_, known to the loop, so that a list not thinned pays nothing for it.
  template <bool kThin>
  void EmitMarkers(const GeometryGrid& grid, const std::vector<std::uint32_t>* only, std::size_t from, std::size_t to,
                   Segment* s, const NetAttrs& net, const Mat4& m, bool identity, int layer, MarkerRun& run) {
    const View& view = out_.layers[layer].view;
    if (!run.started) {
      run.started = true;
      run.wanted = Wants(net, kMarkers);
      if (run.wanted) {
        run.proto.kind = PrimKind::Marker;
        run.proto.cls = PrimClass::Marker;
        run.proto.color = Color(net, kCMarkers);
        run.proto.style = Style(s, net, m, view);
        run.proto.count = 1;
        run.size = net.markerSize * kMarkerPixels;
        run.highlightedSize = net.markerSize * kMarkerPixels * db_.highlightMarkerScale;
        if (thin_) {
          const bool plain = net.dcMarkerCallback.empty();
          run.takesAtPoint = !plain && db_.markerCallbacks.count(net.dcMarkerCallback) == 0;
          run.takes = plain || run.takesAtPoint;
        }
      }
    }
    if (!run.wanted) return;
    std::vector<Prim>& prims = out_.layers[layer].prims;
    const std::size_t p0 = prims.size(), v0 = out_.pixels.size();
    prims.reserve(p0 + (to - from));
    out_.pixels.reserve(v0 + (to - from));
    Vec3* const pixels = out_.pixels.data() + v0;
    const bool anyHighlighted = !db_.highlighted.empty();
    std::size_t k = 0;
    // The storage is filled with the run's primitive (and the points' storage claimed) a block
    // at a time, just before the block's markers are made in it, so that it is still in the
    // cache when they are.
    constexpr std::size_t kBlock = 256;
    std::size_t filled = 0;
    Prim* made = prims.data() + p0;
    for (std::size_t item = from; item < to; ++item) {
      if (k == filled) {
        prims.insert(prims.end(), std::min(kBlock, to - item), run.proto);
        filled = prims.size() - p0;
        made = prims.data() + p0;
        out_.pixels.resize(v0 + filled);
      }
      const std::size_t index = only ? (*only)[item] : item;
      const Vec3& at = grid.points[grid.line[index]];
      const Vec3 w = identity ? at : m.Apply(at);
      Vec3 px;
      if (!view.WorldToPixels(w, &px)) continue;
      const HC_KEY key = grid.key[index];
      const bool highlighted = anyHighlighted && db_.highlighted.count(key) != 0;
      if (!opt_.selection) {
        const double margin = (highlighted ? run.highlightedSize : run.size) + 2;
        if (px.x < -margin || px.y < -margin || px.x > out_.width + margin || px.y > out_.height + margin) continue;
      }
      bool keep = true;
      if constexpr (kThin) {
        // The same test as the painter's, on the same numbers: the place it is drawn at is
        // the primitive's, kept in single precision.
        const float depth = static_cast<float>(px.z);
        AtDepth(depth);
        if (thinFailed_) break;
        if (run.takes && !highlighted)
          keep = run.takesAtPoint ? out_.markerCells.Take(px.x, px.y, run.size)
                                  : out_.markerCells.Take(static_cast<float>(px.x), static_cast<float>(px.y), run.size);
      }
      // Made in its place whether it is kept or not, and then counted or not: a marker turned
      // away leaves its place to the next (none is highlighted, the only field not written).
      Prim& p = made[k];
      p.key = key;
      p.geometry = s->geometry[index].get();
      if (highlighted) {
        p.highlighted = true;
        p.color = db_.highlightColor;
      }
      p.first = static_cast<std::uint32_t>(v0 + k);
      p.depth = static_cast<float>(px.z);
      p.order = order_;
      p.x = static_cast<float>(px.x);
      p.y = static_cast<float>(px.y);
      pixels[k] = px;
      if (keepWorld_) out_.world.push_back(w);
      order_ += keep;
      k += keep;
    }
    prims.resize(p0 + k);
    out_.pixels.resize(v0 + k);
  }

  void EmitShell(const Geometry& g, Prim proto, Segment* s, const NetAttrs& net, const Mat4& m, bool identity,
                 int layer, bool locked) {
    const View& view = out_.layers[layer].view;
    proto.style = Style(s, net, m, view);
    const bool faces = Wants(net, kFaces), edges = Wants(net, kEdges);
    const ImageData* texture = nullptr;
    if (faces && net.colors[kCFaces].kind == ColorSpec::Kind::Texture && g.paramsPerVertex >= 2) {
      auto t = db_.textures.find(net.colors[kCFaces].texture);
      if (t != db_.textures.end()) {
        auto img = db_.namedImages.find(t->second.source);
        if (img != db_.namedImages.end()) texture = img->second.get();
      }
    }
    std::unordered_set<std::uint64_t> seen;
    int faceIndex = 0;
    std::vector<Vec3> pts;
    for (std::size_t i = 0; i < g.faces.size(); i += std::abs(g.faces[i]) + 1, ++faceIndex) {
      const int n = std::abs(g.faces[i]);
      const int* idx = &g.faces[i + 1];
      if (faces && g.faces[i] > 0) {
        pts.clear();
        for (int k = 0; k < n; ++k) pts.push_back(g.points[idx[k]]);
        Prim f = proto;
        f.cls = PrimClass::Face;
        f.offset = faceIndex;
        f.kind = PrimKind::Polygon;
        RGB c = ResolveColor(net.colors[kCFaces], net.colorMap.get());
        if (net.colors[kCFaces].kind == ColorSpec::Kind::Texture) c = {1, 1, 1};
        if (!locked) {
          auto fc = g.faceColors.find(faceIndex);
          if (fc != g.faceColors.end()) c = ResolveColor(fc->second, net.colorMap.get());
        }
        f.color = proto.highlighted ? db_.highlightColor : c;
        if (texture && !proto.highlighted) {
          f.kind = PrimKind::TexturedFace;
          f.texture = texture;
          f.uvFirst = static_cast<std::uint32_t>(out_.uvs.size());
          for (int k = 0; k < n; ++k)
            out_.uvs.push_back(
                {g.vertexParams[idx[k] * g.paramsPerVertex], g.vertexParams[idx[k] * g.paramsPerVertex + 1]});
        }
        Lines(layer, f, pts, m, identity, view);
      }
      if (edges) {
        for (int k = 0; k < n; ++k) {
          const int a = idx[k], b = idx[(k + 1) % n];
          const auto key =
              (static_cast<std::uint64_t>(std::min(a, b)) << 32) | static_cast<std::uint32_t>(std::max(a, b));
          if (!seen.insert(key).second) continue;
          Prim e = proto;
          e.kind = PrimKind::Polyline;
          e.cls = PrimClass::Edge;
          e.offset = a;
          RGB c = ResolveColor(net.colors[kCEdges], net.colorMap.get());
          if (!locked) {
            auto ec = g.edgeColors.find({std::min(a, b), std::max(a, b)});
            if (ec != g.edgeColors.end()) c = ResolveColor(ec->second, net.colorMap.get());
          }
          e.color = proto.highlighted ? db_.highlightColor : c;
          Lines(layer, e, {g.points[a], g.points[b]}, m, identity, view);
        }
      }
    }
  }

  void EmitGrid(const Geometry& g, Prim proto, Segment* s, const NetAttrs& net, const Mat4& m, bool identity,
                int layer) {
    const View& view = out_.layers[layer].view;
    proto.style = Style(s, net, m, view);
    const Vec3 o = g.points[0], d1 = g.points[1] - o, d2 = g.points[2] - o;
    auto at = [&](int i, int j) { return o + d1 * i + d2 * j; };
    if (Wants(net, kFaces)) {
      Prim f = proto;
      f.kind = PrimKind::Polygon;
      f.cls = PrimClass::Face;
      f.color = proto.highlighted ? db_.highlightColor : Color(net, kCFaces);
      for (int j = 0; j < g.count2; ++j)
        for (int i = 0; i < g.count1; ++i) {
          f.offset = j * g.count1 + i;
          Lines(layer, f, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, m, identity, view);
        }
    }
    if (Wants(net, kEdges)) {
      Prim e = proto;
      e.kind = PrimKind::Polyline;
      e.cls = PrimClass::Edge;
      e.color = proto.highlighted ? db_.highlightColor : Color(net, kCEdges);
      if (Wants(net, kFaces) && out_.layers[layer].hiddenSurfaces) {
        EmitGridEdgesOverFaces(g, e, at, m, identity, layer);
        return;
      }
      for (int j = 0; j <= g.count2; ++j) Lines(layer, e, {at(0, j), at(g.count1, j)}, m, identity, view);
      for (int i = 0; i <= g.count1; ++i) Lines(layer, e, {at(i, 0), at(i, g.count2)}, m, identity, view);
    }
  }

  // A grid's edges lie in the plane of its faces: in painter's order a whole line, sorted by its
  // middle, went under every cell nearer than that. Each edge is drawn cell by cell instead, no
  // farther than the cells on either side of it, so it comes after them (at equal depth lines
  // follow faces).
  template <class At>
  void EmitGridEdgesOverFaces(const Geometry& g, const Prim& e, const At& at, const Mat4& m, bool identity, int layer) {
    const View& view = out_.layers[layer].view;
    const int n1 = g.count1 + 1, n2 = g.count2 + 1;
    // The nodes' depths; NaN where a node cannot be projected (behind a perspective eye).
    std::vector<double> node(static_cast<std::size_t>(n1) * n2, std::nan(""));
    for (int j = 0; j < n2; ++j)
      for (int i = 0; i < n1; ++i) {
        Vec3 px;
        const Vec3 p = at(i, j);
        if (view.WorldToPixels(identity ? p : m.Apply(p), &px)) node[static_cast<std::size_t>(j) * n1 + i] = px.z;
      }
    auto depthAt = [&](int i, int j) { return node[static_cast<std::size_t>(j) * n1 + i]; };
    // A cell's depth as its face is sorted (the mean of its corners); +inf outside the grid.
    auto cell = [&](int i, int j) {
      if (i < 0 || j < 0 || i >= g.count1 || j >= g.count2) return HUGE_VAL;
      return (depthAt(i, j) + depthAt(i + 1, j) + depthAt(i + 1, j + 1) + depthAt(i, j + 1)) / 4.0;
    };
    auto piece = [&](const Vec3& a, const Vec3& b, double bound) {
      auto& prims = out_.layers[layer].prims;
      const std::size_t before = prims.size();
      Lines(layer, e, {a, b}, m, identity, view);
      if (std::isnan(bound)) return;
      for (std::size_t k = before; k < prims.size(); ++k)
        prims[k].depth = static_cast<float>(std::min<double>(prims[k].depth, bound));
    };
    for (int j = 0; j < n2; ++j)
      for (int i = 0; i < g.count1; ++i) piece(at(i, j), at(i + 1, j), std::min(cell(i, j - 1), cell(i, j)));
    for (int i = 0; i < n1; ++i)
      for (int j = 0; j < g.count2; ++j) piece(at(i, j), at(i, j + 1), std::min(cell(i - 1, j), cell(i, j)));
  }

  Database& db_;
  DrawList& out_;
  const DrawOptions& opt_;
  Segment* start_;
  const bool keepWorld_ = opt_.selection;  // world points serve picking alone
  const bool thin_ = opt_.thinMarkers && opt_.classOrder && !opt_.selection;
  bool thinFailed_ = false;
  bool layerDepthMatters_ = false, layerDepthSet_ = false;
  float layerDepth_ = 0.0f;
  std::uint32_t order_ = 0;
  std::vector<Vec3> sample_;  // the points of a long run that are projected (see Sampled)
  Segment* styleFor_ = nullptr;
  std::uint32_t styleIndex_ = 0;
  std::vector<std::uint32_t> candidates_;
  std::vector<std::uint8_t> marks_;
  std::vector<Vec3> arc_;  // the points of the arc being drawn
  Vec3 pick0_, pick1_;     // the picked region in pixels, widened by the proximity
};

}  // namespace

namespace {

// Far before near, then faces, lines, markers and text at equal depth; NaN depths count as 0
// and both zeros as one.
static_assert(static_cast<int>(PrimClass::Image) < 8, "a class takes three bits of the key");
std::uint64_t PainterKey(const Prim& p) {
  float depth = std::isnan(p.depth) || p.depth == 0.0f ? 0.0f : p.depth;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &depth, sizeof bits);
  // Bits that rise with the value, turned round so that the farthest comes first.
  bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
  bits = ~bits;
  return (static_cast<std::uint64_t>(bits) << 3) | (static_cast<std::uint8_t>(p.cls) & 7u);
}

// Sorts by key (35 bits), keeping the order of equal keys: least significant digit first,
// 12 bits a pass, passes over a digit that all keys share skipped.
void RadixSort(std::vector<DrawList::SortKey>& keys, std::vector<DrawList::SortKey>& spare) {
  constexpr int kBits = 12, kBuckets = 1 << kBits;
  spare.resize(keys.size());
  std::vector<DrawList::SortKey>* from = &keys;
  std::vector<DrawList::SortKey>* to = &spare;
  std::array<std::uint32_t, kBuckets> count;
  for (int shift = 0; shift < 36; shift += kBits) {
    count.fill(0);
    for (const DrawList::SortKey& k : *from) ++count[(k.key >> shift) & (kBuckets - 1)];
    if (std::any_of(count.begin(), count.end(), [&](std::uint32_t c) { return c == from->size(); })) continue;
    std::uint32_t at = 0;
    for (std::uint32_t& c : count) {
      const std::uint32_t n = c;
      c = at;
      at += n;
    }
    for (const DrawList::SortKey& k : *from) (*to)[count[(k.key >> shift) & (kBuckets - 1)]++] = k;
    std::swap(from, to);
  }
  if (from != &keys) keys.swap(spare);
}

DrawOptions Unthinned(const DrawOptions& opt) {
  DrawOptions o = opt;
  o.thinMarkers = false;
  return o;
}

}  // namespace

bool DrawList::Build(Database& db, HC_KEY driverKey, const DrawOptions& opt) {
  // A list built for every frame of a tilted view would start thinned and be built again each
  // time: after thinning failed, it is built without until a build sorts no layer by depth.
  const bool thin = opt.thinMarkers && !thinningFails_;
  bool failed = false;
  if (thin) {
    const bool ok = BuildOnce(db, driverKey, opt, &failed);
    if (!failed) return ok;
    thinningFails_ = true;
  }
  const bool ok = BuildOnce(db, driverKey, Unthinned(opt), &failed);
  if (opt.thinMarkers) thinningFails_ = ok && depthOrdered_;
  return ok;
}

bool DrawList::BuildOnce(Database& db, HC_KEY driverKey, const DrawOptions& opt, bool* thinFailed) {
  depthOrdered_ = false;
  // Layers take their storage back in the order they are built again (the last pushed is the
  // first taken), so the big scene layer gets the big vector and does not grow it each frame.
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    it->prims.clear();
    spare.push_back(std::move(it->prims));
  }
  layers.clear();
  pixels.clear();
  world.clear();
  uvs.clear();
  styles.clear();
  classes.clear();
  Segment* driver = db.SegmentByKey(driverKey);
  if (!driver) return false;
  const DriverState& ds = db.Driver(driver->key);
  width = opt.width > 0 ? opt.width : ds.width;
  height = opt.height > 0 ? opt.height : ds.height;
  const DriverOptions& dopt = driver->attrs.driver;
  if (dopt.physicalWidth && *dopt.physicalWidth > 0) pixelsPerCm = width / *dopt.physicalWidth;
  if (dopt.selectionProximity) selectionProximityCm = *dopt.selectionProximity;
  Segment* start = opt.start ? db.SegmentByKey(opt.start) : nullptr;
  if (opt.start && !start) return false;
  NetAttrs inherited = driver->parent ? db.NetByOwners(driver->parent) : NetAttrs{};
  const Mat4 m = driver->parent ? db.NetMatrixByOwners(driver->parent) : Mat4{};
  {
    NetAttrs mine = inherited;
    db.ApplySegment(mine, driver);
    background = ResolveColor(mine.colors[kCWindows], mine.colorMap.get());
  }
  Walker w(db, *this, opt, start);
  w.BuildLayer(driver, inherited, m, start == nullptr && opt.overlays != 2, 0);
  if (w.ThinFailed()) return !(*thinFailed = true);
  for (Layer& layer : layers) {
    if (!layer.hiddenSurfaces) continue;
    // Painter's order: far to near; at equal depth faces, then lines, markers and text.
    auto& prims = layer.prims;
    if (prims.empty()) continue;
    // One pass reads what the order needs: whether every primitive lies at one depth (a plan
    // view at one elevation), each one's class, and whether they are in class order already.
    // Where the classes will be painted one after the other, they are read into the list's
    // class array directly.
    const bool keepClasses = opt.classOrder && !opt.selection;
    const std::size_t classesAt = classes.size();
    if (keepClasses) classes.resize(classesAt + prims.size());
    std::uint8_t* const cls =
        keepClasses ? classes.data() + classesAt : (sortClasses.resize(prims.size()), sortClasses.data());
    std::array<std::size_t, 8> count{};
    bool flat = true, ordered = true;
    {
      const float depth0 = prims.front().depth;
      std::uint8_t before = 0;
      for (std::size_t i = 0; i < prims.size(); ++i) {
        const std::uint8_t c = static_cast<std::uint8_t>(static_cast<unsigned>(prims[i].cls) & 7u);
        cls[i] = c;
        ++count[c];
        ordered = ordered && before <= c;
        before = c;
        flat = flat && prims[i].depth == depth0;
      }
    }
    // Thinned markers hold only where the layer is drawn in the order it was made.
    if (!flat && layer.markersThinned) return !(*thinFailed = true);
    if (flat) {
      // A plan view at one elevation: the order by class alone, kept within a class (the
      // general sort is a tenth of a whole-job frame). Each class's runs of primitives are
      // copied whole, class by class, into the storage kept from the frame before (which then
      // keeps this frame's).
      if (ordered) {
        if (keepClasses) classes.resize(classesAt);
        continue;
      }
      if (keepClasses) {
        layer.byClass = true;
        layer.classesAt = classesAt;
        for (std::size_t c = 0; c < count.size(); ++c)
          if (count[c] != 0) layer.classMask = static_cast<std::uint8_t>(layer.classMask | (1u << c));
        continue;
      }
      std::vector<Prim>& sorted = sortScratch;
      sorted.clear();
      sorted.reserve(prims.size());
      for (std::uint8_t c = 0; c < count.size(); ++c) {
        if (count[c] == 0) continue;
        for (std::size_t i = 0; i < prims.size();) {
          if (cls[i] != c) {
            ++i;
            continue;
          }
          const std::size_t from = i;
          while (i < prims.size() && cls[i] == c) ++i;
          sorted.insert(sorted.end(), prims.begin() + static_cast<std::ptrdiff_t>(from),
                        prims.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      prims.swap(sorted);
      continue;
    }
    if (keepClasses) classes.resize(classesAt);
    // The order is found on small keys that carry what it depends on (depth, then class) and
    // applied once. A tilted view of a whole job sorts a hundred thousand primitives every
    // frame: a stable radix sort does it in a few passes where a comparison sort took a
    // quarter of the frame.
    std::vector<SortKey>& order = sortOrder;
    order.resize(prims.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = {PainterKey(prims[i]), i};
    depthOrdered_ = true;
    RadixSort(order, sortSpare);
    std::vector<Prim>& sorted = sortScratch;
    sorted.resize(prims.size());
    for (std::size_t i = 0; i < order.size(); ++i) sorted[i] = std::move(prims[order[i].index]);
    prims.swap(sorted);
  }
  return true;
}

}  // namespace gk
