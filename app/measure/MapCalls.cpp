/*
 * Turns the measuring module's drawing and pick requests into calls on the application's map view,
 * its model and the main frame. The targets are looked up afresh for each request through small
 * accessors, so no map pointer is held here that could outlive the view. The one piece of state is
 * the pick requester: StartPick stores it, the frame's tool reports to Picked, and Picked passes
 * code and point on.
 */
#include "app/measure/MapCalls.h"

#include <cstdio>

#include "app/jobdata/CgPointLQ.h"
#include "app/mapview/BackGndMgrDlg.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "platform/graphics/db/HC.h"

namespace tw::measure::map {
namespace {

CLindquayApp* App() { return GetLindquayApp(); }
NDCView* View() { return App() ? App()->GetNDCView() : nullptr; }
NDCModel* Model() {
  NDCView* view = View();
  return view ? view->GetNDCModel() : nullptr;
}
CMainFrame* Frame() { return App() ? App()->GetMainFrame() : nullptr; }

// The pick's requester; the frame's select-point tool calls back with its own point type.
PickCallback g_callback = nullptr;
// The requester is copied before the call, so a callback that starts another pick can replace
// g_callback while it is still running.
void Picked(int code, CgPointLQ* point) {
  if (PickCallback c = g_callback) c(code, point);
}

}  // namespace

int Exists() { return View() ? 1 : 0; }

void DrawSetup(const SetupDrawing& d) {
  NDCView* view = View();
  NDCModel* model = view ? view->GetNDCModel() : nullptr;
  // With no orientation key there is no segment to open, so the drawing is left as it is.
  if (!model || !view->GetOrientationKey()) return;
  HC_Open_Segment_By_Key(view->GetOrientationKey());
  // The old setup goes first, so a SetupDrawing with no flag set simply erases it.
  HC_Flush_Contents(".", "everything");
  HC_Set_Line_Pattern("....");
  HC_Set_Color_By_Index("lines", 8);
  HC_Set_Visibility("lines=on,markers=on,text=on");
  auto mark = [&](const PNT& p, const char* symbol) {
    // ToLocalPnt works in place, so it gets a copy and the caller's point keeps its own
    // coordinates.
    PNT local = p;
    model->ToLocalPnt(&local);
    HC_Set_Marker_Symbol(symbol);
    HC_Insert_Marker(local.E, local.N, local.Z);
    char label[80];
    // The name is wide text and the segment text is narrow; a long name is cut to fit the 80 bytes
    // with its terminator.
    std::snprintf(label, sizeof label, "%ls", p.name);
    HC_Insert_Text(local.E, local.N, local.Z, label);
  };
  if (d.hasOccupied) mark(d.occupied, "(*)");
  if (d.hasBacksight) mark(d.backsight, "[]");
  if (d.hasOccupied && d.hasBacksight) model->InsertLinePnts(&d.occupied, &d.backsight, 1);
  // The ray starts at d.occupied whatever hasOccupied says, so whoever sets hasRay must fill in
  // the occupied point too.
  if (d.hasRay) model->InsertLinePnts(&d.occupied, &d.rayEnd, 1);
  HC_Close_Segment();
}

DrawingExtent Extent() {
  DrawingExtent x;
  CBackGndMgrDlg* mgr = App() ? App()->GetBackgroundMgrDlg() : nullptr;
  if (!mgr) return x;
  const LayerExtents e = mgr->GetLayerExtents();
  x.valid = e.valid, x.north = e.top, x.south = e.bottom, x.west = e.left, x.east = e.right;
  return x;
}

void SetMessage(const CString& text) {
  if (NDCView* v = View()) v->SetMapMessage(text.GetString(), 0);
}

void ClearNavigation() {
  if (NDCView* v = View()) v->ClearNavigation();
}

void CenterOn(const PNT& pnt) {
  if (NDCView* v = View()) v->CenterOnPnt(&pnt, 0);
}

void Update() {
  if (NDCView* v = View()) v->UpdateMap(0);
}

void RequestUpdate() {
  if (NDCView* v = View()) v->RequestUpdate(0);
}

void StartPick(const CString& prompt, PickCallback callback) {
  // Stored before the tool goes on, so that even a pick reported during activation reaches the new
  // requester.
  g_callback = callback;
  if (CMainFrame* f = Frame()) f->ActivateSelectPointTool(1, prompt.GetString(), nullptr, &Picked, 0, nullptr);
}

void EndPick() {
  if (CMainFrame* f = Frame()) f->ActivateSelectPointTool(0, nullptr, nullptr, nullptr, 0, nullptr);
}

void ClearPickRequest() {
  if (CMainFrame* f = Frame()) f->ClearPickRequest();
}

void DrawConstructionLine(const PNT& from, const PNT& to) {
  if (NDCModel* model = Model()) model->DrawConstructionLine(&from, &to, 5, 1, 0);
}

void ClearSketch(const char* name) {
  if (NDCModel* model = Model()) model->ClearSketch(name);
}

void DrawSketch(const char* name, const MapSketch& s) {
  NDCModel* model = Model();
  const HC_KEY key = model ? model->BeginSketch(name) : 0;
  if (!key) return;
  for (const MapSketch::Line& l : s.lines) model->InsertLineSegment(key, &l.from, &l.to, l.colour, l.pattern, 1, 1);
  // The inner size is the marker's size less the contrast size: 1.0 with a contrast of 0.25 gives
  // 0.75, and no contrast gives 0.
  for (const MapSketch::Marker& m : s.markers)
    model->InsertSketchMarker(key, &m.at, m.colour, "(*)", m.size, m.contrastSize > 0 ? m.size - m.contrastSize : 0,
                              m.contrastColour);
  // Lines and markers are inserted by key, but DrawSymbolPnt takes none, so the sketch's segment
  // is opened around the symbols.
  HC_Open_Segment_By_Key(key);
  for (const MapSketch::Symbol& y : s.symbols) model->DrawSymbolPnt(&y.at, y.symbol, 1);
  HC_Close_Segment();
}

void SetPickListener(Object* listener) {
  if (CMainFrame* f = Frame()) f->SetPickListener(2, listener);
}

void EndMapTool() { tw::mapview::EndMapTool(); }

void DrawWorkareaPoint(const PNT& at) {
  if (NDCModel* model = Model()) model->DrawWorkareaPoint(&at, 521, 1, 0, nullptr, 1);
}

void ClearConstruction() {
  if (NDCModel* model = Model()) {
    // Group 0 is where DrawConstructionLine draws and set 1 is where DrawWorkareaPoint puts its
    // markers; groups and sets beyond these three calls must be cleared by number.
    model->ClearConstructionLines(0);
    model->ClearConstructionLines(1);
    model->ClearWorkareaMarkers(1);
  }
}

void ClearConstructionLines(int group) {
  if (NDCModel* model = Model()) model->ClearConstructionLines(group);
}

void ClearWorkareaMarkers(int set) {
  if (NDCModel* model = Model()) model->ClearWorkareaMarkers(set);
}

void DrawWorkareaMarker(const PNT& at, int image, int set) {
  if (NDCModel* model = Model()) model->DrawWorkareaPoint(&at, image, set, 0, nullptr, 1);
}

void DrawConstructionSegment(const PNT& from, const PNT& to, int colour, int group) {
  if (NDCModel* model = Model()) model->DrawConstructionLine(&from, &to, colour, 1, group);
}

void DrawConstructionCircle(const PNT& c, double radius, int colour, int group) {
  NDCModel* model = Model();
  // Written as a negated comparison so that a NaN radius is refused along with zero and negative
  // ones.
  if (!model || !(radius > 0.0)) return;
  // Two half circles between the points west and east of the centre, over north and south.
  PNT w = c, e = c, n = c, s = c;
  w.E -= radius, e.E += radius, n.N += radius, s.N -= radius;
  model->DrawConstructionArcPnt(&w, &n, &e, 0, colour, 1, group);
  model->DrawConstructionArcPnt(&e, &s, &w, 0, colour, 1, group);
}

void ZoomToPoints(const PNT& a, const PNT& b) {
  if (NDCView* v = View()) v->ZoomToPnts(&a, &b, 0.1);
}

}  // namespace tw::measure::map
