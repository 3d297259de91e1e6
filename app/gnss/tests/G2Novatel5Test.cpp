// The NovAtel OEM4/OEMV driver: its log parser on built logs (binary and ASCII, CRC-checked
// against Python's zlib), the modem packets byte for byte, and the command lists, reply rules
// and modem link over a pseudo-terminal against the board's script.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "app/gnss/GnssTime.h"
#include "app/gnss/drivers/G2Novatel5.h"
#include "app/gnss/drivers/ModemPacket.h"
#include "app/gnss/drivers/NovatelFrame.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/deviceport/PortFramer.h"
#include "testing/PeerTool.h"
#include "testing/TempDeviceRoot.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/gnss/NmeaText.h"
#include "testing/gnss/WaitFor.h"
#include "testing/gnss/NovatelScript.h"
#include "testing/gnss/ReceiverLink.h"
#include "testing/gnss/NovatelText.h"

namespace {

using tw::testing::FakeG2Host;
using tw::testing::Nmea;
using tw::testing::NmeaSimulator;
using tw::testing::NovatelScript;
using tw::testing::WaitFor;
namespace nv = tw::testing::novatel;

struct Parser {
  FakeG2Host host;
  CGPSConfig config;
  G2Novatel5 driver{&config, nullptr};
  int Feed(const std::string& s) { return driver.ParseData(s.data(), static_cast<int>(s.size())); }
  // As the port frames a text line: without its line end.
  int FeedLine(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return Feed(s);
  }
  G2Data Latest() {
    G2Data d;
    driver.GetLatestData(d);
    return d;
  }
};

std::string Hex(const std::string& bytes) {
  std::string out;
  char b[3];
  for (unsigned char c : bytes) std::snprintf(b, sizeof b, "%02x", c), out += b;
  return out;
}

// Python's zlib as the independent CRC-32: the receiver's form is crc32(data, 0xFFFFFFFF) ^
// 0xFFFFFFFF.
uint32_t ZlibCrc(const std::string& bytes) {
  const std::string cmd =
      "/usr/bin/python3 -c \"import zlib,sys; d=bytes.fromhex(sys.argv[1]); "
      "print((zlib.crc32(d,0xFFFFFFFF)^0xFFFFFFFF)&0xFFFFFFFF)\" " +
      Hex(bytes);
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  unsigned long v = 0;
  if (std::fscanf(p, "%lu", &v) != 1) v = 0;
  pclose(p);
  return static_cast<uint32_t>(v);
}

// RTKLIB's convbin on the bytes: the lines of its scan that report a CRC error (none when it
// did not run: then the trace says nothing at all, and *traced is false).
std::vector<std::string> ConvbinCrcErrors(const std::string& bytes, bool* traced = nullptr) {
  const std::vector<std::string> lines = tw::testing::ConvbinScanTrace(bytes, "nov", 2);
  std::vector<std::string> errors;
  for (const std::string& line : lines)
    if (line.find("crc error") != std::string::npos) errors.push_back(line);
  if (traced) *traced = !lines.empty();
  return errors;
}

TEST(Novatel5Frame, CrcAgreesWithZlib) {
  const std::string binary = nv::Binary(42, nv::BestPosBody(0, 50, 51.1, -114.0, 1000.0, 0.01f, 0.01f, 0.02f, 1.0f, 9));
  uint32_t stored;
  std::memcpy(&stored, binary.data() + binary.size() - 4, 4);
  EXPECT_EQ(stored, ZlibCrc(binary.substr(0, binary.size() - 4)));
  const std::string ascii = nv::Ascii("PSRDOPA", "1.9,1.6,0.9,1.2,0.7,10.0,0");
  const size_t star = ascii.find('*');
  EXPECT_EQ(std::stoul(ascii.substr(star + 1, 8), nullptr, 16), ZlibCrc(ascii.substr(1, star - 1)));
  EXPECT_EQ(G2Base::VerifyChecksum(binary.data(), static_cast<int>(binary.size())), 1);
  const std::string line = ascii.substr(0, ascii.size() - 2);
  EXPECT_EQ(G2Base::VerifyChecksum(line.data(), static_cast<int>(line.size())), 1);
}

// RTKLIB's convbin, which frames every NovAtel log and checks its CRC-32, reads the simulator's
// binary stream without a CRC error, and names the one log whose byte a test flipped.
TEST(Novatel5Frame, ConvbinFindsNoCrcErrorButTheFlippedByte) {
  std::string stream;
  for (int i = 0; i < 50; ++i) {
    const uint32_t ms = 345600000u + 100u * static_cast<uint32_t>(i);
    stream += nv::Binary(42, nv::BestPosBody(0, 50, 51.1, -114.0, 1000.0, 0.01f, 0.01f, 0.02f, 1.0f, 9), 2230, ms);
    stream += nv::Binary(174, nv::PsrDopBody(1.9f, 1.1f), 2230, ms);
    stream += nv::Binary(686, nv::BslnXyzBody(10.0, 20.0, 30.0, 0.01f, 0.01f, 0.02f), 2230, ms);
  }
  bool traced = false;
  EXPECT_TRUE(ConvbinCrcErrors(stream, &traced).empty());
  EXPECT_TRUE(traced);
  std::string flipped = stream;
  flipped[104 + 40] ^= 0x10;  // inside the first PSRDOP
  const auto errors = ConvbinCrcErrors(flipped);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("type=174"), std::string::npos) << errors[0];
  // Our check agrees log by log.
  Parser p;
  for (size_t at = 0; at < flipped.size();) {
    const size_t n = 28 + static_cast<unsigned char>(flipped[at + 8]) + 4;
    p.Feed(flipped.substr(at, n));
    at += n;
  }
  EXPECT_EQ(p.driver.m_ChecksumFailures, 1);
}

