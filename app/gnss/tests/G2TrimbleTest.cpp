// The data-collector packet driver: its packets byte for byte against the board simulator over a
// pseudo-terminal, the reply table with the paged GSOF reports, and the recorded logs of another
// packet protocol passing through without effect.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/gnss/GnssTime.h"
#include "app/gnss/drivers/G2Trimble.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/deviceport/PortFramer.h"
#include "testing/PeerTool.h"
#include "testing/TempDeviceRoot.h"
#include "testing/gnss/BoardScript.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/gnss/WaitFor.h"

namespace {

using namespace tw::testing;

std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

int Feed(G2Base& d, const std::string& m) { return d.ParseData(m.data(), static_cast<int>(m.size())); }

// Position-time, position and sigma records of one epoch.
std::string Epoch(int flags1, int flags2, double latDeg, double lonDeg, double h) {
  const double k = M_PI / 180.0;
  std::string r = GsofRecord(1, BeU32(412345678) + BeU16(2100) + Bytes({11, flags1, flags2}));
  r += GsofRecord(12,
                  BeF32(0.5f) + BeF32(0.011f) + BeF32(0.022f) + BeF32(0.0f) + BeF32(0.033f) + BeF32(0.0f) + BeU16(0));
  r += GsofRecord(2, BeF64(latDeg * k) + BeF64(lonDeg * k) + BeF64(h));
  return r;
}

class TrimbleLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM61:");
    sim.SetChunkResponder(board.ChunkResponder());
    config.Profile().Port = 61;
    config.Profile().Baud = 9600;
    config.Profile().GNSSModel = 0x8000001;
    host.instrumentType = 4;
  }
  void TearDown() override {
    driver.reset();
    port.Close();
  }
  int Connect() {
    driver = std::make_unique<G2Trimble>(&config, &port);
    driver->SetPortFlags(0, 0);
    driver->m_timing.secondMs = 100;
    driver->m_settleMs = 10;
    return driver->StartTask(1);
  }
  std::vector<std::string> Wires() {
    std::vector<std::string> out;
    for (const auto& p : board.Packets()) out.push_back(Hex(p.wire));
    board.Clear();
    return out;
  }

  tw::testing::PortTestClock clock;
  FakeG2Host host;
  NmeaSimulator sim{9600};
  BoardScript board;
  CGPSConfig config;
  CGPSSerial port;
  std::unique_ptr<G2Trimble> driver;
};

