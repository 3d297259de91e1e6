// The map camera in plan view, checked on the rendered picture: fitting shows every point with
// its margin, and the step-wise pan and zoom move a point where they should on screen.

#include <gtest/gtest.h>

#include <cmath>

#include "app/mapview/ColorTable.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/tests/MapFixture.h"
#include "tools/calc/Crds.h"

namespace {

constexpr int kW = 200, kH = 100;

class Camera : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    model_ = std::make_unique<NDCModel>();
    view_ = std::make_unique<NDCView>(model_.get(), "?project", "msw", nullptr, nullptr);
    view_->Init();
    // 200 x 100 pixels over local x 0..200, y 0..100.
    HC_Open_Segment_By_Key(view_->GetSceneKey());
    HC_Set_Camera_By_Volume("orthographic", 0, kW, 0, kH);
    HC_Close_Segment();
    Draw();  // the window takes its size
  }
  void TearDown() override {
    view_.reset();
    model_.reset();
    MapTest::TearDown();
  }
  QImage Draw() { return gk::qt::RenderToImage(view_->GetViewKey(), QSize(kW, kH)); }
  // A marker of the given colour index in the job model, at local x, y.
  void Marker(double x, double y, int colour) {
    HC_Open_Segment_By_Key(model_->GetModelKey());
    HC_Open_Segment(("c" + std::to_string(colour)).c_str());
    HC_Set_Color_By_Index("markers", colour);
    HC_Insert_Marker(x, y, 0);
    HC_Close_Segment();
    HC_Close_Segment();
  }
  // Centre of the pixels of a colour index, in pixels from the bottom left; false when none.
  static bool Find(const QImage& img, int colour, double* x, double* y) {
    const auto& c = tw::mapview::kMapColors[colour];
    const QRgb want = qRgb(c.r, c.g, c.b);
    double sx = 0, sy = 0;
    int n = 0;
    for (int j = 0; j < img.height(); ++j)
      for (int i = 0; i < img.width(); ++i)
        if (img.pixel(i, j) == want) sx += i, sy += img.height() - 1 - j, ++n;
    if (n == 0) return false;
    *x = sx / n, *y = sy / n;
    return true;
  }
  std::unique_ptr<NDCModel> model_;
  std::unique_ptr<NDCView> view_;
};

TEST_F(Camera, FitShowsEveryPointInsideItsMargin) {
  EXPECT_DOUBLE_EQ(view_->WindowAspect(), 2.0);
  Marker(1000, 2000, 1);
  Marker(1300, 2050, 3);
  Marker(1100, 2300, 5);
  HPoint centre;
  view_->FitToScene(&centre);
  EXPECT_FLOAT_EQ(centre.x, 1150.0f);
  EXPECT_FLOAT_EQ(centre.y, 2150.0f);
  // Box 300 x 300 grown by 5 % a side: 330 x 330; the window is twice as wide as high.
  float pos[3], tgt[3], fw, fh;
  view_->GetCameraF(pos, tgt, &fw, &fh);
  EXPECT_FLOAT_EQ(fw, 660.0f);
  EXPECT_FLOAT_EQ(fh, 330.0f);
  EXPECT_FLOAT_EQ(tgt[2], 0.0f);
  EXPECT_GT(pos[2], 0.0f);  // still looking down

  const QImage img = Draw();
  struct {
    int colour;
    double x, y;
  } expected[] = {{1, 1000, 2000}, {3, 1300, 2050}, {5, 1100, 2300}};
  for (const auto& e : expected) {
    double px = 0, py = 0;
    ASSERT_TRUE(Find(img, e.colour, &px, &py)) << "colour " << e.colour;
    EXPECT_NEAR(px, kW / 2.0 + (e.x - 1150.0) / 660.0 * kW, 1.5) << "colour " << e.colour;
    EXPECT_NEAR(py, kH / 2.0 + (e.y - 2150.0) / 330.0 * kH, 1.5) << "colour " << e.colour;
  }
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
}

