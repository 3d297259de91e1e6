// Total-station reductions, the survey state and the shared arc helpers.

#include <cmath>
#include <cstring>

#include "tools/calc/tests/CalcTestSupport.h"

namespace {

using TsCalc = CalcTest;

TEST_F(TsCalc, SightReducesToHorizontalAndVertical) {
  const struct {
    double zenith, slope, v, h;
  } cases[] = {
      {90, 100, 0, 100},   {45, 100, 70.71067811865, 70.71067811865},
      {270, 100, 0, 100},  {135, 10, -7.071067811865, 7.071067811865},
      {90, 0.00005, 0, 0},
  };
  for (const auto& c : cases) {
    double v = -1, h = -1;
    tscalc_VHfromZS(&v, &h, c.zenith, c.slope);
    EXPECT_NEAR(v, c.v, 1e-9) << c.zenith;
    EXPECT_NEAR(h, c.h, 1e-9) << c.zenith;
    EXPECT_GE(h, 0.0);
  }
  double h = -1;
  tscalc_VHfromZS(nullptr, &h, 60, 10);
  EXPECT_NEAR(h, 10 * std::sin(60 * kCalcDegToRad), 1e-12);
}

TEST_F(TsCalc, HorizontalAndVerticalGiveZenithAndSlopeBack) {
  double s = -1, z = -1;
  tscalc_zenithAndSlopeFromHV(&s, &z, 3, 4);
  EXPECT_NEAR(s, 5.0, 1e-9);
  EXPECT_NEAR(z, 90 - std::atan(4.0 / 3.0) / kCalcDegToRad, 1e-9);
  tscalc_zenithAndSlopeFromHV(&s, &z, 0.0005, 12);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(z, 90.0);
  for (const double zenith : {60.0, 89.0, 95.0, 120.0}) {
    double v = 0, hh = 0;
    tscalc_VHfromZS(&v, &hh, zenith, 250.0);
    tscalc_zenithAndSlopeFromHV(&s, &z, hh, v);
    EXPECT_NEAR(s, 250.0, 1e-7);
    EXPECT_NEAR(z, zenith, 1e-7);
  }
}

TEST_F(TsCalc, DormantCorrectionLeavesShotsAsMeasured) {
  EXPECT_EQ(tscalc_getCurvatureCorrection(), 0);
  const TSObservation src = Obs(12.5, 87.0, 1500.0, 1.7);
  TSObservation dst = Obs(0, 0, 0, 0);
  tscalc_corrShot(&dst, &src);
  EXPECT_EQ(std::memcmp(&dst, &src, sizeof dst), 0);
  EXPECT_NEAR(hdist(&src), 1500 * std::sin(87 * kCalcDegToRad), 1e-9);
  EXPECT_NEAR(vdist(&src), 1500 * std::cos(87 * kCalcDegToRad), 1e-9);
}

TEST_F(TsCalc, CurvatureCorrectionWhenSwitchedOnLowersDistantTargets) {
  crds_setUnits(2);
  tscalc_setCurvatureCorrection(1);
  double v = 0, h = 0;
  tscalc_VHfromZS(&v, &h, 90.0, 1000.0);
  tscalc_setCurvatureCorrection(0);
  // Combined curvature and refraction over 1 km is about 0.0675 K^2 = 0.0675 m; a level sight
  // therefore shows the target that much higher than the instrument.
  EXPECT_NEAR(v, 0.0675, 0.002);
}

TEST_F(TsCalc, MeasuredPointFromSetup) {
  const PNT o = Pnt(0, 0, 100);
  const struct {
    double reading, zenith, e, n, z;
  } cases[] = {
      {90, 90, 10, 0, 100},
      {90, 270, -10, 0, 100},
      {0, 60, 0, 10 * std::sin(60 * kCalcDegToRad), 100 + 5},
  };
  for (const auto& c : cases) {
    PNT r;
    crds_initPnt(&r);
    const TSObservation obs = Obs(c.reading, c.zenith, 10, 1.5);
    EXPECT_EQ(calc_pt(&obs, 180.0, 0.0, &o, 1.5, &r), 1);
    EXPECT_NEAR(r.E, c.e, 1e-9);
    EXPECT_NEAR(r.N, c.n, 1e-9);
    EXPECT_NEAR(r.Z, c.z, 1e-9);
  }
}

TEST_F(TsCalc, MeasuredPointFromStationWithoutElevationHasNone) {
  const PNT o = Pnt(0, 0);
  PNT r;
  crds_initPnt(&r);
  const TSObservation obs = Obs(90, 85, 10, 1.5);
  calc_pt(&obs, 180.0, 0.0, &o, 1.5, &r);
  EXPECT_NEAR(r.E, 10 * std::sin(85 * kCalcDegToRad), 1e-9);
  EXPECT_EQ(r.Z, kNullValue);
}

TEST_F(TsCalc, ShotToTargetIsWhatTheSetupWouldMeasure) {
  const PNT o = Pnt(1000, 2000, 50.0);
  const PNT backsight = Pnt(1000, 2500);
  const double backAz = azm(&backsight, &o);  // backsight to occupied
  const double bsReading = 37.25;
  const double bsAzimuth = azm(&o, &backsight);
  const PNT target = Pnt(1080, 1940, 53.2);
  TSObservation shot;
  shotcalc_shotToPnt(&shot, bsReading, bsAzimuth, &o, 1.55, 1.8, &target);
  PNT r;
  crds_initPnt(&r);
  calc_pt(&shot, backAz, bsReading, &o, 1.55, &r);
  EXPECT_NEAR(r.E, target.E, 1e-7);
  EXPECT_NEAR(r.N, target.N, 1e-7);
  EXPECT_NEAR(r.Z, target.Z, 1e-6);

  const PNT flat = Pnt(1080, 1940);
  shotcalc_shotToPnt(&shot, bsReading, bsAzimuth, &o, 1.55, 1.8, &flat);
  EXPECT_EQ(shot.Zenith, 90.0);
  EXPECT_NEAR(shot.SlopeDist, 100.0, 1e-9);
  shotcalc_shotToPnt(&shot, 0, 0, &o, 1.5, 1.23456789, &flat);
  EXPECT_EQ(shot.TargetHeight, static_cast<double>(1.23456789f));
}

TEST_F(TsCalc, ArcLengthsAndTurningSense) {
  const PNT p = Pnt(0, 1), c = Pnt(0, 0), q = Pnt(1, 0);
  EXPECT_NEAR(arc_len(&p, &c, &q), M_PI / 2, 1e-9);
  EXPECT_NEAR(arc_longLen(&p, &c, &q), -3 * M_PI / 2, 1e-9);
  EXPECT_NEAR(arc_len(&q, &c, &p), -M_PI / 2, 1e-9);
  EXPECT_EQ(arc_len(&p, &p, &q), 0.0);
  // The sense of the turn about B from A to C: an arc from A about centre B to C.
  const PNT start = Pnt(0, 10), centre = Pnt(0, 0), cw = Pnt(10, 0), ccw = Pnt(-10, 0), opposite = Pnt(0, -10);
  EXPECT_EQ(crvdir(&start, &centre, &cw), 1);
  EXPECT_EQ(crvdir(&start, &centre, &ccw), -1);
  EXPECT_EQ(crvdir(&start, &centre, &opposite), 0);
  EXPECT_EQ(crvdir(&start, &start, &cw), -1);  // coincident points count as counter-clockwise
  EXPECT_EQ(realClose(1.0, 1.00009), 1);
  EXPECT_EQ(realClose(1.0, 1.0002), 0);
  EXPECT_EQ(prettyClose(1.0, 1.004), 1);
  EXPECT_EQ(dblsAreClose(1.0, 1.5, 0.5), 0);
}

TEST_F(TsCalc, SurveyStateStartsClearWithUnitScale) {
  TSC_STAT state;
  std::memset(static_cast<void*>(&state), 0x77, sizeof state);
  svstate_init(&state);
  EXPECT_EQ(state.ScaleFactor, 1.0);
  EXPECT_EQ(state.TravLegCount, 0);
  EXPECT_EQ(state.LocalTransform.Scale, 0.0);
  EXPECT_EQ(state.PlanePoint1.owner, nullptr);
  svstate_init(nullptr);
}

}  // namespace
