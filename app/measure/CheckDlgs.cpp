/*
 * Three survey dialogs that compare a measurement with known values and record the outcome in the
 * raw file. The backsight check sets a new reading beside the stored one and can put it in the
 * stored one's place. The check shot shows how far a measured position lies from a known point.
 * The benchmark dialog works the occupied point's elevation back from a shot to a known height and
 * stores it once the user agrees. In all three, a calculation step fills member variables with
 * values and formatted text, and separate steps copy these to the controls or the notes, so a
 * changed input needs the calculation first.
 */
#include "app/measure/CheckDlgs.h"
#include "app/measure/InstrumentCalls.h"
#include "app/measure/JobPointsCalls.h"

#include <cmath>

#include "app/measure/HostCalls.h"
#include "app/measure/Orientate.h"
#include "app/measure/SurveyManager.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/TsCalc.h"

using namespace tw::measure;

namespace {

// A slope distance of zero counts as no distance, so an angles-only reading gives "none" texts
// instead of a measured length of 0.
bool HasDistance(const TSObservation& obs) { return defined(obs.SlopeDist) && obs.SlopeDist > 0.0; }
CString Text(int id) { return host::Text(id); }
CString Angle(double v) { return host::FormatAngle(v); }
CString Distance(double v) { return host::FormatDistance(v); }

void Show(CWnd* dlg, int id, bool show) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}
void Enable(CWnd* dlg, int id, bool on) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
}

}  // namespace

// --- check backsight ------------------------------------------------------------------------------------

CDlgCheckBs::CDlgCheckBs(COrientate& setup, const TSObservation& reading)
    : CMeasureDialog(kTemplate), m_setup(setup), m_obs(reading) {
  // Done here and not in OnInitDialog, so the texts and the summary are ready for TextOf and
  // WriteNotes before a window exists.
  Compute();
}

void CDlgCheckBs::Compute() {
  const TSObservation& stored = m_setup.m_backsightObs;
  const CString none = Text(21160);
  // The slots must stay in the order of kIds, because TextOf and OnInitDialog pair them by index:
  // angle difference, new angle, stored angle, computed distance, distance difference, measured
  // distance.
  CString t[6];
  t[0] = Angle(difazm(stored.HorizAngle, m_obs.HorizAngle));
  t[1] = Angle(m_obs.HorizAngle);
  t[2] = Angle(stored.HorizAngle);
  double computed = kNull, measured = kNull;
  PNT* occ = m_setup.GetOccupiedPnt();
  PNT* bs = m_setup.GetBacksightPnt();
  if (occ && bs) computed = dist(occ, bs);
  if (HasDistance(m_obs)) measured = hdist(&m_obs);
  t[3] = defined(computed) ? Distance(computed) : none;
  t[5] = defined(measured) ? Distance(measured) : none;
  // Computed minus measured: 100.00 between the coordinates and 99.98 from the reading shows 0.02.
  // If either is undefined the text is the "none" string, not a difference against kNull.
  t[4] = defined(computed) && defined(measured) ? Distance(computed - measured) : none;
  for (int i = 0; i < 6; ++i) m_texts[i] = t[i];
  m_strSummary = Text(21156) + Angle(m_obs.HorizAngle) + Text(21157) + Angle(m_obs.Zenith);
  if (HasDistance(m_obs)) m_strSummary += Text(21158) + Distance(m_obs.SlopeDist);
  m_strSummary += Text(21159) + Distance(m_obs.TargetHeight);
}

CString CDlgCheckBs::TextOf(int id) const {
  for (int i = 0; i < 6; ++i)
    if (kIds[i] == id) return m_texts[i];
  return CString();
}

BOOL CDlgCheckBs::OnInitDialog() {
  SetTitle(Text(21154));
  SetKeyLayout(2);
  SetRightKey(GetAltRightKeyText(), -1);
  SetHelpPage(L"check_backsight.htm");
  CMeasureDialog::OnInitDialog();
  for (int i = 0; i < 6; ++i) SetDlgItemText(kIds[i], m_texts[i]);
  return TRUE;
}

BOOL CDlgCheckBs::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(static_cast<DWORD>(wParam)) == kReset && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
    OnResetBacksight();
    return TRUE;
  }
  return CMeasureDialog::OnCommand(wParam, lParam);
}

