// The GNSS manager: the driver factory, connecting and disconnecting a streaming receiver, the
// manager thread's passes, prompts, derived motion and the order of an automatic record.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <thread>

#include "app/gnss/G2.h"
#include "app/gnss/G2NMEA.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/gnss/NmeaText.h"
#include "testing/WaitFor.h"

namespace {

using tw::testing::FakeG2Host;
using tw::testing::Nmea;
using tw::testing::NmeaSimulator;
using tw::testing::WaitFor;

// Records what the manager asks of the windows; grid = degrees x 100000; jobs for the user-
// interface thread wait until the test runs them.
class FakeServices : public G2Services {
 public:
  int LlhToGrid(double lat, double lon, double, double* n, double* e, double* z) override {
    *n = lat * 100000.0;
    *e = lon * 100000.0;
    *z = 0;
    return 1;
  }
  int CheckAutoRecord(const G2Data&, double* n, double* e, double* z) override {
    *n = 1, *e = 2, *z = 3;
    return 1;
  }
  void ShowToolbarMessage(const CString& title, const CString& text, int) override {
    std::lock_guard<std::mutex> g(lock);
    prompts.push_back(title + L"|" + text);
  }
  void UpdateLivePosition(double n, double e, double, double speed, double course) override {
    std::unique_lock<std::mutex> g(lock);
    live.push_back({n, e, speed, course});
    if (blockFirst && live.size() == 1) {
      blocked = true;
      released.wait(g, [&] { return !blockFirst; });
    }
  }
  CString GetNextPointId() override { return log("next"), CString(std::to_wstring(nextId).c_str()); }
  void SetNextPointId(const CString& id) override {
    log("advance");
    nextId = std::stoi(id.str()) + 1;
  }
  int GetLineworkMode() override { return mode; }
  void SetLineworkMode(int m) override { log("mode " + std::to_string(m)), mode = m; }
  int StorePoint(const CString& name, const CString&, double, double, double, int dtm, int) override {
    log("store " + std::string(name.str().begin(), name.str().end()) + " " + std::to_string(dtm));
    return 1;
  }
  void WriteGnssRover(const CString&, const G2Data&, double, double) override { log("raw"); }
  int AddToFigure(const CString&, int) override { return log("figure"), 1; }
  void UpdateMap() override { log("map"); }
  void StoreBluetoothDevice(const CString& name, const CString& address, const CString& pin) override {
    storedDevice = name + L"|" + address + L"|" + pin;
  }
  void PlaySound(int kind) override { log("sound " + std::to_string(kind)); }
  void PostToUi(std::function<void()> job) override {
    std::lock_guard<std::mutex> g(lock);
    jobs.push_back(std::move(job));
  }
  // Runs the jobs posted so far on the calling thread (the test's user-interface thread).
  int RunJobs() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard<std::mutex> g(lock);
      now.swap(jobs);
    }
    for (auto& j : now) j();
    return static_cast<int>(now.size());
  }
  void log(const std::string& s) {
    std::lock_guard<std::mutex> g(lock);
    calls.push_back(s);
  }
  struct Live {
    double n, e, speed, course;
  };
  std::mutex lock;
  std::condition_variable released;
  bool blockFirst = false, blocked = false;
  std::vector<CString> prompts;
  std::vector<Live> live;
  std::vector<std::string> calls;
  std::deque<std::function<void()>> jobs;
  int nextId = 1;
  int mode = 0;
  CString storedDevice;
};

std::string Gga(int second, double latMinutes, int quality, const char* station) {
  char body[160];
  std::snprintf(body, sizeof body, "GPGGA,1200%02d,49%08.5f,N,12311.12000,W,%d,08,0.9,545.4,M,46.9,M,1.0,%s",
                second % 60, latMinutes, quality, station);
  return Nmea(body, true);
}

class G2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM45:");
    g2.SetServices(&services);
    g2.Config().Profile().Port = 45;
    g2.Config().Profile().Baud = 9600;
    g2.Config().Profile().GNSSModel = 0x400001;
  }
  void TearDown() override {
    g2.DisconnectReceiver(0);
    g2.SetServices(nullptr);
  }

  tw::testing::PortTestClock clock;
  FakeG2Host host;
  NmeaSimulator sim{9600};
  FakeServices services;
  G2 g2;
};

