/*
 * Computes elevations, grades and turning points along a vertical alignment, draws it as a profile
 * and in plan, and reads and writes the Profile element that holds such alignments. Elevation
 * queries go by distance along the owning alignment: FindSegment picks the two vertices around the
 * distance, and ElevationAtStation applies a tangent or a curve formula there. Both drawing paths
 * sample that method, so they agree with queried elevations. HasPVIs and NextHighLowPoint share a
 * cursor kept in the object, so a walk has to begin with HasPVIs.
 */
#include "app/jobdata/ProfileLQ.h"

#include <algorithm>
#include <cmath>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "tools/base/LoadStr.h"
#include "tools/calc/StaCalc.h"
#include "tools/model/AttrIO.h"
#include "tools/model/FStream.h"
#include "tools/model/LXFeature.h"

using tw::jobdata::GetModelSeams;
using tw::jobdata::GetModelSettings;
using namespace tw::model;

namespace {

// Circular curves do not count: they also get no in or out part below, so drawing treats them as a
// plain vertex.
bool IsCurve(const Object* e) { return e && (e->getType() == eParaCurve || e->getType() == eUnsymParaCurve); }

// The part of an element's curve before and after its station.
double InPart(Object* e) {
  // A symmetrical parabola reaches half its length to each side of its vertex; an unsymmetrical
  // one keeps its two sides apart. Other kinds give 0, so callers can subtract the part without
  // asking for the kind.
  if (!e) return 0.0;
  if (e->getType() == eParaCurve) return static_cast<ParaCurve*>(e)->getLength() / 2.0;
  if (e->getType() == eUnsymParaCurve) return static_cast<UnsymParaCurve*>(e)->getLengthIn();
  return 0.0;
}
double OutPart(Object* e) {
  if (!e) return 0.0;
  if (e->getType() == eParaCurve) return static_cast<ParaCurve*>(e)->getLength() / 2.0;
  if (e->getType() == eUnsymParaCurve) return static_cast<UnsymParaCurve*>(e)->getLengthOut();
  return 0.0;
}

bool Undefined(double v) { return !IsDefinedValue(v); }

}  // namespace

ProfAlignLQ::ProfAlignLQ(Object* parent) : ProfAlign(parent) {}
ProfAlignLQ::~ProfAlignLQ() = default;

void ProfAlignLQ::getHUDInfo(CString& text) {
  if (getParent()) getParent()->getHUDInfo(text);
  text += CLoadStr(28024);
  text += getName();
}

void ProfAlignLQ::OnEndElement(const wchar_t* text) {
  ProfAlign::OnEndElement(text);
  if (loadCache()) setCache();
  // The plan is drawn at the end of the element because DrawPlan needs the vertices read inside
  // it. setNDC follows the drawing, so an element already marked is not drawn again here.
  if (loadNDC() && !isLoadedNDC()) {
    DrawPlan();
    setNDC();
  }
}

// The walk gives up after four parents or at the first missing one. Whatever works in distances
// depends on this link and fails without it.
AlignmentLQ* ProfAlignLQ::OwningAlignment() const {
  Object* p = getParent();
  for (int level = 0; p && level < 4; ++level, p = p->getParent()) {
    if (auto* alignment = dynamic_cast<AlignmentLQ*>(p)) return alignment;
  }
  return nullptr;
}

double ProfAlignLQ::StationToDistance(double station) {
  AlignmentLQ* alignment = OwningAlignment();
  return alignment ? alignment->StationToDistance(station) : kNullValue;
}

int ProfAlignLQ::Count() { return PVIElements().GetCount(); }

Object* ProfAlignLQ::ElementAt(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  POSITION pos = PVIElements().FindIndex(index);
  return pos ? PVIElements().GetAt(pos) : nullptr;
}

// The run is taken in distances, not in stations. Elevations 100 and 103 at distances 200 and 300
// give 3 / 100 = 0.03. Callers have to test for the null value, as the curve formulas do.
double ProfAlignLQ::Grade(Object* a, Object* b) {
  const double da = StationToDistance(GetStation(a)), db = StationToDistance(GetStation(b));
  if (Undefined(da) || Undefined(db) || std::fabs(db - da) < 0.00001) return kNullValue;
  return (GetElev(b) - GetElev(a)) / (db - da);
}

