// The driver of Septentrio-style receivers against its simulator script over a pseudo-terminal
// (connect, the PVT poll, the power controller, rover and base, the modem link in both AT
// dialects, files) and its SBF and text rules on the parser alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/gnss/G2.h"
#include "app/gnss/GnssTime.h"
#include "app/gnss/drivers/G2Altus.h"
#include "testing/PeerTool.h"
#include "testing/TempDeviceRoot.h"
#include "testing/gnss/AltusScript.h"
#include "testing/gnss/NmeaText.h"
#include "testing/gnss/ModemAccounts.h"
#include "testing/gnss/ReceiverLink.h"
#include "testing/gnss/TraceFolder.h"
#include "testing/gnss/WaitFor.h"

namespace {

using tw::testing::AltusScript;
using tw::testing::SbfBlock;
using tw::testing::WaitFor;
using Lines = std::vector<std::string>;

bool Contains(const Lines& lines, const std::string& s) {
  return std::find(lines.begin(), lines.end(), s) != lines.end();
}

class AltusLink : public tw::testing::ReceiverLink<G2Altus, AltusScript> {
 protected:
  AltusLink() : ReceiverLink(72, 0x10002) {}
  int ConnectAltus() {
    driver.make(&config, &port);
    driver->SetPortFlags(0, 0);
    driver->m_timing.secondMs = 100;
    driver->m_checkSettleMs = 10;
    driver->m_escapeSettleMs = 10;
    driver->m_loginPauseMs = 10;
    driver->m_signalPauseMs = 10;
    return driver->StartTask(1);
  }
  Lines TakeCommands() {
    Lines out;
    for (const auto& s : Take())
      if (s != "exeSBFOnce, COM3, PVTGeodetic+PosCovGeodetic+PosCart+EndOfPVT") out.push_back(s);
    return out;
  }
  G2Data Latest() {
    G2Data d;
    driver->GetLatestData(d);
    return d;
  }
};

TEST_F(AltusLink, ConnectPowerControllerAndThePvtPoll) {
  ASSERT_EQ(ConnectAltus(), 1);
  const Lines c = TakeCommands();
  const Lines head = {"setSBFOutput, Stream6, none, none, off", "getReceiverCapabilities",
                      "setCOMSettings, COM1, baud2400, bits8, No, bit1, none",
                      "setNMEAOutput, Stream1, none, none, off"};
  ASSERT_GE(c.size(), 40u);
  EXPECT_EQ(Lines(c.begin(), c.begin() + 4), head);
  EXPECT_TRUE(Contains(c, "setDatainOut, COM1, CMD, SBF"));
  EXPECT_TRUE(Contains(c, "setNMEATalkerID, GN"));
  EXPECT_TRUE(Contains(c, "setAntennaOffset, MAIN ,0.0000 ,0.0000 , 0.0000, \"APS_APS-3       NONE\", APS-3"));
  EXPECT_TRUE(Contains(c, "setElevationMask, Tracking+PVT,10"));
  // The power controller: COM3 joined to COM1, the three queries, both ports back.
  const auto at = std::find(c.begin(), c.end(), "exeSBFOnce, COM3, ReceiverSetup");
  ASSERT_NE(at, c.end());
  EXPECT_EQ(Lines(at + 1, at + 12), (Lines{"getDataInOut, COM1", "getDataInOut, COM3", "setDataInOut, COM1, DC1, DC2",
                                           "setDataInOut, COM3, DC2, DC1", "#BAFG", "#BBFG", "#BEFG", "SSSSSSSSSS",
                                           "setDataInOut, COM3, CMD, SBF+NMEA", "setDataInOut, COM1, CMD, SBF",
                                           "getDataInOut, COM2"}));  // the set-up does not restart the output
  EXPECT_EQ(port.GetReadMode(), 32);
  // The poll, twice a second: the end-of-PVT block publishes the epoch.
  ASSERT_TRUE(WaitFor([&] { return Latest().Position.SolutionType == gnss::kSolRtkFixed; }));
  // The working record's identity and power texts go out with the first published epoch.
  G2Data d = Latest();
  EXPECT_EQ(d.Hardware.InfoText[0], L"APS-3");
  EXPECT_EQ(d.Hardware.InfoText[2], L"3100123");
  EXPECT_EQ(d.Hardware.PowerText[0], L"7.4 V (75%) In Use");
  EXPECT_EQ(d.Hardware.PowerText[1], L"7.1 V (25%) Stand By");
  EXPECT_EQ(d.Hardware.PowerText[2], L"12.5 V Not Present");
  EXPECT_NEAR(d.Position.Latitude, 47.25, 1e-9);
  EXPECT_NEAR(d.Position.Speed, 5.0, 1e-6);
  EXPECT_NEAR(d.Position.SigmaEast, 0.03, 1e-6);
  EXPECT_NEAR(d.Correction.Age, 1.5, 1e-9);
  EXPECT_NEAR(d.Satellites.PDOP, 1.2, 1e-9);
  EXPECT_EQ(d.Satellites.SatellitesUsed, 12);
  EXPECT_EQ(d.Position.Time, G2Base::GpsTimeToTime(2321, 388800));
  // Satellites: the echo of the NMEA request does not end it, the sentence does.
  EXPECT_EQ(driver->RequestSatelliteInfo(), 1);
  d = Latest();
  ASSERT_EQ(d.Satellites.GetCount(), 3);
  EXPECT_EQ(d.Satellites.GetAt(0)->Used, 1);
  EXPECT_EQ(d.Satellites.GetAt(2)->Signal[0], 0.0);
}

TEST_F(AltusLink, RoverBaseFilesAndRefusals) {
  ASSERT_EQ(ConnectAltus(), 1);
  // A refused command ends with status 1 at the prompt.
  script.Refuse("setElevationMask, Tracking+PVT,15");
  EXPECT_EQ(driver->SetElevationMask(15), 0);
  EXPECT_EQ(driver->SetElevationMask(12), 1);
  // A base on COM2 with RTCM 3; every command counts (one refused fails the set-up).
  config.Profile().CorrectionMode = 2;
  config.Profile().CorrectionPort = 1;
  config.Profile().CorrectionBaud = 38400;
  config.Profile().CorrectionMsg = 2;
  Take();
  EXPECT_EQ(driver->StartLink(2, nullptr, 47.5, 8.25, 500.0, 7), 1);
  Lines c = TakeCommands();
  EXPECT_TRUE(Contains(c, "setCOMSettings, COM2, baud38400, bits8, No, bit1, none"));
  EXPECT_TRUE(Contains(c, "setStaticPosGeodetic, Geodetic1, 47.50000000, 8.25000000, 500.000, WGS84"));
  EXPECT_TRUE(Contains(c, "setRTCMv3Output, COM2, RTCM1004+RTCM1006+RTCM1008+RTCM1012"));
  EXPECT_EQ(driver->PvtModes(), "StandAlone+DGPS+RTKFloat+RTKFixed");
  double lat = 0, lon = 0, h = 0;
  EXPECT_EQ(driver->RequestBasePosition(&lat, &lon, &h), 1);
  EXPECT_NEAR(lat, 47.12345678, 1e-9);
  script.Refuse("setRTCMv3Formatting, 7");
  EXPECT_EQ(driver->StartLink(2, nullptr, 47.5, 8.25, 500.0, 7), 0);
  // The rover: COM2 left sending RTCM 3 goes back to SBF and NMEA first.
  Take();
  EXPECT_EQ(driver->SetRover(2), 1);
  c = TakeCommands();
  EXPECT_EQ(c,
            (Lines{"getDataInOut, COM2", "getDataInOut, COM3", "setDataInOut, COM2, , SBF+NMEA", "setRTCMv3Usage, all",
                   "setDataInOut, COM2, RTCMv3, SBF+NMEA", "setNMEAOutput, Stream8, none, none, off",
                   "setPVTMode, Rover, StandAlone+DGPS+RTKFloat+RTKFixed"}));
  // No correction output: no static position asked for.
  EXPECT_EQ(driver->RequestBasePosition(&lat, &lon, &h), 0);
  EXPECT_FALSE(Contains(TakeCommands(), "getStaticPosGeodetic, Geodetic1"));
  // The filter reset resumes the saved constellations.
  EXPECT_EQ(driver->ResetRtk(0), 1);
  EXPECT_EQ(TakeCommands(), (Lines{"exeResetNavFilter, all", "getSatelliteTracking", "setSatelliteTracking, none",
                                   "setSatelliteTracking, GPS+GLONASS"}));
  // Files.
  char current[32] = "";
  EXPECT_EQ(driver->QueryLogFile(current, sizeof current), 1);
  EXPECT_STREQ(current, "log2");
  G2Data d = Latest();
  ASSERT_EQ(d.Files.GetCount(), 2);
  EXPECT_EQ(d.Files.GetAt(0)->SizeKB, 20);
  EXPECT_EQ(d.Files.MemoryFree, 512000);
  EXPECT_EQ(driver->StartLogging("job7", 1000), 1);
  EXPECT_EQ(driver->StopLogging(), 1);
  EXPECT_EQ(driver->DeleteFile("*"), 1);
  EXPECT_EQ(driver->DeleteFile("job7"), 1);
  for (const char* bad : {"a,b", "..", "a/b", "a\"b", ""}) EXPECT_EQ(driver->DeleteFile(bad), 0) << bad;
  EXPECT_EQ(driver->AnnotateLog(1, "P,1\x02", "desc*\"x\""), 1);
  c = TakeCommands();
  for (const char* want :
       {"setSBFOutput, Stream7, DSK1, Rinex+Support+PosCovGeodetic, sec1", "setMarkerParameters, \"job7\"",
        "setFileNaming, DSK1, Incremental, \"log\"", "exeRemoveFile, DSK1, all", "exeRemoveFile, DSK1, job7",
        "setObserverComment, \"END_POINT;P_1;desc__x_;0.000\""})
    EXPECT_TRUE(Contains(c, want)) << want;
}

// The L-band service: the rover drops its correction input, the link record gets the receiver's
// frequency, and a new frequency is programmed.
TEST_F(AltusLink, LBandRoverFrequencyAndProgramming) {
  ASSERT_EQ(ConnectAltus(), 1);
  structProfileG2& p = config.Profile();
  p.CorrectionMode = 512;
  p.CorrectionMsg = 2;
  Take();
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(p.CorrectionMsg, 0);
  Lines c = TakeCommands();
  EXPECT_TRUE(Contains(c, "setLBAS1RefStations, RTCMV, \"all\""));
  EXPECT_TRUE(Contains(c, "setPVTMode, Rover, StandAlone+PPP"));
  for (const auto& s : c) EXPECT_EQ(s.find("Usage, all"), std::string::npos) << s;
  G2RadioInfo radio;
  EXPECT_EQ(driver->StartLink(3, &radio, 0, 0, 0, 0), 1);
  EXPECT_EQ(radio.frequency, 1545905000.0);
  radio.frequency = 1539882500.0;
  EXPECT_EQ(driver->StartLink(4, &radio, 0, 0, 0, 0), 1);
  EXPECT_TRUE(Contains(TakeCommands(), "setLBandSelectMode, manual, LBAS1, LBAS1|1539882500"));
}

class AltusModemLink : public AltusLink {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Make());
    AltusLink::SetUp();
    host.traceOn = 1;
    structProfileG2& p = config.Profile();
    tw::testing::SetModemAccounts(p);
    p.CorrectionPort = 2;
    p.CorrectionMsg = 2;
    p.NTRIPCasterNMEA = 1;
  }
  void TearDown() override {
    AltusLink::TearDown();
    folder_.Remove();
  }
  std::string Trace() const { return folder_.Trace(); }
  tw::testing::TraceFolder folder_;
};

