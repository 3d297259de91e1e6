/*
 * Splits a received line once into offset pairs and then answers each field read from those
 * offsets. Split has to run before the reads and replaces the result of the previous line. The
 * typed readers first ask Has, then convert the view that Field returns, so a missing field leaves
 * the caller's variable as it was.
 */
#include "app/gnss/SentenceFields.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

#include "tools/base/TextUtils.h"

namespace gnss {

namespace {
// The text as a received line is widened: each byte one character.
std::wstring Widened(std::string_view bytes) {
  std::wstring w(bytes.size(), L'\0');
  // Going through unsigned char keeps bytes from 0x80 up positive: 0xE9 becomes 233 even where
  // char is signed.
  for (size_t i = 0; i < bytes.size(); ++i) w[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
  return w;
}

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

void SentenceFields::Split(const char* text, int length) {
  m_bounds.clear();
  m_text = text ? text : "";
  // A null text or a length of zero or less gives an empty line with no fields; otherwise the line
  // ends at the first zero byte within length.
  m_length = text && length > 0 ? static_cast<int>(strnlen(text, static_cast<size_t>(length))) : 0;
  ScanFields(m_text, m_length, [this](int begin, int end) {
    m_bounds.push_back(begin);
    m_bounds.push_back(end);
    return true;
  });
}

std::string_view SentenceFields::Field(int index) const {
  if (index < 1 || index > Count()) return {};
  // Field 2, for example, has its begin at m_bounds[2] and its end at m_bounds[3].
  const int begin = m_bounds[2 * (index - 1)], end = m_bounds[2 * (index - 1) + 1];
  // The length test comes first because an empty field has no characters of its own to look at. A
  // field {a,b} reads as a,b.
  if (end - begin >= 2 && m_text[begin] == '{' && m_text[end - 1] == '}')
    return {m_text + begin + 1, static_cast<size_t>(end - begin - 2)};
  return {m_text + begin, static_cast<size_t>(end - begin)};
}

// A field {} passes Has, so it returns 1 and sets out to an empty text.
int SentenceFields::Text(int index, CString& out) const {
  if (!Has(index)) return 0;
  const std::string_view f = Field(index);
  // Into the text's own storage: a field read on every sentence allocates only once.
  wchar_t* w = out.GetBufferSetLength(static_cast<int>(f.size()));
  for (size_t i = 0; i < f.size(); ++i) w[i] = static_cast<wchar_t>(static_cast<unsigned char>(f[i]));
  out.ReleaseBuffer(static_cast<int>(f.size()));
  return 1;
}

int SentenceFields::Double(int index, double& out) const {
  if (!Has(index)) return 0;
  out = ReadDouble(Field(index));
  return 1;
}

int SentenceFields::Int(int index, int& out) const {
  if (!Has(index)) return 0;
  out = ReadInt(Field(index));
  return 1;
}

double SentenceFields::ReadDouble(std::string_view field) { return str_readDouble(field); }

int SentenceFields::ReadInt(std::string_view field) { return static_cast<int>(ReadLong(field)); }

long SentenceFields::ReadLong(std::string_view field) {
  // As wcstol reads the widened field in base 10. Blanks before the number are ASCII in every
  // line a receiver sends; a line with other bytes there goes the wide way.
  size_t i = 0;
  while (i < field.size() && IsAsciiSpace(field[i])) ++i;
  // Some bytes from 0x80 up, such as 0xA0, may count as blanks once widened, depending on the
  // locale, so wcstol decides.
  if (i < field.size() && static_cast<unsigned char>(field[i]) >= 0x80) {
    const std::wstring w = Widened(field);
    return std::wcstol(w.c_str(), nullptr, 10);
  }
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  // The negative range reaches one further than the positive, so LONG_MIN itself still reads
  // without overflow.
  const unsigned long limit =
      negative ? static_cast<unsigned long>(LONG_MAX) + 1 : static_cast<unsigned long>(LONG_MAX);
  unsigned long value = 0;
  bool over = false;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(field[i] - '0');
    // Tested before multiplying, so value never wraps. With a limit of 2147483647 and value
    // 214748364, a 7 still fits and an 8 sets over, after which further digits are only skipped.
    if (over || value > (limit - digit) / 10) over = true;
    else value = value * 10 + digit;
  }
  if (over) return negative ? LONG_MIN : LONG_MAX;
  // Negating while still unsigned is well defined even for the magnitude of LONG_MIN. A field
  // without digits arrives here with 0.
  return negative ? static_cast<long>(0 - value) : static_cast<long>(value);
}

}  // namespace gnss
