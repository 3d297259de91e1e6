/*
 * Turns job coordinates held as doubles into kit geometry close to a local origin, which the first
 * defined point through ToLocal fixes. Points given one at a time to InkXYZ grow a polyline;
 * lines, station ranges and spline spans are built on it, and RestartInk begins a new one. While
 * breakline capture is on, InkXYZ sends its points to the surface library instead and returns no
 * key. The ink state is shared by all models, and a recursive lock guards it together with the
 * origin and capture state.
 */
#include "app/mapview/NDCModel.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "app/mapview/DoublePrecision.h"
#include "app/mapview/MapHostCalls.h"
#include "app/shell/SurveyUtility.h"
#include "surface/api/kv.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/Spline.h"
#include "tools/calc/StaCalc.h"

namespace {

// Tests use <=, so an elevation at or below this value counts as missing.
constexpr double kNull = -99999999.0;

// The local frame, the ink state and the capture state: one lock for every thread that draws.
std::recursive_mutex& DrawLock() {
  // Recursive because locked methods call others that lock again: InsertLineXYZ holds it while
  // RestartInk, InkXYZ and ToLocal take it.
  static std::recursive_mutex m;
  return m;
}

// The program-wide ink state.
struct InkState {
  // The last point given to InkXYZ in the caller's coordinates, before any shift; it means
  // something only while hasLast is set.
  double last[3] = {0.0, 0.0, 0.0};
  bool hasLast = false;
  HC_KEY key = 0;
  bool restart = true;  // the kit starts a new polyline with the next ink point
};
// One instance serves every model, so one model's run of ink must be finished before another model
// inks, or the two share a polyline.
InkState& Ink() {
  static InkState s;
  return s;
}

bool Defined(double v) { return defined(v) != 0; }

PNT MakePnt(double e, double n, double z) {
  PNT p;
  crds_initPnt(&p);
  p.E = e;
  p.N = n;
  p.Z = z;
  return p;
}

}  // namespace

NDCModel::NDCModel() { Reset(); }

NDCModel::~NDCModel() = default;

void NDCModel::Flush() {
  // Forget the stored doubles of everything under the model before the kit empties it.
  HC_Open_Segment_By_Key(GetModelKey());
  dp_forget_segment_tree();
  HC_Close_Segment();
  HBaseModel::Flush();
}

// The next defined point through ToLocal picks a new origin. Geometry already inserted is not
// moved, so points added afterwards line up with it only if the model is emptied as well.
void NDCModel::Reset() {
  std::lock_guard<std::recursive_mutex> g(DrawLock());
  originDefined_ = 0;
  originE_ = originN_ = originZ_ = 0.0;
  breaklineCapture_ = 0;
  continuation_ = false;
  DefineStyleLibrary();
}

void NDCModel::DefineStyleLibrary() {
  // The index is read once per call, so the hudfont text keeps this colour until the library is
  // defined again.
  const int fg = tw::mapview::host::ForegroundColorIndex();
  HC_Open_Segment("?style library");
  HC_Open_Segment("fcode/nocode");
  HC_Set_Marker_Symbol(".");
  HC_Set_Color_By_Index("markers,lines,edges", 255);
  HC_Set_Marker_Size(0.5);
  HC_Close_Segment();
  HC_Open_Segment("layers/0");
  HC_Set_Marker_Symbol("x");
  HC_Set_Color_By_Index("markers,lines,edges", 255);
  HC_Set_Marker_Size(0.5);
  HC_Close_Segment();
  HC_Open_Segment("mapfont");
  HC_Set_Text_Font("name = tahoma.ttf, size=9px, transforms=off");
  HC_Close_Segment();
  HC_Open_Segment("mapfont2");
  HC_Set_Text_Font("name = tahoma.ttf, size = 9px, transforms=off");
  HC_Close_Segment();
  HC_Open_Segment("hudfont");
  HC_Set_Text_Alignment("<^");
  HC_Set_Color_By_Index("text", fg);
  HC_Set_Text_Font("name = tahoma.ttf, size = 12px, transforms=off");
  HC_Close_Segment();
  HC_Close_Segment();
}

// ---------------------------------------------------------------------------------------------
// Frame

