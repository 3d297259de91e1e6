/*
 * Runs the toolbar that controls the 3D map: orbiting, the two grids, the camera target, the view
 * onto a plane and the settings dialog. Activate sets up the buttons once the window exists;
 * clicks then reach OnCommand, which acts on the map and ends by refreshing the buttons from the
 * actual state. Picking a point spans several calls, because the selection tool reports to a
 * static callback later. That callback finds the bar and the reason for the pick through two
 * file-level variables, so only one pick can be pending at a time.
 */
#include "app/mapview/3DCtrlBar.h"

#include <algorithm>
#include <cmath>

#include "app/jobdata/CgPointLQ.h"
#include "app/mapview/MapNeighbours.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/mapview/ViewControlDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/XGDialog.h"
#include "platform/graphics/db/HC.h"

namespace {

C3DCtrlBar* g_bar = nullptr;  // the one bar, for the point pick's callback
int g_pickMode = 0;           // 1 the camera target, 2 the grid origin

// text and window are string ids resolved by ShellText; check is handed to the button's
// Initialize.
struct ButtonDef {
  UINT id;
  UINT text;
  UINT window;  // 0: the face shows the icon
  int icon;
  int check;
};

// A row's position is also the index into m_buttons, which both Button and Activate rely on.
// Placement on screen goes by id in Layout, so reordering rows does not move buttons.
constexpr ButtonDef kDefs[C3DCtrlBar::kButtons] = {
    {C3DCtrlBar::kOrbit, 20000, 0, 691, 1},          {C3DCtrlBar::kHorizontalGrid, 20001, 20002, 0, 1},
    {C3DCtrlBar::kVerticalGrid, 20003, 20004, 0, 1}, {C3DCtrlBar::kTarget, 20005, 0, 633, 0},
    {C3DCtrlBar::kSettings, 20006, 0, 589, 0},       {C3DCtrlBar::kPlaneView, 20007, 20008, 0, 0},
    {C3DCtrlBar::kHidden, 20009, 20010, 0, 0},       {C3DCtrlBar::kClose, 20011, 0, 595, 0},
};

CLindquayView* MapWindow() {
  CMainFrame* frame = tw::mapview::ToolsFrame();
  return frame ? frame->GetMapView() : nullptr;
}

}  // namespace

C3DCtrlBar::C3DCtrlBar() { g_bar = this; }
// Clears the pointer only if it still names this bar, so destroying an older bar does not cut off
// a newer one.
C3DCtrlBar::~C3DCtrlBar() {
  if (g_bar == this) g_bar = nullptr;
}

// Answers null for an id outside the table; OnCommand uses that to pass foreign commands to the
// base class.
CBtn* C3DCtrlBar::Button(UINT id) {
  for (int i = 0; i < kButtons; ++i)
    if (kDefs[i].id == id) return &m_buttons[i];
  return nullptr;
}

void C3DCtrlBar::Activate() {
  // Needs the window and its child controls. If they are not there yet, m_bReady stays 0 and the
  // next Activate tries again.
  if (!m_bReady && GetSafeHwnd() && GetDlgItem(kOrbit)) {
    for (int i = 0; i < kButtons; ++i) {
      CBtn& b = m_buttons[i];
      b.Initialize(this, static_cast<int>(kDefs[i].id), kDefs[i].icon, ShellText(kDefs[i].text), kDefs[i].check);
      if (kDefs[i].icon) b.SetIcon(kDefs[i].icon, CSize(24, 24));
      b.SetWindowText(kDefs[i].window ? ShellText(kDefs[i].window) : CString());
    }
    Button(kHidden)->ShowWindow(SW_HIDE);
    SetEscapeCmd(kClose);
    m_bReady = 1;
  }
  // Set on each activation, not just the first, because Layout returns at once without it.
  m_bSizeChanged = 1;
  SetInitialized(1);
  UpdateControls();
  Layout();
}

bool C3DCtrlBar::Orbiting() {
  // The map's operator, not the map window's navigation mode (orbiting leaves that alone).
  NDCView* view = tw::mapview::ToolsView();
  return view && view->GetCameraMode() == 12;
}

bool C3DCtrlBar::HasPlane() {
  CLindquayApp* app = GetLindquayApp();
  TSC_STAT* s = app ? app->GetState() : nullptr;
  // Two points with the same owner value count as no plane, which covers both being unset alike.
  return s && s->PlanePoint1.owner != s->PlanePoint2.owner;
}

