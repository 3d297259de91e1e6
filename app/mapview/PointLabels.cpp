#include "app/mapview/PointLabels.h"

#include <algorithm>
#include <cmath>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "tools/calc/Crds.h"

namespace tw::mapview {

namespace {

constexpr double kPixelsPerLabel = 200.0;

bool Defined(double v) { return std::isfinite(v) && v != -99999999.0; }

// The window's size in pixels; false when it has none.
bool WindowPixels(NDCView& view, double* width, double* height) {
  HPoint p0{0, 0, 0}, p1{0, 0, 0};
  const HPoint w0{-1, -1, 0}, w1{1, 1, 0};
  if (!HC_Compute_Coordinates_By_Key(view.GetSceneKey(), "local window", &w0, "local pixels", &p0) ||
      !HC_Compute_Coordinates_By_Key(view.GetSceneKey(), "local window", &w1, "local pixels", &p1))
    return false;
  *width = std::fabs(double(p1.x) - p0.x);
  *height = std::fabs(double(p1.y) - p0.y);
  return *width > 0.0 && *height > 0.0;
}

}  // namespace

bool LabelWindow(NDCView& view, double box[4], double* area) {
  NDCModel* model = view.GetNDCModel();
  if (!model) return false;
  const HC_KEY scene = view.GetSceneKey();
  // The window's corners in the local frame (all four, so a turned map is covered too), and
  // its size in pixels.
  const HPoint corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  for (const HPoint& c : corners) {
    HPoint w{0, 0, 0};
    if (!HC_Compute_Coordinates_By_Key(scene, "local window", &c, "world", &w)) return false;
    lo[0] = std::min(lo[0], double(w.x)), hi[0] = std::max(hi[0], double(w.x));
    lo[1] = std::min(lo[1], double(w.y)), hi[1] = std::max(hi[1], double(w.y));
  }
  HPoint p0{0, 0, 0}, p1{0, 0, 0};
  const HPoint w0{-1, -1, 0}, w1{1, 1, 0};
  HC_Compute_Coordinates_By_Key(scene, "local window", &w0, "local pixels", &p0);
  HC_Compute_Coordinates_By_Key(scene, "local window", &w1, "local pixels", &p1);
  *area = std::fabs(double(p1.x) - p0.x) * std::fabs(double(p1.y) - p0.y);
  if (!(*area > 0.0)) return false;
  double oe = 0.0, on = 0.0, oz = 0.0;
  if (model->IsOriginDefined()) model->GetOrigin(&oe, &on, &oz);
  box[0] = lo[0] + oe, box[1] = lo[1] + on, box[2] = hi[0] + oe, box[3] = hi[1] + on;
  return true;
}

bool LabelPixel(NDCView& view, double easting, double northing, double elevation, double* x, double* y) {
  NDCModel* model = view.GetNDCModel();
  if (!model) return false;
  const HPoint local{static_cast<float>(model->ToLocalX(easting)), static_cast<float>(model->ToLocalY(northing)),
                     static_cast<float>(Defined(elevation) ? model->ToLocalZ(elevation) : 0.0)};
  HPoint px{0, 0, 0};
  if (!HC_Compute_Coordinates_By_Key(view.GetSceneKey(), "world", &local, "local pixels", &px)) return false;
  *x = px.x, *y = px.y;
  return true;
}

void PlaceLabels(double x, double y, const std::wstring& id, const std::wstring& code, const std::wstring& elevation,
                 MapLabels& out) {
  if (!id.empty()) out.items.push_back({x + 8, y - 6, id, false});
  if (!code.empty()) out.items.push_back({x + 8, y + 6, code, false});
  if (!elevation.empty()) out.items.push_back({x - 3, y - 6, elevation, true});
}

bool FitLabels(MapLabels& out, std::size_t first, double width, double height,
               std::vector<std::array<double, 4>>& taken) {
  const double h = std::max(1, out.pixelHeight);
  // An average character of the map's fonts is a little over half as wide as the font is high.
  const double perChar = 0.6 * h;
  std::vector<std::array<double, 4>> boxes;
  for (std::size_t i = first; i < out.items.size(); ++i) {
    gk::qt::PictureText& t = out.items[i];
    const double w = perChar * static_cast<double>(t.text.size());
    // Inside the window: the left and right edges first, then the top and bottom.
    double left = t.rightAligned ? t.x - w : t.x;
    left = std::max(0.0, std::min(left, width - w));
    t.x = t.rightAligned ? left + w : left;
    t.y = std::max(0.0, std::min(t.y, height - h));
    boxes.push_back({left, t.y, left + w, t.y + h});
  }
  for (const auto& b : boxes)
    for (const auto& k : taken)
      if (b[0] < k[2] && k[0] < b[2] && b[1] < k[3] && k[1] < b[3]) return false;
  taken.insert(taken.end(), boxes.begin(), boxes.end());
  return true;
}

void BuildPointLabels(NDCView& view, const LabelOptions& options, const std::vector<CgPointsLQ*>& groups,
                      MapLabels& out) {
  if (!options.id && !options.desc && !options.elev) return;
  double box[4], area = 0.0;
  if (!LabelWindow(view, box, &area)) return;
  // One pass over each group finds its visible points in the window; the level of detail
  // counts them and only they are labelled. With the level of detail on, the count stops once
  // the window holds more points than it labels (a whole job seen at once is not walked).
  const bool lod = options.lod && view.GetProjMode() != 1;
  const std::size_t most = static_cast<std::size_t>(area / kPixelsPerLabel);
  std::vector<std::vector<CgPointLQ*>> inside(groups.size());
  std::size_t count = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!groups[g]) continue;
    groups[g]->PointsInWindow(box[0], box[1], box[2], box[3], inside[g],
                              lod ? most - std::min(most, count) : static_cast<std::size_t>(-1));
    count += inside[g].size();
    if (lod && count > most) break;
  }
  if (lod && count > 0 && area / static_cast<double>(count) < kPixelsPerLabel) return;
  double width = 0.0, height = 0.0;
  const bool fit = options.fit && WindowPixels(view, &width, &height);
  std::vector<std::array<double, 4>> taken;
  out.items.reserve(out.items.size() + 3 * count);
  for (const std::vector<CgPointLQ*>& points : inside) {
    for (CgPointLQ* p : points) {
      double x = 0.0, y = 0.0;
      if (!LabelPixel(view, p->getEasting(), p->getNorthing(), p->getElevation(), &x, &y)) continue;
      const CgPointsLQ::Label label = CgPointsLQ::LabelOf(p, options.id, options.desc, options.elev);
      const std::size_t first = out.items.size();
      PlaceLabels(x, y, label.id.GetString(), label.code.GetString(), label.elevation.GetString(), out);
      if (fit && !FitLabels(out, first, width, height, taken)) out.items.resize(first);
    }
  }
}

}  // namespace tw::mapview
