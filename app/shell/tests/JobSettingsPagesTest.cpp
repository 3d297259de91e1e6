#include <gtest/gtest.h>

#include "app/shell/JobSettingsPages.h"
#include "app/shell/Prompt.h"
#include "testing/ScriptedDialog.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {
class JobPages : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    TestApp().Settings() = ProgramSettings();
    CSurveyUtility& u = TestApp().GetSurveyUtility();
    u.SetLengthUnit(1, 1);
    u.SetLengthPrecision(3, 1);
    u.m_nDefaultAngleUnit = 8;
    u.SetAnglePrecision(0, 1);
    u.SetDirectionFormat(0, 1);
  }
};

// A person's choice in a list: the entry with that value, then the change the list reports.
void Choose(CDialog& d, int id, int value) {
  auto* c = static_cast<CComboBox*>(d.GetDlgItem(id));
  ComboSelectByData(c, static_cast<unsigned long>(value));
  d.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(c->GetSafeHwnd()));
}
CComboBox* List(CDialog& d, int id) { return static_cast<CComboBox*>(d.GetDlgItem(id)); }
}  // namespace

TEST_F(JobPages, ANewJobStartsFromTheDefaultsAndItsRightKeyStoresThem) {
  Scripted<CPageSettingsMisc> page;
  int decimalsAfterFeet = -1, decimalsAfterInches = -1;
  BOOL decimalsEnabled = TRUE;
  page.script = [&](Scripted<CPageSettingsMisc>& d) {
    EXPECT_EQ(d.m_nLengthUnit, 1);
    EXPECT_FALSE(List(d, 2802)->IsWindowEnabled());  // metres have no sub-units
    Choose(d, 897, 2);                               // the foot system: decimal feet, 2 decimals
    decimalsAfterFeet = d.m_nLengthPrec;
    Choose(d, 2802, 3);  // feet and inches: sixteenths only
    decimalsAfterInches = d.m_nLengthPrec;
    decimalsEnabled = List(d, 2804)->IsWindowEnabled();
    Choose(d, 2779, 12);  // gons: no degree formats
    EXPECT_EQ(List(d, 2803)->GetCount(), 0);
    d.SendMessage(WM_COMMAND, IDCANCEL);  // stores the defaults, stays open
    EXPECT_TRUE(d.IsWindowVisible());
    d.SendMessage(WM_COMMAND, IDOK);
  };
  EXPECT_EQ(page.DoModal(1), IDOK);
  EXPECT_EQ(decimalsAfterFeet, 2);
  EXPECT_EQ(decimalsAfterInches, 16);
  EXPECT_FALSE(decimalsEnabled);
  ASSERT_EQ(ShellMessages().size(), 1u);
  EXPECT_EQ(ShellMessages()[0], ShellText(23598));
  const CSurveyUtility& u = TestApp().GetSurveyUtility();
  EXPECT_EQ(u.m_nLengthUnit, 3);
  EXPECT_EQ(u.m_nAngleUnit, 12);
  EXPECT_EQ(u.m_nDefaultLengthUnit, 3);
  const std::string ini = Read("Programs/Tarnwell.ini");
  EXPECT_NE(ini.find("DefaultLengthUnit=3"), std::string::npos);
  EXPECT_NE(ini.find("DefaultAngleUnit=12"), std::string::npos);
}

TEST_F(JobPages, TheOpenJobKeepsItsUnitSystemsAndCancelChangesNothing) {
  CSurveyUtility& u = TestApp().GetSurveyUtility();
  u.SetLengthUnit(2, 0);
  u.SetLengthPrecision(2, 0);
  u.m_nAngleUnit = 8;
  TestApp().GetState()->ScaleFactor = 0.9996;
  for (int key : {IDCANCEL, IDOK}) {
    Scripted<CPageSettingsMisc> page;
    BOOL systemsEnabled = TRUE;
    page.script = [&](Scripted<CPageSettingsMisc>& d) {
      systemsEnabled = List(d, 897)->IsWindowEnabled() || List(d, 2779)->IsWindowEnabled();
      Choose(d, 2803, 7);
      Choose(d, 893, 2);
      d.SendMessage(WM_COMMAND, key);
    };
    EXPECT_EQ(page.DoModal(0), key);
    EXPECT_FALSE(systemsEnabled);
    EXPECT_EQ(u.m_nAngleUnit, key == IDOK ? 7 : 8);
    EXPECT_EQ(u.m_nDirectionFormat, key == IDOK ? 2 : 0);
    EXPECT_EQ(u.m_nLengthUnit, 2);
    EXPECT_DOUBLE_EQ(TestApp().GetState()->ScaleFactor, 0.9996);  // carried, never edited here
  }
  EXPECT_TRUE(ShellMessages().empty());
}

TEST_F(JobPages, JobInformationKeepsSixtyFourCharactersAndStopsTyping) {
  const CString full(std::wstring(64, L'x').c_str());
  Scripted<CPageProjJob> page;
  page.m_strText[0] = L"Crew A";
  UINT limit = 0;
  page.script = [&](Scripted<CPageProjJob>& d) {
    limit = static_cast<CEdit*>(d.GetDlgItem(805))->GetLimitText();
    d.SetDlgItemText(805, full);
    d.SetDlgItemText(2632, L"12");
    d.SendMessage(WM_COMMAND, IDOK);
  };
  EXPECT_EQ(page.DoModal(), IDOK);
  EXPECT_EQ(limit, 64u);
  EXPECT_EQ(page.m_strText[0], CString(L"Crew A"));
  EXPECT_EQ(page.m_strText[6], full);
  EXPECT_EQ(page.m_strText[5], CString(L"12"));
}

// Metres, gons and mils have no second part: their second box is not shown at all (an empty
// disabled box looked like a list that failed to fill); units with a second part show it.
TEST_F(JobPages, TheSecondUnitBoxIsShownOnlyForUnitsThatHaveASecondPart) {
  Scripted<CPageSettingsMisc> page;
  std::vector<std::pair<BOOL, BOOL>> shown;  // length sub-unit, angle format
  page.script = [&](Scripted<CPageSettingsMisc>& d) {
    auto look = [&] { shown.emplace_back(List(d, 2802)->IsWindowVisible(), List(d, 2803)->IsWindowVisible()); };
    look();               // metres, degrees
    Choose(d, 897, 2);    // feet
    Choose(d, 2779, 12);  // gons
    look();
    Choose(d, 897, 1);    // metres again
    Choose(d, 2779, 11);  // mils
    look();
    d.SendMessage(WM_COMMAND, IDOK);
  };
  EXPECT_EQ(page.DoModal(1), IDOK);
  EXPECT_EQ(shown, (std::vector<std::pair<BOOL, BOOL>>{{FALSE, TRUE}, {TRUE, FALSE}, {FALSE, FALSE}}));
}
