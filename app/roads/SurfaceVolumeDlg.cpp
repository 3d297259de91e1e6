/*
 * Computes a volume through the surface engine and drives the map pick that supplies its boundary.
 * Refresh fills the lists and passes control to UpdateControls, which brings the second list, the
 * fields and the drawn boundary into line with the dialog's state; Compute then reads that state
 * and builds the report. For an area, OnDefineArea hides the dialog and starts the tool bar, whose
 * InputCallback writes the picked figure straight into the dialog's boundary, and OnDone brings
 * the dialog back and refreshes it. The two classes meet through tw::roads::VolumeDialog(), so a
 * pick does nothing while that returns null.
 */
#include "app/roads/SurfaceVolumeDlg.h"

#include <string>

#include "app/jobdata/SurfaceLQ.h"
#include "app/roads/RoadsMap.h"
#include "app/roads/RoadsSeams.h"
#include "app/roads/RoadsSurfaces.h"
#include "app/roads/SurfaceMgrDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "surface/api/kv.h"
#include "tools/base/SegmentPnt.h"

using tw::roads::GetRoadsSeams;
using tw::roads::RoadFormat;
using tw::roads::RoadText;

namespace {

// Compute joins the report lines without a separator of its own, so a line break between them has
// to come from these texts.
enum : UINT {
  kDoneTip = 15078,
  kArcTitle = 15079,
  kArcsLeftOut = 15080,
  kTitle = 26645,
  kComputeKey = 26646,
  kTooFewPoints = 26647,
  kTopLine = 26648,
  kSecondLine = 26649,
  kElevationLine = 26650,
  kPositiveLine = 26651,
  kNegativeLine = 26652,
  kNetLine = 26653,
  kDepthLine = 26654,
  kAreaLine = 26655,
  kNoElevation = 26656,
  kDefineAreaTip = 26657,
  kPromptText = 26658,  // the bar's prompt (the bar's own kPrompt is its label control)
};

// The list entries carry the surface pointer as item data and do not own it. A list without a
// window or without a selection gives null, which callers must test for.
SurfaceLQ* Selected(CComboBox& box) {
  if (!box.GetSafeHwnd()) return nullptr;
  const int sel = box.GetCurSel();
  return sel < 0 ? nullptr : reinterpret_cast<SurfaceLQ*>(box.GetItemData(sel));
}

}  // namespace

CSurfaceVolumeDlg::CSurfaceVolumeDlg(CWnd* parent) : CXGDialog(kTemplate, parent) {}

CSurfaceVolumeDlg::~CSurfaceVolumeDlg() = default;

BOOL CSurfaceVolumeDlg::OnInitDialog() {
  SetTitle(RoadText(kTitle));
  SetHelpPage(L"Volume_Calculation.htm");
  SetKeyLayout(1);
  SetLeftKey(RoadText(kComputeKey), -1);
  SetRightKey(GetAltRightKeyText2(), -1);
  CXGDialog::OnInitDialog();
  if (GetDlgItem(kTop)) m_top.SubclassDlgItem(kTop, this);
  if (GetDlgItem(kSecond)) m_second.SubclassDlgItem(kSecond, this);
  if (GetDlgItem(kDefineArea)) {
    m_btnArea.SubclassDlgItem(kDefineArea, this);
    m_btnArea.Initialize(this, kDefineArea, 0, RoadText(kDefineAreaTip), 0, 0, 12, 0, 32, 0);
    m_btnArea.SetWindowText(RoadText(kDefineAreaTip));
  }
  // Start with the level, since a second surface may not exist; Refresh enables the other choice
  // once two surfaces are listed.
  CheckRadioButton(kTwoSurfaces, kToElevation, kToElevation);
  return TRUE;
}

// Needs the window, so it must run after the dialog is shown. One surface is enough to compute
// against a level; comparing two needs at least two in the list, so with fewer the choice falls
// back to the level before its button is disabled.
void CSurfaceVolumeDlg::Refresh() {
  if (!GetSafeHwnd()) return;
  CSurfaceMgrDlg::FillSurfaceCombo(&m_top);
  if (CButton* ok = GetKey(0)) ok->EnableWindow(m_top.GetCount() > 0);
  if (m_top.GetCount() > 1) {
    if (CWnd* w = GetDlgItem(kTwoSurfaces)) w->EnableWindow(TRUE);
  } else {
    CheckRadioButton(kTwoSurfaces, kToElevation, kToElevation);
    if (CWnd* w = GetDlgItem(kTwoSurfaces)) w->EnableWindow(FALSE);
  }
  UpdateControls();
}

