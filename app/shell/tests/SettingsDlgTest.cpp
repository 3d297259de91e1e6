#include <gtest/gtest.h>

#include "app/shell/SettingsDlg.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {
class ProgramSettingsDialog : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    TestApp().Settings() = ProgramSettings();
    TestApp().GetSurveyUtility().m_nCoordinateOrder = 1;
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);
  }
  void TearDown() override {
    dlg.DestroyWindow();
    ShellTest::TearDown();
  }
  void Open(int group) { ASSERT_TRUE(dlg.Open(group)); }
  void Ok() { dlg.SendMessage(WM_COMMAND, IDOK); }
  void Notify(COptionTreeItem* row, int code) {
    NMOPTIONTREE nm{};
    nm.hdr.hwndFrom = dlg.GetTree()->GetSafeHwnd();
    nm.hdr.idFrom = 2578;
    nm.hdr.code = static_cast<UINT>(code);
    nm.otiItem = row;
    dlg.SendMessage(WM_NOTIFY, 2578, reinterpret_cast<LPARAM>(&nm));
  }
  static void Select(COptionTreeItemComboBox* row, int value) {
    for (int i = 0; i < row->GetCount(); ++i)
      if (static_cast<int>(row->GetItemData(i)) == value) row->SetCurSel(i);
  }
  ProgramSettings& S() { return TestApp().Settings(); }
  CSettingsDlg dlg;
};
}  // namespace

TEST_F(ProgramSettingsDialog, ARefusedRangeLeavesEverySettingAsItWas) {
  const struct {
    const wchar_t* lo;
    const wchar_t* hi;
    bool ok;
  } cases[] = {
      {L"1", L"999999", true}, {L"5", L"5", false}, {L"10", L"2", false}, {L"", L"50", false}, {L"3", L"", false}};
  for (const auto& c : cases) {
    S() = ProgramSettings();
    std::filesystem::remove(Host("Programs/Tarnwell.ini"));
    ShellMessages().clear();
    CSettingsDlg d;
    ASSERT_TRUE(d.Open(0));
    d.m_rows.labelDesc->SetCheck(TRUE);  // taken only when everything is right
    Select(d.m_rows.theme, 2);
    d.m_rows.rangeMin->SetWindowText(c.lo);
    d.m_rows.rangeMax->SetWindowText(c.hi);
    d.SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(S().labelDesc, c.ok ? 1 : 0) << CString(c.lo).ToUtf8();
    EXPECT_EQ(S().displayTheme, c.ok ? 2 : 0);
    EXPECT_EQ(Exists("Programs/Tarnwell.ini"), c.ok);
    if (c.ok) {
      EXPECT_EQ(S().pointIdRangeMin, 1);
      EXPECT_EQ(S().pointIdRangeMax, 999999);
      EXPECT_NE(Read("Programs/Tarnwell.ini").find("DisplayTheme=2"), std::string::npos);
      EXPECT_FALSE(d.IsWindowVisible());
    } else {
      ASSERT_FALSE(ShellMessages().empty());
      EXPECT_EQ(ShellMessages().back(), ShellText(28971));
      EXPECT_EQ(S().pointIdRangeMin, 1);
      EXPECT_TRUE(d.IsWindowVisible());
      EXPECT_TRUE((*c.hi ? d.m_rows.rangeMin : d.m_rows.rangeMax)->IsSelected());  // the field to mend
    }
    d.DestroyWindow();
  }
}

