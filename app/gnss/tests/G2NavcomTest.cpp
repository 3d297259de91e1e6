// The bracket-protocol driver: its command lists against the receiver simulator over a
// pseudo-terminal, the packed corrections the simulator unpacks, and the reply table's blocks and
// lines with their edge cases.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/gnss/drivers/G2Navcom.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/deviceport/PortFramer.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NavcomScript.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/gnss/Str2StrCaster.h"
#include "testing/gnss/WaitFor.h"

namespace {

using namespace tw::testing;

int Feed(G2Base& d, const std::string& m) { return d.ParseData(m.data(), static_cast<int>(m.size())); }
// A block as the port frames it (without its line end).
std::string Block(const std::string& name, const std::string& payload) {
  return NavcomBlock(name, 1500, 345600000u, payload, false);
}

std::vector<std::string> Between(const std::vector<std::string>& all, const std::string& from, size_t count) {
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == from) return std::vector<std::string>(all.begin() + i, all.begin() + std::min(all.size(), i + count));
  return {};
}

class NavcomLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM62:");
    sim.SetChunkResponder(script.ChunkResponder());
    config.Profile().Port = 62;
    config.Profile().Baud = 9600;
    config.Profile().GNSSModel = 0x20000001;
    host.instrumentType = 4;
    clock.HoldForAnswers();
  }
  void TearDown() override {
    driver.reset();
    clock.Flow();
    port.Close();
  }
  int Connect() {
    driver.make(&config, &port);
    driver->SetPortFlags(0, 0);
    driver->m_timing.secondMs = 100;
    driver->m_pingPauseMs = 50;
    driver->m_listPauseMs[0] = driver->m_listPauseMs[1] = driver->m_listPauseMs[2] = 50;
    driver->m_logPauseMs[0] = driver->m_logPauseMs[1] = 10;
    driver->m_satListPauseMs = 300;
    return driver->StartTask(1);
  }
  std::vector<std::string> Take() {
    auto c = script.Commands();
    script.ClearCommands();
    return c;
  }

  tw::testing::PortTestClock clock;
  FakeG2Host host;
  NmeaSimulator sim{9600};
  NavcomScript script;
  CGPSConfig config;
  CGPSSerial port;
  tw::testing::HeldLink<G2Navcom> driver{clock};
};

