// The Javad GRIL driver: its reply parser on built replies and records, on recorded GREIS
// streams and on the satellite sentences of recorded receivers (gpsd's decodings as the peer),
// and its command lists over a pseudo-terminal against the receiver's script.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <thread>

#include "app/gnss/GnssTime.h"
#include "app/gnss/drivers/G2Javad.h"
#include "app/gnss/drivers/G2Topcon.h"
#include "app/gnss/drivers/G2Novatel5.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/deviceport/PortFramer.h"
#include "testing/TempDeviceRoot.h"
#include "testing/FrameworkSession.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/GrilScript.h"
#include "testing/gnss/LinkRadioScript.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NmeaText.h"
#include "testing/gnss/ReceiverLink.h"
#include "testing/gnss/Str2StrCaster.h"
#include "testing/gnss/WaitFor.h"

namespace {

using tw::testing::FakeG2Host;
using tw::testing::GrilRecord;
using tw::testing::GrilScript;
using tw::testing::Nmea;
using tw::testing::NmeaSimulator;
using tw::testing::WaitFor;

struct Parser {
  FakeG2Host host;
  CGPSConfig config;
  G2Javad driver{&config, nullptr};
  int Feed(const std::string& s) { return driver.ParseData(s.data(), static_cast<int>(s.size())); }
  G2Data Latest() {
    G2Data d;
    driver.GetLatestData(d);
    return d;
  }
};

std::string NavPos(const std::string& valid, const std::string& solution, const std::string& speed = "36.0") {
  return GrilRecord("NP0A0,NAVPOS,x,123456.00," + valid + "," + solution +
                    ",{8,4},x,N51d07m00.000000s,W114d02m00.000000s,1061.250,x,x,0.9,1.2,0.011,0.025," + speed +
                    ",x,271.5,x,x,x,x,x,1.5");
}

TEST(JavadParser, RepliesRecordsAndSentences) {
  Parser p;
  // Acknowledgements, and an error reply.
  EXPECT_EQ(p.Feed("RE005%ack%"), 1);
  EXPECT_EQ(p.driver.m_ReplyStatus, 0);
  EXPECT_EQ(p.Feed("ER014{1,Bad command}%ack%"), 1);
  EXPECT_EQ(p.driver.m_ReplyStatus, 1);
  // A reply split over two lines is joined without the second header and tag.
  EXPECT_EQ(p.Feed("RE040%req%/par/rcv={id=00ABC,"), 0);
  EXPECT_EQ(p.Feed("RE020 %req% model=TRIUMPH,ver={main=\"3.6\"}}"), 1);
  G2Data r = p.Latest();
  EXPECT_EQ(r.Hardware.InfoText[0], L"00ABC");
  EXPECT_EQ(r.Hardware.InfoText[1], L"TRIUMPH");
  EXPECT_EQ(r.Hardware.InfoText[2], L"3.6");
  // Position records: R is fixed, D is code differential; km/h to m/s; an invalid one clears.
  p.config.Profile().AntennaHeight = 0.0;
  EXPECT_EQ(p.Feed(NavPos("0", "R")), 0);
  r = p.Latest();
  EXPECT_EQ(r.Position.SolutionType, gnss::kSolRtkFixed);
  EXPECT_NEAR(r.Position.Latitude, 51.116666666667, 1e-9);
  EXPECT_NEAR(r.Position.Longitude, -114.033333333333, 1e-9);
  EXPECT_NEAR(r.Position.Speed, 10.0, 1e-12);
  EXPECT_NEAR(r.Satellites.PDOP, 1.5, 1e-12);
  EXPECT_EQ(r.Satellites.SatellitesUsed, 12);
  EXPECT_EQ(r.Correction.Age, 1.5);
  p.Feed(NavPos("0", "D"));
  EXPECT_EQ(p.Latest().Position.SolutionType, gnss::kSolDgps);
  p.Feed(NavPos("1", "R"));
  EXPECT_EQ(p.Latest().Position.SolutionType, gnss::kSolNone);
  // A record with a wrong "@hh" is dropped and counted.
  std::string damaged = NavPos("0", "F");
  damaged[40] = damaged[40] == '1' ? '2' : '1';
  EXPECT_EQ(p.Feed(damaged), 0);
  EXPECT_EQ(p.driver.m_ChecksumFailures, 1);
  EXPECT_EQ(p.Latest().Position.SolutionType, gnss::kSolNone);
  // A data-link record without links.
  EXPECT_EQ(p.Feed(GrilRecord("DL005,DLINK,0")), 1);
  EXPECT_EQ(p.Latest().Correction.Format, L"None");
  EXPECT_EQ(p.Latest().Correction.Age, 99.0);
  // Satellite 35 is SBAS 122.
  EXPECT_EQ(p.Feed(Nmea("GPGSA,M,3,02,35,,,,,,,,,,,2.5,1.3,2.1")), 1);
  EXPECT_EQ(p.Feed(Nmea("GPGSV,1,1,2,02,45,120,44,35,30,200,40")), 1);
  r = p.Latest();
  ASSERT_EQ(r.Satellites.GetCount(), 2);
  EXPECT_EQ(r.Satellites.GetAt(1)->Prn, 122);
  EXPECT_EQ(r.Satellites.GetAt(1)->Used, 1);
  // Memory and files: bytes to kilobytes.
  EXPECT_EQ(p.Feed("RE02F%req%/par/dev/blk/a={size=1048576,free=524288}"), 1);
  EXPECT_EQ(p.Latest().Files.MemoryTotal, 1024);
  EXPECT_EQ(p.Feed("RE050%req%/log={a.jps={1500,2024Y03M05D09h15m02s},b.jps={2048000,2024Y03M06D10h11m12s}}"), 1);
  r = p.Latest();
  ASSERT_EQ(r.Files.GetCount(), 2);
  EXPECT_EQ(r.Files.GetAt(0)->SizeKB, 1);
  EXPECT_EQ(r.Files.GetAt(0)->Time, gnss::UtcFromFields(2024, 3, 5, 9, 15, 2));
  // Sizes past an int's range stand at its limits.
  EXPECT_EQ(p.Feed("RE02B%req%/par/dev/blk/a={size=5e48,free=-1e300}"), 1);
  EXPECT_EQ(p.Latest().Files.MemoryTotal, std::numeric_limits<int>::max());
  EXPECT_EQ(p.Latest().Files.MemoryFree, std::numeric_limits<int>::min());
  EXPECT_EQ(p.Feed("RE02F%req%/log={c.jps={5.2e51,2024Y03M05D09h15m02s}}"), 1);
  ASSERT_EQ(p.Latest().Files.GetCount(), 1);
  EXPECT_EQ(p.Latest().Files.GetAt(0)->SizeKB, std::numeric_limits<int>::max());
  // State polls: the state must be the tag's.
  struct State {
    const char* reply;
    int status;
  } states[] = {{"RE020%req-ready%/par/modem/c/state=ready", 0},
                {"RE020%req-off%/par/modem/c/state=ready", 1},
                {"RE020%req-connected%/par/net/tcpcl/state=connected", 0},
                {"RE020%req-off%/par/modem/c/state", 2}};
  for (const auto& s : states) {
    EXPECT_EQ(p.Feed(s.reply), 1) << s.reply;
    EXPECT_EQ(p.driver.m_ReplyStatus, s.status) << s.reply;
  }
  // The receiver's NTRIP client: caster lines through the client's own line check.
  const std::string table = "RE000%req%/par/net/tcpcl/ntrip/table=";
  EXPECT_EQ(p.Feed(table + "SOURCETABLE 200 OK"), 0);
  EXPECT_EQ(p.Feed(table + "STR;MP1;Town;RTCM 3.2;1004(1);2;GPS;NET;DEU;51.0;7.0;1;0;sNTRIP;none;B;N;9600;"), 0);
  EXPECT_EQ(p.Feed(table + "STR;M\"P;Town;RTCM 3.2;1004(1);2;GPS;NET;DEU;51.0;7.0;1;0;sNTRIP;none;B;N;9600;"), 0);
  EXPECT_EQ(p.Feed(table + "CAS;caster;2101;x;y;0;DEU;51;7"), 0);  // neither header, entry nor end
  EXPECT_EQ(p.Feed(table + "ENDSOURCETABLE"), 1);
  r = p.Latest();
  ASSERT_EQ(r.Sourcetable.GetCount(), 1);
  EXPECT_EQ(r.Sourcetable.GetAt(0)->Mountpoint, L"MP1");
}

// The first satellite answer of recorded receivers gives the satellites of gpsd's first SKY
// record: number (gpsd's svid, so SBAS 33-64 raised by 87), elevation, azimuth, signal, used.
TEST(GrilAndNovatelParsers, RecordedSatellitesMatchGpsd) {
  const std::regex satellite(
      R"(\{"PRN":\d+,"el":([\d.]+),"az":([\d.]+),"ss":([\d.]+),"used":(true|false),"gnssid":\d+,"svid":(\d+)\})");
  for (const char* name : {"isync.log", "polarx2.log"}) {
    const std::string base = std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/" + name;
    std::ifstream chk(base + ".chk");
    std::string line, sky;
    while (std::getline(chk, line))
      if (line.find("\"class\":\"SKY\"") != std::string::npos && line.find("\"satellites\"") != std::string::npos) {
        sky = line;
        break;
      }
    ASSERT_FALSE(sky.empty()) << name;
    std::vector<std::string> want;
    for (std::sregex_iterator it(sky.begin(), sky.end(), satellite), end; it != end; ++it)
      want.push_back((*it)[5].str() + " " + std::to_string(std::stoi((*it)[1])) + " " +
                     std::to_string(std::stoi((*it)[2])) + " " + std::to_string(std::stoi((*it)[3])) + " " +
                     ((*it)[4] == "true" ? "1" : "0"));
    std::sort(want.begin(), want.end());
    // One GSA and the GSV cycle that follows it.
    std::vector<std::string> sentences;
    std::ifstream log(base);
    bool gsa = false;
    while (std::getline(log, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      if (line.rfind("$GPGSA", 0) == 0) gsa = true, sentences.clear();
      if (gsa && (line.rfind("$GPGSA", 0) == 0 || line.rfind("$GPGSV", 0) == 0)) sentences.push_back(line);
      if (gsa && line.rfind("$GPGSV", 0) == 0) {
        int count = 0, index = 0;
        std::sscanf(line.c_str(), "$GPGSV,%d,%d", &count, &index);
        if (count == index) break;
      }
    }
    Parser javad;
    FakeG2Host host;
    CGPSConfig config;
    G2Novatel5 novatel(&config, nullptr);
    for (const auto& s : sentences) {
      javad.Feed(s);
      novatel.ParseData(s.data(), static_cast<int>(s.size()));
    }
    G2Data j, n;
    javad.driver.GetLatestData(j);
    novatel.GetLatestData(n);
    for (const G2Data* d : {&j, &n}) {
      std::vector<std::string> got;
      for (int i = 0; i < d->Satellites.GetCount(); ++i) {
        const G2DataSatellite* s = d->Satellites.GetAt(i);
        got.push_back(std::to_string(s->Prn) + " " + std::to_string(s->Elevation) + " " + std::to_string(s->Azimuth) +
                      " " + std::to_string(static_cast<int>(s->Signal[0])) + " " + std::to_string(s->Used));
      }
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, want) << name;
    }
  }
}

// Recorded GREIS streams through the text framing: the reset reply carries a tag no command of
// ours has, the binary records are no replies; nothing changes and nothing fails.
TEST(JavadParser, RecordedGreisStreamsChangeNothing) {
  for (const char* name :
       {"greis-reset.log", "greis-binary.log", "greis-def.log", "greis-test.log", "greis-test2.log"}) {
    std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string s = bytes.str();
    ASSERT_FALSE(s.empty()) << name;
    Parser p;
    const G2Data before = p.Latest();
    CPortFramer framer;
    framer.SetReadMode(1);
    framer.SetTerminators("\r\n");
    int answers = 0;
    for (size_t i = 0; i < s.size(); ++i)
      if (framer.Feed(static_cast<uint8_t>(s[i]), 0)) {
        const std::string_view m = framer.Message();
        std::string message(m);
        answers += p.Feed(message) == 1 && p.driver.m_ReplyStatus == 0 && message.find("%reset%") != std::string::npos;
      }
    EXPECT_EQ(answers, 0) << name;
    const G2Data after = p.Latest();
    EXPECT_EQ(after.Position.SolutionType, before.Position.SolutionType) << name;
    EXPECT_EQ(after.Position.Latitude, before.Position.Latitude) << name;
    EXPECT_EQ(after.Hardware.InfoText[0], before.Hardware.InfoText[0]) << name;
    // The receiver status says why nothing came.
    EXPECT_NE(after.ReceiverStatus.Find(L"binary"), -1) << name;
  }
}

// A receiver set to binary records gives nothing the driver reads: the receiver status says so
// at the first epoch, and takes it back once only text has come for a while.
TEST(JavadParser, BinaryRecordsAreNamedInTheReceiverStatus) {
  // One epoch: receiver time, position and velocity, epoch end (bodies as a receiver fills them).
  std::string epoch = std::string("~~005") + std::string("\x10\x27\x00\x00\x5A", 5);
  epoch += "PV02E" + std::string(46, '\x3F');
  epoch += std::string("||005") + std::string("\x10\x27\x00\x00\x33", 5) + "\r\n";
  Parser p;
  CPortFramer framer;
  framer.SetReadMode(1);
  framer.SetTerminators("\r\n");
  auto feed = [&](const std::string& bytes) {
    for (unsigned char c : bytes)
      if (framer.Feed(c, 0)) p.Feed(std::string(framer.Message()));
  };
  feed(Nmea("GPGSV,1,1,2,02,45,120,44,35,30,200,40") + "\r\n");
  EXPECT_TRUE(p.Latest().ReceiverStatus.IsEmpty());
  feed(epoch);
  const CString note = p.Latest().ReceiverStatus;
  EXPECT_NE(note.Find(L"binary"), -1);
  feed(epoch);
  EXPECT_EQ(p.Latest().ReceiverStatus, note);
  for (int i = 0; i < 60; ++i) feed(Nmea("GPGSV,1,1,2,02,45,120,44,35,30,200,40") + "\r\n");
  EXPECT_TRUE(p.Latest().ReceiverStatus.IsEmpty());
}

TEST(JavadDriver, PowerInDbm) {
  const int cases[][2] = {{500, 26}, {2000, 30}, {10, 15}, {1000, 30}, {100, 20}, {0, 15}};
  for (const auto& c : cases) EXPECT_EQ(G2Javad::PowerToDbm(c[0]), c[1]) << c[0];
}

// --- Over a pseudo-terminal ---------------------------------------------------------------------

class JavadLink : public tw::testing::ReceiverLink<G2Javad, GrilScript> {
 protected:
  JavadLink() : ReceiverLink(53, 0x80004) {}
  // The Topcon driver (receiver model code) in place of the Javad one.
  int ConnectTopcon(int code) {
    config.Profile().GNSSModel = code;
    topcon = &driver.make<G2Topcon>(&config, &port);
    driver->SetPortFlags(0, 0);
    driver->m_timing.secondMs = 100;
    return driver->StartTask(1);
  }
  // The controller's internet link to an NTRIP caster on loopback, the corrections going to
  // the data port COM57: at 9600 baud.
  void UseCasterOnLoopback(int casterPort) {
    structProfileG2& p = config.Profile();
    p.CorrectionMode = 1024;
    p.InternetMode = 8;
    p.InternetDataPort = 57;
    p.CorrectionBaud = 9600;
    p.NTRIPIPAddress = L"127.0.0.1";
    p.NTRIPPort = casterPort;
    p.NTRIPUsername = L"user";
    p.NTRIPPassword = L"secret";
  }
  G2Topcon* topcon = nullptr;
};

TEST_F(JavadLink, ConnectMeasureDisconnect) {
  ASSERT_EQ(Connect(), 1);
  char offs[64], arp[64];
  std::snprintf(offs, sizeof offs, "%%ack%%set,/par/ref/ant/offs,{0,0,%.3f}", config.GetAntennaHeight(1));
  std::snprintf(arp, sizeof arp, "%%ack%%set,/par/ref/ant/arpoffs,{0,0,%.3f}", config.GetAntennaHeight(2));
  const std::vector<std::string> expected = {
      "QUIT", "%req%print,/par/rcv:on", "%ack%dm,/cur/term", "%ack%set,/par/pos/minsnr,30",
      "%ack%set,/par/pos/datum/cur,W84", "%ack%set,/par/nmea/gp,off", "%req%print,/par/opts:on",
      "%ack%set,/par/lock/glo/fcn,{y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y}", "%ack%set,/par/pos/pd/dyn,1", offs, arp,
      "%ack%set,/par/pos/elm,10", "%ack%set,/par/out/elm/cur/log,10", "%ack%set,/par/out/elm/cur/term,10",
      "%ack%set,/par/pos/mode/cur,pd",
      // the rover without a link leaves base mode only
      "%ack%set,/par/base/mode/,off", "%ack%em,/cur/term,/msg/jps/AB:1", "%ack%em,/cur/term,/msg/jps/AP:1",
      "%ack%em,/cur/term,/msg/jps/NP:1"};
  EXPECT_EQ(Take(), expected);
  EXPECT_EQ(driver->SupportsGlonass(), 1);
  sim.SetScript({NavPos("0", "R") + "\r\n"}, 100);
  EXPECT_TRUE(WaitFor([&] {
    G2Data d;
    driver->GetLatestData(d);
    return d.Position.SolutionType == gnss::kSolRtkFixed;
  }));
  sim.SetScript({}, 0);
  const auto t0 = std::chrono::steady_clock::now();
  driver.reset();
  port.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
}

TEST_F(JavadLink, OperationsAndTheirCommands) {
  ASSERT_EQ(Connect(), 1);
  Take();
  EXPECT_EQ(driver->RequestHardwareInfo(), 1);
  G2Data d;
  driver->GetLatestData(d);
  EXPECT_EQ(d.Hardware.PowerText[2], L"12.1V");
  EXPECT_EQ(d.Hardware.PowerText[1], L"8.0V");
  EXPECT_EQ(driver->RequestSatelliteInfo(), 1);
  EXPECT_EQ(driver->RequestCorrectionInfo(), 1);
  driver->GetLatestData(d);
  EXPECT_EQ(d.Satellites.GetCount(), 5);
  EXPECT_EQ(d.Correction.Format, L"RTCM2");
  EXPECT_EQ(d.Correction.StationId, L"0042");
  EXPECT_EQ(d.Correction.MessageCount, 120);
  char file[32] = {};
  EXPECT_EQ(driver->QueryLogFile(file, sizeof file), 1);
  EXPECT_STREQ(file, "log0306a.jps");
  Take();
  EXPECT_EQ(driver->StartLogging("rover1", 1000), 1);
  EXPECT_EQ(driver->DeleteFile("*"), 1);
  EXPECT_EQ(driver->DeleteFile("/log/a.jps"), 1);
  EXPECT_EQ(driver->DeleteFile("a,b"), 0);
  EXPECT_EQ(driver->StartLogging("x\"y", 1000), 0);
  EXPECT_EQ(driver->SetRover(1), 1);  // no link yet: base mode off only
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"%ack%create,/log/rover1", "%ack%em,/cur/log,/msg/def:1.000000",
                                      "%ack%remove,/log/", "%ack%remove,/log/a.jps", "%ack%set,/par/base/mode/,off"}));
  double lat = 0, lon = 0, h = 0;
  EXPECT_EQ(driver->RequestBasePosition(&lat, &lon, &h), 1);
  EXPECT_NEAR(lat, 51.116666666667, 1e-9);
  EXPECT_NEAR(h, 1061.2, 1e-9);
  script.SetReply("%req%print,/par/base/mode:on", "RE018%req%/par/base/mode=off\r\n");
  lat = 7;
  EXPECT_EQ(driver->RequestBasePosition(&lat, &lon, &h), 0);
  EXPECT_EQ(lat, 7);
  // A base on port b with RTCM 3: position in degrees, minutes, seconds, phase-centre height.
  config.Profile().CorrectionMode = 4;
  config.Profile().CorrectionPort = 1;
  config.Profile().CorrectionMsg = 2;
  EXPECT_EQ(driver->GetCapabilities(), 111);
  Take();
  EXPECT_EQ(driver->StartLink(2, nullptr, -33.5, 151.25, 20.0, 7), 1);
  const auto c = Take();
  char pos[160];
  std::snprintf(pos, sizeof pos, "%%ack%%set,/par/ref/pos/gps/geo,{W84,S33d30m00.00000s,E151d15m00.00000s,%+.3lf}",
                20.0 + config.GetAntennaHeight(1));
  EXPECT_NE(std::find(c.begin(), c.end(), pos), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "%ack%dm,dev/ser/b"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "%ack%em,/dev/ser/b,/msg/rtcm3{/1004:1,/1012:1,/1006:10,/1008:10}"), c.end());
  EXPECT_EQ(c.back(), "%ack%em,/cur/term,/msg/jps/NP:1");
  // The internal modem polls its state until it is the one asked for.
  script.SetModemState("off");
  Take();
  EXPECT_EQ(driver->SetInternalUhfModem(0), 0);
  EXPECT_EQ(Take().size(), 2u);
}

