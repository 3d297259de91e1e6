// The exported contour calls writing a complete R12 DXF file, read back by GDAL's DXF reader.
#include "surface/tin/tests/EngineFixture.h"

#include "surface/api/kv.h"
#include "surface/contour/ContourOutput.h"
#include "surface/engine/EngineLock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Both ends of a test empty the manager, so a surface named TOPO in one test is not met by the
// next.
class KvContourTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kvClearManager();
    kvSetTinOrTgrid(0);
  }
  void TearDown() override {
    kvClearManager();
    g_contour_out = {};
    // The ink callbacks capture locals of the test body by reference, so they must be gone before
    // another test can draw.
    g_contour_ink = {};
    EngineTest::TearDown();
  }
  // A cone: z = 20 - r over a jittered lattice around (500000, 4000000).
  static void addCone(const char* name) {
    kvAddListStart(name);
    for (int j = 0; j <= 20; ++j)
      for (int i = 0; i <= 20; ++i) {
        double x = i * 5 + 0.01 * ((i * 7 + j * 3) % 5), y = j * 5 + 0.01 * ((i * 3 + j * 7) % 5);
        // Height falls by 1 for every 4 units from the summit at (50.3, 50.1), so level z is a
        // circle of radius 4 * (20 - z): 17.5 at radius 10, 10 at radius 40.
        kvAddListPnt(500000 + x, 4000000 + y, 20 - std::hypot(x - 50.3, y - 50.1) / 4);
      }
    kvAddListEnd();
  }
  // Collects the output in pieces of up to 511 characters, so longer lines come back whole. The
  // exit status is dropped: a tool that fails shows only as unexpected or empty text, which the
  // caller has to check.
  static std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p.get())) out += buf;
    return out;
  }
};

TEST_F(KvContourTest, DxfFileReadBackByGdal) {
  addCone("TOPO");
  ASSERT_EQ(1, kvTinNew("TOPO"));
  kvSetContourInterval(2.5);
  const std::string path = test_temp_path("contours.dxf");
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(nullptr, f);
  // AC1009 marks the file as R12. The ENTITIES section stays open so that the polylines land
  // inside it; the ENDSEC and EOF written after the contour call close it.
  std::fputs("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n", f);
  // The head format takes the level, the vertex format x, y and z. Under group 70, flag 8 makes a
  // 3D polyline and 32 a vertex of one, which the is_3d_polyline count below depends on.
  ASSERT_EQ(1, kvContourDefineDXF(f, "0\nPOLYLINE\n8\nCONTOUR\n66\n1\n70\n8\n10\n0.0\n20\n0.0\n30\n%.6f\n",
                                  "0\nSEQEND\n8\nCONTOUR\n",
                                  "0\nVERTEX\n8\nCONTOUR\n10\n%.6f\n20\n%.6f\n30\n%.6f\n70\n32\n"));
  ASSERT_EQ(1, kvContour("TOPO", 0, 500000, 4000000, 0, 1));
  std::fputs("0\nENDSEC\n0\nEOF\n", f);
  std::fclose(f);
  EXPECT_EQ(0, kvContour("Nothing", 0, 0, 0, 0, 1));

  const std::string listing = run("ogrinfo -ro -al " + path + " 2>&1");
  // 3D lines at the levels, every vertex at its level; around the summit closed.
  int lines = 0;
  std::set<double> levels;
  for (size_t at = 0; (at = listing.find("LINESTRING Z (", at)) != std::string::npos; ++lines) {
    at += 14;
    size_t end = listing.find(')', at);
    std::vector<double> xs, ys, zs;
    for (size_t p = at; p < end;) {
      double x, y, z;
      int n = 0;
      // %n gives the characters consumed, which leads p to the next comma or to the closing
      // bracket. In "0 0 5,1 0 5)" n is 5, so p lands on the comma and steps past it.
      ASSERT_EQ(3, std::sscanf(listing.c_str() + p, "%lf %lf %lf%n", &x, &y, &z, &n));
      xs.push_back(x), ys.push_back(y), zs.push_back(z);
      p = listing.find_first_of(",)", p + size_t(n));
      if (listing[p] == ',') ++p;
    }
    ASSERT_GE(xs.size(), 2u);
    // Level 7.5 has radius 50 and already reaches the lattice's edges, so it and the lower levels
    // may stay open.
    if (zs.front() >= 10) {  // inside the lattice's edges: closed, repeating the first vertex
      EXPECT_EQ(xs.front(), xs.back());
      EXPECT_EQ(ys.front(), ys.back());
    }
    levels.insert(zs.front());
    for (double z : zs) EXPECT_EQ(zs.front(), z);
    EXPECT_EQ(0, std::fmod(zs.front(), 2.5));
    EXPECT_GT(xs.front(), 499900);  // unshifted
  }
  EXPECT_GT(lines, 7);
  // The highest lattice point, (50, 50), is at about 19.92, so there is no contour at 20. Level
  // 2.5 shows only near the four corners, which lie between 2.2 and 2.4.
  EXPECT_EQ((std::set<double>{2.5, 5, 7.5, 10, 12.5, 15, 17.5}), levels) << listing;

  // ezdxf reads the same file, its audit finds nothing, and it sees one 3D polyline a contour.
  const std::string audit =
      run("/usr/bin/python3 -c 'import sys, ezdxf; d = ezdxf.readfile(sys.argv[1]); a = d.audit(); "
          "p = d.modelspace().query(\"POLYLINE\"); "
          "print(len(a.errors), len(a.fixes), len(p), sum(1 for e in p if e.is_3d_polyline))' " +
          path + " 2>&1");
  EXPECT_EQ("0 0 " + std::to_string(lines) + " " + std::to_string(lines) + "\n", audit);
}

