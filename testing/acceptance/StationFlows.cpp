// Flows of a station that outlives the program: set up, measured from, the program ended and
// started again on the same job; and line work from points keyed in.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"

using namespace tw::acceptance;

namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

// The station set up before the program ended is the station after it started again: the
// instrument bar shows it and the first shot reduces from it, as the raw file's records say.
TEST(StationFlows, TheStationSetUpBeforeARestartReducesTheShotsAfterIt) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const Shot before{30, 90, 50}, after{120, 91, 35.5};
  const SessionResult first = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    NewMetricJob(d, L"Survey1");
    ConnectInstrument(d, L"Survey1");
    KeyInStationPoints(d, L"Survey1");
    OpenSurveyScreen(d, L"Survey1");
    SetUpOnBacksight(d, instrument, L"Survey1", L"1", L"2", L"1.6");
    MeasureAndStore(d, instrument, before, L"");
    d.Terminate();
  });
  ASSERT_TRUE(first.flowPassed);
  const SessionResult second = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    OpenJob(d, L"Survey1");
    ConnectInstrument(d, L"Survey1");
    OpenSurveyScreen(d, L"Survey1");
    // The session runs in a process of its own: what the bar shows goes to a file.
    device.Write(device.Root() / "bar.txt", Narrow(d.TextOf(kModeKey)));
    MeasureAndStore(d, instrument, after, L"");
    d.Terminate();
  });
  ASSERT_TRUE(second.flowPassed);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(device.Read(device.Root() / "bar.txt"), "Measure and store")
      << "the bar's mode key, not \"No station set up\"";
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Survey1" / "Survey1.dbf");
  ASSERT_EQ(points.size(), 4u);
  int i = 2;
  for (const Shot& s : {before, after}) {
    const TablePoint& p = points[i++];
    ExpectReducedPoint(p, s, std::to_string(i));
  }
  // The raw file goes on from the station: the heights again, then the shot from point 1.
  const std::string raw = device.Read(device.Projects() / "Survey1" / "Survey1.raw");
  const std::size_t third = raw.find("SS,OP1,FP3,");
  ASSERT_NE(third, std::string::npos) << raw;
  const std::size_t heights = raw.find("LS,HI1.600,HR1.500", third);
  const std::size_t fourth = raw.find("SS,OP1,FP4,AR120.00000,ZE91.00000,SD35.5000", third);
  EXPECT_NE(heights, std::string::npos) << raw;
  EXPECT_NE(fourth, std::string::npos) << raw;
  EXPECT_LT(heights, fourth) << raw;
}

// Points keyed in with a connecting code build their line as measured ones do: three edge of
// pavement points make one figure through them in order; a tree after them ends it, and the
// next edge point starts a figure of its own.
TEST(StationFlows, KeyedInCodedPointsBuildTheirLine) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [&](Driver& d) {
    NewMetricJob(d, L"Site2");
    OpenCoordinateDatabase(d);
    d.Tap(L"Add");
    KeyInPoint(d, L"1", L"EP", L"1000", L"1000", L"100");
    KeyInPoint(d, L"2", L"EP", L"1010", L"1000", L"100");
    KeyInPoint(d, L"3", L"EP", L"1020", L"1005", L"100");
    KeyInPoint(d, L"4", L"TREE", L"1030", L"1010", L"100");
    KeyInPoint(d, L"5", L"EP", L"1040", L"1010", L"100");
    d.WaitText(L"Point ID");
    d.Tap(L"Cancel");
    d.WaitScreen(L"Coordinate database");
    BackToMainMenu(d, L"Site2");
    ExitProgram(d);
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(FiguresTable(device.Projects() / "Site2" / "Site2_figures.dbf"),
            "1 1 0 1 EP\n1 2 0 2 EP\n1 3 0 3 EP\n2 1 0 5 EP\n");
}
