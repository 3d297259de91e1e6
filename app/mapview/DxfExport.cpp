// DXF export: the job's points with their labels, the figures as 3D polylines and the
// contours, written as a minimal DXF drawing.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwctype>

#include "app/mapview/NDCDxf.h"
#include "platform/system/Files.h"
#include "tools/calc/Crds.h"
#include "tools/calc/Spline.h"
#include "tools/calc/StaCalc.h"

namespace tw::mapview {
namespace {
DxfJobSource gDefaultSource;
DxfJobSource* gSource = nullptr;
}  // namespace
DxfJobSource& GetDxfJobSource() { return gSource ? *gSource : gDefaultSource; }
void SetDxfJobSource(DxfJobSource* source) { gSource = source; }
bool HasDxfJobSource() { return gSource != nullptr; }
}  // namespace tw::mapview

namespace {

constexpr double kNull = -99999999.0;

bool Defined(double v) { return v > kNull + 0.1 && v < 99999999.0; }

// Windows-1252 bytes of a text; line breaks become blanks (a value is one line), characters
// the code page lacks become "?".
std::string Cp1252(const std::wstring& s) {
  static const wchar_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x2018, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(s.size());
  for (wchar_t c : s) {
    if (c == L'\r' || c == L'\n') {
      out += ' ';
    } else if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
    } else {
      const wchar_t* hit = std::find(kHigh, kHigh + 32, c);
      out += hit != kHigh + 32 && c != 0 ? static_cast<char>(0x80 + (hit - kHigh)) : '?';
    }
  }
  return out;
}

void Num(std::string& out, double v, int decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  out.append(buf, r.ptr);
}
void Int(std::string& out, long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}
void Group(std::string& out, const char* code, std::string_view value) {
  out += ' ';
  out += code;
  out += '\n';
  out += value;
  out += '\n';
}
void GroupNum(std::string& out, const char* code, double v, int decimals = 6) {
  out += ' ';
  out += code;
  out += '\n';
  Num(out, v, decimals);
  out += '\n';
}
void GroupInt(std::string& out, const char* code, long v) {
  out += ' ';
  out += code;
  out += '\n';
  Int(out, v);
  out += '\n';
}

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// The text height as written: the text as typed when it reads as a positive number (C locale
// form), else the default.
std::string HeightText(const std::wstring& typed, double* h) {
  std::string s = Cp1252(typed);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  double v = 0.0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (!s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v) && v > 0.0) {
    *h = v;
    return s;
  }
  *h = 0.2;
  return "0.2";
}

PNT MakePnt(double e, double n, double z) {
  PNT p;
  crds_initPnt(&p);
  p.E = e;
  p.N = n;
  p.Z = z;
  return p;
}

}  // namespace

std::wstring NDCDxf::FeatureLayer(const std::wstring& code) {
  tw::mapview::DxfFeature f;
  if (!code.empty() && tw::mapview::GetDxfJobSource().FindFeature(code, &f) && !f.layer.empty()) return f.layer;
  return L"DEFAULT";
}

int NDCDxf::FeaturePointColour(const std::wstring& code) {
  tw::mapview::DxfFeature f;
  return tw::mapview::GetDxfJobSource().FindFeature(code, &f) ? f.pointColour : 0;
}

int NDCDxf::FeatureLineColour(const std::wstring& code) {
  tw::mapview::DxfFeature f;
  return tw::mapview::GetDxfJobSource().FindFeature(code, &f) ? f.lineColour : 0;
}