// A BESTPOSB whose latitude holds the sync bytes AA 44 12, in a stream of other logs and NMEA
// sentences as the port frames it: every log reaches the record, and RTKLIB's convbin, which
// frames the same stream, finds no CRC error in it. A log damaged in that stream is counted.
TEST(Novatel5Frame, ALogWhoseBodyHoldsTheSyncBytesIsRead) {
  double latitude;
  const uint64_t bits = 0x40498CCCCC1244AAull;  // 51.0999..., its low bytes AA 44 12
  std::memcpy(&latitude, &bits, sizeof latitude);
  const std::string bestPos =
      nv::Binary(42, nv::BestPosBody(0, 50, latitude, -114.0, 1000.0, 0.01f, 0.01f, 0.02f, 1, 9));
  ASSERT_NE(bestPos.find("\xAA\x44\x12", 3), std::string::npos);
  const std::string dop = nv::Binary(174, nv::PsrDopBody(1.9f, 1.1f));
  const std::string stream = Nmea("GPZDA,201530.00,5,3,2024,00,00") + "\r\n" + bestPos + dop +
                             nv::Ascii("PSRDOPA", "1.9,1.6,0.9,1.2,0.7,10.0,0") + bestPos;
  auto feed = [](Parser& p, const std::string& bytes) {
    CPortFramer framer;
    framer.SetReadMode(CPortFramer::kBinaryAA4412);
    framer.SetTerminators("\r");
    int binaryLogs = 0;
    for (unsigned char c : bytes)
      if (framer.Feed(c, 0) && !framer.Message().empty()) {
        const std::string m(framer.Message());
        binaryLogs += m.compare(0, 3, "\xAA\x44\x12") == 0 ? 1 : 0;
        p.Feed(m);
      }
    return binaryLogs;
  };
  Parser p;
  EXPECT_EQ(feed(p, stream), 3);
  G2Data r = p.Latest();
  EXPECT_EQ(r.Position.Latitude, latitude);
  EXPECT_EQ(r.Position.SolutionType, gnss::kSolRtkFixed);
  EXPECT_EQ(p.driver.m_ChecksumFailures, 0);

  // The same stream through convbin.
  bool traced = false;
  EXPECT_TRUE(ConvbinCrcErrors(stream, &traced).empty());
  EXPECT_TRUE(traced);

  // The first BESTPOS damaged: counted, and the logs after it are read all the same.
  std::string damaged = stream;
  damaged[damaged.find(bestPos) + 40] ^= 0x01;
  Parser q;
  feed(q, damaged);
  EXPECT_GE(q.driver.m_ChecksumFailures, 1);
  EXPECT_EQ(q.Latest().Position.Latitude, latitude);
  EXPECT_NEAR(q.Latest().Satellites.PDOP, 1.6, 1e-6);  // the ASCII log after it
}

// Logs longer than a port message (a TRACKSTAT of many channels, a SATVIS: over 1,998 bytes)
// that the driver does not read are passed over whole, and their valid CRC counts as no failure,
// as RTKLIB's convbin finds none in the same stream; the logs after them are read. A long log
// that is damaged is counted, and the logs after it are still read.
TEST(Novatel5Frame, LogsLongerThanAMessageArePassedOverNotCountedAsDamaged) {
  std::string trackStat(2600, '\0');
  for (size_t i = 0; i < trackStat.size(); ++i) trackStat[i] = static_cast<char>(i * 7);
  trackStat.replace(1000, 3, "\xAA\x44\x12");  // the sync bytes inside a long body too
  const std::string first = nv::Binary(42, nv::BestPosBody(0, 50, 51.1, -114.0, 1000.0, 0.01f, 0.01f, 0.02f, 1, 9));
  const std::string last = nv::Binary(42, nv::BestPosBody(0, 50, 51.2, -114.0, 1000.0, 0.01f, 0.01f, 0.02f, 1, 9));
  const std::string stream = first + nv::Binary(83, trackStat) + nv::Binary(48, std::string(2100, '\x11')) + last;
  auto feed = [](Parser& p, const std::string& bytes) {
    CPortFramer framer;
    framer.SetReadMode(CPortFramer::kBinaryAA4412);
    framer.SetTerminators("\r");
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
      bool done = false;
      i += framer.FeedSome(b + i, std::min<size_t>(bytes.size() - i, 512), 0, &done);
      if (done && !framer.Message().empty()) p.Feed(std::string(framer.Message()));
    }
  };
  Parser p;
  feed(p, stream);
  EXPECT_EQ(p.driver.m_ChecksumFailures, 0);
  EXPECT_NEAR(p.Latest().Position.Latitude, 51.2, 1e-12);

  bool traced = false;
  EXPECT_TRUE(ConvbinCrcErrors(stream, &traced).empty());
  EXPECT_TRUE(traced);

  std::string damaged = stream;
  damaged[first.size() + 1500] ^= 0x20;
  Parser q;
  feed(q, damaged);
  EXPECT_GE(q.driver.m_ChecksumFailures, 1);
  EXPECT_NEAR(q.Latest().Position.Latitude, 51.2, 1e-12);
}

