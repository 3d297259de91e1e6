/*
 * Keeps a road alignment, a chain of lines, curves and spirals with a start station, together with
 * its profiles and cross sections, and answers where a station lies and which station a point has.
 * The geometry queries work on the first coordinate group: they walk its element list and add up
 * lengths, so a place is a distance along the chain. Stations are turned into such distances on
 * the way in and back on the way out, which is where station equations come in. RecomputeGeometry
 * chains the elements again after an edit, and the drawing methods use the same list. The group
 * object at the end holds the alignments by name and is the parent of each one attached to it.
 */
#include "app/jobdata/AlignmentLQ.h"

#include "platform/framework/Controls.h"

#include <cmath>
#include <vector>

#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/ProfileLQ.h"
#include "tools/base/LoadStr.h"
#include "tools/calc/DCalc.h"
#include "tools/model/AttrIO.h"
#include "tools/model/FStream.h"
#include "tools/model/LXFeature.h"
#include "tools/model/PointType.h"

using tw::jobdata::GetModelSeams;
using tw::jobdata::GetModelSettings;
using namespace tw::model;

namespace {

// Distances this far outside an element still count as on it (see getStationOffset).
constexpr double kJointTolerance = 0.001;
constexpr double kPi = 3.14159265358979323846;

// An undefined value gives an empty text, so the display and the labels show nothing in place of
// the null number.
CString Distance(double value) {
  if (!IsDefinedValue(value)) return CString();
  CString text;
  text.Format(L"%.3f", value);
  return text;
}

}  // namespace

AlignmentLQ::AlignmentLQ(Object* parent)
    : Alignment(parent),
      crossSects_(new CrossSectsLQ(this)),
      profiles_(new ProfileCollection()),
      geometry_(new CoordGeomCollectionLQ(this)) {
  setType(eAlignment);
  // The profile collection is built without a parent, unlike the other two, so it gets one here.
  profiles_->setParent(this);
}

AlignmentLQ::~AlignmentLQ() {
  delete crossSects_;
  delete profiles_;
  delete geometry_;
}

// Only the pointer is kept and the destructor does not delete it, so the profile must stay alive
// for as long as it is set here.
void AlignmentLQ::SetCurrentProfAlign(ProfAlignLQ* profAlign, const CString& name) {
  stakeProfile = profAlign;
  profileLabel = name;
}

// All attributes have to be written before the closing ">" of the start tag; the child elements
// follow it. Optional attributes are left out when they have no value, and a state of 0 or less
// counts as none.
void AlignmentLQ::toXml(FStream& stream) {
  stream.write(L"<Alignment");
  // The schema requires name, length and staStart: an alignment without them is written with
  // its geometry's length and a start station of 0.
  WriteAttr(stream, L"name", hasValue_Name() ? getName() : CString(L"Alignment"));
  WriteAttr(stream, L"length", hasValue_Length() ? getLength() : GeometryLength());
  WriteAttr(stream, L"staStart", hasValue_StaStart() ? getStaStart() : 0.0);
  if (hasValue_Desc()) WriteAttr(stream, L"desc", getDesc());
  if (hasValue_OID()) WriteAttr(stream, L"oID", getOID());
  if (hasValue_State() && getState() > 0) WriteEnumAttr<EnumStateType>(stream, L"state", getState());
  stream.write(L">");
  if (getStart()) static_cast<PointType*>(getStart())->toXml(stream);
  geometry_->toXml(stream);
  // The station equations (the library's element writes nothing, and they would be lost).
  for (POSITION pos = staequation().GetHeadPosition(); pos;) {
    StaEquation* eq = staequation().GetNext(pos);
    // An equation that lacks the station ahead or the internal station cannot be written as a
    // complete element and is left out; the station back is optional.
    if (!eq || !eq->hasValue_StaAhead() || !eq->hasValue_StaInternal()) continue;
    stream.write(L"<StaEquation");
    WriteAttr(stream, L"staAhead", eq->getStaAhead());
    if (eq->hasValue_StaBack()) WriteAttr(stream, L"staBack", eq->getStaBack());
    WriteAttr(stream, L"staInternal", eq->getStaInternal());
    if (eq->hasValue_Desc()) WriteAttr(stream, L"desc", eq->getDesc());
    stream.write(L"/>");
  }
  profiles_->toXml(stream);
  // Without any section no cross-section element is written at all, rather than an empty one.
  if (crossSects_ && !crossSects_->crossSections().IsEmpty()) crossSects_->toXml(stream);
  Superelevation().toXml(stream);
  Feature().toXml(stream);
  stream.write(L"</Alignment>");
}

