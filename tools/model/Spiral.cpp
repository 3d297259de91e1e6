#include "tools/model/Spiral.h"

#include <cmath>

#include "tools/calc/Crds.h"
#include "tools/model/AttrIO.h"
#include "tools/model/CalcServices.h"
#include "tools/model/LXFeature.h"
#include "tools/model/PointType.h"

using namespace tw::model;

namespace {

// From the calculation library's rounded circle constant: stored spirals were computed with it.
constexpr double kDegToRad = kCalcPi / 180.0;

}  // namespace

struct Spiral::SearchFrame {
  CalcServices* calc;
  PNT* tangentEnd;
  PNT* target;
  double alphaT;
  double radius;
  double length;
  bool entering;
  EnumClockwise::Values rot;
};

// The clothoid series: x = l(1 - t^2/10 + t^4/216 - ...), y = l(t/3 - t^3/42 + ...), with t
// the spiral angle in radians (the Fresnel integral expansions).
double Spiral::SpiralStationX(double length, double theta, int terms) {
  const double t = theta * kDegToRad;
  double sum = 0.0;
  for (int i = 1; i <= terms; ++i) {
    const double sign = (i % 2 == 1) ? 1.0 : -1.0;
    sum += std::pow(t, 2 * i - 2) / (Factorial(2 * i - 2) * (4 * i - 3) * sign);
  }
  return length * sum;
}

double Spiral::SpiralStationY(double length, double theta, int terms) {
  const double t = theta * kDegToRad;
  double sum = 0.0;
  for (int i = 1; i <= terms; ++i) {
    const double sign = (i % 2 == 1) ? 1.0 : -1.0;
    sum += std::pow(t, 2 * i - 1) / (Factorial(2 * i - 1) * (4 * i - 1) * sign);
  }
  return length * sum;
}

double Spiral::Factorial(double x) {
  double f = 1.0;
  for (double i = 2.0; i <= x; i += 1.0) f *= i;
  return f;
}

Spiral::Spiral(Object* parent) : CoordGeomType(parent) {
  lowInit();
  method_ = kMethodFromStart;
}

Spiral::Spiral(const Spiral* source) : CoordGeomType(nullptr) {
  lowInit();
  if (source) Copy(source);
}

Spiral::~Spiral() { DeleteChildren(); }

void Spiral::DeleteChildren() {
  delete start_;
  start_ = nullptr;
  delete pi_;
  pi_ = nullptr;
  delete end_;
  end_ = nullptr;
  delete feature_;
  feature_ = nullptr;
}

void Spiral::lowInit() {
  setType(eSpiral);
  start_ = nullptr;
  end_ = nullptr;
  pi_ = nullptr;
  feature_ = new FeatureCollection;
  length_ = radiusEnd_ = radiusStart_ = chord_ = constant_ = dirEnd_ = dirStart_ = 0.0;
  theta_ = totalY_ = totalX_ = staStart_ = tanLong_ = tanShort_ = 0.0;
  desc_.Empty();
  name_.Empty();
  oID_.Empty();
  has_length_ = has_radiusEnd_ = has_radiusStart_ = has_rot_ = has_spiType_ = false;
  has_chord_ = has_constant_ = has_desc_ = has_dirEnd_ = has_dirStart_ = has_name_ = false;
  has_theta_ = has_totalY_ = has_totalX_ = has_staStart_ = has_state_ = false;
  has_tanLong_ = has_tanShort_ = has_oID_ = false;
  rot_ = state_ = spiType_ = 0;
  startInfinite_ = true;
  endInfinite_ = false;
}