TEST_F(NavcomLink, ConnectSendsTheInitialisationListVerbatim) {
  clock.KeepPauses();  // the file lists come during the driver's pauses
  config.Profile().ToleranceSVMask[0] = 12;
  config.Profile().RadioChannel = 0;
  ASSERT_EQ(Connect(), 1);
  const std::vector<std::string> want = {"[PING]",
                                         "[OUTPUT]NONE",
                                         "[OUTPUT]OK",
                                         "[OUTPUT]??",
                                         "[DATUM]DEFAULT",
                                         "[GEOIDALMODEL]NONE",
                                         "[FORCETALKERID]OFF",
                                         "[INPUTSWOPTION]",
                                         "[SOLIDEARTHTIDE]OFF",
                                         "[TRACKINGMODE]L2,ON,L2C,ON,L5,OFF,STARFIRE,ON,G1,ON,G2,ON",
                                         "[NAVMEASUSE]L1,ON,L2,ON,L2C,ON,L5,OFF,GLONASS,ON",
                                         "[DYNAMICS]MEDIUM",
                                         "[ANTENNAHEIGHT]ON,0,0,0",
                                         "[PDOPLIMIT]99",
                                         "[RTKFIXMODE]FIXED",
                                         "[RTKTIMEOUT]15",
                                         "[RTKFLOATTIMEOUT]300",
                                         "[RTKSYNCMODE]LOWLATENCY",
                                         "[NAVELEVMASK]12",
                                         "[TRACKELEVMASK]12",
                                         "[PRDGPSMODE]RTCM1,OFF",
                                         "[PRDGPSMODE]SFRTG,OFF",
                                         "[PRDGPSMODE]SFRTG,ON",
                                         "[PRDGPSTIMEOUT]SFRTG,1200",
                                         "[STARFIREALTSAT]OFF",
                                         "[OUTPUT]PVT1B,ONTIME,1,",
                                         "[OUTPUT]ECHODGPSB,ONCHANGE,,",
                                         "[OUTPUT]RTKSTATUS1B,ONTIME,1,"};
  EXPECT_EQ(Take(), want);
  EXPECT_EQ(driver->SupportsGlonass(), 1);
  G2Data d;
  ASSERT_TRUE(WaitFor([&] { return driver->GetLatestData(d) && d.Hardware.OptionText[4] == L"5Hz / 5Hz"; }));
  EXPECT_EQ(d.Hardware.OptionText[0], L"L1 L2");
  EXPECT_EQ(d.Hardware.OptionText[1], L"G1 G2");

  // Identity, memory and the satellite query; the answers reach the record.
  // A request that meets the output poll holding the send lock is answered "no reply"; on a
  // loaded machine that can happen, so each request is asked again until it is taken.
  EXPECT_TRUE(WaitFor([&] { return driver->RequestHardwareInfo() == 1; }));
  EXPECT_TRUE(WaitFor([&] { return driver->RequestMemoryInfo() == 1; }));
  EXPECT_TRUE(WaitFor([&] { return driver->RequestSatelliteInfo() == 1; }));
  EXPECT_TRUE(WaitFor([&] { return driver->RequestCorrectionInfo() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return driver->GetLatestData(d) && d.LBand.QuickStartState == L"3"; }));
  EXPECT_EQ(d.Hardware.InfoText[0], L"SF-3050/SN 12345/REV B");
  EXPECT_EQ(d.Hardware.InfoText[2], L"4.5.6");
  EXPECT_EQ(d.Hardware.InfoText[7], L"1.0.0");
  EXPECT_EQ(d.Hardware.PowerText[0], L"7.3V Charging 25.0\u00B0C");
  EXPECT_EQ(d.Hardware.HardwareFlags, 1);
  EXPECT_EQ(d.Files.MemoryTotal, 2048);
  EXPECT_EQ(d.Files.MemoryFree, 1024);
  ASSERT_EQ(d.Satellites.GetCount(), 1);
  EXPECT_EQ(d.Satellites.GetAt(0)->Prn, 5);
  EXPECT_EQ(d.Satellites.GetAt(0)->Azimuth, 200);
  EXPECT_DOUBLE_EQ(d.Satellites.GetAt(0)->Signal[0], 45.0);
  EXPECT_EQ(d.LBand.ServiceName, L"PAC-W, 143.5E");
  EXPECT_EQ(d.LBand.TrackingStatus, L"Locked");
  EXPECT_EQ(d.LBand.LicenceText, L"Licensed/Enabled");
  EXPECT_EQ(d.LBand.ServiceText3, L"Global License");
  EXPECT_EQ(d.LBand.ServiceStatus, L"Completed");

  // The simulator's log: a file listing names the logged file; "*" deletes every other file,
  // skips the logged one and says so.
  Take();
  char name[64];
  EXPECT_EQ(driver->QueryLogFile(name, sizeof name), 1);
  EXPECT_STREQ(name, "FILE0002.NCT");
  EXPECT_EQ(Take(), (std::vector<std::string>{"[FSDRIVE]A:", "[FSCD]\"\\datalog\"", "[FSDIR]A:", "[LOGFILE]"}));
  EXPECT_EQ(driver->DeleteFile("*"), 0);
  auto c = Take();
  EXPECT_EQ(std::count(c.begin(), c.end(), "[FSDELETE]\"FILE0001.NCT\""), 1);
  EXPECT_EQ(std::count(c.begin(), c.end(), "[FSDELETE]\"FILE0002.NCT\""), 0);
  EXPECT_EQ(driver->m_LastError, L"<35535>");
  // A name that would leave its quotes or name a path is refused.
  EXPECT_EQ(driver->DeleteFile("A\"B"), 0);
  EXPECT_EQ(driver->DeleteFile("..\\X"), 0);
  c = Take();
  EXPECT_EQ(std::count_if(c.begin(), c.end(), [](const std::string& s) { return s.rfind("[FSDELETE]", 0) == 0; }), 0);
  // Nothing logged: "<auto-name>" and 0.
  script.SetLoggedFile("");
  EXPECT_EQ(driver->QueryLogFile(name, sizeof name), 0);
  EXPECT_STREQ(name, "<auto-name>");

  // Logging at 100 ms on a 5 Hz receiver logs every 0.20 s, after the message.
  Take();
  EXPECT_EQ(driver->StartLogging("x", 100), 1);
  c = Take();
  ASSERT_EQ(c.size(), 16u);
  EXPECT_EQ(c[1], "[OUTPUT]PVT1B,ONTIME,0.20,FH1");
  EXPECT_EQ(c[14], "[OUTPUT]TXRXINFOA,ONTIME,0.20,FH1");
  EXPECT_EQ(c[15], "[LOGFILE]A:,START");
  EXPECT_EQ(driver->m_LastError, L"<35571>");
}