void AlignmentLQ::getHUDInfo(CString& text) {
  text += CLoadStr(27417);
  text += getName();
  text += L"  ";
  text += getDesc();
  text += L"\r\n";
  text += CLoadStr(27418);
  text += Distance(getStaStart());
  text += CLoadStr(27419);
  // The end station shown is the plain sum of start and length, so station equations do not enter
  // into it.
  text += Distance(getStaStart() + getLength());
  text += L"\r\n";
  text += CLoadStr(27420);
  text += Distance(getLength());
}

// The name passed in is not used. The alignment's own segment comes first, because its key is then
// handed to the geometry and the profiles, which share it.
void AlignmentLQ::CreateNDCSegment(CString) {
  Object::CreateNDCSegment(nullptr);
  geometry_->setNDCkey(getNDCkey());
  geometry_->setNDC();
  // The visibility flags are added to those already set, so the other load flags of the geometry
  // stay as they were.
  geometry_->setLoadFlag(static_cast<int>(geometry_->loadAny() | kLinesVisible | kMarkersVisible | kTextVisible));
  geometry_->setVisible();
  profiles_->setNDCkey(getNDCkey());
  profiles_->setNDC();
}

// Makes a newly built alignment part of a group and ready for editing. The order counts: the
// parent is set before the segment is created, since the segment hangs below the parent's. Without
// a group the alignment still gets its name, its segment and an empty element group.
void AlignmentLQ::AttachNew(Alignments* group, const CString& name) {
  if (group) {
    // The group is the parent, as for an alignment read from a file: the alignment's segment
    // is a sub-segment of the group's, so the map draws what the editors build.
    setParent(group);
    // An alignment entered under a name the group already holds replaces that one, which
    // goes (the map holds one alignment per name, and nothing else owns it).
    AlignmentLQ* old = group->alignments().Find(name);
    // Attaching an alignment again under its own name must not delete it, hence the second test.
    // The key is removed before the delete, so the map does not hold a dead pointer in between.
    if (old && old != this) {
      group->alignments().RemoveKey(name);
      delete old;
    }
    group->alignments().SetAt(name, this);
    group->alignments().setCache();
  }
  setName(name);
  CreateNDCSegment(name);
  // An empty first group is added because FirstGroup returns null without one, and the geometry
  // queries and the recompute would then give up at once.
  auto* first = new CoordGeomLQ(geometry_);
  first->CreateNDCSegment(nullptr);
  geometry_->AddTail(first);
  geometry_->setCache();
  geometry_->setNDC();
}

// Completes an alignment after reading: cache and segment if the load flags ask for them, then a
// missing Start, then the choice for stakeout.
void AlignmentLQ::OnLoaded() {
  if (loadCache()) setCache();
  if (loadNDC()) setNDC();
  // A file that gives the alignment no Start starts it where its first element starts (the
  // road settings show it and the elements are chained from it).
  if (!getStart()) {
    if (CoordGeomType* first = ElementAt(0)) {
      PointType* from = nullptr;
      // Each element type has its own start accessor, so the type decides the cast. For another
      // type, such as a chain, no point is found and the alignment stays without a Start.
      if (first->getType() == eLine) from = static_cast<LineLQ*>(first)->getStart();
      else if (first->getType() == eCurve) from = static_cast<CurveLQ*>(first)->getStart();
      else if (first->getType() == eSpiral) from = static_cast<SpiralLQ*>(first)->getStart();
      const PNT p = from ? tw::jobdata::PntOf(from) : PNT{};
      // Both plan coordinates are needed for a Start; the elevation is copied only when the
      // element has one.
      if (from && IsDefinedValue(p.E) && IsDefinedValue(p.N)) {
        auto* start = new Start;
        start->setType(eStart);
        start->setParent(this);
        start->setEasting(p.E);
        start->setNorthing(p.N);
        if (IsDefinedValue(p.Z)) start->setElevation(p.Z);
        setStart(start);
      }
    }
  }
  auto& peers = *GetModelSeams().peers;
  // The first alignment loaded becomes the one to stake out; a later one does not displace it.
  if (!peers.StakeoutAlignment()) peers.SetStakeoutAlignment(this);
}