TEST_F(ProgramSettingsDialog, OnlyDisplayOrderAndLanguageChangesBringTheNotice) {
  Open(0);
  dlg.m_rows.labelElev->SetCheck(TRUE);
  dlg.m_rows.robotic->SetCheck(FALSE);
  dlg.m_rows.promptDesc->SetCheck(FALSE);
  Ok();
  EXPECT_TRUE(ShellMessages().empty());
  EXPECT_EQ(S().labelElev, 1);
  EXPECT_EQ(TestApp().GetStakeoutServices().Settings().roboticMode, 0);
  EXPECT_EQ(S().promptNewDesc, 0);
  dlg.DestroyWindow();

  CSettingsDlg second;
  ASSERT_TRUE(second.Open(0));
  Select(second.m_rows.coordOrder, 2);
  Select(second.m_rows.largeFont, 1);
  second.SendMessage(WM_COMMAND, IDOK);
  ASSERT_EQ(ShellMessages().size(), 1u);
  EXPECT_EQ(ShellMessages()[0], ShellText(28958));
  EXPECT_EQ(TestApp().GetSurveyUtility().m_nCoordinateOrder, 2);
  EXPECT_NE(Read("Programs/Tarnwell.ini").find("CoordinateOrder=2"), std::string::npos);
  second.DestroyWindow();
}

TEST_F(ProgramSettingsDialog, StartTipsAndBluetoothSwitches) {
  const struct {
    int before;
    BOOL check;
    int after;
  } cases[] = {{-1, FALSE, -1}, {-1, TRUE, 1}, {3, TRUE, 3}, {3, FALSE, -1}};
  for (const auto& c : cases) {
    S().startTips = c.before;
    S().bluetoothOff = 1;
    CSettingsDlg d;
    ASSERT_TRUE(d.Open(0));
    EXPECT_EQ(d.m_rows.startTips->GetCheck(), c.before > 0 ? TRUE : FALSE);
    EXPECT_FALSE(d.m_rows.bluetooth->GetCheck());  // shown as "on", stored as "off"
    d.m_rows.startTips->SetCheck(c.check);
    d.m_rows.bluetooth->SetCheck(TRUE);
    d.SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(S().startTips, c.after);
    EXPECT_EQ(S().bluetoothOff, 0);
    d.DestroyWindow();
  }
}

TEST_F(ProgramSettingsDialog, GroupsBuildOnlyWhatTheCallerAskedFor) {
  Open(2);
  EXPECT_EQ(dlg.GetTree()->GetRootItem()->GetChild(), nullptr);
  Ok();
  EXPECT_TRUE(Exists("Programs/Tarnwell.ini"));  // still saved
  dlg.DestroyWindow();
  CSettingsDlg labels;
  ASSERT_TRUE(labels.Open(3));
  EXPECT_NE(labels.m_rows.labels, nullptr);
  EXPECT_TRUE(labels.m_rows.labels->IsExpanded());
  EXPECT_EQ(labels.m_rows.display, nullptr);
  EXPECT_EQ(labels.m_rows.staking, nullptr);
  labels.DestroyWindow();
}

TEST_F(ProgramSettingsDialog, AlphanumericNamesLockTheRangeAndTheToleranceIsCheckedToo) {
  Open(0);
  dlg.m_rows.alphaIds->SetCheck(TRUE);
  Notify(dlg.m_rows.alphaIds, OT_NOTIFY_ITEMCHANGED);
  EXPECT_TRUE(dlg.m_rows.rangeMin->IsReadOnly());
  EXPECT_TRUE(dlg.m_rows.rangeMax->IsReadOnly());
  dlg.m_rows.alphaIds->SetCheck(FALSE);
  Notify(dlg.m_rows.alphaIds, OT_NOTIFY_ITEMCHANGED);
  EXPECT_FALSE(dlg.m_rows.rangeMin->IsReadOnly());
  // Only the modes the instrument offers are listed.
  EXPECT_EQ(dlg.m_rows.refMode->GetCount(),
            TestApp().GetInstType() == 4 || TestApp().GetInstType() == 16 || TestApp().GetInstType() == 32 ? 3 : 5);

  dlg.m_rows.tolerance->SetWindowText(L"abc");
  Ok();
  EXPECT_TRUE(dlg.IsWindowVisible());
  EXPECT_FALSE(Exists("Programs/Tarnwell.ini"));
  dlg.m_rows.tolerance->SetWindowText(L"0.020");
  Ok();
  EXPECT_NEAR(TestApp().GetStakeoutServices().Settings().tolerance, 0.02, 1e-9);
  EXPECT_NE(Read("Programs/Tarnwell.ini").find("Tolerance=0.02"), std::string::npos);
}