TEST(G2Factory, EveryReceiverCodeHasItsDriverClass) {
  struct Case {
    unsigned code;
    const char* cls;
  } cases[] = {
      {0x10001, "G2Altus"},      {0x40000001, "G2Altus"},
      {0x20001, "G2Novatel5"},   {0x20002, "G2TBD900"},
      {0x20003, nullptr},        {0x40001, "G2Hemisphere"},
      {0x80004, "G2Javad"},      {0x100008, "G2Leica"},
      {0x100001, "G2Leica"},     {0x200001, "G2Thales"},
      {0x400001, "G2NMEA"},      {0x800002, "G2Novatel3"},
      {0x800001, "G2Novatel5"},  {0x1000001, "G2Topcon"},
      {0x1000008, "G2Novatel3"}, {0x1000002, "G2Novatel5"},
      {0x2000001, "G2Novatel5"}, {0x2000002, nullptr},
      {0x4000003, "G2Topcon"},   {0x8000001, "G2Trimble"},
      {0x10000001, "G2TBD900"},  {0x10000002, nullptr},
      {0x20000001, "G2Navcom"},  {0x80000001u, "G2TBD900"},
      {0x80000002u, nullptr},    {0x0, nullptr},
      {0x30000, nullptr},
  };
  for (const auto& c : cases) {
    const G2::DriverRow* row = G2::FindDriverRow(static_cast<int>(c.code));
    if (!c.cls) {
      EXPECT_EQ(row, nullptr) << std::hex << c.code;
      continue;
    }
    ASSERT_NE(row, nullptr) << std::hex << c.code;
    EXPECT_STREQ(row->className, c.cls) << std::hex << c.code;
  }
  EXPECT_EQ(G2::FindDriverRow(0x100008)->flags, 1);
  EXPECT_EQ(G2::FindDriverRow(0x100004)->flags, 2);
  EXPECT_NE(G2::FindFactory("G2NMEA"), nullptr);
}

// A code without a driver row fails and leaves nothing behind.
TEST_F(G2Test, CodesWithoutADriverConnectNothing) {
  for (int code : {0x20003}) {
    g2.Config().Profile().GNSSModel = code;
    EXPECT_EQ(g2.ConnectReceiver(), 0) << code;
    EXPECT_EQ(g2.Driver(), nullptr);
    EXPECT_EQ(g2.IsConnected(), 0);
    EXPECT_EQ(g2.m_Connected, 0);
  }
  EXPECT_EQ(g2.DisconnectReceiver(0), 1);
}

TEST_F(G2Test, ManyNotificationsWhileTheThreadIsBusyMakeOnePass) {
  sim.SetScript({Gga(0, 16.45, 1, "")}, 50);
  ASSERT_EQ(g2.ConnectReceiver(), 1);
  EXPECT_EQ(g2.IsConnected(), 1);
  // A second connect ends this one and connects nothing.
  sim.SetScript({}, 0);
  {
    std::unique_lock<std::mutex> g(services.lock);
    services.live.clear();
    services.blockFirst = true;
    services.blocked = false;
  }
  sim.Send(Gga(1, 16.45, 1, ""));
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> g(services.lock);
    return services.blocked;
  }));
  const int before = g2.Passes();
  for (int i = 0; i < 10; ++i) sim.Send(Gga(2 + i, 16.45, 1, ""));
  // Every one of the ten has been read while the thread is held: the driver's latest fix is the
  // last one's (12:00:11), whose notification follows it at once.
  ASSERT_TRUE(WaitFor(
      [&] {
        G2Data d;
        g2.Driver()->GetLatestData(d);
        return d.Position.Time % 60 == 11 && tw::QueuedMessageCount(g2.Driver()->m_G2ThreadId) >= 10;
      },
      30000));
  {
    std::lock_guard<std::mutex> g(services.lock);
    services.blockFirst = false;
  }
  services.released.notify_all();
  ASSERT_TRUE(WaitFor([&] { return g2.Passes() > before; }, 30000));
  // A while for a second pass, which must not come.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(g2.Passes(), before + 1);
  EXPECT_EQ(g2.ConnectReceiver(), 0);
  EXPECT_EQ(g2.Driver(), nullptr);
  EXPECT_EQ(g2.m_Connected, 0);
}

