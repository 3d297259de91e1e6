#include "app/rawdata/AsciiXYZ.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/SvPnts.h"
#include "app/rawdata/CsvText.h"
#include "app/shell/XGDialog.h"
#include "platform/system/DevicePath.h"
#include "platform/system/TextCodec.h"

namespace tw::rawdata {
namespace {

constexpr UINT kNoNameText = 29370, kBadNumberText = 29371, kMissingText = 29372, kTooLongText = 29373,
               kBadNameText = 29374, kDuplicateText = 29375, kNotStoredText = 29376, kTooLongFieldText = 29377,
               kNotTextText = 29393, kExtraFieldText = 29394, kNullCoordinateText = 29395;

// A number as coordinate files write it: an optional sign, digits with an optional decimal
// point, an optional exponent; blanks around it. Hexadecimal, "inf" and "nan", which the C
// library would also take, are no coordinates.
bool ParseDecimal(const CString& field, double& value) {
  const std::wstring s = field.str();
  std::size_t b = 0, e = s.size();
  while (b < e && std::iswspace(s[b])) ++b;
  while (e > b && std::iswspace(s[e - 1])) --e;
  std::size_t i = b;
  if (i < e && (s[i] == L'+' || s[i] == L'-')) ++i;
  std::size_t digits = 0;
  while (i < e && std::iswdigit(s[i]) && s[i] < 0x80) ++i, ++digits;
  if (i < e && s[i] == L'.') {
    ++i;
    while (i < e && std::iswdigit(s[i]) && s[i] < 0x80) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < e && (s[i] == L'e' || s[i] == L'E')) {
    ++i;
    if (i < e && (s[i] == L'+' || s[i] == L'-')) ++i;
    std::size_t exp = 0;
    while (i < e && std::iswdigit(s[i]) && s[i] < 0x80) ++i, ++exp;
    if (exp == 0) return false;
  }
  if (i != e) return false;
  return ParseNumber(CString(s.substr(b, e - b).c_str()), value);
}

// A control character (a zero byte, say) or a byte the file's encoding does not define: the
// line is not text, and none of it is taken.
bool HoldsNonText(const std::wstring& line) {
  for (wchar_t c : line)
    if ((c < 0x20 && c != L'\t') || c == 0x7F || c == 0xFFFD || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 ||
        c == 0x9D)
      return true;
  return false;
}

// Reads a file line by line in constant memory: a line longer than its limit is skipped to its
// end without being kept, and reported as too long.
class AsciiLineReader {
 public:
  explicit AsciiLineReader(std::istream& in) : in_(in) {}
  // The next line without its line end; false at the end of the file.
  bool Next(std::wstring& line, bool& tooLong) {
    std::string bytes;
    tooLong = false;
    bool any = false;
    for (;;) {
      const int c = in_.get();
      if (c == std::char_traits<char>::eof()) break;
      any = true;
      if (c == '\n') break;
      if (bytes.size() < kMaxBytes) bytes += static_cast<char>(c);
      else tooLong = true;
    }
    if (!any) return false;
    if (first_) {
      first_ = false;
      if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        utf8_ = true;
        bytes.erase(0, 3);
      }
    }
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    line = utf8_ ? tw::Utf8ToWide(bytes) : tw::AnsiToWide(bytes);
    if (line.size() > static_cast<std::size_t>(kAsciiMaxLine)) tooLong = true;
    if (tooLong) line.clear();
    return true;
  }

 private:
  // A line of kAsciiMaxLine characters takes at most three bytes a character in UTF-8.
  static constexpr std::size_t kMaxBytes = 3 * kAsciiMaxLine + 2;
  std::istream& in_;
  bool first_ = true;
  bool utf8_ = false;
};

bool IsTxt(const CString& path) {
  const std::wstring p = path.str();
  if (p.size() < 4) return false;
  std::wstring ext = p.substr(p.size() - 4);
  for (auto& c : ext) c = static_cast<wchar_t>(std::towlower(c));
  return ext == L".txt";
}

std::vector<CString> Fields(const CString& line, wchar_t separator) {
  if (separator != L' ') return SplitCsvLine(line, separator);
  std::vector<CString> out;
  for (const CString& f : SplitCsvLine(line, L' '))
    if (!f.IsEmpty()) out.push_back(f);
  return out;
}

CString Number(double v) {
  wchar_t buf[64];
  std::swprintf(buf, 64, L"%.4f", v);
  return CString(buf);
}

}  // namespace