// Every opening shows the settings as they are, on the group asked for: an edit that was
// cancelled is gone, so are the rows of an earlier opening on another group, and the stake-out
// group opened by the stake bar is shown; the same after the window went in between (it goes
// with a screen it was opened over).
TEST_F(ProgramSettingsDialog, EveryOpeningBuildsTheGroupAskedForFromTheSettings) {
  S().displayTheme = 2;
  Open(0);
  Select(dlg.m_rows.theme, 3);
  dlg.SendMessage(WM_COMMAND, IDCANCEL);
  Open(0);
  ASSERT_NE(dlg.m_rows.theme, nullptr);
  EXPECT_EQ(static_cast<int>(dlg.m_rows.theme->GetItemData(dlg.m_rows.theme->GetCurSel())), 2);
  dlg.SendMessage(WM_COMMAND, IDCANCEL);
  for (bool windowGone : {false, true}) {
    SCOPED_TRACE(windowGone ? "window gone" : "window hidden");
    if (windowGone) {
      dlg.CloseModeless();
      EXPECT_EQ(dlg.m_rows.staking, nullptr);
      EXPECT_TRUE(dlg.GetTree()->VisibleRows().empty());
    }
    Open(1);
    EXPECT_EQ(dlg.m_rows.display, nullptr);
    EXPECT_EQ(dlg.m_rows.general, nullptr);
    ASSERT_NE(dlg.m_rows.staking, nullptr);
    EXPECT_TRUE(dlg.m_rows.staking->IsExpanded());
    EXPECT_TRUE(dlg.GetTree()->IsVisibleRow(dlg.m_rows.staking));
    dlg.m_rows.tolerance->SetWindowText(windowGone ? L"0.025" : L"0.015");
    Ok();
    EXPECT_NEAR(TestApp().GetStakeoutServices().Settings().tolerance, windowGone ? 0.025 : 0.015, 1e-12);
  }
  EXPECT_EQ(S().displayTheme, 2);
}

// A tolerance that is not a distance is refused once, with the tolerance's own message.
TEST_F(ProgramSettingsDialog, AJunkToleranceBringsOneClearMessage) {
  Open(1);
  for (const wchar_t* junk : {L"abc", L"warm", L"-1", L""}) {
    SCOPED_TRACE(CString(junk).ToUtf8());
    ShellMessages().clear();
    dlg.m_rows.tolerance->SetWindowText(junk);
    Ok();
    EXPECT_TRUE(dlg.IsWindowVisible());
    ASSERT_EQ(ShellMessages().size(), 1u);
    EXPECT_EQ(ShellMessages()[0], ShellText(28977));
  }
}

// Opened by the stake bar on the stake-out group, the dialog hands its end back to stake-out
// (1 after OK, 0 after cancel) instead of bringing the menu back; stake-out's values change.
TEST_F(ProgramSettingsDialog, TheStakeOutGroupAnswersTheStakeBar) {
  struct Recording : CStakeoutServices {
    void OnSettingsChanged(int ok) override { ends.push_back(ok); }
    std::vector<int> ends;
  };
  auto owned = std::make_unique<Recording>();
  Recording* stake = owned.get();
  TestApp().SetStakeoutServices(std::move(owned));
  Open(1);
  dlg.m_rows.tolerance->SetWindowText(L"0.015");
  Ok();
  EXPECT_NEAR(stake->Settings().tolerance, 0.015, 1e-12);
  ASSERT_TRUE(dlg.Open(1));
  dlg.SendMessage(WM_COMMAND, IDCANCEL);
  EXPECT_EQ(stake->ends, (std::vector<int>{1, 0}));
}
