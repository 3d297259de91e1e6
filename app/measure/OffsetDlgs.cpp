/*
 * Collects what is needed to reduce a point that is not at the prism itself. CAngleOffsetDlg keeps
 * its state between showings: a measure button picks m_nSlot and closes the dialog, Prepare files
 * an observation in that slot, and Refresh works out the cells, the preview and the store flag
 * from both slots before it touches a window. CDistOffsetDlg starts from zero at each opening,
 * holds magnitudes and signs apart while it is shown, and joins them in ApplySigns on OK.
 */
#include "app/measure/OffsetDlgs.h"
#include "app/measure/MapCalls.h"

#include <algorithm>
#include <cmath>

#include "app/measure/HostCalls.h"
#include "app/measure/InstrumentCalls.h"
#include "app/measure/MeasureCalc.h"
#include "app/measure/SurveyManager.h"
#include "platform/grid/GridCtrl.h"
#include "tools/calc/DCalc.h"

using namespace tw::measure;

// --- angle offset and remote height ---------------------------------------------------------------------

CAngleOffsetDlg::CAngleOffsetDlg(SurveyManager& manager)
    : CMeasureDialog(kTemplate), m_manager(manager), m_grid(std::make_unique<CGridCtrl>()) {
  // The window class has to be registered before the dialog creates its controls, so this happens
  // on construction and not in OnInitDialog.
  tw::grid::RegisterGridClass();
  for (TSObservation& o : m_obs) o = TSObservation{kNull, kNull, kNull, kNull};
}

// Defined here, where CGridCtrl is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete the grid.
CAngleOffsetDlg::~CAngleOffsetDlg() = default;

// Both angles are required, while the distance is not: a slot with angles alone counts as filled.
bool CAngleOffsetDlg::IsEmptySlot(const TSObservation& o) { return !defined(o.HorizAngle) || !defined(o.Zenith); }

// The mode is taken in every case, even when obs is null and the slots stay as they are. A reset
// nulls the angles and the slope distance, which is enough for IsEmptySlot to report both slots
// empty; the heights stay but are not shown for an empty slot.
void CAngleOffsetDlg::Prepare(const TSObservation* obs, int mode, int reset) {
  m_nMode = mode;
  if (reset == 1) {
    for (TSObservation& o : m_obs) o.HorizAngle = o.Zenith = o.SlopeDist = kNull;
    m_strResult.Empty();
    return;
  }
  if (!obs) return;
  // Any slot number other than 1 falls back to slot 0, so the index stays within the two-element
  // arrays.
  const int slot = m_nSlot == 1 ? 1 : 0;
  m_obs[slot] = *obs;
  // The height is fetched in metres and kept in job units. An undefined height stays kNull and is
  // not converted, so Refresh leaves its cell blank.
  const double metres = instrument::GetTargetHeight(4);
  m_dHeight[slot] = defined(metres) ? host::MetresToJob(metres) : kNull;
}