void CDlgCheckBs::OnResetBacksight() {
  // A second call would write another station setup and a second set of notes.
  if (m_bReset) return;
  m_setup.m_backsightObs = m_obs;
  m_setup.m_bBacksight = 1;
  // The station record needs an occupied point. Without one the setup still takes the reading, but
  // no record is written.
  if (PNT* occ = m_setup.GetOccupiedPnt())
    GetSeams().raw->WriteStationSetup(m_setup.m_dInstrumentHeight, *occ, m_setup.GetBacksightPnt(),
                                      m_setup.m_dBacksightAzimuth, m_setup.m_backsightObs);
  if (GetSafeHwnd()) {
    SetDlgItemText(kReset, Text(21155));
    Enable(this, kReset, false);
  }
  // Set before WriteNotes, which picks its status text from this flag. m_texts is not recomputed,
  // so the notes still show the old stored angle and the difference that led to the reset.
  m_bReset = 1;
  WriteNotes();
}

void CDlgCheckBs::WriteNotes() {
  RawFileSeam& raw = *GetSeams().raw;
  raw.WriteNote(Text(21165));
  raw.WriteNote(Text(21166) + m_strSummary);
  raw.WriteNote(Text(21167) + Text(m_bReset ? 21164 : 21163));
  raw.WriteNote(Text(21168) + TextOf(kStoredAngle));
  raw.WriteNote(Text(21169) + TextOf(kNewAngle));
  raw.WriteNote(Text(21170) + TextOf(kDifference));
  raw.WriteNote(Text(21171) + TextOf(kComputedDist));
  raw.WriteNote(Text(21172) + TextOf(kNewDist));
  raw.WriteNote(Text(21173) + TextOf(kDistDifference));
  m_bNotesWritten = 1;
}

void CDlgCheckBs::OnCancel() {
  // A reset has already written the notes. Otherwise closing writes them here, with the status
  // text for a backsight left as it was.
  if (!m_bNotesWritten) WriteNotes();
  CMeasureDialog::OnCancel();
}

// --- check shot -----------------------------------------------------------------------------------------

CDlgCheckShot::CDlgCheckShot() : CMeasureDialog(kTemplate) {
  crds_initPnt(&m_known);
  crds_initPnt(&m_computed);
}

// Returns 1 for OK and 0 for any other ending. obs and computed are kept as pointers and read
// while the dialog is up, so both must outlive this call; a null is allowed for either.
int CDlgCheckShot::Run(const PNT& known, const TSObservation* obs, const PNT* computed) {
  CDlgCheckShot dlg;
  dlg.m_known = known;
  dlg.m_pObs = obs;
  dlg.m_pComputedGiven = computed;
  return dlg.DoModal() == IDOK ? 1 : 0;
}

void CDlgCheckShot::Compute() {
  m_strObservation.Empty();
  // A given position wins over the observation. With neither, m_computed stays as the constructor
  // initialised it; with an observation alone, the position is calculated from the current setup's
  // station.
  if (m_pComputedGiven || !m_pObs) {
    if (m_pComputedGiven) m_computed = *m_pComputedGiven;
  } else {
    crds_initPnt(&m_computed);
    if (SurveyManager* m = SurveyManager::Instance())
      instrument::CalcPoint(*m_pObs, m->CurrentSetup().Station(), &m_computed);
    m_strObservation = Text(21206) + Angle(m_pObs->HorizAngle) + Text(21207) + Angle(m_pObs->Zenith) + Text(21208) +
                       Distance(m_pObs->SlopeDist) + Text(21209) + Distance(m_pObs->TargetHeight);
  }
  for (int i = 0; i < 3; ++i) m_labels[i] = host::CoordinateLabel(i);
  // An undefined coordinate on either side makes its difference kNull, so a missing elevation does
  // not spoil north and east.
  auto diff = [](double a, double b) { return defined(a) && defined(b) ? a - b : kNull; };
  host::FormatCoordinates(diff(m_known.N, m_computed.N), diff(m_known.E, m_computed.E), diff(m_known.Z, m_computed.Z),
                          m_deltas);
  // Known minus computed. Deltas of 0.03 north and 0.04 east give a horizontal miss of 0.05; if
  // one of the two is undefined the text stays empty.
  const double dN = diff(m_known.N, m_computed.N), dE = diff(m_known.E, m_computed.E);
  m_horizontal = defined(dN) && defined(dE) ? Distance(std::sqrt(dN * dN + dE * dE)) : CString();
  host::FormatCoordinates(m_computed.N, m_computed.E, m_computed.Z, m_coords);
}

