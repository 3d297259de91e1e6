/*
 * Rotates, translates and scales the job points selected in a grid, in that order, and can take
 * the latest run back. ReadFields turns the typed texts into member values, and UpdateFields
 * writes the values back as formatted text. OnOK runs ReadFields, ComposeShift and ApplyTransform
 * in turn; the last makes three passes over the selected names through ApplyToGridSelection, which
 * stores each point back into the job. The passes share m_names, m_undo and m_refused, so each
 * works on what the one before it left.
 */
#include "app/cogo/PageRotTrans.h"

#include <algorithm>
#include <cmath>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/PromptCalls.h"
#include "app/jobdata/SvPnts.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/EditEx.h"
#include "tools/base/LoadStr.h"
#include "tools/calc/DCalc.h"

namespace {
constexpr double kNull = -99999999.0;

CString Text(UINT id) { return CString(CLoadStr(id)); }

// Null when there is no application; callers must check before they format or parse.
CSurveyUtility* UnitsOf() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}

// An empty name is this page's mark for a point that is not set.
bool HasPoint(const PNT& p) { return p.name[0] != L'\0'; }

// What a field holds and how it is shown and read.
enum Kind { kPoint, kAngleValue, kDirection, kShift, kDistanceValue, kFactor };
struct FieldInfo {
  int id;
  Kind kind;
  unsigned flags;
};
// The order must match kFieldIds and the arrays in UpdateFields: one index serves m_text, m_shown
// and m_edit as well, and ReadFields and WriteNotes use it as plain numbers, such as 6 to 8 for
// the shifts and 12 for the scale factor.
constexpr FieldInfo kFields[CPageRotTrans::kFieldCount] = {{CPageRotTrans::kRotPivot, kPoint, 312},
                                                           {CPageRotTrans::kAngle, kAngleValue, 256},
                                                           {CPageRotTrans::kFromAzimuth, kDirection, 258},
                                                           {CPageRotTrans::kToAzimuth, kDirection, 258},
                                                           {CPageRotTrans::kFromPoint, kPoint, 312},
                                                           {CPageRotTrans::kToPoint, kPoint, 312},
                                                           {CPageRotTrans::kShift0, kShift, 256},
                                                           {CPageRotTrans::kShift1, kShift, 256},
                                                           {CPageRotTrans::kShiftZ, kShift, 256},
                                                           {CPageRotTrans::kBearing, kDirection, 258},
                                                           {CPageRotTrans::kDistance, kDistanceValue, 260},
                                                           {CPageRotTrans::kScalePivot, kPoint, 312},
                                                           {CPageRotTrans::kScale, kFactor, 256}};

// The controls of the three groups; the first is the group's anchor.
const int kRotateGroup[] = {2730, 2739, 995, 1195, 1202, 2733, 993, 2736, 2738, 2737, 752};
const int kTranslateGroup[] = {2732, 2740, 1003, 2741, 1001, 2734, 999, 2735, 997, 2801, 796, 2708, 1004, 2709, 1005};
const int kScaleGroup[] = {2731, 2742, 991, 1049, 836};

// Where the layout of a group starts: its anchor's top-left corner in client pixels.
CPoint AnchorOf(CWnd* dialog, int id) {
  CWnd* w = dialog->GetDlgItem(id);
  if (!w) return CPoint(0, 0);
  CRect r;
  w->GetWindowRect(&r);
  dialog->ScreenToClient(&r);
  return r.TopLeft();
}
}  // namespace

const int CPageRotTrans::kFieldIds[kFieldCount] = {kRotPivot, kAngle,      kFromAzimuth, kToAzimuth, kFromPoint,
                                                   kToPoint,  kShift0,     kShift1,      kShiftZ,    kBearing,
                                                   kDistance, kScalePivot, kScale};

// GetWindowRect gives screen coordinates while MoveWindow expects those of the parent's client
// area, hence the conversion. A missing dialog or control is ignored.
void OffsetControl(CWnd* dialog, int control, int dx, int dy) {
  CWnd* w = dialog ? dialog->GetDlgItem(control) : nullptr;
  if (!w) return;
  CRect r;
  w->GetWindowRect(&r);
  dialog->ScreenToClient(&r);
  r.OffsetRect(dx, dy);
  w->MoveWindow(r.left, r.top, r.Width(), r.Height(), TRUE);
}

CPageRotTrans::CPageRotTrans(UINT templateId, CWnd* parent) : CXGDialog(templateId, parent) {
  for (PNT* p : {&m_rotPivot, &m_from, &m_to, &m_scalePivot, &m_shift}) crds_initPnt(p);
  // The edit objects exist from here on but get their windows only in OnInitDialog;
  // m_bControlsReady tells the two states apart.
  for (auto& e : m_edit) e = std::make_unique<CEditEx>();
}

CPageRotTrans::~CPageRotTrans() = default;

