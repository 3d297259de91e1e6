// Curved figure segments: spline runs open, closed and followed by a straight segment, a single
// spline segment, arcs through collinear points and arcs about a centre with their turn.

#include <gtest/gtest.h>

#include <cmath>

#include "app/mapview/tests/MapFixture.h"

namespace {

constexpr double kNull = -99999999.0;

class Figures : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    Settings().viewRes = 8;
    model_ = std::make_unique<NDCModel>();
    HC_Open_Segment_By_Key(model_->GetModelKey());
    NDCModel::RestartInk();
    double origin[3] = {1000, 2000, 0};
    model_->ToLocal(origin);  // the local origin at (1000, 2000)
  }
  void TearDown() override {
    model_.reset();
    MapTest::TearDown();
  }
  void Chain(std::initializer_list<std::array<double, 3>> nodes) {
    neighbours.chain.clear();
    for (const auto& n : nodes) {
      PNT p;
      crds_initPnt(&p);
      p.E = 1000 + n[0], p.N = 2000 + n[1], p.Z = 0;
      neighbours.chain.push_back({p, static_cast<int>(n[2])});
    }
  }
  static std::vector<HPoint> Points(HC_KEY key) {
    int n = 0;
    HC_Show_Polyline(key, &n, nullptr);
    std::vector<HPoint> pts(static_cast<std::size_t>(n));
    HC_Show_Polyline(key, &n, pts.data());
    return pts;
  }
  static double Heading(const HPoint& a, const HPoint& b) { return std::atan2(b.y - a.y, b.x - a.x); }
  std::unique_ptr<NDCModel> model_;
};

TEST_F(Figures, SplineRunsEndWhereTheirSplineSegmentsEnd) {
  struct Case {
    const char* name;
    std::initializer_list<std::array<double, 3>> nodes;
    int closed;
    HPoint last;
    int spans;
  };
  const Case cases[] = {
      {"open, three nodes", {{0, 0, 0}, {10, 10, 6}, {20, 0, 6}}, 0, {20, 0, 0}, 2},
      {"then a straight segment", {{0, 0, 0}, {10, 10, 6}, {20, 0, 6}, {40, 0, 0}}, 0, {20, 0, 0}, 2},
      {"one spline segment, then a straight one", {{0, 0, 0}, {10, 10, 6}, {30, 10, 0}}, 0, {10, 10, 0}, 1},
      {"closed", {{0, 0, 0}, {10, 10, 6}, {20, 0, 6}, {10, -10, 6}, {0, 0, 6}}, 1, {0, 0, 0}, 4},
  };
  for (const Case& c : cases) {
    Chain(c.nodes);
    neighbours.closed = c.closed;
    const HC_KEY key = model_->DrawFigureSpline(FakeNeighbours::N(0));
    const std::vector<HPoint> pts = Points(key);
    // The spline library divides a span at ViewRes 8 into nine steps.
    ASSERT_EQ(static_cast<int>(pts.size()), c.spans * 9 + 1) << c.name;
    EXPECT_NEAR(pts.front().x, 0, 1e-4) << c.name;
    EXPECT_NEAR(pts.back().x, c.last.x, 1e-4) << c.name;
    EXPECT_NEAR(pts.back().y, c.last.y, 1e-4) << c.name;
  }
  // The closed run closes smoothly: the diamond is symmetric about x = 10, so at its first node
  // the run turns exactly as at the opposite node (20, 0), the ninth point of the second span.
  const std::vector<HPoint> pts = Points(model_->DrawFigureSpline(FakeNeighbours::N(0)));
  const double twoPi = 2 * std::acos(-1.0);
  const std::size_t n = pts.size();
  const double joint = std::remainder(Heading(pts[0], pts[1]) - Heading(pts[n - 2], pts[n - 1]), twoPi);
  const double opposite = std::remainder(Heading(pts[18], pts[19]) - Heading(pts[17], pts[18]), twoPi);
  EXPECT_NEAR(pts[18].x, 20, 1e-4);
  EXPECT_NEAR(joint, opposite, 1e-3);
}

TEST_F(Figures, ASingleSplineSegmentAtTheFiguresEndIsStraight) {
  Chain({{0, 0, 0}, {10, 5, 6}});
  const std::vector<HPoint> pts = Points(model_->DrawFigureSpline(FakeNeighbours::N(0)));
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_NEAR(pts[1].x, 10, 1e-4);
  Chain({{0, 0, 0}});
  EXPECT_EQ(model_->DrawFigureSpline(FakeNeighbours::N(0)), 0);
}

TEST_F(Figures, ArcsThroughCollinearPointsArePolylinesAndOthersTurn) {
  struct {
    std::initializer_list<std::array<double, 3>> nodes;
    const char* type;
    int turn;
  } cases[] = {
      {{{0, 0, 3}, {0, 10, 0}, {0, 20, 0}}, "polyline", -1},     // due north
      {{{0, -10, 3}, {0, 0, 0}, {0.0, 10, 0}}, "polyline", -1},  // straddling north
      {{{0, 0, 3}, {5, 5, 0}, {10, 0, 0}}, "circular arc", 0},   // clockwise
      {{{0, 0, 3}, {5, -5, 0}, {10, 0, 0}}, "circular arc", 1},  // counter-clockwise
  };
  for (const auto& c : cases) {
    Chain(c.nodes);
    int turn = -1;
    const HC_KEY key = model_->DrawFigureArcPnt(FakeNeighbours::N(0), &turn);
    EXPECT_EQ(KeyType(key), c.type);
    EXPECT_EQ(turn, c.turn);
    if (std::string(c.type) == "polyline") EXPECT_EQ(Points(key).size(), 3u);
  }
  // About a centre: the middle of the short arc and the turn it makes.
  Chain({{0, 10, 0}, {0, 0, 1}, {10, 0, 0}});
  int turn = -1;
  const HC_KEY arc = model_->DrawFigureArc(FakeNeighbours::N(0), &turn);
  EXPECT_EQ(KeyType(arc), "circular arc");
  EXPECT_EQ(turn, 0);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

}  // namespace
