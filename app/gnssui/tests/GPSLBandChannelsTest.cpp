// The task menu's L-band channel list against the bracket-protocol receiver simulator on a
// pseudo-terminal, through the real driver: the page reads the receiver's satellite list before
// it opens, and its OK key sends the satellite chosen (a list entry, a user-defined satellite or
// the automatic choice).
#include <gtest/gtest.h>

#include <memory>

#include "app/gnss/drivers/G2Navcom.h"
#include "app/gnssui/GPSConfigBridge.h"
#include "app/gnssui/GPSPageText.h"
#include "app/gnssui/GPSRadioPage.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/deviceport/GPSSerial.h"
#include "testing/ScriptedDialog.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NavcomScript.h"
#include "testing/gnss/NmeaSimulator.h"

using namespace gnssui;
using namespace tw::testing;

namespace {

// What the program's seam does for the page: the driver's L-band operation with the profile
// handed across.
class DriverSeam : public gnssui::GnssSeam {
 public:
  G2Base* driver = nullptr;
  gnssui::CGPSConfig* config = nullptr;
  ::CGPSConfig* receiver = nullptr;
  int HasDriver() override { return driver ? 1 : 0; }
  int StartLBandRecord(int request, G2RadioInfo* record) override {
    return ExchangeLBandRecord(*config, *receiver, request, record,
                               [this](int kind, G2RadioInfo* r) { return driver->StartLBand(kind, r); });
  }
};

class ChannelPage : public CPageGPSCfgRad {
 public:
  using CPageGPSCfgRad::CPageGPSCfgRad;
  std::vector<CString> messages;

 protected:
  void ShowMessage(const CString&, const CString& text) override { messages.push_back(text); }
};
using Page = Scripted<ChannelPage>;

std::vector<CString> Texts(CComboEx& list) {
  std::vector<CString> out;
  for (int i = 0; i < list.GetCount(); ++i) {
    CString t;
    list.GetLBText(i, t);
    out.push_back(t);
  }
  return out;
}

class GPSLBandChannelsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM67:");
    sim.SetChunkResponder(script.ChunkResponder());
    receiver.Profile().Port = 67;
    receiver.Profile().Baud = 9600;
    receiver.Profile().GNSSModel = 0x20000001;
    receiver.Profile().RadioChannel = 0;
    host.instrumentType = 4;
    cfg.SetDefaults();
    cfg.Edit([](gnssui::structProfileG2& p) {
      p.GNSSModel = 0x20000001;
      p.GNSSMode = 4;
      p.RadioChannel = 0;
    });
    seam.config = &cfg;
    seam.receiver = &receiver;
    SetGnssSeam(&seam);
  }
  void TearDown() override {
    SetGnssSeam(nullptr);
    driver.reset();
    port.Close();
    ShellTest::TearDown();
  }
  void Connect() {
    driver = std::make_unique<G2Navcom>(&receiver, &port);
    driver->SetPortFlags(0, 0);
    driver->m_timing.secondMs = 100;
    driver->m_pingPauseMs = 50;
    driver->m_listPauseMs[0] = driver->m_listPauseMs[1] = driver->m_listPauseMs[2] = 50;
    driver->m_satListPauseMs = 300;
    ASSERT_EQ(driver->StartTask(1), 1);
    seam.driver = driver.get();
    script.ClearCommands();
  }
  std::vector<std::string> Take() {
    auto c = script.Commands();
    script.ClearCommands();
    return c;
  }

  FakeG2Host host;
  NmeaSimulator sim{9600};
  NavcomScript script;
  ::CGPSConfig receiver;
  CGPSSerial port;
  std::unique_ptr<G2Navcom> driver;
  gnssui::CGPSConfig cfg;
  DriverSeam seam;
};

