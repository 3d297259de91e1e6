/*
 * Lets the user enter target heights, angles and distances by hand, or take a distance from a
 * laser meter. Values live in members: opening a dialog fills them and writes them out as text,
 * and leaving a field or pressing OK parses the text back, with the old value as the fallback.
 * Heights go to the instrument on OK, while a typed observation goes to g_last, which outlives the
 * dialog and seeds the next entry. The distance stays in its dialog's member for the caller to
 * read.
 */
#include "app/measure/ManualDlgs.h"

#include <cmath>

#include "app/measure/HostCalls.h"
#include "app/measure/InstrumentCalls.h"

using namespace tw::measure;

namespace {
// The number is assigned at run time, the same for every program that registers this string, so
// WindowProc compares against it instead of using a constant.
const UINT kT2Message = RegisterWindowMessage(L"T2_Message");
// Shared by all manual entries until the program ends. The zero zenith it starts with is replaced
// by 90 when the entry dialog opens.
TSObservation g_last{0.0, 0.0, 0.0, kNull};

void Hide(CWnd* dlg, int id) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->ShowWindow(SW_HIDE);
}

double Parsed(const CString& text, double previous) { return ReadField(text, previous, false); }

CString Distance(double v) { return defined(v) ? host::FormatDistance(v) : CString(); }
}  // namespace

// --- target heights -------------------------------------------------------------------------------------

CDlgTargetHeight::CDlgTargetHeight() : CXGDialog(kTemplate) {}

BOOL CDlgTargetHeight::OnInitDialog() {
  SetTitle(host::Text(21756));
  SetHelpPage(L"target_height.htm");
  CXGDialog::OnInitDialog();
  m_prism.SubclassDlgItem(kPrism, this);
  m_reflectorless.SubclassDlgItem(kReflectorless, this);
  m_temporary.SubclassDlgItem(kTempHeight, this);
  for (CEditEx* e : {&m_prism, &m_reflectorless, &m_temporary}) e->SetMode(256);
  // Hidden, yet still in use: RefreshTexts writes the temporary height and check box, and
  // ReadFields reads them back. A target kind of 3 therefore survives OK although the user cannot
  // see the switch.
  for (int id : {kTemporary, kTempLabel, kCurrentLabel, kCurrent, kTempHeight}) Hide(this, id);
  auto height = [&](int kind) {
    const double m = instrument::GetTargetHeight(kind);
    return defined(m) ? host::MetresToJob(m) : kNull;
  };
  m_dPrism = height(1);
  m_dReflectorless = height(2);
  m_dTemporary = height(3);
  m_bTemporary = instrument::TargetKind() == 3 ? 1 : 0;
  RefreshTexts();
  m_prism.SetFocus();
  m_prism.SetSel(0, -1);
  // FALSE keeps the focus set just above; TRUE would let the dialog manager move it to its default
  // control.
  return FALSE;
}

CString CDlgTargetHeight::CurrentHeightText() const {
  // The temporary height takes precedence over the measuring mode.
  if (m_bTemporary) return Distance(m_dTemporary);
  return Distance(instrument::IsReflectorlessMode() ? m_dReflectorless : m_dPrism);
}

void CDlgTargetHeight::RefreshTexts() {
  if (!GetSafeHwnd()) return;
  SetDlgItemText(kPrism, Distance(m_dPrism));
  SetDlgItemText(kReflectorless, Distance(m_dReflectorless));
  SetDlgItemText(kTempHeight, Distance(m_dTemporary));
  SetDlgItemText(kCurrent, CurrentHeightText());
  CheckDlgButton(kTemporary, m_bTemporary ? BST_CHECKED : BST_UNCHECKED);
}

void CDlgTargetHeight::ReadFields() {
  CString text;
  GetDlgItemText(kPrism, text);
  m_dPrism = Parsed(text, m_dPrism);
  GetDlgItemText(kReflectorless, text);
  m_dReflectorless = Parsed(text, m_dReflectorless);
  GetDlgItemText(kTempHeight, text);
  m_dTemporary = Parsed(text, m_dTemporary);
  m_bTemporary = IsDlgButtonChecked(kTemporary) == BST_CHECKED ? 1 : 0;
}

