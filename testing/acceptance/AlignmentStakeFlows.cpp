// Flows of staking a road with the total station: a station and offset of an alignment with a
// vertical profile and a template, reached shot by shot and stored where the design puts it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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

// From the main menu of a job with the instrument's profile: the instrument connected, the
// station set up on point 1 with its backsight point 2 (keyed in), and the survey screen's
// Stake → Roads; ends on the road list.
void SetUpAndOpenRoadList(Driver& d, Instrument& instrument, const std::wstring& job) {
  ConnectInstrument(d, job);
  KeyInStationPoints(d, job);
  OpenSurveyScreen(d, job);
  SetUpOnBacksight(d, instrument, job, L"1", L"2", L"1.6");
  d.Tap(L"Stake");
  d.WaitScreen(L"Stake out");
  d.Tap(L"Roads");
  d.WaitScreen(L"Roads");
}

// On the road's stake screen: the station and offset typed, the side word shown, the point
// staked and the instrument turned to it (the stake screen titled so); ends with the stake bar
// navigating.
void StakeStationAndOffset(Driver& d, const std::wstring& station, const std::wstring& offset, const std::wstring& side,
                           const std::wstring& title, const std::function<void()>& beforeStaking = {}) {
  d.Fill(kStation, station);
  d.Fill(kOffset, offset);
  d.TapId(kStation);
  d.WaitFor([&] { return d.TextOf(kSideWord) == side; }, "the offset's side");
  if (beforeStaking) beforeStaking();
  d.TapId(kStakePoint);
  d.WaitScreen(title);
  d.Tap(L"Turn");
  d.WaitGone(title);
  d.WaitFor([&] { return ReadStakeBar(d).live; }, "the stake bar to navigate");
}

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
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    OpenSampleJob(d);
    SetUpAndOpenRoadList(d, instrument, L"Demo");
    ASSERT_EQ(d.GridRows(kRoadGrid), (std::vector<std::wstring>{L"Demo", L"RoadA"}));
    d.TapGridRow(kRoadGrid, 1);
    d.Tap(L"Settings");
    d.WaitScreen(L"Road: RoadA");
    EXPECT_EQ(d.TextOf(2613), L"FG");
    EXPECT_EQ(d.TextOf(2614), L"Lanes");
    d.TapId(kUseTemplate);
    d.Tap(L"Stake");
    d.WaitScreen(L"Stake: RoadA");
    StakeStationAndOffset(d, std::to_wstring(c.station), c.typedOffset, c.side, c.title, [&] {
      wchar_t elevation[32];
      std::swprintf(elevation, 32, L"%.3fm", target.z);
      EXPECT_EQ(d.TextOf(kDesignElevation), elevation);
    });
    const auto measureAt = [&](double n, double e, double z) {
      return MeasureOnStakeBar(d, instrument, ShotTo(n0, e0, z0, hi, ht, n, e, z));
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
  });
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
  constexpr int kEditorGrid = 1150;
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
    OpenAlignmentEditor(d, L"RoadA");
    AddAlignmentLine(d, L"RoadA", L"45", L"100");
    TapGridCell(d, kEditorGrid, 0, 0);
    AddAlignmentCurve(d, L"RoadA", L"50", L"40");
    d.Tap(L"OK");
    d.WaitScreen(L"Road: RoadA");
    NewProfile(d, L"ProfA", {{L"100", L"50"}, {L"170", L"52"}, {L"240", L"51"}});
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
    AddBackgroundMap(d, job, std::wstring(kBackgroundRoad, kBackgroundRoad + std::strlen(kBackgroundRoad)));
    ExitProgram(d);
  });
  ASSERT_TRUE(first.flowPassed);

  // After the restart: the road is staked 50 m along its line, 2 m to the left, where the
  // profile (51.4286 m at station 150) and the lane falling 2 % put it.
  const double kRoot = std::sqrt(0.5);
  const Position target{1000 + 50 * kRoot + 2 * kRoot, 2000 + 50 * kRoot - 2 * kRoot, 50 + 50 * 2.0 / 70 - 0.04};
  const double n0 = 1000, e0 = 1000, z0 = 100, hi = 1.6, ht = 1.5;
  const SessionResult second = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    OpenJob(d, job);
    SetUpAndOpenRoadList(d, instrument, job);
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
    StakeStationAndOffset(d, L"150", L"-2", L"Left", L"Stake: 150.000m left 2.000m", [&] {
      wchar_t elevation[32];
      std::swprintf(elevation, 32, L"%.3fm", target.z);
      EXPECT_EQ(d.TextOf(kDesignElevation), elevation);
    });
    const StakeBarReading on =
        MeasureOnStakeBar(d, instrument, ShotTo(n0, e0, z0, hi, ht, target.n, target.e, target.z));
    EXPECT_NEAR(on.distance, 0.0, 1e-3) << std::string(on.rows.begin(), on.rows.end());
    for (double v : RowValues(on.rows)) EXPECT_NEAR(v, 0.0, 1e-3) << std::string(on.rows.begin(), on.rows.end());
    // The bar's station and offset: 5 m before the road's start the prism has no station of
    // the road, and the bar says how far before the start it is.
    constexpr int kStakePages = 2759;
    d.TapId(kStakePages);
    d.ChoosePopup(L"Station and offset");
    d.WaitFor([&] { return ReadStakeBar(d).rows.rfind(L"Station=", 0) == 0; }, "the bar's station and offset");
    const StakeBarReading before =
        MeasureOnStakeBar(d, instrument, ShotTo(n0, e0, z0, hi, ht, 1000 - 5 * kRoot, 2000 - 5 * kRoot, target.z));
    EXPECT_EQ(before.rows.substr(0, before.rows.find(L';')), L"Station=5.000m before the start")
        << std::string(before.rows.begin(), before.rows.end());
    SavePicture(d, "stake-before-start");
    d.Terminate();
  });
  ASSERT_TRUE(second.flowPassed);
  // The job's own LandXML file holds its road and not the background's; the background file is
  // as it came.
  const std::string own = device.Read(device.Projects() / job / (std::string(job.begin(), job.end()) + ".xml"));
  EXPECT_NE(own.find("\"RoadA\""), std::string::npos) << own;
  EXPECT_EQ(own.find("Main Road CL"), std::string::npos) << own;
  EXPECT_EQ(device.Read(device.Projects() / kBackgroundRoad), background);
}