// The receiver's internal UHF modem (port d): reading fills the page's record from the modem's
// replies, programming writes it back, and a second reading returns what was written.
TEST_F(JavadLink, InternalUhfModemFillsAndProgramsTheLinkRecord) {
  ASSERT_EQ(Connect(), 1);
  structProfileG2& p = config.Profile();
  p.CorrectionMode = 4;
  p.CorrectionPort = 2;
  p.RadioModel = 8192;
  Take();
  G2RadioInfo record;
  EXPECT_EQ(driver->StartLink(3, &record, 0, 0, 0, 0), 1);
  EXPECT_DOUBLE_EQ(record.frequency, 438125000.0);
  // 26 dBm is 398 mW (not the 0 W that whole watts would give); the modem's limits.
  EXPECT_EQ(record.power, 398);
  EXPECT_EQ(record.minPower, 100);
  EXPECT_EQ(record.maxPower, 1000);
  EXPECT_EQ(record.protocol, 7);
  ASSERT_EQ(record.protocolCount, 6);
  EXPECT_EQ(record.protocols[5], 13);
  EXPECT_EQ(record.scrambling, 1);
  EXPECT_EQ(record.spacing, 12500);
  // The protocol just read chooses the family whose settings are asked for.
  auto c = Take();
  EXPECT_NE(std::find(c.begin(), c.end(), "%req%print,/par/modem/c/uhf/link/protst/trm/space:on"), c.end());
  EXPECT_EQ(std::find(c.begin(), c.end(), "%req%print,/par/modem/c/uhf/link/protst/sim/scr:on"), c.end());

  record.frequency = 445500000.0;
  record.power = 1000;
  record.protocol = 12;
  record.scrambling = 3;
  record.spacing = 6250;
  EXPECT_EQ(driver->StartLink(4, &record, 0, 0, 0, 0), 1);
  EXPECT_EQ(script.UhfSetting("link/pwr"), "30");
  G2RadioInfo again;
  EXPECT_EQ(driver->StartLink(3, &again, 0, 0, 0, 0), 1);
  EXPECT_DOUBLE_EQ(again.frequency, 445500000.0);
  EXPECT_EQ(again.power, 1000);
  EXPECT_EQ(again.protocol, 12);
  EXPECT_EQ(again.spacing, 6250);
  EXPECT_EQ(again.scrambling, 3);

  // Replies that do not read leave the record as it was.
  G2RadioInfo kept;
  kept.power = 77;
  for (const auto& [path, value] :
       std::vector<std::pair<const wchar_t*, const wchar_t*>>{{L"/par/modem/c/uhf/link/pwr", L"high"},
                                                              {L"/par/modem/c/uhf/link/freq", L""},
                                                              {L"/par/modem/c/uhf/link/protst/stl/scr", L"1"},
                                                              {L"/par/modem/c/uhf/link/other", L"1"}})
    EXPECT_FALSE(G2Javad::ReadUhfReply(path, value, kept)) << path;
  EXPECT_EQ(kept.power, 77);
}

