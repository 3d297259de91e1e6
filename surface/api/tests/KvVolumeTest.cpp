// The exported volume call against volumes worked out by hand for planar and pyramidal
// surfaces, where the prism method is exact.
#include "surface/tin/tests/EngineFixture.h"

#include "surface/api/VolumeCommands.h"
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

TEST_F(KvVolumeTest, ModeNamesAndDescription) {
  addGrid("ABCDEFGHIJKLMNOPQRST", 2, [](double, double) { return 5.0; });
  addGrid("BASE", 2, [](double, double) { return 1.0; });
  SurfaceRecord* top = surface_find("ABCDEFGHIJKLMNOPQRST");
  ASSERT_NE(nullptr, top);
  EXPECT_EQ(nullptr, top->tin_index);  // points only until a computation needs the triangulation
  struct Case {
    const char* name;
    const char* top;
    const char* second;
    double elevation;
    int mode;
    const char* description;
    double positive;
  };
  const Case cases[] = {
      {"level 0", "ABCDEFGHIJKLMNOPQRST", "", 0.0, 0, "Volume of ABCDEFGHIJKL based on a planar tin.", 500},
      {"minus zero is the level 0", "ABCDEFGHIJKLMNOPQRST", "", -0.0, 0,
       "Volume of ABCDEFGHIJKL based on a planar tin.", 500},
      {"0.001 is an elevation", "ABCDEFGHIJKLMNOPQRST", "", 0.001, 1,
       "Volume of ABCDEFGHIJKL-0.001 based on a planar tin.", 499.9},
      {"elevation written with 4 digits", "abcdefghijklmnopqrst", "", 123.456789, 1,
       "Volume of ABCDEFGHIJKL-123.5 based on a planar tin.", 0},
      {"a second surface ignores the elevation", "ABCDEFGHIJKLMNOPQRST", "base", 77.0, 2,
       "Volume of ABCDEFGHIJKL-BASE based on a planar tin.", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Results r;
    ASSERT_EQ(1, vol(c.top, c.second, c.elevation, r));
    EXPECT_EQ(c.mode, g_volume.mode);
    ASSERT_NE(nullptr, g_engine.working.description);
    EXPECT_STREQ(c.description, g_engine.working.description);
    EXPECT_NEAR(c.positive, r.v[0], 1e-6);
  }
  // The top surface keeps the triangulation the computation gave it.
  EXPECT_NE(nullptr, top->tin_index);
  // "." names the working surface, never a surface to measure.
  Results r;
  boxes.clear();
  EXPECT_EQ(0, vol(".", "", 0.0, r));
  EXPECT_FALSE(boxes.empty());
}

TEST_F(KvVolumeTest, AreaVolume) {
  // z = 2 + 0.3 x on [0, 10]^2; the area x 2..6, y 1..9 given as northing, easting.
  addGrid("TOP", 3, [](double x, double) { return 2 + 0.3 * x; });
  ASSERT_EQ(1, kvVolAreaStart("top", "", 1.0));
  for (auto [x, y] : {std::array<double, 2>{2, 1}, {6, 1}, {6, 9}, {2, 9}})
    ASSERT_EQ(1, kvVolAreaAddVertex(4000000 + y, 500000 + x, -1000));
  Results r;
  ASSERT_EQ(1, kvVolAreaEnd(&r.v[0], &r.v[1], &r.v[2], &r.v[3], &r.v[4]));
  // 32 of plan area at a mean height of 2 + 0.3 * 4 - 1.
  const double want[5] = {70.4, 0, 70.4, 2.2, 32};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(want[k], r.v[k], 1e-6 * want[k] + 1e-9) << k;
  // The closing copy of the first vertex stays in the list.
  EXPECT_EQ(5, g_volume.area_count);
  EXPECT_EQ(1, kvVolAreaResetVertexList());
  EXPECT_EQ(0, g_volume.area_count);
}

TEST_F(KvVolumeTest, AreaVolumeRefusals) {
  addGrid("TOP", 2, [](double, double) { return 1.0; });
  struct Case {
    const char* name;
    const char* top;
    const char* second;
    int vertices;
    const char* box;
  };
  const Case cases[] = {
      {"no boundary", "TOP", "", 0, "No boundary has been set"},
      {"two vertices", "TOP", "", 2, "at least 3 points"},
      {"unknown top", "NOSUCH", "", 3, "You need to load this surface:\nNOSUCH"},
      {"same surface twice", "TOP", "top", 3, "same surface picked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvVolAreaResetVertexList();
    kvVolAreaStart(c.top, c.second, 0.0);
    for (int k = 0; k < c.vertices; ++k) kvVolAreaAddVertex(4000000 + k, 500000 + k * k, 0);
    boxes.clear();
    Results r;
    EXPECT_EQ(0, kvVolAreaEnd(&r.v[0], &r.v[1], &r.v[2], &r.v[3], &r.v[4]));
    for (double v : r.v) EXPECT_EQ(-9, v);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find(c.box)) << boxes[0];
  }
  kvVolAreaResetVertexList();
}

}  // namespace
