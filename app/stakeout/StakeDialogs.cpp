/*
 * Runs two modal dialogs of the stake-out: one shows the angles and distances to a target and can
 * turn the instrument to it or set its circle, the other takes a design elevation typed in or read
 * from a point. Each keeps its value in a member, and its Refresh writes that value to the
 * controls in the job's units. OnCommand routes keys and notifications to the handlers, which
 * change the member and refresh again. OnOK completes the work before the base class closes the
 * dialog.
 */
#include "app/stakeout/StakeDialogs.h"

#include "app/shell/SurveyUtility.h"
#include "app/stakeout/HostCalls.h"
#include "app/measure/InstrumentCalls.h"
#include "app/stakeout/InstrumentCalls.h"
#include "app/stakeout/JobCalls.h"
#include "app/stakeout/StkManager.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/TsCalc.h"

namespace instrument = tw::stakeout::instrument;

// --- stake information ----------------------------------------------------------------------------

CStakeInfoDlg::CStakeInfoDlg(StkManager& manager, CWnd* parent) : CXGDialog(kTemplate, parent), m_mgr(manager) {}

BOOL CStakeInfoDlg::OnInitDialog() {
  SetTitle(tw::stakeout::host::Text(24737) + m_caption);
  SetKeyLayout(3);
  SetLeftKey(tw::stakeout::host::Text(24733), -1);
  SetMiddleKey(tw::stakeout::host::Text(24734), -1);
  SetRightKey(tw::stakeout::host::Text(24735), -1);
  SetHelpPage(L"stake_info.htm");
  CXGDialog::OnInitDialog();
  // An instrument that cannot turn clears the flag as well as the check box, so OnOK will not try
  // to turn it.
  if (!tw::measure::instrument::CanTurn()) {
    m_bTurn = 0;
    if (CWnd* c = GetDlgItem(kTurn)) c->EnableWindow(FALSE);
  }
  if (CButton* c = static_cast<CButton*>(GetDlgItem(kTurn))) c->SetCheck(m_bTurn ? 1 : 0);
  if (!instrument::CanSetHorizontalAngle() && tw::stakeout::host::InstrumentType() != 3)
    if (CButton* key = GetKey(2)) key->EnableWindow(FALSE);
  // Subclassing needs existing controls, so this follows the base OnInitDialog; labels absent from
  // the template are skipped.
  for (int i = 0; i < 8; ++i) {
    if (!GetDlgItem(kLabels[i])) continue;
    m_labels[i].SubclassDlgItem(kLabels[i], this);
    m_labels[i].SetFontBold(1);
    m_labels[i].SetFontHeight(m_labels[i].GetFontHeight() + 3);
  }
  Refresh();
  return TRUE;
}

void CStakeInfoDlg::Refresh() {
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  if (!unit || !GetSafeHwnd()) return;
  SetDlgItemText(kHorizontal, unit->FormatAngle(m_obs.HorizAngle));
  SetDlgItemText(kZenith, unit->FormatAngle(m_obs.Zenith));
  SetDlgItemText(kSlope, unit->FormatDistance(m_obs.SlopeDist));
  SetDlgItemText(kHorizDist, unit->FormatDistance(hdist(&m_obs)));
}

void CStakeInfoDlg::OnOK() {
  // Lock and tracking are released before the turn below, except for one model code with radio
  // configuration 3.
  if (instrument::HasTracking() &&
      !(tw::measure::instrument::ModelCode() == 0x20001 && instrument::RadioConfiguration() == 3)) {
    instrument::SetLock(0);
    instrument::SetTracking(0);
  }
  if (GetSafeHwnd())
    if (CButton* c = static_cast<CButton*>(GetDlgItem(kTurn))) m_bTurn = c->GetCheck() ? 1 : 0;
  if (m_bTurn) {
    double zenith = m_obs.Zenith;
    // Without 3D turning only the horizontal direction should change, so the present zenith is
    // measured and reused; if that fails, 90 (level) is used.
    if (!m_mgr.Settings().turn3D) {
      TSObservation now{kNullValue, kNullValue, kNullValue, 0.0};
      zenith = instrument::Measure(&now, 2) ? now.Zenith : 90.0;
    }
    instrument::TurnTo(m_obs.HorizAngle, zenith);
  }
  CXGDialog::OnOK();
}