// The mount-point task on RTKLIB's caster, asked for a mount point the caster does not have:
// the wait dialog's message says so in the program's words, after its own.
TEST_F(JavadLink, AMountPointTheCasterDoesNotHaveIsSaidSo) {
  ASSERT_TRUE(tw::testing::StartFramework());
  host.libraryTexts = true;
  const int inPort = tw::testing::FreePort(), casterPort = tw::testing::FreePort();
  tw::testing::Str2Str caster(inPort, casterPort);
  ASSERT_TRUE(tw::testing::WaitListening(casterPort));
  NmeaSimulator data{9600};
  ASSERT_TRUE(data.ok());
  data.MapTo(L"COM57:");
  UseCasterOnLoopback(casterPort);
  config.Profile().NTRIPCasterMountpoint = L"VRS_GONE";
  ASSERT_EQ(Connect(), 1);
  ASSERT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  host.messages.clear();
  EXPECT_EQ(driver->StartTask(6), 0);
  ASSERT_EQ(host.messages.size(), 1u);
  const CString& said = host.messages[0];
  EXPECT_EQ(said.Find(CString(tw::res::TextOrMissing(26489).c_str())), 0) << said.ToUtf8();
  EXPECT_NE(said.Find(L"VRS_GONE is not on the caster"), -1) << said.ToUtf8();
}

