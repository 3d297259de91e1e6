/*
 * Converts decimal degrees to and from packed D.MMSS, dashed and symbol texts, and writes
 * distances with a unit letter. Output starts in packedText, which does the rounding; dashedText
 * cuts its digits apart and d2vstr then swaps the dashes for symbols. Reading goes through dms2d,
 * which hands text with a degree sign to str2d, while ddms2d prints its number and reads it back
 * with dms2d. Undefined values become empty text, and empty text reads back as undefined.
 */
#include "tools/calc/AngleText.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>

#include "tools/calc/CalcModes.h"
#include "tools/calc/Crds.h"
#include "tools/calc/DCalc.h"

namespace {

constexpr wchar_t kDegreeSign = 0x00B0;

void putText(const std::wstring& text, wchar_t* out, int outSize) {
  if (!out || outSize <= 0) return;
  crds_copyText(out, text.c_str(), outSize);
}

// More decimals than a double carries only print noise; the clamp also keeps 10^n finite.
int clampDecimals(int n) { return n < 0 ? 0 : (n > 12 ? 12 : n); }

// Splits the absolute value into whole degrees, minutes, seconds and a scaled fraction of a
// second, and puts the sign back last. 12.5125 with no decimals gives 12, 30 and 45, so "12.3045".
std::wstring packedText(double v, int n) {
  if (!defined(v)) return std::wstring();
  n = clampDecimals(n);
  const double s = (v != 0.0) ? std::floor(v / std::fabs(v) + 0.1) : 0.0;
  const double a = std::fabs(v);
  double d = std::floor(a);
  double m = std::floor((a - d) * 60.0);
  double sec = std::floor(((a - d) * 60.0 - m) * 60.0);
  const double scale = std::pow(10.0, n);
  double f = (((a - d) * 60.0 - m) * 60.0 - sec) * scale + 0.0000001;
  // The carry happens here because a fraction that prints as a full second would otherwise show 60
  // seconds. With no decimals, 359.99999 splits into 359, 59, 59 and about 0.96, carries through
  // seconds and minutes to 360, and comes out as "0.0000".
  if (f + 0.5 >= scale) {
    f = 0.0;
    sec += 1.0;
    if (sec >= 60.0) {
      sec = 0.0;
      m += 1.0;
      if (m >= 60.0) {
        m = 0.0;
        d += 1.0;
        if (d >= 360.0) d -= 360.0;
      }
    }
  }
  wchar_t buf[128];
  if (n > 0) {
    std::swprintf(buf, 128, L"%d.%02d%02d%*.0f", static_cast<int>(d), static_cast<int>(m), static_cast<int>(sec), n, f);
    // The width pads the fraction with spaces on the left; they must become zeros to keep each
    // digit in its place, so 5 with two decimals reads "05".
    for (wchar_t* c = buf; *c; ++c) {
      if (*c == L' ') *c = L'0';
    }
  } else {
    std::swprintf(buf, 128, L"%d.%02d%02d", static_cast<int>(d), static_cast<int>(m), static_cast<int>(sec));
  }
  std::wstring text = (s < 0.0) ? L"-" : L"";
  return text + buf;
}

// Relies on packedText giving two minute digits and two second digits after the point: "12.304550"
// becomes "12-30-45.50". Empty text has no point and passes through.
std::wstring dashedText(double v, int n) {
  const std::wstring packed = packedText(v, n);
  const std::size_t point = packed.find(L'.');
  if (point == std::wstring::npos) return packed;
  const std::wstring digits = packed.substr(point + 1);
  std::wstring text = packed.substr(0, point);
  text += L'-';
  text += digits.substr(0, 2);
  text += L'-';
  text += digits.substr(2, 2);
  if (digits.size() > 4) {
    text += L'.';
    text += digits.substr(4);
  }
  return text;
}

// Text that doesn't start with a number, or overflows to infinity, counts as 0; characters after
// the number are ignored.
double readNumber(const std::wstring& token) {
  if (token.empty()) return 0.0;
  wchar_t* end = nullptr;
  const double v = std::wcstod(token.c_str(), &end);
  return (end == token.c_str() || !std::isfinite(v)) ? 0.0 : v;
}

std::wstring trimmed(const wchar_t* text) {
  std::wstring s(text);
  const std::size_t first = s.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return std::wstring();
  const std::size_t last = s.find_last_not_of(L" \t\r\n");
  return s.substr(first, last - first + 1);
}

}  // namespace

void d2dms(double degrees, int decimals, wchar_t* out, int outSize) {
  putText(packedText(degrees, decimals), out, outSize);
}

