// The coordinate-system library against PROJ's own tools on the same points, and against the
// published EPSG worked examples.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>

#include "platform/geodesy/Geodesy.h"
#include "testing/PeerTool.h"
#include "testing/TempDeviceRoot.h"

using tw::testing::PeerNumbers;
using tw::testing::RunPeerTool;

namespace {

std::string Fmt(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10f", v);
  return buf;
}

struct ConvCase {
  const char* key;
  const char* what;
  double lon, lat;
  bool inRange;
  bool cs2csSameOperation = true;
};

// The PROJ pipeline that projinfo gives for the candidate operation of that name.
std::string ProjinfoPipeline(const std::string& key, const std::string& operationName) {
  std::string out = RunPeerTool("projinfo -s EPSG:4326 -t " + key + " --spatial-test intersects -o PROJ");
  auto title = out.find(", " + operationName + ", ");
  if (title == std::string::npos) return {};
  auto start = out.find("PROJ string:\n", title);
  if (start == std::string::npos) return {};
  start += 13;
  auto end = out.find("\n\n", start);
  std::string pipeline = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
  for (char& ch : pipeline)
    if (ch == '\n') ch = ' ';
  return pipeline;
}

// UTM north and south, Lambert conformal conic, a south-oriented transverse Mercator, ED50 with
// its Helmert shift, WGS 72; and points outside the area of use.
const ConvCase kConvCases[] = {
    {"EPSG:32633", "UTM 33N", 15.5, 45.2, true},
    {"EPSG:32633", "UTM 33N, far south of its area", 15.5, -45.2, false},
    {"EPSG:32733", "UTM 33S", 16.25, -23.75, true},
    {"EPSG:2154", "Lambert-93 (LCC)", 2.35, 48.85, true},
    {"EPSG:26945", "NAD83 / California zone 5 (state plane, LCC)", -118.25, 34.05, true},
    {"EPSG:27700", "OSGB36 / British National Grid", -1.5, 52.5, true},
    {"EPSG:2154", "Lambert-93 outside France", 20.0, 48.85, false},
    {"EPSG:2048", "Lo19 (south-oriented TM)", 19.5, -33.9, true},
    {"EPSG:2053", "Lo29 (south-oriented TM)", 28.0, -26.2, true},
    // The most accurate Helmert of ED50 is the North Sea one (1 m); cs2cs takes the first of
    // PROJ's list whose area holds the point, the 10 m one of western Europe.
    {"EPSG:23031", "ED50 / UTM 31N, North Sea", 2.5, 54.0, true, false},
    {"EPSG:32231", "WGS 72 / UTM 31N", 4.0, 55.0, true},
};

class GeodesyTest : public ::testing::Test {};

TEST_F(GeodesyTest, ConversionsAgreeWithCs2csAndCct) {
  for (const auto& c : kConvCases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.what);
    std::string error;
    auto t = tw::geo::SystemTransform::Create(c.key, &error);
    ASSERT_TRUE(t) << error;
    double pt[3] = {c.lon, c.lat, 0};
    ASSERT_TRUE(t->ToSystem(pt, &error)) << error;
    EXPECT_EQ(t->InUsefulRange(c.lon, c.lat), c.inRange);

    // The same operation as projinfo writes it out, through cct: 1e-6 m.
    std::string pipeline = ProjinfoPipeline(c.key, t->OperationName());
    ASSERT_FALSE(pipeline.empty()) << t->OperationName();
    auto cct = PeerNumbers(RunPeerTool("cct -d 9 " + pipeline, Fmt(c.lat) + " " + Fmt(c.lon) + " 0 0\n"));
    ASSERT_EQ(cct.size(), 1u) << pipeline;
    EXPECT_NEAR(pt[0], cct[0][0], 1e-6);
    EXPECT_NEAR(pt[1], cct[0][1], 1e-6);

    // cs2cs picks its operation per point, the first of PROJ's list whose area holds the point;
    // where that is ours it agrees to 1 mm. It gives the system's own axis order, which for the
    // south-oriented systems is westing, southing as ours is.
    if (c.inRange && c.cs2csSameOperation) {
      auto cs = PeerNumbers(
          RunPeerTool(std::string("cs2cs -f %.6f EPSG:4326 ") + c.key, Fmt(c.lat) + " " + Fmt(c.lon) + "\n"));
      ASSERT_EQ(cs.size(), 1u);
      EXPECT_NEAR(pt[0], cs[0][0], 1e-3);
      EXPECT_NEAR(pt[1], cs[0][1], 1e-3);
    }

    // And back.
    double back[3] = {pt[0], pt[1], 0};
    ASSERT_TRUE(t->FromSystem(back, &error)) << error;
    // A Helmert shift with rotations is inverted by its approximate reverse (PROJ's own): within
    // 2 mm on the ground.
    EXPECT_NEAR((back[0] - c.lon) * std::cos(c.lat * M_PI / 180) * 111320.0, 0.0, 2e-3);
    EXPECT_NEAR((back[1] - c.lat) * 110570.0, 0.0, 2e-3);
  }
}

