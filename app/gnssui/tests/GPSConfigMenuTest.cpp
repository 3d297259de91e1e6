// The configuration menu's items, the check of a profile against its receiver model, and the
// sensor, antenna and auto-record pages driven headless through a scripted receiver seam.
#include <gtest/gtest.h>

#include <set>

#include "app/gnssui/GPSPages.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/ScriptedDialog.h"

using namespace gnssui;

namespace {

// The receiver interface as a script: a connection that follows connect and disconnect, and a
// device search with one answer.
class FakeSeam : public GnssSeam {
 public:
  int connected = 0, connectAnswer = 1, connects = 0, disconnects = 0, antennaSets = 0, applies = 0, driver = 0;
  int searchAnswer = 0;
  BluetoothDevice device;
  int IsConnected() override { return connected; }
  int ConnectReceiver() override {
    ++connects;
    connected = connectAnswer;
    return connectAnswer;
  }
  int DisconnectReceiver(int) override {
    ++disconnects;
    connected = 0;
    return 1;
  }
  int HasDriver() override { return driver; }
  int ApplyProfile() override { return ++applies, 1; }
  int SetAntennaHeight() override { return ++antennaSets, 1; }
  int SelectBluetoothDevice(int, BluetoothDevice& out) override {
    if (searchAnswer == 1) out = device;
    return searchAnswer;
  }
};

class GPSConfigMenuTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SetGnssSeam(&seam);
    cfg.SetSaver([this] { ++saves; });
    cfg.SetDefaults();  // the tolerance names come from the resource library, loaded now
    TestApp().Settings().viewDebug = 0;
    oldUnit = TestApp().GetSurveyUtility().m_nLengthUnit;
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);  // metres
  }
  void TearDown() override {
    TestApp().GetSurveyUtility().SetLengthUnit(oldUnit, 0);
    SetGnssSeam(nullptr);
    TestApp().Settings().viewDebug = 0;
    ShellTest::TearDown();
  }
  void UseModel(int code, int mode) {
    cfg.Edit([&](structProfileG2& p) {
      p.GNSSModel = code;
      p.GNSSMode = mode;
    });
    cfg.LoadReceiverModel();
  }
  std::set<int> Items() {
    std::set<int> values;
    for (const auto& item : cfg.ConfigurationMenuItems()) values.insert(item.value);
    return values;
  }
  FakeSeam seam;
  CGPSConfig cfg;
  int saves = 0;
  int oldUnit = 1;
};

