// Where the surveyor lands: the plain map screen's bar and its way back to the main menu, and
// the sub-menus after an item whose tool the test application has not installed.

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/shell/MainFrm.h"
#include "app/shell/MapBars.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/SettingsDlg.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {

// Answers the modal screens as they come up: each step sees the active dialog (its title is
// recorded) and ends it the way a tap would. Driven by a timer of the main window, which keeps
// ticking inside every modal loop.
struct ScreenScript {
  std::deque<std::function<void(CXGDialog&)>> steps;
  std::vector<CString> titles;
};
ScreenScript* g_script = nullptr;

void ScriptTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_script || g_script->steps.empty()) return;
  auto* dlg = dynamic_cast<CXGDialog*>(CWnd::GetActiveWindow());
  if (!dlg || !dlg->IsWindowVisible()) return;
  g_script->titles.push_back(dlg->GetTitle());
  auto step = std::move(g_script->steps.front());
  g_script->steps.pop_front();
  step(*dlg);
}

auto Choose(int position) {
  return [position](CXGDialog& d) {
    auto* menu = dynamic_cast<CMenu1Dlg*>(&d);
    ASSERT_NE(menu, nullptr);
    menu->SelectItem(position);
  };
}
auto Back() {
  return [](CXGDialog& d) { d.OnCancel(); };
}

class MenuFlowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    frame_ = new CMainFrame;
    ASSERT_TRUE(frame_->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW, RECT{0, 0, 480, 640}));
    TestApp().m_pMainWnd = frame_;
    frame_->ShowWindow(SW_SHOW);
    g_script = &script_;
    frame_->SetTimer(kTick, 5, ScriptTick);
  }
  void TearDown() override {
    g_script = nullptr;
    TestApp().GetMenuApp().m_bReturnToMenu = 0;
    TestApp().m_pMainWnd = nullptr;
    if (frame_->GetSafeHwnd()) {
      frame_->KillTimer(kTick);
      frame_->DestroyWindow();
    }
    ShellTest::TearDown();
  }
  static constexpr UINT_PTR kTick = 0x4D46;
  CMainFrame* frame_ = nullptr;
  ScreenScript script_;
};

TEST_F(MenuFlowTest, TheMapScreenHasABarWhoseMenuKeyAndEscapeLeadBackToTheMainMenu) {
  CMapToolbar* bar = frame_->GetMapToolbar();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->IsWindowVisible());
  for (int byEscape = 0; byEscape < 2; ++byEscape) {
    SCOPED_TRACE(byEscape ? "Escape" : "menu key");
    ASSERT_EQ(frame_->ShowMapToolbar(1), bar);
    EXPECT_EQ(frame_->GetUIMode(), 19);
    EXPECT_EQ(frame_->GetWorkerToolbar(), bar);
    EXPECT_TRUE(bar->IsWindowVisible());
    // Both keys show something: the menu key its text, the help key its picture.
    CString text;
    bar->MenuButton().GetWindowText(text);
    EXPECT_EQ(text, ShellText(23133));
    EXPECT_NE(text, L"???");
    EXPECT_TRUE(bar->MenuButton().IsWindowVisible());
    EXPECT_GT(bar->MenuButton().GetIcon(), 0);
    EXPECT_EQ(bar->HelpButton().GetIcon(), 570);
    // The keys paint their own faces (the pictures): owner-drawn from the template on.
    const tw::res::DialogTemplate* t = tw::res::Current()->Dialog(CMapToolbar::kTemplate);
    ASSERT_NE(t, nullptr);
    for (const auto& item : t->items) EXPECT_EQ(item.style & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    CRect rc;
    bar->GetWindowRect(&rc);
    EXPECT_GT(rc.Height(), 10);

    if (byEscape) {
      MSG msg{};
      msg.hwnd = bar->MenuButton().GetSafeHwnd();
      msg.message = WM_KEYDOWN;
      msg.wParam = VK_ESCAPE;
      EXPECT_TRUE(bar->PreTranslateMessage(&msg));
    } else {
      bar->SendMessage(WM_COMMAND, MAKEWPARAM(CMapToolbar::kMenu, BN_CLICKED),
                       reinterpret_cast<LPARAM>(bar->MenuButton().GetSafeHwnd()));
    }
    EXPECT_EQ(frame_->GetUIMode(), 3);
    EXPECT_FALSE(bar->IsWindowVisible());
    EXPECT_EQ(frame_->GetWorkerToolbar(), nullptr);
    // The main menu comes back through the return-to-menu command, which clears the flag.
    EXPECT_EQ(TestApp().GetMenuApp().m_bReturnToMenu, 1);
    tw::PumpMessages();
    EXPECT_EQ(TestApp().GetMenuApp().m_bReturnToMenu, 0);
  }
}

