#pragma once
// Where a segment's geometry lies, so that drawing and picking visit only the items near the
// window or the picked point. A job holds a hundred thousand points in one segment; when the
// user zooms in, nearly all of them lie outside the window and none should cost a projection.
//
// The items are sorted into a coarse grid over the segment's own (object) coordinates; each
// cell knows the box around its items and what could widen them on screen (the longest text,
// the largest image, whether it holds markers), so a whole cell can be left out when even its
// widest item could not reach the window. Arcs and circles are boxed by their circle; items
// with no simple box (grids, lights) are always visited.
//
// The grid belongs to its segment and is rebuilt on the first use after the segment's
// geometry changed (Segment::geometryEdits). Use it under the database lock.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/db/GkMath.h"

namespace gk {

struct Geometry;
struct Segment;

struct GeometryGrid {
  struct Cell {
    Vec3 lo, hi;
    std::size_t longestText = 0;  // characters; 0: no text in the cell
    double largestImage = 0.0;    // pixels
    bool markers = false;
    std::vector<std::uint32_t> items;  // indexes into the segment's geometry
  };

  std::uint64_t edits = 0;  // the segment's geometryEdits when this was built or last added to
  std::size_t added = 0;    // items added at the end since it was built (visited always)
  std::vector<Cell> cells;
  std::vector<std::uint32_t> always;
  // The points and keys of the segment's markers, short polylines and arcs by item index. A walk
  // over a hundred thousand points and figures reads these few arrays in order instead of each
  // item's own storage, which lies scattered in memory; they change with the segment's geometry
  // only. Longer polylines are read where they are (their many points outweigh finding them),
  // so the copy stays small beside the items themselves.
  static constexpr std::size_t kMaxKeptPoints = 16;
  enum Kind : std::uint8_t { kOther, kMarker, kPolyline, kArc };
  std::vector<Kind> kind;
  std::vector<std::int32_t> key;    // of the items kept
  std::vector<std::uint32_t> line;  // their points: points line[i] .. line[i + 1] - 1
  std::vector<Vec3> points;         // of these
  // Arcs: their circles, arcFrames[arcOf[i]] for item i.
  std::vector<std::uint32_t> arcOf;
  std::vector<ArcFrame> arcFrames;

  // Segments with fewer items are walked as they are: the grid would cost more than it saves.
  static constexpr std::size_t kMinItems = 256;

  // The segment's grid, built or rebuilt as needed; null for small segments.
  static const GeometryGrid* For(Segment& s);

 private:
  // Keeps item i's points, key and kind when it is a marker, a short polyline or an arc.
  static void Keep(GeometryGrid& grid, const Geometry& g, std::size_t i);
};

}  // namespace gk
