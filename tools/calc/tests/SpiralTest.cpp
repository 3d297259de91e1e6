// Spiral set-ups and points along clothoid transitions.

#include <cmath>
#include <utility>

#include "tools/calc/tests/CalcTestSupport.h"

namespace {

class Spiral : public CalcTest {
 protected:
  // D = 10 (R = 572.9578), Ls = 60, travelling north then turning 60 degrees right.
  void DesignExample() {
    const PNT pi = Pnt(1000, 1000, 50);
    ASSERT_EQ(spiral_calcFromDesignPars(&pi, 180.0, 60.0, 10.0, 60.0), 1);
  }
};

// Clothoid coordinates by Simpson integration of cos and sin of the tangent angle
// phi(s) = s^2 / (2 R Ls): independent of the series the library uses.
void fresnel(double length, double spiralLen, double radius, double& x, double& y) {
  const int n = 2000;
  const double h = length / n;
  auto phi = [&](double s) { return s * s / (2.0 * radius * spiralLen); };
  double sx = 0, sy = 0;
  for (int i = 0; i <= n; ++i) {
    const double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
    sx += w * std::cos(phi(i * h));
    sy += w * std::sin(phi(i * h));
  }
  x = sx * h / 3;
  y = sy * h / 3;
}

TEST_F(Spiral, DesignSetupValues) {
  DesignExample();
  double ls = 0, lc = 0;
  EXPECT_NEAR(spiral_getLengths(&ls, &lc), 660.0, 1e-9);
  EXPECT_EQ(ls, 60.0);
  EXPECT_NEAR(lc, 540.0, 1e-9);
  EXPECT_EQ(spiral_getState(), 1);
  PNT out;
  crds_initPnt(&out);
  EXPECT_EQ(spiral_xy(10, 0, &out), 0);
}

TEST_F(Spiral, RefusedSetupsLeaveNoSpiral) {
  const PNT pi = Pnt(1000, 1000);
  const PNT nowhere = Pnt(kNullValue, 1000);
  EXPECT_EQ(spiral_calcFromDesignPars(&pi, 180, 60, 0.00005, 60), 0);
  EXPECT_EQ(spiral_calcFromDesignPars(&pi, 180, 0, 10, 60), 0);    // straight on
  EXPECT_EQ(spiral_calcFromDesignPars(&pi, 60, 60, 10, 60), 0);    // turns back on itself
  EXPECT_EQ(spiral_calcFromDesignPars(&pi, 0, 360, 10, 60), 0);    // turns back, written a turn apart
  EXPECT_EQ(spiral_calcFromDesignPars(&pi, 180, 360, 10, 60), 0);  // straight on, likewise
  EXPECT_EQ(spiral_calcFromDesignPars(&pi, 180, 60, 10, -1), 0);
  EXPECT_EQ(spiral_calcFromDesignPars(&nowhere, 180, 60, 10, 60), 0);
  EXPECT_EQ(spiral_calcFromDesignPars(&pi, kNullValue, 60, 10, 60), 0);
  EXPECT_EQ(spiral_getState(), 0);
  double ls = 0, lc = 0;
  EXPECT_EQ(spiral_getLengths(&ls, &lc), kNullValue);
  EXPECT_EQ(ls, kNullValue);
  PNT out = Pnt(1, 2);
  EXPECT_EQ(spiral_pntAlong(1, 10, 0, &out), 0);
  EXPECT_EQ(out.E, 1.0);
}

TEST_F(Spiral, SeriesMatchesThePublishedClothoid) {
  // L = 80, R = 400 (A = 178.885): X = 79.920037, Y = 2.664763, tau = 5.729578 degrees
  // (geogebra clothoid worksheet; worked/published-examples.txt).
  double x = 0, y = 0;
  spiral_clothoidXY(80.0, 80.0 / 800.0, &x, &y);
  EXPECT_NEAR(x, 79.920037, 5e-7);
  EXPECT_NEAR(y, 2.664763, 5e-7);
}

TEST_F(Spiral, PointsAlongBothSpiralsFollowTheFresnelIntegrals) {
  const struct { double degree, spiralLen; } designs[] = {{10.0, 60.0}, {5729.578 / 400.0, 80.0}, {20.0, 150.0}};
  for (const auto& d : designs) {
    const PNT pi = Pnt(5000, 8000);
    ASSERT_EQ(spiral_calcFromDesignPars(&pi, 180.0, 95.0, d.degree, d.spiralLen), 1);
    PNT ts, st;
    spiral_getKeyPoints(&ts, nullptr, nullptr, nullptr, &st, nullptr);
    const double radius = 5729.578 / d.degree;
    for (const double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      const double l = f * d.spiralLen;
      double x = 0, y = 0;
      fresnel(l, d.spiralLen, radius, x, y);
      PNT out;
      crds_initPnt(&out);
      ASSERT_EQ(spiral_pntAlong(1, l, 0, &out), 1);
      // Entry: travelling north from the TS, turning right (east).
      EXPECT_NEAR(out.N - ts.N, x, 2e-5) << d.degree << " " << l;
      EXPECT_NEAR(out.E - ts.E, y, 2e-5) << d.degree << " " << l;
      // Exit, measured from the CS: mirror image about the ST on the forward tangent (95).
      ASSERT_EQ(spiral_pntAlong(0, d.spiralLen - l, 0, &out), 1);
      const double back = 95.0 * M_PI / 180;  // forward tangent direction
      const double de = out.E - st.E, dn = out.N - st.N;
      const double along = -(de * std::sin(back) + dn * std::cos(back));
      const double side = de * std::cos(back) - dn * std::sin(back);  // right of the forward tangent
      EXPECT_NEAR(along, x, 2e-5);
      EXPECT_NEAR(side, y, 2e-5);
    }
  }
}

TEST_F(Spiral, DesignKeyPointsCloseTheCircularArc) {
  DesignExample();
  PNT ts, sc, centre, cs, st, pi;
  spiral_getKeyPoints(&ts, &sc, &centre, &cs, &st, &pi);
  const double radius = 572.9578;
  EXPECT_NEAR(dist(&sc, &centre), radius, 1e-6);
  EXPECT_NEAR(dist(&cs, &centre), radius, 1e-6);
  EXPECT_NEAR(arc_len(&sc, &centre, &cs), 540.0, 1e-4);
  EXPECT_NEAR(dist(&pi, &ts), dist(&pi, &st), 1e-9);
  EXPECT_NEAR(azm(&pi, &ts), 180.0, 1e-9);
  EXPECT_NEAR(azm(&pi, &st), 60.0, 1e-9);
  PNT out;
  crds_initPnt(&out);
  spiral_pntAlong(1, 0, 0, &out);
  EXPECT_NEAR(out.E, ts.E, 1e-9);
  EXPECT_NEAR(out.N, ts.N, 1e-9);
}

TEST_F(Spiral, SetupFromKeyPointsRecoversTheDesign) {
  DesignExample();
  PNT ts, sc, centre, cs, st;
  spiral_getKeyPoints(&ts, &sc, &centre, &cs, &st, nullptr);
  ASSERT_EQ(spiral_calcFromPnts(&ts, &sc, &centre, &cs, &st), 1);
  double ls = 0, lc = 0;
  spiral_getLengths(&ls, &lc);
  EXPECT_NEAR(ls, 60.0, 0.01);
  EXPECT_NEAR(lc, 540.0, 0.02);
  PNT out;
  crds_initPnt(&out);
  spiral_pntAlong(1, ls, 0, &out);
  EXPECT_NEAR(out.E, sc.E, 0.005);
  EXPECT_NEAR(out.N, sc.N, 0.005);
  EXPECT_EQ(spiral_calcFromPnts(&ts, &sc, &cs, &cs, &st), 0);  // centre on the CS: no radius
  EXPECT_EQ(spiral_getState(), 0);
}

TEST_F(Spiral, OffsetPointsAndTheirDistanceAlong) {
  DesignExample();
  for (const int entry : {1, 0}) {
    for (const auto& c : {std::pair{25.0, 2.0}, std::pair{50.0, -3.5}, std::pair{5.0, 0.0}}) {
      PNT p;
      crds_initPnt(&p);
      ASSERT_EQ(spiral_pntAlong(entry, c.first, c.second, &p), 1);
      double s = 0, q = 0;
      ASSERT_EQ(spiral_distAlongAndOff(entry, &p, &s, &q), 1);
      EXPECT_NEAR(s, c.first, 0.005) << entry;
      EXPECT_NEAR(q, c.second, 0.005) << entry;
    }
  }
  // Offsets are square to the spiral: a point 2 right of the TS lies 2 east of it.
  PNT ts;
  spiral_getKeyPoints(&ts, nullptr, nullptr, nullptr, nullptr, nullptr);
  PNT p;
  crds_initPnt(&p);
  spiral_pntAlong(1, 0, 2, &p);
  EXPECT_NEAR(p.E - ts.E, 2, 1e-9);
  EXPECT_NEAR(p.N - ts.N, 0, 1e-9);
  EXPECT_NEAR(p.Z, 50, 1e-9);
}

TEST_F(Spiral, PointsBeyondTheTangentPointsAreNotOnTheSpiral) {
  DesignExample();
  PNT ts, st;
  spiral_getKeyPoints(&ts, nullptr, nullptr, nullptr, &st, nullptr);
  const PNT before = Pnt(ts.E + 1, ts.N - 10);
  double s = 0, q = 0;
  EXPECT_EQ(spiral_distAlongAndOff(1, &before, &s, &q), 0);
  EXPECT_NEAR(s, -10, 1e-9);
  EXPECT_NEAR(q, 1, 1e-9);
  PNT beyond;
  crds_initPnt(&beyond);
  dcalc_trav(&st, 60.0, 10.0, &beyond);
  EXPECT_EQ(spiral_distAlongAndOff(0, &beyond, &s, &q), 0);
  EXPECT_NEAR(s, 70, 1e-9);
  // A point that is not a number gives no answer and leaves the outputs alone.
  PNT bad = Pnt(std::nan(""), 1000);
  s = q = 7;
  EXPECT_EQ(spiral_distAlongAndOff(1, &bad, &s, &q), 0);
  EXPECT_EQ(s, 7);
  EXPECT_EQ(q, 7);
}

TEST_F(Spiral, ZeroLengthSpiralIsASimpleCurveWithoutNaN) {
  const PNT pi = Pnt(1000, 1000);
  ASSERT_EQ(spiral_calcFromDesignPars(&pi, 180.0, 60.0, 10.0, 0.0), 1);
  double ls = 0, lc = 0;
  spiral_getLengths(&ls, &lc);
  EXPECT_EQ(ls, 0.0);
  EXPECT_NEAR(lc, 600.0, 1e-9);
  PNT ts, sc, centre;
  spiral_getKeyPoints(&ts, &sc, &centre, nullptr, nullptr, nullptr);
  for (const PNT* p : {&ts, &sc, &centre}) { EXPECT_TRUE(std::isfinite(p->E) && std::isfinite(p->N)); }
  EXPECT_NEAR(dist(&ts, &sc), 0.0, 1e-9);
  EXPECT_NEAR(dist(&pi, &ts), 572.9578 * std::tan(30 * M_PI / 180), 1e-6);
  PNT out;
  crds_initPnt(&out);
  ASSERT_EQ(spiral_pntAlong(1, 0, 0, &out), 1);
  EXPECT_TRUE(std::isfinite(out.E));
}

// A bridge-road export's entry spiral (L 12.7657, R 30, counter-clockwise; worked/
// published-examples.txt, where integration from Start along Start->PI reproduces End).
TEST_F(Spiral, LandXmlEntrySpiralReachesItsEnd) {
  const PNT start = Pnt(3512822.4984, 5516120.2982), pi = Pnt(3512825.4851, 5516112.3074),
            end = Pnt(3512827.7929, 5516108.7104);
  ASSERT_EQ(spiral_calcFromLxmlParams(&start, &pi, &end, 12.7657, 1, kNullValue, 0, 30.0, 0, 1), 2);
  EXPECT_EQ(spiral_getState(), 2);
  PNT out;
  crds_initPnt(&out);
  ASSERT_EQ(spiral_xy(0.0, 0.0, &out), 1);
  EXPECT_NEAR(out.E, start.E, 1e-6);
  EXPECT_NEAR(out.N, start.N, 1e-6);
  ASSERT_EQ(spiral_xy(12.7657, 0.0, &out), 1);
  EXPECT_NEAR(out.E, end.E, 0.001);
  EXPECT_NEAR(out.N, end.N, 0.001);
}

TEST_F(Spiral, LandXmlExitSpiralLeavesFromItsStart) {
  // The same spiral walked backwards is an exit spiral from the circle (R 30) onto the tangent,
  // turning clockwise.
  const PNT start = Pnt(3512827.7929, 5516108.7104), pi = Pnt(3512825.4851, 5516112.3074),
            end = Pnt(3512822.4984, 5516120.2982);
  ASSERT_EQ(spiral_calcFromLxmlParams(&start, &pi, &end, 12.7657, 0, 30.0, 1, kNullValue, 1, 1), 3);
  EXPECT_EQ(spiral_getState(), 3);
  PNT out;
  crds_initPnt(&out);
  ASSERT_EQ(spiral_xy(12.7657, 0.0, &out), 1);
  EXPECT_NEAR(out.E, end.E, 1e-6);
  EXPECT_NEAR(out.N, end.N, 1e-6);
  ASSERT_EQ(spiral_xy(0.0, 0.0, &out), 1);
  EXPECT_NEAR(out.E, start.E, 0.001);
  EXPECT_NEAR(out.N, start.N, 0.001);
}

TEST_F(Spiral, LandXmlElementsThatAreNotClothoidTransitionsAreRefused) {
  const PNT a = Pnt(0, 0), pi = Pnt(0, 10), b = Pnt(2, 20);
  const struct {
    double length;
    int startTan;
    double startR;
    int endTan;
    double endR;
    int clothoid;
  } cases[] = {
      {20, 1, kNullValue, 1, kNullValue, 1},  // both radii infinite
      {20, 0, 30, 0, 40, 1},                  // circle to circle
      {20, 1, kNullValue, 0, 30, 0},          // not a clothoid
      {0, 1, kNullValue, 0, 30, 1},           // no length
      {20, 1, kNullValue, 0, 0, 1},           // no radius
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spiral_calcFromLxmlParams(&a, &pi, &b, c.length, c.startTan, c.startR, c.endTan, c.endR, 1, c.clothoid),
              0);
    EXPECT_EQ(spiral_getState(), 0);
  }
  EXPECT_EQ(spiral_calcFromLxmlParams(nullptr, &pi, &b, 20, 1, 0, 0, 30, 1, 1), 0);
}

}  // namespace
