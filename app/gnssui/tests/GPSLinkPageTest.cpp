// The correction link page driven headless through a scripted receiver: the sources a receiver
// offers, the start and stop key, and the NTRIP choice after the link started.
#include <gtest/gtest.h>

#include "app/gnssui/GPSLinkPage.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/ScriptedDialog.h"

using namespace gnssui;

namespace {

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
