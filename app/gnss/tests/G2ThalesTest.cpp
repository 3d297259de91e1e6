// The driver of Ashtech-protocol receivers against its simulator script over a pseudo-terminal
// (connect, the four polls, links through port A, the radio and the receiver's modem, files) and
// its reply rules on the parser alone, with recorded Ashtech streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/gnss/G2.h"
#include "app/gnss/drivers/G2Thales.h"
#include "platform/deviceport/PortFramer.h"
#include "platform/framework/values/NullValue.h"
#include "testing/TempDeviceRoot.h"
#include "testing/gnss/ModemAccounts.h"
#include "testing/gnss/NmeaText.h"
#include "testing/gnss/ReceiverLink.h"
#include "testing/gnss/ThalesScript.h"
#include "testing/gnss/TraceFolder.h"
#include "testing/gnss/WaitFor.h"

namespace {

using tw::testing::Nmea;
using tw::testing::ThalesScript;
using tw::testing::WaitFor;
using Lines = std::vector<std::string>;

class ThalesLink : public tw::testing::ReceiverLink<G2Thales, ThalesScript> {
 protected:
  ThalesLink() : ReceiverLink(73, 0x200001) {}
  Lines TakeCommands() {
    Lines out;
    for (const auto& s : Take())
      if (s != "$PASHQ,GST" && s != "$PASHQ,GGA" && s != "$PASHQ,VEC" && s != "$PASHQ,POS") out.push_back(s);
    return out;
  }
  G2Data Latest() {
    G2Data d;
    driver->GetLatestData(d);
    return d;
  }
};

TEST_F(ThalesLink, ConnectAndTheFourPolls) {
  ASSERT_EQ(Connect(), 1);
  const Lines c = TakeCommands();
  const Lines want = {"$PASHQ,PWR",        "$PASHS,BEEP,OFF",     "$PASHQ,OPTION",      "$PASHS,DYN,8",
                      "$PASHS,GLO,ON",     "$PASHS,ANR,OFF",      "$PASHS,ANH,0.000,V", "$PASHS,ELM,10",
                      "$PASHS,PEM,10",     "$PASHQ,PWR",          "$PASHQ,RID",         "$PASHS,CPD,MOD,ROV,0",
                      "$PASHS,CPD,FST,ON", "$PASHS,CPD,AFP,99.0", "$PASHS,CPD,REM,AUT"};
  EXPECT_EQ(c, want);
  EXPECT_EQ(driver->SupportsGlonass(), 1);
  ASSERT_TRUE(WaitFor([&] {
    const G2Data d = Latest();
    // The four polls answer apart: wait until every one has reached the record.
    return d.Position.SolutionType == gnss::kSolRtkFixed && d.Position.BaselineZ == 3.0 &&
           d.Position.SigmaHeight == 0.025 && d.Correction.StationId == L"0024" &&
           std::fabs(d.Position.Speed - 5.1444444) < 1e-6 && d.Satellites.VDOP == 1.2 &&
           d.Hardware.PowerText[0] == L"87%" && d.Hardware.InfoText[0] == L"700123";
  }));
  const G2Data d = Latest();
  EXPECT_NEAR(d.Position.Latitude, -47.5, 1e-9);
  EXPECT_NEAR(d.Position.Speed, 5.1444444, 1e-6);
  EXPECT_NEAR(d.Satellites.VDOP, 1.2, 1e-9);
  EXPECT_EQ(d.Hardware.PowerText[0], L"87%");
  EXPECT_EQ(d.Hardware.InfoText[0], L"700123");
  EXPECT_EQ(driver->RequestSatelliteInfo(), 1);
  // The list is published by the reading thread; a loaded machine may show it a little later.
  ASSERT_TRUE(WaitFor([&] { return Latest().Satellites.GetCount() == 2; }));
  EXPECT_EQ(Latest().Satellites.GetAt(0)->Used, 1);
  EXPECT_EQ(Latest().Satellites.GetAt(1)->Used, 0);
  EXPECT_EQ(driver->SetDynamics(1, 0), 0);
}

// A position where a setting's acknowledgement belongs, or a GGA where the identity belongs,
// completes nothing: the command fails, and the position still reaches the record.
TEST_F(ThalesLink, DataRepliesAnswerOnlyTheirOwnQuery) {
  ASSERT_EQ(Connect(), 1);
  script.SetReply("$PASHS,ELM,15",
                  Nmea("PASHR,POS,2,09,101531.00,4731.0000,S,00830.0000,E,512.3,,90.0,10.0,0.0,1.5,0.8,1.2,,", true));
  EXPECT_EQ(driver->SetElevationMask(15), 0);
  script.SetReply("$PASHQ,RID",
                  Nmea("GPGGA,101530.00,4730.0000,N,00830.0000,E,4,12,0.8,500.0,M,12.3,M,1.0,0024", true));
  EXPECT_EQ(driver->RequestHardwareInfo(), 0);
  // Its own query still answers.
  EXPECT_EQ(driver->RequestSatelliteInfo(), 1);
}

TEST_F(ThalesLink, PortARadioAndBase) {
  structProfileG2& p = config.Profile();
  ASSERT_EQ(Connect(), 1);
  // Port A at the correction rate's speed code, hardware flow when asked for.
  p.CorrectionMode = 2;
  p.CorrectionPort = 0;
  p.CorrectionBaud = 9600;
  p.CorrectionFlow = 2;
  TakeCommands();
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  Lines c = TakeCommands();
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(Lines(c.begin(), c.begin() + 2), (Lines{"$PASHS,PRT,A,5", "$PASHS,CTS,A,ON"}));
  for (auto [baud, code] : {std::pair{38400, 7}, {115200, 9}, {300, 0}, {4800, 4}, {12345, 5}})
    EXPECT_EQ(G2Thales::SpeedCode(baud), code) << baud;
  // The internal radio on port D.
  p.CorrectionMode = 4;
  p.CorrectionPort = 3;
  p.RadioModel = 4;
  p.RadioChannel = 3;
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  c = TakeCommands();
  ASSERT_GE(c.size(), 5u);
  EXPECT_EQ(Lines(c.begin(), c.begin() + 5), (Lines{"$PASHS,PRT,D,7", "$PASHS,RDP,TYP,D,PDL", "$PASHS,RDP,ON",
                                                    "$PASHQ,RDP,PAR,D", "$PASHS,RDP,PAR,D,PDL,3"}));
  // A base: the position in degrees and minutes, RTCM 2 types 1, 3 and 22; every command counts.
  p.CorrectionMsg = 1;
  p.CorrectionMsgRTCM = 2;
  EXPECT_EQ(driver->SetBase(-33.5, 151.25, 20.0, 12), 1);
  c = TakeCommands();
  EXPECT_EQ(c, (Lines{"$PASHS,CPD,MOD,BAS,0", "$PASHS,POS,3330.0000000000,S,15115.0000000000,E,20.000",
                      "$PASHS,RTC,TYP,0", "$PASHS,RTC,TYP,1000", "$PASHS,STI,12", "$PASHS,BAS,D,RT2",
                      "$PASHS,RTC,TYP,1,1", "$PASHS,RTC,TYP,3,30", "$PASHS,RTC,TYP,22,30"}));
  script.Refuse("$PASHS,RTC,TYP,22,30");
  EXPECT_EQ(driver->SetBase(-33.5, 151.25, 20.0, 12), 0);
  // The base position is asked for only from a receiver in base mode.
  double lat = 0, lon = 0, h = 0;
  EXPECT_EQ(driver->RequestBasePosition(&lat, &lon, &h), 0);
  script.SetBaseMode("BAS");
  EXPECT_EQ(driver->RequestBasePosition(&lat, &lon, &h), 1);
  EXPECT_NEAR(lat, -33.5, 1e-9);
  EXPECT_NEAR(lon, 151.25, 1e-9);
  TakeCommands();
  EXPECT_EQ(driver->StopLink(), 1);
  EXPECT_EQ(TakeCommands(), (Lines{"$PASHS,MDM,OFF", "$PASHS,RDP,OFF", "$PASHS,RTC,TYP,0", "$PASHS,RTC,TYP,1000"}));
}

TEST_F(ThalesLink, FilesLoggingAndAnnotations) {
  script.SetFiles({"G0001", "G0002", "G0003"});
  ASSERT_EQ(Connect(), 1);
  TakeCommands();
  char current[32] = "";
  EXPECT_EQ(driver->QueryLogFile(current, sizeof current), 1);
  EXPECT_STREQ(current, "G0003");
  EXPECT_EQ(TakeCommands(),
            (Lines{"$PASHS,MEM,0", "$PASHQ,FLS,0", "$PASHQ,FLS,0", "$PASHQ,FLS,1", "$PASHQ,FLS,2", "$PASHQ,REC"}));
  const G2Data d = Latest();
  ASSERT_EQ(d.Files.GetCount(), 3);
  EXPECT_EQ(d.Files.GetAt(1)->SizeKB, 128);
  EXPECT_EQ(d.Files.GetAt(1)->Time, G2Base::GpsTimeToTime(2134, 86400 + 10 * 3600 + 15 * 60));
  EXPECT_EQ(driver->DeleteFile("*"), 1);
  EXPECT_EQ(driver->DeleteFile("G0002"), 1);
  EXPECT_EQ(driver->DeleteFile("NOFILE"), 0);
  EXPECT_EQ(driver->StartLogging("AB", 1000), 1);
  EXPECT_EQ(driver->StartLogging("A,B", 1000), 0);
  EXPECT_EQ(driver->AnnotateLog(0, "P,1*$\x01", nullptr), 1);
  EXPECT_EQ(TakeCommands(), (Lines{"$PASHS,FIL,D,999", "$PASHS,FIL,D,1", "$PASHS,DRI,1.000000", "$PASHS,SIT,  AB",
                                   "$PASHS,REC,Y", "$PASHS,OCC,0,0,P_1__,"}));
  // No files: only the count is asked for.
  script.SetFiles({});
  EXPECT_EQ(driver->RequestFileList(), 1);
  EXPECT_EQ(TakeCommands(), (Lines{"$PASHS,MEM,0", "$PASHQ,FLS,0"}));
}

class ThalesModemLink : public ThalesLink {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Make());
    ThalesLink::SetUp();
    host.traceOn = 1;
    structProfileG2& p = config.Profile();
    tw::testing::SetModemAccounts(p);
    p.CorrectionPort = 4;
    p.GSMBand = 2;
  }
  void TearDown() override {
    ThalesLink::TearDown();
    folder_.Remove();
  }
  std::string Trace() const { return folder_.Trace(); }
  tw::testing::TraceFolder folder_;
};

