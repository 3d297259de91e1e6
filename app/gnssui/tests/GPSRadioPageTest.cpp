// The radio page driven headless through a scripted receiver: what it reads before it opens,
// the lists each radio gets, the changes that go into the record and the profile, and the
// left key's write (a write the receiver refuses keeps the page open).
#include <gtest/gtest.h>

#include "app/gnssui/GPSPageText.h"
#include "app/gnssui/GPSRadioPage.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/ScriptedDialog.h"

using namespace gnssui;

namespace {

// A receiver whose radio has four channels numbered by index, three protocols, 100 mW to 1 W.
class RadioSeam : public GnssSeam {
 public:
  int readAnswer = 1, writeAnswer = 1, request = 0;
  std::vector<int> tasks;
  G2RadioInfo* record = nullptr;
  G2RadioInfo written;
  int HasDriver() override { return 1; }
  void SetLink(int kind, void* arg) override { request = kind, record = static_cast<G2RadioInfo*>(arg); }
  int StartTask(int code) override {
    tasks.push_back(code);
    if (request == 3) return Fill(), readAnswer;
    if (request == 4) written.CopyFrom(*record);
    return writeAnswer;
  }
  int StartLBandRecord(int kind, G2RadioInfo* r) override {
    record = r;
    tasks.push_back(100 + kind);
    if (kind == 3) {
      r->AddChannel(L"1", 640.0);
      r->AddChannel(L"x", 1.0);
      r->protocol = 500;
      r->frequency = 15.5e6;
    }
    return 1;
  }
  void Fill() {
    for (int i = 0; i < 4; ++i) record->AddChannel(CString(std::to_wstring(i).c_str()), 438125000.0 + 6250.0 * i);
    record->currentChannel = 2;
    record->protocolCount = 3;
    record->protocols[0] = 1, record->protocols[1] = 7, record->protocols[2] = 99;
    record->protocol = 7;
    record->minPower = 100, record->maxPower = 1000, record->power = 480;
    record->frequency = 1535137500.0;
  }
};

class TestRadio : public CPageGPSCfgRad {
 public:
  using CPageGPSCfgRad::CPageGPSCfgRad;
  std::vector<CString> messages;
  uint32_t flags = 6;

 protected:
  void ShowMessage(const CString&, const CString& text) override { messages.push_back(text); }
  uint32_t ServiceFlags() const override { return flags; }
};
using Page = Scripted<TestRadio>;

std::vector<CString> Texts(CComboEx& list) {
  std::vector<CString> out;
  for (int i = 0; i < list.GetCount(); ++i) {
    CString t;
    list.GetLBText(i, t);
    out.push_back(t);
  }
  return out;
}
CString Selected(CComboEx& list) {
  CString t;
  if (list.GetCurSel() >= 0) list.GetLBText(list.GetCurSel(), t);
  return t;
}
bool Visible(CWnd& d, int id) { return d.GetDlgItem(id) && d.GetDlgItem(id)->IsWindowVisible(); }

class GPSRadioPageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SetGnssSeam(&seam);
    cfg.SetDefaults();
    cfg.Edit([](structProfileG2& p) {
      p.CorrectionMode = 4;
      p.RadioModel = 4096;
      p.OmniStarMode = 6;
    });
  }
  void TearDown() override {
    SetGnssSeam(nullptr);
    ShellTest::TearDown();
  }
  RadioSeam seam;
  CGPSConfig cfg;
};

