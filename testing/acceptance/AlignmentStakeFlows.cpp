// Flows of staking a road with the total station: a station and offset of an alignment with a
// vertical profile and a template, reached shot by shot and stored where the design puts it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"

using namespace tw::acceptance;

namespace {

// The road: 100 m from 1000/1050 on azimuth 30 degrees (station 0 at its start), either a
// straight line or a curve of radius 200 m turning right; a profile rising 2 % from elevation
// 100 and a template of one 3.5 m lane each side falling 2 % from the centre line.
constexpr double kPi = 3.14159265358979323846;
constexpr double kStartN = 1000, kStartE = 1050, kBearing = 30 * kPi / 180, kLength = 100, kRadius = 200;
constexpr double kStartZ = 100, kGrade = 0.02, kCrossFall = 0.02;

struct Position {
  double n, e, z;
};

// The design position at a station and offset (positive to the right) within the lanes.
Position Design(bool curve, double station, double offset) {
  const double z = kStartZ + kGrade * station - kCrossFall * std::fabs(offset);
  if (!curve) {
    const double right = kBearing + kPi / 2;
    return {kStartN + station * std::cos(kBearing) + offset * std::cos(right),
            kStartE + station * std::sin(kBearing) + offset * std::sin(right), z};
  }
  // The centre on the right of the start; the bearing from it turns clockwise along the road.
  const double cn = kStartN + kRadius * std::cos(kBearing + kPi / 2),
               ce = kStartE + kRadius * std::sin(kBearing + kPi / 2);
  const double bearing = kBearing - kPi / 2 + station / kRadius;
  return {cn + (kRadius - offset) * std::cos(bearing), ce + (kRadius - offset) * std::sin(bearing), z};
}

// The road as the sample job's own LandXML file.
std::string RoadFile(bool curve) {
  char geometry[256];
  const Position end = Design(curve, kLength, 0);
  if (curve) {
    const Position centre = Design(curve, 0, kRadius);
    std::snprintf(geometry, sizeof geometry,
                  R"(<Curve rot="cw" radius="200" length="100"><Start>1000 1050</Start><Center>%.9f %.9f</Center>)"
                  R"(<End>%.9f %.9f</End></Curve>)",
                  centre.n, centre.e, end.n, end.e);
  } else {
    std::snprintf(geometry, sizeof geometry,
                  R"(<Line length="100"><Start>1000 1050</Start><End>%.9f %.9f</End></Line>)", end.n, end.e);
  }
  const char* lanes =
      R"(<Zone priority="1" category="road surface" staStart="0" staEnd="100" startWidth="3.5" )"
      R"(endWidth="3.5" startVertValue="-2" endVertValue="-2" startVertType="slope" endVertType="slope"/>)";
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<LandXML xmlns="http://www.landxml.org/schema/LandXML-1.2" date="2026-01-01" time="00:00:00" version="1.2">
  <Units><Metric linearUnit="meter" areaUnit="squareMeter" volumeUnit="cubicMeter" temperatureUnit="celsius" pressureUnit="milliBars" angularUnit="decimal degrees" directionUnit="decimal degrees"/></Units>
  <Alignments name="Demo">
    <Alignment name="RoadA" length="100" staStart="0">
      <CoordGeom>
        )") +
         geometry + R"(
      </CoordGeom>
      <Profile name="RoadA">
        <ProfAlign name="FG"><PVI>0 100</PVI><PVI>100 102</PVI></ProfAlign>
      </Profile>
    </Alignment>
  </Alignments>
  <GradeModel name="GM">
    <GradeSurface name="Lanes" alignmentRef="RoadA" surfaceType="finalSurface">
      <Zones side="left">)" +
         lanes + R"(</Zones>
      <Zones side="right">)" +
         lanes + R"(</Zones>
    </GradeSurface>
  </GradeModel>
</LandXML>
)";
}

