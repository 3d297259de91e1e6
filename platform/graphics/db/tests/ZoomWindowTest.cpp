// The stock zoom-window operator: a rubber-band drag makes the dragged box fill the window.

#include <cmath>

#include "platform/graphics/db/HOpCameraZoomBox.h"
#include "platform/graphics/db/tests/GkFixture.h"

namespace {

constexpr int kWidth = 400, kHeight = 300;  // aspect 4:3, so one side of a box gets widened

class ZoomWindow : public GkTest {
 protected:
  void SetUp() override {
    GkTest::SetUp();
    model_ = std::make_unique<HBaseModel>();
    view_ = std::make_unique<HBaseView>(model_.get(), "?project", "msw", "", nullptr);
    gk::SetDriverSize(view_->GetViewKey(), kWidth, kHeight);
    HC_Open_Segment_By_Key(view_->GetViewKey());
    HC_Set_Handedness("right");
    HC_Close_Segment();
    op_ = std::make_unique<HOpCameraZoomBox>(view_.get());
    view_->SetOperator(op_.get());
  }
  void TearDown() override {
    view_->SetOperator(nullptr);
    op_.reset();
    view_.reset();
    model_.reset();
    GkTest::TearDown();
  }

  void SetSceneCamera(const HPoint& position, const HPoint& target, const HPoint& up, double width, double height,
                      const char* projection) {
    HC_Open_Segment_By_Key(view_->GetSceneKey());
    HC_Set_Camera(&position, &target, &up, width, height, projection);
    HC_Close_Segment();
  }

  struct Drag {
    HPoint firstWorld, lastWorld;  // the scene points under the pen at both ends
    int result = 0;
  };
  // Presses at (x0, y0), drags through the middle to (x1, y1) and releases there.
  Drag DragBox(int x0, int y0, int x1, int y1) {
    HEventInfo down(view_.get(), HEventType::LButtonDown, x0, y0, MVO_LBUTTON);
    HEventInfo half(view_.get(), HEventType::MouseMove, (x0 + x1) / 2, (y0 + y1) / 2, MVO_LBUTTON);
    HEventInfo move(view_.get(), HEventType::MouseMove, x1, y1, MVO_LBUTTON);
    HEventInfo up(view_.get(), HEventType::LButtonUp, x1, y1, 0);
    Drag d{down.GetMouseWorldPos(), up.GetMouseWorldPos()};
    view_->OnLButtonDown(down);
    view_->OnLButtonDownAndMove(half);
    view_->OnLButtonDownAndMove(move);
    d.result = view_->OnLButtonUp(up);
    return d;
  }

  HPoint ToWindow(const HPoint& world) {
    HPoint w;
    EXPECT_TRUE(HC_Compute_Coordinates_By_Key(view_->GetSceneKey(), "world", &world, "local window", &w));
    return w;
  }

  struct CameraState {
    HPoint position, target, up;
    float width = 0, height = 0;
    std::string projection;
  };
  CameraState Camera() {
    CameraState c;
    char proj[32] = "";
    HC_Open_Segment_By_Key(view_->GetSceneKey());
    HC_Show_Net_Camera_Position(&c.position);
    HC_Show_Net_Camera_Target(&c.target);
    HC_Show_Net_Camera_Up_Vector(&c.up);
    HC_Show_Net_Camera_Field(&c.width, &c.height);
    HC_Show_Net_Camera_Projection(proj);
    HC_Close_Segment();
    c.projection = proj;
    return c;
  }
  static void ExpectSameCamera(const CameraState& a, const CameraState& b) {
    EXPECT_FLOAT_EQ(a.position.x, b.position.x);
    EXPECT_FLOAT_EQ(a.position.y, b.position.y);
    EXPECT_FLOAT_EQ(a.position.z, b.position.z);
    EXPECT_FLOAT_EQ(a.target.x, b.target.x);
    EXPECT_FLOAT_EQ(a.target.y, b.target.y);
    EXPECT_FLOAT_EQ(a.target.z, b.target.z);
    EXPECT_FLOAT_EQ(a.width, b.width);
    EXPECT_FLOAT_EQ(a.height, b.height);
    EXPECT_EQ(a.projection, b.projection);
  }
  static gk::Vec3 Direction(const CameraState& c) {
    return gk::Normalized(gk::Vec3{c.target.x - c.position.x, c.target.y - c.position.y, c.target.z - c.position.z});
  }
  bool BandShown() {
    HC_Open_Segment_By_Key(view_->GetWindowspaceKey());
    const bool shown = HC_Show_Existence("geometry") != 0;
    HC_Close_Segment();
    return shown;
  }

