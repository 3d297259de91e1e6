/*
 * Turns the bytes of a raw file into classified lines and angle fields into degrees. raw_readFile
 * loads the whole file, splits it at line feeds and hands the lines that are not blank to
 * raw_readLine, which checks length and bytes, deciphers where needed, and then classifies and
 * parses. A line that fails a step comes back as kOther, is counted as skipped and still kept for
 * the viewer. The angle functions work apart from this: the caller picks a form from the job unit
 * or a record and passes it with the field text.
 */
#include "app/rawdata/RawReader.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/system/Files.h"
#include "platform/system/TextCodec.h"

namespace tw::rawdata {

namespace {

// Tab and carriage return are let through. Bytes of 0x80 and above also pass, as they are
// characters of the ANSI text that is converted later.
bool HasBinaryByte(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c == 0 || (c < 0x20 && c != '\t' && c != '\r')) return true;
  }
  return false;
}

}  // namespace

RawLine raw_readLine(std::string_view bytes, int lineNo) {
  RawLine line;
  line.lineNo = lineNo;
  while (!bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n')) bytes.remove_suffix(1);
  if (bytes.size() > kRawMaxLineLength) {
    line.text = CString(L"(line too long)");
    return line;
  }
  if (HasBinaryByte(bytes)) {
    line.text = CString(L"(binary line)");
    return line;
  }
  CString text;
  if (!bytes.empty() && bytes[0] == '~') {
    if (!raw_decipherLine(bytes, text)) {
      line.text = CString(L"(enciphered line that does not decode)");
      return line;
    }
    line.enciphered = true;
    // A wrong key gives bytes that are no record: those are skipped, never read.
    for (wchar_t ch : text.str()) {
      if (ch < 0x20 || ch == 0x7F) {
        line.text = CString(L"(enciphered line that does not decipher into a record)");
        return line;
      }
    }
  } else {
    text = CString(tw::AnsiToWide(bytes));
  }
  line.text = text;
  line.kind = raw_lineKind(text.str());
  // A line is deciphered once only. If the plain text itself begins with "~" it is no record, and
  // without this change it would not be counted as skipped.
  if (line.enciphered && line.kind == RawLineKind::kEnciphered) line.kind = RawLineKind::kOther;
  // The line kind looks at the first three characters only, so a line such as "SS,OP1,X" passes
  // there and fails here on its one-character field.
  if (line.kind == RawLineKind::kRecord && !raw_parseRecord(text.str(), line.record)) line.kind = RawLineKind::kOther;
  return line;
}

bool raw_readFile(const CString& path, std::vector<RawLine>& lines, CTDSRaw::ProcessReport& report) {
  FILE* f = _wfopen(path, L"rb");
  if (!f) return false;
  std::string bytes;
  char buf[65536];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) return false;
  // The caller's lines are replaced only after the file was read without error. The report,
  // however, is added to and not reset here.
  lines.clear();
  std::size_t pos = 0;
  int lineNo = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    // Blank lines are numbered but not counted in the report: "A", an empty line and "B" get the
    // numbers 1 and 3 while report.lines ends at 2. The numbers in the reasons thus match a text
    // editor's.
    ++lineNo;
    const std::string_view one(bytes.data() + pos, end - pos);
    pos = end + 1;
    if (one.empty() || one == "\r") continue;  // blank lines are no records
    RawLine line = raw_readLine(one, lineNo);
    ++report.lines;
    if (line.enciphered) ++report.enciphered;
    if (line.kind == RawLineKind::kOther) {
      ++report.skipped;
      if (report.reasons.size() < 20) {
        CString s;
        s.Format(L"line %d: %s", lineNo, line.text.GetString());
        report.reasons.push_back(s);
      }
      // A text that begins with "(" is kept, so the reader's own explanations reach the viewer.
      // Other skipped lines are shown as stored, cut to 200 bytes; a deciphered line that is no
      // record therefore appears in its enciphered form.
      if (line.text.IsEmpty() || line.text.GetAt(0) != L'(') line.text = CString(tw::AnsiToWide(one.substr(0, 200)));
    }
    lines.push_back(std::move(line));
  }
  return true;
}

RawAngleForm RawAngleFormFromJobUnit(int angleUnit) {
  if (angleUnit == 11) return RawAngleForm::kRadians;
  if (angleUnit == 12) return RawAngleForm::kGons;
  return RawAngleForm::kPackedDms;
}

RawAngleForm RawAngleFormFromRecord(int au) {
  if (au == 2) return RawAngleForm::kRadians;
  if (au == 1) return RawAngleForm::kGons;
  return RawAngleForm::kPackedDms;
}

bool raw_parseAngle(const CString& text, RawAngleForm form, double& degrees) {
  double v = 0;
  // Refuses empty and broken numbers for the three forms alike. The digit checks further down are
  // stricter and also refuse "1e2", which is a number but no packed angle.
  if (!raw_parseNumber(text, v)) return false;
  if (form == RawAngleForm::kRadians) {
    degrees = v * 180.0 / 3.14159265358979323846;
    return true;
  }
  if (form == RawAngleForm::kGons) {
    degrees = v * 0.9;
    return true;
  }
  // Packed D.MMSSs read from its digits, so 0.5960 is refused rather than taken as 1 degree.
  std::wstring s = text.str();
  while (!s.empty() && s.front() == L' ') s.erase(0, 1);
  while (!s.empty() && s.back() == L' ') s.pop_back();
  // The sign is kept apart from the degrees, because "-0.3000" has whole degrees of 0 and would
  // otherwise lose it; it gives -0.5.
  bool negative = false;
  if (!s.empty() && (s[0] == L'-' || s[0] == L'+')) negative = s[0] == L'-', s.erase(0, 1);
  const std::size_t dot = s.find(L'.');
  const std::wstring whole = s.substr(0, dot);
  std::wstring frac = dot == std::wstring::npos ? std::wstring() : s.substr(dot + 1);
  if (frac.find_first_not_of(L"0123456789") != std::wstring::npos) return false;
  if (!whole.empty() && whole.find_first_not_of(L"0123456789") != std::wstring::npos) return false;
  while (frac.size() < 4) frac += L'0';
  const double deg = whole.empty() ? 0.0 : std::wcstod(whole.c_str(), nullptr);
  // The fraction has been filled up with zeros to at least four digits, so "12.5" means 12 degrees
  // 50 minutes.
  const int mm = (frac[0] - L'0') * 10 + (frac[1] - L'0');
  // Digits after the fourth are decimals of a second. For "45.30156" the minutes are 30 and the
  // seconds text is "15.6", giving 45 + 30/60 + 15.6/3600 = 45.504333.
  std::wstring secText = frac.substr(2, 2) + L"." + frac.substr(4);
  const double ss = std::wcstod(secText.c_str(), nullptr);
  if (mm >= 60 || ss >= 60.0) return false;
  degrees = deg + mm / 60.0 + ss / 3600.0;
  if (negative) degrees = -degrees;
  return std::isfinite(degrees);
}

}  // namespace tw::rawdata