void Spiral::lowCopy(const Spiral* s) {
  method_ = s->method_;
  startInfinite_ = s->startInfinite_;
  endInfinite_ = s->endInfinite_;
  if (s->hasValue_Chord()) setChord(s->getChord());
  if (s->hasValue_Constant()) setConstant(s->getConstant());
  if (s->hasValue_Desc()) setDesc(s->getDesc());
  if (s->hasValue_DirEnd()) setDirEnd(s->getDirEnd());
  if (s->hasValue_DirStart()) setDirStart(s->getDirStart());
  if (s->hasValue_Length()) setLength(s->length_);
  if (s->hasValue_Name()) setName(s->getName());
  if (s->hasValue_OID()) setOID(s->getOID());
  if (s->hasValue_RadiusEnd()) setRadiusEnd(s->getRadiusEnd());
  if (s->hasValue_RadiusStart()) setRadiusStart(s->getRadiusStart());
  if (s->hasValue_Rot()) setRot(s->getRot());
  if (s->hasValue_SpiType()) setSpiType(s->getSpiType());
  if (s->hasValue_StaStart()) setStaStart(s->getStaStart());
  if (s->hasValue_State()) setState(s->getState());
  if (s->hasValue_TanLong()) setTanLong(s->getTanLong());
  if (s->hasValue_TanShort()) setTanShort(s->getTanShort());
  if (s->hasValue_Theta()) setTheta(s->getTheta());
  if (s->hasValue_TotalX()) setTotalX(s->getTotalX());
  if (s->hasValue_TotalY()) setTotalY(s->getTotalY());
}

void Spiral::Copy(const Spiral* source) {
  if (!source || source == this) return;
  // The previous children belong to this spiral alone, so they go with the values.
  DeleteChildren();
  lowInit();
  lowCopy(source);
  setParent(source->getParent());
  setNDCkey(0);
  if (source->start_) start_ = CopyResolvedPoint(source->start_);
  if (source->end_) end_ = CopyResolvedPoint(source->end_);
  if (source->pi_) pi_ = CopyResolvedPoint(source->pi_);
}

void Spiral::Init() {
  auto place = [](PointType* p) {
    p->setEasting(0.0);
    p->setNorthing(0.0);
  };
  if (!start_) place(start_ = new Start);
  if (!pi_) place(pi_ = new POI);
  if (!end_) place(end_ = new End);
  setStaStart(0.0);
  setRot(1);
  setSpiType(3);
  setRadiusStart(0.0);
  setRadiusEnd(0.0);
  setLength(0.0);
}

int Spiral::SolveFromStart() {
  CalcServices* calc = GetCalcServices();
  const bool entering = startInfinite_;
  const double r = entering ? radiusEnd_ : radiusStart_;
  const double l = length_;
  // A spiral needs a length and a finite radius, and a turning sense to place anything.
  if (!(l > 0.0) || !(r > 0.0) || !std::isfinite(l) || !std::isfinite(r)) return 0;
  if (rot_ != 1 && rot_ != 2) return 0;
  const double ts = dirStart_;
  const double theta = 90.0 * l / (kCalcPi * r);
  const double x = SpiralStationX(l, theta, kSeriesTerms);
  const double y = SpiralStationY(l, theta, kSeriesTerms);
  const double phi = std::atan(y / x) * 180.0 / kCalcPi;
  const double longTangent = x - y / std::tan(theta * kCalcPi / 180.0);
  chord_ = std::sqrt(x * x + y * y);
  const double delta = entering ? phi : theta - phi;
  double chordDir = 0.0;
  if (rot_ == 1) {
    chordDir = ts + delta;
    dirEnd_ = ts + theta;
  } else {
    chordDir = ts - delta;
    dirEnd_ = ts - theta;
  }
  // Positive when the curvature changes towards the right.
  const bool negative = (rot_ == 1 && !entering) || (rot_ == 2 && entering);
  theta_ = negative ? -theta : theta;

  PntRec s(calc), e(calc), p(calc);
  start_->getPnt(*s.get());
  calc->dcalc_trav(s, chordDir, chord_, e);
  end_->setNorthing(e.N());
  end_->setEasting(e.E());
  if (entering) {
    calc->dcalc_trav(s, ts, longTangent, p);
  } else {
    calc->dcalc_trav(e, dirEnd_ + 180.0, longTangent, p);
  }
  pi_->setNorthing(p.N());
  pi_->setEasting(p.E());
  return 1;
}

