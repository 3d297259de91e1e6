// Flows of what the program's parts ask of each other as the surveyor meets it: every upward
// seam installed once the program has started, the raw file's note of the instrument's atmospheric and prism corrections before the shots they apply to,
// the wait cursor while the stake point dialog steps through the job, the receiver's position
// arrow on the map of a south-oriented system, the controller's built-in radio powered for the
// Robotic, and the Robotic's lock kept on its remote radio link when the stake screen turns it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QObject>

#include "app/mapview/NDCView.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/SurveyUtility.h"
#include "app/totalstation/T2.h"
#include "platform/graphics/db/HC.h"
#include "platform/system/SeamInstalls.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NmeaText.h"
#include "testing/instruments/LineInstrumentSimulator.h"
#include "testing/instruments/PseudoTerminal.h"

using namespace tw::acceptance;

namespace {

// Occurrences of the text in the bytes.
size_t Count(const std::string& bytes, const std::string& text) {
  size_t n = 0;
  for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
  return n;
}

// Watches every event the program's windows get and remembers whether one came while the wait
// cursor was up (a step that computes on the user-interface thread still sends its windows
// their state changes).
class WaitCursorWatch : public QObject {
 public:
  bool seen = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QCursor* c = QGuiApplication::overrideCursor();
    if (c && c->shape() == Qt::WaitCursor) seen = true;
    return QObject::eventFilter(watched, event);
  }
};

// Where the map's live position arrow points: 1 its tip to the north of the position, -1 to the
// south, 0 while the map shows no arrow. The arrow is a triangle with its tip 1 unit ahead of
// the position and its base half a unit behind, so its box reaches further on the tip's side.
int ArrowPointing(Driver& d) {
  int pointing = 0;
  d.OnUi([&] {
    NDCView* view = GetLindquayApp()->GetNDCView();
    if (!view || !view->IsArrowShown() || !view->GetTargetKey()) return;
    char path[1024] = "";
    HC_Show_Segment(view->GetTargetKey(), path);
    HC_KEY keys[64];
    const long count = HC_Show_Tree_Geometry_Keys(path, keys, 64);
    double x = 0, y = 0, z = 0;
    bool marker = false;
    for (long i = 0; i < count && !marker; ++i) {
      char type[64] = "";
      HC_Show_Key_Type(keys[i], type);
      if (std::string(type) == "marker") HC_Show_Marker(keys[i], &x, &y, &z), marker = true;
    }
    HPoint lo{}, hi{};
    if (!marker || !HC_Compute_Circumcuboid_By_Key(view->GetTargetKey(), &lo, &hi)) return;
    const double ahead = hi.y - y, behind = y - lo.y;
    if (std::abs(ahead - behind) > 1e-9 * std::max(1.0, std::abs(y))) pointing = ahead > behind ? 1 : -1;
  });
  return pointing;
}

// The settings with the total station profile on the Robotic, its instrument port COM<port> and
// no second port for a radio, and the extra profile lines.
void WriteRoboticProfile(const DeviceFolder& device, int port, const std::string& extra) {
  WriteTotalStationProfile(device);
  SetInstrumentModel(device, 0x20001);
  const std::filesystem::path ini = device.Programs() / "Tarnwell.ini";
  std::string settings = device.Read(ini);
  const std::string single = "Port=9\n";
  settings.replace(settings.find(single), single.size(),
                   "Port1Port=" + std::to_string(port) +
                       "\nPort1Baud=9600\nPort1DataBits=8\nPort1StopBits=1\nPort1Parity=0\nPort2Port=0\n" + extra);
  device.Write(ini, settings);
}

}  // namespace