BOOL CDlgCheckShot::OnInitDialog() {
  SetTitle(Text(21196));
  SetKeyLayout(1);
  SetLeftKey(Text(21197), -1);
  SetHelpPage(L"check_shot.htm");
  CMeasureDialog::OnInitDialog();
  // Has to come before the loop below, which copies the labels, deltas and coordinates it fills.
  // Run sets its inputs after construction, so the constructor would be too early.
  Compute();
  const int deltaLabels[3] = {kDeltaLabel0, kDeltaLabel1, kDeltaLabel2}, deltas[3] = {kDelta0, kDelta1, kDelta2};
  const int labels[3] = {kLabel0, kLabel1, kLabel2}, coords[3] = {kCoord0, kCoord1, kCoord2};
  for (int i = 0; i < 3; ++i) {
    SetDlgItemText(deltaLabels[i], Text(21202) + m_labels[i]);
    SetDlgItemText(labels[i], m_labels[i]);
    SetDlgItemText(deltas[i], m_deltas[i]);
    SetDlgItemText(coords[i], m_coords[i]);
  }
  SetDlgItemText(kName, m_known.name);
  SetDlgItemText(kCode, m_known.code);
  SetDlgItemText(kHorizontal, m_horizontal);
  return TRUE;
}

void CDlgCheckShot::WriteNotes() {
  // OnOK and OnCancel both come through here, so the check is recorded whichever way the dialog
  // closes, and once per dialog.
  if (m_bNotesWritten) return;
  m_bNotesWritten = 1;
  RawFileSeam& raw = *GetSeams().raw;
  raw.WriteNote(Text(21210));
  raw.WriteNote(Text(21211) + m_known.name);
  for (int i = 0; i < 3; ++i) raw.WriteNote(Text(21212) + m_labels[i] + m_deltas[i]);
  raw.WriteNote(Text(21215) + m_horizontal);
  // The same condition under which Compute built the observation text; a position handed in has no
  // reading to note.
  if (m_pObs && !m_pComputedGiven) raw.WriteNote(Text(21216) + m_strObservation);
  for (int i = 0; i < 3; ++i) raw.WriteNote(Text(21217) + m_labels[i] + m_coords[i]);
}

void CDlgCheckShot::OnOK() {
  WriteNotes();
  EndDialog(IDOK);
}

void CDlgCheckShot::OnCancel() {
  WriteNotes();
  EndDialog(IDCANCEL);
}

// --- benchmark ------------------------------------------------------------------------------------------

CDlgShootBm::CDlgShootBm(PNT& benchmark, TSObservation& obs, double& instrumentHeight, COrientate& setup)
    : CMeasureDialog(kTemplate), m_bm(benchmark), m_obs(obs), m_hi_value(instrumentHeight), m_setup(setup) {
  if (HasPoint(m_bm)) m_nMode = 0;
}

BOOL CDlgShootBm::OnInitDialog() {
  SetTitle(Text(21678));
  SetLeftKey(Text(21679), -1);
  SetHelpPage(L"measure_benchmark.htm");
  CMeasureDialog::OnInitDialog();
  m_nameEdit.SubclassDlgItem(kPointName, this);
  m_elevationEdit.SubclassDlgItem(kElevation, this);
  m_hiEdit.SubclassDlgItem(kInstrumentHeight, this);
  m_htEdit.SubclassDlgItem(kTargetHeight, this);
  for (CEditEx* e : {&m_elevationEdit, &m_hiEdit, &m_htEdit}) e->SetMode(256);
  SetDlgItemText(kPick, Text(21680));
  if (HasPoint(m_bm)) m_nMode = 0;
  Update();
  return TRUE;
}

// Recalculates everything from the mode, the benchmark and the two heights, then refreshes the
// controls. Mode 0 takes the elevation from the point, mode 1 from the typed field. Each input
// handler that changes one of these ends by calling it.
void CDlgShootBm::Update() {
  const bool fromPoint = m_nMode == 0;
  const bool hasPoint = HasPoint(m_bm);
  // Starts as allowed and is withdrawn below when the point, the station elevation or the occupied
  // point is missing.
  m_bCanAccept = 1;
  if (!fromPoint) {
    m_name.Empty();
  } else {
    m_name = m_bm.name;
    // Without a point m_dBenchmark keeps its last value, so m_dStation may still be defined. It is
    // the cleared flag that blocks OK then. The kept value also gives typed mode its starting
    // elevation.
    if (hasPoint) m_dBenchmark = m_bm.Z;
    else m_bCanAccept = 0;
  }
  m_elevation = fromPoint && !hasPoint ? CString() : Distance(m_dBenchmark);
  m_hi = Distance(m_hi_value);
  m_ht = Distance(m_obs.TargetHeight);
  const double v = vdist(&m_obs);
  const double ht = defined(m_obs.TargetHeight) ? m_obs.TargetHeight : 0.0;
  const double hi = defined(m_hi_value) ? m_hi_value : 0.0;
  // Both ends of the sight line are at one reckoning: station + hi + v = benchmark + ht. With
  // benchmark 100.0, ht 1.5, v 0.3 and hi 1.6 the station is 99.6. Undefined heights count as 0,
  // but an undefined v or benchmark leaves no result.
  m_dStation = defined(v) && defined(m_dBenchmark) ? ht + m_dBenchmark - v - hi : kNull;
  PNT* occ = m_setup.GetOccupiedPnt();
  const double current = occ ? occ->Z : kNull;
  m_station = Distance(m_dStation);
  m_current = Distance(current);
  m_difference = defined(m_dStation) && defined(current) ? Distance(m_dStation - current) : CString();
  if (fromPoint && !hasPoint) m_station.Empty(), m_current.Empty(), m_difference.Empty();
  if (!defined(m_dStation) || !occ) m_bCanAccept = 0;
  ShowTexts();
}

