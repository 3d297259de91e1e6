// Flows of the measuring screens on the program's own neighbours: the rounds' target choosing
// the prism constant the instrument's reading gets, the rounds' instructions kept on, the
// reference line hiding the measure tool bar while its points are measured, the store dialog
// refusing a name the job refuses, the observation bar switched from the survey screen, a
// south-azimuth job's station setup, a trilateration point's code from the code list, the robot
// keeping its prism lock through the backsight on its remote-control link, and the profile keys
// that need administrator mode.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/instruments/PortTestClock.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"
#include "app/shell/AdminPassword.h"
#include "app/shell/LindquayApp.h"
#include "app/totalstation/T2.h"
#include "testing/instruments/LineInstrumentSimulator.h"

using namespace tw::acceptance;

namespace {

// The settings with the total station profile, its prism constants changed (metres).
void WriteProfileWithConstants(const DeviceFolder& device, const std::string& foresight, const std::string& backsight) {
  WriteTotalStationProfile(device);
  const std::filesystem::path ini = device.Programs() / "Tarnwell.ini";
  std::string settings = device.Read(ini);
  auto put = [&](const std::string& key, const std::string& value) {
    const std::string was = key + "=0\n";
    settings.replace(settings.find(was), was.size(), key + "=" + value + "\n");
  };
  put("PrismOffsetFS", foresight);
  put("PrismOffsetBS", backsight);
  device.Write(ini, settings);
}

// The measure tool bar's Survey key (the bar over the map in the survey screen).
constexpr int kSurveyKey = 50;
// The reference line's measure keys; the rounds' summary.
constexpr int kMeasureA = 1157, kRoundsSummary = 2809;

bool MeasureBarShown(Driver& d) {
  for (const Control& c : d.Controls())
    if (c.id == kSurveyKey) return true;
  return false;
}

// From the survey screen: multi-set from the current setup, its instructions read and not to be
// shown again; ends on the targets list.
void StartRounds(Driver& d) {
  d.TapId(kModeKey);
  d.WaitScreen(L"Measure modes");
  d.Tap(L"Multi-set");
  d.WaitText(L"Measure the rounds from the current station setup?");
  d.Tap(L"Yes");
  d.WaitFor(
      [&] {
        if (d.ShowsText(L"Do not show these instructions again")) return true;
        if (d.ShowsText(L"OK")) d.Tap(L"OK");
        return false;
      },
      "the instructions' question");
  d.Tap(L"Yes");
  d.WaitScreen(L"Multi-set targets");
}

// The mean slope distance the rounds show for the target on the list's row (the targets list
// open; it is open again at the end).
std::wstring RoundsSummary(Driver& d, int row) {
  d.TapGridRow(kPointGrid, row);
  d.Tap(L"Rounds");
  d.WaitScreen(L"Rounds");
  std::wstring summary;
  d.WaitFor(
      [&] {
        summary = d.TextOf(kRoundsSummary);
        return summary.find(L"Mean") != std::wstring::npos;
      },
      "the rounds' summary");
  d.Tap(L"Cancel");
  d.WaitScreen(L"Multi-set targets");
  return summary;
}

// From the targets list: the target on the row measured at the shot; ends on the list.
void MeasureTarget(Driver& d, Instrument& instrument, int row, const Shot& shot, const std::wstring& job) {
  d.TapGridRow(kPointGrid, row);
  d.Tap(L"Measure");
  d.WaitScreen(L"Varnel Layout - " + job);
  instrument.sim.Aim(shot.hz, shot.zenith, shot.sd);
  d.TapId(kMeasureKey);
  d.WaitScreen(L"Multi-set targets");
}

}  // namespace

