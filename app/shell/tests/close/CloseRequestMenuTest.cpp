// A close request from outside (a signal the framework turns into a call on the user-interface
// thread) while the main menu is up: the menus end with the program, no exit question or other
// menu comes up instead, and the settings are written. A program of its own, because closing the
// main window ends the toolkit's message loop for the rest of the process.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/shell/LindquayDoc.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/HangGuard.h"

namespace {

struct Watch {
  bool requested = false;
  int menusBefore = 0;
  std::vector<CString> after;  // every screen that came up after the request
};
Watch* g_watch = nullptr;

// Asks for the close once the main menu is up; anything that comes up afterwards is noted and
// cancelled.
void WatchTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_watch) return;
  auto* dlg = dynamic_cast<CXGDialog*>(CWnd::GetActiveWindow());
  if (!dlg || !dlg->IsWindowVisible()) return;
  if (!g_watch->requested) {
    if (!dynamic_cast<CMenu1Dlg*>(dlg)) return;
    ++g_watch->menusBefore;
    g_watch->requested = true;
    TestApp().OnCloseRequest();
    return;
  }
  g_watch->after.push_back(dlg->GetTitle());
  dlg->OnCancel();
}

class CloseRequestTest : public ShellTest {};

TEST_F(CloseRequestTest, ACloseRequestEndsTheMainMenuWithoutTheExitQuestion) {
  CLindquayApp& app = TestApp();
  app.AddDocTemplate(
      new CSingleDocTemplate(20, RUNTIME_CLASS(CLindquayDoc), RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CLindquayView)));
  app.Settings() = ProgramSettings();
  app.Settings().dataPath = L"\\Projects\\";
  app.GetStakeoutServices().Settings().tolerance = 0.03;
  app.OnFileNew();
  ASSERT_NE(app.m_pMainWnd, nullptr);
  ASSERT_TRUE(app.GetDocument()->CreateJob(L"\\Projects\\Site"));
  // A window of its own keeps the watch going after the main window has closed.
  CWnd watcher;
  ASSERT_TRUE(watcher.CreateEx(0, L"TwWatch", L"watch", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
  Watch watch;
  g_watch = &watch;
  watcher.SetTimer(1, 10, WatchTick);
  // A menu loop that outlives the close waits for a window that nobody can see: that ends the
  // test program with a failure instead of leaving it hanging.
  tw::testing::HangGuard guard(20, "the menus still run 20 s after the close request");
  app.GetMenuApp().ShowMainMenu();
  guard.Done();
  g_watch = nullptr;
  watcher.KillTimer(1);
  watcher.DestroyWindow();
  EXPECT_TRUE(watch.requested);
  EXPECT_EQ(watch.menusBefore, 1);
  EXPECT_TRUE(watch.after.empty()) << (watch.after.empty() ? "" : watch.after[0].ToUtf8());
  EXPECT_EQ(app.IsClosing(), 1);
  EXPECT_NE(Read("Programs/Tarnwell.ini").find("Tolerance=0.03"), std::string::npos);
}

}  // namespace
