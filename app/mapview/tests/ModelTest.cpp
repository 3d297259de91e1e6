// The map model: the local frame, ink, arcs and their straightness test, station ranges,
// spline spans, break-line capture and precise markers.

#include <gtest/gtest.h>

#include <cmath>

#include "app/mapview/DoublePrecision.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/tests/MapFixture.h"
#include "tools/calc/StaCalc.h"

namespace {

// Stands for an undefined ordinate. P() uses it as the default elevation, and the origin test
// passes it as an easting as well.
constexpr double kNull = -99999999.0;

// Easting comes before northing here. The point is initialised first, so fields not set below hold
// what crds_initPnt gives them.
PNT P(double e, double n, double z = kNull) {
  PNT p;
  crds_initPnt(&p);
  p.E = e;
  p.N = n;
  p.Z = z;
  return p;
}

class Model : public MapTest {
 protected:
  // The model's segment is opened here and no test closes it, so the inserts and the "." searches
  // in the tests work inside it. The ink run is static and outlives a model, so it is restarted
  // lest a test extend the polyline of the one before.
  void SetUp() override {
    MapTest::SetUp();
    model_ = std::make_unique<NDCModel>();
    HC_Open_Segment_By_Key(model_->GetModelKey());
    NDCModel::RestartInk();
  }
  void TearDown() override {
    model_.reset();
    MapTest::TearDown();
  }
  // Asks twice: the first call passes no buffer and gets only the count, which sizes the vector
  // the second call fills.
  std::vector<HPoint> Points(HC_KEY key) {
    int n = 0;
    HC_Show_Polyline(key, &n, nullptr);
    std::vector<HPoint> pts(static_cast<std::size_t>(n));
    HC_Show_Polyline(key, &n, pts.data());
    return pts;
  }
  std::unique_ptr<NDCModel> model_;
};

TEST_F(Model, TheFirstDefinedPointFixesTheLocalOrigin) {
  double p[3] = {kNull, 5, 1};
  model_->ToLocal(p);  // undefined easting: no origin yet
  EXPECT_FALSE(model_->IsOriginDefined());
  double a[3] = {5000000, 400000, kNull};
  model_->ToLocal(a);
  EXPECT_TRUE(model_->IsOriginDefined());
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[2], 0);  // the origin keeps elevation 0
  // Reduced by the origin fixed above: 5000010 - 5000000 = 10 and 400020 - 400000 = 20. The
  // elevation stays 12.5 because the origin's is 0.
  double b[3] = {5000010, 400020, 12.5};
  model_->ToLocal(b);
  EXPECT_DOUBLE_EQ(b[0], 10);
  EXPECT_DOUBLE_EQ(b[1], 20);
  EXPECT_DOUBLE_EQ(b[2], 12.5);

  // An origin fixed with an elevation: undefined elevations take the origin's value itself.
  model_->Reset();
  double c[3] = {100, 200, 100};
  model_->ToLocal(c);
  double d[3] = {110, 200, kNull};
  model_->ToLocal(d);
  EXPECT_EQ(d[2], 100);
  EXPECT_EQ(model_->ToLocalX(150), 50);  // no fixing, plain subtraction
}

TEST_F(Model, InkDropsRepeatedPointsWithinAMillimetre) {
  struct Case {
    double dx;
    std::size_t points;
  } cases[] = {{0.0, 1}, {0.0005, 1}, {0.002, 2}};
  for (const Case& c : cases) {
    NDCModel::RestartInk();
    const HC_KEY k1 = model_->InkXYZ(0, 0, 0, 0);
    // A dropped point returns key 0, while a kept one joins the polyline of k1, so k1 is the one
    // whose points are counted. The cases bracket the tolerance: 0.0005 is dropped, 0.002 is kept.
    const HC_KEY k2 = model_->InkXYZ(c.dx, 0, 0, 0);
    ASSERT_NE(k1, 0);
    EXPECT_EQ(k2 == 0, c.points == 1) << c.dx;
    EXPECT_EQ(Points(k1).size(), c.points) << c.dx;
  }
  // Consecutive inks extend one polyline; a restart begins another.
  NDCModel::RestartInk();
  const HC_KEY a = model_->InkXYZ(1, 1, 0, 0);
  EXPECT_EQ(model_->InkXYZ(2, 1, 0, 0), a);
  NDCModel::RestartInk();
  EXPECT_NE(model_->InkXYZ(3, 1, 0, 0), a);
  EXPECT_TRUE(Errors().empty());
}

