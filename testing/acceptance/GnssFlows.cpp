// Flows of GNSS work on a fresh device: a new job, its coordinate system chosen from the
// catalogue, a rover on the NMEA simulator connected, a point measured and stored; the stored
// grid coordinates against PROJ's cs2cs on the same position.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/gnssui/GPSLinkPage.h"
#include "app/gnssui/ProfileSecret.h"
#include "platform/system/TextCodec.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/NmeaRover.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NmeaText.h"
#include "testing/gnss/NovatelScript.h"
#include "testing/gnss/NovatelText.h"

using namespace tw::acceptance;
using tw::testing::Nmea;
using tw::testing::NmeaSimulator;
using tw::testing::NovatelScript;
namespace novatel = tw::testing::novatel;

namespace {

// The coordinate-system dialog's lists.

// The receiver's fix: RTK fixed at 50°06.12345678'N 8°41.23456789'E, 110 m above the geoid its
// firmware knows, which lies 47.5 m above the ellipsoid (157.5 m ellipsoidal; the profile has
// no antenna height).
const char* const kGga = "GPGGA,120000.00,5006.12345678,N,00841.23456789,E,4,12,0.8,110.000,M,47.500,M,1.0,0001";
constexpr double kLat = 50.0 + 6.12345678 / 60.0, kLon = 8.0 + 41.23456789 / 60.0, kHeight = 157.5;

struct Grid {
  double north = 0, east = 0, elevation = 0;
};

// PROJ's answer for the fix: the grid position in the system and, with a geoid, the height above
// EGM96 (the geoid grid proj-data installs).
Grid Cs2cs(const std::string& key, bool northingFirst, bool egm96) {
  char in[128];
  std::snprintf(in, sizeof in, "%.10f %.10f %.4f", kLat, kLon, kHeight);
  int status = 0;
  std::istringstream xy(RunCommand("echo '" + std::string(in) + "' | cs2cs -f %.5f EPSG:4326 " + key, &status));
  Grid g;
  double a = 0, b = 0;
  xy >> a >> b;
  EXPECT_EQ(status, 0);
  g.north = northingFirst ? a : b;
  g.east = northingFirst ? b : a;
  g.elevation = kHeight;
  if (egm96) {
    std::istringstream h(
        RunCommand("echo '" + std::string(in) + "' | cs2cs -f %.5f EPSG:4979 EPSG:4326+5773", &status));
    h >> a >> b >> g.elevation;
    EXPECT_EQ(status, 0);
  }
  return g;
}

// The points table's one point as "NAME NORTH EAST ELEVATION CODE" (dbfread).
Grid StoredPoint(const std::string& table, std::string& name) {
  std::istringstream row(table);
  Grid g;
  row >> name >> g.north >> g.east >> g.elevation;
  return g;
}

struct SystemCase {
  const char* what;
  const wchar_t* group;
  const wchar_t* key;
  const wchar_t* shown;  // the system's entry in the list: its key and name
  const wchar_t* geoid;
  bool northingFirst;  // cs2cs gives the system's axes in its own order
  bool egm96;
};

class GnssFlows : public ::testing::TestWithParam<SystemCase> {};

// A fresh device: the system chosen through the screens, a point measured and stored. Cancel on
// the measurement screen asks first: No keeps the measurement, Yes leaves it.
TEST_P(GnssFlows, FreshDeviceChoosesASystemAndStoresAMeasuredPoint) {
  const SystemCase c = GetParam();
  DeviceFolder device;
  NmeaRover rover{kGga};
  ASSERT_TRUE(rover.ok());
  device.Write("Programs/Tarnwell.ini", kRoverSettings);
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        NewMetricJob(d, L"Gnss1");
        ConnectNmeaRover(d, L"Gnss1", {c.group, c.shown, c.geoid});
        OpenGnssMeasurement(d);
        d.Tap(L"Cancel");
        d.WaitText(L"Abandon this measurement?");
        d.Tap(L"No");
        d.WaitText(L"Complete");
        EXPECT_EQ(d.Title(), L"GNSS Measurement");
        d.Tap(L"Store");
        d.WaitScreen(L"Store point");
        EXPECT_EQ(d.TextOf(kPointName), L"1");
        d.Tap(L"Store");
        d.WaitScreen(L"Gnss1");
        // A second measurement, abandoned: nothing more is stored.
        d.Tap(L"GNSS Measurement");
        d.WaitScreen(L"GNSS Measurement");
        d.Tap(L"Cancel");
        d.WaitText(L"Abandon this measurement?");
        d.Tap(L"Yes");
        d.WaitScreen(L"Gnss1");
        ExitProgram(d);
      },
      rover.options);
  ASSERT_TRUE(r.flowPassed) << c.what;
  EXPECT_EQ(r.exitCode, 0);

  // The points table as dbfread reads it, against cs2cs on the receiver's position.
  const std::string table = PointsTable(device.Projects() / "Gnss1" / "Gnss1.dbf");
  std::string name;
  const Grid stored = StoredPoint(table, name);
  const Grid proj = Cs2cs(tw::WideToUtf8(c.key), c.northingFirst, c.egm96);
  EXPECT_EQ(name, "1") << table;
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1) << table;
  EXPECT_NEAR(stored.north, proj.north, 0.001) << table;
  EXPECT_NEAR(stored.east, proj.east, 0.001) << table;
  EXPECT_NEAR(stored.elevation, proj.elevation, 0.001) << table;
  if (c.egm96) EXPECT_GT(std::abs(stored.elevation - kHeight), 1.0) << "the geoid applies";

  // The raw file records the system and the geoid chosen, the receiver's position and the GNSS
  // point with the same grid coordinates.
  const std::string raw = device.Read(device.Projects() / "Gnss1" / "Gnss1.raw");
  EXPECT_NE(raw.find("ZN" + tw::WideToUtf8(c.key) + ","), std::string::npos) << raw;
  EXPECT_NE(raw.find(",GN" + tw::WideToUtf8(c.geoid) + "\n"), std::string::npos) << raw;
  EXPECT_NE(raw.find("EP,TM12:00:00,LA50.1020576130,LN8.6872427982,HT157.5000,"), std::string::npos) << raw;
  const auto gs = raw.find("\nGS,PN1,N ");
  ASSERT_NE(gs, std::string::npos) << raw;
  Grid record;
  ASSERT_EQ(std::sscanf(raw.c_str() + gs, "\nGS,PN1,N %lf,E %lf,EL%lf", &record.north, &record.east, &record.elevation),
            3)
      << raw;
  EXPECT_NEAR(record.north, proj.north, 0.001) << raw;
  EXPECT_NEAR(record.east, proj.east, 0.001) << raw;
  EXPECT_NEAR(record.elevation, proj.elevation, 0.001) << raw;
  EXPECT_EQ(raw.find("\nGS,", gs + 1), std::string::npos) << "one GNSS point: " << raw;
}