TEST_F(AltusModemLink, ModuleModemThroughTheCasterWithSecretsMasked) {
  ASSERT_EQ(ConnectAltus(), 1);
  Take();
  // The port settings the link start chose go to the saved profile's sink, not only this copy.
  int sunkBaud = 0, sunkFlow = -1;
  driver->SetCorrectionPortSink([&](int baud, int flow) { sunkBaud = baud, sunkFlow = flow; });
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(driver->ModemKind(), 2);
  EXPECT_EQ(config.Profile().CorrectionBaud, 115200);
  EXPECT_EQ(config.Profile().CorrectionFlow, 2);
  EXPECT_EQ(sunkBaud, 115200);
  EXPECT_EQ(sunkFlow, 2);
  const Lines c = TakeCommands();
  const auto at = std::find(c.begin(), c.end(), "ati7");
  ASSERT_NE(at, c.end());
  EXPECT_EQ(Lines(at, at + 6), (Lines{"ati7", "at+mipclose=1", "at+mipcall=0", "at+cpin=\"4711\"", "at+csq",
                                      "at+mipcall=1,\"internet\",\"gsmuser\",\"Gsm-Secret3\""}));
  EXPECT_TRUE(Contains(c, "setCOMSettings, COM2, baud115200, bits8, No, bit1, RTS|CTS"));
  EXPECT_TRUE(Contains(c, "setNMEAOutput, Stream8, COM2, GGA, sec5"));
  // No TCP connection yet for a caster: the mount point opens it.
  for (const auto& s : c) EXPECT_EQ(s.find("mipodm"), std::string::npos) << s;
  EXPECT_EQ(driver->RequestSourcetable(0), 1);
  G2Data d = Latest();
  ASSERT_EQ(d.Sourcetable.GetCount(), 1);  // the entry with a quote in its name is not taken
  EXPECT_EQ(driver->ConnectMountpoint("MP1", 0, 1), 1);
  const Lines m = TakeCommands();
  EXPECT_TRUE(Contains(m, "at+mipodm=1,0,\"10.0.0.1\",2101,0"));
  EXPECT_TRUE(Contains(m, "GET /MP1 HTTP/1.0"));
  EXPECT_EQ(driver->ConnectMountpoint("MP 1", 0, 1), 0);
  // Account texts that would shift the quoted fields: nothing of the link is sent.
  config.Profile().GSMPassword = L"a\"b";
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
  EXPECT_TRUE(TakeCommands().empty());
  EXPECT_NE(std::wstring(driver->m_LastError.GetString()).find(L"GSMPassword"), std::wstring::npos);
  // The C24 module is refused after its identity.
  config.Profile().GSMPassword = L"Gsm-Secret3";
  script.SetModule("C24");
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(driver->ModemKind(), 3);
  const Lines r = TakeCommands();
  EXPECT_FALSE(Contains(r, "at+csq"));
  EXPECT_EQ(r.back(), "setSBFOutput, Stream6, COM3, +LBandTrackerStatus+LBAS1DecoderStatus, Onchange");
  driver.reset();
  port.Close();
  const std::string t = Trace();
  ASSERT_NE(t.find("at+mipcall=1"), std::string::npos);
  for (const char* secret :
       {"Gsm-Secret3", "gsmuser", "4711", "Ntrip-Secret4", "casteruser", "Y2FzdGVydXNlcjpOdHJpcC1TZWNyZXQ0"})
    EXPECT_EQ(t.find(secret), std::string::npos) << secret;
}

