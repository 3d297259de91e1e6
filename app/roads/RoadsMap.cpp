/*
 * Draws into named segments below the map's scene and passes construction lines on to the map
 * model. The model is looked up again on each call, and drawing is skipped when there is none.
 * OpenWorkarea and CloseWorkarea bracket the segment work.
 */
#include "app/roads/RoadsMap.h"

#include "app/jobdata/AlignmentLQ.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "platform/graphics/db/HC.h"

namespace tw::roads {

namespace {
// Opens "workarea"/name under the map's scene; 0 when there is no map.
HC_KEY OpenWorkarea(const char* name) {
  NDCModel* model = tw::mapview::ToolsModel();
  if (!model || !model->GetViewSceneKey()) return 0;
  HC_Open_Segment_By_Key(model->GetViewSceneKey());
  HC_Open_Segment("workarea");
  const HC_KEY key = HC_KOpen_Segment(name);
  HC_Flush_Contents(".", "everything");
  return key;
}
// Closes the sub-segment, "workarea" and the scene, in that order. Call it only after OpenWorkarea
// returned a key, or segments opened elsewhere get closed.
void CloseWorkarea() {
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
}
}  // namespace

// Leaves the refresh to the caller, unlike HighlightAlignment.
void FlushWorkarea(const char* name) {
  if (OpenWorkarea(name)) CloseWorkarea();
}

void HighlightAlignment(AlignmentLQ* alignment, int monochrome) {
  if (!OpenWorkarea("alignment")) return;
  if (alignment) {
    HC_Set_Color(monochrome ? "geometry=black" : "geometry=blue");
    HC_Set_Line_Weight(2.0);
    alignment->DrawElements();
  }
  CloseWorkarea();
  UpdateMap();
}

void ClearConstructionLines(int group) {
  if (NDCModel* model = tw::mapview::ToolsModel()) model->ClearConstructionLines(group);
}

void DrawConstructionLine(const PNT& a, const PNT& b, int colour, int kind) {
  if (NDCModel* model = tw::mapview::ToolsModel()) model->DrawConstructionLine(&a, &b, colour, kind, 0);
}

void UpdateMap() { tw::mapview::ToolsUpdateMap(0); }

}  // namespace tw::roads
