// Flows of a field day with a total station where the surveyor meets the instrument's own
// settings and the survey's set-ups: a GSI Online instrument set to any of its angle units, the
// electronic level after a connect, a backsight measured with angles only, the measure key before
// any set-up, and the resection's observations and its station.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/mapview/NDCView.h"
#include "app/shell/LindquayApp.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"
#include "testing/instruments/LineInstrumentSimulator.h"

using namespace tw::acceptance;
using tw::testing::LineInstrumentSimulator;

namespace {

// The electronic level's two values and the store dialog's line key.
constexpr int kTiltY = 2652, kTiltX = 2653, kLineKey = 2878;

// A GSI Online total station (the TPS Series model) on the program's COM9.
struct GsiInstrument {
  tw::testing::PseudoTerminal pty;
  LineInstrumentSimulator sim{pty, LineInstrumentSimulator::Family::GsiOnline};
  GsiInstrument() { pty.MapTo(L"COM9:"); }
};

SessionResult RunWithGsi(const DeviceFolder& device, const std::function<void(Driver&, GsiInstrument&)>& flow,
                         const std::function<void(GsiInstrument&)>& prepare = {}) {
  WriteTotalStationProfile(device);
  SetInstrumentModel(device, 0x10002);
  std::unique_ptr<GsiInstrument> instrument;
  SessionOptions options;
  options.prepare = [&] {
    instrument = std::make_unique<GsiInstrument>();
    if (prepare) prepare(*instrument);
  };
  return RunSession(
      device, [&](Driver& d) { flow(d, *instrument); }, options);
}

// The keys of the active screen whose text is exactly the given one.
int KeysNamed(Driver& d, const std::wstring& text) {
  int n = 0;
  for (const Control& c : d.Controls()) n += c.text == text ? 1 : 0;
  return n;
}

}  // namespace

struct AngleUnitCase {
  char unit;
  const char* name;
};
void PrintTo(const AngleUnitCase& c, std::ostream* os) { *os << c.name; }

class GsiAngleUnits : public ::testing::TestWithParam<AngleUnitCase> {};

