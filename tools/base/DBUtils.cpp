/*
 * Moves text between wide strings and 8-bit field or character buffers, and reads integers from
 * typed text. The reading overloads drop a field's trailing blanks before decoding or copying; the
 * writing ones encode first and leave the width to the field. A null output, buffer or field makes
 * a call do nothing or give an empty result.
 */
#include "tools/base/DBUtils.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string_view>

#include "platform/system/TextCodec.h"
#include "platform/tables/Field4.h"

int DBUtils::ConvertInteger(const CString& text) {
  const wchar_t* p = text.GetString();
  while (*p == L' ' || *p == L'\t') ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
  long long v = 0;
  while (*p >= L'0' && *p <= L'9') {
    // The cap below holds v at 2147483648 after each digit, so the next multiplication by ten
    // cannot overflow however many digits follow.
    v = v * 10 + (*p++ - L'0');
    if (v > 2147483648LL) v = 2147483648LL;  // saturate instead of overflowing
  }
  v = negative ? -v : v;
  // The magnitude may reach 2147483648 so that "-2147483648" converts exactly; without the minus
  // sign the same digits come down to 2147483647 here.
  if (v > 2147483647LL) v = 2147483647LL;
  return static_cast<int>(v);
}

void DBUtils::ConvertString(const CString& text, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  const std::string ansi = tw::WideToAnsi(text.str());
  // One byte is kept for the terminator: with size 4, "12345" is stored as "123".
  const std::size_t n = std::min(ansi.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, ansi.data(), n);
  buffer[n] = '\0';
}

void DBUtils::ConvertString(const char* text, CString* out) {
  if (!out) return;
  *out = CString(tw::AnsiToWide(text ? text : ""));
}

namespace {
std::string FieldText(Field4* field) {
  if (!field || !field->isValid()) return std::string();
  std::string s = field->str();
  std::size_t keep = s.find_last_not_of(' ');
  // A field of nothing but blanks finds no last character, and npos becomes length 0.
  s.resize(keep == std::string::npos ? 0 : keep + 1);
  return s;
}
}  // namespace

void DBUtils::ConvertString(Field4* field, CString* out) {
  if (out) *out = CString(tw::AnsiToWide(FieldText(field)));
}

CString DBUtils::GetString(Field4* field) {
  // Straight from the record's bytes: every field of every point passes here when a job opens.
  if (!field || !field->isValid()) return CString();
  const char* bytes = field->ptr();
  // The length bounds the text, since the record's bytes run straight on into the next field.
  std::size_t n = field->len();
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return CString(tw::AnsiToWide(std::string_view(bytes, n)));
}

void DBUtils::ConvertString(Field4* field, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  std::string s = FieldText(field);
  std::size_t n = std::min(s.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
}

void DBUtils::ConvertString(const char* text, Field4* field) {
  if (field && field->isValid()) field->assign(text ? text : "");
}

void DBUtils::ConvertString(CString* text, Field4* field) {
  if (text) ConvertString(*text, field);
}

void DBUtils::ConvertString(const CString& text, Field4* field) {
  if (field && field->isValid()) field->assign(tw::WideToAnsi(text.str()).c_str());
}
