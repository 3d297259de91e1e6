// The receiver interface's copy of the current profile and model row, and the rate a receiver's
// automatic baud search found coming back to the saved profile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/gnss/G2.h"
#include "app/gnss/G2Services.h"
#include "app/gnss/GnssProfile.h"
#include "app/gnssui/GPSConfigBridge.h"
#include "app/shell/ProgramSettings.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/framework/UiThread.h"
#include "platform/framework/Wnd.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NmeaText.h"

using tw::testing::FakeG2Host;
using tw::testing::Nmea;
using tw::testing::NmeaSimulator;

namespace {

class GPSConfigBridgeTest : public ShellTest {};

// Texts in Windows-1252, the solution names where the receiver interface reads them.
TEST_F(GPSConfigBridgeTest, ReceiverCopyOfTheProfile) {
  gnssui::CGPSConfig cfg;
  cfg.Edit([](gnssui::structProfileG2& p) {
    p.GNSSModel = 0x20000001;
    gnssui::SetText(p.NTRIPCasterMountpoint, "M\xe9TRO");
    p.StopBits = 2;
    p.Tol[2].Solution = gnss::kSolRtkFloat;
  });
  cfg.LoadReceiverModel();
  ::CGPSConfig receiver;
  gnssui::CopyToReceiverConfig(cfg.Current(), cfg.Model(), receiver);
  EXPECT_EQ(receiver.Profile().NTRIPCasterMountpoint, CString(L"M\u00e9TRO"));
  EXPECT_EQ(receiver.Profile().StopBits, 2);
  EXPECT_EQ(receiver.Profile().ToleranceSolution[2], 2048);
  EXPECT_EQ(receiver.Model().PreferredBaud, 115200);
  EXPECT_EQ(receiver.Model().ServiceName[0], CString(L"StarFire Degrade"));  // 256
  EXPECT_EQ(receiver.Model().ServiceName[3], CString(L"StarFire Dual"));     // 4096
  EXPECT_EQ(receiver.Model().ServiceName[5], CString(L"RTK-X"));             // 0x4000
}

// The manager's services as the program has them: posts run on the user-interface thread, and
// the found rate goes to the profile store.
class PostingServices : public G2Services {
 public:
  explicit PostingServices(gnssui::CGPSConfig& config) : config_(config) {}
  void StoreFoundBaud(int baud) override { gnssui::StoreFoundBaud(config_, baud); }
  void PostToUi(std::function<void()> job) override { tw::PostToUiThread(std::move(job)); }

 private:
  gnssui::CGPSConfig& config_;
};

class FoundBaudTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    setenv("TW_SECRET_KEY_FILE", Host("key/secret.key").c_str(), 1);
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM47:");
    sim.SetScript({Nmea("GPGGA,120000,4916.45,N,12311.12,W,1,08,0.9,545.4,M,46.9,M,,", true)}, 100);
    cfg.SetDefaults();
    cfg.Edit([](gnssui::structProfileG2& p) {
      p.GNSSModel = 0x400001;  // NMEA
      p.GNSSMode = 4;
      p.Port = 47;
      p.Baud = 0;
    });
    TestApp().SetInstType(4);
    cfg.AddProfile(L"Rover", 4);  // the one profile of the file
    cfg.LoadReceiverModel();
    // Every save writes the settings file, and notes its thread.
    cfg.SetSaver([this] {
      saveThreads.push_back(std::this_thread::get_id());
      ASSERT_TRUE(tw::IsUiThread());
      ASSERT_EQ(settings_save(L"\\Programs\\Tarnwell.ini", ProgramSettings{},
                              {{gnssui::CGPSConfig::IsProfileGroup, [this] { cfg.SaveProfiles(); }}}),
                1);
    });
    cfg.SaveSettings();
    saveThreads.clear();
    g2.SetServices(&services);
    g2.m_driverSecondMs = 100;  // a silent rate is given up after 0.5 s
  }
  void TearDown() override {
    g2.DisconnectReceiver(0);
    g2.SetServices(nullptr);
    unsetenv("TW_SECRET_KEY_FILE");
    ShellTest::TearDown();
  }
  std::string SavedBaud() const {
    std::ifstream in(Host("Programs/Tarnwell.ini"), std::ios::binary);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("Baud=", 0) == 0) return line.substr(5, line.find_last_not_of("\r") - 4);
    return "";
  }
  int Connect() {
    gnssui::CopyToReceiverConfig(cfg.Current(), cfg.Model(), g2.Config());
    return g2.ConnectReceiver();
  }

  FakeG2Host host;
  NmeaSimulator sim{19200};
  gnssui::CGPSConfig cfg;
  PostingServices services{cfg};
  G2 g2;
  std::vector<std::thread::id> saveThreads;
};

// A receiver found at 19200 by the automatic search: the rate is posted from the driver's task
// and the saved profile takes it on the user-interface thread; a failed search changes nothing.
TEST_F(FoundBaudTest, TheFoundRateIsSavedOnTheUserInterfaceThread) {
  ASSERT_EQ(SavedBaud(), "0");
  struct Failure {
    const char* what;
    int port, receiverBaud;
  } failures[] = {{"no such port", 48, 19200}, {"a receiver silent at every rate", 47, 2400}};
  for (const auto& f : failures) {
    sim.SetBaud(f.receiverBaud);
    cfg.Edit([&](gnssui::structProfileG2& p) { p.Port = f.port; });
    EXPECT_EQ(Connect(), 0) << f.what;
    tw::PumpMessages();
    EXPECT_TRUE(saveThreads.empty()) << f.what;
    EXPECT_EQ(cfg.Current().Baud, 0) << f.what;
    EXPECT_EQ(SavedBaud(), "0") << f.what;
  }

  sim.SetBaud(19200);
  cfg.Edit([](gnssui::structProfileG2& p) { p.Port = 47; });
  ASSERT_EQ(Connect(), 1);
  // Nothing is written until the user-interface thread runs the post.
  EXPECT_TRUE(saveThreads.empty());
  ASSERT_TRUE(tw::PumpUntil([](void* threads) { return !static_cast<decltype(saveThreads)*>(threads)->empty(); },
                            &saveThreads, 3000));
  EXPECT_EQ(saveThreads, std::vector<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(cfg.Current().Baud, 19200);
  EXPECT_EQ(SavedBaud(), "19200");
}

}  // namespace