wchar_t DetectSeparator(const CString& path, const CString& firstDataLine) {
  if (!IsTxt(path)) return L',';
  const std::wstring s = firstDataLine.str();
  if (s.find(L',') != std::wstring::npos) return L',';
  if (s.find(L'\t') != std::wstring::npos) return L'\t';
  return L' ';
}

bool ParseAsciiPoint(const CString& line, wchar_t separator, int coordinateOrder, PNT& out, CString& reason) {
  crds_initPnt(&out);
  if (line.GetLength() > kAsciiMaxLine) {
    reason = ShellText(kTooLongText);
    return false;
  }
  if (HoldsNonText(line.str())) {
    reason = ShellText(kNotTextText);
    return false;
  }
  const std::vector<CString> f = Fields(line, separator);
  if (f.size() < 3) {
    reason = ShellText(kMissingText);
    return false;
  }
  if (f.size() > 5) {
    reason = ShellText(kExtraFieldText);
    return false;
  }
  CString name = f[0];
  name.Trim();
  if (name.IsEmpty()) {
    reason = ShellText(kNoNameText);
    return false;
  }
  double a = 0, b = 0, z = kNullValue;
  if (!ParseDecimal(f[1], a) || !ParseDecimal(f[2], b)) {
    reason = ShellText(kBadNumberText);
    return false;
  }
  if (!defined(a) || !defined(b)) {
    reason = ShellText(kNullCoordinateText);
    return false;
  }
  // The null value as an elevation is what it always means: no elevation.
  if (f.size() > 3) {
    CString ztext = f[3];
    if (!ztext.Trim().IsEmpty() && !ParseDecimal(ztext, z)) {
      reason = ShellText(kBadNumberText);
      return false;
    }
    if (!defined(z)) z = kNullValue;
  }
  CString code = f.size() > 4 ? f[4] : CString();
  if (name.GetLength() > 32 || code.GetLength() > 65) {
    reason = ShellText(kTooLongFieldText);
    return false;
  }
  std::wcsncpy(out.name, name.GetString(), 32);
  out.name[32] = 0;
  std::wcsncpy(out.code, code.GetString(), 65);
  out.code[65] = 0;
  if (coordinateOrder == 1) {
    out.N = a;
    out.E = b;
  } else {
    out.E = a;
    out.N = b;
  }
  out.Z = z;
  return true;
}

CString AsciiHeader(wchar_t separator, int coordinateOrder) {
  const CString sep(separator, 1);
  if (coordinateOrder == 1) return L"Name" + sep + L"Northing" + sep + L"Easting" + sep + L"Elevation" + sep + L"Code";
  if (coordinateOrder == 3) return L"Name" + sep + L"X" + sep + L"Y" + sep + L"Z" + sep + L"Code";
  return L"Name" + sep + L"Easting" + sep + L"Northing" + sep + L"Elevation" + sep + L"Code";
}

CString FormatAsciiPoint(const PNT& p, wchar_t separator, int coordinateOrder) {
  const CString sep(separator, 1);
  const double a = coordinateOrder == 1 ? p.N : p.E;
  const double b = coordinateOrder == 1 ? p.E : p.N;
  return QuoteCsvField(p.name, separator) + sep + Number(a) + sep + Number(b) + sep +
         (defined(p.Z) ? Number(p.Z) : CString()) + sep + QuoteCsvField(p.code, separator);
}

