#include "tools/model/Curve.h"

#include <cmath>

#include "tools/calc/Crds.h"
#include "tools/model/AttrIO.h"
#include "tools/model/CalcServices.h"
#include "tools/model/LXFeature.h"
#include "tools/model/ModelHost.h"
#include "tools/model/PointType.h"

using namespace tw::model;

namespace {

// From the calculation library's rounded circle constant: stored curves were computed with it.
constexpr double kDegToRad = kCalcPi / 180.0;
constexpr double kRadToDeg = 180.0 / kCalcPi;

// Radius from a degree of curve: arc definition (100-unit arc) and chord definition
// (100-unit chord), and the two degrees from a radius.
double RadiusFromDegreeArc(double da) { return 36000.0 / (2.0 * kCalcPi * da); }
double RadiusFromDegreeChord(double dc) { return 50.0 / std::sin((dc / 2.0) * kDegToRad); }
double DegreeArc(double r) { return 36000.0 / (2.0 * kCalcPi * r); }
// No 100-unit chord fits a circle of radius below 50: the degree is then undefined.
double DegreeChord(double r) { return (50.0 / r <= 1.0) ? 2.0 * std::asin(50.0 / r) * kRadToDeg : kNullValue; }
double DeltaFromLength(double l, double r) { return (360.0 * l) / (2.0 * kCalcPi * r); }
double DeltaFromChord(double c, double r) { return 2.0 * std::asin((c / 2.0) / r) * kRadToDeg; }
double LengthOf(double delta, double r) { return (delta / 360.0) * 2.0 * kCalcPi * r; }
double ChordOf(double delta, double r) { return 2.0 * r * std::sin((delta / 2.0) * kDegToRad); }
double TangentOf(double delta, double r) { return r * std::tan((delta / 2.0) * kDegToRad); }

bool UsableRadius(double r) { return std::isfinite(r) && r > 0.0; }

}  // namespace

Curve::Curve(Object* parent) : CoordGeomType(parent) { lowInit(); }

Curve::Curve(const Curve* source) : CoordGeomType(nullptr) {
  lowInit();
  if (source) Copy(source);
}

Curve::~Curve() { DeleteChildren(); }

void Curve::DeleteChildren() {
  delete start_;
  start_ = nullptr;
  delete center_;
  center_ = nullptr;
  delete end_;
  end_ = nullptr;
  delete pi_;
  pi_ = nullptr;
  delete feature_;
  feature_ = nullptr;
}

void Curve::lowInit() {
  setType(eCurve);
  start_ = nullptr;
  center_ = nullptr;
  end_ = nullptr;
  pi_ = nullptr;
  feature_ = nullptr;
  rot_ = state_ = crvType_ = 0;
  desc_.Empty();
  name_.Empty();
  oID_.Empty();
  has_length_ = has_rot_ = has_chord_ = has_crvType_ = has_delta_ = has_desc_ = false;
  has_dirEnd_ = has_dirStart_ = has_external_ = has_midOrd_ = has_name_ = false;
  has_radius_ = has_staStart_ = has_state_ = has_tangent_ = has_oID_ = false;
  dirStart_ = dirEnd_ = delta_ = external_ = chord_ = midOrd_ = length_ = 0.0;
  radius_ = staStart_ = tangent_ = degreeArc_ = degreeChord_ = dirChord_ = 0.0;
}

void Curve::lowCopy(const Curve* s) {
  method_ = s->method_;
  degreeArc_ = s->degreeArc_;
  degreeChord_ = s->degreeChord_;
  dirChord_ = s->dirChord_;
  if (s->hasValue_Name()) setName(s->getName());
  if (s->hasValue_Chord()) setChord(s->getChord());
  if (s->hasValue_CrvType()) setCrvType(s->getCrvType());
  if (s->hasValue_Delta()) setDelta(s->getDelta());
  if (s->hasValue_Desc()) setDesc(s->getDesc());
  if (s->hasValue_DirEnd()) setDirEnd(s->getDirEnd());
  if (s->hasValue_DirStart()) setDirStart(s->getDirStart());
  if (s->hasValue_External()) setExternal(s->getExternal());
  if (s->hasValue_Length()) setLength(s->length_);
  if (s->hasValue_MidOrd()) setMidOrd(s->getMidOrd());
  if (s->hasValue_Radius()) setRadius(s->getRadius());
  if (s->hasValue_Rot()) setRot(s->getRot());
  if (s->hasValue_StaStart()) setStaStart(s->getStaStart());
  if (s->hasValue_State()) setState(s->getState());
  if (s->hasValue_Tangent()) setTangent(s->getTangent());
}

