// The rounds' arithmetic: faces, a set across the circle's zero, population deviations, every
// reading excluded, and the readings restored as read.
#include <gtest/gtest.h>

#include "app/measure/MultiSet.h"
#include "tools/calc/DCalc.h"

using namespace tw::measure;

namespace {

TEST(MultiSetTest, FacesAndAveragingAcrossZero) {
  structMultiSetListRec t;
  AddReading(t, TSObservation{10.0, 270.0, 50.0, 1.5});
  EXPECT_EQ(t.face2, 1);
  EXPECT_EQ(t.readings[0].face, 1);
  EXPECT_DOUBLE_EQ(t.readings[0].obs.HorizAngle, 190.0);
  EXPECT_DOUBLE_EQ(t.readings[0].obs.Zenith, 90.0);
  // Restored as read on face 2.
  const TSObservation back = RestoreFace(t.readings[0]);
  EXPECT_DOUBLE_EQ(back.HorizAngle, 10.0);
  EXPECT_DOUBLE_EQ(back.Zenith, 270.0);

  struct Case {
    double a, b, mean;
  } cases[] = {{359.9990, 0.0010, 0.0}, {0.0010, 359.9990, 0.0}, {10.0, 10.2, 10.1}};
  for (const Case& c : cases) {
    structMultiSetListRec s;
    AddReading(s, TSObservation{c.a, 90.0, 10.0, 1.5});
    AddReading(s, TSObservation{c.b, 90.0, 10.2, 1.6});
    ReduceTarget(s);
    EXPECT_NEAR(difazm(c.mean, s.meanHz), 0.0, 1e-9) << c.a;
    EXPECT_NEAR(s.meanSlope, 10.1, 1e-12);
    EXPECT_NEAR(s.sigmaSlope, 0.1, 1e-12);  // divided by the count, not count - 1
    EXPECT_EQ(s.targetHeight, 1.6);
  }
}

TEST(MultiSetTest, EveryReadingExcludedLeavesTheMeansUndefined) {
  structMultiSetListRec t;
  AddReading(t, TSObservation{10.0, 90.0, 10.0, 1.5});
  AddReading(t, TSObservation{190.0, 270.0, 10.0, 1.5});
  for (auto& r : t.readings) r.used = 0;
  ReduceTarget(t);
  EXPECT_FALSE(defined(t.meanHz));
  EXPECT_FALSE(defined(t.meanZenith));
  EXPECT_FALSE(defined(t.meanSlope));
}

}  // namespace