// Once the program has started, every seam through which a lower part calls a higher one and
// whose default does nothing has the program's answer installed: a missing install would drop
// what goes through it (a raw record, a marker, a receiver) without a sign. Names the missing,
// and any the architecture notes do not list.
TEST(ProgramStart, InstallsEverySeamThatClimbs) {
  DeviceFolder device;
  std::vector<std::string> missing{"(not asked)"};
  const SessionResult r = RunSession(device, [&](Driver& d) {
    StartScreens(d);
    d.OnUi([&] { missing = tw::SeamsNotInstalled(); });
    std::string names;
    for (const std::string& name : missing) names += " " + name;
    EXPECT_TRUE(missing.empty()) << "not installed:" << names;
    // The architecture notes list each of them, by the same name.
    std::vector<std::string> declared;
    d.OnUi([&] { declared = tw::DeclaredSeams(); });
    std::ifstream in(std::filesystem::path(TW_SOURCE_DIR) / "docs" / "ARCHITECTURE.md");
    const std::string notes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& name : declared)
      EXPECT_NE(notes.find("`" + name + "`"), std::string::npos) << "docs/ARCHITECTURE.md does not list " << name;
    EXPECT_FALSE(declared.empty());
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// The raw file notes the instrument's corrections once, before the first distance they apply
// to; shots measured with the same corrections add no second note.
TEST(InstrumentCorrections, TheRawFileNotesThemOnceBeforeTheShots) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Ppm1");
    SetUpOnBacksight(d, instrument, L"Ppm1", L"1", L"2", L"1.6");
    MeasureAndStore(d, instrument, {30, 90, 50}, L"EP");
    MeasureAndStore(d, instrument, {120, 91, 35.5}, L"EP");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  const std::string raw = device.Read(device.Projects() / "Ppm1" / "Ppm1.raw");
  const size_t note = raw.find("\n--PPM=");
  ASSERT_NE(note, std::string::npos) << raw;
  EXPECT_NE(raw.find(",PrismConst=", note), std::string::npos) << raw;
  EXPECT_EQ(Count(raw, "\n--PPM="), 1u) << raw;
  const size_t firstShot = raw.find("\nSS,");
  ASSERT_NE(firstShot, std::string::npos) << raw;
  EXPECT_LT(note, firstShot) << raw;
}

// Stepping to the next job point in the stake point dialog shows the wait cursor while it looks
// the point up, and takes it away afterwards.
TEST(StakePointDialog, StepsUnderTheWaitCursor) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Wait1");
    SetUpOnBacksight(d, instrument, L"Wait1", L"1", L"2", L"1.6");
    d.Tap(L"Stake");
    d.WaitScreen(L"Stake out");
    d.Tap(L"Points");
    d.WaitScreen(L"Stake points");
    d.Fill(2813, L"");
    // Made on the user-interface thread, whose events it watches.
    std::unique_ptr<WaitCursorWatch> watch;
    d.OnUi([&] {
      watch = std::make_unique<WaitCursorWatch>();
      qApp->installEventFilter(watch.get());
    });
    d.Tap(L"Next");
    d.WaitFor([&] { return d.TextOf(2813) == L"1"; }, "the first job point in the dialog");
    bool restored = false;
    d.OnUi([&] {
      qApp->removeEventFilter(watch.get());
      restored = QGuiApplication::overrideCursor() == nullptr;
    });
    const bool seen = watch->seen;
    d.OnUi([&] { watch.reset(); });
    EXPECT_TRUE(seen) << d.Describe();
    EXPECT_TRUE(restored);
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

struct ArrowCase {
  const char* what;
  const char* gga;
  const wchar_t* group;
  const wchar_t* system;
  const wchar_t* turnMap;  // the answer to the question whether to turn the map; null when none
  int pointing;            // where the arrow of a standing receiver points
};

class ReceiverArrow : public ::testing::TestWithParam<ArrowCase> {};

// Once the rover is connected the map shows its position with the arrow; a south-oriented
// system (its grid counts southwards) turns the arrow round, whether or not the surveyor turned
// the map itself.
TEST_P(ReceiverArrow, PointsAsTheSystemCounts) {
  const ArrowCase c = GetParam();
  DeviceFolder device;
  tw::testing::NmeaSimulator sim{9600};
  ASSERT_TRUE(sim.ok());
  sim.SetScript({tw::testing::Nmea(c.gga, true)}, 200);
  device.Write("Programs/Tarnwell.ini", kRoverSettings);
  SessionOptions options;
  options.environment["TW_COM9"] = sim.slavePath();
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        NewMetricJob(d, L"Arrow1");
        EXPECT_EQ(ArrowPointing(d), 0);
        d.Tap(L"Instrument");
        d.WaitScreen(L"Instrument");
        d.Tap(L"Connect");
        d.WaitText(L"The job's coordinate system could not be loaded");
        d.Tap(L"OK");
        d.WaitText(L"Geoid");
        // The question comes at each fill of the lists while the map is not turned as the
        // chosen system wants it; it may come while a list's choice is being waited for.
        int asked = 0;
        const std::wstring question = L"This projection is south-oriented. Turn the map";
        const auto answered = [&] {
          if (!c.turnMap || asked >= 10 || !d.ShowsText(question)) return false;
          d.Tap(c.turnMap);
          ++asked;
          return true;
        };
        const auto answer = [&] {
          while (answered()) {}
        };
        const auto choose = [&](int id, const std::wstring& item) {
          const auto shows = [&] {
            for (const Control& k : d.Controls())
              if (k.id == id) return k.text == item;
            return false;
          };
          if (!shows()) {
            d.TapId(id);
            d.ChoosePopup(item);
          }
          d.WaitFor([&] { return !answered() && shows(); }, "the list to show its choice");
          answer();
        };
        choose(kGroupList, c.group);
        choose(kSystemList, c.system);
        choose(kGeoidList, L"No geoid");
        EXPECT_EQ(asked > 0, c.turnMap != nullptr);
        d.Tap(L"OK");
        d.WaitScreen(L"Arrow1");
        d.WaitText(L"GNSS Measurement");
        d.WaitFor([&] { return ArrowPointing(d) != 0; }, "the receiver's arrow on the map");
        EXPECT_EQ(ArrowPointing(d), c.pointing) << c.what;
        d.Terminate();
      },
      options);
  ASSERT_TRUE(r.flowPassed) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Systems, ReceiverArrow,
    ::testing::Values(ArrowCase{"UTM zone 32N",
                                "GPGGA,120000.00,5006.12345678,N,00841.23456789,E,4,12,0.8,110.000,M,47.500,M,1.0,0001",
                                L"World", L"EPSG:32632 - WGS 84 / UTM zone 32N", nullptr, 1},
                      ArrowCase{"Lo19, the map turned",
                                "GPGGA,120000.00,3355.20000000,S,01825.20000000,E,4,12,0.8,20.000,M,30.000,M,1.0,0001",
                                L"South Africa", L"EPSG:2048 - Hartebeesthoek94 / Lo19", L"Yes", -1},
                      ArrowCase{"Lo19, the map kept",
                                "GPGGA,120000.00,3355.20000000,S,01825.20000000,E,4,12,0.8,20.000,M,30.000,M,1.0,0001",
                                L"South Africa", L"EPSG:2048 - Hartebeesthoek94 / Lo19", L"No", -1}),
    [](const ::testing::TestParamInfo<ArrowCase>& info) {
      return std::string(info.param.turnMap
                             ? (std::wstring(info.param.turnMap) == L"Yes" ? "SouthMapTurned" : "SouthMapKept")
                             : "NorthUp");
    });

