// Reading typed distances and angles. The surveyor types in the job's units but may add a
// unit of their own ("12.5ft" in a metre job), type feet and inches, packed or separated
// degrees-minutes-seconds, a quadrant bearing with its letters, or recall a value from the job
// with two point names joined by "..". Texts handed back by the calculator carry unit tags
// ("_m", "_ft", "_ftUS", "_r", "_°", "_grad") and are read by the same rules.
//
// Anything that cannot be read as a value gives the null value and the input-error message,
// never a made-up number: a text without digits, a minus sign inside a number ("2-5"), a recall
// naming an unknown point, a latitude with contradicting hemisphere letters, a division by a
// zero denominator.

#include <charconv>
#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

#include "app/shell/SurveyUtility.h"
#include "app/shell/SurveyUtilityCalls.h"

namespace {

constexpr UINT kTextInputErrorTitle = 25061;
constexpr UINT kTextInputError = 25062;
constexpr double kOneTwelfth = 0.08333333333333333;
constexpr double kOneSixtieth = 0.016666666666666666;
constexpr double kOne3600th = 0.0002777777777777778;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsLetter(wchar_t c) { return c >= L'a' && c <= L'z'; }

bool HasDigit(const std::wstring& s) {
  for (wchar_t c : s)
    if (IsDigit(c)) return true;
  return false;
}

bool Contains(const std::wstring& s, const wchar_t* part) { return s.find(part) != std::wstring::npos; }

void Trim(std::wstring& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  s = s.substr(b, e - b);
}

// The leading number of a text as the runtime reads a double (leading blanks skipped, then the
// longest run that forms a number), independent of the user's locale. False when the text
// does not start with a number.
bool LeadingNumber(const std::wstring& text, double& value) {
  std::size_t i = 0;
  while (i < text.size() && (IsBlank(text[i]) || text[i] == L'\n' || text[i] == L'\r')) ++i;
  std::string narrow;
  for (; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c > 0x7F) break;
    narrow += static_cast<char>(c);
  }
  const char* first = narrow.c_str();
  const char* last = first + narrow.size();
  if (first != last && *first == '+') ++first;  // the runtime takes a plus sign, from_chars does not
  double v = 0.0;
  auto result = std::from_chars(first, last, v, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = (first != last && *first == '-') ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  if (result.ec != std::errc()) return false;
  value = v;
  return true;
}

double LeadingNumberOrZero(const std::wstring& text) {
  double v = 0.0;
  return LeadingNumber(text, v) ? v : 0.0;
}

std::vector<std::wstring> Pieces(const std::wstring& text) {
  std::vector<std::wstring> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::size_t b = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > b) pieces.push_back(text.substr(b, i - b));
  }
  return pieces;
}

// A minus sign counts only as the sign of the whole entry, the first character that is not a
// blank or a plus sign. False for any other minus sign; the one minus is removed from text.
bool TakeLeadingMinus(std::wstring& text, bool& negative) {
  negative = false;
  std::size_t i = 0;
  while (i < text.size() && (IsBlank(text[i]) || text[i] == L'+')) ++i;
  if (i < text.size() && text[i] == L'-') {
    negative = true;
    text.erase(i, 1);
  }
  return text.find(L'-') == std::wstring::npos;
}

void BlankAllBut(std::wstring& text, const wchar_t* keep) {
  for (wchar_t& c : text)
    if (!IsDigit(c) && !std::wcschr(keep, c)) c = L' ';
}

}  // namespace

int CSurveyUtility::CountWords(const CString& text) { return static_cast<int>(Pieces(text.str()).size()); }

double CSurveyUtility::GetWordValue(const CString& text, int index) {
  const auto pieces = Pieces(text.str());
  if (index < 0 || index >= static_cast<int>(pieces.size())) return 0.0;
  return LeadingNumberOrZero(pieces[static_cast<std::size_t>(index)]);
}

void CSurveyUtility::ShowRecallError() {
  tw::shell::units::ShowMessage(kTextInputErrorTitle, kTextInputError, L"recall.htm");
}

double CSurveyUtility::ReadDistance(const CString& text, int inUnit, int outUnit) {
  if (text.IsEmpty()) return 0.0;
  if (inUnit == 0) inUnit = m_nLengthUnit;
  if (outUnit == 0) outUnit = m_nLengthUnit;
  return text.Find(L"..") >= 0 ? RecallValue(text, false, outUnit) : ReadDistanceText(text, inUnit, outUnit);
}

double CSurveyUtility::ParseDistance(const CString& text, int inUnit, int outUnit) {
  const double value = ReadDistance(text, inUnit, outUnit);
  if (value == kNullValue) ShowRecallError();
  return value;
}

