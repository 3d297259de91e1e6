// The instrument settings menu's items and actions, the EDM, tolerance and search pages driven
// headless against the MZQ simulator: edits reach the current profile, unreadable text keeps
// the stored value, the search window is measured by pointing the telescope.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "app/totalstation/T2Model.h"
#include "app/totalstation/T2Pages.h"
#include "app/totalstation/T2Tools.h"
#include "app/totalstation/T2UiText.h"
#include "app/totalstation/tests/LineLink.h"
#include "testing/ScriptedDialog.h"

namespace {

using Family = tw::testing::LineInstrumentSimulator::Family;
// The codes come from the model table. The tests use them as the model the simulator speaks for,
// the one offered item 17, and the one whose EDM page shows the standard deviation.
constexpr uint32_t kMzq = 0x40001, kRts = 0x4000001, kRobot5600 = 0x80001;

// The code must be one that the model table holds, because the result of At is dereferenced
// directly.
const T2Model& Row(uint32_t code) { return *t2models::At(t2models::IndexOf(code)); }

// Reduces a menu to its command values in display order, so one comparison checks both which items
// are offered and their sequence.
std::vector<int> Values(const std::vector<t2tools::SettingsMenuItem>& items) {
  std::vector<int> v;
  for (const auto& i : items) v.push_back(i.value);
  return v;
}

TEST(InstrumentSettingsMenu, ItemsFollowTheModelAndTheSwitches) {
  // The manual instrument offers only the pages and disconnect.
  EXPECT_EQ(Values(t2tools::SettingsMenuItems(Row(t2models::kManual), {})), (std::vector<int>{15, 16, 3}));
  // MZQ with its guide light on: the first item switches it off.
  t2tools::SettingsState on;
  on.guideLightOn = 1;
  const auto mzq = t2tools::SettingsMenuItems(Row(kMzq), on);
  // Stops the test here if the menu is empty, since front() and back() on an empty vector are
  // undefined.
  ASSERT_FALSE(mzq.empty());
  EXPECT_EQ(mzq.front().textId, 25678);
  EXPECT_EQ(mzq.front().value, 8);
  // With the default state the same place offers 9 instead of 8. These are the numbers
  // RunInstrumentSetting takes to switch the guide light on and off.
  EXPECT_EQ(t2tools::SettingsMenuItems(Row(kMzq), {}).front().value, 9);
  EXPECT_EQ(mzq.back().value, 3);
  // The FOIF parameters only for its own model.
  const auto has17 = [](const std::vector<int>& v) { return std::find(v.begin(), v.end(), 17) != v.end(); };
  EXPECT_TRUE(has17(Values(t2tools::SettingsMenuItems(Row(kRts), {}))));
  EXPECT_FALSE(has17(Values(t2tools::SettingsMenuItems(Row(kMzq), {}))));
}

TEST(InstrumentSettingsMenu, InformationLinesUpAtTheColon) {
  // The longest label sets the column: "Serial number:" has 14 characters, so with one space the
  // values start after 15. "Model:" has 6 and gets 9 spaces. Empty lines are dropped, a line
  // without a colon passes unchanged, and no line break follows the last line.
  EXPECT_EQ(t2tools::AlignedInfoText({L"Model: X9", L"Serial number: 1234", L"", L"Battery: 80%", L"no colon"}),
            L"Model:         X9\r\nSerial number: 1234\r\nBattery:       80%\r\nno colon");
  EXPECT_EQ(t2tools::AlignedInfoText({L"", L""}), L"");
}

TEST(InstrumentSettingsMenu, PlainNumbersAndSearchWindow) {
  struct Case {
    const wchar_t* text;
    bool ok;
    double value;
  } cases[] = {{L"-30", true, -30}, {L" 12.5 ", true, 12.5}, {L"3O", false, 0}, {L"", false, 0},
               {L"nan", false, 0},  {L"1e999", false, 0},    {L"abc", false, 0}};
  // "3O" ends in the letter O and 1e999 overflows a double; both must be refused as a whole, not
  // read up to the first bad character or as infinity. The value is compared only where the text
  // is accepted.
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_EQ(t2tools::ReadPlainNumber(c.text, &v), c.ok) << c.text;
    if (c.ok) EXPECT_DOUBLE_EQ(v, c.value);
  }
  // Corners at 10 and 350 degrees: the window runs over north, 20 wide, centred on 0.
  for (auto [aV, bV] : {std::pair{80.0, 100.0}, std::pair{100.0, 80.0}}) {
    // Between 350 and 10 the short way is 20 degrees through north, not 340 through south, and its
    // middle is 0. Vertically 80 and 100 give a range of 20 around 90, whichever corner was taken
    // first.
    const auto w = t2tools::SearchWindowFromCorners(10, aV, 350, bV);
    EXPECT_NEAR(w.rangeHorz, 20, 1e-9);
    EXPECT_NEAR(w.centerHorz, 0, 1e-9);
    EXPECT_NEAR(w.rangeVert, 20, 1e-9);
    EXPECT_NEAR(w.centerVert, 90, 1e-9);
  }
}

