#include <climits>
#include <cmath>
#include <cwchar>

#include "app/shell/SurveyUtility.h"
#include "app/shell/SurveyUtilityCalls.h"

namespace {

// Texts by number: quadrant letters NE, SE, SW, NW; hemisphere letters N, S, E, W; the
// coordinate labels.
constexpr UINT kTextQuadrant[4] = {25053, 25054, 25055, 25056};
constexpr UINT kTextNorthLetter = 25057;
constexpr UINT kTextSouthLetter = 25058;
constexpr UINT kTextEastLetter = 25059;
constexpr UINT kTextWestLetter = 25060;
constexpr UINT kTextLabelX = 25063;
constexpr UINT kTextLabelY = 25064;
constexpr UINT kTextLabelZ = 25065;
constexpr UINT kTextNorthing[3] = {25066, 25069, kTextNorthLetter};
constexpr UINT kTextEasting[3] = {25067, 25070, kTextEastLetter};
constexpr UINT kTextElevation[3] = {25068, 25071, 25123};

constexpr double kOneSixtieth = 0.016666666666666666;

bool IsNull(double value) { return value == kNullValue || !CSurveyUtility::IsFiniteNumber(value); }

// The fraction rounded as the text of "%.*f" rounds it, read back.
double RoundAsText(double fraction, int decimals) {
  CString text;
  text.Format(L"%.*f", decimals, fraction);
  return std::wcstod(text, nullptr);
}

}  // namespace

bool CSurveyUtility::IsFiniteNumber(double value) { return std::isfinite(value); }

void CSurveyUtility::SplitFeetInches(double value, int* sign, int* feet, int* inches, int* numerator,
                                     int* denominator) {
  int s = value < 0.0 ? -1 : 1;
  double a = std::fabs(value);
  int ft = 0, in = 0, n = 0;
  if (a < static_cast<double>(INT_MAX)) {
    ft = static_cast<int>(std::floor(a));
    const double inchesExact = (a - ft) * 12.0;
    in = static_cast<int>(std::floor(inchesExact));
    const double f = inchesExact - in;
    // The nearest sixteenth; ties go to the larger numerator.
    double best = 1.0;
    for (int k = 0; k <= 16; ++k) {
      const double d = std::fabs(f - k / 16.0);
      if (d <= best) {
        best = d;
        n = k;
      }
    }
  } else {
    // No foot count of an int holds it; callers never see such lengths in survey data.
    ft = INT_MAX;
  }
  int den = 16;
  if (n != 0 && n != 16 && n % 2 == 0) {
    int g = (n % 8 == 0) ? 8 : (n % 4 == 0) ? 4 : 2;
    n /= g;
    den /= g;
  }
  if (n == 16) {
    n = 0;
    ++in;
  }
  if (in >= 12) {
    in -= 12;
    if (ft < INT_MAX) ++ft;
  }
  if (sign) *sign = s;
  if (feet) *feet = ft;
  if (inches) *inches = in;
  if (numerator) *numerator = n;
  if (denominator) *denominator = den;
}

void CSurveyUtility::SplitDMS(double value, int decimals, double* sign, double* degrees, double* minutes,
                              double* seconds) {
  const double s = value < 0.0 ? -1.0 : 1.0;
  const double a = std::fabs(value);
  double deg = std::floor(a);
  double min = 0.0, sec = 0.0;
  if (seconds) {
    min = std::floor((a - deg) * 60.0);
    const double exact = ((a - deg) - min * kOneSixtieth) * 3600.0;
    const double whole = std::floor(exact);
    const double fraction = exact - whole;
    if (decimals < 0) {
      sec = whole + fraction;
    } else {
      const double r = RoundAsText(fraction, decimals);
      if (r == 1.0) {
        sec = whole + 1.0;
      } else {
        sec = whole + r;
      }
    }
    if (sec >= 60.0 && decimals >= 0) {
      sec -= 60.0;
      min += 1.0;
    }
  } else {
    const double exact = (a - deg) * 60.0;
    const double whole = std::floor(exact);
    const double fraction = exact - whole;
    if (decimals < 0) {
      min = whole + fraction;
    } else {
      const double r = RoundAsText(fraction, decimals);
      min = (r == 1.0) ? whole + 1.0 : whole + r;
    }
  }
  if (min >= 60.0 && decimals >= 0) {
    min -= 60.0;
    deg += 1.0;
    if (deg >= 360.0) deg -= 360.0;
  }
  if (sign) *sign = s;
  if (degrees) *degrees = deg;
  if (minutes) *minutes = min;
  if (seconds) *seconds = sec;
}

CString CSurveyUtility::FormatDistance(double value, int from, int to, int decimals) const {
  if (IsNull(value)) return CString();
  if (from == 0) from = m_nLengthUnit;
  if (to == 0) to = m_nLengthUnit;
  if (from != to) value = ConvertLength(value, from, to);
  if (decimals < 0) decimals = m_nLengthPrecision;

  CString text;
  switch (to) {
    case 1: text.Format(L"%.*fm", decimals, value); break;
    case 2:
    case 4: text.Format(L"%.*f'", decimals, value); break;
    case 23: text.Format(L"%.*fmm", decimals, value); break;
    case 3:
    case 5: {
      if (std::fabs(value) >= static_cast<double>(INT_MAX)) return CString();
      int sign, feet, inches, num, den;
      SplitFeetInches(value, &sign, &feet, &inches, &num, &den);
      if (num != 0) text.Format(L"%s%d'%d %d/%d\"", sign < 0 ? L"-" : L"", feet, inches, num, den);
      else text.Format(L"%s%d'%d\"", sign < 0 ? L"-" : L"", feet, inches);
      break;
    }
    default: return CString();
  }
  // A negative value that rounds to zero shows without its sign.
  if (text.Find(L'-') >= 0 && text.FindOneOf(L"123456789") < 0) text.Remove(L'-');
  return text;
}