// The second list is refilled from scratch on each call and then loses the surface chosen on top,
// so a surface cannot be compared with itself. That is why a new choice in the top list has to
// come through here.
void CSurfaceVolumeDlg::UpdateControls() {
  if (!GetSafeHwnd()) return;
  CSurfaceMgrDlg::FillSurfaceCombo(&m_second);
  if (SurfaceLQ* top = Selected(m_top)) {
    const int selected = m_second.GetCurSel();
    for (int i = m_second.GetCount() - 1; i >= 0; --i) {
      if (reinterpret_cast<SurfaceLQ*>(m_second.GetItemData(i)) != top) continue;
      m_second.DeleteString(static_cast<UINT>(i));
      // Deleting the selected entry leaves a combo box without a selection, so the first remaining
      // surface is chosen, or -1 when the list is now empty.
      if (i == 0 || i == selected) m_second.SetCurSel(m_second.GetCount() > 0 ? 0 : -1);
      break;
    }
  }
  // The field is rewritten from m_elevation, so typed text comes back in the display format.
  SetDlgItemText(kElevation, tw::roads::RoadDistance(m_elevation));
  const BOOL two = IsDlgButtonChecked(kTwoSurfaces) == BST_CHECKED;
  m_second.EnableWindow(two && m_second.GetCount() > 0);
  if (CWnd* w = GetDlgItem(kElevation)) w->EnableWindow(!two);
  if (CWnd* w = GetDlgItem(kDefineArea)) w->EnableWindow(m_bArea ? TRUE : FALSE);
  CheckDlgButton(kArea, m_bArea ? BST_CHECKED : BST_UNCHECKED);
  // The argument means hide, hence the reversed flag: with the area switched off the boundary
  // lines leave the map, but the points stay in m_boundary for later.
  DrawBoundary(m_bArea ? 0 : 1);
}

void CSurfaceVolumeDlg::OnAreaCheck() {
  m_bArea = IsDlgButtonChecked(kArea) == BST_CHECKED ? 1 : 0;
  UpdateControls();
}

void CSurfaceVolumeDlg::OnElevationKillFocus() {
  CString text;
  GetDlgItemText(kElevation, text);
  // An empty field gives no elevation (the computation then refuses it).
  m_elevation = text.IsEmpty() ? kNullValue : tw::roads::RoadParseDistance(text);
  UpdateControls();
}

SurfaceLQ* CSurfaceVolumeDlg::TopSurface() { return Selected(m_top); }
SurfaceLQ* CSurfaceVolumeDlg::SecondSurface() { return Selected(m_second); }

// Hides the dialog so that the map is free for picking; the points arrive through
// CSurfaceToolbar::InputCallback and OnDone shows the dialog again.
void CSurfaceVolumeDlg::OnDefineArea() {
  tw::roads::SetCurrentSurface(TopSurface());
  CLindquayApp* app = GetLindquayApp();
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) frame->ActivateSurfaceTool(1);
  HideModeless();
}