TEST_F(NavcomLink, StatusBlocksNeverReleaseAnotherCommand) {
  ASSERT_EQ(Connect(), 1);
  // The RTK status streams every second; a cold start the receiver never answers still times out.
  sim.SetScript({NavcomBlock("RTKSTATUS1B", 1500, 1000, std::string(20, '\0'))}, 30);
  script.Silent("[COLDSTART]");
  EXPECT_EQ(driver->ResetReceiver(), 0);
  // The block a command asked for answers it.
  EXPECT_EQ(driver->RequestSatelliteInfo(), 1);
  sim.SetScript({}, 0);
}

TEST_F(NavcomLink, LinkBaseRoverAndStarFireCommands) {
  clock.KeepPauses();  // the satellite list comes during the driver's pause
  ASSERT_EQ(Connect(), 1);
  Take();
  auto& p = config.Profile();
  p.CorrectionMode = 4;
  p.RadioModel = 0x40000;
  p.CorrectionPort = 2;
  p.CorrectionMsg = 4;
  p.ToleranceReferenceID[0] = -5;
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(Between(Take(), "[RADIO]ON", 5),
            (std::vector<std::string>{"[RADIO]ON", "[PRDGPSMODE]RTCM1,ON", "[PRDGPSTIMEOUT]RTCM1,300",
                                      "[RTKMODE]ROVER,CMR,0,,", "[OUTPUT]NMEAGGA,ONTIME,60,RADIO"}));
  // Radio query and programming through the link record.
  G2RadioInfo radio;
  EXPECT_EQ(driver->StartLink(3, &radio, 0, 0, 0, 0), 1);
  EXPECT_DOUBLE_EQ(radio.frequency, 450125000.0);
  EXPECT_EQ(radio.power, 500);
  EXPECT_EQ(radio.maxPower, 1000);
  radio.frequency = 451000000.0;
  radio.power = 1000;
  EXPECT_EQ(driver->StartLink(4, &radio, 0, 0, 0, 0), 1);
  auto c = Take();
  EXPECT_NE(std::find(c.begin(), c.end(), "[RADIO],451.00000,1000,-118,1"), c.end());
  // Base: RTCM 2 with message kind 3 sends no mode command; CMR+ sends its own.
  p.CorrectionMsg = 1;
  p.CorrectionMsgRTCM = 3;
  p.ReferenceID = 7;
  EXPECT_EQ(driver->SetBase(47.5, -8.25, 400.0, 7), 1);
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"[PRDGPSMODE]RTCM1,OFF", "[PRDGPSMODE]SFRTG,OFF",
                                      "[REFSTNPOS]47,30,00.00000,-8,15,00.00000,400.000", "[OUTPUT]NONE,,,RADIO"}));
  p.CorrectionMsg = 8;
  EXPECT_EQ(driver->SetBase(47.5, -8.25, 400.0, 7), 1);
  EXPECT_EQ(Take().back(), "[RTKMODE]BaseCMRPLUS,,7,RADIO,STATIC,Auto");
  // Rover formats without a mode command.
  EXPECT_EQ(driver->SetRover(-1), 1);
  EXPECT_EQ(driver->SetRover(16), 1);
  EXPECT_TRUE(Take().empty());
  // A refused command fails the link; outputs restart and the link still counts as active.
  script.Refuse("[RTKMODE]ROVER,RTCM,0,,");
  p.CorrectionMsg = 1;
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(Take().back(), "[OUTPUT]RTKSTATUS1B,ONTIME,1,");
  EXPECT_EQ(driver->m_LinkActive.load(), 1);

  // The StarFire alternate satellite: out-of-range satellites and frequencies send nothing.
  struct Case {
    int id;
    double mhz;
    int result;
  } cases[] = {{681, 15.5, 0}, {400, 16.01, 0}, {319, 15.5, 0}, {320, 15.0, 1}, {680, 16.0, 1}};
  p.RadioChannel = 1;
  for (const auto& k : cases) {
    p.RadioProtocol = k.id;
    p.RadioFrequency = k.mhz;
    EXPECT_EQ(driver->ApplyStarFireSatellite(), k.result) << k.id;
    EXPECT_EQ(Take().size(), k.result ? 2u : 0u) << k.id;
  }
  // The satellite list query fills the record (60 entries at most) and the profile.
  script.SetSatelliteListSize(61);
  G2RadioInfo lband;
  EXPECT_EQ(driver->StartLBand(3, &lband), 1);
  EXPECT_EQ(lband.channelCount, 60);
  EXPECT_EQ(lband.channels[0].label, L"0,1545.0,1");
  EXPECT_EQ(p.RadioProtocol, 600);
  EXPECT_DOUBLE_EQ(p.RadioFrequency, 15.468);
  EXPECT_EQ(driver->StopLink(), 1);
}