TEST_F(TrimbleLink, ConnectSendsThePacketsOfTheCommandTableAndLearnsThePort) {
  board.SetPort(3);
  ASSERT_EQ(Connect(), 1);
  EXPECT_EQ(driver->ConnectedPort.load(), 3);
  const auto w = Wires();
  ASSERT_EQ(w.size(), 7u);
  // StopOutput: one output record of subtype 0 after the application-file header (17 bytes).
  EXPECT_EQ(w[0], "02 00 64 11 00 00 00 03 00 01 00 07 08 0A 00 03 00 00 00 00 00 95 03");
  EXPECT_EQ(w[1], "02 00 6F 00 6F 03");
  // InitReceiver: stop (now on port 3), motion kinematic, zero antenna height, elevation mask.
  EXPECT_EQ(w[2], "02 00 64 11 00 00 00 03 00 01 00 07 08 0A 03 03 00 00 00 00 00 98 03");
  EXPECT_EQ(w[3], "02 00 64 0A 00 00 00 03 00 01 00 0A 01 00 7D 03");
  EXPECT_EQ(w[4].substr(0, 44), "02 00 64 15 00 00 00 03 00 01 00 08 0C 00 00");
  EXPECT_EQ(w[5], "02 00 64 0F 00 00 00 03 00 01 00 01 06 0A 00 FF 00 00 00 87 03");
  // StartOutput: nine records of subtypes 0, 1, 6, 8, 9, 11, 12, 14, 2 (97 bytes of data).
  EXPECT_EQ(w.back().substr(0, 11), "02 00 64 61");
  EXPECT_NE(w.back().find("07 08 0A 03 03 00 0E 00 00 00 07 08 0A 03 03 00 02 00 00 00"), std::string::npos);

  // Hardware, memory, power off, logging packets.
  EXPECT_EQ(driver->RequestHardwareInfo(), 1);
  EXPECT_EQ(driver->RequestMemoryInfo(), 1);
  EXPECT_EQ(driver->PowerOff(), 1);
  auto q = Wires();
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0], "02 00 06 00 06 03");
  EXPECT_EQ(q[1], "02 00 08 00 08 03");
  EXPECT_EQ(q[2], "02 00 4A 00 4A 03");
  EXPECT_EQ(q[3], "02 00 5A 01 00 5B 03");
  G2Data d;
  ASSERT_TRUE(WaitFor([&] { return driver->GetLatestData(d) && d.Files.MemoryTotal == 2000; }));
  EXPECT_EQ(d.Files.MemoryFree, 1500);
  EXPECT_EQ(d.Hardware.InfoText[0], L"SIMBOARD");
  EXPECT_EQ(d.Hardware.InfoText[2], L"12.30");
  EXPECT_EQ(d.Hardware.PowerText[0], L"85%");

  config.Profile().ToleranceSVMask[0] = 13;
  EXPECT_EQ(driver->StartLogging("ignored", 1000), 1);
  EXPECT_EQ(driver->StopLogging(), 1);
  q = Wires();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].substr(0, 33), "02 00 4C 21 06 01 00 00 0D 03 E8 ");
  EXPECT_NE(q[0].find("01 00 20 20 20 20 20 20 20 20"), std::string::npos);
  EXPECT_EQ(q[1], "02 00 4D 01 00 4E 03");

  // Motion static: the record carries 1, and the operation answers 0 as the receiver's rule.
  EXPECT_EQ(driver->SetDynamics(0, 1), 0);
  q = Wires();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0], "02 00 64 0A 00 00 00 03 00 01 00 0A 01 01 7E 03");

  // Files: the list and the logged file from its pages; deletes of 12-character names only.
  std::string e = Bytes({1}) + "LOGG0001.T02" + Bytes({0, 0}) + BeU32(4000) + BeU32(77);
  e.resize(31, '\0');
  board.SetFilePages({Bytes({0x00}) + e});
  char name[64] = {};
  EXPECT_EQ(driver->QueryLogFile(name, sizeof name), 1);
  EXPECT_STREQ(name, "LOGG0001.T02");
  EXPECT_EQ(driver->DeleteFile("SHORT.T01"), 0);
  EXPECT_EQ(driver->DeleteFile("LOGG0001.T02"), 1);
  EXPECT_EQ(driver->DeleteFile("*"), 1);
  // An occupation note: the two texts in their fields, then the motion record.
  EXPECT_EQ(driver->AnnotateLog(1, "PT1\x01", "rod 2"), 1);
  EXPECT_EQ(driver->AnnotateLog(0, "PT1", ""), 0);
  const auto note = board.Packets();
  q = Wires();
  ASSERT_EQ(q.size(), 6u);
  EXPECT_EQ(q[0], "02 00 9C 02 01 00 9F 03");
  EXPECT_EQ(q[1].substr(0, 12 * 3 - 1), "02 00 A0 0C 4C 4F 47 47 30 30 30 31");
  EXPECT_EQ(q[2], q[1]);
  EXPECT_EQ(note[3].type, 0x01);
  ASSERT_EQ(note[4].data.size(), 87u);
  EXPECT_EQ(note[4].data.substr(0, 4), "PT1 ");
  EXPECT_EQ(note[4].data[58], 'V');
  EXPECT_EQ(note[4].data.substr(59, 8), "PT1     ");
  EXPECT_EQ(note[4].data.substr(82), "rod 2");
  EXPECT_EQ(note[5].type, 0x64);
}

TEST_F(TrimbleLink, StreamedReportsPublishPositionsAndSatellites) {
  ASSERT_EQ(Connect(), 1);
  std::string records = Epoch(1, 7, 47.5, 8.25, 451.0);
  std::string sats = GsofRecord(14, Bytes({2}) + Bytes({5, 0x40, 0, 45}) + BeU16(270) + Bytes({180, 0}) +
                                        Bytes({7, 0x00, 0, 12}) + BeU16(90) + Bytes({100, 0}));
  std::vector<std::string> stream;
  for (const auto& p : GsofPages(sats + records, 40)) stream.push_back(p);
  sim.SetScript(stream, 50);
  G2Data d;
  ASSERT_TRUE(WaitFor([&] { return driver->GetLatestData(d) && d.Position.SolutionType == gnss::kSolRtkFixed; }));
  EXPECT_NEAR(d.Position.Latitude, 47.5, 1e-12);
  EXPECT_NEAR(d.Position.Longitude, 8.25, 1e-12);
  EXPECT_NEAR(d.Position.Height, 451.0, 1e-9);
  EXPECT_NEAR(d.Position.SigmaNorth, 0.022, 1e-6);
  EXPECT_NEAR(d.Position.SigmaEast, 0.011, 1e-6);
  EXPECT_EQ(d.Satellites.SatellitesUsed, 11);
  ASSERT_EQ(d.Satellites.GetCount(), 2);
  EXPECT_EQ(d.Satellites.GetAt(0)->Used, 1);
  EXPECT_EQ(d.Satellites.GetAt(0)->Azimuth, 270);
  EXPECT_DOUBLE_EQ(d.Satellites.GetAt(0)->Signal[0], 45.0);
  EXPECT_EQ(d.Satellites.GetAt(1)->Used, 0);
  EXPECT_EQ(d.Position.Time, G2Base::GpsTimeToTime(2100, 412345));
}

