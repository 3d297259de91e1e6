/*
 * Runs a two-page row of map buttons from one static table of ids, icons, labels and pages.
 * InitButtons sets the buttons up, ShowPage picks which of them show, and Layout places them.
 * Clicks reach OnCommand, which changes the shared state (camera mode, orbit flag, page) and
 * passes the change on to the map view or the frame; RefreshChecks then derives the camera
 * buttons' checks from that state. Until InitButtons has gone through, a page change is only
 * recorded. While a camera mode is on, PreTranslateMessage can take Escape and the arrow keys
 * before the base class sees them.
 */
#include "app/mapview/ViewControlDlg.h"

#include <algorithm>

#include "app/mapview/3DCtrlBar.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCView.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapScreens.h"
#include "app/shell/XGDialog.h"

namespace {

// One row per button. A row's index is also the index of its CBtn in m_buttons, so the two arrays
// must keep the same order and length.
struct ButtonDef {
  UINT id;
  int icon;
  UINT text;
  int check;
  int page;  // 0, 1, 2 both, -1 never shown
};

// The page key must stay the first row, because ShowPage swaps its icon through m_buttons[0].
constexpr ButtonDef kDefs[CViewControlDlg::kButtons] = {
    {CViewControlDlg::kPage, 2653, 26269, 0, 2},
    {CViewControlDlg::kObservation, 424, 26283, 1, 0},
    {CViewControlDlg::kPlanView, 690, 26252, 0, 0},
    {CViewControlDlg::kZoom, 683, 26253, 1, 0},
    {CViewControlDlg::kZoomWindow, 689, 26254, 1, 0},
    {CViewControlDlg::kPan, 402, 26255, 1, 0},
    {CViewControlDlg::kPreviousView, 2799, 26270, 0, 0},
    {CViewControlDlg::kOrbit, 716, 26258, 1, 1},
    {CViewControlDlg::kDisplaySettings, 3033, 26271, 0, 1},
    {CViewControlDlg::kBackgroundMaps, 3034, 26273, 0, 1},
    {CViewControlDlg::kHelp, 592, 26272, 0, 1},
    {CViewControlDlg::kGreyModel, 692, 26256, 1, -1},
    {CViewControlDlg::kSurfaces, 3035, 26274, 0, -1},
};

// Null while there is no main frame, so callers test the result before using it.
CLindquayView* MapWindow() {
  CMainFrame* frame = tw::mapview::ToolsFrame();
  return frame ? frame->GetMapView() : nullptr;
}

}  // namespace

CViewControlDlg::CViewControlDlg() = default;
CViewControlDlg::~CViewControlDlg() = default;

// Null for an id that is not in the table. RefreshChecks and the end of Layout use the result
// untested, which holds only while their ids keep a row in kDefs.
CBtn* CViewControlDlg::Button(UINT id) {
  for (int i = 0; i < kButtons; ++i)
    if (kDefs[i].id == id) return &m_buttons[i];
  return nullptr;
}

// If a control is still missing from the window, this returns with the ready flag unset, and a
// later call starts again from the first button. Once the flag is set, further calls do nothing.
void CViewControlDlg::InitButtons() {
  if (m_bButtonsReady || !GetSafeHwnd()) return;
  for (int i = 0; i < kButtons; ++i) {
    CBtn& b = m_buttons[i];
    if (!GetDlgItem(kDefs[i].id)) return;
    b.Initialize(this, static_cast<int>(kDefs[i].id), kDefs[i].icon, ShellText(kDefs[i].text), kDefs[i].check, 0, 12, 0,
                 32, 0);
    b.SetAlign(1, FALSE);
    const int size = kDefs[i].id == kObservation ? 20 : 31;
    b.SetIcon(kDefs[i].icon, CSize(size, size));
    b.SetWindowText(CString());
  }
  // Set before ShowPage, because ShowPage, RefreshChecks and Layout all stop early while the flag
  // is 0.
  m_bButtonsReady = 1;
  ShowPage(0);
  SetInitialized(1);
}

