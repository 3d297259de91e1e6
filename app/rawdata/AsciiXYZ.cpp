#include "app/rawdata/AsciiXYZ.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/SvPnts.h"
#include "app/rawdata/CsvText.h"
#include "app/shell/XGDialog.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/Handles.h"
#include "platform/system/TextCodec.h"

namespace tw::rawdata {
namespace {

constexpr UINT kNoNameText = 29370, kBadNumberText = 29371, kMissingText = 29372, kTooLongText = 29373,
               kBadNameText = 29374, kDuplicateText = 29375, kNotStoredText = 29376, kTooLongFieldText = 29377,
               kNotTextText = 29393, kExtraFieldText = 29394, kNullCoordinateText = 29395, kOutOfRangeText = 29396,
               kImportTitleText = 29382, kUnfinishedText = 29401, kUnfinishedNoneText = 29402,
               kUnfinishedUnknownText = 29403;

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

// The null value as a file may write it (a coordinate that is no coordinate), as against a
// value beyond the range a point holds (99999999 in size and more), which is out of range.
bool IsNullValue(double v) { return std::fabs(v - kNullValue) <= 0.1; }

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
    reason = ShellText(IsNullValue(a) || IsNullValue(b) ? kNullCoordinateText : kOutOfRangeText);
    return false;
  }
  // The null value as an elevation is what it always means: no elevation; an elevation beyond
  // what a point can hold is no elevation either, and refused.
  if (f.size() > 3) {
    CString ztext = f[3];
    if (!ztext.Trim().IsEmpty() && !ParseDecimal(ztext, z)) {
      reason = ShellText(kBadNumberText);
      return false;
    }
    if (!defined(z) && !IsNullValue(z)) {
      reason = ShellText(kOutOfRangeText);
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

namespace {

// Calls the progress report when a few hundredths of a second have passed since the last one.
class ProgressClock {
 public:
  explicit ProgressClock(const std::function<bool(const AsciiProgress&)>& report) : report_(report) {}
  // False when the report asks to stop.
  bool Tick(const AsciiProgress& now, bool force = false) {
    if (!report_) return true;
    const auto t = std::chrono::steady_clock::now();
    if (!force && t - last_ < kInterval) return true;
    last_ = t;
    return report_(now);
  }

 private:
  static constexpr std::chrono::milliseconds kInterval{40};
  const std::function<bool(const AsciiProgress&)>& report_;
  std::chrono::steady_clock::time_point last_{};
};

// The marker of an import under way (see AsciiXYZ.h): one block of text at the start of the
// file, written again whole, in one write, before each point is stored.
constexpr const char* kMarkerHeader = "coordinate import";
constexpr std::size_t kMarkerSize = 2048;

class ImportMarkerFile {
 public:
  ImportMarkerFile(const CString& path, const CString& file, int lines, int toStore) : path_(path) {
    if (path.IsEmpty()) return;
    file_ = CreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return;
    head_ = std::string(kMarkerHeader) + "\nfile=" + file.ToUtf8() + "\nlines=" + std::to_string(lines) +
            "\npoints=" + std::to_string(toStore) + "\n";
    Pending(0, 0, 0, L"", false);
  }
  ~ImportMarkerFile() { Remove(); }
  ImportMarkerFile(const ImportMarkerFile&) = delete;
  ImportMarkerFile& operator=(const ImportMarkerFile&) = delete;

  // Before the point of `line` is stored: `stored` points are stored, the last on `lastLine`.
  void Pending(int stored, int lastLine, int line, const wchar_t* name, bool isNew) {
    if (file_ == INVALID_HANDLE_VALUE) return;
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "stored=%d\nlast=%d\npending=%d %d ", stored, lastLine, line, isNew ? 1 : 0);
    std::string block = head_ + numbers + CString(name).ToUtf8() + "\n";
    if (block.size() > kMarkerSize) return;
    block.resize(kMarkerSize, ' ');
    DWORD written = 0;
    if (SetFilePointer(file_, 0, nullptr, FILE_BEGIN) == 0)
      WriteFile(file_, block.data(), static_cast<DWORD>(block.size()), &written, nullptr);
  }
  void Remove() {
    if (file_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    DeleteFile(path_);
  }

 private:
  CString path_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string head_;
};

// A line of the file that is to be stored.
struct ParsedPoint {
  int line;
  double n, e, z;
  std::wstring name, code;
};

}  // namespace

AsciiImportResult ImportAscii(CSvPnts& points, const CString& path, int coordinateOrder, const AsciiHooks& hooks) {
  AsciiImportResult result;
  std::ifstream in(tw::HostPath(path.str()), std::ios::binary);
  if (!in) return result;
  result.read = true;
  in.seekg(0, std::ios::end);
  const long long size = static_cast<long long>(in.tellg());
  in.seekg(0, std::ios::beg);
  AsciiLineReader reader(in);
  if (hooks.loadJobSystem) hooks.loadJobSystem();
  ProgressClock clock(hooks.progress);

  // First pass: every line read and checked; nothing stored yet.
  std::vector<ParsedPoint> parsed;
  wchar_t separator = 0;
  std::set<std::wstring> seen;
  int existing = 0;
  std::wstring text;
  bool tooLong = false;
  bool firstLine = true;
  auto reading = [&](bool force) {
    AsciiProgress now;
    now.phase = AsciiProgress::kReading;
    const long long at = in ? static_cast<long long>(in.tellg()) : size;
    now.done = static_cast<long>(size > 0 ? at * 1000 / size : 1000);
    now.total = 1000;
    now.line = result.lines;
    return clock.Tick(now, force);
  };
  if (!reading(true)) {
    result.cancelled = result.cancelledReading = true;
    return result;
  }
  for (std::size_t i = 0; reader.Next(text, tooLong); ++i) {
    result.lines = static_cast<int>(i) + 1;
    if ((i & 31) == 31 && !reading(false)) {
      result.cancelled = result.cancelledReading = true;
      return result;
    }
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
    parsed.push_back({static_cast<int>(i) + 1, p.N, p.E, p.Z, p.name, p.code});
  }
  seen.clear();
  if (!reading(true)) {
    result.cancelled = result.cancelledReading = true;
    return result;
  }
  const bool overwrite = existing > 0 && hooks.overwriteExisting && hooks.overwriteExisting(existing);
  result.toStore = static_cast<int>(parsed.size()) - (overwrite ? 0 : existing);

  ImportMarkerFile marker(hooks.markerPath, path, result.lines, result.toStore);
  auto storing = [&](bool force) {
    AsciiProgress now;
    now.phase = AsciiProgress::kStoring;
    now.done = result.stored;
    now.total = result.toStore;
    now.line = result.lastLine;
    return clock.Tick(now, force);
  };
  CgPointsLQ* collection = points.GetPoints();
  if (collection) collection->SetAutoFlush(0);
  for (const ParsedPoint& item : parsed) {
    if (!storing(false)) {
      result.cancelled = true;
      break;
    }
    const bool exists = points.NameExists(item.name.c_str()) != 0;
    if (exists && !overwrite) {
      ++result.keptExisting;
      continue;
    }
    PNT p;
    crds_initPnt(&p);
    std::wcsncpy(p.name, item.name.c_str(), 32);
    p.name[32] = 0;
    std::wcsncpy(p.code, item.code.c_str(), 65);
    p.code[65] = 0;
    p.N = item.n;
    p.E = item.e;
    p.Z = item.z;
    marker.Pending(result.stored, result.lastLine, item.line, p.name, !exists);
    if (!points.StorePoint(&p, exists ? 1 : 0, 1, 0, 0, 0, 0, 0, 0)) {
      CString message, detail, third;
      points.GetStatusText(message, detail, third);
      result.failed.push_back({item.line, ShellText(kNotStoredText) + L" " + message + L" " + detail});
      continue;
    }
    ++result.stored;
    result.lastLine = item.line;
    if (exists) ++result.overwritten;
    if (hooks.writeStorePoint) hooks.writeStorePoint(p);
  }
  if (!result.cancelled) storing(true);
  if (collection && collection->SetAutoFlush(1) != 1) result.flushFailed = true;
  marker.Remove();
  return result;
}

CString ImportMarkerPath(const CString& jobFolder, const CString& jobName) {
  CString folder = jobFolder;
  if (!folder.IsEmpty() && folder.Right(1) != L"\\" && folder.Right(1) != L"/") folder += L"\\";
  return folder + jobName + L".importing";
}

bool ReadImportMarker(const CString& path, ImportMarker& out) {
  std::ifstream in(tw::HostPath(path.str()), std::ios::binary);
  if (!in) return false;
  std::string line;
  if (!std::getline(in, line) || line != kMarkerHeader) return false;
  std::map<std::string, std::string> items;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) items[line.substr(0, eq)] = line.substr(eq + 1);
  }
  for (const char* key : {"file", "lines", "points", "stored", "last", "pending"})
    if (items.count(key) == 0) return false;
  auto number = [](const std::string& text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || v < 0 || v > 0x7FFFFFFF) return false;
    value = static_cast<int>(v);
    return true;
  };
  out = ImportMarker();
  out.file = CString::FromUtf8(items["file"]);
  if (!number(items["lines"], out.lines) || !number(items["points"], out.toStore) ||
      !number(items["stored"], out.stored) || !number(items["last"], out.lastLine))
    return false;
  // "line new name", the name to the end of the line (the block's padding follows it on the
  // next line).
  std::istringstream pending(items["pending"]);
  int isNew = 0;
  if (!(pending >> out.pendingLine >> isNew)) return false;
  out.pendingNew = isNew == 1;
  std::string name;
  std::getline(pending, name);
  if (!name.empty() && name[0] == ' ') name.erase(0, 1);
  out.pendingName = CString::FromUtf8(name);
  return true;
}

bool ReportUnfinishedImport(CSvPnts& points, const CString& markerPath,
                            const std::function<void(const CString& title, const CString& text)>& notice) {
  if (markerPath.IsEmpty() || GetFileAttributes(markerPath) == INVALID_FILE_ATTRIBUTES) return false;
  ImportMarker m;
  CString text;
  if (!ReadImportMarker(markerPath, m)) {
    text = ShellText(kUnfinishedUnknownText);
  } else {
    // The pending point is stored when its record made it into the table; a name that was in
    // the job before tells nothing, and counts as not stored.
    const bool pendingStored = m.pendingLine > 0 && m.pendingNew && points.NameExists(m.pendingName) != 0;
    const int stored = m.stored + (pendingStored ? 1 : 0);
    const int line = pendingStored ? m.pendingLine : m.lastLine;
    if (stored == 0) text.Format(ShellText(kUnfinishedNoneText), m.file.GetString());
    else text.Format(ShellText(kUnfinishedText), m.file.GetString(), stored, m.toStore, line, m.lines);
  }
  if (notice) notice(ShellText(kImportTitleText), text);
  DeleteFile(markerPath);
  return true;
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