TEST_F(Camera, FitMarginOfSmallAndDegenerateScenes) {
  // A 1 x 1 scene is shown with 25 units on each side: 51 units high in a 2:1 window.
  Marker(10, 10, 1);
  Marker(11, 11, 1);
  view_->FitToScene();
  float pos[3], tgt[3], fw, fh;
  view_->GetCameraF(pos, tgt, &fw, &fh);
  EXPECT_FLOAT_EQ(fh, 51.0f);
  EXPECT_FLOAT_EQ(fw, 102.0f);
  EXPECT_FLOAT_EQ(tgt[0], 10.5f);

  // One point alone: nothing to frame, the camera stays as it was.
  model_->Flush();
  HC_Open_Segment_By_Key(view_->GetSceneKey());
  HC_Set_Camera_By_Volume("orthographic", 0, kW, 0, kH);
  HC_Close_Segment();
  Marker(500, 500, 1);
  float before[3], beforeT[3], bw, bh;
  view_->GetCameraF(before, beforeT, &bw, &bh);
  view_->FitToScene();
  view_->GetCameraF(pos, tgt, &fw, &fh);
  EXPECT_FLOAT_EQ(fw, bw);
  EXPECT_FLOAT_EQ(fh, bh);
  EXPECT_FLOAT_EQ(tgt[0], beforeT[0]);
  EXPECT_FLOAT_EQ(pos[2], before[2]);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
}

TEST_F(Camera, StepsMoveAPointWhereTheyShouldOnScreen) {
  // The marker sits 40 right of and 20 above the centre of the 200 x 100 field.
  Marker(140, 70, 1);
  struct Case {
    const char* what;
    void (*step)(NDCView*);
    double x, y;
  } cases[] = {
      {"nothing", [](NDCView*) {}, 140, 70},
      {"pan left key", [](NDCView* v) { v->PanSteps(1, 0); }, 160, 70},
      {"pan right key", [](NDCView* v) { v->PanSteps(-1, 0); }, 120, 70},
      {"pan down", [](NDCView* v) { v->PanSteps(0, 1); }, 140, 80},
      {"pan up", [](NDCView* v) { v->PanSteps(0, -1); }, 140, 60},
      {"zoom in", [](NDCView* v) { v->ZoomStep(1); }, 150, 75},
      {"zoom in by more", [](NDCView* v) { v->ZoomStep(3); }, 150, 75},
      {"zoom out", [](NDCView* v) { v->ZoomStep(-1); }, 130, 65},
      {"zoom step 0 is out", [](NDCView* v) { v->ZoomStep(0); }, 130, 65},
      {"pan then zoom", [](NDCView* v) { v->PanSteps(1, 0), v->ZoomStep(1); }, 175, 75},
  };
  for (const Case& c : cases) {
    HC_Open_Segment_By_Key(view_->GetSceneKey());
    HC_Set_Camera_By_Volume("orthographic", 0, kW, 0, kH);
    HC_Close_Segment();
    c.step(view_.get());
    double px = 0, py = 0;
    ASSERT_TRUE(Find(Draw(), 1, &px, &py)) << c.what;
    EXPECT_NEAR(px, c.x, 1.5) << c.what;
    EXPECT_NEAR(py, c.y, 1.5) << c.what;
  }
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
}

TEST_F(Camera, PanKeepsTheHeightAboveATargetOnTheGround) {
  // A camera whose target is off the ground: after a step the target is on z 0 and the
  // camera stands as high above it as it stood above the old one.
  HC_Open_Segment_By_Key(view_->GetSceneKey());
  HC_Set_Camera_Target(100, 50, 30);
  HC_Set_Camera_Position(100, 50, 530);
  HC_Close_Segment();
  view_->PanSteps(0, 1);
  float pos[3], tgt[3], fw, fh;
  view_->GetCameraF(pos, tgt, &fw, &fh);
  EXPECT_FLOAT_EQ(tgt[2], 0.0f);
  EXPECT_FLOAT_EQ(pos[2], 500.0f);
  EXPECT_FLOAT_EQ(tgt[1], 50.0f - 0.1f * fh);
  EXPECT_FLOAT_EQ(pos[1], tgt[1]);
}

TEST_F(Camera, SavedCameraBringsThePictureBackAndCentringLooksDown) {
  Marker(140, 70, 1);
  float pos[3], tgt[3], fw, fh;
  view_->GetCameraF(pos, tgt, &fw, &fh);
  view_->PanSteps(2, -1);
  view_->ZoomStep(1);
  view_->SetCamera(pos, tgt, fw, fh);
  double px = 0, py = 0;
  ASSERT_TRUE(Find(Draw(), 1, &px, &py));
  EXPECT_NEAR(px, 140, 1.5);
  EXPECT_NEAR(py, 70, 1.5);

  // Centring puts the point in the middle of the window, five field widths above it.
  view_->CenterOnLocal(140, 70, 0);
  ASSERT_TRUE(Find(Draw(), 1, &px, &py));
  EXPECT_NEAR(px, kW / 2.0, 1.5);
  EXPECT_NEAR(py, kH / 2.0, 1.5);
  float w, h, t[3];
  view_->GetCameraFieldTarget(&w, &h, t);
  view_->GetCameraF(pos, tgt, &fw, &fh);
  EXPECT_FLOAT_EQ(pos[2], 5.0f * w);
  EXPECT_FLOAT_EQ(t[0], 140.0f);
}