// Besides answering, this rewinds the cursor of NextHighLowPoint; calling it in the middle of a
// walk starts the walk again.
int ProfAlignLQ::HasPVIs() {
  m_iterIndex = 0;
  return Count() > 0 ? 1 : 0;
}

// The first pair that fits wins, with 0.01 of slack at both ends against rounding. With vertices
// at 0, 100 and 200, a distance of 100 therefore falls in the pair 0 to 100, with the vertex as
// next. The outer neighbours prev and after are null at the ends of the list.
int ProfAlignLQ::FindSegment(double d, Segment& out) {
  const int count = Count();
  if (count < 2 || !OwningAlignment()) return 0;
  for (int i = 0; i + 1 < count; ++i) {
    Object* a = ElementAt(i);
    Object* b = ElementAt(i + 1);
    const double da = StationToDistance(GetStation(a)), db = StationToDistance(GetStation(b));
    if (da - 0.01 <= d && d <= db + 0.01) {
      out.prev = i > 0 ? ElementAt(i - 1) : nullptr;
      out.cur = a;
      out.next = b;
      out.after = i + 2 < count ? ElementAt(i + 2) : nullptr;
      return 1;
    }
  }
  return 0;
}

int ProfAlignLQ::SymParabolaElevation(double d, double p, double e, double g1, double g2, double length, double* z) {
  if (Undefined(g1) || Undefined(g2) || length == 0.0) return 0;
  // The curve begins half its length before the vertex p, on the incoming tangent. With p = 100, e
  // = 10, grades 0.02 and -0.02 and length 100, it begins at 50 with elevation 9; at d = 100 the
  // result is 9 + 1 - 0.5 = 9.5, half a unit below the vertex.
  const double b = p - length / 2.0;
  const double zb = e - g1 * length / 2.0;
  const double x = d - b;
  *z = zb + g1 * x + (g2 - g1) / (2.0 * length) * x * x;
  return 1;
}

// Two parabolas are joined at the vertex position p, where they share the elevation and the grade
// gc, so the curve has neither step nor kink there. Both lengths are divisors, hence the refusal
// of zero.
int ProfAlignLQ::UnsymParabolaElevation(double d, double p, double e, double g1, double g2, double l1, double l2,
                                        double* z) {
  if (Undefined(g1) || Undefined(g2) || l1 == 0.0 || l2 == 0.0) return 0;
  // These are the midpoints of the two sides, taken on the incoming and outgoing tangents; the
  // line through them touches the curve at p. With p = 100, e = 10, grades 0.03 and -0.03 and
  // sides 40 and 80, they are (80, 9.4) and (140, 8.8), so gc = -0.6 / 60 = -0.01 and the curve
  // passes p at 9.2.
  const double a1 = p - l1 / 2.0, z1 = e - g1 * l1 / 2.0;
  const double a2 = p + l2 / 2.0, z2 = e + g2 * l2 / 2.0;
  const double gc = (z2 - z1) / (a2 - a1);
  if (d < p) {
    // The first parabola is measured from its beginning at p - l1, the second from p itself; the
    // starting elevations below are worked back from the midpoints accordingly.
    const double x = d - (p - l1);
    *z = (z1 - g1 * l1 / 2.0) + g1 * x + (gc - g1) / (2.0 * l1) * x * x;
  } else {
    const double x = d - p;
    *z = (z2 - gc * l2 / 2.0) + gc * x + (g2 - gc) / (2.0 * l2) * x * x;
  }
  return 1;
}

// The turning point is where the slope g1 + 2kx becomes zero. It lies inside the curve when the
// grades have opposite signs, which NextHighLowPoint makes sure of by its comparison with the
// neighbours; there is no check here. Grades 0.03 and -0.01 over length 100 give k = -0.0002 and x
// = 75, which is 25 past the vertex.
int ProfAlignLQ::SymParabolaHighLow(double p, double e, double g1, double g2, double length, double* station,
                                    double* elevation) {
  if (Undefined(g1) || Undefined(g2) || length == 0.0 || g2 == g1) return 0;
  const double k = (g2 - g1) / (2.0 * length);
  const double x = -g1 / (2.0 * k);
  *station = p - length / 2.0 + x;
  *elevation = k * x * x + g1 * x + (e - g1 * length / 2.0);
  return 1;
}