// --- the point operations ---------------------------------------------------------------------

void CPageRotTrans::RotatePoint(const PNT& pivot, double angle, PNT& point) {
  // The pivot is recognised by its name and stays where it is, even when it is part of the
  // selection.
  if (!HasPoint(point) || !std::wcscmp(point.name, pivot.name)) return;
  if (!crds_xyDefined(&point) || !crds_xyDefined(&pivot)) return;
  // A clockwise turn in the plane: the distance from the pivot stays exactly as it was.
  const double a = angle * std::acos(-1.0) / 180.0;
  // The differences are taken first because point.E is overwritten before point.N is worked out.
  // For a pivot at E 100, N 100, a point at E 100, N 110 and an angle of 90, dE = 0 and dN = 10
  // give E 110, N 100.
  const double dE = point.E - pivot.E, dN = point.N - pivot.N;
  const double c = std::cos(a), s = std::sin(a);
  point.E = pivot.E + dE * c + dN * s;
  point.N = pivot.N - dE * s + dN * c;
}

// Plan distances from the pivot are multiplied and the elevation is kept: a pivot at E 100, a
// point at E 110 and a factor of 1.5 give E 115.
void CPageRotTrans::ScalePoint(const PNT& pivot, double factor, PNT& point) {
  if (!HasPoint(point) || !std::wcscmp(point.name, pivot.name)) return;
  if (!crds_xyDefined(&point) || !crds_xyDefined(&pivot)) return;
  point.E = pivot.E + (point.E - pivot.E) * factor;
  point.N = pivot.N + (point.N - pivot.N) * factor;
}

// Each component is added on its own, so a point without an elevation still moves in plan. No
// point is excepted by name here, unlike in the rotation and the scaling.
void CPageRotTrans::TranslatePoint(const PNT& shift, PNT& point) {
  auto add = [](double& v, double d) {
    if (defined(v) && defined(d)) v += d;
  };
  add(point.E, shift.E);
  add(point.N, shift.N);
  add(point.Z, shift.Z);
}

// --- fields -----------------------------------------------------------------------------------

void CPageRotTrans::UpdateFields() {
  CSurveyUtility* u = UnitsOf();
  const PNT* points[kFieldCount] = {&m_rotPivot, nullptr, nullptr, nullptr, &m_from,       &m_to,  nullptr,
                                    nullptr,     nullptr, nullptr, nullptr, &m_scalePivot, nullptr};
  const double values[kFieldCount] = {0, m_dAngle, m_dFromAz,  m_dToAz,     0, 0,       0,
                                      0, 0,        m_dBearing, m_dDistance, 0, m_dScale};
  // FormatCoordinate below takes no value of its own; it formats the deltas handed over here.
  if (u) u->SetCoordinates(m_dDeltaN, m_dDeltaE, m_dDeltaZ);
  for (int i = 0; i < kFieldCount; ++i) {
    CString& t = m_text[i];
    t.Empty();
    const double v = values[i];
    switch (kFields[i].kind) {
      case kPoint: t = points[i]->name; break;
      case kAngleValue:
        if (u && v != kNull) t = u->FormatAngle(v, 0);
        break;
      case kDirection:
        if (u && v != kNull) t = u->FormatAngle(v, 1);
        break;
      case kShift:
        // Fields 6, 7 and 8 are the axes 0, 1 and 2.
        if (u) t = u->FormatCoordinate(i - 6);
        break;
      case kDistanceValue:
        if (u && v != kNull) t = u->FormatDistance(v);
        break;
      case kFactor:
        if (v != kNull) t.Format(L"%.6f", v);
        break;
    }
  }
  // ReadFields compares with this copy to tell an edited field from one that still holds its
  // rounded text.
  for (int i = 0; i < kFieldCount; ++i) m_shown[i] = m_text[i];
  m_bShowValues = 1;
  if (!GetSafeHwnd() || !m_bControlsReady) return;
  // While this flag is up OnCommand ignores EN_KILLFOCUS, so filling the controls cannot start
  // ReadFields halfway through.
  m_bFilling = 1;
  for (int i = 0; i < kFieldCount; ++i) {
    m_edit[i]->SetWindowText(m_text[i]);
    m_edit[i]->Init(kFields[i].flags, this);
  }
  m_bFilling = 0;
}

// The directions (flags 258, which contain 2) and the distance (260, which contains 4) can deliver
// a stored value; the angle field has 256, with neither bit, and is parsed from its text. Without
// a survey utility the value is undefined.
double CPageRotTrans::ReadValue(int index, bool angle) {
  CSurveyUtility* u = UnitsOf();
  if (!u) return kNull;
  const unsigned flags = kFields[index].flags;
  // A value a tool of the field delivered is taken exactly, not from its rounded text.
  if ((flags & 2u || flags & 4u) && m_bControlsReady && m_edit[index]->HasValue() && m_edit[index]->GetSafeHwnd())
    return m_edit[index]->GetValue();
  return angle ? u->ParseAngle(m_text[index], 0, 0) : u->ParseDistance(m_text[index], 0, 0);
}

