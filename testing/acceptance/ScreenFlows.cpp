// Flows of the screens a new surveyor meets first: the instrument choice, the coordinate
// database's keys, the point tool bar and the coordinate geometry screens.

#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>
#include <array>
#include <string>
#include <vector>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"

using namespace tw::acceptance;

namespace {
// The instrument screen's kinds and its apply key (the left soft key).
constexpr int kApplyKey = 1, kConfigure = 1184;

// A new job with the points keyed in from the coordinate database; ends on the database.
void JobWithPoints(Driver& d, const std::wstring& job, const std::vector<std::array<std::wstring, 4>>& points) {
  NewMetricJob(d, job);
  OpenCoordinateDatabase(d);
  d.Tap(L"Add");
  for (const auto& p : points) KeyInPoint(d, p[0], L"", p[1], p[2], p[3]);
  d.WaitText(L"Point ID");
  d.Tap(L"Cancel");
  d.WaitScreen(L"Coordinate database");
}

// The value of a key of a group of an ini file's text ("" when missing).
std::string IniValue(const std::string& ini, const std::string& group, const std::string& key) {
  const auto at = ini.find("[" + group + "]");
  if (at == std::string::npos) return "";
  const auto end = ini.find("\n[", at + 1);
  const std::string body = ini.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const auto k = body.find("\n" + key + "=");
  if (k == std::string::npos) return "";
  const auto v = k + key.size() + 2;
  return body.substr(v, body.find_first_of("\r\n", v) - v);
}
}  // namespace

// A receiver is chosen on the instrument screen like any instrument: each GNSS role is offered,
// its profiles listed, and the choice kept in the program's settings. The configuration menu
// names the tolerance modes, and the settings file gets their names.
TEST(ScreenFlows, AReceiverIsChosenOnTheInstrumentScreen) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    NewMetricJob(d, L"Gnss1");
    d.Tap(L"Instrument");
    d.WaitScreen(L"Instrument");
    d.Tap(L"GNSS demonstration");
    d.WaitFor([&] { return d.TextOf(1216) == L"Demo Sample"; }, "the demonstration receiver's profile");
    d.TapId(kConfigure);
    d.WaitScreen(L"GNSS Configuration");
    d.WaitText(L"Tolerance mode: Autonomous");
    EXPECT_FALSE(d.ShowsText(L"???"));
    d.Tap(L"Cancel");
    d.WaitScreen(L"Instrument");
    d.Tap(L"GNSS rover");
    d.WaitFor([&] { return d.TextOf(1216) == L"Rover Sample"; }, "the rover's profile");
    d.TapId(kApplyKey);
    d.WaitScreen(L"Gnss1");
    ExitProgram(d);
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  const std::string ini = device.Read(device.Programs() / "Tarnwell.ini");
  EXPECT_EQ(IniValue(ini, "INSTRUMENT", "Type"), "4");
  EXPECT_EQ(ini.find("???"), std::string::npos);
  EXPECT_EQ(IniValue(ini, "GNSS01", "Tolerance1Desc"), "Autonomous");
}
