// The local transformation on a GNSS job: control points keyed in, each measured with the
// receiver as a pair (the measurement screen's "Local transformation pair"), the parameters
// computed from the pairs and the job recomputed with them. The stored points are checked
// through dbfread against a 2-D similarity (Helmert) fitted here to the same pairs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/TextCodec.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NmeaText.h"

using namespace tw::acceptance;
using tw::testing::Nmea;
using tw::testing::NmeaSimulator;

namespace {

// The measurement screen's pair check box; the pairs dialog's fields and its list.
constexpr int kPairBox = 1378, kPairName = 746, kPairNorth = 1885, kPairEast = 766, kPairGrid = 1150;

// Three positions some 100 to 200 m apart, RTK fixed; heights above the geoid the receiver
// knows (47.5 m above the ellipsoid).
struct Position {
  double latMinutes, lonMinutes, height;
};
const Position kPositions[3] = {
    {6.12345678, 41.23456789, 110.0}, {6.22345678, 41.25456789, 112.0}, {6.15345678, 41.33456789, 111.0}};

std::string Gga(const Position& p) {
  char text[160];
  std::snprintf(text, sizeof text, "GPGGA,120000.00,50%011.8f,N,008%011.8f,E,4,12,0.8,%.3f,M,47.500,M,1.0,0001",
                p.latMinutes, p.lonMinutes, p.height);
  return Nmea(text, true);
}

struct Xy {
  double north = 0, east = 0;
};

// PROJ's grid position of a position in UTM zone 32N.
Xy Utm32(const Position& p) {
  char in[128];
  std::snprintf(in, sizeof in, "%.10f %.10f", 50.0 + p.latMinutes / 60.0, 8.0 + p.lonMinutes / 60.0);
  int status = 0;
  std::istringstream out(RunCommand("echo '" + std::string(in) + "' | cs2cs -f %.5f EPSG:4326 EPSG:32632", &status));
  Xy g;
  out >> g.east >> g.north;
  EXPECT_EQ(status, 0);
  return g;
}

// The simulator lives in the session's process so that the flow can move the receiver.
NmeaSimulator* g_sim = nullptr;

void MoveReceiver(Driver& d, const Position& p) {
  g_sim->SetScript({Gga(p)}, 100);
  const int sent = g_sim->Sent();
  d.WaitFor([&] { return g_sim->Sent() >= sent + 3; }, "the receiver at its new position");
}

}  // namespace

// A 2-D similarity fitted by least squares to the pairs (measured grid → job point):
// X = cx + a·(x - mx) - b·(y - my), Y = cy + b·(x - mx) + a·(y - my) with x east, y north.
struct Similarity {
  double mx = 0, my = 0, cx = 0, cy = 0, a = 1, b = 0;
  Xy Apply(const Xy& p) const {
    const double dx = p.east - mx, dy = p.north - my;
    return {cy + b * dx + a * dy, cx + a * dx - b * dy};
  }
};
Similarity FitSimilarity(const std::vector<Xy>& from, const std::vector<Xy>& to) {
  Similarity h;
  const double n = static_cast<double>(from.size());
  for (size_t i = 0; i < from.size(); ++i) {
    h.mx += from[i].east / n, h.my += from[i].north / n;
    h.cx += to[i].east / n, h.cy += to[i].north / n;
  }
  double sxx = 0, sa = 0, sb = 0;
  for (size_t i = 0; i < from.size(); ++i) {
    const double x = from[i].east - h.mx, y = from[i].north - h.my;
    const double X = to[i].east - h.cx, Y = to[i].north - h.cy;
    sxx += x * x + y * y;
    sa += x * X + y * Y;
    sb += x * Y - y * X;
  }
  h.a = sa / sxx;
  h.b = sb / sxx;
  return h;
}

std::wstring Metres(double v) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%.3f", v);
  return text;
}

const TablePoint* Find(const std::vector<TablePoint>& points, const std::string& name) {
  for (const TablePoint& p : points)
    if (p.name == name) return &p;
  return nullptr;
}