TEST_F(AltusModemLink, StarModemSignalQualities) {
  config.Profile().GNSSModel = 0x10001;
  config.Profile().MobileMode = 4;
  config.Profile().NetworkIPAddress = L"10.0.0.2";
  config.Profile().NetworkPort = 5001;
  ASSERT_EQ(ConnectAltus(), 1);
  Take();
  // 31 is the best signal, 99 none (the quality stays with the driver between answers).
  struct Case {
    const char* reply;
    int result;
  } cases[] = {{"+CSQ: 31,0\r\nOK\r\n", 1}, {"+CSQ: 17,0\r\nOK\r\n", 1}, {"+CSQ: 99,99\r\nOK\r\n", 0}};
  for (const Case& k : cases) {
    script.SetReply("at+csq", k.reply);
    EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), k.result) << k.reply;
  }
  EXPECT_TRUE(WaitFor([&] { return Latest().Correction.LinkStatus == L"No signal"; }));
  script.SetReply("at+csq", "+CSQ: 20,0\r\nOK\r\n");
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  const Lines c = TakeCommands();
  for (const char* want : {"at+cpin=\"4711\"", "at*e2est=2", "at*enad=1,\"GPRS 1\",\"gsmuser\",\"Gsm-Secret3\",1",
                           "at*e2ipa=1,1", "at*e2ipo=1,\"10.0.0.2\",5001"})
    EXPECT_TRUE(Contains(c, want)) << want;
  EXPECT_EQ(driver->StopLink(), 1);
  EXPECT_EQ(driver->m_LinkActive.load(), 0);
}

