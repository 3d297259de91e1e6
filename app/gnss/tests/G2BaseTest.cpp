// The driver base over a real port: the reply protocol and its verdicts, the send lock shared
// with the total-station object, the command queue's period, the port's activity state and the
// published record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "app/gnss/G2Base.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Sync.h"
#include "platform/system/Threads.h"
#include "testing/HeldMutex.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/WaitFor.h"
#include "testing/instruments/PortTestClock.h"

namespace {

using tw::testing::FakeG2Host;
using tw::testing::NmeaSimulator;
using tw::testing::WaitFor;

// Answers "OK" with accepted, "NO" with refused, "ACK" with a reply that gives no verdict;
// "POS" lines are data published with a notification.
class TestDriver : public G2Base {
 public:
  using G2Base::G2Base;
  ~TestDriver() override { StopThreads(); }
  int ParseData(const char* bytes, int) override {
    if (std::strcmp(bytes, "OK") == 0) return m_ReplyStatus = 0, 1;
    if (std::strcmp(bytes, "NO") == 0) return m_ReplyStatus = 1, 1;
    if (std::strcmp(bytes, "ACK") == 0) return 1;
    if (std::strncmp(bytes, "POS", 3) == 0) {
      m_WorkingData.Position.Latitude = std::atof(bytes + 4);
      PublishData(1, 0);
    }
    return 0;
  }
  using G2Base::SetPortWatch;
};

int64_t Ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class G2BaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM41:");
    driver = std::make_unique<TestDriver>(&config, &port);
    driver->m_timing.secondMs = 100;  // reply timeouts in tenths
    ASSERT_EQ(port.Open(driver->MonitorThreadId(), 41, 9600, 8, 1, 0, 0, 0, 0), CGPSSerial::kOpened);
  }
  void TearDown() override {
    driver.reset();
    port.Close();
  }

  tw::testing::PortTestClock clock;
  FakeG2Host host;
  NmeaSimulator sim{9600};
  CGPSConfig config;
  CGPSSerial port;
  std::unique_ptr<TestDriver> driver;
};

TEST_F(G2BaseTest, VerdictsOfTheReplyProtocol) {
  struct Case {
    const char* answer;  // nullptr: the receiver stays silent
    int attempts;
    int expected;
    int writes;
  } cases[] = {
      {"OK\r", 1, 0, 1},  {"NO\r", 1, 1, 1}, {"NO\r", 3, 1, 3}, {"ACK\r", 1, 2, 1},
      {nullptr, 2, 2, 2}, {"OK\r", 0, 2, 0}, {"OK\r", 3, 0, 1},
  };
  int i = 0;
  for (const auto& c : cases) {
    const std::string command = "CMD" + std::to_string(i++) + "\r\n";
    sim.ClearReceived();
    if (c.answer) sim.SetAnswer(command.substr(0, 4), c.answer);
    EXPECT_EQ(driver->SendCommand(command.c_str(), 0, 3, c.attempts, 50), c.expected) << command;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Count(sim.Received(), command), c.writes) << command;
  }
}

// A reply followed at once by a data line in the same burst: the verdict stands.
TEST_F(G2BaseTest, AReplyFollowedAtOnceByDataKeepsItsVerdict) {
  sim.SetAnswer("GO", "OK\rPOS 1.5\rPOS 2.5\r");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(driver->SendCommand("GO\r\n", 0, 5, 1, 0), 0) << i;
  sim.SetAnswer("GO", "NO\rPOS 1.5\r");
  EXPECT_EQ(driver->SendCommand("GO\r\n", 0, 5, 1, 0), 1);
}

// A second reply that comes after its command has taken the first (a query's trailing prompt)
// answers no other command: the next one still waits for its own reply and takes its verdict.
TEST_F(G2BaseTest, AReplyBetweenCommandsIsNotTheNextCommandsReply) {
  sim.SetAnswer("ASK", "OK\rOK\r");
  sim.SetAnswer("SET", "OK\r");
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(driver->SendCommand("ASK\r\n", 0, 5, 1, 0), 0) << i;
    ASSERT_EQ(driver->SendCommand("SET\r\n", 0, 5, 1, 0), 0) << i;
  }
}

// The send lock is the named one of the total-station object: while that holds it, nothing is
// written. The real limit is 2000 ms.
TEST_F(G2BaseTest, ABusySendLockWritesNothing) {
  tw::testing::HeldMutex other(gnss::kSendMutexName);
  sim.SetAnswer("HELLO", "OK\r");
  const int64_t start = Ms();
  EXPECT_EQ(driver->SendCommand("HELLO\r\n", 0, 1, 1, 0), 2);
  const int64_t waited = Ms() - start;
  EXPECT_GE(waited, 1950);
  // It gives up at its limit (however slowly a loaded machine runs it), not never.
  EXPECT_LT(waited, 2000 + tw::testing::WaitLimit().count());
  driver->m_timing.sendMutexWait = 50;
  EXPECT_EQ(driver->SendData("HELLO\r\n", 0), 0);
  EXPECT_EQ(sim.Received().find("HELLO"), std::string::npos);
  other.Release();
  EXPECT_EQ(driver->SendCommand("HELLO\r\n", 0, 1, 1, 0), 0);
  // Only the command sent once the lock was free reached the line: the refused ones were not
  // written late.
  EXPECT_EQ(Count(sim.Received(), "HELLO"), 1);
}

