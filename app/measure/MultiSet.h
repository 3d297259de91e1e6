#pragma once
// The arithmetic of multi-set rounds: one target's readings on both faces, turned to face 1,
// kept within 355 degrees of the target's first reading so that a set across the circle's
// zero averages correctly, and reduced to means and population standard deviations of the
// used readings. The rounds' list and dialogs build on these. User-interface thread only.

#include <vector>

#include "app/measure/MeasureSeams.h"

// One reading of a target, reduced to face 1.
struct structMultiSetObsRec {
  int face = 0;  // 0 face 1 (zenith below 180), 1 face 2
  int used = 1;
  TSObservation obs{};
};

// One target: the backsight ("BS") or a foresight ("FS") with its readings and reduction.
struct structMultiSetListRec {
  CString name;
  CString type;
  int face1 = 0, face2 = 0;  // used readings per face
  int measurable = 1;
  int stored = 0;
  double meanHz = tw::measure::kNull, meanZenith = tw::measure::kNull, meanSlope = tw::measure::kNull;
  double targetHeight = tw::measure::kNull;
  double sigmaHz = 0.0, sigmaZenith = 0.0, sigmaSlope = 0.0;
  int reciprocated = 0;
  std::vector<structMultiSetObsRec> readings;
};

namespace tw::measure {

// A face-2 reading turned to face 1 in place: horizontal angle reversed, zenith 360 - zenith.
void ChangeFace(double& hz, double& zenith);
// Adds a reading to the target (face from the zenith, turned to face 1, counted, kept near the
// first reading).
void AddReading(structMultiSetListRec& target, const TSObservation& obs);
// Means and standard deviations over the used readings (undefined when none is used).
void ReduceTarget(structMultiSetListRec& target);
// A reading as it was read on its face (for the round records).
TSObservation RestoreFace(const structMultiSetObsRec& reading);

}  // namespace tw::measure
