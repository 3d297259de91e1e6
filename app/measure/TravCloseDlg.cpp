/*
 * Computes how far the end of a measured traverse lies from its known end, and spreads that
 * misclosure back over the legs. Start fixes what is known, and ComputeClosure turns the station
 * list and the traverse fields of the survey state into figures and texts. Each adjustment notes
 * the figures as they stand, writes corrected points to the raw file and ends in Finish, which has
 * the file re-read and computes again. The list belongs to the definition dialog, and m_pKnown and
 * m_pComputed point into the shared survey state, so ComputeClosure must run before any
 * adjustment.
 */
#include "app/measure/TravCloseDlg.h"
#include "app/measure/JobPointsCalls.h"

#include <cmath>

#include "app/measure/HostCalls.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/TravDefineDlg.h"
#include "tools/calc/DCalc.h"

using namespace tw::measure;

namespace {
CString Text(int id) { return host::Text(id); }
CString Distance(double v) { return host::FormatDistance(v); }
CString Angle(double v) { return host::FormatAngle(v); }
// Kind 4 is left out: a closing backsight is only sighted, so it adds no leg to the length and
// takes no share of a correction.
bool IsLegEnd(int kind) { return kind == 2 || kind == 3 || kind == 5; }
// In degrees: 0.75 / 3600 = 0.000208333. Angular misclosures below this count as zero.
constexpr double kHalfSecondish = 0.000208333;  // 0.75 arc-second
}  // namespace

CTravCloseDlg::CTravCloseDlg(CTravDefineDlg& define) : CMeasureDialog(kTemplate), m_define(define) {}

TSC_STAT& CTravCloseDlg::State() { return *SurveyManager::Instance()->GetState(); }

CString CTravCloseDlg::TextOf(int id) const {
  for (int i = 0; i < 8; ++i)
    if (kTextIds[i] == id) return m_texts[i];
  return CString();
}

// The re-read file gives the stations as its records state them; the job holds them as
// adjusted (the recompute stored the adjusted points under their names).
void CTravCloseDlg::TakeJobPositions() {
  TSC_STAT& st = State();
  auto refresh = [&](PNT& p) {
    // A point without a name, or with one the job does not hold, keeps the coordinates it has.
    if (CgPoint* jp = p.name[0] ? points::Lookup(p.name) : nullptr) points::GetPnt(jp, &p);
  };
  for (auto& r : m_define.GetStations()) refresh(r->point);
  refresh(st.TravOccupied);
  refresh(st.TravForesight);
}

void CTravCloseDlg::Start() {
  TakeJobPositions();
  TSC_STAT& st = State();
  m_bClosingDefined = m_bClosingStationKnown = 1;
  if (!TravIsPresent(st.TravClosingPoint)) {
    // A known end station without a closing point closes only on the station itself (a
    // backsight closing); closing by a foresight needs the point.
    if (TravIsPresent(st.TravClosingStation) && st.TravClosingKind == 4) {
      ComputeClosure();
      return;
    }
    // Both flags drop separately: without a closing definition no adjustment is possible, while
    // without a known station only the angular one is ruled out.
    m_bClosingDefined = 0;
  }
  if (!TravIsPresent(st.TravClosingStation)) m_bClosingStationKnown = 0;
  ComputeClosure();
}