TEST_F(GPSRadioPageTest, LinkRadioIsReadEditedAndWritten) {
  Page page(&cfg);
  page.script = [&](Page& d) {
    EXPECT_TRUE(d.Live());
    EXPECT_EQ(Texts(d.m_channel).at(2), CString(L"2 - 438.13750 MHz"));
    EXPECT_EQ(d.m_channel.GetCurSel(), 2);
    // Only the offered protocols the page knows; spacing is not this radio's.
    EXPECT_EQ(Texts(d.m_protocol), (std::vector<CString>{L"Simplex Rx", L"Trimble Rx"}));
    EXPECT_EQ(Selected(d.m_protocol), CString(L"Trimble Rx"));
    EXPECT_FALSE(Visible(d, CPageGPSCfgRad::kSpacing));
    EXPECT_EQ(d.m_setting.GetCount(), 256);
    // 100 mW to 1 W in four steps; 480 mW shows the nearest.
    EXPECT_EQ(Texts(d.m_power), (std::vector<CString>{L"100 mW", L"250 mW", L"500 mW", L"1 W"}));
    EXPECT_EQ(Selected(d.m_power), CString(L"500 mW"));
    // The rows stack from the top, 30 pixels apart.
    d.Invalidate();
    d.UpdateWindow();
    CRect a, b;
    d.GetDlgItem(CPageGPSCfgRad::kChannel)->GetWindowRect(&a);
    d.GetDlgItem(CPageGPSCfgRad::kProtocol)->GetWindowRect(&b);
    EXPECT_EQ(b.top - a.top, 30);

    d.m_channel.SetCurSel(3);
    d.OnCommand(MAKEWPARAM(CPageGPSCfgRad::kChannel, CBN_SELCHANGE), 0);
    d.m_power.SetCurSel(3);
    d.OnCommand(MAKEWPARAM(CPageGPSCfgRad::kPower, CBN_SELCHANGE), 0);
    EXPECT_EQ(cfg.Current().RadioChannel, 3);
    // A write the receiver does not take is said; the page stays.
    seam.writeAnswer = 0;
    d.OnOK();
    EXPECT_EQ(d.messages.size(), 1u);
    seam.writeAnswer = 1;
    d.OnOK();
  };
  EXPECT_EQ(page.RunModal(4), IDOK);
  EXPECT_EQ(seam.tasks, (std::vector<int>{4, 4, 4}));
  EXPECT_EQ(seam.written.currentChannel, 3);
  EXPECT_EQ(seam.written.power, 1000);
  EXPECT_EQ(seam.written.protocol, 7);
}

TEST_F(GPSRadioPageTest, PagesThatCannotOpen) {
  seam.readAnswer = 0;
  for (int kind : {4, 32, 7}) {
    Page page(&cfg);
    page.script = [](Page& d) { d.EndDialog(IDOK); };
    EXPECT_EQ(page.RunModal(kind), IDCANCEL) << kind;
  }
  SetGnssSeam(nullptr);  // no receiver
  Page page(&cfg);
  EXPECT_EQ(page.RunModal(4), IDCANCEL);
}

// Radios the page only edits in the profile: their channel lists, and no power list without a
// maximum power.
TEST_F(GPSRadioPageTest, ProfileOnlyRadios) {
  struct Case {
    int model, count;
    const wchar_t *first, *last;
    unsigned long firstValue;
  } cases[] = {
      {64, 161, L"-80", L"80", static_cast<unsigned long>(-80)}, {1024, 16, L"1", L"16", 0}, {256, 5, L"1", L"5", 1}};
  for (const Case& c : cases) {
    cfg.Edit([&](structProfileG2& p) { p.RadioModel = c.model; });
    Page page(&cfg);
    page.script = [&](Page& d) {
      EXPECT_FALSE(d.Live());
      ASSERT_EQ(d.m_channel.GetCount(), c.count) << c.model;
      EXPECT_EQ(Texts(d.m_channel).front(), CString(c.first));
      EXPECT_EQ(Texts(d.m_channel).back(), CString(c.last));
      EXPECT_EQ(d.m_channel.GetItemData(0), c.firstValue);
      EXPECT_EQ(d.GetKeyLayout(), 2);
      d.OnOK();  // no left key: nothing happens
      d.OnCancel();
    };
    EXPECT_EQ(page.RunModal(4), IDCANCEL);
  }
  EXPECT_TRUE(seam.tasks.empty());
  // The "SL" radio with no maximum power: an empty power list.
  cfg.Edit([](structProfileG2& p) { p.RadioModel = 8; });
  seam.readAnswer = 1;
  Page page(&cfg);
  page.script = [&](Page& d) {
    d.Record().maxPower = 0;
    d.Refresh();
    EXPECT_EQ(d.m_power.GetCount(), 0);
    EXPECT_FALSE(Visible(d, CPageGPSCfgRad::kPower));
    EXPECT_EQ(pages::ItemText(&d, CPageGPSCfgRad::kFrequency), CString(L"1535.13750 MHz"));
    d.OnCancel();
  };
  page.RunModal(4);
}