void CDlgShootBm::ShowTexts() {
  // Update may run without a window; the values are then calculated and nothing is shown.
  if (!GetSafeHwnd()) return;
  const bool fromPoint = m_nMode == 0;
  CheckRadioButton(kTyped, kFromPoint, fromPoint ? kFromPoint : kTyped);
  Enable(this, kPick, fromPoint);
  Enable(this, kPointName, fromPoint);
  Enable(this, kElevation, !fromPoint);
  SetDlgItemText(kPointName, m_name);
  SetDlgItemText(kElevation, m_elevation);
  SetDlgItemText(kInstrumentHeight, m_hi);
  SetDlgItemText(kTargetHeight, m_ht);
  SetDlgItemText(kStation, m_station);
  SetDlgItemText(kCurrent, m_current);
  SetDlgItemText(kDifference, m_difference);
  if (m_pKeys[0]) m_pKeys[0]->EnableWindow(m_bCanAccept ? TRUE : FALSE);
}

BOOL CDlgShootBm::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  CString t;
  // Fields are read when they lose focus, not at each keystroke, because Update writes the
  // formatted text back into them.
  if (code == EN_KILLFOCUS) {
    switch (id) {
      case kInstrumentHeight:
        GetDlgItemText(id, t);
        m_hi_value = ReadField(t, m_hi_value, false);
        Update();
        return TRUE;
      case kTargetHeight:
        GetDlgItemText(id, t);
        m_obs.TargetHeight = ReadField(t, m_obs.TargetHeight, false);
        Update();
        return TRUE;
      case kElevation:
        GetDlgItemText(id, t);
        m_dBenchmark = ReadField(t, m_dBenchmark, false);
        Update();
        return TRUE;
      case kPointName: {
        GetDlgItemText(id, t);
        t.Trim();
        CgPoint* p = t.IsEmpty() ? nullptr : points::Lookup(t);
        // Cleared before the new point is copied in, so a blank or unknown name leaves no
        // benchmark instead of the previous one, and Update then disables accepting.
        crds_initPnt(&m_bm);
        if (p) points::GetPnt(p, &m_bm);
        Update();
        return TRUE;
      }
      default: break;
    }
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case kTyped: m_nMode = 1, Update(); return TRUE;
      case kFromPoint: m_nMode = 0, Update(); return TRUE;
      // Picking is left to the caller: the dialog closes with its own result code, and no
      // elevation is stored.
      case kPick: EndDialog(kPickResult); return TRUE;
      default: break;
    }
  }
  return CMeasureDialog::OnCommand(wParam, lParam);
}

// Returns 1 once the elevation is stored and recorded, or 0 with no raw records written. It does
// not test m_bCanAccept; OnOK does that first.
int CDlgShootBm::Accept() {
  Seams& s = GetSeams();
  CgPoint* occPoint = m_setup.m_pOccupied;
  PNT* occ = m_setup.GetOccupiedPnt();
  if (!occPoint || !occ || !defined(m_dStation)) return 0;
  // The occupied point changes only when the store takes it; the raw file follows the job.
  PNT record = *occ;
  record.Z = m_dStation;
  if (points::StorePoint(&record, 1, 1, 0, 0, 0, 0, 0, 1) != 1) return 0;
  // Read again after the store, so the raw records carry the point as the setup now holds it, not
  // the local record.
  PNT stored = *m_setup.GetOccupiedPnt();
  s.raw->WriteLineOfSight(m_hi_value, m_obs.TargetHeight);
  s.raw->WriteRemoteElevation(stored, m_obs, m_dBenchmark);
  s.raw->WriteStorePoint(stored);
  return 1;
}

void CDlgShootBm::OnOK() {
  if (!m_bCanAccept) return;
  if (!host::AskYesNo(GetTitle(), Text(21681))) return;
  // If the store refuses the point, the dialog stays open with its values for another try or a
  // cancel.
  if (Accept()) EndDialog(IDOK);
}