// A declined question or a failed measurement leaves both circle and set-up unchanged.
void CStakeInfoDlg::OnSetCircle() {
  if (tw::stakeout::host::AskYesNo(GetTitle(), tw::stakeout::host::Text(24736)) != 1) return;
  TSObservation measured{kNullValue, kNullValue, kNullValue, 0.0};
  if (!instrument::Measure(&measured, 2)) return;
  // Measured 100 with the target at 30 gives a reading of 70: the circle moves by -30, which puts
  // the target at 0.
  const double reading = normang(measured.HorizAngle - m_obs.HorizAngle);
  // Only a circle the instrument took moves the set-up, and only then does the target lie at 0.
  if (instrument::SetHorizontalAngle(reading) == 1) {
    StakeStationSeam& station = m_mgr.Station();
    TSObservation bs = station.BacksightObservation();
    // The backsight moves by the same shift as the circle, so its angle to the target is kept: 50
    // becomes 20 in that example.
    bs.HorizAngle = normang(bs.HorizAngle + (reading - measured.HorizAngle));
    station.SetBacksightObservation(bs);
    PNT occ, back;
    crds_initPnt(&occ);
    crds_initPnt(&back);
    // The record needs an occupied point; a missing backsight point is passed as null.
    if (station.OccupiedPnt(&occ)) {
      const bool hasBack = station.BacksightPnt(&back);
      tw::stakeout::host::WriteOccupyBacksight(occ, hasBack ? &back : nullptr, station.BacksightAzimuth(), bs);
    }
    // OnOK turns to this value, so it must match the new circle.
    m_obs.HorizAngle = 0.0;
  }
  Refresh();
}

BOOL CStakeInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(static_cast<DWORD>(wParam)) == kMiddleKey) {
    OnSetCircle();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

// --- stake height -----------------------------------------------------------------------------------

CStakeHgtDlg::CStakeHgtDlg(StkManager& manager, CWnd* parent) : CXGDialog(kTemplate, parent), m_mgr(manager) {}

BOOL CStakeHgtDlg::OnInitDialog() {
  SetTitle(tw::stakeout::host::Text(15075));
  SetKeyLayout(1);
  SetLeftKey(GetAltLeftKeyText(), -1);
  SetHelpPage(L"stake_height.htm");
  CXGDialog::OnInitDialog();
  if (GetDlgItem(kFromPoint)) m_btnPoint.Initialize(this, kFromPoint, 2919, L"");
  if (GetDlgItem(kElevation)) {
    m_edit.SubclassDlgItem(kElevation, this);
    m_edit.Init(CEditEx::kKeyPad);
  }
  Refresh();
  return TRUE;
}

void CStakeHgtDlg::Refresh() {
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  if (unit && GetSafeHwnd()) SetDlgItemText(kElevation, unit->FormatDistance(m_elevation));
}

// Text that gives no defined value keeps the old elevation, and Refresh puts that back in the
// field.
void CStakeHgtDlg::OnElevationKillFocus() {
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  if (!unit || !GetSafeHwnd()) return;
  CString text;
  GetDlgItemText(kElevation, text);
  const double v = unit->ReadDistance(text);
  if (IsDefinedValue(v)) m_elevation = v;
  Refresh();
}

void CStakeHgtDlg::OnFromPoint() {
  PNT p;
  crds_initPnt(&p);
  // A cancelled choice or a point without an elevation changes nothing.
  if (tw::stakeout::job::BrowseSelect(&p) && IsDefinedValue(p.Z)) m_elevation = p.Z;
  Refresh();
}

void CStakeHgtDlg::OnOK() {
  // Reads the field here too, so that a value still being edited is taken even if no focus change
  // came first.
  OnElevationKillFocus();
  CXGDialog::OnOK();
}

BOOL CStakeHgtDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  if (id == kFromPoint && code == BN_CLICKED) {
    OnFromPoint();
    return TRUE;
  }
  if (id == kElevation && code == EN_KILLFOCUS) {
    OnElevationKillFocus();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}
