// The correction link page driven headless through a scripted receiver: the sources a receiver
// offers, the start and stop key, and the NTRIP choice after the link started; then the page on a
// real driver with RTKLIB's str2str as the NTRIP caster.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "app/gnss/drivers/G2Navcom.h"
#include "app/gnssui/GPSConfigBridge.h"
#include "app/gnssui/GPSDlgNTRIP.h"
#include "app/gnssui/GPSLinkPage.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/Socket.h"
#include "testing/Require.h"
#include "testing/ScriptedDialog.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NavcomScript.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/Str2StrCaster.h"
#include "testing/gnss/WaitFor.h"

namespace {

using gnssui::CGPSConfig;
using gnssui::CGPSDlgNTRIP;
using gnssui::CPageGPSCfgLnk;
using gnssui::GnssSeam;
using gnssui::kModeReference;
using gnssui::kModeRover;
using gnssui::SetGnssSeam;
using gnssui::SetText;
using gnssui::structProfileG2;

class LinkSeam : public GnssSeam {
 public:
  int linkActive = 0, referenceSet = 0, startAnswer = 1, linkKind = 0;
  std::vector<int> tasks;
  std::string mountpoint;
  int HasDriver() override { return 1; }
  int StartTask(int code) override {
    tasks.push_back(code);
    if (code == 3) linkActive = 0;
    return code == 2 ? startAnswer : 1;
  }
  int LinkActive() override { return linkActive; }
  void ClearLinkActive() override { linkActive = 0; }
  void SetLink(int kind, void*) override { linkKind = kind; }
  int ReferenceSet() override { return referenceSet; }
  int SetMountpoint(const char* name, int, int) override { return mountpoint = name, 1; }
};

class TestLink : public CPageGPSCfgLnk {
 public:
  using CPageGPSCfgLnk::CPageGPSCfgLnk;
  int ntripChoice = -1, ntripDialogs = 0;

 protected:
  int ChooseNtripStart() override { return ntripChoice; }
  int RunNtripDialog() override { return ++ntripDialogs, IDCANCEL; }
};
using Page = Scripted<TestLink>;

class GPSLinkPageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SetGnssSeam(&seam);
    cfg.SetDefaults();
    cfg.Edit([](structProfileG2& p) {
      p.GNSSModel = 0x10001;
      p.GNSSMode = kModeRover;
    });
    cfg.LoadReceiverModel();
  }
  void TearDown() override {
    SetGnssSeam(nullptr);
    ShellTest::TearDown();
  }
  LinkSeam seam;
  CGPSConfig cfg;
};

TEST_F(GPSLinkPageTest, SourcesFollowTheReceiver) {
  Page page(&cfg);
  page.script = [&](Page& d) {
    // APS-3: none, external device, its three radios, then its receiver services.
    std::vector<unsigned long> values;
    for (int i = 0; i < d.m_mode.GetCount(); ++i) values.push_back(d.m_mode.GetItemData(i));
    EXPECT_EQ(values, (std::vector<unsigned long>{1, 2, 0x1000002, 0x1000008, 0x1000800, 512, 1024}));
    EXPECT_FALSE(d.StopState());
    // A radio sets both the mode and the radio model; a running link is stopped first.
    seam.linkActive = 1;
    d.m_mode.SelectByData(0x1000800, 1);
    d.OnCommand(MAKEWPARAM(CPageGPSCfgLnk::kMode, CBN_SELCHANGE), 0);
    EXPECT_EQ(cfg.Current().CorrectionMode, 4);
    EXPECT_EQ(cfg.Current().RadioModel, 0x800);
    EXPECT_EQ(seam.tasks, std::vector<int>{3});
    d.EndDialog(IDCANCEL);
  };
  page.DoModal();

  // A reference whose position is not set yet shows the stop key, and lists no rover sources.
  cfg.Edit([](structProfileG2& p) { p.GNSSMode = kModeReference; });
  Page ref(&cfg);
  ref.script = [&](Page& d) {
    EXPECT_TRUE(d.StopState());
    for (int i = 0; i < d.m_mode.GetCount(); ++i) EXPECT_NE(d.m_mode.GetItemData(i), 1u);
    d.EndDialog(IDCANCEL);
  };
  ref.DoModal();
}