double CSurveyUtility::ParseAngle(const CString& text, int inUnit, int outUnit) {
  if (text.IsEmpty()) return 0.0;
  if (inUnit == 0) inUnit = m_nAngleUnit;
  if (outUnit == 0) outUnit = 6;
  double value = text.Find(L"..") >= 0 ? RecallValue(text, true, outUnit) : ReadAngleText(text, inUnit, outUnit);
  if (value == kNullValue) ShowRecallError();
  return value;
}

// "101..102": the distance or the direction from the first point to the second. Either name
// unknown gives the null value: a silent 0.0 would be taken for a measured value.
double CSurveyUtility::RecallValue(const CString& text, bool direction, int outUnit) {
  std::wstring first = text.str().substr(0, static_cast<std::size_t>(text.Find(L'.')));
  std::wstring second = text.str().substr(static_cast<std::size_t>(text.ReverseFind(L'.')) + 1);
  Trim(first);
  Trim(second);
  CgPoint* from = first.empty() ? nullptr : tw::shell::units::FindPoint(CString(first));
  CgPoint* to = (from && !second.empty()) ? tw::shell::units::FindPoint(CString(second)) : nullptr;
  if (!from || !to) return kNullValue;

  double value;
  if (direction) {
    value = tw::shell::units::PointDirection(from, to);
    if (value == kNullValue || !std::isfinite(value)) return kNullValue;
    value = ConvertAngle(ToDisplayAzimuth(value), 6, outUnit);
    value = NormalizeAngle(value, outUnit);
  } else {
    value = tw::shell::units::PointDistance(from, to);
    if (value == kNullValue || !std::isfinite(value)) return kNullValue;
    if (outUnit != m_nLengthUnit) value = ConvertLength(value, m_nLengthUnit, outUnit);
  }
  return value;
}

double CSurveyUtility::ReadDistanceText(const CString& text, int inUnit, int outUnit) const {
  std::wstring s = text.str();
  for (wchar_t& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');

  // Nothing but blanks reads as nothing typed.
  std::wstring trimmed = s;
  Trim(trimmed);
  if (trimmed.empty()) return 0.0;
  if (!HasDigit(s)) return kNullValue;

  // "5'-6" writes feet and inches with a dash after the foot mark: a separator, not a sign.
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i] == L'-' && s[i - 1] == L'\'') s[i] = L' ';
  bool negative = false;
  if (!TakeLeadingMinus(s, negative)) return kNullValue;
  // Station texts such as 12+34.57 read as the station 1234.57.
  std::erase(s, L'+');

  int unit = inUnit;
  if (Contains(s, L"m")) unit = 1;
  if (Contains(s, L"mm")) unit = 23;
  else if (Contains(s, L"ftus") || Contains(s, L"usft")) unit = 4;
  else if (Contains(s, L"ft")) unit = 2;
  else if (Contains(s, L"'")) unit = (m_nLengthUnit >= 3 && m_nLengthUnit <= 5) ? m_nLengthUnit : 2;

  BlankAllBut(s, L".-");
  const auto pieces = Pieces(s);
  const bool feet = unit >= 2 && unit <= 5;
  double value = 0.0;
  if (pieces.size() == 2 && feet) {
    value = LeadingNumberOrZero(pieces[0]) + LeadingNumberOrZero(pieces[1]) * kOneTwelfth;
  } else if (pieces.size() == 4 && feet) {
    const double denominator = LeadingNumberOrZero(pieces[3]);
    if (denominator == 0.0) return kNullValue;
    value = LeadingNumberOrZero(pieces[0]) +
            (LeadingNumberOrZero(pieces[1]) + LeadingNumberOrZero(pieces[2]) / denominator) * kOneTwelfth;
  } else if (!LeadingNumber(s, value)) {
    return kNullValue;  // digits, but no number where one must start (".")
  }

  if (negative) value = -value;
  if (unit != outUnit) value = ConvertLength(value, unit, outUnit);
  if (!std::isfinite(value)) return kNullValue;
  return value;
}

namespace {

// Latitude and longitude: the hemisphere comes from a letter standing on its own ("45 30 0 s",
// "S45 30", "45°30'00\"S") or from the word ("south"); the "s" of the unit marker "dms" is not
// a hemisphere. Every other letter except the unit markers is blanked. False when the text
// names both hemispheres.
bool TakeHemisphere(std::wstring& s, bool latitude, bool& negative) {
  const wchar_t pos = latitude ? L'n' : L'e';
  const wchar_t neg = latitude ? L's' : L'w';
  const std::wstring posWord = latitude ? L"north" : L"east";
  const std::wstring negWord = latitude ? L"south" : L"west";
  bool sawPos = false, sawNeg = false, sawMinutesMark = false;
  std::size_t i = 0;
  while (i < s.size()) {
    if (!IsLetter(s[i])) {
      ++i;
      continue;
    }
    std::size_t b = i;
    while (i < s.size() && IsLetter(s[i])) ++i;
    const std::wstring run = s.substr(b, i - b);
    if (run == L"dms" || run == L"dm" || run == L"d") continue;
    // In 45d30m15s the "s" written straight after the seconds is their mark, not south.
    const bool secondsMark = run == L"s" && sawMinutesMark && b > 0 && IsDigit(s[b - 1]);
    if (run == L"m") sawMinutesMark = true;
    if (!secondsMark) {
      if (run == std::wstring(1, pos) || run == posWord) sawPos = true;
      else if (run == std::wstring(1, neg) || run == negWord) sawNeg = true;
    }
    for (std::size_t k = b; k < i; ++k) s[k] = L' ';
  }
  negative = sawNeg;
  return !(sawPos && sawNeg);
}

}  // namespace

