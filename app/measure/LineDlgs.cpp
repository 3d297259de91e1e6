/*
 * Runs the offset dialogs that build a new point from measured lines: angle offset, distance
 * offset, two-line intersection and perpendicular point. A shared base keeps one observation and
 * one reduced point per row, and shows them in a grid whose selected row receives the next shot.
 * Prepare files an observation or resets the rows, Refresh then shows them and may move the
 * selection on, and the store key has the point computed and stored with raw notes. Prepare and
 * Refresh work as a pair, because the row counter left by the first is corrected by the second.
 */
#include "app/measure/LineDlgs.h"
#include "app/measure/InstrumentCalls.h"
#include "app/measure/JobPointsCalls.h"
#include "app/measure/MapCalls.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cwchar>

#include "app/measure/HostCalls.h"
#include "app/measure/MeasureCalc.h"
#include "app/measure/SurveyManager.h"
#include "platform/framework/Wnd.h"
#include "platform/grid/GridCtrl.h"
#include "tools/calc/DCalc.h"

using namespace tw::measure;

namespace {

CString Text(int id) { return host::Text(id); }
bool Has(double v) { return v != kNull; }

SurveyManager& Manager() {
  SurveyManager* m = SurveyManager::Instance();
  // The survey manager must exist before any of these dialogs is used.
  assert(m);
  return *m;
}

}  // namespace

// --- the rows and their grid ------------------------------------------------------------------------------

CLineRowsDlg::CLineRowsDlg(UINT templateId, int rows, int titleId, int firstColumnId, int firstRowId)
    : CMeasureDialog(templateId),
      m_nTitle(titleId),
      m_nFirstColumn(firstColumnId),
      m_nFirstRow(firstRowId),
      m_rows(static_cast<size_t>(rows)),
      m_cells(static_cast<size_t>((rows + 1) * 6)) {
  for (auto& r : m_rows) crds_initPnt(&r.point);
}

CLineRowsDlg::~CLineRowsDlg() = default;

// Here the slope distance alone decides, which is why EmptyRow has to clear nothing else. A dialog
// with another test needs an EmptyRow to match it.
bool CLineRowsDlg::IsComplete(int i) const { return Has(m_rows[static_cast<size_t>(i)].obs.SlopeDist); }

int CLineRowsDlg::CompleteCount() const {
  int n = 0;
  for (int i = 0; i < RowCount(); ++i) n += IsComplete(i) ? 1 : 0;
  return n;
}

void CLineRowsDlg::EmptyRow(int i) { Row(i).obs.SlopeDist = kNull; }

void CLineRowsDlg::ReduceRow(int i) {
  MeasuredRow& r = Row(i);
  // Reset first, so a reduction that is skipped or fails leaves undefined coordinates and not
  // those of an earlier shot. LinePoints looks for that state and tries again when storing.
  crds_initPnt(&r.point);
  SurveyManager& m = Manager();
  if (HasLinePoint(i) && m.IsStationReady()) instrument::CalcPoint(r.obs, m.CurrentSetup().Station(), &r.point);
  const double hi = instrument::GetTargetHeight(4);
  // The instrument object keeps heights in metres, so its value is converted to the job unit;
  // without one the height of the current setup is used as it stands.
  r.instrumentHeight = Has(hi) ? host::MetresToJob(hi) : m.CurrentSetup().m_dInstrumentHeight;
}

// Has three uses: reset empties every row, a null observation keeps the selection for the next
// Refresh, and an observation goes into the current row. A shot without both angles empties that
// row.
void CLineRowsDlg::Prepare(const TSObservation* obs, int reset) {
  if (reset) {
    // One before the first row, so the advance in the next Refresh lands on row 0.
    m_nCurrent = -1;
    for (int i = 0; i < RowCount(); ++i) {
      EmptyRow(i);
      crds_initPnt(&Row(i).point);
    }
    return;
  }
  if (!obs) {
    --m_nCurrent;  // the advance of the next refresh keeps the selection
    return;
  }
  if (m_nCurrent < 0 || m_nCurrent >= RowCount()) return;
  Row(m_nCurrent).obs = *obs;
  if (Has(obs->HorizAngle) && Has(obs->Zenith)) ReduceRow(m_nCurrent);
  else EmptyRow(m_nCurrent);
}