double dms2d(const wchar_t* text) {
  if (!text || !*text) return kNullValue;
  const std::wstring s = trimmed(text);
  if (s.empty()) return kNullValue;
  if (s.find(kDegreeSign) != std::wstring::npos) return str2d(s.c_str());

  // The sign is kept apart from the degrees so that "-0.30" gives -0.5, since a whole part of zero
  // can't carry it.
  double sign = 1.0;
  double degrees = 0.0;
  std::wstring digits;
  if (s[0] == L'.') {
    digits = s.substr(1);
  } else {
    const std::size_t point = s.find(L'.');
    std::wstring token = s.substr(0, point);
    if (!token.empty() && token[0] == L'-') {
      sign = -1.0;
      token.erase(0, 1);
    }
    degrees = readNumber(token);
    if (point != std::wstring::npos) digits = s.substr(point + 1);
  }
  // The digit token is read digit by digit: MM, then SS, then decimals of the seconds.
  std::size_t count = 0;
  while (count < digits.size() && digits[count] >= L'0' && digits[count] <= L'9') ++count;
  digits.resize(count);
  // Digits past the end read as 0, so "12.3" means 30 minutes, the same as "12.3000".
  auto digit = [&](std::size_t i) { return i < digits.size() ? double(digits[i] - L'0') : 0.0; };
  const double minutes = digit(0) * 10.0 + digit(1);
  double seconds = digit(2) * 10.0 + digit(3);
  if (digits.size() > 4) seconds += readNumber(L"." + digits.substr(4));
  return (degrees + minutes / 60.0 + seconds / 3600.0) * sign;
}

double ddms2d(double packed) {
  if (!defined(packed)) return packed;
  const double whole = std::trunc(packed);
  double w = normang(whole);
  // Lowering by a turn gives negative values their sign back; a value between -1 and 0
  // has no whole degrees to lower (doing so would turn -0.30 into -360.30).
  if (packed < 0.0 && whole != 0.0) w -= 360.0;
  wchar_t buf[64];
  // Ten decimals round away the binary noise of the subtraction. dms2d cuts digits without
  // rounding, so 0.3045 arriving as 0.30449999 would otherwise lose part of its seconds.
  std::swprintf(buf, 64, L"%.10lf", w + (packed - whole));
  return dms2d(buf);
}

void d2str(double degrees, int decimals, wchar_t* out, int outSize) {
  putText(dashedText(degrees, decimals), out, outSize);
}

void d2vstr(double degrees, int decimals, wchar_t* out, int outSize) {
  std::wstring text = dashedText(degrees, decimals);
  if (!text.empty()) {
    // The search starts at 1 to step over a leading minus sign, which must stay a minus.
    const std::size_t first = text.find(L'-', 1);
    if (first != std::wstring::npos) {
      text[first] = kDegreeSign;
      const std::size_t second = text.find(L'-', first + 1);
      if (second != std::wstring::npos) text[second] = L'\'';
    }
    text += L'"';
  }
  putText(text, out, outSize);
}

double str2d(const wchar_t* text) {
  if (!text || !*text) return kNullValue;
  std::wstring s(text);
  double sign = 1.0;
  // The minus is taken off first because a dash is also a separator below and would be skipped.
  if (s[0] == L'-') {
    sign = -1.0;
    s.erase(0, 1);
  }
  const std::wstring separators = std::wstring(1, kDegreeSign) + L" ^'\"-";
  double parts[3] = {0.0, 0.0, 0.0};
  int count = 0;
  std::size_t pos = 0;
  // Reads up to three numbers, and parts that are absent stay 0. Degrees 12, minutes 30 and
  // seconds 45 add up to 12 + 0.5 + 0.0125 = 12.5125.
  while (count < 3) {
    const std::size_t start = s.find_first_not_of(separators, pos);
    if (start == std::wstring::npos) break;
    const std::size_t end = s.find_first_of(separators, start);
    parts[count++] = readNumber(s.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) break;
    pos = end;
  }
  return (parts[0] + parts[1] / 60.0 + parts[2] / 3600.0) * sign;
}

void dcalc_d2display(wchar_t* out, int outSize, int extraDecimals, double value) {
  if (!out || outSize <= 0) return;
  if (!defined(value)) {
    out[0] = L'\0';
    return;
  }
  const bool metre = crds_distUnits() == 2;
  // Metres get one decimal more than feet: with no extra decimals 1.5 prints as "1.500m" or
  // "1.50'". A negative extraDecimals lowers the count, and at zero or below the whole number is
  // printed.
  int decimals = 2 + extraDecimals + (metre ? 1 : 0);
  if (decimals > 12) decimals = 12;
  const wchar_t letter = metre ? L'm' : L'\'';
  wchar_t buf[160];
  if (decimals > 0) {
    std::swprintf(buf, 160, L"%.*lf%lc", decimals, value, static_cast<wint_t>(letter));
  } else {
    std::swprintf(buf, 160, L"%.lf%lc", value, static_cast<wint_t>(letter));
  }
  crds_copyText(out, buf, outSize);
}

int cogoAngcvt_setDisplayFormat(int format) {
  // A code outside 0 to 2 is stored as 0, yet the caller gets its own argument back; read the
  // stored code with the getter.
  calc_changeModes([](CalcModes& m, double v) { m.displayFormat = static_cast<int>(v); },
                   (format >= 0 && format <= 2) ? format : 0);
  return format;
}

int dangcvt_setDirInputFormat(int format) {
  calc_changeModes([](CalcModes& m, double v) { m.dirInputFormat = static_cast<int>(v); },
                   (format >= 1 && format <= 3) ? format : 0);
  return format;
}

int cogoAngcvt_getDisplayFormat() { return calc_modes().displayFormat; }
int dangcvt_getDirInputFormat() { return calc_modes().dirInputFormat; }
