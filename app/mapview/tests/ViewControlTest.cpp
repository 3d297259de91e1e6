// The frame's hand-off of the map tools' bars and the view control bar: its pages, its camera
// modes and their check states, the arrow keys while a mode is on, its layout and help menu.

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/mapview/3DCtrlBar.h"
#include "app/mapview/NDCView.h"
#include "app/mapview/ViewControlDlg.h"
#include "app/mapview/tests/MapToolsFixture.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapService.h"
#include "app/shell/SurfaceScreens.h"
#include "app/shell/SurveyServices.h"
#include "app/shell/TotalStationServices.h"

namespace {

using maptools_test::MapToolsTest;
using ViewControl = MapToolsTest;

TEST_F(ViewControl, TheFrameTakesTheBarsItIsHandedAndShowsThemByMode) {
  auto* bar = dynamic_cast<CViewControlDlg*>(frame_->GetMapBar(tw::shell::kViewControlRow));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(tw::mapview::ViewControlBar(), bar);
  EXPECT_EQ(bar->GetDlgCtrlID(), static_cast<int>(CViewControlDlg::kTemplate));
  // The shell's own bars keep theirs.
  EXPECT_NE(frame_->GetMapViewBar(), nullptr);
  // Without a job the view control bar is hidden; with one, shown in every mode but 22.
  EXPECT_FALSE(bar->IsWindowVisible());
  TestApp().OnJobOpened();
  frame_->SetCmdMenu();
  EXPECT_TRUE(bar->IsWindowVisible());
  frame_->SetUIMode(22);
  frame_->SetCmdMenu();
  EXPECT_FALSE(bar->IsWindowVisible());
  frame_->SetUIMode(3);
  frame_->SetCmdMenu();
  EXPECT_TRUE(bar->IsWindowVisible());
}

TEST_F(ViewControl, PagesShareOneRowAndTheModesCheckTheirButtons) {
  CViewControlDlg* bar = tw::mapview::ViewControlBar();
  ASSERT_NE(bar, nullptr);
  TestApp().OnJobOpened();
  frame_->SetCmdMenu();
  EXPECT_EQ(bar->GetPage(), 0);
  EXPECT_TRUE(Shown(bar, CViewControlDlg::kPan));
  EXPECT_FALSE(Shown(bar, CViewControlDlg::kOrbit));
  EXPECT_FALSE(Shown(bar, CViewControlDlg::kGreyModel));
  EXPECT_EQ(bar->Button(CViewControlDlg::kPage)->GetIcon(), 2653);

  // Pan, then zoom: zoom takes over and pan is unchecked.
  Click(bar, CViewControlDlg::kPan);
  EXPECT_EQ(bar->GetCameraMode(), 6);
  Click(bar, CViewControlDlg::kZoom);
  EXPECT_EQ(bar->GetCameraMode(), 1);
  EXPECT_EQ(bar->Button(CViewControlDlg::kZoom)->GetCheck(), 1);
  EXPECT_EQ(bar->Button(CViewControlDlg::kPan)->GetCheck(), 0);
  Click(bar, CViewControlDlg::kZoom);
  EXPECT_EQ(bar->GetCameraMode(), 0);

  // Orbit on (page 1); zoom on and off again returns to orbiting.
  Click(bar, CViewControlDlg::kPage);
  EXPECT_EQ(bar->GetPage(), 1);
  EXPECT_EQ(bar->Button(CViewControlDlg::kPage)->GetIcon(), 516);
  EXPECT_TRUE(Shown(bar, CViewControlDlg::kOrbit));
  EXPECT_FALSE(Shown(bar, CViewControlDlg::kPan));
  Click(bar, CViewControlDlg::kOrbit);
  EXPECT_EQ(bar->GetCameraMode(), 12);
  Click(bar, CViewControlDlg::kPage);
  Click(bar, CViewControlDlg::kZoom);
  EXPECT_EQ(bar->GetCameraMode(), 1);
  Click(bar, CViewControlDlg::kZoom);
  EXPECT_EQ(bar->GetCameraMode(), 12);
  EXPECT_EQ(bar->Button(CViewControlDlg::kOrbit)->GetCheck(), 1);
  // Plan view ends every mode, orbit too.
  Click(bar, CViewControlDlg::kPlanView);
  EXPECT_EQ(bar->GetCameraMode(), 0);
  Click(bar, CViewControlDlg::kZoom);
  Click(bar, CViewControlDlg::kZoom);
  EXPECT_EQ(bar->GetCameraMode(), 0);

  // A tool asking the map for a pick drops the camera mode.
  Click(bar, CViewControlDlg::kPan);
  frame_->SetPickListener(2, nullptr);
  EXPECT_EQ(bar->GetCameraMode(), 0);
}

TEST_F(ViewControl, ArrowKeysStepTheCameraWhileAModeIsOn) {
  CViewControlDlg* bar = tw::mapview::ViewControlBar();
  ASSERT_NE(bar, nullptr);
  auto key = [&](int vk) {
    MSG msg{};
    msg.hwnd = bar->GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = static_cast<WPARAM>(vk);
    return bar->PreTranslateMessage(&msg);
  };
  auto camera = [&](float* width, float* x) {
    float pos[3], tgt[3], h;
    view_->GetCameraF(pos, tgt, width, &h);
    *x = tgt[0];
  };
  float w0, x0, w1, x1;
  camera(&w0, &x0);
  // No mode: the keys are not the bar's.
  EXPECT_FALSE(key(VK_UP));
  Click(bar, CViewControlDlg::kZoom);
  ASSERT_EQ(bar->GetCameraMode(), 1);
  EXPECT_TRUE(key(VK_UP));
  camera(&w1, &x1);
  EXPECT_NEAR(w0 / w1, 1.25, 1e-4);
  EXPECT_TRUE(key(VK_LEFT));
  float w2, x2;
  camera(&w2, &x2);
  EXPECT_NEAR(std::fabs(x2 - x1), 0.1 * w1, 1e-3 * w1);
  // Escape leaves zoom as its button does.
  EXPECT_TRUE(key(VK_ESCAPE));
  EXPECT_EQ(bar->GetCameraMode(), 0);
  EXPECT_EQ(bar->Button(CViewControlDlg::kZoom)->GetCheck(), 0);
  // Pan: up and down pan instead of zooming.
  Click(bar, CViewControlDlg::kPan);
  EXPECT_TRUE(key(VK_DOWN));
  float w3, x3;
  camera(&w3, &x3);
  EXPECT_FLOAT_EQ(w3, w2);
}

TEST_F(ViewControl, ColumnsAreASeventhOfTheBarAtMostSixtyWide) {
  EXPECT_EQ(CViewControlDlg::ColumnWidth(490), 60);
  EXPECT_EQ(CViewControlDlg::ColumnWidth(280), 39);
  CViewControlDlg* bar = tw::mapview::ViewControlBar();
  ASSERT_NE(bar, nullptr);
  bar->MoveWindow(0, 0, 280, 34);
  bar->m_bSizeChanged = 1;
  bar->Layout();
  CRect rc;
  bar->Button(CViewControlDlg::kZoom)->GetWindowRect(&rc);
  bar->ScreenToClient(&rc);
  EXPECT_EQ(rc.Width(), 39);
  EXPECT_EQ(rc.left, 1 + 3 * 40);
  // The last column of page 0 runs to one pixel before the edge.
  bar->Button(CViewControlDlg::kPan)->GetWindowRect(&rc);
  bar->ScreenToClient(&rc);
  EXPECT_EQ(rc.right, 279);
}

TEST_F(ViewControl, TheHelpMenuOffersTheInstrumentBarOnlyWhileItShows) {
  CViewControlDlg* bar = tw::mapview::ViewControlBar();
  ASSERT_NE(bar, nullptr);
  const auto items = bar->HelpMenuItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], std::make_pair(1, 26275u));
  EXPECT_EQ(items[1], std::make_pair(3, 26277u));
  EXPECT_EQ(items[2].first, 0);
}

