#include "platform/graphics/db/GeometryGrid.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/graphics/db/Database.h"
#include "platform/graphics/db/DrawList.h"

namespace gk {

static_assert(std::is_same_v<HC_KEY, std::int32_t>, "marker keys are kept as 32-bit numbers");

namespace {

// About this many items a cell: small enough that a zoomed-in window visits few items beyond
// those it shows, large enough that testing the cells stays cheap.
constexpr double kItemsPerCell = 32.0;

// The box around what an item draws, in the segment's coordinates; false for items with no
// simple box (grids, lights), which are always visited.
bool ItemBox(const Geometry& g, Vec3* lo, Vec3* hi) {
  switch (g.type) {
    case GeoType::Arc:
    case GeoType::Circle: {
      // Arcs and circles lie on their circle, which lies within a sphere's box.
      if (g.points.size() != 3) break;
      const ArcFrame f = ArcFrameOf(g.points[0], g.points[1], g.points[2], g.type == GeoType::Circle);
      if (!f.ok) break;
      *lo = {f.centre.x - f.r, f.centre.y - f.r, f.centre.z - f.r};
      *hi = {f.centre.x + f.r, f.centre.y + f.r, f.centre.z + f.r};
      return std::isfinite(lo->x + lo->y + lo->z + hi->x + hi->y + hi->z);
    }
    case GeoType::Polyline:
    case GeoType::Line:
    case GeoType::Marker:
    case GeoType::Text:
    case GeoType::Polygon:
    case GeoType::Shell:
    case GeoType::Image: break;
    default: return false;
  }
  // An arc through three points in line is drawn through them.
  if (g.points.empty()) return false;
  Vec3 a = g.points[0], b = g.points[0];
  for (const Vec3& p : g.points) {
    a = {std::min(a.x, p.x), std::min(a.y, p.y), std::min(a.z, p.z)};
    b = {std::max(b.x, p.x), std::max(b.y, p.y), std::max(b.z, p.z)};
  }
  *lo = a;
  *hi = b;
  return true;
}

}  // namespace

void GeometryGrid::Keep(GeometryGrid& grid, const Geometry& g, std::size_t i) {
  Kind k = kOther;
  if (g.type == GeoType::Marker && g.points.size() == 1) k = kMarker;
  else if ((g.type == GeoType::Polyline || g.type == GeoType::Line) && g.points.size() >= 2 &&
           g.points.size() <= kMaxKeptPoints)
    k = kPolyline;
  else if (g.type == GeoType::Arc && g.points.size() == 3) k = kArc;
  if (k == kOther || grid.points.size() + g.points.size() >= 0xFFFFFFFFu) return;
  grid.kind[i] = k;
  grid.key[i] = g.key;
  grid.points.insert(grid.points.end(), g.points.begin(), g.points.end());
  if (k == kArc) {
    grid.arcOf[i] = static_cast<std::uint32_t>(grid.arcFrames.size());
    grid.arcFrames.push_back(ArcFrameOf(g.points[0], g.points[1], g.points[2], false));
  }
}

const GeometryGrid* GeometryGrid::For(Segment& s) {
  if (s.geometry.size() < kMinItems) {
    s.grid.reset();
    return nullptr;
  }
  if (s.grid && s.grid->edits == s.geometryEdits) return s.grid.get();
  // Only items added at the end since (a new point, a shot): they join the grid as items
  // visited always, until they make up an eighth of the segment; then the grid is rebuilt.
  if (s.grid && s.geometryRewritten <= s.grid->edits && s.geometry.size() > s.grid->kind.size() &&
      (s.grid->added + s.geometry.size() - s.grid->kind.size()) * 8 <= s.geometry.size()) {
    GeometryGrid& grid = *s.grid;
    const std::size_t from = grid.kind.size(), n = s.geometry.size();
    grid.line.pop_back();  // the end of the kept points moves
    for (std::size_t i = from; i < n; ++i) {
      grid.line.push_back(static_cast<std::uint32_t>(grid.points.size()));
      grid.kind.push_back(kOther);
      grid.key.push_back(0);
      grid.arcOf.push_back(0);
      Keep(grid, *s.geometry[i], i);
      grid.always.push_back(static_cast<std::uint32_t>(i));
    }
    grid.line.push_back(static_cast<std::uint32_t>(grid.points.size()));
    grid.added += n - from;
    grid.edits = s.geometryEdits;
    return s.grid.get();
  }
  auto grid = std::make_shared<GeometryGrid>();
  grid->edits = s.geometryEdits;
  const std::size_t n = s.geometry.size();
  std::vector<Vec3> lo(n), hi(n);
  std::vector<bool> boxed(n);
  Vec3 all0{1e300, 1e300, 1e300}, all1{-1e300, -1e300, -1e300};
  std::size_t count = 0;
  grid->kind.assign(n, kOther);
  grid->key.assign(n, 0);
  grid->line.assign(n + 1, 0);
  grid->arcOf.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const Geometry& g = *s.geometry[i];
    grid->line[i] = static_cast<std::uint32_t>(grid->points.size());
    Keep(*grid, g, i);
    Vec3 a, b;
    if (!ItemBox(g, &a, &b)) continue;
    if (!std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z)) continue;
    lo[i] = a;
    hi[i] = b;
    boxed[i] = true;
    ++count;
    all0 = {std::min(all0.x, a.x), std::min(all0.y, a.y), std::min(all0.z, a.z)};
    all1 = {std::max(all1.x, b.x), std::max(all1.y, b.y), std::max(all1.z, b.z)};
  }
  grid->line[n] = static_cast<std::uint32_t>(grid->points.size());
  // Cells over the two widest directions of the segment's box; a plan lies in x and y, a
  // section may stand in x and z.
  const double ext[3] = {all1.x - all0.x, all1.y - all0.y, all1.z - all0.z};
  int axisA = 0, axisB = 1;
  if (ext[2] > ext[axisB]) axisB = 2;
  if (ext[axisB] > ext[axisA]) std::swap(axisA, axisB);
  auto coord = [](const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
  const int side = std::clamp(static_cast<int>(std::sqrt(count / kItemsPerCell)), 1, 256);
  const double a0 = coord(all0, axisA), b0 = coord(all0, axisB);
  const double sa = ext[axisA] > 0 ? side / ext[axisA] : 0.0;
  const double sb = ext[axisB] > 0 ? side / ext[axisB] : 0.0;
  grid->cells.resize(static_cast<std::size_t>(side) * side);
  for (auto& c : grid->cells) {
    c.lo = {1e300, 1e300, 1e300};
    c.hi = {-1e300, -1e300, -1e300};
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!boxed[i]) {
      grid->always.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    const Vec3 mid = (lo[i] + hi[i]) * 0.5;
    const int ia = std::clamp(static_cast<int>((coord(mid, axisA) - a0) * sa), 0, side - 1);
    const int ib = std::clamp(static_cast<int>((coord(mid, axisB) - b0) * sb), 0, side - 1);
    Cell& c = grid->cells[static_cast<std::size_t>(ib) * side + ia];
    c.lo = {std::min(c.lo.x, lo[i].x), std::min(c.lo.y, lo[i].y), std::min(c.lo.z, lo[i].z)};
    c.hi = {std::max(c.hi.x, hi[i].x), std::max(c.hi.y, hi[i].y), std::max(c.hi.z, hi[i].z)};
    const Geometry& g = *s.geometry[i];
    if (g.type == GeoType::Text) c.longestText = std::max(c.longestText, g.text.size() + 1);
    if (g.type == GeoType::Marker) c.markers = true;
    if (g.type == GeoType::Image && g.image)
      c.largestImage = std::max<double>(c.largestImage, std::max(g.image->width, g.image->height));
    c.items.push_back(static_cast<std::uint32_t>(i));
  }
  grid->cells.erase(
      std::remove_if(grid->cells.begin(), grid->cells.end(), [](const Cell& c) { return c.items.empty(); }),
      grid->cells.end());
  s.grid = std::move(grid);
  return s.grid.get();
}

}  // namespace gk
