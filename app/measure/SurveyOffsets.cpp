// The survey manager's side of the offset dialogs and of the resection bar: starting the
// angle-offset and remote-height modes, the sightings they receive, the distance offsets of
// mode 7 and the observations of mode 4.

#include <cassert>

#include "app/measure/InstrumentCalls.h"
#include "app/measure/MeasureCalc.h"
#include "app/measure/OffsetDlgs.h"
#include "app/measure/ResectionBar.h"
#include "app/measure/SurveyManager.h"
#include "platform/framework/Wnd.h"

using namespace tw::measure;

namespace {
void OnUiThread() { assert(tw::IsUiThread()); }
}  // namespace

// Common path of the four calls below. A null obs with reset 1 starts a mode, while a sighting
// with reset 0 continues one. The result is 1 when the dialog was accepted and 0 when it was left,
// in which case the instrument bar goes back to its persistent mode.
int SurveyManager::RunAngleOffset(const TSObservation* obs, int mode, int reset) {
  OnUiThread();
  if (!m_pAngleOffsetDlg) m_pAngleOffsetDlg = std::make_unique<CAngleOffsetDlg>(*this);
  m_pAngleOffsetDlg->Prepare(obs, mode, reset);
  m_pAngleOffsetDlg->Refresh();
  if (m_pAngleOffsetDlg->DoModal() != IDOK) {
    instrumentbar::ReturnToPersistentMode();
    return 0;
  }
  // Quick measuring starts the sighting chosen at once, from the bar's own queue.
  if (m_bQuickMeasureMode == 1) instrumentbar::PostMeasure();
  return 1;
}

// In these four calls mode 0 is the angle offset and mode 1 the remote height.
int SurveyManager::StartAngleOffset() { return RunAngleOffset(nullptr, 0, 1); }
int SurveyManager::StartRemoteHeight() { return RunAngleOffset(nullptr, 1, 1); }
int SurveyManager::AngleOffsetShot(TSObservation* obs) { return RunAngleOffset(obs, 0, 0); }
int SurveyManager::RemoteHeightShot(TSObservation* obs) { return RunAngleOffset(obs, 1, 0); }

CDistOffsetDlg& SurveyManager::GetDistOffsetDlg() {
  if (!m_pDistOffsetDlg) m_pDistOffsetDlg = std::make_unique<CDistOffsetDlg>();
  return *m_pDistOffsetDlg;
}

int SurveyManager::DistanceOffsetShot(TSObservation& obs) {
  OnUiThread();
  CDistOffsetDlg& dlg = GetDistOffsetDlg();
  // Cancelling returns 0 with obs unchanged.
  if (dlg.DoModal() != IDOK) return 0;
  return TakeDistanceOffset(obs, dlg.m_dHorizontal, dlg.m_dLeftRight, dlg.m_dVertical);
}

// The reduction runs on a copy, so a failure returns 0 with both obs and the stored offset state
// as they were.
int SurveyManager::TakeDistanceOffset(TSObservation& obs, double dH, double dL, double dV) {
  TSObservation reduced = obs;
  if (!DistanceOffsetReduce(&reduced, dH, dL, dV)) return 0;
  // The reading as measured must be saved before obs is overwritten with the reduced one below.
  m_pState->OffsetObs = obs;
  m_pState->OffsetHorizDist = dH, m_pState->OffsetLeftRight = dL, m_pState->OffsetVertDist = dV;
  obs = reduced;
  return 1;
}

int SurveyManager::PreviewPoint(const TSObservation& obs, PNT& out) {
  // Initialising out first means a caller that gets 0 for want of a station does not see old
  // coordinates.
  crds_initPnt(&out);
  if (!IsStationReady()) return 0;
  // && binds tighter than ?:, so 1 needs both a successful calculation and defined plan
  // coordinates.
  return instrument::CalcPoint(obs, CurrentStation(), &out) && crds_xyDefined(&out) ? 1 : 0;
}

int SurveyManager::ResectionHasTarget() const { return m_pResectionBar && m_pResectionBar->HasTarget() ? 1 : 0; }

int SurveyManager::ResectionShot(const TSObservation& obs) {
  // Without a bar or a chosen target the reading is not taken, and 0 tells the caller so.
  if (!m_pResectionBar || !m_pResectionBar->HasTarget()) return 0;
  m_pResectionBar->AddObservation(obs);
  return 1;
}