// An instrument bar made by the total-station services, shown in the survey screen (mode 3).
struct InstrumentBarServices : CTotalStationServices {
  std::unique_ptr<CXGToolbar> bar;
  CControlBar* CreateInstrumentBar(CFrameWnd* frame) override {
    bar = std::make_unique<CXGToolbar>();
    return bar->Create(frame, 2992, CBRS_BOTTOM, 2992) ? bar.get() : nullptr;
  }
  int InstrumentBarWanted(int uiMode) override { return uiMode == 3 ? 1 : 0; }
};

// The fixture's frame made again, so that it takes the bars of services installed since. The
// old frame stops being the main window first: a main window's end posts the quit that would
// end the next test's first modal loop (a popup menu) at once.
void RemakeFrame(CMainFrame*& frame) {
  TestApp().m_pMainWnd = nullptr;
  frame->DestroyWindow();
  frame = new CMainFrame;
  ASSERT_TRUE(frame->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW, RECT{0, 0, 480, 640}));
  TestApp().m_pMainWnd = frame;
  frame->ShowWindow(SW_SHOW);
}

void DropFrame(CMainFrame*& frame) {
  TestApp().m_pMainWnd = nullptr;
  frame->DestroyWindow();
  frame = nullptr;
}

TEST_F(ViewControl, TheHelpMenuOffersTheInstrumentBarsPageWhileTheBarShows) {
  TestApp().SetTotalStationServices(std::make_unique<InstrumentBarServices>());
  RemakeFrame(frame_);
  TestApp().OnJobOpened();
  CViewControlDlg* bar = tw::mapview::ViewControlBar();
  ASSERT_NE(bar, nullptr);
  for (int mode : {3, 19}) {
    frame_->SetUIMode(mode);
    frame_->SetCmdMenu();
    const auto items = bar->HelpMenuItems();
    const bool shown = mode == 3;
    ASSERT_EQ(items.size(), shown ? 4u : 3u) << "mode " << mode;
    EXPECT_EQ(items[1], shown ? std::make_pair(2, 26276u) : std::make_pair(3, 26277u)) << "mode " << mode;
  }
  DropFrame(frame_);
  TestApp().SetTotalStationServices(std::make_unique<CTotalStationServices>());
}

