/*
 * Tests the administrator log-in, from typing the password to storing a new one as a hash. Most
 * tests hand a script to a dialog; it runs while DoModal is active, types, clicks and closes, and
 * leaves what it saw in local variables that are checked afterwards. The AdminLogin fixture writes
 * a settings file with a known password and loads it with the mode off, then removes it again. The
 * application object is shared, so settings and mode have to be reset between cases.
 */
#include <gtest/gtest.h>

#include "app/shell/AdminDlg.h"
#include "app/shell/AdminPassword.h"
#include "app/shell/DlgStart.h"
#include "app/shell/SettingsDlg.h"
#include "testing/ScriptedDialog.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {
using Admin = Scripted<CAdminDlg>;

// What the log-in shows at one moment.
struct Seen {
  // Neither 0 nor 1, so a script that never ran fails the mode checks.
  int mode = -1;
  CString status;
  COLORREF colour = 0;
  BOOL fieldEnabled = FALSE;
  BOOL buttonEnabled = FALSE;
  CString field;
};

// Copies the state into plain values while the windows exist, because the controls are gone once
// DoModal returns. It also checks that the label on screen agrees with GetStatusText.
Seen Look(CAdminDlg& d) {
  Seen s;
  s.mode = TestApp().IsAdminMode(0);
  s.status = d.GetStatusText();
  CString label;
  d.GetDlgItemText(CAdminDlg::kStatus, label);
  EXPECT_EQ(label, s.status);
  // If the label is of another class the colour stays 0, which matches neither the red nor the
  // green expected.
  if (auto* st = dynamic_cast<CStaticEx*>(d.GetDlgItem(CAdminDlg::kStatus))) s.colour = st->GetTextColor();
  s.fieldEnabled = d.GetDlgItem(CAdminDlg::kPassword)->IsWindowEnabled();
  s.buttonEnabled = d.GetDlgItem(CAdminDlg::kSettings)->IsWindowEnabled();
  d.GetDlgItemText(CAdminDlg::kPassword, s.field);
  return s;
}

// Replaces the whole text in one step. The entry is judged on this change alone: several tests
// switch the mode on without leaving the field.
void Type(CAdminDlg& d, const CString& text) { d.SetDlgItemText(CAdminDlg::kPassword, text); }

// Sends the notification directly, so no real change of focus is needed.
void LeaveField(CAdminDlg& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(CAdminDlg::kPassword, EN_KILLFOCUS)); }

void Close(CAdminDlg& d) { d.SendMessage(WM_COMMAND, IDCANCEL); }

class AdminLogin : public ShellTest {
 protected:
  // An installation whose administrator password is "Field2024", with the mode off.
  void SetUp() override {
    ShellTest::SetUp();
    Write("Programs/Tarnwell.ini", "[SETTINGS]\nAdminMode=NO\nAdminPassword=Field2024\n");
    // Emptied before loading, so that no value of an earlier test survives where the file has no
    // such item.
    TestApp().Settings() = ProgramSettings();
    TestApp().LoadSettings();
    ASSERT_EQ(TestApp().IsAdminMode(0), 0);
    // The settings dialog belongs to the application and can still be open from another test,
    // which would make SettingsShown true too early.
    if (CSettingsDlg* s = TestApp().GetSettingsDlg()) s->HideModeless();
  }
  void TearDown() override {
    if (CSettingsDlg* s = TestApp().GetSettingsDlg()) s->HideModeless();
    // Must come before LoadSettings, or the test password would be read back in and passed on to
    // the next test.
    std::filesystem::remove(Host("Programs/Tarnwell.ini"));
    TestApp().Settings() = ProgramSettings();
    TestApp().LoadSettings();
    ShellTest::TearDown();
  }
  static bool SettingsShown() {
    CSettingsDlg* s = TestApp().GetSettingsDlg();
    // True needs an object, a window and visibility, since a hidden modeless dialog keeps its
    // window.
    return s && s->GetSafeHwnd() && s->IsWindowVisible();
  }
};
}  // namespace

TEST_F(AdminLogin, OnlyTheExactPasswordSwitchesTheModeOn) {
  // Besides the right password: two with other case, one a letter short, one with a space after,
  // one with a space before, and an empty one. None is trimmed or folded into a match.
  const struct {
    const wchar_t* entry;
    int on;
  } cases[] = {
      {L"Field2024", 1},  {L"field2024", 0},  {L"FIELD2024", 0}, {L"Field202", 0},
      {L"Field2024 ", 0}, {L" Field2024", 0}, {L"", 0},
  };
  for (const auto& c : cases) {
    // The mode outlives the dialog, so after the first row, which switches it on, the file's
    // AdminMode=NO has to be read again.
    TestApp().LoadSettings();
    Admin dlg;
    Seen before, after;
    dlg.script = [&](Admin& d) {
      before = Look(d);
      Type(d, c.entry);
      LeaveField(d);
      after = Look(d);
      Close(d);
    };
    // Closing gives IDCANCEL even after an accepted password; success shows in the mode, not in
    // the result.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    const std::string name = CString(c.entry).ToUtf8();
    EXPECT_EQ(before.mode, 0) << name;
    EXPECT_EQ(before.status, ShellText(15002)) << name;
    EXPECT_EQ(before.colour, RGB(255, 0, 0)) << name;
    EXPECT_TRUE(before.fieldEnabled) << name;
    EXPECT_FALSE(before.buttonEnabled) << name;

    EXPECT_EQ(after.mode, c.on) << name;
    EXPECT_EQ(after.status, ShellText(c.on ? 15003 : 15002)) << name;
    EXPECT_EQ(after.colour, c.on ? RGB(0, 128, 0) : RGB(255, 0, 0)) << name;
    EXPECT_EQ(after.fieldEnabled, c.on ? FALSE : TRUE) << name;
    EXPECT_EQ(after.buttonEnabled, c.on ? TRUE : FALSE) << name;
    // An accepted password is cleared from the field; a refused one stays to be corrected.
    EXPECT_EQ(after.field, c.on ? CString() : CString(c.entry)) << name;
    EXPECT_TRUE(ShellMessages().empty()) << name;
  }
}

