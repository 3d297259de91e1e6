#pragma once
// The values of alignment stake-out and their arithmetic, with no window: the section at a
// station (cross sections carrying the chosen label, or the template built from the grade
// surface), the stake point and the reference point (the section point, the hinge of a slope
// stake) with their elevations from the current surface, the section or the profile, how the
// values follow one another when one is edited, station and section-point stepping, and what
// is stored into the alignment's stake settings before navigation. The alignment stake-out
// screen owns one; its tables of cases run without a screen.
//
// Offsets are positive to the right of increasing station. Undefined elevations are
// kNullValue: a stake point that cannot be placed, or placed where no elevation source answers,
// has no design elevation (never the previous station's). User-interface thread only.

#include <string>
#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"

class AlignmentLQ;
class CrossSectSurfLQ;
class GradeSurfaceLQ;
class ProfAlignLQ;

// The stake settings of one alignment (the road settings set the sources, the screen the rest).
struct AlignStakeSettings {
  int sectionSource = 0;           // 1: the cross sections carrying a surface with the section label
  int templateOn = 0;              // 1: the template built from the grade surface at the station
  int surfaceOn = 0;               // 1: elevations from the current surface
  int slopeStaking = 0;            // set by the stake buttons: 1 slope stake, 0 point stake
  CString sectionLabel;            // "name (desc)" or the name alone
  CString secondLabel;             // the template's name
  ProfAlignLQ* profile = nullptr;  // none: the alignment's vertical alignment in use
  CrossSectSurfLQ* sectionInUse = nullptr;
  GradeSurfaceLQ* gradeSurface = nullptr;
  std::string surfaceName;  // the current surface (the engine's name); empty: none
  double extraOffset = 0.0, vertOffset = 0.0, station = 0.0, stakeOffset = 0.0;
  double centreLineElev = kNullValue;
};

// What a stake button hands to the stake bar.
struct AlignStakeHandOff {
  PNT target{};
  double station = 0.0;
  double offset = 0.0;  // signed
  PNT hinge{};          // slope stake only
};

class AlignStakeCalc {
 public:
  AlignStakeCalc();

  // A start of the screen on an alignment with its settings (not owned): the station interval,
  // the half width in the job's unit, the remembered values when restore is set (the screen's
  // return after navigation), the section-data flag and the section stations.
  void Start(AlignmentLQ* alignment, AlignStakeSettings* settings, double stationInterval, double halfWidth,
             int restore);

  // The section at the station, then the stake.
  void FindSection();
  // The stake point, the reference point and the elevations.
  void ComputeStake();

  // Edits (each followed by the computation).
  void SetStation(double station);
  void SetSectionOffset(double typed);  // signed: the sign chooses the side
  void SetStakeOffset(double value);
  void SetExtraOffset(double value);
  void SetVertOffset(double value);
  void SetDesignElev(double value);
  // 1 when the interval changed (the caller saves it to the program settings).
  int SetStationInterval(double value);
  void PrevStation() { StepStation(-1); }
  void NextStation() { StepStation(+1); }
  void PrevPoint() { StepPoint(-1); }
  void NextPoint() { StepPoint(+1); }

  // The alignment's remembered values and its centre-line elevation; 0 when no centre-line
  // elevation was found (it is then undefined).
  int StoreToAlignment();
  // A stake button: 0 without a placeable stake point (nothing handed over); slope staking
  // stakes the section point itself (the extra offset is not used) with it as the hinge.
  int HandOff(int slope, AlignStakeHandOff* out);

  // Section data for the screen (section view, section-point stepping, typed offsets select).
  int HasSectionData() const { return !m_noSectionData; }
  // The stations of the cross sections that carry the section label, ascending.
  const std::vector<double>& SectionStations() const { return m_stations; }
  // The elevation answered at a signed offset of the section in use; kNullValue outside it.
  double SectionElevAt(double signedOffset) const;

  double station = 0.0;
  double interval = 10.0;
  double side = 1.0;
  int sectionPoint = -1;
  double sectionOffset = 0.0;
  double extraOffset = 0.0;
  double stakeOffset = 0.0;
  double baseElev = kNullValue;
  double vertOffset = 0.0;
  double designElev = kNullValue;
  double halfWidth = 10.0;
  CrossSectSurfLQ* section = nullptr;
  PNT stakePnt{};
  PNT refPnt{};
  int stakePlaced = 0;
  int refPlaced = 0;

  AlignmentLQ* Alignment() const { return m_alignment; }
  AlignStakeSettings& Settings() { return *m_settings; }
  ProfAlignLQ* Profile() const;
  double SignedStakeOffset() const { return side * stakeOffset; }

 private:
  void StepStation(int dir);
  void StepPoint(int dir);
  void SelectTypedPoint();
  void FillSectionStations();

  AlignmentLQ* m_alignment = nullptr;
  AlignStakeSettings m_noSettings;
  AlignStakeSettings* m_settings = &m_noSettings;
  int m_noSectionData = 1;
  std::vector<double> m_stations;
};