TEST_F(GeodesyTest, SouthOrientedFlagFollowsTheProjectionMethod) {
  struct {
    const char* key;
    bool south;
  } cases[] = {{"EPSG:2046", true}, {"EPSG:2055", true}, {"EPSG:22234", false}, {"EPSG:32733", false}, {"LL84", false}};
  for (const auto& c : cases) {
    std::string error;
    auto t = tw::geo::SystemTransform::Create(c.key, &error);
    ASSERT_TRUE(t) << c.key << ": " << error;
    EXPECT_EQ(t->SouthOriented(), c.south) << c.key;
  }
}

TEST_F(GeodesyTest, KeysResolveThroughTheAliasTableAndUnknownOnesAreRefused) {
  struct {
    const char* key;
    const char* epsg;  // null: refused
  } cases[] = {
      {"LL84", "EPSG:4326"},       {"ll83", "EPSG:4269"},
      {"LL27", "EPSG:4267"},       {"UTM84-33N", "EPSG:32633"},
      {"UTM84-33S", "EPSG:32733"}, {"UTM83-10", "EPSG:26910"},
      {"UTM27-10N", "EPSG:26710"}, {"epsg:2154", "EPSG:2154"},
      {"UTM84-61N", nullptr},      {"UTM83-10S", nullptr},
      {"CA83-IV", nullptr},        {"EPSG:", nullptr},
      {"EPSG:12x", nullptr},       {"", nullptr},
  };
  for (const auto& c : cases) {
    std::string epsg, error;
    bool ok = tw::geo::ResolveKey(c.key, epsg, &error);
    EXPECT_EQ(ok, c.epsg != nullptr) << c.key;
    if (c.epsg) { EXPECT_EQ(epsg, c.epsg) << c.key; }
    if (!ok) { EXPECT_NE(error.find(c.key), std::string::npos) << "the error names the key: " << error; }
  }
  std::string error;
  EXPECT_TRUE(tw::geo::IsValidKey("UTM84-33N", &error)) << error;
  EXPECT_FALSE(tw::geo::IsValidKey("EPSG:4979", &error)) << "a 3-D system is not a job system";
  EXPECT_FALSE(tw::geo::IsValidKey("EPSG:4978", &error)) << "nor a geocentric one";
  EXPECT_FALSE(tw::geo::IsValidKey("EPSG:999999", &error));
}