void Curve::Copy(const Curve* source) {
  if (!source || source == this) return;
  // The previous children belong to this curve alone, so they go with the values.
  DeleteChildren();
  lowInit();
  lowCopy(source);
  setParent(source->getParent());
  if (source->start_) start_ = CopyResolvedPoint(source->start_);
  if (source->end_) end_ = CopyResolvedPoint(source->end_);
  if (source->pi_) pi_ = CopyResolvedPoint(source->pi_);
  if (source->center_) center_ = CopyResolvedPoint(source->center_);
}

void Curve::Init() {
  auto place = [](PointType* p) {
    p->setEasting(0.0);
    p->setNorthing(0.0);
  };
  if (!start_) place(start_ = new Start);
  if (!center_) place(center_ = new Center);
  if (!pi_) place(pi_ = new POI);
  if (!end_) place(end_ = new End);
  setStaStart(0.0);
  setRot(1);
}

void Curve::Init(PNT* start, PNT* centre, PNT* end, int clockwise) {
  Init();
  CalcServices* calc = GetCalcServices();
  auto take = [calc](PointType* p, PNT* r) {
    if (!calc || !r) return;
    double e = kNullValue, n = kNullValue, z = kNullValue;
    calc->GetPntCoords(r, e, n, z);
    p->setEasting(e);
    p->setNorthing(n);
    p->setElevation(z);
    p->setName(calc->GetPntName(r));
  };
  take(start_, start);
  take(end_, end);
  take(center_, centre);
  setRot(clockwise == 1 ? 1 : 2);
}

int Curve::CalcCurvCommon(bool moveCenter) {
  CalcServices* calc = GetCalcServices();
  if (!calc || !start_) return 0;
  const double ts = dirStart_;
  double tc = 0.0, te = 0.0, radial = 0.0;
  if (rot_ == 1) {
    tc = ts + delta_ / 2.0;
    te = ts + delta_;
    radial = ts + 90.0;
  } else if (rot_ == 2) {
    tc = ts - delta_ / 2.0;
    te = ts - delta_;
    radial = ts - 90.0;
  } else {
    return 0;
  }
  dirChord_ = calc->normang(tc);
  dirEnd_ = calc->normang(te);
  PntRec s(calc), out(calc);
  start_->getPnt(*s.get());
  if (moveCenter && center_) {
    calc->dcalc_trav(s, radial, radius_, out);
    center_->setNorthing(out.N());
    center_->setEasting(out.E());
  }
  if (pi_) {
    calc->dcalc_trav(s, ts, tangent_, out);
    pi_->setNorthing(out.N());
    pi_->setEasting(out.E());
  }
  if (end_) {
    calc->dcalc_trav(s, tc, chord_, out);
    end_->setNorthing(out.N());
    end_->setEasting(out.E());
  }
  return 1;
}

int Curve::SolveThreePoint() {
  CalcServices* calc = GetCalcServices();
  if (!calc) return 0;
  // Resolved positions, so points that reference job points take part too.
  if (!IsDefinedValue(start_->getNorthing()) || !IsDefinedValue(end_->getNorthing()) ||
      !IsDefinedValue(center_->getNorthing()))
    return 0;
  PntRec s(calc), e(calc), c(calc);
  start_->getPnt(*s.get());
  end_->getPnt(*e.get());
  center_->getPnt(*c.get());
  if (rot_ != 1 && rot_ != 2) return 0;
  chord_ = calc->dist(s, e);
  dirChord_ = calc->azm(s, e);
  radius_ = calc->dist(s, c);
  double ts = 0.0, te = 0.0;
  if (rot_ == 1) {
    delta_ = calc->normang(calc->difazm(calc->azm(c, s), calc->azm(c, e)));
    ts = dirChord_ - delta_ / 2.0;
    te = ts + delta_;
  } else {
    delta_ = calc->normang(calc->difazm(calc->azm(c, e), calc->azm(c, s)));
    ts = dirChord_ + delta_ / 2.0;
    te = ts - delta_;
  }
  dirStart_ = calc->normang(ts);
  dirEnd_ = calc->normang(te);
  if (radius_ > 0.0) {
    degreeArc_ = DegreeArc(radius_);
    degreeChord_ = DegreeChord(radius_);
  }
  length_ = LengthOf(delta_, radius_);
  tangent_ = TangentOf(delta_, radius_);
  return 1;
}