// Builds the texts first and touches the grid afterwards, so the cell texts are also correct while
// there is no window. Each call can move the current row, so it must not be used for a mere
// repaint.
void CLineRowsDlg::Refresh() {
  for (int i = 0; i < RowCount(); ++i) {
    // The first six cells are the column headings, so row 0 starts at cell 6 and row 2 at cell 18.
    CString* c = &m_cells[static_cast<size_t>((i + 1) * 6)];
    c[0] = Text(m_nFirstRow + i);
    for (int k = 1; k < 6; ++k) c[k].Empty();
    if (!IsComplete(i)) continue;
    const MeasuredRow& r = Row(i);
    c[1] = host::FormatAngle(r.obs.HorizAngle);
    c[2] = host::FormatAngle(r.obs.Zenith);
    // Tested again because a row can be complete without a distance, as the direction row of the
    // angle offset is.
    if (Has(r.obs.SlopeDist)) c[3] = host::FormatDistance(r.obs.SlopeDist);
    c[4] = host::FormatDistance(r.obs.TargetHeight);
    if (Has(r.instrumentHeight)) c[5] = host::FormatDistance(r.instrumentHeight);
  }
  for (int k = 0; k < 6; ++k) m_cells[static_cast<size_t>(k)] = Text(m_nFirstColumn + k);
  // Steps to the next row and wraps at the end. With three rows, 0 goes to 1 and 2 goes to 0; -1
  // after a reset goes to 0, and so does -2, left by a reset followed by a null observation.
  if (m_bAdvanceOnRefresh) m_nCurrent = m_nCurrent + 1 >= RowCount() || m_nCurrent < -1 ? 0 : m_nCurrent + 1;
  // Dialogs that do not advance here still need the -1 of a reset turned into the first row.
  if (m_nCurrent < 0) m_nCurrent = 0;
  if (!GetSafeHwnd() || !m_grid || !m_grid->GetSafeHwnd()) return;
  CGridCtrl& g = *m_grid;
  for (int row = 0; row <= RowCount(); ++row)
    for (int col = 0; col < 6; ++col) g.SetItemText(row, col, CellText(row, col));
  g.AutoSizeColumns();
  for (int col = 0; col < 6; ++col) g.SetColumnWidth(col, g.GetColumnWidth(col) + 12);
  // Grid row 0 holds the headings, so data row n is grid row n + 1.
  g.SetSelectedRange(m_nCurrent + 1, 0, m_nCurrent + 1, 5, TRUE);
  g.SetFocusCell(m_nCurrent + 1, 0);
  g.Refresh();
  if (CButton* store = GetKey(2)) store->EnableWindow(CanStore() ? TRUE : FALSE);
}

CString CLineRowsDlg::CellText(int row, int col) const { return m_cells[static_cast<size_t>(row * 6 + col)]; }

// Only moves the highlight and does not call Refresh, which would step past the row just chosen.
// Clicks on the heading row are ignored.
void CLineRowsDlg::OnRowClick(int gridRow) {
  if (gridRow < 1 || gridRow > RowCount()) return;
  m_nCurrent = gridRow - 1;
  if (m_grid && m_grid->GetSafeHwnd()) m_grid->SetSelectedRange(gridRow, 0, gridRow, 5, TRUE);
}

BOOL CLineRowsDlg::OnInitDialog() {
  SetTitle(Text(m_nTitle));
  SetKeyLayout(3);
  SetUpKeys();
  SetRightKey(GetAltRightKeyText(), -1);
  SetHelpPage(HelpPage());
  CMeasureDialog::OnInitDialog();
  m_grid = std::make_unique<CGridCtrl>();
  // The size is a placeholder; the layout flag set at the end makes the next paint place the grid
  // properly.
  CGridCtrl& g = *m_grid;
  g.Create(CRect(0, 0, 10, 10), this, kGrid);
  SetUpListGrid(g, 6);
  g.SetRowCount(RowCount() + 1);
  m_bClosing = false;
  // Removes the prompt and the lines that OnOK left on the map for the measurement.
  map::SetMessage(CString());
  map::ClearConstruction();
  // Also advances the selection, so a row filled by Prepare before the dialog opens leaves the
  // following row ready for the next shot.
  Refresh();
  m_bLayoutDirty = 1;
  return TRUE;
}

