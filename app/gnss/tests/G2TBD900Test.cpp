// The host units around the data-collector board: each unit's exchanges against its simulator
// over a pseudo-terminal (the A20's '^' packets with the board behind code 11, the nV3's '$'
// packets, the V30's "$$" frames), the board's GSOF reports and the V30 status replies.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "app/gnss/G2.h"
#include "app/gnss/drivers/G2Hemisphere.h"
#include "app/gnss/drivers/G2Navcom.h"
#include "app/gnss/drivers/G2TBD900.h"
#include "app/gnss/drivers/G2Trimble.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/DevicePath.h"
#include "platform/deviceport/PortFramer.h"
#include "testing/PeerTool.h"
#include "testing/TempDeviceRoot.h"
#include "testing/gnss/BoardScript.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/HostBoardScript.h"
#include "testing/gnss/HostUnitScript.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/gnss/Str2StrCaster.h"
#include "testing/gnss/WaitFor.h"

namespace {

using namespace tw::testing;

// Runs the G2TBD900 driver in two ways: end to end over a simulated serial port, and by handing
// finished frames straight to its parsers. The link tests call Start first, which maps the
// simulator to a port and picks the scripted peer for the model code, then prepare the scripts and
// call Connect, which builds the driver and runs its connection task. Afterwards they compare what
// the scripts recorded with what the driver returned and stored. The parser tests need no port, so
// their driver gets a null one. The last two tests check decoded reports against an outside
// generator's values and the receiver table against the classes it makes.
int Feed(G2Base& d, const std::string& m) { return d.ParseData(m.data(), static_cast<int>(m.size())); }
// Built byte by byte, not from a C string, so zero bytes stay in the middle of a packet; taking
// ints lets values such as 0xFF stand in the list without casts.
std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

class TbdLink : public ::testing::Test {
 protected:
  // Has to run before Connect: the driver finds its port, baud and model code in the profile
  // filled here.
  void Start(int code) {
    root_ = MakeTempFolder().string();
    ASSERT_FALSE(root_.empty());
    tw::SetDeviceRoot(root_);
    std::filesystem::create_directories(root_ + "/Programs");
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM64:");
    // Only this code reaches the board through the unit's own packets, so the unit script gets the
    // board as a callback. The other models talk through hostBoard, which is built on the same
    // board and unit scripts; a test can therefore read board.Packets() and unit.Packets() for
    // either route.
    if (code == 0x20002) {
      unit.SetBoard([this](const std::string& packet) { return board.Answer(packet); });
      sim.SetChunkResponder(unit.Responder());
    } else {
      sim.SetChunkResponder(hostBoard.ChunkResponder());
    }
    config.Profile().Port = 64;
    config.Profile().Baud = 9600;
    config.Profile().GNSSModel = code;
    // The bits allow, among others, the radio mode (4) and the GSM mode (8) that the link tests
    // select.
    config.Model().CorrectionModes = 1 | 4 | 8;
    host.instrumentType = 4;
  }
  // The driver goes first because it was given pointers to the port and the config; the device
  // root is let go before its folder is deleted.
  void TearDown() override {
    driver.reset();
    port.Close();
    tw::SetDeviceRoot("");
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  // The shortened waits must be in place before StartTask, since the whole connection runs inside
  // that call. With secondMs at 100 the driver's second lasts a tenth of a real one. Returns 1
  // when the connection succeeds.
  int Connect() {
    driver = std::make_unique<G2TBD900>(&config, &port);
    driver->SetPortFlags(0, 0);
    driver->m_timing.secondMs = 100;
    driver->m_packetSettleMs = 1;
    driver->m_modemSettleMs = 1;
    driver->m_v30ConfigWaitMs = 10;
    driver->m_signalWaitMs = 1;
    return driver->StartTask(1);
  }
  // Code 11 only wraps packets for the board, so it is left out unless asked for; what remains is
  // the unit's own command sequence, which can be compared exactly.
  std::vector<int> CaretCodes(bool withBoard = false) {
    std::vector<int> out;
    for (const auto& p : unit.Packets())
      if (p.lead == '^' && (withBoard || p.code != 11)) out.push_back(p.code);
    return out;
  }
  // Destroys the driver and closes the port before reading, so nothing is still writing the trace.
  // The driver pointer is null afterwards, so this belongs at the end of a test.
  std::string Trace() {
    driver.reset();
    port.Close();
    std::ifstream in(root_ + "/Programs/TraceGPS.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string root_;
  tw::testing::PortTestClock clock;
  FakeG2Host host;
  NmeaSimulator sim{9600};
  BoardScript board;
  HostUnitScript unit;
  // Constructed from board and unit, so it must stay declared after both.
  HostBoardScript hostBoard{board, unit};
  CGPSConfig config;
  CGPSSerial port;
  // Declared last and so destroyed first, while the config and port it points to still exist.
  std::unique_ptr<G2TBD900> driver;
};

TEST_F(TbdLink, A20ConnectsThroughDevicePacketsAndLearnsTheBoardPort) {
  Start(0x20002);
  // Set before Connect, because the driver asks for the port while connecting and uses the answer
  // in its output records.
  board.SetPort(3);
  ASSERT_EQ(Connect(), 1);
  EXPECT_EQ(driver->m_PortIndex.load(), 3);
  EXPECT_EQ(CaretCodes(), (std::vector<int>{1, 2, 17, 18, 3, 4, 5, 26, 8}));
  const auto packets = board.Packets();
  ASSERT_GE(packets.size(), 6u);
  EXPECT_EQ(packets[0].type, 100);  // outputs off
  // Type 6 with no data: between STX (2) and ETX (3) the check byte is the sum 0 + 6 + 0 = 6.
  EXPECT_EQ(packets[1].wire, Bytes({2, 0, 6, 0, 6, 3}));
  EXPECT_EQ(packets[2].type, 74);
  // The last packet restarts the nine outputs on the learnt port.
  const std::string on = packets.back().data;
  // Seven leading bytes and nine output records of 8 bytes: 7 + 9 * 8 = 79. The last record
  // therefore starts at 7 + 64.
  ASSERT_EQ(on.size(), 79u);
  EXPECT_EQ(on.substr(7, 8), Bytes({7, 6, 10, 3, 3, 0, 1, 0}));
  EXPECT_EQ(on.substr(7 + 64, 8), Bytes({7, 6, 10, 3, 3, 0, 2, 0}));
  // The rover without link: '^' code 8 with the byte 2.
  const auto all = unit.Packets();
  for (const auto& p : all)
    if (p.code == 8) { EXPECT_EQ(p.payload, Bytes({2})); }
  // Base position of the unit: a 40-byte reply.
  std::string reply(35, '\0');
  unsigned char d[8];
  gnss::board::PutF64(d, 47.0 * M_PI / 180.0);
  // Latitude sits at offset 11 in radians and height at 27, the last 8 bytes of the 35. The
  // longitude between them is left zero.
  reply.replace(11, 8, reinterpret_cast<const char*>(d), 8);
  gnss::board::PutF64(d, 400.5);
  reply.replace(27, 8, reinterpret_cast<const char*>(d), 8);
  unit.SetReplyPayload(114, reply);
  // Longitude starts at 1, so the 0 expected below can only come from the reply.
  double lat = 0, lon = 1, h = 0;
  EXPECT_EQ(driver->RequestBasePosition(&lat, &lon, &h), 1);
  EXPECT_NEAR(lat, 47.0, 1e-12);
  EXPECT_DOUBLE_EQ(lon, 0.0);
  EXPECT_DOUBLE_EQ(h, 400.5);
  // Five bytes cannot hold the three doubles, so the request must fail instead of reading past the
  // reply.
  unit.SetReplyPayload(114, "short");
  EXPECT_EQ(driver->RequestBasePosition(&lat, &lon, &h), 0);
}

TEST_F(TbdLink, A20GsmLinkWaitsForSignalAndMasksItsSecrets) {
  Start(0x20002);
  // Tracing has to be on before Connect, so that the link set-up with its passwords goes through
  // the trace that is searched at the end.
  host.traceOn = 1;
  // A reference into the config the driver points to: changes made after Connect count at the next
  // StartLink or ConnectMountpoint.
  auto& p = config.Profile();
  p.CorrectionMode = 8;
  p.CorrectionPort = 2;
  p.CorrectionMsg = 8;
  p.GSMUsername = L"gsmuser";
  p.GSMPassword = L"Gsm-Secret9";
  p.GSMAPN = L"internet";
  p.NTRIPIPAddress = L"10.0.0.1";
  p.NTRIPUsername = L"caster";
  p.NTRIPPassword = L"Ntrip-Secret7";
  ASSERT_EQ(Connect(), 1);
  // A unit that keeps answering 99 fails after 30 signal rounds.
  unit.SetReplyPayload(40, Bytes({99}));
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
  const auto codes = CaretCodes();
  // The count covers the packets since the connection began, so it also shows that Connect itself
  // asked for no signal.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 40), 30);
  // The link stays marked active although StartLink returned 0.
  EXPECT_EQ(driver->m_LinkActive.load(), 1);
  // 29 is a signal: the rover set-up follows.
  unit.SetReplyPayload(40, Bytes({29}));
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  for (const auto& k : unit.Packets()) {
    if (k.code == 33) {
      // Each text is preceded by its length in one byte: 7 for the user name, 0x0B = 11 for the
      // password.
      EXPECT_EQ(k.payload, std::string("\x07gsmuser\x0BGsm-Secret9"));
    } else if (k.code == 34) {
      EXPECT_EQ(k.payload, std::string("\x08internet"));
    }
  }
  EXPECT_EQ(unit.Packets().back().code, 11);
  // Mount points: a name that could change the packet is refused before anything is sent.
  const size_t before = unit.Packets().size();
  EXPECT_EQ(driver->ConnectMountpoint("MP\nX", 0, 0), 0);
  EXPECT_EQ(unit.Packets().size(), before);
  EXPECT_EQ(driver->ConnectMountpoint("MP1", 0, 0), 1);
  // Without this flag the test would also pass if no packet with code 56 had been sent, as the
  // comparison sits inside the loop.
  bool sent56 = false;
  for (const auto& k : unit.Packets())
    if (k.code == 56) {
      sent56 = true;
      // A zero byte, the address with its length, the port 0x0835 = 2101 high byte first, then
      // mount point, user and password with their lengths and a closing zero: 1 + 9 + 2 + 4 + 7 +
      // 14 + 1 = 38. The size is passed because of the zero bytes. The literal is split after \x08
      // and \x06 because the next characters, 1 and c, are hex digits and would be taken into the
      // escape.
      EXPECT_EQ(k.payload, std::string("\0\x08"
                                       "10.0.0.1\x08\x35\x03MP1\x06"
                                       "caster\x0DNtrip-Secret7\0",
                                       38));
    }
  EXPECT_TRUE(sent56);
  // A password with a control character is refused.
  p.NTRIPPassword = L"a\rb";
  EXPECT_EQ(driver->ConnectMountpoint("MP1", 0, 0), 0);
  const std::string t = Trace();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.find("Gsm-Secret9"), std::string::npos);
  EXPECT_EQ(t.find("Ntrip-Secret7"), std::string::npos);
  // Shows that the secrets were replaced by a mask; their absence alone would also fit a trace
  // that never reached those packets.
  EXPECT_NE(t.find("****"), std::string::npos);
}

TEST_F(TbdLink, V30StatusLinkFramesAndTheEqualConfigShortcut) {
  // The code does not fit a positive int, so it is cast to the signed form in which the profile
  // stores it.
  Start(static_cast<int>(0x80000001u));
  host.traceOn = 1;
  // The third and fourth values are the channel and power that the radio query below reads back as
  // 3 and 2.
  hostBoard.SetStatus(1, 0, 3, 2, 1, 2);
  ASSERT_EQ(Connect(), 1);
  G2Data d;
  // The status may reach the published data after Connect returns, so the test waits until the
  // serial number is filled and then checks the other texts in the same copy.
  ASSERT_TRUE(WaitFor([&] { return driver->GetLatestData(d) && !d.Hardware.InfoText[3].IsEmpty(); }));
  EXPECT_EQ(d.Hardware.InfoText[0], L"2.3");
  EXPECT_EQ(d.Hardware.InfoText[1], L"1.2");
  EXPECT_EQ(d.Hardware.InfoText[2], L"2009-03-14");
  EXPECT_EQ(d.Hardware.InfoText[3], L"V300123");
  EXPECT_EQ(d.Hardware.InfoText[4], L"GM-300 (v1.5)");
  EXPECT_EQ(d.Hardware.PowerText[0], L"7.4V (80%)");
  // Mode 8 frames the board's STX/ETX packets. Status frames need another framing, so the driver
  // has to switch back after them or board replies would no longer be cut out correctly.
  EXPECT_EQ(port.GetReadMode(), 8);
  // A radio rover whose settings the unit already has: no status set, no wait.
  auto& p = config.Profile();
  p.CorrectionMode = 4;
  p.CorrectionMsg = 4;
  // Drops the frames of the connection, so the empty list below speaks for StartLink alone.
  hostBoard.ClearFrames();
  // The first argument selects the job: 1 sets up a rover, 2 a base, and 3 queries the radio into
  // the record passed second.
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_TRUE(hostBoard.Frames().empty());
  // The radio query reads the unit's channel, power and setting into the link record.
  G2RadioInfo radio;
  EXPECT_EQ(driver->StartLink(3, &radio, 0, 0, 0, 0), 1);
  EXPECT_EQ(radio.currentChannel, 3);
  EXPECT_EQ(radio.power, 2);
  EXPECT_EQ(radio.channelCount, 16);
  // A base: the mode changes, so the status set goes out.
  hostBoard.ClearFrames();
  p.ReferenceID = 12;
  board.Clear();
  EXPECT_EQ(driver->StartLink(2, nullptr, 47.0, 8.0, 500.0, 12), 1);
  auto frames = hostBoard.Frames();
  ASSERT_EQ(frames.size(), 1u);
  // Six header bytes, with the length 7 in the fifth, and then the seven setting bytes, which
  // makes 13. The 3 and 2 among them equal the channel and power of the scripted status.
  EXPECT_EQ(frames[0].bytes.substr(0, 13), Bytes({'$', '$', 'V', 'C', 7, 0, 0, 0, 0xFF, 3, 2, 1, 0xFF}));
  bool baseRecord = false;
  // The base record is picked by its size: 7 leading bytes, then type 3, length 37 and 37 bytes of
  // content, so 7 + 2 + 37. The reference id 12 is in it as the text "12" filled up with zeros.
  for (const auto& k : board.Packets())
    if (k.type == 100 && k.data.size() == 7 + 39) {
      baseRecord = true;
      EXPECT_EQ(k.data.substr(7, 12), Bytes({3, 37, 0, 0, '1', '2', 0, 0, 0, 0, 0, 0}));
    }
  EXPECT_TRUE(baseRecord);
  // GSM: caster and login frames, credentials cut to their 30 bytes.
  p.CorrectionMode = 8;
  p.NTRIPIPAddress = L"192.168.1.20";
  p.NTRIPPort = 2101;
  p.GSMAPN = L"internet";
  p.NTRIPUsername = L"caster";
  p.NTRIPPassword = L"Ntrip-Secret7";
  p.GSMUsername = L"abcdefghijklmnopqrstuvwxyz0123456789";
  p.GSMPassword = L"Gsm-Secret9";
  hostBoard.ClearFrames();
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  frames = hostBoard.Frames();
  ASSERT_GE(frames.size(), 3u);
  const std::string& gc = frames[0].bytes;
  ASSERT_EQ(gc.size(), 169u);
  // The address goes out as four binary octets, followed by the port 2101 = 0x0835, high byte
  // first.
  EXPECT_EQ(gc.substr(11, 7), Bytes({0xFF, 192, 168, 1, 20, 0x08, 0x35}));
  EXPECT_EQ(gc.substr(35, 9), std::string("internet\0", 9));
  char b64[64];
  G2Base::Base64Encode("caster:Ntrip-Secret7", b64, sizeof b64);
  // "caster:Ntrip-Secret7" has 20 characters, which Base64 turns into 28; the field is filled with
  // zeros to its fixed 30. A longer login would be cut at 30.
  std::string field = std::string(b64).substr(0, 30);
  field.resize(30, '\0');
  EXPECT_EQ(gc.substr(65, 30), field);
  EXPECT_EQ(gc.substr(95, 5), std::string("CMR+\0", 5));
  const std::string& ga = frames[1].bytes;
  ASSERT_EQ(ga.size(), 69u);
  // The 36-character user name fills its 30 bytes completely and has no closing zero; the password
  // field follows directly at 6 + 30 = 36. With 30 bytes for it and 3 closing bytes the frame has
  // 69.
  EXPECT_EQ(ga.substr(6, 30), "abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_EQ(ga.substr(36, 12), std::string("Gsm-Secret9\0", 12));
  EXPECT_EQ(frames[2].code, "GA");
  // A silent unit: the status query fails, the identity is cleared, the port frames STX/ETX again.
  hostBoard.SilentFrames(true);
  EXPECT_EQ(driver->RequestHardwareInfo(), 0);
  EXPECT_EQ(port.GetReadMode(), 8);
  const std::string t = Trace();
  EXPECT_EQ(t.find("Ntrip-Secret7"), std::string::npos);
  EXPECT_EQ(t.find(std::string(b64).substr(0, 30)), std::string::npos);
  EXPECT_EQ(t.find("Gsm-Secret9"), std::string::npos);
}

TEST_F(TbdLink, NV3SwitchesTheUnitPathAndSendsBoardPacketsDirectly) {
  Start(0x10000001);
  ASSERT_EQ(Connect(), 1);
  const auto packets = unit.Packets();
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(packets[0].lead, '$');
  EXPECT_EQ(packets[0].code, ';');
  EXPECT_EQ(packets[0].payload, Bytes({5}));
  const auto boardPackets = board.Packets();
  ASSERT_GE(boardPackets.size(), 2u);
  EXPECT_EQ(boardPackets[1].wire, Bytes({2, 0, 6, 0, 6, 3}));
  // Nested output stops: only the outermost start sends the records.
  board.Clear();
  // StopOutput and StartOutput must be paired: each stop raises m_OutputHold and each start lowers
  // it. The inner start goes from 2 to 1 and sends nothing, so the board still has only the 2
  // packets of the stops; the start that reaches 0 sends the third.
  driver->StopOutput();
  driver->StopOutput();
  EXPECT_EQ(driver->m_OutputHold, 2);
  EXPECT_EQ(driver->StartOutput(), 1);
  EXPECT_EQ(driver->m_OutputHold, 1);
  EXPECT_EQ(board.Packets().size(), 2u);
  EXPECT_EQ(driver->StartOutput(), 1);
  EXPECT_EQ(driver->m_OutputHold, 0);
  EXPECT_EQ(board.Packets().size(), 3u);
  EXPECT_EQ(board.Packets().back().data.size(), 79u);
}

// The nV3 with the controller's internet link into its command port (output kind 2): str2str as
// the caster, its bytes reach the port byte for byte.
TEST_F(TbdLink, NV3CasterBytesReachTheCommandPort) {
  Start(0x10000001);
  const int inPort = FreePort(), casterPort = FreePort();
  Str2Str caster(inPort, casterPort);
  // The caster is a separate process, so both of its ports must be listening before the driver or
  // the feed connects.
  ASSERT_TRUE(WaitListening(casterPort));
  ASSERT_TRUE(WaitListening(inPort));
  auto& p = config.Profile();
  p.CorrectionMode = 1024;
  p.InternetDataPort = 0;
  p.NTRIPIPAddress = L"127.0.0.1";
  p.NTRIPPort = casterPort;
  p.NTRIPUsername = L"user";
  p.NTRIPPassword = L"secret";
  ASSERT_EQ(Connect(), 1);
  ASSERT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(driver->RequestSourcetable(0), 1);
  ASSERT_EQ(driver->ConnectMountpoint("RTCM3", 0, 0), 1);
  // Leaves out the set-up traffic, so the search below looks only at what arrives from here on.
  sim.ClearReceived();
  std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/raw/GMSD7_20121014.rtcm3", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string rtcm = bytes.str().substr(0, 20000);
  ASSERT_TRUE(tw::testing::FeedWhenJoined(inPort, rtcm, [&] { return sim.Received(); }));
  // Searches for the block as one piece: other bytes may come before or after it, but a single one
  // inserted, lost or changed inside it fails the test.
  EXPECT_TRUE(WaitFor([&] { return sim.Received().find(rtcm) != std::string::npos; }, 15000));
  EXPECT_EQ(driver->StopLink(), 1);
}

TEST(TbdParser, ReportsAndReplies) {
  FakeG2Host host;
  CGPSConfig config;
  G2TBD900 t(&config, nullptr);
  // The driver's live data, not a copy; values carry over from one report to the next, which the
  // checks for reset and unchanged fields rely on.
  G2Data& w = t.m_WorkingData;
  // ACK (0x06) sets the reply status to 0 and NAK (0x15) sets it to 1.
  EXPECT_EQ(Feed(t, "\x06"), 1);
  EXPECT_EQ(t.m_ReplyStatus.load(), 0);
  EXPECT_EQ(Feed(t, "\x15"), 1);
  EXPECT_EQ(t.m_ReplyStatus.load(), 1);
  const double k = M_PI / 180.0;
  auto report = [&](const std::string& records) {
    for (const auto& page : GsofPages(records, 60)) Feed(t, page);
  };
  const std::string position = GsofRecord(2, BeF64(47.0 * k) + BeF64(8.0 * k) + BeF64(500.0));
  // Flags 2 = 5: autonomous; the age is 0 with every position.
  w.Correction.Age = 5.0;
  report(GsofRecord(1, BeU32(100000) + BeU16(2000) + Bytes({9, 1, 5})) + position);
  EXPECT_EQ(w.Position.SolutionType, gnss::kSolAutonomous);
  EXPECT_EQ(w.Correction.Age, 0.0);
  // No new position clears the solution; DOPs after it stay 0.
  report(GsofRecord(1, BeU32(100000) + BeU16(2000) + Bytes({9, 0, 7})) +
         GsofRecord(9, BeF32(1.5f) + BeF32(0.9f) + BeF32(1.2f) + BeF32(1.0f)) + position);
  EXPECT_EQ(w.Position.SolutionType, gnss::kSolNone);
  EXPECT_EQ(w.Satellites.PDOP, 0.0);
  // Satellites: signal 180 is 45 dB-Hz, system 1 is SBAS; a count past the record is dropped.
  report(GsofRecord(34, Bytes({2}) + Bytes({12, 0, 0x40, 0, 35}) + BeU16(120) + Bytes({180, 0, 0}) +
                            Bytes({133, 1, 0, 0, 20}) + BeU16(200) + Bytes({100, 0, 0})));
  ASSERT_EQ(w.Satellites.GetCount(), 2);
  EXPECT_DOUBLE_EQ(w.Satellites.GetAt(0)->Signal[0], 45.0);
  EXPECT_EQ(w.Satellites.GetAt(0)->Used, 1);
  EXPECT_EQ(w.Satellites.GetAt(1)->System, 4);
  // The count says 5 but only one satellite follows; the record is ignored as a whole and the two
  // satellites of the previous report stay.
  report(GsofRecord(34, Bytes({5}) + Bytes({12, 0, 0x40, 0, 35}) + BeU16(120) + Bytes({180, 0, 0})));
  EXPECT_EQ(w.Satellites.GetCount(), 2);
  // Base information: flags bit 8 sets the station, clear resets it.
  const std::string base = BeU16(0x1234) + BeF64(46.0 * k) + BeF64(7.0 * k) + BeF64(600.0);
  // The flags byte and 8 further bytes come before the station number, 0x1234 = 4660. The next
  // report carries the same numbers with the bit clear, so the reset can only come from the flag.
  report(GsofRecord(35, Bytes({8}) + std::string(8, '\0') + base));
  EXPECT_EQ(w.Correction.StationId, L"4660");
  EXPECT_NEAR(w.Correction.RefLatitude, 46.0, 1e-12);
  report(GsofRecord(35, Bytes({0}) + std::string(8, '\0') + base));
  EXPECT_TRUE(w.Correction.StationId.IsEmpty());
  EXPECT_EQ(w.Correction.RefHeight, 0.0);
  // Sigmas in the published order: east at [6], north at [10].
  report(GsofRecord(12, BeF32(0.5f) + BeF32(0.011f) + BeF32(0.022f) + BeF32(0) + BeF32(0.033f) + BeF32(0) + BeU16(0)));
  EXPECT_NEAR(w.Position.SigmaEast, 0.011, 1e-6);
  EXPECT_NEAR(w.Position.SigmaNorth, 0.022, 1e-6);
  // The port reply, and a packet whose sum fails.
  std::string port(7, '\0');
  // Ports count from 1 on the wire and from 0 in m_PortIndex, so 4 is stored as 3.
  port[6] = 4;
  EXPECT_EQ(Feed(t, BoardPacket(75, port)), 1);
  EXPECT_EQ(t.m_PortIndex.load(), 3);
  std::string bad = BoardPacket(75, port);
  // Four packet bytes come before the data, so [10] is the port byte. The check byte no longer
  // matches, and the index must stay 3 instead of becoming 8.
  bad[10] = 9;
  EXPECT_EQ(Feed(t, bad), 0);
  EXPECT_EQ(t.m_PortIndex.load(), 3);
}

TEST(TbdParser, V30RepliesAndTheFrameHelpers) {
  FakeG2Host host;
  CGPSConfig config;
  config.Model().CorrectionModes = 1 | 4 | 8;
  G2TBD900 t(&config, nullptr);
  BoardScript board;
  HostUnitScript unit;
  HostBoardScript v30(board, unit);
  v30.SetStatus(1, 2, 5, 1, 0, 0);
  const std::string report = v30.StatusReport();
  // Outside the '$' framing a status report is not a board reply.
  EXPECT_EQ(Feed(t, report), 1);  // a first byte other than STX refuses
  // FrameV30 appends to the frame in place, so the buffer must have room for 3 bytes more than the
  // length passed in.
  unsigned char frame[16] = {'$', '$', 'V', 'C', 0, 0};
  // Less than the six header bytes is refused with 0. For six, a check byte and two closing bytes
  // make 9; the check is the XOR from the third byte on, where the two zeros change nothing.
  EXPECT_EQ(G2TBD900::FrameV30(frame, 5), 0);
  EXPECT_EQ(G2TBD900::FrameV30(frame, 6), 9);
  EXPECT_EQ(frame[6], 'V' ^ 'C');
  const auto* b = reinterpret_cast<const unsigned char*>(report.data());
  EXPECT_EQ(t.ParseV30Reply(b, static_cast<int>(report.size())), 1);
  EXPECT_EQ(t.m_WorkingData.Hardware.InfoText[4], L"None");
  // A unit reporting no radio loses the radio mode from the model's allowed modes, which were set
  // above so that there is a bit to clear.
  EXPECT_EQ(config.Model().CorrectionModes & 4, 0);
  EXPECT_EQ(t.GetV30Status().Channel, 5);
  // A wrong check byte refuses; short frames are no reply.
  std::string bad = report;
  bad[20] ^= 1;
  // The result is 1 as for a good frame; the refusal shows only in m_ReplyStatus.
  EXPECT_EQ(t.ParseV30Reply(reinterpret_cast<const unsigned char*>(bad.data()), static_cast<int>(bad.size())), 1);
  EXPECT_EQ(t.m_ReplyStatus.load(), 1);
  EXPECT_EQ(t.ParseV30Reply(reinterpret_cast<const unsigned char*>("$$VC"), 4), 0);
  // The whole address is checked before an octet is returned: a missing, empty or extra part gives
  // 0 even when the requested octet is readable, as in "1.2.3.4.". An index past 3 gives 0 too, so
  // 0 does not tell an error from an octet that is 0.
  struct Octet {
    const char* address;
    int index, value;
  } octets[] = {{"192.168.1.20", 0, 192}, {"192.168.1.20", 1, 168}, {"192.168.1.20", 2, 1},
                {"192.168.1.20", 3, 20},  {"192.168.1", 0, 0},      {".192.168.1", 1, 0},
                {"192.168..1", 0, 0},     {"1.2.3.4.", 0, 0},       {"10.0.0.1", 4, 0}};
  for (const auto& o : octets) EXPECT_EQ(G2TBD900::GetIpOctet(o.address, o.index), o.value) << o.address;
  unsigned char packet[300];
  EXPECT_EQ(t.BuildPacket(packet, 6, nullptr, 0, 0, 0xFF), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(packet), 6), Bytes({2, 0, 6, 0, 6, 3}));
  unsigned char big[256] = {};
  // The packet holds its data length in one byte, so 256 is one too many. The target buffer is
  // large enough, so it is not the reason for the refusal.
  EXPECT_EQ(t.BuildPacket(packet, 100, big, 256, 0, 0xFF), 0);
  EXPECT_EQ(t.SendPacket(100, big, 256, 0, 0xFF, -1), 1);
}

// GSOF reports written by a small generator from the public record layouts (struct packing,
// apart from our decoder) read to the values the generator wrote down: the board's record set
// and the receiver's.
TEST(BoardAndTextDrivers, GsofReportsOfAnIndependentGeneratorDecode) {
  const std::filesystem::path dir = MakeTempFolder("twgsof");
  ASSERT_FALSE(dir.empty());
  // Writes a .bin with the raw packets and a .txt with the expected values for each of the two
  // sets.
  RunTool("python3 '" + std::string(TW_SOURCE_DIR) + "/testing/gnss/tools/gsof_fixture.py' '" + dir.string() + "'");
  FakeG2Host host;
  CGPSConfig config;
  G2TBD900 tbd(&config, nullptr);
  G2Trimble trimble(&config, nullptr);
  for (const char* set : {"board", "receiver"}) {
    std::ifstream bin(dir / (std::string(set) + ".bin"), std::ios::binary);
    std::stringstream bytes;
    bytes << bin.rdbuf();
    ASSERT_GT(bytes.str().size(), 100u) << set;
    std::map<std::string, double> want;
    std::ifstream txt(dir / (std::string(set) + ".txt"));
    // The text file is a list of name and value pairs. A name it lacks reads as 0 through
    // want[...], so optional values need count() first.
    for (std::string key; txt >> key;) txt >> want[key];
    G2Base& driver = std::string(set) == "board" ? static_cast<G2Base&>(tbd) : static_cast<G2Base&>(trimble);
    // A new framer for each set, so no partial packet is carried over; it cuts at ETX in the read
    // mode the driver uses for the board's packets.
    CPortFramer framer;
    framer.SetReadMode(8);
    framer.SetTerminators("\x03");
    int packets = 0;
    for (char c : bytes.str())
      if (framer.Feed(static_cast<uint8_t>(c), 0)) packets += Feed(driver, std::string(framer.Message())) == 0;
    EXPECT_GE(packets, 2) << set;
    const G2Data& w = driver.m_WorkingData;
    EXPECT_EQ(w.Position.Time,
              G2Base::GpsTimeToTime(static_cast<int>(want["week"]), static_cast<int>(want["seconds"])));
    EXPECT_EQ(w.Satellites.SatellitesUsed, want["used"]) << set;
    EXPECT_EQ(w.Position.SolutionType, want["solution"]) << set;
    EXPECT_NEAR(w.Position.Latitude, want["latitude"], 1e-12) << set;
    EXPECT_NEAR(w.Position.Longitude, want["longitude"], 1e-12) << set;
    EXPECT_NEAR(w.Position.Height, want["height"], 1e-9) << set;
    EXPECT_DOUBLE_EQ(w.Position.BaselineX, want["dx"]);
    EXPECT_DOUBLE_EQ(w.Position.BaselineY, want["dy"]);
    EXPECT_DOUBLE_EQ(w.Position.BaselineZ, want["dz"]);
    EXPECT_NEAR(w.Position.Speed, want["speed"], 1e-6);
    EXPECT_NEAR(w.Position.Course, want["course"], 1e-6);
    EXPECT_DOUBLE_EQ(w.Satellites.PDOP, want["pdop"]);
    EXPECT_DOUBLE_EQ(w.Satellites.HDOP, want["hdop"]);
    EXPECT_DOUBLE_EQ(w.Satellites.VDOP, want["vdop"]);
    // The file gives the six different terms of a symmetric matrix; the driver keeps all nine, row
    // by row, so the mixed terms appear twice.
    const double cov[9] = {want["cxx"], want["cxy"], want["cxz"], want["cxy"], want["cyy"],
                           want["cyz"], want["cxz"], want["cyz"], want["czz"]};
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(w.Position.Covariance[i], cov[i]) << i;
    EXPECT_NEAR(w.Position.SigmaEast, want["sigmaEast"], 1e-7) << set;
    EXPECT_NEAR(w.Position.SigmaNorth, want["sigmaNorth"], 1e-7) << set;
    EXPECT_NEAR(w.Position.SigmaHeight, want["sigmaUp"], 1e-7) << set;
    ASSERT_EQ(w.Satellites.GetCount(), want["satellites"]) << set;
    EXPECT_EQ(w.Satellites.GetAt(0)->Prn, want["sat0prn"]);
    EXPECT_EQ(w.Satellites.GetAt(0)->Used, want["sat0used"]);
    EXPECT_EQ(w.Satellites.GetAt(0)->Elevation, want["sat0elevation"]);
    EXPECT_EQ(w.Satellites.GetAt(0)->Azimuth, want["sat0azimuth"]);
    EXPECT_DOUBLE_EQ(w.Satellites.GetAt(0)->Signal[0], want["sat0signal"]);
    EXPECT_EQ(w.Satellites.GetAt(1)->Used, want["sat1used"]);
    // Uses count() because want["station"] would insert the name with 0; a set without base
    // information skips these checks.
    if (want.count("station")) {
      EXPECT_EQ(w.Correction.StationId, L"4711");
      EXPECT_NEAR(w.Correction.RefLatitude, want["refLatitude"], 1e-12);
      EXPECT_NEAR(w.Correction.RefLongitude, want["refLongitude"], 1e-12);
      EXPECT_DOUBLE_EQ(w.Correction.RefHeight, want["refHeight"]);
    }
  }
  std::filesystem::remove_all(dir);
}

// The receiver table's rows of these drivers each make their class.
TEST(BoardAndTextDrivers, FactoryMakesTheDriverOfEveryCode) {
  FakeG2Host host;
  CGPSConfig config;
  struct Row {
    // Unsigned, because 0x80000001 does not fit an int; the lookup gets it cast, as the link tests
    // do.
    unsigned code;
    const char* name;
  } rows[] = {{0x8000001u, "G2Trimble"},  {0x8000007u, "G2Trimble"},  {0x20000001u, "G2Navcom"},
              {0x40001u, "G2Hemisphere"}, {0x40002u, "G2Hemisphere"}, {0x20002u, "G2TBD900"},
              {0x10000001u, "G2TBD900"},  {0x80000001u, "G2TBD900"}};
  for (const auto& r : rows) {
    const G2::DriverRow* row = G2::FindDriverRow(static_cast<int>(r.code));
    ASSERT_NE(row, nullptr) << std::hex << r.code;
    EXPECT_STREQ(row->className, r.name);
    const G2::DriverFactory make = G2::FindFactory(row->className);
    ASSERT_NE(make, nullptr) << r.name;
    std::unique_ptr<G2Base> d(make(&config, nullptr));
    const std::string n = r.name;
    // Checks the object's real type: the class name in the row shows only what the table says, not
    // what the factory builds.
    const bool right = n == "G2Trimble"      ? dynamic_cast<G2Trimble*>(d.get()) != nullptr
                       : n == "G2Navcom"     ? dynamic_cast<G2Navcom*>(d.get()) != nullptr
                       : n == "G2Hemisphere" ? dynamic_cast<G2Hemisphere*>(d.get()) != nullptr
                                             : dynamic_cast<G2TBD900*>(d.get()) != nullptr;
    EXPECT_TRUE(right) << r.name;
  }
}

}  // namespace
