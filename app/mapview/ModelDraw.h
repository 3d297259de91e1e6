#pragma once
// The job model's drawing calls on the map: the document's collections (alignments, surfaces,
// parcels, grade models, point groups read from LandXML, profiles, zones) draw through this
// object into the map model, shifted into its local frame. A key of 0 opens the map model's
// own segment (the document's segment tree hangs below it). Deleting and flushing go through
// the double-precision store like all map graphics.

#include "app/jobdata/ModelSeams.h"

class NDCModel;

namespace tw::mapview {

class KitModelDraw : public tw::jobdata::ModelDrawSeam {
 public:
  explicit KitModelDraw(NDCModel* model) : model_(model) {}

  void OpenSegmentByKey(long key) override;
  long OpenSubSegment(const char* name) override;
  void CloseSegment() override;
  void DeleteByKey(long key) override;
  void FlushContents(long key, const char* what) override;
  void SetColorByIndex(const char* what, int index) override;
  void SetVisibility(const char* options) override;
  void SetSelectability(const char* options) override;
  void SetTextAlignment(const char* alignment) override;
  void RestartInk() override;
  void InkPnt(double x, double y, double z) override;
  int InsertLinePnts(const PNT& a, const PNT& b) override;
  int InsertArcPnts(const PNT& a, const PNT& m, const PNT& b) override;
  long InsertPolygon(int count, const double* points) override;
  long InsertText(double x, double y, double z, const CString& text) override;
  long InsertMarker(double x, double y, double z) override;
  long InsertShell(int vertexCount, const float* vertices, int faceListLength, const int* faceList) override;
  void SetFaceColor(long shellKey, int face, int index) override;
  void ClearWorkareaMarkers(int set) override;
  void DrawWorkareaPoint(const PNT& at, int symbol, int set, const CString& label) override;
  void LocalOrigin(double& x, double& y, double& z) override;
  void UpdateMap() override;
  int ForegroundColour() override;
  int BackgroundColour() override;

 private:
  NDCModel* model_;
};

}  // namespace tw::mapview
