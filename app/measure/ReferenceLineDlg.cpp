/*
 * Turns typed distances, a bearing, a height and two sightings into a station by way of
 * ReferenceLineCompute. Typed values and sightings both end in Refresh, which recomputes m_line
 * and then writes the texts and key states from it. A measure key notes which point is meant and
 * hides the dialog; AddObservation files the sighting that comes back under that point and shows
 * the dialog again. OnOK leaves through OnCancel once the station is applied, so the sketch, the
 * prompt and the tool bars are put back in one place.
 */
#include "app/measure/ReferenceLineDlg.h"

#include <cassert>
#include <cmath>

#include "app/measure/InstrumentCalls.h"
#include "app/measure/HostCalls.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/MainFrameCalls.h"
#include "app/measure/MapCalls.h"

using namespace tw::measure;

namespace {

CString Text(int id) { return host::Text(id); }

constexpr double kRadToDeg = 57.295779513093144;

}  // namespace

CReferenceLineDlg::CReferenceLineDlg() : CMeasureDialog(host::IsLandscape() ? kLandscape : kPortrait) {}

void CReferenceLineDlg::Reset() {
  ReferenceLine& l = m_line;
  l.instrumentHeight = l.bearing = l.first = l.separation = l.last = kNull;
  m_bMeasuredA = m_bMeasuredB = 0;
  l.pointsComputed = l.stationSolved = 0;
  Refresh();
}

void CReferenceLineDlg::AddObservation(TSObservation obs) {
  assert(tw::IsUiThread());
  if (m_nCurrentPoint == 0) m_line.obsA = obs, m_bMeasuredA = 1;
  else m_line.obsB = obs, m_bMeasuredB = 1;
  ShowModeless(1);
  Refresh();
}

// Law of cosines for the angle at A, in degrees. With dSA 3, dAB 4 and dSB 5, c is (9 + 16 - 25) /
// 24 = 0 and the angle is 90.
double CReferenceLineDlg::AngleAtFirstPoint(double dSA, double dAB, double dSB) {
  double c = (dSA * dSA + dAB * dAB - dSB * dSB) / (2.0 * dSA * dAB);
  // Rounding, or three lengths that cannot close a triangle, can push c past 1 or -1, where acos
  // gives NaN; the limit yields 0 or 180 degrees instead.
  c = std::fmax(-1.0, std::fmin(1.0, c));
  return std::acos(c) * kRadToDeg;
}

void CReferenceLineDlg::Compute() {
  // Only sightings measured since the last reset count.
  ReferenceLine work = m_line;
  const TSObservation none{kNull, kNull, kNull, 0.0};
  if (!m_bMeasuredA) work.obsA = none;
  if (!m_bMeasuredB) work.obsB = none;
  ReferenceLineCompute(&work);
  // The blanks were meant for the computation alone. The stored sightings go back into the copy
  // before it replaces m_line, otherwise an unmeasured one would be overwritten with nulls.
  work.obsA = m_line.obsA, work.obsB = m_line.obsB;
  m_line = work;
}

void CReferenceLineDlg::Refresh() {
  Compute();
  m_strHeight = host::FormatDistance(m_line.instrumentHeight);
  m_strSeparation = host::FormatDistance(m_line.separation);
  m_strFirst = host::FormatDistance(m_line.first);
  m_strLast = host::FormatDistance(m_line.last);
  m_strBearing = host::FormatAngle(m_line.bearing);
  m_strResult.Empty();
  if (m_line.stationSolved) m_strResult.Format(L"Error: %ls", host::FormatDistance(m_line.misfit).GetString());
  // The strings above are kept up to date without a window too; OnInitDialog calls Refresh again
  // to bring them into the controls.
  if (!GetSafeHwnd()) return;
  if (CButton* apply = GetKey(0)) apply->EnableWindow(m_line.stationSolved ? TRUE : FALSE);
  if (CButton* map = GetKey(2)) map->EnableWindow(m_line.pointsComputed ? TRUE : FALSE);
  UpdateKeys();
  SetDlgItemText(kHeight, m_strHeight);
  SetDlgItemText(kSeparation, m_strSeparation);
  SetDlgItemText(kFirst, m_strFirst);
  SetDlgItemText(kLast, m_strLast);
  SetDlgItemText(kBearing, m_strBearing);
  SetDlgItemText(kResult, m_strResult);
}

