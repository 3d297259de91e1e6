/*
 * Works out where a stake goes beside an alignment and at what elevation. Start binds an alignment
 * and its settings; FindSection then picks the section at the station and calls ComputeStake,
 * which derives both points and the elevations from the current fields. The edit and step methods
 * change a few fields and end in one of those two calls; SetStationInterval does not, since the
 * interval moves no stake. The side is kept apart from the offsets as -1 or 1 and multiplied in
 * where a signed offset is needed. HandOff stores the values in the settings and copies the
 * finished point out.
 */
#include "app/stakeout/AlignStakeCalc.h"

#include <algorithm>
#include <cmath>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "surface/api/kv.h"

AlignStakeCalc::AlignStakeCalc() {
  crds_initPnt(&stakePnt);
  crds_initPnt(&refPnt);
}

ProfAlignLQ* AlignStakeCalc::Profile() const {
  if (m_settings->profile) return m_settings->profile;
  return m_alignment ? m_alignment->CurrentProfAlign() : nullptr;
}

void AlignStakeCalc::Start(AlignmentLQ* alignment, AlignStakeSettings* settings, double stationInterval, double width,
                           int restore) {
  m_alignment = alignment;
  m_settings = settings ? settings : &m_noSettings;
  interval = stationInterval;
  halfWidth = width;
  AlignStakeSettings& s = *m_settings;
  if (s.sectionSource == 0) s.templateOn = 1;
  FillSectionStations();
  // The first source switched on decides alone, in the order surface, cross sections, template. A
  // surface without a name leaves the flag at 1 even when labelled cross sections exist.
  m_noSectionData = 1;
  if (s.surfaceOn) {
    if (!s.surfaceName.empty()) m_noSectionData = 0;
  } else if (s.sectionSource == 1) {
    if (!m_stations.empty()) m_noSectionData = 0;
  } else if (s.templateOn && s.gradeSurface) {
    m_noSectionData = 0;
  }
  sectionPoint = -1;
  section = nullptr;
  if (restore) {
    // Back from navigation: the remembered values, offsets on the left.
    extraOffset = s.extraOffset;
    vertOffset = s.vertOffset;
    station = s.station;
    stakeOffset = s.stakeOffset;
    // A remembered stake offset of 12 with an extra offset of 2 gives a section offset of 10.
    sectionOffset = std::fabs(stakeOffset - extraOffset);
    side = -1.0;
  } else {
    side = -1.0;
    if (m_stations.size() && s.sectionSource == 1) station = m_stations.front();
  }
  FindSection();
}

void AlignStakeCalc::FillSectionStations() {
  m_stations.clear();
  if (!m_alignment || !m_alignment->crossSects()) return;
  CrossSectCollectionLQ& list = m_alignment->crossSects()->crossSections();
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    CrossSectLQ* cs = list.GetNext(pos);
    if (cs && cs->FindSurface(m_settings->sectionLabel)) m_stations.push_back(cs->getSta());
  }
  // Start takes the front as the first station and the screen lists the stations in this order, so
  // they are sorted whatever order the collection holds.
  std::sort(m_stations.begin(), m_stations.end());
}

void AlignStakeCalc::FindSection() {
  AlignStakeSettings& s = *m_settings;
  section = nullptr;
  if (m_alignment) {
    if (s.sectionSource == 1) {
      if (CrossSectLQ* cs = m_alignment->GetCrossSectAt(station)) section = cs->FindSurface(s.sectionLabel);
    } else if (s.templateOn && s.gradeSurface) {
      section = s.gradeSurface->MakeCrossSection(station, 0);
    }
  }
  // Only a found section is recorded: where the station has none, the settings keep the earlier
  // one while the section field is null.
  if (section) s.sectionInUse = section;
  ComputeStake();
}

double AlignStakeCalc::SectionElevAt(double signedOffset) const {
  double z = kNullValue;
  if (!section || !section->getOffsetElev(signedOffset, &z)) return kNullValue;
  return z;
}

