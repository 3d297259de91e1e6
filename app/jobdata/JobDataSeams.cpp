/*
 * Connects the job's points to the surrounding program through replaceable seam objects, and keeps
 * the point-database surface in step with them. The setters swap single entries of one shared
 * table, which starts out with the defaults, so callers should ask GetSeams at each use. The
 * surface keeper either acts at once or, while held, notes that one rebuild is due.
 */
#include "app/jobdata/JobDataSeams.h"

#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/SurfaceLQ.h"
#include "surface/api/kv.h"
#include "platform/system/SeamInstalls.h"

namespace tw::jobdata {

DocumentSeam::~DocumentSeam() = default;

LXDoc* DocumentSeam::Document() { return &theLXDoc(); }

void DocumentSeam::AddPointGroup(CgPointsLQ* collection) {
  LXDocLQ& doc = theLXDoc();
  doc.m_jobPoints = collection;
  doc.cgPoints().SetJobPoints(collection);
}

// A collection that is no longer the document's is ignored, so a late removal cannot detach its
// successor.
void DocumentSeam::RemovePointGroup(CgPointsLQ* collection) {
  LXDocLQ& doc = theLXDoc();
  if (doc.m_jobPoints != collection) return;
  doc.m_jobPoints = nullptr;
  doc.cgPoints().SetJobPoints(nullptr);
}

PointSurfaceKeeper& ThePointSurfaceKeeper() {
  static PointSurfaceKeeper keeper;
  return keeper;
}

bool PointSurfaceKeeper::IsBuilt() {
  SurfaceLQ* surface = thePointSurface();
  return surface && surface->getSurfaceLoaded();
}

void PointSurfaceKeeper::AddPoint(double easting, double northing, double elevation) {
  SurfaceLQ* surface = thePointSurface();
  if (!surface) return;
  // While held, the point is not given to the engine; the rebuild at the end of the hold has to
  // pick it up.
  if (held_ > 0) {
    pending_ = true;
    return;
  }
  // A new point goes into the engine's surface; the mesh is drawn again from it.
  if (kvAddPntToSurface(surface->getNameSafe(), easting, northing, elevation)) surface->Draw();
  else surface->Rebuild(1);
}

void PointSurfaceKeeper::Rebuild() {
  SurfaceLQ* surface = thePointSurface();
  if (!surface) return;
  if (held_ > 0) {
    pending_ = true;
    return;
  }
  surface->Rebuild(1);
}

void PointSurfaceKeeper::HoldRebuilds(bool hold) {
  if (hold) {
    ++held_;
    return;
  }
  // Holds nest: after two holds the first release leaves held_ at 1 and the second brings it to 0
  // and rebuilds once. A release without a hold is ignored. held_ must reach 0 before Rebuild is
  // called, or Rebuild would only mark itself pending again.
  if (held_ > 0 && --held_ == 0 && pending_) {
    pending_ = false;
    if (IsBuilt()) Rebuild();
  }
}

namespace {

MapSeam g_map;
FiguresSeam g_figures;
RawFileSeam g_raw;
SurveySeam g_survey;
TransformSeam g_transform;
DocumentSeam g_document;
Seams g_seams{&g_map, &g_figures, &g_raw, &g_survey, &g_transform, &g_document};
const bool jobDataSeamsDeclared =
    tw::DeclareSeams({"jobdata::MapSeam", "jobdata::FiguresSeam", "jobdata::RawFileSeam", "jobdata::SurveySeam",
                      "jobdata::TransformSeam", "jobdata::DocumentSeam"});

}  // namespace

Seams& GetSeams() { return g_seams; }
// The setters must use the same names as the declaration above; a false answer from MarkSeam
// selects the default object.
void SetMapSeam(MapSeam* s) { g_seams.map = tw::MarkSeam("jobdata::MapSeam", s) ? s : &g_map; }
void SetFiguresSeam(FiguresSeam* s) { g_seams.figures = tw::MarkSeam("jobdata::FiguresSeam", s) ? s : &g_figures; }
void SetRawFileSeam(RawFileSeam* s) { g_seams.raw = tw::MarkSeam("jobdata::RawFileSeam", s) ? s : &g_raw; }
void SetSurveySeam(SurveySeam* s) { g_seams.survey = tw::MarkSeam("jobdata::SurveySeam", s) ? s : &g_survey; }
void SetTransformSeam(TransformSeam* s) {
  g_seams.transform = tw::MarkSeam("jobdata::TransformSeam", s) ? s : &g_transform;
}
void SetDocumentSeam(DocumentSeam* s) { g_seams.document = tw::MarkSeam("jobdata::DocumentSeam", s) ? s : &g_document; }

}  // namespace tw::jobdata
