// The radio modems over a pseudo-terminal: each family's query and programming sequences
// against a radio that answers as its command table says (the binary radio, the "SL" radio
// behind a receiver's pass-through, the "link"/"state" radios), and the port's framing and the
// parse mode coming back after every exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/gnss/G2Base.h"
#include "platform/deviceport/GPSSerial.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/gnss/WaitFor.h"

namespace {

using tw::testing::FakeG2Host;
using tw::testing::NmeaSimulator;

class RadioDriver : public G2Base {
 public:
  using G2Base::G2Base;
  ~RadioDriver() override { StopThreads(); }
};

class RadioLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM56:");
    ASSERT_EQ(port.Open(driver.MonitorThreadId(), 56, 9600, 8, 0, 0, 0, 0, 0), CGPSSerial::kOpened);
    port.SetReadMode(1);
    port.SetTerminator("\n");
    driver.m_timing.secondMs = 100;
    driver.m_radioSettleMs = 1;
    driver.m_radioEscapeSettleMs = 1;
  }
  void TearDown() override {
    driver.StopThreads();
    port.Close();
  }
  // A text radio: every command (a chunk without its line end; "+++" has none) is kept and
  // answered by the function.
  void TextRadio(std::function<std::string(const std::string&)> answer) {
    sim.SetChunkResponder([this, answer](const std::string& chunk) {
      std::string out;
      size_t start = 0;
      while (start < chunk.size()) {
        size_t end = chunk.find_first_of("\r\n", start);
        if (end == std::string::npos) end = chunk.size();
        std::string line = chunk.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        // A busy machine may deliver the escape and the next command in one chunk; the radio
        // takes the escape alone (an escape sent twice, "++++++", stays one chunk).
        if (line.size() > 3 && line.compare(0, 3, "+++") == 0 && line[3] != '+') {
          Take("+++", answer, &out);
          line.erase(0, 3);
        }
        Take(line, answer, &out);
      }
      return out;
    });
  }
  void Take(const std::string& line, const std::function<std::string(const std::string&)>& answer, std::string* out) {
    {
      std::lock_guard<std::mutex> g(lock);
      commands.push_back(line);
    }
    *out += answer(line);
  }
  std::vector<std::string> Commands() {
    std::lock_guard<std::mutex> g(lock);
    return commands;
  }
  // The radio's last command arrives after the driver returned: it waits for no reply.
  std::vector<std::string> CommandsUpTo(const std::string& last) {
    tw::testing::WaitFor([&] { return !Commands().empty() && Commands().back() == last; });
    return Commands();
  }
  void ExpectModesBack() {
    EXPECT_EQ(port.GetReadMode(), 1);
    char term[8] = {};
    port.GetTerminator(term);
    EXPECT_STREQ(term, "\n");
    EXPECT_EQ(driver.m_ParseMode.load(), 0);
    EXPECT_EQ(driver.m_RadioModelInUse, 1);
  }

  tw::testing::PortTestClock clock;
  FakeG2Host host;
  NmeaSimulator sim{9600};
  CGPSConfig config;
  CGPSSerial port;
  RadioDriver driver{&config, &port};
  std::mutex lock;
  std::vector<std::string> commands;
};

// The binary radio: 0x01, code, values, check; replies 0x01, code + 0x80, value.
TEST_F(RadioLink, BinaryRadioWithEightChannels) {
  // Raw framing completes a message after half a second of silence.
  driver.m_timing.secondMs = 300;
  std::string wire;
  sim.SetChunkResponder([&](const std::string& chunk) {
    wire += chunk;
    std::string out;
    for (size_t at = 0; at + 2 < chunk.size(); ++at) {
      if (chunk[at] != '\x01') continue;
      const auto code = static_cast<unsigned char>(chunk[at + 1]);
      unsigned char value = 0;
      if (code == 0x08) value = 4;                                               // protocol
      if (code == 0x04) value = 3;                                               // channel
      if (code == 0x0C) value = 2;                                               // scrambling
      if (code == 0x2A) value = 9;                                               // setting A
      if (code == 0x03) value = static_cast<unsigned char>(chunk[at + 2]) >= 8;  // 8 and up refused
      out += std::string("\x01", 1) + static_cast<char>(code + 0x80) + static_cast<char>(value);
      break;
    }
    return out;
  });
  G2RadioInfo info;
  EXPECT_EQ(driver.QueryRadio(2, nullptr, &info), 1);
  EXPECT_EQ(info.channelCount, 8);
  EXPECT_EQ(info.channels[0].label, L"0");
  EXPECT_EQ(info.channels[7].label, L"7");
  EXPECT_EQ(info.protocol, 4);
  EXPECT_EQ(info.currentChannel, 3);
  EXPECT_EQ(info.scrambling, 1);
  EXPECT_EQ(info.settingA, 9);
  // The refused channel 8 ends the steps; the original channel is selected again, then 1D.
  const std::string tail = std::string("\x01\x03\x08\xF4\x01\x03\x03\xF9\x01\x1D\x00\xE2", 12);
  ASSERT_GE(wire.size(), tail.size());
  EXPECT_EQ(wire.substr(wire.size() - tail.size()), tail);
  EXPECT_EQ(wire.substr(0, 6), std::string("+++\x01\x08\xF7", 6));
  EXPECT_EQ(port.GetReadMode(), 1);
  EXPECT_EQ(driver.m_ParseMode.load(), 0);

  // Programming: index 16 sends nothing; index 5 is selected with its check byte.
  wire.clear();
  sim.ClearReceived();
  EXPECT_EQ(driver.ConfigureRadio(2, nullptr, 0, 16, 1, 500, &info), 0);
  EXPECT_TRUE(sim.Received().find("+++") == std::string::npos);
  EXPECT_EQ(driver.ConfigureRadio(2, nullptr, 0, 5, 1, 500, &info), 1);
  EXPECT_NE(wire.find(std::string("\x01\x07\x01\xF7", 4)), std::string::npos);
  EXPECT_NE(wire.find(std::string("\x01\x03\x05\xF7", 4)), std::string::npos);
  EXPECT_NE(wire.find(std::string("\x01\x29\x09\xCD", 4)), std::string::npos);
  ExpectModesBack();
}