int Spiral::SolveThreePoint() {
  CalcServices* calc = GetCalcServices();
  PntRec s(calc), p(calc), e(calc);
  start_->getPnt(*s.get());
  pi_->getPnt(*p.get());
  end_->getPnt(*e.get());
  chord_ = calc->dist(s, e);
  dirStart_ = calc->azm(s, p);
  dirEnd_ = calc->azm(p, e);
  theta_ = startInfinite_ ? calc->difazm(dirStart_, dirEnd_) : calc->difazm(dirEnd_, dirStart_);
  return 1;
}

int Spiral::CalcSpiral() {
  if (spiType_ != 3 || startInfinite_ == endInfinite_) return 0;
  if (method_ != kMethodThreePoint && method_ != kMethodFromStart) return 0;
  if (!start_ || !pi_ || !end_ || !GetCalcServices()) return 0;
  const int ok = (method_ == kMethodThreePoint) ? SolveThreePoint() : SolveFromStart();
  if (!ok) return 0;
  has_length_ = has_radiusEnd_ = has_radiusStart_ = has_rot_ = has_spiType_ = true;
  has_chord_ = has_dirEnd_ = has_dirStart_ = has_theta_ = has_staStart_ = true;
  return 1;
}

void Spiral::Validate() {
  const unsigned previous = method_;
  method_ = kMethodThreePoint;
  CalcSpiral();
  method_ = previous;
}

void Spiral::UpdateStart(PointType* point, double direction, int setDirection) {
  if (!point || !start_) return;
  start_->setEasting(point->getEasting());
  start_->setNorthing(point->getNorthing());
  start_->setElevation(point->getElevation());
  if (setDirection == 1) setDirStart(direction);
  const unsigned previous = method_;
  method_ = kMethodFromStart;
  CalcSpiral();
  method_ = previous;
}

int Spiral::getPntAtDistanceOffset(PNT* out, double distance, double offset) {
  CalcServices* calc = GetCalcServices();
  if (!calc || !out || !start_ || !pi_ || !end_) return 0;
  PntRec s(calc), p(calc), e(calc), scratch(calc);
  start_->getPnt(*s.get());
  pi_->getPnt(*p.get());
  end_->getPnt(*e.get());
  const int set = calc->spiral_calcFromLxmlParams(s, p, e, length_, startInfinite_, radiusStart_, endInfinite_,
                                                  radiusEnd_, rot_ == 1 ? 1 : 0, spiType_ == 3 ? 1 : 0);
  if (set <= 0) return 0;
  calc->crds_initPnt(scratch);
  if (!calc->spiral_xy(distance, offset, scratch)) return 0;
  calc->SetPntCoords(out, scratch.E(), scratch.N(), scratch.Z());
  return distance < length_ + 0.001 ? 1 : 0;
}

void Spiral::Iterate(double lo, double hi, double step, const SearchFrame& f, Sample& best) {
  CalcServices* calc = f.calc;
  PntRec p(calc);
  double tq_e = kNullValue, tq_n = kNullValue, tq_z = kNullValue;
  calc->GetPntCoords(f.target, tq_e, tq_n, tq_z);
  bool first = true;
  for (long k = 0;; ++k) {
    const double l = lo + static_cast<double>(k) * step;
    if (!(l < hi)) break;
    const double r = f.radius * f.length / l;
    const double theta = 90.0 * l / (kCalcPi * r);
    const double x = SpiralStationX(l, theta, kSeriesTerms);
    const double y = SpiralStationY(l, theta, kSeriesTerms);
    double phi = std::atan(y / x) * 180.0 / kCalcPi;
    if (!f.entering) phi = -phi;
    const double c = std::sqrt(x * x + y * y);
    const double dir = f.rot == 1 ? f.alphaT + phi : f.rot == 2 ? f.alphaT - phi : phi;
    calc->dcalc_trav(f.tangentEnd, dir, c, p);
    const double de = tq_e - p.E();
    const double dn = tq_n - p.N();
    const double d = std::sqrt(de * de + dn * dn);
    // The first sample of each pass starts the comparison; ties keep the earlier sample.
    if (first || d < best.d) {
      best.l = l;
      best.d = d;
      best.e = p.E();
      best.n = p.N();
      best.found = true;
      first = false;
    }
  }
}