TEST_F(ThalesModemLink, ReceiversNtripClientWithSecretsMasked) {
  ASSERT_EQ(Connect(), 1);
  TakeCommands();
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  const Lines c = TakeCommands();
  ASSERT_GE(c.size(), 4u);
  EXPECT_EQ(Lines(c.end() - 4, c.end()),
            (Lines{"$PASHS,MDM,ON",
                   "$PASHS,MDM,PAR,PWR,MAN,PIN,4711,BND,2,PTC,1,CBS,0,APN,internet,LGN,gsmuser,PWD,Gsm-Secret3,IPT,0",
                   "$PASHS,MDM,INI", "$PASHS,NTR,PAR,ADD,10.0.0.1,PRT,2101,LGN,casteruser,PWD,Ntrip-Secret4,TYP,0"}));
  // The sourcetable through the receiver's client: the acknowledgement of the load does not end
  // it, its result does.
  EXPECT_EQ(driver->RequestSourcetable(0), 1);
  ASSERT_EQ(Latest().Sourcetable.GetCount(), 1);
  EXPECT_EQ(Latest().Sourcetable.GetAt(0)->FormatDetails, L"1004(1) 1006(10)");
  EXPECT_EQ(Latest().Sourcetable.GetAt(0)->Country, L"DEU");
  script.SetReply("$PASHS,NTR,LOD", Nmea("PASHR,ACK", true) + Nmea("PASHR,NTR,FAIL", true));
  EXPECT_EQ(driver->RequestSourcetable(0), 0);
  EXPECT_EQ(driver->ConnectMountpoint("MP1", 0, 1), 1);
  EXPECT_EQ(driver->ConnectMountpoint("", 0, 0), 1);
  EXPECT_EQ(driver->ConnectMountpoint("MP,1", 0, 0), 0);
  Lines m = TakeCommands();
  for (const char* want : {"$PASHS,NTR,MTP,MP1", "$PASHS,NME,GGA,E,ON,5", "$PASHS,NTR,MTP,OFF", "$PASHS,NME,GGA,E,OFF"})
    EXPECT_NE(std::find(m.begin(), m.end(), want), m.end()) << want;
  for (const auto& s : m) EXPECT_EQ(s.find("MP,1"), std::string::npos);
  // A password holding a separator: nothing of the link is sent.
  config.Profile().NTRIPPassword = L"a,b";
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
  EXPECT_TRUE(TakeCommands().empty());
  driver.reset();
  port.Close();
  const std::string t = Trace();
  ASSERT_NE(t.find("NTR,PAR"), std::string::npos);
  for (const char* secret : {"Gsm-Secret3", "gsmuser", "4711", "Ntrip-Secret4", "casteruser"})
    EXPECT_EQ(t.find(secret), std::string::npos) << secret;
}

