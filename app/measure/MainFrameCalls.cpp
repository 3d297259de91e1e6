/*
 * Passes requests from the measuring code on to the application's main window, or to its menu
 * object. Calls that need the window look it up through Frame() at the time of the call, so no
 * pointer is kept here between calls. Without a window they do nothing or return a fixed fallback,
 * which spares callers a check of their own.
 */
#include "app/measure/MainFrameCalls.h"

#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapTools.h"
#include "app/shell/MenuApp.h"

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
  // The application needs no second null test, since Frame() returns a window only when the
  // application exists.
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

void ShowMainMenu() {
  CMainFrame* f = Frame();
  if (!f) return;
  // Set before the message is queued, so the flag is already in place when the frame handles the
  // command.
  GetLindquayApp()->GetMenuApp().m_bReturnToMenu = 1;
  f->PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
}

void StakingMenu() {
  if (CLindquayApp* app = GetLindquayApp()) app->GetMenuApp().StakingMenu();
}

int ActivateDrawTool(CgPoint* start) {
  CMainFrame* f = Frame();
  return f && f->ActivateDrawTool(1, start, nullptr) ? 1 : 0;
}

int ActivateInverseTool() {
  CMainFrame* f = Frame();
  return f && f->ActivateInverseTool(1, nullptr, nullptr, 0) ? 1 : 0;
}

int ActivateOffsetTool() {
  CMainFrame* f = Frame();
  // The map bar is tested first because the tool's own result is not used here: 1 means the start
  // was requested with that bar present.
  if (!f || !f->GetMapBar(tw::shell::kOffsetRow)) return 0;
  f->ActivateOffsetTool(1, nullptr, nullptr, 0);
  return 1;
}

int ActivatePatternTool() {
  CMainFrame* f = Frame();
  return f && f->ActivatePatternTool(1, CString()) ? 1 : 0;
}

void ShowTopoToolbar2(int on) {
  if (CMainFrame* f = Frame()) f->ShowTopoToolbar2(on);
}

int ViewControlInMode4() {
  CMainFrame* f = Frame();
  return f ? f->GetViewControlVisible() : 1;
}

int InstrumentBarInMode4() {
  CMainFrame* f = Frame();
  return f ? f->GetInstrumentBarVisible() : 1;
}

void SetViewControlVisible(int on) {
  if (CMainFrame* f = Frame()) f->SetViewControlVisible(on);
}

void SetInstrumentBarVisible(int on) {
  if (CMainFrame* f = Frame()) f->SetInstrumentBarVisible(on);
}

void NotAvailable() {
  if (CLindquayApp* app = GetLindquayApp()) app->GetMenuApp().NotAvailable();
}

}  // namespace tw::measure::mainframe
