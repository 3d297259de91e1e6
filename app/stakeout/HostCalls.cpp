/*
 * Forwards stake-out's requests to the application object, its main frame and its raw file. Each
 * call looks these up afresh and answers a neutral value when one is absent, so callers need no
 * null tests of their own. The dialogs are built on the stack over the main window and run to
 * their end before the call returns. The one state kept here is the frame mode to go back to,
 * which SetStakeMode writes on entry and reads on exit.
 */
#include "app/stakeout/HostCalls.h"

#include "app/jobdata/DlgEditPnts.h"
#include "app/mapview/TextDlg.h"
#include "app/rawdata/CSVViewerDlg.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/FileBrowseDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "app/stakeout/MapCalls.h"
#include "app/stakeout/StakeBar.h"

namespace tw::stakeout::host {
namespace {

// Null both without an application and without an open raw file, so the writers below need a
// single test.
CTDSRaw* Raw() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetRawFile() : nullptr;
}

CMainFrame* Frame() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetMainFrame() : nullptr;
}

// The main frame's mode before stake-out took it (the map unless another was seen).
int g_previousMode = 3;

}  // namespace

CWnd* MainWindow() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetMainFrame() : nullptr;
}

int IsLandscape() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->IsLandscape() : 0;
}

CSurveyUtility* Unit() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}

CString Text(int id) { return ShellText(static_cast<UINT>(id)); }

int InstrumentType() {
  CLindquayApp* app = GetLindquayApp();
  return app ? static_cast<int>(app->GetInstType()) : 0;
}

void PlaySound(int kind) {
  if (CLindquayApp* app = GetLindquayApp()) app->playSound(kind);
}

void SetWaitCursor(int on) {
  // Passes a step of +1 or -1, not a state, so each call with on must be matched by one without.
  if (CLindquayApp* app = GetLindquayApp()) app->DoWaitCursor(on ? 1 : -1);
}

int AskYesNo(const CString& title, const CString& text) {
  CPrompt prompt(title, MainWindow());
  return prompt.AskYesNo(text);
}

void ShowMessage(const CString& title, const CString& text) { ShellShowMessage(title, text); }

int StorePointDialog(PNT* record, unsigned flags, TSObservation* obs) {
  CDlgEditPnts dlg(MainWindow());
  return dlg.StorePoint(record, flags, obs, nullptr, CString());
}

int ShowText(const CString& title, const CString& text, int keys) {
  CTextDlg dlg(MainWindow());
  // Only the report layout renames keys here; with any other value the viewer keeps its own setup
  // and just receives the number.
  if (keys == 1) {
    dlg.SetKeyLayout(3);
    dlg.SetLeftKey(ShellText(24717), -1);
    dlg.SetMiddleKey(ShellText(24716), -1);
  }
  return dlg.ShowText(title, text, keys);
}

void ShowSettings(int group) {
  if (CLindquayApp* app = GetLindquayApp()) app->ShowSettings(group);
}

void SaveSettings() {
  if (CLindquayApp* app = GetLindquayApp()) app->SaveSettings();
}

void SetStakeMode(int on, CStakeBar& bar) {
  CMainFrame* frame = Frame();
  if (!frame) return;
  if (on) {
    // Entering twice must not record 7 as the mode to go back to. From mode 3, the first call
    // saves 3 and sets 7, a second finds 7 and leaves the 3 alone, and switching off then restores
    // 3.
    if (frame->GetUIMode() != 7) g_previousMode = frame->GetUIMode();
    frame->SetUIMode(7);
  } else if (frame->GetUIMode() == 7) {
    frame->SetUIMode(g_previousMode == 7 ? 3 : g_previousMode);
    // The model in its own colours again, with its point labels (navigation greyed it).
    map::SetModelDisplayMode(1);
  }
  // Reached whether or not the mode changed: switching off while the frame is in some other mode
  // leaves that mode and the model's display alone, but still hides the bar and lays the frame out
  // again.
  frame->SetCmdMenu();
  // The bar may have no window yet, or no longer. The last argument asks for no delay, so the
  // layout that follows already counts the bar's new visibility.
  if (bar.GetSafeHwnd()) frame->ShowControlBar(&bar, on ? TRUE : FALSE, FALSE);
  frame->RecalcLayout();
  if (on) frame->Show();
}

void ReturnToMenu() {
  // Posted rather than sent, so the caller's handler finishes before the frame acts on the
  // command.
  if (CMainFrame* frame = Frame()) frame->PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
}

CString CurrentCode() {
  CString code;
  if (CLindquayApp* app = GetLindquayApp()) app->GetCurrentCode(code);
  return code;
}

CString JobFolder() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetJobFolder() : CString();
}

int BrowseFile(const CString& title, const CString& folder, int mode, CString* path) {
  CFileBrowse browse(MainWindow());
  browse.SetTitle(title);
  browse.SetInitialPath(folder);
  browse.SetMode(mode);
  // On cancel the caller's path is left untouched.
  if (browse.DoModal() != IDOK) return 0;
  *path = browse.GetFilePath();
  return 1;
}

void ShowReport(const CString& path) {
  CCSVViewerDlg viewer(MainWindow());
  viewer.SetFile(path, L',', 1, -1);
  viewer.DoModal();
}

TSC_STAT* State() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetState() : nullptr;
}

int WriteOffsetDetails(int kind) {
  CTDSRaw* raw = Raw();
  // A raw file is reached only through the application, so State() is asked only when there is
  // one.
  return raw ? raw->WriteOffsetDetails(State(), kind) : 0;
}

int WriteStake(const PNT* occupied, const PNT* staked, const TSObservation& obs) {
  CTDSRaw* raw = Raw();
  return raw ? raw->WriteStake(occupied, staked, obs) : 0;
}

int WriteOccupyBacksight(const PNT& occupied, const PNT* backsight, double azimuth, const TSObservation& obs) {
  CTDSRaw* raw = Raw();
  return raw ? raw->WriteOccupyBacksight(occupied, backsight, azimuth, obs, 1) : 0;
}

int MakeCutSheet(const CString& report, int kind) {
  CTDSRaw* raw = Raw();
  return raw ? raw->ProcessFile(CTDSRaw::kCutSheet, report, kind) : 0;
}

}  // namespace tw::stakeout::host
