// Flows of the link to the total station as the surveyor meets it: the robotic model measuring
// while its status poll goes unanswered, a link that drops mid-session and is connected again,
// and the instrument bar following the instrument's lock on the prism.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/LindquayApp.h"
#include "app/mapview/NDCView.h"
#include "app/shell/MainFrm.h"
#include "app/totalstation/T2DialogBar.h"
#include "platform/framework/Afx.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"
#include "testing/instruments/LineInstrumentSimulator.h"

using namespace tw::acceptance;
using LockReply = tw::testing::GeoComSimulator::LockReply;

// The instrument bar's tracking key.
constexpr int kTrackingKey = 1613;

namespace {

// The settings with the total station profile on the robotic GeoCOM model (it polls the lock
// status from its status thread).
void WriteRobotProfile(const DeviceFolder& device) {
  WriteTotalStationProfile(device);
  SetInstrumentModel(device, 65537);
}

// Shot, stored: the points table holds the point reduced from station 1 (1000, 1000, 100) with
// instrument height 1.6 and target height 1.5.
void ExpectStoredShots(const DeviceFolder& device, const std::string& job, const std::vector<Shot>& shots) {
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / job / (job + ".dbf"));
  ASSERT_EQ(points.size(), 2 + shots.size());
  for (size_t i = 0; i < shots.size(); ++i) {
    double n, e, z;
    Reduce(shots[i], 1000, 1000, 100, 1.6, 1.5, n, e, z);
    EXPECT_NEAR(points[2 + i].north, n, 1e-6) << i;
    EXPECT_NEAR(points[2 + i].east, e, 1e-6) << i;
    EXPECT_NEAR(points[2 + i].elevation, z, 1e-6) << i;
  }
}

}  // namespace

class RobotLockPoll : public ::testing::TestWithParam<LockReply> {};

// The robotic model polls the lock status all the time; an instrument that answers the poll
// with a return code only, or not at all, still sets up and measures at every press.
TEST_P(RobotLockPoll, TheSurveyorsCommandsGoFirst) {
  DeviceFolder device;
  WriteRobotProfile(device);
  const std::vector<Shot> shots{{30, 90, 50}, {120, 91, 35.5}};
  const SessionResult r = RunWithInstrument(
      device,
      [&](Driver& d, Instrument& instrument) {
        StartSurvey(d, L"Robot1");
        SetUpOnBacksight(d, instrument, L"Robot1", L"1", L"2", L"1.6");
        for (const Shot& shot : shots) {
          // Measured while a poll is on the line.
          const auto polls = [&] {
            int n = 0;
            for (const auto& q : instrument.sim.Requests()) n += q.rfind("%R1Q,6021,", 0) == 0 ? 1 : 0;
            return n;
          };
          const int before = polls();
          d.WaitFor([&] { return polls() > before; }, "a lock-status poll");
          MeasureAndStore(d, instrument, shot, L"");
        }
        d.Terminate();
      },
      [](Instrument& instrument) { instrument.sim.SetLockReply(GetParam()); });
  ASSERT_TRUE(r.flowPassed);
  ExpectStoredShots(device, "Robot1", shots);
}

INSTANTIATE_TEST_SUITE_P(Replies, RobotLockPoll, ::testing::Values(LockReply::CodeOnly, LockReply::None),
                         [](const auto& info) { return info.param == LockReply::CodeOnly ? "CodeOnly" : "None"; });

// The instrument goes away mid-session (its line closes): the program says the link was lost and
// the bar's measure key goes; with the instrument back, Connect on the Instrument screen connects
// it again and measuring goes on.
TEST(RoboticFlows, ADroppedLinkIsReportedAndConnectReconnects) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  std::unique_ptr<Instrument> instrument;
  SessionOptions options;
  options.prepare = [&] { instrument = std::make_unique<Instrument>(); };
  const Shot shot{30, 90, 50};
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        StartSurvey(d, L"Drop1");
        SetUpOnBacksight(d, *instrument, L"Drop1", L"1", L"2", L"1.6");
        instrument->pty.CloseMaster();
        d.WaitText(L"The link to the instrument was lost");
        d.Tap(L"OK");
        d.WaitScreen(L"Varnel Layout - Drop1");
        // The bar shows the instrument gone: nothing to measure with.
        d.WaitFor(
            [&] {
              for (const Control& c : d.Controls())
                if (c.id == kMeasureKey) return !c.enabled;
              return false;
            },
            "the measure key disabled");
        // The instrument back on its port.
        instrument.reset();
        instrument = std::make_unique<Instrument>();
        d.Tap(L"Menu");
        d.WaitScreen(L"Drop1");
        ConnectInstrument(d, L"Drop1");
        OpenSurveyScreen(d, L"Drop1");
        MeasureAndStore(d, *instrument, shot, L"");
        d.Terminate();
      },
      options);
  ASSERT_TRUE(r.flowPassed);
  ExpectStoredShots(device, "Drop1", {shot});
}