// A straight result is still drawn through all three points, even when two coincide or the middle
// one lies past the end and the second leg turns back by 180 degrees.
TEST_F(Model, ArcsThatAreStraightBecomePolylines) {
  struct Case {
    const char* what;
    PNT s, m, e;
    bool straight;
  } cases[] = {
      {"a true arc", P(0, 0, 0), P(10, 10, 0), P(20, 0, 0), false},
      {"azimuths 0.0005 degrees apart", P(0, 0, 0), P(0, 100, 0), P(100 * std::sin(0.0005 * M_PI / 180), 200, 0), true},
      {"collinear across north (359.99.. then 0.0..)", P(0, 0, 0), P(0, 100, 0), P(0, 200, 0), true},
      {"collinear heading north, azimuths either side of 0", P(0.0001, 0, 0), P(0, 100, 0), P(-0.0001, 200, 0), true},
      {"middle point beyond the end", P(0, 0, 0), P(10, 0, 0), P(5, 0, 0), true},
      {"points coincide", P(3, 3, 0), P(3, 3, 0), P(4, 4, 0), true},
  };
  for (const Case& c : cases) {
    const HC_KEY k = model_->InsertArcPnts(&c.s, &c.m, &c.e);
    ASSERT_NE(k, 0) << c.what;
    char type[32] = "";
    HC_Show_Key_Type(k, type);
    EXPECT_EQ(std::string(type), c.straight ? "polyline" : "circular arc") << c.what;
    if (c.straight) { EXPECT_EQ(Points(k).size(), 3u) << c.what; }
  }
  // The precise form goes through the store either way.
  model_->Reset();
  // After the reset the start point becomes the origin. The nine doubles are three x, y, z
  // triples, so back[6] is the end's x: 5000200 - 5000000 = 200.
  const double s[3] = {5000000, 400000, 0}, m[3] = {5000100, 400000, 0}, e[3] = {5000200, 400000, 0};
  const HC_KEY line = model_->InsertArcPrecise(s, m, e, 1);
  double back[9];
  int n = 0;
  dp_show_polyline(line, &n, back);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(back[6], e[0] - 5000000);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Model, StationRangesInkViewResStepsBetweenTheStations) {
  const PNT a = P(1000, 2000, 0), b = P(1100, 2000, 0);
  ASSERT_EQ(stacalc_initWithPnts(0, 0, 0.0, &a, nullptr, nullptr, nullptr, &b), 1);
  Settings().viewRes = 96;
  // A range of half a millimetre draws nothing.
  model_->InkStationRange(5, 5.0005);
  int children = 0;
  HC_Begin_Contents_Search(".", "polylines");
  char type[32];
  HC_KEY key = 0;
  while (HC_Find_Contents(type, &key)) ++children;
  HC_End_Contents_Search();
  EXPECT_EQ(children, 0);

  model_->InkStationRange(10, 20);
  HC_Begin_Contents_Search(".", "polylines");
  ASSERT_TRUE(HC_Find_Contents(type, &key));
  HC_End_Contents_Search();
  // 96 steps need 97 points, each 10 / 96, about 0.104, apart. A first x of 0 also shows that the
  // short range above fixed no origin, as one at station 5 would put it at 5.
  const auto pts = Points(key);
  ASSERT_EQ(pts.size(), 97u);
  EXPECT_NEAR(pts[1].x - pts[0].x, 10.0 / 96, 1e-4);
  EXPECT_NEAR(pts.front().x, 0.0, 1e-4);  // the from-station fixed the local origin
  EXPECT_NEAR(pts.back().x, 10.0, 1e-4);
}

TEST_F(Model, PreciseMarkersKeepTheirDoubleFarFromTheOrigin) {
  model_->InsertMarker(5000000, 400000, 0, 1);  // fixes the origin
  // The local x is 31234.56789, where neighbouring floats lie about 0.002 apart. The exact
  // comparisons below would therefore fail if the marker went through single precision.
  const double e = 5031234.56789, n = 431234.98765;
  const HC_KEY k = model_->InsertMarkerPrecise(e, n, 10.001, 1);
  double x = 0, y = 0, z = 0;
  dp_show_marker(k, &x, &y, &z);
  EXPECT_EQ(x + 5000000, e);
  EXPECT_EQ(y + 400000, n);
  EXPECT_EQ(z, 10.001);
}

// The end is passed before the middle point, unlike in InsertArcPnts. The chord runs north, so a
// bulge to the east turns counter-clockwise and gives 1, one to the west gives 0.
TEST_F(Model, TurnDirection) {
  const PNT s = P(0, 0), e = P(0, 100), left = P(-10, 50), right = P(10, 50);
  EXPECT_EQ(NDCModel::TurnDirection(&s, &e, &right), 1);  // bulging right: counter-clockwise
  EXPECT_EQ(NDCModel::TurnDirection(&s, &e, &left), 0);
}

TEST_F(Model, StyleLibraryHasTheMapFonts) {
  // The test body builds none of these segments, so they must already exist once SetUp has run.
  for (const char* seg : {"?style library/fcode/nocode", "?style library/layers/0", "?style library/mapfont",
                          "?style library/mapfont2", "?style library/hudfont"})
    EXPECT_EQ(HC_QShow_Existence(seg, "self"), 1) << seg;
}

}  // namespace
