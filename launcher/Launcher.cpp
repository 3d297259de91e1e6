// The launcher program: a splash over the whole screen, then the launch steps, then the end.
// Built twice from this source; the build names the program, the product and the build:
//   TW_LAUNCHER_PROGRAM  the main program's file name without extension
//   TW_LAUNCHER_PRODUCT  the product name (title, messages, shortcut)
//   TW_LAUNCHER_MOBILE   1: the hand-held build (two shortcut folders, full screen)

#include <string>

#include "launcher/LauncherSteps.h"
#include "platform/framework/Afx.h"
#include "platform/resources/ResourceLibrary.h"

#ifndef TW_LAUNCHER_PROGRAM
#error "the build names the program (TW_LAUNCHER_PROGRAM)"
#endif

namespace tw::launcher {
// The launcher's own resources, compiled by twrc and carried in the program.
extern "C" const char twLauncherLibrary[];
extern "C" const char twLauncherLibraryEnd[];
// SHA-256 of the program built with this launcher.
extern const char kProgramDigest[];
}  // namespace tw::launcher

namespace {

constexpr UINT IDD_LAUNCHER = 102;
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT_PTR kStartTimer = 1;
constexpr UINT kStartDelay = 500;

tw::launcher::LauncherConfig BuildConfig() {
  tw::launcher::LauncherConfig config;
  config.programName = L"" TW_LAUNCHER_PROGRAM;
  config.productName = L"" TW_LAUNCHER_PRODUCT;
#if TW_LAUNCHER_MOBILE
  config.shortcutFolders = {L"\\Windows\\Start Menu\\", L"\\Windows\\Start Menu\\Programs\\"};
  config.moveShortcut = true;
#else
  config.shortcutFolders = {L"\\Windows\\Desktop\\", L"\\Windows\\Start Menu\\", L"\\Windows\\Start Menu\\Programs\\",
                            L"\\Windows\\Programs\\", L"\\Program Files\\"};
#endif
  config.programDigest = tw::launcher::kProgramDigest;
  return config;
}

class CLauncherDlg : public CDialog {
 public:
  CLauncherDlg() : CDialog(IDD_LAUNCHER) { m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME); }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
#if TW_LAUNCHER_MOBILE
    SHFullScreen(GetSafeHwnd(), SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
    // The hand-held shell's "menu_worker" window has no counterpart here: nothing to hide.
#endif
    m_splash.LoadBitmap(tw::launcher::SplashBitmapFor(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetTimer(kStartTimer, kStartDelay);
    Invalidate();
    wchar_t title[200];
    std::swprintf(title, 200, L"Starting %ls", L"" TW_LAUNCHER_PRODUCT);
    SetWindowText(title);
    return TRUE;
  }

  void OnPaint() override {
    CPaintDC dc(this);
    BITMAP bm{};
    if (m_splash.GetSafeHandle() && m_splash.GetBitmap(&bm)) {
      CDC memory;
      memory.CreateCompatibleDC(&dc);
      CBitmap* old = memory.SelectObject(&m_splash);
      dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &memory, 0, 0, SRCCOPY);
      memory.SelectObject(old);
    }
    ::SetWindowPos(GetSafeHwnd(), HWND_TOP, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                   SWP_NOOWNERZORDER);
  }

  void OnTimer(UINT_PTR id) override {
    if (id != kStartTimer) return CDialog::OnTimer(id);
    KillTimer(kStartTimer);
    EndDialog(Launch() == 1 ? 1 : 2);
  }

  int Launch() {
    tw::launcher::LauncherSteps steps(BuildConfig());
    steps.askYesNo = [](const std::wstring& question) {
      return AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    steps.report = [](const std::wstring& message) { AfxMessageBox(message.c_str(), MB_OK); };
    steps.waitCursor = [](bool on) { AfxGetApp()->DoWaitCursor(on ? 1 : -1); };
    return steps.Launch();
  }

 private:
  HICON m_hIcon = nullptr;
  CBitmap m_splash;
};

class CLauncherApp : public CWinApp {
 public:
  CLauncherApp() : CWinApp(L"" TW_LAUNCHER_PRODUCT) {}

  BOOL InitInstance() override {
    std::string error;
    HINSTANCE resources = tw::res::LoadModuleFromMemory(
        tw::launcher::twLauncherLibrary,
        static_cast<std::size_t>(tw::launcher::twLauncherLibraryEnd - tw::launcher::twLauncherLibrary), "launcher",
        &error);
    if (resources) AfxSetResourceHandle(resources);
    CLauncherDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
  }
};

CLauncherApp theApp;

}  // namespace

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