TEST_F(GPSLinkPageTest, StartingTheLink) {
  // Correction mode 1: the start ends the page at once.
  Page none(&cfg);
  none.script = [&](Page& d) { d.OnOK(); };
  EXPECT_EQ(none.DoModal(), IDOK);
  EXPECT_EQ(seam.linkKind, 1);

  // NTRIP through the receiver's modem: the profile's mount point again, or the list.
  cfg.Edit([](structProfileG2& p) {
    p.CorrectionMode = 8;
    p.MobileMode = 8;
    SetText(p.NTRIPCasterMountpoint, "RTCM3_MAX");
  });
  seam.tasks.clear();
  Page again(&cfg);
  again.ntripChoice = 1;
  again.script = [&](Page& d) { d.OnOK(); };
  EXPECT_EQ(again.DoModal(), IDOK);
  EXPECT_EQ(seam.tasks, (std::vector<int>{2, 6}));
  EXPECT_EQ(seam.mountpoint, "RTCM3_MAX");

  Page list(&cfg);
  list.ntripChoice = 0;
  int closed = 0;
  list.script = [&](Page& d) {
    d.OnOK();  // the list was cancelled: the page stays
    closed = d.ntripDialogs;
    // A failed start keeps it open too.
    seam.startAnswer = 0;
    d.OnOK();
    d.EndDialog(IDCANCEL);
  };
  EXPECT_EQ(list.DoModal(), IDCANCEL);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(list.ntripDialogs, 1);
}

}  // namespace

// --- The page against a real driver and RTKLIB's str2str as the caster on loopback ----------------

namespace {

// What the program's seam does for the page and the mount point list: the driver's tasks, link
// members and published sourcetable.
class CasterSeam : public GnssSeam {
 public:
  G2Base* driver = nullptr;
  int HasDriver() override { return 1; }
  int StartTask(int code) override { return driver->StartTask(code); }
  int LinkActive() override { return driver->m_LinkActive.load(); }
  void ClearLinkActive() override { driver->m_LinkActive = 0; }
  void SetLink(int kind, void* arg) override {
    driver->m_LinkKind = kind;
    driver->m_LinkArg = arg;
  }
  int ReferenceSet() override { return driver->m_ReferenceSet; }
  int ConfirmSourcetable() override { return driver->ConfirmSourcetable(); }
  void SetSourcetableArg(int value) override { driver->m_SourcetableArg = value; }
  int SetMountpoint(const char* name, int format, int nmea) override {
    return driver->SetMountpoint(name, format, nmea);
  }
  int GetSourcetable(G2DataNTRIPSourcetable& table) override {
    G2Data data;
    if (driver->GetLatestData(data) != 1) return 0;
    table = data.Sourcetable;
    return 1;
  }
};

// The mount point list as the surveyor uses it: the caster's row chosen, connected.
class CasterList : public CGPSDlgNTRIP {
 public:
  using CGPSDlgNTRIP::CGPSDlgNTRIP;
  std::vector<CString> notices;

 protected:
  int AskYesNo(const CString&) override { return 1; }
  void ShowNotice(const CString& text) override { notices.push_back(text); }
};

class CasterLink : public CPageGPSCfgLnk {
 public:
  using CPageGPSCfgLnk::CPageGPSCfgLnk;
  std::vector<CString> listed, notices;
  CGPSConfig* m_cfg = nullptr;

