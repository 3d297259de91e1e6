/*
 * Places new points by station and offset from a baseline through two named job points, with a
 * preview on the map. Names, taps and distance texts pass through methods that keep strings,
 * numbers and fields in step and end in UpdatePreview; storing runs the same ComputePoint as the
 * preview. The baseline is kept as names and looked up again for each computation, so m_first and
 * m_second are copies that Resolve renews. Focus drives the picking: entering a name field asks
 * the main frame for points, and entering a distance field ends that.
 */
#include "app/cogo/BaselineToolbar.h"

#include <algorithm>

#include "app/cogo/DrawToolbar.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/SvPnts.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/XGDialog.h"
#include "tools/calc/StaCalc.h"

namespace {

constexpr int kPickCode = 2382;
constexpr double kNull = -99999999.0;
using tw::cogo::FormatDistance;
using tw::cogo::ParseDistance;

}  // namespace

CBaselineToolbar::CBaselineToolbar() {
  crds_initPnt(&m_first);
  crds_initPnt(&m_second);
}

void CBaselineToolbar::SetUpControls() {
  if (!GetSafeHwnd() || !GetDlgItem(kFirst)) return;
  m_editFirst.SubclassDlgItem(kFirst, this);
  m_editSecond.SubclassDlgItem(kSecond, this);
  m_editStation.SubclassDlgItem(kStation, this);
  m_editOffset.SubclassDlgItem(kOffset, this);
  m_editFirst.Init(0x100, this);
  m_editSecond.Init(0x100, this);
  m_editStation.Init(0x184, this);
  m_editOffset.Init(0x184, this);
  m_btnStore.Initialize(this, kStore, 0, L"Store Point", 0, 0, 13, 0, 32, 0);
  m_btnStore.SetWindowText(L"Store Point");
  m_btnClose.Initialize(this, kClose, 0, L"Close Baseline Tool", 0, 0, 13, 0, 32, 0);
  m_btnClose.SetWindowText(L"Close Baseline Tool");
  SetFocusCmd(&m_btnStore, kStore);
  SetEscapeCmd(kClose);
  CheckRadioButton(kLeft, kRight, kLeft);
  m_bSetUp = 1;
}

void CBaselineToolbar::Activate() {
  if (!m_bSetUp) {
    WriteFields();
    SetUpControls();
    m_bSetUp = 1;
    SetInitialized(1);
  }
  m_strStation = FormatDistance(m_dStation);
  m_strOffset = FormatDistance(m_dOffset);
  WriteFields();
  UpdatePreview(0);
  m_bSizeChanged = 1;
  Layout();
}

// The record is written only when the name is found, so after a failure it still holds what it
// held before. An empty name fails without a message even when warn is set.
int CBaselineToolbar::Resolve(const CString& text, PNT* record, int warn) {
  if (text.IsEmpty()) return 0;
  CSvPnts* points = tw::jobdata::CurrentPointAccess();
  CgPointLQ* p = points ? points->FindPoint(text) : nullptr;
  if (!p) {
    if (warn) tw::mapview::GetToolDialogs().ShowMessage(ShellText(25072), ShellText(25073));
    return 0;
  }
  p->getPnt(record);
  return 1;
}

// Success also leaves m_first and m_second renewed, and OnStorePoint relies on that for its note.
// The names must differ, since one point gives no direction. stacalc_initWithPnts sets up the
// baseline that the stacalc_xy calls work from, so it has to come first. Station 10 with offset 2
// to the left is computed as (10, -2), and its foot on the baseline as (10, 0).
int CBaselineToolbar::ComputePoint(PNT* point, PNT* foot) {
  if (!point) return 0;
  if (!Resolve(m_strFirst, &m_first, 0) || !Resolve(m_strSecond, &m_second, 0) || m_strFirst == m_strSecond) return 0;
  const double side = m_bRight ? 1.0 : -1.0;
  if (!stacalc_initWithPnts(0, 0, 0.0, &m_first, nullptr, nullptr, nullptr, &m_second)) return 0;
  if (stacalc_xy(m_dStation, side * m_dOffset, point) != 1) return 0;
  point->Z = m_first.Z;  // the new point takes the first point's elevation
  if (foot) {
    stacalc_xy(m_dStation, 0.0, foot);
    foot->Z = m_first.Z;
  }
  return 1;
}

// Resolves into scratch records, so that refreshing the store button leaves m_first and m_second
// alone.
int CBaselineToolbar::CanStore() {
  PNT a, b;
  crds_initPnt(&a);
  crds_initPnt(&b);
  return Resolve(m_strFirst, &a, 0) && Resolve(m_strSecond, &b, 0) && m_strFirst != m_strSecond ? 1 : 0;
}

