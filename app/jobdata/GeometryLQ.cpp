/*
 * Implements the geometry elements of an alignment, namely straight lines, chains of point names,
 * arcs and spirals, and the group that keeps them in order. Elements turn their points into plain
 * records, let the calculators find stations, offsets and crossings, and draw through the model's
 * draw seam. The station calculator holds its set-up between calls, so the init for a piece must
 * come right before the query that uses it. The group builds elements from figure nodes, gives
 * them start stations from the lengths before them, copies them from another group and stores
 * their points in the job.
 */
#include "app/jobdata/GeometryLQ.h"

#include <cmath>
#include <cwchar>
#include <tuple>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/SvPnts.h"
#include "tools/base/LoadStr.h"
#include "tools/calc/CogoArea.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/Intersect.h"
#include "tools/calc/Spiral.h"
#include "tools/calc/StaCalc.h"
#include "tools/model/ModelHost.h"
#include "tools/model/ModelText.h"
#include "tools/model/CgPoint.h"
#include "tools/model/PointType.h"
#include "platform/system/SeamInstalls.h"

using tw::jobdata::GetModelSeams;
using tw::jobdata::GetModelSettings;
using tw::jobdata::PntOf;

namespace tw::jobdata {

namespace {
GeometryFigureSeam defaultFigureSeam;
GeometryFigureSeam* figureSeam = &defaultFigureSeam;
const bool figureSeamDeclared = tw::DeclareSeams({"jobdata::GeometryFigureSeam"});
}  // namespace

void SetGeometryFigureSeam(GeometryFigureSeam* seam) {
  // Just the address is kept, so an installed seam must live until another one, or the default,
  // replaces it.
  figureSeam = tw::MarkSeam("jobdata::GeometryFigureSeam", seam) ? seam : &defaultFigureSeam;
}
GeometryFigureSeam& GetGeometryFigureSeam() { return *figureSeam; }

PNT PntOf(const PointType* point) {
  PNT p;
  crds_initPnt(&p);
  if (!point) return p;
  point->getPnt(p);
  // A point that refers to another by name carries that name in the record; its own name counts
  // when there is no reference.
  const CString name = point->hasValue_PntRef() ? point->getPntRef() : point->getName();
  crds_copyText(p.name, name.GetString(), 33);
  return p;
}

}  // namespace tw::jobdata

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// Elevation is not asked for, so a point known in plan alone can still be used.
bool HasPlan(const PNT& p) { return IsDefinedValue(p.E) && IsDefinedValue(p.N); }

// The model's local origin elevation: elements are drawn flat at it.
double OriginZ() {
  double x = 0.0, y = 0.0, z = 0.0;
  GetModelSeams().draw->LocalOrigin(x, y, z);
  return z;
}

