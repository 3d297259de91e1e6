#include "tools/base/TextUtils.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

bool IsBlankOrSpace(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

long long ReadInteger(LPCTSTR s, long long lo, long long hi) {
  if (s == nullptr) return 0;
  while (IsBlankOrSpace(*s)) ++s;
  bool negative = false;
  if (*s == L'+' || *s == L'-') negative = *s++ == L'-';
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(-(lo + 1)) + 1 : static_cast<unsigned long long>(hi);
  unsigned long long value = 0;
  for (; *s >= L'0' && *s <= L'9'; ++s) {
    const unsigned digit = static_cast<unsigned>(*s - L'0');
    if (value > (limit - digit) / 10) return negative ? lo : hi;
    value = value * 10 + digit;
  }
  if (!negative) return static_cast<long long>(value);
  return value == limit ? lo : -static_cast<long long>(value);
}

wchar_t* TrimInPlace(wchar_t* s, const wchar_t* set) {
  if (s == nullptr) return s;
  std::size_t len = std::wcslen(s);
  while (len > 0 && std::wcschr(set, s[len - 1]) != nullptr) s[--len] = 0;
  std::size_t start = 0;
  while (start < len && std::wcschr(set, s[start]) != nullptr) ++start;
  if (start > 0) std::wmemmove(s, s + start, len - start + 1);
  return s;
}

}  // namespace

wchar_t* tstrcpy(wchar_t* dest, LPCTSTR src) { return std::wcscpy(dest, src); }
wchar_t* tstrcat(wchar_t* dest, LPCTSTR src) { return std::wcscat(dest, src); }
wchar_t* tstrncpy(wchar_t* dest, LPCTSTR src, std::size_t n) { return std::wcsncpy(dest, src, n); }
std::size_t tstrlen(LPCTSTR s) { return std::wcslen(s); }
std::size_t tstrcspn(LPCTSTR s, LPCTSTR reject) { return std::wcscspn(s, reject); }
std::size_t tstrspn(LPCTSTR s, LPCTSTR accept) { return std::wcsspn(s, accept); }
int tstrcmp(LPCTSTR a, LPCTSTR b) { return std::wcscmp(a, b); }

int tstricmp(LPCTSTR a, LPCTSTR b) {
  for (;; ++a, ++b) {
    const wint_t ca = std::towlower(static_cast<wint_t>(*a));
    const wint_t cb = std::towlower(static_cast<wint_t>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

int tstrcmpi(LPCTSTR a, LPCTSTR b) { return tstricmp(a, b); }
const wchar_t* tstrchr(LPCTSTR s, wchar_t c) { return std::wcschr(s, c); }
wchar_t* tstrchr(wchar_t* s, wchar_t c) { return std::wcschr(s, c); }
const wchar_t* tstrrchr(LPCTSTR s, wchar_t c) { return std::wcsrchr(s, c); }
wchar_t* tstrrchr(wchar_t* s, wchar_t c) { return std::wcsrchr(s, c); }
const wchar_t* tstrstr(LPCTSTR s, LPCTSTR sub) { return std::wcsstr(s, sub); }
wchar_t* tstrstr(wchar_t* s, LPCTSTR sub) { return std::wcsstr(s, sub); }
const wchar_t* tstrpbrk(LPCTSTR s, LPCTSTR accept) { return std::wcspbrk(s, accept); }
wchar_t* tstrpbrk(wchar_t* s, LPCTSTR accept) { return std::wcspbrk(s, accept); }

wchar_t* tstrtok(wchar_t* s, LPCTSTR delims) {
  thread_local wchar_t* state = nullptr;
  return std::wcstok(s, delims, &state);
}

wchar_t* t_strnset(wchar_t* s, wchar_t c, std::size_t n) {
  for (std::size_t i = 0; i < n && s[i] != 0; ++i) s[i] = c;
  return s;
}

wchar_t* t_strupr(wchar_t* s) {
  for (wchar_t* p = s; p && *p; ++p) *p = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(*p)));
  return s;
}

wchar_t* t_strlwr(wchar_t* s) {
  for (wchar_t* p = s; p && *p; ++p) *p = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(*p)));
  return s;
}

wchar_t ttoupper(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }
int tisdigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
int tisalpha(wchar_t c) { return std::iswalpha(static_cast<wint_t>(c)) != 0; }
int tisupper(wchar_t c) { return std::iswupper(static_cast<wint_t>(c)) != 0; }
int tisprint(wchar_t c) { return std::iswprint(static_cast<wint_t>(c)) != 0; }