TEST_F(NavcomLink, CorrectionsArePackedIntoBlocksTheReceiverUnpacks) {
  ASSERT_EQ(Connect(), 1);
  std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/raw/GMSD7_20121014.rtcm3", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string rtcm = s.str().substr(0, 1025);
  ASSERT_EQ(rtcm.size(), 1025u);
  EXPECT_EQ(driver->SendCorrections(rtcm.data(), 1025), 1);
  ASSERT_TRUE(WaitFor([&] { return script.Unpacked().size() == 1025; }));
  EXPECT_EQ(script.Unpacked(), rtcm);
  EXPECT_EQ(script.BlockSizes(), (std::vector<int>{537, 537, 26}));
  EXPECT_EQ(script.BadBlocks(), 0);
  EXPECT_EQ(driver->SendCorrections(nullptr, 5), 0);
  EXPECT_EQ(driver->SendCorrections(rtcm.data(), 0), 0);
  // The one-byte block: L = 12 and its complement, seven zero bytes, the byte XOR 0x55.
  const std::string one = G2Navcom::PackBlock(reinterpret_cast<const unsigned char*>("\x01"), 1);
  ASSERT_EQ(one.size(), 26u);
  EXPECT_EQ(one.substr(7, 4), std::string("\x0C\x00\xF3\xFF", 4));
  EXPECT_EQ(one[18], '\x54');
}

// RTKLIB's str2str as the caster on loopback: through the controller's internet link the
// caster's bytes reach the receiver inside "[PACKB]" blocks, which the simulator unpacks byte for
// byte.
TEST_F(NavcomLink, CasterBytesReachTheReceiverInPackedBlocks) {
  const int inPort = FreePort(), casterPort = FreePort();
  Str2Str caster(inPort, casterPort);
  ASSERT_TRUE(WaitListening(casterPort));
  ASSERT_TRUE(WaitListening(inPort));
  auto& p = config.Profile();
  p.CorrectionMode = 1024;
  p.InternetMode = 8;
  p.NTRIPIPAddress = L"127.0.0.1";
  p.NTRIPPort = casterPort;
  p.NTRIPUsername = L"user";
  p.NTRIPPassword = L"secret";
  p.CorrectionMsg = 2;
  ASSERT_EQ(Connect(), 1);
  ASSERT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(driver->ConnectMountpoint("RTCM\"3", 0, 0), 0);
  ASSERT_EQ(driver->ConnectMountpoint("RTCM3", 0, 0), 1);
  std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/raw/GMSD7_20121014.rtcm3", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string rtcm = bytes.str().substr(0, 60000);
  ASSERT_TRUE(tw::testing::FeedWhenJoined(inPort, rtcm, [&] { return script.Unpacked(); }));
  // Byte for byte out of the blocks: the filler, then the corrections whole and in order.
  EXPECT_TRUE(WaitFor([&] { return tw::testing::EndsWith(script.Unpacked(), rtcm); }, 20000))
      << script.Unpacked().size() << " bytes for " << rtcm.size();
  const std::string got = script.Unpacked();
  EXPECT_EQ(got.find_first_not_of('Z'), got.size() - rtcm.size());
  EXPECT_EQ(script.BadBlocks(), 0);
  for (int size : script.BlockSizes()) EXPECT_LE(size, 512 + 25);
  EXPECT_EQ(driver->StopLink(), 1);
}

