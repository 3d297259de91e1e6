#pragma once
// The map's graphics model and the program's drawing interface. Survey coordinates (millions
// of metres, doubles) are shifted into a local frame whose origin the first defined point
// fixes, so the kit's single-precision scene keeps its digits. Every primitive inserts into
// the segment open in the kit and returns the kit's key of what it inserted (0 = nothing).
// In break-line capture the same calls feed the surface library's break-line list instead of
// drawing.
//
// Threads: any thread may draw; the local frame and the program-wide ink state are behind
// one lock, and an ink call, a line or an arc is one step under it.

#include <memory>
#include <vector>

#include "platform/graphics/db/HBaseView.h"

struct PNT;
class CgPointLQ;
struct segment_pnt;
class PointType;

namespace tw::mapview {

// A symbol image loaded for the work area: 3 bytes a pixel.
struct SymbolImage {
  int id = 0;
  std::vector<unsigned char> pixels;
  int width = 0;
  int height = 0;
};

}  // namespace tw::mapview

class NDCModel : public HBaseModel {
 public:
  NDCModel();
  ~NDCModel() override;
  void Flush() override;

  // Frame.
  void Reset();
  void DefineStyleLibrary();
  void ToLocal(double* p);
  void ToLocalFloat(float* p);
  void ToLocalPnt(PNT* p);
  double ToLocalX(double e) const;
  double ToLocalY(double n) const;
  double ToLocalZ(double z) const;
  bool IsOriginDefined() const;
  void GetOrigin(double* e, double* n, double* z) const;

  // Primitives (shift 1: world coordinates shifted into the local frame; else used as given).
  static void RestartInk();
  HC_KEY InkXYZ(double e, double n, double z, int shift);
  HC_KEY InkPnt(const PNT* p, int shift);
  HC_KEY InsertLineXYZ(const double* a, const double* b, int shift);
  HC_KEY InsertLinePnts(const PNT* a, const PNT* b, int shift);
  HC_KEY InsertMarker(double e, double n, double z, int shift);
  HC_KEY InsertMarkerPnt(const PNT* p);
  HC_KEY InsertMarkerPrecise(double e, double n, double z, int shift);
  HC_KEY InsertText(double e, double n, double z, const char* text);
  HC_KEY InsertArcPnts(const PNT* start, const PNT* middle, const PNT* end);
  HC_KEY InsertArcPntsKeepOrigin(const PNT* start, const PNT* middle, const PNT* end);
  HC_KEY InsertArcPrecise(const double* start, const double* middle, const double* end, int shift);
  HC_KEY InsertCircleThrough(const float* a, const float* b, const float* c, int shift);
  HC_KEY InsertCircleThroughPnts(const PNT* a, const PNT* b, const PNT* c, int shift);
  HC_KEY InsertPolylinePrecise(int count, const double* points, int shift);
  HC_KEY InsertShell(int count, const float* points, int faceListLength, const int* faces, int shift);
  void InkStationRange(double fromStation, double toStation);
  HC_KEY InkSplineSpan(const PNT* before, const PNT* start, const PNT* end, const PNT* after, int first);
  static int TurnDirection(const PNT* start, const PNT* end, const PNT* middle);

  // Whether three plan points lie on one straight line (start → middle → end, middle between):
  // the azimuth difference reduced to (-180, 180] within 0.001 degrees, or a zero cross product.
  static bool IsStraight(double e0, double n0, double e1, double n1, double e2, double n2);

  // Break-line capture (the surface's figure-to-break-line pass).
  void SetBreaklineCapture(int on);
  int GetBreaklineCapture() const;
  // Makes the next captured point start a new break line.
  void SetNewBreakLine(int on);
  int GetNewBreakLine() const;

  std::vector<tw::mapview::SymbolImage>& SymbolImages() { return symbols_; }

  // Figure arcs and spline runs (the figure's segment is open). turn, when given, receives the
  // turn direction (1 counter-clockwise, 0 clockwise); in break-line capture nothing is drawn.
  HC_KEY DrawFigureArc(segment_pnt* start, int* turn);
  HC_KEY DrawFigureArcPnt(segment_pnt* start, int* turn);
  HC_KEY DrawFigureSpline(segment_pnt* first);