// Opens the element's own segment (made when missing), empties its geometry and runs draw.
template <class Draw>
bool DrawInOwnSegment(Object& element, Draw draw) {
  if (element.getNDCkey() == 0) element.CreateNDCSegment(nullptr);
  // A key still 0 means no segment could be made. Then nothing is opened and draw does not run,
  // which callers see as false.
  if (element.getNDCkey() == 0) return false;
  auto& seam = *GetModelSeams().draw;
  seam.OpenSegmentByKey(element.getNDCkey());
  // Emptying the geometry first lets a repeated draw replace the earlier one instead of adding to
  // it.
  seam.FlushContents(element.getNDCkey(), "geometry");
  draw();
  seam.CloseSegment();
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Line

LineLQ::LineLQ(Object* parent) : Line(parent) {}
LineLQ::~LineLQ() = default;

void LineLQ::getHUDInfo(CString& text) {
  if (getParent()) getParent()->getHUDInfo(text);
  CString line;
  line.Format(CString(CLoadStr(27895)), getLength());
  text += line;
}

int LineLQ::getPntAtDistanceOffset(PNT* out, double distance, double offset) {
  if (!out || !getStart() || !getEnd()) return 0;
  const PNT s = PntOf(static_cast<const PointType*>(getStart()));
  const PNT e = PntOf(static_cast<const PointType*>(getEnd()));
  PNT r;
  crds_initPnt(&r);
  stacalc_lineXYZ(distance, offset, &s, &e, &r);
  // Just the three coordinates of out are written; its name and other fields stay as the caller
  // left them.
  out->E = r.E;
  out->N = r.N;
  const double length = dist(&s, &e);
  if (!IsDefinedValue(s.Z) || !IsDefinedValue(e.Z)) {
    // The plan position is still good when an end has no elevation, so the call succeeds with a
    // null height.
    out->Z = kNullValue;
  } else if (!(length > 0.0)) {
    // Ends that coincide in plan have no slope; this case keeps the division below from a zero
    // length.
    out->Z = s.Z;
  } else {
    // Linear between the ends: from 10 to 14 over 200, a distance of 50 gives 10 + 50 / 200 * 4 =
    // 11. Distances outside the line run on along the same slope, so 250 gives 15.
    out->Z = s.Z + distance / length * (e.Z - s.Z);
  }
  return 1;
}

int LineLQ::getDistanceOffsetAtPnt(double* distance, double* offset, double easting, double northing) {
  if (!getStart() || !getEnd()) return 0;
  const PNT s = PntOf(static_cast<const PointType*>(getStart()));
  const PNT e = PntOf(static_cast<const PointType*>(getEnd()));
  // This loads the line into the calculator's own state, which stacalc_staoff reads below; another
  // init in between would answer for other geometry.
  if (!stacalc_initWithPnts(0, 0, 0.0, &s, nullptr, nullptr, nullptr, &e)) return 0;
  PNT p;
  crds_initPnt(&p);
  p.E = easting;
  p.N = northing;
  return stacalc_staoff(&p, distance, offset);
}

int LineLQ::getIntersect(PNT* from, double azimuth, PNT* out1, PNT* out2) {
  if (!from || !out1 || !out2 || !getStart() || !getEnd()) return 0;
  const PNT s = PntOf(static_cast<const PointType*>(getStart()));
  const PNT e = PntOf(static_cast<const PointType*>(getEnd()));
  const double lineAz = azm(&s, &e);
  // The crossing is sought on the endless line through start and end. The outputs may therefore be
  // filled although the method returns 0 in the end, and count only when it returns 1.
  if (!intersect(&s, from, 1, out1, out2, lineAz, azimuth)) return 0;
  auto plan = [](const PNT& a, const PNT& b) { return std::hypot(a.E - b.E, a.N - b.N); };
  const double se = plan(s, e), sx = plan(s, *out1), xe = plan(*out1, e);
  // The crossing lies on the line when the ways to both ends add up to its length. On a line of
  // 100, a crossing at 30 gives 30 + 70 and passes; one 20 past the end gives 120 + 20 and fails.
  // The 0.0001 takes up rounding.
  return se + 0.0001 >= sx + xe ? 1 : 0;
}

segment_pnt* LineLQ::getSegment() {
  if (!getStart() || !getEnd()) return nullptr;
  auto& host = tw::model::GetModelHost();
  const PointType* s = static_cast<const PointType*>(getStart());
  const PointType* e = static_cast<const PointType*>(getEnd());
  // The list is built from its tail, because a segment point is given its successor when it is
  // made.
  segment_pnt* last = host.NewSegmentPnt(e->getEasting(), e->getNorthing(), e->getElevation(), 0, nullptr);
  return host.NewSegmentPnt(s->getEasting(), s->getNorthing(), s->getElevation(), 0, last);
}

double LineLQ::SetFromPnts(const PNT* a, const PNT* b) {
  // The line owns its two points. The old ones are deleted here, so pointers fetched from getStart
  // or getEnd before this call are no longer valid.
  delete static_cast<PointType*>(getStart());
  delete static_cast<PointType*>(getEnd());
  auto* start = new Start();
  auto* end = new End();
  // Without a record the new point is still put in place, but with no coordinates set here.
  if (a) {
    start->setEasting(a->E);
    start->setNorthing(a->N);
    start->setElevation(a->Z);
  }
  if (b) {
    end->setEasting(b->E);
    end->setNorthing(b->N);
    end->setElevation(b->Z);
  }
  setStart(start);
  setEnd(end);
  setStaStart(0.0);
  getDir();
  return getLength();
}

void LineLQ::UpdateEnd() {
  if (!getStart() || !getEnd()) return;
  const double length = getLength();
  if (!IsDefinedValue(length)) return;
  // The direction is an azimuth in degrees, clockwise from north, hence cosine for northing and
  // sine for easting: length 100 at 90 degrees moves the end 100 east and leaves its northing. The
  // end's elevation is not touched.
  const double t = getDir() * kDegToRad;
  auto* s = static_cast<PointType*>(getStart());
  auto* e = static_cast<PointType*>(getEnd());
  e->setNorthing(s->getNorthing() + length * std::cos(t));
  e->setEasting(s->getEasting() + length * std::sin(t));
}

void LineLQ::UpdateStart(PointType* from, double direction, int applyDirection) {
  if (!from || !getStart()) return;
  auto* s = static_cast<PointType*>(getStart());
  // A reference is taken over in place of coordinates. Otherwise the coordinates are copied one by
  // one, so an undefined one does not wipe out the value held here.
  if (from->hasValue_PntRef()) {
    s->setPntRef(from->getPntRef());
  } else {
    if (IsDefinedValue(from->getEasting())) s->setEasting(from->getEasting());
    if (IsDefinedValue(from->getNorthing())) s->setNorthing(from->getNorthing());
    if (IsDefinedValue(from->getElevation())) s->setElevation(from->getElevation());
  }
  // UpdateEnd places the end from the direction, so a new direction must be set before it runs.
  if (applyDirection == 1) setDir(direction);
  UpdateEnd();
}

int LineLQ::DrawElement() {
  if (!getStart() || !getEnd()) return 0;
  PNT s = PntOf(static_cast<const PointType*>(getStart()));
  PNT e = PntOf(static_cast<const PointType*>(getEnd()));
  // Both ends get the same elevation, which draws the line flat; the points themselves keep
  // theirs, since these are copies.
  s.Z = e.Z = OriginZ();
  if (!HasPlan(s) || !HasPlan(e) || cogoCalc_samePnts(&s, &e)) return 0;
  return GetModelSeams().draw->InsertLinePnts(s, e);
}

void LineLQ::Draw() {
  if (!getStart() || !getEnd()) return;
  DrawInOwnSegment(*this, [this] {
    GetModelSeams().draw->SetTextAlignment("<^");
    DrawElement();
  });
}

void LineLQ::OnLoaded() {
  if (loadCache()) setCache();
  Validate();
  // The flags make this a single draw: once setNDC has run, a later call finds the element loaded
  // and leaves it.
  if (loadNDC() && !isLoadedNDC()) {
    Draw();
    setNDC();
  }
}

// ---------------------------------------------------------------------------------------------
// Chain

ChainLQ::ChainLQ(Object* parent) : Chain(parent) {}
ChainLQ::~ChainLQ() = default;

namespace {

// The point a chain name names, through the document (job points first). Only the loaded
// coordinates are read: a chain asks for every name on every walk.
bool ResolveName(const CString& name, PNT& out, int* geometry = nullptr) {
  Object* found = theLXDoc().ResolvePntRef(name);
  auto* point = dynamic_cast<PointType*>(found);
  // A name that leads to an object other than a point fails just like an unknown name.
  if (!point) return false;
  crds_initPnt(&out);
  out.E = point->getEasting();
  out.N = point->getNorthing();
  out.Z = point->getElevation();
  // By now out has been overwritten, so callers may use it only after true.
  if (!HasPlan(out)) return false;
  if (geometry) *geometry = point->getPointGeometry();
  return true;
}

std::size_t HashNames(const CStringList& names) {
  std::size_t h = 1469598103934665603ull;
  for (POSITION pos = names.GetHeadPosition(); pos;) {
    for (wchar_t c : names.GetNext(pos).str()) h = (h ^ static_cast<std::size_t>(c)) * 1099511628211ull;
    // The blank mixed in marks the end of a name. Without it the lists 1, 23 and 12, 3 would hash
    // alike, having the same characters and the same count.
    h = (h ^ 0x20u) * 1099511628211ull;
  }
  return h ^ static_cast<std::size_t>(names.GetCount());
}

// The distance from a point to the nearest place a piece of that start and length can reach:
// no point of it lies farther than its length from its start.
double LowerBound(const PNT& start, double length, double easting, double northing) {
  // The bound is negative for a point within reach: 3 from the start of a piece of length 10 gives
  // -7.
  return std::hypot(easting - start.E, northing - start.N) - length;
}

}  // namespace

const std::vector<ChainLQ::Piece>& ChainLQ::Walk() {
  const CStringList& names = getList();
  const std::size_t hash = HashNames(names);
  // The pieces are kept until a job point changes the generation or the names change the hash. The
  // returned reference is to this kept list, so a later walk after a change refills it under
  // anyone still holding it.
  if (walkGeneration_ == tw::jobdata::PointsGeneration() && walkNames_ == hash) return walk_;
  walkGeneration_ = tw::jobdata::PointsGeneration();
  walkNames_ = hash;
  std::vector<Piece>& pieces = walk_;
  pieces.clear();
  struct Node {
    PNT p;
    int geometry = 0;
    bool found = false;
  };
  std::vector<Node> nodes;
  nodes.reserve(static_cast<size_t>(names.GetCount()));
  for (POSITION pos = names.GetHeadPosition(); pos;) {
    Node n;
    n.found = ResolveName(names.GetNext(pos), n.p, &n.geometry);
    nodes.push_back(n);
  }
  const int count = static_cast<int>(nodes.size());
  // Gives the point directly beside an index in the name list. A name there that was not found
  // counts as no neighbour, even if one farther along was found.
  auto neighbour = [&](int i, PNT& out) {
    if (i < 0 || i >= count || !nodes[i].found) return false;
    out = nodes[i].p;
    return true;
  };
  int i = 0;
  while (i < count && !nodes[i].found) ++i;
  while (i < count) {
    // Names that were not found are stepped over: of A, X, C with X unknown, the walk makes one
    // straight piece from A to C.
    int j = i + 1;
    while (j < count && !nodes[j].found) ++j;
    if (j >= count) break;
    Piece piece;
    piece.a = nodes[i].p;
    piece.b = nodes[j].p;
    // Geometry 2 marks a point on an arc between its two ends. As the last name it has no third
    // point to go with, so it ends a straight piece instead.
    if (nodes[j].geometry == 2 && j + 1 < count) {
      if (!nodes[j + 1].found) break;  // the arc's third point names nothing: the walk ends
      piece.arc = true;
      piece.c = nodes[j + 1].p;
      if (stacalc_initWithPnts(2, 0, 0.0, &piece.a, nullptr, &piece.b, nullptr, &piece.c)) {
        piece.length = stacalc_getArclen();
      }
      pieces.push_back(piece);
      // The arc's end starts the next piece: A, B, C, D with B on an arc gives the arc A B C and
      // then the line C to D.
      i = j + 1;
      continue;
    }
    piece.hasPrev = neighbour(i - 1, piece.prev);
    piece.hasNext = neighbour(j + 1, piece.next);
    piece.length = dist(&piece.a, &piece.b);
    pieces.push_back(piece);
    i = j;
  }
  return pieces;
}

double ChainLQ::getLength() {
  double total = 0.0;
  for (const Piece& piece : Walk()) total += piece.length;
  return total;
}

int ChainLQ::getPntAtDistanceOffset(PNT* out, double distance, double offset) {
  if (!out) return 0;
  double t = 0.0;
  for (const Piece& piece : Walk()) {
    // The 0.001 takes up rounding, so 100.0005 is still found on a chain of 100. Just past a joint
    // the earlier piece answers, and a negative distance goes to the first piece.
    if (distance < t + piece.length + 0.001) {
      PNT r;
      crds_initPnt(&r);
      if (piece.arc) {
        if (!stacalc_initWithPnts(2, 0, 0.0, &piece.a, nullptr, &piece.b, nullptr, &piece.c)) return 0;
        if (!stacalc_xy(distance - t, offset, &r)) return 0;
      } else {
        stacalc_lineXYZ(distance - t, offset, &piece.a, &piece.b, &r);
      }
      out->E = r.E;
      out->N = r.N;
      out->Z = r.Z;
      return 1;
    }
    t += piece.length;
  }
  // The distance lies beyond the end, or the chain has no pieces; out is untouched.
  return 0;
}

int ChainLQ::getDistanceOffsetAtPnt(double* distance, double* offset, double easting, double northing) {
  double bestDistance = kNullValue, bestOffset = kNullValue;
  bool found = false;
  PNT p;
  crds_initPnt(&p);
  p.E = easting;
  p.N = northing;
  const std::vector<Piece>& pieces = Walk();
  // The chain distance at which a piece begins: lengths 40, 60 and 25 give 0, 40 and 100.
  std::vector<double> starts(pieces.size());
  double t = 0.0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    starts[i] = t;
    t += pieces[i].length;
  }
  // Answers for one piece whether the point is square to it, the distance from the piece's own
  // start, and the offset. It loads the calculator anew, so pieces can be tried in any order.
  auto evaluate = [&](std::size_t i) {
    const Piece& piece = pieces[i];
    double s = kNullValue, o = kNullValue;
    int counts = 0;
    if (piece.arc) {
      if (stacalc_initWithPnts(2, 0, 0.0, &piece.a, nullptr, &piece.b, nullptr, &piece.c)) {
        counts = stacalc_staoff(&p, &s, &o) != 0;
      }
    } else if (stacalc_initWithPnts(0, 0, 0.0, &piece.a, nullptr, nullptr, nullptr, &piece.b)) {
      // The neighbours tell the calculator how the line goes on at its corners; null stands for an
      // end of the chain or a name not found.
      stacalc_initPrevNext(piece.hasPrev ? &piece.prev : nullptr, piece.hasNext ? &piece.next : nullptr);
      counts = stacalc_staoff(&p, &s, &o) == 1;
    }
    // A piece counts only for a point square to it: the calculator answers stations on the
    // whole line or circle, and a far piece's extension must not take the point.
    if (counts && IsDefinedValue(s) && (s < -0.001 || s > piece.length + 0.001)) counts = 0;
    return std::make_tuple(counts && IsDefinedValue(s) && IsDefinedValue(o), s, o);
  };
  std::vector<double> bounds(pieces.size());
  // Leg starts lie on the chain, so its nearest place is no farther away than the nearest of them.
  // A piece whose lower bound is above this cannot hold that place.
  double cut = 1e300;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    bounds[i] = LowerBound(pieces[i].a, pieces[i].length, easting, northing);
    cut = std::min(cut, bounds[i] + pieces[i].length);  // the distance to the nearest leg start
  }
  std::size_t best = 0;
  found = tw::jobdata::NearestByBounds(
      bounds,
      [&](std::size_t i, double& d, double& o) {
        auto [ok, s, off] = evaluate(i);
        // Turns the piece's distance into the chain's: 12 along a piece that begins at 40 is 52.
        d = starts[i] + s;
        o = off;
        return ok;
      },
      best, bestDistance, bestOffset, cut);
  // No piece accepted the point; distance and offset keep the caller's values.
  if (!found) return 0;
  if (distance) *distance = bestDistance;
  if (offset) *offset = bestOffset;
  return 1;
}

