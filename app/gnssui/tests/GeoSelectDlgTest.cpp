// The coordinate-system choice, driven on the real catalogue: where it opens, what it lists,
// the orientation questions, the defaults key and what OK records.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/GeoSelectDlg.h"
#include "testing/ScriptedDialog.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {

CString Text(UINT id) {
  CString t;
  t.LoadString(id);
  return t;
}

// Stands in for the user. Questions and notices are recorded instead of shown, so a script can run
// through without anything waiting for a tap, and the three lists are made public for the tests to
// search.
class CAnsweredGeoDlg : public CGeoSelectDlg {
 public:
  std::vector<CString> questions, notices;
  int answer = 0;
  using CGeoSelectDlg::m_geoids;
  using CGeoSelectDlg::m_groups;
  using CGeoSelectDlg::m_systems;

 protected:
  // Gives the same answer to each question until a script changes the field, which it may do
  // between two choices.
  int AskQuestion(const CString& text) override {
    questions.push_back(text);
    return answer;
  }
  void ShowNotice(const CString& text) override { notices.push_back(text); }
};
using TestDlg = Scripted<CAnsweredGeoDlg>;

// The program settings, the job's system and geoid, and the raw record writer all outlive one
// test, so SetUp puts known values in each and TearDown puts them back or empties them.
class GeoSelectDlgTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::create_directories(Host("Programs/mapping"));
    // Puts the PROJ grid under the name the settings below use, so the geoid they name can be
    // found in the mapping directory.
    std::filesystem::create_symlink("/usr/share/proj/egm96_15.gtx", Host("Programs/mapping/egm96_15.gtx"));
    SetJobCoordSystem(L"");
    SetJobGeoidName(L"");
    saved_ = TestApp().Settings();  // put back afterwards: the application outlives the test
    TestApp().Settings().datumHorz = L"EPSG:32633";
    TestApp().Settings().datumVert = L"egm96_15.gtx";
    TestApp().SetCoordinatesOriented(0);
    // Both functions hold this fixture's pointer, so TearDown has to replace them before the
    // fixture goes. A system is kept as "group|key", for example "World|EPSG:32633".
    CGeoSelectDlg::SetRawRecordWriter({[this](const CString& g, const CString& k) { cs.push_back(g + L"|" + k); },
                                       [this](int, const CString& geoid) { va.push_back(geoid); }});
  }
  void TearDown() override {
    CGeoSelectDlg::SetRawRecordWriter({});
    SetJobCoordSystem(L"");
    SetJobGeoidName(L"");
    TestApp().Settings() = saved_;
    ShellTest::TearDown();
  }
  ProgramSettings saved_;
  // Selects an entry of a list by its text, as a tap would; a system by its key, which the list
  // shows before the system's name.
  static void Choose(CAnsweredGeoDlg& dlg, CComboEx& combo, int id, const wchar_t* text) {
    int at = combo.FindStringExact(-1, text);
    // The " - " closes the key, so EPSG:2048 cannot match a longer key that merely begins with the
    // same digits.
    if (id == CGeoSelectDlg::kSystemList) at = combo.FindString(-1, (CString(text) + L" - ").GetString());
    ASSERT_GE(at, 0) << text;
    combo.SetCurSel(at);
    // Setting the selection from code sends no change message, so the dialog is told of it here as
    // the list would tell it.
    dlg.OnCommand(MAKEWPARAM(id, CBN_SELCHANGE), 0);
  }
  std::vector<CString> cs, va;
};

// Besides the opening state, this goes to another group and back, so that OK is pressed with the
// same system and geoid the dialog opened on.
TEST_F(GeoSelectDlgTest, OpensOnTheDefaultsListsNoLatLongOrFeetAndRecordsOnOk) {
  for (int run = 0; run < 2; ++run) {  // the second time nothing changes: records all the same
    TestDlg dlg;
    dlg.script = [&](TestDlg& d) {
      EXPECT_STREQ(d.GetSystemKey(), "EPSG:32633");
      EXPECT_STREQ(d.GetGroupText(), "World");
      EXPECT_EQ(d.GetGeoidName(), CString(L"egm96_15.gtx"));
      EXPECT_EQ(d.GetDescription(), CString(L"WGS 84 / UTM zone 33N\r\nDatum: World Geodetic System 1984 ensemble"));
      EXPECT_LT(d.m_groups.FindStringExact(-1, L"Latitude/longitude (geographic)"), 0);
      Choose(d, d.m_groups, CGeoSelectDlg::kGroupList, L"USA");
      EXPECT_LT(d.m_systems.FindString(-1, L"EPSG:2229 "), 0) << "feet";
      Choose(d, d.m_systems, CGeoSelectDlg::kSystemList, L"EPSG:26945");
      EXPECT_STREQ(d.GetSystemKey(), "EPSG:26945") << "the key, not the text shown";
      EXPECT_GE(d.m_systems.FindStringExact(-1, L"EPSG:26945 - NAD83 / California zone 5"), 0);
      Choose(d, d.m_groups, CGeoSelectDlg::kGroupList, L"World");
      Choose(d, d.m_systems, CGeoSelectDlg::kSystemList, L"EPSG:32633");
      // A refused OK shows a notice. The count taken before it tells such a notice from one shown
      // earlier.
      const size_t notices = d.notices.size();
      d.OnOK();
      if (d.notices.size() > notices) d.EndDialog(IDCANCEL);  // a refused OK fails the test, not hangs it
    };
    EXPECT_EQ(dlg.DoModal(0), IDOK);
    EXPECT_TRUE(dlg.questions.empty());
    EXPECT_EQ(GetJobCoordSystem(), CString(L"EPSG:32633"));
    EXPECT_EQ(GetJobGeoidName(), CString(L"egm96_15.gtx"));
    EXPECT_EQ(TheConverter().GetJobKey(), "EPSG:32633");
  }
  // Two runs with one record each: an unchanged choice must not be dropped as already known.
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_EQ(cs[0], CString(L"World|EPSG:32633"));
  EXPECT_EQ(va, (std::vector<CString>{L"egm96_15.gtx", L"egm96_15.gtx"}));
}

