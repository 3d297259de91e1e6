/*
 * Reads and writes point patterns as text, one offset per line after a header line. pattern_read
 * collects characters into lines, pattern_parseLine cleans each line and cogo_readDecimal takes
 * the numbers from it. Only complete entries pass in either direction.
 */
#include "app/cogo/PatternFile.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system/Files.h"

// Scans the number by hand so that strtod sees plain decimal text only; alone it would also accept
// "nan", "inf" and hexadecimal. On failure out is unchanged, though p has moved past the blanks.
bool cogo_readDecimal(const char*& p, double& out) {
  while (*p == ' ' || *p == '\t') ++p;
  const char* start = p;
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  bool digits = false;
  while (std::isdigit(static_cast<unsigned char>(*q))) ++q, digits = true;
  if (*q == '.') {
    ++q;
    while (std::isdigit(static_cast<unsigned char>(*q))) ++q, digits = true;
  }
  if (!digits) return false;
  // An "e" without digits is not consumed: "2e" reads as 2 and stops at the "e", which makes
  // pattern_parseLine refuse the line.
  if ((*q == 'e' || *q == 'E') && (std::isdigit(static_cast<unsigned char>(q[1])) ||
                                   ((q[1] == '+' || q[1] == '-') && std::isdigit(static_cast<unsigned char>(q[2]))))) {
    q += 2;
    while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
  }
  if (*q == 'x' || *q == 'X') return false;  // "0x1p3"
  const std::string text(start, q);
  const double v = std::strtod(text.c_str(), nullptr);
  // Refuses overflow such as "1e999", which strtod turns into infinity.
  if (!std::isfinite(v)) return false;
  out = v;
  p = q;
  return true;
}

bool pattern_parseLine(const char* line, double& x, double& y) {
  std::string s(line ? line : "");
  if (s.size() > 299) s.resize(299);
  // "12.5,-3" with a trailing CR becomes "12.5 -3 ", so both line ends parse alike.
  for (char& c : s)
    if (c == ',' || c == '\r' || c == '\n') c = ' ';
  const char* p = s.c_str();
  double a = 0, b = 0;
  if (!cogo_readDecimal(p, a)) return false;
  // The two numbers stand apart (a blank or a comma between them).
  if (*p != ' ' && *p != '\t') return false;
  if (!cogo_readDecimal(p, b)) return false;
  if (*p != 0 && *p != ' ' && *p != '\t') return false;
  x = a, y = b;
  return true;
}

bool pattern_read(const CString& path, std::vector<Pattern>& entries) {
  entries.clear();
  if (path.IsEmpty()) return false;
  std::FILE* f = _wfopen(path.GetString(), L"r");
  if (!f) return false;
  std::string line;
  int ch;
  int number = 0;
  auto take = [&]() {
    if (++number > 1) {
      double x = 0, y = 0;
      if (pattern_parseLine(line.c_str(), x, y)) entries.push_back(Pattern{x, y, 1, 1});
    }
    line.clear();
  };
  while ((ch = std::fgetc(f)) != EOF) {
    if (ch == '\n') take();
    else line += static_cast<char>(ch);
  }
  // Takes a last line that has no line end.
  if (!line.empty()) take();
  std::fclose(f);
  return true;
}

bool pattern_write(const CString& path, const std::vector<Pattern>& entries) {
  if (path.IsEmpty()) return false;
  std::FILE* f = _wfopen(path.GetString(), L"wc");
  if (!f) return false;
  bool ok = std::fputs("Point pattern version=1\r\n", f) >= 0;
  for (const Pattern& p : entries) {
    if (!p.Complete()) continue;
    ok = ok && std::fprintf(f, "%.3f,%.3f\r\n", p.X, p.Y) > 0;
  }
  // fflush and fclose stand left of the && so that both run even after a failed write.
  ok = std::fflush(f) == 0 && ok;
  return std::fclose(f) == 0 && ok;
}
