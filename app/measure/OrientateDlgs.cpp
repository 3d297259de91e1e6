/*
 * Lets the user enter a station setup and then judge the measured backsight. The setup dialog
 * edits its own SetupRecord as fields lose the focus, redraws through Refresh after each change,
 * and on OK checks the record, closes its window and hands control to the survey manager. The
 * result dialog takes a record by SetRecord, has CheckResiduals compare the residuals with the
 * tolerances, and ends with a code for accept, cancel or measure again.
 */
#include "app/measure/OrientateDlgs.h"
#include "app/measure/InstrumentCalls.h"
#include "app/measure/JobPointsCalls.h"

#include <cmath>

#include "app/measure/HostCalls.h"
#include "app/measure/ManualDlgs.h"
#include "app/shell/Prompt.h"
#include "app/measure/SurveyManager.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/TsCalc.h"

using namespace tw::measure;

namespace {
UINT ByLayout(UINT landscape, UINT portrait) { return host::IsLandscape() ? landscape : portrait; }
constexpr COLORREF kRed = RGB(255, 0, 0);
// Arc seconds in one radian, used to turn the result of atan into seconds.
constexpr double kArcSeconds = 206264.8;
}  // namespace

// --- setup dialog ---------------------------------------------------------------------------------------

COrientateSetupDlg::COrientateSetupDlg() : CXGDialog(ByLayout(kLandscapeTemplate, kPortraitTemplate)) {}

BOOL COrientateSetupDlg::OnInitDialog() {
  SetTitle(host::Text(28712));
  SetHelpPage(L"Setup_Occupy_Point.htm");
  if (m_bMultiSet) SetLeftKey(host::Text(28714), 0);
  CXGDialog::OnInitDialog();
  m_occupied.SubclassDlgItem(kOccupied, this);
  m_backsight.SubclassDlgItem(kBacksight, this);
  m_azimuth.SubclassDlgItem(kAzimuth, this);
  m_height.SubclassDlgItem(kInstrumentHeight, this);
  m_occupied.SetMode(312);
  m_backsight.SetMode(312);
  m_height.SetMode(256);
  // Distance and target height are only displayed: the first follows from the two points, the
  // second is changed through its own dialog.
  if (CWnd* w = GetDlgItem(kDistance)) w->SendMessage(EM_SETREADONLY, TRUE, 0);
  if (CWnd* w = GetDlgItem(kTargetHeight)) w->SendMessage(EM_SETREADONLY, TRUE, 0);
  Refresh();
  m_occupied.SetFocus();
  m_occupied.SetSel(0, -1);
  return FALSE;
}

void COrientateSetupDlg::Notice(int textId) { host::Message(GetTitle(), host::Text(textId)); }

// The map drawing is updated even when there is no window. After that the fields are rewritten
// from the record, so rejected input is replaced by the value still in force.
void COrientateSetupDlg::Refresh() {
  MapUpdateGuard guard;
  COrientate& o = m_record.m_orientate;
  if (SurveyManager* m = SurveyManager::Instance()) m->DrawSetup(&o);
  if (!GetSafeHwnd()) return;
  PNT* occ = o.GetOccupiedPnt();
  PNT* bs = o.GetBacksightPnt();
  SetDlgItemText(kOccupied, occ ? occ->name : L"");
  SetDlgItemText(kBacksight, bs ? bs->name : L"");
  CheckRadioButton(kOnPoint, kByAzimuth, m_record.m_nKind == 0 ? kOnPoint : kByAzimuth);
  if (CWnd* w = GetDlgItem(kBacksight)) w->EnableWindow(m_record.m_nKind == 0);
  // With a backsight point the azimuth is derived and its field is read-only; by azimuth it is the
  // other way round, and the point field is disabled.
  if (CWnd* w = GetDlgItem(kAzimuth)) w->SendMessage(EM_SETREADONLY, m_record.m_nKind == 0, 0);
  if (m_record.m_nKind == 0) {
    if (occ && bs) {
      o.UpdateBacksightAzimuth();
      // Two known points settle the orientation, so the flag that COrientate::IsReady asks for is
      // set here, as ReadNumber sets it for a typed azimuth.
      o.m_bOriented = 1;
      SetDlgItemText(kAzimuth, host::FormatAngle(o.m_dBacksightAzimuth));
      SetDlgItemText(kDistance, host::FormatDistance(dist(occ, bs)));
    } else {
      SetDlgItemText(kAzimuth, L"");
      SetDlgItemText(kDistance, L"");
    }
  } else {
    SetDlgItemText(kAzimuth, host::FormatAngle(o.m_dBacksightAzimuth));
    SetDlgItemText(kDistance, L"");
  }
  SetDlgItemText(kInstrumentHeight, host::FormatDistance(o.m_dInstrumentHeight));
  const double th = instrument::GetTargetHeight(instrument::TargetKind());
  SetDlgItemText(kTargetHeight, defined(th) ? host::FormatDistance(host::MetresToJob(th)) : CString());
}

