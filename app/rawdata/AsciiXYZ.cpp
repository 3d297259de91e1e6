#include "app/rawdata/AsciiXYZ.h"

#include <cstdio>
#include <cwchar>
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

namespace tw::rawdata {
namespace {

constexpr UINT kNoNameText = 29370, kBadNumberText = 29371, kMissingText = 29372, kTooLongText = 29373,
               kBadNameText = 29374, kDuplicateText = 29375, kNotStoredText = 29376, kTooLongFieldText = 29377;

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

std::vector<CString> SplitLines(const CString& text) {
  std::vector<CString> lines;
  const std::wstring all = text.str();
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find(L'\n', pos);
    std::wstring line = all.substr(pos, end == std::wstring::npos ? std::wstring::npos : end - pos);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.emplace_back(line.c_str());
    if (end == std::wstring::npos) break;
    pos = end + 1;
  }
  return lines;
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
  const std::vector<CString> f = Fields(line, separator);
  if (f.size() < 3) {
    reason = ShellText(kMissingText);
    return false;
  }
  CString name = f[0];
  name.Trim();
  if (name.IsEmpty()) {
    reason = ShellText(kNoNameText);
    return false;
  }
  double a = 0, b = 0, z = kNullValue;
  if (!ParseNumber(f[1], a) || !ParseNumber(f[2], b)) {
    reason = ShellText(kBadNumberText);
    return false;
  }
  if (f.size() > 3) {
    CString ztext = f[3];
    if (!ztext.Trim().IsEmpty() && !ParseNumber(ztext, z)) {
      reason = ShellText(kBadNumberText);
      return false;
    }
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
  std::stringstream buffer;
  buffer << in.rdbuf();
  result.read = true;
  const std::vector<CString> lines = SplitLines(DecodeText(buffer.str()));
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
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const CString& line = lines[i];
    if (CString(line).Trim().IsEmpty()) continue;
    if (!separator) separator = DetectSeparator(path, line);
    PNT p;
    CString reason;
    if (!ParseAsciiPoint(line, separator, coordinateOrder, p, reason)) {
      if (parsed.empty() && result.failed.empty() && !result.headerSkipped) {
        result.headerSkipped = true;  // the first line is a header
        continue;
      }
      result.failed.push_back({static_cast<int>(i) + 1, reason});
      continue;
    }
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