// Three control points keyed in; each measured as a pair (the first and the last stored as
// points as well, the second not); the parameters computed; the recompute answered No (the
// stored points stay as measured) and then Yes (the measured points move onto the job's grid by
// the fitted transformation).
TEST(LocalTransformFlows, PairsMeasuredComputedAndTheJobRecomputed) {
  // The job's control: the measured grid turned by 0.3°, scaled by 1.00005 and shifted, the
  // second point 15 mm and 10 mm off so that the fit has residuals.
  Xy grid[3];
  for (int i = 0; i < 3; ++i) grid[i] = Utm32(kPositions[i]);
  const double turn = 0.3 * M_PI / 180.0, scale = 1.00005;
  std::vector<Xy> measured(grid, grid + 3), control;
  for (int i = 0; i < 3; ++i) {
    const double dn = grid[i].north - grid[0].north, de = grid[i].east - grid[0].east;
    Xy c{5000.0 + scale * (std::cos(turn) * dn + std::sin(turn) * de),
         1000.0 + scale * (std::cos(turn) * de - std::sin(turn) * dn)};
    if (i == 1) c.north += 0.015, c.east -= 0.010;
    c.north = std::round(c.north * 1000.0) / 1000.0;
    c.east = std::round(c.east * 1000.0) / 1000.0;
    control.push_back(c);
  }
  const double controlHeight[3] = {100.0, 102.3, 101.1};
  const Similarity fit = FitSimilarity(measured, control);

  DeviceFolder device;
  device.Write("Programs/Tarnwell.ini", kRoverSettings);
  const auto table = device.Projects() / "Lt1" / "Lt1.dbf";
  SessionOptions options;
  options.prepare = [] {
    g_sim = new NmeaSimulator(9600);
    g_sim->SetScript({Gga(kPositions[0])}, 100);
    ::setenv("TW_COM9", g_sim->slavePath().c_str(), 1);
  };
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        NewMetricJob(d, L"Lt1");
        std::vector<KeyedPoint> points;
        for (int i = 0; i < 3; ++i)
          points.push_back({std::to_wstring(101 + i), L"", Metres(control[static_cast<size_t>(i)].north),
                            Metres(control[static_cast<size_t>(i)].east), Metres(controlHeight[i])});
        KeyInPoints(d, L"Lt1", points);
        ConnectNmeaRover(d, L"Lt1");
        for (int i = 0; i < 3; ++i) {
          MoveReceiver(d, kPositions[i]);
          OpenGnssMeasurement(d);
          d.TapId(kPairBox);
          d.Tap(L"Store");
          d.WaitText(L"Store the point as well?");
          if (i == 1) {
            d.Tap(L"No");
          } else {
            d.Tap(L"Yes");
            d.WaitScreen(L"Store point");
            d.Fill(kPointName, std::to_wstring(i + 1));
            d.Tap(L"Store");
          }
          // The pairs open on a new pair with the measured grid position.
          d.WaitScreen(L"Transformation Points");
          d.WaitText(L"Use horizontally");
          EXPECT_NEAR(std::wcstod(d.TextOf(kPairNorth).c_str(), nullptr), grid[i].north, 0.002) << i;
          EXPECT_NEAR(std::wcstod(d.TextOf(kPairEast).c_str(), nullptr), grid[i].east, 0.002) << i;
          d.Fill(kPairName, std::to_wstring(101 + i));
          d.TapId(1);
          d.WaitText(L"Compute");
          if (i < 2) {
            // Closed before computing: the notice, then the parameters, and back to the menu.
            d.TapId(2);
            d.WaitText(L"The pairs changed but the parameters were not computed again.");
            d.Tap(L"OK");
            d.WaitScreen(L"Transformation Parameters");
            d.TapId(2);
            d.WaitScreen(L"Lt1");
          }
        }
        EXPECT_EQ(d.GridRows(kPairGrid).size(), 3u);
        d.Tap(L"Compute");
        d.TapId(2);
        d.WaitScreen(L"Transformation Parameters");
        AnswerNoThenYes(
            d, [&] { d.Tap(L"Recompute"); }, L"Recompute the job's points from the raw file",
            L"Transformation Parameters", [&] { device.Write("points-after-no.txt", PointsTable(table)); });
        d.TapId(2);
        d.WaitScreen(L"Lt1");
        ExitProgram(d);
      },
      options);
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  // (The flow runs in the session's process: what it saw comes back through a file.)
  const std::string afterNo = device.Read(device.Root() / "points-after-no.txt");

  // No left the points as measured: the grid positions, the ellipsoidal heights.
  std::vector<TablePoint> before;
  {
    std::istringstream in(afterNo);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream f(line);
      TablePoint p;
      if (f >> p.name >> p.north >> p.east >> p.elevation) before.push_back(p);
    }
  }
  for (int i : {0, 2}) {
    const TablePoint* p = Find(before, std::to_string(i + 1));
    ASSERT_NE(p, nullptr) << afterNo;
    EXPECT_NEAR(p->north, grid[i].north, 0.002) << afterNo;
    EXPECT_NEAR(p->east, grid[i].east, 0.002) << afterNo;
    EXPECT_NEAR(p->elevation, kPositions[i].height + 47.5, 0.002) << afterNo;
  }
  EXPECT_EQ(Find(before, "2"), nullptr) << "the second pair was not stored as a point: " << afterNo;

  // Yes moved the measured points by the fitted similarity; the three heights fit one plane
  // exactly; the control points stay as keyed in.
  const std::vector<TablePoint> after = ReadPointsTable(table);
  ASSERT_EQ(after.size(), 5u) << PointsTable(table);
  for (int i : {0, 2}) {
    const TablePoint* p = Find(after, std::to_string(i + 1));
    ASSERT_NE(p, nullptr) << PointsTable(table);
    const Xy want = fit.Apply(grid[i]);
    EXPECT_NEAR(p->north, want.north, 0.002) << PointsTable(table);
    EXPECT_NEAR(p->east, want.east, 0.002) << PointsTable(table);
    EXPECT_NEAR(p->elevation, controlHeight[i], 0.002) << PointsTable(table);
  }
  for (int i = 0; i < 3; ++i) {
    const TablePoint* p = Find(after, std::to_string(101 + i));
    ASSERT_NE(p, nullptr) << PointsTable(table);
    EXPECT_NEAR(p->north, control[static_cast<size_t>(i)].north, 0.0005);
    EXPECT_NEAR(p->east, control[static_cast<size_t>(i)].east, 0.0005);
  }
}