// The map form records the same polylines as the DXF stream, shifted by the origin, and
// reaches the host's ink calls only after the engine lock is released.
TEST_F(KvContourTest, MapFormMatchesTheDxfStream) {
  addCone("TOPO");
  ASSERT_EQ(1, kvTinNew("TOPO"));
  kvSetContourInterval(5);
  std::vector<std::vector<RPOINT>> ink;
  // insert appends to the last polyline, so restart has to come before the first insert.
  g_contour_ink.restart = [&] { ink.emplace_back(); };
  bool locked_while_drawing = false;
  g_contour_ink.insert = [&](double x, double y, double z) {
    locked_while_drawing |= engine_lock_held();
    ink.back().push_back({x, y, z});
  };
  ASSERT_EQ(1, kvContour("TOPO", 0, 500000, 4000000, 1, 0));
  EXPECT_FALSE(locked_while_drawing) << "ink reaches the host after the engine lock is released";
  ASSERT_FALSE(ink.empty());
  std::FILE* f = std::tmpfile();
  // Seventeen significant digits bring a double back unchanged, which lets the coordinates below
  // be compared exactly.
  ASSERT_EQ(1, kvContourDefineDXF(f, "H %.17g\n", "E\n", "V %.17g %.17g %.17g\n"));
  ASSERT_EQ(1, kvContour("TOPO", 0, 500000, 4000000, 1, 1));
  std::rewind(f);
  std::vector<std::vector<RPOINT>> dxf;
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) {
    if (buf[0] == 'H') dxf.emplace_back();
    RPOINT p{};
    if (buf[0] == 'V' && std::sscanf(buf + 2, "%lf %lf %lf", &p.x, &p.y, &p.z) == 3) dxf.back().push_back(p);
  }
  std::fclose(f);
  ASSERT_EQ(dxf.size(), ink.size());
  for (size_t i = 0; i < dxf.size(); ++i) {
    ASSERT_EQ(dxf[i].size(), ink[i].size());
    for (size_t k = 0; k < dxf[i].size(); ++k) {
      EXPECT_EQ(dxf[i][k].x - 500000, ink[i][k].x);
      EXPECT_EQ(dxf[i][k].y - 4000000, ink[i][k].y);
      // The map form narrows the level to float and draws it 1 lower: level 15 arrives as 14.
      EXPECT_EQ(double(float(dxf[i][k].z)) - 1, ink[i][k].z);
    }
  }
}

}  // namespace
