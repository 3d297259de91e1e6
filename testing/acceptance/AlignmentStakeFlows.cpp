// Flows of staking a road with the total station: a station and offset of an alignment with a
// vertical profile and a template, reached shot by shot and stored where the design puts it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

namespace {

// The background map a job's road must stay apart from: a road sample written by another
// program (its Application element names that program).
const char* kBackgroundRoad = "mac999_landxml_road_cl_sample.xml";

// From the road settings of a new road: the template menu's New template, one zone on the left
// 3.5 m wide falling 2 %, and the template editor's OK; ends on the road settings.
void AddLeftLaneTemplate(Driver& d, const std::wstring& road) {
  constexpr int kTemplateMenu = 2798, kZoneMenu = 1726, kTemplateGrid = 1150;
  d.TapId(kTemplateMenu);
  d.ChoosePopup(L"New template...");
  d.WaitScreen(L"New template");
  d.Tap(L"OK");
  d.WaitScreen(L"Template: Template 1");
  d.TapId(kZoneMenu);
  d.ChoosePopup(L"Add zone");
  WaitGridRows(d, kTemplateGrid, 1);
  TapGridCell(d, kTemplateGrid, 0, 1);
  TypeIntoCell(d, L"3.5");
  TapGridCell(d, kTemplateGrid, 0, 3);
  TypeIntoCell(d, L"-2");
  d.TapId(1);  // the editor's OK key
  d.WaitScreen(L"Road: " + road);
}

}  // namespace

