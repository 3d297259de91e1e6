/*
 * Splits a GSI word into index, unit, sign and data, and converts the data to degrees or metres.
 * ReadWord checks the layout and fills a Word without looking at the data characters; Angle and
 * Distance therefore test them with Numeric before doing arithmetic. For the words of one block
 * the caller takes the width from BlockDigits once and passes it to ReadWord for each word, since
 * a later word does not show the width by a '*'.
 */
#include "app/totalstation/T2Gsi.h"

#include <cctype>

namespace t2gsi {

namespace {
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
double Digits(const std::string& d) {
  double v = 0;
  for (char c : d) v = v * 10 + (c - '0');
  return v;
}
}  // namespace

int BlockDigits(const std::string& block) {
  const size_t first = block.find_first_not_of(" \t\r\n");
  return first != std::string::npos && block[first] == '*' ? 16 : 8;
}

bool ReadWord(const std::string& w, int digits, Word& out) {
  if (digits != 8 && digits != 16) return false;
  // Offset of the index digits: 1 when a 16-digit word brings its '*', else 0.
  const size_t o = digits == 16 && !w.empty() && w[0] == '*' ? 1 : 0;
  size_t end = w.size();
  while (end > 0 && (w[end - 1] == ' ' || w[end - 1] == '\t' || w[end - 1] == '\r' || w[end - 1] == '\n')) --end;
  // A word of the other width, or one cut short, is refused: its digits would be misread.
  if (end != o + 7 + static_cast<size_t>(digits)) return false;
  // The length test above guarantees that these positions exist. Counted from o, 0 and 1 hold the
  // index, 5 the unit, 6 the sign and 7 onwards the data; positions 2 to 4 are not examined.
  // "21.324+12345678" gives index 21, unit '4', sign '+'.
  if (!IsDigit(w[o]) || !IsDigit(w[o + 1])) return false;
  if (w[o + 6] != '+' && w[o + 6] != '-') return false;
  out.index = (w[o] - '0') * 10 + (w[o + 1] - '0');
  out.unit = w[o + 5];
  out.sign = w[o + 6];
  out.data = w.substr(o + 7, digits);
  return true;
}

bool ReadWord(const std::string& w, Word& out) { return ReadWord(w, BlockDigits(w), out); }

bool Numeric(const Word& w) {
  if (w.data.empty()) return false;
  for (char c : w.data)
    if (!IsDigit(c)) return false;
  return true;
}

bool IsAngleUnit(char unit) { return unit >= '2' && unit <= '5'; }

bool Angle(const Word& w, double& deg) {
  // The unit test leaves '2' to '5', so the default case below stands for '5' alone.
  if (!Numeric(w) || w.data.size() < 8 || !IsAngleUnit(w.unit)) return false;
  switch (w.unit) {
    // 10000000 is 100 gon and gives 90 degrees.
    case '2': deg = Digits(w.data) * 0.9 / 100000.0; return true;
    case '3': deg = Digits(w.data) * 0.00001; return true;
    case '4': {
      // The last eight digits hold the angle, also in a 16-digit word: 12345300 is 123 degrees, 45
      // minutes, 30.0 seconds, or 123.75833 degrees.
      const std::string last = w.data.substr(w.data.size() - 8);
      deg = Digits(last.substr(0, 3)) + Digits(last.substr(3, 2)) / 60.0 + (Digits(last.substr(5, 3)) * 0.1) / 3600.0;
      return true;
    }
    default: deg = Digits(w.data) * 0.0001 * 360.0 / 6400.0; return true;  // 1/10000 mil
  }
}

std::wstring UnitName(char unit) {
  const wchar_t* name = nullptr;
  switch (unit) {
    case '0': name = L"metres, 1 mm"; break;
    case '1': name = L"feet, 1/1000 ft"; break;
    case '2': name = L"gon"; break;
    case '3': name = L"decimal degrees"; break;
    case '4': name = L"degrees, minutes and seconds"; break;
    case '5': name = L"mil"; break;
    case '6': name = L"metres, 1/10 mm"; break;
    case '7': name = L"feet, 1/10000 ft"; break;
    case '8': name = L"metres, 1/100 mm"; break;
    default: break;
  }
  std::wstring text = L"unit code ";
  // A byte that is no printable character is shown by its number.
  if (unit > ' ' && unit < 127) {
    text += static_cast<wchar_t>(unit);
  } else {
    // The cast keeps a byte above 127 from showing as a negative number where char is signed.
    text += L"#" + std::to_wstring(static_cast<unsigned char>(unit));
  }
  if (name) text += std::wstring(L" (") + name + L")";
  return text;
}

bool Distance(const Word& w, double& metres) {
  if (!Numeric(w)) return false;
  double f;
  switch (w.unit) {
    case '0': f = 0.001; break;
    case '1': f = 0.0003048; break;
    case '6': f = 0.0001; break;
    case '7': f = 0.00003048; break;
    case '8': f = 0.00001; break;
    default: return false;
  }
  // f is the size of one count in metres: unit '0' with data 00012345 and sign '-' gives -12.345.
  metres = Digits(w.data) * f * (w.sign == '-' ? -1 : 1);
  return true;
}

}  // namespace t2gsi