End* ChainLQ::GetEndPoint() {
  const CStringList& names = getList();
  if (names.IsEmpty()) return nullptr;
  const CString last = names.GetTail();
  PNT p;
  // The lookup is a test that the name leads to a point. Its coordinates are not copied, since the
  // end point holds the name as a reference.
  if (!ResolveName(last, p)) return nullptr;
  // Made once and used again, so later calls return the same object with its reference renewed.
  if (!getEndPoint()) setEndPoint(new End());
  static_cast<PointType*>(getEndPoint())->setPntRef(last);
  return getEndPoint();
}

double ChainLQ::EndAzimuth() {
  const CStringList& names = getList();
  // The answer 0.0 means north but also no direction, which happens with fewer than two names or
  // when one of the last two is not found.
  if (names.GetCount() < 2) return 0.0;
  POSITION pos = names.GetTailPosition();
  const CString last = names.GetPrev(pos);
  const CString before = names.GetPrev(pos);
  PNT a, b;
  if (!ResolveName(before, a) || !ResolveName(last, b)) return 0.0;
  return azm(&a, &b);
}

int ChainLQ::AllPointsResolved() {
  const CStringList& names = getList();
  // An empty chain counts as unresolved. This test is stricter than Walk, which steps over names
  // it cannot find.
  if (names.IsEmpty()) return 0;
  for (POSITION pos = names.GetHeadPosition(); pos;) {
    PNT p;
    if (!ResolveName(names.GetNext(pos), p)) return 0;
  }
  return 1;
}

