// The make, model and port page and the radio page: choices reach the current profile and
// disconnect, the controller's radio is offered where the controller has one, the Bluetooth line
// shows the device's name only, the first soft key connects and disconnects.
#include <gtest/gtest.h>

#include "app/shell/tests/ShellTestSupport.h"
#include "app/totalstation/T2Model.h"
#include "app/totalstation/T2Pages.h"
#include "app/totalstation/tests/LineLink.h"
#include "testing/ScriptedDialog.h"

namespace {

using Family = tw::testing::LineInstrumentSimulator::Family;
// In these codes the make is the part above the low bits: choosing make 0x20000 in the list below
// must end at model 0x20001.
constexpr uint32_t kMzq = 0x40001, kRobotic = 0x20001, kRobot5600 = 0x80001;

// The page on a controller of a given model, with or without its radio switch program.
class ControllerMakeDlg : public CT2CfgMakeDlg {
 public:
  using CT2CfgMakeDlg::CT2CfgMakeDlg;
  // The overrides below read these fields at each call, so a script can change them while the page
  // is open. The port list keeps its old items until Fill() runs again.
  int controller = 0;
  bool radioSwitch = false;
  int radioPages = 0;

 protected:
  int ControllerModel() override { return controller; }
  bool HasRadioSwitch() override { return radioSwitch; }
  // Counting the call instead of opening the page keeps a second modal dialog, which no script
  // would close, from holding up the test.
  void RunRadioPage() override { ++radioPages; }
};
using MakePage = Scripted<ControllerMakeDlg>;
using RadioPage = Scripted<CT2CfgRadioDlg>;

class CommPages : public ShellTest {
 protected:
  // Picks the item by its data, not its position, and stops at the first match. The ASSERT and
  // FAIL macros return from this helper alone, so it must be void, and after a failed choice the
  // script still runs on to the call that closes the dialog.
  template <class D>
  static void Choose(D& d, int id, unsigned long data) {
    CComboBox* c = static_cast<CComboBox*>(d.GetDlgItem(id));
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < c->GetCount(); ++i)
      if (c->GetItemData(i) == data) {
        c->SetCurSel(i);
        // SetCurSel sends the parent no notification, so the one a user's choice would cause is
        // sent by hand; without it the page would not learn of the choice.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
        return;
      }
    FAIL() << "no item " << data << " in " << id;
  }
  template <class D>
  static int Count(D& d, int id) {
    return static_cast<CComboBox*>(d.GetDlgItem(id))->GetCount();
  }
  template <class D>
  static CString Text(D& d, int id) {
    CString t;
    d.GetDlgItemText(id, t);
    return t;
  }
};

TEST_F(CommPages, ChoosingAMakeSelectsItsFirstModelWithDefaults) {
  T2 t2;
  t2.SelectModel(kMzq, 1);
  structProfileT2 p = t2.CurrentProfile();
  // A port other than 0 makes the reset visible: after the change of make, ports[1].port must read
  // 0, not 4.
  p.ports[1].port = 4;
  t2.SetCurrentProfile(p);
  MakePage page(t2, 1);
  page.script = [&](MakePage& d) {
    EXPECT_FALSE(d.GetDlgItem(CT2CfgMakeDlg::kPort2)->IsWindowVisible());
    Choose(d, CT2CfgMakeDlg::kMake, 0x20000);
    EXPECT_EQ(t2.ModelCode(), kRobotic);
    EXPECT_EQ(t2.CurrentProfile().modelCode, kRobotic);
    EXPECT_EQ(t2.CurrentProfile().search.mode, 0x1000);
    EXPECT_EQ(t2.CurrentProfile().ports[1].port, 0);
    EXPECT_TRUE(d.GetDlgItem(CT2CfgMakeDlg::kPort2)->IsWindowVisible());
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CT2CfgMakeDlg::kRadio, BN_CLICKED), 0);
    EXPECT_EQ(d.radioPages, 1);
    d.OnCancel();
  };
  // The script set above runs with the page's window up, and its last call, OnCancel, lets DoModal
  // return.
  page.DoModal();
}

