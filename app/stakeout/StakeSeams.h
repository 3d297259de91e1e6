#pragma once
// What stake-out asks of its neighbours, one seam each. The program's main file installs the
// real ones (StakeProgram.h); until a neighbour has landed its seam answers "none" (no
// station, no road screens, no transformation). The instruments are called directly
// (InstrumentCalls.h). Tests install recording
// doubles. All calls come from the user-interface thread.

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

class AlignmentLQ;
struct figure_rec;
class CWnd;

// Station set-up and measurement: the set-up check, the occupied station and its backsight, the
// next point name, and the measuring bars' stake-out pages.
class StakeStationSeam {
 public:
  virtual ~StakeStationSeam() = default;
  // 1 when the station is set up (asking for a set-up itself when needed).
  virtual int RequireStationSetup() { return 0; }
  virtual bool OccupiedPnt(PNT* out) { return (void)out, false; }
  virtual bool BacksightPnt(PNT* out) { return (void)out, false; }
  virtual double BacksightReading() { return kNullValue; }
  virtual double BacksightAzimuth() { return kNullValue; }
  virtual TSObservation BacksightObservation() { return TSObservation{kNullValue, kNullValue, kNullValue, 0.0}; }
  // The set-up follows a new backsight circle reading (marked changed).
  virtual void SetBacksightObservation(const TSObservation& obs) { (void)obs; }
  virtual CString NextPointId() { return CString(); }
  // The observation bar's stake-out page and the total-station bar's measure mode. Without an
  // observation bar the stake bar shows the rows itself, under its caption.
  virtual bool HasObservationBar() { return false; }
  virtual void SetStakeMode(int on) { (void)on; }
  virtual void ShowStakeValues(const CString* captions, const CString* values, const int* colours) {
    (void)captions, (void)values, (void)colours;
  }
  virtual void SetMeasureMode(int mode) { (void)mode; }
  virtual void RestoreMeasureMode() {}
  virtual bool MapFollow() { return false; }
};

// The road screens: the alignment list and the road settings.
class StakeRoadsSeam {
 public:
  virtual ~StakeRoadsSeam() = default;
  // 1 when the alignment list was shown.
  virtual int OpenAlignmentList(int owner, const CString& fileName) { return (void)owner, (void)fileName, 0; }
  virtual int OpenAlignSettings(AlignmentLQ* alignment, const CString& fileName) {
    return (void)alignment, (void)fileName, 0;
  }
  // Starts the alignment stake-out screen on an alignment; 0 when there is none.
  virtual int StartAlignmentStake(AlignmentLQ* alignment, int arg) { return (void)alignment, (void)arg, 0; }
  // The line stake-out screen on a figure (null: the job's current figure).
  virtual int StakeLine(int mode, figure_rec* line) { return (void)mode, (void)line, 0; }
};

// The job's local transformation.
class StakeTransformSeam {
 public:
  virtual ~StakeTransformSeam() = default;
  virtual void Transform(double* easting, double* northing, double* elevation) {
    (void)easting, (void)northing, (void)elevation;
  }
};
