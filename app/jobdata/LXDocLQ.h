#pragma once
// The job's model in one document: every collection of the job (alignment groups, point
// groups, surfaces, parcels, grade models, figures, DXF layers, plan features, the stake and
// automap lists), the map segment tree they draw into, and the writer of the job's LandXML
// file. One document lives for the whole program run (theLXDoc); opening a job initialises
// it, closing one empties it.

#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/model/LXDoc.h"

class AlignmentsCollectionLQ;
class GradeModelCollectionLQ;
class SurfacesCollectionLQ;
class PlanFeaturesCollectionLQ;
class ParcelsCollectionLQ;
class CgPointsCollectionLQ;
class FiguresCollectionLQ;
namespace tw::jobdata {
class DXFCollectionLQ;  // the DXF layers of the map (DXFLayers.h); they write nothing
}  // namespace tw::jobdata
class CoordGeomCollectionLQ;
class StakingListLQ;
class AutomapCollectionLQ;
class SurfacesLQ;
class SurfaceLQ;
class CgPointsLQ;
class Application;
class Alignment;
class AlignmentLQ;

// The map views (filled by nothing yet).
class NDCViewCollection : public Object, public OwningNameMap<Object> {
 public:
  NDCViewCollection() : Object(nullptr) {}
  ~NDCViewCollection() override;
};

class LXDocLQ : public LXDoc {
 public:
  // Include flags beyond the library's.
  enum IncludeLQ {
    kIncAlignments = kIncFifth,
    kIncJobPoints = 6,
    kIncGradeModels = 7,
    kIncParcels = 8,
    kIncPlanFeatures = 9,
    kIncSurfaces = 10,
    kIncFigures = 11
  };

  // What Save answers.
  enum SaveResult { kSaved = 1, kNotSaved = 0, kSaveFailed = -1, kSaveRefused = -2 };

  LXDocLQ();
  LXDocLQ(const LXDocLQ&) = delete;
  LXDocLQ& operator=(const LXDocLQ&) = delete;
  ~LXDocLQ() override;

  void toXml(FStream& stream) override;
  void CacheUnload() override;
  void DeleteInternals() override;

  virtual const AlignmentsCollectionLQ& alignments() const { return *alignments_; }
  virtual AlignmentsCollectionLQ& alignments() { return *alignments_; }
  virtual const GradeModelCollectionLQ& gradeModels() const { return *gradeModels_; }
  virtual GradeModelCollectionLQ& gradeModels() { return *gradeModels_; }
  virtual const SurfacesCollectionLQ& surfaces() const { return *surfaces_; }
  virtual SurfacesCollectionLQ& surfaces() { return *surfaces_; }
  virtual const PlanFeaturesCollectionLQ& planFeatures() const { return *planFeatures_; }
  virtual PlanFeaturesCollectionLQ& planFeatures() { return *planFeatures_; }
  virtual const ParcelsCollectionLQ& parcels() const { return *parcels_; }
  virtual ParcelsCollectionLQ& parcels() { return *parcels_; }
  virtual const CgPointsCollectionLQ& cgPoints() const { return *cgPoints_; }
  virtual CgPointsCollectionLQ& cgPoints() { return *cgPoints_; }
  FiguresCollectionLQ& figures() { return *figures_; }
  tw::jobdata::DXFCollectionLQ& dxfLayers() { return *dxfLayers_; }
  CoordGeomCollectionLQ& geometry() { return *geometry_; }
  StakingListLQ& stakingList() { return *stakingList_; }
  AutomapCollectionLQ& automap() { return *automap_; }
  NDCViewCollection& mapViews() { return *mapViews_; }

  // The open job's point collection (owned by the point access) and the document's own
  // Application element (owned by the application collection).
  CgPointsLQ* m_jobPoints = nullptr;
  Application* ownApplication() const { return application_; }
  SurfacesLQ* userSurfaces() const { return userSurfaces_; }
  SurfaceLQ* pointSurface() const { return pointSurface_; }

