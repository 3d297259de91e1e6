#include "app/stakeout/HostCalls.h"

#include "app/jobdata/DlgEditPnts.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"

namespace tw::stakeout::host {
namespace {

CTDSRaw* Raw() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetRawFile() : nullptr;
}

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

TSC_STAT* State() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetState() : nullptr;
}

int WriteOffsetDetails(int kind) {
  CTDSRaw* raw = Raw();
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
