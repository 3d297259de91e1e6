#include "app/mapview/FigureTools.h"

namespace tw::mapview {

namespace {
FigureTools g_default;
FigureTools* g_tools = nullptr;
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
  segment_pnt_freeChain(fig->first);
  delete fig;
}

segment_pnt* FigureTools::ReverseFigure(figure_rec*, segment_pnt* node) { return node; }

FigureTools& GetFigureTools() { return g_tools ? *g_tools : g_default; }
void SetFigureTools(FigureTools* tools) { g_tools = tools; }

segment_pnt* NextVertex(segment_pnt* node) {
  if (!node || !node->next) return nullptr;
  segment_pnt* n = node->next;
  // An arc's centre or middle point sits between its two vertices.
  if ((n->type == 1 || n->type == 2 || n->type == 3) && n->next) return n->next;
  return n;
}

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

}  // namespace tw::mapview