// The L-band satellites by frequency: two satellites share one frequency, and each service box
// owns its own bit (clearing one leaves the other service on).
TEST_F(GPSRadioPageTest, LBandSatellitesAndServiceBoxes) {
  Page page(&cfg);
  page.script = [&](Page& d) {
    EXPECT_EQ(d.PageMode(), 1);
    d.m_satellite.SelectByData(1535137500u, 1);
    d.m_satellite.SetCurSel(4);  // AP-SAT
    d.OnCommand(MAKEWPARAM(CPageGPSCfgRad::kSatellite, CBN_SELCHANGE), 0);
    EXPECT_DOUBLE_EQ(cfg.Current().RadioFrequency, 1535137500.0);
    d.Refresh();
    EXPECT_EQ(Selected(d.m_satellite), CString(L"1535.1375 MHz (AM-SAT)"));
    EXPECT_FALSE(d.GetDlgItem(CPageGPSCfgRad::kRate)->IsWindowEnabled());
    EXPECT_EQ(d.IsDlgButtonChecked(CPageGPSCfgRad::kServiceA), BST_CHECKED);
    d.CheckDlgButton(CPageGPSCfgRad::kServiceA, BST_UNCHECKED);
    d.OnCommand(MAKEWPARAM(CPageGPSCfgRad::kServiceA, BN_CLICKED), 0);
    EXPECT_EQ(cfg.Current().OmniStarMode, 4);
    d.CheckDlgButton(CPageGPSCfgRad::kServiceA, BST_CHECKED);
    d.OnCommand(MAKEWPARAM(CPageGPSCfgRad::kServiceA, BN_CLICKED), 0);
    EXPECT_EQ(cfg.Current().OmniStarMode, 6);
    d.OnCancel();
  };
  EXPECT_EQ(page.RunModal(32), IDCANCEL);
}

// The task menu's L-band channel list: entries whose label is a number, and the user-defined
// satellite's frequency and identifier checked against their bounds.
TEST_F(GPSRadioPageTest, LBandChannelListChecksItsBounds) {
  cfg.Edit([](structProfileG2& p) { p.RadioChannel = 1; });
  Page page(&cfg);
  page.script = [&](Page& d) {
    EXPECT_EQ(Texts(d.m_channel), (std::vector<CString>{L"Auto-Select", L"User-Defined", L"Satellite 640"}));
    EXPECT_EQ(Selected(d.m_channel), CString(L"User-Defined"));
    EXPECT_TRUE(d.GetDlgItem(CPageGPSCfgRad::kFrequency)->IsWindowEnabled());
    d.SetDlgItemText(CPageGPSCfgRad::kFrequency, L"16.5");
    d.OnCommand(MAKEWPARAM(CPageGPSCfgRad::kFrequency, EN_KILLFOCUS), 0);
    ASSERT_EQ(d.messages.size(), 1u);
    EXPECT_EQ(pages::ItemText(&d, CPageGPSCfgRad::kFrequency), CString(L"15.500000"));
    d.SetDlgItemText(CPageGPSCfgRad::kFrequency, L"15.25");
    d.OnCommand(MAKEWPARAM(CPageGPSCfgRad::kFrequency, EN_KILLFOCUS), 0);
    EXPECT_DOUBLE_EQ(d.Record().frequency, 15250000.0);
    EXPECT_DOUBLE_EQ(cfg.Current().RadioFrequency, 15.25);
    d.SetDlgItemText(CPageGPSCfgRad::kSecond, L"700");
    d.OnCommand(MAKEWPARAM(CPageGPSCfgRad::kSecond, EN_KILLFOCUS), 0);
    EXPECT_EQ(d.messages.size(), 2u);
    d.SetDlgItemText(CPageGPSCfgRad::kSecond, L"640.7");
    d.OnCommand(MAKEWPARAM(CPageGPSCfgRad::kSecond, EN_KILLFOCUS), 0);
    EXPECT_EQ(cfg.Current().RadioProtocol, 640);
    d.OnOK();
  };
  EXPECT_EQ(page.RunModal(0x800), IDOK);
  EXPECT_EQ(seam.tasks, (std::vector<int>{103, 104}));
  EXPECT_EQ(cfg.Current().OmniStarMode, 2);  // the row offers the differential service
}

}  // namespace
