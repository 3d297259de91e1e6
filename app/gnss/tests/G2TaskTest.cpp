// The receiver connection behind the wait dialog: the automatic baud search against a receiver
// that answers only at its own rate, fixed rates, ports that do not open, Bluetooth, the demo
// file; the raw-logging glue and the mount-point setter.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/gnss/G2NMEA.h"
#include "app/gnss/G2Replay.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"
#include "testing/TempDeviceRoot.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/gnss/NmeaText.h"

namespace {

using tw::testing::FakeG2Host;
using tw::testing::Nmea;
using tw::testing::NmeaSimulator;

class G2TaskTest : public tw::testing::TempDeviceRoot {
 protected:
  void SetUp() override {
    TempDeviceRoot::SetUp();
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM43:");
    sim.SetScript({Nmea("GPGGA,120000,4916.45,N,12311.12,W,1,08,0.9,545.4,M,46.9,M,,", true)}, 100);
    host.texts[26491] = L"Trying %d";
    config.Profile().Port = 43;
  }
  void TearDown() override {
    driver.reset();
    port.Close();
    TempDeviceRoot::TearDown();
  }
  int Connect() {
    driver = std::make_unique<G2NMEA>(&config, &port);
    driver->SetPortFlags(1, 0);
    driver->m_timing.secondMs = 100;  // a silent rate is given up after 0.5 s
    driver->SetFoundBaudSink([this](int baud) { found.push_back(baud); });
    return driver->StartTask(1);
  }
  std::vector<CString> Tried() {
    std::vector<CString> out;
    for (const auto& t : host.waitTexts)
      if (t.Find(L"Trying") == 0) out.push_back(t);
    return out;
  }