TEST_F(GeodesyTest, AMissingGridIsNamedAndNothingIsBuilt) {
  // NAD27(76) reaches WGS 84 only through an Ontario NTv2 grid (not installed here) or a
  // ballpark offset, which is never taken.
  std::string error;
  EXPECT_FALSE(tw::geo::SystemTransform::Create("EPSG:4608", &error));
  EXPECT_NE(error.find("grid file"), std::string::npos) << error;
  EXPECT_NE(error.find(".tif"), std::string::npos) << "the grid is named: " << error;
  // NAD27 itself has Helmert shifts and is built, on one of them.
  auto t = tw::geo::SystemTransform::Create("LL27", &error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(t->OperationName().find("Ballpark"), std::string::npos) << t->OperationName();
}

TEST_F(GeodesyTest, ScaleFactorAgreesWithProjS) {
  struct {
    const char* key;
    const char* proj;
    double lon, lat;
  } cases[] = {
      {"EPSG:32633", "+proj=utm +zone=33 +ellps=WGS84", 15.5, 45.2},
      {"EPSG:32633", "+proj=utm +zone=33 +ellps=WGS84", 12.1, 60.0},
      {"EPSG:32733", "+proj=utm +zone=33 +south +ellps=WGS84", 16.25, -23.75},
      {"EPSG:2154", "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80", 2.35,
       48.85},
  };
  for (const auto& c : cases) {
    std::string error;
    auto t = tw::geo::SystemTransform::Create(c.key, &error);
    ASSERT_TRUE(t) << error;
    double k = 0;
    ASSERT_TRUE(t->PointScale(c.lon, c.lat, k, &error)) << error;
    // proj -V prints the parallel scale k with eight decimals.
    std::string out = RunPeerTool(std::string("proj -V ") + c.proj, Fmt(c.lon) + " " + Fmt(c.lat) + "\n");
    auto at = out.find("Parallel scale (k) :");
    ASSERT_NE(at, std::string::npos) << out;
    double peerK = std::strtod(out.c_str() + at + 20, nullptr);
    EXPECT_NEAR(1.0 / k, 1.0 / peerK, 6e-9) << c.key;
  }
}

// A point that fails leaves the library's error state behind: the next point that fails still
// gets its own reason, and the points that follow are converted and scaled as if it never was.
TEST_F(GeodesyTest, AFailedPointLeavesNothingBehind) {
  std::string error;
  auto t = tw::geo::SystemTransform::Create("EPSG:32633", &error);
  ASSERT_TRUE(t) << error;
  double k0 = 0;
  ASSERT_TRUE(t->PointScale(15.5, 45.2, k0, &error)) << error;
  double good[3] = {15.5, 45.2, 0};
  ASSERT_TRUE(t->ToSystem(good, &error)) << error;

  double beyondPole[3] = {15.5, 95.0, 0};
  std::string poleReason;
  EXPECT_FALSE(t->ToSystem(beyondPole, &poleReason));
  EXPECT_FALSE(poleReason.empty());
  EXPECT_EQ(beyondPole[1], 95.0);  // left as it was
  double nan[3] = {std::nan(""), 45.2, 0};
  std::string nanReason;
  EXPECT_FALSE(t->ToSystem(nan, &nanReason));
  EXPECT_NE(nanReason, poleReason);
  std::string again;
  EXPECT_FALSE(t->ToSystem(beyondPole, &again));
  EXPECT_EQ(again, poleReason);

  double k = 0;
  ASSERT_TRUE(t->PointScale(15.5, 45.2, k, &error)) << error;
  EXPECT_EQ(k, k0);
  double pt[3] = {15.5, 45.2, 0};
  ASSERT_TRUE(t->ToSystem(pt, &error)) << error;
  EXPECT_EQ(pt[0], good[0]);
  EXPECT_EQ(pt[1], good[1]);
  EXPECT_TRUE(t->FromSystem(pt, &error)) << error;
}

TEST_F(GeodesyTest, GeocentricAgreesWithCctCart) {
  const double pts[][3] = {{4, 55, 0},   {-120.5, 35.25, 1234.5}, {179.9, -45, -10000}, {0, 90, 0}, {30, -90, 10000},
                           {-180, 0, 0}, {90, 1e-9, 10000},       {-73.2, 40.7, -30}};
  for (const auto& p : pts) {
    double pt[3] = {p[0], p[1], p[2]};
    ASSERT_TRUE(tw::geo::GeodeticToGeocentric(tw::geo::kWgs84, pt));
    auto cct = PeerNumbers(
        RunPeerTool("cct -d 6 +proj=cart +ellps=WGS84", Fmt(p[0]) + " " + Fmt(p[1]) + " " + Fmt(p[2]) + " 0\n"));
    ASSERT_EQ(cct.size(), 1u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pt[i], cct[0][i], 1e-4) << p[0] << " " << p[1] << " " << p[2];
    ASSERT_TRUE(tw::geo::GeocentricToGeodetic(tw::geo::kWgs84, pt));
    if (std::fabs(p[1]) < 90) { EXPECT_NEAR(std::remainder(pt[0] - p[0], 360.0), 0.0, 1e-10); }
    EXPECT_NEAR(pt[1], p[1], 1e-10);
    EXPECT_NEAR(pt[2], p[2], 1e-4);
  }
  double centre[3] = {0, 0, 0};
  EXPECT_FALSE(tw::geo::GeocentricToGeodetic(tw::geo::kWgs84, centre));
}

TEST_F(GeodesyTest, PublishedWorkedExamples) {
  // EPSG GN7-2 position-vector example, geodetic to geocentric on WGS 72: 55N 4E h 0.
  double s[3] = {4.0, 55.0, 0.0};
  ASSERT_TRUE(tw::geo::GeodeticToGeocentric(tw::geo::kWgs72, s));
  EXPECT_NEAR(s[0], 3657660.66, 0.005);
  EXPECT_NEAR(s[1], 255768.55, 0.005);
  EXPECT_NEAR(s[2], 5201382.11, 0.005);

  // The geocentric-translation example's points survive geocentric -> geodetic -> geocentric.
  for (auto xyz : {std::array<double, 3>{3771793.97, 140253.34, 5124304.35},
                   std::array<double, 3>{3771878.84, 140349.83, 5124421.30}}) {
    double p[3] = {xyz[0], xyz[1], xyz[2]};
    ASSERT_TRUE(tw::geo::GeocentricToGeodetic(tw::geo::kWgs84, p));
    ASSERT_TRUE(tw::geo::GeodeticToGeocentric(tw::geo::kWgs84, p));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], xyz[i], 1e-4);
  }

  // The GN7-2 shift end to end: the example's WGS 84 result Xt, Yt, Zt, through geodetic
  // coordinates and the WGS 72 / UTM 31N job system, lands on the projection of the WGS 72
  // point (PROJ picks that very Helmert, EPSG:1238, for the system).
  double t[3] = {3657660.78, 255778.43, 5201387.75};
  ASSERT_TRUE(tw::geo::GeocentricToGeodetic(tw::geo::kWgs84, t));
  std::string error;
  auto sys = tw::geo::SystemTransform::Create("EPSG:32231", &error);
  ASSERT_TRUE(sys) << error;
  EXPECT_NE(sys->OperationDefinition().find("helmert"), std::string::npos) << sys->OperationDefinition();
  ASSERT_TRUE(sys->ToSystem(t, &error)) << error;
  auto cs = PeerNumbers(RunPeerTool("cs2cs -f %.4f EPSG:4322 EPSG:32231", "55 4\n"));
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_NEAR(t[0], cs[0][0], 0.01);
  EXPECT_NEAR(t[1], cs[0][1], 0.01);
}