std::string NDCDxf::ExportText(int lines, int points, int nameLabel, std::wstring nameLayer, int elevLabel,
                               std::wstring elevLayer, int descLabel, std::wstring descLayer, int noteLabel,
                               std::wstring noteLayer, std::wstring textHeight, int contours, bool* contoursMissing) {
  auto& source = tw::mapview::GetDxfJobSource();
  if (nameLayer.empty()) nameLayer = L"PNT_ID";
  if (elevLayer.empty()) elevLayer = L"PNT_ELEV";
  if (descLayer.empty()) descLayer = L"PNT_DESC";
  if (noteLayer.empty()) noteLayer = L"PNT_NOTE";
  double h = 0.2;
  const std::string height = HeightText(textHeight, &h);
  const bool withPoints = points == 1;

  std::string out;
  out += " 0\nSECTION\n 2\nHEADER\n 9\n$PDMODE\n 70\n    3\n 9\n$PDSIZE\n 40\n";
  out += height;
  out += "\n 0\nENDSEC\n";

  // Layer table: each name once, compared without regard to case.
  out += " 0\nSECTION\n 2\nTABLES\n 0\nTABLE\n 2\nLAYER\n";
  std::vector<std::wstring> listed;
  auto layer = [&](const std::wstring& name) {
    const std::wstring key = Lower(name);
    if (std::find(listed.begin(), listed.end(), key) != listed.end()) return;
    listed.push_back(key);
    out += " 0\nLAYER\n";
    Group(out, "2", Cp1252(name));
    out += " 70\n0\n 62\n7\n 6\nCONTINUOUS\n";
  };
  layer(FeatureLayer(L""));
  if (withPoints && nameLabel == 1) layer(nameLayer);
  if (withPoints && elevLabel == 1) layer(elevLayer);
  if (withPoints && noteLabel == 1) layer(noteLayer);
  if (withPoints && descLabel == 1) layer(descLayer);
  for (const std::wstring& name : source.AutomapLayersInUse())
    if (!name.empty() && name.find_first_of(L" .") == std::wstring::npos) layer(name);
  if (contours == 1) layer(L"CONTOUR");
  out += " 0\nENDTAB\n 0\nENDSEC\n";

  out += " 0\nSECTION\n 2\nENTITIES\n";
  if (withPoints) {
    const std::string nameL = Cp1252(nameLayer), elevL = Cp1252(elevLayer), descL = Cp1252(descLayer),
                      noteL = Cp1252(noteLayer);
    for (const tw::mapview::DxfPoint& p : source.Points()) {
      const bool zDefined = Defined(p.z);
      const double z = zDefined ? p.z : 0.0;
      out += " 0\nPOINT\n";
      Group(out, "8", Cp1252(FeatureLayer(p.code)));
      GroupNum(out, "10", p.e);
      GroupNum(out, "20", p.n);
      GroupNum(out, "30", z);
      GroupInt(out, "62", FeaturePointColour(p.code));
      const double x = p.e + 0.25 * h;
      double y = p.n;
      auto label = [&](const std::string& text, const std::string& layerName) {
        out += " 0\nTEXT\n";
        Group(out, "1", text);
        Group(out, "8", layerName);
        GroupNum(out, "10", x);
        GroupNum(out, "20", y);
        GroupNum(out, "30", z);
        out += " 40\n ";
        out += height;
        out += '\n';
        y -= 1.25 * h;
      };
      if (nameLabel == 1) label(Cp1252(p.name), nameL);
      if (descLabel == 1 && !p.code.empty()) label(Cp1252(p.code), descL);
      if (elevLabel == 1 && zDefined) {
        std::string t;
        Num(t, p.z, 3);
        label(t, elevL);
      }
      if (noteLabel == 1 && !p.note.empty()) label(Cp1252(p.note), noteL);
    }
  }

  if (lines == 1) {
    const double step = static_cast<double>(std::max(1, source.CurveResolution()));
    for (const tw::mapview::DxfFigure& f : source.Figures()) {
      const auto& nodes = f.nodes;
      if (nodes.size() <= 1) continue;
      const std::string layerName = Cp1252(FeatureLayer(f.code));
      const int colour = FeatureLineColour(f.code);
      out += " 0\nPOLYLINE\n";
      Group(out, "8", layerName);
      out += " 10\n0.0\n 20\n0.0\n 30\n0.0\n";
      GroupInt(out, "62", colour);
      out += " 66\n1\n 70\n8\n";
      auto vertex = [&](double e, double n, double z) {
        out += " 0\nVERTEX\n";
        Group(out, "8", layerName);
        GroupNum(out, "10", e);
        GroupNum(out, "20", n);
        GroupNum(out, "30", Defined(z) ? z : 0.0);
        GroupInt(out, "62", colour);
        out += " 70\n32\n";
      };
      const std::size_t count = nodes.size();
      for (std::size_t i = 0; i < count; ++i) {
        const auto& node = nodes[i];
        int t = node.type;
        if (t == 0 && i > 0 && nodes[i - 1].type == 6) t = 6;
        if (i + 1 < count && (nodes[i + 1].type == 1 || nodes[i + 1].type == 2 || nodes[i + 1].type == 3)) t = 1;
        if (t == 0) {
          vertex(node.e, node.n, node.z);
        } else if (t == 1) {
          if (i + 2 >= count) continue;
          const auto& mid = nodes[i + 1];
          const auto& end = nodes[i + 2];
          PNT s = MakePnt(node.e, node.n, node.z), m = MakePnt(mid.e, mid.n, mid.z), e = MakePnt(end.e, end.n, end.z);
          const int kind = mid.type == 3 ? 2 : 1;
          const int longArc = mid.type == 2 ? 1 : 0;
          stacalc_initWithPnts(kind, longArc, 0.0, &s, nullptr, &m, nullptr, &e);
          const double r = stacalc_getRadius();
          if (r != kNull && r > 0.0 && std::isfinite(r)) {
            const double stepLen = r * 6.2831853071796 / 360.0;
            const double total = stacalc_getTotallen();
            for (double d = 0.0; d < total; d += stepLen) {
              PNT q = MakePnt(0, 0, 0);
              stacalc_xy(d, 0.0, &q);
              vertex(q.E, q.N, q.Z);
            }
          }
          ++i;  // the centre or middle node; the node after it is written by its own type
        } else if (t == 6 && i > 0) {
          const auto& prev = nodes[i - 1];
          PNT pp, pv = MakePnt(prev.e, prev.n, prev.z), cu = MakePnt(node.e, node.n, node.z), nx;
          const PNT* before = nullptr;
          const PNT* after = nullptr;
          if (i >= 2 && prev.type == 6) {
            pp = MakePnt(nodes[i - 2].e, nodes[i - 2].n, nodes[i - 2].z);
            before = &pp;
          }
          if (i + 1 < count && node.type == 6) {
            nx = MakePnt(nodes[i + 1].e, nodes[i + 1].n, nodes[i + 1].z);
            after = &nx;
          }
          spline_init(before, &pv, &cu, after, step);
          double e = 0, n = 0, z = 0;
          bool first = true;
          while (spline_getNextXY(&e, &n, &z) == 1) {
            if (!first) vertex(e, n, z);
            first = false;
          }
          vertex(node.e, node.n, node.z);
        }
      }
      out += " 0\nSEQEND\n";
      Group(out, "8", layerName);
      GroupInt(out, "62", colour);
    }
  }

  if (contours == 1) {
    std::string c;
    const bool written = source.WriteContours(&c);
    out += c;
    if (contoursMissing) *contoursMissing = !written;
  } else if (contoursMissing) {
    *contoursMissing = false;
  }
  out += " 0\nENDSEC\n 0\nEOF";
  return out;
}

int NDCDxf::ExportDxf(std::wstring path, int lines, int points, int nameLabel, std::wstring nameLayer, int elevLabel,
                      std::wstring elevLayer, int descLabel, std::wstring descLayer, int noteLabel,
                      std::wstring noteLayer, std::wstring textHeight, int contours) {
  if (path.empty()) return 0;
  if (progress_) progress_(0);
  const std::string text =
      ExportText(lines, points, nameLabel, std::move(nameLayer), elevLabel, std::move(elevLayer), descLabel,
                 std::move(descLayer), noteLabel, std::move(noteLayer), std::move(textHeight), contours);
  // Written whole beside the target and renamed over it: a failed write leaves the old file.
  const bool ok = tw::WriteFileAtomically(path, text);
  if (progress_) progress_(99);
  return ok ? 1 : 0;
}
