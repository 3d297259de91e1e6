/*
 * Turns each position fix into stake-out guidance and then into what the screen shows.
 * stake_navigate stores the position in StakeNavState, settles the reference direction, turns the
 * map, and works out the remaining distances and the cut or fill; stake_rows and stake_sectionView
 * later read that state to make the text rows and the cross-section's extents. Missing numbers
 * travel as kNullValue and are tested with Def before they are used. Slope staking runs on the
 * slopestk_ calculation, which keeps its own state between fixes and has to be activated before it
 * is given points.
 */
#include "app/stakeout/StakeNavigation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CrossSectsLQ.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/SurveyUtilityCalls.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/SlopeStake.h"
#include "tools/calc/TsCalc.h"

namespace {

bool Def(double v) { return IsDefinedValue(v); }

// The difference of two values, undefined unless both are.
double Diff(double a, double b) { return Def(a) && Def(b) ? a - b : kNullValue; }

// Smallest turn between two azimuths, 0 to 180 degrees.
double TurnBetween(double a, double b) {
  // Azimuths 359 and 2 differ by 357, which is more than half a circle, so the turn is 3.
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

// Reference direction of this step: the reference point, the map rotation and its label; false
// when the mode's reference cannot be resolved (the caller falls back to north).
bool ReferenceDirection(StakeNavState& st, const StakeoutSettings& settings, StakeNavServices& sv, int mode,
                        bool defined, double* rotation, int* label) {
  const PNT& pos = st.position;
  *rotation = 0.0;
  *label = 0;
  switch (mode) {
    case 0:
    case 3:
      *label = kLabelNorth;
      // The reference is put due north of the position: same easting, northing doubled without its
      // sign. For northings 5000 and -5000 it lies at 10000, north of the position in both cases.
      if (defined) {
        st.refPoint.E = pos.E;
        st.refPoint.N = std::fabs(2.0 * pos.N);
        st.refPoint.Z = 0.0;
      }
      return true;
    case 1:
    // Both modes use the occupied point as reference; they differ in direction, mode 1 looking
    // from the position to the instrument and mode 2 from the instrument to the position.
    case 2: {
      PNT occ;
      crds_initPnt(&occ);
      // Without a set-up station there is no line to the instrument.
      if (!sv.OccupiedPnt(&occ) || !crds_xyDefined(&occ)) return false;
      st.refPoint = occ;
      *label = mode == 1 ? kLabelToInstrument : kLabelFromInstrument;
      *rotation = mode == 1 ? azm(&pos, &occ) : azm(&occ, &pos);
      return true;
    }
    case 4: {
      PNT ref;
      crds_initPnt(&ref);
      if (settings.refPnt.IsEmpty() || !sv.ResolvePnt(settings.refPnt, &ref) || !crds_xyDefined(&ref)) return false;
      st.refPoint = ref;
      *label = kLabelToRefPoint;
      *rotation = azm(&pos, &ref);
      return true;
    }
    case 6: {
      if (st.mode != StakeNavState::kAlignment) return true;  // none, rotation 0
      if (!st.alignment) return false;
      *label = kLabelAlong;
      double s = 0, o = 0;
      PNT c;
      crds_initPnt(&c);
      // Where the position has no station, the map keeps its last rotation instead of swinging to
      // north; 999 means none has been set yet, which gives 0. The reference point is left as it
      // was.
      if (!st.alignment->getStationOffset(&s, &o, &pos, 1) || !st.alignment->getPntAtStationOffset(&c, s, 0.0, 1)) {
        *rotation = st.lastRotation == 999.0 ? 0.0 : st.lastRotation;
        return true;
      }
      // Gets the road's direction from the line between the centre line point c and the position.
      // On a road running north, a position to the right lies at azimuth 90 from c, and 90 less
      // gives 0; one to the left lies at 270, and 90 more gives 360.
      const double u = o >= 0.0 ? azm(&c, &pos) - 90.0 : azm(&c, &pos) + 90.0;
      // The reference point is set 100 units ahead of c along that direction, so the line from the
      // position to it gives PointDeltas an axis roughly along the road.
      st.refPoint = c;
      st.refPoint.E = c.E + 100.0 * std::sin(u * kCalcDegToRad);
      st.refPoint.N = c.N + 100.0 * std::cos(u * kCalcDegToRad);
      *rotation = u;
      return true;
    }
    case 7: {
      if (st.mode != StakeNavState::kPoint) return true;
      PNT a, b;
      crds_initPnt(&a);
      crds_initPnt(&b);
      if (!sv.ResolvePnt(settings.refLine1, &a) || !sv.ResolvePnt(settings.refLine2, &b) || !crds_xyDefined(&a) ||
          !crds_xyDefined(&b))
        return false;
      st.refPoint = a;
      *label = kLabelAlong;
      *rotation = azm(&a, &b);
      return true;
    }
    default: return true;
  }
}

// The two navigation components of a point target by reference mode.
void PointDeltas(StakeNavState& st, StakeoutSettings& settings, StakeNavServices& sv, int mode) {
  const PNT& pos = st.position;
  const PNT& tgt = st.target;
  switch (mode) {
    case 0:
    case 3:
      // Differences are target minus position: positive along means the target is farther north,
      // positive across farther east.
      st.deltaAlong = tgt.N - pos.N;
      st.deltaAcross = tgt.E - pos.E;
      return;
    // The axis runs from the position to the reference point, so the target's distance and offset
    // on it are directly what remains to be walked.
    case 1:
    case 4:
    case 6: stacalc_lineDistOff(&pos, &st.refPoint, &tgt, &st.deltaAlong, &st.deltaAcross); return;
    case 2: {
      double along = 0, across = 0;
      // Here the axis starts at the instrument, so the position's own distance is taken off. With
      // the position 80 out and the target at 100 on the line, 20 remain, away from the
      // instrument.
      stacalc_lineDistOff(&st.refPoint, &pos, &tgt, &along, &across);
      st.deltaAlong = along - dist(&st.refPoint, &pos);
      st.deltaAcross = across;
      return;
    }
    case 7: {
      if (st.mode != StakeNavState::kPoint) return;
      PNT a, b;
      crds_initPnt(&a);
      crds_initPnt(&b);
      if (!sv.ResolvePnt(settings.refLine1, &a) || !sv.ResolvePnt(settings.refLine2, &b)) return;
      double ta = 0, to = 0, pa = 0, po = 0;
      // Target and position are both projected on the reference line and subtracted: 50 against 42
      // along the line leaves 8.
      stacalc_lineDistOff(&a, &b, &tgt, &ta, &to);
      stacalc_lineDistOff(&a, &b, &pos, &pa, &po);
      st.deltaAlong = ta - pa;
      st.deltaAcross = to - po;
      return;
    }
    default: return;
  }
}

// Crossings of the navigation line with the alignment and the position's station and offset.
void AlignmentStep(StakeNavState& st, const StakeoutSettings& settings) {
  AlignmentLQ* a = st.alignment;
  PNT& pos = st.position;
  // In mode 6 there is no line to cross the alignment with; the block further down uses the
  // alignment point at the position's station instead.
  if (settings.refMode != 6) {
    const double az = azm(&st.refPoint, &pos);
    PNT c1, c2;
    crds_initPnt(&c1);
    crds_initPnt(&c2);
    const int n = a->getIntersect(&pos, az, &c1, &c2);
    st.crossingCount = n;
    if (n >= 2) {
      double d1 = dist(&pos, &c1), d2 = dist(&pos, &c2);
      // The nearer crossing always goes first, because stake_rows looks only at crossing[0].
      if (d2 < d1) {
        std::swap(c1, c2);
        std::swap(d1, d2);
      }
      st.crossing[0] = c1, st.crossing[1] = c2;
      st.crossingDist[0] = d1, st.crossingDist[1] = d2;
    } else if (n == 1) {
      st.crossing[0] = c1;
      st.crossingDist[0] = dist(&pos, &c1);
    }
    if (n <= 1) {
      PNT p1, p2;
      crds_initPnt(&p1);
      crds_initPnt(&p2);
      // With at most one crossing ahead or behind, the line at right angles is tried too. Line
      // mode 2 takes its crossing whenever there is exactly one; mode 0 only if the first line
      // found nothing or a farther one.
      if (a->getIntersect(&pos, normang(az + 90.0), &p1, &p2) == 1) {
        const double e = dist(&pos, &p1);
        const bool take = settings.lineMode == 2 || (settings.lineMode == 0 && (n <= 0 || e < st.crossingDist[0]));
        if (take) {
          st.crossing[0] = p1;
          // A count of 0 marks a crossing off to the side, which makes stake_rows choose its
          // caption by the turn towards it and not by nearer or farther.
          st.crossingCount = 0;
          st.crossingDist[0] = e;
        }
      }
    }
  }
  double s = 0, o = 0;
  PNT c;
  crds_initPnt(&c);
  if (a->getStationOffset(&s, &o, &pos, 1) && a->getPntAtStationOffset(&c, s, 0.0, 1)) {
    st.designOnAlignment = c;
    // In this mode the two deltas hold the position's station and signed offset, not distances
    // left to a target; stake_rows relies on that.
    st.deltaAlong = s;
    st.deltaAcross = o;
    st.distance = std::fabs(o);
    if (settings.refMode == 6) {
      st.crossing[0] = c;
      st.crossingCount = 0;
      st.crossingDist[0] = o;
    }
  } else {
    st.deltaAlong = st.deltaAcross = st.distance = kNullValue;
    crds_initPnt(&st.designOnAlignment);
    if (settings.refMode == 6) st.crossingCount = 0;
  }
}

}  // namespace

StakeNavState::StakeNavState() {
  crds_initPnt(&target);
  crds_initPnt(&position);
  crds_initPnt(&refPoint);
  crds_initPnt(&designOnAlignment);
  crds_initPnt(&hinge);
  crds_initPnt(&crossing[0]);
  crds_initPnt(&crossing[1]);
}

// Clears the results but keeps the target, the alignment and the mode. The 999 makes the next fix
// turn the map whatever its direction, and the count of -1 keeps the 0 in crossingDist[0] from
// being read as a distance.
void StakeNavState::ResetValues() {
  deltaAlong = deltaAcross = cutFill = distance = kNullValue;
  lastRotation = 999.0;
  crossingCount = -1;
  crossingDist[0] = 0.0;
  crossingDist[1] = kNullValue;
  lastObs = TSObservation{kNullValue, kNullValue, kNullValue, kNullValue};
  onTarget = 0;
}

// Offsets under 0.001 either way count as on the line: 0.0004 gives 24591, 0.25 gives 24592 and
// -0.25 gives 24593.
int stake_sideWord(double offset) {
  if (std::fabs(offset) < 0.001) return 24591;
  return offset > 0.0 ? 24592 : 24593;
}

// Handles one fix, and does nothing unless the state is live. The order matters: the reference
// direction sets refPoint, which the deltas use, and those steps set the design point that the cut
// or fill is measured against.
void stake_navigate(StakeNavState& st, StakeoutSettings& settings, StakeNavServices& sv, double northing,
                    double easting, double elevation) {
  if (!st.live) return;
  st.crossingCount = -1;
  st.onTarget = 0;
  st.position.E = easting;
  st.position.N = northing;
  st.position.Z = elevation;
  // The elevation is left out on purpose of this test: a fix without height still gives direction
  // and distance, and just no cut or fill.
  const bool defined = Def(northing) && Def(easting);
  if (defined && sv.MapFollow()) sv.CenterOn(st.position);

  double rotation = 0.0;
  int label = 0;
  for (;;) {
    // The loop ends at the second pass at the latest, since mode 0 always resolves. An undefined
    // position also uses mode 0, but without changing the setting.
    const int mode = defined ? settings.refMode : 0;
    if (ReferenceDirection(st, settings, sv, mode, defined, &rotation, &label)) break;
    settings.refMode = 0;  // an unresolvable reference falls back to north, and stays there
  }
  // Compared as the smaller turn, so a jitter across north does not turn the map every fix.
  if (st.lastRotation == 999.0 || TurnBetween(rotation, st.lastRotation) > 5.0) {
    sv.RotateMap(rotation, label);
    // Holds the rotation last shown, not that of the last fix, so slow drift adds up: 3 degrees
    // off does nothing, 6 degrees off turns the map.
    st.lastRotation = rotation;
  }

  // Read again, because the loop may have set the mode back to north.
  const int refMode = defined ? settings.refMode : 0;
  bool pointStep = true;
  if (defined && st.mode == StakeNavState::kAlignment && st.alignment) {
    if (st.slopeStaking) {
      // Works on a copy, so a failed step leaves the previous target. Slope staking then goes on
      // through the point step, with the catch point as an ordinary target.
      PNT catchPnt = st.target;
      if (stake_slopeStep(st, settings, st.position, &catchPnt, 0)) st.target = catchPnt;
      st.designOnAlignment = st.target;
    } else {
      AlignmentStep(st, settings);
      pointStep = false;
    }
  }
  if (pointStep) {
    if (defined && crds_xyDefined(&st.target)) {
      st.distance = dist(&st.position, &st.target);
      PointDeltas(st, settings, sv, refMode);
    } else {
      st.distance = st.deltaAlong = st.deltaAcross = kNullValue;
    }
  }
  st.cutFill = stake_cutFill(st, sv, st.position);
}

// The result is position minus design, so it is positive above the design: 102.5 over 102.0 gives
// 0.5. It also writes target.Z in surface and elevation mode, so the caller's state changes.
double stake_cutFill(StakeNavState& st, StakeNavServices& sv, const PNT& pos) {
  double r = kNullValue;
  if (st.alignStake.surfaceCutFill) {
    double z = kNullValue;
    if (crds_xyDefined(&pos) && sv.SurfaceZ(pos.E, pos.N, &z) && Def(z)) {
      r = Diff(pos.Z, z);
      // The surface height becomes the target's height, so the point case below, which compares
      // with target.Z, arrives at the same result.
      st.target.Z = z;
    } else {
      st.target.Z = kNullValue;
    }
  }
  switch (st.mode) {
    case StakeNavState::kElevation:
      r = Diff(pos.Z, st.elevationValue);
      st.target.Z = st.elevationValue;
      break;
    case StakeNavState::kPoint: r = Diff(pos.Z, st.target.Z); break;
    case StakeNavState::kAlignment:
      if (st.slopeStaking) {
        const double c = slopestk_getCutFillToSlope(&pos);
        // Tested before the sign is changed, because a negated kNullValue would no longer be
        // recognised as undefined.
        r = Def(c) ? -c : kNullValue;
      } else if (st.alignment && crds_xyDefined(&pos)) {
        r = Diff(pos.Z, st.designOnAlignment.Z);
      }
      break;
    default: break;
  }
  const int type = sv.InstrumentType();
  // For these two types the value is dropped unless the occupied point has an elevation.
  if (type == 2 || type == 3) {
    PNT occ;
    crds_initPnt(&occ);
    if (!sv.OccupiedPnt(&occ) || !Def(occ.Z)) r = kNullValue;
  }
  return r;
}

// Finds the catch point for the position and answers 0 when there is no alignment, no station for
// the hinge or no direction. A cross-section's own station takes precedence over the entered one,
// and a section index of 0 or more moves the hinge to that point of the section.
int stake_slopeStep(StakeNavState& st, const StakeoutSettings& settings, const PNT& position, PNT* catchOut,
                    int directionOnly) {
  AlignmentLQ* a = st.alignment;
  if (!a) return 0;
  double station = st.alignStake.stakeStation;
  if (st.alignStake.crossSect) station = st.alignStake.crossSect->getSta();
  CrossSectSurfLQ* surface = st.alignStake.sectionSurface;
  if (st.sectionIndex >= 0 && surface) surface->PointAtIndex(&st.hinge, st.sectionIndex, 0.0, 1);
  double s = 0, o = 0;
  if (!a->getStationOffset(&s, &o, &st.hinge, 0)) return 0;
  double direction = a->NormalAzimuthAt(station);
  if (!Def(direction)) return 0;
  int side = 1;
  // A hinge left of the alignment turns the normal round: with a normal of 90 and an offset of -4,
  // the slope runs towards 270 and side is -1.
  if (o < 0.0) {
    direction = normang(direction + 180.0);
    side = -1;
  }
  if (directionOnly) return 0;
  // The calculation is started once and then fed with each position. Another hinge or other slopes
  // reach it only after slopeRestart has been set again.
  if (st.slopeRestart) {
    double cut = settings.cutSlope, fill = settings.fillSlope;
    // Slopes stored with the section win over the settings as soon as one of the two is not 0, and
    // then both are taken from it.
    if (surface && (surface->m_cut != 0.0 || surface->m_fill != 0.0)) {
      cut = surface->m_cut;
      fill = surface->m_fill;
    }
    // Slopes are horizontal over vertical and the calculation wants the inverse: 2 becomes 0.5. A
    // slope of 0 is vertical and gets a very large number in place of a division by zero.
    const double cg = cut == 0.0 ? 99999999999.0 : 1.0 / cut;
    const double fg = fill == 0.0 ? 99999999999.0 : 1.0 / std::fabs(fill);
    slopestk_done();
    slopestk_activate(side, &st.hinge, direction, cg, fg);
    st.slopeRestart = 0;
  }
  slopestk_pnt(&position);
  return slopestk_getCalcdCatchPnt(catchOut);
}

TSObservation stake_turnTo(const PNT& station, double backsightReading, double backsightAzimuth,
                           double instrumentHeight, double targetHeight, const PNT& target, int southAzimuth) {
  TSObservation out{kNullValue, kNullValue, kNullValue, kNullValue};
  shotcalc_shotToPnt(&out, backsightReading, backsightAzimuth, &station, instrumentHeight, targetHeight, &target);
  // For azimuths counted from south the circle reading is half a turn away: 200 becomes 20.
  if (southAzimuth) out.HorizAngle = normang(out.HorizAngle + 180.0);
  return out;
}

// --- the rows ------------------------------------------------------------------------------------

namespace {

struct RowMaker {
  StakeRows rows;
  CSurveyUtility& unit;
  double tol;