BOOL CDlgTargetHeight::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (((id == kPrism || id == kReflectorless || id == kTempHeight) && code == EN_KILLFOCUS) ||
      (id == kTemporary && code == BN_CLICKED)) {
    ReadFields();
    RefreshTexts();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

void CDlgTargetHeight::OnOK() {
  ReadFields();
  // Kinds are 1 prism, 2 reflectorless and 3 temporary; the same numbers index the heights below,
  // less one.
  instrument::SetTargetKind(m_bTemporary ? 3 : instrument::IsReflectorlessMode() ? 2 : 1);
  // An undefined height is never handed to the instrument.
  const double heights[3] = {m_dPrism, m_dReflectorless, m_dTemporary};
  for (int kind = 1; kind <= 3; ++kind)
    if (defined(heights[kind - 1])) instrument::SetTargetHeight(host::JobToMetres(heights[kind - 1]), kind);
  host::SaveSettings();
  EndDialog(IDOK);
}

// --- manual observation -----------------------------------------------------------------------------------

CDlgManualShot::CDlgManualShot() : CXGDialog(kTemplate) {}

void CDlgManualShot::SaveLastObservation(double horizontal, double zenith, double slope) {
  // All or nothing, so an incomplete observation cannot mix its values with those of an earlier
  // one.
  if (!defined(horizontal) || !defined(zenith) || !defined(slope)) return;
  g_last = TSObservation{horizontal, zenith, slope, kNull};
}

TSObservation CDlgManualShot::LastObservation() { return g_last; }

BOOL CDlgManualShot::OnInitDialog() {
  SetTitle(host::Text(21483));
  SetHelpPage(L"measurement_mode_manual_entry.htm");
  CXGDialog::OnInitDialog();
  m_horizontal.SubclassDlgItem(kHorizontal, this);
  m_zenith.SubclassDlgItem(kZenith, this);
  m_slope.SubclassDlgItem(kDistance, this);
  for (CEditEx* e : {&m_horizontal, &m_zenith, &m_slope}) e->SetMode(256), e->SetLimitText(30);
  m_dHorizontal = g_last.HorizAngle;
  m_dZenith = g_last.Zenith;
  // With angles only the slope stays undefined, so OnOK leaves the stored distance alone. After a
  // shot of 25.0, an angles-only entry changes both angles and the next full entry still starts
  // from 25.0.
  m_dSlope = m_nEntryMode == 1 ? g_last.SlopeDist : kNull;
  // An undefined or practically zero zenith, such as the initial 0.0, becomes 90 degrees, a
  // horizontal sight.
  if (!defined(m_dZenith) || std::fabs(m_dZenith) < 1e-6) m_dZenith = 90.0;
  m_slope.EnableWindow(m_nEntryMode == 1);
  RefreshTexts();
  m_horizontal.SetFocus();
  m_horizontal.SetSel(0, -1);
  return FALSE;
}

void CDlgManualShot::RefreshTexts() {
  if (!GetSafeHwnd()) return;
  SetDlgItemText(kHorizontal, host::FormatAngle(m_dHorizontal));
  SetDlgItemText(kZenith, host::FormatAngle(m_dZenith));
  SetDlgItemText(kDistance, m_nEntryMode == 1 ? Distance(m_dSlope) : CString());
}

void CDlgManualShot::ReadField(int id) {
  CString text;
  GetDlgItemText(id, text);
  // The namespace must be spelled out because this method's own name hides the free function. The
  // last argument is true for angles and false for distances.
  if (id == kHorizontal) m_dHorizontal = tw::measure::ReadField(text, m_dHorizontal, true);
  else if (id == kZenith) m_dZenith = tw::measure::ReadField(text, m_dZenith, true);
  else if (m_nEntryMode == 1) m_dSlope = Parsed(text, m_dSlope);
}

BOOL CDlgManualShot::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  if ((id == kHorizontal || id == kZenith || id == kDistance) && HIWORD(static_cast<DWORD>(wParam)) == EN_KILLFOCUS) {
    ReadField(id);
    RefreshTexts();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

void CDlgManualShot::OnOK() {
  // Pressing Enter need not take the focus from the field being edited, so all three are read
  // again here.
  for (int id : {kHorizontal, kZenith, kDistance}) ReadField(id);
  g_last.HorizAngle = m_dHorizontal;
  g_last.Zenith = m_dZenith;
  if (defined(m_dSlope)) g_last.SlopeDist = m_dSlope;
  EndDialog(IDOK);
}

// --- manual distance ---------------------------------------------------------------------------------------

CManualDistanceDlg::CManualDistanceDlg() : CXGDialog(kTemplate) {}

BOOL CManualDistanceDlg::OnInitDialog() {
  SetTitle(m_strTitle.IsEmpty() ? host::Text(23080) : m_strTitle);
  SetHelpPage(L"measurement_mode_manual_distance.htm");
  CXGDialog::OnInitDialog();
  m_distance.SubclassDlgItem(kDistanceField, this);
  const int type = host::InstrumentType();
  if ((type == 2 || type == 3) && instrument::IsConnected() && instrument::IsLaserMeter()) {
    // From here the instrument side knows this dialog, so every way of closing it has to go
    // through StopWaiting.
    instrument::SetLaserReceiver(this);
    m_bWaiting = 1;
  }
  if (!m_bShowSlope) Hide(this, kSlope);
  CheckRadioButton(kSlope, kHorizontal, m_nKind == 1 ? kSlope : kHorizontal);
  if (m_bWaiting) {
    // While waiting the field holds a message, not a number, which is why OnCommand and OnOK do
    // not parse it then.
    SetDlgItemText(kDistanceField, host::Text(15038) + instrument::LaserDevice());
  } else {
    m_distance.SetMode(256);
    ShowDistance();
  }
  m_distance.SetFocus();
  m_distance.SetSel(0, -1);
  return FALSE;
}

void CManualDistanceDlg::ShowDistance() {
  if (GetSafeHwnd()) SetDlgItemText(kDistanceField, Distance(m_dDistance));
}

// Can be called repeatedly. It withdraws the receiver before the dialog, which may live on the
// caller's stack, is gone.
void CManualDistanceDlg::StopWaiting() {
  if (!m_bWaiting) return;
  m_bWaiting = 0;
  instrument::SetLaserReceiver(nullptr);
}

BOOL CManualDistanceDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (id == kSlope && code == BN_CLICKED) return m_nKind = 1, TRUE;
  if (id == kHorizontal && code == BN_CLICKED) return m_nKind = 0, TRUE;
  if (id == kDistanceField && code == EN_KILLFOCUS && !m_bWaiting) {
    CString text;
    GetDlgItemText(kDistanceField, text);
    m_dDistance = Parsed(text, m_dDistance);
    ShowDistance();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

LRESULT CManualDistanceDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kT2Message) {
    // Once the first accepted reading has ended the wait, later messages are ignored and cannot
    // close the dialog twice.
    if (wParam != 0 || !m_bWaiting) return 0;
    StopWaiting();
    const double reading = instrument::LaserDistance();
    // An undefined reading leaves the earlier distance in place.
    if (defined(reading)) m_dDistance = reading;
    ShowDistance();
    EndDialog(IDOK);
    return 1;
  }
  return CXGDialog::WindowProc(message, wParam, lParam);
}

void CManualDistanceDlg::OnOK() {
  if (!m_bWaiting) {
    CString text;
    GetDlgItemText(kDistanceField, text);
    m_dDistance = Parsed(text, m_dDistance);
  }
  StopWaiting();
  EndDialog(IDOK);
}

void CManualDistanceDlg::OnCancel() {
  StopWaiting();
  EndDialog(IDCANCEL);
}