int ChainLQ::DrawElement() {
  int result = 0;
  auto& seam = *GetModelSeams().draw;
  for (const Piece& piece : Walk()) {
    if (piece.arc) {
      result = seam.InsertArcPnts(piece.a, piece.b, piece.c);
    } else {
      result = seam.InsertLinePnts(piece.a, piece.b);
    }
  }
  return result;
}

void ChainLQ::Draw() {
  DrawInOwnSegment(*this, [this] { DrawElement(); });
}

void ChainLQ::ReadPointList(const wchar_t* text) {
  if (!text) return;
  // A longer text is refused as a whole, with a notice and before any name is added.
  if (std::wcslen(text) > 16383) {
    GetModelSeams().file->ShowNotice(CString(CLoadStr(15113)), CString(CLoadStr(15114)));
    return;
  }
  if (loadCache()) setCache();
  const wchar_t* p = text;
  while (*p) {
    while (*p && tw::model::IsXmlSpace(*p)) ++p;
    const wchar_t* start = p;
    while (*p && !tw::model::IsXmlSpace(*p)) ++p;
    // The names go behind those already held, so a second call extends the chain. Blanks at the
    // end of the text leave p at start, and this test keeps them from adding an empty name.
    if (p > start) getList().AddTail(CString(start, static_cast<int>(p - start)));
  }
  // Drawing has to wait until the names are in the list, since it walks them.
  if (loadNDC() && !isLoadedNDC()) {
    Draw();
    setNDC();
  }
}

