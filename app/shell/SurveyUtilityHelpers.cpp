#include <charconv>
#include <cmath>
#include <cwchar>
#include <string>

#include "app/shell/SurveyUtility.h"
#include "app/shell/SurveyUtilityCalls.h"

namespace {

constexpr UINT kTextPointNotFoundTitle = 25072;
constexpr UINT kTextPointNotFound = 25073;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Point look-ups

bool CSurveyUtility::PointExists(const CString& name, int warn) {
  if (!name.IsEmpty() && tw::shell::units::FindPoint(name)) return true;
  if (warn == 1 && !name.IsEmpty()) tw::shell::units::ShowMessage(kTextPointNotFoundTitle, kTextPointNotFound, nullptr);
  return false;
}

bool CSurveyUtility::ResolvePoint(const CString& name, CgPoint** point, int warn) {
  if (!point) return false;
  if (*point && tw::shell::units::PointName(*point) == name) return true;
  CgPoint* found = name.IsEmpty() ? nullptr : tw::shell::units::FindPoint(name);
  if (found) {
    *point = found;
    return true;
  }
  if (warn == 1 && !name.IsEmpty()) tw::shell::units::ShowMessage(kTextPointNotFoundTitle, kTextPointNotFound, nullptr);
  return false;
}

bool CSurveyUtility::ResolvePnt(const CString& name, PNT* record, int warn) {
  if (!record) return false;
  if (name == record->name) return true;
  CgPoint* found = name.IsEmpty() ? nullptr : tw::shell::units::FindPoint(name);
  if (found) {
    tw::shell::units::GetPnt(found, record);
    return true;
  }
  if (warn == 1 && !name.IsEmpty()) tw::shell::units::ShowMessage(kTextPointNotFoundTitle, kTextPointNotFound, nullptr);
  return false;
}

// ---------------------------------------------------------------------------------------------
// 8-bit texts. Instruments and the coordinate-system library take one byte a character: the
// low byte, and back each byte as the character of that code (not the ANSI code page).

int CSurveyUtility::WideToAnsi(const CString& text, char* out, int outSize) {
  if (!out || outSize <= 0) return 0;
  const int n = text.GetLength() < outSize - 1 ? text.GetLength() : outSize - 1;
  for (int i = 0; i < n; ++i) out[i] = static_cast<char>(static_cast<unsigned>(text[i]) & 0xFFu);
  out[n] = '\0';
  return n;
}

void CSurveyUtility::AnsiToWide(const char* bytes, CString& text) {
  std::wstring wide;
  if (bytes)
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes); *p; ++p)
      wide += static_cast<wchar_t>(*p);
  text = wide;
}

CString CSurveyUtility::AnsiToCString(const char* bytes) {
  CString text;
  AnsiToWide(bytes, text);
  return text;
}

// ---------------------------------------------------------------------------------------------
// Numbers

double CSurveyUtility::ParseNumber(const CString& text) {
  // The leading run of digits, points and minus signs, read as the runtime reads a double
  // (whatever the user's locale): "12.5m" is 12.5, " 12" and "--3" are 0.
  std::string run;
  for (int i = 0; i < text.GetLength() && std::wcschr(L"0123456789.-", text[i]) && text[i] != L'\0'; ++i)
    run += static_cast<char>(text[i]);
  double value = 0.0;
  auto result = std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::general);
  return result.ec == std::errc() ? value : 0.0;
}

double CSurveyUtility::RoundTo(double value, int decimals) {
  // Halves go up, also for negative values (-2.5 gives -2).
  const double scale = std::pow(10.0, decimals);
  return std::floor(value * scale + 0.5) / scale;
}

// ---------------------------------------------------------------------------------------------
// Plane constructions

int CSurveyUtility::CircleCentre3Points(double x1, double y1, double x2, double y2, double x3, double y3, double* cx,
                                        double* cy) {
  // The centre is where the perpendicular bisectors of the two chords meet.
  const double d = 2.0 * ((y3 - y2) * (x2 - x1) - (x3 - x2) * (y2 - y1));
  if (d == 0.0) return 0;
  if (cx && cy) {
    const double a = x2 * x2 - x1 * x1 + y2 * y2 - y1 * y1;
    const double b = x3 * x3 - x1 * x1 + y3 * y3 - y1 * y1;
    *cx = (a * (y3 - y1) - b * (y2 - y1)) / d;
    *cy = (b * (x2 - x1) - a * (x3 - x1)) / d;
  }
  return 1;
}

int CSurveyUtility::IntersectLines(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                   double y4, double* x, double* y) {
  // Two-point forms of both lines solved by Cramer's rule.
  const double det = (y3 - y4) * (x1 - x2) - (x3 - x4) * (y1 - y2);
  if (std::fabs(det) <= 1e-8) return 0;
  const double p = x1 * y2 - y1 * x2;
  const double q = x3 * y4 - y3 * x4;
  if (x) *x = (p * (x3 - x4) - q * (x1 - x2)) / det;
  if (y) *y = (p * (y3 - y4) - q * (y1 - y2)) / det;
  return 1;
}

int CSurveyUtility::IntersectLineCircle(double x1, double y1, double x2, double y2, double cx, double cy, double r,
                                        double* xa, double* ya, double* xb, double* yb) {
  // Line and circle moved to the circle's centre; disc is the discriminant of the quadratic
  // (Weisstein, "Circle-Line Intersection", MathWorld).
  const double dx = x2 - x1, dy = y2 - y1;
  const double s = dx * dx + dy * dy;
  if (s == 0.0) return 0;  // two equal points name no line
  const double D = (x1 - cx) * (y2 - cy) - (x2 - cx) * (y1 - cy);
  const double disc = s * r * r - D * D;
  if (disc < 0.0) return 0;
  const double g = dy < 0.0 ? -1.0 : 1.0;
  const double root = std::sqrt(disc);
  if (xa) *xa = cx + (D * dy + g * dx * root) / s;
  if (ya) *ya = cy + (-D * dx + std::fabs(dy) * root) / s;
  if (xb) *xb = cx + (D * dy - g * dx * root) / s;
  if (yb) *yb = cy + (-D * dx - std::fabs(dy) * root) / s;
  return 1;
}
