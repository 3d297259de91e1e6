// Flows of a job's raw file read back: the local transformation's recompute draws the file's
// sight lines on the map (the layer "Raw File") before it recomputes the job's points, and a job
// opened again takes its coordinate system, geoid and local transformation from its raw file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/mapview/MapDrawing.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/shell/LindquayApp.h"
#include "platform/graphics/db/HC.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/NmeaRover.h"

using namespace tw::acceptance;

namespace {

// The measurement screen's pair check box and the pairs dialog's name field and list.
constexpr int kPairBox = 1378, kPairName = 746, kPairGrid = 1150;

// RTK fixed at 50°06.12345678'N 8°41.23456789'E, 157.5 m above the ellipsoid.
const char* const kGga = "GPGGA,120000.00,5006.12345678,N,00841.23456789,E,4,12,0.8,110.000,M,47.500,M,1.0,0001";
constexpr double kLat = 50.0 + 6.12345678 / 60.0, kLon = 8.0 + 41.23456789 / 60.0, kHeight = 157.5;

// A station on 1 oriented on 2 (north) and two shots from it, as a field session leaves them.
const char* const kStation =
    "LS,HI1.500,HR1.500\r\n"
    "OC,OP1,N 1000.0000,E 1000.0000,EL50.0000,--\r\n"
    "BK,OP1,BP2,BS0.0000,BC0.0000\r\n"
    "BR,OP1,BP2,AR0.0000,ZE90.0000,SD100.0000\r\n"
    "SS,OP1,FP10,AR90.0000,ZE90.0000,SD20.0000,--TREE\r\n"
    "SS,OP1,FP11,AR180.0000,ZE90.0000,SD30.0000,--TREE\r\n";

// The lines the map's layer "Raw File" holds (-1 when the layer was never drawn).
long SightLines(Driver& d) {
  long n = -1;
  d.OnUi([&] {
    CLindquayApp* app = GetLindquayApp();
    NDCView* view = app ? app->GetNDCView() : nullptr;
    NDCModel* model = view ? view->GetNDCModel() : nullptr;
    if (!model || !model->GetViewSceneKey()) return;
    const std::string layer = tw::mapview::SegmentPathOf(model->GetViewSceneKey()) + "/workarea/sketch/Raw File";
    if (HC_QShow_Existence(layer.c_str(), "self")) n = HC_Count_Tree_Geometry(layer.c_str());
  });
  return n;
}

// PROJ's position of the fix in UTM zone 32N (east, north) and its height above EGM96 (the
// geoid grid proj-data installs).
void Utm32(double& east, double& north, double& egm96Height) {
  char in[64];
  std::snprintf(in, sizeof in, "%.10f %.10f %.4f", kLat, kLon, kHeight);
  int status = 0;
  std::istringstream out(RunCommand("echo '" + std::string(in) + "' | cs2cs -f %.5f EPSG:4326 EPSG:32632", &status));
  out >> east >> north;
  EXPECT_EQ(status, 0);
  double lat = 0, lon = 0;
  std::istringstream h(RunCommand("echo '" + std::string(in) + "' | cs2cs -f %.5f EPSG:4979 EPSG:4326+5773", &status));
  h >> lat >> lon >> egm96Height;
  EXPECT_EQ(status, 0);
}

// On a device set up for the NMEA rover: a new job with the points keyed in, then the records
// added to its raw file as an earlier session would have left them.
void JobWithRawRecords(const DeviceFolder& device, const std::wstring& job, const std::vector<KeyedPoint>& points,
                       const std::string& records) {
  device.Write("Programs/Tarnwell.ini", kRoverSettings);
  ASSERT_TRUE(RunSession(device, [&](Driver& d) {
                NewMetricJob(d, job);
                KeyInPoints(d, job, points);
                ExitProgram(d);
              }).flowPassed);
  const auto rawPath = device.Projects() / job / (job + L".raw");
  device.Write(rawPath, device.Read(rawPath) + records);
}

}  // namespace

