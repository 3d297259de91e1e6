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
};
