// Curved figure segments on the map: arcs about a centre node and through a middle node, and
// runs of spline segments inked as one smooth polyline. The figure model is read through the
// map's neighbours.

#include <cmath>

#include "app/mapview/MapNeighbours.h"
#include "app/mapview/NDCModel.h"
#include "tools/calc/Crds.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/StaCalc.h"

namespace {

using tw::mapview::GetMapNeighbours;

bool PointOf(segment_pnt* node, PNT* out) {
  crds_initPnt(out);
  return node && GetMapNeighbours().NodePoint(node, out);
}

// The mirror of p about q: the point at the distance p–q beyond q, with q's elevation.
PNT Mirror(const PNT& p, const PNT& q) {
  PNT r;
  crds_initPnt(&r);
  dcalc_trav(&q, azm(&p, &q), dist(&p, &q), &r);
  r.Z = q.Z;
  return r;
}

}  // namespace

HC_KEY NDCModel::DrawFigureArc(segment_pnt* startNode, int* turn) {
  tw::mapview::MapNeighbours& nb = GetMapNeighbours();
  segment_pnt* centreNode = nb.NodeNext(startNode);
  segment_pnt* endNode = nb.NodeNext(centreNode);
  PNT start, centre, end;
  if (!PointOf(startNode, &start) || !PointOf(centreNode, &centre) || !PointOf(endNode, &end)) return 0;
  const int longArc = nb.NodeKind(centreNode) == 2 ? 1 : 0;
  stacalc_initWithPnts(1, longArc, 0.0, &start, nullptr, &centre, nullptr, &end);
  const double length = stacalc_endStation();
  if (GetBreaklineCapture()) {
    SetNewBreakLine(1);
    InkStationRange(0.0, length);
    return 0;
  }
  PNT mid;
  crds_initPnt(&mid);
  stacalc_xy(length / 2.0, 0.0, &mid);
  mid.Z = (start.Z + end.Z) / 2.0;
  if (turn) *turn = TurnDirection(&start, &end, &mid);
  return InsertArcPnts(&start, &mid, &end);
}

HC_KEY NDCModel::DrawFigureArcPnt(segment_pnt* startNode, int* turn) {
  tw::mapview::MapNeighbours& nb = GetMapNeighbours();
  segment_pnt* throughNode = nb.NodeNext(startNode);
  segment_pnt* endNode = nb.NodeNext(throughNode);
  PNT start, through, end;
  if (!PointOf(startNode, &start) || !PointOf(throughNode, &through) || !PointOf(endNode, &end)) return 0;
  if (GetBreaklineCapture()) {
    SetNewBreakLine(1);
    stacalc_initWithPnts(2, 0, 0.0, &start, nullptr, &through, nullptr, &end);
    InkStationRange(0.0, stacalc_endStation());
    return 0;
  }
  // Straight (azimuths equal across north too, or a middle point beyond the end): a polyline
  // through the three points; otherwise the arc, both shifted without fixing the origin.
  if (turn && !IsStraight(start.E, start.N, through.E, through.N, end.E, end.N))
    *turn = TurnDirection(&start, &end, &through);
  return InsertArcPntsKeepOrigin(&start, &through, &end);
}

HC_KEY NDCModel::DrawFigureSpline(segment_pnt* n0) {
  tw::mapview::MapNeighbours& nb = GetMapNeighbours();
  segment_pnt* n1 = nb.NodeNext(n0);
  if (!n0 || !n1) return 0;
  segment_pnt* n2 = nb.NodeNext(n1);
  PNT start, end;
  PointOf(n0, &start);
  PointOf(n1, &end);
  if (!n2) return InsertLinePnts(&start, &end, 1);
  if (GetBreaklineCapture()) SetNewBreakLine(1);
  else RestartInk();
  const bool closed = nb.FigureClosed(n0) != 0;
  PNT before, after;
  PointOf(n2, &after);
  if (closed) {
    PointOf(nb.NodePrevious(nb.FigureLastNode(n0)), &before);
  } else {
    before = Mirror(end, start);
  }
  HC_KEY key = InkSplineSpan(&before, &start, &end, &after, 1);
  segment_pnt* afterNode = n2;
  for (segment_pnt* r = nb.NodeNext(n2); r && nb.NodeKind(nb.NodePrevious(r)) == 6; r = nb.NodeNext(r)) {
    before = start, start = end, end = after;
    PointOf(r, &after);
    afterNode = r;
    key = InkSplineSpan(&before, &start, &end, &after, 0);
  }
  // The last span, to the node after the last one walked, is a spline only when that node
  // ends a spline segment; a straight or arc segment there is the figure model's to draw.
  if (nb.NodeKind(afterNode) == 6) {
    before = start, start = end, end = after;
    if (closed) {
      PointOf(nb.NodeNext(nb.FigureFirstNode(n0)), &after);
    } else {
      after = Mirror(start, end);
    }
    key = InkSplineSpan(&before, &start, &end, &after, 0);
  }
  HC_Set_Visibility("edges=on,markers=on");
  return key;
}