// The values of the stake bar's rows of deltas ("caption=value;").
std::vector<double> RowValues(const std::wstring& rows) {
  std::vector<double> values;
  for (size_t at = rows.find(L'='); at != std::wstring::npos; at = rows.find(L'=', at + 1))
    values.push_back(std::wcstod(rows.c_str() + at + 1, nullptr));
  return values;
}

// The road list's grid; the road settings' template switch; the alignment stake screen's
// station and offset fields and its point stake key; the stake bar's store key.
constexpr int kRoadGrid = 1150, kUseTemplate = 1203, kStation = 1789, kOffset = 1788, kSideWord = 1887,
              kDesignElevation = 1245, kStakePoint = 1016, kStakeStore = 1943;

struct StationCase {
  bool curve;
  double station, offset;  // offset positive to the right
  const wchar_t *typedOffset, *side, *title;
};

}  // namespace

class AlignmentStake : public ::testing::TestWithParam<StationCase> {};

// A station and offset of a road with a profile and a template, staked from a station set up on
// a backsight: the stake bar navigates to where the design puts the point (a shot short of it,
// then one on it, and the deltas reach zero there), and the staked point stored is the design
// position.
TEST_P(AlignmentStake, TheStationIsReachedAndStoredWhereTheDesignPutsIt) {
  const StationCase& c = GetParam();
  const Position target = Design(c.curve, c.station, c.offset);
  const double n0 = 1000, e0 = 1000, z0 = 100, hi = 1.6, ht = 1.5;
  DeviceFolder device;
  device.Write(device.Projects() / "Demo" / "Demo.xml", RoadFile(c.curve));
  WriteTotalStationProfile(device);
  std::unique_ptr<Instrument> instrument;
  SessionOptions options;
  options.prepare = [&] { instrument = std::make_unique<Instrument>(); };
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        OpenSampleJob(d);
        ConnectInstrument(d, L"Demo");
        KeyInStationPoints(d, L"Demo");
        OpenSurveyScreen(d, L"Demo");
        SetUpOnBacksight(d, *instrument, L"Demo", L"1", L"2", L"1.6");
        d.Tap(L"Stake");
        d.WaitScreen(L"Stake out");
        d.Tap(L"Roads");
        d.WaitScreen(L"Roads");
        ASSERT_EQ(d.GridRows(kRoadGrid), (std::vector<std::wstring>{L"Demo", L"RoadA"}));
        d.TapGridRow(kRoadGrid, 1);
        d.Tap(L"Settings");
        d.WaitScreen(L"Road: RoadA");
        EXPECT_EQ(d.TextOf(2613), L"FG");
        EXPECT_EQ(d.TextOf(2614), L"Lanes");
        d.TapId(kUseTemplate);
        d.Tap(L"Stake");
        d.WaitScreen(L"Stake: RoadA");
        d.Fill(kStation, std::to_wstring(c.station));
        d.Fill(kOffset, c.typedOffset);
        d.TapId(kStation);
        d.WaitFor([&] { return d.TextOf(kSideWord) == c.side; }, "the offset's side");
        wchar_t elevation[32];
        std::swprintf(elevation, 32, L"%.3fm", target.z);
        EXPECT_EQ(d.TextOf(kDesignElevation), elevation);
        d.TapId(kStakePoint);
        d.WaitScreen(c.title);
        d.Tap(L"Turn");
        d.WaitGone(c.title);
        d.WaitFor([&] { return ReadStakeBar(d).live; }, "the stake bar to navigate");
        const auto measureAt = [&](double n, double e, double z) {
          return MeasureOnStakeBar(d, *instrument, ShotTo(n0, e0, z0, hi, ht, n, e, z));
        };
        // The prism 2 m short of the target along the road and 10 cm below the design.
        const Position short2 = Design(c.curve, c.station - 2, c.offset);
        const StakeBarReading near = measureAt(short2.n, short2.e, target.z - 0.1);
        const std::string nearRows(near.rows.begin(), near.rows.end());
        EXPECT_NEAR(near.distance, std::hypot(target.n - short2.n, target.e - short2.e), 2e-3) << nearRows;
        const std::vector<double> nearValues = RowValues(near.rows);
        ASSERT_EQ(nearValues.size(), 3u) << nearRows;
        EXPECT_NEAR(nearValues[0], std::fabs(target.n - short2.n), 2e-3) << nearRows;
        EXPECT_NEAR(nearValues[1], std::fabs(target.e - short2.e), 2e-3) << nearRows;
        EXPECT_NEAR(nearValues[2], 0.1, 2e-3) << nearRows;
        // Then on it: every delta is zero.
        const StakeBarReading on = measureAt(target.n, target.e, target.z);
        const std::string onRows(on.rows.begin(), on.rows.end());
        EXPECT_NEAR(on.north, target.n, 1e-3);
        EXPECT_NEAR(on.east, target.e, 1e-3);
        EXPECT_NEAR(on.distance, 0.0, 1e-3) << onRows;
        const std::vector<double> onValues = RowValues(on.rows);
        ASSERT_EQ(onValues.size(), 3u) << onRows;
        for (double v : onValues) EXPECT_NEAR(v, 0.0, 1e-3) << onRows;
        d.TapId(kStakeStore);
        d.WaitScreen(L"Station and offset stake");
        d.Tap(L"Store");
        d.WaitScreen(L"Store point");
        EXPECT_EQ(d.TextOf(kPointName), L"3");
        d.Tap(L"Store");
        // Back on the road's stake screen at the station staked.
        d.WaitScreen(L"Stake: RoadA");
        d.WaitFor([&] { return d.TextOf(kStation) == std::to_wstring(static_cast<int>(c.station)) + L".000m"; },
                  "the station staked");
        d.Terminate();
      },
      options);
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Demo" / "Demo.dbf");
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points.back().name, "3");
  EXPECT_NEAR(points.back().north, target.n, 1e-3);
  EXPECT_NEAR(points.back().east, target.e, 1e-3);
  EXPECT_NEAR(points.back().elevation, target.z, 1e-3);
  // The raw file's record of the stake: station, offset and the design, and no difference.
  const std::string raw = device.Read(device.Projects() / "Demo" / "Demo.raw");
  char station[64];
  std::snprintf(station, sizeof station, "CF,ST%.3f,", c.station);
  EXPECT_NE(raw.find(station), std::string::npos) << raw;
  const size_t sd = raw.find("SD,ND");
  ASSERT_NE(sd, std::string::npos) << raw;
  const size_t ed = raw.find(",ED", sd);
  ASSERT_NE(ed, std::string::npos) << raw;
  EXPECT_NEAR(std::stod(raw.substr(sd + 5)), 0.0, 1e-3) << raw;
  EXPECT_NEAR(std::stod(raw.substr(ed + 3)), 0.0, 1e-3) << raw;
  EXPECT_NE(raw.find("SK,OP1,FP3,"), std::string::npos) << raw;
}

INSTANTIATE_TEST_SUITE_P(Offsets, AlignmentStake,
                         ::testing::Values(StationCase{false, 50, 2, L"2", L"Right", L"Stake: 50.000m right 2.000m"},
                                           StationCase{false, 30, -3, L"-3", L"Left", L"Stake: 30.000m left 3.000m"},
                                           StationCase{false, 70, 0, L"0", L"On centre line", L"Stake: 70.000m"},
                                           StationCase{true, 60, 2, L"2", L"Right", L"Stake: 60.000m right 2.000m"},
                                           StationCase{true, 40, -3, L"-3", L"Left", L"Stake: 40.000m left 3.000m"}),
                         [](const auto& info) {
                           return std::string(info.param.curve ? "Curve" : "Line") + (info.param.offset > 0 ? "Right"
                                                                                      : info.param.offset < 0
                                                                                          ? "Left"
                                                                                          : "CentreLine");
                         });