INSTANTIATE_TEST_SUITE_P(
    Systems, GnssFlows,
    ::testing::Values(SystemCase{"UTM zone 32N, no geoid", L"World", L"EPSG:32632",
                                 L"EPSG:32632 - WGS 84 / UTM zone 32N", L"No geoid", false, false},
                      SystemCase{"DHDN / Gauss-Kruger zone 3 with EGM96", L"Germany", L"EPSG:31467",
                                 L"EPSG:31467 - DHDN / 3-degree Gauss-Kruger zone 3", L"egm96_15.gtx", true, true}),
    [](const ::testing::TestParamInfo<SystemCase>& info) {
      return info.param.egm96 ? std::string("NationalGridWithGeoid") : std::string("UtmZone");
    });

// A job kept from an older version names its system by the older key and a geoid file that is
// no longer in the mapping folder: the connect asks for the choice, which opens on the job's own
// system (UTM zone 32N), and the point is stored in it.
TEST(GnssFlowsOlderJob, AnOlderKeyOpensTheChoiceOnItsOwnSystem) {
  DeviceFolder device;
  NmeaRover rover{kGga};
  ASSERT_TRUE(rover.ok());
  device.Write("Programs/Tarnwell.ini", kRoverSettings);
  const SessionResult first = RunSession(device, [](Driver& d) {
    NewMetricJob(d, L"Old1");
    ExitProgram(d);
  });
  ASSERT_TRUE(first.flowPassed);
  const auto rawPath = device.Projects() / "Old1" / "Old1.raw";
  ASSERT_NE(device.Read(rawPath).find("JB,NMOld1"), std::string::npos);
  device.Write(rawPath, device.Read(rawPath) +
                            "CS,CO3,ZGWORLD,ZNUTM84-32N,DN\r\n"
                            "VA,PV3,N 0.0000,E 0.0000,LZ0.0000,SO0.0000000000,SA0.0000000000,"
                            "GNgeoid99.bin\r\n");
  const SessionResult second = RunSession(
      device,
      [](Driver& d) {
        OpenJob(d, L"Old1");
        StartConnect(d);
        AnswerSystemNotice(d);
        EXPECT_EQ(d.TextOf(kGroupList), L"World");
        EXPECT_EQ(d.TextOf(kSystemList), kUtm32N);
        d.Choose(kGeoidList, L"No geoid");
        d.Tap(L"OK");
        d.WaitScreen(L"Old1");
        d.WaitText(L"GNSS Measurement");
        StoreGnssPoint(d, L"Old1");
        ExitProgram(d);
      },
      rover.options);
  ASSERT_TRUE(second.flowPassed);
  std::string name;
  const std::string table = PointsTable(device.Projects() / "Old1" / "Old1.dbf");
  const Grid stored = StoredPoint(table, name);
  const Grid proj = Cs2cs("EPSG:32632", false, false);
  EXPECT_NEAR(stored.north, proj.north, 0.001) << table;
  EXPECT_NEAR(stored.east, proj.east, 0.001) << table;
  EXPECT_NEAR(stored.elevation, kHeight, 0.001) << table;
}