// The controller's internet link with RTKLIB's str2str as the caster on loopback: the
// sourcetable test at the link's start, the mount point, and the caster's bytes on the
// controller's data port (a second pseudo-terminal) byte for byte.
TEST_F(JavadLink, InternetCorrectionsReachTheDataPort) {
  const int inPort = tw::testing::FreePort(), casterPort = tw::testing::FreePort();
  tw::testing::Str2Str caster(inPort, casterPort);
  ASSERT_TRUE(tw::testing::WaitListening(casterPort));
  ASSERT_TRUE(tw::testing::WaitListening(inPort));
  NmeaSimulator data{9600};
  ASSERT_TRUE(data.ok());
  data.MapTo(L"COM57:");
  UseCasterOnLoopback(casterPort);
  config.Profile().CorrectionMsg = 2;
  ASSERT_EQ(Connect(), 1);
  ASSERT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  // The start only tests the caster; the table the user chooses from is asked for on its own.
  ASSERT_EQ(driver->RequestSourcetable(0), 1);
  G2Data d;
  EXPECT_TRUE(WaitFor([&] { return driver->GetLatestData(d), d.Sourcetable.GetCount() == 1; }));
  ASSERT_EQ(driver->ConnectMountpoint("RTCM3", 0, 0), 1);
  data.ClearReceived();
  std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/raw/GMSD7_20121014.rtcm3", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string rtcm = bytes.str();
  ASSERT_FALSE(rtcm.empty());
  ASSERT_TRUE(tw::testing::FeedWhenJoined(inPort, rtcm, [&] { return data.Received(); }));
  // Byte for byte on the data port: the filler, then the corrections whole and in order.
  EXPECT_TRUE(WaitFor([&] { return tw::testing::EndsWith(data.Received(), rtcm); }, 15000))
      << data.Received().size() << " bytes for " << rtcm.size();
  const std::string got = data.Received();
  EXPECT_EQ(got.find_first_not_of('Z'), got.size() - rtcm.size());
  // The receiver takes them on its link port as RTCM 3.
  const auto c = Take();
  EXPECT_NE(std::find_if(c.begin(), c.end(),
                         [](const std::string& s) {
                           return s.rfind("%ack%set,/par/dev/ser/", 0) == 0 &&
                                  s.find("/imode,rtcm3") != std::string::npos;
                         }),
            c.end());
  driver->StopLink();
}

}  // namespace