// The order of the steps matters: fetch the texts, look up the points, strip old text from in
// front of new, take over the changed values, then show the result. Before the controls are ready
// the texts in m_text are used as they stand.
void CPageRotTrans::ReadFields() {
  CSurveyUtility* u = UnitsOf();
  for (int i = 0; i < kFieldCount; ++i) {
    if (GetSafeHwnd() && m_bControlsReady) m_edit[i]->GetWindowTextW(m_text[i]);
    m_text[i].Trim();
  }
  PNT* points[] = {&m_rotPivot, &m_from, &m_to, &m_scalePivot};
  const int pointFields[] = {0, 4, 5, 11};
  for (int k = 0; k < 4; ++k) {
    const CString& name = m_text[pointFields[k]];
    PNT& p = *points[k];
    // An unchanged name keeps the copy already held, which may be older than the job;
    // ApplyTransform reads the points again before it uses their coordinates.
    if (name == p.name) continue;
    // Emptied before the search, so a name the job does not know leaves no point set and
    // UpdateFields clears its field.
    crds_initPnt(&p);
    if (name.IsEmpty()) continue;
    CSvPnts* access = tw::jobdata::CurrentPointAccess();
    if (CgPointLQ* found = access ? access->FindPoint(name) : nullptr) found->getPnt(&p);
    else tw::jobdata::prompts::ShowNotice(Text(25072), Text(25073));
  }
  // A value typed after the shown one (the caret left at the end of a filled field, "0.000m1")
  // is the value meant: the shown text goes.
  for (int i = 0; i < kFieldCount; ++i) {
    const CString& shown = m_shown[i];
    if (kFields[i].kind == kPoint || shown.IsEmpty() || m_text[i].GetLength() <= shown.GetLength() ||
        m_text[i].Left(shown.GetLength()) != shown)
      continue;
    m_text[i] = m_text[i].Mid(shown.GetLength());
    m_text[i].Trim();
  }
  // Only a text the surveyor changed is read again: the shown text is rounded.
  auto changed = [this](int i) { return m_text[i] != m_shown[i]; };
  if (changed(1)) m_dAngle = ReadValue(1, true);
  if (changed(2)) m_dFromAz = ReadValue(2, true);
  if (changed(3)) m_dToAz = ReadValue(3, true);
  if (u) {
    // The utility is given both plan deltas, so it and not this page settles which of them the
    // first and the second field stand for.
    if (changed(6)) u->PutFirstCoordinate(u->ParseDistance(m_text[6], 0, 0), nullptr, &m_dDeltaN, &m_dDeltaE);
    if (changed(7)) u->PutSecondCoordinate(u->ParseDistance(m_text[7], 0, 0), nullptr, &m_dDeltaN, &m_dDeltaE);
    if (changed(8)) u->PutElevation(u->ParseDistance(m_text[8], 0, 0), nullptr, &m_dDeltaZ);
  }
  if (changed(9)) m_dBearing = ReadValue(9, true);
  if (changed(10)) m_dDistance = ReadValue(10, false);
  if (changed(12) && u) {
    const double f = m_text[12].IsEmpty() ? kNull : u->ReadDistance(m_text[12], 0, 0);
    // Scaling by zero or less folds the points onto the pivot: such a factor is refused. An
    // emptied field gives no scaling.
    if (m_text[12].IsEmpty()) m_dScale = kNull;
    else if (f == kNull || !std::isfinite(f) || f <= 0.0) tw::jobdata::prompts::ShowNotice(GetTitle(), Text(63100));
    else m_dScale = f;
  }
  // Shows what was accepted: a refused scale factor gives way to the previous one, and the new
  // texts become the ones later edits are compared with.
  UpdateFields();
}

// The text must go into the control as well, because ReadFields fetches the texts from there once
// the controls are ready. The read that follows covers all fields, as it does when a field loses
// the focus.
void CPageRotTrans::EnterField(int id, const CString& text) {
  for (int i = 0; i < kFieldCount; ++i) {
    if (kFieldIds[i] != id) continue;
    m_text[i] = text;
    if (GetSafeHwnd() && m_bControlsReady) m_edit[i]->SetWindowText(text);
  }
  ReadFields();
}

CString CPageRotTrans::FieldText(int id) const {
  for (int i = 0; i < kFieldCount; ++i)
    if (kFieldIds[i] == id) return m_text[i];
  return CString();
}

// 0 shows the rotation, 1 the translation and 2 the scaling; other values are ignored. The mode
// only chooses what is on show: ApplyTransform considers all three operations whatever the mode
// is.
void CPageRotTrans::SetMode(int mode) {
  if (mode < 0 || mode > 2) return;
  m_nMode = mode;
  UpdateModeButtons();
}