// The receiver's direct-IP client: its login fields only when the profile has them.
TEST_F(ThalesModemLink, DirectIpClient) {
  structProfileG2& p = config.Profile();
  p.MobileMode = 4;
  p.NetworkIPAddress = L"10.0.0.2";
  p.NetworkPort = 5001;
  p.NetworkUsername = L"netuser";
  ASSERT_EQ(Connect(), 1);
  TakeCommands();
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(TakeCommands().back(), "$PASHS,DIP,RIP,10.0.0.2,PRT,5001,LGN,netuser");
  p.NetworkPassword = L"Net-Secret5";
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(TakeCommands().back(), "$PASHS,DIP,RIP,10.0.0.2,PRT,5001,LGN,netuser,PWD,Net-Secret5");
  // A modem start that fails ends the set-up before the client.
  script.SetReply("$PASHS,MDM,INI", Nmea("PASHR,ACK", true) + Nmea("PASHR,MDM,INI,FAIL", true));
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(TakeCommands().back(), "$PASHS,MDM,INI");
  driver.reset();
  port.Close();
  EXPECT_EQ(Trace().find("Net-Secret5"), std::string::npos);
}

TEST(ThalesParser, RepliesAndRecordedStreams) {
  tw::testing::FakeG2Host host;
  CGPSConfig config;
  G2Thales d(&config, nullptr);
  auto feed = [&](const std::string& body) {
    const std::string s = Nmea(body);
    return d.ParseData(s.c_str(), static_cast<int>(s.size()));
  };
  feed("PASHR,POS,,12,101530.00,4730.0000,N,00830.0000,E,512.3,,90.0,10.0,0.0,1.5,0.8,1.2,,");
  EXPECT_EQ(d.m_WorkingData.Position.SolutionType, gnss::kSolNone);
  feed("PASHR,POS,3,12,101530.00,4730.0000,N,00830.0000,E,512.3,,90.0,10.0,0.0,1.5,0.8,1.2,,");
  EXPECT_EQ(d.m_WorkingData.Position.SolutionType, gnss::kSolRtkFixed);
  EXPECT_NEAR(d.m_WorkingData.Position.Speed, 5.1444444, 1e-7);
  EXPECT_NEAR(d.m_WorkingData.Position.Height, 512.3, 1e-9);
  feed("PASHR,POS,3,12,101531.00,4730.0000,N,00830.0000,E,,,90.0,10.0,0.0,1.5,0.8,1.2,,");
  EXPECT_EQ(d.m_WorkingData.Position.Height, kNullValue);
  d.m_WorkingData.Correction.Age = 3.0;
  feed("GPGGA,101530.00,4730.0000,N,00830.0000,E,4,12,0.8,500.0,M,12.3,M,,0024");
  EXPECT_EQ(d.m_WorkingData.Correction.Age, 3.0);
  feed("GPGGA,101530.00,4730.0000,N,00830.0000,E,4,12,0.8,500.0,M,12.3,M,0.0,0024");
  EXPECT_EQ(d.m_WorkingData.Correction.Age, 99.0);
  d.m_FileIndex = -1;
  feed("PASHR,FLS,1000,150,0");
  EXPECT_EQ(d.m_FileCount.load(), 99);
  // A corrupted checksum changes nothing.
  std::string bad = Nmea("PASHR,POS,0,12,101530.00,4730.0000,N,00830.0000,E,512.3,,90.0,10.0,0.0,1.5,0.8,1.2,,");
  bad[bad.size() - 1] = bad[bad.size() - 1] == '0' ? '1' : '0';
  EXPECT_EQ(d.ParseData(bad.c_str(), static_cast<int>(bad.size())), 0);
  EXPECT_EQ(d.m_WorkingData.Position.SolutionType, gnss::kSolRtkFixed);

  // Recorded Ashtech streams through the text framing: the heading sentences of rst39.log (a
  // form no rule names) change nothing; the GGA answers of ac12.log give gpsd's positions.
  auto frame = [&](const char* name, const std::function<void(const std::string&)>& each) {
    std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    CPortFramer framer;
    framer.SetReadMode(1);
    framer.SetTerminators("\r\n");
    for (char c : bytes.str())
      if (framer.Feed(static_cast<uint8_t>(c), 0)) each(std::string(framer.Message()));
  };
  G2Thales heading(&config, nullptr);
  int answered = 0;
  frame("rst39.log", [&](const std::string& m) {
    if (m.rfind("$PASHR", 0) == 0) answered += heading.ParseData(m.c_str(), static_cast<int>(m.size()));
  });
  EXPECT_EQ(answered, 0);
  G2Data r;
  heading.GetLatestData(r);
  EXPECT_EQ(r.Position.Latitude, G2Data().Position.Latitude);
  // Every GGA of ac12.log against the TPV record gpsd made of it.
  std::ifstream chk(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/ac12.log.chk");
  // gpsd closes each cycle with one TPV record: the cycle's GGA gives its position (gpsd takes the
  // later cycles' latitude and longitude from the RMC, whose minutes have four decimals: 2e-6 deg).
  std::string line, gga;
  const std::regex tpv(R"("lat":(-?[\d.]+),"lon":(-?[\d.]+),"altHAE":(-?[\d.]+))");
  int checked = 0;
  while (std::getline(chk, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("$GPGGA", 0) == 0) gga = line;
    std::smatch m;
    if (gga.empty() || line.find("\"class\":\"TPV\"") == std::string::npos || !std::regex_search(line, m, tpv))
      continue;
    G2Thales g(&config, nullptr);
    g.ParseData(gga.c_str(), static_cast<int>(gga.size()));
    EXPECT_NEAR(g.m_WorkingData.Position.Latitude, std::stod(m[1]), 2e-6) << gga;
    EXPECT_NEAR(g.m_WorkingData.Position.Longitude, std::stod(m[2]), 2e-6) << gga;
    EXPECT_NEAR(g.m_WorkingData.Position.Height, std::stod(m[3]), 1e-3) << gga;
    ++checked;
    gga.clear();
  }
  EXPECT_GT(checked, 3);
}

TEST(ThalesFactory, TheMakeCreatesTheDriver) {
  tw::testing::FakeG2Host host;
  const G2::DriverRow* row = G2::FindDriverRow(0x200001);
  ASSERT_NE(row, nullptr);
  const G2::DriverFactory factory = G2::FindFactory(row->className);
  ASSERT_NE(factory, nullptr);
  CGPSConfig config;
  std::unique_ptr<G2Base> driver(factory(&config, nullptr));
  EXPECT_NE(dynamic_cast<G2Thales*>(driver.get()), nullptr);
}

}  // namespace
