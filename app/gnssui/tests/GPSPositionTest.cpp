// The coordinate converter: results and last error texts, the job system and geoid that are in
// force, the lock between the two threads, and the catalogue lists; checked against PROJ's tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/shell/ComboEx.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/framework/values/NullValue.h"
#include "platform/system/Sync.h"
#include "testing/HeldMutex.h"
#include "testing/PeerTool.h"

using tw::testing::PeerNumbers;
using tw::testing::RunPeerTool;

namespace {

std::string Fmt(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10f", v);
  return buf;
}

// The separation of proj-data's EGM96 at a point, through PROJ.
double Egm96(double lat, double lon) {
  auto r = PeerNumbers(
      RunPeerTool("cct -d 6 +proj=vgridshift +grids=egm96_15.gtx +multiplier=1", Fmt(lon) + " " + Fmt(lat) + " 0 0\n"));
  return r.size() == 1 ? r[0][2] : NAN;
}

// A small NGS grid over 40-41.5N 110-108W.
std::string LocalGeoid() {
  std::string bin;
  auto put = [&bin](const void* p, size_t n) { bin.append(static_cast<const char*>(p), n); };
  double hdr[4] = {40.0, 250.0, 0.5, 0.5};
  int32_t dims[3] = {4, 5, 1};
  put(hdr, sizeof hdr);
  put(dims, sizeof dims);
  for (int i = 0; i < 20; ++i) {
    float v = -15.0f + i * 0.1f;
    put(&v, 4);
  }
  return bin;
}

class GPSPositionTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    mapping_ = Host("Programs/mapping");
    std::filesystem::create_directories(mapping_);
    std::filesystem::create_symlink("/usr/share/proj/egm96_15.gtx", mapping_ + "/egm96_15.gtx");
    ASSERT_EQ(conv_.SetMappingDirectory(L"GNSS"), 1);
    // The application's own job values and system choice (the shared converter's) come back
    // afterwards.
    savedValues_ = CGPSPosition::SetJobValuesSource([this](CString& key, CString& geoid) {
      key = jobKey_;
      geoid = jobGeoid_;
    });
    savedChoice_ = CGPSPosition::SetSystemChoice(nullptr);
  }
  void TearDown() override {
    CGPSPosition::SetJobValuesSource(std::move(savedValues_));
    CGPSPosition::SetSystemChoice(std::move(savedChoice_));
    ShellTest::TearDown();
  }
  CGPSPosition::JobValuesSource savedValues_;
  CGPSPosition::SystemChoice savedChoice_;
  std::string mapping_;
  CGPSPosition conv_;
  CString jobKey_, jobGeoid_;
};

TEST_F(GPSPositionTest, ConversionsFollowTheJobSystemAndGeoid) {
  double n = 0, e = 0, h = 0, lat = 0, lon = 0;
  // Before a system is in force every grid conversion fails with the library's reason.
  EXPECT_EQ(conv_.LlhToGrid(45.2, 15.5, 100, &n, &e, &h), 4);
  EXPECT_EQ(conv_.GetLastError().Find(Text(27039).Left(10)), 0) << conv_.GetLastError().GetString();

  struct {
    const char* key;
    bool geoid;
    double lat, lon, h;
    int result;
  } cases[] = {
      {"EPSG:32633", false, 45.2, 15.5, 100.0, 1},    {"UTM84-33N", true, 45.2, 15.5, 100.0, 1},
      {"EPSG:32733", true, -23.75, 16.25, 1500.0, 1}, {"EPSG:2154", true, 48.85, 2.35, 35.0, 1},
      {"EPSG:2048", false, -33.9, 19.5, 10.0, 1},     {"EPSG:32231", true, 55.0, 4.0, 0.0, 1},
      {"EPSG:32633", false, -45.2, 15.5, 0.0, 2},  // outside the area of use: outputs set
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.geoid ? " with EGM96" : " without a geoid"));
    ASSERT_EQ(conv_.SetJobSystem(c.key, c.geoid ? "egm96_15.gtx" : NoGeoid().c_str()), 1)
        << conv_.GetLastError().GetString();
    n = e = h = NAN;
    ASSERT_EQ(conv_.LlhToGrid(c.lat, c.lon, c.h, &n, &e, &h), c.result);
    auto cs =
        PeerNumbers(RunPeerTool(std::string("cs2cs -f %.6f EPSG:4326 ") + (c.key[0] == 'U' ? "EPSG:32633" : c.key),
                                Fmt(c.lat) + " " + Fmt(c.lon) + "\n"));
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_NEAR(e, cs[0][0], 1e-3);
    EXPECT_NEAR(n, cs[0][1], 1e-3);
    double sep = c.geoid ? Egm96(c.lat, c.lon) : 0.0;
    EXPECT_NEAR(h, c.h - sep, 1e-3) << "the elevation is h - N";
    ASSERT_EQ(conv_.GridToLlh(n, e, h, &lat, &lon, &h), c.result);
    EXPECT_NEAR(lat, c.lat, 1e-9);
    EXPECT_NEAR(lon, c.lon, 1e-9);
    EXPECT_NEAR(h, c.h, 1e-3) << "the ellipsoidal height comes back";
    // Outputs are optional.
    EXPECT_EQ(conv_.LlhToGrid(c.lat, c.lon, c.h, nullptr, nullptr, nullptr), c.result);
  }
}

