#include "app/shell/SurveyUtility.h"
#include "app/shell/SurveyUtilityCalls.h"

#include <cmath>

#include "tools/calc/AngleText.h"

namespace {

// Exact definitions of the foot units: the international foot is 0.3048 m, the US survey foot
// 1200/3937 m. The reciprocals are written out so that conversions to and from metres use
// the same doubles every time.
constexpr double kFootToMetre = 0.3048;
constexpr double kUsFootToMetre = 1200.0 / 3937.0;
constexpr double kMetreToFoot = 3.280839895013123;
constexpr double kMetreToUsFoot = 3.2808333333333337;
constexpr double kSquareFeetPerAcre = 43560.0;

// PI as the calculation library rounds it, so angles converted here agree with its results.
constexpr double kRadToDeg = 57.295779513082195;
constexpr double kDegToRad = 0.017453292519943334;
constexpr double kGonToDeg = 0.9;
constexpr double kDegToGon = 1.1111111111111112;
constexpr double kFullCircleRad = 6.283185307179586;

// Beyond this many circles the stepwise normalisation would take too long (and never ends
// for infinity); such values are reduced by a remainder first.
constexpr double kStepwiseLimit = 1.0e6;

// Metres in one unit of a length code; codes other than the foot units and millimetres
// are metres.
double LengthToMetres(int unit) {
  switch (unit) {
    case 2:
    case 3: return kFootToMetre;
    case 4:
    case 5: return kUsFootToMetre;
    case 23: return 0.001;
    default: return 1.0;
  }
}

double MetresToLength(int unit) {
  switch (unit) {
    case 2:
    case 3: return kMetreToFoot;
    case 4:
    case 5: return kMetreToUsFoot;
    case 23: return 1000.0;
    default: return 1.0;
  }
}

bool IsAreaUnit(int unit) { return unit >= 13 && unit <= 18; }
bool IsVolumeUnit(int unit) { return unit >= 19 && unit <= 21; }

double AreaToSquareMetres(int unit) {
  switch (unit) {
    case 14: return 10000.0;
    case 15: return kFootToMetre * kFootToMetre;
    case 16: return kSquareFeetPerAcre * kFootToMetre * kFootToMetre;
    case 17: return kUsFootToMetre * kUsFootToMetre;
    case 18: return kSquareFeetPerAcre * kUsFootToMetre * kUsFootToMetre;
    default: return 1.0;
  }
}

double SquareMetresToArea(int unit) {
  switch (unit) {
    case 14: return 0.0001;
    case 15: return kMetreToFoot * kMetreToFoot;
    case 16: return kMetreToFoot * kMetreToFoot * (1.0 / kSquareFeetPerAcre);
    case 17: return kMetreToUsFoot * kMetreToUsFoot;
    case 18: return kMetreToUsFoot * kMetreToUsFoot * (1.0 / kSquareFeetPerAcre);
    default: return 1.0;
  }
}

double VolumeToCubicMetres(int unit) {
  switch (unit) {
    case 20: return kFootToMetre * kFootToMetre * kFootToMetre;
    case 21: return kUsFootToMetre * kUsFootToMetre * kUsFootToMetre;
    default: return 1.0;
  }
}

double CubicMetresToVolume(int unit) {
  switch (unit) {
    case 20: return kMetreToFoot * kMetreToFoot * kMetreToFoot;
    case 21: return kMetreToUsFoot * kMetreToUsFoot * kMetreToUsFoot;
    default: return 1.0;
  }
}

// One full circle of an angle code; 0 for codes that are not normalised.
double FullCircle(int unit) {
  if (unit >= 6 && unit <= 10) return 360.0;
  if (unit == 11) return kFullCircleRad;
  if (unit == 12) return 400.0;
  return 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CSurveyUtility::CSurveyUtility() = default;
CSurveyUtility::~CSurveyUtility() = default;

// ---------------------------------------------------------------------------------------------
// Unit setup

void CSurveyUtility::SetLengthUnit(int unit, int forDefaults) {
  if (forDefaults) {
    m_nDefaultLengthUnit = unit;
    return;
  }
  m_nLengthUnit = unit;
  // The calculation library counts 0 international foot, 1 US survey foot, 2 metre.
  int calcUnit = -1;
  switch (unit) {
    case 1:
      calcUnit = 2;
      m_nAreaUnit = 13;
      m_nVolumeUnit = 19;
      break;
    case 2:
    case 3:
      calcUnit = 0;
      m_nAreaUnit = 15;
      m_nVolumeUnit = 20;
      break;
    case 4:
    case 5:
      calcUnit = 1;
      m_nAreaUnit = 17;
      m_nVolumeUnit = 21;
      break;
    default: break;
  }
  if (calcUnit >= 0) crds_setUnits(calcUnit);
}

void CSurveyUtility::SetDirectionFormat(int format, int forDefaults) {
  if (forDefaults) {
    m_nDefaultDirectionFormat = format;
    return;
  }
  m_nDirectionFormat = format;
  // The library's display and input codes for north azimuth, south azimuth and bearing.
  static const int kDisplay[] = {1, 2, 0};
  static const int kInput[] = {2, 3, 1};
  if (format >= 0 && format <= 2) {
    cogoAngcvt_setDisplayFormat(kDisplay[format]);
    dangcvt_setDirInputFormat(kInput[format]);
  }
}

void CSurveyUtility::SetLengthPrecision(int decimals, int forDefaults) {
  if (decimals < 0) decimals = GetDefaultLengthPrecision(m_nLengthUnit);
  (forDefaults ? m_nDefaultLengthPrecision : m_nLengthPrecision) = decimals;
}

void CSurveyUtility::SetAnglePrecision(int decimals, int forDefaults) {
  if (decimals < 0) decimals = GetDefaultAnglePrecision(m_nAngleUnit);
  (forDefaults ? m_nDefaultAnglePrecision : m_nAnglePrecision) = decimals;
}

int CSurveyUtility::GetDefaultLengthPrecision(int unit) const {
  if (unit == 0) unit = m_nLengthUnit;
  switch (unit) {
    case 1: return 3;
    case 2:
    case 4:
    case 23: return 2;
    case 3:
    case 5: return 0;
    default: return 3;
  }
}

int CSurveyUtility::GetDefaultAnglePrecision(int unit) const {
  if (unit == 0) unit = m_nAngleUnit;
  switch (unit) {
    case 6: return 4;
    case 7: return 2;
    case 8: return 0;
    case 9:
    case 10: return 5;
    case 11: return 7;
    case 12: return 4;
    case 22: return 4;
    default: return 4;
  }
}

int CSurveyUtility::GetLengthUnitGroup(int unit) {
  switch (unit) {
    case 1: return 1;
    case 2:
    case 3: return 2;
    case 4:
    case 5: return 4;
    default: return 0;
  }
}

int CSurveyUtility::GetAngleUnitGroup(int unit) {
  switch (unit) {
    case 6:
    case 7:
    case 8: return 8;
    case 11: return 11;
    case 12: return 12;
    default: return 0;
  }
}

int CSurveyUtility::GetDefaultAreaUnit() const {
  switch (m_nLengthUnit) {
    case 1: return 13;
    case 2:
    case 3: return 15;
    case 4:
    case 5: return 17;
    default: return m_nAreaUnit;
  }
}

// ---------------------------------------------------------------------------------------------
// Conversions

double CSurveyUtility::ConvertLength(double value, int from, int to) const {
  if (from == 0) from = m_nLengthUnit;
  if (to == 0) to = m_nLengthUnit;
  // Units of one base (feet and feet-and-inches) pass unchanged rather than through metres,
  // which would cost the last bit.
  if (LengthToMetres(from) == LengthToMetres(to)) return value;
  return value * LengthToMetres(from) * MetresToLength(to);
}

double CSurveyUtility::ConvertAngle(double value, int from, int to) const {
  if (from == 0) from = m_nAngleUnit;
  if (to == 0) to = m_nAngleUnit;
  auto base = [](int unit) { return unit == 11 || unit == 12 ? unit : 6; };
  if (base(from) == base(to)) return value;
  if (from == 11) value *= kRadToDeg;
  else if (from == 12) value *= kGonToDeg;
  if (to == 11) value *= kDegToRad;
  else if (to == 12) value *= kDegToGon;
  return value;
}

double CSurveyUtility::ConvertArea(double value, int from, int to) const {
  if (from == 0) from = m_nAreaUnit;
  if (to == 0) to = m_nAreaUnit;
  if (from == to) return value;
  if (IsAreaUnit(from)) value *= AreaToSquareMetres(from);
  if (IsAreaUnit(to)) value *= SquareMetresToArea(to);
  return value;
}

double CSurveyUtility::ConvertVolume(double value, int from, int to) const {
  if (from == 0) from = m_nVolumeUnit;
  if (to == 0) to = m_nVolumeUnit;
  if (from == to) return value;
  if (IsVolumeUnit(from)) value *= VolumeToCubicMetres(from);
  if (IsVolumeUnit(to)) value *= CubicMetresToVolume(to);
  return value;
}

double CSurveyUtility::NormalizeAngle(double value, int unit) const {
  if (unit == 0) unit = m_nAngleUnit;
  const double circle = FullCircle(unit);
  if (circle == 0.0 || !std::isfinite(value)) return value;
  if (std::fabs(value) > kStepwiseLimit * circle) value = std::fmod(value, circle);
  while (value >= circle) value -= circle;
  while (value < 0.0) value += circle;
  // A tiny negative value plus a circle can round up to the circle itself.
  if (value >= circle) value = 0.0;
  return value;
}

double CSurveyUtility::NormalizeAngleSigned(double value, int unit) const {
  if (unit == 0) unit = m_nAngleUnit;
  const double circle = FullCircle(unit);
  value = NormalizeAngle(value, unit);
  if (circle != 0.0 && value > circle / 2.0) value -= circle;
  return value;
}

double CSurveyUtility::ToDisplayAzimuth(double degrees) const {
  if (m_nDirectionFormat != 1) return degrees;
  return NormalizeAngle(degrees + 180.0, 6);
}

// ---------------------------------------------------------------------------------------------
// Coordinate order

void CSurveyUtility::SetCoordinates(double northing, double easting, double elevation) {
  m_dNorthing = northing;
  m_dEasting = easting;
  m_dElevation = elevation;
}

void CSurveyUtility::SetCoordinatesFromPoint(const CgPoint* point) {
  if (!point) return;
  tw::shell::units::PointCoordinates(point, m_dNorthing, m_dEasting, m_dElevation);
}

void CSurveyUtility::SetCoordinatesFromPnt(const PNT* record) {
  if (!record) return;
  SetCoordinates(record->N, record->E, record->Z);
}

CString CSurveyUtility::FormatCoordinate(int position, int from, int to, int decimals) const {
  double value;
  switch (position) {
    case 0: value = m_nCoordinateOrder == 1 ? m_dNorthing : m_dEasting; break;
    case 1: value = m_nCoordinateOrder == 1 ? m_dEasting : m_dNorthing; break;
    case 2: value = m_dElevation; break;
    default: return CString();
  }
  return FormatDistance(value, from, to, decimals);
}

void CSurveyUtility::PutFirstCoordinate(double value, PNT* record, double* northing, double* easting) const {
  if (m_nCoordinateOrder == 1) {
    if (record) record->N = value;
    else if (northing) *northing = value;
  } else if (m_nCoordinateOrder == 2 || m_nCoordinateOrder == 3) {
    if (record) record->E = value;
    else if (easting) *easting = value;
  }
}

void CSurveyUtility::PutSecondCoordinate(double value, PNT* record, double* northing, double* easting) const {
  if (m_nCoordinateOrder == 1) {
    if (record) record->E = value;
    else if (easting) *easting = value;
  } else if (m_nCoordinateOrder == 2 || m_nCoordinateOrder == 3) {
    if (record) record->N = value;
    else if (northing) *northing = value;
  }
}

void CSurveyUtility::PutElevation(double value, PNT* record, double* elevation) const {
  if (m_nCoordinateOrder < 1 || m_nCoordinateOrder > 3) return;
  if (record) record->Z = value;
  else if (elevation) *elevation = value;
}