// ---------------------------------------------------------------------------------------------
// Curve

CurveLQ::CurveLQ(Object* parent) : Curve(parent) {}
CurveLQ::CurveLQ(const CurveLQ& source) : Curve(static_cast<const Curve*>(&source)) {}
CurveLQ::~CurveLQ() = default;

void CurveLQ::getHUDInfo(CString& text) {
  if (getParent()) getParent()->getHUDInfo(text);
  text += CLoadStr(27732);
}

int CurveLQ::DrawElement() {
  if (!getStart() || !getCenter() || !getEnd()) return 0;
  PNT s = PntOf(static_cast<const PointType*>(getStart()));
  PNT c = PntOf(static_cast<const PointType*>(getCenter()));
  PNT e = PntOf(static_cast<const PointType*>(getEnd()));
  if (!IsDefinedValue(e.E) || !IsDefinedValue(e.N) || !HasPlan(s) || !HasPlan(c)) return 0;
  // The draw seam wants a point on the arc, while the curve knows its centre. The middle of the
  // arc is found from the start point: its bearing differs from the chord's by a quarter of the
  // central angle.
  const double chord = dist(&s, &e);
  const double chordDir = azm(&s, &e);
  double delta = 0.0, direction = 0.0;
  if (getRot() == 1) {
    // The angle is measured from start to end for rotation 1 and from end to start for rotation 2,
    // so it is the swept angle in both cases.
    delta = normang(difazm(azm(&c, &s), azm(&c, &e)));
    direction = chordDir - delta / 4.0;
  } else if (getRot() == 2) {
    delta = normang(difazm(azm(&c, &e), azm(&c, &s)));
    direction = chordDir + delta / 4.0;
  }
  PNT m;
  crds_initPnt(&m);
  // With the centre at 0, 0 and radius 100, from north to east clockwise, the angle is 90 and the
  // chord 141.42 at 135 degrees. The step is 70.71 / cos 22.5 = 76.54 at 112.5 degrees, which ends
  // at 70.71 east and 70.71 north, on the circle.
  dcalc_trav(&s, direction, chord / 2.0 / std::cos(delta / 4.0 * kDegToRad), &m);
  // An end on the centre, or a chord of no length, gives no arc to draw.
  if ((e.E == c.E && e.N == c.N) || (m.E == s.E && m.N == s.N)) return 0;
  s.Z = m.Z = e.Z = OriginZ();
  return GetModelSeams().draw->InsertArcPnts(s, m, e);
}

void CurveLQ::Draw() {
  if (!getStart() || !getCenter() || !getEnd()) return;
  DrawInOwnSegment(*this, [this] { DrawElement(); });
}

void CurveLQ::FinishRead() {
  if (loadCache()) setCache();
  Validate();
  if (loadNDC() && !isLoadedNDC()) {
    Draw();
    setNDC();
  }
}

// ---------------------------------------------------------------------------------------------
// Spiral

SpiralLQ::SpiralLQ(Object* parent) : Spiral(parent) {}
SpiralLQ::SpiralLQ(const SpiralLQ& source) : Spiral(static_cast<const Spiral*>(&source)) {}
SpiralLQ::~SpiralLQ() = default;

void SpiralLQ::getHUDInfo(CString& text) {
  if (getParent()) getParent()->getHUDInfo(text);
  text += CLoadStr(27949);
}