TEST_F(CommPages, ControllerRadioTakesItsLineSettingsAndLink) {
  T2 t2;
  t2.SelectModel(kRobotic, 1);
  structProfileT2 p = t2.CurrentProfile();
  // Channel 7 and 38400 baud are set to tell two behaviours apart: the radio must overwrite the
  // baud rate with 9600, while the channel must still be 7 after both port choices.
  p.radioChannel = 7;
  p.ports[0].baud = 38400;
  t2.SetCurrentProfile(p);
  MakePage page(t2, 0);
  page.controller = 6;
  page.script = [&](MakePage& d) {
    EXPECT_EQ(Count(d, CT2CfgMakeDlg::kPort), 12);  // Bluetooth, Radio, COM1-COM10
    Choose(d, CT2CfgMakeDlg::kPort, 3);
    const structProfileT2& now = t2.CurrentProfile();
    EXPECT_EQ(now.ports[0].port, 3);
    EXPECT_EQ(now.ports[0].baud, 9600);
    EXPECT_EQ(now.ports[0].dataBits, 8);
    EXPECT_EQ(now.ports[0].stopBits, 1);
    EXPECT_EQ(now.ports[0].parity, 0);
    EXPECT_EQ(now.radioConnection, 6);
    EXPECT_FALSE(d.GetDlgItem(CT2CfgMakeDlg::kBaud)->IsWindowEnabled());
    d.controller = 0;  // the same list, so that COM1 is found by its data
    Choose(d, CT2CfgMakeDlg::kPort, 1);
    // Leaving the controller's radio for a plain port takes radioConnection from 6 back to 1 and
    // frees the baud list again.
    EXPECT_EQ(t2.CurrentProfile().radioConnection, 1);
    EXPECT_EQ(t2.CurrentProfile().radioChannel, 7);
    EXPECT_TRUE(d.GetDlgItem(CT2CfgMakeDlg::kBaud)->IsWindowEnabled());
    // Model 8 offers its radio only with the switch program.
    d.controller = 8;
    d.Fill();
    // Bluetooth and COM1-COM10 make 11 items; the radio is the twelfth.
    EXPECT_EQ(Count(d, CT2CfgMakeDlg::kPort), 11);
    d.radioSwitch = true;
    d.Fill();
    EXPECT_EQ(Count(d, CT2CfgMakeDlg::kPort), 12);
    d.OnCancel();
  };
  page.DoModal();
}

TEST_F(CommPages, BluetoothLineShowsTheDeviceNameNeverThePin) {
  T2 t2;
  t2.SelectModel(kRobotic, 1);
  structProfileT2 p = t2.CurrentProfile();
  // Port -1 stands for Bluetooth: the page then shows the device line in place of the baud list.
  p.ports[0].port = -1;
  t2.SetCurrentProfile(p);
  MakePage page(t2, 1);
  page.script = [&](MakePage& d) {
    EXPECT_TRUE(d.GetDlgItem(CT2CfgMakeDlg::kBluetooth1)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(CT2CfgMakeDlg::kBaud)->IsWindowVisible());
    EXPECT_EQ(Text(d, CT2CfgMakeDlg::kBluetoothText1), L"Device: (none)");
    structProfileT2 named = t2.CurrentProfile();
    named.ports[0].btName = L"TS-17";
    // Both ports get a PIN so that the exact comparisons below fail if either text contains it.
    named.ports[0].btPin = L"8642";
    named.ports[1].port = -1;
    named.ports[1].btName = L"Radio-2";
    named.ports[1].btPin = L"1357";
    t2.SetCurrentProfile(named);
    d.Fill();
    EXPECT_EQ(Text(d, CT2CfgMakeDlg::kBluetoothText1), L"Device: TS-17");
    EXPECT_EQ(Text(d, CT2CfgMakeDlg::kBluetoothText2), L"Device: Radio-2");
    d.OnCancel();
  };
  page.DoModal();
}

TEST_F(CommPages, FirstSoftKeyConnectsAndDisconnects) {
  LineLink link(Family::Mzq, kMzq);
  link.t2.SelectModel(kMzq, 1);
  MakePage page(link.t2, 1);
  page.script = [&](MakePage& d) {
    EXPECT_EQ(Text(d, CT2CfgMakeDlg::kState), L"Not connected");
    // OnOK acts on the present state: it connects here, connects again after the changed baud rate
    // has dropped the link, and disconnects on the third call.
    d.OnOK();
    EXPECT_EQ(link.t2.IsConnected(), 1);
    EXPECT_EQ(Text(d, CT2CfgMakeDlg::kState), L"Connected");
    // A changed line setting disconnects.
    Choose(d, CT2CfgMakeDlg::kBaud, 9600);
    EXPECT_EQ(link.t2.IsConnected(), 0);
    d.OnOK();
    EXPECT_EQ(link.t2.IsConnected(), 1);
    d.OnOK();
    EXPECT_EQ(link.t2.IsConnected(), 0);
    d.OnCancel();
  };
  page.DoModal();
}