TEST_F(TrimbleLink, CorrectionLinkRecordsAndEveryPacketCounted) {
  ASSERT_EQ(Connect(), 1);
  board.Clear();
  auto& p = config.Profile();
  p.CorrectionMode = 4;
  p.CorrectionPort = 2;
  p.CorrectionBaud = 9600;
  p.CorrectionParity = 0;
  p.RadioModel = 1024;
  p.RadioChannel = 5;
  p.ToleranceReferenceID[0] = -1;
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(driver->m_LinkActive.load(), 1);
  auto w = Wires();
  // stop output, the two output-off records, serial port, the radio routing, rover records, start.
  ASSERT_EQ(w.size(), 10u);
  EXPECT_EQ(w[1], "02 00 64 11 00 00 00 03 00 01 00 07 08 03 02 00 00 03 00 00 00 90 03");
  EXPECT_EQ(w[3].substr(33, 17), "02 06 02 00 00 00");  // 9600 baud: code 0
  EXPECT_EQ(w[4], "02 00 84 02 83 84 8D 03");
  EXPECT_EQ(w[5], "02 00 77 02 0E 05 8C 03");
  EXPECT_EQ(w[6], "02 00 84 02 04 04 8E 03");
  EXPECT_EQ(w[7].substr(33, 23), "10 06 00 01 86 A0 FF FF");
  EXPECT_EQ(w[8].substr(33, 14), "19 03 FF 00 00");

  // A base with reference 12: the name is "12" and six zero bytes; RTCM types 18/19 output.
  p.CorrectionMode = 2;
  p.CorrectionBaud = 38400;
  p.CorrectionMsg = 1;
  p.CorrectionMsgRTCM = 1;
  EXPECT_EQ(driver->StartLink(2, nullptr, 47.0, 8.0, 500.0, 12), 1);
  w = Wires();
  ASSERT_EQ(w.size(), 7u);
  EXPECT_EQ(w[3].substr(33, 17), "02 06 02 05 00 00");
  EXPECT_EQ(w[4].substr(33, 3 * 12 - 1), "03 25 00 00 31 32 00 00 00 00 00 00");
  EXPECT_EQ(w[5].substr(33, 3 * 10 - 1), "07 08 03 02 03 00 11 00 00 00");

  // One refused packet fails the set-up (the link task then stops the link).
  p.CorrectionMode = 4;
  board.Refuse(0x77);
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(driver->m_LinkActive.load(), 1);
  board.Allow(0x77);
}