int SpiralLQ::getDistanceOffsetAtPnt(double* distance, double* offset, double easting, double northing) {
  double s = kNullValue, o = kNullValue;
  // The base class gives the starting value for the refinement; without it there is nothing to
  // improve and the call fails.
  if (!Spiral::getDistanceOffsetAtPnt(&s, &o, easting, northing) || !IsDefinedValue(s)) return 0;
  // Newton steps along the tangent: the sampled search is good to a few centimetres only.
  double te = 0.0, tn = 0.0;
  PNT a;
  crds_initPnt(&a);
  bool ok = false;
  // Leaves the point at that distance in a and the unit tangent in te and tn, for the steps below
  // to use.
  auto tangentAt = [&](double at) {
    // A central difference: square to the spiral without the bias of a one-sided step.
    PNT before, after;
    crds_initPnt(&before);
    crds_initPnt(&after);
    const double h = 1e-3;
    if (!getPntAtDistanceOffset(&a, at, 0.0) || !getPntAtDistanceOffset(&before, at - h, 0.0) ||
        !getPntAtDistanceOffset(&after, at + h, 0.0)) {
      return false;
    }
    const double len = std::hypot(after.E - before.E, after.N - before.N);
    if (!(len > 0.0)) return false;
    te = (after.E - before.E) / len;
    tn = (after.N - before.N) / len;
    return true;
  };
  for (int iteration = 0; iteration < 50; ++iteration) {
    // If the very first tangent fails, the values of the sampled search are returned unrefined.
    if (!tangentAt(s)) break;
    ok = true;
    // The part of the way from the curve to the point that runs along the tangent. It is zero when
    // the point is square to the spiral, and then the loop ends.
    const double ds = (easting - a.E) * te + (northing - a.N) * tn;
    s += ds;
    if (std::fabs(ds) < 1e-11) break;
  }
  // The last step moved s after a was computed, so point and tangent are taken again before the
  // offset is measured from them.
  ok = ok && tangentAt(s);
  // Positive to the right of the direction of travel: heading north, with te 0 and tn 1, a point 5
  // east gives 5.
  if (ok) o = (easting - a.E) * tn - (northing - a.N) * te;
  if (distance) *distance = s;
  if (offset) *offset = o;
  return 1;
}

std::vector<PNT> SpiralLQ::InkPoints() {
  std::vector<PNT> points;
  const bool startInf = radiusStartIsInfinite(), endInf = radiusEndIsInfinite();
  const double length = getLength();
  // Exactly one end must have an infinite radius. A spiral between two finite radii, or without a
  // finite one, gives no points.
  if (startInf == endInf || !(length > 0.0)) return points;
  if (getRadiusStart() == 0.0 && getRadiusEnd() == 0.0) return points;
  if (!getStart() || !getEnd() || !getPI()) return points;
  const bool tangentAtStart = startInf;
  const PNT start = PntOf(static_cast<const PointType*>(getStart()));
  const PNT end = PntOf(static_cast<const PointType*>(getEnd()));
  const PNT pi = PntOf(static_cast<const PointType*>(getPI()));
  // The formulas start where the curve is straight, so the points are laid out from the tangent
  // end, even when that is the element's end.
  const PNT t = tangentAtStart ? start : end;
  const PNT c = tangentAtStart ? end : start;
  const double radius = tangentAtStart ? getRadiusEnd() : getRadiusStart();
  if (!(radius > 0.0) || !HasPlan(t) || !HasPlan(pi)) return points;
  const int n = GetModelSettings().viewRes > 0 ? GetModelSettings().viewRes : 1;
  const double step = length / n;
  points.push_back(t);
  const double a = azm(&t, &pi);
  // Stopping half a step early keeps rounding from adding a point on top of the last one. Length
  // 100 in 4 steps gives 25, 50 and 75 here, and five points with the two ends.
  for (double s = step; s < length - step / 2.0; s += step) {
    // The angle turned so far, in degrees, grows with the square of the distance: radius 200 and
    // length 100 give 3.58 at 50 and 14.32 at the full 100.
    const double theta = 90.0 * s * s / (kCalcPi * radius * length);
    const double x = Spiral::SpiralStationX(s, theta, 8);
    const double y = Spiral::SpiralStationY(s, theta, 8);
    // The station coordinates become a deflection from the tangent and a chord, both seen from the
    // tangent point.
    double delta = std::atan(y / x) / kDegToRad;
    // Laid out from its end the spiral is followed backwards and bends to the other side. For
    // rotation 1, a tangent bearing of 90 and a deflection of 2 give 92 from the start but 88 from
    // the end.
    if (!startInf) delta = -delta;
    const double chord = std::sqrt(x * x + y * y);
    double direction = delta;
    if (getRot() == 1) direction = a + delta;
    else if (getRot() == 2) direction = a - delta;
    PNT p;
    crds_initPnt(&p);
    dcalc_trav(&t, direction, chord, &p);
    points.push_back(p);
  }
  // The far end is the element's own point, not a computed one, so the drawing meets the next
  // element there.
  points.push_back(c);
  return points;
}

int SpiralLQ::DrawElement() {
  const std::vector<PNT> points = InkPoints();
  if (points.empty()) return 0;
  auto& seam = *GetModelSeams().draw;
  seam.RestartInk();
  for (const PNT& p : points) seam.InkPnt(p.E, p.N, p.Z);
  return 1;
}

int SpiralLQ::Draw() {
  if (!getStart() || !getPI() || !getEnd()) return 0;
  int result = 0;
  // The result stays 0 when no segment can be made, because the drawing is not run then.
  DrawInOwnSegment(*this, [&] { result = DrawElement(); });
  return result;
}

void SpiralLQ::OnEndElement() {
  if (loadCache()) setCache();
  Validate();
  if (loadNDC() && !isLoadedNDC()) {
    Draw();
    setNDC();
  }
}