BOOL CReferenceLineDlg::OnInitDialog() {
  SetTitle(Text(15050));
  SetHelpPage(L"reference-line.htm");
  SetKeyLayout(3);
  SetLeftKey(Text(15051), -1);
  SetMiddleKey(Text(15052), 2712);
  SetRightKey(GetAltRightKeyText(), -1);
  CMeasureDialog::OnInitDialog();
  SetDlgItemText(kMeasureA, Text(63000));
  SetDlgItemText(kMeasureB, Text(63001));
  m_height.SubclassDlgItem(kHeight, this);
  m_separation.SubclassDlgItem(kSeparation, this);
  m_bearing.SubclassDlgItem(kBearing, this);
  m_first.SubclassDlgItem(kFirst, this);
  m_last.SubclassDlgItem(kLast, this);
  m_height.Init(256);
  m_bearing.Init(258);
  m_separation.Init(260);
  m_first.Init(260);
  m_last.Init(260);
  m_bClosing = false;
  Refresh();
  return TRUE;
}

double* CReferenceLineDlg::ValueOf(int id) {
  switch (id) {
    case kHeight: return &m_line.instrumentHeight;
    case kSeparation: return &m_line.separation;
    case kBearing: return &m_line.bearing;
    case kFirst: return &m_line.first;
    case kLast: return &m_line.last;
    default: return nullptr;
  }
}

void CReferenceLineDlg::StartMeasure(int point) {
  // Must be set before the dialog hides: AddObservation has no other way to tell whose sighting
  // arrives.
  m_nCurrentPoint = point;
  map::SetMessage(Text(point == 0 ? 15053 : 15054));
  mainframe::ShowMeasureToolbar(0);
  HideModeless();
}

void CReferenceLineDlg::DrawSketch() {
  map::ClearSketch(kSketch);
  if (!m_line.pointsComputed) return map::Update();
  MapSketch sketch;
  sketch.markers.push_back({m_line.C, 3, 1.0, 0, 0.0});
  sketch.markers.push_back({m_line.D, 3, 1.0, 0, 0.0});
  sketch.lines.push_back({m_line.A, m_line.B, 3, "----"});
  PNT low = m_line.A, high = m_line.B;
  if (m_line.stationSolved) {
    const PNT& s = m_line.S;
    sketch.symbols.push_back({s, 2866});
    low.N = std::fmin(std::fmin(low.N, high.N), s.N), low.E = std::fmin(std::fmin(low.E, high.E), s.E);
    // low has already been overwritten, so A is read from m_line again. With A at N 5000, B at
    // 4990 and S at 4980, low.N is now 4980, and taking the maximum from it would give 4990 and
    // leave A outside the zoom.
    high.N = std::fmax(std::fmax(m_line.A.N, high.N), s.N), high.E = std::fmax(std::fmax(m_line.A.E, high.E), s.E);
  }
  map::DrawSketch(kSketch, sketch);
  map::ZoomToPoints(low, high);
  map::Update();
}

void CReferenceLineDlg::OnShowMap() {
  if (!m_line.pointsComputed) return;
  DrawSketch();
  map::SetMessage(CString());
  HideModeless();
  mainframe::ShowMapViewBar(this);
}

BOOL CReferenceLineDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (code == EN_KILLFOCUS) {
    if (double* v = ValueOf(id)) {
      // Both calls hang on the flag: while the dialog closes, a field losing the focus neither
      // changes m_line nor recomputes.
      if (!m_bClosing) ReadValue(id, *v, id == kBearing), Refresh();
      return CMeasureDialog::OnCommand(wParam, lParam);
    }
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case kMeasureA: StartMeasure(0); return TRUE;
      case kMeasureB: StartMeasure(1); return TRUE;
      case kMiddleKey: OnShowMap(); return TRUE;
      default: break;
    }
  }
  return CMeasureDialog::OnCommand(wParam, lParam);
}

void CReferenceLineDlg::OnOK() {
  // A value typed and not yet left counts.
  if (GetSafeHwnd())
    for (int id : {kHeight, kSeparation, kBearing, kFirst, kLast}) ReadValue(id, *ValueOf(id), id == kBearing);
  Refresh();
  if (!m_line.stationSolved) return;
  SurveyManager* m = SurveyManager::Instance();
  // If the manager does not take the station, the dialog stays open with its values.
  if (!m || !m->ApplyReferenceLine(m_line)) return;
  OnCancel();
}

void CReferenceLineDlg::OnCancel() {
  // Hiding the window can take the focus from an edit field and so send EN_KILLFOCUS; the flag
  // covers that moment and is cleared at the end because the same object is shown again.
  m_bClosing = true;
  map::ClearSketch(kSketch);
  map::Update();
  map::SetMessage(CString());
  mainframe::ShowMeasureToolbar(1);
  instrumentbar::ReturnToPersistentMode();
  if (GetSafeHwnd()) HideModeless();
  m_bClosing = false;
}
