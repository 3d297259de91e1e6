#pragma once
// The total-station observation and the survey state record of the open job's measuring.
// The station-setup and measurement manager owns the state; the library only initialises it
// (svstate_init). The record is plain data: svstate_init clears it byte by byte.
//
// State: none; the record's scale factor is the manager's copy, handed to the library with
// cogoCalc_setScaleFactor.

#include <cstdint>
#include <type_traits>

#include "tools/calc/Crds.h"

// One total-station observation. -99999999.0 marks a value that was not measured.
struct TSObservation {
  double HorizAngle;    // horizontal circle reading, degrees
  double Zenith;        // zenith angle, degrees: 0 up, 90 level, above 180 in face two
  double SlopeDist;     // slope distance, current distance unit
  double TargetHeight;  // target height above the measured point, current distance unit
};

// Local transformation: a plane similarity about the centroid of the measured positions
// plus a vertical shift and an inclined plane. All zero (not the identity) after
// svstate_init until the transformation is reset.
struct TSC_LTPARAMS {
  double OriginEasting;
  double OriginNorthing;
  double TargetEasting;
  double TargetNorthing;
  double Rotation;  // degrees, clockwise
  double Scale;
  double VerticalShift;
  double EastSlope;
  double NorthSlope;
};

// What stake-out records about the last staked point, for the raw-file writers.
struct TSC_STAKE {
  int Kind;  // 2011 point, 2012 alignment position, 2013 station/offset, 2014 slope stake
  PNT DesignPoint;
  PNT StakedPoint;
  double Station;
  double StakedElevation;
  int Side;  // 0 on the line, 1 right, 2 left
  double Offset;
  double StationDiff;
  double DesignElevation;
  double OffsetDiff;
  double DistToHinge;
  double HeightAboveHinge;
  double DistToCentreline;
  double HeightAboveCentre;
  int FillFlag;  // 0 cut slope, 1 fill slope
  double DesignSlopeRatio;
  double MeasuredSlopeRatio;
  TSObservation Obs;
};

struct TSC_STAT {
  double ScaleFactor;  // grid scale factor; also handed to cogoCalc_setScaleFactor
  int ScaleFactorApplied;
  std::int16_t FigureNumber;  // figure of the last point added to linework
  int LastObsKind;
  TSObservation LastObs;

  // Distance-offset measurement.
  TSObservation OffsetObs;
  double OffsetHorizAngle;
  double OffsetZenith;
  double OffsetHorizDist;
  double OffsetLeftRight;
  double OffsetVertDist;

  // The vertical plane of the plane measuring mode.
  PNT PlanePoint1;
  PNT PlanePoint2;

  TSC_LTPARAMS LocalTransform;
  TSC_STAKE Stake;

  // Traverse being measured.
  PNT TravStart;
  PNT TravStartBacksight;
  double TravSetupHI;
  double TravSetupBsAzimuth;
  TSObservation TravSetupBsObs;
  PNT TravSetupBsPnt;
  PNT TravOccupied;
  PNT TravForesight;
  TSObservation TravForesightObs;
  double TravLength;
  int TravLegCount;
  PNT TravClosingStation;
  PNT TravClosingPoint;
  double TravRefAzimuth;
  int TravClosingKind;  // 4 closing on a backsight, 5 on a foresight
};

static_assert(std::is_trivially_copyable_v<TSC_STAT>, "the survey state is cleared byte by byte");

void svstate_init(TSC_STAT* state);
