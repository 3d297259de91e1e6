// A small program for the framework's tests: it runs a main window (and, asked to, a modal
// dialog over it) until something ends it, and says on its standard output when it is ready
// and when it has run its shut-down.
//   tw_framework_end_probe [idle|modal|stuck]
//     idle   the main window's message loop runs
//     modal  a modal dialog is open over the main window
//     stuck  the user-interface thread stops answering right after it is ready
//     pump   an operation lets messages through while it works (as a progress window does);
//            the close request ends the loops first, as the field program's does

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/framework/Afx.h"
#include "platform/resources/ResourceLibrary.h"

namespace {

const char* g_mode = "idle";

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

class CProbeFrame : public CFrameWnd {
 public:
  void OnClose() override {
    Say("closing");
    CFrameWnd::OnClose();
  }
};

class CProbeApp : public CWinApp {
 public:
  CProbeApp() : CWinApp(L"End probe") {}
  void OnEndSessionRequest() override {
    if (std::strcmp(g_mode, "pump") == 0 && tw::EndModalLoopsThen([this] { CWinApp::OnEndSessionRequest(); })) return;
    CWinApp::OnEndSessionRequest();
  }
  BOOL InitInstance() override {
    std::string error;
    HINSTANCE res = tw::res::LoadDefaultModule(&error);
    if (!res) return FALSE;
    AfxSetResourceHandle(res);
    auto* frame = new CProbeFrame;
    frame->Create(nullptr, L"End probe", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240));
    m_pMainWnd = frame;
    frame->SetTimer(1, 20, [](HWND h, UINT, UINT_PTR, DWORD) {
      KillTimer(h, 1);
      if (std::strcmp(g_mode, "modal") == 0) {
        CDialog modal(61000);
        // Ready once the dialog's own loop runs.
        ::SetTimer(h, 2, 20, [](HWND h2, UINT, UINT_PTR, DWORD) {
          KillTimer(h2, 2);
          Say("ready");
        });
        const INT_PTR r = modal.DoModal();
        std::printf("dialog ended %d\n", static_cast<int>(r));
        std::fflush(stdout);
        return;
      }
      Say("ready");
      if (std::strcmp(g_mode, "pump") == 0) {
        // Works until the program is ending, its window still there when the pump returns.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!tw::EndingModalLoops() && std::chrono::steady_clock::now() < end) {
          tw::PumpMessages();
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Say(::IsWindow(h) ? "pump returned, window there" : "pump returned, window gone");
        return;
      }
      if (std::strcmp(g_mode, "stuck") == 0) std::this_thread::sleep_for(std::chrono::seconds(30));
    });
    return TRUE;
  }
  int ExitInstance() override {
    Say("shut down");
    return CWinApp::ExitInstance();
  }
};

CProbeApp theApp;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_mode = argv[1];
  return AfxWinMain(1, argv);
}