// Cells, result text and store flag are computed even without a window, so they can be read before
// the dialog is shown. Only the last part, from ShowGrid on, needs the controls.
void CAngleOffsetDlg::Refresh() {
  bool complete = true;
  for (int i = 0; i < 2; ++i) {
    const TSObservation& o = m_obs[i];
    // Old texts are cleared before the slot is tested, so an emptied slot does not keep showing
    // its last reading.
    for (int row = 1; row <= 5; ++row) m_cells[row][i + 1].Empty();
    if (IsEmptySlot(o)) {
      complete = false;
      continue;
    }
    m_cells[1][i + 1] = host::FormatAngle(o.HorizAngle);
    m_cells[2][i + 1] = host::FormatAngle(o.Zenith);
    // The first slot is a direction only; its distance and target height take no part and are
    // shown as dashes.
    if (i == 0) {
      m_cells[3][1] = m_cells[4][1] = L"--";
    } else {
      m_cells[3][2] = defined(o.SlopeDist) ? host::FormatDistance(o.SlopeDist) : CString();
      m_cells[4][2] = defined(o.TargetHeight) ? host::FormatDistance(o.TargetHeight) : CString();
    }
    m_cells[5][i + 1] = defined(m_dHeight[i]) ? host::FormatDistance(m_dHeight[i]) : CString();
  }
  m_bStoreEnabled = complete ? 1 : 0;
  m_strResult = host::Text(20301);
  if (complete) {
    // The preview from the current setup: the reduced point P and the prism Q.
    TSObservation r;
    bool reduced = true;
    if (m_nMode == 1) reduced = RemoteHeightReduce(m_obs[0], m_obs[1], &r) != 0;
    else r = AngleOffsetReduce(m_obs[0], m_obs[1]);
    // The result text set above stays in place unless both points can be computed. Remote height
    // then shows the height of P above Q, so P.Z 105.20 and Q.Z 101.70 give 3.50; angle offset
    // shows the distance between the two.
    PNT p, q;
    if (!reduced) {
      m_bStoreEnabled = 0;  // straight up or down: no solution
    } else if (m_manager.PreviewPoint(r, p) && m_manager.PreviewPoint(m_obs[1], q)) {
      CString t;
      if (m_nMode == 1) t.Format(host::Text(20307).GetString(), host::FormatDistance(p.Z - q.Z).GetString());
      else t.Format(host::Text(20306).GetString(), host::FormatDistance(dist(&p, &q)).GetString());
      m_strResult = t;
    }
  }
  ShowGrid();
  if (GetSafeHwnd()) {
    if (CWnd* b = GetDlgItem(kStore)) b->EnableWindow(m_bStoreEnabled ? TRUE : FALSE);
    SetDlgItemText(kResult, m_strResult);
    Invalidate();
  }
}

void CAngleOffsetDlg::ShowGrid() {
  if (!m_grid->GetSafeHwnd()) return;
  for (int row = 1; row <= 5; ++row)
    for (int col = 1; col <= 2; ++col) m_grid->SetItemText(row, col, m_cells[row][col]);
  m_grid->Refresh();
}

void CAngleOffsetDlg::OnMeasureDirection() {
  // The slot must be chosen before the dialog closes, because the next Prepare with an observation
  // writes to whichever slot is current.
  m_nSlot = 0;
  instrumentbar::SetAngleOffsetMeasureKind(16);
  map::SetMessage(host::Text(m_nMode == 1 ? 20304 : 20303));
  EndDialog(IDOK);
}

void CAngleOffsetDlg::OnMeasureDistance() {
  m_nSlot = 1;
  instrumentbar::SetAngleOffsetMeasureKind(20);
  map::SetMessage(host::Text(20305));
  EndDialog(IDOK);
}

// Both slots are emptied only after the manager reports success with 1. On any other result the
// sightings stay, so the user can try again without measuring anew.
void CAngleOffsetDlg::OnStore() {
  if (!m_bStoreEnabled) return;
  if (m_manager.StoreAngleOffset(m_obs[0], m_obs[1], m_nMode) == 1) {
    Prepare(nullptr, m_nMode, 1);
    Refresh();
  }
}

BOOL CAngleOffsetDlg::OnInitDialog() {
  SetTitle(host::Text(m_nMode == 1 ? 20288 : 20287));
  SetHelpPage(m_nMode == 1 ? L"Measurement_Mode_Remote_Height.htm" : L"Measurement_Mode_Angle_Offset.htm");
  SetKeyLayout(2);
  CMeasureDialog::OnInitDialog();
  if (!host::IsLandscape()) SetRightKey(GetAltRightKeyText(), 0);
  if (GetDlgItem(kMeasureDirection)) m_btnDirection.Initialize(this, kMeasureDirection, 0, L"", 0, 1, 12, 0, 16);
  if (GetDlgItem(kMeasureDistance)) m_btnDistance.Initialize(this, kMeasureDistance, 0, L"", 0, 1, 12, 0, 16);
  if (GetDlgItem(kStore)) m_btnStore.Initialize(this, kStore, 0, L"", 0, 1, 12, 0, 16);
  // The grid is attached only when the control is not already represented by m_grid; subclassing
  // the same window twice is an error in MFC.
  if (CWnd* w = GetDlgItem(kGrid); w && w != m_grid.get()) m_grid->SubclassDlgItem(kGrid, this);
  if (m_grid->GetSafeHwnd()) {
    CGridCtrl& g = *m_grid;
    g.SetEditable(FALSE);
    g.SetListMode(FALSE);
    // Row 0 and column 0 are fixed headings, which leaves rows 1 to 5 and columns 1 and 2 to match
    // the indexes of m_cells.
    g.SetRowCount(6);
    g.SetColumnCount(3);
    g.SetFixedRowCount(1);
    g.SetFixedColumnCount(1);
    // The row captions have consecutive text ids: row 1 takes 20293 and row 5 takes 20297.
    for (int row = 1; row <= 5; ++row) g.SetItemText(row, 0, host::Text(20292 + row));
    g.SetItemText(0, 1, host::Text(m_nMode == 1 ? 20299 : 20298));
    g.SetItemText(0, 2, host::Text(20300));
  }
  Refresh();
  map::SetMessage(CString());
  m_bLayoutPending = 1;
  return TRUE;
}

