/*
 * Turns requests on DXF layers into edits and queries of the HOOPS scene, working by segment and
 * item key. Keys can go stale because others may delete geometry, so methods taking a key test it
 * first and do nothing, or return an empty result, when it is gone. The geometry readers go
 * through KindOf before fetching double-precision coordinates. Deleting or flushing a segment also
 * drops a selection that vanished with it.
 */
#include "app/mapview/DxfSceneGraphics.h"

#include <cstring>
#include <string>

#include "app/mapview/DoublePrecision.h"
#include "app/mapview/NDCModel.h"
#include "app/shell/MapService.h"
#include "platform/graphics/db/HC.h"

namespace tw::mapview {

using tw::jobdata::DxfPoint3;

bool DxfSceneGraphics::Exists(long key) const { return key != 0 && HC_Show_Existence_By_Key(key, "self"); }

long DxfSceneGraphics::CreateSegment(long parent, const CString& name) {
  (void)name;  // the file's names never reach the kit as segment paths
  // A zero or stale parent falls back to the model's own segment; with no model either, the result
  // is 0.
  const HC_KEY under = parent && Exists(parent) ? parent : (model_ ? model_->GetModelKey() : 0);
  if (!under) return 0;
  static long next = 0;
  char neutral[32];
  // The counter is shared by all instances, so names run "dxf 1", "dxf 2" and so on. A repeated
  // name under one parent would reopen the existing segment instead of making a new one.
  std::snprintf(neutral, sizeof neutral, "dxf %ld", ++next);
  HC_Open_Segment_By_Key(under);
  const HC_KEY key = HC_KOpen_Segment(neutral);
  HC_Close_Segment();
  HC_Close_Segment();
  return key;
}

void DxfSceneGraphics::DeleteSegment(long key) {
  // The reader may have deleted the segment already (a file taken away).
  if (!Exists(key)) return;
  if (selection_ && !Exists(selection_)) selection_ = 0;
  dp_delete_by_key(key);
  // The selected item may have lain inside the deleted segment, so it is tested again after the
  // deletion.
  if (selection_ && !Exists(selection_)) selection_ = 0;
}

void DxfSceneGraphics::FlushSegment(long key) {
  if (!Exists(key)) return;
  HC_Open_Segment_By_Key(key);
  dp_flush_contents(".", "everything");
  HC_Close_Segment();
  if (selection_ && !Exists(selection_)) selection_ = 0;
}

void DxfSceneGraphics::FlushBlockLibrary() { dp_flush_contents("?include library/block", "everything"); }

void DxfSceneGraphics::SetTextVisible(long key, bool on) {
  if (!Exists(key)) return;
  HC_Open_Segment_By_Key(key);
  HC_Set_Visibility(on ? "text=on" : "text=off");
  HC_Close_Segment();
}

void DxfSceneGraphics::SetVisible(long key, bool on) {
  if (!Exists(key)) return;
  HC_Open_Segment_By_Key(key);
  // Removing the local setting lets the segment inherit visibility from its parents again, which
  // forcing it on would override.
  if (on) HC_UnSet_Visibility();
  else HC_Set_Visibility("everything=off");
  HC_Close_Segment();
}

void DxfSceneGraphics::UpdateMap() { tw::shell::GetMapService().UpdateMap(0); }

tw::jobdata::DxfGraphics::Kind DxfSceneGraphics::KindOf(long key) const {
  if (!Exists(key)) return Kind::None;
  char type[64] = "";
  HC_Show_Key_Type(key, type);
  if (std::strcmp(type, "marker") == 0) return Kind::Marker;
  if (std::strcmp(type, "polyline") == 0) return Kind::Polyline;
  if (std::strcmp(type, "circular arc") == 0) return Kind::Arc;
  if (std::strcmp(type, "text") == 0) return Kind::Text;
  return Kind::Other;
}

bool DxfSceneGraphics::Marker(long key, DxfPoint3& at) const {
  if (KindOf(key) != Kind::Marker) return false;
  dp_show_marker(key, &at.x, &at.y, &at.z);
  return true;
}

std::vector<DxfPoint3> DxfSceneGraphics::Polyline(long key) const {
  if (KindOf(key) != Kind::Polyline) return {};
  int count = 0;
  // The first call passes no buffer and only obtains the count that sizes the array; 4 points need
  // 12 doubles, and point 2 sits at indexes 6 to 8.
  dp_show_polyline(key, &count, nullptr);
  if (count <= 0) return {};
  std::vector<double> xyz(static_cast<std::size_t>(count) * 3);
  dp_show_polyline(key, &count, xyz.data());
  std::vector<DxfPoint3> out;
  for (int i = 0; i < count; ++i) out.push_back({xyz[i * 3], xyz[i * 3 + 1], xyz[i * 3 + 2]});
  return out;
}

bool DxfSceneGraphics::Arc(long key, DxfPoint3& start, DxfPoint3& middle, DxfPoint3& end) const {
  if (KindOf(key) != Kind::Arc) return false;
  double s[3], m[3], e[3];
  dp_show_circular_arc(key, s, m, e);
  start = {s[0], s[1], s[2]};
  middle = {m[0], m[1], m[2]};
  end = {e[0], e[1], e[2]};
  return true;
}

// Without a model or a defined origin, the caller gets a default-constructed point.
DxfPoint3 DxfSceneGraphics::SceneOrigin() const {
  DxfPoint3 o;
  if (model_ && model_->IsOriginDefined()) model_->GetOrigin(&o.x, &o.y, &o.z);
  return o;
}

}  // namespace tw::mapview