// The observation bar of the survey services, and a surface manager that counts its openings.
struct ObservationServices : CSurveyServices {
  std::unique_ptr<CXGToolbar> bar;
  CControlBar* CreateBar(int row, CFrameWnd* frame) override {
    if (row != 31) return nullptr;
    bar = std::make_unique<CXGToolbar>();
    return bar->Create(frame, 2992, CBRS_TOP, 2992) ? bar.get() : nullptr;
  }
};
struct CountingSurfaces : CSurfaceScreens {
  int* shown;
  explicit CountingSurfaces(int* count) : shown(count) {}
  bool ShowSurfaceManager() override { return ++*shown > 0; }
};

TEST_F(ViewControl, TheObservationKeyTurnsTheBarOverAndTheSurfaceKeyOpensTheManager) {
  int surfaceManagers = 0;
  TestApp().SetSurveyServices(std::make_unique<ObservationServices>());
  TestApp().SetSurfaceScreens(std::make_unique<CountingSurfaces>(&surfaceManagers));
  RemakeFrame(frame_);
  TestApp().OnJobOpened();
  frame_->SetCmdMenu();
  CViewControlDlg* bar = tw::mapview::ViewControlBar();
  ASSERT_NE(bar, nullptr);
  CControlBar* observation = frame_->GetMeasureBar(31);
  ASSERT_NE(observation, nullptr);
  for (int on : {1, 0}) {
    Click(bar, CViewControlDlg::kObservation);
    EXPECT_EQ(frame_->IsObservationBarShown(), on);
    EXPECT_EQ(observation->IsWindowVisible() ? 1 : 0, on);
    EXPECT_EQ(bar->Button(CViewControlDlg::kObservation)->GetCheck(), on);
  }
  // The surface manager's key is never shown; its command still opens the manager.
  EXPECT_FALSE(Shown(bar, CViewControlDlg::kSurfaces));
  bar->OnCommand(CViewControlDlg::kSurfaces, 0);
  EXPECT_EQ(surfaceManagers, 1);
  DropFrame(frame_);
  TestApp().SetSurveyServices(std::make_unique<CSurveyServices>());
  TestApp().SetSurfaceScreens(std::make_unique<CSurfaceScreens>());
}