int Spiral::getDistanceOffsetAtPnt(double* distance, double* offset, double easting, double northing) {
  CalcServices* calc = GetCalcServices();
  if (!calc || !distance || !offset || !start_ || !pi_ || !end_) return 0;
  if (startInfinite_ == endInfinite_) return 0;
  const bool entering = startInfinite_;
  const double big = entering ? radiusEnd_ : radiusStart_;
  const double len = length_;
  // A zero or unusable length or curve-end radius gives nothing to search along.
  if (!(len > 0.0) || !std::isfinite(len) || !(big > 0.0) || !std::isfinite(big)) return 0;
  if (rot_ != 1 && rot_ != 2) return 0;

  PntRec s(calc), pi(calc), e(calc), q(calc), o(calc), spare(calc);
  start_->getPnt(*s.get());
  pi_->getPnt(*pi.get());
  end_->getPnt(*e.get());
  PNT* t = entering ? s.get() : e.get();
  PNT* v = entering ? e.get() : s.get();
  const double alphaT = calc->azm(t, pi);
  const double alphaV = calc->azm(v, pi);
  q.Set(easting, northing, kNullValue);

  // The normals at the two ends meet on the inner side; the point must lie in the wedge
  // between them (2 degrees of tolerance).
  if (!calc->intersect(t, v, 1, o, spare, alphaT + 90.0, alphaV + 90.0)) return 0;
  const double a = std::fabs(calc->shrtang(t, o, v));
  const double b = std::fabs(calc->shrtang(t, o, q));
  const double c = std::fabs(calc->shrtang(v, o, q));
  if (!(std::fabs(a - (b + c)) < 2.0)) return 0;

  const SearchFrame frame{calc, t, q.get(), alphaT, big, len, entering, rot_};
  static const double kSteps[] = {100.0, 10.0, 1.0, 0.1, 0.01, 0.001, 0.0001};
  double lo = 0.0001, hi = len;
  Sample best;
  for (double step : kSteps) {
    Iterate(lo, hi, step, frame, best);
    if (!best.found) return 0;
    lo = best.l - step;
    hi = best.l + step;
    if (lo <= 0.0) lo = 0.0001;
    if (hi > len) hi = len;
  }

  PntRec p(calc);
  p.Set(best.e, best.n, kNullValue);
  const bool fartherThanSpiral = calc->dist(o, q) > calc->dist(o, p);
  double off = best.d;
  if (rot_ == 1) off = fartherThanSpiral ? -off : off;
  else off = fartherThanSpiral ? off : -off;
  *offset = off;
  *distance = entering ? best.l : len - best.l;
  return 1;
}

int Spiral::getIntersect(PNT*, double, PNT*, PNT*) { return 0; }