  tw::testing::PortTestClock clock;
  FakeG2Host host;
  NmeaSimulator sim{9600};
  CGPSConfig config;
  CGPSSerial port;
  std::unique_ptr<G2NMEA> driver;
  std::vector<int> found;
};

TEST_F(G2TaskTest, TheAutomaticSearchFindsTheReceiversRate) {
  config.Profile().Baud = 0;
  EXPECT_EQ(Connect(), 1);
  const std::vector<CString> expected = {L"Trying 115200", L"Trying 19200", L"Trying 57600", L"Trying 38400",
                                         L"Trying 9600"};
  EXPECT_EQ(Tried(), expected);
  EXPECT_EQ(config.Profile().Baud, 9600);
  // The rate goes to the sink; the task itself writes no settings.
  EXPECT_EQ(found, std::vector<int>{9600});
  EXPECT_EQ(host.settingsSaved, 0);
  EXPECT_EQ(sim.SlaveBaud(), 9600);
  EXPECT_TRUE(host.WaitTextSeen(L"<26438>"));
  EXPECT_EQ(host.titles.at(0), L"<26461>");
}

// The model's preferred rate is stored only when the receiver could be switched to it: a
// receiver that cannot switch keeps the rate it answered at.
TEST_F(G2TaskTest, ThePreferredRateNeedsAReceiverThatSwitches) {
  struct Case {
    int receiver, preferred, stored;
  } cases[] = {{38400, 38400, 38400}, {9600, 115200, 9600}};
  for (const auto& c : cases) {
    sim.SetBaud(c.receiver);
    config.Profile().Baud = 1;
    config.Model().PreferredBaud = c.preferred;
    EXPECT_EQ(Connect(), 1) << c.receiver;
    std::wstring tried;
    for (const auto& t : Tried()) tried += t.str() + L" ";
    EXPECT_EQ(config.Profile().Baud, c.stored) << c.receiver << " " << std::string(tried.begin(), tried.end());
    driver.reset();
    port.Close();
  }
}

TEST_F(G2TaskTest, FailuresEndTheDialogWithTheirReason) {
  struct Case {
    int portNumber, baud, simBaud, mode;
    const wchar_t* message;
  } cases[] = {
      {43, 4800, 9600, 4, L"<35503>"},   // fixed rate, receiver silent there
      {44, 9600, 9600, 4, L"<26490>"},   // no such port
      {44, 0, 9600, 4, L"<26490>"},      // the search stops at the first port that does not open
      {-1, 9600, 9600, 4, L"<34911>"},   // no Bluetooth binding here
      {43, 9600, 9600, 32, L"<15152>"},  // demo file missing
  };
  for (const auto& c : cases) {
    host.messages.clear();
    config.Profile().Port = c.portNumber;
    config.Profile().Baud = c.baud;
    config.Profile().GNSSMode = c.mode;
    sim.SetBaud(c.simBaud);
    driver = std::make_unique<G2NMEA>(&config, &port);
    driver->m_timing.secondMs = 100;
    EXPECT_EQ(driver->StartTask(1), 0) << c.message;
    ASSERT_EQ(host.messages.size(), 1u) << c.message;
    EXPECT_EQ(host.messages[0], c.message);
    driver.reset();
    port.Close();
  }
}

// The wait dialog's Cancel key while the receiver is woken at each rate of the search (a
// receiver that stays silent): the port's waits end at once, the task soon after, and the
// connect answers "cancelled", not a failure with a reason.
TEST_F(G2TaskTest, ACancelledWaitDialogEndsTheWakeUpAtOnce) {
  class CancellingHost : public FakeG2Host {
   public:
    int RunWaitDialog(const CString& title, const CString& text) override {
      if (!cancel) return FakeG2Host::RunWaitDialog(title, text);
      guardMs = 300;  // the surveyor taps Cancel after a moment
      FakeG2Host::RunWaitDialog(title, text);
      guardMs = 60000;
      return 2;
    }
    bool cancel = true;
  };
  CancellingHost cancelling;
  config.Profile().Baud = 0;
  sim.SetBaud(1200);  // no rate of the search reaches it
  driver = std::make_unique<G2NMEA>(&config, &port);
  driver->SetPortFlags(1, 0);  // the waits at their full length: 5 s a rate
  // No wait ends by its time-out before the Cancel: only the Cancel can end the search.
  clock.Hold();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(driver->StartTask(1), G2Base::kTaskCancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_TRUE(cancelling.messages.empty());
  EXPECT_TRUE(found.empty());
  driver.reset();
  port.Close();
  clock.Flow();

  // The cancel was that task's: the next connect finds the receiver.
  sim.SetBaud(9600);
  cancelling.cancel = false;
  cancelling.finished = false;  // the cancelled task's own end came after its dialog
  EXPECT_EQ(Connect(), 1);
  EXPECT_EQ(config.Profile().Baud, 9600);
  driver.reset();
}

TEST_F(G2TaskTest, ADemoReceiverPlaysTheProgramsFile) {
  std::string file;
  for (int i = 0; i < 3; ++i) {
    char t[16];
    std::snprintf(t, sizeof t, "1200%02d", i);
    file += Nmea(std::string("GPZDA,") + t + ".00,05,03,2024,00,00", true);
    file += Nmea(std::string("GPGGA,") + t + ",4916.45,N,12311.12,W,4,08,0.9,545.4,M,46.9,M,,", true);
  }
  Write("Programs/DemoNMEA.txt", file);
  config.Profile().GNSSMode = 32;
  EXPECT_EQ(Connect(), 1);
  G2Data d;
  for (int i = 0; i < 100 && d.Position.SolutionType != gnss::kSolRtkFixed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    driver->GetLatestData(d);
  }
  EXPECT_EQ(d.Position.SolutionType, gnss::kSolRtkFixed);
  EXPECT_TRUE(host.WaitTextSeen(L"<26438>"));
}

// Times that are no time of day (hour 36, second 78) pace nothing: the recording goes on at once
// instead of waiting for ever on a negative pause.
TEST_F(G2TaskTest, ADemoRecordingWithTimesOffTheClockIsNotHeldUp) {
  Write("Programs/Times.txt", Nmea("GPZDA,362578.00,05,03,2024,00,00", true) +
                                  Nmea("GPZDA,000000.00,06,03,2024,00,00", true) +
                                  Nmea("GPGGA,000000,4916.45,N,12311.12,W,4,08,0.9,545.4,M,46.9,M,,", true));
  G2Replay replay;
  ASSERT_EQ(replay.Open(GetCurrentThreadId(), L"\\Programs\\Times.txt"), 1);
  const UINT id = CGPSSerial::MessageId();
  int got = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got < 3 && std::chrono::steady_clock::now() < limit) {
    MSG m;
    if (PeekMessage(&m, nullptr, id, id, PM_REMOVE)) ++got;
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(got, 3);
  replay.Close();
}

TEST_F(G2TaskTest, UnknownTasksRunNothing) {
  driver = std::make_unique<G2NMEA>(&config, &port);
  EXPECT_EQ(driver->StartTask(7), 0);
  EXPECT_EQ(host.dialogsRun, 0);
}

// A recorder that logs: the glue keeps the raw file's notes and the cached state in step.
class LoggingDriver : public G2Base {
 public:
  using G2Base::G2Base;
  ~LoggingDriver() override { StopThreads(); }
  int QueryLogFile(char* buffer, int size) override {
    ++queries;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", "LOG001.JPS");
    return 1;
  }
  int StartLogging(const char* file, int) override { return std::string(file) == "bad" ? 0 : 1; }
  int StopLogging() override { return 1; }
  int AnnotateLog(int kind, const char* a, const char*) override {
    lastAnnotation = std::to_string(kind) + a;
    return 1;
  }
  int queries = 0;
  std::string lastAnnotation;
};

TEST_F(G2TaskTest, RawLoggingGlue) {
  LoggingDriver d(&config, nullptr);
  EXPECT_EQ(d.IsRawLogging(), 1);
  EXPECT_EQ(d.IsRawLogging(), 1);
  EXPECT_EQ(d.queries, 1);
  EXPECT_EQ(d.m_RawLogFile, L"LOG001.JPS");
  EXPECT_EQ(d.StartRawLogging(L"bad", 1000), 0);
  EXPECT_EQ(d.IsRawLogging(), 0);
  EXPECT_EQ(d.StartRawLogging(L"RUN.JPS", 500), 1);
  EXPECT_EQ(host.notes.back(), L"GNSS Raw Data Logging Started: File=RUN.JPS,Rate=500mSec");
  EXPECT_EQ(d.StopRawLogging(L"RUN.JPS"), 1);
  EXPECT_EQ(host.notes.back(), L"GNSS Raw Data Logging Stopped: File=RUN.JPS");
  EXPECT_EQ(d.IsRawLogging(), 0);
  EXPECT_EQ(d.queries, 1);
  int poz = 0;
  d.SetPozTaggingSource(&poz);
  EXPECT_EQ(d.AnnotateRawLog(3, L"PT1", L""), 1);
  EXPECT_EQ(d.lastAnnotation, "3PT1");
  poz = 1;
  EXPECT_EQ(d.AnnotateRawLog(4, L"PT2", L""), 1);
  EXPECT_EQ(d.lastAnnotation, "3PT1");
  // Mount points from a caster are stored only when they are safe in a command line.
  EXPECT_EQ(d.SetMountpoint("VRS3", 2, 1), 1);
  EXPECT_EQ(config.Profile().NTRIPCasterMountpoint, L"VRS3");
  EXPECT_EQ(config.Profile().CorrectionMsg, 2);
  EXPECT_EQ(config.Profile().NTRIPCasterNMEA, 1);
  EXPECT_EQ(d.SetMountpoint("X;rm", 4, 0), 0);
  EXPECT_EQ(config.Profile().NTRIPCasterMountpoint, L"VRS3");
}

}  // namespace
