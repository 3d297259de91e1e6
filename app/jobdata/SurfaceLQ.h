#pragma once
// Surfaces of the job: one surface (fed to the surface engine from its LandXML Definition,
// from the job's points and figures or from a surface file, drawn as a mesh, reported and
// written) and a group of surfaces (a LandXML Surfaces element or a surface file).

#include "platform/framework/values/CString.h"
#include "tools/model/Surface.h"

class SourceDataLQ;
class SurfaceCollectionLQ;
class SurfacesLQ;

class SurfaceLQ : public Surface {
 public:
  // Source kinds.
  static constexpr int kFromLandXml = 0;
  static constexpr int kFromFile = 1;
  static constexpr int kFromJobPoints = 2;

  explicit SurfaceLQ(Object* parent = nullptr);
  ~SurfaceLQ() override;

  // Nothing for a surface from a file or the job's points. A LandXML surface whose Definition
  // was dropped from memory is read again from its file first; when that is not possible
  // nothing is written and WriteRefused() says so (its points are never written away).
  void toXml(FStream& stream) override;
  void getHUDInfo(CString& text) override;
  virtual void CreateNDCSegment(CString name);
  using Object::CreateNDCSegment;
  virtual SourceDataLQ* getSourceData() const { return sourceData_; }
  // Takes ownership; a source data element held before is deleted.
  virtual void setSourceData(SourceDataLQ* data);

  // 1 when the surface is drawn; 0 when building failed.
  int Rebuild(int force);
  int BuildFromJobPoints();
  int BuildFromDefinition(int preserveTIN);
  void Draw();
  // Colours the drawn mesh's faces (and, when only edges show, their edges) from the surface
  // library's colour list; faceList holds four integers a face (3 and its vertex numbers).
  void ColourFaces(int count, const int* colours, const int* faceList);
  void GetReport(CString& text);
  // Makes the Definition's points available again (re-reading the file when they were
  // dropped): 1 when they are there.
  int EnsureDefinitionLoaded();
  bool WriteRefused() const { return refused_; }
  // The LandXML file the surface was read from (its points are read again from there).
  void SetSourceFile(const CString& path) { sourceFile_ = path; }
  CString SourceFile() const { return sourceFile_; }

 private:
  CString sourceFile_;
  SourceDataLQ* sourceData_ = nullptr;
  bool refused_ = false;
};

class SurfacesLQ : public Surfaces {
 public:
  explicit SurfacesLQ(Object* parent = nullptr);
  ~SurfacesLQ() override;
  void toXml(FStream& stream) override;
  int OnGridClick(CGridCtrl*, int, int) override { return 0; }
  virtual const SurfaceCollectionLQ& surfaces() const { return *surfaces_; }
  virtual SurfaceCollectionLQ& surfaces() { return *surfaces_; }
  void CreateSegment(CString name);
  static int LoadKVB(SurfacesLQ* group, const CString& path);

 private:
  SurfaceCollectionLQ* surfaces_;
};

// The job's point-database surface (null until the document made it).
SurfaceLQ* thePointSurface();
void SetThePointSurface(SurfaceLQ* surface);