TEST_F(Camera, ProjectionModesTurnTheEyeAboutTheFittedTarget) {
  Marker(0, 0, 1);
  Marker(100, 50, 1);
  view_->SetProjectionMode(1);
  EXPECT_EQ(view_->GetProjectionMode(), 1);
  float pos[3], tgt[3], fw, fh;
  view_->GetCameraF(pos, tgt, &fw, &fh);
  EXPECT_FLOAT_EQ(fw, kW);  // mode 1: the camera stays

  // A side view, then the top: straight above the target at the same distance, up +y.
  view_->SetProjectionMode(4);
  view_->GetCameraF(pos, tgt, &fw, &fh);
  const float d = std::hypot(pos[0] - tgt[0], pos[1] - tgt[1], pos[2] - tgt[2]);
  EXPECT_NEAR(pos[2], tgt[2], 1e-3);
  view_->SetProjectionMode(2);
  float p2[3], t2[3];
  view_->GetCameraF(p2, t2, &fw, &fh);
  HPoint up;
  HC_Open_Segment_By_Key(view_->GetSceneKey());
  HC_Show_Net_Camera_Up_Vector(&up);
  HC_Close_Segment();
  EXPECT_NEAR(p2[0], t2[0], 1e-3);
  EXPECT_NEAR(p2[1], t2[1], 1e-3);
  EXPECT_NEAR(p2[2] - t2[2], d, 1e-3 * d);
  EXPECT_NEAR(up.y, 1.0, 1e-6);
  EXPECT_NEAR(up.z, 0.0, 1e-6);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
}

TEST_F(Camera, TwoPointsAreFramedAcrossOrAlongTheWindow) {
  PNT a{}, b{};
  crds_initPnt(&a);
  crds_initPnt(&b);
  struct {
    double e, n, w, h;
  } cases[] = {
      // 100 m east: the field is 100 (1 + k) wide.
      {100, 0, 100 * 1.5, 100 * 1.5 / 2},
      // 100 m north: 100 (1 + k) high in a window twice as wide.
      {0, 100, 100 * 1.5 * 2, 100 * 1.5},
      // Coincident points: no field to frame, the field stays.
      {0, 0, kW, kH},
  };
  for (const auto& c : cases) {
    HC_Open_Segment_By_Key(view_->GetSceneKey());
    HC_Set_Camera_By_Volume("orthographic", 0, kW, 0, kH);
    HC_Close_Segment();
    a.E = 1000, a.N = 1000, a.Z = 0;
    b.E = 1000 + c.e, b.N = 1000 + c.n, b.Z = 0;
    view_->ZoomToPnts(&a, &b, 0.5);
    float pos[3], tgt[3], fw, fh;
    view_->GetCameraF(pos, tgt, &fw, &fh);
    EXPECT_NEAR(fw, c.w, 1e-3) << c.e << "," << c.n;
    EXPECT_NEAR(fh, c.h, 1e-3) << c.e << "," << c.n;
    EXPECT_FLOAT_EQ(tgt[0], 1000 + c.e / 2);
    EXPECT_FLOAT_EQ(tgt[1], 1000 + c.n / 2);
  }
  // Centring on a record with no elevation looks down on the ground.
  a.Z = -99999999.0;  // the undefined value
  view_->CenterOnPnt(&a, 0);
  float pos[3], tgt[3], fw, fh;
  view_->GetCameraF(pos, tgt, &fw, &fh);
  EXPECT_FLOAT_EQ(tgt[0], 1000.0f);
  EXPECT_FLOAT_EQ(tgt[2], 0.0f);
  EXPECT_FLOAT_EQ(pos[2], 5.0f * fw);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
}

