// Flows of a traverse measured with a total station: a shot stored with the store point
// dialog's traverse key is a traverse leg in the raw file, the store key's a side shot.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"

using namespace tw::acceptance;

// From a station on a known point with a backsight point: two shots stored with "Traverse"
// are written as traverse records (each with a code new to the job, the question that offers
// it to the code list answered No, then Yes: the key asks what the store key asks and stores
// either way), the next one stored with "Store" as a side shot; the points are in the job's
// table where the shots reduce to.
TEST(TraverseFlows, AShotStoredWithTheTraverseKeyIsATraverseLegOfTheRawFile) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const Shot leg{45, 90, 60}, leg2{300, 89, 42.125}, side{120, 91, 35.5};
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Trav1");
    SetUpOnBacksight(d, instrument, L"Trav1", L"1", L"2", L"1.6");
    const struct {
      Shot shot;
      const wchar_t* code;
      const wchar_t* answer;
    } legs[] = {{leg, L"STN", L"No"}, {leg2, L"CP", L"Yes"}};
    for (const auto& l : legs) {
      instrument.sim.Aim(l.shot.hz, l.shot.zenith, l.shot.sd);
      d.TapId(kMeasureKey);
      d.WaitScreen(L"Store point");
      d.Fill(kPointCode, l.code);
      d.Tap(L"Traverse");
      d.WaitText(L"Add it to the code list?");
      d.Tap(l.answer);
      d.WaitScreen(L"Varnel Layout - ");
    }
    MeasureAndStore(d, instrument, side, L"EP");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  const std::string raw = device.Read(device.Projects() / "Trav1" / "Trav1.raw");
  EXPECT_NE(raw.find("TR,OP1,FP3,AR45.00000,ZE90.00000,SD60.0000,--STN"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("SS,OP1,FP3,"), std::string::npos) << raw;
  EXPECT_NE(raw.find("TR,OP1,FP4,AR300.00000,ZE89.00000,SD42.1250,--CP"), std::string::npos) << raw;
  EXPECT_NE(raw.find("SS,OP1,FP5,AR120.00000,ZE91.00000,SD35.5000,--EP"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("TR,OP1,FP5,"), std::string::npos) << raw;
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Trav1" / "Trav1.dbf");
  ASSERT_EQ(points.size(), 5u);
  int i = 2;
  for (const Shot& s : {leg, leg2, side}) {
    double n, e, z;
    Reduce(s, 1000, 1000, 100, 1.6, 1.5, n, e, z);
    const TablePoint& p = points[i++];
    EXPECT_EQ(p.name, std::to_string(i));
    EXPECT_NEAR(p.north, n, 1e-6) << p.name;
    EXPECT_NEAR(p.east, e, 1e-6) << p.name;
    EXPECT_NEAR(p.elevation, z, 1e-6) << p.name;
  }
  EXPECT_EQ(points[2].code, "STN");
  EXPECT_EQ(points[3].code, "CP");
}