// The list names each system beside its code, and Cancel leaves the job's system as it was: on
// the older job whose geoid is gone, another system chosen and then Cancel records nothing and
// leaves the rover unconnected; the next connect opens the choice on the job's own system again.
TEST(GnssFlowsOlderJob, TheListNamesTheSystemsAndCancelKeepsTheJobsSystem) {
  DeviceFolder device;
  NmeaRover rover{kGga};
  ASSERT_TRUE(rover.ok());
  device.Write("Programs/Tarnwell.ini", kRoverSettings);
  ASSERT_TRUE(RunSession(device, [](Driver& d) {
                NewMetricJob(d, L"Old1");
                ExitProgram(d);
              }).flowPassed);
  const auto rawPath = device.Projects() / "Old1" / "Old1.raw";
  device.Write(rawPath, device.Read(rawPath) +
                            "CS,CO3,ZGWORLD,ZNUTM84-32N,DN\r\n"
                            "VA,PV3,N 0.0000,E 0.0000,LZ0.0000,SO0.0000000000,SA0.0000000000,"
                            "GNgeoid99.bin\r\n");
  const std::string before = device.Read(rawPath);
  const SessionResult r = RunSession(
      device,
      [](Driver& d) {
        OpenJob(d, L"Old1");
        d.Tap(L"Instrument");
        d.WaitScreen(L"Instrument");
        for (int pass = 0; pass < 2; ++pass) {
          d.Tap(L"Connect");
          AnswerSystemNotice(d);
          EXPECT_EQ(d.TextOf(kSystemList), kUtm32N) << "pass " << pass;
          d.Choose(kGroupList, L"Germany");
          d.Choose(kSystemList, L"EPSG:31467 - DHDN / 3-degree Gauss-Kruger zone 3");
          d.Tap(L"Cancel");  // the rover stays unconnected on the instrument screen
          d.WaitScreen(L"Instrument");
          d.WaitText(L"Connect");
        }
        d.TapId(1);  // the instrument screen's OK key
        d.WaitScreen(L"Old1");
        ExitProgram(d);
      },
      rover.options);
  ASSERT_TRUE(r.flowPassed);
  const std::string raw = device.Read(rawPath);
  EXPECT_EQ(raw.find("ZNEPSG:31467"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("ZNUTM84-32N"), before.find("ZNUTM84-32N"));
}

// A receiver whose GGA leaves the geoid separation out (gpsd's recorded OxTS unit does): its
// 110 m are above the geoid, not the ellipsoid, and the fix has no height. The status screen
// says so where the height and the elevation stand, the measurement screen says so, and the
// point stored from it has no elevation in the points table and the raw file, whose GNSS
// record names why.
TEST(GnssFlowsHeights, AFixWithoutAHeightGivesAPointWithoutAnElevation) {
  DeviceFolder device;
  NmeaRover rover{"GPGGA,120000.00,5006.12345678,N,00841.23456789,E,4,12,0.8,110.000,M,,M,1.0,0001"};
  ASSERT_TRUE(rover.ok());
  device.Write("Programs/Tarnwell.ini", kRoverSettings);
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        NewMetricJob(d, L"Gnss2");
        ConnectNmeaRover(d, L"Gnss2");
        d.Tap(L"GNSS Tasks");
        d.WaitScreen(L"GNSS Tasks");
        d.Tap(L"Datum Information");
        d.WaitScreen(L"Position Information");
        constexpr int kStatusList = 1150;
        auto row = [&](const std::wstring& label) {
          for (const std::wstring& r : d.GridRows(kStatusList))
            if (r.rfind(label + L"|", 0) == 0) return r.substr(label.size() + 1);
          return std::wstring(L"(no row)");
        };
        d.WaitFor([&] { return row(L"Ellipsoid height") == L"No height"; }, "the height row says no height");
        EXPECT_EQ(row(L"Elevation"), L"No height");
        EXPECT_EQ(row(L"Solution"), L"RTK Fixed");
        SavePicture(d, "gnss-position-no-height");
        d.Tap(L"OK");
        d.WaitScreen(L"Gnss2");
        OpenGnssMeasurement(d);
        EXPECT_TRUE(d.ShowsText(L"No height"));
        SavePicture(d, "gnss-measurement-no-height");
        d.Tap(L"Store");
        d.WaitScreen(L"Store point");
        EXPECT_EQ(d.TextOf(kPointName), L"1");
        EXPECT_EQ(d.TextOf(kElevation), L"");
        SavePicture(d, "gnss-store-no-height");
        d.Tap(L"Store");
        d.WaitScreen(L"Gnss2");
        ExitProgram(d);
      },
      rover.options);
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);

  const std::string table = PointsTable(device.Projects() / "Gnss2" / "Gnss2.dbf");
  std::string name;
  const Grid stored = StoredPoint(table, name);
  const Grid proj = Cs2cs("EPSG:32632", false, false);
  EXPECT_EQ(name, "1") << table;
  EXPECT_NEAR(stored.north, proj.north, 0.001) << table;
  EXPECT_NEAR(stored.east, proj.east, 0.001) << table;
  // The table's elevation field is empty: dbfread reads no number there.
  std::istringstream row(table);
  std::string field;
  for (int i = 0; i < 4; ++i) row >> field;
  EXPECT_EQ(field, "None") << table;
  const std::string raw = device.Read(device.Projects() / "Gnss2" / "Gnss2.raw");
  EXPECT_NE(raw.find("EP,TM12:00:00,LA50.1020576130,LN8.6872427982,HT-99999999.0000,"), std::string::npos) << raw;
  const auto gs = raw.find("\nGS,PN1,N ");
  ASSERT_NE(gs, std::string::npos) << raw;
  EXPECT_EQ(raw.compare(raw.find(",EL", gs), 17, ",EL-99999999.0000"), 0) << raw;
  EXPECT_NE(raw.find("No height: the receiver gave none", gs), std::string::npos) << raw;
}

}  // namespace