// Unlike the mode, the form affects the result: with 1 ApplyTransform works the angle out from the
// two azimuths and overwrites m_dAngle. Any value but 1 selects the typed angle.
void CPageRotTrans::SetRotationForm(int form) {
  m_nForm = form == 1 ? 1 : 0;
  if (GetSafeHwnd()) CheckRadioButton(kByAngle, kByAzimuths, m_nForm == 1 ? kByAzimuths : kByAngle);
  m_bLayoutDirty = 1;
  if (GetSafeHwnd()) Invalidate();
}

void CPageRotTrans::UpdateModeButtons() {
  for (int i = 0; i < 3; ++i)
    if (m_modeButtons[i].GetSafeHwnd()) m_modeButtons[i].SetCheck(i == m_nMode ? 1 : 0);
  m_bLayoutDirty = 1;
  if (GetSafeHwnd()) Invalidate();
}

// --- restart, apply, undo ---------------------------------------------------------------------

void CPageRotTrans::Restart(CGridCtrl* grid) {
  m_pGrid = grid;
  m_bLayoutDirty = 1;
  if (!m_bStarted) {
    m_bStarted = 1;
    return;
  }
  if (tw::jobdata::prompts::AskYesNo(Text(23410), Text(23418)) != 1) return;
  for (PNT* p : {&m_rotPivot, &m_from, &m_to, &m_scalePivot}) crds_initPnt(p);
  // Together with the scale of 1 below these are the neutral values: applied unchanged, they make
  // ApplyTransform return -1.
  m_dDeltaE = m_dDeltaN = m_dDeltaZ = 0;
  m_dBearing = m_dDistance = m_dAngle = m_dFromAz = m_dToAz = 0;
  m_dScale = 1.0;
  UpdateFields();
}

// Brings a held copy up to date with the job. A point that is gone is emptied, which the HasPoint
// tests in ApplyTransform then read as not set. The search must come before crds_initPnt, because
// the name to look for is in p itself.
bool CPageRotTrans::Reread(PNT& p) const {
  if (!HasPoint(p)) return false;
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  CgPointLQ* found = access ? access->FindPoint(p.name) : nullptr;
  if (!found) {
    crds_initPnt(&p);
    return false;
  }
  crds_initPnt(&p);
  found->getPnt(&p);
  return true;
}

void CPageRotTrans::Note(UINT text, const CString& value) {
  tw::jobdata::GetSeams().raw->WriteNote(Text(text) + value);
}

// Records the request as it was entered, before any point moves. Most values are taken as text
// from m_text, so the fields must have been formatted by UpdateFields first.
void CPageRotTrans::WriteNotes() {
  CSurveyUtility* u = UnitsOf();
  Note(23419, CString());
  if (HasPoint(m_rotPivot)) {
    Note(23420, m_rotPivot.name);
    if (m_nForm == 1) {
      Note(23422, m_text[2]);
      Note(23423, m_text[3]);
    } else {
      Note(23421, m_text[1]);
    }
  }
  if (HasPoint(m_from) && HasPoint(m_to)) {
    Note(23424, m_from.name);
    Note(23425, m_to.name);
  }
  if (u && (m_dDeltaE != 0 || m_dDeltaN != 0 || m_dDeltaZ != 0)) {
    u->SetCoordinates(m_dDeltaN, m_dDeltaE, m_dDeltaZ);
    const UINT texts[3] = {23426, 23427, 23428};
    for (int axis = 0; axis < 3; ++axis)
      Note(texts[axis], u->GetCoordinateLabel(axis, 1, 1, 19) + u->FormatCoordinate(axis));
  }
  if (m_dDistance != 0) {
    Note(23429, m_text[9]);
    Note(23430, m_text[10]);
  }
  if (HasPoint(m_scalePivot)) {
    Note(23431, m_scalePivot.name);
    Note(23432, m_text[12]);
  }
}

// Joins the typed deltas and the bearing-distance leg into one shift by treating the deltas as a
// point and running the leg from it. Deltas of E 2, N 0 with a north azimuth of 90 and a distance
// of 10 give E 12, N 0. If either plan delta is undefined, both count as 0.
void CPageRotTrans::ComposeShift() {
  PNT p;
  crds_initPnt(&p);
  const bool deltas = defined(m_dDeltaE) && defined(m_dDeltaN);
  p.E = deltas ? m_dDeltaE : 0.0;
  p.N = deltas ? m_dDeltaN : 0.0;
  if (defined(m_dBearing) && defined(m_dDistance) && m_dDistance != 0) {
    // The bearing is kept as typed (south azimuths too); the leg runs along its north azimuth.
    CSurveyUtility* u = UnitsOf();
    const double north = u ? u->ToDisplayAzimuth(m_dBearing) : m_dBearing;
    PNT r = p;
    dcalc_trav(&p, north, m_dDistance, &r);
    p = r;
  }
  m_dTotalE = p.E;
  m_dTotalN = p.N;
  // This may still be undefined; ApplyTransform checks it and then uses 0.
  m_dTotalZ = m_dDeltaZ;
}