// The mode is kept even when there is no view to pass it to, and a repeated mode returns before
// reaching the view.
void CViewControlDlg::SetModelDisplayMode(int mode) {
  if (mode == m_nDisplayMode) return;
  m_nDisplayMode = mode;
  if (NDCView* view = tw::mapview::ToolsView()) view->SetModelDisplayMode(mode, 1);
}

// Also called with the current page, by ToggleCamera and the plan-view command, to bring the
// checks and the layout up to date.
void CViewControlDlg::ShowPage(int page) {
  m_nPage = page;
  if (!m_bButtonsReady) return;
  for (int i = 0; i < kButtons; ++i) {
    // On page 1 this shows the rows marked 1 and the page key marked 2; rows marked -1 match
    // neither page.
    const bool shown = kDefs[i].page == 2 || kDefs[i].page == page;
    m_buttons[i].ShowWindow(shown ? SW_SHOW : SW_HIDE);
  }
  m_buttons[0].SetIcon(page == 0 ? 2653 : 516, CSize(31, 31));
  RefreshChecks();
  // Layout returns at once unless this flag is set, and clears it when done, so it has to be
  // raised before the call.
  m_bSizeChanged = 1;
  Layout();
  Invalidate();
}

// The 3D bar is updated even before the buttons are ready. The four camera checks compare one
// shared mode, so at most one of them is on.
void CViewControlDlg::RefreshChecks() {
  if (C3DCtrlBar* bar = tw::mapview::Ctrl3DBar()) bar->UpdateControls();
  if (!m_bButtonsReady) return;
  Button(kZoom)->SetCheck(m_nCameraMode == kZoomMode ? 1 : 0);
  Button(kZoomWindow)->SetCheck(m_nCameraMode == kZoomWindowMode ? 1 : 0);
  Button(kPan)->SetCheck(m_nCameraMode == kPanMode ? 1 : 0);
  Button(kOrbit)->SetCheck(m_nCameraMode == kOrbitMode ? 1 : 0);
  Button(kGreyModel)->SetCheck(m_nDisplayMode == 1 ? 1 : 0);
}

// A width of 240 gives 240 / 7 - 1 = 33, and 480 gives 67, cut to 60. Below 7 the result is -1,
// which Layout raises to 0 when it places a button.
int CViewControlDlg::ColumnWidth(int clientWidth) { return std::min(clientWidth / 7 - 1, 60); }

