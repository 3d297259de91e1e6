#include "app/measure/MainFrameCalls.h"

#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"

namespace tw::measure::mainframe {
namespace {

CMainFrame* Frame() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetMainFrame() : nullptr;
}

}  // namespace

void SetCmdMenu() {
  if (CMainFrame* f = Frame()) f->SetCmdMenu();
}

void ShowMeasureToolbar(int on) {
  if (CMainFrame* f = Frame()) f->ShowMeasureToolbar(on);
}

void RestoreFullScreen() {
  if (CMainFrame* f = Frame()) f->SetFullscreen(GetLindquayApp()->GetFullScreen());
}

void ShowMain() {
  if (CMainFrame* f = Frame()) f->ShowWindow(SW_SHOW);
}

int ActivateResectionTool(int on) {
  CMainFrame* f = Frame();
  return f ? f->ActivateResectionTool(on) : 0;
}

void ShowMapViewBar(CXGDialog* back) {
  if (CMainFrame* f = Frame()) f->ShowMapViewBar(1, back);
}

void HideMapText(int mode) {
  if (CMainFrame* f = Frame()) f->HideMapText(mode);
}

}  // namespace tw::measure::mainframe
