// The NovAtel OEM3 driver: its sentence table, a recorded OEM3 stream through the text
// framing, and the poll and link set-up over a pseudo-terminal against a board that answers
// every command with its prompt.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "app/gnss/GnssTime.h"
#include "app/gnss/drivers/G2Novatel3.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/deviceport/PortFramer.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/gnss/NmeaText.h"
#include "testing/gnss/WaitFor.h"

namespace {

using tw::testing::FakeG2Host;
using tw::testing::Nmea;
using tw::testing::NmeaSimulator;

std::string Prtka(int status, int rtk, int type, int satellites = 9) {
  char body[200];
  std::snprintf(body, sizeof body,
                "PRTKA,1277,412345.00,1.5,%d,x,x,51.1164,-114.0384,1061.2,x,x,0.011,0.012,0.025,%d,%d,%d,x,119",
                satellites, status, rtk, type);
  return Nmea(body);
}

class Oem3Link : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM54:");
    sim.SetResponder([this](const std::string& line) -> std::string {
      std::lock_guard<std::mutex> g(lock);
      commands.push_back(line);
      if (silent.count(line)) return {};
      if (line == "log vera,once") return Nmea("VERA,1277,412345,HW 3-1 SW 4.45", true) + "com1>\r\n";
      if (line == "log prtka,once") return Prtka(0, 1, 4, 9) + "\r\ncom1>\r\n";
      if (line == "log gpzda,once") return Nmea("GPZDA,123456.00,5,7,2004,00,00", true) + "com1>\r\n";
      // The rest of the poll's logs: a pass answered at once leaves the send lock free for the
      // link's commands between passes.
      if (line == "log gpgsa,once") return Nmea("GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1", true) + "com1>\r\n";
      if (line == "log spha,once") return Nmea("SPHA,1277,412345.00,0.05,90.0,0,0,0", true) + "com1>\r\n";
      if (line == "log rtkoa,once")
        return Nmea("RTKOA,1277,412345.00" + std::string(30, ',') + "0", true) + "com1>\r\n";
      if (line.find(",once") != std::string::npos) return "com1>\r\n";
      return "\r\nCOM1>\r\n";
    });
    config.Profile().Port = 54;
    config.Profile().Baud = 9600;
    config.Profile().GNSSModel = 0x800002;
    host.instrumentType = 4;
  }
  void TearDown() override {
    // The link's threads end by time-outs too (a pass of the poll that the board no longer
    // answers once the link stops reading).
    clock.Flow();
    driver.reset();
    port.Close();
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> g(lock);
    std::vector<std::string> out;
    out.swap(commands);
    return out;
  }

  tw::testing::PortTestClock clock;
  FakeG2Host host;
  NmeaSimulator sim{9600};
  CGPSConfig config;
  CGPSSerial port;
  std::unique_ptr<G2Novatel3> driver;
  std::mutex lock;
  std::vector<std::string> commands;
  std::set<std::string> silent;
};