// Returns 1 when the job took the point. The attributes come from the saved record because
// StorePoint expects them as separate arguments beside the point.
int CPageRotTrans::StoreBack(PNT& p, const Saved& a, int addToUndo) {
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  if (!access) return 0;
  p.owner = nullptr;
  return access->StorePoint(&p, 1, 1, a.role, a.dtm, a.surv, a.zone, a.lineCommand, addToUndo);
}

// One pass over m_names with the operations whose flags are set. The save flag belongs to the
// first pass, while the points still have their old positions, and writeRaw to the last, when the
// positions are final. Points are stored back even if no operation is asked for. Returns how many
// points were stored.
int CPageRotTrans::ApplyToGridSelection(int translate, int rotate, int scale, int save, int writeRaw) {
  tw::jobdata::Seams& seams = tw::jobdata::GetSeams();
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  const int total = static_cast<int>(m_names.size());
  CString text;
  text.Format(CLoadStr(translate ? 23435 : rotate ? 23436 : scale ? 23437 : 23438).GetString(), total);
  tw::jobdata::prompts::BeginProgress(Text(23419), text, total);
  int count = 0, step = 0;
  std::vector<CString> kept;
  for (const CString& name : m_names) {
    tw::jobdata::prompts::StepProgress(++step);
    CgPointLQ* point = access ? access->FindPoint(name) : nullptr;
    // A name the job no longer has drops out of the later passes without being listed as refused.
    if (!point) continue;
    PNT p;
    crds_initPnt(&p);
    point->getPnt(&p);
    // This copy is taken before p is changed, so in the first pass it holds the original position.
    // An attribute without a value becomes 0, and a point geometry of 2 is carried as line command
    // 2333.
    Saved a{p,
            point->hasValue_Role() ? static_cast<int>(point->getRole()) : 0,
            point->hasValue_DTMAttribute() ? static_cast<int>(point->getDTMAttribute()) : 0,
            static_cast<int>(point->getPntSurv()),
            point->hasValue_ZoneNumber() ? static_cast<int>(point->getZoneNumber()) : 0,
            point->getPointGeometry() == 2 ? 2333 : 0};
    if (save) m_undo.push_back(a);
    if (rotate) RotatePoint(m_rotPivot, m_dAngle, p);
    if (translate) TranslatePoint(m_shift, p);
    if (scale) ScalePoint(m_scalePivot, m_dScale, p);
    if (StoreBack(p, a, 1) != 1) {
      // Left out from here on; a point an earlier pass moved goes back to where it was.
      m_refused.push_back(name);
      // In the first pass nothing has been moved yet, so there is nothing to put back.
      if (!save)
        for (Saved& s : m_undo)
          if (name == s.pnt.name) StoreBack(s.pnt, s, 0);
      continue;
    }
    kept.push_back(name);
    if (writeRaw) seams.raw->WriteAdjustedPoint(p);
    // Only noted here; OnOK clears the station setup once all passes are done.
    if (seams.survey->SetupRole(name) != 0) m_bSetupMoved = 1;
    ++count;
  }
  // Swapped after the loop because the loop walks m_names itself. The next pass then sees only the
  // points that were stored in this one.
  m_names.swap(kept);
  tw::jobdata::prompts::EndProgress();
  return count;
}

