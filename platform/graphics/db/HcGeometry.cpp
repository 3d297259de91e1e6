// Geometry insertion and queries.

#include <cmath>
#include <cstring>

#include "platform/graphics/db/Database.h"

using gk::Database;
using gk::Geometry;
using gk::GeoType;
using gk::Locked;
using gk::Segment;
using gk::Vec3;

namespace {

// Infinities fail this test as well as NaN, so the "not a number" errors raised from it cover
// both.
bool FinitePoint(double x, double y, double z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// Widens a caller's HPoint to the Vec3 that geometry stores; the Show routines for polylines and
// arcs narrow the values back to float on the way out.
Vec3 V(const HPoint& p) { return {p.x, p.y, p.z}; }

// Callers run this before AddGeometry, so a rejected point list leaves no half-built geometry
// behind. The count is tested first, which means that a zero or negative count never reaches the
// loop, and one non-finite point rejects the whole list.
bool PointsOk(Database& db, const char* routine, int count, const HPoint* pts, int minimum) {
  if (count < minimum || !pts) {
    db.Error(routine, "needs at least " + std::to_string(minimum) + " points");
    return false;
  }
  for (int i = 0; i < count; ++i)
    if (!FinitePoint(pts[i].x, pts[i].y, pts[i].z)) {
      db.Error(routine, "a point is not a number");
      return false;
    }
  return true;
}

// A null name stands for the calling thread's open segment. Any other name is resolved relative to
// that segment, and the true argument lets missing segments on the path be created. The QK entry
// points refuse null themselves, since passing it on would quietly insert into the open segment
// instead.
Segment* Target(Database& db, const char* routine, const char* segment) {
  if (!segment) return db.OpenSegment(routine);
  return db.ResolveFromOpen(routine, segment, true);
}

// Builds a polyline one point per call. The first call after a restart creates the geometry and
// remembers it in the segment's currentInk; later calls append to it and return the same key.
// Three calls therefore give one polyline of three points, not three geometries. The stroke
// belongs to the segment, so calls that name different segments grow separate strokes.
HC_KEY Ink(const char* routine, const char* segment, double x, double y, double z) {
  Locked l;
  Database& db = l.db();
  Segment* s = Target(db, routine, segment);
  if (!s) return 0;
  if (!FinitePoint(x, y, z)) {
    db.Error(routine, "a point is not a number");
    return 0;
  }
  // A rejected point returns before this, so it neither starts a stroke nor ends the one in
  // progress.
  if (!s->currentInk) {
    Geometry* g = db.AddGeometry(s, GeoType::Polyline, routine);
    if (!g) return 0;
    g->ink = true;
    s->currentInk = g;
  }
  s->currentInk->points.push_back({x, y, z});
  // Most calls extend geometry that already exists, where AddGeometry is not involved, so the
  // change has to be reported here.
  Database::GeometryChanged(s);
  return s->currentInk->key;
}

// Shared insertion path for point-list geometry: polylines, lines, polygons and shells directly,
// arcs, circles and grids through ThreePoint. The type and minimum count are all that differ here.
// Callers that need more data, such as faces or grid counts, look the new geometry up by the
// returned key and fill it in; 0 means that nothing was added.
HC_KEY Polyline(const char* routine, const char* segment, int count, const HPoint* pts,
                GeoType type = GeoType::Polyline, int minimum = 2) {
  Locked l;
  Database& db = l.db();
  Segment* s = Target(db, routine, segment);
  if (!s || !PointsOk(db, routine, count, pts, minimum)) return 0;
  Geometry* g = db.AddGeometry(s, type, routine);
  if (!g) return 0;
  g->points.reserve(count);
  for (int i = 0; i < count; ++i) g->points.push_back(V(pts[i]));
  return g->key;
}

HC_KEY Marker(const char* routine, const char* segment, double x, double y, double z) {
  Locked l;
  Database& db = l.db();
  Segment* s = Target(db, routine, segment);
  if (!s) return 0;
  if (!FinitePoint(x, y, z)) {
    db.Error(routine, "a point is not a number");
    return 0;
  }
  Geometry* g = db.AddGeometry(s, GeoType::Marker, routine);
  if (!g) return 0;
  g->points.push_back({x, y, z});
  return g->key;
}

// Null pointers have to be caught before the points are copied into the local array. Each point is
// dereferenced there, so the null check in PointsOk, which sees only the array, would come too
// late.
HC_KEY ThreePoint(const char* routine, const char* segment, GeoType type, const HPoint* a, const HPoint* b,
                  const HPoint* c) {
  if (!a || !b || !c) {
    Locked l;
    l.db().Error(routine, "needs three points");
    return 0;
  }
  const HPoint pts[3] = {*a, *b, *c};
  return Polyline(routine, segment, 3, pts, type, 3);
}

// Checks the position, size and format in full before adding geometry, so an error leaves the
// segment as it was. Images go to the open segment only; there is no segment argument.
HC_KEY Image(const char* routine, double x, double y, double z, const char* format, int width, int height,
             const void* data) {
  Locked l;
  Database& db = l.db();
  Segment* s = db.OpenSegment(routine);
  if (!s) return 0;
  // The size limit applies to each side separately, so 32768 by 1 is accepted and 32769 by 1 is
  // not.
  if (!FinitePoint(x, y, z) || width <= 0 || height <= 0 || width > 32768 || height > 32768 || !data) {
    db.Error(routine, "an image needs a position, a size and pixels");
    return 0;
  }
  std::string name;
  bool rgb = false;
  // The format must contain a bare "rgb" and may carry "name=...". The name is trimmed and
  // lower-cased, so " Logo" and "logo" share one entry. An item in the wrong form, such as "rgb=1"
  // or "name" without a value, falls through to the error.
  for (const gk::OptionItem& it : gk::SplitOptions(format ? format : "")) {
    if (it.name == "rgb" && !it.hasValue) rgb = true;
    else if (it.name == "name" && it.hasValue) name = gk::Lower(gk::Trim(it.value));
    else {
      db.Error(routine, "unknown image format item '" + it.name + "'");
      return 0;
    }
  }
  if (!rgb) {
    db.Error(routine, "only \"rgb\" images are known");
    return 0;
  }
  auto img = std::make_shared<gk::ImageData>();
  img->width = width;
  img->height = height;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Copies the pixels, so the caller may free its buffer after the call. The data must hold three
  // bytes per pixel with no padding between rows: a 4 by 2 image reads 24 bytes. The cast makes
  // the product a size_t; 30000 by 30000 needs 2,700,000,000 bytes, which would overflow a 32-bit
  // int.
  img->rgb.assign(bytes, bytes + static_cast<std::size_t>(width) * height * 3);
  Geometry* g = db.AddGeometry(s, GeoType::Image, routine);
  if (!g) return 0;
  g->points.push_back({x, y, z});
  g->image = img;
  // The geometry and the name table refer to the same ImageData. Reusing a name points the table
  // at the newer image, while the earlier geometry keeps its own reference.
  if (!name.empty()) db.namedImages[name] = img;
  ++db.baseRevision;
  return g->key;
}

}  // namespace

// Ends the current stroke, so that the next Insert_Ink on this segment starts a new polyline.
// Without it, separate strokes would be joined into one.
void HC_Restart_Ink() {
  Locked l;
  if (Segment* s = l.db().OpenSegment("Restart_Ink")) l.db().EndInk(s);
}

void HC_Insert_Ink(double x, double y, double z) { Ink("Insert_Ink", nullptr, x, y, z); }
HC_KEY HC_KInsert_Ink(double x, double y, double z) { return Ink("KInsert_Ink", nullptr, x, y, z); }
HC_KEY HC_QKInsert_Ink(const char* segment, double x, double y, double z) {
  if (!segment) {
    Locked l;
    l.db().Error("QKInsert_Ink", "no segment name");
    return 0;
  }
  return Ink("QKInsert_Ink", segment, x, y, z);
}

void HC_Insert_Polyline(int count, const HPoint* points) { Polyline("Insert_Polyline", nullptr, count, points); }
HC_KEY HC_KInsert_Polyline(int count, const HPoint* points) {
  return Polyline("KInsert_Polyline", nullptr, count, points);
}
HC_KEY HC_QKInsert_Polyline(const char* segment, int count, const HPoint* points) {
  if (!segment) {
    Locked l;
    l.db().Error("QKInsert_Polyline", "no segment name");
    return 0;
  }
  return Polyline("QKInsert_Polyline", segment, count, points);
}

// Goes through Polyline for the checks and the insertion, then overwrites the float points with
// the caller's doubles. A coordinate of 0.1 would otherwise be kept as about 0.1000000015.
HC_KEY HC_KInsert_Line(double xa, double ya, double za, double xb, double yb, double zb) {
  const HPoint pts[2] = {{static_cast<float>(xa), static_cast<float>(ya), static_cast<float>(za)},
                         {static_cast<float>(xb), static_cast<float>(yb), static_cast<float>(zb)}};
  if (!FinitePoint(xa, ya, za) || !FinitePoint(xb, yb, zb)) {
    Locked l;
    l.db().Error("Insert_Line", "a point is not a number");
    return 0;
  }
  // Held across the insertion and the overwrite, so other threads that take the lock don't see the
  // rounded points in between. Polyline takes the lock again, so Locked has to allow nesting on
  // one thread.
  Locked l;
  const HC_KEY k = Polyline("Insert_Line", nullptr, 2, pts, GeoType::Line);
  // Keep the caller's double precision.
  if (Geometry* g = l.db().GeometryByKey(k)) {
    g->points = {{xa, ya, za}, {xb, yb, zb}};
    // The points were replaced after AddGeometry, so the owner has to be told again.
    Database::GeometryChanged(g->owner);
  }
  return k;
}
void HC_Insert_Line(double xa, double ya, double za, double xb, double yb, double zb) {
  HC_KInsert_Line(xa, ya, za, xb, yb, zb);
}

void HC_Insert_Marker(double x, double y, double z) { Marker("Insert_Marker", nullptr, x, y, z); }
HC_KEY HC_KInsert_Marker(double x, double y, double z) { return Marker("KInsert_Marker", nullptr, x, y, z); }
HC_KEY HC_QKInsert_Marker(const char* segment, double x, double y, double z) {
  if (!segment) {
    Locked l;
    l.db().Error("QKInsert_Marker", "no segment name");
    return 0;
  }
  return Marker("QKInsert_Marker", segment, x, y, z);
}

HC_KEY HC_KInsert_Text(double x, double y, double z, const char* text) {
  Locked l;
  Database& db = l.db();
  Segment* s = db.OpenSegment("Insert_Text");
  if (!s) return 0;
  if (!text || !FinitePoint(x, y, z)) {
    db.Error("Insert_Text", "text needs a position and a string");
    return 0;
  }
  Geometry* g = db.AddGeometry(s, GeoType::Text, "Insert_Text");
  if (!g) return 0;
  g->points.push_back({x, y, z});
  g->text = text;
  return g->key;
}
void HC_Insert_Text(double x, double y, double z, const char* text) { HC_KInsert_Text(x, y, z, text); }

HC_KEY HC_KInsert_Circular_Arc(const HPoint* start, const HPoint* middle, const HPoint* end) {
  return ThreePoint("KInsert_Circular_Arc", nullptr, GeoType::Arc, start, middle, end);
}
HC_KEY HC_QKInsert_Circular_Arc(const char* segment, const HPoint* start, const HPoint* middle, const HPoint* end) {
  if (!segment) {
    Locked l;
    l.db().Error("QKInsert_Circular_Arc", "no segment name");
    return 0;
  }
  return ThreePoint("QKInsert_Circular_Arc", segment, GeoType::Arc, start, middle, end);
}
HC_KEY HC_KInsert_Circle(const HPoint* first, const HPoint* second, const HPoint* third) {
  return ThreePoint("KInsert_Circle", nullptr, GeoType::Circle, first, second, third);
}

void HC_Insert_Polygon(int count, const HPoint* points) { HC_KInsert_Polygon(count, points); }
HC_KEY HC_KInsert_Polygon(int count, const HPoint* points) {
  return Polyline("Insert_Polygon", nullptr, count, points, GeoType::Polygon, 3);
}

// The whole face list is checked before anything is inserted, so a bad list adds no shell. An
// empty list is accepted and gives a shell with points but no faces.
HC_KEY HC_KInsert_Shell(int point_count, const HPoint* points, int face_list_length, const int* face_list) {
  Locked l;
  Database& db = l.db();
  if (!db.OpenSegment("KInsert_Shell")) return 0;
  if (face_list_length < 0 || (face_list_length > 0 && !face_list)) {
    db.Error("KInsert_Shell", "no face list");
    return 0;
  }
  // The list is a run of records, each a point count followed by that many point indices. For
  // {4,0,1,2,3,3,0,1,4} the loop reads a count of 4 at 0, moves to 5, reads a count of 3 and moves
  // to 9, which is the length. The sign of a count is ignored here but kept in the stored list, so
  // later walks must use the absolute value too.
  for (int i = 0; i < face_list_length;) {
    const int n = std::abs(face_list[i]);
    if (n < 3 || i + 1 + n > face_list_length) {
      db.Error("KInsert_Shell", "face list is cut short or has a face of fewer than 3 points");
      return 0;
    }
    for (int k = 1; k <= n; ++k)
      if (face_list[i + k] < 0 || face_list[i + k] >= point_count) {
        db.Error("KInsert_Shell", "face list names a missing point");
        return 0;
      }
    i += n + 1;
  }
  // One point is enough for a shell. Polyline validates the points themselves, and on failure the
  // lookup below must find no geometry for key 0.
  const HC_KEY k = Polyline("KInsert_Shell", nullptr, point_count, points, GeoType::Shell, 1);
  if (Geometry* g = db.GeometryByKey(k)) g->faces.assign(face_list, face_list + face_list_length);
  return k;
}

// The origin and the two reference points are stored as the three points of the geometry, and the
// counts are added once it exists. The type is compared trimmed and without regard to case.
HC_KEY HC_KInsert_Grid(const char* type, const HPoint* origin, const HPoint* ref1, const HPoint* ref2, int count1,
                       int count2) {
  Locked l;
  Database& db = l.db();
  if (!type || gk::Lower(gk::Trim(type)) != "quadrilateral") {
    db.Error("KInsert_Grid", "only quadrilateral grids are known");
    return 0;
  }
  if (count1 <= 0 || count2 <= 0 || count1 > 10000 || count2 > 10000) {
    db.Error("KInsert_Grid", "grid counts must be between 1 and 10000");
    return 0;
  }
  const HC_KEY k = ThreePoint("KInsert_Grid", nullptr, GeoType::Grid, origin, ref1, ref2);
  if (Geometry* g = db.GeometryByKey(k)) {
    g->count1 = count1;
    g->count2 = count2;
  }
  return k;
}

void HC_Insert_Image(double x, double y, double z, const char* format, int width, int height, const void* data) {
  Image("Insert_Image", x, y, z, format, width, height, data);
}
HC_KEY HC_KInsert_Image(double x, double y, double z, const char* format, int width, int height, const void* data) {
  return Image("KInsert_Image", x, y, z, format, width, height, data);
}

HC_KEY HC_KInsert_Distant_Light(double di, double dj, double dk) {
  Locked l;
  Database& db = l.db();
  Segment* s = db.OpenSegment("KInsert_Distant_Light");
  if (!s) return 0;
  Geometry* g = db.AddGeometry(s, GeoType::Light, "KInsert_Distant_Light");
  if (!g) return 0;
  // The direction is kept as the light's only point, which Move_Distant_Light later replaces.
  g->points.push_back({di, dj, dk});
  return g->key;
}

void HC_Move_Distant_Light(HC_KEY key, double di, double dj, double dk) {
  Locked l;
  Geometry* g = l.db().GeometryByKey(key);
  if (!g || g->type != GeoType::Light)
    return l.db().Error("Move_Distant_Light", "not a light key: " + std::to_string(key));
  g->points = {{di, dj, dk}};
}

// ---------------------------------------------------------------------------------------------

void HC_Open_Geometry(HC_KEY key) {
  // The open geometry is per-thread state, and only one can be open at a time. Its key is stored
  // rather than a pointer, so Open_Face and Open_Edge look it up again and can notice that it has
  // gone.
  Locked l;
  Database& db = l.db();
  Geometry* g = db.GeometryByKey(key);
  if (!g) return db.Error("Open_Geometry", "not a geometry key: " + std::to_string(key));
  auto& t = db.Thread();
  if (t.openGeometry) return db.Error("Open_Geometry", "a geometry is open already");
  t.openGeometry = key;
  // Face -1 means that none is open; 0 is a valid face.
  t.openFace = -1;
  t.edgeOpen = false;
}

void HC_Close_Geometry() {
  Locked l;
  auto& t = l.db().Thread();
  if (!t.openGeometry) return l.db().Error("Close_Geometry", "no geometry is open");
  // Also drops any open face or edge, since their numbers mean nothing without the shell they
  // belong to.
  t.openGeometry = 0;
  t.openFace = -1;
  t.edgeOpen = false;
}

void HC_Open_Face(int face) {
  Locked l;
  Database& db = l.db();
  auto& t = db.Thread();
  Geometry* g = t.openGeometry ? db.GeometryByKey(t.openGeometry) : nullptr;
  if (!g || g->type != GeoType::Shell) return db.Error("Open_Face", "no shell is open");
  int faces = 0;
  // Faces have no index table, so they are counted by stepping over each record: its count plus
  // one entry. For {3,0,1,2,-3,2,1,0} the steps land on 0, 4 and 8, giving two faces, numbered 0
  // and 1.
  for (std::size_t i = 0; i < g->faces.size(); i += std::abs(g->faces[i]) + 1) ++faces;
  if (face < 0 || face >= faces) return db.Error("Open_Face", "no face " + std::to_string(face));
  t.openFace = face;
}

void HC_Close_Face() {
  Locked l;
  auto& t = l.db().Thread();
  if (t.openFace < 0) return l.db().Error("Close_Face", "no face is open");
  t.openFace = -1;
}

void HC_Open_Edge(int vertex1, int vertex2) {
  Locked l;
  Database& db = l.db();
  auto& t = db.Thread();
  Geometry* g = t.openGeometry ? db.GeometryByKey(t.openGeometry) : nullptr;
  if (!g || g->type != GeoType::Shell) return db.Error("Open_Edge", "no shell is open");
  const int n = static_cast<int>(g->points.size());
  if (vertex1 < 0 || vertex2 < 0 || vertex1 >= n || vertex2 >= n || vertex1 == vertex2)
    return db.Error("Open_Edge", "no such edge");
  // Stored smaller vertex first, so that (5,2) and (2,5) name the same edge {2,5}.
  t.openEdge = {std::min(vertex1, vertex2), std::max(vertex1, vertex2)};
  t.edgeOpen = true;
}

void HC_Close_Edge() {
  Locked l;
  auto& t = l.db().Thread();
  if (!t.edgeOpen) return l.db().Error("Close_Edge", "no edge is open");
  t.edgeOpen = false;
}

void HC_MSet_Vertex_Parameters(HC_KEY key, int offset, int count, int number_parameters, const float* parameters) {
  Locked l;
  Database& db = l.db();
  Geometry* g = db.GeometryByKey(key);
  if (!g || g->type != GeoType::Shell) return db.Error("MSet_Vertex_Parameters", "not a shell key");
  const int n = static_cast<int>(g->points.size());
  if (offset < 0 || count < 0 || offset + count > n || number_parameters < 1 || number_parameters > 3 ||
      (count > 0 && !parameters))
    return db.Error("MSet_Vertex_Parameters", "parameters out of range");
  // A different number of parameters changes the layout of the array, so it is rebuilt with zeros
  // and the values of every vertex are dropped. With the same number, vertices outside the given
  // range keep their values.
  if (g->paramsPerVertex != number_parameters) {
    g->paramsPerVertex = number_parameters;
    g->vertexParams.assign(static_cast<std::size_t>(n) * number_parameters, 0.0f);
  }
  // Values are packed by vertex. With two parameters, offset 3 and count 2, floats 6 to 9 are
  // written.
  std::memcpy(g->vertexParams.data() + static_cast<std::size_t>(offset) * number_parameters, parameters,
              sizeof(float) * count * number_parameters);
}

// ---------------------------------------------------------------------------------------------

void HC_Show_Polyline_Count(HC_KEY key, int* count) { HC_Show_Polyline(key, count, nullptr); }

// Meant to be called twice: once with null points to get the count, then with an array that has
// room for that many. Lines are accepted as well as polylines, and so is ink, which is stored as a
// polyline.
void HC_Show_Polyline(HC_KEY key, int* count, HPoint* points) {
  Locked l;
  Geometry* g = l.db().GeometryByKey(key);
  if (!g || (g->type != GeoType::Polyline && g->type != GeoType::Line))
    return l.db().Error("Show_Polyline", "not a polyline key: " + std::to_string(key));
  if (count) *count = static_cast<int>(g->points.size());
  if (points)
    for (std::size_t i = 0; i < g->points.size(); ++i)
      points[i] = {static_cast<float>(g->points[i].x), static_cast<float>(g->points[i].y),
                   static_cast<float>(g->points[i].z)};
}

bool HC_Show_Circular_Arc(HC_KEY key, HPoint* start, HPoint* middle, HPoint* end) {
  Locked l;
  Geometry* g = l.db().GeometryByKey(key);
  if (!g || g->type != GeoType::Arc) {
    l.db().Error("Show_Circular_Arc", "not an arc key: " + std::to_string(key));
    return false;
  }
  // Arcs are inserted through ThreePoint, so they have three points in this order. Each output may
  // be null when the caller doesn't need it.
  HPoint* outs[3] = {start, middle, end};
  for (int i = 0; i < 3; ++i)
    if (outs[i])
      *outs[i] = {static_cast<float>(g->points[i].x), static_cast<float>(g->points[i].y),
                  static_cast<float>(g->points[i].z)};
  return true;
}

void HC_Show_Marker(HC_KEY key, double* x, double* y, double* z) {
  Locked l;
  Geometry* g = l.db().GeometryByKey(key);
  if (!g || g->type != GeoType::Marker) return l.db().Error("Show_Marker", "not a marker key: " + std::to_string(key));
  if (x) *x = g->points[0].x;
  if (y) *y = g->points[0].y;
  if (z) *z = g->points[0].z;
}

void HC_Show_Text(HC_KEY key, double* x, double* y, double* z, char* text, std::size_t size) {
  Locked l;
  Geometry* g = l.db().GeometryByKey(key);
  if (!g || g->type != GeoType::Text) return l.db().Error("Show_Text", "not a text key: " + std::to_string(key));
  if (x) *x = g->points[0].x;
  if (y) *y = g->points[0].y;
  if (z) *z = g->points[0].z;
  gk::CopyOut(g->text, text, size);
}