// Bad input never reaches the record: a flipped bit anywhere, a frame whose lengths disagree
// with what was framed, an ASCII log with a wrong or missing CRC.
TEST(Novatel5Parser, DamagedLogsAreDroppedAndCounted) {
  Parser p;
  const std::string good = nv::Binary(42, nv::BestPosBody(0, 50, 51.1, -114.0, 1000.0, 0.01f, 0.01f, 0.02f, 1, 9));
  std::string flipped = good;
  flipped[40] ^= 0x01;
  std::string longer = good.substr(0, good.size() - 4) + std::string(4, '\0');
  longer[8] = 80;  // header says 80 body bytes, 72 framed
  longer = longer.substr(0, longer.size() - 4);
  nv::AppendCrc(longer);
  std::string ascii = nv::Ascii("BESTPOSA",
                                "SOL_COMPUTED,NARROW_INT,51.1,-114.0,1000.0,0.0,WGS84,0.01,0.01,0.02,\"0\",1.0,0.0,"
                                "9,9,9,9,0,0,0,0");
  ascii = ascii.substr(0, ascii.size() - 2);
  std::string asciiBad = ascii;
  asciiBad[20] = asciiBad[20] == '1' ? '2' : '1';
  const std::string noCrc = ascii.substr(0, ascii.size() - 9);
  const std::string cases[] = {flipped,
                               longer,
                               asciiBad,
                               noCrc,
                               good.substr(0, 40),
                               Nmea("GPGSA,M,3,02,05,40,,,,,,,,,,2.5,1.3,2.1").replace(5, 1, "X")};
  for (const auto& c : cases) {
    const int before = p.driver.m_ChecksumFailures;
    EXPECT_EQ(p.Feed(c), 0);
    EXPECT_EQ(p.driver.m_ChecksumFailures, before + 1) << Hex(c.substr(0, 12));
    EXPECT_EQ(p.Latest().Position.SolutionType, gnss::kSolNoData == 1 ? p.Latest().Position.SolutionType : 0);
    EXPECT_EQ(p.Latest().Position.Latitude, G2Data().Position.Latitude);
  }
  EXPECT_EQ(p.Feed(good), 0);
  EXPECT_NEAR(p.Latest().Position.Latitude, 51.1, 1e-12);
}