int Curve::CalcCurv() {
  if (!start_ || !center_ || !end_) return 0;
  if (!GetCalcServices()) return 0;
  const unsigned m = method_;
  int ok = 0;
  // A chord longer than the diameter fits no circle; every method given a chord fails then,
  // before any value is derived from it.
  auto chordFits = [this]() { return chord_ <= 2.0 * radius_; };
  // The degree-of-curve methods give the radius first; the arc then follows from the delta,
  // chord or length the method names.
  auto fromRadius = [&](double r, bool chordGiven, bool lengthGiven) {
    if (!UsableRadius(r)) return false;
    radius_ = r;
    if (chordGiven) {
      if (!chordFits()) return false;
      delta_ = DeltaFromChord(chord_, radius_);
    } else if (lengthGiven) {
      delta_ = DeltaFromLength(length_, radius_);
    }
    if (!lengthGiven) length_ = LengthOf(delta_, radius_);
    if (!chordGiven) chord_ = ChordOf(delta_, radius_);
    tangent_ = TangentOf(delta_, radius_);
    return true;
  };
  switch (m) {
    case kMethodThreePoint: ok = SolveThreePoint(); break;
    case 2105:  // radius, length
      if (!UsableRadius(radius_)) return 0;
      delta_ = DeltaFromLength(length_, radius_);
      degreeArc_ = DegreeArc(radius_);
      degreeChord_ = DegreeChord(radius_);
      chord_ = ChordOf(delta_, radius_);
      tangent_ = TangentOf(delta_, radius_);
      ok = CalcCurvCommon();
      break;
    case 2137:  // radius, chord
      if (!UsableRadius(radius_) || !chordFits()) return 0;
      delta_ = DeltaFromChord(chord_, radius_);
      degreeArc_ = DegreeArc(radius_);
      degreeChord_ = DegreeChord(radius_);
      length_ = LengthOf(delta_, radius_);
      tangent_ = TangentOf(delta_, radius_);
      ok = CalcCurvCommon();
      break;
    case 3097:  // radius, delta
      if (!UsableRadius(radius_)) return 0;
      degreeArc_ = DegreeArc(radius_);
      degreeChord_ = DegreeChord(radius_);
      length_ = LengthOf(delta_, radius_);
      chord_ = ChordOf(delta_, radius_);
      tangent_ = TangentOf(delta_, radius_);
      ok = CalcCurvCommon();
      break;
    case 3337:  // degree (arc), delta
    case 2377:  // degree (arc), chord
    case 2345:  // degree (arc), length
      if (!fromRadius(RadiusFromDegreeArc(degreeArc_), m == 2377, m == 2345)) return 0;
      degreeChord_ = DegreeChord(radius_);
      ok = CalcCurvCommon();
      break;
    case 3593:  // degree (chord), delta
    case 2633:  // degree (chord), chord
    case 2601:  // degree (chord), length
      if (!fromRadius(RadiusFromDegreeChord(degreeChord_), m == 2633, m == 2601)) return 0;
      degreeArc_ = DegreeArc(radius_);
      ok = CalcCurvCommon();
      break;
    case 3145:  // chord, delta
    case 3113:  // length, delta
    {
      const double r = (m == 3145) ? (chord_ / 2.0) / std::sin((delta_ / 2.0) * kCalcPi / 180.0)
                                   : (length_ * 360.0) / (2.0 * kCalcPi * delta_);
      if (!UsableRadius(r)) return 0;
      radius_ = r;
      if (m == 3145) length_ = LengthOf(delta_, radius_);
      else chord_ = ChordOf(delta_, radius_);
      tangent_ = TangentOf(delta_, radius_);
      degreeArc_ = DegreeArc(radius_);
      degreeChord_ = DegreeChord(radius_);
      ok = CalcCurvCommon();
      break;
    }
    case 3083:  // centre, delta
    case 2123:  // centre, chord
    case 2091:  // centre, length
    {
      CalcServices* calc = GetCalcServices();
      PntRec s(calc), c(calc);
      start_->getPnt(*s.get());
      center_->getPnt(*c.get());
      const double r = calc->dist(s, c);
      if (!UsableRadius(r)) return 0;
      radius_ = r;
      if (m == 2123) {
        if (!chordFits()) return 0;
        delta_ = DeltaFromChord(chord_, radius_);
      } else if (m == 2091) {
        delta_ = DeltaFromLength(length_, radius_);
      }
      if (m != 2091) length_ = LengthOf(delta_, radius_);
      if (m != 2123) chord_ = ChordOf(delta_, radius_);
      tangent_ = TangentOf(delta_, radius_);
      degreeArc_ = DegreeArc(radius_);
      degreeChord_ = DegreeChord(radius_);
      ok = CalcCurvCommon(false);
      break;
    }
    default:  // 2153 (length and chord) and any other word
      return 0;
  }
  if (!ok) return 0;
  has_length_ = has_rot_ = has_chord_ = has_delta_ = has_dirEnd_ = has_dirStart_ = true;
  has_radius_ = has_staStart_ = has_tangent_ = true;
  return 1;
}