// The Robotic on the controller's built-in radio (its first port is the radio's, port 2): the
// connect powers the radio with the controller's utility, programs the radio's channel and then
// talks to the instrument through it.
TEST(ControllerRadio, TheConnectPowersTheRadioAndProgramsItsChannel) {
  DeviceFolder device;
  WriteRoboticProfile(device, 2, "RadioConnection=6\nRadioChannel=12\n");
  // The controller's utility: it leaves its command line in a file.
  const std::filesystem::path utility = device.Root() / "SystemCF" / "PackEnable" / "PackEnable.exe";
  const std::filesystem::path powered = device.Root() / "powered.txt";
  device.Write(utility, "#!/bin/sh\necho \"$@\" > '" + powered.string() + "'\n");
  std::filesystem::permissions(utility, std::filesystem::perms::owner_all);
  struct Robotic {
    tw::testing::PortTestClock clock;  // the link's pauses pass at once
    tw::testing::PseudoTerminal pty;
    tw::testing::LineInstrumentSimulator sim{pty, tw::testing::LineInstrumentSimulator::Family::Robotic};
    Robotic() { pty.MapTo(L"COM2:"); }
  };
  std::unique_ptr<Robotic> instrument;
  SessionOptions options;
  options.prepare = [&] { instrument = std::make_unique<Robotic>(); };
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        NewMetricJob(d, L"Radio1");
        // The controller whose radio its PackEnable utility powers.
        d.OnUi([] { GetLindquayApp()->GetSurveyUtility().m_nModelCode = 8; });
        ConnectInstrument(d, L"Radio1");
        d.WaitFor([&] { return device.Read(powered) == "/1\n"; }, "the utility started with /1");
        const std::vector<std::string> requests = instrument->sim.Requests();
        std::string all;
        for (const std::string& q : requests) all += q + "|";
        EXPECT_NE(all.find("@REG02:0CH|@REG06:02H|@RST"), std::string::npos) << all;
        d.Terminate();
      },
      options);
  ASSERT_TRUE(r.flowPassed);
}