  // Work area (under the map view's scene: "workarea"/"markers"/set, "constructionlines",
  // "sketch"/name). The view tells the model its scene segment.
  void SetViewSceneKey(HC_KEY key) { sceneKey_ = key; }
  HC_KEY GetViewSceneKey() const { return sceneKey_; }
  void DrawWorkareaPoint(const PNT* p, int symbol, int set, int showName, const wchar_t* title, int shift);
  void DrawWorkareaPointType(PointType* p, int symbol, int set, int showName, const wchar_t* title, int shift);
  void ClearWorkareaMarkers(int set);
  HC_KEY DrawConstructionLine(const PNT* a, const PNT* b, int colour, int lineType, int group);
  void DrawConstructionArc(const PNT* start, const PNT* centre, const PNT* end, int longArc, int colour, int lineType,
                           int group);
  void DrawConstructionArcPnt(const PNT* start, const PNT* through, const PNT* end, int longArc, int colour,
                              int lineType, int group);
  void ClearConstructionLines(int group);
  HC_KEY BeginSketch(const char* name);
  void ClearSketch(const char* name);
  HC_KEY InsertSketchMarker(HC_KEY segment, const PNT* p, int colour, const char* symbol, double size,
                            double contrastReduction, int contrastColour);
  HC_KEY InsertSketchMarkerCgPoint(HC_KEY segment, CgPointLQ* p, int colour, const char* symbol, double size,
                                   double contrastReduction, int contrastColour);
  void SetSegmentSelectability(HC_KEY segment, int markers, int lines);
  HC_KEY OpenStyledSubsegment(HC_KEY segment, int colour, const char* pattern, double weight);
  HC_KEY InsertLineSegment(HC_KEY segment, const PNT* a, const PNT* b, int colour, const char* pattern, double weight,
                           int arrow);
  HC_KEY InsertLineSegmentCgPoints(HC_KEY segment, CgPointLQ* a, CgPointLQ* b, int colour, const char* pattern,
                                   double weight, int arrow);
  HC_KEY InsertCircle(HC_KEY segment, const PNT* centre, double radius, int colour, const char* pattern, double weight,
                      int faces, int faceColour);
  HC_KEY InsertArcArrow(HC_KEY segment, const PNT* start, const PNT* end, const PNT* centre, int direction, int colour,
                        const char* pattern, double weight, int arrow);
  HC_KEY InsertArcArrowCgPoints(HC_KEY segment, CgPointLQ* start, CgPointLQ* end, CgPointLQ* centre, int direction,
                                int colour, const char* pattern, double weight, int arrow);
  HC_KEY InsertArcThroughArrow(HC_KEY segment, const PNT* start, const PNT* end, const PNT* middle, int colour,
                               const char* pattern, double weight, int arrow);
  HC_KEY InsertArcThroughArrowCgPoints(HC_KEY segment, CgPointLQ* start, CgPointLQ* end, CgPointLQ* middle, int colour,
                                       const char* pattern, double weight, int arrow);
  HC_KEY InsertPatternedLine(const PNT* a, const PNT* b, int colour, int lineType, int shift);
  HC_KEY InsertPatternedLineCgPoints(CgPointLQ* a, CgPointLQ* b, int colour, int lineType, int shift);
  HC_KEY InsertPatternedLineXYZ(double e1, double n1, double z1, double e2, double n2, double z2, int colour,
                                int lineType, int shift);
  // The bitmap of a symbol as red, green, blue bytes with the map's foreground grey turned into
  // its background; false when it cannot be loaded.
  bool LoadSymbolImage(int symbol, std::vector<unsigned char>* pixels, int* width, int* height);
  HC_KEY InsertSymbolImage(const PNT* p, const unsigned char* pixels, int width, int height, int shift);
  HC_KEY DrawSymbolPnt(const PNT* p, int symbol, int shift);
  HC_KEY DrawSymbolCgPoint(CgPointLQ* p, int symbol, int shift);
  HC_KEY DrawSymbolAt(double e, double n, double z, int symbol, int shift);
  void GetSymbolSize(int symbol, int* width, int* height);

 private:
  void StartNewBreakLineLocked();
  HC_KEY InsertArcLocal(const PNT* start, const PNT* middle, const PNT* end, const double local[3][3]);

  int originDefined_ = 0;
  double originE_ = 0.0, originN_ = 0.0, originZ_ = 0.0;
  int breaklineCapture_ = 0;
  int newBreakLine_ = 0;
  // The vertex the surface library committed last with a full buffer; the next captured
  // point continues the line from it.
  bool continuation_ = false;
  double lastCommitted_[3] = {0.0, 0.0, 0.0};
  std::vector<tw::mapview::SymbolImage> symbols_;
  HC_KEY sceneKey_ = 0;
};