// An instrument set to gon, decimal degrees, sexagesimal degrees or mil: the connect, the
// backsight and a shot measure in that unit and the stored point is where the shot reduces to.
TEST_P(GsiAngleUnits, TheShotIsMeasuredAndStoredInTheInstrumentsUnit) {
  DeviceFolder device;
  const Shot shot{123.4567, 88.765, 42.5};
  const SessionResult r = RunWithGsi(
      device,
      [&](Driver& d, GsiInstrument& instrument) {
        StartSurvey(d, L"Gsi1");
        SetUpOnBacksightWith(d, instrument.sim, L"Gsi1", L"1", L"2", L"1.6");
        instrument.sim.Aim(shot.hz, shot.zenith, shot.sd);
        d.TapId(kMeasureKey);
        d.WaitScreen(L"Store point");
        d.Tap(L"Store");
        d.WaitScreen(L"Varnel Layout - Gsi1");
        d.Terminate();
      },
      [](GsiInstrument& instrument) { instrument.sim.SetAngleUnit(GetParam().unit); });
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Gsi1" / "Gsi1.dbf");
  ASSERT_EQ(points.size(), 3u);
  // The words carry 1/100000 gon or degree, 0.1" or 1/10000 mil: the point to a millimetre.
  double n, e, z;
  Reduce(shot, 1000, 1000, 100, 1.6, 1.5, n, e, z);
  EXPECT_NEAR(points[2].north, n, 1e-3);
  EXPECT_NEAR(points[2].east, e, 1e-3);
  EXPECT_NEAR(points[2].elevation, z, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(FieldDay, GsiAngleUnits,
                         ::testing::Values(AngleUnitCase{'2', "Gon"}, AngleUnitCase{'3', "DecimalDegrees"},
                                           AngleUnitCase{'4', "Sexagesimal"}, AngleUnitCase{'5', "Mil"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An angle unit the program does not read (here code 9) fails the measurement at once, and the
// message names the unit.
TEST(FieldDayFlows, AnAngleUnitThatCannotBeReadIsNamed) {
  DeviceFolder device;
  const SessionResult r = RunWithGsi(device, [&](Driver& d, GsiInstrument& instrument) {
    StartSurvey(d, L"Gsi2");
    KeyInStationSetup(d, L"Gsi2", L"1", L"2", L"1.6");
    instrument.sim.SetAngleUnit('9');
    instrument.sim.Aim(0, 90, 100);
    d.TapId(kMeasureKey);
    d.WaitText(L"unit code 9");
    d.Tap(L"OK");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// After the connect the electronic level shows the instrument's two tilts, and its one key
// closes it.
TEST(FieldDayFlows, TheLevelShowsTheTiltsAfterTheConnect) {
  DeviceFolder device;
  const SessionResult r = RunWithGsi(
      device,
      [&](Driver& d, GsiInstrument&) {
        NewMetricJob(d, L"Level1");
        StartConnect(d);
        d.WaitScreen(L"Electronic level");
        d.WaitFor([&] { return !d.TextOf(kTiltX).empty() && !d.TextOf(kTiltY).empty(); }, "the tilt values");
        EXPECT_NE(d.TextOf(kTiltX).find(L"12"), std::wstring::npos) << d.Describe();
        EXPECT_NE(d.TextOf(kTiltY).find(L"34"), std::wstring::npos) << d.Describe();
        EXPECT_EQ(KeysNamed(d, L"OK"), 1);
        d.Tap(L"OK");
        d.WaitScreen(L"Level1");
        d.Terminate();
      },
      [](GsiInstrument& instrument) { instrument.sim.SetTilt(12 / 3600.0, -34 / 3600.0); });
  ASSERT_TRUE(r.flowPassed);
}

// The same on a GeoCOM instrument, which gives its tilts with its angles.
TEST(FieldDayFlows, TheLevelShowsAGeoComInstrumentsTilts) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(
      device,
      [&](Driver& d, Instrument&) {
        NewMetricJob(d, L"Level2");
        StartConnect(d);
        d.WaitScreen(L"Electronic level");
        d.WaitFor([&] { return d.TextOf(kTiltX).find(L"12") != std::wstring::npos; }, "the tilt along");
        EXPECT_NE(d.TextOf(kTiltY).find(L"34"), std::wstring::npos) << d.Describe();
        d.Tap(L"OK");
        d.WaitScreen(L"Level2");
        d.Terminate();
      },
      [](Instrument& instrument) { instrument.sim.SetTilt(-34 / 3600.0, 12 / 3600.0); });
  ASSERT_TRUE(r.flowPassed);
}

// A backsight measured with angles only has no distance to check a height by: the result shows
// no backsight elevation and no elevation residual.
TEST(FieldDayFlows, ABacksightWithAnglesOnlyShowsNoHeightCheck) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Bs1");
    KeyInStationSetup(d, L"Bs1", L"1", L"2", L"1.6");
    instrument.sim.Aim(0, 90, 100);
    d.TapId(kMeasureKey);
    d.WaitScreen(L"Backsight result");
    EXPECT_FALSE(d.ShowsText(L"Backsight elevation"));
    EXPECT_FALSE(d.ShowsText(L"Elevation residual"));
    d.Tap(L"Accept");
    d.WaitScreen(L"Varnel Layout - Bs1");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  // Nor does the raw file note one.
  const std::string raw = device.Read(device.Projects() / "Bs1" / "Bs1.raw");
  EXPECT_EQ(raw.find("elevation"), std::string::npos) << raw;
}

// The measure key before any station set-up tells the surveyor to set one up, and where.
TEST(FieldDayFlows, TheMeasureKeyBeforeASetUpSaysWhereToSetUp) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument&) {
    StartSurvey(d, L"Key2");
    d.TapId(kMeasureKey);
    d.WaitText(L"Station setup");
    d.Tap(L"OK");
    d.WaitScreen(L"Varnel Layout - Key2");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// The resection: a point measured twice is shown as measured twice, and the station stored
// after it keeps out of the line the shots before it were running.
TEST(FieldDayFlows, TheResectionShowsItsObservationsAndStoresTheStationWithoutTheLine) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Res1", {{L"10", L"", L"1100", L"1100", L"101"}, {L"3", L"", L"1000", L"1100", L"99"}});
    SetUpOnBacksightWith(d, instrument.sim, L"Res1", L"1", L"2", L"1.6");
    // Two shots of an edge of pavement with the line on.
    instrument.sim.Aim(30, 90, 20);
    d.TapId(kMeasureKey);
    d.WaitScreen(L"Store point");
    d.Fill(kPointCode, L"EP");
    d.TapId(kLineKey);
    d.Tap(L"Store");
    d.WaitScreen(L"Varnel Layout - Res1");
    MeasureAndStore(d, instrument, {40, 90, 20}, L"EP");
    // The resection from the same station, to points 2, 3, 2 again and 10.
    ObserveResection(
        d, instrument,
        {{L"2", 1100, 1000, 100}, {L"3", 1000, 1100, 99}, {L"2", 1100, 1000, 100}, {L"10", 1100, 1100, 101}});
    // The map's prompt line names the points observed, the one observed twice counted.
    std::wstring prompt;
    d.OnUi([&] {
      if (NDCView* view = GetLindquayApp() ? GetLindquayApp()->GetNDCView() : nullptr) prompt = view->GetMapMessage();
    });
    EXPECT_EQ(prompt.rfind(L"Observed: 2 (2\u00D7), 3, 10. ", 0), 0u) << std::string(prompt.begin(), prompt.end());
    d.TapId(kResectionAccept);
    d.WaitScreen(L"Store point");
    EXPECT_EQ(d.TextOf(kPointName), L"6");
    EXPECT_EQ(d.TextOf(kPointCode), L"");
    d.Tap(L"Store");
    d.WaitScreen(L"Backsight result");
    d.Tap(L"Accept");
    d.WaitScreen(L"Varnel Layout - Res1");
    // The line runs on with the shots after the station.
    MeasureAndStore(d, instrument, {50, 90, 20}, L"EP");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Res1" / "Res1.dbf");
  ASSERT_EQ(points.size(), 8u);
  EXPECT_EQ(points[6].name, "6");
  EXPECT_EQ(points[6].code, "");
  EXPECT_EQ(FiguresTable(device.Projects() / "Res1" / "Res1_figures.dbf"), "1 1 0 4 EP\n1 2 0 5 EP\n1 3 0 7 EP\n");
}

// A point staked where the instrument turned to lands on its coordinates to the points table's
// last digit: the turn keeps the instrument's resolution (a turn 0.1" short would store it 5e-5 m
// off at this distance of 100 m).
TEST(FieldDayFlows, AStakedPointWhereTheInstrumentTurnedIsExact) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  SetInstrumentModel(device, 65537);  // the motorised GeoCOM instrument
  // Each point turned to from its stake screen.
  const std::filesystem::path ini = device.Programs() / "Tarnwell.ini";
  device.Write(ini, device.Read(ini) + "[STAKING]\nRoboticMode=NO\n");
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Turn1", {{L"10", L"", L"1080", L"1060", L"100.1"}});
    SetUpOnBacksightWith(d, instrument.sim, L"Turn1", L"1", L"2", L"1.6");
    StakePointFromMenu(d, L"10");
    // The prism held where the telescope was turned to, 100 m off (a distance the instrument's
    // 0.1 mm gives exactly).
    const auto pointed = instrument.sim.Pointed();
    const Shot shot{pointed.hz, pointed.zenith, 100.0};
    MeasureOnStakeBar(d, instrument, shot);
    d.TapId(1943);  // Store
    d.WaitScreen(L"Stake report");
    d.Tap(L"Store");
    d.WaitScreen(L"Store point");
    d.Tap(L"Store");
    d.WaitGone(L"Store point");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Turn1" / "Turn1.dbf");
  ASSERT_EQ(points.size(), 4u);
  EXPECT_NEAR(points.back().north, 1080, 5e-7);
  EXPECT_NEAR(points.back().east, 1060, 5e-7);
  EXPECT_NEAR(points.back().elevation, 100.1, 5e-7);
}
