/*
 * Builds a comma-separated cut sheet from raw data lines and writes it into the job folder.
 * Records are gathered in a Pending until an SK record closes the point; that record makes one row
 * and starts a fresh Pending, so the order of the lines decides which design, deltas and station
 * belong to which point. The result is 1 when the report was written and 0 otherwise, with the
 * reason traced through the host.
 */
#include "app/rawdata/CutSheet.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/system/Files.h"
#include "platform/system/TextCodec.h"

namespace tw::rawdata {

namespace {

// The folder part of a controller path, with its closing backslash.
CString FolderOf(const CString& path) {
  const int slash = path.ReverseFind(L'\\');
  return slash < 0 ? CString() : path.Left(slash + 1);
}

// Inside the folder: under it by name, with no "." or ".." step and no forward slash that a
// host path could read as a separator.
bool IsInside(const CString& path, const CString& folder) {
  // The folder must end with its backslash, as FolderOf returns it, so that "C:\Jobs\A\" does not
  // match "C:\Jobs\AB\x.csv". Subfolders are allowed. An empty folder, which comes from a raw path
  // without a backslash, is refused.
  if (folder.IsEmpty() || path.GetLength() <= folder.GetLength()) return false;
  if (path.Left(folder.GetLength()).CompareNoCase(folder) != 0) return false;
  const std::wstring rest = path.str().substr(static_cast<std::size_t>(folder.GetLength()));
  if (rest.find(L'/') != std::wstring::npos) return false;
  std::size_t pos = 0;
  // Running to pos == size makes a closing backslash yield an empty step, which is refused because
  // it names no file.
  while (pos <= rest.size()) {
    std::size_t end = rest.find(L'\\', pos);
    if (end == std::wstring::npos) end = rest.size();
    const std::wstring step = rest.substr(pos, end - pos);
    if (step.empty() || step == L"." || step == L"..") return false;
    pos = end + 1;
  }
  return true;
}

// A null or non-finite value gives an empty cell, so a gap in the data does not look like a
// measured number.
std::string NumberCell(double v, int decimals) {
  if (!std::isfinite(v) || !defined(v)) return std::string();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

struct Pending {
  bool hasDesign = false, hasDeltas = false, hasStation = false, hasOffset = false;
  CString designName, designCode;
  double dn = 0, de = 0, dz = 0;     // design position
  double ddn = 0, dde = 0, ddz = 0;  // design minus staked
  double station = 0, offset = 0;
  int side = 0;
};

}  // namespace

std::string cutsheet_textCell(const CString& text) {
  std::string s = tw::WideToUtf8(text.str());
  // A spreadsheet may read a cell with such a start as a formula, so an apostrophe is put in
  // front: "-5" becomes "'-5". This comes before the quoting, which keeps the apostrophe inside
  // the quotes. Number cells do not pass through here and keep their minus sign.
  if (!s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@' || s[0] == '\t' || s[0] == '\r')) {
    s.insert(s.begin(), '\'');
  }
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

int raw_writeCutSheet(const std::vector<RawLine>& lines, const CString& rawPath, const CString& reportPath,
                      RawHost& host) {
  const CString folder = FolderOf(rawPath);
  if (!IsInside(reportPath, folder)) {
    host.Trace(L"Cut sheet: the report must lie inside the job folder");
    return 0;
  }
  std::string out =
      "Point,Code,Design point,Design N,Design E,Design Z,Staked N,Staked E,Staked Z,dN,dE,dZ,Station,"
      "Offset,Side\r\n";
  int rows = 0;
  Pending p;
  for (const RawLine& l : lines) {
    if (l.kind != RawLineKind::kRecord) continue;
    const RawRecord& r = l.record;
    double v = 0;
    if (r.code == L"DE") {
      p.hasDesign = r.Number(L"N ", p.dn) && r.Number(L"E ", p.de);
      // A missing elevation is set to null because the default 0 would be printed as a real height
      // of 0.0000. The design still counts with north and east alone.
      if (!r.Number(L"EL", p.dz)) p.dz = kNullValue;
      p.designName = r.Text(L"PN");
      p.designCode = r.Note();
    } else if (r.code == L"SD") {
      p.hasDeltas = r.Number(L"ND", p.ddn) && r.Number(L"ED", p.dde);
      if (!r.Number(L"LD", p.ddz)) p.ddz = kNullValue;
    } else if (r.code == L"CF" || r.code == L"OE" || r.code == L"SL" || r.code == L"SR") {
      // Each value is replaced only when the record holds it, so several of these records before
      // one SK can add to each other.
      if (r.Number(L"ST", v)) p.station = v, p.hasStation = true;
      if (r.Number(L"OL", v)) p.offset = v, p.hasOffset = true;
      if (r.Number(L"OD", v)) p.side = static_cast<int>(v);
    } else if (r.code == L"SK") {
      const bool staked = p.hasDesign && p.hasDeltas;
      std::string row = cutsheet_textCell(r.Text(L"FP")) + "," + cutsheet_textCell(r.Note()) + "," +
                        cutsheet_textCell(p.designName) + ",";
      if (p.hasDesign) {
        row += NumberCell(p.dn, 4) + "," + NumberCell(p.de, 4) + "," + NumberCell(p.dz, 4) + ",";
      } else {
        row += ",,,";
      }
      if (staked) {
        const bool z = defined(p.dz) && defined(p.ddz);
        // The deltas are design minus staked, so the staked position is the design less the delta:
        // north 100.000 with a delta of 0.050 gives 99.9500. Its elevation needs both the design
        // height and the height delta.
        row += NumberCell(p.dn - p.ddn, 4) + "," + NumberCell(p.de - p.dde, 4) + "," +
               (z ? NumberCell(p.dz - p.ddz, 4) : std::string()) + "," + NumberCell(p.ddn, 4) + "," +
               NumberCell(p.dde, 4) + "," + NumberCell(p.ddz, 4) + ",";
      } else {
        // Six commas stand for the six missing cells, as three do for a missing design, so that
        // station, offset and side stay under their headings.
        row += ",,,,,,";
      }
      row += (p.hasStation ? NumberCell(p.station, 3) : std::string()) + "," +
             (p.hasOffset ? NumberCell(p.offset, 3) : std::string()) + "," +
             (p.hasStation || p.hasOffset ? std::to_string(p.side) : std::string());
      out += row + "\r\n";
      ++rows;
      p = Pending();
    }
  }
  if (rows == 0) {
    host.Trace(L"Cut sheet: no stake records");
    return 0;
  }
  // The text goes to a temporary file first, so a failed write leaves an earlier report as it was.
  const CString temp = folder + L"cutsheet.tmp";
  FILE* f = _wfopen(temp, L"wb");
  if (!f) {
    host.Trace(L"Cut sheet: cannot write in the job folder");
    return 0;
  }
  const bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose writes out what is still buffered, so a full disk may show only here; its result counts
  // as much as that of fwrite.
  const bool closed = fclose(f) == 0;
  if (!ok || !closed || !CopyFile(temp, reportPath, FALSE)) {
    DeleteFile(temp);
    host.Trace(L"Cut sheet: cannot write " + reportPath);
    return 0;
  }
  DeleteFile(temp);
  return 1;
}

}  // namespace tw::rawdata