TEST_F(Camera, EyeLevelPerspectiveStandsOnTheEyePoint) {
  PNT a{}, b{}, eye{};
  for (PNT* p : {&a, &b, &eye}) crds_initPnt(p);
  a.E = 100, a.N = 0, a.Z = 10;
  b.E = 100, b.N = 20, b.Z = 12;
  eye.E = 0, eye.N = 10, eye.Z = 7;
  view_->SetPerspectiveCamera(&a, &b, &eye, 4.0);
  float pos[3], tgt[3], fw, fh;
  view_->GetCameraF(pos, tgt, &fw, &fh);
  EXPECT_FLOAT_EQ(pos[0], 0.0f);
  EXPECT_FLOAT_EQ(pos[1], 10.0f);
  EXPECT_FLOAT_EQ(pos[2], 7.1f);  // eye level, not the undefined value
  EXPECT_FLOAT_EQ(tgt[0], 100.0f);
  EXPECT_FLOAT_EQ(tgt[1], 10.0f);
  EXPECT_FLOAT_EQ(tgt[2], 13.0f);
  // Equal distances (r 1): 1.1 times the width; the ends stand at 10 and 12, so the plane runs
  // from 10 to 16 and the field opens to 1.1 times that (its ends a little wider in perspective).
  EXPECT_NEAR(fw, 1.1 * 20.0, 0.05);
  EXPECT_NEAR(fh, 1.1 * 6.0, 0.01);
  char projection[32];
  HC_Open_Segment_By_Key(view_->GetSceneKey());
  HC_Show_Net_Camera_Projection(projection);
  HC_Close_Segment();
  EXPECT_STREQ(projection, "perspective");

  // An eye with no elevation looks level from the target's height; a missing record does nothing.
  eye.Z = -99999999.0;
  view_->SetPerspectiveCamera(&a, &b, &eye, 4.0);
  view_->GetCameraF(pos, tgt, &fw, &fh);
  EXPECT_FLOAT_EQ(pos[2], 13.1f);
  const float kept = fh;
  view_->SetPerspectiveCamera(&a, nullptr, &eye, 100.0);
  view_->GetCameraF(pos, tgt, &fw, &fh);
  EXPECT_FLOAT_EQ(fh, kept);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
}

// An eye close to the plane: the view holds the plane's two ends at its foot and top, and the
// shot in the middle of the plane shows in the middle of the window, in both window shapes.
TEST_F(Camera, PerspectiveFromCloseByHoldsTheWholePlane) {
  PNT a{}, b{}, eye{};
  for (PNT* p : {&a, &b, &eye}) crds_initPnt(p);
  a.E = 90, a.N = 30, a.Z = 0;
  b.E = 110, b.N = 30, b.Z = 0;
  eye.E = 100, eye.N = 20, eye.Z = 0;
  const double h = 20.0;
  Marker(90, 30, 1);
  Marker(110, 30, 3);
  HC_Open_Segment_By_Key(model_->GetModelKey());
  HC_Open_Segment("tops");
  HC_Set_Color_By_Index("markers", 5);
  HC_Insert_Marker(90, 30, h);
  HC_Insert_Marker(110, 30, h);
  HC_Close_Segment();
  HC_Open_Segment("shot");
  HC_Set_Color_By_Index("markers", 7);
  HC_Insert_Marker(100, 30, h / 2 + 0.05);  // the target: the eye stands 0.1 up
  HC_Close_Segment();
  HC_Close_Segment();
  for (const QSize size : {QSize(kW, kH), QSize(kH, kW)}) {
    SCOPED_TRACE(size.width());
    view_->SetPerspectiveCamera(&a, &b, &eye, h);
    const QImage img = gk::qt::RenderToImage(view_->GetViewKey(), size);
    double x = 0, y = 0;
    ASSERT_TRUE(Find(img, 1, &x, &y));  // foot of the first end, left
    EXPECT_LT(x, size.width() / 2.0);
    ASSERT_TRUE(Find(img, 3, &x, &y));  // foot of the second end, right
    EXPECT_GT(x, size.width() / 2.0);
    ASSERT_TRUE(Find(img, 5, &x, &y));  // both tops: their middle above the middle
    EXPECT_NEAR(x, size.width() / 2.0, 1.5);
    EXPECT_GT(y, size.height() / 2.0);
    ASSERT_TRUE(Find(img, 7, &x, &y));
    EXPECT_NEAR(x, size.width() / 2.0, 1.5);
    EXPECT_NEAR(y, size.height() / 2.0, 1.5);
  }
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
}

}  // namespace