// Needs m_dTotalE, m_dTotalN and m_dTotalZ from ComposeShift. Returns -1 when there is nothing to
// apply, otherwise the number of points that came through all three passes.
int CPageRotTrans::ApplyTransform() {
  crds_initPnt(&m_shift);
  ClearUndo();
  m_refused.clear();
  m_names.clear();
  // An undefined azimuth makes the angle undefined, which switches the rotation off below.
  if (m_nForm == 1) m_dAngle = defined(m_dFromAz) && defined(m_dToAz) ? difazm(m_dFromAz, m_dToAz) : kNull;
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  auto isJobPoint = [access](const PNT& p) { return HasPoint(p) && access && access->FindPoint(p.name); };
  // Tiny amounts count as none: an angle up to 0.00001 degrees, a factor within 0.00000001 of 1,
  // or a shift component up to 0.000001. A pivot must also be a point the job holds, otherwise its
  // operation is left out.
  m_bRotate = defined(m_dAngle) && std::fabs(m_dAngle) > 1e-5 && isJobPoint(m_rotPivot);
  m_bScale = defined(m_dScale) && std::fabs(1.0 - m_dScale) > 1e-8 && isJobPoint(m_scalePivot);
  const bool twoPoint = isJobPoint(m_from) && isJobPoint(m_to) && std::wcscmp(m_from.name, m_to.name) != 0;
  auto component = [](double v) { return defined(v) && std::fabs(v) > 1e-6; };
  const bool coordShift = component(m_dTotalE) || component(m_dTotalN) || component(m_dTotalZ);
  if (!m_bRotate && !m_bScale && !twoPoint && !coordShift) return -1;

  // The selection is checked before anything moves: the job keeps its control points.
  if (access && m_pGrid)
    for (const CString& name : access->SelectedRowNames(m_pGrid)) {
      CgPointLQ* p = access->FindPoint(name);
      if (!p) continue;
      // Either the present role or the kept one is enough to hold a point back. Names left out
      // here are listed in the closing notice together with those refused during the passes.
      const bool control = (p->hasValue_Role() && p->getRole() == 7) || p->getKeptRole() == 7;
      if (control || CSvPnts::HasForbiddenCharacter(name)) m_refused.push_back(name);
      else m_names.push_back(name);
    }
  WriteNotes();
  tw::jobdata::Seams& seams = tw::jobdata::GetSeams();
  tw::jobdata::prompts::CheckFreeMemory();
  // The passes pump messages for their progress: the page and the grid take no input meanwhile.
  const bool enabled = GetSafeHwnd() && IsWindowEnabled();
  // Only a window that was enabled is disabled, and only that one is enabled again afterwards, so
  // a page or grid that was already disabled stays so.
  if (enabled) EnableWindow(FALSE);
  const bool gridEnabled = m_pGrid && m_pGrid->GetSafeHwnd() && m_pGrid->IsWindowEnabled();
  if (gridEnabled) m_pGrid->EnableWindow(FALSE);
  CgPointsLQ* points = access ? access->GetPoints() : nullptr;
  // Flushing and surface rebuilds are held over all three passes. Both are released further down,
  // so no return may be placed in between.
  if (points) points->SetAutoFlush(0);
  tw::jobdata::ThePointSurfaceKeeper().HoldRebuilds(true);

  Reread(m_rotPivot);
  // This pass runs even without a rotation, because it collects the undo copies. HasPoint is asked
  // again since Reread empties a pivot that has gone.
  ApplyToGridSelection(0, m_bRotate && HasPoint(m_rotPivot), 0, 1, 0);
  // From and To may be in the selection and have just been rotated, so the shift must join their
  // new positions. From at E 100, N 100 and To at E 150, N 120 with a typed total of E 5, N 0 give
  // a shift of E 55, N 20.
  Reread(m_to);
  Reread(m_from);
  const bool both = twoPoint && crds_xyDefined(&m_to) && crds_xyDefined(&m_from);
  m_shift.E = (both ? m_to.E - m_from.E : 0.0) + (defined(m_dTotalE) ? m_dTotalE : 0.0);
  m_shift.N = (both ? m_to.N - m_from.N : 0.0) + (defined(m_dTotalN) ? m_dTotalN : 0.0);
  m_shift.Z = defined(m_dTotalZ) ? m_dTotalZ : 0.0;
  ApplyToGridSelection(1, 0, 0, 0, 0);
  // The scale pivot may have been rotated and shifted with the selection, so its present position
  // is needed.
  Reread(m_scalePivot);
  // This pass runs even without scaling, because it writes the adjusted points to the raw file and
  // yields the final count.
  const int count = ApplyToGridSelection(0, 0, m_bScale && HasPoint(m_scalePivot), 0, 1);

  tw::jobdata::ThePointSurfaceKeeper().HoldRebuilds(false);
  if (points) points->SetAutoFlush(1);
  if (gridEnabled) m_pGrid->EnableWindow(TRUE);
  if (enabled) EnableWindow(TRUE);

  CString text;
  text.Format(CLoadStr(23433).GetString(), count);
  if (!m_refused.empty()) {
    CString names;
    for (const CString& n : m_refused) names += (names.IsEmpty() ? L"" : L", ") + n;
    CString more;
    if (m_refused.size() == 1) more.Format(CLoadStr(63102).GetString(), names.GetString());
    else more.Format(CLoadStr(63101).GetString(), static_cast<int>(m_refused.size()), names.GetString());
    text += L"\n" + more;
  }
  tw::jobdata::prompts::ShowNotice(Text(23410), text);
  return count;
}

void CPageRotTrans::ClearUndo() { m_undo.clear(); }