// The list holds the receiver's satellites; each way of choosing sends its commands on OK.
TEST_F(GPSLBandChannelsTest, ReceiverSatellitesAreListedAndTheChoiceIsSent) {
  script.SetSatelliteListSize(4);
  Connect();
  struct Case {
    const char* what;
    int item;  // the list item chosen
    const wchar_t* satellite;
    const wchar_t* megahertz;
    std::vector<std::string> sent;
    int channel;
  } cases[] = {
      {"automatic", 0, nullptr, nullptr, {"[STARFIREALTSAT]OFF"}, 0},
      {"listed", 3, nullptr, nullptr, {"[STARFIREALTSAT]ON,602"}, 602},
      {"user-defined", 1, L"640", L"15.25", {"[DEFINESFSAT]DEFINE,640,15250000", "[STARFIREALTSAT]ON,640"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page page(&cfg);
    page.script = [&](Page& d) {
      // The read asked for the defined satellite and the list; the first entry is not numbered.
      EXPECT_EQ(Take(), (std::vector<std::string>{"[DEFINESFSAT]", "[OUTPUT]SFSATLIST1B,ONCE"}));
      EXPECT_EQ(Texts(d.m_channel), (std::vector<CString>{L"Auto-Select", L"User-Defined", L"Satellite 601",
                                                          L"Satellite 602", L"Satellite 603"}));
      EXPECT_EQ(d.Record().channelCount, 4);
      // The satellite the receiver has defined reaches the page and the profile.
      EXPECT_EQ(pages::ItemText(&d, CPageGPSCfgRad::kSecond), CString(L"600"));
      EXPECT_EQ(pages::ItemText(&d, CPageGPSCfgRad::kFrequency), CString(L"15.468000"));
      EXPECT_EQ(cfg.Current().RadioProtocol, 600);
      EXPECT_DOUBLE_EQ(cfg.Current().RadioFrequency, 15.468);
      d.m_channel.SetCurSel(c.item);
      d.OnCommand(MAKEWPARAM(CPageGPSCfgRad::kChannel, CBN_SELCHANGE), 0);
      if (c.satellite) {
        d.SetDlgItemText(CPageGPSCfgRad::kSecond, c.satellite);
        d.OnCommand(MAKEWPARAM(CPageGPSCfgRad::kSecond, EN_KILLFOCUS), 0);
        d.SetDlgItemText(CPageGPSCfgRad::kFrequency, c.megahertz);
        d.OnCommand(MAKEWPARAM(CPageGPSCfgRad::kFrequency, EN_KILLFOCUS), 0);
      }
      d.OnOK();
    };
    EXPECT_EQ(page.RunModal(0x800), IDOK);
    EXPECT_TRUE(page.messages.empty());
    EXPECT_EQ(Take(), c.sent);
    EXPECT_EQ(cfg.Current().RadioChannel, c.channel);
  }
}

// A write the receiver refuses is said and the page stays; a receiver that does not give its
// list closes the page at once; a list arriving after the page had its record back changes
// nothing in it.
TEST_F(GPSLBandChannelsTest, RefusalsKeepOrEndThePage) {
  script.SetSatelliteListSize(3);
  Connect();
  script.Refuse("[STARFIREALTSAT]ON,601");
  Page page(&cfg);
  bool stayed = false;
  page.script = [&](Page& d) {
    d.m_channel.SetCurSel(2);
    d.OnCommand(MAKEWPARAM(CPageGPSCfgRad::kChannel, CBN_SELCHANGE), 0);
    d.OnOK();
    stayed = d.GetSafeHwnd() != nullptr && d.messages.size() == 1;
    d.OnCancel();
  };
  EXPECT_EQ(page.RunModal(0x800), IDCANCEL);
  EXPECT_TRUE(stayed);

  G2RadioInfo kept;
  ASSERT_EQ(driver->StartLBand(3, &kept), 1);
  ASSERT_EQ(kept.channelCount, 3);
  // An empty list from the receiver, then a command whose answer comes after it.
  ASSERT_TRUE(sim.Send(NavcomBlock("SFSATLIST1B", 1500, 1000, std::string(1, '\0'))));
  EXPECT_EQ(driver->Send("[PING]"), 0);
  EXPECT_EQ(kept.channelCount, 3);

  script.Refuse("[OUTPUT]SFSATLIST1B,ONCE");
  Page closed(&cfg);
  bool shown = false;
  closed.script = [&](Page&) { shown = true; };
  EXPECT_EQ(closed.RunModal(0x800), IDCANCEL);
  EXPECT_FALSE(shown);
}

}  // namespace