// A reading of the rounds' backsight gets the backsight prism constant, one of a foresight the
// foresight constant, whatever the instrument measured before.
TEST(MeasureHookFlows, TheRoundsTargetPicksThePrismConstant) {
  DeviceFolder device;
  WriteProfileWithConstants(device, "0.012", "0.035");
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Rounds1");
    SetUpOnBacksight(d, instrument, L"Rounds1", L"1", L"2", L"1.6");
    // A side shot first: the instrument's last reading was a foresight's.
    MeasureAndStore(d, instrument, {90, 90, 40}, L"");
    StartRounds(d);
    MeasureTarget(d, instrument, 0, {0, 90, 100}, L"Rounds1");
    EXPECT_NE(RoundsSummary(d, 0).find(L"SD 100.035m"), std::wstring::npos);
    // A foresight target after the backsight's reading.
    d.Fill(kPointName, L"20");
    d.Tap(L"Add");
    d.WaitFor([&] { return d.GridRows(kPointGrid).size() == 2; }, "the foresight target listed");
    MeasureTarget(d, instrument, 1, {90, 90, 50}, L"Rounds1");
    EXPECT_NE(RoundsSummary(d, 1).find(L"SD 50.012m"), std::wstring::npos);
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// The rounds' instructions, kept with No to their question, are shown again the next time the
// targets list opens, and the setting stays on.
TEST(MeasureHookFlows, TheRoundsInstructionsKeptWithNoShowAgain) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Rounds2");
    SetUpOnBacksight(d, instrument, L"Rounds2", L"1", L"2", L"1.6");
    for (int round = 0; round < 2; ++round) {
      d.TapId(kModeKey);
      d.WaitScreen(L"Measure modes");
      d.Tap(L"Multi-set");
      d.WaitText(L"Measure the rounds from the current station setup?");
      d.Tap(L"Yes");
      d.WaitText(L"Rounds measure a backsight and foresight targets");
      d.Tap(L"OK");
      d.WaitText(L"Do not show these instructions again");
      d.Tap(L"No");
      d.WaitScreen(L"Multi-set targets");
      d.Tap(L"Cancel");
      d.WaitScreen(L"Varnel Layout - Rounds2");
    }
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::string ini = device.Read(device.Programs() / "Tarnwell.ini");
  EXPECT_NE(ini.find("MultisetInstructions=YES"), std::string::npos) << ini;
}

// Measuring the reference line's points hides the measure tool bar (the instrument bar measures
// them); the line closed, the bar is back.
TEST(MeasureHookFlows, TheReferenceLineHidesTheMeasureBarWhileItsPointsAreMeasured) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"RefLine1");
    EXPECT_TRUE(MeasureBarShown(d));
    d.TapId(kModeKey);
    d.WaitScreen(L"Measure modes");
    d.Tap(L"Reference line");
    d.WaitScreen(L"Reference line");
    d.TapId(kMeasureA);
    d.WaitScreen(L"Varnel Layout - RefLine1");
    d.WaitFor([&] { return !MeasureBarShown(d); }, "the measure bar hidden");
    instrument.sim.Aim(30, 90, 20);
    d.TapId(kMeasureKey);
    d.WaitScreen(L"Reference line");
    d.TapId(kBackKey);
    d.WaitScreen(L"Varnel Layout - RefLine1");
    d.WaitFor([&] { return MeasureBarShown(d); }, "the measure bar shown again");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// A measured point's name the job refuses is refused at the store dialog with the job's own
// message, and nothing is stored until a name it takes is given.
TEST(MeasureHookFlows, TheStoreDialogRefusesANameTheJobRefuses) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Names1");
    SetUpOnBacksight(d, instrument, L"Names1", L"1", L"2", L"1.6");
    instrument.sim.Aim(45, 90, 30);
    d.TapId(kMeasureKey);
    d.WaitScreen(L"Store point");
    d.Fill(kPointName, L"A7");
    d.Tap(L"Store");
    d.WaitText(L"A7 is not a valid point ID");
    d.Tap(L"OK");
    d.WaitScreen(L"Store point");
    d.Fill(kPointName, L"7");
    d.Tap(L"Store");
    d.WaitScreen(L"Varnel Layout - Names1");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Names1" / "Names1.dbf");
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[2].name, "7");
}