// Tells whether the alignment has both a start station and a usable start point. A start that
// names a point is judged by that name alone: if the document cannot resolve it, the answer is 0
// even if coordinates are present.
int AlignmentLQ::IsStartDefined() {
  if (!hasValue_StaStart() || !getStart()) return 0;
  auto* start = static_cast<PointType*>(getStart());
  if (start->hasValue_PntRef()) return theLXDoc().ResolvePntRef(start->getPntRef()) ? 1 : 0;
  return IsDefinedValue(start->getEasting()) && IsDefinedValue(start->getNorthing()) ? 1 : 0;
}

CrossSectLQ* AlignmentLQ::GetCrossSectAt(double station) {
  return crossSects_ ? crossSects_->FindAtStation(station) : nullptr;
}

// Null when the geometry holds no group, which callers have to check.
CoordGeomLQ* AlignmentLQ::FirstGroup() const { return geometry_ ? geometry_->First() : nullptr; }

double AlignmentLQ::GeometryLength() {
  CoordGeomLQ* group = FirstGroup();
  return group ? group->getLength() : 0.0;
}

// Finds the element that holds the station and lets it compute the point. With elements of 100 and
// 50, a distance of 120 passes the first (t becomes 100) and asks the second for its distance 20.
// At a joint, here 100, the earlier element answers, because both ends of the range count.
int AlignmentLQ::getPntAtStationOffset(PNT* out, double station, double offset, int strict) {
  CoordGeomLQ* group = FirstGroup();
  if (!group || !out) return 0;
  const double d = StationToDistance(station);
  ObjectCollection& list = group->GeomList();
  const int count = list.GetCount();
  double t = 0.0;
  int i = 0;
  for (POSITION pos = list.GetHeadPosition(); pos; ++i) {
    auto* element = dynamic_cast<CoordGeomType*>(list.GetNext(pos));
    if (!element) continue;
    const double length = element->getLength();
    bool take = t <= d && d <= t + length;
    // Unless strict, the first element also takes distances before the start and the last one
    // those past the end. It is then asked for a distance below 0 or beyond its length and has to
    // extend itself.
    if (!take && !strict) take = (i == 0 && d <= t + length) || (i == count - 1 && d >= t);
    if (take) return element->getPntAtDistanceOffset(out, d - t, offset);
    t += length;
  }
  return 0;
}