BOOL CAngleOffsetDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(static_cast<DWORD>(wParam))) {
    case kMeasureDirection: OnMeasureDirection(); return TRUE;
    case kMeasureDistance: OnMeasureDistance(); return TRUE;
    case kStore: OnStore(); return TRUE;
    default: return CMeasureDialog::OnCommand(wParam, lParam);
  }
}

// Layout work is done only when PaintAndLayout reports a new layout or one is still pending from
// OnInitDialog; other paints return early. In the pending case the rectangle is worked out here.
void CAngleOffsetDlg::OnPaint() {
  CRect r;
  const bool fresh = PaintAndLayout(r);
  if (!(fresh || m_bLayoutPending) || !m_grid->GetSafeHwnd()) return;
  if (!fresh) {
    GetClientRect(&r);
    RecalcLayout(&r);
  }
  // Returning here leaves m_bLayoutPending set, so a later paint with a real width still lays out
  // the controls.
  if (r.Width() <= 0) return;
  int gridHeight = 4;
  for (int row = 0; row < m_grid->GetRowCount(); ++row) gridHeight += m_grid->GetRowHeight(row);
  m_grid->MoveWindow(r.left, r.top, r.Width(), gridHeight);
  // The caption column takes 40 and 4 are held back; the rest is split in two, with an odd pixel
  // going to the last column. A width of 241 leaves 197, split into 98 and 99.
  const int rest = std::max(0, static_cast<int>(r.Width()) - 40 - 4);
  m_grid->SetColumnWidth(0, 40);
  m_grid->SetColumnWidth(1, rest / 2);
  m_grid->SetColumnWidth(2, rest - rest / 2);
  // The three buttons in a row above the soft key.
  const int key = GetKeyHeight();
  const int buttonsTop = r.bottom - key;
  const int textTop = r.top + gridHeight + 10;
  if (CWnd* t = GetDlgItem(kResult))
    t->MoveWindow(r.left + 10, textTop, r.Width() - 20, std::max(0, buttonsTop - 4 - textTop));
  // Each button gets a third of the width less one pixel on either side: 240 wide gives cells of
  // 80 and buttons of 78.
  const int cell = r.Width() / 3;
  int x = r.left;
  for (int id : {kMeasureDirection, kMeasureDistance, kStore}) {
    if (CWnd* b = GetDlgItem(id)) b->MoveWindow(x + 1, buttonsTop, cell - 2, key);
    x += cell;
  }
  m_bLayoutPending = 0;
}

// --- distance offset ------------------------------------------------------------------------------------

int& CDistOffsetDlg::RememberedSense() {
  // A function-local static returned by reference, so OnOK can assign to it and the next dialog
  // object starts from that value.
  static int sense = 1;
  return sense;
}

CDistOffsetDlg::CDistOffsetDlg() : CMeasureDialog(kTemplate) {}