void Curve::Validate() {
  const unsigned previous = method_;
  method_ = kMethodThreePoint;
  CalcCurv();
  method_ = previous;
}

void Curve::UpdateStart(PointType* point, double direction, int setDirection) {
  if (!point || !start_) return;
  if (point->hasValue_PntRef()) {
    start_->setPntRef(point->getPntRef());
  } else {
    if (point->DoubleCollection::hasValue_Easting()) start_->setEasting(point->DoubleCollection::getEasting());
    if (point->DoubleCollection::hasValue_Northing()) start_->setNorthing(point->DoubleCollection::getNorthing());
    if (point->DoubleCollection::hasValue_Elevation()) start_->setElevation(point->DoubleCollection::getElevation());
  }
  if (setDirection == 1) setDirStart(direction);
  const unsigned previous = method_;
  method_ = kMethodRadiusLength;
  CalcCurv();
  method_ = previous;
}

double Curve::getLength() {
  if (!has_length_) Validate();
  return length_;
}

// The arc set-up's long-arc flag for this curve's turning sense. A half circle has no short
// or long way: there the flag only picks the turning sense (clear for clockwise).
int Curve::LongArcFlag(CalcServices* calc, PNT* s, PNT* c, PNT* e) const {
  const int sense = calc->crvdir(s, c, e);
  if (sense == 0) return rot_ == 1 ? 0 : 1;
  return (rot_ == 1) ? (sense != 1) : (sense != -1);
}

int Curve::getPntAtDistanceOffset(PNT* out, double distance, double offset) {
  CalcServices* calc = GetCalcServices();
  if (!calc || !out || !start_ || !center_ || !end_) return 0;
  PntRec s(calc), c(calc), e(calc), p(calc);
  start_->getPnt(*s.get());
  center_->getPnt(*c.get());
  end_->getPnt(*e.get());
  const int longArc = LongArcFlag(calc, s, c, e);
  if (!calc->stacalc_initWithPnts(1, longArc, 0.0, s, nullptr, c, nullptr, e)) return 0;
  if (!calc->stacalc_xy(distance, offset, p)) return 0;
  calc->SetPntCoords(out, p.E(), p.N(), p.Z());
  return distance < getLength() + 0.001 ? 1 : 0;
}

int Curve::getDistanceOffsetAtPnt(double* distance, double* offset, double easting, double northing) {
  CalcServices* calc = GetCalcServices();
  if (!calc || !distance || !offset || !start_ || !center_ || !end_) return 0;
  PntRec s(calc), c(calc), e(calc), q(calc);
  start_->getPnt(*s.get());
  center_->getPnt(*c.get());
  end_->getPnt(*e.get());
  const int longArc = LongArcFlag(calc, s, c, e);
  if (!calc->stacalc_initWithPnts(1, longArc, 0.0, s, nullptr, c, nullptr, e)) return 0;
  q.Set(easting, northing, kNullValue);
  return calc->stacalc_staoff(q, distance, offset);
}