int ProfAlignLQ::UnsymParabolaHighLow(double p, double e, double g1, double g2, double l1, double l2, double* station,
                                      double* elevation) {
  if (Undefined(g1) || Undefined(g2) || l1 == 0.0 || l2 == 0.0) return 0;
  const double a1 = p - l1 / 2.0, z1 = e - g1 * l1 / 2.0;
  const double a2 = p + l2 / 2.0, z2 = e + g2 * l2 / 2.0;
  const double gc = (z2 - z1) / (a2 - a1);
  const double k1 = (gc - g1) / (2.0 * l1);
  const double k2 = (g2 - gc) / (2.0 * l2);
  // A side whose grade does not change has no turning point of its own, and its k would be a zero
  // divisor below.
  if (k1 == 0.0 || k2 == 0.0) return 0;
  // Each side's turning point is held to its own side at p: the first may not pass l1, the second
  // may not come before 0. With the numbers used for the elevation above, x1 = 30 gives 9.25 at
  // 90, while x2 = -40 is raised to 0 and gives 9.2 at 100.
  const double x1 = std::min(-g1 / (2.0 * k1), l1);
  const double s1 = p - l1 + x1, e1 = k1 * x1 * x1 + g1 * x1 + (z1 - g1 * l1 / 2.0);
  const double x2 = std::max(-gc / (2.0 * k2), 0.0);
  const double s2 = p + x2, e2 = k2 * x2 * x2 + gc * x2 + (z2 - gc * l2 / 2.0);
  bool second;
  // On a crest the higher candidate wins, in a sag the lower; on a tie the second side is taken.
  // In the example 9.25 beats 9.2, so the high point is at 90.
  if (g1 > g2) second = e2 >= e1;
  else second = e2 <= e1;
  *station = second ? s2 : s1;
  *elevation = second ? e2 : e1;
  return 1;
}

// Despite the method's name, d is a distance along the alignment. On failure the output is left
// untouched, and a null output pointer turns the call into a mere test.
int ProfAlignLQ::ElevationAtStation(double* elevation, double d) {
  Segment seg;
  if (Count() == 0 || !FindSegment(d, seg)) return 0;
  auto D = [this](Object* e) { return StationToDistance(GetStation(e)); };
  double z = kNullValue;
  int ok = 0;
  Object* cur = seg.cur;
  Object* next = seg.next;
  // The curve at the far vertex is tried before the one at the near vertex, each just within its
  // own reach from the vertex. Between the two curves, and at circular curves, the straight
  // tangent applies.
  if (next->getType() == eParaCurve && D(next) - d < static_cast<ParaCurve*>(next)->getLength() / 2.0) {
    if (seg.after) {
      ok = SymParabolaElevation(d, D(next), GetElev(next), Grade(cur, next), Grade(next, seg.after),
                                static_cast<ParaCurve*>(next)->getLength(), &z);
    }
  } else if (cur->getType() == eParaCurve && d - D(cur) < static_cast<ParaCurve*>(cur)->getLength() / 2.0) {
    // A curve needs the tangents on both sides. At the first or last vertex one is missing, so the
    // query fails there instead of falling back to the straight line.
    if (seg.prev) {
      ok = SymParabolaElevation(d, D(cur), GetElev(cur), Grade(seg.prev, cur), Grade(cur, next),
                                static_cast<ParaCurve*>(cur)->getLength(), &z);
    }
  } else if (next->getType() == eUnsymParaCurve && D(next) - d < static_cast<UnsymParaCurve*>(next)->getLengthIn()) {
    if (seg.after) {
      auto* u = static_cast<UnsymParaCurve*>(next);
      ok = UnsymParabolaElevation(d, D(next), GetElev(next), Grade(cur, next), Grade(next, seg.after), u->getLengthIn(),
                                  u->getLengthOut(), &z);
    }
  } else if (cur->getType() == eUnsymParaCurve && d - D(cur) < static_cast<UnsymParaCurve*>(cur)->getLengthOut()) {
    if (seg.prev) {
      auto* u = static_cast<UnsymParaCurve*>(cur);
      ok = UnsymParabolaElevation(d, D(cur), GetElev(cur), Grade(seg.prev, cur), Grade(cur, next), u->getLengthIn(),
                                  u->getLengthOut(), &z);
    }
  } else {
    const double g = Grade(cur, next);
    if (!Undefined(g)) {
      z = GetElev(cur) + g * (d - D(cur));
      ok = 1;
    }
  }
  if (!ok) return 0;
  if (elevation) *elevation = z;
  return 1;
}