// Fixture for the page tests. The length unit belongs to the application object and not to a page,
// so it is set to metres before each test and put back afterwards; the EDM test switches it to
// feet on the way.
class Pages : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    oldUnit = TestApp().GetSurveyUtility().m_nLengthUnit;
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);
  }
  void TearDown() override {
    TestApp().GetSurveyUtility().SetLengthUnit(oldUnit, 0);
    ShellTest::TearDown();
  }
  // Types a text into a field and leaves it.
  template <class D>
  static void Type(D& d, int id, const wchar_t* text) {
    // Setting the text moves no focus, so the notification on which the page reads the field is
    // sent by hand. SendMessage returns after the handler has run, so the profile can be checked
    // on the next line.
    d.SetDlgItemText(id, text);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), 0);
  }
  template <class D>
  static CString Field(D& d, int id) {
    CString t;
    d.GetDlgItemText(id, t);
    return t;
  }
  int oldUnit = 1;
};

using EdmPage = Scripted<CT2CfgEDMDlg>;

TEST_F(Pages, EdmPageEditsTheProfileAndKeepsValuesItCannotRead) {
  T2 t2;
  t2.SelectModel(kMzq);
  structProfileT2 p = t2.CurrentProfile();
  p.eglLevel = 1;  // the MZQ has only the third level
  // Stored in metres but shown and typed in millimetres: 0.017 appears as 17.0, and a typed -30 is
  // stored as -0.030.
  p.prismOffsetFS = 0.017;
  t2.SetCurrentProfile(p);
  EdmPage page(t2, 1);
  // The checks sit inside the script, so a dialog that never ran it would let the test pass
  // without checking anything; this flag rules that out.
  bool ran = false;
  page.script = [&](EdmPage& d) {
    ran = true;
    // The unsupported level 1 has already become 3 in the profile when the script starts, before
    // any field is edited.
    EXPECT_EQ(t2.CurrentProfile().eglLevel, 3);
    EXPECT_EQ(Field(d, CT2CfgEDMDlg::kPrismFS), L"17.0");
    Type(d, CT2CfgEDMDlg::kPrismFS, L"-30");
    EXPECT_DOUBLE_EQ(t2.CurrentProfile().prismOffsetFS, -0.030);
    EXPECT_EQ(Field(d, CT2CfgEDMDlg::kPrismFS), L"-30.0");
    // A typo is refused with the reason; the constant stays.
    ShellMessages().clear();
    Type(d, CT2CfgEDMDlg::kPrismFS, L"-3O");
    EXPECT_DOUBLE_EQ(t2.CurrentProfile().prismOffsetFS, -0.030);
    EXPECT_EQ(Field(d, CT2CfgEDMDlg::kPrismFS), L"-30.0");
    EXPECT_EQ(ShellMessages().size(), 1u);
    // The default time-out: -1 stored, the model's wait shown in a disabled field.
    d.CheckDlgButton(CT2CfgEDMDlg::kDefaultTimeOut, BST_CHECKED);
    // CheckDlgButton only changes the mark and sends no notification, so the click that the page
    // reacts to has to follow.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CT2CfgEDMDlg::kDefaultTimeOut, BN_CLICKED), 0);
    EXPECT_EQ(t2.CurrentProfile().edmTimeOut, -1);
    CString wait;
    wait.Format(L"%d", t2models::DefaultEdmTimeout(t2.ModelCopy()));
    EXPECT_EQ(Field(d, CT2CfgEDMDlg::kTimeOut), wait);
    EXPECT_FALSE(d.GetDlgItem(CT2CfgEDMDlg::kTimeOut)->IsWindowEnabled());
    // Distances in feet: shown without decimals, typed values stored in metres.
    TestApp().GetSurveyUtility().SetLengthUnit(2, 0);
    // The page is already open when the unit changes, so its fields are filled again to show feet.
    d.Fill();
    // 32808 feet are about 10000 m. Only the first five characters are compared, which leaves room
    // for whatever follows the number. Back the other way, 1000 feet times 0.3048 is 304.8 m.
    EXPECT_EQ(Field(d, CT2CfgEDMDlg::kDistMax).Left(5), L"32808");
    Type(d, CT2CfgEDMDlg::kDistMax, L"1000");
    EXPECT_NEAR(t2.CurrentProfile().edmDistMax, 304.8, 1e-9);
    // Not the 5600 Robot: no standard deviation.
    EXPECT_FALSE(d.GetDlgItem(CT2CfgEDMDlg::kStdDev)->IsWindowVisible());
    d.OnCancel();
  };
  page.DoModal();
  EXPECT_TRUE(ran);
}

