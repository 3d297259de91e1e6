// A stop signal while the main menu is up that the map's menu key led back to: that menu runs
// inside the main window's return-to-menu command, inside the program's message loop. The
// signal is a close request like any other: the settings and the open job are written, the
// menus end without the exit question or another screen, the main window goes and the message
// loop ends with 0. A program of its own, because the loop ends for the rest of the process.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/LindquayDoc.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapBars.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/HangGuard.h"

namespace {

struct Watch {
  int step = 0;  // 0 first main menu, 1 on the map, 2 back in the main menu, 3 signal sent
  bool menuFromMapInCommand = false;
  HWND atSignal = nullptr;     // the main menu the signal came on
  std::vector<CString> after;  // every screen that came up after the signal
};
Watch* g_watch = nullptr;

// Drives the walk from a timer of the program's own message loop: main menu -> Map -> the map
// bar's menu key -> main menu again -> SIGTERM. Anything that comes up after the signal is
// noted and cancelled.
void WatchTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_watch) return;
  CLindquayApp& app = TestApp();
  auto* dlg = dynamic_cast<CXGDialog*>(CWnd::GetActiveWindow());
  const bool menuUp = dlg && dlg->IsWindowVisible() && dynamic_cast<CMenu1Dlg*>(dlg);
  switch (g_watch->step) {
    case 0:
      if (!menuUp) return;
      g_watch->step = 1;
      dlg->EndDialog(1);  // the main menu's Map key
      return;
    case 1: {
      CMainFrame* frame = app.GetMainFrame();
      if (menuUp || !frame || !frame->GetMapToolbar() || !frame->GetMapToolbar()->IsWindowVisible()) return;
      g_watch->step = 2;
      // The bar's menu key (Escape and Enter reach the same command).
      frame->GetMapToolbar()->SendMessage(WM_COMMAND, MAKEWPARAM(CMapToolbar::kMenu, BN_CLICKED), 0);
      return;
    }
    case 2:
      if (!menuUp) return;
      g_watch->step = 3;
      g_watch->atSignal = dlg->GetSafeHwnd();
      std::raise(SIGTERM);
      return;
    default:
      // The program takes the signal up from its message loop: until then the main menu it
      // came on may still be up, and it is no screen that came up after the signal.
      if (dlg && dlg->IsWindowVisible() && dlg->GetSafeHwnd() != g_watch->atSignal) {
        g_watch->after.push_back(dlg->GetTitle());
        dlg->OnCancel();
      }
      return;
  }
}

class CloseAfterReturnToMenuTest : public ShellTest {};

TEST_F(CloseAfterReturnToMenuTest, SigtermOnTheMainMenuReachedFromTheMapSavesAndEndsWithZero) {
  CLindquayApp& app = TestApp();
  ASSERT_TRUE(tw::InstallEndSessionSignals());
  app.AddDocTemplate(
      new CSingleDocTemplate(20, RUNTIME_CLASS(CLindquayDoc), RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CLindquayView)));
  app.Settings() = ProgramSettings();
  app.Settings().dataPath = L"\\Projects\\";
  app.GetStakeoutServices().Settings().tolerance = 0.03;
  app.OnFileNew();
  ASSERT_NE(app.m_pMainWnd, nullptr);
  ASSERT_TRUE(app.GetDocument()->CreateJob(L"\\Projects\\Site"));
  app.GetJobInfo()[0] = L"Crew C";  // in memory only so far
  // A window of its own keeps the watch going after the main window has closed.
  CWnd watcher;
  ASSERT_TRUE(watcher.CreateEx(0, L"TwWatch", L"watch", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
  Watch watch;
  g_watch = &watch;
  watcher.SetTimer(1, 20, WatchTick);
  // A loop that outlives the signal waits for a window nobody can see: that ends the test
  // program with a failure instead of leaving it hanging.
  tw::testing::HangGuard guard(30, "the program still runs 30 s after SIGTERM on the main menu reached from the map");
  // The first main menu as the start-up leaves it: a command of the main window.
  app.m_pMainWnd->PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
  app.GetMenuApp().m_bReturnToMenu = 1;
  const int code = app.Run();
  guard.Done();
  g_watch = nullptr;
  if (watcher.GetSafeHwnd()) {
    watcher.KillTimer(1);
    watcher.DestroyWindow();
  }
  EXPECT_EQ(watch.step, 3);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(app.ExitInstance(), 0);
  EXPECT_TRUE(watch.after.empty()) << (watch.after.empty() ? "" : watch.after[0].ToUtf8());
  EXPECT_EQ(app.IsClosing(), 1);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_NE(Read("Programs/Tarnwell.ini").find("Tolerance=0.03"), std::string::npos);
  EXPECT_NE(Read("Projects/Site/Site.ini").find("CrewMembers=Crew C"), std::string::npos);
  EXPECT_TRUE(ShellMessages().empty());
}

}  // namespace