// ---------------------------------------------------------------------------------------------
// Geoid files

void PutBytes(std::string& out, uint64_t v, int n, bool big) {
  for (int i = 0; i < n; ++i) out += static_cast<char>(big ? (v >> (8 * (n - 1 - i))) & 0xFF : (v >> (8 * i)) & 0xFF);
}
void PutF64(std::string& out, double d, bool big) {
  uint64_t r;
  std::memcpy(&r, &d, 8);
  PutBytes(out, r, 8, big);
}
void PutF32(std::string& out, float f, bool big) {
  uint32_t r;
  std::memcpy(&r, &f, 4);
  PutBytes(out, r, 4, big);
}

// A small NGS geoid file written independently of the reader: 44-byte header, rows from south.
std::string NgsBin(bool big, double south, double west, double dlat, double dlon, int rows, int cols,
                   const std::vector<float>& v) {
  std::string out;
  PutF64(out, south, big);
  PutF64(out, west, big);
  PutF64(out, dlat, big);
  PutF64(out, dlon, big);
  PutBytes(out, rows, 4, big);
  PutBytes(out, cols, 4, big);
  PutBytes(out, 1, 4, big);
  for (float f : v) PutF32(out, f, big);
  return out;
}

class GeoidTest : public tw::testing::TempDir {};