void Spiral::toXml(FStream& stream) {
  // The schema requires the length, both radii, the turning sense and the kind. A spiral
  // without its length or a radius has no shape and is left out (the stream notes it). Without
  // a sense its points are placed counter-clockwise, and without a kind it is written as the
  // clothoid, the one kind the program lays out.
  const wchar_t* missing = !has_length_        ? L"length"
                           : !has_radiusStart_ ? L"radiusStart"
                           : !has_radiusEnd_   ? L"radiusEnd"
                                               : nullptr;
  if (missing) {
    stream.NoteLeftOut(std::wstring(L"Spiral (") + missing + L")");
    return;
  }
  stream.write(L"<Spiral");
  WriteAttr(stream, L"length", length_);
  if (endInfinite_) WriteAttr(stream, L"radiusEnd", CString(L"INF"));
  else WriteAttr(stream, L"radiusEnd", radiusEnd_);
  if (startInfinite_) WriteAttr(stream, L"radiusStart", CString(L"INF"));
  else WriteAttr(stream, L"radiusStart", radiusStart_);
  WriteEnumAttr<EnumClockwise>(stream, L"rot", has_rot_ && (rot_ == 1 || rot_ == 2) ? rot_ : 2);
  WriteEnumAttr<EnumSpiralType>(stream, L"spiType", has_spiType_ && spiType_ > 0 ? spiType_ : 3);
  if (has_chord_) WriteAttr(stream, L"chord", chord_);
  if (has_constant_) WriteAttr(stream, L"constant", constant_);
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  if (has_dirEnd_) WriteAttr(stream, L"dirEnd", dirEnd_);
  if (has_dirStart_) WriteAttr(stream, L"dirStart", dirStart_);
  if (has_name_) WriteAttr(stream, L"name", name_);
  if (has_theta_) WriteAttr(stream, L"theta", theta_);
  if (has_totalY_) WriteAttr(stream, L"totalY", totalY_);
  if (has_totalX_) WriteAttr(stream, L"totalX", totalX_);
  if (has_staStart_) WriteAttr(stream, L"staStart", staStart_);
  if (has_state_) WriteEnumAttr<EnumStateType>(stream, L"state", state_);
  if (has_tanLong_) WriteAttr(stream, L"tanLong", tanLong_);
  if (has_tanShort_) WriteAttr(stream, L"tanShort", tanShort_);
  if (has_oID_) WriteAttr(stream, L"oID", oID_);
  stream.write(L">");
  if (start_) start_->toXml(stream);
  if (pi_) pi_->toXml(stream);
  if (end_) end_->toXml(stream);
  if (feature_) feature_->toXml(stream);
  stream.write(L"</Spiral>");
}

void Spiral::OnStartElement(const wchar_t** a) {
  ReadTextAttr(a, L"OID", [this](const CString& v) { setOID(v); });
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadEnumAttr<EnumClockwise>(a, L"rot", [this](int v) { setRot(v); });
  ReadEnumAttr<EnumSpiralType>(a, L"spiType", [this](int v) { setSpiType(v); });
  CString v;
  if (xmlGetAttr(v, L"radiusStart", a)) {
    if (v == L"INF" || v == L"-INF") {
      setRadiusStartInfinite(true);
    } else {
      setRadiusStartInfinite(false);
      double d = 0.0;
      if (ScanDouble(v, d)) setRadiusStart(d);
    }
  }
  if (xmlGetAttr(v, L"radiusEnd", a)) {
    if (v == L"INF" || v == L"-INF") {
      setRadiusEndInfinite(true);
    } else {
      setRadiusEndInfinite(false);
      double d = 0.0;
      if (ScanDouble(v, d)) setRadiusEnd(d);
    }
  }
  ReadDoubleAttr(a, L"length", [this](double d) { setLength(d); });
  ReadDoubleAttr(a, L"chord", [this](double d) { setChord(d); });
  ReadDoubleAttr(a, L"constant", [this](double d) { setConstant(d); });
  ReadDoubleAttr(a, L"dirEnd", [this](double d) { setDirEnd(d); });
  ReadDoubleAttr(a, L"dirStart", [this](double d) { setDirStart(d); });
  ReadDoubleAttr(a, L"theta", [this](double d) { setTheta(d); });
  ReadDoubleAttr(a, L"totalY", [this](double d) { setTotalY(d); });
  ReadDoubleAttr(a, L"totalX", [this](double d) { setTotalX(d); });
  ReadDoubleAttr(a, L"staStart", [this](double d) { setStaStart(d); });
  ReadDoubleAttr(a, L"tanLong", [this](double d) { setTanLong(d); });
  ReadDoubleAttr(a, L"tanShort", [this](double d) { setTanShort(d); });
  ReadEnumAttr<EnumStateType>(a, L"state", [this](int e) { setState(e); });
  if (loadNDC() && !isLoadedNDC()) CreateNDCSegment(nullptr);
}