// --- Topcon -------------------------------------------------------------------------------------

namespace {

TEST(TopconParser, DialectOfTheSharedParser) {
  FakeG2Host host;
  CGPSConfig config;
  G2Topcon t(&config, nullptr);
  auto feed = [&](const std::string& s) { return t.ParseData(s.data(), static_cast<int>(s.size())); };
  G2Data d;
  // The status comes from the tag after the header.
  EXPECT_EQ(feed("ER012%req%/par/x=1"), 1);
  EXPECT_EQ(t.m_ReplyStatus, 1);
  // A data-link record with two links takes the younger one; it answers nothing.
  EXPECT_EQ(feed(GrilRecord("DL040,DLINK,2,{a,R,0001,3.0,10,x,50},{b,T,0002,1.0,20,x,60}")), 0);
  t.GetLatestData(d);
  EXPECT_EQ(d.Correction.Format, L"RTCM3");
  EXPECT_EQ(d.Correction.MessageCount, 20);
  // The receiver's own error texts.
  EXPECT_EQ(feed("RE020%req%/par/ntrip/error=none"), 1);
  t.GetLatestData(d);
  EXPECT_EQ(d.Correction.LinkStatus, L"Connected to internet");
  struct State {
    const char* reply;
    int status;
  } states[] = {{"RE020%req-off%/par/ppp/state=disconnected", 0},
                {"RE020%req-data%/par/ntrip/state=data", 0},
                {"RE020%req-available%/par/mobile/state=off", 1}};
  for (const auto& s : states) {
    EXPECT_EQ(feed(s.reply), 1) << s.reply;
    EXPECT_EQ(t.m_ReplyStatus, s.status) << s.reply;
  }
  EXPECT_EQ(feed("RE020%req%/cur/term=/dev/ser/c"), 1);
}

class TopconLink : public JavadLink {};

TEST_F(TopconLink, ConnectSolutionChangesAndBase) {
  ASSERT_EQ(ConnectTopcon(0x1000001), 1);
  const std::vector<std::string> expected = {"QUIT",
                                             "%req%print,/par/rcv:on",
                                             "%ack%set,/par/dev/ser/a/echo,/dev/null",
                                             "%ack%set,/par/dev/ser/b/echo,/dev/null",
                                             "%ack%set,/par/dev/ser/c/echo,/dev/null",
                                             "%ack%set,/par/dev/ser/d/echo,/dev/null",
                                             "%ack%dm,/cur/term",
                                             "%ack%set,/par/pos/minsnr,30",
                                             "%ack%set,/par/pos/datum/cur,W84",
                                             "%req%print,/par/opts:on",
                                             "%ack%set,/par/lock/glo/fcn,{y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y}",
                                             "%ack%set,/par/pos/sys,{on,on}",
                                             "%ack%set,/par/pos/pd/dyn,1",
                                             "%ack%set,/par/ref/ant/offs,{0,0,0}",
                                             "%ack%set,/par/pos/elm,10",
                                             "%ack%set,/par/out/elm/cur/log,10",
                                             "%ack%set,/par/out/elm/cur/term,10",
                                             "%ack%set,/par/pos/mode/cur,pd",
                                             "%ack%set,/par/base/mode/,off",
                                             "em,/cur/term,/msg/jps/DL:1",
                                             "em,/cur/term,/msg/jps/AP:1",
                                             "em,/cur/term,/msg/jps/AB:1",
                                             "em,/cur/term,/msg/jps/NP:1"};
  // The outputs go out without waiting for an answer.
  EXPECT_TRUE(WaitFor([&] { return script.Commands().size() >= expected.size(); }));
  EXPECT_EQ(Take(), expected);
  // A new solution restarts the outputs from the queue thread; commands keep working meanwhile.
  sim.SetScript({NavPos("0", "R") + "\r\n", NavPos("0", "F") + "\r\n"}, 100);
  EXPECT_TRUE(WaitFor([&] {
    const auto c = script.Commands();
    return std::count(c.begin(), c.end(), "em,/cur/term,/msg/jps/NP:1") >= 2;
  }));
  EXPECT_EQ(driver->RequestHardwareInfo(), 1);
  sim.SetScript({}, 0);
  // A base: degrees, minutes and zero-padded seconds, the phase-centre height added.
  config.Profile().CorrectionMode = 4;
  config.Profile().CorrectionPort = 1;
  config.Profile().CorrectionMsg = 2;
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  Take();
  EXPECT_EQ(driver->StartLink(2, nullptr, -(45 + 30 / 60.0 + 15.5 / 3600.0), -10.0, 100.0, 5), 1);
  const auto c = Take();
  char pos[160];
  std::snprintf(pos, sizeof pos, "%%ack%%set,/par/ref/arp/glo/geo,{W84,S45d30m15.50000s,W10d0m00.00000s,%+.3lf}",
                100.0 + config.GetAntennaHeight(1));
  EXPECT_NE(std::find(c.begin(), c.end(), pos), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "%ack%set,/par/rtcm3/base/stid,5"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "%ack%em,/dev/ser/b,/msg/rtcm3{/1004:1,/1012:1,/1006:10,/1008:10}"), c.end());
  // The rover on the link port: the message stop ends with CR LF before the line end.
  sim.ClearReceived();
  EXPECT_EQ(driver->SetRover(2), 1);
  EXPECT_NE(sim.Received().find("%ack%dm,dev/ser/b\r\n\n\r"), std::string::npos);
  EXPECT_EQ(driver->GetCapabilities(), 111);
  // The modem's signal: 99 is no signal, the command refused.
  script.SetReply("at+csq", "+CSQ: 99,0\r\nOK\r\n");
  EXPECT_EQ(driver->SendCommand("at+csq\r\n", 0, 1, 1, 100), 1);
  script.SetReply("at+csq", "+CSQ: 17,0\r\nOK\r\n");
  EXPECT_EQ(driver->SendCommand("at+csq\r\n", 0, 1, 1, 100), 0);
}

