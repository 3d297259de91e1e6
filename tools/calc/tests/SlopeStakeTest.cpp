// Slope-stake catch points from ground shots.

#include <cmath>

#include "tools/calc/tests/CalcTestSupport.h"

namespace {

class SlopeStake : public CalcTest {
 protected:
  void SetUp() override {
    CalcTest::SetUp();
    slopestk_done();
    crds_setUnits(2);
  }
  void TearDown() override {
    slopestk_done();
    CalcTest::TearDown();
  }
  PNT Catch() {
    PNT c = Pnt(-1, -1, -1);
    EXPECT_EQ(slopestk_getCalcdCatchPnt(&c), 1);
    return c;
  }
  const PNT hinge = Pnt(0, 0, 100);
};

TEST_F(SlopeStake, FirstShotAssumesLevelGround) {
  const struct {
    double shotZ, catchE, catchZ;
    int cut;
  } cases[] = {
      {103, 6, 103, 1},
      {97, 6, 97, 0},
      {100.5, 1, 100.5, 1},
  };
  for (const auto& c : cases) {
    slopestk_done();
    slopestk_activate(1, &hinge, 90.0, 0.5, 0.5);
    const PNT shot = Pnt(10, 0, c.shotZ);
    ASSERT_EQ(slopestk_pnt(&shot), 1) << c.shotZ;
    const PNT catchPnt = Catch();
    EXPECT_NEAR(catchPnt.E, c.catchE, 1e-9);
    EXPECT_NEAR(catchPnt.N, 0, 1e-9);
    EXPECT_NEAR(catchPnt.Z, c.catchZ, 1e-9);
    EXPECT_EQ(slopestk_getUsingCutSlope(), c.cut);
  }
}

TEST_F(SlopeStake, LeftSideRunsTheOtherWay) {
  slopestk_activate(-1, &hinge, 270.0, 0.5, 0.5);
  const PNT shot = Pnt(-10, 0, 103);
  ASSERT_EQ(slopestk_pnt(&shot), 1);
  const PNT c = Catch();
  EXPECT_NEAR(c.E, -6, 1e-9);
  EXPECT_NEAR(c.Z, 103, 1e-9);
  EXPECT_EQ(slopestk_getUsingCutSlope(), 1);
}

TEST_F(SlopeStake, GroundLineThroughTwoShotsMeetsTheSlope) {
  slopestk_activate(1, &hinge, 90.0, 0.5, 0.5);
  const PNT s1 = Pnt(10, 0, 104), s2 = Pnt(14, 0, 106);  // ground rising 0.5 per unit: y = 99 + 0.5 x
  slopestk_pnt(&s1);
  ASSERT_EQ(slopestk_pnt(&s2), 1);
  // Cut line y = 100 + 0.5x is parallel to this ground: no cut catch; the fill line
  // y = 100 - 0.5x meets it at x = 1.
  PNT c = Catch();
  EXPECT_NEAR(c.E, 1, 1e-9);
  EXPECT_NEAR(c.Z, 99.5, 1e-9);
  EXPECT_EQ(slopestk_getUsingCutSlope(), 0);
  const PNT s3 = Pnt(20, 0, 108);  // ground from (14,106) to (20,108): y = 101.333 + x/3
  ASSERT_EQ(slopestk_pnt(&s3), 1);
  c = Catch();
  EXPECT_NEAR(c.E, 8, 1e-9);  // 100 + 0.5x = 101.333 + x/3
  EXPECT_NEAR(c.Z, 104, 1e-9);
  EXPECT_EQ(slopestk_getUsingCutSlope(), 1);
}

TEST_F(SlopeStake, ShotNearThePreviousChangesNothing) {
  slopestk_activate(1, &hinge, 90.0, 0.5, 0.5);
  const PNT s1 = Pnt(10, 0, 103), s2 = Pnt(10.2, 0, 90);
  slopestk_pnt(&s1);
  EXPECT_EQ(slopestk_pnt(&s2), 1);
  EXPECT_NEAR(Catch().Z, 103, 1e-9);
  // 0.25 m is about 0.82 ft: in feet a shot 0.5 ft away is still "the same shot".
  crds_setUnits(0);
  const PNT s3 = Pnt(10.5, 0, 90);
  EXPECT_EQ(slopestk_pnt(&s3), 1);
  EXPECT_NEAR(Catch().Z, 103, 1e-9);
}

TEST_F(SlopeStake, CutOrFillFromAShotToTheSlope) {
  slopestk_activate(1, &hinge, 90.0, 0.5, 0.5);
  const PNT s1 = Pnt(10, 0, 103);
  slopestk_pnt(&s1);
  const PNT probe = Pnt(4, 0, 101);
  EXPECT_NEAR(slopestk_getCutFillToSlope(&probe), 100 + 4 * 3.0 / 6.0 - 101, 1e-9);
  const PNT none = Pnt(kNullValue, 0, 101);
  EXPECT_EQ(slopestk_getCutFillToSlope(&none), kNullValue);
  slopestk_done();
  EXPECT_EQ(slopestk_getCalcdCatchPnt(nullptr), 0);
  EXPECT_EQ(slopestk_getCutFillToSlope(&probe), kNullValue);
  EXPECT_EQ(slopestk_pnt(&s1), 0);
}

TEST_F(SlopeStake, ReactivationKeepsOrForgetsThePreviousShot) {
  slopestk_activate(1, &hinge, 90.0, 0.5, 0.5);
  const PNT s1 = Pnt(10, 0, 104);
  slopestk_pnt(&s1);
  // Hinge moved 0.05: the shot at (10, 104) stays the last shot, so a new shot at (14, 106)
  // gives the sloping ground line again (fill catch at x = 1 from the hinge).
  const PNT nearHinge = Pnt(0.05, 0, 100);
  slopestk_activate(1, &nearHinge, 90.0, 0.5, 0.5);
  const PNT s2 = Pnt(14, 0, 106);
  slopestk_pnt(&s2);
  EXPECT_EQ(slopestk_getUsingCutSlope(), 0);
  // Hinge moved 5: the shot at (14, 106) is forgotten; the re-activation starts again from
  // the catch point it had (a point on the ground), and the next shot draws the ground from it.
  const PNT before = Catch();
  const PNT farHinge = Pnt(5, 0, 100);
  slopestk_activate(1, &farHinge, 90.0, 0.5, 0.5);
  const PNT s3 = Pnt(15, 0, 103);
  slopestk_pnt(&s3);
  const double x0 = std::fabs(before.E - 5), z0 = before.Z;
  const double slope = (103 - z0) / (10 - x0);
  const double cutX = (z0 - slope * x0 - 100) / (0.5 - slope);  // ground meets y = 100 + x/2
  ASSERT_GT(cutX, 0);
  EXPECT_EQ(slopestk_getUsingCutSlope(), 1);
  EXPECT_NEAR(Catch().E, 5 + cutX, 1e-9);
}

TEST_F(SlopeStake, ActivationWithoutSideOrHingeDoesNothing) {
  EXPECT_EQ(slopestk_activate(0, &hinge, 90, 0.5, 0.5), 0);
  EXPECT_EQ(slopestk_activate(1, nullptr, 90, 0.5, 0.5), 0);
  const PNT shot = Pnt(10, 0, 103);
  EXPECT_EQ(slopestk_pnt(&shot), 0);
}

}  // namespace