// Each call moves the cursor on and reports one point, or returns 0 at the end of the list. The
// outputs are written just when a point is reported.
int ProfAlignLQ::NextHighLowPoint(double* station, double* elevation, int* high) {
  const int count = Count();
  if (count < 2) return 0;
  while (m_iterIndex < count) {
    const int i = m_iterIndex++;
    Object* cur = ElementAt(i);
    Object* prev = i > 0 ? ElementAt(i - 1) : nullptr;
    Object* next = i + 1 < count ? ElementAt(i + 1) : nullptr;
    const double z = GetElev(cur);
    // Both end vertices are reported whatever their height, so the extents cover the whole
    // profile. The one neighbour decides high or low, and equal elevations count as low.
    if (!prev || !next) {
      Object* neighbour = prev ? prev : next;
      *station = GetStation(cur);
      *elevation = z;
      *high = z > GetElev(neighbour) ? 1 : 0;
      return 1;
    }
    int isHigh;
    // The comparison is strict: a vertex level with a neighbour, or on a steady climb, is passed
    // over.
    if (z > GetElev(prev) && z > GetElev(next)) isHigh = 1;
    else if (z < GetElev(prev) && z < GetElev(next)) isHigh = 0;
    else continue;
    const double g1 = Grade(prev, cur), g2 = Grade(cur, next);
    const double p = GetStation(cur);
    double s = kNullValue, e = kNullValue;
    int ok = 0;
    if (cur->getType() == ePVI || cur->getType() == eCircCurve) {
      s = p;
      e = z;
      ok = 1;
    } else if (cur->getType() == eParaCurve) {
      ok = SymParabolaHighLow(p, z, g1, g2, static_cast<ParaCurve*>(cur)->getLength(), &s, &e);
    } else if (cur->getType() == eUnsymParaCurve) {
      auto* u = static_cast<UnsymParaCurve*>(cur);
      ok = UnsymParabolaHighLow(p, z, g1, g2, u->getLengthIn(), u->getLengthOut(), &s, &e);
    }
    if (!ok) continue;
    *station = s;
    *elevation = e;
    *high = isHigh;
    return 1;
  }
  return 0;
}

// The end vertices and the turning points bound the profile, so no sampling is needed. HasPVIs
// must come before the loop, as it rewinds the cursor. With fewer than two vertices the starting
// values remain.
void ProfAlignLQ::ComputeExtents() {
  m_minElev = m_minSta = 99999999.0;
  m_maxElev = m_maxSta = kNullValue;
  if (!HasPVIs()) return;
  double s, e;
  int high;
  while (NextHighLowPoint(&s, &e, &high)) {
    m_maxSta = std::max(m_maxSta, s);
    m_minSta = std::min(m_minSta, s);
    m_maxElev = std::max(m_maxElev, e);
    m_minElev = std::min(m_minElev, e);
  }
}

