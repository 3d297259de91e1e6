#include "app/rawdata/FigureMap.h"

#include <cmath>
#include <string>

#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/mapview/DoublePrecision.h"
#include "app/mapview/MapHostCalls.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/MapDrawing.h"
#include "app/shell/MapService.h"
#include "tools/calc/StaCalc.h"

namespace tw::rawdata {

long MapFigureSeam::FigureSegment(figure_rec* fig) {
  (void)fig;
  if (!model_) return 0;
  HC_Open_Segment_By_Key(model_->GetModelKey());
  HC_Open_Segment("figures");
  // A figure line tapped on the map answers for the job's points (the map's pick then asks
  // the figure model for the node by the line's key).
  if (CgPointsLQ* points = tw::jobdata::theJobPoints())
    HC_Set_User_Index(0, static_cast<const void*>(static_cast<Object*>(points)));
  // Figure lines without a style of their own show in the map's foreground colour.
  HC_Set_Color_By_Index("lines", tw::mapview::host::ForegroundColorIndex());
  const HC_KEY key = HC_KOpen_Segment("");
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
  return static_cast<long>(key);
}

void MapFigureSeam::EmptySegment(long seg) {
  if (model_ && seg) dp_flush_contents(tw::mapview::SegmentPathOf(seg).c_str(), "everything");
}

void MapFigureSeam::DeleteSegment(long seg) {
  if (model_ && seg) dp_delete_by_key(static_cast<HC_KEY>(seg));
}

long MapFigureSeam::InsertLine(long seg, const PNT& a, const PNT& b) {
  if (!model_ || !seg) return 0;
  const PNT p = tw::mapview::DrawnPnt(a), q = tw::mapview::DrawnPnt(b);
  HC_Open_Segment_By_Key(static_cast<HC_KEY>(seg));
  const HC_KEY key = model_->InsertLinePnts(&p, &q, 1);
  HC_Close_Segment();
  return static_cast<long>(key);
}

void MapFigureSeam::InsertArrow(long seg, const char* callback, const PNT& at, double azimuth) {
  if (!model_ || !seg || !callback || azimuth == kUndefinedDirection) return;
  // The map's arrow callback puts the head on the last leg of a polyline: a short stub along
  // the direction of travel, ending where the figure ends, carries it (arcs included, whose
  // stub is their tangent there).
  constexpr double kStub = 0.05;
  const double r = azimuth * 0.01745329251994;
  const PNT end = tw::mapview::DrawnPnt(at);
  PNT from = end;
  from.E -= kStub * std::sin(r);
  from.N -= kStub * std::cos(r);
  HC_Open_Segment_By_Key(static_cast<HC_KEY>(seg));
  HC_KOpen_Segment("");
  HC_Set_Callback("draw dc polyline = arrow_line");
  model_->InsertLinePnts(&from, &end, 1);
  HC_Close_Segment();
  HC_Close_Segment();
}

long MapFigureSeam::InsertArc(long seg, const PNT& start, const PNT& centre, const PNT& end, int longArc) {
  if (!model_ || !seg) return 0;
  // The arc's middle point at half its length, the short or the long way about the centre.
  PNT s = tw::mapview::DrawnPnt(start), c = tw::mapview::DrawnPnt(centre), e = tw::mapview::DrawnPnt(end);
  stacalc_initWithPnts(1, longArc ? 1 : 0, 0.0, &s, nullptr, &c, nullptr, &e);
  PNT mid;
  crds_initPnt(&mid);
  stacalc_xy(stacalc_endStation() / 2.0, 0.0, &mid);
  mid.Z = (s.Z + e.Z) / 2.0;
  return MapFigureSeam::InsertArcPnt(seg, s, mid, e);
}

long MapFigureSeam::InsertArcPnt(long seg, const PNT& start, const PNT& through, const PNT& end) {
  if (!model_ || !seg) return 0;
  const PNT s = tw::mapview::DrawnPnt(start), m = tw::mapview::DrawnPnt(through), e = tw::mapview::DrawnPnt(end);
  HC_Open_Segment_By_Key(static_cast<HC_KEY>(seg));
  const HC_KEY key = model_->InsertArcPnts(&s, &m, &e);
  HC_Close_Segment();
  return static_cast<long>(key);
}

long MapFigureSeam::InsertSpline(long seg, const PNT* before, const PNT& start, const PNT& end, const PNT* after) {
  if (!model_ || !seg) return 0;
  PNT b, a;
  if (before) b = tw::mapview::DrawnPnt(*before);
  if (after) a = tw::mapview::DrawnPnt(*after);
  const PNT s = tw::mapview::DrawnPnt(start), e = tw::mapview::DrawnPnt(end);
  HC_Open_Segment_By_Key(static_cast<HC_KEY>(seg));
  // Each span is its own polyline, so that deleting one span's item leaves the others.
  NDCModel::RestartInk();
  const HC_KEY key = model_->InkSplineSpan(before ? &b : nullptr, &s, &e, after ? &a : nullptr, 1);
  NDCModel::RestartInk();
  HC_Close_Segment();
  return static_cast<long>(key);
}

void MapFigureSeam::DeleteItem(long key) {
  if (model_ && key) dp_delete_by_key(static_cast<HC_KEY>(key));
}

long MapFigureSeam::ActiveFigureSegment() {
  if (!model_ || !model_->GetViewSceneKey()) return 0;
  HC_Open_Segment_By_Key(model_->GetViewSceneKey());
  HC_Open_Segment("workarea");
  const HC_KEY key = HC_KOpen_Segment("activefig");
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
  dp_flush_contents(tw::mapview::SegmentPathOf(static_cast<long>(key)).c_str(), "everything");
  HC_Open_Segment_By_Key(key);
  HC_Set_Color("geometry=red,text=red");
  HC_Set_Line_Pattern("----");
  HC_Set_Line_Weight(2.0);
  HC_Close_Segment();
  return static_cast<long>(key);
}

namespace {
// The highlighted figure's node markers by the kind of segment the node starts, the end node
// apart: each kind in a subsegment of its own with its own symbol.
struct NodeMarkerStyle {
  const char* segment;
  const char* symbol;
};
NodeMarkerStyle NodeMarkerStyleOf(int nodeType, int isEnd) {
  if (isEnd) return {"end", "[*]"};
  switch (nodeType) {
    case kNodeCentreShort:
    case kNodeCentreLong: return {"centre", "+"};
    case kNodeThrough:
    case kNodeSpline: return {"curve", "()"};
    default: return {"straight", "[]"};
  }
}
}  // namespace

void MapFigureSeam::InsertNodeMarker(long seg, const PNT& at, int nodeType, int isEnd) {
  if (!model_ || !seg) return;
  const PNT p = tw::mapview::DrawnPnt(at);
  const NodeMarkerStyle style = NodeMarkerStyleOf(nodeType, isEnd);
  HC_Open_Segment_By_Key(static_cast<HC_KEY>(seg));
  HC_Open_Segment(style.segment);
  HC_Set_Marker_Symbol(style.symbol);
  model_->InsertMarker(p.E, p.N, p.Z, 1);
  HC_Close_Segment();
  HC_Close_Segment();
}

void MapFigureSeam::InsertLabel(long seg, const PNT& at, const CString& text) {
  if (!model_ || !seg || text.IsEmpty()) return;
  const PNT p = tw::mapview::DrawnPnt(at);
  HC_Open_Segment_By_Key(static_cast<HC_KEY>(seg));
  model_->InsertText(p.E, p.N, p.Z, tw::mapview::NarrowText(text).c_str());
  HC_Close_Segment();
}

void MapFigureSeam::UpdateMap() {
  if (model_) tw::shell::GetMapService().UpdateMap(0);
}

void MapFigureSeam::RequestMapUpdate() {
  if (model_) tw::shell::GetMapService().RequestUpdate(0);
}

segment_pnt* FigureMapNeighbours::FindNodeByHandle(long key) { return key ? figures_.FindNodeByHandle(key) : nullptr; }

void FigureMapNeighbours::SetCurrentNode(segment_pnt* node) { figures_.SetCurrentNode(node); }

segment_pnt* FigureMapNeighbours::NodeNext(segment_pnt* node) { return node ? node->next : nullptr; }

segment_pnt* FigureMapNeighbours::NodePrevious(segment_pnt* node) { return node ? node->prev : nullptr; }

bool FigureMapNeighbours::NodePoint(segment_pnt* node, PNT* out) {
  if (!node || !out) return false;
  *out = node->pnt;
  return true;
}

int FigureMapNeighbours::NodeKind(segment_pnt* node) { return node ? node->type : 0; }

int FigureMapNeighbours::FigureClosed(segment_pnt* node) {
  return node && node->owner ? CFigures::IsClosed(node->owner) : 0;
}

segment_pnt* FigureMapNeighbours::FigureFirstNode(segment_pnt* node) {
  return node && node->owner ? node->owner->first : nullptr;
}

segment_pnt* FigureMapNeighbours::FigureLastNode(segment_pnt* node) {
  return node && node->owner ? figures_.GetLastNode(node->owner) : nullptr;
}

}  // namespace tw::rawdata