// This also writes inputs back: a selected section point replaces side, sectionOffset and
// stakeOffset. Code that sets one of these must clear or reselect sectionPoint first, or its value
// is overwritten here.
void AlignStakeCalc::ComputeStake() {
  AlignStakeSettings& s = *m_settings;
  const CrossSectSurfLQ* sec = s.surfaceOn ? nullptr : section;
  const int count = sec ? sec->getCount() : 0;
  int pointUsed = 0;
  double base = kNullValue;
  if (sec && sectionPoint >= 0 && sectionPoint < count) {
    double o = 0.0, e = 0.0;
    if (sec->getOffsetElevAt(sectionPoint, &o, &e)) {
      pointUsed = 1;
      base = e;
      // A point at offset -4.5 with an extra offset of 1 gives side -1, section offset 4.5 and
      // stake offset 5.5, so the stake goes to -5.5.
      side = o < 0.0 ? -1.0 : 1.0;
      sectionOffset = std::fabs(o);
      stakeOffset = extraOffset + sectionOffset;
    }
  } else if (count > 0) {
    // No point chosen: the outermost point on the side, unless interpolation answers below.
    double o = 0.0, e = 0.0;
    // Index 0 is taken as the far left and the last index as the far right, which relies on the
    // section's points running from left to right.
    if (sec->getOffsetElevAt(side > 0.0 ? count - 1 : 0, &o, &e)) base = e;
  }

  // Cleared before placing, so a failed placement leaves no coordinates of the previous station
  // behind.
  crds_initPnt(&stakePnt);
  crds_initPnt(&refPnt);
  stakePlaced = m_alignment && m_alignment->getPntAtStationOffset(&stakePnt, station, side * stakeOffset, 0);
  refPlaced = m_alignment && m_alignment->getPntAtStationOffset(&refPnt, station, side * sectionOffset, 0);

  int fromProfile = 0;
  double design = kNullValue;
  if (!stakePlaced) {
    base = kNullValue;
  } else if (s.surfaceOn) {
    base = kNullValue;
    double z = 0.0;
    if (!s.surfaceName.empty() && kvGetZ(s.surfaceName.c_str(), stakePnt.E, stakePnt.N, &z)) base = z;
    if (refPlaced && !s.surfaceName.empty() && kvGetZ(s.surfaceName.c_str(), refPnt.E, refPnt.N, &z)) refPnt.Z = z;
  } else if (sec && !pointUsed) {
    // Outside the section no elevation is answered and base keeps that of the outermost point: on
    // a section from -5 to 5, a stake at 7 takes the elevation of the point at 5.
    const double z = SectionElevAt(side * stakeOffset);
    if (IsDefinedValue(z)) base = z;
    if (refPlaced) refPnt.Z = SectionElevAt(side * sectionOffset);
  } else if (sec) {
    if (refPlaced) refPnt.Z = base + vertOffset;
  } else if (ProfAlignLQ* profile = Profile()) {
    // A profile elevation is the design itself: the vertical offset is not added, and baseElev
    // stays undefined.
    fromProfile = 1;
    double z = 0.0;
    if (profile->ElevationAtStation(&z, m_alignment->StationToDistance(station))) design = z;
  } else {
    base = kNullValue;
  }
  baseElev = fromProfile ? kNullValue : base;
  designElev = fromProfile ? design : (IsDefinedValue(base) ? base + vertOffset : kNullValue);
  stakePnt.Z = designElev;
}

// Has to run before ComputeStake, which moves the section offset onto the selected point. An index
// outside the section counts there as no selection.
void AlignStakeCalc::SelectTypedPoint() {
  if (!m_settings->surfaceOn && !m_noSectionData && section) {
    sectionPoint = section->getOffsetIndex(side * sectionOffset);
  }
}

void AlignStakeCalc::SetStation(double value) {
  station = value;
  FindSection();
}

void AlignStakeCalc::SetSectionOffset(double typed) {
  // A typed -3.5 with an extra offset of 1 gives the left side, section offset 3.5 and stake
  // offset 4.5. A typed 0 counts as right.
  side = typed < 0.0 ? -1.0 : 1.0;
  sectionOffset = std::fabs(typed);
  stakeOffset = extraOffset + sectionOffset;
  sectionPoint = -1;
  SelectTypedPoint();
  ComputeStake();
}