// Timer 1 of the main frame sleeps while the start-up command is in its menus (the program
// idles there without waking); once start-up has finished it turns the map's updates on and
// stops.
TEST_F(MenuFlowTest, TheStartUpTimerRunsOnlyOnceStartUpHasFinished) {
  TestApp().SetMapUpdateEnabled(0);
  EXPECT_FALSE(frame_->IsTimerRunning());
  TestApp().FinishStartup();
  EXPECT_TRUE(frame_->IsTimerRunning());
  EXPECT_TRUE(tw::PumpUntil([](void* f) { return !static_cast<CMainFrame*>(f)->IsTimerRunning(); }, frame_, 20000));
  EXPECT_EQ(frame_->GetTimerTicks(), 2);
  EXPECT_EQ(TestApp().GetMapUpdateFlag(), 1);
  TestApp().SetMapUpdateEnabled(0);
}

// A screen opened while the start-up timer runs (a modal dialog from the map in its first
// second) holds the map still and puts back, when it closes, the state from before: the timer's
// turning the updates on meanwhile must not be lost, or the map never draws again.
TEST_F(MenuFlowTest, AScreenOpenWhileTheStartUpTimerRunsDoesNotKeepTheMapStill) {
  TestApp().SetMapUpdateEnabled(0);
  TestApp().FinishStartup();
  {
    MapUpdateGuard dialog;
    // Long enough for the timer's two ticks.
    tw::PumpUntil(
        [](void* f) {
          auto* frame = static_cast<CMainFrame*>(f);
          return frame->GetTimerTicks() >= 3 || !frame->IsTimerRunning();
        },
        frame_, 20000);
    EXPECT_EQ(TestApp().GetMapUpdateFlag(), 0);
  }
  EXPECT_TRUE(tw::PumpUntil([](void*) { return TestApp().GetMapUpdateFlag() == 1; }, nullptr, 20000));
  EXPECT_TRUE(tw::PumpUntil([](void* f) { return !static_cast<CMainFrame*>(f)->IsTimerRunning(); }, frame_, 20000));
  TestApp().SetMapUpdateEnabled(0);
}

TEST_F(MenuFlowTest, ThePointsEntryOpensTheCoordinateDatabaseTheFrameKeeps) {
  struct Screens : CPointScreens {
    std::unique_ptr<CXGDialog> MakeCoordinateDatabase(CWnd* frame) override {
      ++made;
      return std::make_unique<CXGDialog>(2140u, frame);
    }
    void ShowCoordinateDatabase(CXGDialog* dialog) override { shown.push_back(dialog); }
    int made = 0;
    std::vector<CXGDialog*> shown;
  };
  auto owned = std::make_unique<Screens>();
  Screens* screens = owned.get();
  TestApp().SetPointScreens(std::move(owned));
  script_.steps = {Choose(0)};
  // The menus make way for the screen, which brings them back when it closes.
  EXPECT_FALSE(TestApp().GetMenuApp().DataManagementMenu());
  EXPECT_EQ(TestApp().GetMenuApp().m_bReturnToMenu, 1);
  EXPECT_TRUE(ShellMessages().empty());
  tw::PumpMessages();
  ASSERT_EQ(screens->shown.size(), 1u);
  EXPECT_EQ(screens->shown[0], frame_->GetCoordinateDatabase());
  // The keyboard's command shows the same screen again.
  frame_->SendMessage(WM_COMMAND, 1573, 0);
  EXPECT_EQ(screens->made, 1);
  ASSERT_EQ(screens->shown.size(), 2u);
  EXPECT_EQ(screens->shown[1], screens->shown[0]);
  TestApp().SetPointScreens(std::make_unique<CPointScreens>());
}

TEST_F(MenuFlowTest, AfterANotAvailableNoticeTheSubMenuItCameFromIsBack) {
  struct Case {
    const char* name;
    BOOL (CMenuApp::*menu)();
    int position;  // an item whose tool the test application has not installed
    UINT title;
  };
  const Case cases[] = {{"calculations", &CMenuApp::CalculationsMenu, 1, 19014},
                        {"data", &CMenuApp::DataManagementMenu, 1, 19022},
                        {"import/export", &CMenuApp::ImportExportMenu, 3, 19031},
                        {"settings", &CMenuApp::SettingsMenu, 1, 19036},
                        {"staking", &CMenuApp::StakingMenu, 0, 19026}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script_ = {};
    ShellMessages().clear();
    script_.steps = {Choose(c.position), Back()};
    EXPECT_TRUE((TestApp().GetMenuApp().*c.menu)());
    ASSERT_EQ(script_.titles.size(), 2u);
    EXPECT_EQ(script_.titles[0], ShellText(c.title));
    EXPECT_EQ(script_.titles[1], ShellText(c.title));  // the same menu again, not the main menu
    ASSERT_EQ(ShellMessages().size(), 1u);
    EXPECT_EQ(ShellMessages()[0], ShellText(19045));
  }
}

