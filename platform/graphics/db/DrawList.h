#pragma once
// One driver's picture as a flat list of projected primitives: the renderer paints it and
// selection measures it, so both see exactly the same projection, attributes and draw order.
//
// The walk starts at the driver segment and follows sub-segments and includes; an included
// segment takes its attributes from the segment that includes it. A segment with its own
// camera starts a new layer that is drawn after the layer it sits in (overlays such as the
// heads-up display). Segments no driver reaches are never listed.
//
// Call Build with the database lock held; the list refers to database strings and images,
// so use it before releasing the lock.

#include <cstdint>
#include <vector>

#include "platform/graphics/db/Database.h"
#include "platform/graphics/db/MarkerCells.h"

namespace gk {

enum class PrimKind : std::uint8_t { Polyline, Polygon, Marker, Text, Image, TexturedFace };
// Also the tie-break of the depth sort: faces first, text last.
enum class PrimClass : std::uint8_t { Face, Edge, Line, Marker, Text, Image };

struct Prim {
  PrimKind kind = PrimKind::Polyline;
  PrimClass cls = PrimClass::Line;
  bool closed = false;  // polylines: join the last point to the first
  bool highlighted = false;
  std::uint32_t first = 0;  // into DrawList::pixels / world
  std::uint32_t count = 0;
  std::uint32_t uvFirst = 0;  // textured faces: into DrawList::uvs
  std::uint32_t style = 0;    // into DrawList::styles
  RGB color;
  HC_KEY key = 0;
  int offset = -1;     // face or vertex index within the item
  float depth = 0.0f;  // local window z, larger is farther
  // The first point's pixel, kept in the primitive: a marker is drawn from it without a read
  // elsewhere in memory (primitives in depth order lie in no order of their points).
  float x = 0.0f, y = 0.0f;
  std::uint32_t order = 0;
  const Geometry* geometry = nullptr;
  const ImageData* texture = nullptr;
};

// Attributes shared by the primitives of one segment visit.
struct PrimStyle {
  NetAttrs net;
  HC_KEY segment = 0;
  double textPixels = 12.0;          // font height on screen
  Vec3 textBaseline{1.0, 0.0, 0.0};  // screen direction of the text's x axis (transforms on)
};

struct Layer {
  View view;
  bool hiddenSurfaces = false;
  std::vector<Prim> prims;
  // Set only where DrawOptions::classOrder asked for it: the primitives lie at one depth and
  // are left in the order they were made; the painter's order is theirs class by class (the
  // classes present are the bits of classMask, each primitive's class is
  // DrawList::classes[classesAt + i]).
  bool byClass = false;
  std::uint8_t classMask = 0;
  std::size_t classesAt = 0;
  // Set only where DrawOptions::thinMarkers asked for it: the markers a painter would turn
  // away by their crowding cells (see MarkerCells) were left out while the layer was built,
  // and every marker that would take a cell is listed with its cell taken already.
  bool markersThinned = false;
};

struct DrawOptions {
  HC_KEY start = 0;           // keep only what lies below this segment on the path (0: all)
  bool selection = false;     // keep only visible and selectable primitives, no culling
  int width = 0, height = 0;  // 0: the driver's size
  // Selection may name the window region it tests (local window coordinates, -1..1); then
  // items that cannot come near it (within the selection proximity for a point) are left out.
  bool pickRegion = false;
  bool pickPoint = true;
  double pickX0 = 0, pickX1 = 0, pickY0 = 0, pickY1 = 0;
  // Overlays (segments with the heuristic "quick moves" and what lies below them): 0 draws
  // everything, 1 everything but the overlays (the cached picture), 2 the overlays alone.
  int overlays = 0;
  // Drawing only: a layer whose primitives all lie at one depth (a plan view) keeps them in
  // the order they were made and says how to take them class by class (Layer::byClass), which
  // a painter does without the copy of every primitive that sorting them costs.
  bool classOrder = false;
  // Drawing only, with classOrder: a layer drawn in the order it was made leaves out the
  // markers that its painter would turn away by their crowding cells (Layer::markersThinned),
  // so that a whole job seen at once lists a fraction of its markers. A layer drawn in depth
  // order (a tilted view) is built again without it.
  bool thinMarkers = false;
};

class DrawList {
 public:
  // Builds the list for the driver segment `driver`; false when it is not a driver.
  bool Build(Database& db, HC_KEY driver, const DrawOptions& options);

  std::vector<Layer> layers;
  std::vector<Vec3> pixels;  // x, y from the upper left; z = local window z
  std::vector<Vec3> world;   // beside pixels, for selection only (a drawing list keeps none)
  std::vector<std::array<float, 2>> uvs;
  std::vector<PrimStyle> styles;
  int width = 0;
  int height = 0;
  double pixelsPerCm = 41.0;
  double selectionProximityCm = 0.15;
  RGB background{1.0f, 1.0f, 1.0f};
  // Primitive storage of earlier builds, reused so that a list built again for every frame
  // does not claim fresh memory each time.
  std::vector<std::vector<Prim>> spare;
  // Storage the painter's order is made in, kept from build to build.
  // A primitive's place in the painter's order, far to near and by class at equal depth, packed
  // into one number (the order sorts on it; equal keys keep the list's order).
  struct SortKey {
    std::uint64_t key;
    std::uint32_t index;
  };
  std::vector<Prim> sortScratch;
  std::vector<std::uint8_t> sortClasses;
  std::vector<std::uint8_t> classes;  // the classes of the layers taken class by class
  std::vector<SortKey> sortOrder, sortSpare;
  MarkerCells markerCells;  // the crowding cells of the layer being built (thinMarkers)

 private:
  // Build once; *thinFailed when thinning turned out not to hold (then the list is not usable).
  bool BuildOnce(Database& db, HC_KEY driver, const DrawOptions& options, bool* thinFailed);
  bool depthOrdered_ = false;   // the last build sorted a layer by depth
  bool thinningFails_ = false;  // thinning failed, and no build since drew every layer in order
};

// Pixels of a marker of size 1.0.
constexpr double kMarkerPixels = 7.0;

// Circle through three points (false when they are in line).
bool CircleThrough(const Vec3& a, const Vec3& b, const Vec3& c, Vec3* centre, Vec3* normal);
// Points along the arc from a through b to c (full circle when `full`).
std::vector<Vec3> ArcPoints(const Vec3& a, const Vec3& b, const Vec3& c, bool full);
// The same with at most maxSteps steps (0: no limit; at least 2, 8 for a full circle).
std::vector<Vec3> ArcPoints(const Vec3& a, const Vec3& b, const Vec3& c, bool full, int maxSteps);
// The circle of an arc from a through b to c and its turn from a (see ArcFrame).
ArcFrame ArcFrameOf(const Vec3& a, const Vec3& b, const Vec3& c, bool full);
// The points of ArcPoints from the arc's frame, into `out`.
void ArcPoints(const ArcFrame& frame, const Vec3& a, const Vec3& b, const Vec3& c, bool full, int maxSteps,
               std::vector<Vec3>* out);

}  // namespace gk