void NDCModel::ToLocal(double* p) {
  std::lock_guard<std::recursive_mutex> g(DrawLock());
  // The origin needs a defined easting and northing; a missing elevation leaves originZ_ as it
  // was. A first point (500000, 200000, 50) becomes (0, 0, 0), and a later (500012.5, 200003, 52)
  // becomes (12.5, 3, 2). Small values matter because the kit takes floats, which near 500000 are
  // about 0.03 apart.
  if (!originDefined_ && Defined(p[0]) && Defined(p[1])) {
    originE_ = p[0];
    originN_ = p[1];
    if (Defined(p[2])) originZ_ = p[2];
    originDefined_ = 1;
  }
  p[0] -= originE_;
  p[1] -= originN_;
  // An undefined elevation takes the origin's elevation value itself.
  p[2] = Defined(p[2]) ? p[2] - originZ_ : originZ_;
}

// The subtraction runs in double, but digits the caller's floats had already dropped stay lost;
// large coordinates should go through ToLocal as doubles.
void NDCModel::ToLocalFloat(float* p) {
  double d[3] = {p[0], p[1], p[2]};
  ToLocal(d);
  for (int i = 0; i < 3; ++i) p[i] = static_cast<float>(d[i]);
}

void NDCModel::ToLocalPnt(PNT* p) {
  double d[3] = {p->E, p->N, p->Z};
  ToLocal(d);
  p->E = d[0];
  p->N = d[1];
  p->Z = d[2];
}

// Unlike ToLocal, these three never fix the origin and do not test for undefined values. Before an
// origin is set they return their input, as the offsets are 0.
double NDCModel::ToLocalX(double e) const { return e - originE_; }
double NDCModel::ToLocalY(double n) const { return n - originN_; }
double NDCModel::ToLocalZ(double z) const { return z - originZ_; }

bool NDCModel::IsOriginDefined() const { return originDefined_ != 0; }

// Null pointers are skipped. The values are 0 until an origin is defined, so callers can subtract
// them without asking first.
void NDCModel::GetOrigin(double* e, double* n, double* z) const {
  std::lock_guard<std::recursive_mutex> g(DrawLock());
  if (e) *e = originE_;
  if (n) *n = originN_;
  if (z) *z = originZ_;
}

// ---------------------------------------------------------------------------------------------
// Ink

void NDCModel::RestartInk() {
  std::lock_guard<std::recursive_mutex> g(DrawLock());
  InkState& s = Ink();
  // Forgetting the last point lets a new line begin exactly where the previous one ended;
  // otherwise InkXYZ would drop that point as a duplicate.
  s.hasLast = false;
  s.key = 0;
  s.restart = true;
}

void NDCModel::SetBreaklineCapture(int on) {
  std::lock_guard<std::recursive_mutex> g(DrawLock());
  breaklineCapture_ = on;
}
int NDCModel::GetBreaklineCapture() const { return breaklineCapture_; }

void NDCModel::SetNewBreakLine(int on) {
  std::lock_guard<std::recursive_mutex> g(DrawLock());
  newBreakLine_ = on;
  // A fresh line must not be joined to the last vertex of the one before it, so a pending
  // continuation is dropped.
  if (on == 1) continuation_ = false;
}
int NDCModel::GetNewBreakLine() const { return newBreakLine_; }

// The caller must already hold DrawLock.
void NDCModel::StartNewBreakLineLocked() {
  newBreakLine_ = 1;
  continuation_ = false;
}