// The map service over the fixture's map: operators by camera mode, the 3D flag, plan resets.
struct ThreeDMap : tw::shell::MapService {
  explicit ThreeDMap(NDCView* v) : view(v) { tw::shell::SetMapService(this); }
  ~ThreeDMap() override { tw::shell::SetMapService(nullptr); }
  bool GetCamera(float values[8]) override {
    std::fill(values, values + 8, 0.0f);
    return true;
  }
  bool InstallCameraOperator(int mode) override {
    view->SetCameraMode(mode);
    return true;
  }
  bool InstallPickOperator(int) override {
    view->SetCameraMode(0);
    return true;
  }
  void ClearCameraMode() override { view->SetCameraMode(0); }
  bool Is3DView() override { return view->Is3DView() == 1; }
  void Set3DView(int on) override { view->Set3DView(on); }
  void ResetPlanView() override { planResets.push_back(view->Is3DView()); }
  NDCView* view;
  std::vector<int> planResets;  // the 3D flag at each reset
};

// Orbiting from the view bar takes the map into its 3D view with the 3D bar; the plan key there
// resets the 3D view; the 3D bar's close key ends orbiting on both bars and leaves the 3D view,
// and the plan key then gives the plan.
TEST_F(ViewControl, OrbitOpensTheThreeDViewAndItsCloseKeyLeadsBackToPlan) {
  ThreeDMap map(view_.get());
  CLindquayView window;  // the map window the bars switch operators on
  frame_->SetActiveView(&window, FALSE);
  struct Detach {
    CMainFrame* frame;
    ~Detach() { frame->SetActiveView(nullptr, FALSE); }
  } detach{frame_};
  CViewControlDlg* bar = tw::mapview::ViewControlBar();
  C3DCtrlBar* bar3d = tw::mapview::Ctrl3DBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar3d, nullptr);
  TestApp().OnJobOpened();
  frame_->SetUIMode(3);
  frame_->SetCmdMenu();
  EXPECT_EQ(view_->Is3DView(), 0);

  Click(bar, CViewControlDlg::kPage);
  Click(bar, CViewControlDlg::kOrbit);
  EXPECT_EQ(view_->GetCameraMode(), 12);
  EXPECT_EQ(frame_->GetUIMode(), 13);
  EXPECT_EQ(view_->Is3DView(), 1);
  EXPECT_TRUE(bar3d->IsWindowVisible());
  EXPECT_TRUE(bar->IsWindowVisible());
  EXPECT_EQ(bar3d->Button(C3DCtrlBar::kOrbit)->GetCheck(), 1);
  // Orbit off and on again stays in the 3D view.
  Click(bar, CViewControlDlg::kOrbit);
  EXPECT_EQ(view_->GetCameraMode(), 0);
  Click(bar, CViewControlDlg::kOrbit);
  EXPECT_EQ(frame_->GetUIMode(), 13);
  EXPECT_EQ(view_->GetCameraMode(), 12);

  // The plan key in the 3D view: the 3D reset, the mode kept.
  map.planResets.clear();
  Click(bar, CViewControlDlg::kPlanView);
  ASSERT_EQ(map.planResets, std::vector<int>{1});
  EXPECT_EQ(frame_->GetUIMode(), 13);

  // The 3D bar's orbit key switches orbiting for both bars.
  EXPECT_EQ(bar3d->Button(C3DCtrlBar::kOrbit)->GetCheck(), 0);
  Click(bar3d, C3DCtrlBar::kOrbit);
  ASSERT_EQ(view_->GetCameraMode(), 12);
  EXPECT_EQ(bar->Button(CViewControlDlg::kOrbit)->GetCheck(), 1);

  // Close while orbiting: the default operator back, both orbit keys off, the mode left.
  Click(bar3d, C3DCtrlBar::kClose);
  EXPECT_EQ(view_->GetCameraMode(), 0);
  EXPECT_EQ(bar->GetCameraMode(), 0);
  EXPECT_EQ(bar->Button(CViewControlDlg::kOrbit)->GetCheck(), 0);
  EXPECT_EQ(frame_->GetUIMode(), 3);
  EXPECT_EQ(view_->Is3DView(), 0);
  EXPECT_FALSE(bar3d->IsWindowVisible());
  // Leaving again, outside the 3D view, changes no mode.
  frame_->Activate3DControl(0);
  EXPECT_EQ(frame_->GetUIMode(), 3);
  Click(bar, CViewControlDlg::kPlanView);
  EXPECT_EQ(map.planResets, (std::vector<int>{1, 0}));
}

}  // namespace
