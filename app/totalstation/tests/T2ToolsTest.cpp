// The scan's grid, its run on the simulator (serpentine, end to end), the level's bubbles and
// shown values, and the FOIF units.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "app/totalstation/T2Tools.h"
#include "app/totalstation/tests/LineLink.h"

namespace {

using t2tools::ScanWindow;

TEST(Scan, PointCount) {
  struct Case {
    const char* name;
    ScanWindow w;
    int64_t count;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"default window", {}, 1891},
      {"across north", {350, 10, 80, 82, 1}, 63},
      {"step 0", {0, 30, 60, 120, 0}, -1},
      {"negative step", {0, 30, 60, 120, -1}, -1},
      // 30 / 1e-6 columns x 60 / 1e-6 rows is far beyond an int: refused, not wrapped.
      {"tiny step", {0, 30, 60, 120, 1e-6}, -1},
      {"angle that is no number", {nan, 30, 60, 120, 1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(t2tools::ScanPointCount(c.w), c.count);
  }
}

TEST(Scan, SerpentineOrderAndRemainingTime) {
  std::vector<std::pair<double, double>> seen;
  t2tools::ForEachScanDirection({350, 10, 80, 82, 10}, [&](double h, double v) {
    seen.push_back({h, v});
    return true;
  });
  // Columns 350, 0 and 10 (the end lies past north); one row of 80 a column, serpentine.
  const std::vector<std::pair<double, double>> expected = {{350, 80}, {0, 82}, {10, 80}};
  EXPECT_EQ(seen, expected);

  int64_t h = 0;
  int m = 0, s = 0;
  EXPECT_FALSE(t2tools::ScanRemaining(60000, 5, 1891, &h, &m, &s));  // from the sixth point on
  ASSERT_TRUE(t2tools::ScanRemaining(60000, 6, 1891, &h, &m, &s));
  // 10 s a point, 1885 points to go: 18850 s.
  EXPECT_EQ(h, 5);
  EXPECT_EQ(m, 14);
  EXPECT_EQ(s, 10);
}

class RecordingScan : public t2tools::ScanHost {
 public:
  bool StoreSideShot(const TSObservation& obs) override {
    stored.push_back(obs);
    return true;
  }
  bool Progress(int percent, const std::wstring&) override {
    last = percent;
    return cancelAt > 0 && static_cast<int>(stored.size()) >= cancelAt;
  }
  std::vector<TSObservation> stored;
  int last = 0, cancelAt = 0;
};

// The instrument turns to every grid direction, column by column in alternating directions, and
// every measured point is stored.
TEST(Scan, RunsOverTheInstrument) {
  LineLink link(tw::testing::LineInstrumentSimulator::Family::Mzq, 0x40001);
  ASSERT_EQ(link.t2.Connect(), 1);
  RecordingScan host;
  const t2tools::ScanResult r = t2tools::RunScan(link.t2, {10, 12, 80, 82, 1}, host);
  EXPECT_EQ(r.tried, 9);
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(host.last, 100);
  ASSERT_EQ(host.stored.size(), 9u);
  const double zenith[9] = {80, 81, 82, 82, 81, 80, 80, 81, 82};
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(host.stored[i].HorizAngle, 10 + i / 3, 1e-6) << i;
    EXPECT_NEAR(host.stored[i].Zenith, zenith[i], 1e-6) << i;
  }
  // A cancelled scan ends after the current point.
  RecordingScan cancelling;
  cancelling.cancelAt = 2;
  const t2tools::ScanResult c = t2tools::RunScan(link.t2, {10, 12, 80, 82, 1}, cancelling);
  EXPECT_TRUE(c.cancelled);
  EXPECT_EQ(c.tried, 2);
}

TEST(Level, BubbleOffsets) {
  struct Case {
    const char* name;
    double x, y;
    int circleDx, circleDy, horizontalDx, verticalDy;
  };
  const Case cases[] = {
      {"level", 0, 0, 0, 0, 0, 0},
      {"y -0.1: 34.5 rounds up, the linear bubble at its limit", 0, -0.1, 35, 0, 46, 0},
      {"x 0.2: radius limited", 0.2, 0, 0, 46, 0, 46},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const t2tools::BubbleOffsets b = t2tools::LevelBubbles(c.x, c.y);
    EXPECT_EQ(b.circleDx, c.circleDx);
    EXPECT_EQ(b.circleDy, c.circleDy);
    EXPECT_EQ(b.horizontalDx, c.horizontalDx);
    EXPECT_EQ(b.verticalDy, c.verticalDy);
  }
}

// The first reading after opening is skipped; the same reading again changes nothing on screen.
TEST(Level, ShownValuesChangeOnlyWithTheReading) {
  t2tools::LevelReadings r;
  auto format = [](double d) {
    wchar_t t[32];
    std::swprintf(t, 32, L"%.4f", d);
    return std::wstring(t);
  };
  EXPECT_FALSE(r.Take(0, 0.01, 0.02, format, L"--"));
  EXPECT_EQ(r.TextX(), L"");
  EXPECT_FALSE(r.Valid());
  EXPECT_TRUE(r.Take(0, 0.01, 0.02, format, L"--"));
  EXPECT_EQ(r.TextX(), L"0.0100");
  EXPECT_EQ(r.TextY(), L"0.0200");
  EXPECT_FALSE(r.Take(0, 0.01, 0.02, format, L"--"));
  EXPECT_TRUE(r.Take(1, 0, 0, format, L"--"));
  EXPECT_EQ(r.TextX(), L"--");
  EXPECT_FALSE(r.Valid());
}

TEST(Foif, Units) {
  EXPECT_DOUBLE_EQ(t2tools::TemperatureToUnit(20, 1), 68);
  EXPECT_NEAR(t2tools::TemperatureFromUnit(68, 1), 20, 1e-12);
  EXPECT_DOUBLE_EQ(t2tools::TemperatureToUnit(20, 0), 20);
  char text[16];
  std::snprintf(text, sizeof text, "%.0f", t2tools::PressureToUnit(1013, 1));
  EXPECT_STREQ(text, "760");
  std::snprintf(text, sizeof text, "%.0f", t2tools::PressureToUnit(1013, 2));
  EXPECT_STREQ(text, "30");
  EXPECT_NEAR(t2tools::PressureFromUnit(760, 1), 1013.08, 1e-9);
  EXPECT_NEAR(t2tools::PressureFromUnit(30, 2), 1013.1, 1e-9);
}

}  // namespace
