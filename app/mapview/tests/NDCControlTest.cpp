// The small map inside a dialog: a pen drag pans it so the grabbed point stays under the pen,
// a double tap strictly inside swaps the dialog for the full map while one on the border does
// not, and destroying the control deletes its driver segment.

#include <gtest/gtest.h>

#include "app/mapview/NDCControl.h"
#include "app/mapview/tests/MapToolsFixture.h"
#include "platform/graphics/WindowSurface.h"

namespace {

using maptools_test::MapToolsTest;

class HostedMap : public MapToolsTest {
 protected:
  HPoint WorldAt(HC_KEY key, int x, int y) {
    const HPoint px{static_cast<float>(x), static_cast<float>(y), 0.0f};
    HPoint w{0.0f, 0.0f, 0.0f};
    HC_Compute_Coordinates_By_Key(key, "local pixels", &px, "world", &w);
    return w;
  }
  void Drag(CNDCControl& c, CPoint from, CPoint to) {
    c.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    c.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    c.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  }
};

TEST_F(HostedMap, ADragPansUnderThePenAndADoubleTapInsideShowsTheFullMap) {
  CXGDialog dialog(520, frame_);
  dialog.ShowModeless(1);
  ASSERT_TRUE(dialog.GetSafeHwnd());
  CNDCControl control;
  ASSERT_TRUE(control.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 90), &dialog, 4242));
  const HC_KEY key = control.GetKey();
  ASSERT_NE(key, 0) << "the driver comes with the window";
  ASSERT_TRUE(gk::qt::BindWindowSurface(key, 100, 80));
  control.FitVolume(0.0, 100.0, 0.0, 80.0, 0.0, 1);

  // Ten pixels to the right: what lay under (40, 40) now lies under (50, 40).
  const HPoint grabbed = WorldAt(key, 40, 40);
  Drag(control, CPoint(40, 40), CPoint(50, 40));
  const HPoint under = WorldAt(key, 50, 40);
  EXPECT_NEAR(under.x, grabbed.x, 1e-3);
  EXPECT_NEAR(under.y, grabbed.y, 1e-3);
  EXPECT_NEAR(WorldAt(key, 40, 40).x, grabbed.x - 10.0, 1e-3) << "the picture moved, not only the pen";
  // Panning switched off: a drag leaves the camera.
  control.SetPanEnabled(0);
  Drag(control, CPoint(50, 40), CPoint(70, 60));
  EXPECT_NEAR(WorldAt(key, 50, 40).x, grabbed.x, 1e-3);

  // A double tap on the border stays; one inside hides the dialog behind the full map.
  const int mode = frame_->GetUIMode();
  control.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(0, 0));
  control.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(99, 79));
  EXPECT_EQ(frame_->GetUIMode(), mode);
  EXPECT_TRUE(dialog.IsWindowVisible());
  control.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(50, 40));
  EXPECT_EQ(frame_->GetUIMode(), 21);
  EXPECT_FALSE(dialog.IsWindowVisible());
  frame_->ShowMapViewBar(0, nullptr);
  EXPECT_TRUE(dialog.IsWindowVisible()) << "the map's return bar brings the dialog back";

  control.DestroyWindow();
  EXPECT_EQ(control.GetKey(), 0);
  EXPECT_EQ(HC_Show_Existence_By_Key(key, "self"), 0);
  dialog.CloseModeless();
}

}  // namespace