// Resets the result first, then demands a defined easting and northing; a missing elevation does
// not make it fail.
bool C3DCtrlBar::OccupiedStation(PNT* out) {
  crds_initPnt(out);
  return tw::mapview::GetMapNeighbours().GetOccupiedPnt(out) && defined(out->E) && defined(out->N);
}

// Changes nothing and answers false unless there are a state, a view, a plane with defined
// eastings and an occupied station. The height passed on is the horizontal distance between the
// plane's points: offsets of 3 east and 4 north give 5.
bool C3DCtrlBar::ViewPlaneFromStation() {
  CLindquayApp* app = GetLindquayApp();
  TSC_STAT* s = app ? app->GetState() : nullptr;
  NDCView* view = tw::mapview::ToolsView();
  PNT station;
  if (!s || !view || !HasPlane() || !OccupiedStation(&station)) return false;
  const PNT& a = s->PlanePoint1;
  const PNT& b = s->PlanePoint2;
  if (!defined(a.E) || !defined(b.E)) return false;
  // The eye looks at the plane as high as it is long, the height the vertical grid stands to.
  view->SetPerspectiveCamera(&a, &b, &station, std::hypot(b.E - a.E, b.N - a.N));
  // Applies the vertical grid again in its current on or off state, now that the camera has
  // changed.
  m_settings.ApplyVerticalGrid(Button(kVerticalGrid)->GetCheck());
  tw::mapview::ToolsUpdateMap(0);
  return true;
}

// Derives the buttons from the program's state instead of remembering it. The plane view needs
// both a plane and an occupied station, the vertical grid only the plane.
void C3DCtrlBar::UpdateControls() {
  if (!m_bReady) return;
  Button(kVerticalGrid)->EnableWindow(HasPlane() ? TRUE : FALSE);
  PNT station;
  Button(kPlaneView)->EnableWindow(HasPlane() && OccupiedStation(&station) ? TRUE : FALSE);
  Button(kOrbit)->SetCheck(Orbiting() ? 1 : 0);
}

void C3DCtrlBar::SetTarget(CgPointLQ* point) {
  NDCModel* model = tw::mapview::ToolsModel();
  NDCView* view = tw::mapview::ToolsView();
  if (!point || !model) return;
  // Removes the previous target's marker; the new one is drawn below with the same type, 7, so
  // there is just one at a time.
  model->ClearWorkareaMarkers(7);
  m_strTarget = point->getName();
  if (view) {
    HC_Open_Segment_By_Key(view->GetSceneKey());
    // The coordinates become local to the model before they are narrowed to float, which near
    // 500000 can only step by about 0.03. The segment opened above must be closed again after the
    // call.
    HC_Set_Camera_Target(static_cast<float>(model->ToLocalX(point->getEasting())),
                         static_cast<float>(model->ToLocalY(point->getNorthing())),
                         static_cast<float>(model->ToLocalZ(point->getElevation())));
    HC_Close_Segment();
  }
  model->DrawWorkareaPointType(point, 1448, 7, 1, nullptr, 1);
  tw::mapview::ToolsUpdateMap(0);
}

// Ends a pick for either purpose. A grid origin is taken whenever a point is passed, and the
// settings dialog reopens even without one, so the user gets back to where the pick began. A
// camera target is set only for code 2382.
void C3DCtrlBar::PickCallback(int code, CgPointLQ* point) {
  CMainFrame* frame = tw::mapview::ToolsFrame();
  if (code != 2382 && frame) frame->ClearPickRequest();
  if (g_bar && point && g_pickMode == 2) point->getPnt(&g_bar->m_settings.m_origin);
  if (frame) frame->ActivateSelectPointTool(0, nullptr, nullptr, nullptr, 1, nullptr);
  // Copied and cleared before going on: OnGridSettings may start another pick and set the mode to
  // 2 again, which a later reset would wipe out.
  const int mode = g_pickMode;
  g_pickMode = 0;
  if (!g_bar) return;
  if (mode == 2) g_bar->OnGridSettings();
  else if (code == 2382) g_bar->SetTarget(point);
}

int C3DCtrlBar::RunSettings() { return static_cast<int>(m_settings.DoModal()); }

// Result 1 applies both grids with their current checks. The pick result starts a selection and
// returns; PickCallback then calls this method again. Any other result leaves the grids alone.
void C3DCtrlBar::OnGridSettings() {
  const int r = RunSettings();
  if (r == 1) {
    m_settings.ApplyHorizontalGrid(Button(kHorizontalGrid)->GetCheck());
    m_settings.ApplyVerticalGrid(Button(kVerticalGrid)->GetCheck());
  } else if (r == C3DSettingsDlg::kPickResult) {
    g_pickMode = 2;
    if (CMainFrame* frame = tw::mapview::ToolsFrame())
      frame->ActivateSelectPointTool(1, ShellText(20012), L"", PickCallback, 0, nullptr);
  }
}