// The "SL" radio behind a receiver's pass-through: replies come back in "#PASS" logs, split
// across messages and with escaped bytes; the power probes find the limits.
TEST_F(RadioLink, PassThroughSlRadioJoinsSplitRepliesAndProbesPower) {
  TextRadio([](const std::string& line) -> std::string {
    const std::string head = "#PASSCOM2A,COM2,0,0.0,UNKNOWN,0,0.000,00000000,0000,0;COM2,";
    if (line.find("SL&F?") != std::string::npos)
      return head + "Frequency 43*00000000\n" + head + "5.12500 MHz\\x0d*00000000\n";
    if (line.find("SL@P?") != std::string::npos) return head + "Power   500 mW*00000000\n";
    if (line.find("SL@P=10000") != std::string::npos) return head + "ERROR*00000000\n";
    return head + "OK*00000000\n";
  });
  G2RadioInfo info;
  EXPECT_EQ(driver.QueryRadio(32, "passcom2 ", &info), 1);
  EXPECT_DOUBLE_EQ(info.frequency, 435125000.0);
  EXPECT_EQ(info.power, 500);
  EXPECT_EQ(info.minPower, 10);
  EXPECT_EQ(info.maxPower, 1000);
  EXPECT_EQ(Commands().front(), "passcom2 \"SL&F?\"");

  {
    std::lock_guard<std::mutex> g(lock);
    commands.clear();
  }
  EXPECT_EQ(driver.ConfigureRadio(32, "passcom2 ", 0, 438250000, 0, 2000, &info), 1);
  const std::vector<std::string> want = {"passcom2 \"SL&F=438.25000\"", "passcom2 \"SL@P=2000\"", "passcom2 \"SL**>\""};
  EXPECT_EQ(Commands(), want);
  ExpectModesBack();

  // The direct "SL" radio takes frequency and power from the arguments: the drivers program it
  // without a record.
  TextRadio([](const std::string&) -> std::string { return "OK\r\n"; });
  {
    std::lock_guard<std::mutex> g(lock);
    commands.clear();
  }
  // Without a terminator a reply completes after the line's silence: full-length timeouts.
  driver.m_timing.secondMs = 1000;
  EXPECT_EQ(driver.ConfigureRadio(8, nullptr, 4, 438250000, 0, 500, nullptr), 1);
  driver.m_timing.secondMs = 100;
  EXPECT_EQ(Commands(), (std::vector<std::string>{"SL&F=438.25000", "SL@P=500", "SL**>"}));
  EXPECT_EQ(driver.ConfigureRadio(2, nullptr, 4, 3, 0, 0, nullptr), 0);
  ExpectModesBack();
}