TEST_F(G2Test, TheReferenceIdPromptComesOncePerPair) {
  g2.Config().Profile().ToleranceReferenceID[0] = 42;
  sim.SetScript({Gga(0, 16.45, 4, "0042")}, 50);
  ASSERT_EQ(g2.ConnectReceiver(), 1);
  sim.SetScript({}, 0);
  // Each fix at a latitude of its own, sent once the manager has handled the one before (a fix
  // of the connect's stream may still come first: its pass is not this one's).
  double minutes = 16.46;
  for (const char* station : {"0042", "0043", "0043", "0044", "0043", "0042"}) {
    sim.Send(Gga(3, minutes, 4, station));
    const double n = (49.0 + minutes / 60.0) * 100000.0;  // the fake's grid
    minutes += 0.01;
    ASSERT_TRUE(WaitFor([&] {
      std::lock_guard<std::mutex> g(services.lock);
      return std::any_of(services.live.begin(), services.live.end(),
                         [&](const FakeServices::Live& l) { return std::fabs(l.n - n) < 1e-3; });
    })) << station;
  }
  std::lock_guard<std::mutex> g(services.lock);
  ASSERT_EQ(services.prompts.size(), 3u);
  EXPECT_EQ(services.prompts[0],
            L"Tolerance Error|The reference ID of the incoming correction stream (43) and the current tolerance "
            L"reference ID (42) do not match. Please confirm all related settings.");
  EXPECT_NE(services.prompts[1].Find(L"(44)"), -1);
  EXPECT_NE(services.prompts[2].Find(L"(43)"), -1);
}

TEST_F(G2Test, ATolerenceWithoutReferenceNeverPrompts) {
  g2.Config().Profile().ToleranceReferenceID[0] = -1;
  sim.SetScript({Gga(0, 16.45, 4, "0042"), Gga(1, 16.45, 4, "0043")}, 50);
  ASSERT_EQ(g2.ConnectReceiver(), 1);
  WaitFor([&] { return g2.Passes() > 4; });
  std::lock_guard<std::mutex> g(services.lock);
  EXPECT_TRUE(services.prompts.empty());
}

// Without speed and course from the receiver the manager derives them from successive fixes.
TEST_F(G2Test, MotionIsDerivedWhenTheReceiverGivesNone) {
  std::vector<std::string> walk;
  for (int i = 0; i < 10; ++i) walk.push_back(Gga(i, 16.45 + 0.01 * i, 1, ""));
  sim.SetScriptOnce(walk, 300);
  ASSERT_EQ(g2.ConnectReceiver(), 1);
  // The first fix has no predecessor; later ones moved north about 300 ms per step. The speed
  // comes from the times the manager handled the fixes: on a loaded machine it may handle two
  // fixes a moment apart (or see two in one pass and keep the latest), so the steps are judged
  // together: each moved north at a positive speed, and the slowest was no faster than the walk.
  auto moved = [&] {
    std::vector<std::size_t> steps;
    for (std::size_t k = 1; k < services.live.size(); ++k)
      if (services.live[k].speed > 0.0) steps.push_back(k);
    return steps;
  };
  WaitFor(
      [&] {
        std::lock_guard<std::mutex> g(services.lock);
        return moved().size() >= 4;
      },
      5000);
  std::lock_guard<std::mutex> g(services.lock);
  const auto& first = services.live[0];
  EXPECT_EQ(first.speed, 0.0);
  EXPECT_EQ(first.course, 0.0);
  const std::vector<std::size_t> steps = moved();
  ASSERT_FALSE(steps.empty());
  double slowest = 1e300;  // seconds per metre, inverted: the step with the longest time
  for (std::size_t k : steps) {
    const auto& before = services.live[k - 1];
    const auto& next = services.live[k];
    const double metres = next.n - before.n;
    ASSERT_GT(metres, 0.0);
    EXPECT_NEAR(next.course, 0.0, 1e-9);
    slowest = std::min(slowest, next.speed / metres);
  }
  // At least one 300 ms step between two handled fixes.
  EXPECT_LT(slowest, 1 / 0.15);
}

