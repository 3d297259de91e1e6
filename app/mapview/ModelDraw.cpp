/*
 * Carries the job model's drawing requests to the HOOPS segment tree through the map's model.
 * HOOPS keeps a stack of open segments, and inserts and attributes go to the innermost one, so a
 * caller opens a segment, draws into it and closes it again while opened_ counts the depth. One
 * shared drawing object serves the job data: InstallModelDrawing gives it a model and registers
 * it, and RemoveModelDrawing undoes both when that model goes. Without a model or an open segment,
 * the insert calls that return a key or count give 0.
 */
#include "app/mapview/ModelDraw.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/jobdata/LXDocLQ.h"
#include "app/mapview/DoublePrecision.h"
#include "app/mapview/MapHostCalls.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/MapDrawing.h"
#include "app/mapview/NDCView.h"
#include "app/shell/MapService.h"
#include "tools/calc/Crds.h"

namespace tw::mapview {

namespace {
// The bitmap marking the points of a drawn cross section.
constexpr int kSectionSymbol = 2639;
}  // namespace

void MapModelDrawSeam::OpenSegmentByKey(long key) {
  // A zero key opens nothing and is not counted, so a CloseSegment paired with it would close the
  // enclosing segment if one is open.
  if (!model_ || !key) return;
  HC_Open_Segment_By_Key(static_cast<HC_KEY>(key));
  ++opened_;
}

long MapModelDrawSeam::OpenSubSegment(const char* name) {
  // The name is looked up below the open segment, hence the need for one. A result of 0 from this
  // check means that nothing was opened, and no CloseSegment may follow it.
  if (!model_ || opened_ == 0 || !name) return 0;
  const HC_KEY key = HC_KOpen_Segment(name);
  ++opened_;
  return static_cast<long>(key);
}

void MapModelDrawSeam::CloseSegment() {
  // The model is not tested here: segments opened before the model was taken off still have to be
  // closed to keep the HOOPS stack balanced.
  if (opened_ == 0) return;
  HC_Close_Segment();
  --opened_;
}

void MapModelDrawSeam::DeleteByKey(long key) {
  // A key can outlive its geometry, for instance when a parent segment was flushed, so its
  // existence is checked before the delete.
  if (model_ && key && HC_Show_Existence_By_Key(static_cast<HC_KEY>(key), "self"))
    dp_delete_by_key(static_cast<HC_KEY>(key));
}

void MapModelDrawSeam::FlushContents(long key, const char* what) {
  if (model_ && key && what) dp_flush_contents(SegmentPathOf(key).c_str(), what);
}

void MapModelDrawSeam::SetColorByIndex(const char* what, int index) {
  if (opened_ && what) HC_Set_Color_By_Index(what, index);
}

void MapModelDrawSeam::SetVisibility(const char* options) {
  if (opened_ && options) HC_Set_Visibility(options);
}

void MapModelDrawSeam::SetSelectability(const char* options) {
  if (opened_ && options) HC_Set_Selectability(options);
}

void MapModelDrawSeam::SetTextAlignment(const char* alignment) {
  if (opened_ && alignment) HC_Set_Text_Alignment(alignment);
}

void MapModelDrawSeam::RestartInk() {
  if (model_) NDCModel::RestartInk();
}

void MapModelDrawSeam::InkPnt(double x, double y, double z) {
  if (model_ && opened_) model_->InkXYZ(x, y, defined(z) ? z : 0.0, 1);
}

int MapModelDrawSeam::InsertLinePnts(const PNT& a, const PNT& b) {
  if (!model_ || !opened_) return 0;
  const PNT p = DrawnPnt(a), q = DrawnPnt(b);
  return model_->InsertLinePnts(&p, &q, 1) != 0 ? 1 : 0;
}

int MapModelDrawSeam::InsertArcPnts(const PNT& a, const PNT& m, const PNT& b) {
  if (!model_ || !opened_) return 0;
  const PNT p = DrawnPnt(a), q = DrawnPnt(m), r = DrawnPnt(b);
  return model_->InsertArcPnts(&p, &q, &r) != 0 ? 1 : 0;
}

long MapModelDrawSeam::InsertPolygon(int count, const double* points) {
  if (!model_ || !opened_ || count < 3 || !points) return 0;
  std::vector<HPoint> local(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    double p[3] = {points[3 * i], points[3 * i + 1], defined(points[3 * i + 2]) ? points[3 * i + 2] : 0.0};
    // The shift to the local origin is done in doubles, before the narrowing to float. A float
    // near 500000 has steps of about 0.03, which would be visible in the polygon's corners.
    model_->ToLocal(p);
    local[static_cast<std::size_t>(i)] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
  }
  return static_cast<long>(HC_KInsert_Polygon(count, local.data()));
}

long MapModelDrawSeam::InsertText(double x, double y, double z, const CString& text) {
  if (!model_ || !opened_) return 0;
  return static_cast<long>(model_->InsertText(x, y, z, NarrowText(text).c_str()));
}

long MapModelDrawSeam::InsertMarker(double x, double y, double z) {
  if (!model_ || !opened_) return 0;
  return static_cast<long>(model_->InsertMarker(x, y, defined(z) ? z : 0.0, 1));
}

void MapModelDrawSeam::InsertSectionPoint(double offset, double height, int symbol) {
  if (!model_) return;
  // Offset and height are the section's own plane coordinates, so they go in without the shift to
  // the map's local origin.
  HC_Insert_Ink(offset, height, 0.0);
  if (!symbol) return;
  // The section symbol is loaded once and kept for the program's life; without it the point
  // is only inked.
  static struct {
    bool loaded = false;
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
  } image;
  // A failed load leaves the flag false, and the next point with a symbol tries again.
  if (!image.loaded) image.loaded = model_->LoadSymbolImage(kSectionSymbol, &image.pixels, &image.width, &image.height);
  if (!image.pixels.empty())
    HC_Insert_Image(offset, height, 0.0, "rgb", image.width, image.height, image.pixels.data());
}

long MapModelDrawSeam::InsertShell(int vertexCount, const float* vertices, int faceListLength, const int* faceList) {
  if (!model_ || !opened_) return 0;
  return static_cast<long>(model_->InsertShell(vertexCount, vertices, faceListLength, faceList, 1));
}

void MapModelDrawSeam::SetFaceColor(long shellKey, int face, int index) {
  if (!model_ || !shellKey) return;
  // The face can be opened only inside its shell's geometry, and the two are closed in reverse
  // order. These opens are balanced here and stay out of opened_.
  HC_Open_Geometry(static_cast<HC_KEY>(shellKey));
  HC_Open_Face(face);
  HC_Set_Color_By_Index("faces", index);
  HC_Close_Face();
  HC_Close_Geometry();
}

void MapModelDrawSeam::SetEdgeColor(long shellKey, int vertex1, int vertex2, int index) {
  if (!model_ || !shellKey) return;
  HC_Open_Geometry(static_cast<HC_KEY>(shellKey));
  HC_Open_Edge(vertex1, vertex2);
  HC_Set_Color_By_Index("edges", index);
  HC_Close_Edge();
  HC_Close_Geometry();
}

void MapModelDrawSeam::ClearWorkareaMarkers(int set) {
  if (model_) model_->ClearWorkareaMarkers(set);
}

void MapModelDrawSeam::DrawWorkareaPoint(const PNT& at, int symbol, int set, const CString& label) {
  if (!model_) return;
  const PNT p = DrawnPnt(at);
  model_->DrawWorkareaPoint(&p, symbol, set, 0, label.IsEmpty() ? nullptr : label.GetString(), 1);
}

void MapModelDrawSeam::CentreOn(const PNT& at) {
  NDCView* view = tw::shell::GetMapService().GetNDCView();
  if (!model_ || !view) return;
  // A fit still waiting is run first; coming after the centring it would move the camera away from
  // the point.
  tw::shell::GetMapService().FitIfPending();
  const PNT p = DrawnPnt(at);
  view->CenterOnPnt(&p, 0);
}

void MapModelDrawSeam::LocalOrigin(double& x, double& y, double& z) {
  // Zeros are written first, so a caller without a model gets a zero shift rather than unset
  // values.
  x = y = z = 0.0;
  if (model_) model_->GetOrigin(&x, &y, &z);
}

void MapModelDrawSeam::UpdateMap() {
  if (model_) tw::shell::GetMapService().UpdateMap(0);
}

void MapModelDrawSeam::ZoomToKey(long key) {
  if (!model_ || !key || !HC_Show_Existence_By_Key(static_cast<HC_KEY>(key), "self")) return;
  HPoint lo, hi;
  if (!HC_Compute_Circumcuboid_By_Key(static_cast<HC_KEY>(key), &lo, &hi)) return;
  NDCView* view = tw::shell::GetMapService().GetNDCView();
  if (!view) return;
  double ox = 0, oy = 0, oz = 0;
  // The box is in local coordinates but ZoomToPnts expects model coordinates and subtracts the
  // origin itself, so the origin is added back: local 12 with an origin of 500000 is passed as
  // 500012.
  model_->GetOrigin(&ox, &oy, &oz);
  PNT a, b;
  crds_initPnt(&a);
  crds_initPnt(&b);
  a.E = std::min(lo.x, hi.x) + ox, a.N = std::min(lo.y, hi.y) + oy, a.Z = lo.z + oz;
  b.E = std::max(lo.x, hi.x) + ox, b.N = std::max(lo.y, hi.y) + oy, b.Z = hi.z + oz;
  view->ZoomToPnts(&a, &b, 0.1);
}

int MapModelDrawSeam::ForegroundColour() { return host::ForegroundColorIndex(); }

int MapModelDrawSeam::BackgroundColour() { return host::BackgroundColorIndex(); }

int MapModelDrawSeam::MapColourScheme() { return host::MapColorScheme(); }

namespace {
MapModelDrawSeam& TheModelDrawing() {
  // A static object, so the pointer registered with the job data stays valid after the install
  // returns.
  static MapModelDrawSeam draw;
  return draw;
}
}  // namespace

void InstallModelDrawing(NDCModel* model) {
  MapModelDrawSeam& draw = TheModelDrawing();
  draw.SetModel(model);
  tw::jobdata::SetModelDrawSeam(&draw);
  // The document gets the new model's key along with the drawing, or 0 when the model is null.
  theLXDoc().SetModelKey(model ? static_cast<long>(model->GetModelKey()) : 0);
}

void RemoveModelDrawing(NDCModel* model) {
  MapModelDrawSeam& draw = TheModelDrawing();
  // When a newer model has been installed before the old one goes, the drawing already belongs to
  // the newer one and is left alone.
  if (draw.Model() != model) return;
  draw.SetModel(nullptr);
  // The registration is cleared only if it still points here; a drawing registered by someone else
  // stays.
  if (tw::jobdata::GetModelSeams().draw == &draw) tw::jobdata::SetModelDrawSeam(nullptr);
}

}  // namespace tw::mapview
