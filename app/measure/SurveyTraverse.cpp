// The survey manager's traverse: the definition dialog it keeps, the opener that runs it
// (with the map picks of its two buttons) and the reciprocal step of the rounds.
#include <cassert>
#include <cmath>

#include "app/measure/HostCalls.h"
#include "app/measure/InstrumentCalls.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/JobPointsCalls.h"
#include "app/measure/MapCalls.h"
#include "app/measure/TravDefineDlg.h"
#include "platform/framework/Wnd.h"
#include "tools/calc/DCalc.h"

using namespace tw::measure;

namespace {
CString Text(int id) { return host::Text(id); }
// Which closing field the running pick fills: 3 the closing point, 4 the closing station.
int g_pickTarget = 0;
}  // namespace

CTravDefineDlg* SurveyManager::GetTravDefineDlg() {
  if (!m_pTravDefineDlg) m_pTravDefineDlg = std::make_unique<CTravDefineDlg>(*this);
  return m_pTravDefineDlg.get();
}

void SurveyManager::RunTraverseDefinition() {
  assert(tw::IsUiThread());
  CTravDefineDlg* dlg = GetTravDefineDlg();
  const INT_PTR r = dlg->DoModal();
  if (r != CTravDefineDlg::kPickClosingPoint && r != CTravDefineDlg::kPickClosingStation) return;
  g_pickTarget = static_cast<int>(r);
  map::StartPick(Text(r == CTravDefineDlg::kPickClosingPoint ? 21820 : 21821), &SurveyManager::OnTraverseClosingPicked);
}

void SurveyManager::OnTraverseClosingPicked(int code, CgPoint* point) {
  SurveyManager* m = Instance();
  if (!m) return;
  map::EndPick();
  if (code == map::kPicked && point) {
    PNT p;
    points::GetPnt(point, &p);
    TSC_STAT& st = *m->GetState();
    PNT& target = g_pickTarget == CTravDefineDlg::kPickClosingPoint ? st.TravClosingPoint : st.TravClosingStation;
    target = p;
  } else if (code != map::kPicked) {
    map::ClearPickRequest();
  }
  g_pickTarget = 0;
  m->RunTraverseDefinition();
}

int SurveyManager::ReciprocateTraverse(SetupRecord& record) {
  assert(tw::IsUiThread());
  Seams& s = GetSeams();
  TSC_STAT& st = *m_pState;
  COrientate temp;
  temp.SetOccupiedPoint(st.TravOccupied.name);
  temp.SetBacksightPoint(st.TravSetupBsPnt.name);
  temp.m_dBacksightAzimuth = st.TravSetupBsAzimuth;
  temp.m_backsightObs = st.TravSetupBsObs;
  temp.m_dInstrumentHeight = st.TravSetupHI;
  temp.m_bOriented = temp.m_bBacksight = temp.m_bHeight = 1;
  temp.UpdateBacksightAzimuth();
  PNT* occ = temp.GetOccupiedPnt();
  if (!occ || !temp.IsReady(1)) return 0;
  PNT fs = st.TravForesight;
  PNT computed;
  crds_initPnt(&computed);
  if (!instrument::CalcPoint(record.m_reciprocalObs, temp.Station(), &computed)) return 0;
  fs.N = computed.N, fs.E = computed.E, fs.Z = computed.Z;
  // The job and the raw file agree: nothing is written when the store refuses the point.
  if (points::StorePoint(&fs, 1, 1, 0, 0, 0, 0, 0, 1) != 1) return 0;
  st.TravForesight = fs;
  RawFileSeam& raw = *s.raw;
  raw.WriteNote(Text(15102));
  raw.WriteLineOfSightForced(st.TravSetupHI, record.m_reciprocalObs.TargetHeight);
  const PNT occupied = *occ;
  raw.WriteOccupyBacksight(occupied, temp.GetBacksightPnt(), st.TravSetupBsAzimuth, st.TravSetupBsObs, 1);
  raw.WriteTraverseOnly(occupied, fs, record.m_reciprocalObs);
  if (defined(record.m_dElevationResidual)) record.m_dElevationResidual *= 0.5;
  return 1;
}
