#pragma once
// What the local transformation's dialogs ask of the program around them: the raw observation
// file's records and its re-processing, the GNSS position and the converter's scale factors,
// the station setup and the nearest job point. The program installs one object
// (SetLtServices); until then the defaults answer "none" (nothing written, no receiver).

#include "platform/framework/values/CString.h"
#include "tools/calc/SurveyState.h"

class CLtServices {
 public:
  virtual ~CLtServices() = default;

  // --- the raw observation file (1 written) ---
  virtual int WriteNote(const CString& text) { return (void)text, 0; }
  virtual int WriteHorizTransform(const TSC_STAT* state) { return (void)state, 0; }
  // The vertical-adjustment record with the job's geoid name.
  virtual int WriteVertTransform(const TSC_STAT* state) { return (void)state, 0; }
  virtual int WriteTransformPair(const CString& name, int use, double residualH, double residualV) {
    (void)name, (void)use, (void)residualH, (void)residualV;
    return 0;
  }
  virtual int WriteTransformRefPoint(const CString& name, double n, double e, double el) {
    (void)name, (void)n, (void)e, (void)el;
    return 0;
  }
  // Whether the raw file takes a point name (no comma, no control character).
  virtual int IsRecordableName(const CString& name) { return (void)name, 1; }
  // Re-processes the raw file (the map's sight lines, then the job's points), clears the
  // station setup and redraws the figures.
  virtual void RecomputeJob() {}

  // --- the GNSS receiver and the converter ---
  virtual int IsReceiverConnected() { return 0; }
  // The latest position when one was delivered with a solution; 0 otherwise.
  virtual int LatestPosition(double& latitude, double& longitude, double& height) {
    (void)latitude, (void)longitude, (void)height;
    return 0;
  }
  // The converter's grid and elevation scale factors at a position; 0 when it has none.
  virtual int ScaleFactors(double latitude, double longitude, double height, double& grid, double& elevation) {
    (void)latitude, (void)longitude, (void)height, (void)grid, (void)elevation;
    return 0;
  }

  // --- the job ---
  // The job point nearest a position by plan distance, no farther than maxDistance; empty
  // when none.
  virtual CString FindNearestPoint(double northing, double easting, double maxDistance) {
    (void)northing, (void)easting, (void)maxDistance;
    return CString();
  }
};

CLtServices& TheLtServices();
void SetLtServices(CLtServices* services);
