#include "app/totalstation/T2Fields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace t2fields {

namespace {
bool IsNumberText(const std::string& s) {
  if (s.empty()) return false;
  // strchr also finds the terminating zero of its list, so a zero byte inside the string needs its
  // own test.
  for (char c : s)
    if (!std::strchr("0123456789.-+", c) || c == 0) return false;
  return true;
}

bool ToDouble(const std::string& s, double& out) {
  if (!IsNumberText(s)) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // "+-", "." and the like consist of accepted characters but are no number.
  if (end == s.c_str() || !std::isfinite(v)) return false;
  out = v;
  return true;
}
}  // namespace

int CountFields(const char* text, char separator) {
  if (!text) return 0;
  const size_t n = std::strlen(text);
  if (n == 0 || n > 1999) return 0;
  int count = 1;
  for (size_t i = 0; i < n; ++i)
    if (text[i] == separator) ++count;
  return count;
}

int GetField(const char* text, char separator, int n, std::string& out) {
  if (!text || n < 0) return 0;
  const size_t len = std::strlen(text);
  if (len == 0 || len > 2000) return 0;
  int field = 0;
  size_t start = 0;
  // Runs one step past the last byte so that the end of the text closes the last field. An empty
  // field counts as found: in "a,,b" with ',' field 1 gives an empty string and 1.
  for (size_t i = 0; i <= len; ++i) {
    if (i == len || text[i] == separator) {
      if (field == n) {
        out.assign(text + start, i - start);
        return 1;
      }
      ++field;
      start = i + 1;
    }
  }
  return 0;
}

int GetFieldDouble(const char* text, char separator, int n, double& out) {
  std::string field;
  if (!GetField(text, separator, n, field)) return 0;
  return ToDouble(field, out) ? 1 : 0;
}

int GetFieldInt(const char* text, char separator, int n, int& out) {
  double v = 0;
  if (!GetFieldDouble(text, separator, n, v)) return 0;
  // Both limits are themselves refused, which keeps the cast within the range of int. "-3.9"
  // becomes -3.
  if (v >= 2147483647.0 || v <= -2147483648.0) return 0;
  out = static_cast<int>(v);
  return 1;
}

int GetSubstring(const char* text, int first, int last, std::string& out) {
  if (!text || first < 0 || last < first) return 0;
  const size_t len = std::strlen(text);
  // last is an index, so it must lie below the length: in "ABCDE" 1..3 gives "BCD", while last = 5
  // is refused.
  if (static_cast<size_t>(last) >= len) return 0;
  out.assign(text + first, static_cast<size_t>(last - first + 1));
  return 1;
}

int GetSubstringDouble(const char* text, int first, int last, double& out) {
  std::string part;
  if (!GetSubstring(text, first, last, part)) return 0;
  return ToDouble(part, out) ? 1 : 0;
}

void ReplaceCommandPart(std::string& command, const std::string& oldPart, const std::string& newPart) {
  // Equal lengths keep the later bytes of a command at their positions.
  if (oldPart.size() != newPart.size() || oldPart.empty()) return;
  const size_t at = command.find(oldPart);
  if (at != std::string::npos) command.replace(at, oldPart.size(), newPart);
}

void AppendXorChecksum(std::string& command) {
  unsigned char x = 0;
  for (unsigned char c : command) x ^= c;
  char text[8];
  // A result of 128 or more prints as negative: 0xFF gives "-01". "AB" gives 0x41 ^ 0x42 = 3, thus
  // "003".
  std::snprintf(text, sizeof text, "%03d", static_cast<int>(static_cast<signed char>(x)));
  command += text;
  command += '\x03';
}

void AppendSumChecksum(std::string& command) {
  int sum = 0;
  // "AB" sums to 65 + 66 = 131 and is brought down to "31".
  for (unsigned char c : command) sum = (sum + c) % 256;
  while (sum > 99) sum -= 100;
  char text[8];
  std::snprintf(text, sizeof text, "%02d", sum);
  command += text;
  command += '\x03';
}

bool DigitsAt(const std::string& s, size_t from, size_t count, double& out) {
  if (from + count > s.size()) return false;
  double v = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

}  // namespace t2fields