// The survey screen's observation key shows the live observation bar and hides it again.
TEST(MeasureHookFlows, TheObservationKeyShowsAndHidesTheObservationBar) {
  constexpr int kObservationKey = 1156, kObservationPage = 1151;
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument&) {
    StartSurvey(d, L"ObsBar1");
    const auto shown = [&] {
      for (const Control& c : d.Controls())
        if (c.id == kObservationPage) return true;
      return false;
    };
    EXPECT_FALSE(shown());
    d.TapId(kObservationKey);
    d.WaitFor(shown, "the observation bar shown");
    d.TapId(kObservationKey);
    d.WaitFor([&] { return !shown(); }, "the observation bar hidden");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// A south-azimuth job shows the backsight's azimuth from the south in the station setup, and
// reduces its shots with the grid azimuth all the same.
TEST(MeasureHookFlows, ASouthAzimuthJobShowsTheBacksightAzimuthFromTheSouth) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const Shot shot{90, 90, 30};
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartScreens(d);
    d.Tap(L"Open or new job");
    d.WaitScreen(L"Project manager");
    d.Tap(L"New");
    d.WaitScreen(L"New job");
    d.Type(L"South1");
    d.Tap(L"OK");
    d.WaitScreen(L"Units");
    d.Choose(897, L"Metres");
    d.Choose(893, L"South azimuth");
    d.Tap(L"OK");
    d.WaitScreen(L"South1");
    ConnectInstrument(d, L"South1");
    KeyInStationPoints(d, L"South1");
    OpenSurveyScreen(d, L"South1");
    OpenStationSetup(d);
    d.Fill(kOccupied, L"1");
    d.TapId(kBacksightKind);
    d.Fill(kBacksight, L"2");
    d.Fill(kInstrumentHeight, L"1.6");
    EXPECT_EQ(d.TextOf(kAzimuth), L"180\u00b000'00\"");
    d.Tap(L"OK");
    d.WaitScreen(L"Varnel Layout - South1");
    instrument.sim.Aim(0, 90, 100);
    d.TapId(kMeasureKey);
    d.WaitScreen(L"Backsight result");
    d.Tap(L"Accept");
    d.WaitScreen(L"Varnel Layout - South1");
    MeasureAndStore(d, instrument, shot, L"");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "South1" / "South1.dbf");
  ASSERT_EQ(points.size(), 3u);
  double n, e, z;
  Reduce(shot, 1000, 1000, 100, 1.6, 1.5, n, e, z);
  EXPECT_NEAR(points[2].north, n, 1e-6);
  EXPECT_NEAR(points[2].east, e, 1e-6);
}

namespace {

// The robotic model (0x20001) on the program's COM9, its backsight prism 100 m due north on
// circle 0 and the telescope on it.
struct Robot {
  tw::testing::PortTestClock clock;  // the link's pauses pass at once
  tw::testing::PseudoTerminal pty;
  tw::testing::LineInstrumentSimulator sim{pty, tw::testing::LineInstrumentSimulator::Family::Robotic};
  Robot() {
    pty.MapTo(L"COM9:");
    sim.PlaceTarget(0, 90, 100);
    sim.AimAtTarget(0);
  }
};

// The settings with the total station profile on the robotic model, its radio port none.
void WriteRobotProfile(const DeviceFolder& device) {
  WriteTotalStationProfile(device);
  SetInstrumentModel(device, 0x20001);
  const std::filesystem::path ini = device.Programs() / "Tarnwell.ini";
  std::string settings = device.Read(ini);
  const std::string single = "Port=9\nBaud=115200\nParity=0\nDataBits=8\nStopBits=1\n";
  settings.replace(settings.find(single), single.size(),
                   "Port1Port=9\nPort1Baud=115200\nPort1Parity=0\nPort1DataBits=8\nPort1StopBits=1\nPort2Port=0\n");
  device.Write(ini, settings);
}

// Whether the program switched the lock off since the requests were last cleared.
bool SentLockOff(const Robot& robot) {
  for (const std::string& q : robot.sim.Requests())
    if (q.find("T30087") != std::string::npos) return true;
  return false;
}

}  // namespace

class BacksightLock : public ::testing::TestWithParam<int> {};

