#pragma once
// The figures on the program's map: the figure seam's drawing, highlighting and erasing through
// the one map model, and the map's questions about figure nodes answered from the figure model.
//
// Figures draw into segments under the model's "figures" segment, one per figure; the
// highlighted figure goes to the work area's "activefig" segment under the view's scene.
// User-interface thread only, as the figure model.

#include "app/mapview/MapNeighbours.h"
#include "app/rawdata/Figures.h"

class NDCModel;

namespace tw::rawdata {

// The figure seam's drawing on the map: lines, arcs and spline spans, node markers and labels
// through the map model. Draws nothing until a model is set.
class MapFigureSeam : public FigureSeam {
 public:
  void SetModel(NDCModel* model) { model_ = model; }
  NDCModel* Model() const { return model_; }

  long FigureSegment(figure_rec* fig) override;
  void EmptySegment(long seg) override;
  void DeleteSegment(long seg) override;
  long InsertLine(long seg, const PNT& a, const PNT& b) override;
  long InsertArc(long seg, const PNT& start, const PNT& centre, const PNT& end, int longArc) override;
  long InsertArcPnt(long seg, const PNT& start, const PNT& through, const PNT& end) override;
  long InsertSpline(long seg, const PNT* before, const PNT& start, const PNT& end, const PNT* after) override;
  void InsertArrow(long seg, const char* callback, const PNT& at, double azimuth) override;
  void DeleteItem(long key) override;
  long ActiveFigureSegment() override;
  void InsertNodeMarker(long seg, const PNT& at, int nodeType, int isEnd) override;
  void InsertLabel(long seg, const PNT& at, const CString& text) override;
  void UpdateMap() override;
  void RequestMapUpdate() override;

 private:
  NDCModel* model_ = nullptr;
};

// The figure part of the map's neighbours: nodes by graphics key, the current node, and each
// node's chain, point, kind and figure, read from the figure model.
class FigureMapNeighbours : public tw::mapview::MapNeighbours {
 public:
  explicit FigureMapNeighbours(CFigures& figures) : figures_(figures) {}
  segment_pnt* FindNodeByHandle(long key) override;
  void SetCurrentNode(segment_pnt* node) override;
  segment_pnt* NodeNext(segment_pnt* node) override;
  segment_pnt* NodePrevious(segment_pnt* node) override;
  bool NodePoint(segment_pnt* node, PNT* out) override;
  int NodeKind(segment_pnt* node) override;
  int FigureClosed(segment_pnt* node) override;
  segment_pnt* FigureFirstNode(segment_pnt* node) override;
  segment_pnt* FigureLastNode(segment_pnt* node) override;

 private:
  CFigures& figures_;
};

}  // namespace tw::rawdata