TEST_F(NavcomLink, SilentReceiverFailsTheCheckAfterThreePings) {
  driver.make(&config, &port);
  driver->m_timing.secondMs = 100;
  driver->m_pingPauseMs = 150;
  script.Silent("[PING]");
  ASSERT_EQ(port.Open(driver->MonitorThreadId(), 62, 9600, 8, 0, 0), CGPSSerial::kOpened);
  const int64_t t0 = clock.SteadyMs(), p0 = clock.PausedMs();
  {
    tw::testing::PortTestClock::NothingComes silent(clock);
    EXPECT_EQ(driver->CheckReceiver(), 0);
  }
  // The waits and the pauses between the pings, on the clock.
  EXPECT_GE(clock.SteadyMs() - t0 + clock.PausedMs() - p0, 100 + 100 + 150 + 500);
  // The waits passed at once: the receiver reads the pings in its own time.
  EXPECT_TRUE(WaitFor([&] { return script.Commands().size() >= 3; }));
  EXPECT_EQ(Take(), (std::vector<std::string>{"[PING]", "[PING]", "[PING]"}));
}

TEST(NavcomParser, PositionBlocks) {
  FakeG2Host host;
  CGPSConfig config;
  G2Navcom n(&config, nullptr);
  G2Data& w = n.m_WorkingData;
  NavcomPvt v;
  // Mode 5 (RTK fixed) with three used satellites: no solution, the RTK format, a 3-D fix.
  v.gpsUsed = 0x7;
  v.mode = 0x54;
  EXPECT_EQ(Feed(n, Block("PVT1B", NavcomPvtPayload(v))), 0);
  EXPECT_EQ(w.Position.SolutionType, gnss::kSolNone);
  EXPECT_EQ(w.Correction.Format, L"CMR");
  EXPECT_EQ(w.Correction.LinkStatus, L"3D Solution");
  EXPECT_NEAR(w.Position.Latitude, 47.5, 1e-7);
  EXPECT_NEAR(w.Position.Longitude, 8.25, 1e-7);
  EXPECT_NEAR(w.Position.Height, 450.0, 1e-9);
  EXPECT_EQ(w.Position.Time, G2Base::GpsTimeToTime(1500, 345600));
  // Modes and sub-modes.
  struct Mode {
    int mode, solution;
    const wchar_t* format;
  } modes[] = {{0x00, 8, L"None"},
               {0x12, 256, L"(DGPS) StarfireGPS"},
               {0x13, 32, L"(DGPS) RTCM1"},
               {0x10, 64, L"(DGPS) WAAS"},
               {0x1F, 32, L"(DGPS) Unknown"},
               {0x20, 4096, L"StarFire Dual"},
               {0x3A, 2048, L"RTCM3.1"},
               {0x40, 0x4000, L"StarFire RTK-X"},
               {0x7B, 0x8000, L"Unknown"},
               {0x80, 512, L"StarFire Degrade"},
               {0x90, 2, L"Unknown"}};
  v.gpsUsed = 0x1F;
  for (const auto& m : modes) {
    v.mode = m.mode;
    Feed(n, Block("PVT1B", NavcomPvtPayload(v)));
    EXPECT_EQ(w.Position.SolutionType, m.solution) << m.mode;
    EXPECT_EQ(w.Correction.Format, m.format) << m.mode;
  }
  // No 3-D solution: the failure text.
  v.flags = 0;
  v.failure = 6;
  Feed(n, Block("PVT1B", NavcomPvtPayload(v)));
  EXPECT_EQ(w.Position.SolutionType, gnss::kSolNone);
  EXPECT_EQ(w.Correction.LinkStatus, L"Navigation PDOP too high");
  v.flags = 4;
  // Age 0 reads as no corrections; DOP bytes; GLONASS mask bit 0 is satellite 38.
  v.age = 0;
  v.dop[0] = v.dop[1] = 0xFF, v.dop[2] = 0x0A;
  v.gloSet = true;
  v.gloUsed = 1;
  G2DataSatellite s38;
  s38.Prn = 38;
  w.Satellites.Add(s38);
  Feed(n, Block("PVT1B", NavcomPvtPayload(v)));
  EXPECT_EQ(w.Correction.Age, 99.0);
  EXPECT_NEAR(w.Satellites.HDOP, 36.06, 0.01);
  EXPECT_DOUBLE_EQ(w.Satellites.VDOP, 1.0);
  EXPECT_EQ(w.Satellites.GetAt(0)->Used, 1);
  EXPECT_EQ(w.Satellites.SatellitesUsed, 6);
  v.dop[2] = 0xFF;
  Feed(n, Block("PVT1B", NavcomPvtPayload(v)));
  EXPECT_EQ(w.Satellites.PDOP, 0.0);
  // Courses: south 180, east 90, west 270 (brought into 0..360).
  struct Course {
    int vn, ve;
    double course;
  } courses[] = {{-1024, 0, 180.0}, {0, 1024, 90.0}, {0, -1024, 270.0}, {1024, 0, 0.0}};
  for (const auto& k : courses) {
    v.vNorth = k.vn, v.vEast = k.ve;
    Feed(n, Block("PVT1B", NavcomPvtPayload(v)));
    EXPECT_NEAR(w.Position.Course, k.course, 1e-9);
    EXPECT_NEAR(w.Position.Speed, 1.0, 1e-9);
  }
  // Satellite sets announced beyond the block, and a wrong CRC: nothing changes.
  const double lat = w.Position.Latitude;
  v.latitude = 10.0;
  std::string payload = NavcomPvtPayload(v);
  payload[49] = 0x1F;  // five sets announced, two present
  Feed(n, Block("PVT1B", payload));
  std::string bad = Block("PVT1B", NavcomPvtPayload(v));
  bad[20] ^= 1;
  const int failures = n.m_ChecksumFailures.load();
  Feed(n, bad);
  EXPECT_EQ(n.m_ChecksumFailures.load(), failures + 1);
  EXPECT_EQ(w.Position.Latitude, lat);
}