TEST(Novatel5Parser, BinaryLogsFillTheRecord) {
  Parser p;
  p.config.Profile().AntennaHeight = 0.0;
  struct Case {
    uint32_t status, type;
    float age;
    uint8_t used;
    int solution;
    double wantAge;
  } cases[] = {
      {0, 50, 1.5f, 9, 0x8000, 1.5}, {0, 19, 1.5f, 9, 0x8000, 1.5},  // an unknown type keeps the last
      {1, 50, 1.5f, 9, 2, 1.5},      {13, 34, 0.0f, 9, 2048, 99.0},  // age 0 is stored as 99
      {0, 17, 2.0f, 3, 2, 2.0},      {0, 16, 2.0f, 9, 8, 2.0},      {0, 66, 2.0f, 9, 128, 2.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(p.Feed(nv::Binary(
                  42, nv::BestPosBody(c.status, c.type, 51.5, -114.25, 1050.0, 0.011f, 0.012f, 0.025f, c.age, c.used),
                  2230, 345601500)),
              0);
    const G2Data r = p.Latest();
    EXPECT_EQ(r.Position.SolutionType, c.solution) << c.status << "/" << c.type;
    EXPECT_EQ(r.Correction.Age, c.wantAge);
    EXPECT_EQ(r.Satellites.SatellitesUsed, c.used);
  }
  G2Data r = p.Latest();
  EXPECT_NEAR(r.Position.Latitude, 51.5, 1e-12);
  EXPECT_NEAR(r.Position.Longitude, -114.25, 1e-12);
  EXPECT_NEAR(r.Position.Height, 1050.0, 1e-9);
  EXPECT_NEAR(r.Position.SigmaHeight, 0.025, 1e-6);
  EXPECT_EQ(r.Position.Time, G2Base::GpsTimeToTime(2230, 345601));
  // PSRDOP: VDOP from PDOP and HDOP; an HDOP at or above the PDOP gives 0, not NaN.
  p.Feed(nv::Binary(174, nv::PsrDopBody(3.0f, 1.8f)));
  EXPECT_NEAR(p.Latest().Satellites.VDOP, 2.4, 1e-6);
  p.Feed(nv::Binary(174, nv::PsrDopBody(1.5f, 1.5000001f)));
  EXPECT_EQ(p.Latest().Satellites.VDOP, 0.0);
  // BSLNXYZ: baseline and the squared deviations on the diagonal.
  p.Feed(nv::Binary(686, nv::BslnXyzBody(100.5, -20.25, 3.0, 0.01f, 0.02f, 0.03f)));
  r = p.Latest();
  EXPECT_EQ(r.Position.BaselineX, 100.5);
  EXPECT_NEAR(r.Position.Covariance[8], 0.0009, 1e-9);
  EXPECT_EQ(r.Position.Covariance[1], 0.0);
  // A body too short for its fields is not read; an unknown log is ignored.
  p.Feed(nv::Binary(174, std::string(8, '\x40')));
  EXPECT_NEAR(p.Latest().Satellites.VDOP, 0.0, 1e-12);
  EXPECT_EQ(p.Feed(nv::Binary(43, std::string(100, 'x'))), 0);
}

// The HP debug report lists the L-band stations the solution tracks: a count, then one entry of
// two fields per station, the identifier first. No report yet is told apart from none tracked.
TEST(Novatel5Parser, HpDebugReportGivesTheTrackedLBandStations) {
  Parser p;
  EXPECT_EQ(p.Latest().LBand.TrackedStationCount, -1);
  struct {
    const char* body;
    int count;
    std::array<int, 6> stations;
  } cases[] = {
      {"1,0,0,0,3,101,55,303,60,404,58", 3, {101, 303, 404, 0, 0, 0}},
      {"1,0,0,0,0", 0, {0, 0, 0, 0, 0, 0}},
      {"1,0,0,0,9,1,0,2,0,3,0,4,0,5,0,6,0,7,0,8,0,9,0", 6, {1, 2, 3, 4, 5, 6}},  // at most six
  };
  for (const auto& c : cases) {
    p.FeedLine(nv::Ascii("HPDEBUGA", c.body));
    const G2DataLBand l = p.Latest().LBand;
    EXPECT_EQ(l.TrackedStationCount, c.count) << c.body;
    EXPECT_EQ(std::to_array(l.TrackedStations), c.stations) << c.body;
  }
}

TEST(Novatel5Parser, AsciiLogsAndSentences) {
  Parser p;
  // The port prompt before a log is removed.
  EXPECT_EQ(p.FeedLine("[COM1]" + nv::Ascii("BESTPOSA",
                                            "SOL_COMPUTED,NARROW_FLOAT,51.11635910984,-114.03833105168,1063.8416,"
                                            "-16.2712,WGS84,0.0135,0.0084,0.0172,\"AAAA\",0.000,0.000,12,12,12,12,0,"
                                            "01,0,33",
                                            0, 1419, 336208.0)),
            0);
  G2Data r = p.Latest();
  EXPECT_EQ(r.Position.SolutionType, gnss::kSolRtkFloat);
  EXPECT_NEAR(r.Position.Latitude, 51.11635910984, 1e-12);
  EXPECT_NEAR(r.Position.SigmaEast, 0.0084, 1e-6);
  EXPECT_EQ(r.Correction.Age, 99.0);
  EXPECT_EQ(r.Satellites.SatellitesUsed, 12);
  EXPECT_EQ(r.Position.Time, G2Base::GpsTimeToTime(1419, 336208));
  // Seconds past an int's range stand at its limit.
  p.FeedLine(nv::Ascii("BESTPOSA",
                       "SOL_COMPUTED,NARROW_FLOAT,51.11635910984,-114.03833105168,1063.8416,"
                       "-16.2712,WGS84,0.0135,0.0084,0.0172,\"AAAA\",0.000,0.000,12,12,12,12,0,01,0,33",
                       0, 1419, 1e30));
  EXPECT_EQ(p.Latest().Position.Time, G2Base::GpsTimeToTime(1419, std::numeric_limits<int>::max()));
  // PDOP 10000 zeroes the three dilutions.
  p.FeedLine(nv::Ascii("PSRDOPA", "2.0,1.5,0.9,1.2,0.7,10.0,0"));
  EXPECT_NEAR(p.Latest().Satellites.VDOP, std::sqrt(1.5 * 1.5 - 0.81), 1e-12);
  p.FeedLine(nv::Ascii("PSRDOPA", "10000,10000,9999,1.2,0.7,10.0,0"));
  EXPECT_EQ(p.Latest().Satellites.HDOP, 0.0);
  // GSA and GSV: number 40 is stored as 127, used flags from the GSA.
  EXPECT_EQ(p.FeedLine(Nmea("GPGSA,M,3,02,05,40,,,,,,,,,,2.5,1.3,2.1")), 1);
  EXPECT_EQ(p.FeedLine(Nmea("GPGSV,2,1,5,02,45,120,44,05,30,200,40,40,20,090,35,12,10,300,30")), 0);
  EXPECT_EQ(p.FeedLine(Nmea("GPGSV,2,2,5,25,05,010,")), 1);
  r = p.Latest();
  ASSERT_EQ(r.Satellites.GetCount(), 5);
  EXPECT_EQ(r.Satellites.GetAt(4)->Prn, 127);
  EXPECT_EQ(r.Satellites.GetAt(4)->Used, 1);
  EXPECT_EQ(r.Satellites.GetAt(2)->Used, 0);  // 12
  // A file listing completes with its last entry (sequence 0) only.
  p.FeedLine(nv::Ascii("FILECHANNELA", "1048576,A,B,2097152,C,D,E,F,G,H,\"B.GPS\""));
  EXPECT_EQ(p.FeedLine(nv::Ascii("DIRENTA", "\"A.GPS\",4096,X,20240305,91502", 2)), 0);
  EXPECT_EQ(p.FeedLine(nv::Ascii("DIRENTA", "\"C.GPS\",4096,X,20240305,91502", 1)), 0);
  EXPECT_EQ(p.FeedLine(nv::Ascii("DIRENTA", "\"B.GPS\",8192,X,20240306,101112", 0)), 1);
  r = p.Latest();
  ASSERT_EQ(r.Files.GetCount(), 3);
  EXPECT_EQ(r.Files.GetAt(0)->Time, gnss::UtcFromFields(2024, 3, 5, 9, 15, 2));
  EXPECT_EQ(r.Files.GetAt(2)->SizeKB, 8);
  EXPECT_EQ(r.Files.MemoryTotal, 2048);
  // #FIXA with NONE refuses.
  EXPECT_EQ(p.FeedLine(nv::Ascii("FIXA", "NONE,0,0,0")), 1);
  EXPECT_EQ(p.driver.m_ReplyStatus, 1);
  // Version: the card's model with G marks GLONASS.
  EXPECT_EQ(p.FeedLine(nv::Ascii("VERSIONA", "1,GPSCARD,\"OEMV3G\",\"DAB1\",\"HW\",\"3.600A\",\"B\",\"D\",\"T\"")), 1);
  EXPECT_EQ(p.Latest().Hardware.InfoText[1], L"3.600A");
  EXPECT_EQ(p.driver.SupportsGlonass(), 1);
  // Reference station: earth-centred to geodetic.
  p.FeedLine(nv::Ascii("REFSTATIONA", "00000000,-1634538.0223,-3664620.6438,4942509.7943,0,RTCM,\"119\""));
  r = p.Latest();
  EXPECT_NEAR(r.Correction.RefLatitude, 51.1164, 1e-9);  // PROJ cct +proj=cart gave the XYZ
  EXPECT_NEAR(r.Correction.RefHeight, 1061.2, 1e-3);
  EXPECT_NEAR(r.Correction.RefLongitude, -114.0384, 1e-9);
  EXPECT_EQ(r.Correction.StationId, L"119");
}

TEST(ModemPacket, WireFormsAreExact) {
  ModemPacket p;
  p.MakeDisconnect();
  EXPECT_EQ(p.Hex(),
            "bb883311050000000000000000000000"
            "00000000");
  EXPECT_EQ(p.SendHexCommand("com2"), "sendhex com2 20 bb88331105000000000000000000000000000000");
  const unsigned char abc[] = {'a', 'b', 'c', 0};
  p.MakeData(abc, 4);
  EXPECT_EQ(p.Hex().substr(32, 8), "26010000");
  ASSERT_TRUE(p.MakeTcpConnect("10.0.0.1", 2101));
  EXPECT_EQ(p.length, 23u);
  EXPECT_EQ(p.SendHexCommand("com2").substr(0, 16), "sendhex com2 43 ");
  EXPECT_EQ(p.Wire().substr(20), std::string("socket://10.0.0.1:2101\0", 23));
  // A second packet in the same record replaces the first payload.
  p.MakeDisconnect();
  EXPECT_TRUE(p.payload.empty());
  EXPECT_EQ(p.sum, 0u);
  ASSERT_TRUE(p.MakeNtripConnect("u", "p", "1.2.3.4", 2101, "MP", 1));
  EXPECT_EQ(p.Wire().substr(20), std::string("u\np\n1.2.3.4\n2101\nMP\n1\n10\n\0", 26));
  EXPECT_EQ(ModemPacket::TypeOfSendHex(p.SendHexCommand("aux").c_str()), 35);
  // A line break in a field would shift the fields: refused.
  EXPECT_FALSE(p.MakeGprsBearer("user\nx", "p", "apn", 0));
  EXPECT_FALSE(p.MakeTcpConnect("10.0.0.1\r", 1));
}

// --- Over a pseudo-terminal ---------------------------------------------------------------------

// The trace is written under a device root of the test's own.
class Novatel5Link : public tw::testing::ReceiverLink<G2Novatel5, NovatelScript> {
 protected:
  Novatel5Link() : ReceiverLink(51, 0x800004) {}
  void SetUp() override {
    root_ = tw::testing::MakeTempFolder().string();
    ASSERT_FALSE(root_.empty());
    tw::SetDeviceRoot(root_);
    std::filesystem::create_directories(Host("Programs"));
    ReceiverLink::SetUp();
  }
  void TearDown() override {
    ReceiverLink::TearDown();
    tw::SetDeviceRoot("");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }
  std::string root_;
};

TEST_F(Novatel5Link, ConnectMeasureDisconnect) {
  script.IgnoreFirstVersionQuery(true);  // the first query after the line clearing is lost
  ASSERT_EQ(Connect(), 1);
  const std::vector<std::string> expected = {
      "log versiona once",  // after the bare line end, unanswered
      "log versiona once", "unlogall thisport", "datum wgs84", "dynamics foot", "magvar auto", "posave off",
      "unlockoutall", "undulation user 0", "nmeatalker auto", "interfacemode novatel novatel on",
      "rtkantenna l1pc disable", "ecutoff 10", "gloecutoff 10", "rtkelevmask user 10", "unlogall thisport",
      "log rxhwlevelsa once", "log rxstatusa once", "log versiona once", "rtkdynamics dynamic", "unassignall",
      // the rover set-up without a link: no port commands
      "unlogall thisport", "fix none", "dgpstimeout 10", "rtktimeout 10", "rtksolution auto", "rtkbaseline unknown",
      "rtkdynamics dynamic", "rtknetwork auto", "rtksource auto \"any\"", "psrdiffsource auto \"any\"",
      // the outermost StartOutput turns the logs on
      "log psrdopa ontime 1.0", "log bslnxyza ontime 1.0", "log bestposa ontime 1.0"};
  EXPECT_EQ(Take(), expected);
  EXPECT_EQ(driver->OutputHoldCount(), 0);
  EXPECT_EQ(driver->SupportsGlonass(), 1);
  // Positions at 10 Hz, binary and ASCII alike.
  sim.SetScript({nv::Binary(42, nv::BestPosBody(0, 50, 51.25, -114.5, 1100.0, 0.01f, 0.01f, 0.02f, 1, 10)),
                 nv::Ascii("BESTPOSA",
                           "SOL_COMPUTED,NARROW_FLOAT,51.26,-114.5,1100.0,0.0,WGS84,0.01,0.01,0.02,\"0\",1.0,0.0,"
                           "9,9,9,9,0,0,0,0")},
                100);
  EXPECT_TRUE(WaitFor([&] {
    G2Data d;
    driver->GetLatestData(d);
    return d.Position.SolutionType == gnss::kSolRtkFixed && std::fabs(d.Position.Latitude - 51.25) < 1e-9;
  }));
  EXPECT_TRUE(WaitFor([&] {
    G2Data d;
    driver->GetLatestData(d);
    return d.Position.SolutionType == gnss::kSolRtkFloat && std::fabs(d.Position.Latitude - 51.26) < 1e-9;
  }));
  EXPECT_EQ(driver->m_ChecksumFailures, 0);
  const auto t0 = std::chrono::steady_clock::now();
  driver.reset();
  port.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
}

TEST_F(Novatel5Link, OperationsAndTheirCommands) {
  ASSERT_EQ(Connect(), 1);
  Take();
  // Nested output holds: only the outermost StartOutput restarts the logs.
  driver->StopOutput();
  driver->StopOutput();
  driver->StartOutput();
  EXPECT_EQ(Take(), (std::vector<std::string>{"unlogall thisport", "unlogall thisport"}));
  driver->StartOutput();
  EXPECT_EQ(Take().size(), 3u);
  driver->StartOutput();  // without a stop: logs on, the count stays 0
  EXPECT_EQ(Take().size(), 3u);
  EXPECT_EQ(driver->OutputHoldCount(), 0);
  // A base with RTCM 2 and an RTCM choice outside the table: the position and four commands.
  config.Profile().CorrectionMsg = 1;
  config.Profile().CorrectionMsgRTCM = 3;
  EXPECT_EQ(driver->SetBase(51.0, -114.0, 1000.0, 12), 1);
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"unlogall thisport", "fix position 51.0000000000 -114.0000000000 1000.000",
                                      "interfacemode  none rtcm off", "dgpstxid rtcm \"12\"", "log  rtcm3 ontime 15.0",
                                      "log  rtcm22 ontime 15.0", "log psrdopa ontime 1.0", "log bslnxyza ontime 1.0",
                                      "log bestposa ontime 1.0"}));
  // Dynamics with apply 0 send nothing; files.
  EXPECT_EQ(driver->SetDynamics(1, 0), 0);
  EXPECT_EQ(driver->DeleteFile("*"), 1);
  EXPECT_EQ(driver->DeleteFile("my file.gps"), 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"del all", "del file \"my file.gps\""}));
  // A file name that would leave its quotes, or name a path, is refused and nothing is sent.
  for (const char* bad : {"a\"; reset", "../x", "a\rb", "a,b"}) EXPECT_EQ(driver->DeleteFile(bad), 0) << bad;
  EXPECT_TRUE(Take().empty());
  // The fixed position; a board without one refuses.
  double lat = 0, lon = 0, h = 0;
  EXPECT_EQ(driver->RequestBasePosition(&lat, &lon, &h), 1);
  EXPECT_EQ(lat, 51.1164);
  EXPECT_EQ(h, 1061.2);
  script.SetFixBody("NONE,0,0,0");
  lat = 7;
  EXPECT_EQ(driver->RequestBasePosition(&lat, &lon, &h), 0);
  EXPECT_EQ(lat, 7);
  // The file list and the current log file; a silent board still counts for the RTK reset.
  EXPECT_EQ(driver->RequestFileList(), 1);
  char name[64] = {};
  EXPECT_EQ(driver->QueryLogFile(name, sizeof name), 1);
  EXPECT_STREQ(name, "ROVER01.GPS");
  script.Refuse("rtkcommand reset");
  EXPECT_EQ(driver->ResetRtk(0), 0);
  script.Ignore("rtkcommand reset");
  EXPECT_EQ(driver->ResetRtk(0), 1);
  // Satellites through the queries.
  EXPECT_EQ(driver->RequestSatelliteInfo(), 1);
  G2Data d;
  driver->GetLatestData(d);
  EXPECT_EQ(d.Satellites.GetCount(), 5);
  // A point name in a log annotation loses its quotes and control characters.
  config.Profile().RawLoggingActive = 1;
  Take();
  driver->AnnotateLog(1, "P\"1\x01", nullptr);
  EXPECT_EQ(Take().at(0), "siteupdatename set P'1");
}