// The KRV5's internal radio on port c, reached through the pass-through: the link settings are
// forced to 115200 8N1, the radio's channel map is read into the page's record (entries renamed by
// index, the current one found by its number), programming selects an entry by its number, and a
// rover start turns the radio switch to the radio.
TEST_F(TopconLink, Krv5InternalRadioReadProgrammedAndSwitched) {
  ASSERT_EQ(ConnectTopcon(0x1000001), 1);
  tw::testing::LinkRadioScript radio({4501, 4502, 4503, 4504});
  script.AttachRadio(&radio);
  sim.SetAnswer("++++", "@00\r\n");
  structProfileG2& p = config.Profile();
  p.CorrectionMode = 4;
  p.CorrectionPort = 2;
  p.RadioModel = 4096;
  p.CorrectionBaud = 9600;
  p.CorrectionMsg = 2;
  auto outputsOn = [&] {
    return WaitFor([&] {
      const auto all = script.Commands();
      return !all.empty() && all.back() == "em,/cur/term,/msg/jps/NP:1";
    });
  };
  EXPECT_TRUE(outputsOn());
  Take();
  ASSERT_EQ(radio.Answer("link chan 4503"), "@00\r\n");
  G2RadioInfo record;
  EXPECT_EQ(driver->StartLink(3, &record, 0, 0, 0, 0), 1);
  EXPECT_TRUE(outputsOn());
  const auto c = Take();
  EXPECT_NE(std::find(c.begin(), c.end(), "%ack%set,/par/dev/ser/c/rate,115200"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "%ack%set,/par/cur/term/echo,/dev/ser/c"), c.end());
  ASSERT_EQ(record.channelCount, 4);
  EXPECT_EQ(record.channels[3].label, L"3");
  EXPECT_DOUBLE_EQ(record.channels[3].value, 438143750.0);
  EXPECT_EQ(record.currentChannel, 2);
  EXPECT_EQ(record.minPower, 100);
  EXPECT_EQ(record.maxPower, 1000);
  EXPECT_EQ(record.power, 500);
  EXPECT_EQ(record.protocolCount, 3);
  EXPECT_EQ(radio.Power(), 500);  // the probe's power put back
  EXPECT_EQ(port.GetReadMode(), 1);
  EXPECT_EQ(driver->m_ParseMode.load(), 0);

  record.currentChannel = 3;
  record.protocol = 2;
  record.scrambling = 1;
  record.power = 800;
  EXPECT_EQ(driver->StartLink(4, &record, 0, 0, 0, 0), 1);
  EXPECT_TRUE(outputsOn());
  EXPECT_EQ(radio.Channel(), 4504);
  EXPECT_EQ(radio.Protocol(), 2);
  EXPECT_EQ(radio.Scrambling(), 1);
  EXPECT_EQ(radio.Power(), 800);
  EXPECT_EQ(radio.Saves(), 1);

  // Rover: the radio switch goes to the radio (0), then the rover on port c.
  Take();
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_TRUE(outputsOn());
  const auto r = Take();
  const auto sw = std::find(r.begin(), r.end(), "link rfsw 0");
  EXPECT_NE(sw, r.end());
  EXPECT_NE(std::find(sw, r.end(), "%ack%set,/par/dev/ser/c/imode,rtcm3"), r.end());
  EXPECT_EQ(radio.Saves(), 2);

  // Reading without a record, or a radio that does not answer, fails; the outputs come back on.
  EXPECT_EQ(driver->StartLink(3, nullptr, 0, 0, 0, 0), 0);
  EXPECT_TRUE(outputsOn());
  EXPECT_EQ(driver->m_LinkActive.load(), 1);
  script.AttachRadio(nullptr);
  sim.SetAnswer("++++", "");
  EXPECT_EQ(driver->StartLink(3, &record, 0, 0, 0, 0), 0);
  EXPECT_TRUE(outputsOn());
  EXPECT_EQ(port.GetReadMode(), 1);
}

}  // namespace

