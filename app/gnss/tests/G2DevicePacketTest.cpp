// The host units' device packets: their wire forms, and the exchanges over a pseudo-terminal
// against a unit that answers from the reply table (the parse mode and the port framing come
// back on every path, a board command inside code 11 is answered by the board's own text).
#include <gtest/gtest.h>

#include <cstring>

#include "app/gnss/G2Base.h"
#include "platform/deviceport/GPSSerial.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/HostUnitScript.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/instruments/PortTestClock.h"

namespace {

using tw::testing::CaretPacket;
using tw::testing::FakeG2Host;
using tw::testing::HostUnitScript;
using tw::testing::NmeaSimulator;

// A board behind the unit that answers "<OK".
class BoardDriver : public G2Base {
 public:
  using G2Base::G2Base;
  ~BoardDriver() override { StopThreads(); }
  int ParseData(const char* bytes, int) override { return std::strcmp(bytes, "<OK") == 0 ? (m_ReplyStatus = 0, 1) : 0; }
};

TEST(DevicePackets, WireForms) {
  const unsigned char two = 2;
  EXPECT_EQ(G2Base::BuildDevicePacket(8, &two, 1), std::string("\x5E\x08\xF7\x01\x02\xA2", 6));
  EXPECT_EQ(G2Base::BuildModemPacket('5', &two, 1), std::string("$5\xCA\x01\x00\x02\xD8", 7));
  const std::string big(256, 'x');
  EXPECT_TRUE(G2Base::BuildDevicePacket(50, reinterpret_cast<const unsigned char*>(big.data()), 256).empty());
}

class DevicePacketLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM55:");
    unit.SetBoard([](const std::string& line) { return line == "log versiona once" ? "<OK\r\n" : ""; });
    sim.SetChunkResponder(unit.Responder());
    ASSERT_EQ(port.Open(driver.MonitorThreadId(), 55, 9600, 8, 0, 0, 0, 0, 0), CGPSSerial::kOpened);
    port.SetReadMode(128);
    driver.m_Profile = &config.Profile();
    driver.m_packetSettleMs = 1;
    driver.m_modemSettleMs = 1;
    driver.m_timing.secondMs = 100;
  }
  void TearDown() override {
    driver.StopThreads();
    port.Close();
  }
  G2Data Latest() {
    G2Data d;
    driver.GetLatestData(d);
    return d;
  }

  tw::testing::PortTestClock clock;
  FakeG2Host host;
  NmeaSimulator sim{9600};
  HostUnitScript unit;
  CGPSConfig config;
  CGPSSerial port;
  BoardDriver driver{&config, &port};
};