void CLineRowsDlg::Layout(const CRect& r) {
  if (CWnd* label = GetDlgItem(kLabel)) label->MoveWindow(r.left + 5, r.top + 10, r.Width() - 10, 40);
  // Allows 20 per line including the headings, plus 4: three rows give 84, four rows give 104.
  m_grid->MoveWindow(r.left + 1, r.top + 50, r.Width() - 2, 20 * (RowCount() + 1) + 4);
}

void CLineRowsDlg::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r) || !m_grid) return;
  Layout(r);
  m_grid->ExpandLastColumn();
}

BOOL CLineRowsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const int row = ClickedGridRow(lParam, kGrid);
  if (row >= 0) return OnRowClick(row), TRUE;
  return CMeasureDialog::OnNotify(wParam, lParam, result);
}

BOOL CLineRowsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(static_cast<DWORD>(wParam)) == kStore && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
    // Checked again here although Refresh enables the key, because the rows may have changed
    // since; the click is consumed either way.
    if (CanStore()) OnStore();
    return TRUE;
  }
  return CMeasureDialog::OnCommand(wParam, lParam);
}

// Draws the first two rows, which form the line. A distance alone is not enough, since a row
// measured without a ready station has no coordinates yet.
void CLineRowsDlg::DrawLines() {
  map::ClearConstruction();
  for (int i = 0; i < 2; ++i)
    if (Has(Row(i).obs.SlopeDist) && crds_xyDefined(&Row(i).point)) map::DrawWorkareaPoint(Row(i).point);
  if (Has(Row(0).obs.SlopeDist) && Has(Row(1).obs.SlopeDist) && crds_xyDefined(&Row(0).point) &&
      crds_xyDefined(&Row(1).point))
    map::DrawConstructionLine(Row(0).point, Row(1).point);
  map::Update();
}

void CLineRowsDlg::OnOK() {
  // Set before the dialog goes, so edit fields losing focus while it closes are not read and do
  // not trigger a refresh.
  m_bClosing = true;
  map::SetMessage(MeasurePrompt());
  DrawLines();
  CMeasureDialog::OnOK();
}

void CLineRowsDlg::OnCancel() {
  m_bClosing = true;
  Prepare(nullptr, 1);
  CMeasureDialog::OnCancel();
}

// Heights are written with three decimals and distances with four, and the angles through the raw
// file's own formatter. A row without a distance leaves out the SD field, so no null value reaches
// the file.
CString CLineRowsDlg::RowNote(int i, const CString& label) const {
  const MeasuredRow& r = m_rows[static_cast<size_t>(i)];
  RawFileSeam& raw = *GetSeams().raw;
  CString t;
  if (Has(r.obs.SlopeDist))
    t.Format(L"HI%.3f,HR%.3f,AR%ls,ZE%ls,SD%.4f,--%ls", r.instrumentHeight, r.obs.TargetHeight,
             raw.FormatAngle(r.obs.HorizAngle).GetString(), raw.FormatAngle(r.obs.Zenith).GetString(), r.obs.SlopeDist,
             label.GetString());
  else
    t.Format(L"HI%.3f,HR%.3f,AR%ls,ZE%ls,--%ls", r.instrumentHeight, r.obs.TargetHeight,
             raw.FormatAngle(r.obs.HorizAngle).GetString(), raw.FormatAngle(r.obs.Zenith).GetString(),
             label.GetString());
  return t;
}

// Makes sure the given rows have coordinates. Rows measured before the station was ready are
// reduced now, while points already defined are kept. The second pass runs after all reductions,
// so a failure brings one message, however many rows lack coordinates.
bool CLineRowsDlg::LinePoints(std::initializer_list<int> rows) {
  SurveyManager& m = Manager();
  if (!m.RequireStationSetup(1)) return false;
  for (int i : rows)
    if (!crds_xyDefined(&Row(i).point)) ReduceRow(i);
  for (int i : rows)
    if (!crds_xyDefined(&Row(i).point)) {
      host::Message(Text(25989), Text(25990));
      return false;
    }
  return true;
}