void CBaselineToolbar::UpdatePreview(int clearOnly) {
  NDCModel* model = tw::mapview::ToolsModel();
  // Clears only after a preview of its own: the area boundary is drawn in the same line groups and
  // marker sets, and clearing without this flag would wipe it from the map too.
  if (model && m_bDrawn) {
    m_bDrawn = 0;
    model->ClearConstructionLines(0);
    model->ClearConstructionLines(1);
    for (int set = 0; set < 3; ++set) model->ClearWorkareaMarkers(set);
  }
  if (!clearOnly && model) {
    const int first = Resolve(m_strFirst, &m_first, 0);
    const int second = Resolve(m_strSecond, &m_second, 0);
    m_bDrawn = 1;
    if (first) model->DrawWorkareaPoint(&m_first, 2742, 0, 1, nullptr, 1);
    if (second) model->DrawWorkareaPoint(&m_second, 2743, 1, 1, nullptr, 1);
    if (first && second) model->DrawConstructionLine(&m_first, &m_second, 1, 1, 0);
    PNT point, foot;
    crds_initPnt(&point);
    crds_initPnt(&foot);
    if (m_dStation != kNull && m_dOffset != kNull && ComputePoint(&point, &foot) == 1) {
      model->DrawWorkareaPoint(&point, 521, 2, 1, nullptr, 1);
      model->DrawConstructionLine(&point, &foot, 5, 1, 1);
    }
  }
  tw::mapview::ToolsUpdateMap(0);
  if (m_bSetUp && m_btnStore.GetSafeHwnd()) m_btnStore.EnableWindow(CanStore());
}

// The point is computed afresh rather than taken from the preview, and the note and point records
// are written only once StorePoint has returned 1, so a refused point leaves neither. The note's
// offset carries the side as its sign: 2 to the left is written as -2.
int CBaselineToolbar::OnStorePoint() {
  EndPick();
  PNT record;
  crds_initPnt(&record);
  if (ComputePoint(&record, nullptr) != 1) return 0;
  record.name[0] = 0;
  record.owner = nullptr;
  if (tw::mapview::GetToolDialogs().StorePoint(&record, 1) != 1) return 0;
  CString note;
  note.Format(ShellText(62131), static_cast<const wchar_t*>(m_first.name), static_cast<const wchar_t*>(m_second.name),
              m_dStation, (m_bRight ? 1.0 : -1.0) * m_dOffset);
  CogoMapRecords& records = GetCogoMapRecords();
  records.WriteNote(note);
  records.WriteStorePoint(record);
  UpdatePreview(0);
  if (m_bSetUp && IsWindowVisible()) {
    // Selecting the whole station text lets the next typed station replace it, for a run of points
    // along one baseline.
    m_editStation.SetFocus();
    m_editStation.SetSel(0, -1);
  }
  return 1;
}

void CBaselineToolbar::OnClose() {
  EndPick();
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->ActivateBaselineTool(0);
  UpdatePreview(1);
}

void CBaselineToolbar::EndPick() {
  tw::mapview::ToolsSetMapMessage(L"", 0);
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->ClearPickRequest();
}

// While m_bUpdating is set, OnCommand hands the notifications raised by these writes to the base
// class instead of treating them as the surveyor's input.
void CBaselineToolbar::WriteFields() {
  if (!GetSafeHwnd() || !GetDlgItem(kFirst)) return;
  m_bUpdating = 1;
  SetDlgItemText(kStation, m_strStation);
  SetDlgItemText(kOffset, m_strOffset);
  SetDlgItemText(kFirst, m_strFirst);
  SetDlgItemText(kSecond, m_strSecond);
  m_bUpdating = 0;
}

void CBaselineToolbar::ReadFields() {
  if (!m_bSetUp) return;
  m_editStation.GetWindowTextW(m_strStation);
  m_editOffset.GetWindowTextW(m_strOffset);
  m_editFirst.GetWindowTextW(m_strFirst);
  m_editSecond.GetWindowTextW(m_strSecond);
}

// A name that is not found is reported, then dropped from string, record and field together; an
// empty one passes without a message. The preview is redrawn in either case.
void CBaselineToolbar::CheckPoint(int which) {
  CString& text = which == 1 ? m_strFirst : m_strSecond;
  PNT& record = which == 1 ? m_first : m_second;
  if (!text.IsEmpty() && !Resolve(text, &record, 1)) {
    crds_initPnt(&record);
    text.Empty();
    WriteFields();
  }
  UpdatePreview(0);
}

void CBaselineToolbar::SetFirstName(const CString& name) {
  m_strFirst = name;
  WriteFields();
  CheckPoint(1);
}

void CBaselineToolbar::SetSecondName(const CString& name) {
  m_strSecond = name;
  WriteFields();
  CheckPoint(2);
}

void CBaselineToolbar::SetStation(const CString& text) {
  // OnCommand passes m_strStation itself as text, so the parse must come before the next line
  // overwrites it. Formatting the number back shows the surveyor how the entry was read. SetOffset
  // keeps the same order.
  m_dStation = ParseDistance(text);
  m_strStation = FormatDistance(m_dStation);
  WriteFields();
  UpdatePreview(0);
}

void CBaselineToolbar::SetOffset(const CString& text) {
  m_dOffset = ParseDistance(text);
  m_strOffset = FormatDistance(m_dOffset);
  WriteFields();
  UpdatePreview(0);
}

