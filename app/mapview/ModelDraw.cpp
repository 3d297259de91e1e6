#include "app/mapview/ModelDraw.h"

#include <string>
#include <vector>

#include "app/mapview/DoublePrecision.h"
#include "app/mapview/MapHost.h"
#include "app/mapview/NDCModel.h"
#include "app/shell/MapService.h"
#include "platform/graphics/db/HC.h"
#include "tools/calc/Crds.h"

namespace tw::mapview {

namespace {

bool Exists(long key) { return key != 0 && HC_Show_Existence_By_Key(static_cast<HC_KEY>(key), "self") != 0; }

std::string Narrow(const CString& s) {
  std::string out;
  for (const wchar_t* p = s.GetString(); p && *p; ++p) out += static_cast<char>(*p < 256 ? *p : '?');
  return out;
}

}  // namespace

void KitModelDraw::OpenSegmentByKey(long key) {
  HC_Open_Segment_By_Key(key != 0 ? static_cast<HC_KEY>(key) : model_->GetModelKey());
}

long KitModelDraw::OpenSubSegment(const char* name) { return static_cast<long>(HC_KOpen_Segment(name ? name : "")); }

void KitModelDraw::CloseSegment() { HC_Close_Segment(); }

void KitModelDraw::DeleteByKey(long key) {
  if (Exists(key)) dp_delete_by_key(static_cast<HC_KEY>(key));
}

void KitModelDraw::FlushContents(long key, const char* what) {
  if (!Exists(key)) return;
  char path[1024] = "";
  HC_Show_Segment(static_cast<HC_KEY>(key), path);
  dp_flush_contents(path, what ? what : "everything");
}

void KitModelDraw::SetColorByIndex(const char* what, int index) { HC_Set_Color_By_Index(what, index); }
void KitModelDraw::SetVisibility(const char* options) { HC_Set_Visibility(options); }
void KitModelDraw::SetSelectability(const char* options) { HC_Set_Selectability(options); }
void KitModelDraw::SetTextAlignment(const char* alignment) { HC_Set_Text_Alignment(alignment); }

void KitModelDraw::RestartInk() {
  NDCModel::RestartInk();
  HC_Restart_Ink();
}

void KitModelDraw::InkPnt(double x, double y, double z) { model_->InkXYZ(x, y, z, 1); }

int KitModelDraw::InsertLinePnts(const PNT& a, const PNT& b) { return model_->InsertLinePnts(&a, &b, 1) != 0 ? 1 : 0; }

int KitModelDraw::InsertArcPnts(const PNT& a, const PNT& m, const PNT& b) {
  return model_->InsertArcPnts(&a, &m, &b) != 0 ? 1 : 0;
}

long KitModelDraw::InsertPolygon(int count, const double* points) {
  if (count < 3 || !points) return 0;
  std::vector<HPoint> local(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    double p[3] = {points[3 * i], points[3 * i + 1], points[3 * i + 2]};
    model_->ToLocal(p);
    local[i] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
  }
  return static_cast<long>(HC_KInsert_Polygon(count, local.data()));
}

long KitModelDraw::InsertText(double x, double y, double z, const CString& text) {
  return static_cast<long>(model_->InsertText(x, y, z, Narrow(text).c_str()));
}

long KitModelDraw::InsertMarker(double x, double y, double z) {
  return static_cast<long>(model_->InsertMarker(x, y, z, 1));
}

long KitModelDraw::InsertShell(int vertexCount, const float* vertices, int faceListLength, const int* faceList) {
  if (vertexCount <= 0 || !vertices || faceListLength <= 0 || !faceList) return 0;
  return static_cast<long>(model_->InsertShell(vertexCount, vertices, faceListLength, faceList, 1));
}

void KitModelDraw::SetFaceColor(long shellKey, int face, int index) {
  if (shellKey == 0) return;
  HC_Open_Geometry(static_cast<HC_KEY>(shellKey));
  HC_Open_Face(face);
  HC_Set_Color_By_Index("faces", index);
  HC_Close_Face();
  HC_Close_Geometry();
}

void KitModelDraw::ClearWorkareaMarkers(int set) { model_->ClearWorkareaMarkers(set); }

void KitModelDraw::DrawWorkareaPoint(const PNT& at, int symbol, int set, const CString& label) {
  model_->DrawWorkareaPoint(&at, symbol, set, 0, label.IsEmpty() ? nullptr : label.GetString(), 1);
}

void KitModelDraw::LocalOrigin(double& x, double& y, double& z) {
  x = y = z = 0.0;
  if (model_->IsOriginDefined()) model_->GetOrigin(&x, &y, &z);
}

void KitModelDraw::UpdateMap() { tw::shell::GetMapService().UpdateMap(0); }

int KitModelDraw::ForegroundColour() { return GetMapHost().ForegroundColorIndex(); }
int KitModelDraw::BackgroundColour() { return GetMapHost().BackgroundColorIndex(); }

}  // namespace tw::mapview