int CLineRowsDlg::StorePoint(PNT& x, const std::vector<CString>& notes) {
  // A failed store leaves the rows as they are, so the surveyor can try again without measuring
  // anew; they are emptied only after success.
  if (!Manager().StoreComputedPoint(x, notes)) return 0;
  Prepare(nullptr, 1);
  Refresh();
  return 1;
}

// --- line - angle offset -------------------------------------------------------------------------------

CLineAngOffsetDlg::CLineAngOffsetDlg() : CLineRowsDlg(kTemplate, 3, 22663, 22667, 22673) {}

bool CLineAngOffsetDlg::IsComplete(int i) const {
  // The third row gives a direction only, so its horizontal angle is enough.
  return i == 2 ? Has(m_rows[2].obs.HorizAngle) : CLineRowsDlg::IsComplete(i);
}

void CLineAngOffsetDlg::EmptyRow(int i) {
  TSObservation& o = Row(i).obs;
  // The angles must go too, because the third row counts as complete by its horizontal angle.
  o.HorizAngle = o.Zenith = o.SlopeDist = kNull;
}

void CLineAngOffsetDlg::SetUpKeys() {
  SetLeftKey(Text(22664), -1);
  SetMiddleKey(Text(22665), -1);
}

// The prompts have consecutive text numbers, one per row; the lower limit covers the -1 that a
// reset leaves.
CString CLineAngOffsetDlg::MeasurePrompt() const { return Text(22676) + Text(22677 + std::max(0, m_nCurrent)); }

int CLineAngOffsetDlg::OnStore() {
  if (!LinePoints({0, 1})) return 0;
  SurveyManager& m = Manager();
  COrientate& o = m.CurrentSetup();
  const PNT* occ = o.GetOccupiedPnt();
  PNT x;
  // Turns the circle reading into an azimuth through the backsight: with backsight azimuth 90,
  // backsight reading 10 and third row 40, the sight runs at 120.
  const double sight = normang(o.m_dBacksightAzimuth - o.m_backsightObs.HorizAngle + Row(2).obs.HorizAngle);
  // The occupied point is tested first because the call dereferences it; a geometry without a
  // solution ends in the same message.
  if (!occ || !LineAngleOffsetPoint(Row(0).point, Row(1).point, *occ, sight, &x)) {
    host::Message(Text(22663), Text(22681));
    return 0;
  }
  std::vector<CString> notes{Text(22680)};
  for (int i = 0; i < 3; ++i) {
    CString label = L"Angle Offset";
    // The distance decides the label: a row with one is noted as a numbered line point, a row
    // without one as the angle offset.
    if (Has(Row(i).obs.SlopeDist)) label.Format(L"Pnt %d of Line", i + 1);
    notes.push_back(RowNote(i, label));
  }
  return StorePoint(x, notes);
}

// --- line - distance offset ----------------------------------------------------------------------------

CLineDistOffsetDlg::CLineDistOffsetDlg() : CLineRowsDlg(kTemplate, 2, 22802, 22809, 22815) {}

void CLineDistOffsetDlg::SetUpKeys() {
  SetLeftKey(Text(22803), -1);
  SetMiddleKey(Text(22804), -1);
}

CString CLineDistOffsetDlg::MeasurePrompt() const { return Text(22823) + Text(22824 + std::max(0, m_nCurrent)); }

void CLineDistOffsetDlg::Prepare(const TSObservation* obs, int reset) {
  CLineRowsDlg::Prepare(obs, reset);
  // Offsets and signs return to zero and plus on a reset only, so values already entered survive
  // the shots between.
  if (!reset) return;
  m_dAlong = m_dSquare = m_dHeight = 0.0;
  m_dAlongSign = m_dSquareSign = m_dHeightSign = 1.0;
}

CString CLineDistOffsetDlg::SignCaption(int id) const {
  switch (id) {
    case kAlongSign: return Text(m_dAlongSign > 0 ? 22817 : 22818);
    case kSquareSign: return Text(m_dSquareSign > 0 ? 22819 : 22820);
    default: return Text(m_dHeightSign > 0 ? 22821 : 22822);
  }
}