TEST_F(GeoidTest, GtxMatchesGdalAtNodesAndVgridshiftBetween) {
  const std::string gtx = "/usr/share/proj/egm96_15.gtx";
  std::string error;
  auto m = tw::geo::GeoidModel::Load(gtx, &error);
  ASSERT_TRUE(m) << error;
  const double pts[][2] = {{63.75, -155.0}, {63.8, -154.9}, {-33.93, 18.42}, {51.48, -0.01},
                           {0.1, 179.95},   {-89.9, 12.3},  {27.99, 86.93}};
  for (const auto& p : pts) {
    double n = 0;
    ASSERT_TRUE(m->Height(p[0], p[1], n)) << p[0] << " " << p[1];
    auto cct = PeerNumbers(RunPeerTool("cct -d 6 +proj=vgridshift +grids=egm96_15.gtx +multiplier=1",
                                       Fmt(p[1]) + " " + Fmt(p[0]) + " 0 0\n"));
    ASSERT_EQ(cct.size(), 1u);
    EXPECT_NEAR(n, cct[0][2], 1e-3) << p[0] << " " << p[1];
  }
  double n = 0;
  auto node = PeerNumbers(RunPeerTool("gdallocationinfo -valonly -wgs84 " + gtx + " -155 63.75"));
  ASSERT_EQ(node.size(), 1u);
  ASSERT_TRUE(m->Height(63.75, -155.0, n));
  EXPECT_NEAR(n, node[0][0], 1e-5);
}

TEST_F(GeoidTest, NgsBinInBothByteOrdersMatchesGdal) {
  // 4 x 5 nodes at 0.5 degrees from 40N 250E (110W); one node without data.
  const int rows = 4, cols = 5;
  std::vector<float> v;
  for (int i = 0; i < rows * cols; ++i) v.push_back(-20.0f + 0.731f * i - 0.05f * (i % 3));
  v[rows * cols - 1] = -88.8888f;
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    Write(big ? "gbig.bin" : "glittle.bin", NgsBin(big, 40.0, 250.0, 0.5, 0.5, rows, cols, v));
    std::string path = Host(big ? "gbig.bin" : "glittle.bin"), error;
    auto m = tw::geo::GeoidModel::Load(path, &error);
    ASSERT_TRUE(m) << error;
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < cols; ++j) {
        if (i == rows - 1 && j == cols - 1) continue;
        double lat = 40.0 + 0.5 * i, lon = -110.0 + 0.5 * j, n = 0;
        ASSERT_TRUE(m->Height(lat, lon, n)) << lat << " " << lon;
        auto g = PeerNumbers(
            RunPeerTool("gdallocationinfo -valonly -geoloc " + path + " " + Fmt(lon + 360.0) + " " + Fmt(lat)));
        // GDAL keeps the file's 0-360 longitudes and its nodes as pixel centres.
        ASSERT_EQ(g.size(), 1u) << "GDAL reads the file";
        EXPECT_NEAR(n, g[0][0], 1e-5) << lat << " " << lon;
      }
    }
    double n = 0;
    // Between nodes: the bilinear mean of the four around.
    ASSERT_TRUE(m->Height(40.25, -109.75, n));
    EXPECT_NEAR(n, (v[0] + v[1] + v[5] + v[6]) / 4.0, 1e-5);
    EXPECT_FALSE(m->Height(41.3, -108.2, n)) << "next to the node without data";
    EXPECT_FALSE(m->Height(39.9, -109.0, n)) << "south of the grid";
    EXPECT_FALSE(m->Height(40.5, -107.9, n)) << "east of the grid";
  }
}

