#include "app/gnss/G2Host.h"

#include <atomic>

#include "app/shell/LindquayApp.h"
#include "platform/framework/UiThread.h"
#include "platform/framework/Wnd.h"

namespace {

std::atomic<HWND> g_toolbar{nullptr};

// The application object's services. Without an application (a tool, a test that installed
// nothing) the dialogs end at once with failure and nothing is written.
class CAppG2Host : public G2Host {
 public:
  int RunWaitDialog(const CString& title, const CString& text) override {
    CLindquayApp* app = GetLindquayApp();
    return app ? app->RunWaitDialog(title, text) : 0;
  }
  void UpdateWaitDialog(const CString& text) override {
    if (CLindquayApp* app = GetLindquayApp()) app->UpdateWaitDialog(text);
  }
  void FinishWaitDialog(int ok, const CString& text) override {
    if (CLindquayApp* app = GetLindquayApp()) app->FinishWaitDialog(ok, text);
  }
  // The settings cache is the user-interface thread's: a save asked for on a driver's task is
  // posted there.
  void SaveSettings() override {
    if (!tw::IsUiThread()) {
      tw::PostToUiThread([] {
        if (CLindquayApp* app = GetLindquayApp()) app->SaveSettings();
      });
      return;
    }
    if (CLindquayApp* app = GetLindquayApp()) app->SaveSettings();
  }
  void WriteRawNote(const CString& text) override {
    if (CLindquayApp* app = GetLindquayApp()) app->GetRawFileServices().WriteNote(text);
  }
  void NotifyToolbar() override {
    if (HWND h = g_toolbar.load()) ::PostMessage(h, WM_MOVE, 0, 0);
  }
  CString GetModuleFolder() override {
    CLindquayApp* app = GetLindquayApp();
    return app ? app->GetModuleFolder() : CString();
  }
  int GetInstrumentType() override {
    CLindquayApp* app = GetLindquayApp();
    return app ? static_cast<int>(app->GetInstType()) : 64;
  }
  CString LoadText(UINT id) override {
    CLindquayApp* app = GetLindquayApp();
    return app ? app->LoadText(id) : CString(L"???");
  }
  int IsTraceOn() override {
    CLindquayApp* app = GetLindquayApp();
    return app ? app->Settings().traceLog : 0;
  }
};

CAppG2Host& AppHost() {
  static CAppG2Host host;
  return host;
}

std::atomic<G2Host*> g_host{nullptr};

}  // namespace

G2Host& TheG2Host() {
  G2Host* h = g_host.load();
  return h ? *h : AppHost();
}

void SetG2Host(G2Host* host) { g_host.store(host); }

void SetG2ToolbarWindow(HWND window) { g_toolbar.store(window); }