// Works in three steps: list the elements with their start distances and a lower bound on how near
// each can be, define how one element answers for the point, then search for the nearest using the
// bounds. When no element takes the point both results are set to the null value; without a group
// or a point the method returns 0 and leaves them untouched.
int AlignmentLQ::getStationOffset(double* station, double* offset, const PNT* point, int strict) {
  CoordGeomLQ* group = FirstGroup();
  if (!group || !point) return 0;
  ObjectCollection& list = group->GeomList();
  struct Entry {
    CoordGeomType* element;
    double start;  // distance along the alignment at its start
    double length;
    double circle;  // a curve's full circle (its distances run round it from its start), else 0
    double bound;   // no point of the element lies nearer the point than this
  };
  std::vector<Entry> entries;
  entries.reserve(static_cast<std::size_t>(list.GetCount()));
  double t = 0.0;
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    auto* element = dynamic_cast<CoordGeomType*>(list.GetNext(pos));
    if (!element) continue;
    const double length = element->getLength();
    // The very low bound means "not known": such an element cannot be ruled out by its bound and
    // must be asked.
    double bound = -1e300, circle = 0.0;
    PointType* start = nullptr;
    if (element->getType() == eLine) start = static_cast<LineLQ*>(element)->getStart();
    else if (element->getType() == eCurve) start = static_cast<CurveLQ*>(element)->getStart();
    else if (element->getType() == eSpiral) start = static_cast<SpiralLQ*>(element)->getStart();
    if (start && IsDefinedValue(length)) {
      const PNT s = tw::jobdata::PntOf(start);
      if (IsDefinedValue(s.E) && IsDefinedValue(s.N)) {
        // No point of an element is farther from its start than the element is long. So with the
        // start 500 away and a length of 100, the element comes no nearer than 399.999, the
        // tolerance included. A negative bound just means the point may lie on it.
        bound = std::hypot(point->E - s.E, point->N - s.N) - length - kJointTolerance;
        PointType* centre = element->getType() == eCurve ? static_cast<CurveLQ*>(element)->getCenter() : nullptr;
        if (centre) {
          const PNT c = tw::jobdata::PntOf(centre);
          // The distance from centre to start is the radius; a radius of 100 gives a full circle
          // of about 628.319.
          if (IsDefinedValue(c.E) && IsDefinedValue(c.N)) circle = 2.0 * kPi * std::hypot(s.E - c.E, s.N - c.N);
        }
      }
    }
    entries.push_back({element, t, length, circle, bound});
    t += length;
  }
  // Each element answers the point's distance along it and its offset; the nearest element
  // takes the point. A distance a little outside an element still counts as on it (the ends of
  // neighbouring elements in a real file meet only to the file's rounding) and is held at the
  // element's end. Unless strict, the first and the last line also take points before the start
  // and past the end; such a point is as far from the line as from the line's end, so it goes
  // there only when no element lies nearer.
  std::vector<double> offsets(entries.size(), kNullValue);
  const std::size_t last = entries.empty() ? 0 : entries.size() - 1;
  // Asks element k for its distance and offset and decides whether it may take the point. On
  // success d is the distance along that element and nearness the value the elements are compared
  // by; false means the element is out of the running.
  auto evaluate = [&](std::size_t k, double& d, double& nearness) {
    const Entry& entry = entries[k];
    d = kNullValue;
    double o = kNullValue;
    if (entry.element->getDistanceOffsetAtPnt(&d, &o, point->E, point->N) != 1 || !IsDefinedValue(d) ||
        !IsDefinedValue(o) || !IsDefinedValue(entry.length)) {
      return false;
    }
    const double length = entry.length;
    // A point just short of an arc's start reads as nearly a full turn on.
    if (entry.circle > 0.0 && d > length + kJointTolerance && d - entry.circle >= -kJointTolerance) d -= entry.circle;
    // Only a line can be extended. An alignment that begins or ends with a curve or spiral takes
    // no points beyond that end, strict or not.
    const bool extends = !strict && entry.element->getType() == eLine;
    const bool extendsBack = extends && k == 0, extendsOn = extends && k == last;
    // The element's own offset is kept apart from nearness, because past an end nearness is the
    // distance to the end point while the caller still wants the offset from the line.
    offsets[k] = o;
    if (d >= -kJointTolerance && d <= length + kJointTolerance) {
      // A distance slightly outside is held at the end only where the line does not extend; an
      // extending line keeps the exact value, so stations run on smoothly across its end.
      if (d < 0.0 && !extendsBack) d = 0.0;
      if (d > length && !extendsOn) d = length;
      nearness = o;
      return true;
    }
    if (extendsBack && d < 0.0) {
      // The straight distance to the line's end: 3 before the start and 4 to the side gives 5.
      // With the offset of 4 alone, the extended line could win over an element that is really
      // nearer.
      nearness = std::hypot(d, o);
      return true;
    }
    if (extendsOn && d > length) {
      nearness = std::hypot(d - length, o);
      return true;
    }
    return false;
  };
  std::vector<double> bounds(entries.size());
  // An upper limit for the search. Bound plus length plus tolerance gives back the distance to an
  // element's start, and since that start lies on the alignment, the nearest element cannot be
  // farther away than the smallest of these. A start 30 away with a length of 100 has the bound
  // -70.001, and adding 100.001 gives 30 again.
  double cut = 1e300;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    bounds[k] = entries[k].bound;
    // Elements without a known bound are left out, as nothing can be worked back from the
    // placeholder.
    if (bounds[k] > -1e299) cut = std::min(cut, bounds[k] + entries[k].length + kJointTolerance);
  }
  double bestDistance = kNullValue, bestNearness = kNullValue;
  std::size_t best = 0;
  const bool found = tw::jobdata::NearestByBounds(
      bounds,
      [&](std::size_t k, double& d, double& nearness) {
        if (!evaluate(k, d, nearness)) return false;
        // The element's distance becomes one along the whole alignment, which is what the station
        // conversion below needs.
        d += entries[k].start;
        return true;
      },
      best, bestDistance, bestNearness, cut);
  if (found) {
    if (station) *station = DistanceToStation(bestDistance);
    if (offset) *offset = offsets[best];
    return 1;
  }
  if (station) *station = kNullValue;
  if (offset) *offset = kNullValue;
  return 0;
}