// The queue keeps its period: a pass that took 300 ms of a 500 ms period is followed 200 ms
// later, not 500 ms.
TEST_F(G2BaseTest, TheQueueKeepsItsPeriodWhateverAPassTakes) {
  driver->m_OutputRate = 2.0;
  const char* commands[8] = {"POLL\r\n"};
  const int lengths[8] = {6};
  sim.ClearReceived();
  clock.Hold();  // the time moves on only with the steps below
  const int64_t start = clock.SteadyMs();
  driver->QueueCommand(commands, lengths, 3);  // never answered: each pass waits 300 ms
  // The first pass has its command on the line: the queue's wait for the send lock, which this
  // thread held a moment ago, is over and is no time-out to skip to.
  ASSERT_TRUE(WaitFor([&] { return Count(sim.Received(), "POLL") >= 1; }));
  for (int pass = 1; pass <= 4; ++pass) {
    clock.SkipToNextTimeOut();  // the pass's command
    clock.SkipToNextTimeOut();  // what is left of the period
    EXPECT_EQ(clock.SteadyMs() - start, 500 * pass);
  }
  // The fifth pass has begun.
  EXPECT_TRUE(WaitFor([&] { return Count(sim.Received(), "POLL") >= 5; }));
  EXPECT_EQ(Count(sim.Received(), "POLL"), 5);
  clock.SkipToNextTimeOut();
  const char* none[8] = {};
  const int zero[8] = {};
  driver->QueueCommand(none, zero, -1);
  // An empty queue sends nothing, however long it waits.
  sim.ClearReceived();
  clock.Skip(5000);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(sim.Received(), "");
}

TEST_F(G2BaseTest, SilenceAndTheReturnOfDataToggleThePortState) {
  driver->SetPortWatch(1, 1);
  // A command wait longer than the watch's limit reports no silence meanwhile.
  driver->m_timing.secondMs = 1000;
  EXPECT_EQ(driver->SendCommand("WAIT\r\n", 0, 2, 1, 0), 2);
  EXPECT_EQ(driver->m_PortActive, 1);
  EXPECT_EQ(host.toolbarNotes, 0);
  // ... and the watch is on again afterwards: a second of silence is reported.
  clock.Skip(1000);
  EXPECT_TRUE(WaitFor([&] { return driver->m_PortActive == 0; }));
  EXPECT_EQ(host.toolbarNotes, 1);
  sim.Send("POS 3.0\r");
  for (int i = 0; i < 40 && driver->m_PortActive == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(driver->m_PortActive, 1);
  EXPECT_EQ(host.toolbarNotes, 2);
}

TEST_F(G2BaseTest, ThePublishedRecordAndItsNotification) {
  G2Data d;
  d.Position.SolutionType = 99;
  EXPECT_EQ(driver->GetLatestData(d), 1);
  EXPECT_EQ(d.Position.SolutionType, gnss::kSolNone);
  driver->SetG2ThreadId(GetCurrentThreadId());
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {}
  driver->m_ReplyStatus = 2;
  driver->m_WorkingData.Position.Latitude = 12.0;
  driver->PublishData(0, 1);
  EXPECT_EQ(driver->m_ReplyStatus, 0);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, gnss::G2MessageId(), gnss::G2MessageId(), PM_REMOVE));
  driver->GetLatestData(d);
  EXPECT_EQ(d.Position.Latitude, 12.0);
  sim.Send("POS 7.25\r");
  HANDLE none = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &none, FALSE, 2000, QS_ALLPOSTMESSAGE), WAIT_OBJECT_0 + 1);
  CloseHandle(none);
  EXPECT_TRUE(PeekMessage(&msg, nullptr, gnss::G2MessageId(), gnss::G2MessageId(), PM_REMOVE));
  driver->GetLatestData(d);
  EXPECT_EQ(d.Position.Latitude, 7.25);
}

// Messages of other kinds posted to the monitor stay queued; the port's messages still flow,
// and the thread does not spin over the foreign ones.
TEST_F(G2BaseTest, TheMonitorTakesOnlyThePortsMessages) {
  PostThreadMessage(driver->MonitorThreadId(), WM_USER + 5, 1, 2);
  sim.SetAnswer("PING", "OK\r");
  EXPECT_EQ(driver->SendCommand("PING\r\n", 0, 5, 1, 0), 0);
  EXPECT_EQ(tw::QueuedMessageCount(driver->MonitorThreadId()), 1u);
  const std::clock_t cpu = std::clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC, 0.1);
}

// Two drivers (the one going and the next) never take each other's replies.
TEST_F(G2BaseTest, TwoDriversHaveTheirOwnEvents) {
  NmeaSimulator sim2(9600);
  sim2.MapTo(L"COM42:");
  CGPSSerial port2;
  TestDriver second(&config, &port2);
  second.m_timing.secondMs = 100;
  ASSERT_EQ(port2.Open(second.MonitorThreadId(), 42, 9600, 8, 1, 0, 0, 0, 0), CGPSSerial::kOpened);
  sim.SetAnswer("A1", "NO\r");
  sim2.SetAnswer("B1", "OK\r");
  int first = -1;
  std::thread t([&] { first = driver->SendCommand("A1\r\n", 0, 5, 1, 0); });
  EXPECT_EQ(second.SendCommand("B1\r\n", 0, 5, 1, 0), 0);
  t.join();
  EXPECT_EQ(first, 1);
  port2.Close();
}

TEST(G2BaseTiming, TheLimitsAreTheReceiversOwn) {
  CGPSConfig config;
  TestDriver d(&config, nullptr);
  EXPECT_EQ(d.m_timing.sendMutexWait, 2000u);
  EXPECT_EQ(d.m_timing.queueMutexWait * d.m_timing.queueMutexTries, 4000u);
  EXPECT_EQ(d.m_timing.queueStop, 6000u);
  EXPECT_EQ(d.m_timing.monitorStop, 12000u);
  EXPECT_EQ(d.m_timing.secondMs, 1000u);
  EXPECT_EQ(d.m_DefaultTimeout, 5);
  EXPECT_EQ(d.m_OutputRate, 1.0);
}

}  // namespace