void CBaselineToolbar::SetSide(int right) {
  m_bRight = right ? 1 : 0;
  if (m_bSetUp) CheckRadioButton(kLeft, kRight, m_bRight ? kRight : kLeft);
  UpdatePreview(0);
}

void CBaselineToolbar::InputCallback(int code, void* data, long, unsigned) {
  if (code != kPickCode || !data) return;
  auto* point = dynamic_cast<CgPointLQ*>(static_cast<Object*>(data));
  if (!point || (m_nPickTarget != 1 && m_nPickTarget != 2)) return;
  const int target = m_nPickTarget;
  EndPick();
  if (target == 1) SetFirstName(point->getName());
  else SetSecondName(point->getName());
  // Moves on to the next control in the tab order. If that is the other name field, its
  // EN_SETFOCUS sets the target and registers the listener again, so two taps in a row can name
  // both points.
  if (m_bSetUp && IsWindowVisible())
    if (CWnd* next = GetNextDlgTabItem(GetDlgItem(target == 1 ? kFirst : kSecond))) next->SetFocus();
}

BOOL CBaselineToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (m_bUpdating || !m_bSetUp) return CXGToolbar::OnCommand(wParam, lParam);
  switch (id) {
    case kFirst:
    case kSecond:
      if (code == EN_SETFOCUS) {
        m_nPickTarget = id == kFirst ? 1 : 2;
        tw::mapview::ToolsSetMapMessage(ShellText(22509), 0);
        if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->SetPickListener(2, this);
      } else if (code == EN_KILLFOCUS) {
        // Typed text counts once its field loses focus; this is the step that checks the name and
        // brings the preview up to date.
        ReadFields();
        CheckPoint(id == kFirst ? 1 : 2);
      }
      return TRUE;
    case kStation:
    case kOffset:
      if (code == EN_SETFOCUS) {
        EndPick();
        if (auto* e = dynamic_cast<CEdit*>(GetDlgItem(id))) e->SetSel(0, -1);
      } else if (code == EN_KILLFOCUS) {
        ReadFields();
        if (id == kStation) SetStation(m_strStation);
        else SetOffset(m_strOffset);
      }
      return TRUE;
    case kLeft:
    case kRight:
      if (code == BN_CLICKED) {
        EndPick();
        SetSide(id == kRight);
      }
      return TRUE;
    case kStore: OnStorePoint(); return TRUE;
    case kClose: OnClose(); return TRUE;
    default: break;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}

// Six columns and two rows, at most 400 wide. Upright at 400 the columns start at 3, 57, 97, 177,
// 273 and 349, which leaves 50 for the buttons; landscape narrows the distance labels from 79 to
// 59 and the side column from 75 to 59, and the buttons grow to 86. A height of 43 gives rows of
// 20, starting at 1 and 22.
void CBaselineToolbar::Layout() {
  if (!m_bSizeChanged || !GetInitialized() || !m_bSetUp || !GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  const int left = rc.left, T = rc.top, B = rc.bottom;
  const int R = rc.Width() > 400 ? left + 400 : rc.right;
  const int W = R - left, A = (B - T - 3) / 2;
  CLindquayApp* app = GetLindquayApp();
  const bool landscape = app && app->IsLandscape();
  const int c1 = static_cast<int>(0.14 * W) - 1, c2 = static_cast<int>(0.10 * W) - 1;
  const int c3 = static_cast<int>((landscape ? 0.15 : 0.20) * W) - 1, c4 = static_cast<int>(0.24 * W) - 1;
  const int c5 = static_cast<int>((landscape ? 0.15 : 0.19) * W) - 1;
  const int X1 = left + 3, X2 = left + c1 + 2, X3 = X2 + c2 + 1, X4 = X3 + c3 + 1, X5 = X4 + c4 + 1, X6 = X5 + c5 + 1;
  auto move = [this](UINT id, int x, int y, int w, int h) {
    if (CWnd* c = GetDlgItem(id)) c->MoveWindow(x, y, std::max(0, w), std::max(0, h));
  };
  const int f1 = T + 1, f2 = T + A + 2, l1 = T + 4, l2 = T + A + 5;
  move(kFirstLabel, X1, l1, c1 - 2, A - 3);
  move(kSecondLabel, X1, l2, c1 - 2, A - 3);
  move(kFirst, X2, f1, c2, A);
  move(kSecond, X2, f2, c2, A);
  move(kStationLabel, X3 + 2, l1, c3 - 2, A - 3);
  move(kOffsetLabel, X3 + 2, l2, c3 - 2, A - 3);
  move(kStation, X4, f1, c4, A);
  move(kOffset, X4, f2, c4, A);
  move(kLeft, X5, f1, c5, A);
  move(kRight, X5, f2, c5, A);
  move(kStore, X6, f1, R - X6 - 1, A);
  move(kClose, X6, f2, R - X6 - 1, A);
  m_editFirst.SetMode(0x100);
  m_editSecond.SetMode(0x100);
  m_editStation.SetMode(0x184);
  m_editOffset.SetMode(0x184);
  m_bSizeChanged = 0;
}