TEST(NavcomParser, StatusBlocksAndTextReplies) {
  FakeG2Host host;
  CGPSConfig config;
  G2Navcom n(&config, nullptr);
  G2Data& w = n.m_WorkingData;
  // Channels: PRN 130 (SBAS) not listed; a GPS channel at state 7 listed without signals; a count
  // that runs past the block drops it.
  std::string ch(9, '\0');
  ch[8] = 2;
  ch += Le32Bytes(130u | (1u << 8) | (30u << 16)) + std::string(1, 0) + std::string(1, 0) +
        std::string(1, static_cast<char>(12 << 3)) + std::string(1, 100) + std::string(2, 0);
  ch += Le32Bytes(9u | (1u << 8) | (30u << 16)) + std::string(1, 0) + std::string(1, 0) +
        std::string(1, static_cast<char>(7 << 3)) + std::string(1, 100) + std::string(2, 0);
  EXPECT_EQ(Feed(n, Block("CHNLSTATUS1B", ch)), 0);  // nobody asked for it
  ASSERT_EQ(w.Satellites.GetCount(), 1);
  EXPECT_EQ(w.Satellites.GetAt(0)->Prn, 9);
  EXPECT_EQ(w.Satellites.GetAt(0)->Signal[0], 0.0);
  std::string over = ch;
  over[8] = 3;
  Feed(n, Block("CHNLSTATUS1B", over));
  EXPECT_EQ(w.Satellites.GetCount(), 1);
  // Licence entries with bit 2 are skipped, the block still publishes.
  w.LBand.ServiceText1 = L"kept";
  std::string lic = std::string(1, 1) + std::string(5, 0) + std::string(16, 0);
  lic[6 + 1] = 4;
  Feed(n, Block("SFLICENSEB", lic));
  EXPECT_EQ(w.LBand.ServiceText1, L"kept");
  // Echoed corrections: RTCM 3 1005 never sets the station; 1004 does, once.
  auto rtcm3 = [](int number, int station) {
    std::string p = {static_cast<char>(112), '\xD3', 0, 20};
    p.push_back(static_cast<char>(number >> 4));
    p.push_back(static_cast<char>(((number & 15) << 4) | (station >> 8)));
    p.push_back(static_cast<char>(station & 0xFF));
    return p + std::string(10, 0);
  };
  Feed(n, Block("ECHODGPSB", rtcm3(1005, 77)));
  EXPECT_TRUE(w.Correction.StationId.IsEmpty());
  Feed(n, Block("ECHODGPSB", rtcm3(1004, 611)));
  EXPECT_EQ(w.Correction.StationId, L"611");
  EXPECT_EQ(w.Correction.MessageCount, 2);
  // RTCM 2 type 18 from station 0x123; CMR with its 5-bit id.
  Feed(n, Block("ECHODGPSB", std::string{64, 0x66, static_cast<char>((18 << 2) | 1), 0x23, 0, 0}));
  EXPECT_EQ(w.Correction.StationId, L"291");
  Feed(n, Block("ECHODGPSB", std::string{96, 0, static_cast<char>(0x93), 0, static_cast<char>(0xE5)}));
  EXPECT_EQ(w.Correction.StationId, L"5");
  // Text rules: "[OK]" with nothing pending answers nothing; "[??]" refuses.
  EXPECT_EQ(Feed(n, "[OK]"), 0);
  EXPECT_EQ(Feed(n, "[??]"), 1);
  EXPECT_EQ(n.m_ReplyStatus.load(), 1);
  EXPECT_EQ(Feed(n, "[FSDIR]DRIVE NOT SELECTED"), 1);
  EXPECT_EQ(n.m_ReplyStatus.load(), 1);
  EXPECT_EQ(Feed(n, "[RTGQUICKSTART]1,2,3"), 0);
  EXPECT_EQ(Feed(n, "[BATSTAT]BAT2,x,7.4"), 0);
  // The field splitter: a bracketed group is a field of its own; braces and quotes hold commas.
  EXPECT_EQ(G2Navcom::SplitFields("[OK]PING"), (std::vector<std::string>{"[OK]", "PING"}));
  EXPECT_EQ(G2Navcom::SplitFields("[A]x,{b,c},\"d,e\";f*g"),
            (std::vector<std::string>{"[A]", "x", "b,c", "\"d,e\"", "f", "g"}));
  EXPECT_TRUE(G2Navcom::SplitFields("").empty());
}

TEST(NavcomParser, TheOtherProtocolsLogChangesNothing) {
  FakeG2Host host;
  CGPSConfig config;
  G2Navcom n(&config, nullptr);
  std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/navcom.log", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string raw = s.str();
  ASSERT_GT(raw.size(), 1000u);
  CPortFramer framer;
  framer.SetReadMode(256);
  framer.SetTerminators("\r\n");
  int answers = 0;
  for (char c : raw)
    if (framer.Feed(static_cast<uint8_t>(c), 0)) answers += Feed(n, std::string(framer.Message()));
  EXPECT_EQ(answers, 0);
  G2Data fresh;
  EXPECT_EQ(n.m_WorkingData.Position.Latitude, fresh.Position.Latitude);
  EXPECT_EQ(n.m_WorkingData.Satellites.GetCount(), 0);
  EXPECT_TRUE(n.m_WorkingData.Correction.StationId.IsEmpty());
}

}  // namespace
