#include "tools/model/ModelText.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cwctype>
#include <string>
#include <string_view>

namespace tw::model {

namespace {

// A character's code: wide text as it is, bytes (UTF-8) as unsigned values, so a byte beyond
// ASCII is never taken for one of the ASCII characters below.
std::uint32_t Code(wchar_t c) { return static_cast<std::uint32_t>(c); }
std::uint32_t Code(char c) { return static_cast<unsigned char>(c); }

template <class Char>
bool IsScanSpace(Char ch) {
  const std::uint32_t c = Code(ch);
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsAsciiAlnum(std::uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The plain decimals of coordinates ("5000002.125"): at most 2^53 as an integer of its digits
// and at most 22 digits after the point. Both that integer and the power of ten are exact
// doubles, so one division rounds as a full decimal conversion does and the value is the one
// the general path gives. Anything else (an exponent, more digits, no digits) is left to it.
template <class Char>
bool FastDecimal(const Char*& p, double& out) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
  auto digit = [](Char c) { return Code(c) - '0' <= 9u; };
  const Char* q = p;
  std::uint64_t m = 0;  // wraps only beyond 19 digits, which are refused below
  for (; digit(*q); ++q) m = m * 10 + (Code(*q) - '0');
  const std::ptrdiff_t whole = q - p;
  std::ptrdiff_t fraction = 0;
  if (Code(*q) == '.') {
    const Char* first = ++q;
    for (; digit(*q); ++q) m = m * 10 + (Code(*q) - '0');
    fraction = q - first;
  }
  const std::ptrdiff_t digitCount = whole + fraction;
  if (digitCount == 0 || digitCount > 19 || m > kExact || fraction > 22 || Code(*q) == 'e' || Code(*q) == 'E')
    return false;
  out = fraction ? static_cast<double>(m) / kPow10[fraction] : static_cast<double>(m);
  p = q;
  return true;
}

// Parses one floating-point number at text; advances text past it on success.
template <class Char>
bool ParseDoubleAt(const Char*& text, double& out) {
  const Char* p = text;
  while (IsScanSpace(*p)) ++p;
  bool negative = false;
  if (Code(*p) == '+' || Code(*p) == '-') {
    negative = Code(*p) == '-';
    ++p;
  }
  const Char* digits = p;
  if (FastDecimal(p, out)) {
    if (negative) out = -out;
    text = p;
    return true;
  }
  // The number's characters as ASCII: a short buffer for the usual number, a string beyond.
  char shortBuf[64];
  std::string longBuf;
  std::size_t len = 0;
  auto lastChar = [&] { return longBuf.empty() ? shortBuf[len - 1] : longBuf.back(); };
  for (;;) {
    const std::uint32_t code = Code(*p);
    if (code == 0 || code >= 0x80 ||
        !(IsAsciiAlnum(code) || code == '.' ||
          ((code == '+' || code == '-') && len > 0 && (lastChar() == 'e' || lastChar() == 'E'))))
      break;
    const char c = static_cast<char>(code);
    if (longBuf.empty() && len < sizeof shortBuf) {
      shortBuf[len] = c;
    } else {
      if (longBuf.empty()) longBuf.assign(shortBuf, len);
      longBuf.push_back(c);
    }
    ++len;
    ++p;
  }
  const char* ascii = longBuf.empty() ? shortBuf : longBuf.data();
  if (len == 0) return false;
  const std::string_view number(ascii, len);
  double value = 0.0;
  const auto result = std::from_chars(ascii, ascii + len, value, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument || result.ptr == ascii) return false;
  if (result.ec == std::errc::result_out_of_range) {
    // Like the C scanners: an overflow gives an infinite value, an underflow zero.
    value = (number.find_first_of("eE") != std::string_view::npos && number.find("e-") == std::string_view::npos &&
             number.find("E-") == std::string_view::npos)
                ? HUGE_VAL
                : 0.0;
  }
  out = negative ? -value : value;
  text = digits + (result.ptr - ascii);
  return true;
}

template <class Char>
int ScanNumbers(const Char* text, double* out, int count) {
  if (!text || !out) return 0;
  int n = 0;
  while (n < count) {
    double v = 0.0;
    if (!ParseDoubleAt(text, v)) break;
    out[n++] = v;
  }
  return n;
}

}  // namespace

int ScanDoubles(const wchar_t* text, double* out, int count) { return ScanNumbers(text, out, count); }
int ScanDoubles(const char* text, double* out, int count) { return ScanNumbers(text, out, count); }

bool ScanDouble(const wchar_t* text, double& out) { return ScanDoubles(text, &out, 1) == 1; }

bool ScanInt(const wchar_t* text, int& out) {
  if (!text) return false;
  const wchar_t* p = text;
  while (IsScanSpace(*p)) ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') {
    negative = (*p == L'-');
    ++p;
  }
  if (*p < L'0' || *p > L'9') return false;
  long long v = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    if (v < 10000000000LL) v = v * 10 + (*p - L'0');
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  out = static_cast<int>(v);
  return true;
}

CString FormatDouble(double value) { return CString::Formatted(L"%.8lf", value); }

CString XmlEscape(const wchar_t* text) {
  std::wstring out;
  if (!text) return CString();
  for (const wchar_t* p = text; *p; ++p) {
    const wchar_t c = *p;
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      case L'\'': out += L"&apos;"; break;
      case L'\t': out += L"&#9;"; break;
      case L'\n': out += L"&#10;"; break;
      case L'\r': out += L"&#13;"; break;
      default: {
        const unsigned long u = static_cast<unsigned long>(c);
        const bool allowed =
            (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) || (u >= 0x10000 && u <= 0x10FFFF);
        out += allowed ? c : L'\xFFFD';
      }
    }
  }
  return CString(std::move(out));
}

}  // namespace tw::model