int Curve::getIntersect(PNT* from, double azimuth, PNT* first, PNT* second) {
  CalcServices* calc = GetCalcServices();
  if (!calc || !start_ || !center_) return 0;
  PntRec s(calc), c(calc);
  start_->getPnt(*s.get());
  center_->getPnt(*c.get());
  const double r = calc->dist(c, s);
  return calc->intersect(c, from, 4, first, second, r, azimuth);
}

segment_pnt* Curve::getSegment(segment_pnt*) {
  if (!start_ || !center_ || !end_) return nullptr;
  ModelHost& host = GetModelHost();
  segment_pnt* last = host.NewSegmentPnt(end_->getEasting(), end_->getNorthing(), end_->getElevation(), 0, nullptr);
  segment_pnt* middle =
      host.NewSegmentPnt(center_->getEasting(), center_->getNorthing(), center_->getElevation(), 1, last);
  return host.NewSegmentPnt(start_->getEasting(), start_->getNorthing(), start_->getElevation(), 0, middle);
}

void Curve::toXml(FStream& stream) {
  stream.write(L"<Curve");
  // The schema requires the turning sense; a curve without one is drawn and staked
  // counter-clockwise (LongArcFlag), and is written so.
  WriteEnumAttr<EnumClockwise>(stream, L"rot", has_rot_ && (rot_ == 1 || rot_ == 2) ? rot_ : 2);
  if (has_chord_) WriteAttr(stream, L"chord", chord_);
  if (has_crvType_) WriteEnumAttr<EnumCurveType>(stream, L"crvType", crvType_);
  if (has_delta_) WriteAttr(stream, L"delta", delta_);
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  if (has_dirEnd_) WriteAttr(stream, L"dirEnd", dirEnd_);
  if (has_dirStart_) WriteAttr(stream, L"dirStart", dirStart_);
  if (has_external_) WriteAttr(stream, L"external", external_);
  if (has_length_) WriteAttr(stream, L"length", length_);
  if (has_midOrd_) WriteAttr(stream, L"midOrd", midOrd_);
  if (has_name_) WriteAttr(stream, L"name", name_);
  if (has_radius_) WriteAttr(stream, L"radius", radius_);
  if (has_staStart_) WriteAttr(stream, L"staStart", staStart_);
  if (has_state_) WriteEnumAttr<EnumStateType>(stream, L"state", state_);
  if (has_tangent_) WriteAttr(stream, L"tangent", tangent_);
  if (has_oID_) WriteAttr(stream, L"oID", oID_);
  stream.write(L">");
  if (start_) start_->toXml(stream);
  if (center_) center_->toXml(stream);
  if (end_) end_->toXml(stream);
  if (pi_) pi_->toXml(stream);
  if (feature_) feature_->toXml(stream);
  stream.write(L"</Curve>");
}

void Curve::OnStartElement(const wchar_t** a) {
  ReadEnumAttr<EnumClockwise>(a, L"rot", [this](int v) { setRot(v); });
  ReadDoubleAttr(a, L"chord", [this](double v) { setChord(v); });
  ReadEnumAttr<EnumCurveType>(a, L"crvType", [this](int v) { setCrvType(v); });
  ReadDoubleAttr(a, L"delta", [this](double v) { setDelta(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadDoubleAttr(a, L"dirEnd", [this](double v) { setDirEnd(v); });
  ReadDoubleAttr(a, L"dirStart", [this](double v) { setDirStart(v); });
  ReadDoubleAttr(a, L"external", [this](double v) { setExternal(v); });
  ReadDoubleAttr(a, L"length", [this](double v) { setLength(v); });
  ReadDoubleAttr(a, L"midOrd", [this](double v) { setMidOrd(v); });
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadDoubleAttr(a, L"radius", [this](double v) { setRadius(v); });
  ReadDoubleAttr(a, L"staStart", [this](double v) { setStaStart(v); });
  ReadEnumAttr<EnumStateType>(a, L"state", [this](int v) { setState(v); });
  ReadDoubleAttr(a, L"tangent", [this](double v) { setTangent(v); });
  ReadTextAttr(a, L"OID", [this](const CString& v) { setOID(v); });
  if (loadNDC() && !isLoadedNDC()) CreateNDCSegment(nullptr);
}