void CViewControlDlg::Layout() {
  if (!m_bButtonsReady || !m_bSizeChanged || !GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  const int w = ColumnWidth(rc.Width());
  const int top = rc.top + 1;
  const int h = std::max<int>(0, rc.Height() - 1);
  const int x0 = rc.left + 1;
  auto place = [&](UINT id, int x, int width) {
    if (CBtn* b = Button(id)) b->MoveWindow(x, top, std::max(0, width), h);
  };
  if (m_nPage == 0) {
    const UINT order[] = {kPage, kObservation, kPlanView, kZoom, kZoomWindow, kPreviousView};
    // With a client width of 240, w is 33 and the columns start at 1, 35, 69, 103, 137 and 171.
    // Pan then starts at 205 and takes the remaining 34 pixels, which absorbs the rounding of the
    // division.
    for (int k = 0; k < 6; ++k) place(order[k], x0 + k * (w + 1), w);
    const int x = x0 + 6 * (w + 1);
    place(kPan, x, rc.right - 1 - x);
  } else {
    place(kPage, x0, w);
    place(kOrbit, x0 + (w + 1), w);
    const int start = x0 + 2 * (w + 1);
    // With a client width of 240, start is 69 and m is 57, so the three wide buttons begin at 69,
    // 126 and 183, each 56 pixels wide.
    const int m = (rc.right - start) / 3;
    place(kDisplaySettings, start, m - 1);
    place(kBackgroundMaps, start + m, m - 1);
    place(kHelp, start + 2 * m, rc.right - 1 - (start + 2 * m));
  }
  Button(kGreyModel)->ShowWindow(SW_HIDE);
  Button(kSurfaces)->ShowWindow(SW_HIDE);
  m_bSizeChanged = 0;
}

// Pressing the active mode's key again leaves the mode; pressing another key moves straight to
// that mode.
void CViewControlDlg::ToggleCamera(int mode) {
  m_nCameraMode = m_nCameraMode == mode ? kNone : mode;
  const int on = m_nCameraMode == mode ? 1 : 0;
  if (CLindquayView* view = MapWindow()) {
    if (mode == kZoomMode) view->SetZoomMode(on);
    else if (mode == kZoomWindowMode) view->SetZoomBoxMode(on);
    else view->SetPanMode(on);
    // The orbit flag outlives a temporary mode. With orbit on, pressing zoom sets the mode to 1;
    // pressing it again first switches zoom off in the view, then puts orbit back on, and the mode
    // returns to 12.
    if (m_nCameraMode == kNone && m_bOrbit) view->SetOrbitMode(1);
  }
  if (m_nCameraMode == kNone && m_bOrbit) m_nCameraMode = kOrbitMode;
  ShowPage(m_nPage);
}

void CViewControlDlg::OnOrbit() {
  // The bar handles the click before the button would toggle itself: the new state is the
  // other one, and the bar sets the check.
  CBtn* b = Button(kOrbit);
  const int checked = b && b->GetCheck() ? 0 : 1;
  m_nOrbitCheck = checked;
  m_bOrbit = checked;
  // Switching orbit off clears the camera mode only when orbit is the current one, so another
  // active mode stays.
  if (checked || m_nCameraMode == kOrbitMode) m_nCameraMode = checked ? kOrbitMode : kNone;
  if (CLindquayView* view = MapWindow()) view->SetOrbitMode(checked);
  // Orbiting takes the map into its 3D view, with the 3D bar (target, grids, plane view and
  // its close key back out); the plan-view key then frames the model from the side.
  if (CMainFrame* frame = tw::mapview::ToolsFrame(); checked && frame && frame->GetUIMode() != 13)
    frame->Activate3DControl(1);
  RefreshChecks();
}

// Only the value 1 counts as on. The view is not called here, since the switch has already been
// made elsewhere; only this bar's own state and checks follow.
void CViewControlDlg::OrbitSwitched(int on) {
  m_bOrbit = on == 1 ? 1 : 0;
  m_nOrbitCheck = m_bOrbit;
  if (m_bOrbit) m_nCameraMode = kOrbitMode;
  else if (m_nCameraMode == kOrbitMode) m_nCameraMode = kNone;
  RefreshChecks();
}

bool CViewControlDlg::InstrumentBarShown() const {
  CMainFrame* frame = tw::mapview::ToolsFrame();
  CControlBar* bar = frame ? frame->GetInstrumentBar() : nullptr;
  return bar && bar->GetSafeHwnd() && bar->IsWindowVisible();
}

// Item 0 comes last and means no choice; TrackHelpMenu puts a separator in front of it.
std::vector<std::pair<int, UINT>> CViewControlDlg::HelpMenuItems() const {
  std::vector<std::pair<int, UINT>> items{{1, 26275}};
  if (InstrumentBarShown()) items.push_back({2, 26276});
  items.push_back({3, 26277});
  items.push_back({0, 26278});
  return items;
}

int CViewControlDlg::TrackHelpMenu() {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return 0;
  const auto items = HelpMenuItems();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].first == 0) menu.AppendMenu(MF_SEPARATOR, 0, L"");
    // TrackPopupMenu answers 0 when the menu is dismissed, so item 0 goes in under id 99 and is
    // turned back into 0 on return.
    menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(items[i].first == 0 ? 99 : items[i].first),
                    ShellText(items[i].second));
  }
  CRect rc;
  if (CBtn* b = Button(kHelp)) b->GetWindowRect(&rc);
  const int chosen = menu.TrackPopupMenu(TPM_RIGHTALIGN | TPM_RETURNCMD, rc.right, rc.bottom, this);
  return chosen == 99 ? 0 : chosen;
}