// Counts the questions step by step: one on opening, a second when the same system is chosen again
// after a "no", a third for EPSG:2049, which is answered "yes" and turns the map to 180, and a
// fourth on going back to a normal system.
TEST_F(GeoSelectDlgTest, OrientationQuestions) {
  TestApp().Settings().datumHorz = L"EPSG:2048";
  TestDlg dlg;
  dlg.answer = 0;
  dlg.script = [&](TestDlg& d) {
    ASSERT_EQ(d.questions.size(), 1u);
    EXPECT_EQ(d.questions[0], Text(27224));
    Choose(d, d.m_systems, CGeoSelectDlg::kSystemList, L"EPSG:2048");
    EXPECT_EQ(d.questions.size(), 2u) << "asked again while the map still differs";
    d.answer = 1;
    Choose(d, d.m_systems, CGeoSelectDlg::kSystemList, L"EPSG:2049");
    EXPECT_EQ(TestApp().Settings().coordinatesOriented, 180.0);
    // Changing the group is enough to bring the fourth question; no system is chosen by hand here.
    Choose(d, d.m_groups, CGeoSelectDlg::kGroupList, L"World");
    ASSERT_EQ(d.questions.size(), 4u);
    EXPECT_EQ(d.questions[3], Text(27225)) << "a normal system while the map is at 180";
    d.EndDialog(IDCANCEL);
  };
  EXPECT_EQ(dlg.DoModal(0), IDCANCEL);
  EXPECT_TRUE(cs.empty());
}

// Runs the dialog in mode 1 twice, once ended by OK and once by Cancel. The defaults key changes
// the program settings in both, while the job's system and the raw record change only with OK.
TEST_F(GeoSelectDlgTest, ModeOneNoticeDefaultsKeyAndCancel) {
  for (const bool ok : {true, false}) {
    SetJobCoordSystem(L"EPSG:32632");
    SetJobGeoidName(L"");
    // The fixture lives through both passes, so the records are emptied for the counts at the end
    // to be those of one pass.
    cs.clear();
    TestDlg dlg;
    dlg.script = [&](TestDlg& d) {
      ASSERT_FALSE(d.notices.empty());
      EXPECT_EQ(d.notices[0], Text(27226));
      ASSERT_NE(d.GetKey(1), nullptr) << "a Cancel key";
      CString cancel;
      d.GetKey(1)->GetWindowText(cancel);
      EXPECT_EQ(cancel, Text(26291));
      Choose(d, d.m_systems, CGeoSelectDlg::kSystemList, L"EPSG:32634");
      d.OnCommand(MAKEWPARAM(CXGDialog::kMiddleKey, BN_CLICKED), 0);  // keeps the defaults, stays open
      EXPECT_TRUE(d.IsWindowVisible());
      EXPECT_EQ(TestApp().Settings().datumHorz, CString(L"EPSG:32634"));
      EXPECT_EQ(d.notices.back(), Text(27228));
      const size_t notices = d.notices.size();
      if (ok) d.OnOK();
      // Cancel ends the pass that wants it, and also a pass whose OK was refused, so that the
      // modal loop returns and the checks below report the failure.
      if (!ok || d.notices.size() > notices) d.OnCancel();
    };
    EXPECT_EQ(dlg.DoModal(1), ok ? IDOK : IDCANCEL);
    EXPECT_EQ(cs.size(), ok ? 1u : 0u);
    EXPECT_EQ(GetJobCoordSystem(), CString(ok ? L"EPSG:32634" : L"EPSG:32632")) << "Cancel keeps the job's system";
  }
}

TEST_F(GeoSelectDlgTest, AChoiceThatDoesNotLoadIsNotRecorded) {
  // The file lies in the mapping directory so that the list offers it, but 64 equal bytes make no
  // usable grid, and OK has to find that out.
  Write("Programs/mapping/broken.gtx", std::string(64, '\x7f'));
  SetJobCoordSystem(L"EPSG:32633");
  SetJobGeoidName(L"egm96_15.gtx");
  TestDlg dlg;
  dlg.script = [&](TestDlg& d) {
    Choose(d, d.m_geoids, CGeoSelectDlg::kGeoidList, L"broken.gtx");
    d.OnOK();
    EXPECT_TRUE(d.IsWindowVisible()) << "the dialog stays open";
    ASSERT_FALSE(d.notices.empty());
    EXPECT_GE(d.notices.back().Find(L"broken.gtx"), 0) << d.notices.back().GetString();
    // The refused OK left the dialog open, so the script has to end it for DoModal to return.
    d.EndDialog(IDCANCEL);
  };
  EXPECT_EQ(dlg.DoModal(0), IDCANCEL);
  EXPECT_TRUE(cs.empty());
  EXPECT_TRUE(va.empty());
  EXPECT_EQ(GetJobGeoidName(), CString(L"egm96_15.gtx"));
}

}  // namespace