// ---------------------------------------------------------------------------------------------
// Coordinate geometry

CoordGeomLQ::CoordGeomLQ(Object* parent) : CoordGeom(parent) {}
CoordGeomLQ::~CoordGeomLQ() = default;

double CoordGeomLQ::LengthOfElements() {
  ObjectCollection& list = GeomList();
  double total = 0.0;
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    // Members that are not geometry elements add nothing to the length.
    if (auto* geom = dynamic_cast<CoordGeomType*>(list.GetNext(pos))) total += geom->getLength();
  }
  return total;
}

double CoordGeomLQ::StartStationForNext() {
  // The alignment is looked for two levels up. Without one, each new element gets 0 as its start
  // station.
  Object* owner = getParent() ? getParent()->getParent() : nullptr;
  auto* alignment = dynamic_cast<AlignmentLQ*>(owner);
  if (!alignment) return 0.0;
  // The first element starts at the alignment's start station; a new one where the last ends,
  // the station after the lengths of every element before. While a figure is appended the
  // running length is kept, so a long figure is not summed again for every element.
  return alignment->DistanceToStation(m_appending ? m_appendedLength : LengthOfElements());
}

template <class Element>
void CoordGeomLQ::Append(Element* element) {
  // The station must be set before the element joins the list, or its own length would count as
  // well. After elements of 50 and 30, the next one gets the station at distance 80.
  element->setStaStart(StartStationForNext());
  GeomList().AddTail(element);
  if (m_appending) m_appendedLength += element->getLength();
}

void CoordGeomLQ::AddLine(const PNT* from, const PNT* to) {
  auto* line = new LineLQ(this);
  line->SetFromPnts(from, to);
  Append(line);
}

void CoordGeomLQ::AddCurveByCentre(const PNT* start, const PNT* centre, const PNT* end, int longWay) {
  if (!start || !centre || !end) return;
  auto* curve = new CurveLQ(this);
  const double a = azm(centre, start);
  // Adding 180 turns the choice of side into one comparison. A start at 10 and an end at 100 give
  // 270, clockwise over 90 degrees; an end at 300 gives 470, then 110, the other way over 70
  // degrees. One correction by 360 is enough for any two azimuths.
  double d = azm(centre, end) - a + 180.0;
  if (d >= 360.0) d -= 360.0;
  if (d < 0.0) d += 360.0;
  bool clockwise = d >= 180.0;
  // The test above picks the shorter way round; the arc over more than half a circle runs in the
  // opposite sense.
  if (longWay) clockwise = !clockwise;
  curve->Init(const_cast<PNT*>(start), const_cast<PNT*>(centre), const_cast<PNT*>(end), clockwise ? 1 : 2);
  curve->Validate();
  Append(curve);
}

int CoordGeomLQ::AddCurveThrough3Points(const PNT* start, const PNT* middle, const PNT* end) {
  if (!start || !middle || !end) return 0;
  PNT centre;
  crds_initPnt(&centre);
  // No circle through the three points means no curve is added, and the caller gets 0.
  if (!tsc3ptc_calc3PntCurve(0, start, middle, end, &centre)) return 0;
  // Three bearing comparisons vote on the sense, because one of them can be turned round by
  // bearings on either side of north. Clockwise from south over west to north, 315 > 0 counts
  // although the arc is clockwise; the other two do not, so one vote still gives rotation 1.
  int tests = 0;
  if (azm(start, middle) > azm(start, end)) ++tests;
  if (azm(end, middle) < azm(end, start)) ++tests;
  if (azm(middle, start) < azm(middle, end)) ++tests;
  auto* curve = new CurveLQ(this);
  curve->Init(const_cast<PNT*>(start), &centre, const_cast<PNT*>(end), tests < 2 ? 1 : 2);
  curve->Validate();
  Append(curve);
  return 1;
}

void CoordGeomLQ::AddFigureElements(const std::vector<FigureNode>& nodes) {
  // The running length starts from what the group holds already. It is trusted during this call
  // alone, as CopyFrom adds elements without keeping it up to date.
  m_appendedLength = LengthOfElements();
  m_appending = true;
  AppendFigure(nodes);
  m_appending = false;
}

void CoordGeomLQ::AppendFigure(const std::vector<FigureNode>& nodes) {
  const size_t count = nodes.size();
  size_t i = 0;
  while (i < count) {
    const FigureNode& p = nodes[i];
    // An element can begin at kind 0 or 6; other nodes are passed over as starting points.
    if (p.kind != 0 && p.kind != 6) {
      ++i;
      continue;
    }
    if (i + 1 >= count) break;
    const FigureNode& r = nodes[i + 1];
    const bool hasAfter = i + 2 < count;
    if (r.kind == 6 && hasAfter) {
      // Kind 6 breaks the figure. With kinds 0, 0, 6, 0, 0 the first two nodes and the last two
      // each make a line, and nothing joins them across the break.
      size_t j = i + 1;
      while (j < count && nodes[j].kind == 6) ++j;
      i = j;
      continue;
    }
    if (r.kind == 0) {
      AddLine(&p.pnt, &r.pnt);
      i += 1;
    } else if ((r.kind == 1 || r.kind == 2) && hasAfter) {
      // The node between is the centre, and kind 2 asks for the long way round. Moving on by 2
      // makes the arc's end the next start: kinds 0, 1, 0, 0 give a curve and then a line.
      AddCurveByCentre(&p.pnt, &r.pnt, &nodes[i + 2].pnt, r.kind == 2);
      i += 2;
    } else if (r.kind == 3 && hasAfter) {
      AddCurveThrough3Points(&p.pnt, &r.pnt, &nodes[i + 2].pnt);
      i += 2;
    } else if (r.kind == 1 || r.kind == 2 || r.kind == 3) {
      // An arc node with nothing after it cannot make a curve, so it ends a straight line.
      AddLine(&p.pnt, &r.pnt);
      i += 1;
    } else {
      i += 1;
    }
  }
}