// A small NRCan file written independently of the reader: little-endian header, values in the
// byte order the header names, rows from the north.
std::string Byn(bool bigValues, int size, const std::vector<int32_t>& northFirst) {
  std::string out(80, '\0');
  auto at = [&out](size_t off, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  at(0, uint32_t(40 * 3600), 4);
  at(4, uint32_t(41 * 3600), 4);
  at(8, uint32_t(-110 * 3600), 4);
  at(12, uint32_t(-108 * 3600), 4);
  at(16, 1800, 2);
  at(18, 1800, 2);
  double factor = 1000.0;
  uint64_t f;
  std::memcpy(&f, &factor, 8);
  at(24, f, 8);
  at(32, uint64_t(size), 2);
  at(48, bigValues ? 0 : 1, 2);
  for (int32_t v : northFirst) PutBytes(out, uint32_t(v), size, bigValues);
  return out;
}

TEST_F(GeoidTest, BynInBothByteOrdersMatchesGdal) {
  // 3 rows x 5 columns at 0.5 degrees over 40-41N, 110-108W; the north-east node has no data.
  for (int size : {2, 4}) {
    std::vector<int32_t> v;
    for (int i = 0; i < 15; ++i) v.push_back(-20000 + 731 * i);
    v[4] = size == 2 ? 32767 : 9999000;
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::string(big ? "big-endian" : "little-endian") + (size == 2 ? " 2-byte" : " 4-byte"));
      const std::string name = std::string("g") + (big ? "b" : "l") + std::to_string(size) + ".byn";
      Write(name, Byn(big, size, v));
      std::string error;
      auto m = tw::geo::GeoidModel::Load(Host(name), &error);
      ASSERT_TRUE(m) << error;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 5; ++j) {
          if (i == 0 && j == 4) continue;
          const double lat = 41.0 - 0.5 * i, lon = -110.0 + 0.5 * j;
          double n = 0;
          ASSERT_TRUE(m->Height(lat, lon, n)) << lat << " " << lon;
          auto g = PeerNumbers(
              RunPeerTool("gdallocationinfo -valonly -geoloc " + Host(name) + " " + Fmt(lon) + " " + Fmt(lat)));
          ASSERT_EQ(g.size(), 1u) << "GDAL reads the file";
          EXPECT_NEAR(n, g[0][0] / 1000.0, 1e-6) << lat << " " << lon << " (GDAL gives the stored integers)";
        }
      }
      double n = 0;
      ASSERT_TRUE(m->Height(40.25, -109.75, n));
      EXPECT_NEAR(n, (v[5] + v[6] + v[10] + v[11]) / 4000.0, 1e-6);
      EXPECT_FALSE(m->Height(40.8, -108.2, n)) << "next to the node without data";
    }
  }
  // A scale factor so small that the values come out beyond any separation (beyond a float,
  // too): no data, as beyond 9999 m in the other formats, never an infinite height.
  std::string tiny = Byn(false, 4, std::vector<int32_t>(15, 1000));
  const double factor = 1e-300;
  std::memcpy(tiny.data() + 24, &factor, 8);
  Write("tiny.byn", tiny);
  {
    std::string error;
    auto m = tw::geo::GeoidModel::Load(Host("tiny.byn"), &error);
    ASSERT_TRUE(m) << error;
    double n = 0;
    EXPECT_FALSE(m->Height(40.5, -109.0, n)) << n;
  }
  // Scaled boundaries are refused with their reason.
  std::string scaled = Byn(false, 4, std::vector<int32_t>(15, 0));
  scaled[50] = 1;
  Write("scaled.byn", scaled);
  std::string error;
  EXPECT_FALSE(tw::geo::GeoidModel::Load(Host("scaled.byn"), &error));
  EXPECT_NE(error.find("scaled"), std::string::npos) << error;
}