Object* ProfAlignLQ::FindInvalidPVI() {
  // Every element needs a station and an elevation; along the list the stations increase and
  // a vertical curve ends before the next one begins. Every consecutive pair is checked,
  // however short the profile: two PVIs with no stations or in the wrong order are refused.
  const int count = Count();
  // Values are checked for the whole list first, so the comparisons below work on defined
  // stations.
  for (int i = 0; i < count; ++i) {
    Object* e = ElementAt(i);
    if (!IsDefinedValue(GetStation(e)) || !IsDefinedValue(GetElev(e))) return e;
  }
  for (int i = 0; i + 1 < count; ++i) {
    Object* cur = ElementAt(i);
    Object* next = ElementAt(i + 1);
    const double sc = GetStation(cur), sn = GetStation(next);
    if (sc >= sn) return next;
    // Curves may touch but not overlap. A curve of length 60 at 100 ends at 130; a next one of
    // length 100 may stand at 180, where it begins at 130, but at 170 it would begin at 120 and is
    // returned.
    if (sc + OutPart(cur) > sn - InPart(next)) return next;
  }
  return nullptr;
}

// The position comes from the alignment at offset 0, the height from the profile. When the
// elevation fails, the plan position may already be in the output, so callers must go by the
// return value.
int ProfAlignLQ::PointAtDistance(PNT* out, double distance) {
  AlignmentLQ* alignment = OwningAlignment();
  if (!alignment || !out || distance < 0.0 || distance > alignment->getLength()) return 0;
  double z = kNullValue;
  if (!alignment->getPntAtStationOffset(out, alignment->DistanceToStation(distance), 0.0, 0)) return 0;
  if (!ElevationAtStation(&z, distance)) return 0;
  out->Z = z;
  return 1;
}

void ProfAlignLQ::DrawProfileSegment(double from, double to) {
  if (std::fabs(to - from) < 0.0001) return;
  auto& seam = *GetModelSeams().draw;
  // A new polyline starts here, so that this stretch is not joined to the one drawn before.
  seam.RestartInk();
  const double step = (to - from) / 48.0;
  // Drawing runs along stations while elevations are asked by distance, hence the conversion for
  // each point. Points without an elevation are left out.
  auto ink = [&](double station) {
    double z;
    if (ElevationAtStation(&z, StationToDistance(station))) seam.InkPnt(station, z * m_exaggeration, 0.0);
  };
  ink(from);
  for (int k = 1; from + k * step < to; ++k) ink(from + k * step);
  ink(to);
}

void ProfAlignLQ::DrawProfile(double exaggeration) {
  if (Count() == 0) return;
  ComputeExtents();
  // The samples below are scaled by this member, so it has to be set before the first
  // DrawProfileSegment call.
  m_exaggeration = exaggeration;
  const int count = Count();
  for (int i = 0; i + 1 < count; ++i) {
    Object* q = ElementAt(i);
    Object* r = ElementAt(i + 1);
    double tangentStart = GetStation(q);
    // Each pair draws the curve of its first vertex, then the tangent up to the curve of the
    // second. With length 40 at station 100 and length 60 at 300, the curve runs from 80 to 120
    // and the tangent from 120 to 270.
    if (IsCurve(q)) {
      DrawProfileSegment(GetStation(q) - InPart(q), GetStation(q) + OutPart(q));
      tangentStart = GetStation(q) + OutPart(q);
    }
    DrawProfileSegment(tangentStart, GetStation(r) - InPart(r));
  }
  auto& seam = *GetModelSeams().draw;
  seam.OpenSubSegment("axis");
  seam.SetColorByIndex("lines", seam.ForegroundColour());
  PNT a, b, c;
  crds_initPnt(&a);
  crds_initPnt(&b);
  crds_initPnt(&c);
  a.E = m_minSta, a.N = m_minElev * exaggeration, a.Z = 0.0;
  b.E = m_maxSta, b.N = m_minElev * exaggeration, b.Z = 0.0;
  c.E = m_minSta, c.N = m_maxElev * exaggeration, c.Z = 0.0;
  seam.InsertLinePnts(a, b);
  seam.InsertLinePnts(a, c);
  seam.CloseSegment();
}

void ProfAlignLQ::DrawPlanSegment(double from, double to) {
  if (std::fabs(to - from) < 0.001) return;
  auto& seam = *GetModelSeams().draw;
  // At least one step is taken, since the setting is used as a divisor.
  const int n = std::max(1, GetModelSettings().viewRes);
  const double step = (to - from) / n;
  seam.RestartInk();
  auto ink = [&](double d) {
    PNT p;
    crds_initPnt(&p);
    if (PointAtDistance(&p, d)) seam.InkPnt(p.E, p.N, p.Z);
  };
  ink(from);
  for (int k = 1; from + k * step < to; ++k) ink(from + k * step);
  ink(to);
}