TEST_F(Pages, EdmPageOfTheRobotShowsTheStandardDeviation) {
  T2 t2;
  t2.SelectModel(kRobot5600);
  EdmPage page(t2, 0);
  page.script = [&](EdmPage& d) {
    EXPECT_TRUE(d.GetDlgItem(CT2CfgEDMDlg::kStdDev)->IsWindowVisible());
    Type(d, CT2CfgEDMDlg::kStdDev, L"0.02");
    EXPECT_NEAR(t2.CurrentProfile().edmDistStdDev, 0.02, 1e-12);
    d.OnOK();
  };
  page.DoModal();
}

using TolerancePage = Scripted<CT2CfgToleranceDlg>;

TEST_F(Pages, TolerancesStoreAbsoluteValuesAndRefuseTypos) {
  T2 t2;
  t2.SelectModel(kMzq);
  TolerancePage page(t2);
  page.script = [&](TolerancePage& d) {
    EXPECT_EQ(Field(d, CT2CfgToleranceDlg::kHorz), L"30.0");
    Type(d, CT2CfgToleranceDlg::kHorz, L"-20");
    EXPECT_DOUBLE_EQ(t2.CurrentProfile().toleranceHorzAngle, 20);
    EXPECT_EQ(Field(d, CT2CfgToleranceDlg::kHorz), L"-20");  // shown as typed until reopened
    // Unreadable text leaves the stored 30 alone and the field goes back to it, unlike the
    // readable -20 above, which stays as typed.
    Type(d, CT2CfgToleranceDlg::kVert, L"x");
    EXPECT_DOUBLE_EQ(t2.CurrentProfile().toleranceVertAngle, 30);
    EXPECT_EQ(Field(d, CT2CfgToleranceDlg::kVert), L"30.0");
    Type(d, CT2CfgToleranceDlg::kDistance, L"0.05");
    EXPECT_NEAR(t2.CurrentProfile().toleranceDistance, 0.05, 1e-12);
    d.OnOK();
  };
  page.DoModal();
}

// The search page with its two prompts answered by the test: each answer can move the telescope
// first.
class AnsweredSearchDlg : public CT2CfgSearchDlg {
 public:
  using CT2CfgSearchDlg::CT2CfgSearchDlg;
  std::vector<std::function<int()>> answers;
  // Index of the next answer. It must go back to 0 whenever new answers are set, or the prompts
  // would start in the middle of the list or past its end.
  int asked = 0;

 protected:
  // Runs the next answer and returns its result; once the list is used up, each further prompt
  // counts as cancelled (0).
  int AskOk(UINT) override { return asked < static_cast<int>(answers.size()) ? answers[asked++]() : 0; }
};
using SearchPage = Scripted<AnsweredSearchDlg>;