// A job of two control points whose raw file holds a station on them and two shots: one GNSS
// pair measured opens the transformation; its Recompute answered No draws nothing, Yes draws one
// sight line a shot, a second Recompute draws them again in place of the first ones, and another
// job opened shows none of them.
TEST(RawReplayFlows, RecomputeDrawsTheRawFilesSightLinesOnTheMap) {
  DeviceFolder device;
  JobWithRawRecords(device, L"Sight1", {{L"1", L"", L"1000", L"1000", L"50"}, {L"2", L"", L"1100", L"1000", L"51"}},
                    kStation);
  if (HasFatalFailure()) return;

  NmeaRover rover{kGga};
  ASSERT_TRUE(rover.ok());
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        OpenJob(d, L"Sight1");
        ConnectNmeaRover(d, L"Sight1");
        OpenGnssMeasurement(d);
        d.TapId(kPairBox);
        d.Tap(L"Store");
        d.WaitText(L"Store the point as well?");
        d.Tap(L"No");
        d.WaitScreen(L"Transformation Points");
        d.WaitText(L"Use horizontally");
        d.Fill(kPairName, L"1");
        d.TapId(1);
        d.WaitText(L"Compute");
        d.TapId(2);
        d.WaitText(L"The pairs changed but the parameters were not computed again.");
        d.Tap(L"OK");
        d.WaitScreen(L"Transformation Parameters");
        AnswerNoThenYes(
            d, [&] { d.Tap(L"Recompute"); }, L"Recompute the job's points from the raw file",
            L"Transformation Parameters", [&] { EXPECT_EQ(SightLines(d), -1) << "No draws nothing"; });
        EXPECT_EQ(SightLines(d), 2) << "one sight line a shot";
        d.Tap(L"Recompute");
        d.WaitText(L"Recompute the job's points from the raw file");
        d.Tap(L"Yes");
        d.WaitScreen(L"Transformation Parameters");
        EXPECT_EQ(SightLines(d), 2) << "drawn again in place of the first ones";
        d.TapId(2);
        d.WaitScreen(L"Sight1");
        // Another job opened shows none of them.
        d.Tap(L"Job");
        d.WaitText(L"Open or new job");
        d.Tap(L"Open or new job");
        d.WaitScreen(L"Project manager");
        d.Tap(L"New");
        d.WaitScreen(L"New job");
        d.Type(L"Sight2");
        d.Tap(L"OK");
        d.WaitScreen(L"Units");
        d.Tap(L"OK");
        d.WaitScreen(L"Sight2");
        EXPECT_EQ(SightLines(d), -1) << "the other job's lines are gone";
        ExitProgram(d);
      },
      rover.options);
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  // The recompute stored the shots as the station reduces them.
  const auto table = device.Projects() / "Sight1" / "Sight1.dbf";
  int shots = 0;
  for (const TablePoint& p : ReadPointsTable(table)) {
    if (p.name != "10" && p.name != "11") continue;
    ++shots;
    EXPECT_NEAR(p.north, p.name == "10" ? 1000.0 : 970.0, 1e-3) << p.name;
    EXPECT_NEAR(p.east, p.name == "10" ? 1020.0 : 1000.0, 1e-3) << p.name;
  }
  EXPECT_EQ(shots, 2) << PointsTable(table);
}