void CTravCloseDlg::ComputeClosure() {
  TSC_STAT& st = State();
  CTravDefineDlg::Stations& list = m_define.GetStations();
  const bool stationKnown = TravIsPresent(st.TravClosingStation) != 0;
  // Closing on a backsight compares the known station with the last occupied point; every other
  // case compares the closing point with the last foresight. These are addresses in the survey
  // state, so they follow later changes to those fields.
  if (stationKnown && st.TravClosingKind == 4) m_pKnown = &st.TravClosingStation, m_pComputed = &st.TravOccupied;
  else m_pKnown = &st.TravClosingPoint, m_pComputed = &st.TravForesight;

  // The closing record of an earlier computation is taken back, then one is added.
  if (list.size() > 1 && list.back()->kind >= 3) {
    list.pop_back();
    list.back()->kind = 2;
  }
  if (!list.empty() && list.back()->kind == 2) {
    if (stationKnown) {
      list.back()->kind = 3;
      m_define.AddStation(st.TravForesight, nullptr, st.TravClosingKind == 4 ? 4 : 5);
    } else {
      // Without a known station the foresight itself is the end of the traverse, so it gets kind 3
      // and the last occupied station stays an ordinary one.
      m_define.AddStation(st.TravForesight, nullptr, 3);
    }
  }
  // Summed from zero because this runs again after each adjustment. The legs start at the kind 1
  // record; a first backsight before it is passed over.
  st.TravLength = 0.0;
  st.TravLegCount = 0;
  const PNT* prev = nullptr;
  for (auto& r : list) {
    if (r->kind == 1) prev = &r->point;
    else if (IsLegEnd(r->kind) && prev) {
      st.TravLength += dist(prev, &r->point);
      st.TravLegCount += 1;
      prev = &r->point;
    }
  }
  m_texts[0] = Distance(st.TravLength);
  m_texts[1].Format(L"%d", st.TravLegCount);
  if (m_bClosingDefined) {
    m_dMisclosure = dist(m_pKnown, m_pComputed);
    const double direction = azm(m_pKnown, m_pComputed);
    m_texts[2].Format(L"%s %s", Distance(m_dMisclosure).GetString(), Angle(direction).GetString());
    // North and east are computed minus known, while the elevation figure below is known minus
    // computed, so the signs run opposite ways.
    m_texts[3].Format(Text(25863).GetString(), Distance(m_pComputed->N - m_pKnown->N).GetString(),
                      Distance(m_pComputed->E - m_pKnown->E).GetString());
    if (stationKnown) {
      // Compares the reference azimuth with the azimuth of the last measured sight, from the
      // occupied point to the foresight.
      m_dAngular = difazm(st.TravRefAzimuth, azm(&st.TravOccupied, &st.TravForesight));
      if (!defined(m_dAngular) || std::fabs(m_dAngular) < kHalfSecondish)
        m_dAngular = defined(m_dAngular) ? 0.0 : kNull;
      m_texts[4] = defined(m_dAngular) ? Angle(m_dAngular) : Text(25864);
    } else {
      m_dAngular = kNull;
      m_texts[4] = Text(25864);
    }
    // A length of 500 with a misclosure of 0.05 shows 1:10000. An exact closure has no ratio and
    // gets a text instead of a division by zero.
    if (m_dMisclosure != 0.0) m_texts[5].Format(L"1:%.0f", st.TravLength / m_dMisclosure);
    else m_texts[5] = Text(25865);
    m_dElevation = defined(m_pKnown->Z) && defined(m_pComputed->Z) ? m_pKnown->Z - m_pComputed->Z : kNull;
    m_texts[6] = defined(m_dElevation) ? Distance(m_dElevation) : Text(25860);
    if (!defined(m_dElevation)) m_texts[7] = Text(25860);
    else if (m_dElevation != 0.0) m_texts[7].Format(L"1:%.0f", st.TravLength / std::fabs(m_dElevation));
    else m_texts[7] = Text(25865);
  } else {
    // Only the texts are reset here; m_dAngular and m_dElevation keep earlier values, which is why
    // each adjustment also goes through Ask.
    for (int i : {2, 4, 5, 6, 7}) m_texts[i] = Text(25860);
    m_texts[3].Empty();
  }
  ShowTexts();
}

// Writes the texts of the last ComputeClosure as they stand. The adjustments call it before they
// change anything, so the raw file shows the misclosure that the following records remove.
void CTravCloseDlg::WriteClosureNotes() {
  TSC_STAT& st = State();
  RawFileSeam& raw = *GetSeams().raw;
  raw.WriteNote(Text(25852));
  raw.WriteNote(Text(25870) + m_texts[0]);
  raw.WriteNote(Text(25871) + m_texts[1]);
  if (TravIsPresent(st.TravClosingPoint) || TravIsPresent(st.TravClosingStation)) {
    CString t;
    if (TravIsPresent(st.TravClosingPoint)) t.Format(Text(25872).GetString(), st.TravClosingPoint.name);
    else t.Format(Text(25873).GetString(), Angle(st.TravRefAzimuth).GetString());
    raw.WriteNote(t);
    if (TravIsPresent(st.TravClosingStation)) {
      t.Format(Text(25874).GetString(), st.TravClosingStation.name);
      raw.WriteNote(t);
    }
  }
  raw.WriteNote(Text(25875) + m_texts[2]);
  raw.WriteNote(CString(L' ', 29) + m_texts[3]);
  raw.WriteNote(Text(25876) + m_texts[4]);
  raw.WriteNote(Text(25877) + m_texts[5]);
  raw.WriteNote(Text(25878) + m_texts[6]);
  raw.WriteNote(Text(25879) + m_texts[7]);
}