// Takes the azimuth from the point on the alignment to one offset by 10 at the same station, so it
// is square to the line towards positive offsets. As both calls are not strict, stations beyond
// the ends work wherever the end element can extend; if either point fails the result is the null
// value.
double AlignmentLQ::NormalAzimuthAt(double station) {
  PNT a, b;
  crds_initPnt(&a);
  crds_initPnt(&b);
  if (!getPntAtStationOffset(&a, station, 0.0, 0) || !getPntAtStationOffset(&b, station, 10.0, 0)) {
    return kNullValue;
  }
  return azm(&a, &b);
}

// Returns the result of the first element in list order that the direction meets, which need not
// be the one nearest to the starting point. Chains are passed over.
int AlignmentLQ::getIntersect(PNT* from, double azimuth, PNT* out1, PNT* out2) {
  CoordGeomLQ* group = FirstGroup();
  if (!group) return 0;
  ObjectCollection& list = group->GeomList();
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    Object* element = list.GetNext(pos);
    if (!element) continue;
    int result = 0;
    switch (element->getType()) {
      case eSpiral: result = static_cast<SpiralLQ*>(element)->getIntersect(from, azimuth, out1, out2); break;
      case eCurve: result = static_cast<CurveLQ*>(element)->getIntersect(from, azimuth, out1, out2); break;
      case eLine: result = static_cast<LineLQ*>(element)->getIntersect(from, azimuth, out1, out2); break;
      default: break;
    }
    if (result > 0) return result;
  }
  return 0;
}

// Gives the index from 0, or -1 past the end. A distance below 0.0001, including one before the
// start, counts as the first element, because the test in the loop leaves out the lower end.
int AlignmentLQ::ElementIndexAtStation(double station) {
  CoordGeomLQ* group = FirstGroup();
  if (!group) return -1;
  const double d = StationToDistance(station);
  if (d < 0.0001) return 0;
  double t = 0.0;
  int i = 0;
  ObjectCollection& list = group->GeomList();
  for (POSITION pos = list.GetHeadPosition(); pos; ++i) {
    auto* element = dynamic_cast<CoordGeomType*>(list.GetNext(pos));
    if (!element) continue;
    // The extra 0.001 goes into the running sum too: two elements of 100 cover distances up to
    // 100.001 and from there to 200.002. A station exactly at the joint, 100, therefore belongs to
    // the earlier element.
    const double length = element->getLength() + 0.001;
    if (t < d && d <= t + length) return i;
    t += length;
  }
  return -1;
}