// The "link"/"state" radio: its "map" refused, the channels are stepped until one is refused;
// the spacing reads and writes by its code; the second variant's channel is the entry's number.
TEST_F(RadioLink, LinkRadioStepsChannelsWhenMapIsRefused) {
  int selected = 2;
  TextRadio([&](const std::string& c) -> std::string {
    if (c == "+++") return "@00\n";
    // Back in data mode the radio answers nothing (the driver waits for no answer): a late
    // answer would be taken for the next configuration's escape.
    if (c == "datamode") return "";
    if (c == "state temp") return "31 C\n";
    if (c == "map") return "@01\n";
    if (c == "link pwrw") return "1000\n";
    if (c == "link pwrw 35000") return "@02\n";
    if (c == "link chan") return std::to_string(selected) + "\n";
    if (c.rfind("link chan ", 0) == 0) {
      const int n = std::stoi(c.substr(10));
      if (n == 4) return "@03\n";
      selected = n;
      return "@00\n";
    }
    if (c == "state chan") return std::to_string(selected) + "\n";
    if (c == "state freq") return std::to_string(440 + selected) + ".0125\n";
    if (c == "link /?") return "PROT : 0 - Transparent\n 1 - Trimtalk\n 4 - Satel\nMOD : 0 - GMSK\n@00\n";
    if (c == "link space") return "2\n";
    if (c == "link prot") return "1\n";
    return "@00\n";
  });
  G2RadioInfo info;
  EXPECT_EQ(driver.QueryRadio(2048, nullptr, &info), 1);
  ASSERT_EQ(info.channelCount, 3);
  EXPECT_EQ(info.channels[1].label, L"2");
  EXPECT_DOUBLE_EQ(info.channels[1].value, 442012500.0);
  EXPECT_EQ(info.currentChannel, 1);
  EXPECT_EQ(info.minPower, 30);
  EXPECT_EQ(info.maxPower, 15000);
  EXPECT_EQ(info.power, 1000);
  EXPECT_EQ(info.spacing, 6250);
  EXPECT_EQ(info.protocolCount, 3);
  EXPECT_EQ(info.protocols[2], 4);
  const auto c = CommandsUpTo("datamode");
  EXPECT_NE(std::find(c.begin(), c.end(), "link chan 4"), c.end());
  EXPECT_EQ(c.back(), "datamode");
  EXPECT_EQ(*(c.end() - 2), "link pwrw 1000");

  {
    std::lock_guard<std::mutex> g(lock);
    commands.clear();
  }
  info.spacing = 20000;
  EXPECT_EQ(driver.ConfigureRadio(2048, nullptr, 0, 7, 1, 500, &info), 1);
  const std::vector<std::string> want = {"+++",          "state temp",    "link chan 7", "link prot 1", "link scram 0",
                                         "link space 3", "link pwrw 500", "save",        "datamode"};
  EXPECT_EQ(CommandsUpTo("datamode"), want);

  // Second variant: the entry of 410.0125 MHz is channel 3.
  {
    std::lock_guard<std::mutex> g(lock);
    commands.clear();
  }
  info.channelCount = 1;
  info.channels[0].value = 410012500.0;
  EXPECT_EQ(driver.ConfigureRadio(4096, nullptr, 0, 0, 1, 500, &info), 1);
  EXPECT_EQ(CommandsUpTo("datamode").at(2), "link chan 3");
  EXPECT_EQ(driver.ConfigureRadio(4096, nullptr, 0, 1, 1, 500, &info), 0);
  ExpectModesBack();
}

// The receiver's frequency-hopping modem: programmed from the arguments alone (two percent
// signs reach it), every answer must begin with "OK", channels 1 to 5 only.
TEST_F(RadioLink, HoppingModemProgrammedFromTheArguments) {
  bool refuseAto = false;
  TextRadio([&](const std::string& c) -> std::string { return c == "ato" && refuseAto ? "ERROR\n" : "OK\n"; });
  EXPECT_EQ(driver.ConfigureRadio(256, nullptr, 1, 3, 0, 0, nullptr), 1);
  EXPECT_EQ(CommandsUpTo("ato"),
            (std::vector<std::string>{"+++", "%%set,modem/fh/type,1", "%%set,modem/fh/base,3", "ato"}));
  {
    std::lock_guard<std::mutex> g(lock);
    commands.clear();
  }
  EXPECT_EQ(driver.ConfigureRadio(256, nullptr, 2, 6, 0, 0, nullptr), 0);
  EXPECT_TRUE(Commands().empty());
  refuseAto = true;
  EXPECT_EQ(driver.ConfigureRadio(256, nullptr, 2, 5, 0, 0, nullptr), 0);
  EXPECT_EQ(CommandsUpTo("ato").at(1), "%%set,modem/fh/type,2");
  ExpectModesBack();
}

TEST(RadioInfo, CopyAndReset) {
  G2RadioInfo a, b;
  a.AddChannel(L"5", 433.0e6);
  a.frequency = 433.0e6;
  a.spacing = 12500;
  a.replyLength = 7;
  b.CopyFrom(a);
  EXPECT_EQ(b.channelCount, 1);
  EXPECT_EQ(b.channels[0].label, L"5");
  EXPECT_EQ(b.spacing, 12500);
  EXPECT_EQ(b.replyLength, 0);
  ResetRadioInfo(b);
  EXPECT_EQ(b.model, 1);
  EXPECT_EQ(b.channelCount, 0);
  EXPECT_EQ(b.frequency, 0);
  // The table holds 60 entries at most.
  for (int i = 0; i < 70; ++i) a.AddChannel(L"x", i);
  EXPECT_EQ(a.channelCount, G2RadioInfo::kChannels);
}

}  // namespace