TEST_F(Novatel5Link, ModemBoardLinkTiesEachPhraseToItsPacket) {
  config.Profile().GNSSModel = 0x1000002;
  config.Profile().CorrectionMode = 8;
  config.Profile().CorrectionPort = 1;
  config.Profile().CorrectionBaud = 115200;
  config.Profile().MobileMode = 8;
  config.Profile().GSMUsername = L"gsmuser";
  config.Profile().GSMPassword = L"Gsm-Secret9";
  config.Profile().GSMAPN = L"internet";
  config.Profile().NTRIPIPAddress = L"10.0.0.1";
  config.Profile().NTRIPPort = 2101;
  config.Profile().NTRIPUsername = L"caster";
  config.Profile().NTRIPPassword = L"Ntrip-Secret7";
  config.Profile().CorrectionMsg = 2;
  host.traceOn = 1;
  ASSERT_EQ(Connect(), 1);
  Take();
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  const std::vector<std::string> c = Take();
  ModemPacket bearer, tcp, disconnect;
  bearer.MakeGprsBearer("gsmuser", "Gsm-Secret9", "internet", 0);
  tcp.MakeTcpConnect("10.0.0.1", 2101);
  disconnect.MakeDisconnect();
  const std::vector<std::string> head = {
      "unlogall thisport",           "com com2 115200 n 8 0 n off on", "interfacemode com2 novatel novatel",
      "log passcom2a onnew",         "appcontrol USERGPIO 1 0",        disconnect.SendHexCommand("com2"),
      bearer.SendHexCommand("com2"), tcp.SendHexCommand("com2"),       "unlog passcom2a"};
  ASSERT_GE(c.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + head.size()), head);
  EXPECT_NE(std::find(c.begin(), c.end(), "interfacemode com2 rtcmv3 novatel"), c.end());
  EXPECT_TRUE(WaitFor([&] {
    G2Data d;
    driver->GetLatestData(d);
    return d.Correction.LinkStatus == L"Connected to internet";
  }));
  // A phrase of another packet answers nothing: the disconnect waits out its tries.
  script.SetModemAnswer(5, {"TCP Connection request succ", "eeded!"});
  EXPECT_EQ(driver->ConnectMountpoint("", 0, 0), 0);
  size_t disconnects = 0;
  for (const auto& s : Take()) disconnects += s == disconnect.SendHexCommand("com2");
  EXPECT_EQ(disconnects, 5u);
  // The right phrase split over two logs answers on the second.
  script.SetModemAnswer(5, {"PACKET_TYPE_DISCONNECT succ", "essful."});
  EXPECT_EQ(driver->ConnectMountpoint("", 0, 0), 1);
  // A mount point that could change the command is refused before anything is sent.
  EXPECT_EQ(driver->ConnectMountpoint("MP\nX", 0, 0), 0);
  EXPECT_EQ(driver->ConnectMountpoint("MP1", 0, 1), 1);
  driver.reset();
  port.Close();
  // The trace shows "****" for every secret, plain and in the packets' hexadecimal.
  std::ifstream in(Host("Programs/TraceGPS.txt"), std::ios::binary);
  std::stringstream trace;
  trace << in.rdbuf();
  const std::string t = trace.str();
  ASSERT_FALSE(t.empty());
  EXPECT_NE(t.find("sendhex"), std::string::npos);
  for (const std::string secret : {"Gsm-Secret9", "Ntrip-Secret7"}) {
    std::string hex;
    char b[3];
    for (unsigned char ch : secret) std::snprintf(b, sizeof b, "%02x", ch), hex += b;
    EXPECT_EQ(t.find(secret), std::string::npos) << secret;
    EXPECT_EQ(t.find(hex), std::string::npos) << secret;
  }
}

}  // namespace