// A rover on a NovAtel ProPak-LB (OmniSTAR HP fixes) whose profile asks for L-band station 101:
// the measurement, started straight after the connect (no status screen has asked the
// receiver anything), asks the receiver which stations it tracks (its HP debug report) and
// holds the fixes to them.
namespace {
const char* const kLBandRoverSettings =
    "[INSTRUMENT]\nType=4\nGNSSProfileRov=1\n[GNSS01]\nGNSSProfile=LB rover\nGNSSMode=4\nGNSSModel=8388616\n"
    "Port=9\nBaud=9600\nOmnistar01=101\nTolerance=0\nTolerance1Solution=1024\nTolerance1ReferenceID=-"
    "1\nTolerance1StdDevHorz=0.5\n"
    "Tolerance1StdDevVert=0.5\nTolerance1Time=0\nTolerance1Observations=1\n";

// Measures on the board tracking the stations of the report's body.
void MeasureOnLBandBoard(const char* report, const std::function<void(Driver&)>& atMeasurement) {
  DeviceFolder device;
  NmeaSimulator sim{9600};
  EXPECT_TRUE(sim.ok());
  NovatelScript board;
  board.SetLogAnswer("log hpdebuga once", novatel::Ascii("HPDEBUGA", report));
  sim.SetResponder(board.Responder());
  sim.SetScript({novatel::Ascii("BESTPOSA",
                                "SOL_COMPUTED,OMNISTAR_HP,50.10205761,8.68724280,110.0,47.5,WGS84,0.05,0.05,0.08,"
                                "\"0\",1.0,0.0,9,9,9,9,0,0,0,0")},
                200);
  device.Write("Programs/Tarnwell.ini", kLBandRoverSettings);
  SessionOptions options;
  options.environment["TW_COM9"] = sim.slavePath();
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        NewMetricJob(d, L"Lb1");
        d.Tap(L"Instrument");
        d.WaitScreen(L"Instrument");
        EXPECT_EQ(d.TextOf(1216), L"LB rover");
        d.Tap(L"Connect");
        ChooseSystemOnConnect(d);
        // The correction link is offered next: none is wanted.
        d.WaitScreen(L"Correction Link");
        d.Tap(L"Done");
        d.WaitScreen(L"Lb1");
        d.WaitText(L"GNSS Measurement");
        board.ClearCommands();
        d.Tap(L"GNSS Measurement");
        d.WaitScreen(L"GNSS Measurement");
        atMeasurement(d);
        const std::vector<std::string> commands = board.Commands();
        EXPECT_NE(std::find(commands.begin(), commands.end(), "log hpdebuga once"), commands.end())
            << "the measurement asks for the tracked stations";
        d.Terminate();
      },
      options);
  EXPECT_TRUE(r.flowPassed);
}
}  // namespace