// Check backsight on the robotic model asks whether to turn to the backsight and search: No
// leaves the telescope where it points, Yes turns it to the backsight's angles.
TEST(RoboticFlows, CheckBacksightTurnsToTheBacksightWhenAnsweredYes) {
  DeviceFolder device;
  WriteRobotProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Check1");
    SetUpOnBacksight(d, instrument, L"Check1", L"1", L"2", L"1.6");
    const auto checkBacksight = [&] {
      instrument.sim.Aim(123, 80, 40);
      d.TapId(kModeKey);
      d.WaitScreen(L"Measure modes");
      d.Tap(L"Check backsight");
      d.WaitText(L"Turn the instrument to the backsight and search for the prism?");
    };
    checkBacksight();
    d.Tap(L"No");
    d.WaitScreen(L"Varnel Layout - Check1");
    // The session runs in a process of its own: the checks stand here.
    EXPECT_NEAR(instrument.sim.Pointed().hz, 123, 1e-6);
    EXPECT_NEAR(instrument.sim.Pointed().zenith, 80, 1e-6);
    // The check waits for its shot: its options end it.
    d.TapId(kModeKey);
    d.WaitScreen(L"Check backsight");
    d.Tap(L"End check backsight");
    d.WaitScreen(L"Varnel Layout - Check1");
    checkBacksight();
    d.Tap(L"Yes");
    // The turn and the search done, the check waits for its shot.
    d.WaitFor(
        [&] {
          for (const Control& c : d.Controls())
            if (c.id == kModeKey) return c.text.find(L"Check backsight") != std::wstring::npos;
          return false;
        },
        "the check backsight mode");
    EXPECT_NEAR(instrument.sim.Pointed().hz, 0, 1e-4);
    EXPECT_NEAR(instrument.sim.Pointed().zenith, 90, 1e-4);
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// The program asked to end while check backsight's turn waits for the instrument (it does not
// answer) ends as it should: the turn gives up, and the job keeps its points.
TEST(RoboticFlows, EndingWhileTheCheckTurnsKeepsTheJob) {
  DeviceFolder device;
  WriteRobotProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Turn1");
    SetUpOnBacksight(d, instrument, L"Turn1", L"1", L"2", L"1.6");
    d.TapId(kModeKey);
    d.WaitScreen(L"Measure modes");
    d.Tap(L"Check backsight");
    d.WaitText(L"Turn the instrument to the backsight and search for the prism?");
    instrument.sim.SetFault(tw::testing::GeoComSimulator::Fault::Silent);
    d.Tap(L"Yes");
    d.WaitText(L"Turning");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadPointsTable(device.Projects() / "Turn1" / "Turn1.dbf").size(), 2u);
}

// Move instrument: No to its first question leaves the bar as it was; Yes measures and stores
// the new station point, reconnects the instrument carried there and, answered Yes again, opens
// the station setup on the new point with the old station as its backsight.
TEST(RoboticFlows, MoveInstrumentStartsTheSetUpOnTheNewStation) {
  DeviceFolder device;
  WriteRobotProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Move1");
    SetUpOnBacksight(d, instrument, L"Move1", L"1", L"2", L"1.6");
    const std::wstring mode = d.TextOf(kModeKey);
    AnswerNoThenYes(
        d,
        [&] {
          d.TapId(kModeKey);
          d.WaitScreen(L"Measure modes");
          d.Tap(L"Move instrument");
        },
        L"Measure and store the point the instrument will be moved to?", L"Varnel Layout - Move1",
        [&] { EXPECT_EQ(d.TextOf(kModeKey), mode); });
    // The new station: 50 m east of the old one.
    instrument.sim.Aim(90, 90, 50);
    d.TapId(kMeasureKey);
    d.WaitScreen(L"Store point");
    d.Tap(L"Store");
    d.WaitText(L"The new station point is stored. Move the instrument now?");
    d.Tap(L"Yes");
    d.WaitText(L"Set the instrument up on the new station, then reconnect it?");
    d.Tap(L"Yes");
    d.WaitScreen(L"Electronic level");
    d.Tap(L"OK");
    d.WaitText(L"Set up the station on the new point with the old station as backsight?");
    d.Tap(L"Yes");
    d.WaitScreen(L"Station setup");
    EXPECT_EQ(d.TextOf(kOccupied), L"3");
    EXPECT_EQ(d.TextOf(kBacksight), L"1");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Move1" / "Move1.dbf");
  ASSERT_EQ(points.size(), 3u);
  EXPECT_NEAR(points[2].north, 1000, 1e-6);
  EXPECT_NEAR(points[2].east, 1050, 1e-6);
}