TEST(TrimbleParser, RepliesAndReportPages) {
  FakeG2Host host;
  CGPSConfig config;
  G2Trimble t(&config, nullptr);
  // One-byte answers accept or refuse, and reset the correction age.
  t.m_WorkingData.Correction.Age = 1.0;
  EXPECT_EQ(Feed(t, "\x06"), 1);
  EXPECT_EQ(t.m_ReplyStatus.load(), 0);
  EXPECT_EQ(t.m_WorkingData.Correction.Age, 99.0);
  EXPECT_EQ(Feed(t, "\x15"), 1);
  EXPECT_EQ(t.m_ReplyStatus.load(), 1);

  // Record 1: bit 0 of flags 1 and flags 2 & 7 choose the solution.
  struct Case {
    int flags1, flags2, solution, used;
  } cases[] = {{1, 7, 0x8000, 11}, {1, 3, 2048, 11}, {1, 1, 32, 11}, {1, 5, 8, 11}, {0, 7, 2, 0}};
  for (const auto& c : cases) {
    for (const auto& page : GsofPages(Epoch(c.flags1, c.flags2, 10, 20, 30), 250)) EXPECT_EQ(Feed(t, page), 0);
    EXPECT_EQ(t.m_WorkingData.Position.SolutionType, c.solution) << c.flags1 << "/" << c.flags2;
    EXPECT_EQ(t.m_WorkingData.Satellites.SatellitesUsed, c.used);
  }

  // A report in two pages is read only with its last page, both pages' records together.
  t.m_WorkingData.Reset();
  const auto pages = GsofPages(Epoch(1, 7, -33.5, 151.25, 12.0), 40);
  ASSERT_EQ(pages.size(), 2u);
  Feed(t, pages[0]);
  EXPECT_NE(t.m_WorkingData.Position.SolutionType, gnss::kSolRtkFixed);
  Feed(t, pages[1]);
  EXPECT_EQ(t.m_WorkingData.Position.SolutionType, gnss::kSolRtkFixed);
  EXPECT_NEAR(t.m_WorkingData.Position.Latitude, -33.5, 1e-12);
  // Sigmas: east from bytes 4-7, north from 8-11 (the published order).
  EXPECT_NEAR(t.m_WorkingData.Position.SigmaEast, 0.011, 1e-6);
  EXPECT_NEAR(t.m_WorkingData.Position.SigmaNorth, 0.022, 1e-6);

  // A flipped byte: dropped, counted, answers nothing.
  std::string bad = pages[1];
  bad[8] ^= 0x20;
  t.m_ReplyStatus = 2;
  const int failures = t.m_ChecksumFailures.load();
  EXPECT_EQ(Feed(t, bad), 0);
  EXPECT_EQ(t.m_ChecksumFailures.load(), failures + 1);
  EXPECT_EQ(t.m_ReplyStatus.load(), 2);
  // A length byte that does not match the frame: dropped as well.
  std::string shortFrame = BoardPacket(0x4B, std::string(32, '\0'));
  shortFrame.erase(10, 1);
  EXPECT_EQ(Feed(t, shortFrame), 0);

  // Record 14 whose count runs past the record is dropped, the list untouched.
  const int listed = t.m_WorkingData.Satellites.GetCount();
  for (const auto& page : GsofPages(GsofRecord(14, Bytes({3, 1, 0x40, 0, 10, 0, 20, 40, 0})), 250)) Feed(t, page);
  EXPECT_EQ(t.m_WorkingData.Satellites.GetCount(), listed);

  // 0x4B: memory 2000 kB, 25 % used; 0x6E: the port; unknown types refuse.
  std::string mem(32, '\0');
  mem[29] = 0x07, mem[30] = static_cast<char>(0xD0), mem[31] = 25;
  EXPECT_EQ(Feed(t, BoardPacket(0x4B, mem)), 1);
  EXPECT_EQ(t.m_WorkingData.Files.MemoryTotal, 2000);
  EXPECT_EQ(t.m_WorkingData.Files.MemoryFree, 1500);
  EXPECT_EQ(Feed(t, BoardPacket(0x6E, "A,B,C,2")), 1);
  EXPECT_EQ(t.ConnectedPort.load(), 2);
  EXPECT_EQ(t.m_ReplyStatus.load(), 0);
  EXPECT_EQ(Feed(t, BoardPacket(0x6E, "A,B")), 1);
  EXPECT_EQ(t.m_ReplyStatus.load(), 1);
  EXPECT_EQ(Feed(t, BoardPacket(0x55, "")), 0);
  EXPECT_EQ(t.m_ReplyStatus.load(), 1);
  // Status bit 0x40: corrections arriving.
  Feed(t, BoardPacket(0x77, "", 0x40));
  EXPECT_EQ(t.m_WorkingData.Correction.Age, 0.0);
}