BOOL CDistOffsetDlg::OnInitDialog() {
  SetTitle(host::Text(20962));
  SetHelpPage(L"measurement_mode_distance_offset.htm");
  CMeasureDialog::OnInitDialog();
  SetLeftKey(host::Text(20963), 0);
  const int signIds[3] = {kLeftRightSign, kHorizontalSign, kVerticalSign};
  for (int i = 0; i < 3; ++i)
    if (GetDlgItem(signIds[i])) m_signs[i].Initialize(this, signIds[i], 0, host::Text(20964 + i), 0, 1, 12, 0, 16);
  m_nSense = RememberedSense();
  // ApplySigns may have left negative values from an earlier use, so the magnitudes are set back
  // to zero; the three signs are not touched.
  m_dHorizontal = m_dLeftRight = m_dVertical = 0.0;
  const int editIds[3] = {kHorizontal, kLeftRight, kVertical};
  for (int i = 0; i < 3; ++i)
    if (GetDlgItem(editIds[i])) {
      m_edits[i].SubclassDlgItem(editIds[i], this);
      m_edits[i].Init(256, this);
    }
  Refresh();
  if (m_edits[0].GetSafeHwnd()) {
    m_edits[0].SetFocus();
    m_edits[0].SetSel(0, -1);
  }
  // FALSE tells Windows that the focus was set here and must not be moved to the first control.
  return FALSE;
}

void CDistOffsetDlg::Refresh() {
  m_strHorizontal = host::FormatDistance(m_dHorizontal);
  m_strLeftRight = host::FormatDistance(m_dLeftRight);
  m_strVertical = host::FormatDistance(m_dVertical);
  if (!GetSafeHwnd()) return;
  CheckDlgButton(kSenseNormal, m_nSense == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kSenseReversed, m_nSense == 1 ? BST_UNCHECKED : BST_CHECKED);
  SetDlgItemText(kLeftRightSign, host::Text(m_nLeftRightSign == 1 ? 20967 : 20968));
  SetDlgItemText(kHorizontalSign, host::Text(m_nHorizontalSign == 1 ? 20969 : 20970));
  SetDlgItemText(kVerticalSign, host::Text(m_nVerticalSign == 1 ? 20971 : 20972));
  SetDlgItemText(kHorizontal, m_strHorizontal);
  SetDlgItemText(kLeftRight, m_strLeftRight);
  SetDlgItemText(kVertical, m_strVertical);
}

// The sign typed is dropped, since the sign buttons alone decide it: -2.5 is stored as 2.5. Text
// that gives no finite number leaves the old value.
void CDistOffsetDlg::ReadEdit(int id) {
  CString text;
  GetDlgItemText(id, text);
  double& v = id == kHorizontal ? m_dHorizontal : id == kLeftRight ? m_dLeftRight : m_dVertical;
  const double parsed = ReadField(text, v, false);
  if (defined(parsed) && std::isfinite(parsed)) v = std::fabs(parsed);
}

// Expects magnitudes and must run once for them, as a second call would flip the negative ones
// back. The reversed sense turns the two horizontal offsets and leaves the height alone: 2.5 with
// sign 0 becomes -2.5, and with sense 0 it ends as 2.5 again.
void CDistOffsetDlg::ApplySigns() {
  if (m_nHorizontalSign == 0) m_dHorizontal = -m_dHorizontal;
  if (m_nLeftRightSign == 0) m_dLeftRight = -m_dLeftRight;
  if (m_nVerticalSign == 0) m_dVertical = -m_dVertical;
  if (m_nSense == 0) m_dHorizontal = -m_dHorizontal, m_dLeftRight = -m_dLeftRight;
}

void CDistOffsetDlg::OnOK() {
  // The field with the focus may not have reported its loss yet, so all three are read again. This
  // has to come before ApplySigns, because ReadEdit stores magnitudes.
  for (int id : {kHorizontal, kLeftRight, kVertical}) ReadEdit(id);
  ApplySigns();
  RememberedSense() = m_nSense;
  host::SaveSettings();
  EndDialog(IDOK);
}

BOOL CDistOffsetDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  switch (id) {
    case kHorizontal:
    case kLeftRight:
    case kVertical:
      // Other edit notifications, such as the EN_CHANGE that Refresh itself causes by setting the
      // texts, are swallowed here; reacting to them would overwrite a value while it is being
      // typed.
      if (code != EN_KILLFOCUS) return TRUE;
      ReadEdit(id);
      Refresh();
      return TRUE;
    case kLeftRightSign: m_nLeftRightSign ^= 1; break;
    case kHorizontalSign: m_nHorizontalSign ^= 1; break;
    case kVerticalSign: m_nVerticalSign ^= 1; break;
    case kSenseNormal: m_nSense = 1; break;
    case kSenseReversed: m_nSense = 0; break;
    default: return CMeasureDialog::OnCommand(wParam, lParam);
  }
  Refresh();
  return TRUE;
}