TEST(GnssFlowsLBand, AFixFromAnotherLBandStationIsRefused) {
  MeasureOnLBandBoard("1,0,0,0,1,303,41", [](Driver& d) {
    d.WaitText(L"Wrong reference station");
    EXPECT_FALSE(d.ShowsText(L"Complete"));
  });
}

TEST(GnssFlowsLBand, AFixFromTheProfilesLBandStationIsMeasured) {
  MeasureOnLBandBoard("1,0,0,0,2,101,40,303,41", [](Driver& d) {
    d.WaitText(L"Complete");
    EXPECT_FALSE(d.ShowsText(L"not checked"));
  });
}

namespace {
// The caster password "caster-pw" protected with a key file made at the path, which others may
// then read (so the program refuses it, rightly); false when it could not be protected.
bool ProtectWithARefusedKey(const std::filesystem::path& key, std::string& stored) {
  ::setenv("TW_SECRET_KEY_FILE", key.c_str(), 1);
  const bool made = gnssui::ProtectSecret("caster-pw", stored);
  ::unsetenv("TW_SECRET_KEY_FILE");
  if (made) std::filesystem::permissions(key, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
  return made;
}
}  // namespace

// The key file that protects the stored passwords is refused (others may read it; the refusal
// is right): the program says on screen why and how to mend it, and the NTRIP password stays
// in the settings as it was stored, the program left and started again included.
TEST(GnssFlowsSecrets, ARefusedKeyFileKeepsTheStoredPasswordAndSaysHowToMendIt) {
  DeviceFolder device;
  const std::filesystem::path key = device.Root() / "key" / "secret.key";
  std::string stored;
  ASSERT_TRUE(ProtectWithARefusedKey(key, stored));
  device.Write("Programs/Tarnwell.ini",
               std::string(kRoverSettings) + "NTRIPUsername=rover7\nNTRIPPassword=" + stored + "\n");
  SessionOptions options;
  options.environment["TW_SECRET_KEY_FILE"] = key.string();
  for (int run = 0; run < 2; ++run) {
    const SessionResult r = RunSession(
        device,
        [&](Driver& d) {
          d.WaitText(L"cannot be read");
          EXPECT_TRUE(d.ShowsText(tw::Utf8ToWide(key.string()))) << d.Describe();
          EXPECT_TRUE(d.ShowsText(L"chmod 600")) << d.Describe();
          if (run == 0) SavePicture(d, "secret-key-refused");
          d.Tap(L"OK");
          StartScreens(d);
          d.Terminate();  // the settings are saved as the program ends
        },
        options);
    ASSERT_TRUE(r.flowPassed) << "run " << run;
    const std::string ini = device.Read(device.Programs() / "Tarnwell.ini");
    EXPECT_NE(ini.find("\nNTRIPPassword=" + stored + "\r\n"), std::string::npos) << "run " << run << "\n" << ini;
  }
}

// While the key file is refused, a new caster password typed on the modem page is used for the
// session but cannot be stored: the page says so as it closes, why and how to mend the key, and
// the settings file keeps the password stored before (never the new one in the clear).
TEST(GnssFlowsSecrets, ANewPasswordTypedWhileTheKeyIsRefusedIsSaidNotToBeStored) {
  DeviceFolder device;
  const std::filesystem::path key = device.Root() / "key" / "secret.key";
  std::string stored;
  ASSERT_TRUE(ProtectWithARefusedKey(key, stored));
  // A receiver with an NTRIP caster through its modem; the debug view offers the link page
  // from the configuration menu without a connected receiver.
  device.Write("Programs/Tarnwell.ini",
               "[SETTINGS]\nViewDebug=YES\n[INSTRUMENT]\nType=4\nGNSSProfileRov=1\n[GNSS01]\n"
               "GNSSProfile=Modem rover\nGNSSMode=4\nGNSSModel=65537\nPort=9\nBaud=9600\nCorrectionMode=8\n"
               "MobileMode=8\nNTRIPPort=2101\nNTRIPPassword=" +
                   stored + "\n");
  SessionOptions options;
  options.environment["TW_SECRET_KEY_FILE"] = key.string();
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        d.WaitText(L"cannot be read");
        d.Tap(L"OK");
        NewMetricJob(d, L"Mod1");
        d.Tap(L"Instrument");
        d.WaitScreen(L"Instrument");
        EXPECT_EQ(d.TextOf(1216), L"Modem rover");
        d.TapId(kConfigure);
        d.WaitScreen(L"GNSS Configuration");
        d.Tap(L"Modem (Debug Only)");
        d.WaitScreen(L"Correction Link");
        d.TapId(gnssui::CPageGPSCfgLnk::kSetup);
        d.WaitScreen(L"Modem and Data Source");
        d.FillOption(L"Password", L"new-pass");
        d.Tap(L"Close");
        d.WaitText(L"cannot be stored");
        EXPECT_TRUE(d.ShowsText(L"chmod 600")) << d.Describe();
        SavePicture(d, "modem-password-not-stored");
        d.Tap(L"OK");
        d.WaitScreen(L"Correction Link");
        d.Terminate();  // the settings are saved as the program ends
      },
      options);
  ASSERT_TRUE(r.flowPassed);
  const std::string ini = device.Read(device.Programs() / "Tarnwell.ini");
  EXPECT_NE(ini.find("\nNTRIPPassword=" + stored + "\r\n"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("new-pass"), std::string::npos) << ini;
}