TEST_F(Pages, SearchWindowIsMeasuredByPointing) {
  LineLink link(Family::Mzq, kMzq);
  ASSERT_EQ(link.t2.Connect(), 1);
  structProfileT2 p = link.t2.CurrentProfile();
  p.search.mode = 0x10;
  // A range that the pointings below do not produce, so an unchanged 30 proves that the cancelled
  // measurement stored nothing.
  p.search.rangeHorz = 30;
  link.t2.SetCurrentProfile(p);
  auto turnAndOk = [&](double hz, double v) {
    // The angles are captured by value because the returned function runs after turnAndOk has
    // ended. A failed turn returns 0 and so acts like a cancelled prompt.
    return [&link, hz, v] { return link.t2.TurnTo(hz, v, 1) == 1 ? 1 : 0; };
  };
  SearchPage page(link.t2, 1);
  page.script = [&](SearchPage& d) {
    EXPECT_TRUE(d.GetDlgItem(CT2CfgSearchDlg::kWindowButton)->IsWindowEnabled());
    // Cancelling the second prompt changes nothing.
    d.answers = {turnAndOk(10, 80), [] { return 0; }};
    d.MeasureWindow();
    EXPECT_DOUBLE_EQ(link.t2.CurrentProfile().search.rangeHorz, 30);
    d.asked = 0;
    // The corners lie on both sides of north: from 350 to 10 is 20 wide around 0, and from 80 to
    // 100 is 20 high around 90.
    d.answers = {turnAndOk(10, 80), turnAndOk(350, 100)};
    d.MeasureWindow();
    const T2SearchRecord& s = link.t2.CurrentProfile().search;
    EXPECT_NEAR(s.rangeHorz, 20, 1e-6);
    EXPECT_NEAR(s.centerHorz, 0, 1e-6);
    EXPECT_NEAR(s.rangeVert, 20, 1e-6);
    EXPECT_NEAR(s.centerVert, 90, 1e-6);
    // The centre by one pointing.
    d.asked = 0;
    d.answers = {turnAndOk(45, 85)};
    d.MeasureCenter();
    EXPECT_NEAR(link.t2.CurrentProfile().search.centerHorz, 45, 1e-6);
    EXPECT_NEAR(link.t2.CurrentProfile().search.centerVert, 85, 1e-6);
    d.OnOK();
  };
  page.DoModal();
}

TEST_F(Pages, SearchModesWithoutAWindowDisableItsFields) {
  T2 t2;
  t2.SelectModel(kMzq);
  structProfileT2 p = t2.CurrentProfile();
  // This mode uses no window, in contrast to 0x10 in the test above, where the window button is
  // enabled.
  p.search.mode = 0x40;
  t2.SetCurrentProfile(p);
  SearchPage page(t2, 0);
  page.script = [&](SearchPage& d) {
    for (int id : {CT2CfgSearchDlg::kRangeHorz, CT2CfgSearchDlg::kRangeVert, CT2CfgSearchDlg::kCenterHorz,
                   CT2CfgSearchDlg::kCenterVert, CT2CfgSearchDlg::kWindowButton, CT2CfgSearchDlg::kCenterButton})
      EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
    d.OnOK();
  };
  page.DoModal();
  // A model that does not search: mode 0, the automatic search off.
  T2 manual;
  manual.SelectModel(t2models::kManual);
  SearchPage none(manual, 0);
  none.script = [&](SearchPage& d) {
    EXPECT_EQ(d.GetDlgItem(CT2CfgSearchDlg::kMode)->IsWindowEnabled(), FALSE);
    EXPECT_FALSE(d.GetDlgItem(CT2CfgSearchDlg::kAuto)->IsWindowEnabled());
    d.OnOK();
  };
  none.DoModal();
}

TEST_F(Pages, MenuActionsReachTheInstrumentAndTheSeams) {
  int profiles = 0;
  CString shownTitle, shownText;
  T2SettingsMenuSeams seams;
  seams.instrumentProfiles = [&] { ++profiles; };
  seams.showText = [&](const CString& title, const CString& text) { shownTitle = title, shownText = text; };
  {
    T2 idle;
    idle.SelectModel(kMzq);
    // The seam's counter shows that the call went to the profiles.
    RunInstrumentSettingsMenu(idle, seams, 1);  // not connected: the profiles instead
    EXPECT_EQ(profiles, 1);
  }
  LineLink link(Family::Mzq, kMzq);
  ASSERT_EQ(link.t2.Connect(), 1);
  RunInstrumentSetting(link.t2, 9, seams, 1);
  EXPECT_EQ(link.t2.GuideLightOn(), 1);
  RunInstrumentSetting(link.t2, 8, seams, 1);
  EXPECT_EQ(link.t2.GuideLightOn(), 0);
  // Value 12 starts following the target, and 13 ends in the showText seam with a title.
  RunInstrumentSetting(link.t2, 12, seams, 1);
  EXPECT_EQ(link.t2.Follow(), 1);
  RunInstrumentSetting(link.t2, 13, seams, 1);
  EXPECT_FALSE(shownTitle.IsEmpty());
  // Disconnecting comes last because the settings before it need the connected instrument.
  RunInstrumentSetting(link.t2, 3, seams, 1);
  EXPECT_EQ(link.t2.IsConnected(), 0);
}