// The common gate of the adjustments: an undefined closing refuses even when ask is 0, which skips
// only the question.
int CTravCloseDlg::Ask(int questionId, int ask) {
  if (!m_bClosingDefined) return 0;
  if (ask && !host::AskYesNo(Text(25880), Text(questionId))) return 0;
  return 1;
}

// After the adjusted-point records: the whole file recomputed (which rebuilds the list and
// the traverse fields), the closing definition put back, the figures again.
void CTravCloseDlg::Finish(int noteId) {
  (void)noteId;
  TSC_STAT& st = State();
  // Copied by value because the re-reading rewrites these fields in place.
  const PNT station = st.TravClosingStation, point = st.TravClosingPoint;
  const double azimuth = st.TravRefAzimuth;
  // While this is set, the definition dialog ignores edit fields losing the focus, so typed texts
  // cannot alter the traverse fields during the pass.
  m_define.m_bBusy = 1;
  const int reread = GetSeams().raw->ProcessFile(3);
  m_define.m_bBusy = 0;
  st.TravClosingStation = station, st.TravClosingPoint = point, st.TravRefAzimuth = azimuth;
  // When the file cannot be re-read the figures come from the list as adjusted.
  if (reread) TakeJobPositions();
  ComputeClosure();
}

// Shares the linear misclosure by leg length, as a running sum. With a length of 400 and known
// minus computed north of 0.08, a first leg of 100 moves its end by 0.02 and a second of 100 by
// 0.04.
int CTravCloseDlg::CompassAdjust(int ask) {
  if (!Ask(25881, ask)) return 0;
  TSC_STAT& st = State();
  RawFileSeam& raw = *GetSeams().raw;
  WriteClosureNotes();
  raw.WriteNote(Text(25882));
  const PNT known = *m_pKnown, computed = *m_pComputed;
  double cN = 0.0, cE = 0.0;
  const PNT* prev = nullptr;
  for (auto& r : m_define.GetStations()) {
    if (r->kind == 1) {
      prev = &r->point;
      continue;
    }
    if (!IsLegEnd(r->kind) || !prev) continue;
    const double legLength = dist(prev, &r->point);
    prev = &r->point;
    // A traverse without length has nothing to share by, and dividing would fail.
    if (st.TravLength > 0.0) {
      cN += (known.N - computed.N) * legLength / st.TravLength;
      cE += (known.E - computed.E) * legLength / st.TravLength;
    }
    // The correction goes into a copy, so the next leg is still measured between unadjusted points
    // and the legs add up to TravLength.
    PNT adjusted = r->point;
    if (r->kind == 2 || (r->kind == 3 && st.TravClosingKind == 5)) {
      adjusted.N += cN;
      adjusted.E += cE;
    } else {
      // The end of the traverse takes the known coordinates themselves, so rounding in the running
      // sum cannot leave a remainder.
      adjusted.N = known.N;
      adjusted.E = known.E;
    }
    raw.WriteAdjustedPoint(adjusted);
  }
  Finish(25882);
  return 1;
}

// Spreads the angular misclosure evenly over the measured angles and recomputes the points leg by
// leg. Both conditions are tested before the question, so the user is not asked about an
// adjustment that cannot be made.
int CTravCloseDlg::AngularAdjust(int ask) {
  if (!m_bClosingStationKnown || !defined(m_dAngular)) return 0;
  if (!Ask(25884, ask)) return 0;
  TSC_STAT& st = State();
  RawFileSeam& raw = *GetSeams().raw;
  WriteClosureNotes();
  raw.WriteNote(Text(25885));
  CTravDefineDlg::Stations& list = m_define.GetStations();
  // Legs: azimuth and length from the previous leg end.
  const PNT* prev = nullptr;
  int angles = 0;
  for (auto& r : list) {
    if (r->kind >= 1 && r->kind <= 3) ++angles;
    if (r->kind == 1) {
      prev = &r->point;
      continue;
    }
    if (r->kind < 2 || r->kind > 5 || !prev) continue;
    // From here the observation holds an azimuth, not a turned angle. All legs must be taken
    // before the second loop, which moves the points they are derived from.
    r->obs.HorizAngle = azm(prev, &r->point);
    r->obs.Zenith = kNull;
    r->obs.SlopeDist = dist(prev, &r->point);
    prev = &r->point;
  }
  // The measured angles are the start's, each traverse station's and the end station's.
  const double k = angles > 0 ? m_dAngular / angles : 0.0;
  double w = 0.0;
  prev = nullptr;
  for (auto& r : list) {
    if (r->kind == 1) {
      prev = &r->point;
      continue;
    }
    if (r->kind < 2 || r->kind > 5 || !prev) continue;
    // The correction builds up because turning one angle swings all later legs. A misclosure of
    // 0.02 over 4 angles gives k = 0.005, so the first three legs turn by -0.005, -0.010 and
    // -0.015.
    w -= k;
    const double z = r->point.Z;
    // The closing sight, kind 4 or 5, takes the reference azimuth itself, which uses up the last
    // angle's share.
    const double azimuth = r->kind <= 3 ? r->obs.HorizAngle + w : st.TravRefAzimuth;
    PNT moved = r->point;
    dcalc_trav(prev, azimuth, r->obs.SlopeDist, &moved);
    // The old elevation is put back, so only the position changes here. The next leg then starts
    // from this moved point.
    r->point.N = moved.N, r->point.E = moved.E, r->point.Z = z;
    raw.WriteAdjustedPoint(r->point);
    prev = &r->point;
  }
  Finish(25885);
  return 1;
}