AsciiImportResult ImportAscii(CSvPnts& points, const CString& path, int coordinateOrder, const AsciiHooks& hooks) {
  AsciiImportResult result;
  std::ifstream in(tw::HostPath(path.str()), std::ios::binary);
  if (!in) return result;
  result.read = true;
  AsciiLineReader reader(in);
  if (hooks.loadJobSystem) hooks.loadJobSystem();

  // First pass: every line read and checked; nothing stored yet.
  struct Parsed {
    int line;
    PNT p;
  };
  std::vector<Parsed> parsed;
  wchar_t separator = 0;
  std::set<std::wstring> seen;
  int existing = 0;
  std::wstring text;
  bool tooLong = false;
  bool firstLine = true;
  for (std::size_t i = 0; reader.Next(text, tooLong); ++i) {
    if (tooLong) {
      firstLine = false;
      result.failed.push_back({static_cast<int>(i) + 1, ShellText(kTooLongText)});
      continue;
    }
    // The line as it is, zero bytes included: a text type that stops at a zero would hide
    // the rest of the line.
    CString line(text.data(), static_cast<int>(text.size()));
    if (text.find_first_not_of(L" \t") == std::wstring::npos) continue;
    if (!separator && !HoldsNonText(text)) separator = DetectSeparator(path, line);
    PNT p;
    CString reason;
    if (!ParseAsciiPoint(line, separator ? separator : L',', coordinateOrder, p, reason)) {
      // Only a first line without a single number is a header (column names); a point line
      // with a bad field is refused like any other.
      if (firstLine && !HoldsNonText(text)) {
        bool number = false;
        double ignored = 0;
        for (const CString& f : Fields(line, separator ? separator : L',')) number = number || ParseDecimal(f, ignored);
        if (!number) {
          firstLine = false;
          result.headerSkipped = true;
          continue;
        }
      }
      firstLine = false;
      result.failed.push_back({static_cast<int>(i) + 1, reason});
      continue;
    }
    firstLine = false;
    if (!points.IsValidName(p.name)) {
      CString message, detail, third;
      points.GetStatusText(message, detail, third);
      result.failed.push_back({static_cast<int>(i) + 1, ShellText(kBadNameText) + L" " + detail});
      continue;
    }
    if (!seen.insert(p.name).second) {
      result.failed.push_back({static_cast<int>(i) + 1, ShellText(kDuplicateText)});
      continue;
    }
    if (points.NameExists(p.name)) ++existing;
    parsed.push_back({static_cast<int>(i) + 1, p});
  }
  const bool overwrite = existing > 0 && hooks.overwriteExisting && hooks.overwriteExisting(existing);

  CgPointsLQ* collection = points.GetPoints();
  if (collection) collection->SetAutoFlush(0);
  for (Parsed& item : parsed) {
    const bool exists = points.NameExists(item.p.name) != 0;
    if (exists && !overwrite) {
      ++result.keptExisting;
      continue;
    }
    if (!points.StorePoint(&item.p, exists ? 1 : 0, 1, 0, 0, 0, 0, 0, 0)) {
      CString message, detail, third;
      points.GetStatusText(message, detail, third);
      result.failed.push_back({item.line, ShellText(kNotStoredText) + L" " + message + L" " + detail});
      continue;
    }
    ++result.stored;
    if (exists) ++result.overwritten;
    if (hooks.writeStorePoint) hooks.writeStorePoint(item.p);
  }
  if (collection && collection->SetAutoFlush(1) != 1) result.flushFailed = true;
  return result;
}

int ExportAscii(CSvPnts& points, const CString& path, int coordinateOrder) {
  const wchar_t separator = IsTxt(path) ? L'\t' : L',';
  std::string bytes = EncodeText(AsciiHeader(separator, coordinateOrder)) + "\r\n";
  int count = 0;
  PNT p;
  crds_initPnt(&p);
  p.name[0] = 0;
  for (int ok = points.NextPoint(&p); ok; ok = points.NextPoint(&p)) {
    // The walk reads the points table, which keeps six decimals: the coordinates are the job
    // point's own, so that they are rounded once, to the four of the export.
    PNT out = p;
    if (CgPointLQ* stored = points.NameLookup(p.name)) {
      out.N = stored->getNorthing();
      out.E = stored->getEasting();
      out.Z = stored->getElevation();
    }
    bytes += EncodeText(FormatAsciiPoint(out, separator, coordinateOrder)) + "\r\n";
    ++count;
  }
  const std::string host = tw::HostPath(path.str());
  if (host.empty()) return -1;
  const std::string temp = host + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return -1;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::remove(temp.c_str());
      return -1;
    }
  }
  if (std::rename(temp.c_str(), host.c_str()) != 0) {
    std::remove(temp.c_str());
    return -1;
  }
  return count;
}

}  // namespace tw::rawdata