CString CSurveyUtility::FormatAngle(double value, int asDirection, int from, int to, int decimals) const {
  if (IsNull(value)) return CString();
  if (from == 0) from = 6;
  if (to == 0) to = m_nAngleUnit;
  if (from != to) value = ConvertAngle(value, from, to);

  CString quadrant;
  if (asDirection == 1) {
    value = NormalizeAngle(value, to);
    if (m_nDirectionFormat == 2) {
      double deg = ConvertAngle(value, to, 6);
      int q;
      if (deg >= 0.0 && deg < 90.0) {
        q = 0;
      } else if (deg >= 90.0 && deg < 180.0) {
        q = 1;
        deg = 180.0 - deg;
      } else if (deg >= 180.0 && deg < 270.0) {
        q = 2;
        deg = deg - 180.0;
      } else {
        q = 3;
        deg = 360.0 - deg;
      }
      quadrant = tw::shell::units::Text(kTextQuadrant[q]);
      value = ConvertAngle(deg, 6, to);
    }
  }

  if (decimals < 0) decimals = (to == 9 || to == 10) ? 5 : m_nAnglePrecision;
  const int width = decimals == 0 ? 2 : decimals + 3;

  CString text;
  double sign, deg, min, sec;
  switch (to) {
    case 6: text.Format(L"%.*f\u00B0", decimals, value); break;
    case 7:
      SplitDMS(value, decimals, &sign, &deg, &min);
      text.Format(L"%s%.0f\u00B0%0*.*f'", sign < 0 ? L"-" : L"", deg, width, decimals, min);
      break;
    case 8:
      SplitDMS(value, decimals, &sign, &deg, &min, &sec);
      text.Format(L"%s%.0f\u00B0%02.0f'%0*.*f\"", sign < 0 ? L"-" : L"", deg, min, width, decimals, sec);
      break;
    case 9:
    case 10: {
      SplitDMS(value, decimals, &sign, &deg, &min, &sec);
      const UINT letter = to == 9 ? (value >= 0.0 ? kTextNorthLetter : kTextSouthLetter)
                                  : (value >= 0.0 ? kTextEastLetter : kTextWestLetter);
      text.Format(L"%s%.0f\u00B0%02.0f'%0*.*f\"", tw::shell::units::Text(letter), deg, min, width, decimals, sec);
      break;
    }
    case 11: text.Format(L"%.*frad", decimals, value); break;
    case 12: text.Format(L"%.*fgon", decimals, value); break;
    case 22: {
      SplitDMS(value, decimals, &sign, &deg, &min, &sec);
      text.Format(L"%.0f_%02.0f%0*.*f", deg, min, width, decimals, sec);
      text.Remove(L'.');
      text.Replace(L'_', L'.');
      if (sign < 0) text = L"-" + text;
      break;
    }
    default: return CString();
  }

  if (!quadrant.IsEmpty()) text = quadrant.Left(1) + text + quadrant.Right(1);
  return text;
}

CString CSurveyUtility::FormatArea(double value, int from, int to) const {
  if (IsNull(value)) return CString();
  if (from == 0) from = m_nAreaUnit;
  if (to == 0) to = m_nAreaUnit;
  if (from != to) value = ConvertArea(value, from, to);
  CString text;
  switch (to) {
    case 13: text.Format(L"%.3fm\u00B2", value); break;
    case 14: text.Format(L"%.3fha", value); break;
    case 15:
    case 17: text.Format(L"%.3fSqFt", value); break;
    case 16:
    case 18: text.Format(L"%.3fAcre", value); break;
    default: break;
  }
  return text;
}

CString CSurveyUtility::FormatVolume(double value, int from, int to) const {
  if (IsNull(value)) return CString();
  if (from == 0) from = m_nVolumeUnit;
  if (to == 0) to = m_nVolumeUnit;
  if (from != to) value = ConvertVolume(value, from, to);
  CString text;
  switch (to) {
    case 19: text.Format(L"%.1f m\u00B3", value); break;
    case 20: text.Format(L"%.1f CubeFt(Intl)", value); break;
    case 21: text.Format(L"%.1f CubeFt(US)", value); break;
    default: break;
  }
  return text;
}

CString CSurveyUtility::GetCoordinateLabel(int position, int style, int colon, int width) const {
  if (position < 0 || position > 2 || style < 0 || style > 2) return CString();
  UINT id = 0;
  switch (m_nCoordinateOrder) {
    case 1: {
      const UINT* ids[3] = {kTextNorthing, kTextEasting, kTextElevation};
      id = ids[position][style];
      break;
    }
    case 2: {
      const UINT* ids[3] = {kTextEasting, kTextNorthing, kTextElevation};
      id = ids[position][style];
      break;
    }
    case 3: {
      const UINT ids[3] = {kTextLabelX, kTextLabelY, kTextLabelZ};
      id = ids[position];
      break;
    }
    default: return CString();
  }
  CString label = tw::shell::units::Text(id);
  if (colon == 1) label += L':';
  if (width != -1)
    while (label.GetLength() < width) label += L' ';
  return label;
}