 protected:
  int ChooseNtripStart() override { return 0; }  // the mount point list
  int RunNtripDialog() override {
    Scripted<CasterList> list(m_cfg, this);
    list.script = [this](Scripted<CasterList>& d) {
      CGridCtrl& g = d.List();
      for (int row = 1; row < g.GetRowCount(); ++row) listed.push_back(g.GetItemText(row, 0));
      g.SelectRows(CCellID(1, 0), FALSE, TRUE);
      d.OnOK();
    };
    const int r = static_cast<int>(list.DoModal());
    notices = list.notices;
    return r;
  }
};

class GPSLinkCasterTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    TW_REQUIRE_TOOL("str2str", "rtklib");
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM68:");
    sim.SetChunkResponder(script.ChunkResponder());
    host.instrumentType = kModeRover;
    inPort = tw::testing::FreePort();
    casterPort = tw::testing::FreePort();
    caster = std::make_unique<tw::testing::Str2Str>(inPort, casterPort);
    ASSERT_TRUE(tw::testing::WaitListening(casterPort));
    ASSERT_TRUE(tw::testing::WaitListening(inPort));
    cfg.SetDefaults();
    cfg.Edit([this](structProfileG2& p) {
      p.GNSSModel = 0x20000001;
      p.GNSSMode = kModeRover;
      p.Port = 68;
      p.Baud = 9600;
      p.CorrectionMode = 1024;
      p.InternetMode = 8;
      p.CorrectionMsg = 2;
      SetText(p.NTRIPIPAddress, "127.0.0.1");
      p.NTRIPPort = casterPort;
      SetText(p.NTRIPUsername, "user");
      SetText(p.NTRIPPassword, "secret");
    });
    cfg.LoadReceiverModel();
    cfg.SetSaver([] {});
    // The manager's copy, as the program makes it at connect.
    gnssui::CopyToReceiverConfig(cfg.Current(), cfg.Model(), receiver);
    driver = std::make_unique<G2Navcom>(&receiver, &port);
    driver->SetPortFlags(0, 0);
    driver->m_timing.secondMs = 100;
    driver->m_timing.linkSettle = 10;
    driver->m_pingPauseMs = 50;
    driver->m_listPauseMs[0] = driver->m_listPauseMs[1] = driver->m_listPauseMs[2] = 50;
    ASSERT_EQ(driver->StartTask(1), 1);
    seam.driver = driver.get();
    SetGnssSeam(&seam);
  }
  void TearDown() override {
    SetGnssSeam(nullptr);
    if (driver) driver->StopLink();
    driver.reset();
    port.Close();
    caster.reset();
    ShellTest::TearDown();
  }

  tw::testing::FakeG2Host host;
  tw::testing::NmeaSimulator sim{9600};
  tw::testing::NavcomScript script;
  ::CGPSConfig receiver;
  CGPSSerial port;
  std::unique_ptr<G2Navcom> driver;
  int inPort = 0, casterPort = 0;
  std::unique_ptr<tw::testing::Str2Str> caster;
  CGPSConfig cfg;
  CasterSeam seam;
};

// Start on the link page: the link starts (the caster's table as the connection test), the
// mount point list fetches the caster's table, the surveyor takes its row and connects; the
// caster's corrections then reach the receiver byte for byte.
TEST_F(GPSLinkCasterTest, StartFetchChooseConnectAndReceiveCorrections) {
  Scripted<CasterLink> page(&cfg);
  page.m_cfg = &cfg;
  page.script = [](Scripted<CasterLink>& d) { d.OnOK(); };
  ASSERT_EQ(page.DoModal(), IDOK);
  EXPECT_EQ(page.listed, std::vector<CString>{L"RTCM3"});
  ASSERT_EQ(page.notices.size(), 1u);
  EXPECT_NE(page.notices[0].Find(L"RTCM3"), -1);
  EXPECT_STREQ(cfg.Current().NTRIPCasterMountpoint, "RTCM3");
  EXPECT_EQ(receiver.Profile().NTRIPCasterMountpoint, CString(L"RTCM3"));

  std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/raw/GMSD7_20121014.rtcm3", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string rtcm = bytes.str().substr(0, 20000);
  ASSERT_EQ(rtcm.size(), 20000u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the caster's client is listed
  tw::TcpSocket feed;
  ASSERT_TRUE(feed.Connect("127.0.0.1", static_cast<unsigned short>(inPort), 2000));
  for (size_t at = 0; at < rtcm.size(); at += 4096) {
    feed.Send(rtcm.substr(at, 4096), 2000);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(tw::testing::WaitFor([&] { return script.Unpacked().size() >= rtcm.size(); }, 20000));
  EXPECT_TRUE(script.Unpacked() == rtcm) << script.Unpacked().size() << " of " << rtcm.size();
  EXPECT_EQ(script.BadBlocks(), 0);
}

}  // namespace
