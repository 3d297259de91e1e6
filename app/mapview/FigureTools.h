#pragma once
// What the map tools ask of the figure (line-work) model, which lives above the map: figure
// tests and lengths, figure records made and deleted, a figure reversed, and figures and
// segments drawn into a sketch. The program installs the figure model's answers; without them
// the defaults answer from the records alone (no table, nothing drawn) and a figure is reversed
// in memory only.

#include "platform/framework/values/CString.h"
#include "tools/base/SegmentPnt.h"

namespace tw::mapview {

class FigureTools {
 public:
  virtual ~FigureTools() = default;
  // 1 when a node of the figure is a spline node (type 6).
  virtual int HasSpline(const figure_rec* fig);
  // 1 when the arc from s about c to e, swept clockwise (dir 0) or counter-clockwise (dir 1),
  // spans more than 180 degrees (exactly 180 counts as long only counter-clockwise).
  virtual int ArcSweep(const PNT* s, const PNT* c, const PNT* e, int dir);
  // Plan lengths of the segment that starts at the node and of the whole figure.
  virtual double SegmentLength(const segment_pnt* node);
  virtual double FigureLength(const figure_rec* fig);
  // A new empty figure record the caller owns until DeleteFigure (fromTable 0).
  virtual figure_rec* NewFigureRecord() { return new figure_rec; }
  virtual void DeleteFigure(figure_rec* fig, int fromTable);
  // Reverses the figure; answers the node from which the segment that started at node now
  // starts.
  virtual segment_pnt* ReverseFigure(figure_rec* fig, segment_pnt* node);
  // The arc of the segment that starts at the node: its radius (false when it is no arc about a
  // centre), its turn (0 clockwise, 1 counter-clockwise, ArcSweep's way) for the short or long
  // way round.
  virtual int GetArcRadius(const segment_pnt* node, double* radius);
  virtual int ArcDirection(const PNT* s, const PNT* c, const PNT* e, int longArc) {
    (void)s, (void)c, (void)e, (void)longArc;
    return 0;
  }
  // The point at a station along the segment that starts at the node (offset 0 on the line);
  // 0 when there is none.
  virtual int SegmentXY(const segment_pnt* node, double station, PNT* out);
  // Adds a node to fig (a new job figure with the feature when fig is null) by the line
  // command (2332 straight, 2333 spline, 2334 arc through a point, 2336 arc about a centre,
  // the long way round with longArc 1); the figure, null when nothing was added.
  virtual figure_rec* AddPoint(PNT* record, int lineCommand, FEATURE_CONTROL* feature, figure_rec* fig, int longArc);
  // The figure's last node (null for none); the figure model answers it without walking the
  // figure after it added or deleted the node.
  virtual segment_pnt* GetLastNode(figure_rec* fig);
  virtual void DrawAll() {}
  // Draws the figure, or the segment that starts at the node, into the segment (with arrows).
  virtual void DrawFigure(figure_rec* fig, long segment, int arrow) { (void)fig, (void)segment, (void)arrow; }
  virtual void DrawSegment(segment_pnt* node, long segment, int arrows) { (void)node, (void)segment, (void)arrows; }

  // The figure-line commands. Highlight: the figure of the node is drawn as the picked one
  // (null takes the highlight away). The report of the node's figure; the figure deleted after
  // the figure model's own question (1 when deleted); a node deleted; the figure list's pick
  // (1 with the chosen figure); a figure opened again or finished; closed on its first point;
  // its nodes made splines or straight; the current (measured) figure and its choice; an
  // imported figure's vertices stored as job points (1 when every point was stored).
  virtual void HighlightFigure(segment_pnt* node) { (void)node; }
  virtual CString ReportFigure(const segment_pnt* node) { return (void)node, CString(); }
  virtual int DeleteFigurePrompt(figure_rec* fig) { return (void)fig, 0; }
  virtual void DeleteNode(segment_pnt* node) { (void)node; }
  virtual int PickFigure(figure_rec** out) { return (void)out, 0; }
  virtual void SetFigureOpen(figure_rec* fig, int open) { (void)fig, (void)open; }
  virtual void CloseFigure(figure_rec* fig) { (void)fig; }
  virtual void MakeSpline(figure_rec* fig) { (void)fig; }
  virtual void MakeStraight(figure_rec* fig) { (void)fig; }
  virtual figure_rec* CurrentFigure() { return nullptr; }
  virtual void SetCurrentFigure(figure_rec* fig) { (void)fig; }
  virtual int FigureToPoints(figure_rec* fig) { return (void)fig, 0; }
};

FigureTools& GetFigureTools();
void SetFigureTools(FigureTools* tools);

// The node after which the segment that starts at node ends (the next vertex: the next node,
// or the one after an arc's centre or middle point); null at the end.
segment_pnt* NextVertex(segment_pnt* node);
// A copy of the node's point and type, linked after prev (when given).
segment_pnt* CopyNode(const segment_pnt* node, segment_pnt* prev);
// The line command that adds a node of the type (0 straight 2332, 1 and 2 arc about a centre
// 2336, 3 arc through a point 2334, 6 spline 2333).
int LineCommandFor(short nodeType);

}  // namespace tw::mapview