// The system ends the program (SIGTERM) while the coordinate-system choice, still being made,
// asks its question: the question ends, the choice never starts its own loop, and the program
// exits normally instead of waiting on a screen nobody sees.
TEST(GnssFlowsEnded, BySignalWhileTheChoiceOfSystemIsBeingMade) {
  DeviceFolder device;
  NmeaRover rover{kGga};
  ASSERT_TRUE(rover.ok());
  device.Write("Programs/Tarnwell.ini", kRoverSettings);
  SessionOptions options = rover.options;
  options.limit = std::chrono::seconds(60);
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        NewMetricJob(d, L"Gnss1");
        StartConnect(d);
        d.WaitText(L"The job's coordinate system could not be loaded");
        d.Terminate();
      },
      options);
  EXPECT_TRUE(r.flowPassed);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(device.Read(device.Programs() / "Tarnwell.ini").find("Gnss1"), std::string::npos);
}

// Pictures of the GNSS measurement screen (its status line and precisions) on the NMEA
// simulator's fix, portrait and landscape, into TW_SHOT_DIR (not a check: run by hand with
// --gtest_also_run_disabled_tests).
TEST(GnssFlowsPictures, DISABLED_MeasurementScreen) {
  ASSERT_TRUE(std::getenv("TW_SHOT_DIR"));
  for (const std::string screen : {"480x640", "640x480"}) {
    DeviceFolder device;
    NmeaRover rover{kGga};
    ASSERT_TRUE(rover.ok());
    device.Write("Programs/Tarnwell.ini", kRoverSettings);
    SessionOptions options = rover.options;
    options.screen = screen;
    const SessionResult r = RunSession(
        device,
        [&](Driver& d) {
          NewMetricJob(d, L"Gnss1");
          ConnectNmeaRover(d, L"Gnss1");
          OpenGnssMeasurement(d);
          SavePicture(d, "gnss-measurement-" + screen);
          d.Terminate();
        },
        options);
    EXPECT_TRUE(r.flowPassed);
  }
}