// On false neither output is touched, and either pointer may be null. The level is taken from
// m_elevation, which was last set when the field lost focus, not from the field's present text.
bool CSurfaceVolumeDlg::Compute(CString* report, VolumeResult* r) {
  SurfaceLQ* top = TopSurface();
  if (!top) return false;
  const bool two = IsDlgButtonChecked(kTwoSurfaces) == BST_CHECKED;
  SurfaceLQ* second = two ? SecondSurface() : nullptr;
  if (two && !second) return false;
  tw::roads::RoadsUi& ui = *GetRoadsSeams().ui;
  if (!two && !IsDefinedValue(m_elevation)) {
    ui.Message(GetTitle(), RoadText(kNoElevation));
    return false;
  }
  // Engine keys, never the display names.
  const std::string topKey = top->getNameChar();
  const std::string secondKey = second ? std::string(second->getNameChar()) : std::string();
  const double elevation = two ? 0.0 : m_elevation;
  VolumeResult v;
  if (m_bArea) {
    // Fewer than three points enclose no area, so the engine is not started at all.
    if (m_boundary.size() < 3) {
      ui.Message(GetTitle(), RoadText(kTooFewPoints));
      return false;
    }
    // The order is fixed: start with the surfaces and level, empty the vertex list, add the points
    // in boundary order, then end, which delivers the five results. Without the reset, vertices of
    // an earlier area could be mixed in.
    kvVolAreaStart(topKey.c_str(), secondKey.c_str(), elevation);
    kvVolAreaResetVertexList();
    for (const PNT& p : m_boundary) kvVolAreaAddVertex(p.N, p.E, p.Z);
    if (!kvVolAreaEnd(&v.positive, &v.negative, &v.net, &v.averageDepth, &v.planArea)) return false;
  } else if (!kvVolSurface(topKey.c_str(), secondKey.c_str(), elevation, &v.positive, &v.negative, &v.net,
                           &v.averageDepth, &v.planArea)) {
    return false;
  }
  CString text = RoadFormat(kTopLine, top->getName());
  text += second ? RoadFormat(kSecondLine, second->getName())
                 : RoadFormat(kElevationLine, tw::roads::RoadDistance(m_elevation));
  text += RoadFormat(kPositiveLine, tw::roads::RoadVolume(v.positive));
  text += RoadFormat(kNegativeLine, tw::roads::RoadVolume(v.negative));
  text += RoadFormat(kNetLine, tw::roads::RoadVolume(v.net));
  text += RoadFormat(kDepthLine, tw::roads::RoadDistance(v.averageDepth));
  text += RoadFormat(kAreaLine, tw::roads::RoadArea(v.planArea));
  if (report) *report = text;
  if (r) *r = v;
  return true;
}

// The base class is not called, so the dialog stays open after the report and another computation
// can follow.
void CSurfaceVolumeDlg::OnOK() {
  CString report;
  if (!Compute(&report, nullptr)) return;
  tw::roads::RoadsUi& ui = *GetRoadsSeams().ui;
  ui.ShowReport(GetTitle(), report, L"Volume_Calculation.htm");
  ui.LogCogo(GetTitle() + L"\r\n" + report);
}

void CSurfaceVolumeDlg::OnCancel() {
  tw::roads::SetCurrentSurface(TopSurface());
  tw::roads::ShowSurfaceManager();
  tw::roads::ClearConstructionLines(0);
  tw::roads::UpdateMap();
  HideModeless();
}

void CSurfaceVolumeDlg::ResetBoundary() {
  m_boundary.clear();
  m_next = 0;
}

void CSurfaceVolumeDlg::AddBoundaryPoint(const PNT* point) {
  if (point) m_boundary.push_back(*point);
}

// A cursor over the boundary: a nonzero argument restarts it. With three points, a call with 1 and
// two with 0 return them in order, and the next returns null. The pointer refers into the vector,
// so adding a point or resetting the boundary can invalidate it.
PNT* CSurfaceVolumeDlg::NextBoundaryPoint(int first) {
  if (first) m_next = 0;
  if (m_next >= m_boundary.size()) return nullptr;
  return &m_boundary[m_next++];
}

void CSurfaceVolumeDlg::DrawBoundary(int hide) {
  tw::roads::ClearConstructionLines(0);
  if (!hide && m_boundary.size() >= 2) {
    // Writing i + 1 < size avoids subtracting from an unsigned size. Four points give three sides
    // here, and the line after the loop closes the figure from the last point to the first.
    for (size_t i = 0; i + 1 < m_boundary.size(); ++i)
      tw::roads::DrawConstructionLine(m_boundary[i], m_boundary[i + 1], 1, 1);
    tw::roads::DrawConstructionLine(m_boundary.back(), m_boundary.front(), 1, 8);
  }
  tw::roads::UpdateMap();
}