// Opening the page on a connected instrument whose make has one model changes nothing: the
// lists report their only entry as chosen, which is no change of model or line.
TEST_F(CommPages, OpeningThePageKeepsTheConnection) {
  LineLink link(Family::Rts, 0x4000001);
  ASSERT_EQ(link.t2.Connect(), 1);
  // A copy, not a reference, so that it still holds the old values if the page changes the
  // profile.
  const structProfileT2 before = link.t2.CurrentProfile();
  MakePage page(link.t2, 1);
  page.script = [&](MakePage& d) {
    EXPECT_EQ(Text(d, CT2CfgMakeDlg::kState), L"Connected");
    // The selection message is sent even though the value is the same, so the page must compare it
    // with the profile before it drops the link.
    Choose(d, CT2CfgMakeDlg::kBaud, 38400);  // the same again
    EXPECT_EQ(link.t2.IsConnected(), 1);
    d.OnCancel();
  };
  page.DoModal();
  // Checked again after DoModal, because closing the page must not drop the link either.
  EXPECT_EQ(link.t2.IsConnected(), 1);
  EXPECT_EQ(link.t2.CurrentProfile().ports[1].port, before.ports[1].port);
  EXPECT_EQ(link.t2.CurrentProfile().ports[0].baud, 38400);
}

TEST_F(CommPages, RadioPageOffersWhatTheModelHas) {
  struct Case {
    uint32_t model;
    int radioConnection;
    bool kind2, channel, addresses;
    // Compared only where channel is true; the zeros in the other rows are never read.
    int channels;
  } cases[] = {{kMzq, 1, false, false, false, 0},
               {kRobot5600, 1, true, true, true, 12},
               {kRobotic, 1, true, false, false, 0},
               {kRobotic, 6, true, true, false, 20}};
  for (const Case& c : cases) {
    // A new object for each case, so no profile or connection setting carries over from the one
    // before.
    T2 t2;
    t2.SelectModel(c.model, 1);
    structProfileT2 p = t2.CurrentProfile();
    p.radioConnection = c.radioConnection;
    // Channels count from 1 and list positions from 0, so channel 12 must be selected at index 11:
    // the last item of the 12-channel list, but not of the 20-channel one.
    p.radioChannel = 12;
    t2.SetCurrentProfile(p);
    RadioPage page(t2);
    page.script = [&](RadioPage& d) {
      EXPECT_TRUE(d.GetDlgItem(CT2CfgRadioDlg::kKind1)->IsWindowVisible());
      // IsWindowVisible returns an int-sized BOOL, so it is turned into a bool before the
      // comparison; the model code in the message tells which case failed.
      EXPECT_EQ(d.GetDlgItem(CT2CfgRadioDlg::kKind2)->IsWindowVisible() != 0, c.kind2) << c.model;
      EXPECT_EQ(d.GetDlgItem(CT2CfgRadioDlg::kChannel)->IsWindowVisible() != 0, c.channel) << c.model;
      EXPECT_EQ(d.GetDlgItem(CT2CfgRadioDlg::kStation)->IsWindowVisible() != 0, c.addresses) << c.model;
      if (c.channel) {
        CComboBox* ch = static_cast<CComboBox*>(d.GetDlgItem(CT2CfgRadioDlg::kChannel));
        EXPECT_EQ(ch->GetCount(), c.channels);
        EXPECT_EQ(ch->GetCurSel(), 11);
      }
      if (c.model == kRobotic) {
        // The controller radio kind shows the channel and disconnects.
        d.CheckRadioButton(CT2CfgRadioDlg::kKind1, CT2CfgRadioDlg::kKind4, CT2CfgRadioDlg::kKind4);
        // CheckRadioButton only moves the mark, so the click is sent separately to make the page
        // act on it. For the case that starts with radioConnection 1, this is what makes the
        // hidden channel list appear.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(CT2CfgRadioDlg::kKind4, BN_CLICKED), 0);
        EXPECT_EQ(t2.CurrentProfile().radioConnection, 7);
        EXPECT_TRUE(d.GetDlgItem(CT2CfgRadioDlg::kChannel)->IsWindowVisible());
        Choose(d, CT2CfgRadioDlg::kChannel, 3);
        EXPECT_EQ(t2.CurrentProfile().radioChannel, 3);
      }
      d.OnOK();
    };
    page.DoModal();
  }
}

}  // namespace