// SBF on the parser alone: blocks are read only when whole, with their CRC and every count
// inside fitting the block.
TEST(AltusParser, SbfBlocksAndTheirChecks) {
  tw::testing::FakeG2Host host;
  CGPSConfig config;
  G2Altus d(&config, nullptr);
  auto feed = [&](const std::string& block) { return d.ParseData(block.data(), static_cast<int>(block.size())); };
  struct Mode {
    int mode;
    unsigned age;
    int solution;
    double ageSeconds;
  } modes[] = {{0x84, 150, gnss::kSolNone, 1.5},
               {4, 65535, gnss::kSolRtkFixed, 99.0},
               {9, 0, 1024, 0.0},
               {5, 10, gnss::kSolRtkFloat, 0.1},
               {2, 0, gnss::kSolDgps, 0.0}};
  for (const Mode& m : modes) {
    EXPECT_EQ(feed(SbfBlock(4007, 1000, 2000, tw::testing::PvtGeodeticBody(m.mode, 10, 20, 30, m.age))), 0);
    EXPECT_EQ(d.m_WorkingData.Position.SolutionType, m.solution) << m.mode;
    EXPECT_NEAR(d.m_WorkingData.Correction.Age, m.ageSeconds, 1e-9) << m.mode;
  }
  // A flipped byte, a length that is no multiple of 4, a cut block: dropped and counted.
  const std::string good = SbfBlock(4007, 1000, 2000, tw::testing::PvtGeodeticBody(1, 10, 20, 30, 0));
  std::string flipped = good;
  flipped[30] ^= 0x10;
  std::string odd = good.substr(0, good.size() - 2);
  tw::testing::PutU16(odd, 6, static_cast<unsigned>(odd.size()));
  const int before = d.m_ChecksumFailures.load();
  for (const std::string& bad : {flipped, odd, good.substr(0, 40)}) {
    feed(bad);
    EXPECT_EQ(d.m_WorkingData.Position.SolutionType, gnss::kSolDgps);
  }
  EXPECT_EQ(d.m_ChecksumFailures.load(), before + 3);
  // SatVisibility whose N x SBLength runs past the block: dropped.
  std::string vis(2 + 2 * 8, '\0');
  vis[0] = 2;
  vis[1] = 8;
  vis[2] = 5;
  tw::testing::PutU16(vis, 4, 12000);
  tw::testing::PutU16(vis, 6, static_cast<unsigned>(-500 & 0xFFFF));
  vis[10] = 7;
  feed(SbfBlock(4012, 0, 0, vis));
  ASSERT_EQ(d.m_WorkingData.Satellites.GetCount(), 2);
  EXPECT_EQ(d.m_WorkingData.Satellites.GetAt(0)->Azimuth, 120);
  EXPECT_EQ(d.m_WorkingData.Satellites.GetAt(0)->Elevation, -5);
  vis[0] = 40;
  feed(SbfBlock(4012, 0, 0, vis));
  EXPECT_EQ(d.m_WorkingData.Satellites.GetCount(), 2);
  // BaseStation: zero position clears the reference, source 8 is RTCM 3.
  std::string base(30, '\0');
  tw::testing::PutU16(base, 0, 1234);
  base[3] = 8;
  feed(SbfBlock(5949, 0, 0, base));
  EXPECT_EQ(d.m_WorkingData.Correction.Format, L"RTCM3");
  EXPECT_EQ(d.m_WorkingData.Correction.StationId, L"1234");
  EXPECT_EQ(d.m_WorkingData.Correction.RefLatitude, 0.0);
  // PosCart with 255 satellites used gives 0; a do-not-use baseline clears the covariance.
  std::string cart(86, '\0');
  tw::testing::PutF64(cart, 26, -2e10);
  cart[84] = static_cast<char>(255);
  feed(SbfBlock(4044, 0, 0, cart));
  EXPECT_EQ(d.m_WorkingData.Satellites.SatellitesUsed, 0);
  EXPECT_EQ(d.m_WorkingData.Position.BaselineX, 0.0);
  // GNGSA: the first of a pair answers nothing, the second carries both sentences' satellites.
  const std::string a = tw::testing::Nmea("GNGSA,A,3,05,12,,,,,,,,,,,1.5,0.9,1.2");
  const std::string b = tw::testing::Nmea("GNGSA,A,3,70,71,,,,,,,,,,,1.5,0.9,1.2");
  EXPECT_EQ(d.ParseData(a.c_str(), static_cast<int>(a.size())), 0);
  EXPECT_EQ(d.ParseData(b.c_str(), static_cast<int>(b.size())), 1);
  EXPECT_EQ(d.UsedCount(), 4);
  // Power controller and sourcetable lines.
  const std::string empty = "@BA,2000,1500,7400,0,0";
  EXPECT_EQ(d.ParseData(empty.c_str(), static_cast<int>(empty.size())), 1);
  EXPECT_EQ(d.m_WorkingData.Hardware.PowerText[0], L"7.4 V (75%) Not Present");
  // A satellite cycle whose first sentence never comes stops growing.
  const std::string gsv = tw::testing::Nmea("GPGSV,3,2,12,05,45,120,44,12,30,200,40,25,05,010,,26,10,100,30");
  for (int i = 0; i < 1100; ++i) d.ParseData(gsv.c_str(), static_cast<int>(gsv.size()));
  EXPECT_EQ(d.m_WorkingData.Satellites.GetCount(), 4096);
  EXPECT_EQ(d.ParseData("SOURCETABLE 200 OK", 18), 0);
  EXPECT_EQ(d.ParseData("ENDSOURCETABLE", 14), 1);
}