BOOL CSurfaceVolumeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  if (code == EN_KILLFOCUS && id == kElevation) {
    OnElevationKillFocus();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == kTop) {
    UpdateControls();
    return TRUE;
  }
  if (code == BN_CLICKED || code == 0) {
    switch (id) {
      case kDefineArea: OnDefineArea(); return TRUE;
      case kTwoSurfaces:
      case kToElevation: UpdateControls(); return TRUE;
      case kArea: OnAreaCheck(); return TRUE;
      default: break;
    }
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------------------------------------

CSurfaceToolbar::CSurfaceToolbar() : Object(nullptr) {}

CSurfaceToolbar::~CSurfaceToolbar() = default;

void CSurfaceToolbar::Activate() {
  // Controls are subclassed once, because a window already attached to a CBtn must not be attached
  // again. The flag is set after that setup, so a call made before the window exists leaves it to
  // a later one.
  if (!m_bFirstTime && GetSafeHwnd()) {
    if (GetDlgItem(kDone)) {
      m_btnDone.SubclassDlgItem(kDone, this);
      m_btnDone.Initialize(this, kDone, 0, RoadText(kDoneTip), 0, 0, 12, 0, 32, 0);
      m_btnDone.SetWindowText(RoadText(kDoneTip));
    }
    SetInitialized(1);
    m_bFirstTime = 1;
    SetEscapeCmd(kDone);
  }
  if (GetSafeHwnd()) SetDlgItemText(kPrompt, RoadText(kPromptText));
  CLindquayApp* app = GetLindquayApp();
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) frame->SetPickListener(3, this);
  m_bLayoutNeeded = 1;
  if (GetSafeHwnd()) Invalidate();
}

// The old boundary is dropped first, even for a null node. The node may lie anywhere in the
// figure, so the walk goes back to its head before collecting. A figure with node types 0, 0, 6
// and one other type gives three points and returns 1.
int CSurfaceToolbar::BoundaryFromFigure(const segment_pnt* node, CSurfaceVolumeDlg& dlg) {
  dlg.ResetBoundary();
  if (!node) return 0;
  while (node->prev) node = node->prev;
  int arcs = 0;
  for (; node; node = node->next) {
    if (node->type == 0 || node->type == 6) dlg.AddBoundaryPoint(&node->pnt);
    else ++arcs;
  }
  return arcs;
}

void CSurfaceToolbar::InputCallback(int code, void* item, long value, unsigned kind) {
  (void)value, (void)kind;
  // The item is cast to segment_pnt without a type check, so this code test is what guards the
  // cast. Each accepted pick replaces the former boundary.
  if (code != 2382 || !item) return;
  CSurfaceVolumeDlg* dlg = tw::roads::VolumeDialog();
  if (!dlg) return;
  const int arcs = BoundaryFromFigure(static_cast<const segment_pnt*>(item), *dlg);
  // One message for all the arc nodes left out.
  if (arcs > 0) GetRoadsSeams().ui->Message(RoadText(kArcTitle), RoadFormat(kArcsLeftOut, arcs));
  dlg->DrawBoundary(0);
}

void CSurfaceToolbar::OnDone() {
  CLindquayApp* app = GetLindquayApp();
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) {
    frame->ClearPickRequest();
    frame->ActivateSurfaceTool(0);
  }
  if (CSurfaceVolumeDlg* dlg = tw::roads::VolumeDialog()) {
    // Show first: Refresh returns at once without a window, and it also redraws or hides the
    // boundary according to the area switch.
    dlg->ShowModeless(1);
    dlg->Refresh();
  }
}

void CSurfaceToolbar::OnPaint() {
  CXGToolbar::OnPaint();
  if (!m_bLayoutNeeded || !GetInitialized() || !GetDlgItem(kPrompt)) return;
  CRect rc;
  GetClientRect(&rc);
  // The bar uses at most 400 pixels. For a client width of 240, e is 240: the prompt runs from 10
  // for 167 pixels to 177, and the Done key starts at 178 and is 61 wide.
  const int e = std::min(static_cast<int>(rc.right), static_cast<int>(rc.left) + 400);
  if (CWnd* label = GetDlgItem(kPrompt)) label->MoveWindow(rc.left + 10, rc.top + 1, e - rc.left - 73, rc.Height() - 2);
  if (CWnd* done = GetDlgItem(kDone)) done->MoveWindow(e - 62, rc.top + 1, 61, rc.Height() - 2);
  m_bLayoutNeeded = 0;
}

BOOL CSurfaceToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  if (id == kDone) {
    OnDone();
    return TRUE;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}