// With grid 0 only the offset fields are rewritten. The grid's refresh is left out because it
// would move the current row each time a field or sign changes.
void CLineDistOffsetDlg::RefreshAll(int grid) {
  m_strAlong = host::FormatDistance(m_dAlong);
  m_strSquare = host::FormatDistance(m_dSquare);
  m_strHeight = host::FormatDistance(m_dHeight);
  ShowTexts();
  if (grid) CLineRowsDlg::Refresh();
}

void CLineDistOffsetDlg::ShowTexts() {
  if (!GetSafeHwnd()) return;
  for (int id : {kAlongSign, kSquareSign, kHeightSign}) SetDlgItemText(id, SignCaption(id));
  SetDlgItemText(kAlong, m_strAlong);
  SetDlgItemText(kSquare, m_strSquare);
  SetDlgItemText(kHeight, m_strHeight);
}

BOOL CLineDistOffsetDlg::OnInitDialog() {
  CLineRowsDlg::OnInitDialog();
  // The edit fields can be attached only after the base has set up the dialog and its controls
  // exist.
  m_alongEdit.SubclassDlgItem(kAlong, this);
  m_squareEdit.SubclassDlgItem(kSquare, this);
  m_heightEdit.SubclassDlgItem(kHeight, this);
  for (CEditEx* e : {&m_alongEdit, &m_squareEdit, &m_heightEdit}) e->Init(256);
  RefreshAll(0);
  return TRUE;
}

BOOL CLineDistOffsetDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  double* value = id == kAlong ? &m_dAlong : id == kSquare ? &m_dSquare : id == kHeight ? &m_dHeight : nullptr;
  if (value && code == EN_KILLFOCUS) {
    // While closing, the field is not read, so the offsets keep their last accepted values.
    if (m_bClosing) return CMeasureDialog::OnCommand(wParam, lParam);
    CString t;
    GetDlgItemText(id, t);
    const double v = host::ParseDistance(t);
    // The field holds a size and the sign key its direction, so -2.5 is kept as 2.5 and the sign
    // stays as it was. Text that cannot be parsed leaves the old value, which RefreshAll then
    // shows again.
    if (Has(v)) *value = std::fabs(v);
    RefreshAll(0);
    return CMeasureDialog::OnCommand(wParam, lParam);
  }
  double* sign = id == kAlongSign    ? &m_dAlongSign
                 : id == kSquareSign ? &m_dSquareSign
                 : id == kHeightSign ? &m_dHeightSign
                                     : nullptr;
  // The sign is kept as 1 or -1 and flipped on each press; the caption follows from it.
  if (sign && code == BN_CLICKED) {
    *sign *= -1.0;
    RefreshAll(0);
    return TRUE;
  }
  return CLineRowsDlg::OnCommand(wParam, lParam);
}

void CLineDistOffsetDlg::Layout(const CRect& r) {
  if (host::IsLandscape()) {
    if (CWnd* label = GetDlgItem(kLabel)) label->MoveWindow(r.left + 5, r.top + 2, r.Width() - 10, 27);
    m_grid->MoveWindow(r.left + 1, r.top + 30, r.Width() - 2, 78);
  } else {
    if (CWnd* label = GetDlgItem(kLabel)) label->MoveWindow(r.left + 5, r.top + 5, r.Width() - 10, 40);
    m_grid->MoveWindow(r.left + 1, r.top + 50, r.Width() - 2, 80);
  }
}

int CLineDistOffsetDlg::OnStore() {
  if (!LinePoints({0, 1})) return 0;
  LineOffsets off;
  off.along = m_dAlong, off.square = m_dSquare, off.height = m_dHeight;
  off.alongSign = m_dAlongSign, off.squareSign = m_dSquareSign, off.heightSign = m_dHeightSign;
  PNT x;
  // The circle readings of both line points go in beside their coordinates, so both rows must
  // still hold their observations.
  if (!LineDistanceOffsetPoint(Row(0).point, Row(1).point, Row(0).obs.HorizAngle, Row(1).obs.HorizAngle, off, &x)) {
    host::Message(Text(22802), Text(62500));
    return 0;
  }
  std::vector<CString> notes{Text(22826)};
  for (int i = 0; i < 2; ++i) {
    CString label;
    label.Format(L"Pnt %d of Line", i + 1);
    notes.push_back(RowNote(i, label));
  }
  // The notes carry signed offsets: a size of 2 with its sign key at minus is noted as -2.
  const double values[3] = {m_dAlongSign * m_dAlong, m_dSquareSign * m_dSquare, m_dHeightSign * m_dHeight};
  for (int k = 0; k < 3; ++k) {
    CString t;
    t.Format(Text(22827 + k).GetString(), values[k]);
    notes.push_back(t);
  }
  return StorePoint(x, notes);
}