namespace {

// A road of the same shape as office programs export it: a line at 30 degrees, a clothoid of
// 80 m into an arc of radius 400 m turning left, the arc (200 m), a clothoid of 80 m out of it
// and a line; the spirals carry their Start, PI and End but no direction. The design comes
// from integrating the clothoid's curvature numerically (not from the program's series), and
// the file is flat at elevation 100.
class ClothoidRoad {
 public:
  static constexpr double kLine = 100, kSpiral = 80, kRadius = 400, kArc = 200;

  ClothoidRoad() {
    const double a0 = 30 * kPi / 180;
    const Position start{1000, 1050, 100};
    ts_ = start;
    te_ = Along(start, a0, kLine);
    sc_ = Integrate(te_, a0, 0, kSpiral, [](double l) { return -l / (kRadius * kSpiral); });
    const double aSc = a0 - kSpiral / (2 * kRadius);
    centre_ = Along(sc_, aSc - kPi / 2, kRadius);
    const double aCs = aSc - kArc / kRadius;
    cs_ = Along(centre_, aCs + kPi / 2, kRadius);
    st_ = Integrate(cs_, aCs, 0, kSpiral, [](double l) { return -(1 - l / kSpiral) / kRadius; });
    aEnd_ = aCs - kSpiral / (2 * kRadius);
    end_ = Along(st_, aEnd_, kLine);
    a0_ = a0, aSc_ = aSc, aCs_ = aCs;
  }