  std::unique_ptr<HBaseModel> model_;
  std::unique_ptr<HBaseView> view_;
  std::unique_ptr<HOpCameraZoomBox> op_;
};

TEST_F(ZoomWindow, OrthographicDragMakesTheBoxFillTheWindowWithoutStretching) {
  SetSceneCamera({50, 50, 250}, {50, 50, 0}, {0, 1, 0}, 100, 100, "orthographic");
  const int changes = view_->CameraChanges();
  // Dragged from the lower right to the upper left: the corners' order must not matter.
  // 100 x 50 pixels is wider than the window's 4:3, so the width fills it.
  const Drag d = DragBox(200, 150, 100, 100);
  EXPECT_EQ(d.result, HOP_READY);

  const HPoint a = ToWindow(d.firstWorld), b = ToWindow(d.lastWorld);
  EXPECT_NEAR(a.x, 1.0, 1e-4);
  EXPECT_NEAR(b.x, -1.0, 1e-4);
  // Pixels stay square: 50 of 100 box pixels high in a 3:4 window is 2/3 of its height.
  EXPECT_NEAR(a.y, -2.0 / 3.0, 1e-4);
  EXPECT_NEAR(b.y, 2.0 / 3.0, 1e-4);

  const CameraState c = Camera();
  EXPECT_EQ(c.projection, "orthographic");
  EXPECT_NEAR(c.width / c.height, 4.0 / 3.0, 1e-5);
  EXPECT_NEAR(c.position.z, 250.0, 1e-3);  // looks the same way from the same height
  EXPECT_NEAR(c.position.x, c.target.x, 1e-4);
  EXPECT_NEAR(c.position.y, c.target.y, 1e-4);
  EXPECT_EQ(view_->CameraChanges(), changes + 1);
  EXPECT_FALSE(BandShown());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ZoomWindow, PerspectiveDragFillsTheWindowAndKeepsTheAngleOfView) {
  // An oblique look at the ground, as after orbiting the map.
  SetSceneCamera({50, -150, 120}, {50, 50, 0}, {0, 0, 1}, 100, 100, "perspective");
  const CameraState before = Camera();
  const double angleBefore = before.height / gk::Length(gk::Vec3{0, 200, -120});  // field over eye distance
  // 60 x 140 pixels is narrower than 4:3, so the height fills the window.
  const Drag d = DragBox(150, 60, 210, 200);
  EXPECT_EQ(d.result, HOP_READY);

  const HPoint a = ToWindow(d.firstWorld), b = ToWindow(d.lastWorld);
  EXPECT_NEAR(a.y, 1.0, 1e-4);
  EXPECT_NEAR(b.y, -1.0, 1e-4);
  EXPECT_NEAR(a.x, -b.x, 1e-4);  // centred across
  EXPECT_NEAR(b.x - a.x, 2.0 * (60.0 / 140.0) * (3.0 / 4.0), 1e-4);

  const CameraState c = Camera();
  EXPECT_EQ(c.projection, "perspective");
  const gk::Vec3 v0 = Direction(before), v1 = Direction(c);
  EXPECT_NEAR(gk::Dot(v0, v1), 1.0, 1e-6);
  const double distance =
      gk::Length(gk::Vec3{c.target.x - c.position.x, c.target.y - c.position.y, c.target.z - c.position.z});
  EXPECT_LT(distance, gk::Length(gk::Vec3{0, 200, -120}));
  EXPECT_NEAR(c.height / distance, angleBefore, 1e-4);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ZoomWindow, TapWithoutDragLeavesTheCameraAlone) {
  SetSceneCamera({50, 50, 250}, {50, 50, 0}, {0, 1, 0}, 100, 100, "orthographic");
  const CameraState before = Camera();
  const int changes = view_->CameraChanges();
  HEventInfo down(view_.get(), HEventType::LButtonDown, 120, 80, MVO_LBUTTON);
  HEventInfo up(view_.get(), HEventType::LButtonUp, 120, 80, 0);
  view_->OnLButtonDown(down);
  EXPECT_EQ(view_->OnLButtonUp(up), HOP_NOT_HANDLED);
  ExpectSameCamera(Camera(), before);
  EXPECT_EQ(view_->CameraChanges(), changes);
  EXPECT_FALSE(op_->m_bOpStarted);
}

TEST_F(ZoomWindow, BoxWithoutWidthIsRefusedAndItsBandRemoved) {
  SetSceneCamera({50, 50, 250}, {50, 50, 0}, {0, 1, 0}, 100, 100, "orthographic");
  const CameraState before = Camera();
  HEventInfo down(view_.get(), HEventType::LButtonDown, 100, 50, MVO_LBUTTON);
  HEventInfo move(view_.get(), HEventType::MouseMove, 100, 250, MVO_LBUTTON);
  view_->OnLButtonDown(down);
  view_->OnLButtonDownAndMove(move);
  EXPECT_TRUE(BandShown());
  EXPECT_EQ(view_->OnLButtonUp(move), HOP_NOT_HANDLED);
  ExpectSameCamera(Camera(), before);
  EXPECT_FALSE(BandShown());
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