// A job whose raw file (written elsewhere) names its coordinate system, its geoid and a local
// transformation with one pair: opened again, the receiver connects without asking for a
// system, a measured point is stored on the job's grid and geoid (PROJ's UTM position and EGM96
// height moved by the transformation's parameters) and the pairs list holds the file's pair
// beside a new one.
TEST(RawReplayFlows, AJobOpenedAgainMeasuresInTheSystemAndTransformationOfItsRawFile) {
  double utmEast = 0, utmNorth = 0, egm96Height = 0;
  Utm32(utmEast, utmNorth, egm96Height);
  // The origin some way from the fix, so that the rotation and the scale move the point.
  const double originNorth = std::round((utmNorth - 50.0) * 1000.0) / 1000.0;
  const double originEast = std::round((utmEast - 30.0) * 1000.0) / 1000.0;
  const double turn = 0.3, scale = 1.00005, shift = -7.5;
  char records[768];
  std::snprintf(records, sizeof records,
                "CS,CO3,ZGWorld,ZNEPSG:32632,DN\r\n"
                "VA,PV3,N %.4f,E %.4f,LZ%.4f,SO0.00000,SA0.00000,GNegm96_15.gtx\r\n"
                "CT,PN101,DM4,RH0.000,RV0.000\r\n"
                "RP,PN101,N %.4f,E %.4f,EL157.5000,--\r\n"
                "HA,N %.4f,E %.4f,TH5000.0000,TE1000.0000,RT%.9f,SC%.10f\r\n",
                originNorth, originEast, shift, utmNorth, utmEast, originNorth, originEast, turn, scale);

  DeviceFolder device;
  JobWithRawRecords(device, L"Lt2", {{L"101", L"", L"5050", L"1030", L"100"}, {L"102", L"", L"5100", L"1000", L"100"}},
                    records);
  if (HasFatalFailure()) return;

  NmeaRover rover{kGga};
  ASSERT_TRUE(rover.ok());
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        OpenJob(d, L"Lt2");
        StartConnect(d);
        d.WaitScreen(L"Lt2");
        d.WaitText(L"GNSS Measurement");
        StoreGnssPoint(d, L"Lt2");
        // A pair measured now joins the one the file holds.
        OpenGnssMeasurement(d);
        d.TapId(kPairBox);
        d.Tap(L"Store");
        d.WaitText(L"Store the point as well?");
        d.Tap(L"No");
        d.WaitScreen(L"Transformation Points");
        d.WaitText(L"Use horizontally");
        d.Fill(kPairName, L"102");
        d.TapId(1);
        d.WaitText(L"Compute");
        const std::vector<std::wstring> rows = d.GridRows(kPairGrid);
        EXPECT_EQ(rows.size(), 2u);
        if (rows.size() == 2) {
          EXPECT_EQ(rows[0].substr(0, 4), L"101|");
          EXPECT_EQ(rows[1].substr(0, 4), L"102|");
        }
        d.TapId(2);
        d.WaitText(L"The pairs changed but the parameters were not computed again.");
        d.Tap(L"OK");
        d.WaitScreen(L"Transformation Parameters");
        d.TapId(2);
        d.WaitScreen(L"Lt2");
        ExitProgram(d);
      },
      rover.options);
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  const std::string raw = device.Read(device.Projects() / "Lt2" / "Lt2.raw");
  EXPECT_EQ(raw.find("ZNEPSG:32632", raw.find("ZNEPSG:32632") + 1), std::string::npos)
      << "the system was not chosen again";

  const double dE = utmEast - originEast, dN = utmNorth - originNorth;
  const double c = std::cos(turn * M_PI / 180.0), s = std::sin(turn * M_PI / 180.0);
  const double wantEast = 1000.0 + scale * (dE * c + dN * s), wantNorth = 5000.0 + scale * (dN * c - dE * s);
  const auto table = device.Projects() / "Lt2" / "Lt2.dbf";
  int measured = 0;
  for (const TablePoint& p : ReadPointsTable(table)) {
    if (p.name == "101" || p.name == "102") continue;
    ++measured;
    EXPECT_NEAR(p.north, wantNorth, 0.002) << PointsTable(table);
    EXPECT_NEAR(p.east, wantEast, 0.002) << PointsTable(table);
    EXPECT_NEAR(p.elevation, egm96Height + shift, 0.002) << PointsTable(table);
  }
  EXPECT_EQ(measured, 1) << PointsTable(table);
}
