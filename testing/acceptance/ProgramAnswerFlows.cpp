// Flows of what the program's parts answer each other as the surveyor meets it: the code a
// staked point is stored with, and the electronic level after a shot refused as not level.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"

using namespace tw::acceptance;

namespace {

// The stake bar's store key.
constexpr int kStakeStore = 1943;

}  // namespace

// A staked point is stored with the measure tool bar's current code: the code of the last
// point surveyed, as the store dialog offers it and the points table keeps it.
TEST(StakedPoint, TakesTheCurrentCode) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Code1", {{L"10", L"", L"1050", L"1020", L"100"}});
    SetUpOnBacksight(d, instrument, L"Code1", L"1", L"2", L"1.6");
    MeasureAndStore(d, instrument, {30, 90, 50}, L"EP");
    StakePointFromMenu(d, L"10");
    MeasureOnStakeBar(d, instrument, ShotTo(1000, 1000, 100, 1.6, 1.5, 1050, 1020, 100));
    d.TapId(kStakeStore);
    d.WaitScreen(L"Stake report");
    d.Tap(L"Store");
    d.WaitScreen(L"Store point");
    EXPECT_EQ(d.TextOf(kPointCode), L"EP") << d.Describe();
    d.Tap(L"Store");
    d.WaitGone(L"Store point");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Code1" / "Code1.dbf");
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points.back().code, "EP");
  const std::string raw = device.Read(device.Projects() / "Code1" / "Code1.raw");
  EXPECT_NE(raw.find(",--EP\n", raw.find("\nSK,")), std::string::npos) << raw;
}

// A shot the instrument answers as unusable (its compensator out of range) is refused with the
// reason, and then the electronic level opens for the surveyor to level the instrument; the
// next shot, the instrument level again, is measured and stored.
TEST(UnusableShot, OpensTheElectronicLevel) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Level1");
    SetUpOnBacksight(d, instrument, L"Level1", L"1", L"2", L"1.6");
    // The measurement (TMC_GetSimpleMea) answered with its values and "accuracy not
    // guaranteed" (the compensator out of range).
    instrument.sim.SetWarning(2108, 1284);
    instrument.sim.Aim(30, 90, 50);
    d.TapId(kMeasureKey);
    d.WaitText(L"The instrument is not level.");
    d.Tap(L"OK");
    d.WaitScreen(L"Electronic level");
    instrument.sim.SetWarning(0, 0);
    d.Tap(L"OK");
    d.WaitScreen(L"Varnel Layout - Level1");
    MeasureAndStore(d, instrument, {30, 90, 50}, L"EP");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Level1" / "Level1.dbf");
  ASSERT_EQ(points.size(), 3u);
}