// A blank field or an unknown name leaves the current point in the record. An unknown name also
// brings a notice, and the Refresh that OnCommand runs next puts the old name back.
void COrientateSetupDlg::ReadPoint(int id) {
  CString text;
  GetDlgItemText(id, text);
  text.Trim();
  if (text.IsEmpty()) return;
  CgPoint* p = points::Lookup(text);
  if (!p) {
    Notice(id == kOccupied ? 28715 : 28716);
    if (CEdit* e = static_cast<CEdit*>(GetDlgItem(id))) e->SetSel(0, -1);
    return;
  }
  if (id == kOccupied) m_record.m_orientate.m_pOccupied = p;
  else m_record.m_orientate.m_pBacksight = p;
}

// A field that does not parse keeps its previous value.
void COrientateSetupDlg::ReadNumber(int id) {
  CString text;
  GetDlgItemText(id, text);
  COrientate& o = m_record.m_orientate;
  if (id == kAzimuth) {
    // An azimuth counts only when the setup is by azimuth. In the other kind the field shows a
    // derived value, and reading it back would replace the computed azimuth with its rounded text.
    if (m_record.m_nKind != 1) return;
    const double az = ReadField(text, o.m_dBacksightAzimuth, true);
    if (defined(az)) o.m_dBacksightAzimuth = normang(az), o.m_bOriented = 1;
  } else {
    const double hi = ReadField(text, o.m_dInstrumentHeight, false);
    // A height that parses also marks the height as settled, even if it equals the old one.
    if (defined(hi)) o.m_dInstrumentHeight = hi, o.m_bHeight = 1;
  }
}

void COrientateSetupDlg::RunTargetHeight() {
  CDlgTargetHeight dlg;
  dlg.DoModal();
}