  // The design position at a station (station 0 at the start, on the centre line).
  Position At(double station) const {
    double d = station;
    if (d <= kLine) return Along(ts_, a0_, d);
    d -= kLine;
    if (d <= kSpiral) return Integrate(te_, a0_, 0, d, [](double l) { return -l / (kRadius * kSpiral); });
    d -= kSpiral;
    if (d <= kArc) return Along(centre_, aSc_ + kPi / 2 - d / kRadius, kRadius);
    d -= kArc;
    if (d <= kSpiral) return Integrate(cs_, aCs_, 0, d, [](double l) { return -(1 - l / kSpiral) / kRadius; });
    return Along(st_, aEnd_, d - kSpiral);
  }
  const Position& Centre() const { return centre_; }
  double Length() const { return 2 * kLine + 2 * kSpiral + kArc; }

  std::string File() const {
    auto pt = [](const Position& p) {
      char text[64];
      std::snprintf(text, sizeof text, "%.6f %.6f", p.n, p.e);
      return std::string(text);
    };
    auto deg = [](double a) {
      char text[32];
      double d = std::fmod(a * 180 / kPi, 360.0);
      if (d < 0) d += 360;
      std::snprintf(text, sizeof text, "%.9f", d);
      return std::string(text);
    };
    // The PI of a spiral: where the tangents at its two ends meet.
    auto pi = [](const Position& a, double aa, const Position& b, double ab) {
      const double den = std::sin(ab - aa);
      const double t = ((b.n - a.n) * std::sin(ab) - (b.e - a.e) * std::cos(ab)) / den;
      return Along(a, aa, t);
    };
    char head[512];
    std::snprintf(
        head, sizeof head,
        R"(<Alignment name="Clothoid road" length="%.6f" staStart="0" desc="line, clothoid, arc, clothoid, line">)",
        Length());
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<LandXML xmlns="http://www.landxml.org/schema/LandXML-1.2" date="2026-01-01" time="00:00:00" version="1.2">
  <Units><Metric linearUnit="meter" areaUnit="squareMeter" volumeUnit="cubicMeter" temperatureUnit="celsius" pressureUnit="milliBars" angularUnit="decimal degrees" directionUnit="decimal degrees"/></Units>
  <Application name="Office road designer" version="1.0"/>
  <Alignments name="Office">
    )") + head +
           R"(
      <CoordGeom>
        <Line dir=")" +
           deg(a0_) + R"(" length="100"><Start>)" + pt(ts_) + "</Start><End>" + pt(te_) + R"(</End></Line>
        <Spiral length="80" radiusStart="INF" radiusEnd="400" rot="ccw" spiType="clothoid"><Start>)" +
           pt(te_) + "</Start><PI>" + pt(pi(te_, a0_, sc_, aSc_)) + "</PI><End>" + pt(sc_) + R"(</End></Spiral>
        <Curve rot="ccw" crvType="arc" radius="400" length="200" dirStart=")" +
           deg(aSc_) + R"(" dirEnd=")" + deg(aCs_) + R"("><Start>)" + pt(sc_) + "</Start><Center>" + pt(centre_) +
           "</Center><End>" + pt(cs_) + R"(</End></Curve>
        <Spiral length="80" radiusStart="400" radiusEnd="INF" rot="ccw" spiType="clothoid"><Start>)" +
           pt(cs_) + "</Start><PI>" + pt(pi(cs_, aCs_, st_, aEnd_)) + "</PI><End>" + pt(st_) + R"(</End></Spiral>
        <Line dir=")" +
           deg(aEnd_) + R"(" length="100"><Start>)" + pt(st_) + "</Start><End>" + pt(end_) + R"(</End></Line>
      </CoordGeom>
      <Profile name="Clothoid road"><ProfAlign name="Flat"><PVI>0 100</PVI><PVI>560 100</PVI></ProfAlign></Profile>
    </Alignment>
  </Alignments>
  <GradeModel name="Design">
    <GradeSurface name="Lanes" alignmentRef="Clothoid road" surfaceType="finalSurface">
      <Zones side="left"><Zone priority="1" category="road surface" staStart="0" staEnd="560" startWidth="3.5" endWidth="3.5" startVertValue="-2" endVertValue="-2" startVertType="slope" endVertType="slope"/></Zones>
      <Zones side="right"><Zone priority="1" category="road surface" staStart="0" staEnd="560" startWidth="3.5" endWidth="3.5" startVertValue="-2" endVertValue="-2" startVertType="slope" endVertType="slope"/></Zones>
    </GradeSurface>
  </GradeModel>
</LandXML>
)";
  }

 private:
  static Position Along(const Position& from, double azimuth, double distance) {
    return {from.n + distance * std::cos(azimuth), from.e + distance * std::sin(azimuth), from.z};
  }
  // From a point on azimuth a0, the curve whose curvature (turn per metre, positive to the
  // right) at distance l from there is k(l), followed from l0 to l1 (Simpson's rule).
  template <class Curvature>
  static Position Integrate(const Position& from, double a0, double l0, double l1, Curvature k) {
    const int n = 4000;
    const double h = (l1 - l0) / n;
    // The azimuth at l: a0 plus the integral of k, which is polynomial and integrated exactly
    // by Simpson's rule on a fine enough grid of its own.
    auto azimuth = [&](double l) {
      const int m = 200;
      const double g = (l - l0) / m;
      double sum = k(l0) + k(l);
      for (int i = 1; i < m; ++i) sum += (i % 2 ? 4 : 2) * k(l0 + i * g);
      return a0 + sum * g / 3;
    };
    double dn = 0, de = 0;
    for (int i = 0; i <= n; ++i) {
      const double a = azimuth(l0 + i * h);
      const double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
      dn += w * std::cos(a);
      de += w * std::sin(a);
    }
    return {from.n + dn * h / 3, from.e + de * h / 3, from.z};
  }

  Position ts_{}, te_{}, sc_{}, centre_{}, cs_{}, st_{}, end_{};
  double a0_ = 0, aSc_ = 0, aCs_ = 0, aEnd_ = 0;
};

}  // namespace