// RTKLIB's convbin, which frames every SBF block and checks its CRC, decodes every block of the
// simulator's stream, and drops exactly the one whose byte a test flipped; our check agrees.
TEST(AltusParser, ConvbinReadsTheSbfStreamAndDropsTheFlippedBlock) {
  std::vector<std::string> blocks;
  for (int i = 0; i < 20; ++i) {
    const uint32_t ms = 388800000u + 500u * static_cast<uint32_t>(i);
    blocks.push_back(SbfBlock(4007, ms, 2321, tw::testing::PvtGeodeticBody(4, 47.25, 8.5, 512.5, 150)));
    blocks.push_back(SbfBlock(4044, ms, 2321, std::string(86, '\0')));
    blocks.push_back(SbfBlock(5921, ms, 2321, std::string(4, '\0')));
  }
  // The blocks convbin decoded and the checksum errors it traced.
  auto convbin = [&](const std::string& bytes, std::vector<std::string>* errors) {
    int n = 0;
    for (const std::string& line : tw::testing::ConvbinScanTrace(bytes, "sbf", 3)) {
      n += line.find("decode_sbf: type=") != std::string::npos;
      if (line.find("checksum error") != std::string::npos) errors->push_back(line);
    }
    return n;
  };
  std::string stream;
  for (const auto& b : blocks) stream += b;
  std::vector<std::string> errors;
  EXPECT_EQ(convbin(stream, &errors), 60);
  EXPECT_TRUE(errors.empty());
  blocks[3][20] ^= 0x10;  // inside the second PVT block
  std::string flipped;
  for (const auto& b : blocks) flipped += b;
  convbin(flipped, &errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("type=0fa7"), std::string::npos) << errors[0];
  tw::testing::FakeG2Host host;
  CGPSConfig config;
  G2Altus d(&config, nullptr);
  for (const auto& b : blocks) d.ParseData(b.data(), static_cast<int>(b.size()));
  EXPECT_EQ(d.m_ChecksumFailures.load(), 1);
}

