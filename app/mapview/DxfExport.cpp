// DXF export: the job's points with their labels, the figures as 3D polylines and the
// contours, written as a minimal DXF drawing.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwctype>

#include "app/mapview/DxfWriter.h"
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
// Callers get a usable source even before one is set, so they need no null check. The pointer
// passed to SetDxfJobSource is kept but not owned: that object has to live until another source,
// or null for the default, replaces it.
DxfJobSource& GetDxfJobSource() { return gSource ? *gSource : gDefaultSource; }
void SetDxfJobSource(DxfJobSource* source) { gSource = source; }
bool HasDxfJobSource() { return gSource != nullptr; }
}  // namespace tw::mapview

namespace {

// The value that stands for a missing coordinate.
constexpr double kNull = -99999999.0;

// Both bounds are strict: kNull itself and values up to 0.1 above it count as missing, and NaN
// fails both comparisons, so it counts as missing too.
bool Defined(double v) { return v > kNull + 0.1 && v < 99999999.0; }

std::string Cp1252(const std::wstring& s) { return tw::mapview::DxfWriter::Cp1252(s); }

// std::to_chars ignores the locale, so the decimal sign is a point on every machine. The caller
// passes only elevations that Defined accepts, so with three decimals the text takes at most 13
// characters, sign included, well within the buffer.
void Num(std::string& out, double v, int decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  out.append(buf, r.ptr);
}

// The text height as written: the text as typed when it reads as a positive number (C locale
// form), else the default.
std::string HeightText(const std::wstring& typed, double* h) {
  std::string s = Cp1252(typed);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  double v = 0.0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text has to be consumed: "0,5" stops at the comma and gives the default. The typed
  // spelling is what gets written, so "0.50" stays "0.50" in the drawing while h becomes 0.5 for
  // the label spacing.
  if (!s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v) && v > 0.0) {
    *h = v;
    return s;
  }
  *h = 0.2;
  return "0.2";
}

PNT MakePnt(double e, double n, double z) {
  PNT p;
  // Initialised first because only three fields are set here; the others keep what crds_initPnt
  // gives them.
  crds_initPnt(&p);
  p.E = e;
  p.N = n;
  p.Z = z;
  return p;
}

}  // namespace

