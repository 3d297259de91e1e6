/*
 * Splits and quotes separated fields, converts file bytes to wide text and back, and reads numbers
 * from fields. The functions share no state. SplitCsvLine takes a line whose line break has
 * already been removed and undoes what QuoteCsvField adds, provided both are given the same
 * separator.
 */
#include "app/rawdata/CsvText.h"

#include <cmath>
#include <cstdlib>
#include <cwctype>

#include "platform/system/TextCodec.h"

namespace tw::rawdata {

std::vector<CString> SplitCsvLine(const CString& line, wchar_t separator, bool* closed) {
  std::vector<CString> fields;
  const std::wstring s = line.str();
  std::wstring field;
  bool quoted = false, inQuotes = false;
  // The loop runs one step past the text to store the last field, so "a,b," gives three fields and
  // an empty line gives one empty field.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size()) {
      fields.emplace_back(field.c_str());
      if (closed) *closed = !inQuotes;
      break;
    }
    const wchar_t c = s[i];
    if (inQuotes) {
      if (c == L'"') {
        // Two quotes inside a quoted field stand for one, and the second is skipped so that it
        // does not close the field.
        if (i + 1 < s.size() && s[i + 1] == L'"') {
          field += L'"';
          ++i;
        } else {
          inQuotes = false;
        }
      } else {
        field += c;
      }
    } else if (c == separator) {
      fields.emplace_back(field.c_str());
      field.clear();
      quoted = false;
    } else if (c == L'"' && field.empty() && !quoted) {
      inQuotes = true;
      quoted = true;
    } else {
      field += c;
    }
  }
  return fields;
}

CString QuoteCsvField(const CString& field, wchar_t separator) {
  const std::wstring s = field.str();
  // The empty test comes first because front and back need at least one character. An empty field
  // is therefore written without quotes.
  bool needs = !s.empty() && (s.front() == L' ' || s.back() == L' ');
  for (wchar_t c : s)
    if (c == separator || c == L'"' || c == L'\n' || c == L'\r') needs = true;
  if (!needs) return field;
  std::wstring out = L"\"";
  for (wchar_t c : s) {
    if (c == L'"') out += L'"';
    out += c;
  }
  out += L'"';
  return CString(out.c_str());
}

CString DecodeText(const std::string& bytes, bool* wasUtf8) {
  // The casts matter where char is signed: 0xEF would otherwise compare as a negative number and
  // the mark would be missed.
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
    if (wasUtf8) *wasUtf8 = true;
    return CString(tw::Utf8ToWide(std::string_view(bytes).substr(3)).c_str());
  }
  if (wasUtf8) *wasUtf8 = false;
  return CString(tw::AnsiToWide(bytes).c_str());
}

std::string EncodeText(const CString& text) { return tw::WideToAnsi(text.str()); }

bool ParseNumber(const CString& field, double& value) {
  std::wstring s = field.str();
  while (!s.empty() && std::iswspace(s.back())) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && std::iswspace(s[b])) ++b;
  s = s.substr(b);
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  const double v = std::wcstod(s.c_str(), &end);
  // wcstod stops at the first character it cannot use, so text left over, as in "12 m", refuses
  // the field. An overflow such as "1e999" gives infinity and is refused like a written "inf" or
  // "nan". The caller's value is left untouched then.
  if (!end || *end != 0 || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace tw::rawdata