void ProfAlignLQ::DrawPlan() {
  const int count = Count();
  AlignmentLQ* alignment = OwningAlignment();
  if (count < 2 || !alignment) return;
  auto& seam = *GetModelSeams().draw;
  seam.OpenSegmentByKey(getNDCkey());
  // The old geometry goes first, so drawing again replaces the lines instead of doubling them.
  seam.FlushContents(getNDCkey(), "geometry");
  seam.SetSelectability("everything=off");
  auto D = [this](Object* e) { return StationToDistance(GetStation(e)); };
  for (int i = 0; i + 1 < count; ++i) {
    Object* q = ElementAt(i);
    Object* r = ElementAt(i + 1);
    double start = D(q);
    if (IsCurve(q)) {
      DrawPlanSegment(D(q) - InPart(q), D(q) + OutPart(q));
      start = D(q) + OutPart(q);
    }
    // A last vertex beyond the end of the alignment is cut back to its length, because
    // PointAtDistance refuses anything longer.
    const double end = std::min(D(r) - InPart(r), alignment->getLength());
    DrawPlanSegment(start, end);
    PNT p;
    crds_initPnt(&p);
    if (PointAtDistance(&p, start)) seam.InsertMarker(p.E, p.N, p.Z);
    if (PointAtDistance(&p, end)) seam.InsertMarker(p.E, p.N, p.Z);
  }
  seam.CloseSegment();
}

// ---------------------------------------------------------------------------------------------

PVILQ::PVILQ(Object* parent) : PVI(parent) {}
PVILQ::~PVILQ() = default;

CString PVILQ::StationText() const {
  wchar_t text[64];
  d2sta(getStation(), text);
  return CString(text);
}

void PVILQ::getHUDInfo(CString& text) {
  if (getParent()) getParent()->getHUDInfo(text);
  text += CLoadStr(getType() == eParaCurve ? 28047 : 28046);
  text += StationText();
}

// ---------------------------------------------------------------------------------------------

Profile::Profile(Object* parent)
    : Object(parent),
      profSurfs_(new ProfSurfCollection(this)),
      profAligns_(new ProfAlignCollectionLQ(this)),
      feature_(new FeatureCollection()) {
  setType(eProfile);
}

Profile::~Profile() {
  // The collections were created with this profile as their parent and belong to it.
  delete profSurfs_;
  delete profAligns_;
  delete feature_;
}

void Profile::toXml(FStream& stream) {
  stream.write(L"<Profile");
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  if (has_name_) WriteAttr(stream, L"name", name_);
  if (has_staStart_) WriteAttr(stream, L"staStart", staStart_);
  // A state is written when it was set and is above zero; the other attributes depend on their has
  // flags alone.
  if (has_state_ && state_ > 0) WriteEnumAttr<EnumStateType>(stream, L"state", state_);
  stream.write(L">");
  profSurfs_->toXml(stream);
  profAligns_->toXml(stream);
  feature_->toXml(stream);
  stream.write(L"</Profile>");
}

// The name passed in is not used. Vertical alignments and profile surfaces share the profile's own
// segment key, and nothing is passed on when the base class produced no key.
void Profile::CreateNDCSegment(CString) {
  Object::CreateNDCSegment(nullptr);
  if (getNDCkey() == 0) return;
  profAligns_->setNDC();
  profAligns_->setNDCkey(getNDCkey());
  profSurfs_->setNDC();
  profSurfs_->setNDCkey(getNDCkey());
}

void Profile::OnStartElement(const wchar_t** a) {
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadEnumAttr<EnumStateType>(a, L"state", [this](int v) { setState(v); });
  ReadDoubleAttr(a, L"staStart", [this](double v) { setStaStart(v); });
  // The check for a zero key keeps a profile that already has a segment from getting a second one.
  if (loadNDC() && getNDCkey() == 0) CreateNDCSegment(name_);
}