// Works like the compass rule, but on Z alone: known minus computed of 0.06 over a length of 300
// raises the end of a first leg of 100 by 0.02.
int CTravCloseDlg::ElevationAdjust(int ask) {
  if (!defined(m_dElevation)) return 0;
  if (!Ask(25887, ask)) return 0;
  TSC_STAT& st = State();
  RawFileSeam& raw = *GetSeams().raw;
  WriteClosureNotes();
  raw.WriteNote(Text(25888));
  const PNT known = *m_pKnown, computed = *m_pComputed;
  double cZ = 0.0;
  PNT prevPoint{};
  bool started = false;
  for (auto& r : m_define.GetStations()) {
    if (r->kind == 1) {
      prevPoint = r->point, started = true;
      continue;
    }
    if (!IsLegEnd(r->kind) || !started) continue;
    const double legLength = dist(&prevPoint, &r->point);
    // Copied before Z is changed below, so the next leg starts from the unadjusted point.
    prevPoint = r->point;
    if (st.TravLength > 0.0) cZ += (known.Z - computed.Z) * legLength / st.TravLength;
    if (r->kind == 2 || (r->kind == 3 && st.TravClosingKind == 5)) r->point.Z += cZ;
    else r->point.Z = known.Z;
    raw.WriteAdjustedPoint(r->point);
  }
  Finish(25888);
  return 1;
}

void CTravCloseDlg::ShowTexts() {
  // The figures can be computed before there is a window; the texts then wait in m_texts.
  if (!GetSafeHwnd()) return;
  for (int i = 0; i < 8; ++i) SetDlgItemText(kTextIds[i], m_texts[i]);
  if (CWnd* w = GetDlgItem(kCompass)) w->EnableWindow(m_bClosingDefined);
  // This key follows the closing definition only; when an elevation is undefined, ElevationAdjust
  // itself returns without doing anything.
  if (CWnd* w = GetDlgItem(kElevationAdjust)) w->EnableWindow(m_bClosingDefined);
  if (CWnd* w = GetDlgItem(kAngularAdjust)) w->EnableWindow(m_bClosingDefined && m_bClosingStationKnown);
}

BOOL CTravCloseDlg::OnInitDialog() {
  SetTitle(Text(25852));
  SetKeyLayout(2);
  SetRightKey(GetAltRightKeyText(), -1);
  SetHelpPage(L"traverse_report.htm");
  CMeasureDialog::OnInitDialog();
  SetDlgItemText(kCompass, Text(25854));
  SetDlgItemText(kAngularAdjust, Text(25858));
  SetDlgItemText(kElevationAdjust, Text(25856));
  Start();
  return TRUE;
}

BOOL CTravCloseDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
    switch (LOWORD(static_cast<DWORD>(wParam))) {
      case kCompass: CompassAdjust(); return TRUE;
      case kAngularAdjust: AngularAdjust(); return TRUE;
      case kElevationAdjust: ElevationAdjust(); return TRUE;
      default: break;
    }
  }
  return CMeasureDialog::OnCommand(wParam, lParam);
}

void CTravCloseDlg::OnCancel() {
  // Leaving always records the closure, and after an adjustment these are the new figures.
  WriteClosureNotes();
  CMeasureDialog::OnCancel();
}