  // Builds the map segment tree: 0 in full (start-up, job open), 1 after Reset.
  void Init(int partial);
  // Empties the document when a job closes.
  void Reset();
  void DeleteModel() {}
  void SetApplication();
  void EnsureUnits();
  Alignment* FindAlignment(const wchar_t* name);
  // A point by name: the job's points first, then every point group.
  Object* ResolvePntRef(const wchar_t* name);
  // The project record of a job: a Project named after the job when there is none.
  void EnsureProject(const CString& jobName);

  // Writes the document as a LandXML file. With an empty path the job's LandXML layer is
  // written (the user is asked where when there is none, and whether to overwrite a file
  // whose surfaces, roadways, plan features or source chains this save would lose). The path
  // must lie in the job or the data folder unless the user picked it. kSaved when the file
  // holds the document; kNotSaved when the user cancelled; kSaveFailed (with a message, the
  // old file whole) when it could not be written; kSaveRefused (with a message) for a path
  // outside the job's folders or a surface whose points are not available.
  int Save(CString path, int alignments, int jobPoints, int figures, int pointGroups, int gradeModels, int parcels);

  // Writes the whole job as a LandXML file the user named (an export, not the job's LandXML
  // layer): points, point groups, figures, alignments, grade models, parcels and surfaces.
  // The results are Save's; nothing is asked.
  int Export(const CString& path);

  // What a save to one of the document's source files would lose: kinds of data the document
  // read that its writer does not write (empty when nothing). The files the data came from are
  // the paths the reader named with SetSourceFile, every one of them since the job opened.
  CString LossyKinds();
  // Adds a file the document read from; it becomes the latest.
  void SetSourceFile(const CString& path);
  // The map model's segment the document's drawings go under (0: none, nothing is drawn);
  // taken at the next Init.
  void SetModelKey(long key) { modelKey_ = key; }
  long ModelKey() const { return modelKey_; }
  // The latest file the document read from (empty when none).
  CString SourceFile() const { return sourceFiles_.empty() ? CString() : sourceFiles_.back(); }
  const std::vector<CString>& SourceFiles() const { return sourceFiles_; }
  bool IsSourceFile(const CString& path) const;
  // Every surface read from a LandXML file that has no file of its own yet takes this one.
  void SetSurfacesSource(const CString& path);

  // A background map's alignment the surveyor changed becomes the job's, with the templates
  // made for it: the job's LandXML file holds them from the next save on (and, read first
  // when the job opens, they stand in for the background's).
  void TakeIntoJob(AlignmentLQ* alignment);

  // Date and time as the writer sets them (the schema's forms, any locale).
  static void NowDateTime(CString& date, CString& time);

 protected:
  void lowInit() override;

 private:
  int WriteFile(const CString& path, bool userChosen);
  // A group a background map brought that holds an element of the job's is written as the
  // job's, with the job's elements only.
  void ClaimGroupsOfJobElements();

  NDCViewCollection* mapViews_ = nullptr;
  StakingListLQ* stakingList_ = nullptr;
  AutomapCollectionLQ* automap_ = nullptr;
  Application* application_ = nullptr;
  SurfaceLQ* pointSurface_ = nullptr;
  SurfacesLQ* userSurfaces_ = nullptr;
  FiguresCollectionLQ* figures_ = nullptr;
  AlignmentsCollectionLQ* alignments_ = nullptr;
  GradeModelCollectionLQ* gradeModels_ = nullptr;
  SurfacesCollectionLQ* surfaces_ = nullptr;
  tw::jobdata::DXFCollectionLQ* dxfLayers_ = nullptr;
  CoordGeomCollectionLQ* geometry_ = nullptr;
  PlanFeaturesCollectionLQ* planFeatures_ = nullptr;
  ParcelsCollectionLQ* parcels_ = nullptr;
  CgPointsCollectionLQ* cgPoints_ = nullptr;
  std::vector<CString> sourceFiles_;
  long modelKey_ = 0;
};

// The program's one document.
LXDocLQ& theLXDoc();