namespace {

// The receiver's GSM modem with its NTRIP client: the account, the PIN and the caster's password
// go into GRIL commands; the trace (under a device root of the test's own) shows none of them.
class JavadModemLink : public JavadLink {
 protected:
  void SetUp() override {
    root_ = tw::testing::MakeTempFolder().string();
    ASSERT_FALSE(root_.empty());
    tw::SetDeviceRoot(root_);
    std::filesystem::create_directories(root_ + "/Programs");
    JavadLink::SetUp();
    host.traceOn = 1;
    structProfileG2& p = config.Profile();
    p.CorrectionMode = 8;
    p.CorrectionPort = 1;
    p.MobileMode = 8;
    p.GSMUsername = L"gsmuser";
    p.GSMPassword = L"Gsm-Secret3";
    p.GSMAPN = L"internet";
    p.GSMPIN = L"975319";
    p.CorrectionBaud = 9600;
    p.CorrectionMsg = 2;
    p.NTRIPIPAddress = L"10.0.0.1";
    p.NTRIPPort = 2101;
    p.NTRIPUsername = L"caster";
    p.NTRIPPassword = L"Ntrip-Secret4";
    script.SetModemState("connect");
  }
  void TearDown() override {
    JavadLink::TearDown();
    tw::SetDeviceRoot("");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string Trace() {
    std::ifstream in(root_ + "/Programs/TraceGPS.txt", std::ios::binary);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  }
  std::string root_;
};

TEST_F(JavadModemLink, NtripClientKeepsSecretsOutOfTheTrace) {
  ASSERT_EQ(Connect(), 1);
  Take();
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  const auto c = Take();
  for (const char* want :
       {"%ack%set,/par/dev/ser/b/rate,9600", "%ack%set,/par/modem/c/type,gsm",
        "%ack%set,/par/net/ppp/gprs/user,gsmuser", "%ack%set,/par/net/ppp/gprs/passwd,Gsm-Secret3",
        "%ack%set,/par/modem/c/pin,\"975319\"", "%ack%set,/par/net/tcpcl/ntrip/addr,10.0.0.1",
        "%ack%set,/par/net/tcpcl/ntrip/passwd,\"Ntrip-Secret4\"", "%ack%set,/par/dev/tcpcl/a/imode,rtcm3"})
    EXPECT_NE(std::find(c.begin(), c.end(), want), c.end()) << want;
  EXPECT_EQ(driver->m_LinkActive.load(), 1);
  EXPECT_EQ(driver->ConnectMountpoint("MP1", 0, 1), 1);
  const auto m = Take();
  EXPECT_NE(std::find(m.begin(), m.end(), "%ack%set,/par/net/tcpcl/ntrip/mountpt,MP1"), m.end());
  EXPECT_NE(std::find(m.begin(), m.end(), "%ack%set,/par/net/tcpcl/ntrip/nmea,10"), m.end());
  // A mount point that would change the command is refused before anything is sent.
  EXPECT_EQ(driver->ConnectMountpoint("MP,1", 0, 0), 0);
  EXPECT_TRUE(Take().empty());

  // A password holding a field separator or a control character is refused, naming it, and
  // nothing of the account is sent.
  for (const wchar_t* bad : {L"a,b", L"a\"b", L"a}b", L"a b", L"a\rb"}) {
    config.Profile().NTRIPPassword = bad;
    EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
    for (const auto& s : Take()) EXPECT_EQ(s.find("ppp/gprs"), std::string::npos) << s;
  }
  config.Profile().NTRIPPassword = L"a,b";
  driver->StartLink(1, nullptr, 0, 0, 0, 0);
  EXPECT_NE(std::wstring(driver->m_LastError.GetString()).find(L"NTRIPPassword holds the character ','"),
            std::wstring::npos);

  driver.reset();
  port.Close();
  const std::string t = Trace();
  ASSERT_NE(t.find("ppp/gprs/passwd"), std::string::npos);
  for (const char* secret : {"Gsm-Secret3", "Ntrip-Secret4", "975319", "gsmuser"})
    EXPECT_EQ(t.find(secret), std::string::npos) << secret;
}

// The Topcon receiver's GSM modem (KRV5, terminal on port a, so the modem's data port is d) with
// its NTRIP client: the commands as the receiver takes them, account fields that would shift the
// command refused before any account command, and no secret in the trace.
TEST_F(JavadModemLink, TopconNtripClientCommandsAndSecrets) {
  ASSERT_EQ(ConnectTopcon(0x1000001), 1);
  EXPECT_TRUE(WaitFor([&] { return script.Commands().size() >= 23; }));
  Take();
  sim.SetAnswer("++++", "@00\r\n");
  script.SetReply("link rfsw", "1\r\n");
  script.SetReply("state temp", "@00\r\n");
  sim.SetAnswer("ate0", "OK\r\n");
  script.SetReply("at+csq", "+CSQ: 17,0\r\nOK\r\n");
  // The outputs go out without waiting for an answer: wait for the last before taking the list.
  auto outputsOn = [&] {
    return WaitFor([&] {
      const auto all = script.Commands();
      return !all.empty() && all.back() == "em,/cur/term,/msg/jps/NP:1";
    });
  };
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_TRUE(outputsOn());
  auto c = Take();
  auto tail = [](const std::vector<std::string>& all, const std::string& first) {
    const auto at = std::find(all.begin(), all.end(), first);
    return std::vector<std::string>(at, all.end());
  };
  EXPECT_NE(std::find(c.begin(), c.end(), "%ack%set,/par/pwr/switch/2,y"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "%ack%set,/par/dev/ser/b/rate,9600"), c.end());
  std::vector<std::string> account = tail(c, "%ack%set,/par/modem/c/pin,\"975319\"");
  account.resize(std::min<size_t>(account.size(), 23));
  const std::vector<std::string> expected = {"%ack%set,/par/modem/c/pin,\"975319\"",
                                             "%ack%set,/par/ppp/modem,arwest",
                                             "%ack%set,/par/ppp/debug,off",
                                             "%ack%set,/par/ppp/speed,115200",
                                             "%ack%set,/par/ppp/gprs/dial,\"*99***1#\"",
                                             "%ack%set,/par/modem/c/mode,off",
                                             "%req-off%print,/par/ppp/state:on",
                                             "%ack%set,/par/ppp/gprs/pdp/apn,\"internet\"",
                                             "%ack%set,/par/ppp/gprs/user,\"gsmuser\"",
                                             "%ack%set,/par/ppp/gprs/passwd,\"Gsm-Secret3\"",
                                             "%ack%set,/par/modem/c/mode,gprs",
                                             "%req-connected%print,/par/ppp/state:on",
                                             "%ack%set,/par/mobile/mode,off",
                                             "%req-off%print,/par/mobile/state:on",
                                             "%ack%set,/par/ntrip/debug,off",
                                             "%ack%set,/par/ntrip/mode,off",
                                             "%req-off%print,/par/ntrip/state:on",
                                             "%ack%set,/par/ntrip/caster/addr,10.0.0.1",
                                             "%ack%set,/par/ntrip/caster/port,2101",
                                             "%ack%set,/par/ntrip/caster/user,\"caster\"",
                                             "%ack%set,/par/ntrip/caster/passwd,\"Ntrip-Secret4\"",
                                             "%req%print,/par/ntrip/error:on",
                                             "em,/cur/term,/msg/jps/DL:1"};
  EXPECT_EQ(account, expected);
  EXPECT_EQ(topcon->LinkPort(), "d");
  EXPECT_EQ(driver->m_LinkActive.load(), 1);

  EXPECT_EQ(driver->ConnectMountpoint("MP1", 0, 1), 1);
  EXPECT_TRUE(outputsOn());
  c = tail(Take(), "%ack%set,/par/ntrip/mode,off");
  ASSERT_GE(c.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 5),
            (std::vector<std::string>{"%ack%set,/par/ntrip/mode,off", "%req-off%print,/par/ntrip/state:on",
                                      "%ack%set,/par/ntrip/data/port,/dev/ser/d", "%ack%set,/par/ntrip/caster/nmea,10",
                                      "%ack%set,/par/ntrip/caster/mountpt,MP1"}));
  c = tail(c, "%ack%set,/par/ntrip/mode,on");
  ASSERT_GE(c.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 5),
            (std::vector<std::string>{"%ack%set,/par/ntrip/mode,on", "%req-data%print,/par/ntrip/state:on",
                                      "%req%print,/par/ntrip/error:on", "%ack%set,/par/pos/pd/ref/clean,on",
                                      "%ack%set,/par/pos/pd/ref/keep,off"}));
  EXPECT_EQ(driver->ConnectMountpoint("MP,1", 0, 0), 0);
  EXPECT_TRUE(Take().empty());
  driver->RequestSourcetable(0);
  EXPECT_TRUE(outputsOn());
  c = Take();
  EXPECT_NE(std::find(c.begin(), c.end(), "%req-sourcetable%print,/par/ntrip/caster/table:on"), c.end());

