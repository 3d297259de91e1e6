#pragma once
// The program's plan geometry elements: the straight line, the chain of point names, the
// circular curve and the transition spiral, and the coordinate-geometry group that lists
// them. Each element answers its length, the point at a distance and offset along it, the
// distance and offset of a point, and draws itself into the map.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/model/Chain.h"
#include "tools/model/CoordGeom.h"
#include "tools/model/Curve.h"
#include "tools/model/Spiral.h"

class PointType;
struct segment_pnt;

class LineLQ : public Line {
 public:
  explicit LineLQ(Object* parent = nullptr);
  ~LineLQ() override;

  void getHUDInfo(CString& text) override;
  // 0 without both points. The elevation is interpolated along the line; a missing
  // elevation at either end gives none, and a line of no length in plan gives its start's.
  int getPntAtDistanceOffset(PNT* out, double distance, double offset) override;
  int getDistanceOffsetAtPnt(double* distance, double* offset, double easting, double northing) override;
  // Where the ray from the point along the azimuth meets the line (within 0.0001 of it).
  int getIntersect(PNT* from, double azimuth, PNT* out1, PNT* out2);
  // A new two-node figure chain (start, end); the caller owns it.
  segment_pnt* getSegment();
  // New Start and End from the records, start station 0; the length.
  double SetFromPnts(const PNT* a, const PNT* b);
  void UpdateEnd();
  void UpdateStart(PointType* from, double direction, int applyDirection);
  int DrawElement();
  void Draw();
  // End of the element in the reader.
  void OnLoaded();
};

class ChainLQ : public Chain {
 public:
  explicit ChainLQ(Object* parent = nullptr);
  ~ChainLQ() override;

  double getLength() override;
  int getPntAtDistanceOffset(PNT* out, double distance, double offset) override;
  int getDistanceOffsetAtPnt(double* distance, double* offset, double easting, double northing) override;
  // The chain's End point referring to its last point; null when that names no point.
  End* GetEndPoint();
  double EndAzimuth();
  int AllPointsResolved();
  int DrawElement();
  void Draw();
  // The element text: names separated by any XML white space. A text over 16383 characters
  // is refused with a message.
  void ReadPointList(const wchar_t* text);

  // One piece of the chain's walk: a straight leg a-b, or an arc a-b-c through b.
  struct Piece {
    bool arc = false;
    PNT a{}, b{}, c{};
    bool hasPrev = false, hasNext = false;
    PNT prev{}, next{};
    double length = 0.0;
  };
  // The walk over the names (names that name no point are skipped). It is resolved again
  // whenever the names or any point the model resolves by name changed.
  const std::vector<Piece>& Walk();

 private:
  std::vector<Piece> walk_;
  unsigned long walkGeneration_ = 0;
  std::size_t walkNames_ = 0;
};

class CurveLQ : public Curve {
 public:
  explicit CurveLQ(Object* parent = nullptr);
  CurveLQ(const CurveLQ& source);
  ~CurveLQ() override;

  void getHUDInfo(CString& text) override;
  int DrawElement();
  void Draw();
  void FinishRead();
};

class SpiralLQ : public Spiral {
 public:
  explicit SpiralLQ(Object* parent = nullptr);
  SpiralLQ(const SpiralLQ& source);
  ~SpiralLQ() override;

  void getHUDInfo(CString& text) override;
  // The library's search, refined along the spiral until the point lies square to it.
  int getDistanceOffsetAtPnt(double* distance, double* offset, double easting, double northing) override;
  // The points DrawElement inks, in order (tangent end, ViewRes - 1 points, curve end); empty
  // for a spiral that cannot be drawn.
  std::vector<PNT> InkPoints();
  int DrawElement();
  int Draw();
  void OnEndElement();
};

// A node of a figure as the geometry group reads it: its point and its kind (0 straight
// vertex, 1 and 2 arc centre for the short and the long way, 3 point on an arc, 6 passed
// over).
struct FigureNode {
  PNT pnt{};
  int kind = 0;
};

class CoordGeomLQ : public CoordGeom {
 public:
  explicit CoordGeomLQ(Object* parent = nullptr);
  ~CoordGeomLQ() override;
  virtual void Reserved() {}

  // The station a new element appended to the list starts at: where the last element ends
  // (the alignment's start station for the first; 0 for a group that belongs to no alignment).
  double StartStationForNext();
  void AddLine(const PNT* from, const PNT* to);
  void AddCurveByCentre(const PNT* start, const PNT* centre, const PNT* end, int longWay);
  int AddCurveThrough3Points(const PNT* start, const PNT* middle, const PNT* end);
  void AddFigureElements(const std::vector<FigureNode>& nodes);
  // Replaces this group's elements (deleted) with copies of the other group's.
  void CopyFrom(const CoordGeom& other);
  int DrawElements();
  // Stores the ends (and centres) of the lines and curves as job points, with a figure
  // through them unless noFigure; the number stored.
  int StoreAsPoints(int noFigure);

 private:
  double LengthOfElements();
  template <class Element>
  void Append(Element* element);
  void AppendFigure(const std::vector<FigureNode>& nodes);
  bool m_appending = false;
  double m_appendedLength = 0.0;
};

namespace tw::jobdata {

// Points of a figure built while storing a geometry group as points (the figures of the job
// answer it; without them nothing is built).
class GeometryFigureSeam {
 public:
  virtual ~GeometryFigureSeam() = default;
  virtual void AddPoint(const CString& name, int command) { (void)name, (void)command; }
  virtual void CloseFigure() {}
};
void SetGeometryFigureSeam(GeometryFigureSeam* seam);
GeometryFigureSeam& GetGeometryFigureSeam();

// The record of a model point (its resolved coordinates and name).
PNT PntOf(const PointType* point);

// The smallest |offset| among pieces, as a walk in order that keeps the earlier piece on equal
// offsets finds it, but asking only pieces whose bound (no point of the piece lies nearer) does
// not exceed the best offset found so far. eval(k, distance, offset) answers whether piece k
// counts. True with the piece, its distance and offset when one counts.
template <class Eval>
bool NearestByBounds(const std::vector<double>& bounds, Eval eval, std::size_t& best, double& distance, double& offset,
                     double cut = 1e300) {
  // First only the pieces whose bound is within the cut (a distance the answer is expected
  // under, such as the distance to the nearest vertex); when their best lies within the cut no
  // other piece can beat it, else all pieces are asked.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::size_t> order;
    order.reserve(bounds.size());
    for (std::size_t k = 0; k < bounds.size(); ++k) {
      if (pass == 1 || bounds[k] <= cut) order.push_back(k);
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return bounds[a] < bounds[b] || (bounds[a] == bounds[b] && a < b); });
    bool found = false;
    for (std::size_t k : order) {
      if (found && bounds[k] > std::fabs(offset) + 1e-9) break;
      double d = 0.0, o = 0.0;
      if (!eval(k, d, o)) continue;
      if (!found || std::fabs(o) < std::fabs(offset) || (std::fabs(o) == std::fabs(offset) && k < best)) {
        found = true;
        best = k;
        distance = d;
        offset = o;
      }
    }
    if ((found && std::fabs(offset) <= cut) || cut >= 1e300 || order.size() == bounds.size()) return found;
  }
  return false;
}

}  // namespace tw::jobdata