// Acts on clicks and on fields losing the focus; other notifications fall through to the base
// class.
BOOL COrientateSetupDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  switch (id) {
    case kOnPoint:
      if (code == BN_CLICKED) {
        m_record.m_nKind = 0;
        Refresh();
        return TRUE;
      }
      break;
    case kByAzimuth:
      if (code == BN_CLICKED) {
        m_record.m_nKind = 1;
        // The point is dropped so that no later step treats the setup as having a known backsight.
        // The last azimuth stays in the record and becomes the starting value of the field.
        m_record.m_orientate.m_pBacksight = nullptr;
        Refresh();
        return TRUE;
      }
      break;
    case kOccupied:
    case kBacksight:
      if (code == EN_KILLFOCUS) {
        ReadPoint(id);
        Refresh();
        return TRUE;
      }
      break;
    case kAzimuth:
    case kInstrumentHeight:
      if (code == EN_KILLFOCUS) {
        ReadNumber(id);
        Refresh();
        return TRUE;
      }
      break;
    case kTargetButton:
      if (code == BN_CLICKED) {
        RunTargetHeight();
        Refresh();
        return TRUE;
      }
      break;
    default: break;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

void COrientateSetupDlg::OnOK() {
  // Fields typed in and not yet left count as left.
  ReadNumber(kInstrumentHeight);
  ReadNumber(kAzimuth);
  COrientate& o = m_record.m_orientate;
  if (!o.m_pOccupied) {
    Notice(28717);
    return;
  }
  // A backsight on the station itself gives no direction (and no distance to check).
  if (m_record.m_nKind == 0) {
    // The test covers the same job point chosen twice as well as two different points with the
    // same coordinates, which a comparison of pointers alone would not catch.
    PNT* occ = o.GetOccupiedPnt();
    PNT* bs = o.GetBacksightPnt();
    if (!bs || o.m_pBacksight == o.m_pOccupied || (occ && dist(occ, bs) < 1e-9)) {
      Notice(28718);
      return;
    }
  }
  // The window closes before the manager goes on with the work flow. m_bMultiSet is still read
  // afterwards, so the dialog object has to outlive its window.
  DestroyWindow();
  if (SurveyManager* m = SurveyManager::Instance()) {
    if (m_bMultiSet) m->MultiSet(1);  // takes the record
    else m->StationSetup(2);
  }
}

void COrientateSetupDlg::OnCancel() {
  DestroyWindow();
  if (SurveyManager* m = SurveyManager::Instance()) m->StationSetup(3);
}

// --- result dialog --------------------------------------------------------------------------------------

ResidualCheck CheckResiduals(const SetupRecord& r, double distanceTolerance, double verticalSeconds) {
  // Both flags start false and stay so without an occupied and a backsight point, or when a
  // residual is undefined. A residual equal to its tolerance already counts as red.
  ResidualCheck c;
  const bool both = r.m_orientate.m_pOccupied && r.m_orientate.m_pBacksight;
  if (both && defined(r.m_dDistanceResidual)) c.distanceRed = std::fabs(r.m_dDistanceResidual) >= distanceTolerance;
  if (both && defined(r.m_dElevationResidual)) {
    // The point getters refresh members and are not const, so they are called on a copy of the
    // caller's const record.
    COrientate o = r.m_orientate;
    const double d =
        defined(r.m_dComputedDistance) ? r.m_dComputedDistance : dist(o.GetOccupiedPnt(), o.GetBacksightPnt());
    // The height error is judged as the angle it makes at the station, so the same error weighs
    // less over a longer sight. A residual of 0.02 at distance 100 gives about 41 seconds, red
    // with a tolerance of 30 and not with 60. A distance of zero skips the check and the division.
    if (d > 0.0) c.elevationRed = std::fabs(std::atan(r.m_dElevationResidual / d)) * kArcSeconds >= verticalSeconds;
  }
  return c;
}

COrientateResultDlg::COrientateResultDlg() : CXGDialog(ByLayout(kLandscapeTemplate, kPortraitTemplate)) {}

BOOL COrientateResultDlg::OnInitDialog() {
  SetTitle(host::Text(28719));
  SetHelpPage(L"Backsight_Summary.htm");
  SetKeyLayout(3);
  SetLeftKey(host::Text(28720), 0);
  SetMiddleKey(host::Text(28721), 0);
  CXGDialog::OnInitDialog();
  m_distanceResidual.SubclassDlgItem(kDistanceResidual, this);
  m_elevationResidual.SubclassDlgItem(kElevationResidual, this);
  if (CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(kCircleMode))) {
    const int modes[3][2] = {{28722, 0}, {28723, 1}, {28724, 2}};
    // Each entry carries its circle mode as item data, so Refresh selects by mode and does not
    // depend on the order in the list.
    for (const auto& m : modes) combo->SetItemData(combo->AddString(host::Text(m[0])), static_cast<DWORD_PTR>(m[1]));
    // The list only shows the mode; the user cannot change it here.
    combo->EnableWindow(FALSE);
  }
  // An instrument whose circle cannot be set leaves one choice, keeping the reading. This comes
  // before Refresh, which shows the circle value for the mode.
  if (!instrument::CanSetHorizontalAngle()) m_record.m_nCircleMode = 2;
  Refresh();
  return TRUE;
}

