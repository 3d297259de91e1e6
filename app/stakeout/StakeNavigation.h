#pragma once
// The stake bar's arithmetic as plain functions over its state: one navigation step for a live
// position (reference direction and map rotation, the two navigation components, distance to
// the target, station and offset on an alignment with its crossings, the slope stake's catch
// point), the cut/fill, the turn-to values of a total station, and the three rows of the
// navigation display with their words and colours. No window is involved, so the tables of
// cases run without one.
//
// Coordinates are the job's grid coordinates in the job's length unit, azimuths degrees clockwise
// from grid north; undefined values are kNullValue.

#include "app/shell/StakeoutServices.h"
#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

class AlignmentLQ;
class CrossSectLQ;
class CrossSectSurfLQ;
class CSurveyUtility;

// The stake settings of the alignment in use (set by the road screens).
struct AlignmentStake {
  int slopeStaking = 0;    // the alignment stakes slopes
  int surfaceCutFill = 0;  // cut/fill against the current surface
  double stakeStation = kNullValue;
  double offsetStake = 0.0;            // the offset-stake distance
  double hingeElevation = kNullValue;  // the alignment's hinge elevation
  CrossSectLQ* crossSect = nullptr;    // the cross section at the stake station
  CrossSectSurfLQ* sectionSurface = nullptr;
};

// The stake bar's navigation state (one bar per program).
struct StakeNavState {
  enum Mode { kPoint = 1, kAlignment = 2, kElevation = 4 };
  int mode = kPoint;
  int page = 1;
  PNT target{};
  PNT position{};
  PNT refPoint{};
  PNT designOnAlignment{};
  PNT hinge{};
  double elevationValue = kNullValue;
  AlignmentLQ* alignment = nullptr;
  AlignmentStake alignStake;
  int relativeToAlignment = 0;
  double designStation = kNullValue;
  double designOffset = kNullValue;
  int slopeStaking = 0;
  int slopeRestart = 1;
  int sectionIndex = -1;
  int crossingCount = -1;
  PNT crossing[2]{};
  double crossingDist[2] = {0.0, kNullValue};
  double distance = kNullValue;
  double deltaAlong = kNullValue;
  double deltaAcross = kNullValue;
  double cutFill = kNullValue;
  TSObservation turnTo{kNullValue, kNullValue, kNullValue, kNullValue};
  TSObservation lastObs{kNullValue, kNullValue, kNullValue, kNullValue};
  double lastRotation = 999.0;
  int onTarget = 0;
  int live = 0;

  StakeNavState();
  // Navigation values undefined, as at the start of a stake-out.
  void ResetValues();
};

// What the step asks of the rest of the program.
class StakeNavServices {
 public:
  virtual ~StakeNavServices() = default;
  // The occupied station; false when none is set up.
  virtual bool OccupiedPnt(PNT* out) = 0;
  // A job point by name (no warning); false when there is none.
  virtual bool ResolvePnt(const CString& name, PNT* out) = 0;
  // The current surface's elevation at a position; false without a surface or off it.
  virtual bool SurfaceZ(double easting, double northing, double* z) = 0;
  virtual int InstrumentType() = 0;
  // The map: follow the position, and turn it (label text number, 0 none).
  virtual bool MapFollow() { return false; }
  virtual void CenterOn(const PNT& p) { (void)p; }
  virtual void RotateMap(double azimuth, int label) { (void)azimuth, (void)label; }
};

// Map rotation labels of the reference modes.
constexpr int kLabelNorth = 24725, kLabelToInstrument = 24726, kLabelFromInstrument = 24727, kLabelToRefPoint = 24728,
              kLabelAlong = 24597;

// One navigation step for a live position (easting, northing, elevation). Does nothing while
// the state is not live. The reference mode may fall back to 0 in the settings.
void stake_navigate(StakeNavState& st, StakeoutSettings& settings, StakeNavServices& sv, double northing,
                    double easting, double elevation);
// The cut/fill of a position (positive: the ground is above the design).
double stake_cutFill(StakeNavState& st, StakeNavServices& sv, const PNT& position);
// One slope staking step; 1 when a catch point was written.
int stake_slopeStep(StakeNavState& st, const StakeoutSettings& settings, const PNT& position, PNT* catchOut,
                    int directionOnly);
// The turn-to observation that aims a total station at the target (south-azimuth format turns the
// reading by 180 degrees).
TSObservation stake_turnTo(const PNT& station, double backsightReading, double backsightAzimuth,
                           double instrumentHeight, double targetHeight, const PNT& target, int southAzimuth);
// Side word of an offset: 24591 on the line, 24592 right, 24593 left.
int stake_sideWord(double offset);

// Where a position lies along an alignment: beside it (its station and offset), before its
// start or past its end (on the extension of its first or last line: how far), or off it. A
// station before the start or past the end is no station of the road, and is not given as one.
struct AlignmentPlace {
  enum Kind { kOff, kOn, kBeforeStart, kPastEnd };
  Kind kind = kOff;
  double station = -99999999.0, offset = -99999999.0;  // beside it
  double beyond = -99999999.0;                         // before the start or past the end
};
AlignmentPlace stake_placeOnAlignment(AlignmentLQ* alignment, const PNT& position);
// The text of a position before the start or past the end: short for a stake bar's row (rows
// true), a sentence for the stake information; empty for a position beside the alignment or
// off it.
CString stake_beyondText(const AlignmentPlace& place, CSurveyUtility& unit, bool rows);

// The three rows of the observation bar's stake-out page.
struct StakeRows {
  enum Colour { kBlack = 0, kGreen = 1, kRed = 2 };
  CString caption[3];
  CString value[3];
  int colour[3] = {kBlack, kBlack, kBlack};
};
// Texts are by number through the unit object's host; the tolerance in the display unit,
// angleTolerance in arc seconds.
StakeRows stake_rows(StakeNavState& st, const StakeoutSettings& settings, CSurveyUtility& unit, double tolerance,
                     double angleTolerance);

// The slope stake's section view: the section surface as an offset/elevation profile, the
// plotting box, the cut and fill lines from the hinge, the rod's position and the centre line.
// Offsets are signed (negative left of the alignment).
struct StakeSectionView {
  int drawn = 0;  // 1 when the alignment has a section surface to show
  double minOffset = 0, maxOffset = 0, minElev = 0, maxElev = 0;
  int hasTarget = 0;  // the design point (catch point) in the section
  double targetOffset = 0, targetElev = 0;
  int hasPosition = 0;  // the rod's position with elevation, and the slope lines from the hinge
  double positionOffset = 0, positionElev = 0;
  int onTarget = 0;
  double hingeOffset = 0, hingeElev = 0;
  double cutEnd[2] = {0, 0}, fillEnd[2] = {0, 0};  // offset, elevation
  double clLow = 0, clHigh = 0;                    // the centre line's vertical extent
};
StakeSectionView stake_sectionView(const StakeNavState& st, const StakeoutSettings& settings);