// Here n counts from 1, unlike the index from ElementIndexAtStation. With a start station of 1000,
// no equations and lengths of 100 and 50, n = 2 gives 1100. An n past the last element gives the
// null value.
double AlignmentLQ::StationAtElementStart(int n) {
  CoordGeomLQ* group = FirstGroup();
  if (!group || n < 1) return kNullValue;
  double sum = 0.0;
  int k = 1;
  ObjectCollection& list = group->GeomList();
  for (POSITION pos = list.GetHeadPosition(); pos; ++k) {
    auto* element = dynamic_cast<CoordGeomType*>(list.GetNext(pos));
    // Tested before the length is added, so the sum covers just the elements ahead of the n-th.
    if (k == n) return DistanceToStation(sum);
    if (element) sum += element->getLength();
  }
  return kNullValue;
}

// Null covers both an index out of range and a list entry that is not a geometry element, so
// callers need one test only.
CoordGeomType* AlignmentLQ::ElementAt(int index) {
  CoordGeomLQ* group = FirstGroup();
  if (!group || index < 0 || index >= group->GeomList().GetCount()) return nullptr;
  POSITION pos = group->GeomList().FindIndex(index);
  return pos ? dynamic_cast<CoordGeomType*>(group->GeomList().GetAt(pos)) : nullptr;
}

// Chains the elements again, each starting at the end of the one before. Null lays out the whole
// alignment; otherwise the elements up to and including the given one keep their place and those
// after it move. The result is the start station plus all lengths: 1000 with lengths 100 and 50
// gives the element stations 1000 and 1100 and returns 1150.
double AlignmentLQ::RecomputeGeometry(CoordGeomType* from) {
  double s = getStaStart();
  CoordGeomLQ* group = FirstGroup();
  if (!group) return s;
  bool startPending = true;
  bool updating = from == nullptr;
  PointType* prevEnd = nullptr;
  double prevDir = 0.0;
  const int mode = GetModelSettings().curveUpdateMode;
  ObjectCollection& list = group->GeomList();
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    Object* element = list.GetNext(pos);
    if (!element || element->getType() == eChain) continue;
    const LandXMLElemType type = element->getType();
    if (type != eSpiral && type != eCurve && type != eLine) continue;
    // A spiral is laid out again even when it stands ahead of the given element, and from there on
    // the elements behind it follow.
    if (type == eSpiral) updating = true;
    if (updating) {
      PointType* startAt = nullptr;
      double direction = prevDir;
      // Normally an element takes the end and the end direction of the one before. The first one
      // has no predecessor, so it takes the alignment's Start and a direction of its own. With
      // neither point it stays where it is and only receives its station.
      if (prevEnd) {
        startAt = prevEnd;
      } else if (startPending && getStart()) {
        startAt = static_cast<PointType*>(getStart());
        startPending = false;
        if (type == eLine) direction = static_cast<LineLQ*>(element)->getDir();
        else if (type == eCurve) direction = static_cast<CurveLQ*>(element)->getDirEnd();
        else direction = static_cast<SpiralLQ*>(element)->getDirEnd();
      }
      if (startAt) {
        if (type == eLine) {
          static_cast<LineLQ*>(element)->UpdateStart(startAt, direction, mode);
        } else if (type == eCurve) {
          static_cast<CurveLQ*>(element)->UpdateStart(startAt, direction, mode);
        } else {
          // A spiral is laid out again from its start direction. One that carries none (a file
          // may give only its Start, PI and End) takes its own tangent there, from its Start to
          // its PI, else the previous element's end direction, whatever the curve-update setting.
          auto* spiral = static_cast<SpiralLQ*>(element);
          int setDirection = mode;
          if (!spiral->hasValue_DirStart()) {
            const PNT s = spiral->getStart() ? tw::jobdata::PntOf(spiral->getStart()) : PNT{};
            const PNT pi = spiral->getPI() ? tw::jobdata::PntOf(spiral->getPI()) : PNT{};
            // Two points that coincide give no azimuth, so the tangent is used only when Start and
            // PI are defined and apart.
            if (spiral->getStart() && spiral->getPI() && crds_xyDefined(&s) && crds_xyDefined(&pi) &&
                !cogoCalc_samePnts(&s, &pi)) {
              direction = azm(&s, &pi);
              // A 1 replaces the curve-update setting for this spiral, so that the direction just
              // found is applied.
              setDirection = 1;
            } else if (prevEnd) {
              setDirection = 1;
            }
          }
          spiral->UpdateStart(startAt, direction, setDirection);
        }
      }
      // The station is set before the element's own length is added, so it is the one at the
      // element's start.
      if (type == eLine) static_cast<LineLQ*>(element)->setStaStart(s);
      else if (type == eCurve) static_cast<CurveLQ*>(element)->setStaStart(s);
      else static_cast<SpiralLQ*>(element)->setStaStart(s);
    }
    auto* geom = static_cast<CoordGeomType*>(element);
    s += geom->getLength();
    // Read after the update above, so the next element joins the new end and not the old one. This
    // also runs for elements that are not updated, since the first one to move needs its
    // predecessor's end.
    if (type == eLine) {
      prevEnd = static_cast<PointType*>(static_cast<LineLQ*>(element)->getEnd());
      prevDir = static_cast<LineLQ*>(element)->getDir();
    } else if (type == eCurve) {
      prevEnd = static_cast<PointType*>(static_cast<CurveLQ*>(element)->getEnd());
      prevDir = static_cast<CurveLQ*>(element)->getDirEnd();
    } else {
      prevEnd = static_cast<PointType*>(static_cast<SpiralLQ*>(element)->getEnd());
      prevDir = static_cast<SpiralLQ*>(element)->getDirEnd();
    }
    // Set only after the given element has been handled, which is what leaves that element in
    // place.
    if (element == from) updating = true;
  }
  return s;
}