TEST(TrimbleParser, ReportBufferBoundsAndFilePages) {
  FakeG2Host host;
  CGPSConfig config;
  G2Trimble t(&config, nullptr);
  // Pages that never reach their last one, past 2000 bytes: the report is dropped and the next
  // report reads on its own.
  const std::string filler = GsofRecord(99, std::string(200, 'x'));
  for (int i = 0; i < 12; ++i) {
    std::string d = Bytes({1, i, 20}) + filler.substr(0, 202);
    Feed(t, BoardPacket(0x40, d));
  }
  // A page too short to carry its header drops what was collected.
  Feed(t, BoardPacket(0x40, Bytes({1})));
  for (const auto& page : GsofPages(Epoch(1, 7, 1, 2, 3), 250)) Feed(t, page);
  EXPECT_EQ(t.m_WorkingData.Position.SolutionType, gnss::kSolRtkFixed);
  EXPECT_NEAR(t.m_WorkingData.Position.Longitude, 2.0, 1e-12);

  // File pages: 0x80 empties and more follow; the last page publishes. A listing's pages add up.
  auto entry = [](int current, const std::string& name, unsigned size, unsigned seconds) {
    std::string e = Bytes({current}) + name + Bytes({0, 0}) + BeU32(size) + BeU32(seconds);
    e.resize(31, '\0');
    return e;
  };
  EXPECT_EQ(Feed(t, BoardPacket(0x9D, Bytes({0x80}) + entry(0, "AAAA0001.T01", 12000, 100))), 0);
  EXPECT_EQ(t.m_WorkingData.Files.GetCount(), 1);
  EXPECT_EQ(
      Feed(t, BoardPacket(0x9D, Bytes({0x81}) + entry(0, "AAAA0002.DAT", 5000, 100) + entry(0, "AAAA0003.T0D", 1, 1))),
      0);
  EXPECT_EQ(Feed(t, BoardPacket(0x9D, Bytes({0x02}) + entry(1, "AAAA0004.T01", 999, 200))), 1);
  ASSERT_EQ(t.m_WorkingData.Files.GetCount(), 2);  // the two "D" names skipped
  EXPECT_EQ(t.m_WorkingData.Files.GetAt(0)->SizeKB, 12);
  EXPECT_EQ(t.m_WorkingData.Files.GetAt(1)->Current, 1);
  EXPECT_EQ(t.m_WorkingData.Files.GetAt(1)->Time, G2Base::GpsTimeToTime(0, 200));
}

// RTKLIB's convbin frames the simulator's report packets and checks each packet's sum: none fails,
// and the one packet whose byte a test flipped fails there as in our parser.
TEST(TrimbleParser, ConvbinFramesTheReportPacketsAndFindsTheFlippedOne) {
  std::string stream;
  std::vector<std::string> packets;
  for (int i = 0; i < 40; ++i)
    for (const auto& p : GsofPages(Epoch(1, i % 8, 47.0 + i * 1e-6, 8.0, 400.0), 40, i)) {
      packets.push_back(p);
      stream += p;
    }
  auto failures = [&](const std::string& bytes) {
    int framed = 0, failed = 0;
    for (const std::string& line : tw::testing::ConvbinScanTrace(bytes, "rt17", 3)) {
      framed += line.find("GSOF record type=2 ") != std::string::npos;
      failed += line.find("checksum failure") != std::string::npos;
    }
    return std::make_pair(framed, failed);
  };
  const auto clean = failures(stream);
  EXPECT_EQ(clean.first, 40);
  EXPECT_EQ(clean.second, 0);
  std::string flipped = stream;
  const size_t at = packets[0].size() + packets[1].size() + 9;
  flipped[at] ^= 0x04;
  EXPECT_EQ(failures(flipped).second, 1);
  FakeG2Host host;
  CGPSConfig config;
  G2Trimble t(&config, nullptr);
  CPortFramer framer;
  framer.SetReadMode(8);
  framer.SetTerminators("\x03");
  for (char c : flipped)
    if (framer.Feed(static_cast<uint8_t>(c), 0)) Feed(t, std::string(framer.Message()));
  EXPECT_EQ(t.m_ChecksumFailures.load(), 1);
}

TEST(TrimbleParser, RecordedPacketLogsOfAnotherProtocolChangeNothing) {
  FakeG2Host host;
  CGPSConfig config;
  G2Trimble t(&config, nullptr);
  for (const char* name : {"trimble-lassen_iq.log", "trimble-lassen_iq-3dfix.log", "trimble-smtx.log"}) {
    std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string raw = s.str();
    ASSERT_GT(raw.size(), 500u) << name;
    CPortFramer framer;
    framer.SetReadMode(8);
    framer.SetTerminators("\x03");
    for (char c : raw)
      if (framer.Feed(static_cast<uint8_t>(c), 0)) {
        const std::string m(framer.Message());
        if (!m.empty() && m[0] == 0x02) Feed(t, m);
      }
  }
  EXPECT_EQ(t.m_WorkingData.Position.SolutionType, G2Data().Position.SolutionType);
  EXPECT_EQ(t.m_WorkingData.Satellites.GetCount(), 0);
  EXPECT_EQ(t.m_WorkingData.Files.MemoryTotal, -1);
}

}  // namespace
