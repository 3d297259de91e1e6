#pragma once
// The job model draws through the map's model: its segments, ink, lines, arcs, polygons,
// texts, markers, meshes with face colours and the work area's station ticks. The program's
// map installs it; user-interface thread only.

#include "app/jobdata/ModelSeams.h"

class NDCModel;

namespace tw::mapview {

// The job model's drawing on the map model. Coordinates are model coordinates, shifted into
// the map's local frame here. Draws nothing until a model is set.
class MapModelDrawSeam : public tw::jobdata::ModelDrawSeam {
 public:
  void SetModel(NDCModel* model) { model_ = model; }
  NDCModel* Model() const { return model_; }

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
  void InsertSectionPoint(double offset, double height, int symbol) override;
  long InsertShell(int vertexCount, const float* vertices, int faceListLength, const int* faceList) override;
  void SetFaceColor(long shellKey, int face, int index) override;
  void SetEdgeColor(long shellKey, int vertex1, int vertex2, int index) override;
  void ClearWorkareaMarkers(int set) override;
  void DrawWorkareaPoint(const PNT& at, int symbol, int set, const CString& label) override;
  void CentreOn(const PNT& at) override;
  void LocalOrigin(double& x, double& y, double& z) override;
  void UpdateMap() override;
  void ZoomToKey(long key) override;
  int ForegroundColour() override;
  int BackgroundColour() override;
  int MapColourScheme() override;

 private:
  // Segment opens this seam made, so that a close without a model closes nothing.
  int opened_ = 0;
  NDCModel* model_ = nullptr;
};

// Installs the job model's drawing on the map's model for the program's lifetime.
void InstallModelDrawing(NDCModel* model);
// Takes the drawing off the map's model when that model goes; another model's stays.
void RemoveModelDrawing(NDCModel* model);

}  // namespace tw::mapview