TEST_F(DevicePacketLink, RepliesByCodeAndTheModesComeBack) {
  // Identity and battery: 0x03 0x20 is 9.95 V.
  unit.SetReplyPayload(2, "A20-0042");
  unit.SetReplyPayload(5, std::string("\x03\x20", 2));
  EXPECT_EQ(driver.SendDevicePacket(2, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(driver.SendDevicePacket(5, nullptr, 0, nullptr, nullptr), 1);
  driver.PublishData(0, 0);
  EXPECT_EQ(Latest().Hardware.InfoText[0], L"A20-0042");
  EXPECT_EQ(Latest().Hardware.PowerText[0], L"9.95V");
  EXPECT_EQ(port.GetReadMode(), 128);
  EXPECT_EQ(driver.m_ParseMode.load(), 0);
  // Code 8 refused when a nibble is zero; a silent unit: 0, and the modes still come back.
  unit.SetReplyPayload(8, std::string(1, '\x10'));
  const unsigned char routing = 0x12;
  EXPECT_EQ(driver.SendDevicePacket(8, &routing, 1, nullptr, nullptr), 0);
  unit.Silent(24);
  EXPECT_EQ(driver.SendDevicePacket(24, &routing, 1, nullptr, nullptr), 0);
  EXPECT_EQ(port.GetReadMode(), 128);
  EXPECT_EQ(driver.m_ParseMode.load(), 0);
  // Code 11: the board's text answers, parse mode 0 throughout.
  const std::string command = "log versiona once\r\n";
  EXPECT_EQ(driver.SendDevicePacket(11, reinterpret_cast<const unsigned char*>(command.data()),
                                    static_cast<int>(command.size()), nullptr, nullptr),
            1);
  // A reply packet kept for the sender.
  unit.SetReplyPayload(40, std::string("\x00\x00\x00\x00\x12\x00", 6));
  unsigned char reply[G2Base::kCommandSize];
  int replyLength = 0;
  EXPECT_EQ(driver.SendDevicePacket(40, nullptr, 0, reply, &replyLength), 1);
  ASSERT_EQ(replyLength, 11);
  EXPECT_EQ(reply[4 + 4], 0x12);
}

TEST_F(DevicePacketLink, RelayedSourcetableAndModemEchoes) {
  unit.SetSourcetable(
      "SOURCETABLE 200 OK\r\nSTR;MP1;Town;RTCM 3.2;1004(1);2;GPS;NET;DEU;51.0;7.0;1;0;sNTRIP;none;B;N;9600;\r\n"
      "STR;BAD NAME;Town;RTCM 3.2;1004(1);2;GPS;NET;DEU;51.0;7.0;1;0;sNTRIP;none;B;N;9600;\r\n"
      "STR;MP2;Town;RTCM 3.2;1004(1);2;GPS;NET;DEU;51.0;7.0;1;0;sNTRIP;none;B;N;9600;\r\nENDSOURCETABLE\r\n");
  const unsigned char request[] = {0, 3, '1', '.', '2'};
  EXPECT_EQ(driver.SendDevicePacket(50, request, sizeof request, nullptr, nullptr), 1);
  const G2Data d = Latest();
  ASSERT_EQ(d.Sourcetable.GetCount(), 2);
  EXPECT_EQ(d.Sourcetable.GetAt(1)->Mountpoint, L"MP2");
  // A '$' acknowledgement found behind leading garbage.
  unit.SetEchoGarbage("\x01\x02garbage");
  // (Without a terminator the port ends the echo after half a second of silence.)
  driver.m_timing.secondMs = 1000;
  const unsigned char two = 2;
  EXPECT_EQ(driver.SendModemPacket('5', &two, 1), 1);
  EXPECT_EQ(port.GetReadMode(), 128);
  EXPECT_EQ(driver.m_ParseMode.load(), 0);
}

// A reply of another code, a text too long for its field, a battery reply without its two
// bytes and a code-50 packet of the wrong length answer nothing: the sender times out, nothing
// is stored, and the modes come back.
TEST_F(DevicePacketLink, RepliesThatAreNoRepliesLeaveTheRecordAlone) {
  const struct {
    int code;
    std::string bytes;
  } cases[] = {
      {2, CaretPacket(1, "OTHER-UNIT")},
      {2, CaretPacket(2, std::string(250, 'A'))},
      {5, CaretPacket(5, std::string(1, '\x03'))},
      {50, CaretPacket(50, std::string(2, '\0'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    unit.SetRawReply(c.code, c.bytes);
    EXPECT_EQ(driver.SendDevicePacket(c.code, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(port.GetReadMode(), 128);
    EXPECT_EQ(driver.m_ParseMode.load(), 0);
  }
  driver.PublishData(0, 0);
  const G2Data d = Latest();
  EXPECT_TRUE(d.Hardware.InfoText[0].IsEmpty());
  EXPECT_TRUE(d.Hardware.InfoText[1].IsEmpty());
  EXPECT_TRUE(d.Hardware.PowerText[0].IsEmpty());
}

// The radio inside a host unit: read by packet 66 (a channel radio and a frequency radio),
// programmed by packets 67 and 68 from the record.
TEST_F(DevicePacketLink, HostUnitRadiosReadAndProgrammed) {
  unit.SetReplyPayload(66, std::string("\x02\x04\x03", 3));
  G2RadioInfo info;
  EXPECT_EQ(driver.QueryRadio(0x10000, nullptr, &info), 1);
  EXPECT_EQ(info.channelCount, 16);
  EXPECT_EQ(info.channels[15].label, L"15");
  EXPECT_EQ(info.protocol, 4);
  EXPECT_EQ(info.currentChannel, 3);

  info.currentChannel = 5;
  unit.SetReplyPayload(67, std::string(1, '\0'));
  EXPECT_EQ(driver.ConfigureRadio(0x10000, nullptr, 0, 0, 0, 0, &info), 1);
  EXPECT_EQ(unit.Packets().back().code, 67);
  EXPECT_EQ(unit.Packets().back().payload, std::string(1, '\x05'));
  unit.SetReplyPayload(67, std::string(1, '\x01'));  // the unit refuses
  EXPECT_EQ(driver.ConfigureRadio(0x10000, nullptr, 0, 0, 0, 0, &info), 0);
  const size_t sent = unit.Packets().size();
  info.currentChannel = 16;  // no channel of the unit: nothing is sent
  EXPECT_EQ(driver.ConfigureRadio(0x10000, nullptr, 0, 0, 0, 0, &info), 0);
  EXPECT_EQ(unit.Packets().size(), sent);

  // 435 MHz is 0x01B3.
  unit.SetReplyPayload(66, std::string("\x20\x02\x00\x00\x01\xB3", 6));
  G2RadioInfo wide;
  EXPECT_EQ(driver.QueryRadio(0x20000, nullptr, &wide), 1);
  EXPECT_DOUBLE_EQ(wide.frequency, 435000000.0);
  EXPECT_EQ(wide.protocol, 2);
  unit.SetReplyPayload(68, std::string("\x01\x01", 2));
  EXPECT_EQ(driver.ConfigureRadio(0x20000, nullptr, 0, 0, 0, 0, &wide), 1);
  EXPECT_EQ(unit.Packets().back().payload, std::string("\xD2\x00\x00\x01\xB3", 5));
  wide.frequency = 0;
  EXPECT_EQ(driver.ConfigureRadio(0x20000, nullptr, 0, 0, 0, 0, &wide), 0);
  // Any other first byte is no radio the table knows.
  unit.SetReplyPayload(66, std::string("\x05\x02\x03", 3));
  EXPECT_EQ(driver.QueryRadio(0x10000, nullptr, &info), 0);
  EXPECT_EQ(port.GetReadMode(), 128);
  EXPECT_EQ(driver.m_ParseMode.load(), 0);
}

}  // namespace