void CoordGeomLQ::CopyFrom(const CoordGeom& other) {
  if (other.hasValue_Desc()) setDesc(other.getDesc());
  if (other.hasValue_Name()) setName(other.getName());
  if (other.hasValue_State()) setState(other.getState());
  // The elements held before are this group's own: they go with the old list.
  GeomList().DeleteMembers();
  // The source must be another group, because this group's own members are gone by now.
  const ObjectCollection& source = other.GeomList();
  for (POSITION pos = source.GetHeadPosition(); pos;) {
    Object* element = source.GetNext(pos);
    if (!element) continue;
    Object* copy = nullptr;
    // The type decides the cast and the class of the copy. Elements of other types are left out,
    // so the copy can be shorter than its source.
    switch (element->getType()) {
      case eChain: {
        auto* chain = new ChainLQ(this);
        chain->Copy(static_cast<const Chain*>(element));
        chain->setParent(this);
        copy = chain;
        break;
      }
      case eSpiral: {
        auto* spiral = new SpiralLQ(this);
        spiral->Copy(static_cast<const Spiral*>(element));
        copy = spiral;
        break;
      }
      case eCurve: {
        auto* curve = new CurveLQ(this);
        curve->Copy(static_cast<const Curve*>(element));
        copy = curve;
        break;
      }
      case eLine: {
        auto* line = new LineLQ(this);
        line->Copy(static_cast<const Line*>(element));
        copy = line;
        break;
      }
      default: break;
    }
    if (copy) GeomList().AddTail(copy);
  }
}

int CoordGeomLQ::DrawElements() {
  int result = 0;
  ObjectCollection& list = GeomList();
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    Object* element = list.GetNext(pos);
    if (!element) continue;
    // The elements' DrawElement is called, not Draw, so the lines go into the segment the caller
    // has open. The result is that of the last element drawn.
    switch (element->getType()) {
      case eSpiral: result = static_cast<SpiralLQ*>(element)->DrawElement(); break;
      case eCurve: result = static_cast<CurveLQ*>(element)->DrawElement(); break;
      case eLine: result = static_cast<LineLQ*>(element)->DrawElement(); break;
      default: break;
    }
  }
  return result;
}

int CoordGeomLQ::StoreAsPoints(int noFigure) {
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  if (!access) return 0;
  int stored = 0;
  bool figureStarted = false;
  bool haveLast = false;
  PNT last;
  crds_initPnt(&last);
  auto store = [&](const PointType* point, int command) {
    PNT p = PntOf(point);
    // The name is emptied so that the point is stored under the next free id, not under the name
    // it had in the alignment.
    p.name[0] = L'\0';
    // A point that is not stored is left out of the figure as well, and the rest go on.
    if (!access->StoreWithNextId(&p, nullptr)) return;
    ++stored;
    last = p;
    haveLast = true;
    if (!noFigure) {
      // A point kept where one was already (the surveyor chose the existing point) joins the
      // figure under that point's name.
      const CString name = !p.name[0] && p.owner ? CString(p.owner->getName()) : CString(p.name);
      tw::jobdata::GetGeometryFigureSeam().AddPoint(name, command);
      figureStarted = true;
    }
  };
  ObjectCollection& list = GeomList();
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    Object* element = list.GetNext(pos);
    if (!element) continue;
    std::vector<std::pair<const PointType*, int>> points;
    if (element->getType() == eCurve) {
      auto* curve = static_cast<CurveLQ*>(element);
      points = {{static_cast<const PointType*>(curve->getStart()), 2332},
                {static_cast<const PointType*>(curve->getCenter()), 2336},
                {static_cast<const PointType*>(curve->getEnd()), 2332}};
    } else if (element->getType() == eLine) {
      auto* line = static_cast<LineLQ*>(element);
      points = {{static_cast<const PointType*>(line->getStart()), 2332},
                {static_cast<const PointType*>(line->getEnd()), 2332}};
    } else {
      // Other element types store nothing; the last stored point stays in force for the next line
      // or curve.
      continue;
    }
    for (size_t k = 0; k < points.size(); ++k) {
      if (!points[k].first) continue;
      // Where an element begins within 0.00001 of the last stored point, in both directions, the
      // joint is not stored twice: lines A to B and B to C store three points, not four.
      if (k == 0 && haveLast) {
        const PNT first = PntOf(points[k].first);
        if (std::fabs(first.E - last.E) <= 0.00001 && std::fabs(first.N - last.N) <= 0.00001) continue;
      }
      store(points[k].first, points[k].second);
    }
  }
  // The figure is closed once, after all elements, and only if a point was added to it.
  if (figureStarted) tw::jobdata::GetGeometryFigureSeam().CloseFigure();
  return stored;
}
