/*
 * Collects two sightings and the room values, then computes and stores the station. Start fills
 * the two observation slots, OnInitDialog shows the kept values, and OnCompute passes everything
 * to the survey manager. The object outlives each modal run, so sightings, direction and
 * coordinates carry over from one opening to the next until Start is called with reset. OnOK
 * closes the dialog to measure, while OnCompute closes it only after the station has been stored.
 */
#include "app/measure/OccupyRoomDlg.h"
#include "app/measure/MapCalls.h"

#include <cassert>

#include "app/measure/InstrumentCalls.h"
#include "app/measure/HostCalls.h"
#include "app/measure/MeasureCalc.h"
#include "app/measure/SurveyManager.h"

using namespace tw::measure;

namespace {

CString Text(int id) { return host::Text(id); }

}  // namespace

COccupyRoomDlg::COccupyRoomDlg() : CMeasureDialog(kTemplate) { crds_initPnt(&m_origin); }

int COccupyRoomDlg::Start(const TSObservation* obs, int reset) {
  assert(tw::IsUiThread());
  if (reset) {
    // Null distances mark both slots as empty, which is what CanCompute tests.
    m_obs[0].SlopeDist = m_obs[1].SlopeDist = kNull;
    m_nDirection = 0;
    m_nCount = 0;
    m_bFirstOpen = 1;
    m_dHeight = 0.0;
    crds_initPnt(&m_origin);
    m_origin.E = m_origin.N = m_origin.Z = 0.0;
    return 0;
  }
  if (!obs) return 1;
  // Only two slots: a third sighting starts a new pair.
  if (m_nCount >= 2) m_nCount = 0;
  m_obs[m_nCount++] = *obs;
  if (m_nCount == 1) map::SetMessage(Text(23319));
  return m_nCount >= 2 ? 1 : 0;
}

// The first-open flag is cleared whether or not the question was needed, so later openings between
// the two sightings do not ask. Without a manager or a ready setup the answer is 1.
int COccupyRoomDlg::AskToReplaceSetup() {
  SurveyManager* m = SurveyManager::Instance();
  int go = 1;
  if (m && m_bFirstOpen && m->CurrentSetup().IsReady(1)) go = host::AskYesNo(Text(23320), Text(23324)) == 1 ? 1 : 0;
  m_bFirstOpen = 0;
  return go;
}

int COccupyRoomDlg::CanCompute() const { return defined(m_obs[0].SlopeDist) && defined(m_obs[1].SlopeDist) ? 1 : 0; }

// Maps an edit field to the number behind it. OnCommand relies on the null result to recognise
// other controls, and ShowValues uses the pointer unchecked, so a field added there needs a case
// here.
double* COccupyRoomDlg::ValueOf(int id) {
  switch (id) {
    case kHeight: return &m_dHeight;
    case kEasting: return &m_origin.E;
    case kNorthing: return &m_origin.N;
    case kElevation: return &m_origin.Z;
    default: return nullptr;
  }
}

void COccupyRoomDlg::ShowValues() {
  if (!GetSafeHwnd()) return;
  for (int id : {kHeight, kEasting, kNorthing, kElevation}) SetDlgItemText(id, host::FormatDistance(*ValueOf(id)));
}

BOOL COccupyRoomDlg::OnInitDialog() {
  SetTitle(Text(23320));
  SetHelpPage(L"Occupy_Room.htm");
  SetKeyLayout(3);
  SetLeftKey(Text(23321), -1);
  SetMiddleKey(Text(23322), -1);
  SetRightKey(GetAltRightKeyText(), -1);
  CMeasureDialog::OnInitDialog();
  // Has to be reset on each opening, because the previous close left it true and the fields would
  // then no longer be read.
  m_bClosing = false;
  m_height.SubclassDlgItem(kHeight, this);
  m_easting.SubclassDlgItem(kEasting, this);
  m_northing.SubclassDlgItem(kNorthing, this);
  m_elevation.SubclassDlgItem(kElevation, this);
  for (CEditEx* e : {&m_height, &m_easting, &m_northing, &m_elevation}) e->Init(256);
  if (CComboBox* list = static_cast<CComboBox*>(GetDlgItem(kDirection))) {
    list->ResetContent();
    // The list order is the meaning of m_nDirection: entries 0 to 3 use texts 23325 to 23328, so
    // the two must stay in step.
    for (int i = 0; i < 4; ++i) list->AddString(Text(23325 + i));
    list->SetCurSel(m_nDirection);
  }
  if (CButton* compute = GetKey(2)) compute->EnableWindow(CanCompute() ? TRUE : FALSE);
  UpdateKeys();
  ShowValues();
  map::SetMessage(CString());
  return TRUE;
}

BOOL COccupyRoomDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (code == EN_KILLFOCUS) {
    if (double* v = ValueOf(id)) {
      // Leaving a field stores its number and shows all four again in the standard format. This is
      // skipped while closing, when focus changes no longer come from the user's editing.
      if (!m_bClosing) ReadValue(id, *v, false), ShowValues();
      return CMeasureDialog::OnCommand(wParam, lParam);
    }
  }
  if (id == kDirection && code == CBN_SELCHANGE) {
    // The list reports a negative index when nothing is selected; the earlier direction is then
    // kept.
    if (CComboBox* list = static_cast<CComboBox*>(GetDlgItem(kDirection)))
      if (list->GetCurSel() >= 0) m_nDirection = list->GetCurSel();
    return TRUE;
  }
  if (id == kMiddleKey && code == BN_CLICKED) {
    if (CanCompute()) OnCompute();
    return TRUE;
  }
  return CMeasureDialog::OnCommand(wParam, lParam);
}

// If the computation or the storing fails, the dialog stays open with its values so the surveyor
// can correct them and try again.
int COccupyRoomDlg::OnCompute() {
  PNT station;
  if (!OccupyRoomStation(m_origin, m_obs[0], m_obs[1], m_nDirection, m_dHeight, &station)) {
    host::Message(Text(23320), Text(63020));
    return 0;
  }
  SurveyManager* m = SurveyManager::Instance();
  if (!m || !m->ApplyRoomStation(station, m_origin, m_obs, m_dHeight, m_nDirection)) return 0;
  m_bClosing = true;
  // Ends with IDCANCEL even on success, because kMeasureResult is reserved for the measure key and
  // no sighting is wanted now.
  if (GetSafeHwnd()) EndDialog(IDCANCEL);
  return 1;
}

// The left key: measure the two points.
void COccupyRoomDlg::OnOK() {
  m_bClosing = true;
  map::SetMessage(Text(23329));
  instrumentbar::SetMode(19);
  // The next sighting goes into slot 0 and starts a new pair, even if only one had been taken
  // before.
  m_nCount = 0;
  EndDialog(kMeasureResult);
}
