// Flows of the instrument bar and its modes: the instrument's trace, the measure-modes menu, the
// demonstration instrument and line stake-out.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"

using namespace tw::acceptance;

namespace {

// The settings with the total station profile and further lines of their own.
void WriteSettings(const DeviceFolder& device, const std::string& more) {
  WriteTotalStationProfile(device);
  const std::filesystem::path ini = device.Programs() / "Tarnwell.ini";
  device.Write(ini, device.Read(ini) + more);
}

}  // namespace

// With the program's trace setting on, the instrument's traffic is written beside the program
// as the receiver's is.
TEST(InstrumentFlows, TheTraceSettingWritesTheInstrumentTraffic) {
  DeviceFolder device;
  WriteSettings(device, "[SETTINGS]\nTraceLog=YES\n");
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument&) {
    NewMetricJob(d, L"Trace1");
    ConnectInstrument(d, L"Trace1");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::string trace = device.Read(device.Programs() / "TraceTS.txt");
  EXPECT_NE(trace.find("%R1Q,"), std::string::npos) << trace.substr(0, 400);
}

// The measure-modes menu offers every mode the bar starts: multi-set before the station is set
// up, the angle and distance offsets once it is; multi-set's instructions, declined for the
// future with Yes, are not shown again and the choice is kept in the settings.
TEST(InstrumentFlows, TheModesMenuOffersTheOffsetsAndMultiSet) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Modes1");
    d.TapId(kModeKey);
    d.WaitScreen(L"Measure modes");
    EXPECT_TRUE(d.ShowsText(L"Multi-set"));
    EXPECT_FALSE(d.ShowsText(L"Angle offset"));
    d.TapId(kBackKey);
    d.WaitScreen(L"Varnel Layout - Modes1");
    SetUpOnBacksight(d, instrument, L"Modes1", L"1", L"2", L"1.6");
    d.TapId(kModeKey);
    d.WaitScreen(L"Measure modes");
    EXPECT_TRUE(d.ShowsText(L"Angle offset"));
    EXPECT_TRUE(d.ShowsText(L"Distance offset"));
    EXPECT_TRUE(d.ShowsText(L"Multi-set"));
    d.Tap(L"Multi-set");
    d.WaitText(L"Measure the rounds from the current station setup?");
    d.Tap(L"Yes");
    // The instructions, then whether to show them again.
    d.WaitFor(
        [&] {
          if (d.ShowsText(L"Do not show these instructions again")) return true;
          if (d.ShowsText(L"OK")) d.Tap(L"OK");
          return false;
        },
        "the instructions' question");
    d.Tap(L"Yes");
    d.WaitGone(L"Do not show");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::string ini = device.Read(device.Programs() / "Tarnwell.ini");
  EXPECT_NE(ini.find("MultisetInstructions=NO"), std::string::npos) << ini;
}

// The demonstration instrument connects without a port, gets the instrument bar and measures
// the shot keyed in on the manual shot dialog.
TEST(InstrumentFlows, TheDemonstrationInstrumentMeasuresAKeyedInShot) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const std::filesystem::path ini = device.Programs() / "Tarnwell.ini";
  std::string settings = device.Read(ini);
  settings.replace(settings.find("Type=2"), 6, "Type=3");
  device.Write(ini, settings);
  const SessionResult r = RunSession(device, [&](Driver& d) {
    NewMetricJob(d, L"Demo1");
    StartConnect(d);
    d.WaitScreen(L"Demo1");
    KeyInStationPoints(d, L"Demo1");
    OpenSurveyScreen(d, L"Demo1");
    KeyInStationSetup(d, L"Demo1", L"1", L"2", L"1.6");
    // The backsight, then a shot, keyed in as the demonstration instrument's observations.
    d.TapId(kMeasureKey);
    d.WaitScreen(L"Manual observation");
    d.Fill(770, L"100");
    d.Tap(L"OK");
    d.WaitScreen(L"Backsight result");
    d.Tap(L"Accept");
    d.WaitScreen(L"Varnel Layout - Demo1");
    d.TapId(kMeasureKey);
    d.WaitScreen(L"Manual observation");
    d.Fill(832, L"90");
    d.Fill(770, L"50");
    d.Tap(L"OK");
    d.WaitScreen(L"Store point");
    d.Tap(L"Store");
    d.WaitScreen(L"Varnel Layout - Demo1");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Demo1" / "Demo1.dbf");
  ASSERT_EQ(points.size(), 3u);
  // 50 m due east of the station, the instrument 1.6 m and the target 1.5 m high.
  EXPECT_NEAR(points[2].north, 1000, 1e-3);
  EXPECT_NEAR(points[2].east, 1050, 1e-3);
  EXPECT_NEAR(points[2].elevation, 100.1, 1e-3);
}

// Line stake-out from the staking menu: the line picked on the map from two job points, the
// line itself staked; the stake bar's offset reaches zero with the prism on the line.
TEST(InstrumentFlows, ALinePickedOnTheMapIsStakedOut) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const double n0 = 1000, e0 = 1000, z0 = 100, hi = 1.6, ht = 1.5;
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Line1", {{L"20", L"", L"1050", L"1050", L"100"}, {L"21", L"", L"1150", L"1050", L"100"}});
    SetUpOnBacksight(d, instrument, L"Line1", L"1", L"2", L"1.6");
    d.Tap(L"Stake");
    d.WaitScreen(L"Stake out");
    d.Tap(L"Lines");
    d.WaitFor([&] { return d.ShowsText(L"Line from"); }, "the pick-line bar");
    // The line from job points.
    d.TapId(1246);
    d.ChoosePopup(L"Points");
    d.WaitFor([&] { return d.ShowsText(L"Start"); }, "the point fields");
    d.Fill(2939, L"20");
    d.Fill(2947, L"21");
    d.TapId(2939);
    d.TapId(1481);
    d.WaitScreen(L"Stake Line");
    d.Tap(L"Line");
    d.WaitGone(L"Stake Line");
    d.WaitFor([&] { return ReadStakeBar(d).live; }, "the stake bar to navigate");
    const auto measureAt = [&](double n, double e) {
      return MeasureOnStakeBar(d, instrument, ShotTo(n0, e0, z0, hi, ht, n, e, 100));
    };
    // The bar reads in the session's process: the checks stand here.
    const StakeBarReading off = measureAt(1100, 1047);
    EXPECT_NE(off.rows.find(L"3.000"), std::wstring::npos) << std::string(off.rows.begin(), off.rows.end());
    const StakeBarReading on = measureAt(1100, 1050);
    EXPECT_EQ(on.rows.find(L"3.000"), std::wstring::npos) << std::string(on.rows.begin(), on.rows.end());
    EXPECT_NE(on.rows.find(L"0.000"), std::wstring::npos) << std::string(on.rows.begin(), on.rows.end());
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}