double CSurveyUtility::ReadAngleText(const CString& text, int inUnit, int outUnit) const {
  std::wstring s = text.str();
  for (wchar_t& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  if (!HasDigit(s)) return kNullValue;

  // Packed DDD.MMSS is typed as the packed degrees-minutes-seconds entry it shows.
  if (inUnit == 22) inUnit = 8;
  double sign = 1.0;
  if (inUnit == 9 || inUnit == 10) {
    bool south = false;
    if (!TakeHemisphere(s, inUnit == 9, south)) return kNullValue;
    if (south) sign = -1.0;
    inUnit = 8;
  }

  bool negative = false;
  if (!TakeLeadingMinus(s, negative)) return kNullValue;
  std::erase(s, L'+');
  Trim(s);
  if (negative) s.insert(s.begin(), L'-');

  // A bearing: a north/south letter before an east/west letter.
  int quadrant = 0;
  const std::size_t i = s.find_first_of(L"ns");
  const std::size_t j = s.find_first_of(L"ew");
  if (i != std::wstring::npos && j != std::wstring::npos && i < j) {
    const bool north = s[i] == L'n';
    const bool east = s[j] == L'e';
    quadrant = north ? (east ? 1 : 4) : (east ? 2 : 3);
    s.erase(j, 1);
    s.erase(i, 1);
  }

  int unit = inUnit;
  double value = 0.0;
  const bool degreeInput = inUnit >= 6 && inUnit <= 8;
  if (Contains(s, L"g") || Contains(s, L"r") || Contains(s, L"_\u00B0") || (!degreeInput && !Contains(s, L"d"))) {
    if (Contains(s, L"g")) unit = 12;
    else if (Contains(s, L"r")) unit = 11;
    else if (Contains(s, L"_\u00B0")) unit = 6;
    if (!LeadingNumber(s, value)) return kNullValue;
  } else {
    if (Contains(s, L"dms")) unit = 8;
    else if (Contains(s, L"dm")) unit = 7;
    else if (Contains(s, L"d")) unit = 6;
    BlankAllBut(s, L".-");
    Trim(s);
    if (!s.empty() && s[0] == L'.') s.insert(s.begin(), L'0');
    if (s.rfind(L"-.", 0) == 0) s.insert(1, 1, L'0');
    if (s.find(L' ') == std::wstring::npos && !s.empty()) {
      const std::size_t h = s.find(L'.');
      if (h != std::wstring::npos && (unit == 7 || unit == 8)) {
        // Packed entry: 45.3015 is 45°30'15" (unit 8), 45.305 is 45°30.5' (unit 7).
        s += L"0000";
        s[h] = L' ';
        if (unit == 7) {
          s.insert(h + 3, 1, L'.');
        } else {
          s.insert(h + 5, 1, L'.');
          s.insert(h + 3, 1, L' ');
        }
      }
    }
    const auto pieces = Pieces(s);
    if (pieces.empty() || pieces.size() > 3) return kNullValue;
    double p[3] = {0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < pieces.size(); ++k)
      if (!LeadingNumber(pieces[k], p[k])) return kNullValue;
    // -0 30 is minus half a degree: the sign of the entry is that of its degrees, or its
    // leading minus when the degrees are 0.
    const bool plus = p[0] > 0.0 || (p[0] == 0.0 && s[0] != L'-');
    const double m = p[1] * kOneSixtieth, sec = p[2] * kOne3600th;
    value = plus ? p[0] + m + sec : p[0] - m - sec;
  }

  value *= sign;
  if (quadrant != 0) {
    double deg = ConvertAngle(value, unit, 6);
    switch (quadrant) {
      case 2: deg = 180.0 - deg; break;
      case 3: deg = deg + 180.0; break;
      case 4: deg = 360.0 - deg; break;
      default: break;
    }
    value = ConvertAngle(deg, 6, unit);
  }
  if (unit != outUnit) value = ConvertAngle(value, unit, outUnit);
  if (!std::isfinite(value)) return kNullValue;
  return value;
}