// Covers the latest run only, because ApplyTransform empties the list when it starts. The restored
// points are written to the raw file as well, so that it follows the job, and a second call finds
// nothing left to restore.
void CPageRotTrans::Undo() {
  tw::jobdata::Seams& seams = tw::jobdata::GetSeams();
  if (m_undo.empty()) {
    tw::jobdata::prompts::ShowNotice(Text(23410), Text(23450));
    return;
  }
  if (tw::jobdata::prompts::AskYesNo(Text(23410), Text(23446)) != 1) return;
  CString text;
  text.Format(CLoadStr(23448).GetString(), static_cast<int>(m_undo.size()));
  tw::jobdata::prompts::BeginProgress(Text(23419), text, static_cast<int>(m_undo.size()));
  seams.raw->WriteNote(Text(23449));
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  CgPointsLQ* points = access ? access->GetPoints() : nullptr;
  if (points) points->SetAutoFlush(0);
  tw::jobdata::ThePointSurfaceKeeper().HoldRebuilds(true);
  int step = 0;
  for (Saved& s : m_undo) {
    tw::jobdata::prompts::StepProgress(++step);
    // The whole point comes back: role, survey type, geometry and zone as they were.
    if (StoreBack(s.pnt, s, 1) == 1) seams.raw->WriteAdjustedPoint(s.pnt);
  }
  tw::jobdata::ThePointSurfaceKeeper().HoldRebuilds(false);
  if (points) points->SetAutoFlush(1);
  tw::jobdata::prompts::EndProgress();
  m_undo.clear();
  seams.figures->DrawAll();
}

// --- the dialog -------------------------------------------------------------------------------

BOOL CPageRotTrans::OnInitDialog() {
  SetTitle(Text(23410));
  SetKeyLayout(3);
  SetLeftKey(Text(23411), 0);
  SetMiddleKey(Text(23412), 0);
  SetRightKey(GetAltRightKeyText2(), 595);
  SetHelpPage(L"rotate_translate_scale_points.htm");
  CXGDialog::OnInitDialog();
  const int buttons[3] = {kRotateButton, kTranslateButton, kScaleButton};
  for (int i = 0; i < 3; ++i) {
    if (!GetDlgItem(buttons[i])) continue;
    const CString caption = Text(23415 + i);
    m_modeButtons[i].Initialize(this, buttons[i], 0, caption.GetString(), 1, 0, 13, 0, 32);
    m_modeButtons[i].SetWindowText(caption);
  }
  for (int i = 0; i < kFieldCount; ++i) {
    m_edit[i]->SubclassDlgItem(kFieldIds[i], this);
    m_edit[i]->Init(kFields[i].flags, this);
  }
  // Raised only after every field has its control; from here on UpdateFields and ReadFields go
  // through the windows.
  m_bControlsReady = 1;
  UpdateModeButtons();
  CheckRadioButton(kByAngle, kByAzimuths, m_nForm == 1 ? kByAzimuths : kByAngle);
  if (CSurveyUtility* u = UnitsOf()) {
    const int labels[3] = {2734, 2735, 2801};
    for (int axis = 0; axis < 3; ++axis) SetDlgItemText(labels[axis], u->GetCoordinateLabel(axis, 1, 0, -1));
  }
  m_bFilling = 1;
  // Values formatted before the window existed are shown now. If UpdateFields has not run, the
  // fields start empty, and a field left empty still matches m_shown, so its value is kept.
  for (int i = 0; i < kFieldCount; ++i) m_edit[i]->SetWindowText(m_bShowValues ? m_text[i] : CString());
  m_bFilling = 0;
  return TRUE;
}

void CPageRotTrans::OnOK() {
  // The field being edited may not have lost the focus yet, so the texts are read once more.
  // ComposeShift must follow, since it works from the values this sets.
  if (GetSafeHwnd() && m_bControlsReady) ReadFields();
  ComposeShift();
  // Cleared before the run because the passes only ever raise it.
  m_bSetupMoved = 0;
  ApplyTransform();
  tw::jobdata::Seams& seams = tw::jobdata::GetSeams();
  seams.figures->DrawAll();
  if (m_bSetupMoved) {
    seams.survey->ClearSetup();
    tw::jobdata::prompts::ShowNotice(Text(23410), Text(23445));
  }
  OnCancel();
}

// OnOK ends here too. Nothing is reset, so the entries and the undo list remain for the next use
// of the page.
void CPageRotTrans::OnCancel() {
  if (GetSafeHwnd()) HideModeless();
  CLindquayApp* app = GetLindquayApp();
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr)
    if (frame->GetSafeHwnd()) frame->SendMessage(WM_COMMAND, 1573, 0);
}