// Creates the segment on first use. If there is still no key the elements are drawn without a
// segment, and the same test on the key keeps open and close in pairs.
void AlignmentLQ::Draw() {
  if (getNDCkey() == 0) CreateNDCSegment(getName());
  auto& seam = *GetModelSeams().draw;
  if (getNDCkey() != 0) seam.OpenSegmentByKey(getNDCkey());
  DrawElements();
  if (getNDCkey() != 0) seam.CloseSegment();
}

// The result is that of the last element drawn, so a failure of an earlier one does not show in
// it.
int AlignmentLQ::DrawElements() {
  CoordGeomLQ* group = FirstGroup();
  if (!group) return 0;
  int result = 0;
  ObjectCollection& list = group->GeomList();
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    Object* element = list.GetNext(pos);
    if (!element) continue;
    switch (element->getType()) {
      case eChain: result = static_cast<ChainLQ*>(element)->DrawElement(); break;
      case eSpiral: result = static_cast<SpiralLQ*>(element)->DrawElement(); break;
      case eCurve: result = static_cast<CurveLQ*>(element)->DrawElement(); break;
      case eLine: result = static_cast<LineLQ*>(element)->DrawElement(); break;
      default: break;
    }
  }
  return result;
}

// Marks the start and the end of each element on the work area. Old markers are cleared first in
// either case, so a repeated call does not pile them up, and a non-zero argument stops after the
// clearing.
void AlignmentLQ::DrawStationing(int clearOnly) {
  CoordGeomLQ* group = FirstGroup();
  if (!group) return;
  auto& seam = *GetModelSeams().draw;
  seam.ClearWorkareaMarkers(7);
  seam.ClearWorkareaMarkers(8);
  if (clearOnly) return;
  double x0 = 0.0, y0 = 0.0, z0 = 0.0;
  seam.LocalOrigin(x0, y0, z0);
  if (getStart()) {
    PNT start = tw::jobdata::PntOf(static_cast<PointType*>(getStart()));
    // The markers are put at the height of the local origin, whatever elevation the point itself
    // has.
    start.Z = z0;
    seam.DrawWorkareaPoint(start, 1448, 7, Distance(DistanceToStation(0.0)));
  }
  // Ticks go by distance along the alignment; each is labelled with the station at that
  // distance, so station equations move the labels, not the ticks.
  double distance = 0.0;
  ObjectCollection& list = group->GeomList();
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    auto* element = dynamic_cast<CoordGeomType*>(list.GetNext(pos));
    if (!element) continue;
    const LandXMLElemType type = element->getType();
    if (type != eChain && type != eSpiral && type != eCurve && type != eLine) continue;
    const double before = distance;
    // Added before the point is asked for, so an element that cannot give its end loses its own
    // tick while the later ones keep the right stations. With a start of 1000, no equations and
    // lengths of 100 and 50, the ticks read 1100 and 1150.
    distance += element->getLength();
    PNT tick;
    crds_initPnt(&tick);
    if (!element->getPntAtDistanceOffset(&tick, distance - before, 0.0)) continue;
    tick.Z = z0;
    seam.DrawWorkareaPoint(tick, 1443, 8, Distance(DistanceToStation(distance)));
  }
}

