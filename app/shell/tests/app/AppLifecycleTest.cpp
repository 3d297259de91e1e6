// The application with its document template and main window, as the program runs it: job
// creation through the application, job texts written as they are confirmed and the menus
// around the program settings. (The shut-down a close request starts has a program of its own
// in close_dialog: closing the main window ends the toolkit's message loop for the process.)

#include <deque>
#include <functional>
#include <string>

#include "app/shell/DlgStart.h"
#include "app/shell/JobSettingsPages.h"
#include "app/shell/JobPaths.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/SettingsDlg.h"
#include "testing/ScriptedDialog.h"
#include "app/shell/tests/DemoJobApp.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "tools/calc/AngleText.h"

namespace {

class AppTest : public DemoJobTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CLindquayApp& app = SetUpDemoJobApp();
    if (!app.GetDocument()) app.OnFileNew();
    ASSERT_NE(app.GetDocument(), nullptr);
    ASSERT_NE(app.m_pMainWnd, nullptr);
  }
  // Everything under the data folder, as "name/name/..." paths.
  std::vector<std::string> DataFolder() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Host("Projects")))
      out.push_back(std::filesystem::relative(e.path(), Host("Projects")).string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace

// A name whose job files would not fit (245 characters made a half job that then opened; 300
// was refused without a reason) is refused with the reason before anything is made: nothing
// on disk, no job open, and the recent job the start menu offers is unchanged.
TEST_F(AppTest, ARefusedNewJobLeavesNothingAndKeepsTheRecentJob) {
  CLindquayApp& app = TestApp();
  const auto before = DataFolder();
  for (int length : {245, 300}) {
    ShellMessages().clear();
    const CString name(std::wstring(static_cast<std::size_t>(length), L'j').c_str());
    EXPECT_FALSE(app.StartChosenJob(kProjectNewJob, L"\\Projects\\", name, L"\\Projects\\" + name + L"\\")) << length;
    ASSERT_EQ(ShellMessages().size(), 1u) << length;
    CString reason;
    reason.Format(ShellText(21538), job_maxNameLength(L"\\Projects\\"));
    EXPECT_EQ(ShellMessages()[0], reason) << length;
    EXPECT_EQ(DataFolder(), before) << length;
    EXPECT_TRUE(app.GetJobFolder().IsEmpty()) << length;
    EXPECT_EQ(app.GetRecentProject(), CString(L"Demo")) << length;
  }
  EXPECT_EQ(Read("Programs/Tarnwell.ini").find("RecentProject=jjj"), std::string::npos);
}

// Confirmed job information is in the job settings file at once, not only at a clean exit.
TEST_F(AppTest, ConfirmedJobInformationIsWrittenAtOnce) {
  CLindquayApp& app = TestApp();
  ASSERT_TRUE(app.GetDocument()->CreateJob(L"\\Projects\\Site"));
  CString texts[8] = {L"Crew A", L"TS-15", L"SN 4711", L"21", L"1013", L"0", L"Note one", L"Note two"};
  app.SetJobInfo(texts);
  const std::string ini = Read("Projects/Site/Site.ini");
  EXPECT_NE(ini.find("CrewMembers=Crew A"), std::string::npos);
  EXPECT_NE(ini.find("Note2=Note two"), std::string::npos);
  ASSERT_TRUE(app.GetFirstDocTemplate()->OpenDocumentFile(nullptr));  // closes the job
}

namespace {
// Finds the units page the application has opened and confirms it with Bearing chosen.
void ConfirmBearing(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  for (CWnd* w = CWnd::GetFocus(); w; w = w->GetParent()) {
    if (auto* page = dynamic_cast<CPageSettingsMisc*>(w)) {
      ::KillTimer(hwnd, id);
      auto* list = static_cast<CComboBox*>(page->GetDlgItem(893));
      ComboSelectByData(list, 2);
      page->SendMessage(WM_COMMAND, MAKEWPARAM(893, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
      page->SendMessage(WM_COMMAND, IDOK);
      return;
    }
  }
}
}  // namespace

// After the units page, directions are typed the way the chosen format shows them: Bearing
// takes bearings (input code 1), not south azimuths.
TEST_F(AppTest, TheUnitsPageLeavesTheDirectionInputOfTheChosenFormat) {
  CLindquayApp& app = TestApp();
  ASSERT_TRUE(app.GetDocument()->CreateJob(L"\\Projects\\Site"));
  app.m_pMainWnd->SetTimer(0x7E57, 20, ConfirmBearing);
  app.EditJobUnits(0);
  EXPECT_EQ(app.GetSurveyUtility().m_nDirectionFormat, 2);
  EXPECT_EQ(cogoAngcvt_getDisplayFormat(), 0);
  EXPECT_EQ(dangcvt_getDirInputFormat(), 1);
  EXPECT_NE(Read("Projects/Site/Site.ini").find("Direction=2"), std::string::npos);
  ASSERT_TRUE(app.GetFirstDocTemplate()->OpenDocumentFile(nullptr));
}

namespace {
// Answers the modal screens as they come up, by a timer of the main window that keeps ticking
// inside every modal loop; each screen's title is noted.
struct MenuWalk {
  std::deque<std::function<void(CXGDialog&)>> steps;
  std::vector<CString> titles;
};
MenuWalk* g_walk = nullptr;

void WalkTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_walk || g_walk->steps.empty()) return;
  auto* dlg = dynamic_cast<CXGDialog*>(CWnd::GetActiveWindow());
  if (!dlg || !dlg->IsWindowVisible() || dynamic_cast<CSettingsDlg*>(dlg)) return;
  g_walk->titles.push_back(dlg->GetTitle());
  auto step = std::move(g_walk->steps.front());
  g_walk->steps.pop_front();
  step(*dlg);
}

auto ChooseEntry(int position) {
  return [position](CXGDialog& d) { dynamic_cast<CMenu1Dlg&>(d).SelectItem(position); };
}
}  // namespace

// Program settings opened from the job menu's settings make way for the dialog; once it is
// closed, the job menu they came from is back, and its back key leads to the main menu.
TEST_F(AppTest, ClosedProgramSettingsLeadBackToTheJobMenu) {
  CLindquayApp& app = TestApp();
  ASSERT_TRUE(app.GetDocument()->CreateJob(L"\\Projects\\Site"));
  MenuWalk walk;
  g_walk = &walk;
  constexpr UINT_PTR kTick = 0x4D57;
  app.m_pMainWnd->SetTimer(kTick, 5, WalkTick);
  walk.steps = {ChooseEntry(0), ChooseEntry(2), ChooseEntry(3)};  // Job, Settings, Program settings
  app.GetMenuApp().ShowMainMenu();
  CSettingsDlg* settings = app.GetSettingsDlg();
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->IsWindowVisible());
  walk.steps = {[](CXGDialog& d) { d.OnCancel(); },                      // back from the job menu
                [](CXGDialog& d) { d.SendMessage(WM_COMMAND, IDOK); }};  // the map key of the main menu
  settings->OnCancel();
  tw::PumpUntil([](void* w) { return static_cast<MenuWalk*>(w)->steps.empty(); }, &walk, 5000);
  app.m_pMainWnd->KillTimer(kTick);
  g_walk = nullptr;
  const std::vector<CString> expected = {L"Site", L"Varnel Layout", ShellText(19036), L"Varnel Layout", L"Site"};
  EXPECT_EQ(walk.titles, expected);
  EXPECT_EQ(app.GetMenuApp().m_bReturnToJobMenu, 0);
  if (CMainFrame* frame = app.GetMainFrame()) frame->ShowMapToolbar(0);
  ASSERT_TRUE(app.GetFirstDocTemplate()->OpenDocumentFile(nullptr));  // closes the job
}