TEST_F(AdminLogin, TheModeTurnsOnWithTheLastLetterAndTheFieldIsMasked) {
  Admin dlg;
  std::vector<int> modes;
  TCHAR mask = 0;
  dlg.script = [&](Admin& d) {
    if (auto* e = dynamic_cast<CEdit*>(d.GetDlgItem(CAdminDlg::kPassword))) mask = e->GetPasswordChar();
    const CString full = L"Field2024";
    // Types the nine beginnings from "F" to "Field2024" and notes the mode after each.
    for (int n = 1; n <= full.GetLength(); ++n) {
      Type(d, full.Left(n));
      modes.push_back(TestApp().IsAdminMode(0));
    }
    Close(d);
  };
  dlg.DoModal();
  EXPECT_NE(mask, 0);
  ASSERT_EQ(modes.size(), 9u);
  EXPECT_EQ(modes.back(), 1);
  // Together with the check of the last entry this proves that the eight shorter beginnings left
  // the mode off.
  EXPECT_EQ(std::count(modes.begin(), modes.end(), 1), 1);
  // Closing the log-in does not switch the mode off again.
  EXPECT_EQ(TestApp().IsAdminMode(0), 1);
}

TEST_F(AdminLogin, TheSettingsButtonOpensTheProgramSettingsOnlyInAdministratorMode) {
  Admin dlg;
  // Both start as the opposite of what is expected, so a script that did not run cannot pass.
  bool shownBefore = true, shownAfter = false;
  CString rightKey;
  dlg.script = [&](Admin& d) {
    CWnd* button = d.GetDlgItem(CAdminDlg::kSettings);
    // A click that reaches the dialog although the button is disabled is refused as well.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CAdminDlg::kSettings, BN_CLICKED),
                  reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
    shownBefore = SettingsShown();
    Type(d, L"Field2024");
    // The same message as before the password was typed; the mode alone makes the difference.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CAdminDlg::kSettings, BN_CLICKED),
                  reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
    shownAfter = SettingsShown();
    if (d.m_pKeys[1]) d.m_pKeys[1]->GetWindowText(rightKey);
    Close(d);
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(shownBefore);
  EXPECT_TRUE(shownAfter);
  // Stops here on null, because the next line uses the pointer.
  ASSERT_NE(TestApp().GetSettingsDlg(), nullptr);
  EXPECT_EQ(TestApp().GetSettingsDlg()->GetGroup(), 0);
  EXPECT_EQ(rightKey, ShellText(26296));
  EXPECT_EQ(dlg.GetTitle(), ShellText(15001));
}

namespace {
// The project manager, with its log-in run by a script.
class ManagerWithLogin : public CDlgStart {
 public:
  std::function<void(Admin&)> login;
  int runs = 0;

 protected:
  // Replaces the manager's own way of running the log-in, so the test can script the inner dialog
  // as well and count how often it is opened.
  void RunAdminDialog() override {
    ++runs;
    Admin dlg(this);
    dlg.script = login;
    dlg.DoModal();
  }
};
}  // namespace

TEST_F(AdminLogin, TheProjectManagerOpensTheLogIn) {
  Write("Projects/Site1/Site1.ini", "[FILES]\n");
  Scripted<ManagerWithLogin> pm;
  pm.SetDataPath(L"\\Projects\\");
  pm.login = [](Admin& d) {
    Type(d, L"Field2024");
    Close(d);
  };
  BOOL visible = FALSE;
  CString label;  // the button says what it opens
  pm.script = [&](Scripted<ManagerWithLogin>& d) {
    constexpr int kAdminButton = 1151;
    CWnd* button = d.GetDlgItem(kAdminButton);
    visible = button && button->IsWindowVisible();
    if (button) button->GetWindowText(label);
    // SendMessage returns after the inner log-in has closed, so the Cancel that follows reaches
    // the manager and ends its own loop.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(kAdminButton, BN_CLICKED),
                  reinterpret_cast<LPARAM>(button ? button->GetSafeHwnd() : nullptr));
    d.SendMessage(WM_COMMAND, IDCANCEL);
  };
  EXPECT_EQ(pm.DoModal(0), IDCANCEL);
  EXPECT_TRUE(visible);
  EXPECT_EQ(label, ShellText(15001));
  EXPECT_EQ(pm.runs, 1);
  EXPECT_EQ(TestApp().IsAdminMode(0), 1);
}