// The first GSA and GSV cycle of a recorded Septentrio receiver gives gpsd's first SKY record.
TEST(AltusParser, RecordedSatellitesMatchGpsd) {
  const std::regex satellite(
      R"(\{"PRN":\d+,"el":([\d.]+),"az":([\d.]+),"ss":([\d.]+),"used":(true|false),"gnssid":\d+,"svid":(\d+)\})");
  const std::string base = std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/polarx2.log";
  std::ifstream chk(base + ".chk");
  std::string line, sky;
  while (std::getline(chk, line))
    if (line.find("\"class\":\"SKY\"") != std::string::npos && line.find("\"satellites\"") != std::string::npos) {
      sky = line;
      break;
    }
  ASSERT_FALSE(sky.empty());
  std::vector<std::string> want;
  for (std::sregex_iterator it(sky.begin(), sky.end(), satellite), end; it != end; ++it)
    want.push_back((*it)[5].str() + " " + std::to_string(std::stoi((*it)[1])) + " " +
                   std::to_string(std::stoi((*it)[2])) + " " + std::to_string(std::stoi((*it)[3])) + " " +
                   ((*it)[4] == "true" ? "1" : "0"));
  std::sort(want.begin(), want.end());
  tw::testing::FakeG2Host host;
  CGPSConfig config;
  G2Altus d(&config, nullptr);
  std::ifstream log(base);
  bool gsa = false;
  while (std::getline(log, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.rfind("$GPGSA", 0) == 0) gsa = true;
    if (!gsa || (line.rfind("$GPGSA", 0) != 0 && line.rfind("$GPGSV", 0) != 0)) continue;
    if (d.ParseData(line.c_str(), static_cast<int>(line.size())) == 1 && line.rfind("$GPGSV", 0) == 0) break;
  }
  G2Data r;
  d.GetLatestData(r);
  std::vector<std::string> got;
  for (int i = 0; i < r.Satellites.GetCount(); ++i) {
    const G2DataSatellite* s = r.Satellites.GetAt(i);
    got.push_back(std::to_string(s->Prn) + " " + std::to_string(s->Elevation) + " " + std::to_string(s->Azimuth) + " " +
                  std::to_string(static_cast<int>(s->Signal[0])) + " " + std::to_string(s->Used));
  }
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
}

TEST(AltusFactory, BothMakesCreateTheDriver) {
  tw::testing::FakeG2Host host;
  for (int code : {0x10001, 0x10002, 0x40000001, 0x40000002}) {
    const G2::DriverRow* row = G2::FindDriverRow(code);
    ASSERT_NE(row, nullptr);
    const G2::DriverFactory factory = G2::FindFactory(row->className);
    ASSERT_NE(factory, nullptr) << std::hex << code;
    CGPSConfig config;
    std::unique_ptr<G2Base> driver(factory(&config, nullptr));
    EXPECT_NE(dynamic_cast<G2Altus*>(driver.get()), nullptr);
  }
}

}  // namespace