// --- two-line intersection -----------------------------------------------------------------------------

CLineIntersectDlg::CLineIntersectDlg() : CLineRowsDlg(kTemplate, 4, 22887, 22891, 22897) {}

void CLineIntersectDlg::SetUpKeys() {
  SetLeftKey(Text(22888), -1);
  SetMiddleKey(Text(22889), -1);
}

CString CLineIntersectDlg::MeasurePrompt() const { return Text(22901) + Text(22902 + std::max(0, m_nCurrent)); }

// Rows 0 and 1 form the first line, rows 2 and 3 the second. A line is drawn once both its ends
// are measured and have coordinates, independently of the other line.
void CLineIntersectDlg::DrawLines() {
  map::ClearConstruction();
  for (int i = 0; i < 4; ++i)
    if (IsComplete(i) && crds_xyDefined(&Row(i).point)) map::DrawWorkareaPoint(Row(i).point);
  for (int l = 0; l < 4; l += 2)
    if (IsComplete(l) && IsComplete(l + 1) && crds_xyDefined(&Row(l).point) && crds_xyDefined(&Row(l + 1).point))
      map::DrawConstructionLine(Row(l).point, Row(l + 1).point);
  map::Update();
}

int CLineIntersectDlg::OnStore() {
  SurveyManager::LineRow rows[4];
  // Hands over the raw observations with their instrument heights, not the points reduced here, so
  // the manager does its own reduction. On failure the rows stay for another try.
  for (int i = 0; i < 4; ++i) rows[i] = {Row(i).obs, Row(i).instrumentHeight};
  if (!Manager().StoreLineIntersection(rows)) return 0;
  Prepare(nullptr, 1);
  Refresh();
  return 1;
}

// --- perpendicular point -------------------------------------------------------------------------------

CLinePerpPntDlg::CLinePerpPntDlg() : CLineRowsDlg(kTemplate, 3, 22930, 22935, 22941) {
  // Prepare moves the row itself after a complete shot. Refresh also runs when a point name is
  // entered, and advancing there would skip a row.
  m_bAdvanceOnRefresh = false;
  m_nCurrent = 0;
}

bool CLinePerpPntDlg::IsComplete(int i) const {
  const TSObservation& o = m_rows[static_cast<size_t>(i)].obs;
  // A shot with either angle or the distance missing is rejected, since its point could not be
  // computed.
  return Has(o.HorizAngle) && Has(o.Zenith) && Has(o.SlopeDist);
}

bool CLinePerpPntDlg::CanStore() const {
  const int n = CompleteCount();
  // With a job point as the third point, the two line rows must be measured and the third must not
  // be; otherwise all three are needed.
  return ThirdIsJobPoint() ? n == 2 && IsComplete(0) && IsComplete(1) : n == 3;
}

void CLinePerpPntDlg::EmptyRow(int i) {
  TSObservation& o = Row(i).obs;
  o.HorizAngle = o.Zenith = o.SlopeDist = kNull;
}

void CLinePerpPntDlg::SetUpKeys() {
  SetLeftKey(Text(22931), -1);
  SetMiddleKey(Text(22932), -1);
}

CString CLinePerpPntDlg::MeasurePrompt() const { return Text(22944) + Text(22945 + std::max(0, m_nCurrent)); }