TEST_F(GPSPositionTest, AFailedJobSystemChangesNothing) {
  ASSERT_EQ(conv_.SetJobSystem("EPSG:32633", "egm96_15.gtx"), 1);
  Write("Programs/mapping/broken.gtx", std::string(60, '\x7f'));
  Write("outside.gtx", "x");
  struct {
    const char* key;
    const char* geoid;
  } cases[] = {
      {"", "egm96_15.gtx"},                   // empty key
      {"CA83-IV", "egm96_15.gtx"},            // a key the library refuses
      {"EPSG:4978", "egm96_15.gtx"},          // geocentric: not a job system
      {"EPSG:4608", "egm96_15.gtx"},          // needs a grid that is not installed
      {"EPSG:32634", ""},                     // empty geoid name: the key is not taken either
      {"EPSG:32634", "missing.byn"},          // geoid file not there
      {"EPSG:32634", "broken.gtx"},           // geoid file that does not read
      {"EPSG:32634", "..\\..\\outside.gtx"},  // a name that leaves the mapping folder
      {"EPSG:32634", "../outside.gtx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " / " + c.geoid);
    EXPECT_EQ(conv_.SetJobSystem(c.key, c.geoid), 0);
    EXPECT_EQ(conv_.GetJobKey(), "EPSG:32633");
    EXPECT_EQ(conv_.GetGeoidName(), "egm96_15.gtx");
    double n = 0, e = 0, h = 0;
    EXPECT_EQ(conv_.LlhToGrid(45.2, 15.5, 100, &n, &e, &h), 1) << "the previous system and geoid still convert";
    EXPECT_NEAR(h, 100 - Egm96(45.2, 15.5), 1e-3);
  }
  EXPECT_EQ(conv_.SetJobSystem("EPSG:4608", NoGeoid().c_str()), 0);
  EXPECT_GE(conv_.GetLastError().Find(L".tif"), 0) << "the missing grid is named: " << conv_.GetLastError().GetString();
}

TEST_F(GPSPositionTest, GeoidWithoutCoverageFailsBothWays) {
  // The job's points outside the small grid have no coverage.
  Write("Programs/mapping/local.bin", LocalGeoid());
  ASSERT_EQ(conv_.SetJobSystem("EPSG:32612", "local.bin"), 1) << conv_.GetLastError().GetString();
  double n = 0, e = 0, h = 0, lat, lon, hh;
  ASSERT_EQ(conv_.LlhToGrid(40.5, -109.5, 1000, &n, &e, &h), 1);
  EXPECT_NEAR(h, 1000 - (-15.0 + 0.6), 1e-5);
  ASSERT_EQ(conv_.GridToLlh(n, e, h, &lat, &lon, &hh), 1);
  EXPECT_NEAR(hh, 1000, 1e-5);
  conv_.SetJobSystem("EPSG:32612", NoGeoid().c_str());  // sets a known error text below
  ASSERT_EQ(conv_.SetJobSystem("EPSG:32612", "local.bin"), 1);
  EXPECT_EQ(conv_.LlhToGrid(38.0, -111.5, 1000, &n, &e, &h), 4);
  EXPECT_EQ(conv_.GetLastError(), Text(27037));
  // Grid to geodetic without the separation would be wrong by N: it fails too.
  double n2 = 4206000, e2 = 456000;
  EXPECT_EQ(conv_.GridToLlh(n2, e2, 1000, &lat, &lon, &hh), 4);
  EXPECT_EQ(conv_.GetLastError(), Text(27041));
}

TEST_F(GPSPositionTest, SouthOrientedFlagIsSetByTheFirstConversion) {
  ASSERT_EQ(conv_.SetJobSystem("EPSG:2048", NoGeoid().c_str()), 1);
  EXPECT_EQ(conv_.IsSouthOriented(), 0);
  ASSERT_EQ(conv_.LlhToGrid(-33.9, 19.5, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(conv_.IsSouthOriented(), 1);
  ASSERT_EQ(conv_.SetJobSystem("EPSG:32734", NoGeoid().c_str()), 1);
  ASSERT_EQ(conv_.LlhToGrid(-33.9, 19.5, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(conv_.IsSouthOriented(), 0);
}

TEST_F(GPSPositionTest, ABusyConverterGivesFourAndKeepsTheLastError) {
  ASSERT_EQ(conv_.SetJobSystem("EPSG:32633", NoGeoid().c_str()), 1);
  EXPECT_EQ(conv_.LlhToGrid(45.2, 15.5, 0, nullptr, nullptr, nullptr), 1);
  conv_.LlhToGrid(-45.2, 15.5, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(conv_.GridToLlh(1e30, 1e30, 0, nullptr, nullptr, nullptr), 4);
  CString before = conv_.GetLastError();
  ASSERT_FALSE(before.IsEmpty());

  tw::testing::HeldMutex other(L"ConvertMutex");
  auto start = std::chrono::steady_clock::now();
  double n = -1;
  EXPECT_EQ(conv_.LlhToGrid(45.2, 15.5, 0, &n, nullptr, nullptr), 4);
  EXPECT_EQ(n, -1) << "no output is set";
  EXPECT_EQ(conv_.GridToLlh(5005289.8, 539270.3, 0, nullptr, nullptr, nullptr), 4);
  EXPECT_EQ(conv_.XyzToLlh(3657660.66, 255768.55, 5201382.11, nullptr, nullptr, nullptr), 4);
  EXPECT_EQ(conv_.LlhToXyz(55, 4, 0, nullptr, nullptr, nullptr), 4);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4 * 190));
  EXPECT_EQ(conv_.GetLastError(), before);
  other.Release();
  EXPECT_EQ(conv_.LlhToGrid(45.2, 15.5, 0, nullptr, nullptr, nullptr), 1);
}

TEST_F(GPSPositionTest, TwoThreadsConvertThroughTheLock) {
  ASSERT_EQ(conv_.SetJobSystem("EPSG:32633", "egm96_15.gtx"), 1);
  std::atomic<int> fails{0}, wrong{0};
  double n0, e0, h0;
  ASSERT_EQ(conv_.LlhToGrid(45.2, 15.5, 100, &n0, &e0, &h0), 1);
  auto work = [&] {
    for (int i = 0; i < 2000; ++i) {
      double n, e, h, lat, lon, hh;
      if (conv_.LlhToGrid(45.2, 15.5, 100, &n, &e, &h) != 1 || conv_.GridToLlh(n, e, h, &lat, &lon, &hh) != 1) {
        ++fails;
        continue;
      }
      if (n != n0 || e != e0 || std::fabs(hh - 100) > 1e-6) ++wrong;
    }
  };
  std::thread a(work), b(work);
  // Meanwhile the user-interface thread replaces the system with the same one and reads factors.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(conv_.SetJobSystem("EPSG:32633", "egm96_15.gtx"), 1);
    EXPECT_GT(conv_.GetGridScaleFactor(45.2, 15.5), 1.0);
  }
  a.join();
  b.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(fails, 0) << "conversions are short; nobody waits 200 ms";
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Points scattered about a place, over more than one of the converter's pieces, with a few that
// cannot be converted at all among them.
std::vector<std::array<double, 3>> Scatter(double lat, double lon, double spread, std::size_t count) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-spread, spread);
  std::vector<std::array<double, 3>> points(count);
  for (auto& p : points) p = {lat + u(rng), lon + u(rng), 100.0 + u(rng)};
  for (std::size_t at : {std::size_t{3}, count / 2, count - 1}) points[at] = {kNaN, kNaN, 0.0};
  return points;
}

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// A run of points comes out as each point's own call: results, outputs bit for bit, failed
// points untouched, the last failure's error text; and a busy converter gives 4 for all.
TEST_F(GPSPositionTest, ARunConvertsEachPointAsItsOwnCallDoes) {
  Write("Programs/mapping/local.bin", LocalGeoid());
  struct {
    const char* key;
    const char* geoid;
    double lat, lon, spread;
  } cases[] = {
      {"EPSG:32633", "egm96_15.gtx", 45.2, 15.5, 4.0},  // some points beyond the zone's area
      {"EPSG:32612", "local.bin", 40.75, -109.0, 1.2},  // some points beyond the geoid grid
      {"EPSG:2263", nullptr, 40.75, -73.9, 0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_EQ(conv_.SetJobSystem(c.key, c.geoid ? c.geoid : NoGeoid().c_str()), 1) << conv_.GetLastError().GetString();
    const auto points = Scatter(c.lat, c.lon, c.spread, 20000);  // more than one stretch of the lock
    const std::size_t count = points.size();
    std::vector<double> lat(count), lon(count), h(count);
    for (std::size_t i = 0; i < count; ++i)
      std::tie(lat[i], lon[i], h[i]) = std::tuple(points[i][0], points[i][1], points[i][2]);
    // Some fixes without a height: their points have no elevation, and back no height.
    for (std::size_t i = 0; i < count; i += 10) h[i] = kNullValue;
    // Each way starts from the same other error text; the system stays.
    const auto otherErrorText = [&] { EXPECT_EQ(conv_.SetJobSystem("EPSG:4608", NoGeoid().c_str()), 0); };
    // Point by point.
    // Grid outputs that are not written stay unconvertible, so the way back fails there too.
    std::vector<double> n1(count, kNaN), e1(count, kNaN), z1(count, -1), lat1(count, -1), lon1(count, -1),
        h1(count, -1);
    std::vector<int> r1(count), back1(count);
    otherErrorText();
    for (std::size_t i = 0; i < count; ++i) r1[i] = conv_.LlhToGrid(lat[i], lon[i], h[i], &n1[i], &e1[i], &z1[i]);
    const CString error1 = conv_.GetLastError();
    otherErrorText();
    for (std::size_t i = 0; i < count; ++i) back1[i] = conv_.GridToLlh(n1[i], e1[i], z1[i], &lat1[i], &lon1[i], &h1[i]);
    const CString backError1 = conv_.GetLastError();
    for (const std::vector<int>* results : {&r1, &back1}) {
      const std::set<int> seen(results->begin(), results->end());
      ASSERT_TRUE(seen.count(1) && seen.count(4)) << "the points hold conversions and failures";
    }
    if (c.geoid && std::string(c.geoid) == "local.bin") {
      EXPECT_EQ(error1, Text(27037)) << "the last failure was beyond the geoid";
    }
    for (std::size_t i = 0; i < count; i += 10) {
      if (r1[i] == 4 || back1[i] == 4) continue;
      EXPECT_EQ(z1[i], kNullValue) << i;
      EXPECT_EQ(h1[i], kNullValue) << i;
      EXPECT_NEAR(lat1[i], lat[i], 1e-9) << i;
    }

    // As one run.
    otherErrorText();
    std::vector<double> n(count, kNaN), e(count, kNaN), z(count, -1), la(count, -1), lo(count, -1), hh(count, -1);
    std::vector<int> r(count), back(count);
    const std::size_t done =
        conv_.LlhToGridMany(count, lat.data(), lon.data(), h.data(), n.data(), e.data(), z.data(), r.data());
    EXPECT_EQ(done, static_cast<std::size_t>(std::count_if(r1.begin(), r1.end(), [](int v) { return v != 4; })));
    EXPECT_EQ(conv_.GetLastError(), error1);
    otherErrorText();
    conv_.GridToLlhMany(count, n.data(), e.data(), z.data(), la.data(), lo.data(), hh.data(), back.data());
    EXPECT_EQ(conv_.GetLastError(), backError1);
    int wrong = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const bool same = r[i] == r1[i] && Bits(n[i]) == Bits(n1[i]) && Bits(e[i]) == Bits(e1[i]) &&
                        Bits(z[i]) == Bits(z1[i]) && back[i] == back1[i] && Bits(la[i]) == Bits(lat1[i]) &&
                        Bits(lo[i]) == Bits(lon1[i]) && Bits(hh[i]) == Bits(h1[i]);
      if (!same && ++wrong <= 3) ADD_FAILURE() << "point " << i << ": " << r[i] << " " << r1[i];
    }
    EXPECT_EQ(wrong, 0);
  }

  // Busy: every result 4, nothing written, the last error text kept.
  const CString before = conv_.GetLastError();
  tw::testing::HeldMutex other(L"ConvertMutex");
  double lat[2] = {45.2, 45.3}, lon[2] = {15.5, 15.6}, n[2] = {-1, -1};
  int r[2] = {0, 0};
  EXPECT_EQ(conv_.LlhToGridMany(2, lat, lon, nullptr, n, nullptr, nullptr, r), 0u);
  EXPECT_EQ(r[0], 4);
  EXPECT_EQ(r[1], 4);
  EXPECT_EQ(n[0], -1);
  EXPECT_EQ(conv_.GetLastError(), before);
}

// The GNSS manager's thread and the user-interface thread converting runs and single points at
// once get what one thread alone gets. A conversion that waited its 200 ms for the lock in vain
// (a loaded machine can hold the lock's owner back that long) is told busy and writes nothing;
// any other result is the one thread's, bit for bit.
TEST_F(GPSPositionTest, TwoThreadsConvertingRunsAtOnceGetWhatOneGets) {
  ASSERT_EQ(conv_.SetJobSystem("EPSG:32633", "egm96_15.gtx"), 1);
  const auto points = Scatter(45.2, 15.5, 2.0, 3000);
  const std::size_t count = points.size();
  std::vector<double> lat(count), lon(count), h(count);
  for (std::size_t i = 0; i < count; ++i)
    std::tie(lat[i], lon[i], h[i]) = std::tuple(points[i][0], points[i][1], points[i][2]);
  std::vector<double> n0(count, -1), e0(count, -1), z0(count, -1), la0(count, -1), lo0(count, -1), h0(count, -1);
  std::vector<int> r0(count), b0(count);
  conv_.LlhToGridMany(count, lat.data(), lon.data(), h.data(), n0.data(), e0.data(), z0.data(), r0.data());
  conv_.GridToLlhMany(count, n0.data(), e0.data(), z0.data(), la0.data(), lo0.data(), h0.data(), b0.data());

  std::atomic<int> wrong{0}, busy{0}, got{0};
  const double unwritten = -1;
  // True when the result is a busy one where one thread got through: then nothing was written.
  const auto busyResult = [&](int r, int alone, std::initializer_list<double> outputs) {
    if (r != 4 || alone == 4) return false;
    ++busy;
    for (double v : outputs)
      if (Bits(v) != Bits(unwritten)) ++wrong;
    return true;
  };
  auto runs = [&] {
    for (int round = 0; round < 10; ++round) {
      std::vector<double> n(count, -1), e(count, -1), z(count, -1), la(count, -1), lo(count, -1), hh(count, -1);
      std::vector<int> r(count), b(count);
      conv_.LlhToGridMany(count, lat.data(), lon.data(), h.data(), n.data(), e.data(), z.data(), r.data());
      conv_.GridToLlhMany(count, n.data(), e.data(), z.data(), la.data(), lo.data(), hh.data(), b.data());
      for (std::size_t i = 0; i < count; ++i) {
        if (busyResult(r[i], r0[i], {n[i], e[i], z[i]})) continue;
        if (r[i] != r0[i] || Bits(n[i]) != Bits(n0[i]) || Bits(e[i]) != Bits(e0[i]) || Bits(z[i]) != Bits(z0[i]))
          ++wrong;
        if (busyResult(b[i], b0[i], {la[i], lo[i], hh[i]})) continue;
        if (b[i] != b0[i] || Bits(la[i]) != Bits(la0[i]) || Bits(lo[i]) != Bits(lo0[i]) || Bits(hh[i]) != Bits(h0[i]))
          ++wrong;
        ++got;
      }
    }
  };
  auto singles = [&] {
    for (int round = 0; round < 3; ++round)
      for (std::size_t i = 0; i < count; ++i) {
        double n = -1, e = -1, z = -1;
        const int r = conv_.LlhToGrid(lat[i], lon[i], h[i], &n, &e, &z);
        if (busyResult(r, r0[i], {n, e, z})) continue;
        if (r != r0[i] || (r != 4 && (Bits(n) != Bits(n0[i]) || Bits(e) != Bits(e0[i]) || Bits(z) != Bits(z0[i]))))
          ++wrong;
        ++got;
      }
  };
  std::thread a(runs), b(runs), c(singles);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(got, 0) << busy << " busy";
}

// A run far longer than a conversion's 200 ms wait leaves the lock to the other thread between
// its stretches: single conversions get through while it goes.
TEST_F(GPSPositionTest, ALongRunLeavesTheLockToTheOtherThread) {
  ASSERT_EQ(conv_.SetJobSystem("EPSG:32633", NoGeoid().c_str()), 1);
  const std::size_t count = 1500000;
  std::vector<double> lat(count), lon(count), n(count), e(count);
  for (std::size_t i = 0; i < count; ++i) {
    lat[i] = 45.0 + 1e-6 * static_cast<double>(i);
    lon[i] = 15.5;
  }
  std::atomic<bool> running{true};
  std::size_t done = 0;
  std::thread run([&] {
    done = conv_.LlhToGridMany(count, lat.data(), lon.data(), nullptr, n.data(), e.data(), nullptr, nullptr);
    running = false;
  });
  int singles = 0, converted = 0;
  while (running) {
    const int r = conv_.LlhToGrid(45.2, 15.5, 0, nullptr, nullptr, nullptr);
    // Counted only while the run still goes: a run that kept the lock throughout would let
    // none through before its end.
    if (r == 1 && running) ++converted;
    ++singles;
    // Positions come a few tens a second at most. A loop that takes the lock back at once can
    // keep the run's waits out past their limit on a busy machine (the lock does not queue its
    // waiters), which no receiver does.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  run.join();
  EXPECT_EQ(done, count);
  EXPECT_GT(converted, 0) << "of " << singles;
}

TEST_F(GPSPositionTest, GeocentricAndScaleFactors) {
  double x, y, z, lat, lon, h;
  ASSERT_EQ(conv_.LlhToXyz(-33.9, 19.5, 123.4, &x, &y, &z), 1);
  auto cct = PeerNumbers(RunPeerTool("cct -d 6 +proj=cart +ellps=WGS84", "19.5 -33.9 123.4 0\n"));
  ASSERT_EQ(cct.size(), 1u);
  EXPECT_NEAR(x, cct[0][0], 1e-4);
  EXPECT_NEAR(y, cct[0][1], 1e-4);
  EXPECT_NEAR(z, cct[0][2], 1e-4);
  ASSERT_EQ(conv_.XyzToLlh(x, y, z, &lat, &lon, &h), 1);
  EXPECT_NEAR(lat, -33.9, 1e-10);
  EXPECT_NEAR(h, 123.4, 1e-4);
  EXPECT_EQ(conv_.XyzToLlh(0, 0, 0, &lat, &lon, &h), 4);

  EXPECT_EQ(conv_.GetGridScaleFactor(45.2, 15.5), 1.0) << "no system yet";
  ASSERT_EQ(conv_.SetJobSystem("EPSG:32633", NoGeoid().c_str()), 1);
  EXPECT_NEAR(conv_.GetGridScaleFactor(45.2, 15.5), 1.0 / 0.99961896, 1e-8);  // proj -V
  ASSERT_EQ(conv_.LlhToXyz(45.2, 15.5, 0, &x, &y, &z), 1);
  double r = std::sqrt(x * x + y * y + z * z);
  EXPECT_NEAR(conv_.GetHeightScaleFactor(45.2, 15.5, 1000), (r + 1000) / r, 1e-15);
}

TEST_F(GPSPositionTest, LoadJobSystemAnswersWhetherTheJobSystemIsInForce) {
  jobKey_ = L"UTM84-33N";
  jobGeoid_ = L"egm96_15.gtx";
  EXPECT_EQ(conv_.LoadJobSystem(0), 1);
  EXPECT_EQ(conv_.GetJobKey(), "UTM84-33N");

  jobKey_ = L"NOT-A-KEY";
  int opened = 0;
  CGPSPosition::SetSystemChoice([&] { ++opened; });  // the choice is cancelled
  EXPECT_EQ(conv_.LoadJobSystem(0), 0);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(conv_.LoadJobSystem(1), 0) << "a cancelled choice is not a success";
  EXPECT_EQ(opened, 1);

  CGPSPosition::SetSystemChoice([&] {  // the surveyor chooses a system, which loads
    ++opened;
    jobKey_ = L"EPSG:32633";
    jobGeoid_ = CString(NoGeoid().c_str());
    conv_.LoadJobSystem(0);
  });
  EXPECT_EQ(conv_.LoadJobSystem(1), 1);
  EXPECT_EQ(opened, 2);
}

TEST_F(GPSPositionTest, MappingFolderMustBeThere) {
  CGPSPosition other;
  tw::SetProgramFolder(L"\\Elsewhere");
  EXPECT_EQ(other.SetMappingDirectory(L"GNSS"), 0);
  tw::SetProgramFolder(L"\\Programs");
  ASSERT_FALSE(ShellMessages().empty());
  EXPECT_EQ(ShellMessages().back(), Text(27065));
  EXPECT_EQ(other.SetMappingDirectory(L"GNSS"), 1);
}

// ---------------------------------------------------------------------------------------------
// The catalogue lists

class CatalogueListTest : public GPSPositionTest {
 protected:
  void SetUp() override {
    GPSPositionTest::SetUp();
    ASSERT_TRUE(host_.CreateEx(0, L"TwGeoHost", L"host", WS_POPUP, CRect(0, 0, 300, 300), nullptr, 0));
    ASSERT_TRUE(combo_.Create(WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(0, 0, 200, 200), &host_, 100));
  }
  void TearDown() override {
    host_.DestroyWindow();
    GPSPositionTest::TearDown();
  }
  CString Selected() {
    CString t;
    if (combo_.GetCurSel() >= 0) combo_.GetLBText(combo_.GetCurSel(), t);
    return t;
  }
  int Find(const wchar_t* text) { return combo_.FindStringExact(-1, text); }
  CWnd host_;
  CComboEx combo_;
};

TEST_F(CatalogueListTest, GroupsAndSystems) {
  CString ll;
  int llIndex = -1;
  for (int i = 0; conv_.GetGroupDescription(i, ll); ++i) {
    CString name;
    CString key;
    if (ll.Find(L"Latitude") == 0) llIndex = i;
  }
  ASSERT_GE(llIndex, 0);
  conv_.GetGroupDescription(llIndex, ll);

  conv_.FillGroupCombo(&combo_, nullptr, 0);
  EXPECT_GE(Find(ll), 0) << "LL is listed when the leave-out flag is 0";
  EXPECT_EQ(combo_.GetCurSel(), 0);
  conv_.FillGroupCombo(&combo_, L"South Africa", 1);
  EXPECT_LT(Find(ll), 0) << "and only then";
  EXPECT_EQ(Selected(), CString(L"South Africa"));
  int southAfrica = static_cast<int>(combo_.GetItemData(combo_.GetCurSel()));

  conv_.FillSystemCombo(&combo_, southAfrica, "EPSG:2048");
  EXPECT_EQ(Selected(), CString(L"EPSG:2048 - Hartebeesthoek94 / Lo19")) << "code and name";
  int entry = static_cast<int>(combo_.GetItemData(combo_.GetCurSel()));
  CString key;
  int south = -1;
  conv_.GetSystemKey(southAfrica, entry, key, &south);
  EXPECT_EQ(key, CString(L"EPSG:2048"));
  EXPECT_EQ(south, 1);
  conv_.GetSystemKey(southAfrica, -1, key, &south);  // does nothing
  EXPECT_EQ(key, CString(L"EPSG:2048"));

  // A group whose systems are all in feet lists nothing; feet systems are never listed.
  conv_.FillGroupCombo(&combo_, L"Cayman Islands", 1);
  ASSERT_EQ(Selected(), CString(L"Cayman Islands"));
  conv_.FillSystemCombo(&combo_, static_cast<int>(combo_.GetItemData(combo_.GetCurSel())), nullptr);
  EXPECT_EQ(combo_.GetCount(), 0);
  conv_.FillGroupCombo(&combo_, L"USA", 1);
  conv_.FillSystemCombo(&combo_, static_cast<int>(combo_.GetItemData(combo_.GetCurSel())), "EPSG:2229");
  EXPECT_LT(Find(L"EPSG:2229 - NAD83 / California zone 5 (ftUS)"), 0) << "feet";
  EXPECT_GE(Find(L"EPSG:26945 - NAD83 / California zone 5"), 0) << "California zone 5 in metres";
  EXPECT_EQ(combo_.GetCurSel(), 0) << "an unlisted key selects the first";

  CString text;
  EXPECT_EQ(conv_.GetSystemGroup("UTM84-33N", &text, 1), 1);
  EXPECT_EQ(text, CString(L"WORLD")) << text.GetString();
  EXPECT_EQ(conv_.GetSystemGroup("EPSG:2048", &text, 0), 1);
  EXPECT_EQ(text, CString(L"South Africa"));
  EXPECT_EQ(conv_.GetSystemGroup("NOT-A-KEY", &text, 0), 0);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(conv_.GetSystemGroup("", &text, 0), 0);
  EXPECT_EQ(conv_.GetSystemGroup("EPSG:4326", nullptr, 0), 0);

  // The older keys of job files select the system they stand for in its group's list.
  const struct {
    const char* key;
    const wchar_t* selected;
  } legacy[] = {{"UTM84-33N", L"EPSG:32633 - WGS 84 / UTM zone 33N"},
                {"utm84-12s", L"EPSG:32712 - WGS 84 / UTM zone 12S"},
                {"UTM83-10", L"EPSG:26910 - NAD83 / UTM zone 10N"},
                {"LL84", L"EPSG:4326 - WGS 84"},
                {"EPSG:32633", L"EPSG:32633 - WGS 84 / UTM zone 33N"}};
  for (const auto& l : legacy) {
    CString description;
    ASSERT_EQ(conv_.GetSystemGroup(l.key, &description, 0), 1) << l.key;
    conv_.FillGroupCombo(&combo_, description, 0);
    ASSERT_EQ(Selected(), description) << l.key;
    conv_.FillSystemCombo(&combo_, static_cast<int>(combo_.GetItemData(combo_.GetCurSel())), l.key);
    EXPECT_EQ(std::wstring(Selected().GetString()), std::wstring(l.selected)) << l.key;
  }

  EXPECT_EQ(conv_.GetSystemDescription("EPSG:32633"),
            CString(L"WGS 84 / UTM zone 33N\r\nDatum: World Geodetic System 1984 ensemble"));
  EXPECT_TRUE(conv_.GetSystemDescription("NOT-A-KEY").IsEmpty());
}

TEST_F(CatalogueListTest, GeoidFiles) {
  CString none = Text(27030);
  std::filesystem::remove(mapping_ + "/egm96_15.gtx");
  conv_.FillGeoidCombo(&combo_, none);
  EXPECT_EQ(combo_.GetCount(), 1) << "an empty mapping folder lists the no-geoid entry only";
  EXPECT_EQ(combo_.GetCurSel(), 0);

  for (const char* name : {"b.gtx", "z.byn", "a.bin", "c.BYN", "osgm15.bos", "x.geo", "readme.txt"})
    Write(std::string("Programs/mapping/") + name, "x");
  conv_.FillGeoidCombo(&combo_, L"a.bin");
  ASSERT_EQ(combo_.GetCount(), 5);
  const wchar_t* order[] = {nullptr, L"c.BYN", L"z.byn", L"a.bin", L"b.gtx"};
  for (int i = 1; i < 5; ++i) {
    CString t;
    combo_.GetLBText(i, t);
    EXPECT_EQ(t, CString(order[i])) << i;
  }
  EXPECT_EQ(Selected(), CString(L"a.bin"));
  conv_.FillGeoidCombo(&combo_, L"gone.bin");
  EXPECT_EQ(combo_.GetCurSel(), -1) << "a stored geoid no longer there selects nothing";
  conv_.FillGeoidCombo(&combo_, none);
  EXPECT_EQ(combo_.GetCurSel(), 0);
}

}  // namespace