TEST_F(G2Test, ReportedMotionIsKept) {
  sim.SetScript({Gga(0, 16.45, 1, "")}, 50);
  ASSERT_EQ(g2.ConnectReceiver(), 1);
  sim.SetScript({}, 0);
  sim.Send(Nmea("GPVTG,,T,,M,,N,10.8,K", true));
  std::size_t before = 0;
  {
    std::lock_guard<std::mutex> g(services.lock);
    before = services.live.size();
  }
  sim.Send(Gga(5, 16.45, 1, ""));
  // The fix after the motion record carries it (a fix of the earlier script may still come first).
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> g(services.lock);
    for (std::size_t k = before; k < services.live.size(); ++k)
      if (services.live[k].speed != 0.0) return true;
    return false;
  }));
  std::lock_guard<std::mutex> g(services.lock);
  const auto moving = std::find_if(services.live.begin() + static_cast<std::ptrdiff_t>(before), services.live.end(),
                                   [](const auto& p) { return p.speed != 0.0; });
  ASSERT_NE(moving, services.live.end());
  EXPECT_NEAR(moving->speed, 3.0, 1e-12);
  EXPECT_EQ(moving->course, -99.0);
}

// Each recorded point is one job on the user-interface thread that takes its name there, so two
// quick records never share a name; the steps keep their order.
TEST_F(G2Test, AutomaticRecordsAreNamedStoredAndWrittenInOrder) {
  services.mode = 2334;
  sim.SetScript({Gga(0, 16.45, 4, "")}, 50);
  ASSERT_EQ(g2.ConnectReceiver(), 1);
  g2.SetAutoRecord(1);
  EXPECT_EQ(g2.m_FirstAutoRecord, 1);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> g(services.lock);
    int records = 0;
    for (auto& j : services.jobs) records += j ? 1 : 0;
    return records >= 4;
  }));
  g2.SetAutoRecord(0);
  {
    std::lock_guard<std::mutex> g(services.lock);
    services.calls.clear();
  }
  services.RunJobs();
  std::vector<std::string> stores;
  std::lock_guard<std::mutex> g(services.lock);
  for (auto& c : services.calls)
    if (c.rfind("store", 0) == 0) stores.push_back(c);
  ASSERT_GE(stores.size(), 2u);
  EXPECT_EQ(stores[0], "store 1 12");
  EXPECT_EQ(stores[1], "store 2 12");
  const std::vector<std::string> first(services.calls.begin(), services.calls.begin() + 8);
  const std::vector<std::string> expected = {"next",   "store 1 12", "advance", "raw",
                                             "figure", "mode 2332",  "map",     "sound 2"};
  EXPECT_EQ(first, expected);
  EXPECT_EQ(g2.m_FirstAutoRecord, 0);
}

// Connecting and disconnecting again and again while the receiver streams leaves no thread and
// no driver behind. (The port settles for a second at each opening: 200 rounds take 200 s and
// are run by hand with --gtest_repeat=7.)
TEST_F(G2Test, RepeatedConnectionsDuringALiveStream) {
  sim.SetScript({Gga(0, 16.45, 4, "")}, 50);
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(g2.ConnectReceiver(), 1) << i;
    ASSERT_EQ(g2.DisconnectReceiver(0), 1) << i;
    ASSERT_EQ(g2.Driver(), nullptr);
  }
  EXPECT_EQ(g2.DisconnectReceiver(0), 1);
}

}  // namespace

