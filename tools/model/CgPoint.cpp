#include "tools/model/CgPoint.h"

#include <cmath>
#include <cstdio>

#include "tools/calc/Crds.h"
#include "tools/calc/DCalc.h"
#include "tools/model/AttrIO.h"
#include "tools/model/ModelHost.h"
#include "tools/model/ModelText.h"

CgPoint::CgPoint() {
  setType(eCgPoint);
  setLoadFlag(kDefaultFlags);
}

CgPoint::CgPoint(Object* parent) : CgPoint() { setParent(parent); }

CgPoint::~CgPoint() = default;

void CgPoint::getPnt(PNT*) {}
void CgPoint::getPnt(PNT&) {}

void CgPoint::OnStartElement(const wchar_t** a) {
  PointType::OnStartElement(a);
  using namespace tw::model;
  ReadTextAttr(a, L"OID", [this](const CString& v) { setOID(v); });
  ReadTextAttr(a, L"surveyOrder", [this](const CString& v) { setSurveyOrder(v); });
  ReadTextAttr(a, L"surveyHorizontalOrder", [this](const CString& v) { setSurveyHorizontalOrder(v); });
  ReadTextAttr(a, L"surveyVerticalOrder", [this](const CString& v) { setSurveyVerticalOrder(v); });
  ReadEnumAttr<EnumSurvPntType>(a, L"pntSurv", [this](int v) { setPntSurv(v); });
  CString v;
  int zone = 0;
  if (xmlGetAttr(v, L"zoneNumber", a) && ScanInt(v, zone) && zone > 0) setZoneNumber(static_cast<std::uint32_t>(zone));
}

void CgPoint::SetGeodetic(double lat, double lon, double hgt, double latStdDev, double lonStdDev, double hgtStdDev) {
  lat_ = lat;
  lon_ = lon;
  hgt_ = hgt;
  latStdDev_ = latStdDev;
  lonStdDev_ = lonStdDev;
  hgtStdDev_ = hgtStdDev;
  geodetic_ = 1;
}

void CgPoint::SetStakeOrder(long order) {
  if (order <= 0) {
    has_surveyVerticalOrder_ = false;
    surveyVerticalOrder_.Empty();
    return;
  }
  wchar_t text[32];
  std::swprintf(text, 32, L"%ld", order);
  surveyVerticalOrder_ = text;
  has_surveyVerticalOrder_ = true;
}

long CgPoint::GetStakeOrder() const {
  if (!has_surveyVerticalOrder_) return 0;
  int order = 0;
  // Only the number at the start counts ("3rd" is order 3); no number is order 0.
  return tw::model::ScanInt(surveyVerticalOrder_, order) ? order : 0;
}

void CgPoint::Init(PNT* record, int mode) {
  if (!record) return;
  if (!record->owner && mode == 1) {
    setName(record->name);
    record->owner = this;
  }
  setCode(record->code);
  setNote(record->note);
  setNorthing(record->N);
  setEasting(record->E);
  setElevation(record->Z);
  tw::model::ModelHost& host = tw::model::GetModelHost();
  if (FEATURE_CONTROL* feature = host.fcf_findFeatNotDefault(record->code)) {
    feature_ = feature;
    const unsigned zone = host.FeatureZoneNumber(feature);
    if (zone != 0) setZoneNumber(zone);
  }
}

double CgPoint::Distance(const CgPoint* other, int mode) const {
  if (!other) return 0.0;
  const double e1 = getEasting(), n1 = getNorthing(), e2 = other->getEasting(), n2 = other->getNorthing();
  // An absent coordinate is the null value; computing with it would give a distance of
  // millions that looks like a measurement.
  if (!IsDefinedValue(e1) || !IsDefinedValue(n1) || !IsDefinedValue(e2) || !IsDefinedValue(n2)) return kNullValue;
  const double h = std::sqrt((e1 - e2) * (e1 - e2) + (n1 - n2) * (n1 - n2)) / cogoCalc_getScaleFactor();
  if (mode != 1) return h;
  const double z1 = getElevation(), z2 = other->getElevation();
  if (!IsDefinedValue(z1) || !IsDefinedValue(z2)) return kNullValue;
  return std::sqrt(h * h + (z1 - z2) * (z1 - z2));
}

double CgPoint::Direction(const CgPoint* other) const {
  if (!other) return 0.0;
  if (!IsDefinedValue(getEasting()) || !IsDefinedValue(getNorthing()) || !IsDefinedValue(other->getEasting()) ||
      !IsDefinedValue(other->getNorthing()))
    return kNullValue;
  const double dE = other->getEasting() - getEasting();
  const double dN = other->getNorthing() - getNorthing();
  double a = std::atan2(dE, dN) * 180.0 / kCalcPi;
  if (a < 0.0) a += 360.0;
  return a;
}

double CgPoint::getDistHorz(const CgPoint* other) const {
  if (!other) return kNullValue;
  if (!IsDefinedValue(getEasting()) || !IsDefinedValue(getNorthing()) || !IsDefinedValue(other->getEasting()) ||
      !IsDefinedValue(other->getNorthing()))
    return kNullValue;
  const double dN = getNorthing() - other->getNorthing();
  const double dE = getEasting() - other->getEasting();
  return std::sqrt(dN * dN + dE * dE);
}