int tatoi(LPCTSTR s) { return static_cast<int>(ReadInteger(s, INT_MIN, INT_MAX)); }
long tatol(LPCTSTR s) { return static_cast<long>(ReadInteger(s, LONG_MIN, LONG_MAX)); }

namespace {
// The number at the start of s, as "%lf" reads it with "." as the decimal point. Its characters
// are ASCII; anything else, and a blank, ends it.
template <class Ch>
double ReadDouble(std::basic_string_view<Ch> s, std::size_t* used) {
  if (used) *used = 0;
  std::size_t i = 0;
  while (i < s.size() && IsBlankOrSpace(static_cast<wchar_t>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == Ch('+') || s[i] == Ch('-'))) negative = s[i++] == Ch('-');
  auto ascii = [](Ch c) {
    const auto u = static_cast<std::make_unsigned_t<Ch>>(c);
    return u > 0 && u < 0x80 && !IsBlankOrSpace(static_cast<wchar_t>(u));
  };
  std::string copy;
  const char* first = nullptr;
  std::size_t length = 0;
  if constexpr (sizeof(Ch) == 1) {
    // A run of 8-bit characters is read where it stands.
    while (i + length < s.size() && ascii(s[i + length])) ++length;
    first = s.data() + i;
  } else {
    for (std::size_t k = i; k < s.size() && ascii(s[k]); ++k) copy += static_cast<char>(s[k]);
    first = copy.data();
    length = copy.size();
  }
  if (length == 0 || first[0] == '+' || first[0] == '-') return 0.0;
  double value = 0.0;
  const char* last = first + length;
  std::from_chars_result r{};
  const bool hex = length > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X');
  if (hex) {
    r = std::from_chars(first + 2, last, value, std::chars_format::hex);
    if (r.ptr == first + 2) {  // "0x" alone reads as the zero before the x
      r = std::from_chars(first, first + 1, value);
    }
  } else {
    r = std::from_chars(first, last, value);
  }
  if (r.ptr == first) return 0.0;
  if (r.ec == std::errc::result_out_of_range) {
    const std::string_view number(first, static_cast<std::size_t>(r.ptr - first));
    const std::size_t e = number.find_first_of(hex ? "pP" : "eE");
    const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
    value = tiny ? 0.0 : HUGE_VAL;
  }
  if (used) *used = i + static_cast<std::size_t>(r.ptr - first);
  return negative ? -value : value;
}
}  // namespace

double str_readDouble(std::wstring_view s, std::size_t* used) { return ReadDouble(s, used); }
double str_readDouble(std::string_view s, std::size_t* used) { return ReadDouble(s, used); }

double tatof(LPCTSTR s) { return s ? str_readDouble(s) : 0.0; }

wchar_t* pstrcpy(wchar_t** dest, LPCTSTR src) {
  if (dest == nullptr) return nullptr;
  delete[] * dest;
  *dest = nullptr;
  if (src == nullptr) return nullptr;
  const std::size_t len = std::wcslen(src);
  wchar_t* copy = new (std::nothrow) wchar_t[len + 1];
  if (copy == nullptr) return nullptr;
  std::wmemcpy(copy, src, len + 1);
  *dest = copy;
  return copy;
}

int str_isIntStr(LPCTSTR s) {
  if (s == nullptr) return 0;
  std::wstring t(s);
  while (!t.empty() && t.back() == L' ') t.pop_back();
  std::size_t start = 0;
  while (start < t.size() && t[start] == L' ') ++start;
  t.erase(0, start);
  if (t.empty() || t.back() == L'.') return 0;
  std::size_t i = (t[0] == L'+' || t[0] == L'-') ? 1 : 0;
  for (; i < t.size(); ++i)
    if (t[i] < L'0' || t[i] > L'9') return 0;
  return 1;
}

wchar_t* str_blankChop(wchar_t* s) { return TrimInPlace(s, L" "); }
wchar_t* str_whitespaceChop(wchar_t* s) { return TrimInPlace(s, L" \t"); }

wchar_t* wce_bytesToWideStr(wchar_t* dest, const char* src) {
  if (dest == nullptr || src == nullptr) return dest;
  std::size_t i = 0;
  for (; src[i] != 0; ++i) dest[i] = static_cast<wchar_t>(static_cast<unsigned char>(src[i]));
  dest[i] = 0;
  return dest;
}

char* wce_wideToByteStr(char* dest, LPCTSTR src) {
  if (dest == nullptr || src == nullptr) return dest;
  std::size_t i = 0;
  for (; src[i] != 0; ++i) dest[i] = static_cast<char>(src[i] & 0xFF);
  dest[i] = 0;
  return dest;
}