// Takes a reset, a shot or a job point, tested in that order, so a point passed along with an
// observation is ignored.
void CLinePerpPntDlg::Prepare(const TSObservation* obs, CgPoint* point, int reset) {
  if (reset) {
    CLineRowsDlg::Prepare(nullptr, 1);
    m_nCurrent = 0;
    return;
  }
  if (obs) {
    if (m_nCurrent < 0 || m_nCurrent >= RowCount()) m_nCurrent = 0;
    Row(m_nCurrent).obs = *obs;
    if (IsComplete(m_nCurrent)) {
      ReduceRow(m_nCurrent);
      // Moves on only after a complete shot, wrapping from row 2 to row 0; an incomplete one
      // leaves the same row to be measured again.
      m_nCurrent = (m_nCurrent + 1) % RowCount();
    } else {
      EmptyRow(m_nCurrent);
    }
    return;
  }
  if (point) {
    points::GetPnt(point, &Row(2).point);
    // Clears the observation but not the coordinates just copied, which marks the third point as
    // coming from the job.
    EmptyRow(2);
  }
}

void CLinePerpPntDlg::Refresh() {
  m_strName = m_rows[2].point.name;
  // A measured third point has no job name to show, so the field is blank while that row is
  // complete.
  if (IsComplete(2)) m_strName.Empty();
  CLineRowsDlg::Refresh();
  if (GetSafeHwnd()) SetDlgItemText(kPointName, m_strName);
}

BOOL CLinePerpPntDlg::OnInitDialog() {
  CLineRowsDlg::OnInitDialog();
  m_nameEdit.SubclassDlgItem(kPointName, this);
  m_nameEdit.Init(CEditEx::kPickPoint | CEditEx::kBrowsePoints);
  SetDlgItemText(kPick, Text(22934));
  SetDlgItemText(kPointName, m_strName);
  return TRUE;
}

void CLinePerpPntDlg::OnPointNameKillFocus() {
  CString name;
  if (GetSafeHwnd()) GetDlgItemText(kPointName, name);
  else name = m_strName;
  name.Trim();
  CgPoint* p = name.IsEmpty() ? nullptr : points::Lookup(name);
  // Reset before the lookup result is used, so an unknown name leaves no coordinates from the
  // point named before.
  crds_initPnt(&Row(2).point);
  if (p) points::GetPnt(p, &Row(2).point);
  EmptyRow(2);
  Refresh();
}

BOOL CLinePerpPntDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (id == kPointName && code == EN_KILLFOCUS) {
    if (!m_bClosing) OnPointNameKillFocus();
    return CMeasureDialog::OnCommand(wParam, lParam);
  }
  if (id == kPick && code == BN_CLICKED) {
    // Set before the dialog ends, so the name field losing focus does not run its lookup. The
    // separate result lets the caller tell picking a point from measuring or cancelling.
    m_bClosing = true;
    DrawLines();
    EndDialog(kPickResult);
    return TRUE;
  }
  return CLineRowsDlg::OnCommand(wParam, lParam);
}

void CLinePerpPntDlg::Layout(const CRect& r) {
  const bool landscape = host::IsLandscape() != 0;
  if (CWnd* label = GetDlgItem(kLabel)) label->MoveWindow(r.left + 5, r.top + 5, r.Width() - 10, landscape ? 40 : 60);
  m_grid->MoveWindow(r.left + 1, r.top + (landscape ? 50 : 65), r.Width() - 2, 99);
}

int CLinePerpPntDlg::OnStore() {
  // A job point already has its coordinates and no observation to reduce, so only the two line
  // rows are checked then.
  if (!LinePoints(ThirdIsJobPoint() ? std::initializer_list<int>{0, 1} : std::initializer_list<int>{0, 1, 2})) return 0;
  PNT x;
  if (!PerpendicularPoint(Row(0).point, Row(1).point, Row(2).point, &x)) {
    host::Message(Text(22930), Text(22951));
    return 0;
  }
  std::vector<CString> notes{Text(22948)};
  for (int i = 0; i < 3; ++i) {
    CString label = Text(22950);
    if (i < 2) label.Format(Text(22949).GetString(), i + 1);
    const MeasuredRow& r = Row(i);
    // A row without a distance is the job point, so its name and coordinates are noted in place of
    // a measurement.
    if (!Has(r.obs.SlopeDist)) {
      CString t;
      t.Format(L"SP,PN%ls,N %.4f,E %.4f,EL%.4f,--%ls", r.point.name, r.point.N, r.point.E, r.point.Z,
               label.GetString());
      notes.push_back(t);
    } else {
      notes.push_back(RowNote(i, label));
    }
  }
  return StorePoint(x, notes);
}
