#pragma once
// What the job's points ask of the parts of the program around them: the map (markers and
// labels), the figures, the raw observation file, the station setup and next point name, the
// local transformation, the job's LandXML document and the feature-code list. Each part
// installs its own implementation at start-up (mapview, rawdata, measure, cogo); without one
// these defaults answer "none": no marker, no figure, nothing written, no setup, no
// transformation. The point-database surface is
// kept current by jobdata itself (PointSurfaceKeeper); the messages and progress shown to the
// surveyor are jobdata's own calls (PromptCalls.h).
//
// The installed objects belong to whoever installs them and must outlive their use; passing
// null puts the default back. User-interface thread only.

#include "platform/framework/values/CString.h"

struct PNT;
struct FEATURE_CONTROL;
class CgPoint;
class CgPointLQ;
class CgPointsLQ;
class LXDoc;

namespace tw::jobdata {

// The map view: one marker per point under its collection's segment.
class MapSeam {
 public:
  virtual ~MapSeam() = default;
  // Inserts a marker for the point at the given model coordinates into the style segment of
  // the point's code under the collection's segment; the marker's key, 0 when none was made.
  virtual long InsertMarker(CgPointsLQ* collection, const CString& styleName, double easting, double northing,
                            double elevation) {
    (void)collection, (void)styleName, (void)easting, (void)northing, (void)elevation;
    return 0;
  }
  virtual void DeleteMarker(long key) { (void)key; }
  // The collection's own segment (made, shown and styled); its key, 0 when none.
  virtual long CreateSegment(CgPointsLQ* collection, const CString& name) {
    (void)collection, (void)name;
    return 0;
  }
  virtual void DeleteSegment(long key) { (void)key; }
  // Labels are drawn over the map window by the map itself; it asks the collection for them.
  virtual int IsMapUpdateEnabled() { return 0; }
};

// Figures (line work) that name job points.
class FiguresSeam {
 public:
  virtual ~FiguresSeam() = default;
  virtual void RenamePoint(const CString& oldName, const CString& newName) { (void)oldName, (void)newName; }
  virtual void RemovePoint(const CString& name) { (void)name; }
  virtual void DrawAll() {}
};

// The raw observation file.
class RawFileSeam {
 public:
  virtual ~RawFileSeam() = default;
  virtual void WriteDeletePoint(const PNT& pnt) { (void)pnt; }
  virtual void WriteNote(const CString& text) { (void)text; }
  virtual void WriteAdjustedPoint(const PNT& pnt) { (void)pnt; }
  // The store-point record of a point edited in the coordinate grid.
  virtual void WriteStorePoint(const PNT& pnt) { (void)pnt; }
  // The pending error box (message, detail, third line).
  virtual void ShowPendingError(const CString& message, const CString& detail, const CString& third) {
    (void)message, (void)detail, (void)third;
  }
};

// The station setup and the next point name of the survey manager.
class SurveySeam {
 public:
  virtual ~SurveySeam() = default;
  virtual CString GetNextPointId() { return CString(); }
  virtual void SetNextPointId(const CString& name) { (void)name; }
  // Whether the point is the occupied or the backsight point of the current setup.
  virtual bool IsSetupPoint(const CString& name) {
    (void)name;
    return false;
  }
  // With the setup ready: 1 when the point is its occupied point, 2 its backsight, else 0.
  virtual int SetupRole(const CString& name) {
    (void)name;
    return 0;
  }
  // Clears the setup and redraws it empty.
  virtual void ClearSetup() {}
  // The scale factor of the survey state.
  virtual double ScaleFactor() { return 1.0; }
};

// The surface built from the job's points: keeps the document's point-database surface current
// once it was built.
class PointSurfaceKeeper {
 public:
  bool IsBuilt();
  void AddPoint(double easting, double northing, double elevation);
  void Rebuild();
  // While held, rebuilds asked for are done once when the hold ends (a batch of deletions
  // rebuilds the surface once, after the batch).
  void HoldRebuilds(bool hold);

 private:
  int held_ = 0;
  bool pending_ = false;
};
// The program's one (user-interface thread).
PointSurfaceKeeper& ThePointSurfaceKeeper();

// The local transformation.
class TransformSeam {
 public:
  virtual ~TransformSeam() = default;
  // Transforms in place; false when no transformation is set up.
  virtual bool Transform(double& northing, double& easting, double& elevation) {
    (void)northing, (void)easting, (void)elevation;
    return false;
  }
};

// The job's LandXML document and its point groups. The default is the program's document
// (theLXDoc): the job's collection becomes its job point collection.
class DocumentSeam {
 public:
  virtual ~DocumentSeam();
  // The document that is the parent of the job's collection.
  virtual LXDoc* Document();
  virtual void AddPointGroup(CgPointsLQ* collection);
  virtual void RemovePointGroup(CgPointsLQ* collection);
  // The feature record points without a feature of their own are drawn with.
  virtual FEATURE_CONTROL* DefaultFeature() { return nullptr; }
  // Whether a feature shows its points and whether it keeps them out of surfaces.
  virtual bool FeatureDisplayed(const FEATURE_CONTROL* feature) {
    (void)feature;
    return true;
  }
  virtual bool FeatureExcludedFromSurface(const FEATURE_CONTROL* feature) {
    (void)feature;
    return false;
  }
};

// The installed seams (never null).
struct Seams {
  MapSeam* map;
  FiguresSeam* figures;
  RawFileSeam* raw;
  SurveySeam* survey;
  TransformSeam* transform;
  DocumentSeam* document;
};
Seams& GetSeams();
void SetMapSeam(MapSeam* s);
void SetFiguresSeam(FiguresSeam* s);
void SetRawFileSeam(RawFileSeam* s);
void SetSurveySeam(SurveySeam* s);
void SetTransformSeam(TransformSeam* s);
void SetDocumentSeam(DocumentSeam* s);

}  // namespace tw::jobdata