struct RadioLinkCase {
  int radioConnection;
  bool lockSwitchedOff;  // the lock-off request reaches the instrument
};

class StakeTurnOnRadioLink : public ::testing::TestWithParam<RadioLinkCase> {};

// Turning the Robotic to a point from the stake screen switches its prism lock and tracking off
// first, except on its remote radio link, where the instrument stays locked on the prism the
// surveyor carries.
TEST_P(StakeTurnOnRadioLink, KeepsTheLockOnlyOnTheRemoteLink) {
  const RadioLinkCase c = GetParam();
  DeviceFolder device;
  WriteRoboticProfile(device, 9, "");
  // Stake-out out of its robotic mode: each point is turned to from its stake screen.
  const std::filesystem::path ini = device.Programs() / "Tarnwell.ini";
  device.Write(ini, device.Read(ini) + "[STAKING]\nRoboticMode=NO\n");
  struct Robotic {
    tw::testing::PortTestClock clock;  // the link's pauses pass at once
    tw::testing::PseudoTerminal pty;
    tw::testing::LineInstrumentSimulator sim{pty, tw::testing::LineInstrumentSimulator::Family::Robotic};
    Robotic() { pty.MapTo(L"COM9:"); }
  };
  std::unique_ptr<Robotic> instrument;
  SessionOptions options;
  options.prepare = [&] { instrument = std::make_unique<Robotic>(); };
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        StartSurvey(d, L"Link1", {{L"10", L"", L"1100", L"1100", L"101"}});
        KeyInStationSetup(d, L"Link1", L"1", L"2", L"1.6");
        instrument->sim.Aim(0, 90, 100);
        d.TapId(kMeasureKey);
        d.WaitScreen(L"Backsight result");
        d.Tap(L"Accept");
        d.WaitScreen(L"Varnel Layout - Link1");
        // The link the profile names (the remote link's own command set is the connect's business).
        d.OnUi([&] {
          T2* t2 = GetLindquayApp()->GetT2();
          structProfileT2 profile = t2->CurrentProfile();
          profile.radioConnection = c.radioConnection;
          t2->SetCurrentProfile(profile);
        });
        d.Tap(L"Stake");
        d.WaitScreen(L"Stake out");
        d.Tap(L"Points");
        d.WaitScreen(L"Stake points");
        d.Fill(2813, L"10");
        d.Tap(L"Stake");
        d.WaitScreen(L"Stake: 10");
        instrument->sim.ClearRequests();
        d.Tap(L"Turn");
        d.WaitGone(L"Stake: 10");
        std::string all;
        for (const std::string& q : instrument->sim.Requests()) all += q + "|";
        EXPECT_EQ(all.find("T30087") != std::string::npos, c.lockSwitchedOff) << all;
        d.Terminate();
      },
      options);
  ASSERT_TRUE(r.flowPassed);
}

INSTANTIATE_TEST_SUITE_P(Links, StakeTurnOnRadioLink,
                         ::testing::Values(RadioLinkCase{1, true}, RadioLinkCase{3, false}),
                         [](const ::testing::TestParamInfo<RadioLinkCase>& info) {
                           return info.param.radioConnection == 3 ? std::string("RemoteRadioLink")
                                                                  : std::string("DirectLink");
                         });