namespace {

// A Bluetooth flow whose device list offers one receiver and whose binding puts it on COM45
// (the simulator) unless it is refused.
struct BluetoothScript {
  bool choose = true, bind = true;
  int selected = 0, bound = 0, released = 0;
  std::wstring address, pin;
};

class ScriptedFlow : public tw::BluetoothPortFlow {
 public:
  explicit ScriptedFlow(BluetoothScript& s) : s_(s) {}
  int SetBluetoothRadio(int) override { return 1; }
  int IsBluetoothRadioOn() override { return 1; }
  int InquireBluetoothDevices(tw::BluetoothDeviceEntry*, int, int* found, int) override { return *found = 0, 1; }
  int SelectBluetoothDevice(std::wstring& name, std::wstring& address, std::wstring& pin, std::wstring& data,
                            int) override {
    ++s_.selected;
    if (!s_.choose) return 0;
    name = L"Rover 7", address = L"0x00A0F1223344", pin = L"0000", data = L"0 160 241 34 51 68 0 0";
    return 1;
  }
  int OpenBluetoothPort(int* port, const std::wstring& address, const std::wstring& pin, const std::wstring&) override {
    s_.address = address, s_.pin = pin;
    if (!s_.bind) return 0;
    ++s_.bound;
    *port = 45;
    return 1;
  }
  void CloseBluetoothPort() override { ++s_.released; }
  int GetBluetoothPortName(int, std::wstring*, int*) override { return 0; }

 private:
  BluetoothScript& s_;
};

// A receiver on a Bluetooth port: without a device in the profile the user picks one (the
// saved profile takes it), the device is bound and its virtual port opened, and the binding goes
// with the disconnect; a choice cancelled or a binding refused connects nothing and leaves
// nothing bound.
TEST_F(G2Test, ABluetoothReceiverIsChosenBoundAndReleased) {
  struct Case {
    const char* what;
    const wchar_t* storedAddress;
    bool choose, bind;
    int result, selected, bound;
    const wchar_t* message;
  } cases[] = {
      {"chosen at the connect", L"", true, true, 1, 1, 1, nullptr},
      {"the profile's device", L"0x00A0F1223344", true, true, 1, 0, 1, nullptr},
      {"the choice cancelled", L"", false, true, 0, 1, 0, nullptr},
      {"the binding refused", L"0x00A0F1223344", true, false, 0, 0, 0, L"<34911>"},
  };
  for (const Case& c : cases) {
    BluetoothScript script;
    script.choose = c.choose, script.bind = c.bind;
    tw::SetBluetoothPortFlowFactory([&script] { return std::make_unique<ScriptedFlow>(script); });
    {
      G2 bt;
      bt.SetServices(&services);
      structProfileG2& p = bt.Config().Profile();
      p.Port = -1, p.Baud = 9600, p.GNSSModel = 0x400001;
      p.BluetoothAddress = c.storedAddress, p.BluetoothPIN = L"0000";
      services.storedDevice.Empty();
      host.messages.clear();
      sim.SetScript({Gga(0, 16.45, 1, "")}, 50);
      EXPECT_EQ(bt.ConnectReceiver(), c.result) << c.what;
      EXPECT_EQ(script.selected, c.selected) << c.what;
      EXPECT_EQ(script.bound, c.bound) << c.what;
      if (c.result == 1) {
        EXPECT_EQ(script.address, L"0x00A0F1223344") << c.what;
        EXPECT_EQ(script.pin, L"0000") << c.what;
        EXPECT_EQ(sim.SlaveBaud(), 9600) << "the virtual port is opened: " << c.what;
        EXPECT_EQ(bt.DisconnectReceiver(0), 1);
        EXPECT_EQ(script.released, 1) << "the binding goes with the port: " << c.what;
      } else {
        EXPECT_EQ(bt.Driver(), nullptr) << c.what;
        EXPECT_EQ(script.released, 0) << "nothing was bound: " << c.what;
      }
      if (c.selected && c.choose) {
        EXPECT_EQ(p.BluetoothAddress, L"0x00A0F1223344") << c.what;
        EXPECT_EQ(p.BluetoothName, L"Rover 7") << c.what;
        EXPECT_EQ(services.storedDevice, L"Rover 7|0x00A0F1223344|0000") << c.what;
      } else {
        EXPECT_TRUE(services.storedDevice.IsEmpty()) << c.what;
      }
      if (c.message) {
        ASSERT_EQ(host.messages.size(), 1u) << c.what;
        EXPECT_EQ(host.messages[0], c.message) << c.what;
      }
      bt.SetServices(nullptr);
    }
    tw::SetBluetoothPortFlowFactory(nullptr);
  }
}

}  // namespace