BOOL C3DCtrlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  CBtn* b = Button(id);
  if (!b) return CXGToolbar::OnCommand(wParam, lParam);
  // The bar handles a click before a check button would toggle itself: it sets the check.
  // Orbit turns over what the map does (the view bar switches it too).
  const int checked = (id == kOrbit ? Orbiting() : b->GetCheck()) ? 0 : 1;
  switch (id) {
    case kOrbit:
      m_bOrbit = checked;
      b->SetCheck(checked);
      if (CLindquayView* view = MapWindow()) view->SetOrbitMode(checked);
      if (CViewControlDlg* viewBar = tw::mapview::ViewControlBar()) viewBar->OrbitSwitched(checked);
      break;
    case kHorizontalGrid:
      b->SetCheck(checked);
      m_settings.ApplyHorizontalGrid(checked);
      break;
    case kVerticalGrid:
      // Checked again here because the button's enabled state dates from the last UpdateControls,
      // and the plane may have gone since.
      if (!HasPlane()) break;
      b->SetCheck(checked);
      m_settings.ApplyVerticalGrid(checked);
      break;
    case kSettings: OnGridSettings(); break;
    case kPlaneView: ViewPlaneFromStation(); break;
    case kTarget:
      g_pickMode = 1;
      if (CMainFrame* frame = tw::mapview::ToolsFrame())
        frame->ActivateSelectPointTool(1, ShellText(20013), m_strTarget, PickCallback, 0, nullptr);
      break;
    case kClose:
      m_bOrbit = 0;
      // Leaves the map's mode alone unless it is orbiting. Orbit and target marker are cleared
      // before the frame is told to put the bar away.
      if (CLindquayView* view = MapWindow(); view && Orbiting()) view->SetOrbitMode(0);
      if (CViewControlDlg* viewBar = tw::mapview::ViewControlBar()) viewBar->OrbitSwitched(0);
      if (NDCModel* model = tw::mapview::ToolsModel()) model->ClearWorkareaMarkers(7);
      if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->Activate3DControl(0);
      break;
    default: break;
  }
  // Reads the orbit state back from the map, so the check shows what really took effect.
  UpdateControls();
  return TRUE;
}

// Returning early keeps m_bSizeChanged set, so the placement is made up for on a later call once
// the bar is ready.
void C3DCtrlBar::Layout() {
  if (!m_bSizeChanged || !GetInitialized() || !GetSafeHwnd() || !m_bReady) return;
  CRect rc;
  GetClientRect(&rc);
  // Four columns in at most 400 pixels. A client area of 400 by 60 gives col 100, w 99 and h 29,
  // with lefts at 1, 101, 201 and 301, and rows at 1 and 30.
  const int right = rc.left + std::min<int>(rc.Width(), 400);
  const int col = (right - rc.left) / 4;
  const int w = col - 1;
  const int h = std::max<int>(1, rc.Height() / 2 - 1);
  const int top = rc.top + 1, bottom = rc.bottom - 1 - h;
  Button(kOrbit)->MoveWindow(rc.left + 1, top, w, h);
  Button(kHorizontalGrid)->MoveWindow(rc.left + 1 + col, top, w, h);
  Button(kVerticalGrid)->MoveWindow(rc.left + 1 + 2 * col, top, w, h);
  const int xs = rc.left + 1 + 2 * col + w + 1;
  // The last column takes what is left rather than w, 98 in that example, so rounding in the
  // division stays inside the right edge; max keeps the width from going negative on a very narrow
  // bar.
  Button(kSettings)->MoveWindow(xs, top, std::max(0, right - 1 - xs), h);
  Button(kTarget)->MoveWindow(rc.left + 1, bottom, w, h);
  // Spans two columns and the gap between them: 2 * 99 + 1 = 199, so the close button starts at
  // 301, right below the settings button.
  Button(kPlaneView)->MoveWindow(rc.left + 1 + col, bottom, 2 * w + 1, h);
  const int xc = rc.left + 1 + col + 2 * w + 2;
  Button(kClose)->MoveWindow(xc, bottom, std::max(0, right - 1 - xc), h);
  m_bSizeChanged = 0;
}