// Measuring the station's backsight switches the prism lock off (the setup searches again
// afterwards), except on the robot's remote-control link (radio connection 3), which keeps it.
// The simulator speaks the direct link: the profile takes the link's number once connected.
TEST_P(BacksightLock, TheBacksightShotDropsTheLockUnlessOnTheRemoteControlLink) {
  const int link = GetParam();
  DeviceFolder device;
  WriteRobotProfile(device);
  std::unique_ptr<Robot> robot;
  SessionOptions options;
  options.prepare = [&] { robot = std::make_unique<Robot>(); };
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        StartSurvey(d, L"Lock1");
        robot->sim.AimAtTarget(0);
        // The prism locked by the instrument object's search with lock, which reads the lock
        // status back as the bar's poll does; then the link's number.
        T2* t2 = nullptr;
        d.OnUi([&] {
          t2 = GetLindquayApp()->GetT2();
          int cancel = 0;
          t2->SearchPrism(1, &cancel);
        });
        d.WaitFor(
            [&] {
              int locked = 0;
              d.OnUi([&] { locked = t2->PrismLocked(); });
              return robot->sim.Locked() && locked == 1;
            },
            "the prism locked");
        d.OnUi([&] {
          structProfileT2 profile = t2->CurrentProfile();
          profile.radioConnection = link;
          t2->SetCurrentProfile(profile);
        });
        KeyInStationSetup(d, L"Lock1", L"1", L"2", L"1.6");
        robot->sim.ClearRequests();
        d.TapId(kMeasureKey);
        d.WaitScreen(L"Backsight result");
        EXPECT_EQ(SentLockOff(*robot), link != 3);
        EXPECT_EQ(robot->sim.Locked(), link == 3);
        d.Tap(L"Accept");
        d.WaitScreen(L"Varnel Layout - Lock1");
        d.Terminate();
      },
      options);
  ASSERT_TRUE(r.flowPassed);
}

INSTANTIATE_TEST_SUITE_P(Links, BacksightLock, ::testing::Values(3, 1),
                         [](const auto& info) { return info.param == 3 ? "RemoteControl" : "Direct"; });

// A manual trigger instrument (a register instrument whose reads end in EOT) on a slow line:
// the lines of its answers reach the program one by one, so a read of the angles is answered at
// its angle register while the distance line and the EOT are still to come. Those belong to
// that answer: the backsight and a side shot after it are measured with their own distances
// and the point stored where the shot puts it.
TEST(MeasureHookFlows, AManualTriggerOnASlowLineMeasuresEachShotWithItsOwnDistance) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  SetInstrumentModel(device, 0x200004);
  struct Trigger {
    tw::testing::PortTestClock clock;  // the link's pauses pass at once
    tw::testing::PseudoTerminal pty;
    tw::testing::LineInstrumentSimulator sim{pty, tw::testing::LineInstrumentSimulator::Family::TriggerSeries};
    Trigger() {
      pty.MapTo(L"COM9:");
      sim.SetLineGap(30);
    }
  };
  std::unique_ptr<Trigger> instrument;
  SessionOptions options;
  options.prepare = [&] { instrument = std::make_unique<Trigger>(); };
  const Shot shot{90, 88, 50};
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        NewMetricJob(d, L"Trig1");
        StartConnect(d);
        d.WaitFor([&] { return d.Title() == L"Electronic level" || d.Title() == L"Trig1"; }, "the connect's end");
        if (d.Title() == L"Electronic level") d.Tap(L"OK");
        d.WaitScreen(L"Trig1");
        KeyInStationPoints(d, L"Trig1");
        OpenSurveyScreen(d, L"Trig1");
        SetUpOnBacksightWith(d, instrument->sim, L"Trig1", L"1", L"2", L"1.6");
        instrument->sim.Aim(shot.hz, shot.zenith, shot.sd);
        d.TapId(kMeasureKey);
        d.WaitScreen(L"Store point");
        d.Tap(L"Store");
        d.WaitScreen(L"Varnel Layout - Trig1");
        d.Terminate();
      },
      options);
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Trig1" / "Trig1.dbf");
  ASSERT_EQ(points.size(), 3u);
  ExpectReducedPoint(points[2], shot, "3");
}

