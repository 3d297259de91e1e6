// Flows of a day with a total station: the instrument connected, the station set up, coded shots
// measured and stored, points staked out.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/rawdata/Figures.h"
#include "app/shell/LindquayApp.h"
#include "platform/graphics/db/HC.h"
#include "platform/graphics/db/tests/SceneSearch.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "app/stakeout/StakeBar.h"
#include "platform/framework/Afx.h"
#include "testing/acceptance/TotalStation.h"
#include "tools/calc/Crds.h"

using namespace tw::acceptance;

namespace {

// What the map draws of the job's figures: a line a figure, its number and the points of the
// lines in its map segment in drawing order, each as its offset from the first
// ("fig: de,dn ...", rounded to mm; the map keeps its points about an origin of its own).
std::string DrawnFigures(Driver& d) {
  std::string out;
  d.OnUi([&] {
    CLindquayApp* app = GetLindquayApp();
    CFigures* figures = app ? app->GetFigures() : nullptr;
    for (figure_rec* fig = figures ? figures->GetFirstFigure() : nullptr; fig; fig = fig->next) {
      std::string text = std::to_string(fig->figNum) + ":";
      std::vector<HPoint> drawn;
      if (fig->segKey) {
        HC_Open_Segment_By_Key(static_cast<HC_KEY>(fig->segKey));
        HC_Begin_Contents_Search(".", "polylines");
        char type[32];
        HC_KEY key = 0;
        while (HC_Find_Contents(type, &key)) {
          int n = 0;
          HC_Show_Polyline(key, &n, nullptr);
          std::vector<HPoint> pts(static_cast<std::size_t>(n));
          HC_Show_Polyline(key, &n, pts.data());
          for (const HPoint& p : pts) {
            // Joints of consecutive lines are one point.
            if (!drawn.empty() && std::fabs(p.x - drawn.back().x) < 1e-3 && std::fabs(p.y - drawn.back().y) < 1e-3)
              continue;
            drawn.push_back(p);
          }
        }
        HC_End_Contents_Search();
        HC_Close_Segment();
      }
      for (const HPoint& p : drawn) text += " " + Fixed(p.x - drawn[0].x, 3) + "," + Fixed(p.y - drawn[0].y, 3);
      out += text + "\n";
    }
  });
  return out;
}

}  // namespace

// A station on a known point with a backsight point, five coded shots along an edge of
// pavement: the raw file holds the station, the backsight and each shot as the instrument gave
// it; the points table the coordinates reduced from them; the figures table the edge's line.
TEST(MeasureFlows, StationOnAKnownPointAndFiveCodedShotsBuildALine) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const Shot shots[5] = {{10, 88, 40.5}, {20, 89, 45.25}, {30, 90, 50}, {40, 91, 55.75}, {50, 92, 60.125}};
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Survey1");
    SetUpOnBacksight(d, instrument, L"Survey1", L"1", L"2", L"1.6");
    for (const Shot& shot : shots) MeasureAndStore(d, instrument, shot, L"EP");
    // The session runs in a process of its own: what the map draws goes to a file.
    device.Write(device.Root() / "drawn.txt", DrawnFigures(d));
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  const std::string raw = device.Read(device.Projects() / "Survey1" / "Survey1.raw");
  EXPECT_NE(raw.find("OC,OP1,N 1000.0000,E 1000.0000,EL100.0000,"), std::string::npos) << raw;
  EXPECT_NE(raw.find("BK,OP1,BP2,BS0.00000,BC0.00000"), std::string::npos) << raw;
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Survey1" / "Survey1.dbf");
  ASSERT_EQ(points.size(), 7u);
  for (int i = 0; i < 5; ++i) {
    const Shot& s = shots[i];
    const std::string name = std::to_string(3 + i);
    const std::string ss =
        "SS,OP1,FP" + name + ",AR" + Fixed(s.hz, 5) + ",ZE" + Fixed(s.zenith, 5) + ",SD" + Fixed(s.sd, 4) + ",--EP";
    EXPECT_NE(raw.find(ss), std::string::npos) << ss << "\n" << raw;
    const TablePoint& p = points[2 + i];
    ExpectReducedPoint(p, s, name);
    EXPECT_EQ(p.code, "EP");
  }
  // One EP figure through the five shots in order, straight nodes; the map draws it.
  std::string rows, shape = "1:";
  for (int i = 0; i < 5; ++i) {
    rows += "1 " + std::to_string(i + 1) + " 0 " + std::to_string(3 + i) + " EP\n";
    shape +=
        " " + Fixed(points[2 + i].east - points[2].east, 3) + "," + Fixed(points[2 + i].north - points[2].north, 3);
  }
  EXPECT_EQ(FiguresTable(device.Projects() / "Survey1" / "Survey1_figures.dbf"), rows);
  EXPECT_EQ(device.Read(device.Root() / "drawn.txt"), shape + "\n");
}