void CPageRotTrans::Layout() {
  CRect r;
  GetClientRect(&r);
  RecalcLayout(&r);
  // Three buttons share the width, the last taking what is left: for a client area 240 wide
  // starting at 0, w is 80, the buttons start at 1, 82 and 163, and the last one ends at 239.
  const int w = (r.right - r.left) / 3;
  const int buttons[3] = {kRotateButton, kTranslateButton, kScaleButton};
  const int lefts[3] = {r.left + 1, r.left + w + 2, r.left + 2 * w + 3};
  for (int i = 0; i < 3; ++i)
    if (CWnd* b = GetDlgItem(buttons[i])) {
      const int right = i == 2 ? r.right - 1 : lefts[i] + w;
      b->MoveWindow(lefts[i], r.top + 2, right - lefts[i], 20);
    }
  auto show = [this](const int* ids, size_t n, bool on) {
    for (size_t i = 0; i < n; ++i)
      if (CWnd* c = GetDlgItem(ids[i])) c->ShowWindow(on ? SW_SHOW : SW_HIDE);
  };
  show(kRotateGroup, std::size(kRotateGroup), m_nMode == 0);
  // The whole group has just been shown, so the rows of the form not in use must be hidden after
  // that and not before.
  if (m_nMode == 0) {
    const int angle[] = {2733, 993}, azimuths[] = {2736, 2738, 2737, 752};
    show(angle, 2, m_nForm == 0);
    show(azimuths, 4, m_nForm == 1);
  }
  show(kTranslateGroup, std::size(kTranslateGroup), m_nMode == 1);
  show(kScaleGroup, std::size(kScaleGroup), m_nMode == 2);
  // The three groups share the rotate group's place.
  const CPoint home = AnchorOf(this, kRotateGroup[0]);
  for (auto [ids, n] : {std::pair<const int*, size_t>{kTranslateGroup, std::size(kTranslateGroup)},
                        std::pair<const int*, size_t>{kScaleGroup, std::size(kScaleGroup)}}) {
    const CPoint at = AnchorOf(this, ids[0]);
    // Once the headings have been given one common place further down, the anchors agree and later
    // calls skip this move.
    if (at == home) continue;
    for (size_t i = 0; i < n; ++i) OffsetControl(this, ids[i], home.x - at.x, home.y - at.y);
  }
  // Then each group's rows fit the screen: a heading, and a label and its field per row.
  const int labelW = std::max(60, r.Width() * 2 / 5), fieldX = r.left + 6 + labelW;
  // For a width of 240 starting at 0 the label takes 96, the field starts at 102 and is 134 wide.
  // The lower limits keep both usable on a very narrow screen.
  const int fieldW = std::max(20, static_cast<int>(r.right) - 4 - fieldX);
  auto row = [&](int y, int label, int field) {
    if (CWnd* l = GetDlgItem(label)) l->MoveWindow(r.left + 4, y + 3, labelW, 16);
    if (CWnd* f = GetDlgItem(field)) f->MoveWindow(fieldX, y, fieldW, 20);
  };
  const int top = r.top + 28;
  for (int heading : {2730, 2732, 2731})
    if (CWnd* h = GetDlgItem(heading)) h->MoveWindow(r.left + 4, top, r.Width() - 8, 16);
  row(top + 20, 2739, 995);
  const int half = r.Width() / 2;
  if (CWnd* b = GetDlgItem(kByAngle)) b->MoveWindow(r.left + 4, top + 44, half - 6, 18);
  if (CWnd* b = GetDlgItem(kByAzimuths)) b->MoveWindow(r.left + half, top + 44, half - 4, 18);
  // The typed angle and the first azimuth share this place, since only one of the two forms is
  // visible at a time.
  row(top + 66, 2733, 993);
  row(top + 66, 2736, 2738);
  row(top + 90, 2737, 752);
  const int shiftRows[7][2] = {{2740, 1003}, {2741, 1001}, {2734, 999}, {2735, 997},
                               {2801, 796},  {2708, 1004}, {2709, 1005}};
  // The seven rows lie 24 pixels apart, from top + 20 to top + 164.
  for (int i = 0; i < 7; ++i) row(top + 20 + i * 24, shiftRows[i][0], shiftRows[i][1]);
  row(top + 20, 2742, 991);
  row(top + 44, 1049, 836);
  m_bLayoutDirty = 0;
}

// Changes of mode or form only raise the flag and invalidate the page, so several in a row cost a
// single layout here. Layout clears the flag.
void CPageRotTrans::OnPaint() {
  const bool dirty = m_bLayoutDirty != 0;
  CXGDialog::OnPaint();
  if (dirty) Layout();
}

BOOL CPageRotTrans::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam)), code = HIWORD(static_cast<DWORD>(wParam));
  switch (id) {
    case kRotateButton: SetMode(0); return TRUE;
    case kTranslateButton: SetMode(1); return TRUE;
    case kScaleButton: SetMode(2); return TRUE;
    case kByAngle: SetRotationForm(0); return TRUE;
    case kByAzimuths: SetRotationForm(1); return TRUE;
    case kMiddleKey: Undo(); return TRUE;
    default: break;
  }
  // Leaving one field reads all of them, which also rewrites their texts; the m_bFilling test
  // keeps that rewriting from starting another read.
  if (code == EN_KILLFOCUS && !m_bFilling &&
      std::find(std::begin(kFieldIds), std::end(kFieldIds), id) != std::end(kFieldIds)) {
    ReadFields();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}