TEST_F(GPSConfigMenuTest, ItemsFollowProfileConnectionAndDebugView) {
  struct Case {
    const char* what;
    int mode, connected, debug;
    std::set<int> items;
  } cases[] = {
      {"rover", kModeRover, 0, 0, {0, 1, 2, 3, 4, 6, 7}},
      {"rover, connected", kModeRover, 1, 0, {1, 2, 3, 4, 6, 7}},
      {"demo: no sensor", kModeDemo, 0, 0, {1, 2, 3, 4, 6, 7}},
      {"reference: no tolerances, no auto-record", kModeReference, 0, 0, {0, 5, 6}},
      {"debug view adds the modem", kModeReference, 1, 1, {5, 6, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseModel(0x100008, c.mode);
    seam.connected = c.connected;
    TestApp().Settings().viewDebug = c.debug;
    EXPECT_EQ(Items(), c.items);
  }
  // The tolerance items name their modes; the choice names the active one.
  UseModel(0x100008, kModeRover);
  seam.connected = 0;
  cfg.Edit([](structProfileG2& p) { p.Tolerance = 1; });
  const auto items = cfg.ConfigurationMenuItems();
  EXPECT_NE(items[2].text.Find(L"[RTK Float]"), -1);
  EXPECT_EQ(items[4].text, CString(L"Tolerance mode: RTK Float"));
}

TEST_F(GPSConfigMenuTest, ValidateForcesTheModelsCapabilities) {
  struct Case {
    const char* what;
    int code, mode;
    std::function<void(structProfileG2&)> set;
    std::function<void(const structProfileG2&)> check;
  } cases[] = {
      {"SR520 has no RTK: fixed and float become DGPS", 0x100010, kModeRover, [](structProfileG2&) {},
       [](const structProfileG2& p) {
         EXPECT_EQ(p.Tol[0].Solution, 8);
         EXPECT_EQ(p.Tol[1].Solution, 32);
         EXPECT_EQ(p.Tol[2].Solution, 32);
       }},
      {"a reference always records autonomous", 0x100008, kModeReference, [](structProfileG2&) {},
       [](const structProfileG2& p) {
         for (const auto& t : p.Tol) EXPECT_EQ(t.Solution, 8);
       }},
      {"mobile mode 16 on a row offering 0xC becomes 8", 0x10001, kModeRover,
       [](structProfileG2& p) { p.MobileMode = 16; }, [](const structProfileG2& p) { EXPECT_EQ(p.MobileMode, 8); }},
      {"a correction mode the model lacks becomes 1; radio needs a radio model of the row", 0x100004, kModeRover,
       [](structProfileG2& p) { p.CorrectionMode = 8; },
       [](const structProfileG2& p) { EXPECT_EQ(p.CorrectionMode, 1); }},
      {"radio with a radio model the row has is kept", 0x10001, kModeRover,
       [](structProfileG2& p) {
         p.CorrectionMode = 4;
         p.RadioModel = 2;
       },
       [](const structProfileG2& p) { EXPECT_EQ(p.CorrectionMode, 4); }},
      {"radio with another radio model falls back", 0x10001, kModeRover,
       [](structProfileG2& p) {
         p.CorrectionMode = 4;
         p.RadioModel = 1;
       },
       [](const structProfileG2& p) { EXPECT_EQ(p.CorrectionMode, 1); }},
      {"no post-processing: the active mode's flag goes", 0x800002, kModeRover,
       [](structProfileG2& p) {
         p.Tolerance = 2;
         p.Tol[2].PostProcess = 1;
         p.Tol[0].PostProcess = 1;
       },
       [](const structProfileG2& p) {
         EXPECT_EQ(p.Tol[2].PostProcess, 0);
         EXPECT_EQ(p.Tol[0].PostProcess, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cfg.Edit([](structProfileG2& p) { p = CGPSConfig::NewRecord(); });
    UseModel(c.code, c.mode);
    cfg.Edit(c.set);
    cfg.ValidateProfile();
    c.check(cfg.Current());
  }
}

TEST_F(GPSConfigMenuTest, SensorPageChoosesAndConnects) {
  UseModel(0x100010, kModeRover);
  using Page = Scripted<CPageGPSCfgSen>;
  Page page(&cfg);
  bool ran = false;
  page.script = [&](Page& d) {
    ran = true;
    // A rover lists the makes with rover rows; the SR520's row has no receiver ports.
    EXPECT_GE(d.m_make.GetCount(), 10);
    EXPECT_FALSE(d.GetDlgItem(CPageGPSCfgSen::kReceiverPort)->IsWindowVisible());
    // The make: its first model, validated.
    d.m_make.SelectByData(0x20000000u == 0 ? 0 : 0x8000000u, 1);
    d.OnCommand(MAKEWPARAM(CPageGPSCfgSen::kMakeList, CBN_SELCHANGE), 0);
    EXPECT_EQ(cfg.Current().GNSSModel, 0x8000001);
    // Baud: the automatic rate is offered only by a row that has one.
    EXPECT_EQ(d.m_baud.GetCount(), 7);
    // Bluetooth hides the serial settings and shows the search; a found device is stored.
    d.m_port.SelectByData(static_cast<unsigned long>(-1), 1);
    d.OnCommand(MAKEWPARAM(CPageGPSCfgSen::kPortList, CBN_SELCHANGE), 0);
    EXPECT_EQ(cfg.Current().Port, -1);
    EXPECT_FALSE(d.GetDlgItem(CPageGPSCfgSen::kBaudList)->IsWindowVisible());
    EXPECT_TRUE(d.GetDlgItem(CPageGPSCfgSen::kSearchButton)->IsWindowVisible());
    seam.searchAnswer = 1;
    seam.device = {L"Rover BT", 0x0011223344AAull, L"0000"};
    d.OnCommand(MAKEWPARAM(CPageGPSCfgSen::kSearchButton, BN_CLICKED), 0);
    EXPECT_STREQ(cfg.Current().BluetoothName, L"Rover BT");
    EXPECT_STREQ(cfg.Current().BluetoothAddress, L"0x0011223344AA");
    // A connection that succeeds closes the page.
    d.OnOK();
  };
  page.DoModal();
  EXPECT_TRUE(ran);
  EXPECT_EQ(seam.connects, 1);
  EXPECT_EQ(seam.connected, 1);

  // The SF-3040 row offers its automatic rate as the second item; a reference never sees it.
  UseModel(0x20000001, kModeReference);
  Page sf(&cfg);
  sf.script = [&](Page& d) {
    CString second;
    d.m_baud.GetLBText(1, second);
    EXPECT_EQ(second, CString(L"Auto Set (115200)"));
    for (int i = 0; i < d.m_make.GetCount(); ++i) EXPECT_NE(d.m_make.GetItemData(i), 0x20000000u);
    d.EndDialog(IDCANCEL);
  };
  sf.DoModal();
}

TEST_F(GPSConfigMenuTest, AntennaPageListsTheMakeAndStoresTheHeight) {
  UseModel(0x100008, kModeRover);
  cfg.Edit([](structProfileG2& p) { SetText(p.AntennaModel, L"Not in the table"); });
  using Page = Scripted<CPageGPSCfgAnt>;
  Page page(&cfg);
  page.script = [&](Page& d) {
    // "User Defined" and the Leica antennas; an unknown name leaves the first item.
    for (int i = 0; i < d.m_model.GetCount(); ++i) {
      const G2Antenna* a = GetAntenna(static_cast<int>(d.m_model.GetItemData(i)));
      EXPECT_TRUE(a->UserDefined == 1 || a->Make == 0x100000) << i;
    }
    EXPECT_EQ(d.m_model.GetCurSel(), 0);
    // Typed offsets of the user-defined antenna, then a table antenna overwrites them.
    d.SetDlgItemText(CPageGPSCfgAnt::kVert, L"12.5");
    d.OnCommand(MAKEWPARAM(CPageGPSCfgAnt::kVert, EN_KILLFOCUS), 0);
    EXPECT_EQ(cfg.Current().AntennaARPVert, 12.5);
    d.m_model.SetCurSel(d.m_model.FindStringExact(-1, L"AT504 Tripod"));
    d.OnCommand(MAKEWPARAM(CPageGPSCfgAnt::kModelList, CBN_SELCHANGE), 0);
    EXPECT_EQ(cfg.Current().AntennaARPVert, 360.0);
    EXPECT_TRUE(d.GetDlgItem(CPageGPSCfgAnt::kVert)->GetStyle() & ES_READONLY);
    d.SetDlgItemText(CPageGPSCfgAnt::kHeight, L"1.523");
    d.OnCommand(MAKEWPARAM(CPageGPSCfgAnt::kHeight, EN_KILLFOCUS), 0);
    EXPECT_NEAR(cfg.Current().AntennaHeight, 1.523, 1e-9);
    // A text that is no distance keeps the height.
    d.SetDlgItemText(CPageGPSCfgAnt::kHeight, L"abc");
    d.OnCommand(MAKEWPARAM(CPageGPSCfgAnt::kHeight, EN_KILLFOCUS), 0);
    EXPECT_NEAR(cfg.Current().AntennaHeight, 1.523, 1e-9);
    d.OnCancel();
  };
  page.RunModal(0);
  EXPECT_EQ(seam.antennaSets, 0);  // no receiver: only the profile changed

  // From the task menu the user-defined offsets stay read-only; a connected receiver is told.
  seam.connected = 1;
  cfg.ChooseAntenna(*GetAntenna(0));
  Page task(&cfg);
  task.script = [&](Page& d) {
    EXPECT_TRUE(d.GetDlgItem(CPageGPSCfgAnt::kL1)->GetStyle() & ES_READONLY);
    EXPECT_FALSE(d.GetDlgItem(CPageGPSCfgAnt::kHeight)->GetStyle() & ES_READONLY);
    d.OnCancel();
  };
  task.RunModal(1);
  EXPECT_EQ(seam.antennaSets, 1);
}

TEST_F(GPSConfigMenuTest, AutoRecordPageStoresWhatIsTyped) {
  using Page = Scripted<CPageGPSCfgAuto>;
  Page page(&cfg);
  page.script = [&](Page& d) {
    EXPECT_FALSE(d.GetDlgItem(CPageGPSCfgAuto::kTime)->IsWindowEnabled());
    d.m_mode.SelectByData(0, 1);
    d.OnCommand(MAKEWPARAM(CPageGPSCfgAuto::kModeList, CBN_SELCHANGE), 0);
    EXPECT_EQ(cfg.Current().AutoRecordMode, 0);
    EXPECT_TRUE(d.GetDlgItem(CPageGPSCfgAuto::kTime)->IsWindowEnabled());
    CString shown;
    d.GetDlgItemText(CPageGPSCfgAuto::kTime, shown);
    EXPECT_EQ(shown, CString(L"5s"));
    // The unchanged field reads back the same seconds; a new value is taken whole.
    d.OnCommand(MAKEWPARAM(CPageGPSCfgAuto::kTime, EN_KILLFOCUS), 0);
    EXPECT_EQ(cfg.Current().AutoRecordTime, 5);
    d.SetDlgItemText(CPageGPSCfgAuto::kTime, L"12.9");
    d.OnCommand(MAKEWPARAM(CPageGPSCfgAuto::kTime, EN_KILLFOCUS), 0);
    EXPECT_EQ(cfg.Current().AutoRecordTime, 12);
    d.SetDlgItemText(CPageGPSCfgAuto::kDistance, L"10ft");
    d.OnCommand(MAKEWPARAM(CPageGPSCfgAuto::kDistance, EN_KILLFOCUS), 0);
    EXPECT_NEAR(cfg.Current().AutoRecordDistance, 3.048, 1e-9);
    d.SetDlgItemText(CPageGPSCfgAuto::kDistance, L"0");
    d.OnCommand(MAKEWPARAM(CPageGPSCfgAuto::kDistance, EN_KILLFOCUS), 0);
    EXPECT_EQ(cfg.Current().AutoRecordDistance, 0.0);
    d.EndDialog(IDCANCEL);
  };
  page.DoModal();
}

}  // namespace
