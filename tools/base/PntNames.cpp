#include "tools/base/PntNames.h"

#include <cwchar>
#include <string>

#include "tools/base/DataHooks.h"

namespace {

CPntNames::AlphaNumericQuery g_alphaNumeric = nullptr;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

std::size_t TailStart(const std::wstring& name) {
  std::size_t i = name.size();
  while (i > 0 && IsDigit(name[i - 1])) --i;
  return i;
}

// Decimal digit strings of any length, so long numeric names never overflow.
std::wstring AddOne(std::wstring digits) {
  for (std::size_t i = digits.size(); i > 0; --i) {
    if (digits[i - 1] != L'9') {
      ++digits[i - 1];
      return digits;
    }
    digits[i - 1] = L'0';
  }
  return L"1" + digits;
}

// digits - 1 for digits that are not all zeros.
std::wstring SubtractOne(std::wstring digits) {
  for (std::size_t i = digits.size(); i > 0; --i) {
    if (digits[i - 1] != L'0') {
      --digits[i - 1];
      return digits;
    }
    digits[i - 1] = L'9';
  }
  return digits;
}

std::wstring StripLeadingZeros(const std::wstring& digits) {
  const std::size_t first = digits.find_first_not_of(L'0');
  return first == std::wstring::npos ? std::wstring(L"0") : digits.substr(first);
}

std::wstring RightJustified(const wchar_t* name, int width) {
  std::wstring s = name ? name : L"";
  if (width > 0 && s.size() < static_cast<std::size_t>(width))
    s.insert(0, static_cast<std::size_t>(width) - s.size(), L' ');
  return s;
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

void CPntNames::SetAlphaNumericQuery(AlphaNumericQuery query) { g_alphaNumeric = query; }

void CPntNames::IncrementName(CString& name) const {
  std::wstring& s = name.str();
  const std::size_t tail = TailStart(s);
  if (tail == s.size()) {
    s += L'1';
    return;
  }
  s = s.substr(0, tail) + AddOne(s.substr(tail));
}

void CPntNames::DecrementName(CString& name) const {
  std::wstring& s = name.str();
  if (s.empty()) return;
  const int alphaNumeric = g_alphaNumeric ? g_alphaNumeric() : base_alphaNumericId();
  if (alphaNumeric == 0 && s == L"1") {
    s.clear();
    return;
  }
  const std::size_t tail = TailStart(s);
  if (tail == s.size()) {
    s.clear();
    return;
  }
  const std::wstring prefix = s.substr(0, tail);
  const std::wstring digits = s.substr(tail);
  const std::wstring value = StripLeadingZeros(digits);
  std::wstring newTail;
  if (value == L"0") {
    newTail = L"-1";
  } else if (value == L"1") {
    newTail.clear();  // A1 goes back to A
  } else {
    newTail = SubtractOne(value);
    if (newTail[0] == L'0') newTail.erase(0, 1);  // 10 - 1 is 9, not 09
    // A tail written with leading zeros keeps its width.
    if (digits[0] == L'0' && newTail.size() < digits.size()) newTail.insert(0, digits.size() - newTail.size(), L'0');
  }
  s = prefix + newTail;
}

int CPntNames::CompareNames(const wchar_t* a, const wchar_t* b) const {
  const std::wstring pa = RightJustified(a, m_nMaxNameLen);
  const std::wstring pb = RightJustified(b, m_nMaxNameLen);
  return Sign(pa.compare(pb));
}

int CPntNames::IsInList(const wchar_t* name, const wchar_t* from, const wchar_t* to) const {
  const int c1 = CompareNames(from, name);
  if (c1 == 0) return 1;
  const int c2 = CompareNames(name, to);
  if (c2 == 0) return 1;
  const int c3 = CompareNames(from, to);
  return (c3 != 0 && c1 == c3 && c2 == c3) ? 1 : 0;
}

int CPntNames::CheckName(const wchar_t* name) const {
  if (name == nullptr || *name == 0) return 0;
  return std::wcslen(name) < static_cast<std::size_t>(m_nMaxNameLen) ? 1 : 0;
}

int CPntNames::IsIntStr(const wchar_t* text) {
  for (const wchar_t* p = text; p && *p; ++p)
    if (!IsDigit(*p)) return 0;
  return 1;
}

void CPntNames::GetMaxName(CString& out) { out = CString(L'z', 32); }

CString CPntNames::GetNumericFromRightSide(const wchar_t* name) {
  const std::wstring s = name ? name : L"";
  return CString(s.substr(TailStart(s)));
}