// The office road added as a background map and opened in its road's elements: the road
// settings show its start, the first spiral starts in the line's direction, and stations on
// both spirals and on the arc are staked where the file puts them (the spirals' and the arc's
// Start and End, and on the arc its radius from the file's Center).
TEST(AlignmentStakeFlows, AnImportedClothoidRoadIsStakedWhereItsFilePutsIt) {
  const ClothoidRoad road;
  const std::wstring job = L"Clo1";
  DeviceFolder device;
  device.Write(device.Projects() / "office_road.xml", road.File());
  int status = 0;
  const std::string schema =
      RunCommand("xmllint --noout --schema '" + std::string(TW_SHARED_DATA_DIR) + "/landxml/schema/LandXML-1.2.xsd' '" +
                     (device.Projects() / "office_road.xml").string() + "' 2>&1",
                 &status);
  ASSERT_EQ(status, 0) << schema;
  WriteTotalStationProfile(device);
  const double n0 = 1000, e0 = 1000, z0 = 100, hi = 1.6, ht = 1.5;
  // Stations on the first spiral (its middle and its end, the arc's start), the arc (its
  // middle), the second spiral (its middle and its end).
  const std::vector<double> stations{140, 180, 280, 420, 460};
  SessionOptions options;
  options.limit = std::chrono::seconds(240);
  const SessionResult r = RunWithInstrument(
      device,
      [&](Driver& d, Instrument& instrument) {
        NewMetricJob(d, job);
        AddBackgroundMap(d, job, L"office_road.xml");
        SetUpAndOpenRoadList(d, instrument, job);
        if (d.GridRows(kRoadGrid) == std::vector<std::wstring>{L"Office"}) d.TapGridRow(kRoadGrid, 0);
        WaitGridRows(d, kRoadGrid, 2);
        d.TapGridRow(kRoadGrid, 1);
        d.Tap(L"Settings");
        d.WaitScreen(L"Road: Clothoid road");
        EXPECT_EQ(d.TextOf(kStartNorth), L"1000.000m");
        EXPECT_EQ(d.TextOf(kStartEast), L"1050.000m");
        // The road's elements: the spiral starts where the line ends, in its direction.
        OpenAlignmentEditor(d, L"Clothoid road");
        EXPECT_EQ(d.GridRows(kRoadGrid),
                  (std::vector<std::wstring>{L"Line|100.0000|100.000m", L"Spiral|80.0000|180.000m",
                                             L"Curve|200.0000|380.000m", L"Spiral|80.0000|460.000m",
                                             L"Line|100.0000|560.000m"}));
        TapGridCell(d, kRoadGrid, 1, 0);
        d.Tap(L"Edit");
        d.WaitScreen(L"Spiral");
        {
          // The first spiral as its editor shows it: from the line's direction (30 degrees)
          // turning left by its angle, to the file's End.
          const std::vector<std::wstring> rows = d.GridRows(kRoadGrid);
          const Position end = road.At(180);
          wchar_t north[32], east[32];
          std::swprintf(north, 32, L"End north|%.3fm", end.n);
          std::swprintf(east, 32, L"End east|%.3fm", end.e);
          for (const std::wstring& want :
               {std::wstring(L"Start direction|30\u00b000'00\""), std::wstring(L"End direction|24\u00b016'14\""),
                std::wstring(north), std::wstring(east)})
            EXPECT_NE(std::find(rows.begin(), rows.end(), want), rows.end()) << std::string(want.begin(), want.end());
        }
        d.Tap(L"Cancel");
        d.WaitScreen(L"Alignment: Clothoid road");
        d.Tap(L"OK");
        d.WaitScreen(L"Road: Clothoid road");
        d.TapId(kUseTemplate);
        d.Tap(L"Stake");
        d.WaitScreen(L"Stake: Clothoid road");
        for (double station : stations) {
          const Position target = road.At(station);
          wchar_t title[64];
          std::swprintf(title, 64, L"Stake: %.3fm", station);
          StakeStationAndOffset(d, std::to_wstring(static_cast<int>(station)), L"0", L"On centre line", title);
          const StakeBarReading on =
              MeasureOnStakeBar(d, instrument, ShotTo(n0, e0, z0, hi, ht, target.n, target.e, target.z));
          EXPECT_NEAR(on.distance, 0.0, 1e-3)
              << "station " << station << ": " << std::string(on.rows.begin(), on.rows.end());
          d.TapId(kStakeStore);
          d.WaitScreen(L"Station and offset stake");
          d.Tap(L"Store");
          d.WaitScreen(L"Store point");
          d.Tap(L"Store");
          d.WaitScreen(L"Stake: Clothoid road");
        }
        d.Terminate();
      },
      {}, options);
  ASSERT_TRUE(r.flowPassed);
  // The staked points, as the points table holds them: where the design puts them, on the
  // file's Start and End points and, on the arc, at its radius from the file's Center.
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / job / (std::string("Clo1") + ".dbf"));
  ASSERT_EQ(points.size(), 2 + stations.size());
  for (size_t i = 0; i < stations.size(); ++i) {
    const Position want = road.At(stations[i]);
    const TablePoint& got = points[2 + i];
    EXPECT_NEAR(got.north, want.n, 1e-3) << "station " << stations[i];
    EXPECT_NEAR(got.east, want.e, 1e-3) << "station " << stations[i];
  }
  const TablePoint& onArc = points[2 + 2];
  EXPECT_NEAR(std::hypot(onArc.north - road.Centre().n, onArc.east - road.Centre().e), ClothoidRoad::kRadius, 1e-3);
}