TEST_F(MenuFlowTest, ProgramSettingsMakeWayForTheDialogAndTheMenuComesBackWhenItCloses) {
  script_.steps = {Choose(3)};
  EXPECT_TRUE(TestApp().GetMenuApp().SettingsMenu());
  // The menus are left so the modeless dialog is the screen on top; it was not covered.
  EXPECT_EQ(TestApp().GetMenuApp().m_bReturnToMenu, 1);
  CSettingsDlg* settings = TestApp().GetSettingsDlg();
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->IsWindowVisible());
  settings->OnCancel();
  EXPECT_FALSE(settings->IsWindowVisible());
  tw::PumpMessages();
  EXPECT_EQ(TestApp().GetMenuApp().m_bReturnToMenu, 0);
}

// The job menu at start-up gives the focus to its first entry, so Enter opens the recent job or
// the job list and never quits; its Quit key still ends the menu when it is pressed.
TEST_F(MenuFlowTest, TheStartJobMenuFocusesItsFirstEntrySoEnterNeverQuits) {
  std::filesystem::create_directories(Host("Projects/Demo"));
  std::ofstream(Host("Projects/Demo/Demo.ini")) << "[Job]\n";
  TestApp().Settings().dataPath = L"\\Projects\\";
  auto focusIsOnTheFirstEntry = [](CXGDialog& d, const CString& text) {
    auto& menu = dynamic_cast<CMenu1Dlg&>(d);
    ASSERT_NE(menu.Panel(), nullptr);
    CWnd* focus = CWnd::GetFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(menu.Panel()->ButtonIndex(focus), 0);
    EXPECT_NE(focus->GetSafeHwnd(), menu.GetDlgItem(IDCANCEL) ? menu.GetDlgItem(IDCANCEL)->GetSafeHwnd() : nullptr);
    CString shown;
    focus->GetWindowText(shown);
    EXPECT_EQ(shown, text);
  };
  auto pressQuit = [](CXGDialog& d) {
    CWnd* quit = d.GetDlgItem(IDCANCEL);
    ASSERT_NE(quit, nullptr);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(quit->GetSafeHwnd()));
  };

  // No recent job: Enter opens the job list; back from it, the menu is there again.
  TestApp().Settings().recentProject = L"";
  script_.steps = {[&](CXGDialog& d) {
                     focusIsOnTheFirstEntry(d, ShellText(19011));
                     CWnd::GetFocus()->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
                   },
                   Back(), pressQuit};
  EXPECT_EQ(TestApp().GetMenuApp().JobStartMenu(1), 1);
  ASSERT_EQ(script_.titles.size(), 3u);
  EXPECT_EQ(script_.titles[0], CString(L"Varnel Layout"));
  EXPECT_NE(script_.titles[1], CString(L"Varnel Layout"));  // the job list, not the end
  EXPECT_EQ(script_.titles[2], CString(L"Varnel Layout"));

  // A recent job: its entry comes first and has the focus.
  TestApp().Settings().recentProject = L"Demo";
  CString recent;
  recent.Format(ShellText(19010), L"Demo");
  script_ = {};
  script_.steps = {[&](CXGDialog& d) {
    focusIsOnTheFirstEntry(d, recent);
    pressQuit(d);
  }};
  EXPECT_EQ(TestApp().GetMenuApp().JobStartMenu(1), 1);
  EXPECT_EQ(script_.titles.size(), 1u);
  TestApp().Settings().recentProject = L"";
}

// The large-font display setting reaches the menus: larger item texts and bold soft keys.
TEST_F(MenuFlowTest, TheLargeFontSettingEnlargesTheMenus) {
  LOGFONT font[2]{};
  int bold[2] = {-1, -1};
  for (int large = 0; large < 2; ++large) {
    TestApp().Settings().largeFont = large;
    script_ = {};
    script_.steps = {[&, large](CXGDialog& d) {
      auto& menu = dynamic_cast<CMenu1Dlg&>(d);
      menu.Panel()->SendMessage(WM_PAINT);
      ASSERT_NE(menu.Panel()->Button(0), nullptr);
      CFont* f = menu.Panel()->Button(0)->GetFont();
      ASSERT_NE(f, nullptr);
      f->GetLogFont(&font[large]);
      bold[large] = menu.m_bBoldKeys;
      menu.OnCancel();
    }};
    CMenu1Dlg menu;
    menu.SetTitle(L"Menu");
    menu.AddItem(L"Item", 0, 0);
    menu.DoModal(1);
  }
  TestApp().Settings().largeFont = 0;
  EXPECT_GT(std::abs(font[1].lfHeight), std::abs(font[0].lfHeight));
  EXPECT_EQ(bold[0], 0);
  EXPECT_EQ(bold[1], 1);
}

}  // namespace
