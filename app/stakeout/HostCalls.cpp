#include "app/stakeout/HostCalls.h"

#include "app/jobdata/DlgEditPnts.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"

namespace tw::stakeout::host {
namespace {

CTDSRaw* Raw() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetRawFile() : nullptr;
}

}  // namespace

int StorePointDialog(PNT* record, unsigned flags, TSObservation* obs) {
  CLindquayApp* app = GetLindquayApp();
  CDlgEditPnts dlg(app ? app->GetMainFrame() : nullptr);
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