void AlignStakeCalc::SetStakeOffset(double value) {
  stakeOffset = value;
  // The section offset stays and the extra offset takes the difference: section 4 and stake 3 give
  // -1.
  extraOffset = stakeOffset - sectionOffset;
  m_settings->extraOffset = extraOffset;
  SelectTypedPoint();
  ComputeStake();
}

void AlignStakeCalc::SetExtraOffset(double value) {
  extraOffset = value;
  m_settings->extraOffset = value;
  stakeOffset = extraOffset + sectionOffset;
  ComputeStake();
}

void AlignStakeCalc::SetVertOffset(double value) {
  vertOffset = value;
  m_settings->vertOffset = value;
  ComputeStake();
}

void AlignStakeCalc::SetDesignElev(double value) {
  // With a base of 100.00, a typed 100.25 becomes a vertical offset of 0.25. Without a base the
  // typed value is dropped, and the computation puts back what the sources give.
  if (IsDefinedValue(baseElev)) {
    vertOffset = value - baseElev;
    m_settings->vertOffset = vertOffset;
  }
  ComputeStake();
}

int AlignStakeCalc::SetStationInterval(double value) {
  if (value == interval) return 0;
  interval = value;
  return 1;
}

void AlignStakeCalc::StepStation(int dir) {
  AlignStakeSettings& s = *m_settings;
  if (s.sectionSource == 1) {
    CrossSectsLQ* group = m_alignment ? m_alignment->crossSects() : nullptr;
    CrossSectLQ* cs =
        group ? (dir < 0 ? group->PrevBeforeStation(station) : group->NextAfterStation(station)) : nullptr;
    if (!cs || !cs->FindSurface(s.sectionLabel)) return;
    station = cs->getSta();
  } else if (dir < 0) {
    // From station 4 with an interval of 10 this stops at 0.
    station = std::max(0.0, station - interval);
  } else {
    station += interval;
  }
  FindSection();
}

// Without usable section data the keys only choose the side. With it the index stops at both ends,
// and from -1 either direction lands on point 0.
void AlignStakeCalc::StepPoint(int dir) {
  if (m_noSectionData || !section || m_settings->surfaceOn) {
    side = dir < 0 ? -1.0 : 1.0;
  } else {
    const int count = section->getCount();
    if (count > 0) {
      if (dir > 0) sectionPoint = std::min(sectionPoint + 1, count - 1);
      else sectionPoint = std::max(sectionPoint - 1, 0);
    }
  }
  ComputeStake();
}

int AlignStakeCalc::StoreToAlignment() {
  AlignStakeSettings& s = *m_settings;
  s.extraOffset = extraOffset;
  s.vertOffset = vertOffset;
  s.station = station;
  s.stakeOffset = stakeOffset;
  // One distance for a station: the design elevation and the centre line agree under equations.
  s.centreLineElev = kNullValue;
  double z = 0.0;
  ProfAlignLQ* profile = Profile();
  if (profile && m_alignment && profile->ElevationAtStation(&z, m_alignment->StationToDistance(station))) {
    s.centreLineElev = z;
  } else if (section && section->getOffsetElev(0.0, &z)) {
    s.centreLineElev = z;
  }
  return IsDefinedValue(s.centreLineElev) ? 1 : 0;
}

// Uses the points as last computed, so fields changed directly need a ComputeStake call first. The
// placement check comes before any write: a return of 0 leaves the settings and the output as they
// were.
int AlignStakeCalc::HandOff(int slope, AlignStakeHandOff* out) {
  if (slope ? !refPlaced : !stakePlaced) return 0;
  m_settings->slopeStaking = slope ? 1 : 0;
  // A slope stake stakes the section point: its stake offset, kept for the offset stake and
  // the return to the screen, is the section offset, also where a selected section point put
  // the extra offset back on.
  if (slope) stakeOffset = sectionOffset;
  StoreToAlignment();
  crds_initPnt(&out->target);
  crds_initPnt(&out->hinge);
  out->station = station;
  if (slope) {
    // A slope stake starts at the section point: the extra offset does not apply.
    out->target = refPnt;
    out->offset = side * sectionOffset;
    out->hinge = refPnt;
  } else {
    out->target = stakePnt;
    out->offset = side * stakeOffset;
  }
  return 1;
}