TEST_F(Oem3Link, ConnectPollAndLinkSetUp) {
  driver = std::make_unique<G2Novatel3>(&config, &port);
  driver->SetPortFlags(0, 0);
  driver->m_timing.secondMs = 100;
  driver->m_radioWaitMs[0] = driver->m_radioWaitMs[1] = driver->m_radioWaitMs[2] = 10;
  // The time stands while the board answers: every answer comes in time however slowly the
  // threads run, and a command the board leaves unanswered runs out at once.
  clock.HoldForAnswers();
  ASSERT_EQ(driver->StartTask(1), 1);
  EXPECT_EQ(driver->PromptPort(), "com1");
  // The prompt that follows the version answer names the port, unless StopOutput came first.
  const auto c = Take();
  ASSERT_GE(c.size(), 4u);
  EXPECT_EQ(c[0], "log vera,once");
  EXPECT_TRUE(c[1] == "unlogall com1" || c[1] == "unlogall ") << c[1];
  EXPECT_EQ(c[2], "sleep off");
  EXPECT_EQ(c[3], "datum wgs84");
  G2Data d;
  driver->GetLatestData(d);
  EXPECT_EQ(d.Hardware.InfoText[1], L"4.45");
  // The poll's first pass, at once, brings the position and the date.
  tw::testing::WaitFor(
      [&] {
        driver->GetLatestData(d);
        return d.Position.SolutionType == gnss::kSolRtkFixed &&
               d.Position.Time == gnss::UtcFromFields(2004, 7, 5, 12, 34, 56);
      },
      30000);
  EXPECT_EQ(d.Position.SolutionType, gnss::kSolRtkFixed);
  EXPECT_EQ(d.Position.Time, gnss::UtcFromFields(2004, 7, 5, 12, 34, 56));
  // A rover link on com2 with RTCM: every command answered.
  config.Profile().CorrectionMode = 4;
  config.Profile().CorrectionPort = 1;
  config.Profile().CorrectionMsg = 1;
  config.Profile().RadioModel = 4;
  config.Profile().RadioChannel = 12;
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  const auto link = Take();
  EXPECT_NE(std::find(link.begin(), link.end(), "sendhex com2 01030CF0"), link.end());
  EXPECT_NE(std::find(link.begin(), link.end(), "accept com2,rtcm"), link.end());
  // One unanswered command fails the set-up (the link task then stops the link).
  {
    std::lock_guard<std::mutex> g(lock);  // the simulator's thread reads the set
    silent.insert("accept com2 commands");
  }
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(driver->StopLink(), 1);
}

TEST(Oem3Parser, SentencesAndTheRecordedStream) {
  FakeG2Host host;
  CGPSConfig config;
  G2Novatel3 d(&config, nullptr);
  // Without a pending query only the prompt answers; sentences are read only as answers.
  EXPECT_EQ(d.ParseData("COM2>", 5), 1);
  EXPECT_EQ(d.PromptPort(), "com2");
  const std::string s = Prtka(0, 2, 4);
  EXPECT_EQ(d.ParseData(s.c_str(), static_cast<int>(s.size())), 0);
  // The recorded OEM3 stream: the prompt is read, its binary records change nothing.
  std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/raw/oem3_20090410.gps", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string raw = bytes.str();
  ASSERT_GT(raw.size(), 1000u);
  CPortFramer framer;
  framer.SetReadMode(1);
  framer.SetTerminators("\r\n");
  int prompts = 0;
  for (char c : raw)
    if (framer.Feed(static_cast<uint8_t>(c), 0)) {
      const std::string m(framer.Message());
      prompts += d.ParseData(m.c_str(), static_cast<int>(m.size()));
    }
  EXPECT_GE(prompts, 1);
  EXPECT_EQ(d.PromptPort(), "com1");
  G2Data r;
  d.GetLatestData(r);
  EXPECT_EQ(r.Position.Latitude, G2Data().Position.Latitude);
}

// The board answers every command with its prompt, a query with its log first: the prompt that
// follows a query's log is the query's own and answers no command sent after it (which would
// else count as done though the board never answered it).
class PendingOem3 : public G2Novatel3 {
 public:
  using G2Novatel3::G2Novatel3;
  int Answer(const char* command, const std::string& line) {
    SetPendingCommand(command, static_cast<int>(std::strlen(command)));
    m_ReplyStatus = 2;  // as the monitor sets it before each message
    return ParseData(line.c_str(), static_cast<int>(line.size()));
  }
};

TEST(Oem3Parser, AQuerysPromptAnswersNoLaterCommand) {
  FakeG2Host host;
  CGPSConfig config;
  PendingOem3 d(&config, nullptr);
  EXPECT_EQ(d.Answer("log prtka,once\r\n", Prtka(0, 1, 4)), 1);
  EXPECT_EQ(d.Answer("accept com2 commands\r\n", "com1>"), 0);  // the query's prompt
  EXPECT_EQ(d.Answer("accept com2 commands\r\n", "com1>"), 1);  // the command's own
  EXPECT_EQ(d.PromptPort(), "com1");
  // A query the board has no log for is answered by nothing but its prompt, which is then the
  // next command's no more than before.
  EXPECT_EQ(d.Answer("log rtkoa,once\r\n", "com1>"), 0);
  EXPECT_EQ(d.Answer("unlogall com1\r\n", "com1>"), 1);
}

}  // namespace