TEST_F(GeoidTest, UnreadableFilesAreRefusedWithAReason) {
  Write("short.bin", "abc");
  Write("bad.gtx", std::string(40, '\0'));
  Write("x.geo", std::string(100, '\0'));
  for (const char* name : {"short.bin", "bad.gtx", "x.geo", "missing.byn"}) {
    std::string error;
    EXPECT_FALSE(tw::geo::GeoidModel::Load(Host(name), &error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

// ---------------------------------------------------------------------------------------------
// The catalogue

TEST_F(GeodesyTest, CatalogueHoldsWhatProjinfoLists) {
  std::string error;
  auto cat = tw::geo::Catalogue::Get(&error);
  ASSERT_TRUE(cat) << error;
  std::set<std::string> names, ours;
  for (const auto& g : cat->Groups()) {
    EXPECT_LE(g.name.size(), 23u);
    EXPECT_TRUE(names.insert(g.name).second) << "group names are unique: " << g.name;
    for (const auto& s : g.systems) {
      EXPECT_TRUE(ours.insert(s.key).second) << s.key;
      if (g.name == "LL") EXPECT_EQ(s.unit, "DEGREE") << s.key;
    }
  }
  for (size_t i = 1; i < cat->Groups().size(); ++i)
    EXPECT_LE(cat->Groups()[i - 1].description, cat->Groups()[i].description);

  // projinfo lists the systems that are not deprecated (some twice); ours are the same set
  // less the three-dimensional projected ones.
  std::set<std::string> listed;
  for (const char* type : {"geographic_2d", "projected"}) {
    std::istringstream lines(RunPeerTool(std::string("projinfo --authority EPSG --list-crs ") + type));
    std::string line;
    while (std::getline(lines, line))
      if (line.rfind("EPSG:", 0) == 0) listed.insert(line.substr(0, line.find(' ')));
  }
  ASSERT_GT(listed.size(), 5000u);
  for (const auto& key : ours) EXPECT_TRUE(listed.count(key)) << key << " is not listed by projinfo";
  for (const auto& key : listed) {
    if (ours.count(key)) continue;
    EXPECT_NE(RunPeerTool("projinfo -o WKT2_2019 -q " + key).find("CS[Cartesian,3]"), std::string::npos)
        << key << " is left out but is not three-dimensional";
  }

  struct {
    const char* key;
    const char* name;
    const char* datum;
    const char* unit;
  } samples[] = {
      {"EPSG:32633", "WGS 84 / UTM zone 33N", "World Geodetic System 1984 ensemble", "METER"},
      {"EPSG:2154", "RGF93 v1 / Lambert-93", "Reseau Geodesique Francais 1993 v1", "METER"},
      {"EPSG:2229", "NAD83 / California zone 5 (ftUS)", "North American Datum 1983", "FOOT"},
      {"EPSG:4326", "WGS 84", "World Geodetic System 1984 ensemble", "DEGREE"},
  };
  for (const auto& s : samples) {
    int g = -1, e = -1;
    ASSERT_TRUE(cat->Find(s.key, g, e)) << s.key;
    const auto& sys = cat->Groups()[g].systems[e];
    auto info = RunPeerTool(std::string("projinfo -o WKT2_2019 ") + s.key);
    EXPECT_NE(info.find(std::string("\"") + sys.description + "\""), std::string::npos) << s.key;
    EXPECT_EQ(sys.description, s.name);
    EXPECT_EQ(sys.refName, s.datum);
    EXPECT_NE(info.find(sys.refName), std::string::npos) << s.key;
    EXPECT_EQ(sys.unit, s.unit);
  }
  int g = -1, e = -1;
  ASSERT_TRUE(cat->Find("EPSG:2048", g, e));
  EXPECT_TRUE(cat->Groups()[g].systems[e].southOriented);
  EXPECT_EQ(cat->Groups()[g].description, "South Africa");
}

TEST_F(GeodesyTest, MappingFolderMustExist) {
  std::string error;
  EXPECT_FALSE(tw::geo::SetMappingFolder("/nonexistent/mapping", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(tw::geo::SetMappingFolder("/tmp", &error)) << error;
  EXPECT_EQ(tw::geo::MappingFolder(), "/tmp");
}

// A fresh device's mapping folder holds the geoid grid PROJ's data folder has, byte for byte,
// and lists as the geoid the converter reads; a folder that is there is left as it stands, and
// one that cannot be made says why.
class MappingFolderTest : public tw::testing::TempDir {};

TEST_F(MappingFolderTest, FirstRunPlacesTheGeoidGridsAndKeepsAFolderThatIsThere) {
  const std::string mapping = Host("Programs/mapping");
  std::string note;
  ASSERT_TRUE(tw::geo::PrepareMappingFolder(mapping, &note)) << note;
  EXPECT_EQ(note, "");
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string placed = bytes(mapping + "/egm96_15.gtx");
  ASSERT_FALSE(placed.empty()) << "the geoid grid of proj-data is placed";
  EXPECT_EQ(placed, bytes("/usr/share/proj/egm96_15.gtx"));
  EXPECT_FALSE(std::filesystem::exists(mapping + ".new"));
  std::string error;
  EXPECT_TRUE(tw::geo::GeoidModel::Load(mapping + "/egm96_15.gtx", &error)) << error;
  EXPECT_TRUE(tw::geo::SetMappingFolder(mapping, &error)) << error;

  // The surveyor took the grid out: a later start leaves the folder as it is.
  std::filesystem::remove(mapping + "/egm96_15.gtx");
  ASSERT_TRUE(tw::geo::PrepareMappingFolder(mapping, &note)) << note;
  EXPECT_FALSE(std::filesystem::exists(mapping + "/egm96_15.gtx"));

  // Where a file stands in the way there is no folder, and the reason names the place.
  std::ofstream(Host("blocked")) << "x";
  EXPECT_FALSE(tw::geo::PrepareMappingFolder(Host("blocked"), &error));
  EXPECT_NE(error.find(Host("blocked")), std::string::npos) << error;
  EXPECT_FALSE(tw::geo::PrepareMappingFolder(Host("blocked/mapping"), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