// A road made in the road editors of a new job (a line and a curve, a profile and a template)
// stays the job's after a LandXML file of another program was added as a background map and
// the program was started again: the road list still offers it, it is staked where its design
// puts it, the job's own LandXML file still holds it, and the background file is left as it was.
TEST(AlignmentStakeFlows, AJobsRoadStaysTheJobsBesideALandXmlBackgroundMap) {
  const std::wstring job = L"Site2";
  constexpr int kEditorGrid = 1150, kAddElement = 1718, kProfileMenu = 2796;
  DeviceFolder device;
  const std::string background =
      device.Read(std::filesystem::path(TW_SHARED_DATA_DIR) / "landxml" / "samples" / kBackgroundRoad);
  ASSERT_FALSE(background.empty());
  device.Write(device.Projects() / kBackgroundRoad, background);
  WriteTotalStationProfile(device);
  const SessionResult first = RunSession(device, [&](Driver& d) {
    NewMetricJob(d, job);
    OpenRoadList(d);
    NewRoad(d, L"RoadA", L"100", L"1000", L"2000");
    d.Tap(L"Geometry");
    d.ChoosePopup(L"Edit horizontal alignment");
    d.WaitScreen(L"Alignment: RoadA");
    d.TapId(kAddElement);
    d.ChoosePopup(L"Line");
    d.WaitScreen(L"Line");
    EditValue(d, 4, L"45");
    EditValue(d, 5, L"100");
    d.Tap(L"OK");
    d.WaitScreen(L"Alignment: RoadA");
    TapGridCell(d, kEditorGrid, 0, 0);
    d.TapId(kAddElement);
    d.ChoosePopup(L"Curve");
    d.WaitScreen(L"Curve");
    if (d.ShowsText(L"cannot be computed")) {
      d.Tap(L"OK");
      d.WaitText(L"Radius and length");
    }
    EditValue(d, 2, L"50");
    EditValue(d, 1, L"40");
    d.Tap(L"OK");
    d.WaitScreen(L"Alignment: RoadA");
    d.Tap(L"OK");
    d.WaitScreen(L"Road: RoadA");
    d.TapId(kProfileMenu);
    d.ChoosePopup(L"New vertical profile...");
    d.WaitScreen(L"New vertical profile");
    d.Fill(kRoadName, L"ProfA");
    d.Tap(L"OK");
    d.WaitScreen(L"Profile: ProfA");
    AddPvi(d, 0, L"100", L"50");
    AddPvi(d, 1, L"170", L"52");
    AddPvi(d, 2, L"240", L"51");
    d.Tap(L"OK");
    d.WaitScreen(L"Road: RoadA");
    AddLeftLaneTemplate(d, L"RoadA");
    d.Tap(L"OK");
    d.WaitScreen(L"Roads");
    d.Tap(L"Close");
    d.WaitGone(L"Roads");
    d.Tap(L"Menu");
    d.WaitScreen(job);
    // The other program's road as a background map.
    d.Tap(L"Data");
    d.WaitText(L"Background maps");
    d.Tap(L"Background maps");
    d.WaitScreen(L"Background maps");
    d.Tap(L"Add");
    d.WaitScreen(L"Add background map");
    TapFileInList(d, std::wstring(kBackgroundRoad, kBackgroundRoad + std::strlen(kBackgroundRoad)));
    d.Tap(L"Open");
    d.WaitScreen(L"Background maps");
    d.Tap(L"Close");
    d.WaitScreen(job);
    ExitProgram(d);
  });
  ASSERT_TRUE(first.flowPassed);

  // After the restart: the road is staked 50 m along its line, 2 m to the left, where the
  // profile (51.4286 m at station 150) and the lane falling 2 % put it.
  const double kRoot = std::sqrt(0.5);
  const Position target{1000 + 50 * kRoot + 2 * kRoot, 2000 + 50 * kRoot - 2 * kRoot, 50 + 50 * 2.0 / 70 - 0.04};
  const double n0 = 1000, e0 = 1000, z0 = 100, hi = 1.6, ht = 1.5;
  std::unique_ptr<Instrument> instrument;
  SessionOptions options;
  options.prepare = [&] { instrument = std::make_unique<Instrument>(); };
  const SessionResult second = RunSession(
      device,
      [&](Driver& d) {
        OpenJob(d, job);
        ConnectInstrument(d, job);
        KeyInStationPoints(d, job);
        OpenSurveyScreen(d, job);
        SetUpOnBacksight(d, *instrument, job, L"1", L"2", L"1.6");
        d.Tap(L"Stake");
        d.WaitScreen(L"Stake out");
        d.Tap(L"Roads");
        d.WaitScreen(L"Roads");
        // The job's group of roads, opened.
        const std::vector<std::wstring> groups = d.GridRows(kRoadGrid);
        const auto group = std::find(groups.begin(), groups.end(), job);
        if (group == groups.end()) d.Fail("the road list lacks the job's group");
        d.TapGridRow(kRoadGrid, static_cast<int>(group - groups.begin()));
        d.WaitFor([&] { return d.GridRows(kRoadGrid).size() > groups.size(); }, "the job's group to open");
        const std::vector<std::wstring> rows = d.GridRows(kRoadGrid);
        const auto road = std::find(rows.begin(), rows.end(), L"RoadA");
        if (road == rows.end()) {
          std::string listed;
          for (const std::wstring& row : rows) listed += " [" + std::string(row.begin(), row.end()) + "]";
          d.Fail("the road list lacks the job's road:" + listed);
        }
        d.TapGridRow(kRoadGrid, static_cast<int>(road - rows.begin()));
        d.Tap(L"Settings");
        d.WaitScreen(L"Road: RoadA");
        EXPECT_EQ(d.TextOf(kStartNorth), L"1000.000m");
        EXPECT_EQ(d.TextOf(kStartEast), L"2000.000m");
        EXPECT_EQ(d.TextOf(2613), L"ProfA");
        EXPECT_EQ(d.TextOf(2614), L"Template 1");
        d.TapId(kUseTemplate);
        d.Tap(L"Stake");
        d.WaitScreen(L"Stake: RoadA");
        d.Fill(kStation, L"150");
        d.Fill(kOffset, L"-2");
        d.TapId(kStation);
        d.WaitFor([&] { return d.TextOf(kSideWord) == L"Left"; }, "the offset's side");
        wchar_t elevation[32];
        std::swprintf(elevation, 32, L"%.3fm", target.z);
        EXPECT_EQ(d.TextOf(kDesignElevation), elevation);
        d.TapId(kStakePoint);
        d.WaitScreen(L"Stake: 150.000m left 2.000m");
        d.Tap(L"Turn");
        d.WaitGone(L"Stake: 150.000m left 2.000m");
        d.WaitFor([&] { return ReadStakeBar(d).live; }, "the stake bar to navigate");
        const StakeBarReading on =
            MeasureOnStakeBar(d, *instrument, ShotTo(n0, e0, z0, hi, ht, target.n, target.e, target.z));
        EXPECT_NEAR(on.distance, 0.0, 1e-3) << std::string(on.rows.begin(), on.rows.end());
        for (double v : RowValues(on.rows)) EXPECT_NEAR(v, 0.0, 1e-3) << std::string(on.rows.begin(), on.rows.end());
        d.Terminate();
      },
      options);
  ASSERT_TRUE(second.flowPassed);
  // The job's own LandXML file holds its road and not the background's; the background file is
  // as it came.
  const std::string own = device.Read(device.Projects() / job / (std::string(job.begin(), job.end()) + ".xml"));
  EXPECT_NE(own.find("\"RoadA\""), std::string::npos) << own;
  EXPECT_EQ(own.find("Main Road CL"), std::string::npos) << own;
  EXPECT_EQ(device.Read(device.Projects() / kBackgroundRoad), background);
}
