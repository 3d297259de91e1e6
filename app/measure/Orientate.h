#pragma once
// A station setup (COrientate): the occupied point, the backsight point or azimuth, the
// backsight observation and the instrument height, with flags that say which parts are
// settled. SetupRecord wraps one with what the setup work flow and its dialogs need while a
// setup is being made. Both are values: copies take every field.
//
// The point pointers refer to the job's points (not owned); the PNT copies are refreshed by
// GetOccupiedPnt and GetBacksightPnt. User-interface thread only.

#include "app/measure/MeasureSeams.h"

class CgPoint;

class COrientate {
 public:
  COrientate();
  COrientate(const COrientate&) = default;
  COrientate& operator=(const COrientate&) = default;
  virtual ~COrientate() = default;

  // Both points none and the three flags 0; the other values stay.
  void Clear();
  // The job point of that name, none when the job has none; flags and azimuth untouched.
  void SetOccupiedPoint(CString name);
  void SetBacksightPoint(CString name);
  // The point records refreshed from the points; null when there is no such point.
  PNT* GetOccupiedPnt();
  PNT* GetBacksightPnt();
  // With both points: the azimuth from the occupied to the backsight point in the job's display
  // convention (south azimuth jobs + 180).
  void UpdateBacksightAzimuth();
  // 1 when the occupied point, the orientation and the height are settled and, with the switch
  // at 1, the backsight observed; it then also updates the backsight azimuth.
  int IsReady(int backsightRequired);
  // The copy the instrument reduces observations with (the grid azimuth of the backsight).
  tw::measure::StationCopy Station();

  CgPoint* m_pOccupied = nullptr;
  CgPoint* m_pBacksight = nullptr;
  PNT m_occupiedPnt{};
  PNT m_backsightPnt{};
  double m_dBacksightAzimuth = 0.0;
  TSObservation m_backsightObs{};
  double m_dInstrumentHeight = 0.0;
  int m_bOriented = 0;
  int m_bBacksight = 0;
  int m_bHeight = 0;
};

class SetupRecord {
 public:
  SetupRecord();
  SetupRecord(const SetupRecord&) = default;
  SetupRecord& operator=(const SetupRecord&) = default;
  ~SetupRecord() = default;

  int m_nKind = 0;  // 0 backsight on a point, 1 by azimuth
  COrientate m_orientate;
  int m_nCircleMode = 1;  // 0 set to the backsight azimuth, 1 set to zero, 2 keep the reading
  double m_dComputedDistance = tw::measure::kNull;
  double m_dDistanceResidual = tw::measure::kNull;
  double m_dMeasuredElevation = tw::measure::kNull;
  double m_dElevationResidual = tw::measure::kNull;
  double m_dHeightDifference = tw::measure::kNull;
  int m_bReciprocalValid = 0;
  TSObservation m_reciprocalObs{};
};

// The grid azimuth behind a display azimuth (south azimuth jobs show + 180).
double GridAzimuth(double displayAzimuth);
