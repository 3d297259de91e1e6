// The survey manager's side of the line measure modes (modes 11 to 14 of the instrument tool
// bar: each starts its dialog, and every observation measured in the mode goes back to it) and
// of the planar projection's plane (mode 10).
#include <cassert>

#include "app/measure/InstrumentCalls.h"
#include "app/measure/HostCalls.h"
#include "app/measure/LineDlgs.h"
#include "app/measure/JobPointsCalls.h"
#include "app/measure/PlanarProjDlg.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/MainFrameCalls.h"
#include "app/measure/MapCalls.h"
#include "platform/framework/Wnd.h"

using namespace tw::measure;

CLineAngOffsetDlg* SurveyManager::LineAngOffsetDlg() { return Made(m_pLineAngDlg); }
CLineDistOffsetDlg* SurveyManager::LineDistOffsetDlg() { return Made(m_pLineDistDlg); }
CLineIntersectDlg* SurveyManager::LineIntersectDlg() { return Made(m_pLineIntersectDlg); }
CLinePerpPntDlg* SurveyManager::LinePerpPntDlg() { return Made(m_pPerpPntDlg); }

// Prepares and runs the mode's dialog. Cancel sends the bar back to its persistent mode; OK
// leaves the bar measuring in the mode. 1 when left with OK.
int SurveyManager::RunLineDialog(CLineRowsDlg& dlg, const TSObservation* obs, int reset, int mode) {
  assert(tw::IsUiThread());
  dlg.Prepare(obs, reset);
  const INT_PTR r = dlg.DoModal();
  mainframe::ShowMain();
  if (r == IDCANCEL) {
    instrumentbar::ReturnToPersistentMode();
    return 0;
  }
  instrumentbar::SetMode(mode);
  return 1;
}

int SurveyManager::StartLineAngOffset() { return RunLineDialog(*LineAngOffsetDlg(), nullptr, 1, 12); }
int SurveyManager::LineAngOffsetShot(const TSObservation* obs) {
  return RunLineDialog(*LineAngOffsetDlg(), obs, 0, 12);
}
int SurveyManager::StartLineDistOffset() { return RunLineDialog(*LineDistOffsetDlg(), nullptr, 1, 13); }
int SurveyManager::LineDistOffsetShot(const TSObservation* obs) {
  return RunLineDialog(*LineDistOffsetDlg(), obs, 0, 13);
}
int SurveyManager::StartLineIntersection() { return RunLineDialog(*LineIntersectDlg(), nullptr, 1, 11); }
int SurveyManager::LineIntersectionShot(const TSObservation* obs) {
  return RunLineDialog(*LineIntersectDlg(), obs, 0, 11);
}

int SurveyManager::StartPerpPoint() { return PerpPointShot(nullptr, nullptr, 1); }

int SurveyManager::PerpPointShot(const TSObservation* obs, CgPoint* point, int reset) {
  assert(tw::IsUiThread());
  CLinePerpPntDlg& dlg = *LinePerpPntDlg();
  dlg.Prepare(obs, point, reset);
  const INT_PTR r = dlg.DoModal();
  if (r == CLinePerpPntDlg::kPickResult) {
    // The bar stays in the mode while the map picks the third point.
    instrumentbar::SetMode(14);
    map::StartPick(host::Text(25983), &SurveyManager::OnPerpPointPicked);
    return 1;
  }
  mainframe::ShowMain();
  if (r == IDCANCEL) {
    instrumentbar::ReturnToPersistentMode();
    return 0;
  }
  instrumentbar::SetMode(14);
  return 1;
}

void SurveyManager::OnPerpPointPicked(int code, CgPoint* point) {
  SurveyManager* m = Instance();
  if (!m) return;
  map::EndPick();
  if (code != map::kPicked) map::ClearPickRequest(), point = nullptr;
  m->PerpPointShot(nullptr, point);
}

// --- planar projection ---------------------------------------------------------------------------------

int SurveyManager::StartPlanarProjection() {
  assert(tw::IsUiThread());
  PNT& a = m_pState->PlanePoint1;
  PNT& b = m_pState->PlanePoint2;
  CPlanarProjDlg dlg(a, b);
  const INT_PTR r = dlg.DoModal();
  if (r == CPlanarProjDlg::kPickFirstResult || r == CPlanarProjDlg::kPickSecondResult) {
    m_nPlanePick = r == CPlanarProjDlg::kPickFirstResult ? 1 : 2;
    map::StartPick(host::Text(m_nPlanePick == 1 ? 25978 : 25979), &SurveyManager::OnPlanePointPicked);
    return 1;
  }
  mainframe::ShowMain();
  if (r == IDOK && CPlanarProjDlg::IsJobPoint(a) && CPlanarProjDlg::IsJobPoint(b) && a.owner != b.owner) {
    instrumentbar::SetMode(10);
    return 1;
  }
  instrumentbar::ReturnToPersistentMode();
  return 0;
}

void SurveyManager::OnPlanePointPicked(int code, CgPoint* point) {
  SurveyManager* m = Instance();
  if (!m) return;
  if (code != map::kPicked) map::ClearPickRequest();
  else if (point) points::GetPnt(point, m->m_nPlanePick == 2 ? &m->m_pState->PlanePoint2 : &m->m_pState->PlanePoint1);
  map::EndPick();
  m->StartPlanarProjection();
}
