#pragma once
// Figures moved sideways: the copy of a figure whose every segment is offset by the same
// distance (positive to the right of the figure's direction), with the corners between
// segments worked out so that consecutive offset segments meet:
//
// - two straight (or spline, taken as straight) segments meet where their offset lines cross;
//   parallel ones at the first segment's offset end;
// - a straight segment and an arc meet where the straight offset line crosses the arc's offset
//   circle, nearest the arc's offset end point; when it misses the circle, at that end point;
// - two arcs meet at the first arc's offset end point.
//
// Arc centres keep the source centre's point; vertices and through points lose their name,
// code and job point. A closed figure (first and last node name one point) closes on the
// offset corner of its closing vertex. The segment geometry is the station calculator's on
// each segment (straight, arc about a centre the short or long way by node type 1 or 2, arc
// through a point).

#include "tools/base/SegmentPnt.h"

namespace tw::mapview {

// Why an offset figure could not be made whole.
enum OffsetFault : int {
  kOffsetWhole = 0,
  kOffsetNoLength = 1,    // a segment of no plan length (two nodes on one spot)
  kOffsetPastCentre = 2,  // the offset reaches the centre of an arc on its inside, or past it
  kOffsetCorner = 3,      // a corner's offset end points could not all be computed
  kOffsetTooShort = 4,    // fewer than two vertices
};

// The segment that starts at the node: its plan length, the point at a station and offset
// (1 when computed), the station and offset of a point, its arc's centre (0 when straight).
double OffsetSegmentLength(const segment_pnt* node);
int OffsetSegmentXY(const segment_pnt* node, double station, double offset, PNT* out);
int OffsetSegmentStaOff(const segment_pnt* node, const PNT& p, double* station, double* offset);
int OffsetArcCentre(const segment_pnt* node, PNT* out);

// 1 when the first and last nodes name one point.
int FigureIsClosed(const figure_rec* fig);

// Places the offset-figure node o that corresponds to the vertex b (where the segment after the
// vertex starts), with a the start of the segment before it: 1 when placed, 0 when one of the
// four offset end points could not be computed (o then keeps its position). A null b does
// nothing and answers 1.
int OffsetCorner(double offset, const segment_pnt* a, const segment_pnt* b, segment_pnt* o);

// The source figure offset by the signed distance, as a figure record made and later deleted
// through the figure tools (not a job figure); null for a source with fewer than two vertices.
// fault tells what kept it from being whole (kOffsetWhole when every corner was placed); a
// figure with a fault is still returned for the preview but must not be stored.
figure_rec* BuildOffsetFigure(const figure_rec* source, double offset, int* fault);

}  // namespace tw::mapview