  CString Text(int id) const { return id ? tw::shell::units::Text(static_cast<UINT>(id)) : CString(); }
  // An undefined value is never within tolerance, so it does not turn a row green.
  bool Within(double v) const { return Def(v) && std::fabs(v) <= tol; }
  void Set(int row, int caption, const CString& value, int colour = StakeRows::kBlack) {
    rows.caption[row] = Text(caption);
    rows.value[row] = value;
    rows.colour[row] = colour;
  }
  void Clear(int row) {
    rows.caption[row].Empty();
    rows.value[row].Empty();
    rows.colour[row] = StakeRows::kBlack;
  }
  int Colour(bool green) const { return green ? StakeRows::kGreen : StakeRows::kRed; }
};

// The station lies on the alignment: from its start station to the station at its length.
bool StationOnAlignment(AlignmentLQ* a, double station) {
  if (!a || !Def(station)) return false;
  const double start = a->hasValue_StaStart() ? a->getStaStart() : 0.0;
  const double end = a->DistanceToStation(a->getLength());
  // The slack of 1e-9 keeps rounding from putting the end stations outside. With a start of 1000
  // and a length of 250, stations 1000 to 1250 count.
  return station >= start - 1e-9 && station <= (Def(end) ? end : start + a->getLength()) + 1e-9;
}

}  // namespace

AlignmentPlace stake_placeOnAlignment(AlignmentLQ* a, const PNT& position) {
  AlignmentPlace place;
  if (!a || !crds_xyDefined(&position)) return place;
  double s = kNullValue, o = kNullValue;
  // The strict search comes first; only if it finds nothing is the alignment extended. Without an
  // alignment or a defined position the place is returned with its defaults.
  if (a->getStationOffset(&s, &o, &position, 1) && Def(s) && Def(o)) {
    place.kind = AlignmentPlace::kOn, place.station = s, place.offset = o;
    return place;
  }
  // Not beside any element: the extensions of the first and the last line tell how far
  // before the start or past the end it lies.
  if (!a->getStationOffset(&s, &o, &position, 0) || !Def(s)) return place;
  const double start = a->hasValue_StaStart() ? a->getStaStart() : 0.0;
  const double end = a->DistanceToStation(a->getLength());
  if (s < start) {
    // With a start at 100 and an extended station of 88, the position lies 12 before the start.
    place.kind = AlignmentPlace::kBeforeStart, place.beyond = start - s;
  } else if (Def(end) && s > end) {
    place.kind = AlignmentPlace::kPastEnd, place.beyond = s - end;
  } else {
    // A station inside the range still counts as on the alignment, even though only the extended
    // search found it.
    place.kind = AlignmentPlace::kOn, place.station = s, place.offset = o;
  }
  return place;
}

CString stake_beyondText(const AlignmentPlace& place, CSurveyUtility& unit, bool rows) {
  int text = 0;
  if (place.kind == AlignmentPlace::kBeforeStart) text = rows ? 24639 : 24641;
  else if (place.kind == AlignmentPlace::kPastEnd) text = rows ? 24640 : 24654;
  if (!text) return CString();
  CString out;
  // The text is used as a format and must contain exactly one string placeholder. The formatted
  // distance is a temporary that lasts until this call ends.
  out.Format(tw::shell::units::Text(static_cast<UINT>(text)),
             static_cast<const wchar_t*>(unit.FormatDistance(place.beyond)));
  return out;
}

StakeRows stake_rows(StakeNavState& st, const StakeoutSettings& settings, CSurveyUtility& unit, double tolerance,
                     double angleTolerance) {
  RowMaker m{StakeRows{}, unit, tolerance};
  // Stands in the second row until the page puts something there, so it is what shows when the
  // page has no value.
  m.rows.value[1] = m.Text(24657);
  const int ref = settings.refMode;
  const bool alignMode = st.mode == StakeNavState::kAlignment;
  const bool elevMode = st.mode == StakeNavState::kElevation;

  // Row 3, the cut/fill.
  if (Def(st.cutFill)) {
    const CString text = unit.FormatDistance(std::fabs(st.cutFill));
    int caption = st.cutFill > 0.0 ? 24637 : 24652;
    // The caption follows the number as shown, not the stored one: 0.0004 displayed as 0.000 gets
    // the caption for zero. The colour still uses the unrounded value.
    if (CSurveyUtility::ParseNumber(text) == 0.0) caption = 24632;
    m.Set(2, caption, text, m.Colour(m.Within(st.cutFill)));
  }
  const bool posXY = crds_xyDefined(&st.position) != 0;
  auto stationColour = [&](double station) { return m.Colour(StationOnAlignment(st.alignment, station)); };
  auto alignSO = [&](double* s, double* o) {
    return st.alignment && posXY && st.alignment->getStationOffset(s, o, &st.position, 1);
  };

  switch (st.page) {
    case 0: {
      m.Set(0, 24611, unit.FormatAngle(st.turnTo.HorizAngle), StakeRows::kBlack);
      if (Def(st.lastObs.HorizAngle)) {
        // The signed difference keeps readings on both sides of north close together: 0.001
        // against 359.999 is 0.002, not almost a full circle. The tolerance is in seconds, so 5
        // allows about 0.0014 degrees.
        const double d = unit.NormalizeAngleSigned(st.lastObs.HorizAngle - st.turnTo.HorizAngle, 6);
        const bool green = Def(st.turnTo.HorizAngle) && std::fabs(d) <= angleTolerance / 3600.0;
        m.Set(1, 24659, unit.FormatAngle(st.lastObs.HorizAngle), m.Colour(green));
      }
      m.Clear(2);
      break;
    }
    case 1: {
      if (alignMode && !st.slopeStaking && !Def(st.deltaAlong) && posXY) {
        const CString beyond = stake_beyondText(stake_placeOnAlignment(st.alignment, st.position), unit, true);
        if (!beyond.IsEmpty()) m.Set(0, 24698, beyond, StakeRows::kRed);
      }
      if (Def(st.deltaAlong) && !elevMode) {
        if (alignMode && !st.slopeStaking) {
          m.Set(0, 24698, unit.FormatDistance(st.deltaAlong), stationColour(st.deltaAlong));
        } else {
          int caption;
          const bool neg = st.deltaAlong < 0.0;
          // The sign is told by the caption, the number is shown without it. Mode 2 swaps the
          // default's two captions because its axis points away from the instrument.
          switch (ref) {
            case 0: caption = neg ? 24668 : 24681; break;
            case 2: caption = neg ? 24666 : 24670; break;
            case 7: caption = neg ? 24705 : 24710; break;
            default: caption = neg ? 24670 : 24666; break;
          }
          m.Set(0, caption, unit.FormatDistance(std::fabs(st.deltaAlong)), m.Colour(m.Within(st.deltaAlong)));
        }
      }
      if (!elevMode) {
        double v = kNullValue;
        // A distance to a crossing is preferred to the plain offset, once the count says that one
        // was worked out.
        if (st.crossingCount >= 0 && Def(st.crossingDist[0])) v = std::fabs(st.crossingDist[0]);
        else if (Def(st.deltaAcross)) v = std::fabs(st.deltaAcross);
        if (Def(v)) {
          int caption;
          if (!alignMode || st.slopeStaking) {
            caption = ref == 0 ? (st.deltaAcross > 0.0 ? 24691 : 24683) : (st.deltaAcross > 0.0 ? 24686 : 24688);
          } else if (st.crossingCount > 0) {
            // On the navigation line itself it matters whether the position is beyond the
            // crossing, seen from the reference, or still short of it.
            const bool farther = dist(&st.refPoint, &st.position) > dist(&st.refPoint, &st.crossing[0]);
            caption = farther ? (ref == 0 ? 24681 : 24666) : (ref == 0 ? 24668 : 24670);
          } else {
            const double turn = difazm(azm(&st.refPoint, &st.position), azm(&st.refPoint, &st.crossing[0]));
            if (turn > 0.0) caption = ref == 0 ? 24683 : ref == 2 ? 24686 : 24688;
            else caption = ref == 0 ? 24691 : ref == 2 ? 24688 : 24686;
          }
          // The colour depends on the offset, not on the distance shown: 0.03 along a slanting
          // line is green if the offset is 0.01 and the tolerance 0.02.
          m.Set(1, caption, unit.FormatDistance(v), m.Colour(m.Within(st.deltaAcross)));
        }
      }
      break;
    }
    case 2:
      if (posXY && crds_xyDefined(&st.target)) {
        m.Set(0, 24658, unit.FormatAngle(azm(&st.position, &st.target), 1));
        const double d = dist(&st.position, &st.target);
        m.Set(1, 24694, unit.FormatDistance(d), m.Within(d) ? StakeRows::kGreen : StakeRows::kBlack);
      }
      break;
    case 3:
    case 4: {
      if (!posXY) break;
      double s = kNullValue, o = kNullValue;
      bool found = false;
      if (st.relativeToAlignment) found = alignSO(&s, &o);
      else if (alignMode) {
        s = st.deltaAlong, o = st.deltaAcross;
        found = Def(s) && Def(o);
      }
      if (!found) {
        if (st.relativeToAlignment || alignMode) {
          // Before the start or past the end the position has no station of the road: how far.
          const CString beyond = stake_beyondText(stake_placeOnAlignment(st.alignment, st.position), unit, true);
          if (beyond.IsEmpty()) m.Set(0, 0, m.Text(24619));
          else m.Set(0, 24698, beyond, StakeRows::kRed);
          m.Clear(1);
          m.Clear(2);
        }
        break;
      }
      if (st.page == 3) {
        const int sColour = st.relativeToAlignment ? m.Colour(m.Within(Diff(s, st.designStation))) : stationColour(s);
        m.Set(0, 24698, unit.FormatDistance(s), sColour);
        const CString off = unit.FormatDistance(std::fabs(o));
        // The side is taken from the rounded number read back, so an offset shown as zero gets no
        // side word.
        const double read = unit.ReadDistance(unit.FormatDistance(o));
        const CString prefix = read > 0.0 ? m.Text(24718) : read < 0.0 ? m.Text(24719) : CString();
        const int oColour =
            st.relativeToAlignment ? m.Colour(m.Within(Diff(o, st.designOffset))) : m.Colour(m.Within(o));
        m.Set(1, 24700, prefix + off, oColour);
      } else if (st.relativeToAlignment) {
        // Page 4 shows what is left to go, design minus position: from station 112.5 to 120 it is
        // 7.5.
        const double ds = Diff(st.designStation, s), dof = Diff(st.designOffset, o);
        const double rs = unit.ReadDistance(unit.FormatDistance(ds)), ro = unit.ReadDistance(unit.FormatDistance(dof));
        m.Set(0, rs > 0 ? 24710 : rs < 0 ? 24705 : 24720, unit.FormatDistance(std::fabs(ds)), m.Colour(m.Within(ds)));
        m.Set(1, ro > 0 ? 24686 : ro < 0 ? 24688 : 24647, unit.FormatDistance(std::fabs(dof)), m.Colour(m.Within(dof)));
      } else {
        m.Set(0, 24698, unit.FormatDistance(s), stationColour(s));
        const double ro = unit.ReadDistance(unit.FormatDistance(o));
        // Without a design offset the aim is the alignment itself, so a positive offset has to be
        // undone; that is why the captions are the reverse of those above.
        m.Set(1, ro > 0 ? 24688 : 24686, unit.FormatDistance(std::fabs(o)), m.Colour(m.Within(o)));
      }
      break;
    }
    case 5: {
      if (!posXY) break;
      if (!Def(st.target.Z)) m.Set(0, 24617, m.Text(24620), StakeRows::kRed);
      else m.Set(0, 24617, unit.FormatDistance(st.target.Z));
      if (Def(st.position.Z))
        m.Set(1, 24618, unit.FormatDistance(st.position.Z),
              m.Within(Diff(st.position.Z, st.target.Z)) ? StakeRows::kGreen : StakeRows::kBlack);
      break;
    }
    default: break;
  }
  return m.rows;
}

StakeSectionView stake_sectionView(const StakeNavState& st, const StakeoutSettings& settings) {
  StakeSectionView v;
  const CrossSectSurfLQ* surface = st.alignStake.sectionSurface;
  if (!surface) return v;
  v.drawn = 1;
  const double kBig = 1e300;
  double minO = kBig, maxO = -kBig, minE = kBig, maxE = -kBig;
  for (int i = 0; i < surface->getCount(); ++i) {
    double o = 0, e = 0;
    if (!surface->getOffsetElevAt(i, &o, &e) || !Def(o) || !Def(e)) continue;
    minO = std::min(minO, o), maxO = std::max(maxO, o);
    minE = std::min(minE, e), maxE = std::max(maxE, e);
  }
  // An empty range takes the defaults.
  if (minO == kBig) minO = maxO > -kBig ? -maxO : -50.0;
  // A section without usable points ends up with offsets from -50 to 50 and elevations from -10 to
  // 20.
  if (maxO == -kBig) maxO = minO + 100.0;
  if (minE == kBig) minE = maxE > -kBig ? -20.0 : -10.0;
  if (maxE == -kBig) maxE = 20.0;
  // A level section gets one unit above and below, so that the range is never zero.
  if (minE == maxE) minE -= 1.0, maxE += 1.0;

  AlignmentLQ* a = st.alignment;
  double s = 0, o = 0;
  if (a && crds_xyDefined(&st.target) && Def(st.target.Z) && a->getStationOffset(&s, &o, &st.target, 0)) {
    v.hasTarget = 1;
    v.targetOffset = o, v.targetElev = st.target.Z;
  }
  const PNT& pos = st.position;
  double po = 0, ho = 0;
  if (a && crds_xyDefined(&pos) && Def(pos.Z) && a->getStationOffset(&s, &po, &pos, 0)) {
    v.hasPosition = 1;
    v.positionOffset = po, v.positionElev = pos.Z;
    v.onTarget = st.onTarget;
    const double side = po < 0.0 ? -1.0 : 1.0;
    // The position widens the box so that it stays in view; the target above does not.
    minO = std::min(minO, po), maxO = std::max(maxO, po);
    minE = std::min(minE, pos.Z), maxE = std::max(maxE, pos.Z);
    if (crds_xyDefined(&st.hinge) && Def(st.hinge.Z) && a->getStationOffset(&s, &ho, &st.hinge, 0)) {
      // Beyond the hinge the box starts at the hinge: the slope is what matters there.
      if (std::fabs(po) > std::fabs(ho)) (side > 0 ? minO : maxO) = ho;
      v.hingeOffset = ho, v.hingeElev = st.hinge.Z;
      // The slope lines end 5000 above and below the hinge. With a cut slope of 2 and a hinge
      // offset of 6 on the right, the cut line ends at offset 10006.
      v.cutEnd[0] = ho + settings.cutSlope * side * 5000.0, v.cutEnd[1] = st.hinge.Z + 5000.0;
      v.fillEnd[0] = ho + settings.fillSlope * side * 5000.0, v.fillEnd[1] = st.hinge.Z - 5000.0;
    } else {
      v.hingeOffset = v.hingeElev = kNullValue;
    }
  }
  const double range = maxE - minE;
  // The centre line reaches twenty ranges past the box: elevations 100 to 110 give -100 to 310.
  v.clLow = minE - 20.0 * range, v.clHigh = maxE + 20.0 * range;
  v.minOffset = minO, v.maxOffset = maxO, v.minElev = minE, v.maxElev = maxE;
  return v;
}
