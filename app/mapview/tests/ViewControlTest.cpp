// The frame's hand-off of the map tools' bars and the view control bar: its pages, its camera
// modes and their check states, the arrow keys while a mode is on, its layout and help menu.

#include <cmath>

#include "app/mapview/ViewControlDlg.h"
#include "app/mapview/tests/MapToolsFixture.h"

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

}  // namespace
