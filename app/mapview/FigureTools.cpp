/*
 * Answers questions about line-work figures from their chains of linked nodes, and lets an
 * installed object take over those answers. Callers reach the current object through
 * GetFigureTools, which falls back to a default one. An arc's centre or middle point is a node of
 * its own between the two vertices, and its type tells what the segment is. The functions that
 * judge a segment therefore look at the node after the one where it starts.
 */
#include "app/mapview/FigureTools.h"

#include <cmath>

#include "platform/system/SeamInstalls.h"

namespace tw::mapview {

namespace {
FigureTools g_default;
FigureTools* g_tools = nullptr;
const bool figureToolsDeclared = tw::DeclareSeams({"mapview::FigureTools"});
}  // namespace

int FigureTools::HasSpline(const figure_rec* fig) {
  for (const segment_pnt* n = fig ? fig->first : nullptr; n; n = n->next)
    if (n->type == 6) return 1;
  return 0;
}

int FigureTools::ArcSweep(const PNT*, const PNT*, const PNT*, int) { return 0; }
double FigureTools::SegmentLength(const segment_pnt*) { return 0.0; }
double FigureTools::FigureLength(const figure_rec*) { return 0.0; }

void FigureTools::DeleteFigure(figure_rec* fig, int) {
  if (!fig) return;
  // The chain hangs on the record, so it must be freed before the record goes.
  segment_pnt_freeChain(fig->first);
  delete fig;
}

// The centre is the next node, of type 1 or 2; an arc through a middle point (type 3) answers 0. A
// start at (0, 0) with its centre at (3, 4) gives 5. A null radius just asks whether it is such an
// arc.
int FigureTools::GetArcRadius(const segment_pnt* node, double* radius) {
  const segment_pnt* c = node ? node->next : nullptr;
  if (!c || (c->type != 1 && c->type != 2)) return 0;
  if (radius) *radius = std::hypot(node->pnt.E - c->pnt.E, node->pnt.N - c->pnt.N);
  return 1;
}

int FigureTools::SegmentXY(const segment_pnt* node, double station, PNT* out) {
  // Straight segments only; the figure model answers for arcs.
  const segment_pnt* e = node ? node->next : nullptr;
  if (!e || e->type != 0 || !out) return 0;
  const double len = std::hypot(e->pnt.E - node->pnt.E, e->pnt.N - node->pnt.N);
  // Written this way round, the test also turns away a length that is not a number, besides the
  // zero that would spoil the division.
  if (!(len > 0.0)) return 0;
  // The share is not limited to 0 to 1, so a station before the start or past the end gives a
  // point on the line's extension. Station 25 on a line of 50 gives 0.5, the midpoint.
  const double t = station / len;
  out->E = node->pnt.E + t * (e->pnt.E - node->pnt.E);
  out->N = node->pnt.N + t * (e->pnt.N - node->pnt.N);
  out->Z = defined(node->pnt.Z) && defined(e->pnt.Z) ? node->pnt.Z + t * (e->pnt.Z - node->pnt.Z) : kNullValue;
  return 1;
}

figure_rec* FigureTools::AddPoint(PNT* record, int lineCommand, FEATURE_CONTROL* feature, figure_rec* fig,
                                  int longArc) {
  if (!record) return nullptr;
  if (!fig) {
    fig = NewFigureRecord();
    fig->feature = feature;
  }
  segment_pnt* n = segment_pnt_new();
  n->pnt = *record;
  n->owner = fig;
  // longArc counts only for 2336, where it picks type 2 over 1. A command not named here gives a
  // straight node.
  n->type = lineCommand == 2336 ? (longArc == 1 ? 2 : 1) : lineCommand == 2334 ? 3 : lineCommand == 2333 ? 6 : 0;
  // The qualified call passes by an override and walks the chain as it stands.
  segment_pnt* last = FigureTools::GetLastNode(fig);
  if (last) last->next = n, n->prev = last;
  else fig->first = n;
  ++fig->nodeCount;
  return fig;
}

segment_pnt* FigureTools::GetLastNode(figure_rec* fig) {
  segment_pnt* last = fig ? fig->first : nullptr;
  while (last && last->next) last = last->next;
  return last;
}

segment_pnt* FigureTools::ReverseFigure(figure_rec*, segment_pnt* node) { return node; }

FigureTools& GetFigureTools() { return g_tools ? *g_tools : g_default; }
// The pointer is kept without taking ownership, so the object must outlive its use here. Null
// brings the default back.
void SetFigureTools(FigureTools* tools) {
  g_tools = tools;
  tw::MarkSeam("mapview::FigureTools", tools);
}

segment_pnt* NextVertex(segment_pnt* node) {
  if (!node || !node->next) return nullptr;
  // If the centre or middle point is the chain's last node, that node itself is the answer.
  segment_pnt* n = node->next;
  // An arc's centre or middle point sits between its two vertices.
  if ((n->type == 1 || n->type == 2 || n->type == 3) && n->next) return n->next;
  return n;
}

// The link replaces whatever followed prev, so prev should be the end of its chain. The owner
// comes from prev; a copy made without one does not take over the source's owner.
segment_pnt* CopyNode(const segment_pnt* node, segment_pnt* prev) {
  segment_pnt* n = segment_pnt_new();
  n->pnt = node->pnt;
  n->type = node->type;
  if (prev) {
    prev->next = n;
    n->prev = prev;
    n->owner = prev->owner;
  }
  return n;
}

int LineCommandFor(short nodeType) {
  switch (nodeType) {
    case 1:
    // Both types share one command, so which way round the arc goes is lost here and must reach
    // AddPoint through longArc.
    case 2: return 2336;
    case 3: return 2334;
    case 6: return 2333;
    default: return 2332;
  }
}

}  // namespace tw::mapview