void COrientateResultDlg::Refresh() {
  COrientate& o = m_record.m_orientate;
  const TSObservation& obs = o.m_backsightObs;
  // Tells a sighting with a usable distance from one with angles alone. It decides whether the
  // distance lines appear in the summary, whether the elevation fields are visible and whether the
  // elevation can be red.
  const bool sd = defined(obs.SlopeDist) && obs.SlopeDist > 0.0;
  m_strSummary = host::Text(28725) + host::FormatAngle(obs.HorizAngle) + L"\r\n" + host::Text(28726) +
                 host::FormatAngle(obs.Zenith);
  if (sd)
    m_strSummary += L"\r\n" + host::Text(28727) + host::FormatDistance(obs.SlopeDist) + L"\r\n" + host::Text(28728) +
                    host::FormatDistance(hdist(&obs));
  m_strSummary += L"\r\n" + host::Text(28729) + host::FormatDistance(o.m_dInstrumentHeight) + L"\r\n" +
                  host::Text(28730) + host::FormatDistance(obs.TargetHeight);
  const ResidualCheck c = CheckResiduals(m_record, instrument::GetTolerance(6), instrument::GetTolerance(5));
  m_bDistanceRed = c.distanceRed;
  // Angles alone check no height: the target sighted need not be the one whose height was given.
  m_bElevationRed = sd && c.elevationRed;
  if (!GetSafeHwnd()) return;
  for (int id : {kElevationCaption, kMeasuredElevation, kResidualCaption, kElevationResidual})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(sd ? SW_SHOW : SW_HIDE);
  SetDlgItemText(kSummary, m_strSummary);
  const CString na = L"N/A";
  // An undefined figure is shown as N/A, so it cannot be mistaken for a residual of zero.
  auto show = [&](int id, double v) { SetDlgItemText(id, defined(v) ? host::FormatDistance(v) : na); };
  show(kComputedDistance, m_record.m_dComputedDistance);
  show(kDistanceResidual, m_record.m_dDistanceResidual);
  show(kMeasuredElevation, m_record.m_dMeasuredElevation);
  show(kElevationResidual, m_record.m_dElevationResidual);
  // Font and colour are set in both cases, so a label that was red returns to normal when a new
  // record is within tolerance.
  for (auto [label, red] : {std::pair<CStaticEx*, bool>{&m_distanceResidual, m_bDistanceRed},
                            std::pair<CStaticEx*, bool>{&m_elevationResidual, m_bElevationRed}}) {
    label->SetFontBold(red ? 1 : 0);
    label->SetTextColor(red ? kRed : RGB(0, 0, 0));
  }
  if (CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(kCircleMode)))
    ComboSelectByData(combo, m_record.m_nCircleMode);
  // With a backsight azimuth of 45 and a reading of 120, mode 0 shows 45, mode 1 shows 0 and any
  // other mode shows 120.
  const double circle = m_record.m_nCircleMode == 0   ? o.m_dBacksightAzimuth
                        : m_record.m_nCircleMode == 1 ? 0.0
                                                      : obs.HorizAngle;
  SetDlgItemText(kCircleValue, host::FormatAngle(circle));
}

// The caller tells the outcomes apart by the DoModal result: 1 for accept, 2 for cancel and
// kRemeasure from the middle key.
void COrientateResultDlg::OnOK() { EndDialog(1); }
void COrientateResultDlg::OnCancel() { EndDialog(2); }

BOOL COrientateResultDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(static_cast<DWORD>(wParam)) == kMiddleKey) {
    EndDialog(kRemeasure);
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}