  // A field that would shift the command is refused, naming it, before any account command.
  for (const wchar_t* bad : {L"a,b", L"a\"b", L"a{b", L"a b",
                             L"a\x01"
                             L"b"}) {
    config.Profile().NTRIPPassword = bad;
    EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
    EXPECT_TRUE(outputsOn());
    for (const auto& s : Take()) {
      EXPECT_EQ(s.find("/par/ppp/"), std::string::npos) << s;
      EXPECT_EQ(s.find("/par/modem/c/pin"), std::string::npos) << s;
      EXPECT_EQ(s.find("rover/mode"), std::string::npos) << s;
    }
    EXPECT_NE(std::wstring(driver->m_LastError.GetString()).find(L"NTRIPPassword"), std::wstring::npos);
  }

  // Without a link only the outputs are stopped and started again.
  config.Profile().CorrectionMode = 1;
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_TRUE(outputsOn());
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"%ack%dm,/cur/term", "em,/cur/term,/msg/jps/DL:1", "em,/cur/term,/msg/jps/AP:1",
                                      "em,/cur/term,/msg/jps/AB:1", "em,/cur/term,/msg/jps/NP:1"}));

  driver.reset();
  port.Close();
  const std::string t = Trace();
  ASSERT_NE(t.find("ppp/gprs/passwd"), std::string::npos);
  for (const char* secret : {"Gsm-Secret3", "Ntrip-Secret4", "975319", "gsmuser", "\"caster\""})
    EXPECT_EQ(t.find(secret), std::string::npos) << secret;
}

}  // namespace