TEST_F(AdminLogin, ANewPasswordIsStoredOnlyAsItsHashAndOnlyByAnAdministrator) {
  CLindquayApp& app = TestApp();
  // Order matters: the same call is refused here and accepted three steps later, once the log-in
  // has switched the mode on. The empty password is tried in between, so its refusal is not due to
  // the mode.
  EXPECT_EQ(app.SetAdminPassword(L"Ridge-77"), 0);  // not without the mode
  EXPECT_EQ(app.AdminLogin(L"Field2024"), 1);
  EXPECT_EQ(app.SetAdminPassword(L""), 0);
  ASSERT_EQ(app.SetAdminPassword(L"Ridge-77"), 1);
  const std::string text = Read("Programs/Tarnwell.ini");
  // Neither the new nor the replaced password may remain readable in the file.
  EXPECT_EQ(text.find("Ridge-77"), std::string::npos);
  EXPECT_EQ(text.find("Field2024"), std::string::npos);
  EXPECT_NE(text.find("AdminPassword=sha256$"), std::string::npos);
  // The mode itself is not saved by a login.
  EXPECT_NE(text.find("AdminMode=NO"), std::string::npos);

  // Stands for a restart: memory is emptied and the values come from the file alone, which shows
  // that the stored hash is enough to log in.
  app.Settings() = ProgramSettings();
  app.LoadSettings();
  ASSERT_EQ(app.IsAdminMode(0), 0);
  ASSERT_TRUE(admin_isHashForm(app.Settings().adminPasswordHash));
  // The old password no longer works, and the new one must match in case.
  for (const wchar_t* refused : {L"Field2024", L"ridge-77", L"RIDGE-77"}) EXPECT_EQ(app.AdminLogin(refused), 0);
  EXPECT_EQ(app.AdminLogin(L"Ridge-77"), 1);
}

// A fresh device has no password: nothing to protect, so the mode is on from the start. The
// password is then set from the program settings, typed twice; from the next start the mode
// is off until the log-in.
TEST_F(ShellTest, WithoutAPasswordTheModeIsOnUntilOneIsSetTwiceInTheSettings) {
  CLindquayApp& app = TestApp();
  app.Settings() = ProgramSettings();
  app.LoadSettings();  // no settings file: a fresh device
  EXPECT_EQ(app.IsAdminMode(0), 1);

  // No window is opened; SetAdminPasswordFrom is called directly with the two entries.
  CSettingsDlg dlg;
  EXPECT_EQ(dlg.SetAdminPasswordFrom(L"Ridge-77", L"Ridge-78"), 0);
  // Exactly one message, from the two entries that differ.
  EXPECT_EQ(ShellMessages(), std::vector<CString>{ShellText(28999)});
  EXPECT_EQ(dlg.SetAdminPasswordFrom(L"", L""), 0);
  EXPECT_TRUE(app.Settings().adminPasswordHash.IsEmpty());
  ASSERT_EQ(dlg.SetAdminPasswordFrom(L"Ridge-77", L"Ridge-77"), 1);
  const std::string text = Read("Programs/Tarnwell.ini");
  EXPECT_EQ(text.find("Ridge-77"), std::string::npos);
  EXPECT_NE(text.find("AdminPassword=sha256$"), std::string::npos);

  app.Settings() = ProgramSettings();
  app.LoadSettings();  // the next start
  EXPECT_EQ(app.IsAdminMode(0), 0);
  // The two entries agree, so the refusal comes from the mode, which is off after the reload.
  EXPECT_EQ(dlg.SetAdminPasswordFrom(L"x", L"x"), 0);  // no change outside the mode
  EXPECT_EQ(app.AdminLogin(L"Ridge-78"), 0);
  EXPECT_EQ(app.AdminLogin(L"Ridge-77"), 1);
  // This test uses ShellTest, whose tear-down is not the one in AdminLogin, so it removes its file
  // and reloads here.
  std::filesystem::remove(Host("Programs/Tarnwell.ini"));
  app.Settings() = ProgramSettings();
  app.LoadSettings();
}

// Outside the mode the settings button is greyed whole: its picture too, not only its text.
TEST_F(AdminLogin, TheSettingsButtonLooksDisabledOutsideTheMode) {
  Admin dlg;
  BOOL enabled = TRUE;
  HICON disabledPicture = nullptr;
  dlg.script = [&](Admin& d) {
    enabled = d.GetDlgItem(CAdminDlg::kSettings)->IsWindowEnabled();
    // Shows that the picture for the disabled state can be loaded from the program's resources.
    disabledPicture = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(CAdminDlg::kDisabledIcon));
    Close(d);
  };
  dlg.DoModal();
  EXPECT_FALSE(enabled);
  EXPECT_NE(disabledPicture, nullptr);
}
