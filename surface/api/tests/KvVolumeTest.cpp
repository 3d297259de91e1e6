// The exported volume call against volumes worked out by hand for planar and pyramidal
// surfaces, where the prism method is exact.
#include "surface/tin/tests/EngineFixture.h"

#include "surface/api/kv.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace {

class KvVolumeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kvClearManager();
  }
  void TearDown() override {
    kvClearManager();
    EngineTest::TearDown();
  }
  // The function on an n × n lattice over [0, 10]^2, at projected coordinates.
  static void addGrid(const char* name, int n, const std::function<double(double, double)>& f) {
    kvAddListStart(name);
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const double x = 10.0 * i / n, y = 10.0 * j / n;
        kvAddListPnt(500000 + x, 4000000 + y, f(x, y));
      }
    kvAddListEnd();
  }
  struct Results {
    double v[5] = {-9, -9, -9, -9, -9};
  };
  static int vol(const char* top, const char* second, double elevation, Results& r) {
    return kvVolSurface(top, second, elevation, &r.v[0], &r.v[1], &r.v[2], &r.v[3], &r.v[4]);
  }
};

TEST_F(KvVolumeTest, AnalyticVolumes) {
  // A tilted plane z = 10 + 0.1 x + 0.2 y: mean 11.5 over the square of 100.
  addGrid("PLANE", 4, [](double x, double y) { return 10 + 0.1 * x + 0.2 * y; });
  // The flat surface 11 on the same lattice.
  addGrid("FLAT", 4, [](double, double) { return 11.0; });
  // A pyramid on the square: its four corners and the apex 6 above the centre.
  kvAddListStart("PYRAMID");
  for (auto [x, y, z] : {std::array<double, 3>{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 6}})
    kvAddListPnt(500000 + x, 4000000 + y, z);
  kvAddListEnd();
  struct Case {
    const char* name;
    const char* top;
    const char* second;
    double elevation;
    double want[5];
  };
  // Plane against 11: below the line 0.1 x + 0.2 y = 1 lies a triangle of legs 10 and 5 (area
  // 25) whose depth falls linearly from 1 at the origin: mean depth 1/3.
  const double fill = -(25.0 / 3.0);
  const Case cases[] = {
      {"plane against elevation", "PLANE", "", 11.0, {50 - fill, fill, 50, 0.5, 100}},
      {"plane against flat surface", "plane", "FLAT", 123.0, {50 - fill, fill, 50, 0.5, 100}},
      {"plane above the level", "PLANE", "", 0.0, {1150, 0, 1150, 11.5, 100}},
      {"pyramid against the level", "PYRAMID", "", 0.0, {200, 0, 200, 2, 100}},
      {"pyramid against 6: all fill", "PYRAMID", "", 6.0, {0, -400, -400, -4, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Results r;
    ASSERT_EQ(1, vol(c.top, c.second, c.elevation, r));
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(c.want[k], r.v[k], 1e-6 * (1 + std::fabs(c.want[k]))) << k;
  }
}

TEST_F(KvVolumeTest, RefusedCallsLeaveResultsAlone) {
  addGrid("TOP", 2, [](double, double) { return 1.0; });
  kvAddListStart("TWO");
  kvAddListPnt(0, 0, 1);
  kvAddListPnt(1, 0, 1);
  kvAddListEnd();
  struct Case {
    const char* name;
    const char* top;
    const char* second;
    bool box;
  };
  const Case cases[] = {
      {"unknown top", "NOSUCH", "", true},
      {"unknown second", "TOP", "NOSUCH", true},
      {"same surface twice", "TOP", "top", true},
      {"top of two points", "TWO", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    Results r;
    EXPECT_EQ(0, vol(c.top, c.second, 0.0, r));
    for (double v : r.v) EXPECT_EQ(-9, v);
    EXPECT_EQ(c.box, !boxes.empty());
  }
}

TEST_F(KvVolumeTest, DifferenceSurfaceStaysInWorkingSurface) {
  addGrid("TOP", 2, [](double, double) { return 5.0; });
  Results r;
  ASSERT_EQ(1, vol("TOP", "", 2.0, r));
  EXPECT_NEAR(300, r.v[0], 1e-6);
  const SurfaceRecord& w = g_engine.working;
  ASSERT_GT(w.nvertices, 2);
  EXPECT_NE(nullptr, w.tin_index);
  EXPECT_NEAR(3.0, w.points[0].z, 1e-12);
  ASSERT_NE(nullptr, w.description);
  EXPECT_EQ("Volume of TOP-2 based on a planar tin.", std::string(w.description));
  // The top surface itself is unchanged.
  ASSERT_EQ(1, vol("TOP", "", 0.0, r));
  EXPECT_NEAR(500, r.v[0], 1e-6);
}

}  // namespace