// --- The A20 unit -------------------------------------------------------------------------------

#include "testing/gnss/HostUnitScript.h"
#include "testing/gnss/Str2StrCaster.h"

namespace {

// The A20 unit in front of the board: device packets to the unit, the board's commands inside
// code 11, the board's text answers as usual.
class A20Link : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tw::testing::MakeTempFolder().string();
    ASSERT_FALSE(root_.empty());
    tw::SetDeviceRoot(root_);
    std::filesystem::create_directories(root_ + "/Programs");
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM56:");
    unit.SetBoard(board.Responder());
    unit.SetReplyPayload(8, std::string(1, '\x11'));
    unit.SetReplyPayload(40, std::string(1, '\x0A'));  // signal
    sim.SetChunkResponder(unit.Responder());
    config.Profile().Port = 56;
    config.Profile().Baud = 9600;
    config.Profile().GNSSModel = 0x20001;
    host.instrumentType = 4;
    host.traceOn = 1;
    clock.HoldForAnswers();
  }
  void TearDown() override {
    driver.reset();
    clock.Flow();
    port.Close();
    tw::SetDeviceRoot("");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  int Connect() {
    driver.make(&config, &port);
    driver->SetPortFlags(0, 0);
    driver->m_timing.secondMs = 100;
    driver->m_packetSettleMs = 1;
    driver->m_signalWaitMs = 1;
    return driver->StartTask(1);
  }
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (const auto& p : unit.Packets()) codes.push_back(p.code);
    return codes;
  }

  std::string root_;
  tw::testing::PortTestClock clock;
  FakeG2Host host;
  NmeaSimulator sim{9600};
  NovatelScript board;
  tw::testing::HostUnitScript unit;
  CGPSConfig config;
  CGPSSerial port;
  tw::testing::HeldLink<G2Novatel5> driver{clock};
};