// The configuration menu answered screen by screen: each item opens its page, the menu comes
// back after it, and leaving the menu stores the edited profile.
using Screens = ScreenSteps<CXGDialog>;

TEST_F(Pages, ConfigurationMenuOpensEachPageAndStoresTheProfile) {
  T2 t2;
  t2.SelectModel(kMzq);
  t2.AddProfile(L"First");
  t2.AddProfile(L"Second");
  t2.SelectProfile(0);
  // An MFC frame window deletes itself when it is destroyed, so DestroyWindow at the end releases
  // it and no delete follows.
  auto* frame = new CMainFrame;
  ASSERT_TRUE(frame->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW, RECT{0, 0, 480, 640}));
  TestApp().m_pMainWnd = frame;
  frame->ShowWindow(SW_SHOW);

  std::vector<CString> menuTitles, rightKeys;
  std::vector<std::string> opened;
  // Builds the answer to one menu screen: it notes the title and the right key, checks the three
  // items, then picks the given position or, for a negative one, leaves the menu.
  auto choose = [&](int position) {
    return [&, position](CXGDialog& d) {
      auto* menu = dynamic_cast<CMenu1Dlg*>(&d);
      ASSERT_NE(menu, nullptr);
      menuTitles.push_back(menu->GetTitle());
      CString right;
      if (CWnd* key = menu->GetDlgItem(IDCANCEL)) key->GetWindowText(right);
      rightKeys.push_back(right);
      ASSERT_EQ(menu->GetItemCount(), 3);
      EXPECT_EQ(menu->ItemText(0), T2UiText(35003, L""));
      EXPECT_EQ(menu->ItemText(1), T2UiText(35004, L""));
      EXPECT_EQ(menu->ItemText(2), T2UiText(35006, L""));
      if (position < 0) menu->OnCancel();
      else menu->SelectItem(position);
    };
  };
  // Answers whichever page is open and notes its kind. The prism edit survives OnCancel because
  // leaving the field has already written it to the current profile.
  auto page = [&](CXGDialog& d) {
    if (dynamic_cast<CT2CfgMakeDlg*>(&d)) opened.push_back("make");
    if (dynamic_cast<CT2CfgSearchDlg*>(&d)) opened.push_back("search");
    if (auto* edm = dynamic_cast<CT2CfgEDMDlg*>(&d)) {
      opened.push_back("edm");
      Type(*edm, CT2CfgEDMDlg::kPrismFS, L"-30");
    }
    d.OnCancel();
  };
  // Seven screens in all: the menu four times, with one page after each of the first three and the
  // cancel on the last.
  std::deque<std::function<void(CXGDialog&)>> screens = {choose(0), page, choose(1), page, choose(2), page, choose(-1)};
  Screens::steps = &screens;
  // RunConfigurationMenu blocks in modal loops, so a timer that those loops dispatch gives the
  // answers. The steps must be in place before it starts, and the pointer is cleared afterwards
  // because the queue is local.
  frame->SetTimer(0x7C0F, 5, Screens::Answer);
  RunConfigurationMenu(t2, 1);
  frame->KillTimer(0x7C0F);
  Screens::steps = nullptr;
  // Cleared before the frame is destroyed, because MFC posts a quit message when the main window
  // goes, and that would end the modal loops of later tests.
  TestApp().m_pMainWnd = nullptr;
  frame->DestroyWindow();

  EXPECT_TRUE(screens.empty());
  EXPECT_EQ(opened, (std::vector<std::string>{"make", "edm", "search"}));
  ASSERT_EQ(menuTitles.size(), 4u);
  for (const CString& t : menuTitles) EXPECT_EQ(t, T2UiText(35001, L""));
  for (const CString& k : rightKeys) EXPECT_EQ(k, ShellText(26296));
  // The page's edit reached the selected profile in the list, not the other one.
  EXPECT_DOUBLE_EQ(t2.ProfileAt(0)->prismOffsetFS, -0.030);
  EXPECT_NE(t2.ProfileAt(1)->prismOffsetFS, -0.030);
}

}  // namespace