// Item 0 does nothing. Item 2 picks toolbar 1 for instrument types 2 and 3 and toolbar 2 for types
// 4, 16 and 32; with another type, or with no application (type 0), it opens nothing.
void CViewControlDlg::RunHelpItem(int item) {
  CMainFrame* frame = tw::mapview::ToolsFrame();
  if (!frame) return;
  CLindquayApp* app = GetLindquayApp();
  const UINT type = app ? app->GetInstType() : 0;
  if (item == 1) frame->ShowToolbarHelp(0);
  else if (item == 2 && (type == 2 || type == 3)) frame->ShowToolbarHelp(1);
  else if (item == 2 && (type == 4 || type == 16 || type == 32)) frame->ShowToolbarHelp(2);
  else if (item == 3) frame->ShowToolbarHelp(frame->GetUIMode());
}

BOOL CViewControlDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Only the low word, the control id, is looked at; the notification code in the high word plays
  // no part.
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  CLindquayApp* app = GetLindquayApp();
  switch (id) {
    case kPage: ShowPage(m_nPage == 0 ? 1 : 0); return TRUE;
    case kZoom: ToggleCamera(kZoomMode); return TRUE;
    case kZoomWindow: ToggleCamera(kZoomWindowMode); return TRUE;
    case kPan: ToggleCamera(kPanMode); return TRUE;
    case kOrbit: OnOrbit(); return TRUE;
    case kPlanView:
      if (CLindquayView* view = MapWindow()) view->ResetPlanView();
      m_nCameraMode = kNone;
      // The orbit flag must go as well, or leaving the next zoom or pan would switch orbiting back
      // on.
      m_bOrbit = 0;
      ShowPage(m_nPage);
      return TRUE;
    case kPreviousView:
      if (CLindquayView* view = MapWindow()) view->SaveRestoreCamera(0);
      return TRUE;
    case kGreyModel:
      m_nDisplayMode = m_nDisplayMode == 1 ? 0 : 1;
      if (NDCView* view = tw::mapview::ToolsView()) {
        view->SetModelDisplayMode(m_nDisplayMode, 1);
        // SetModelDisplayMode on the view does not redraw by itself, so the map is updated here.
        view->UpdateMap(0);
      }
      RefreshChecks();
      return TRUE;
    case kDisplaySettings:
      if (app) app->ShowSettings(3);
      return TRUE;
    case kBackgroundMaps:
      if (app) app->GetMapScreens().RunBackgroundMaps(1, 0);
      return TRUE;
    case kSurfaces:
      if (app) app->GetSurfaceScreens().ShowSurfaceManager();
      return TRUE;
    case kObservation:
      // The live observation bar over the map, in every mode: each tap turns it over, and the
      // key's check follows the frame's flag.
      if (CMainFrame* frame = tw::mapview::ToolsFrame()) {
        frame->ShowObservationBar(frame->IsObservationBarShown() ? 0 : 1);
        if (CBtn* b = Button(kObservation)) b->SetCheck(frame->IsObservationBarShown());
      }
      return TRUE;
    case kHelp: RunHelpItem(TrackHelpMenu()); return TRUE;
    default: break;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}

BOOL CViewControlDlg::PreTranslateMessage(MSG* msg) {
  if (m_bButtonsReady && m_nCameraMode != kNone && msg->message == WM_KEYDOWN) {
    const int key = static_cast<int>(msg->wParam);
    if (key == VK_ESCAPE) {
      if (m_nCameraMode == kZoomMode) ToggleCamera(kZoomMode);
      else if (m_nCameraMode == kPanMode) ToggleCamera(kPanMode);
      else if (m_nCameraMode == kZoomWindowMode) ToggleCamera(kZoomWindowMode);
      else return CXGToolbar::PreTranslateMessage(msg);
      return TRUE;
    }
    // The codes of the four arrow keys run without a gap from VK_LEFT to VK_DOWN, so one range
    // test covers them. Zoom-window mode leaves the arrows to the base class.
    if (key >= static_cast<int>(VK_LEFT) && key <= static_cast<int>(VK_DOWN) && m_nCameraMode != kZoomWindowMode) {
      tw::mapview::StepCamera(tw::mapview::ToolsView(), key, m_nCameraMode);
      return TRUE;
    }
  }
  return CXGToolbar::PreTranslateMessage(msg);
}
