// The operations shared by the GRIL drivers, over a pseudo-terminal against a receiver that
// answers every tagged command with "RE" (or "ER" when told).
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <set>

#include "app/gnss/G2Base.h"
#include "app/gnss/drivers/GrilShared.h"
#include "platform/deviceport/GPSSerial.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/instruments/PortTestClock.h"

namespace {

using tw::testing::FakeG2Host;
using tw::testing::NmeaSimulator;

// A GRIL receiver's replies as the shared operations need them: "RE" accepts, "ER" refuses.
class GrilDriver : public G2Base {
 public:
  using G2Base::G2Base;
  // Threads stop here, while this class's ParseData still exists; left to the base destructor, a
  // running thread could call it on a half-destroyed object.
  ~GrilDriver() override { StopThreads(); }
  // The comma operator stores the status and then returns 1; other bytes return 0 and leave the
  // status as it was.
  int ParseData(const char* bytes, int) override {
    if (std::strncmp(bytes, "RE", 2) == 0) return m_ReplyStatus = 0, 1;
    if (std::strncmp(bytes, "ER", 2) == 0) return m_ReplyStatus = 1, 1;
    return 0;
  }
  int RequestFileList() override { return fileList; }
  // What RequestFileList returns; a test sets 0 to play a list that fails.
  int fileList = 1;
};

// The simulator answers on its own thread while the test sends, so linesLock guards both lines and
// refused.
class GrilShared : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    // The mapped name carries the port number that Open uses below, so it must be set first.
    sim.MapTo(L"COM52:");
    sim.SetResponder([this](const std::string& line) -> std::string {
      std::lock_guard<std::mutex> g(linesLock);
      // Recorded before the reply goes out, so a command that has had its answer is already in the
      // list.
      lines.push_back(line);
      return refused.count(line) ? "ER003err\r\n" : "RE002ok\r\n";
    });
    config.Profile().Port = 52;
    ASSERT_EQ(port.Open(driver.MonitorThreadId(), 52, 9600, 8, 0, 0, 0, 0, 0), CGPSSerial::kOpened);
    port.SetReadMode(1);
  }
  void TearDown() override {
    // The lookup outlives the fixture, so it is removed lest a later test sees it.
    gril::SetAntennaLookup(nullptr);
    // The driver's threads end before the port they use is closed.
    driver.StopThreads();
    port.Close();
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> g(linesLock);
    std::vector<std::string> out;
    // The swap empties the list, so each check sees only the commands since the last Take.
    out.swap(lines);
    return out;
  }
  // A command the receiver is to refuse from now on (the simulator's thread reads the set).
  void Refuse(const std::string& command) {
    std::lock_guard<std::mutex> g(linesLock);
    refused.insert(command);
  }

  tw::testing::PortTestClock clock;
  FakeG2Host host;
  NmeaSimulator sim{9600};
  CGPSConfig config;
  CGPSSerial port;
  // Declared after config and port, whose addresses it keeps, and so destroyed before them.
  GrilDriver driver{&config, &port};
  std::mutex linesLock;
  std::vector<std::string> lines;
  std::set<std::string> refused;
};

TEST_F(GrilShared, CommandsEndWithLineFeedThenReturnAndLongOnesAreRefused) {
  // The limit excludes the two terminators: kMaxCommand characters go out, one more gives 2.
  const std::string longest(gril::kMaxCommand, 'a');
  EXPECT_EQ(gril::SendGrilCommand(driver, longest.c_str(), -1, 1, 100), 0);
  EXPECT_TRUE(sim.WaitReceived(longest + "\n\r", 2000));
  sim.ClearReceived();
  EXPECT_EQ(gril::SendGrilCommand(driver, (longest + "b").c_str(), -1, 1, 100), 2);
  Refuse("%ack%set,/par/pos/pd/dyn,0");
  EXPECT_EQ(gril::SetGrilDynamics(driver, 0, 1), 0);
  EXPECT_EQ(gril::SetGrilDynamics(driver, 1, 1), 1);
  // With a last argument of 0 nothing is sent: the check below finds just two commands.
  EXPECT_EQ(gril::SetGrilDynamics(driver, 1, 0), 0);
  EXPECT_EQ(sim.Received(), "%ack%set,/par/pos/pd/dyn,0\n\r%ack%set,/par/pos/pd/dyn,1\n\r");
}

TEST_F(GrilShared, OccupationEventsCarryCleanedTextsAndTheKnownAntenna) {
  // The double quote would end the quoted text, so it becomes an apostrophe; the control character
  // \x01 is dropped.
  EXPECT_EQ(gril::AnnotateGrilLog(driver, 0, "P\"7\x01", "kerb"), 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"%ack%event,\"_SIT=P'7\"", "%ack%event,\"_DSC=kerb\"",
                                              "%ack%event,\"_DYN=STATIC\""}));
  config.Profile().AntennaModel = L"TPSHIPER_GD";
  config.Profile().AntennaHeight = 1.5;
  // The long name shows the cut: only its first 20 characters, "TPSHIPER_GD with a v", reach the
  // _ANT event.
  gril::SetAntennaLookup([](const CString& model, CString& name) {
    name = model + L" with a very long name";
    return true;
  });
  Refuse("%ack%event,\"_DSC=kerb\"");  // replies do not count
  EXPECT_EQ(gril::AnnotateGrilLog(driver, 0, "P8", "kerb"), 1);
  char height[32];
  std::snprintf(height, sizeof height, "%%ack%%event,\"_ANH=%.3f\"", config.GetAntennaHeight(1));
  EXPECT_EQ(Take(), (std::vector<std::string>{"%ack%event,\"_SIT=P8\"", "%ack%event,\"_DSC=kerb\"",
                                              "%ack%event,\"_ANT=TPSHIPER_GD with a v\"", height,
                                              "%ack%event,\"_DYN=STATIC\""}));
  // Kinds 1 and 2 save and cancel, each followed by DYNAMIC; kind 3 sends nothing yet returns 1.
  gril::AnnotateGrilLog(driver, 1, "P8", nullptr);
  gril::AnnotateGrilLog(driver, 2, "P9", nullptr);
  EXPECT_EQ(gril::AnnotateGrilLog(driver, 3, "P9", nullptr), 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"%ack%event,\"_SAV=P8\"", "%ack%event,\"_DYN=DYNAMIC\"",
                                              "%ack%event,\"_CAN=P9\"", "%ack%event,\"_DYN=DYNAMIC\""}));
}

TEST_F(GrilShared, TheLogFileQueryKeepsTheBufferWhenTheListFails) {
  char file[16] = "untouched";
  driver.fileList = 0;
  EXPECT_EQ(gril::QueryLogFromFileList(driver, file, sizeof file), 0);
  EXPECT_STREQ(file, "untouched");
  driver.fileList = 1;
  EXPECT_EQ(gril::QueryLogFromFileList(driver, file, sizeof file), 1);
}

}  // namespace