namespace {

struct SetUpCase {
  enum Kind { BacksightPoint, Azimuth, Resection } kind;
};

const char* SetUpName(SetUpCase::Kind kind) {
  static const char* const names[] = {"BacksightPoint", "Azimuth", "Resection"};
  return names[kind];
}

}  // namespace

class StakeAfterSetUp : public ::testing::TestWithParam<SetUpCase> {};

// Each kind of set-up, then a stored point staked: the stake bar navigates from the position the
// shot reduces to (as the survey's side shots do), reaches the target when the prism stands on
// it, and the staked point stored is where the prism stood.
TEST_P(StakeAfterSetUp, ThePointIsReachedAndTheStakedPointStoredWhereThePrismStood) {
  const SetUpCase& c = GetParam();
  DeviceFolder device;
  WriteTotalStationProfile(device);
  // Station 1, backsight 2 due north, target 10 to the north-east; heights 1.6 and 1.5.
  const double n0 = 1000, e0 = 1000, z0 = 100, hi = 1.6, ht = 1.5;
  const double tn = 1100, te = 1100, tz = 101;
  // The resection's station is stored as point 4; the staked point follows the last one stored.
  const bool resection = c.kind == SetUpCase::Resection;
  const std::wstring staked = resection ? L"5" : L"4";
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Stake1", {{L"10", L"", L"1100", L"1100", L"101"}, {L"3", L"", L"1000", L"1100", L"99"}});
    if (c.kind == SetUpCase::Resection) {
      // From the unknown station (where point 1 is), to points 2, 3 and 10.
      ObserveResection(d, instrument, {{L"2", 1100, 1000, 100}, {L"3", 1000, 1100, 99}, {L"10", tn, te, tz}});
      // The solved station stands on the map's resection sketch as the station's symbol.
      int symbols = -1;
      d.OnUi([&] {
        NDCView* view = GetLindquayApp() ? GetLindquayApp()->GetNDCView() : nullptr;
        if (view && view->GetNDCModel())
          symbols = gk::scene::CountDeep(
              gk::scene::PathOf(view->GetNDCModel()->GetViewSceneKey()) + "/workarea/sketch/resection", "images");
      });
      EXPECT_EQ(symbols, 1);
      // The station solved is stored as a new point.
      d.TapId(kResectionAccept);
      d.WaitScreen(L"Store point");
      EXPECT_EQ(d.TextOf(kPointName), L"4");
      d.Tap(L"Store");
      // The set-up completed on the backsight, the first point observed.
      d.WaitScreen(L"Backsight result");
      d.Tap(L"Accept");
      d.WaitScreen(L"Varnel Layout - Stake1");
    } else {
      OpenStationSetup(d);
      d.Fill(kOccupied, L"1");
      if (c.kind == SetUpCase::BacksightPoint) {
        d.TapId(kBacksightKind);
        d.Fill(kBacksight, L"2");
      } else {
        d.Fill(kAzimuth, L"0");
      }
      d.Fill(kInstrumentHeight, L"1.6");
      d.Tap(L"OK");
      d.WaitScreen(L"Varnel Layout - Stake1");
      instrument.sim.Aim(0, 90, 100);
      d.TapId(kMeasureKey);
      d.WaitScreen(L"Backsight result");
      d.Tap(L"Accept");
      d.WaitScreen(L"Varnel Layout - Stake1");
    }
    StakePointFromMenu(d, L"10");
    // The prism 2 m short of the target and 1 m to its east, then on it.
    const auto measureAt = [&](double n, double e, double z) {
      return MeasureOnStakeBar(d, instrument, ShotTo(n0, e0, z0, hi, ht, n, e, z));
    };
    StakeBarReading near = measureAt(tn - 2, te + 1, tz);
    EXPECT_NEAR(near.north, tn - 2, 1e-3);
    EXPECT_NEAR(near.east, te + 1, 1e-3);
    EXPECT_NEAR(near.distance, std::sqrt(5.0), 1e-3);
    StakeBarReading onTarget = measureAt(tn, te, tz);
    EXPECT_NEAR(onTarget.north, tn, 1e-3);
    EXPECT_NEAR(onTarget.east, te, 1e-3);
    EXPECT_NEAR(onTarget.distance, 0.0, 1e-3);
    d.TapId(1943);  // Store
    d.WaitScreen(L"Stake report");
    EXPECT_TRUE(d.ShowsText(L"Design minus staked northing: 0.000m"));
    EXPECT_TRUE(d.ShowsText(L"Design minus staked easting: 0.000m"));
    d.Tap(L"Store");
    d.WaitScreen(L"Store point");
    EXPECT_EQ(d.TextOf(kPointName), staked);
    d.Tap(L"Store");
    d.WaitGone(L"Store point");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Stake1" / "Stake1.dbf");
  ASSERT_EQ(points.size(), resection ? 6u : 5u);
  if (resection) {
    EXPECT_NEAR(points[4].north, n0, 1e-3);
    EXPECT_NEAR(points[4].east, e0, 1e-3);
    EXPECT_NEAR(points[4].elevation, z0, 1e-3);
  }
  EXPECT_EQ(points.back().name, resection ? "5" : "4");
  EXPECT_NEAR(points.back().north, tn, 1e-3);
  EXPECT_NEAR(points.back().east, te, 1e-3);
  EXPECT_NEAR(points.back().elevation, tz, 1e-3);
  const std::string raw = device.Read(device.Projects() / "Stake1" / "Stake1.raw");
  EXPECT_NE(raw.find("DE,PN10,N 1100.000,E 1100.000,EL101.000"), std::string::npos) << raw;
  // The stake differences (a resected station may leave them a hair below zero: "-0.000").
  const size_t sd = raw.find("SD,ND");
  ASSERT_NE(sd, std::string::npos) << raw;
  const size_t ed = raw.find(",ED", sd);
  ASSERT_NE(ed, std::string::npos) << raw;
  EXPECT_NEAR(std::stod(raw.substr(sd + 5)), 0.0, 1e-3) << raw;
  EXPECT_NEAR(std::stod(raw.substr(ed + 3)), 0.0, 1e-3) << raw;
  EXPECT_NE(raw.find(resection ? "SK,OP4,FP5,AR45.00000," : "SK,OP1,FP4,AR45.00000,"), std::string::npos) << raw;
}

INSTANTIATE_TEST_SUITE_P(SetUps, StakeAfterSetUp,
                         ::testing::Values(SetUpCase{SetUpCase::BacksightPoint}, SetUpCase{SetUpCase::Azimuth},
                                           SetUpCase{SetUpCase::Resection}),
                         [](const auto& info) { return std::string(SetUpName(info.param.kind)); });
