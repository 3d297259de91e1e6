// The exported calls as the program uses them.
#include "surface/tin/tests/EngineFixture.h"

#include "surface/api/SurfaceManager.h"
#include "surface/api/kv.h"
#include "surface/api/kvSurfaceList.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <random>
#include <thread>

namespace {

class KvApiTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kvClearManager();
    kvSetTinOrTgrid(0);
  }
  void TearDown() override {
    kvClearManager();
    EngineTest::TearDown();
  }
  // A plane z = 0.2x - 0.1y + 10 sampled on a jittered lattice, put in through the point list.
  static void addPlane(const char* name, int n = 20, double size = 100) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    kvAddListStart(name);
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        double x = i * size / n + (i % n ? jitter(rng) : 0), y = j * size / n + (j % n ? jitter(rng) : 0);
        kvAddListPnt(x, y, 0.2 * x - 0.1 * y + 10);
      }
    kvAddListEnd();
  }
  static std::string temp(const char* name) { return test_temp_path(name); }
};

TEST_F(KvApiTest, RegistrationKeepsTheFirstKindAndClearingDropsOnlyThatSurface) {
  kvAddXMLSurface(L"Ground");
  kvAddUserSurface(L"GROUND");
  EXPECT_EQ(kvGetSurfaceKind("ground"), kKvSurfaceKindXml);
  addPlane("Ground");
  addPlane("Other");
  setPoints({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
  ASSERT_NE(surface_find("GROUND"), nullptr);
  EXPECT_EQ(kvClearSurface("ground"), 1);
  EXPECT_EQ(surface_find("GROUND"), nullptr);
  EXPECT_EQ(kvGetSurfaceKind("Ground"), 0);
  // A name the engine does not hold: nothing else is touched, the working surface least.
  EXPECT_EQ(kvClearSurface("NeverBuilt"), 1);
  EXPECT_EQ(g_engine.working.nvertices, 3);
  EXPECT_NE(surface_find("OTHER"), nullptr);
  EXPECT_EQ(kvClearSurface("."), 1);
  EXPECT_EQ(g_engine.working.nvertices, 0);
  EXPECT_EQ(kvClearManager(), 1);
  EXPECT_EQ(surface_manager().Count(), 0u);
}

TEST_F(KvApiTest, ElevationQueriesTellFoundOffSurfaceAndUnavailableApart) {
  addPlane("PointDatabase");
  double z = -1;
  ASSERT_EQ(kvGetZ("PointDatabase", 40.5, 60.25, &z), 1);
  EXPECT_NEAR(z, 0.2 * 40.5 - 0.1 * 60.25 + 10, 1e-6);
  z = -1;
  EXPECT_EQ(kvGetZ("PointDatabase", 500, 500, &z), 0);
  EXPECT_EQ(z, 0.0);
  z = -1;
  EXPECT_EQ(kvGetZ("Nothing", 50, 50, &z), 0);
  EXPECT_EQ(z, -1);
  // Between calls the working surface is current again.
  EXPECT_EQ(g_engine.current, &g_engine.working);
  ASSERT_EQ(kvAddPntToSurface(CString(L"Point Database"), 200, 200, 40), 1);
  EXPECT_EQ(kvGetZ("PointDatabase", 150, 150, &z), 1);
  EXPECT_EQ(kvAddPntToSurface(CString(L"Elsewhere"), 1, 1, 1), 0);
}

TEST_F(KvApiTest, SurfacesFromAFileAreLoadedWhenFirstAsked) {
  addPlane("TOPO");
  const std::string path = temp("api.kvb");
  EXPECT_EQ(kvWriteKVBfile("TOPO", path.c_str(), ""), 1);
  EXPECT_EQ(kvClearSurface("TOPO"), 1);
  CStringArray names;
  ASSERT_EQ(kvReadKvb(path.c_str(), names), 1);
  ASSERT_EQ(names.GetSize(), 1);
  EXPECT_EQ(names[0], CString(L"TOPO"));
  EXPECT_EQ(surface_find("TOPO"), nullptr);
  double z = 0;
  EXPECT_EQ(kvGetZ("topo", 30, 30, &z), 1);
  EXPECT_NEAR(z, 0.2 * 30 - 0.1 * 30 + 10, 1e-6);
  EXPECT_EQ(kvReadKvb(temp("none.kvb").c_str(), names), 0);
}

TEST_F(KvApiTest, WritingASurfaceFileReportsTheWritersResult) {
  addPlane("TOPO");
  EXPECT_EQ(kvWriteKVBfile("NOSUCH", temp("x.kvb").c_str(), "X"), 0);
  EXPECT_EQ(kvWriteKVBfile("TOPO", "/nonexistent-dir/x.kvb", "X"), 0);
  EXPECT_EQ(kvWriteKVBfile("TOPO", temp("named.kvb").c_str(), "COPY"), 1);
  EXPECT_NE(surface_find("TOPO"), nullptr);  // the surface keeps its own name
}

TEST_F(KvApiTest, ContourIntervalRefusesEveryValueBelowTheMinimum) {
  kvSetContourInterval(2.5);
  for (double bad : {-99999999.0, -999.0, 0.0, 0.0005}) {
    boxes.clear();
    kvSetContourInterval(bad);
    EXPECT_EQ(kvGetContourInterval(), 2.5) << bad;
    EXPECT_EQ(boxes.size(), 1u) << bad;  // one warning, no status listing, no offer to write
  }
}

TEST_F(KvApiTest, SettingsRoundTripAsTheHostExpects) {
  kvSetGridSize(-2.5);
  EXPECT_EQ(kvGetGridSize(), 2.5);
  kvSetMaxside(-99999999.0);
  EXPECT_EQ(kvGetMaxside(), 0.0);
  kvSetMaxside(12);
  EXPECT_EQ(kvGetMaxside(), 12.0);
  EXPECT_EQ(kvSetTinOrTgrid(5), 0);
  EXPECT_EQ(kvGetTinOrTgrid(), 1);
  EXPECT_EQ(kvSetTinOrTgrid(0), 1);
  kvSetMinZ(-100);
  EXPECT_EQ(kvGetMinZ(), -100);
  kvSetMaxside(0);
}

TEST_F(KvApiTest, MeshOfTinAndTriangulatedGrid) {
  addPlane("TOPO", 10);
  ASSERT_EQ(kvTinNew("TOPO"), 1);
  int nv = 0, nf = 0, nc = 0;
  float* v = nullptr;
  int* f = nullptr;
  int* c = nullptr;
  ASSERT_EQ(kvGetPoints(&nv, &v, &nf, &f), 1);
  EXPECT_EQ(nv, 121);
  EXPECT_EQ(nf, 4 * 200);  // 10 x 10 cells, two triangles each
  ASSERT_EQ(kvGetFaceColorList(&nc, &c), 1);
  EXPECT_EQ(nc, nf / 4);
  kvSetTinOrTgrid(1);
  ASSERT_EQ(kvTinNew("TOPO"), 1);
  ASSERT_EQ(kvGetPoints(&nv, &v, &nf, &f), 1);
  EXPECT_EQ(nv, surface_find("TOPO")->part1->nvertices);
  for (int k = 0; k < nf; k += 4) {
    EXPECT_EQ(f[k], 3);
    for (int q = 1; q < 4; ++q) ASSERT_TRUE(f[k + q] >= 0 && f[k + q] < nv);
  }
  EXPECT_EQ(kvTinNew("Nothing"), 0);
}

TEST_F(KvApiTest, ChangingTheMaximumSideTakesEffectOnSurfacesAlreadyDrawn) {
  addPlane("TOPO", 10);
  int nv, all, limited, again;
  float* v;
  int* f;
  kvTinNew("TOPO");
  kvGetPoints(&nv, &v, &all, &f);
  kvSetMaxside(10.0);  // cell sides about 10, diagonals about 14
  kvTinNew("TOPO");
  kvGetPoints(&nv, &v, &limited, &f);
  EXPECT_LT(limited, all);
  kvSetMaxside(0);
  kvTinNew("TOPO");
  kvGetPoints(&nv, &v, &again, &f);
  EXPECT_EQ(again, all);
}

TEST_F(KvApiTest, StatisticsOfAPlane) {
  addPlane("TOPO", 10);
  double mn[3], mx[3];
  int nv, nbl, ntri, mem;
  float st[6];
  char desc[256];
  ASSERT_EQ(
      kvGetStats("TOPO", &mn[0], &mn[1], &mn[2], &mx[0], &mx[1], &mx[2], &nv, &nbl, &ntri, st, desc, sizeof desc, &mem),
      1);
  EXPECT_EQ(nv, 121);
  EXPECT_EQ(ntri, 200);
  const double slope = std::atan(std::hypot(0.2, 0.1)) * 180 / M_PI;
  EXPECT_NEAR(st[0], slope, 1e-3);
  EXPECT_NEAR(st[1], slope, 1e-3);
  EXPECT_NEAR(st[2], 100 * 100, 1e-2);
  EXPECT_NEAR(st[3], 100 * 100 * std::sqrt(1 + 0.05), 1e-1);
  EXPECT_STREQ(desc, "");
  EXPECT_GT(mem, 121 * 24);
  EXPECT_EQ(kvGetStats("Nothing", &mn[0], &mn[1], &mn[2], &mx[0], &mx[1], &mx[2], &nv, &nbl, &ntri, st, desc,
                       sizeof desc, &mem),
            0);
}

// One bad point among 200: it is refused when added, the rest make a surface whose statistics
// are all numbers, and the console names the cause (never "Insufficient memory").
TEST_F(KvApiTest, PointsThatCannotBeTriangulatedAreRefusedAndTheRestKept) {
  const double inf = HUGE_VAL, nan = std::nan("");
  struct Case {
    const char* what;
    RPOINT bad;
    const char* cause;
  };
  const Case cases[] = {
      {"NaN easting", {nan, 50, 1}, "not a finite number"},
      {"infinite northing", {50, -inf, 1}, "not a finite number"},
      {"NaN elevation", {50, 50, nan}, "not a finite number"},
      {"easting 1e300", {1e300, 50, 1}, "too large to triangulate"},
      {"northing -1e16", {50, -1e16, 1}, "too large to triangulate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvClearManager();
    console.clear();
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 100);
    kvAddListStart("TOPO");
    int accepted = 0;
    for (int i = 0; i < 200; ++i) {
      if (i == 100) {
        EXPECT_EQ(kvAddListPnt(c.bad.x, c.bad.y, c.bad.z), 0);
        continue;
      }
      const double x = u(rng), y = u(rng);
      accepted += kvAddListPnt(x, y, 0.2 * x - 0.1 * y + 10);
    }
    kvAddListEnd();
    EXPECT_EQ(accepted, 199);
    EXPECT_EQ(kvAddPntToSurface(CString(L"TOPO"), c.bad.x, c.bad.y, c.bad.z), 0);
    double mn[3], mx[3];
    int nv = 0, nbl, ntri = 0, mem;
    float st[6];
    char desc[8];
    ASSERT_EQ(kvGetStats("TOPO", &mn[0], &mn[1], &mn[2], &mx[0], &mx[1], &mx[2], &nv, &nbl, &ntri, st, desc,
                         sizeof desc, &mem),
              1);
    EXPECT_EQ(nv, 199);
    EXPECT_GT(ntri, 300);
    for (double v : {mn[0], mn[1], mn[2], mx[0], mx[1], mx[2]}) EXPECT_TRUE(std::isfinite(v));
    EXPECT_LE(mx[0], 100);
    for (float v : st) EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(st[2], 0);
    EXPECT_NE(console.find(c.cause), std::string::npos) << console;
    EXPECT_EQ(console.find("Insufficient memory"), std::string::npos) << console;
  }
}

// Points that are not numbers, or too large to triangulate, reaching a surface another way (a
// file, the working surface): the statistics are refused with the cause, never handed out as a
// success.
TEST_F(KvApiTest, StatisticsOfASurfaceWithAPointBeyondTheEnginesRangeAreRefused) {
  std::vector<RPOINT> pts;
  for (int i = 0; i < 200; ++i) pts.push_back({double(i % 20), double(i / 20) + 0.01 * (i % 3), 1});
  const struct {
    double y;
    const char* cause;
  } cases[] = {{std::nan(""), "Invalid point coordinates"}, {1e300, "too large to triangulate"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    console.clear();
    pts[77].y = c.y;
    setPoints(pts);
    double mn[3], mx[3];
    int nv, nbl, ntri, mem;
    float st[6];
    char desc[8];
    EXPECT_EQ(
        kvGetStats(".", &mn[0], &mn[1], &mn[2], &mx[0], &mx[1], &mx[2], &nv, &nbl, &ntri, st, desc, sizeof desc, &mem),
        0);
    EXPECT_NE(console.find(c.cause), std::string::npos) << console;
    EXPECT_EQ(console.find("Insufficient memory"), std::string::npos) << console;
  }

  // Coordinates far beyond the engine's range (as a file may hold them): the smooth
  // interpolation's fits overflow, and an elevation that is not a number is no answer.
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(-1e25, 1e25);
  for (RPOINT& p : pts) p = {u(rng), u(rng), 1};
  setPoints(pts);
  double z = 7;
  EXPECT_EQ(kvGetZ(".", 1e22, 2e22, &z), 0);
  EXPECT_EQ(z, 0);
}

// The working surface's content waits outside the list while a named surface takes break
// lines: a user surface that happens to carry the old temporary name is never touched.
TEST_F(KvApiTest, BreakLinesReachTheNamedSurfaceAndNothingElse) {
  addPlane("89X55TEMP", 4);
  addPlane("TOPO", 6);
  setPoints({{0, 0, 7}, {1, 0, 7}, {0, 1, 7}});
  const int temp_before = surface_find("89X55TEMP")->nvertices;
  kvAddBrkListStart_multiple("TOPO");
  const double ring[4][2] = {{30.5, 30.5}, {70.5, 30.5}, {50.5, 70.5}, {30.5, 30.5}};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(kvAddBrkListPnt_multiple(k == 0 ? 1 : 0, ring[k][0], ring[k][1], 9), 0);
  EXPECT_EQ(kvAddBrkListEnd_multiple(), 1);
  SurfaceRecord* topo = surface_find("TOPO");
  ASSERT_NE(topo, nullptr);
  EXPECT_EQ(topo->nbrk_lines, 1);
  ASSERT_NE(topo->tin_index, nullptr);
  // Every corner is a vertex at the line's elevation.
  for (int k = 0; k < 3; ++k) {
    double z = 0;
    ASSERT_EQ(kvGetZ("TOPO", ring[k][0], ring[k][1], &z), 1);
    EXPECT_NEAR(z, 9, 1e-9);
  }
  ASSERT_NE(surface_find("89X55TEMP"), nullptr);
  EXPECT_EQ(surface_find("89X55TEMP")->nvertices, temp_before);
  EXPECT_EQ(g_engine.working.nvertices, 3);
  EXPECT_EQ(g_engine.working.points[0].z, 7);
}

TEST_F(KvApiTest, AFullBreakListIsCommittedAtTheThousandthVertex) {
  kvAddBrkListStart_multiple("NEW");
  int committed = 0;
  for (int t = 0; t < 250; ++t) {
    const double x = (t % 25) * 4.0, y = (t / 25) * 4.0;
    const double tri[4][2] = {{x, y}, {x + 2, y}, {x + 1, y + 2}, {x, y}};
    for (int k = 0; k < 4; ++k) committed += kvAddBrkListPnt_multiple(k == 0 ? 1 : 0, tri[k][0], tri[k][1], t);
  }
  EXPECT_EQ(committed, 1);
  ASSERT_NE(surface_find("NEW"), nullptr);
  EXPECT_EQ(surface_find("NEW")->nbrk_lines, 250);
  EXPECT_EQ(kvAddBrkListPnt_multiple(1, 500, 500, 1), 0);
  kvAddBrkListEnd_multiple();
  EXPECT_EQ(kvAddBrkListPnt_multiple(1, 0, 0, 0), 0);  // no list open
}

// Stake-out asks for elevations from an instrument thread while the user-interface thread
// rebuilds meshes and adds points; the engine lock keeps every answer right.
TEST_F(KvApiTest, ElevationQueriesFromOtherThreadsAreSerialised) {
  addPlane("TOPO", 20);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0}, asked{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&, t] {
      std::mt19937 rng{unsigned(t)};
      std::uniform_real_distribution<double> u(5, 95);
      while (!stop) {
        double x = u(rng), y = u(rng), z = 0;
        if (kvGetZ("TOPO", x, y, &z) != 1 || std::fabs(z - (0.2 * x - 0.1 * y + 10)) > 1e-6) ++wrong;
        ++asked;
      }
    });
  for (int k = 0; k < 60; ++k) {
    kvTinNew("TOPO");
    kvAddPntToSurface(CString(L"TOPO"), 150 + k, 150, 0.2 * (150 + k) - 15 + 10);
  }
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(asked, 0);
}

}  // namespace