// Lists the stations of the sections that have a surface with the given label; a null label
// accepts the first surface found.
void AlignmentLQ::FillSectionStations(CComboBox* combo, const wchar_t* label) {
  if (!combo) return;
  combo->ResetContent();
  if (!crossSects_) return;
  for (POSITION pos = crossSects_->crossSections().GetHeadPosition(); pos;) {
    CrossSectLQ* section = crossSects_->crossSections().GetNext(pos);
    if (!section) continue;
    for (POSITION sp = section->surfaces().GetHeadPosition(); sp;) {
      CrossSectSurfLQ* surface = section->surfaces().GetNext(sp);
      if (!surface || (label && surface->Label() != label)) continue;
      const int item = combo->AddString(Distance(section->getSta()).GetString());
      // The item holds a plain pointer into the section data, so the list must be filled again
      // once sections are deleted. The index comes from AddString because a sorted list may place
      // the text anywhere.
      if (item >= 0) combo->SetItemData(item, reinterpret_cast<DWORD_PTR>(surface));
      // One matching surface is enough, so a section appears once in the list.
      break;
    }
  }
}

// Adds each surface label once to the caller's list. Names already in it are kept and counted in
// the result, except without sections, where the result is 0.
int AlignmentLQ::CollectSectionSurfaceNames(CStringList& names) {
  if (!crossSects_ || crossSects_->crossSections().IsEmpty()) return 0;
  for (POSITION pos = crossSects_->crossSections().GetHeadPosition(); pos;) {
    CrossSectLQ* section = crossSects_->crossSections().GetNext(pos);
    if (!section) continue;
    for (POSITION sp = section->surfaces().GetHeadPosition(); sp;) {
      CrossSectSurfLQ* surface = section->surfaces().GetNext(sp);
      if (!surface) continue;
      const CString label = surface->Label();
      if (!names.Find(label)) names.AddTail(label);
    }
  }
  return names.GetCount();
}

// ---------------------------------------------------------------------------------------------

Alignments::Alignments(Object* parent)
    : Object(parent), alignments_(new AlignmentCollectionLQ()), feature_(new FeatureCollection()) {
  setLoadFlag(static_cast<int>(kDefaultFlags));
  setType(eAlignments);
}

Alignments::~Alignments() {
  delete alignments_;
  delete feature_;
}

// Attributes that were not given are left out, and so is a state of 0 or less; the alignments and
// features write themselves inside the element.
void Alignments::toXml(FStream& stream) {
  stream.write(L"<Alignments");
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  if (has_name_) WriteAttr(stream, L"name", name_);
  if (has_state_ && state_ > 0) WriteEnumAttr<EnumStateType>(stream, L"state", state_);
  stream.write(L">");
  alignments_->toXml(stream);
  feature_->toXml(stream);
  stream.write(L"</Alignments>");
}

void Alignments::getHUDInfo(CString& text) { text += name_; }

void Alignments::OnStartElement(const wchar_t** a) {
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadEnumAttr<EnumStateType>(a, L"state", [this](int v) { setState(v); });
  // The group's segment is made at its start tag, before the alignments inside are read, because
  // theirs are sub-segments of it. The test on the loaded state prevents a second one.
  if (loadNDC() && !isLoadedNDC()) CreateSegment(name_);
}

void Alignments::CreateSegment(CString) { Object::CreateNDCSegment(nullptr); }

void Alignments::OnLoaded() {
  if (loadCache()) setCache();
  if (loadNDC()) setNDC();
}