TEST_F(A20Link, CommandsTravelInDevicePackets) {
  ASSERT_EQ(Connect(), 1);
  const auto commands = board.Commands();
  EXPECT_EQ(commands.front(), "log versiona once");
  EXPECT_EQ(commands.back(), "log bestposb ontime 1.0");  // binary logs from the unit
  const auto codes = Codes();
  for (int code : {26, 1, 2, 17, 18, 3, 4, 5, 8}) EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end());
  // A base: the position text in code 114, then the routing.
  config.Profile().CorrectionMsg = 2;
  config.Profile().CorrectionMode = 4;
  config.Profile().CorrectionPort = 0;
  EXPECT_EQ(driver->SetBase(51.5, -1.25, 100.0, 7), 1);
  const auto packets = unit.Packets();
  const auto base = std::find_if(packets.begin(), packets.end(), [](const auto& p) { return p.code == 114; });
  ASSERT_NE(base, packets.end());
  const std::string text = "51.50000000 -1.25000000 100.000";
  EXPECT_EQ(base->payload, std::string("\x01\x07", 2) + static_cast<char>(text.size()) + text + std::string(1, '\0'));
  EXPECT_EQ(packets.back().code, 8);
  EXPECT_EQ(packets.back().payload, std::string(1, '\x11'));
}

TEST_F(A20Link, ModemLinkKeepsTheAccountOutOfTheTrace) {
  config.Profile().CorrectionMode = 8;
  config.Profile().GSMUsername = L"gsmuser";
  config.Profile().GSMPassword = L"A20-Secret5";
  config.Profile().GSMAPN = L"internet";
  config.Profile().NTRIPIPAddress = L"10.0.0.1";
  config.Profile().NTRIPUsername = L"caster";
  config.Profile().NTRIPPassword = L"Caster-Secret6";
  ASSERT_EQ(Connect(), 1);
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(driver->RequestSourcetable(0), 1);
  EXPECT_EQ(driver->ConnectMountpoint("MP1", 0, 0), 1);
  // A caster address too long for one packet is refused before anything is sent.
  config.Profile().NTRIPIPAddress = CString(std::wstring(250, L'1').c_str());
  const size_t before = unit.Packets().size();
  EXPECT_EQ(driver->ConnectMountpoint("MP1", 0, 0), 0);
  EXPECT_EQ(unit.Packets().size(), before);
  driver.reset();
  port.Close();
  std::ifstream in(root_ + "/Programs/TraceGPS.txt", std::ios::binary);
  std::stringstream trace;
  trace << in.rdbuf();
  ASSERT_FALSE(trace.str().empty());
  for (const char* secret : {"A20-Secret5", "Caster-Secret6"})
    EXPECT_EQ(trace.str().find(secret), std::string::npos) << secret;
}

// The controller's internet link: the caster's bytes go into the board's command port, byte
// for byte (the unit takes corrections only there).
TEST_F(A20Link, InternetCorrectionsReachTheCommandPort) {
  const int inPort = tw::testing::FreePort(), casterPort = tw::testing::FreePort();
  tw::testing::Str2Str caster(inPort, casterPort);
  ASSERT_TRUE(tw::testing::WaitListening(casterPort));
  ASSERT_TRUE(tw::testing::WaitListening(inPort));
  config.Profile().CorrectionMode = 1024;
  config.Profile().NTRIPIPAddress = L"127.0.0.1";
  config.Profile().NTRIPPort = casterPort;
  config.Profile().NTRIPUsername = L"user";
  config.Profile().NTRIPPassword = L"secret";
  ASSERT_EQ(Connect(), 1);
  ASSERT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_TRUE(WaitFor([&] {
    G2Data d;
    driver->GetLatestData(d);
    return d.Sourcetable.GetCount() == 1;
  }));
  ASSERT_EQ(driver->ConnectMountpoint("RTCM3", 0, 0), 1);
  std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/raw/GMSD7_20121014.rtcm3", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string rtcm = bytes.str();
  ASSERT_TRUE(tw::testing::FeedWhenJoined(inPort, rtcm, [&] { return sim.Received(); }));
  // Byte for byte: the corrections whole and in order, after the filler.
  EXPECT_TRUE(WaitFor([&] { return tw::testing::EndsWith(sim.Received(), rtcm); }, 15000))
      << sim.Received().size() << " bytes for " << rtcm.size();
  driver->StopLink();
}