namespace {

// The lock icon on the instrument bar's search key (2970 unlocked, 2971 locked); 0 without the
// bar.
int LockIconShown(Driver& d) {
  int icon = 0;
  d.OnUi([&] {
    CMainFrame* frame = GetLindquayApp()->GetMainFrame();
    for (CWnd* c = frame ? frame->GetWindow(GW_CHILD) : nullptr; c; c = c->GetWindow(GW_HWNDNEXT))
      if (auto* bar = dynamic_cast<CT2DialogBar*>(c))
        if (CBtn* search = bar->Button(CT2DialogBar::kSearch)) icon = search->GetIcon();
  });
  return icon;
}

}  // namespace

// The instrument bar follows the robot's lock on the prism as its status poll reads it: locked
// and lost again, the search key's icon shows it without a tap.
TEST(RoboticFlows, TheBarShowsTheLockWithoutATap) {
  DeviceFolder device;
  WriteRobotProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Lock1");
    d.WaitFor([&] { return LockIconShown(d) == 2970; }, "the unlocked icon");
    instrument.sim.SetLocked(true);
    d.WaitFor([&] { return LockIconShown(d) == 2971; }, "the locked icon");
    instrument.sim.SetLocked(false);
    d.WaitFor([&] { return LockIconShown(d) == 2970; }, "the unlocked icon again");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

namespace {

// Whether the map shows the live position's arrow.
bool ArrowShown(Driver& d) {
  bool shown = false;
  d.OnUi([&] {
    if (NDCView* view = GetLindquayApp()->GetNDCView()) shown = view->IsArrowShown();
  });
  return shown;
}

}  // namespace

// Tracking the prism moves the map's navigation arrow; when the instrument loses the prism, and
// when the surveyor stops tracking, the arrow goes without a tap on the map.
TEST(RoboticFlows, TheNavigationArrowGoesWhenTrackingStops) {
  DeviceFolder device;
  WriteRobotProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Track1");
    SetUpOnBacksight(d, instrument, L"Track1", L"1", L"2", L"1.6");
    instrument.sim.Aim(45, 90, 20);
    instrument.sim.SetLocked(true);
    d.TapId(kTrackingKey);
    d.WaitFor([&] { return ArrowShown(d); }, "the tracked position's arrow");
    // The prism lost: the arrow goes.
    instrument.sim.SetLocked(false);
    d.WaitFor([&] { return !ArrowShown(d); }, "the arrow gone with the lock");
    // Locked again, then tracking switched off by the surveyor.
    instrument.sim.SetLocked(true);
    d.WaitFor([&] { return ArrowShown(d); }, "the arrow back");
    d.TapId(kTrackingKey);
    d.WaitFor([&] { return !ArrowShown(d); }, "the arrow gone with the tracking");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// The instrument's own measure key (an MZQ instrument sends "*RCA") measures as the bar's key
// does: the backsight of the set-up, then a shot to the store dialog, without a tap.
TEST(RoboticFlows, TheInstrumentsMeasureKeyMeasures) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  SetInstrumentModel(device, 0x40001);
  struct Mzq {
    tw::testing::PortTestClock clock;  // the link's pauses pass at once
    tw::testing::PseudoTerminal pty;
    tw::testing::LineInstrumentSimulator sim{pty, tw::testing::LineInstrumentSimulator::Family::Mzq};
    Mzq() { pty.MapTo(L"COM9:"); }
  };
  std::unique_ptr<Mzq> instrument;
  SessionOptions options;
  options.prepare = [&] { instrument = std::make_unique<Mzq>(); };
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        StartSurvey(d, L"Key1");
        KeyInStationSetup(d, L"Key1", L"1", L"2", L"1.6");
        instrument->sim.Aim(0, 90, 100);
        instrument->sim.SendSpontaneous("*RCA\r\n");
        d.WaitScreen(L"Backsight result");
        d.Tap(L"Accept");
        d.WaitScreen(L"Varnel Layout - Key1");
        instrument->sim.Aim(90, 90, 20);
        instrument->sim.SendSpontaneous("*RCA\r\n");
        d.WaitScreen(L"Store point");
        d.Tap(L"Store");
        d.WaitScreen(L"Varnel Layout - Key1");
        d.Terminate();
      },
      options);
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Key1" / "Key1.dbf");
  ASSERT_EQ(points.size(), 3u);
  EXPECT_NEAR(points[2].north, 1000, 1e-3);
  EXPECT_NEAR(points[2].east, 1020, 1e-3);
}