// A trilateration point's code key opens the job's code list: the entry chosen becomes the
// point's code, and leaving the list changes nothing.
TEST(MeasureHookFlows, TheTrilaterationPointTakesItsCodeFromTheCodeList) {
  constexpr int kCodeKey = 1158, kCodeGrid = 1151;
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Code1");
    SetUpOnBacksight(d, instrument, L"Code1", L"1", L"2", L"1.6");
    // A shot stored with a new code, which goes to the job's code list.
    instrument.sim.Aim(90, 90, 40);
    d.TapId(kMeasureKey);
    d.WaitScreen(L"Store point");
    d.Fill(kPointCode, L"HEDGE");
    d.Tap(L"Store");
    d.WaitText(L"Add it to the code list?");
    d.Tap(L"Yes");
    d.WaitScreen(L"Varnel Layout - Code1");
    d.TapId(kModeKey);
    d.WaitScreen(L"Measure modes");
    d.Tap(L"Trilateration");
    d.WaitScreen(L"Trilateration");
    d.Tap(L"Add");
    d.WaitScreen(L"New point");
    d.TapId(kCodeKey);
    d.WaitScreen(L"Automap list");
    const std::vector<std::wstring> rows = d.GridRows(kCodeGrid);
    int row = -1;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].find(L"HEDGE") != std::wstring::npos) row = static_cast<int>(i);
    if (row < 0) d.Fail("the code HEDGE is not on the code list");
    d.TapGridRow(kCodeGrid, row);
    d.Tap(L"Select");
    d.WaitScreen(L"New point");
    EXPECT_EQ(d.TextOf(kCodeKey), L"HEDGE");
    d.TapId(kCodeKey);
    d.WaitScreen(L"Automap list");
    d.Tap(L"Cancel");
    d.WaitScreen(L"New point");
    EXPECT_EQ(d.TextOf(kCodeKey), L"HEDGE");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

class ProfileKeys : public ::testing::TestWithParam<bool> {};

// The instrument screen's Add and Delete keys of the profiles are there only in administrator
// mode: a program with an administrator password starts without it.
TEST_P(ProfileKeys, AddAndDeleteNeedAdministratorMode) {
  const bool locked = GetParam();
  DeviceFolder device;
  WriteTotalStationProfile(device);
  if (locked) {
    const std::filesystem::path ini = device.Programs() / "Tarnwell.ini";
    device.Write(ini, device.Read(ini) + "[SETTINGS]\nAdminPassword=" + admin_hashPassword(L"field").ToUtf8() + "\n");
  }
  const SessionResult r = RunSession(device, [&](Driver& d) {
    NewMetricJob(d, L"Admin1");
    d.Tap(L"Instrument");
    d.WaitScreen(L"Instrument");
    const auto enabled = [&](int id) {
      for (const Control& c : d.Controls())
        if (c.id == id) return c.enabled;
      return false;
    };
    EXPECT_EQ(enabled(1190), !locked);  // Add
    EXPECT_EQ(enabled(1188), !locked);  // Delete
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

INSTANTIATE_TEST_SUITE_P(Modes, ProfileKeys, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Password" : "NoPassword"; });

// An administrator password found in the clear is replaced by its hash as the program starts,
// before its first window: the save keeps the total-station and GNSS profiles and the
// instrument type of the file, and the instrument screen shows the file's profile.
TEST(ProfileKeysClearPassword, TheSaveAtStartKeepsTheProfiles) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const std::filesystem::path ini = device.Programs() / "Tarnwell.ini";
  std::string settings = device.Read(ini);
  settings.insert(settings.find("[TOTALSTATION01]"), "GNSSProfileRov=1\n");
  device.Write(ini, settings + "[GNSS01]\nGNSSProfile=Site rover\nGNSSMode=4\n[SETTINGS]\nAdminPassword=field\n");
  const SessionResult r = RunSession(device, [&](Driver& d) {
    const std::string saved = device.Read(ini);
    EXPECT_EQ(saved.find("AdminPassword=field"), std::string::npos) << saved;
    EXPECT_NE(saved.find("AdminPassword=sha256$"), std::string::npos) << saved;
    for (const char* kept : {"[TOTALSTATION01]", "Profile=Simulator", "Make&Model=65552", "Type=2",
                             "TotalStationProfile=1", "[GNSS01]", "GNSSProfile=Site rover", "GNSSProfileRov=1"})
      EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
    EXPECT_EQ(saved.find("Sample"), std::string::npos) << saved;
    NewMetricJob(d, L"Clear1");
    d.Tap(L"Instrument");
    d.WaitScreen(L"Instrument");
    EXPECT_TRUE(d.ShowsText(L"Simulator")) << d.Describe();
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}