// Returns the key of the inserted ink, or 0 when none was inserted: the point went to the
// breakline buffer, or it lies within 0.001 of the previous one on all three axes.
HC_KEY NDCModel::InkXYZ(double e, double n, double z, int shift) {
  std::lock_guard<std::recursive_mutex> g(DrawLock());
  if (breaklineCapture_) {
    // After the surface library committed a full buffer, the line goes on from its last vertex
    // so that the segment across the buffer boundary is not lost.
    if (continuation_) {
      continuation_ = false;
      kvAddBrkListPnt_multiple(1, lastCommitted_[0], lastCommitted_[1], lastCommitted_[2]);
      newBreakLine_ = 0;
    }
    // The answer becomes the start flag of the next call. If points A, B, C are sent and C answers
    // 1, C is remembered; when D comes, C is sent again as the start of a line and D follows with
    // flag 0.
    const int r = kvAddBrkListPnt_multiple(newBreakLine_ == 1 ? 1 : 0, e, n, z);
    newBreakLine_ = r;
    if (r == 1) {
      continuation_ = true;
      lastCommitted_[0] = e;
      lastCommitted_[1] = n;
      lastCommitted_[2] = z;
    }
    return 0;
  }
  InkState& s = Ink();
  // Elevation is compared too, so a vertical step at the same easting and northing is still inked.
  if (s.hasLast && std::fabs(e - s.last[0]) <= 0.001 && std::fabs(n - s.last[1]) <= 0.001 &&
      std::fabs(z - s.last[2]) <= 0.001) {
    s.last[0] = e, s.last[1] = n, s.last[2] = z;
    return 0;
  }
  s.hasLast = true;
  s.last[0] = e, s.last[1] = n, s.last[2] = z;
  double p[3] = {e, n, z};
  // With the shift, ToLocal deals with a missing elevation; without it, the null value is replaced
  // by 0 here so that it never reaches the kit as a depth.
  if (shift == 1) {
    ToLocal(p);
  } else if (p[2] <= kNull) {
    p[2] = 0.0;
  }
  // The kit's restart is held back until a point really arrives, so RestartInk may be called
  // several times, or with no ink after it, without touching the kit.
  if (s.restart) {
    HC_Restart_Ink();
    s.restart = false;
  }
  s.key = HC_KInsert_Ink(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
  return s.key;
}

HC_KEY NDCModel::InkPnt(const PNT* p, int shift) { return p ? InkXYZ(p->E, p->N, p->Z, shift) : 0; }

HC_KEY NDCModel::InsertLineXYZ(const double* a, const double* b, int shift) {
  if (!a || !b) return 0;
  std::lock_guard<std::recursive_mutex> g(DrawLock());
  if (breaklineCapture_) {
    StartNewBreakLineLocked();
  } else {
    RestartInk();
  }
  // Missing elevations become 0 before the shift, so ToLocal takes them as real heights: with an
  // origin elevation of 50 such an end lies at -50.
  const double az = a[2] <= kNull ? 0.0 : a[2];
  const double bz = b[2] <= kNull ? 0.0 : b[2];
  const HC_KEY first = InkXYZ(a[0], a[1], az, shift);
  InkXYZ(b[0], b[1], bz, shift);
  return first;
}

HC_KEY NDCModel::InsertLinePnts(const PNT* a, const PNT* b, int shift) {
  if (!a || !b) return 0;
  const double pa[3] = {a->E, a->N, a->Z}, pb[3] = {b->E, b->N, b->Z};
  return InsertLineXYZ(pa, pb, shift);
}

// ---------------------------------------------------------------------------------------------
// Markers and text

HC_KEY NDCModel::InsertMarker(double e, double n, double z, int shift) {
  double p[3] = {e, n, z};
  if (shift == 1) {
    ToLocal(p);
  } else if (p[2] <= kNull) {
    p[2] = 0.0;
  }
  return HC_KInsert_Marker(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
}

HC_KEY NDCModel::InsertMarkerPnt(const PNT* p) { return p ? InsertMarker(p->E, p->N, p->Z, 1) : 0; }

HC_KEY NDCModel::InsertMarkerPrecise(double e, double n, double z, int shift) {
  double p[3] = {e, n, z};
  if (shift == 1) ToLocal(p);
  // The store keeps the full double; the kit draws its float.
  return dp_insert_marker(".", p[0], p[1], p[2]);
}

// The origin is always subtracted but never fixed here; text inserted before there is an origin
// keeps its full coordinates.
HC_KEY NDCModel::InsertText(double e, double n, double z, const char* text) {
  if (!text) return 0;
  if (z <= kNull) z = 0.0;
  double ox, oy, oz;
  GetOrigin(&ox, &oy, &oz);
  return HC_KInsert_Text(static_cast<float>(e - ox), static_cast<float>(n - oy), static_cast<float>(z - oz), text);
}

// ---------------------------------------------------------------------------------------------
// Arcs and circles

bool NDCModel::IsStraight(double e0, double n0, double e1, double n1, double e2, double n2) {
  const double cross = (e1 - e0) * (n2 - n1) - (n1 - n0) * (e2 - e1);
  // An exact zero also catches coincident points and a line that doubles back, where the azimuths
  // differ by 180: (0,0), (10,0), (5,0) gives 10 * 0 - 0 * -5 = 0.
  if (cross == 0.0) return true;
  const PNT a = MakePnt(e0, n0, 0.0), b = MakePnt(e1, n1, 0.0), c = MakePnt(e2, n2, 0.0);
  // Wrapped into -180 to 180 so that directions on either side of north compare as close: 0.0002 -
  // 359.9995 = -359.9993 becomes 0.0007, which is within the tolerance.
  double d = azm(&b, &c) - azm(&a, &b);
  while (d <= -180.0) d += 360.0;
  while (d > 180.0) d -= 360.0;
  return std::fabs(d) <= 0.001;
}

// Straightness is judged on the points as given, while the geometry is drawn from local. A
// straight run becomes a three-point polyline, since no circle passes through such points.
HC_KEY NDCModel::InsertArcLocal(const PNT* start, const PNT* middle, const PNT* end, const double local[3][3]) {
  if (IsStraight(start->E, start->N, middle->E, middle->N, end->E, end->N)) {
    std::lock_guard<std::recursive_mutex> g(DrawLock());
    RestartInk();
    HC_Restart_Ink();
    // The kit has already been restarted, so the flag is cleared; a later InkXYZ without
    // RestartInk goes on from the end of this polyline.
    Ink().restart = false;
    HC_KEY key = 0;
    for (int i = 0; i < 3; ++i)
      key = HC_KInsert_Ink(static_cast<float>(local[i][0]), static_cast<float>(local[i][1]),
                           static_cast<float>(local[i][2]));
    Ink().key = key;
    return key;
  }
  HPoint f[3];
  for (int i = 0; i < 3; ++i)
    f[i] = {static_cast<float>(local[i][0]), static_cast<float>(local[i][1]), static_cast<float>(local[i][2])};
  return HC_KInsert_Circular_Arc(&f[0], &f[1], &f[2]);
}

// Each point passes through ToLocal, so the start can fix the origin if none is set yet.
HC_KEY NDCModel::InsertArcPnts(const PNT* start, const PNT* middle, const PNT* end) {
  if (!start || !middle || !end) return 0;
  const PNT* in[3] = {start, middle, end};
  double local[3][3];
  for (int i = 0; i < 3; ++i) {
    local[i][0] = in[i]->E, local[i][1] = in[i]->N, local[i][2] = in[i]->Z;
    ToLocal(local[i]);
  }
  return InsertArcLocal(start, middle, end, local);
}

HC_KEY NDCModel::InsertArcPntsKeepOrigin(const PNT* start, const PNT* middle, const PNT* end) {
  if (!start || !middle || !end) return 0;
  const PNT* in[3] = {start, middle, end};
  double local[3][3];
  for (int i = 0; i < 3; ++i) {
    local[i][0] = ToLocalX(in[i]->E), local[i][1] = ToLocalY(in[i]->N), local[i][2] = ToLocalZ(in[i]->Z);
  }
  return InsertArcLocal(start, middle, end, local);
}

// The straightness test sees the coordinates after the shift, so a bend too slight to survive in
// single precision is stored as a polyline. The doubles themselves go to the precise store
// unrounded.
HC_KEY NDCModel::InsertArcPrecise(const double* start, const double* middle, const double* end, int shift) {
  if (!start || !middle || !end) return 0;
  double p[3][3];
  const double* in[3] = {start, middle, end};
  for (int i = 0; i < 3; ++i) {
    std::memcpy(p[i], in[i], sizeof p[i]);
    if (shift == 1) ToLocal(p[i]);
  }
  // The test runs on single-precision copies, as the kit would see them.
  float f[3][2];
  for (int i = 0; i < 3; ++i) f[i][0] = static_cast<float>(p[i][0]), f[i][1] = static_cast<float>(p[i][1]);
  if (IsStraight(f[0][0], f[0][1], f[1][0], f[1][1], f[2][0], f[2][1])) {
    std::lock_guard<std::recursive_mutex> g(DrawLock());
    RestartInk();
    HC_Restart_Ink();
    Ink().restart = false;
    HC_KEY key = 0;
    for (int i = 0; i < 3; ++i) key = dp_insert_ink(".", p[i][0], p[i][1], p[i][2]);
    Ink().key = key;
    return key;
  }
  return dp_insert_circular_arc(".", p[0], p[1], p[2]);
}

HC_KEY NDCModel::InsertCircleThrough(const float* a, const float* b, const float* c, int shift) {
  if (!a || !b || !c) return 0;
  float p[3][3];
  std::memcpy(p[0], a, sizeof p[0]);
  std::memcpy(p[1], b, sizeof p[1]);
  std::memcpy(p[2], c, sizeof p[2]);
  if (shift == 1)
    for (auto& q : p) ToLocalFloat(q);
  // When no centre can be found, nothing is inserted and the caller gets 0.
  if (!CSurveyUtility::CircleCentre3Points(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1])) return 0;
  const HPoint h[3] = {{p[0][0], p[0][1], p[0][2]}, {p[1][0], p[1][1], p[1][2]}, {p[2][0], p[2][1], p[2][2]}};
  return HC_KInsert_Circle(&h[0], &h[1], &h[2]);
}

HC_KEY NDCModel::InsertCircleThroughPnts(const PNT* a, const PNT* b, const PNT* c, int shift) {
  if (!a || !b || !c) return 0;
  const PNT* in[3] = {a, b, c};
  float f[3][3];
  for (int i = 0; i < 3; ++i) {
    double d[3] = {in[i]->E, in[i]->N, Defined(in[i]->Z) ? in[i]->Z : 0.0};
    // The shift is done in double before narrowing to float; the call below therefore passes shift
    // 0, or the origin would be subtracted twice.
    if (shift == 1) ToLocal(d);
    for (int k = 0; k < 3; ++k) f[i][k] = static_cast<float>(d[k]);
  }
  return InsertCircleThrough(f[0], f[1], f[2], 0);
}

// ---------------------------------------------------------------------------------------------
// Polylines, shells, station ranges, splines

HC_KEY NDCModel::InsertPolylinePrecise(int count, const double* points, int shift) {
  if (count < 0 || (count > 0 && !points)) return 0;
  // ToLocal writes in place, so the work is done on a copy and the caller's points stay unchanged.
  // A count of 0 with null points is accepted.
  std::vector<double> p(points, points + 3 * count);
  if (shift == 1)
    for (int i = 0; i < count; ++i) ToLocal(&p[3 * i]);
  return dp_insert_polyline(".", count, p.data());
}

// Points keep their order, so the entries in faces still refer to the right vertices after the
// shift.
HC_KEY NDCModel::InsertShell(int count, const float* points, int faceListLength, const int* faces, int shift) {
  if (count <= 0 || !points || !faces) return 0;
  std::vector<HPoint> h(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    float q[3] = {points[3 * i], points[3 * i + 1], points[3 * i + 2]};
    if (shift == 1) ToLocalFloat(q);
    h[i] = {q[0], q[1], q[2]};
  }
  return HC_KInsert_Shell(count, h.data(), faceListLength, faces);
}

// The alignment must have been set up in stacalc beforehand. From 0 to 50 with a resolution of 10
// the step is 5: points fall at 0, 5 and so on to 45, then at 50. The stations may also run
// downwards. A range shorter than 0.001 returns before the ink is restarted.
void NDCModel::InkStationRange(double fromStation, double toStation) {
  if (std::fabs(toStation - fromStation) < 0.001) return;
  const int res = std::max(1, tw::mapview::host::ViewRes());
  const double step = (toStation - fromStation) / res;
  std::lock_guard<std::recursive_mutex> g(DrawLock());
  if (breaklineCapture_) {
    StartNewBreakLineLocked();
  } else {
    RestartInk();
  }
  PNT w;
  crds_initPnt(&w);
  w.Z = 0.0;
  auto inkAt = [&](double station) {
    stacalc_xy(station, 0.0, &w);
    InkXYZ(w.E, w.N, w.Z, 1);
  };
  inkAt(fromStation);
  const bool up = step > 0;
  for (double s = fromStation + step; up ? s < toStation : s > toStation; s += step) inkAt(s);
  // The end is inked on its own because summed steps may stop just short of it or pass it by
  // rounding.
  inkAt(toStation);
}

// Spans are chained by passing first = 1 for the first one only, as each later span starts where
// the previous one ended. The points before and after are handed to the spline but not inked. The
// caller restarts the ink before the first span.
HC_KEY NDCModel::InkSplineSpan(const PNT* before, const PNT* start, const PNT* end, const PNT* after, int first) {
  if (!start || !end) return 0;
  std::lock_guard<std::recursive_mutex> g(DrawLock());
  HC_KEY key = 0;
  if (first) key = InkPnt(start, 1);
  spline_init(before, start, end, after, std::max(1, tw::mapview::host::ViewRes()));
  double e, n, z;
  while (spline_getNextXY(&e, &n, &z)) key = InkXYZ(e, n, z, 1);
  key = InkPnt(end, 1);
  return key;
}

// Returns 1 when the azimuth to the end, less the azimuth to the middle, is negative once wrapped,
// otherwise 0. With 10 to the end and 350 to the middle, -340 wraps to 20 and gives 0.
int NDCModel::TurnDirection(const PNT* start, const PNT* end, const PNT* middle) {
  double d = azm(start, end) - azm(start, middle);
  if (d < -180.0) d += 360.0;
  if (d > 180.0) d -= 360.0;
  return d < 0.0 ? 1 : 0;
}