std::wstring NDCDxf::FeatureLayer(const std::wstring& code) {
  tw::mapview::DxfFeature f;
  // Falls to DEFAULT for an empty code, an unknown code and a known feature without a layer alike.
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
  // The defaults go in before the layer table is written, so the table and the labels use the same
  // names.
  if (nameLayer.empty()) nameLayer = L"PNT_ID";
  if (elevLayer.empty()) elevLayer = L"PNT_ELEV";
  if (descLayer.empty()) descLayer = L"PNT_DESC";
  if (noteLayer.empty()) noteLayer = L"PNT_NOTE";
  double h = 0.2;
  const std::string height = HeightText(textHeight, &h);
  // Each switch counts as on only at exactly 1; other non-zero values are off.
  const bool withPoints = points == 1;

  tw::mapview::DxfWriter out(height);
  using Xyz = tw::mapview::DxfWriter::Xyz;

  // Layer table: each name once, compared without regard to case.
  out.Layer(FeatureLayer(L""));
  if (withPoints && nameLabel == 1) out.Layer(nameLayer);
  if (withPoints && elevLabel == 1) out.Layer(elevLayer);
  if (withPoints && noteLabel == 1) out.Layer(noteLayer);
  if (withPoints && descLabel == 1) out.Layer(descLayer);
  // Names that are empty or hold a space or a dot get no entry in the layer table.
  for (const std::wstring& name : source.AutomapLayersInUse())
    if (!name.empty() && name.find_first_of(L" .") == std::wstring::npos) out.Layer(name);
  if (contours == 1) out.Layer(L"CONTOUR");
  out.BeginEntities();

  if (withPoints) {
    for (const tw::mapview::DxfPoint& p : source.Points()) {
      // A point without an elevation is still drawn, at height 0, but gets no elevation label, so
      // the 0 is not shown as a measured value.
      const bool zDefined = Defined(p.z);
      const double z = zDefined ? p.z : 0.0;
      out.Point(FeatureLayer(p.code), {p.e, p.n, z}, FeaturePointColour(p.code));
      // Labels start a quarter of the text height east of the point and go down 1.25 heights each:
      // with 0.2 that is 0.05 east and 0.25 per line. y moves only when a label is written, so a
      // skipped label leaves no gap.
      const double x = p.e + 0.25 * h;
      double y = p.n;
      auto label = [&](const std::wstring& text, const std::wstring& layerName) {
        out.Text(layerName, text, {x, y, z}, height);
        y -= 1.25 * h;
      };
      if (nameLabel == 1) label(p.name, nameLayer);
      if (descLabel == 1 && !p.code.empty()) label(p.code, descLayer);
      if (elevLabel == 1 && zDefined) {
        std::string t;
        Num(t, p.z, 3);
        label(std::wstring(t.begin(), t.end()), elevLayer);
      }
      if (noteLabel == 1 && !p.note.empty()) label(p.note, noteLayer);
    }
  }

  if (lines == 1) {
    // At least 1, so a zero or negative resolution never reaches the spline.
    const double step = static_cast<double>(std::max(1, source.CurveResolution()));
    for (const tw::mapview::DxfFigure& f : source.Figures()) {
      const auto& nodes = f.nodes;
      if (nodes.size() <= 1) continue;
      std::vector<Xyz> vertices;
      auto vertex = [&](double e, double n, double z) { vertices.push_back({e, n, Defined(z) ? z : 0.0}); };
      const std::size_t count = nodes.size();
      for (std::size_t i = 0; i < count; ++i) {
        const auto& node = nodes[i];
        int t = node.type;
        // A plain node right after a spline node is the end of that spline, so the stretch up to
        // it is curved too.
        if (t == 0 && i > 0 && nodes[i - 1].type == 6) t = 6;
        // This test comes last and overrides the others: a node followed by a type 1, 2 or 3 node
        // is the start of an arc, whatever its own type.
        if (i + 1 < count && (nodes[i + 1].type == 1 || nodes[i + 1].type == 2 || nodes[i + 1].type == 3)) t = 1;
        if (t == 0) {
          vertex(node.e, node.n, node.z);
        } else if (t == 1) {
          // An arc needs its start, the centre or middle node and its end.
          if (i + 2 >= count) continue;
          const auto& mid = nodes[i + 1];
          const auto& end = nodes[i + 2];
          PNT s = MakePnt(node.e, node.n, node.z), m = MakePnt(mid.e, mid.n, mid.z), e = MakePnt(end.e, end.n, end.z);
          const int kind = mid.type == 3 ? 2 : 1;
          const int longArc = mid.type == 2 ? 1 : 0;
          stacalc_initWithPnts(kind, longArc, 0.0, &s, nullptr, &m, nullptr, &e);
          const double r = stacalc_getRadius();
          // Also keeps the loop below finite: a zero radius would give a step of zero, and d would
          // never grow.
          if (r != kNull && r > 0.0 && std::isfinite(r)) {
            // One vertex per degree of arc: a radius of 10 gives steps of about 0.175, so a
            // quarter circle gets about 90 vertices. The loop stops short of the full length
            // because the end node follows in its own turn.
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
          // The outer neighbours are passed only where the spline runs on: the node before when
          // the previous node is of type 6, the node after when this node itself is. A plain node
          // that ends a spline therefore passes null for the node after.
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
      out.Polyline3D(FeatureLayer(f.code), FeatureLineColour(f.code), vertices);
    }
  }

  if (contours == 1) {
    std::string c;
    const bool written = source.WriteContours(&c);
    // The text is added whatever the result; the result only sets the flag. The flag is set on
    // both branches, so the caller need not initialise it, and it may be null.
    out.Append(c);
    if (contoursMissing) *contoursMissing = !written;
  } else if (contoursMissing) {
    *contoursMissing = false;
  }
  return out.Finish();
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
  // Reported after a failed write as well; only the return value tells success from failure.
  if (progress_) progress_(99);
  return ok ? 1 : 0;
}
