#pragma once
// What the local transformation's dialogs ask of the program around them: the application's
// raw observation file (its records and its re-processing), the GNSS receiver the
// application's GNSS services hold, the program's coordinate converter, and the nearest job
// point. Without an application, a raw file or a receiver they answer "none" (nothing written,
// 0, an empty name). User-interface thread.

#include "platform/framework/values/CString.h"
#include "tools/calc/SurveyState.h"

namespace tw::cogo::lt {

// --- the raw observation file (1 written) ---
int WriteNote(const CString& text);
int WriteHorizTransform(const TSC_STAT* state);
// The vertical-adjustment record with the job's geoid name.
int WriteVertTransform(const TSC_STAT* state);
int WriteTransformPair(const CString& name, int use, double residualH, double residualV);
int WriteTransformRefPoint(const CString& name, double n, double e, double el);
// Whether the raw file takes a point name (no comma, no control character).
int IsRecordableName(const CString& name);
// Re-processes the raw file (the map's sight lines, then the job's points), clears the
// station setup and redraws the figures.
void RecomputeJob();

// --- the GNSS receiver and the converter ---
int IsReceiverConnected();
// The latest position when one was delivered with a solution; 0 otherwise.
int LatestPosition(double& latitude, double& longitude, double& height);
// The program's converter's grid and elevation scale factors at a position (always 1: the
// converter is always there).
int ScaleFactors(double latitude, double longitude, double height, double& grid, double& elevation);

// --- the job ---
// The job point nearest a position by plan distance, no farther than maxDistance; empty when
// none.
CString FindNearestPoint(double northing, double easting, double maxDistance);

}  // namespace tw::cogo::lt