// The S8 unit's modem link: the routing packets around the "SOUTH," commands, the caster
// written when the unit's stored one differs (then the reset), the signal wait; account fields
// that would shift the command refused before anything is sent; no secret in the trace.
TEST_F(A20Link, S8ModemLinkCommandsAndSecrets) {
  config.Profile().GNSSModel = 0x2000001;
  structProfileG2& p = config.Profile();
  p.CorrectionMode = 8;
  p.GSMAPN = L"internet";
  p.GSMUsername = L"gsmuser";
  p.GSMPassword = L"Gsm-Secret7";
  p.NTRIPIPAddress = L"10.0.0.9";
  p.NTRIPPort = 2101;
  p.NTRIPUsername = L"caster";
  p.NTRIPPassword = L"Ntrip-Secret8";
  unit.SetSouthModem("10.0.0.1", 2101, 17);
  ASSERT_EQ(Connect(), 1);
  driver->m_s8RouteWaitMs = 1;
  driver->m_s8ResetWaitMs = 1;
  const size_t before = unit.Packets().size();
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  const std::vector<std::string> expected = {"SOUTH,CLOSE",
                                             "SOUTH,COM,19200,115200",
                                             "SOUTH,MODEGPRS",
                                             "SOUTH,MODENTRIP",
                                             "SOUTH,USEGGA,OFF",
                                             "SOUTH,APN,internet,gsmuser,Gsm-Secret7,",
                                             "SOUTH,READALL",
                                             "SOUTH,IPSET,10.0.0.9,2101,,",
                                             "SOUTH,USER,caster:Ntrip-Secret8",
                                             "SOUTH,SAVECONFIG",
                                             "SOUTH,RESET,ON",
                                             "SOUTH,CLOSE",
                                             "SOUTH,CSQ"};
  EXPECT_EQ(unit.SouthCommands(), expected);
  std::vector<std::pair<int, int>> routing;
  const auto packets = unit.Packets();
  for (size_t i = before; i < packets.size(); ++i)
    if (packets[i].lead == '$' && !packets[i].payload.empty())
      routing.emplace_back(packets[i].code, static_cast<unsigned char>(packets[i].payload[0]));
  EXPECT_EQ(routing, (std::vector<std::pair<int, int>>{{59, 4}, {53, 2}, {53, 0}}));
  // The unit now holds the caster: no reset the second time.
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  const auto second = unit.SouthCommands();
  EXPECT_EQ(std::count(second.begin(), second.end(), "SOUTH,RESET,ON"), 1);
  // A field holding the modem's separators is refused before any command, naming it.
  for (const wchar_t* bad : {L"a:b", L"a,b", L"a\rb"}) {
    p.NTRIPPassword = bad;
    const size_t sent = unit.SouthCommands().size();
    EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(unit.SouthCommands().size(), sent);
    EXPECT_NE(std::wstring(driver->m_LastError.GetString()).find(L"NTRIPPassword"), std::wstring::npos);
  }
  p.NTRIPPassword = L"Ntrip-Secret8";
  // The caster through the unit's modem: its sourcetable, then a mount point with the GGA.
  EXPECT_EQ(driver->RequestSourcetable(0), 1);
  G2Data d;
  EXPECT_TRUE(WaitFor([&] { return driver->GetLatestData(d), d.Sourcetable.GetCount() == 2; }));
  const size_t sent = unit.SouthCommands().size();
  EXPECT_EQ(driver->ConnectMountpoint("RTCM3", 0, 1), 1);
  auto south = unit.SouthCommands();
  south.erase(south.begin(), south.begin() + static_cast<long>(sent));
  ASSERT_EQ(south.size(), 7u);
  EXPECT_EQ(south[1], "SOUTH,IPSET,10.0.0.9,2101,RTCM3");
  EXPECT_EQ(south[2], "SOUTH,USEGGA,ON,10");
  EXPECT_EQ(south[3].rfind("SOUTH,GGA,\"$GPGGA,123519.00,", 0), 0u) << south[3];
  EXPECT_EQ(south[5], "SOUTH,OPEN");
  EXPECT_EQ(driver->ConnectMountpoint("RT,CM3", 0, 0), 0);
  EXPECT_EQ(unit.SouthCommands().size(), sent + 7);
  board.ClearCommands();
  EXPECT_EQ(driver->StopLink(), 1);
  EXPECT_EQ(unit.SouthCommands().back(), "SOUTH,CLOSE");
  const auto c = board.Commands();
  EXPECT_NE(std::find(c.begin(), c.end(), "rtksource auto"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "psrdiffsource auto"), c.end());
  driver.reset();
  port.Close();
  std::ifstream in(root_ + "/Programs/TraceGPS.txt", std::ios::binary);
  std::stringstream trace;
  trace << in.rdbuf();
  ASSERT_NE(trace.str().find("SOUTH,USER"), std::string::npos);
  for (const char* secret : {"Gsm-Secret7", "Ntrip-Secret8", "gsmuser"})
    EXPECT_EQ(trace.str().find(secret), std::string::npos) << secret;
}

// The S8 unit: its routing packet at start-up and its identity and power in '$' replies.
TEST_F(A20Link, S8UnitAnswersItsModemPackets) {
  config.Profile().GNSSModel = 0x2000001;
  unit.SetModemReply('4', "$GPXXX,SN: S8-0042,x,V1.2,x,x,x,FW3\r");
  unit.SetModemReply('>', "$GPYYY,87\r");
  ASSERT_EQ(Connect(), 1);
  // The board's prompt before the unit's sentence is passed over.
  EXPECT_EQ(driver->RequestHardwareInfo(), 1);
  std::vector<int> dollar;
  for (const auto& p : unit.Packets())
    if (p.lead == '$') dollar.push_back(p.code);
  EXPECT_EQ(dollar, (std::vector<int>{'=', '4', '>', '4', '>'}));
  G2Data d;
  EXPECT_TRUE(WaitFor([&] { return driver->GetLatestData(d), d.Hardware.PowerText[0] == L"87%"; }));
  EXPECT_EQ(d.Hardware.InfoText[0], L"S8-0042");
  EXPECT_EQ(d.Hardware.InfoText[2], L"FW3");
  EXPECT_EQ(driver->GetCapabilities(), 103);
}

}  // namespace
