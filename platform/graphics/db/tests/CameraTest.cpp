// Cameras, projections and the conversions between local pixels, local window, world and
// object coordinates, including handedness.

#include <cmath>

#include "platform/graphics/db/Camera.h"
#include "platform/graphics/db/tests/GkFixture.h"

namespace {

using Cameras = GkTest;
using gk::Vec3;

// HPoint takes floats here, and brace initialisation rejects a narrowing from a double variable,
// so the casts are required.
HPoint H(double x, double y, double z) { return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}; }

// EXPECT_NEAR accepts a difference equal to the tolerance, so a caller may pass 0 to demand exact
// equality. The axes are checked separately, so one wrong point can give up to three messages.
void ExpectNear(const HPoint& a, const HPoint& b, double tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST(CameraMath, BothHandednessesShowXRightAndYUpFromTheirSide) {
  struct Case {
    const char* what;
    gk::Camera cam;
    bool right;
  };
  gk::Camera fromAbove;
  fromAbove.position = {0, 0, 1000};
  gk::Camera fromBelow;  // the default camera, at z = -5
  const Case cases[] = {{"right-handed from +z", fromAbove, true}, {"left-handed from -z", fromBelow, false}};
  for (const Case& c : cases) {
    const gk::View v(c.cam, c.right, 100, 100);
    Vec3 w;
    // A failed conversion ends the test here, because the checks that follow read w and mean
    // nothing without a result.
    ASSERT_TRUE(v.WorldToWindow({1, 0, 0}, &w));
    EXPECT_NEAR(w.x, 1.0, 1e-12) << c.what;
    EXPECT_NEAR(w.y, 0.0, 1e-12) << c.what;
    ASSERT_TRUE(v.WorldToWindow({0, 1, 0}, &w));
    EXPECT_NEAR(w.y, 1.0, 1e-12) << c.what;
  }
  // The wrong handedness for the side mirrors the picture.
  const gk::View mirrored(fromAbove, false, 100, 100);
  Vec3 w;
  // Eye and point are those of the first case and only the handedness flag differs, which moves x
  // from 1 to -1.
  ASSERT_TRUE(mirrored.WorldToWindow({1, 0, 0}, &w));
  EXPECT_NEAR(w.x, -1.0, 1e-12);
}

TEST(CameraMath, TheWholeFieldStaysVisibleWhateverTheWindowShape) {
  gk::Camera c;
  c.width = 2;
  c.height = 2;
  struct Case {
    int w, h;
    gk::Projection p;
    double x1, y1;  // window position of world (1, 1)
  };
  // The field is 2 x 2, so world (1, 1) is its corner. A 200 x 100 window is twice as wide as
  // high: the height keeps its 2 units and the width grows to 4, which puts x at 1 / 2 = 0.5. In
  // the 100 x 200 window the same happens to y. Stretched fits each axis on its own, so the corner
  // stays at (1, 1). Perspective agrees with orthographic here because the point lies at the
  // target's depth.
  const Case cases[] = {
      {200, 100, gk::Projection::Orthographic, 0.5, 1.0},
      {100, 200, gk::Projection::Orthographic, 1.0, 0.5},
      {200, 100, gk::Projection::Stretched, 1.0, 1.0},
      {200, 100, gk::Projection::Perspective, 0.5, 1.0},
  };
  for (const Case& k : cases) {
    c.projection = k.p;
    const gk::View v(c, false, k.w, k.h);
    Vec3 win;
    ASSERT_TRUE(v.WorldToWindow({1, 1, 0}, &win));
    EXPECT_NEAR(win.x, k.x1, 1e-12) << k.w << "x" << k.h << " " << gk::ProjectionName(k.p);
    EXPECT_NEAR(win.y, k.y1, 1e-12) << k.w << "x" << k.h << " " << gk::ProjectionName(k.p);
  }
}

TEST(CameraMath, PerspectiveShrinksWithDistanceAndDropsPointsBehindTheEye) {
  gk::Camera c;
  // The eye is 10 units from the target, so a point at depth z is scaled by 10 / (10 - z): 1 at z
  // = 0, 10 / 5 = 2 at z = 5 and 10 / 20 = 0.5 at z = -10. At z = 11 the point is past the eye and
  // has no window position.
  c.position = {0, 0, 10};
  c.projection = gk::Projection::Perspective;
  const gk::View v(c, true, 100, 100);
  Vec3 atTarget, nearer, farther, behind;
  ASSERT_TRUE(v.WorldToWindow({1, 0, 0}, &atTarget));
  ASSERT_TRUE(v.WorldToWindow({1, 0, 5}, &nearer));
  ASSERT_TRUE(v.WorldToWindow({1, 0, -10}, &farther));
  EXPECT_NEAR(atTarget.x, 1.0, 1e-12);
  EXPECT_NEAR(nearer.x, 2.0, 1e-12);
  EXPECT_NEAR(farther.x, 0.5, 1e-12);
  EXPECT_FALSE(v.WorldToWindow({0, 0, 11}, &behind));
  // The way back needs the z that WorldToWindow stored in the window point. With x and y alone, a
  // whole line of world points would fit.
  const Vec3 back = v.WindowToWorld(nearer);
  EXPECT_NEAR(back.x, 1.0, 1e-9);
  EXPECT_NEAR(back.z, 5.0, 1e-9);
}

TEST(CameraMath, OrbitRollAndZoom) {
  gk::Camera c;
  c.position = {0, 0, 10};
  c.width = c.height = 4;
  // The camera functions change their argument in place, so each case starts from a fresh copy of
  // c.
  gk::Camera o = c;
  gk::OrbitCamera(o, true, 90, 0);  // towards the camera's right (+x)
  EXPECT_NEAR(o.position.x, 10, 1e-9);
  EXPECT_NEAR(o.position.z, 0, 1e-9);
  o = c;
  gk::OrbitCamera(o, true, 0, 90);  // upwards: now looking down -y... from +y
  EXPECT_NEAR(o.position.y, 10, 1e-9);
  EXPECT_NEAR(o.position.z, 0, 1e-9);
  EXPECT_NEAR(gk::Length(o.position - o.target), 10, 1e-9);
  EXPECT_NEAR(o.up.z, -1, 1e-9);  // the up vector turned along
  o = c;
  gk::RollCamera(o, true, 90);
  EXPECT_NEAR(o.up.x, -1, 1e-9);
  gk::ZoomCamera(o, 1.25);  // a factor above 1 zooms in
  // The zoom divides the field width by the factor: 4 / 1.25 = 3.2. It acts on the rolled camera,
  // so this also shows that the roll left the width alone.
  EXPECT_NEAR(o.width, 3.2, 1e-12);
}

TEST_F(Cameras, LocalPixelsLocalWindowWorldAndObjectConvertBothWays) {
  const HC_KEY drv = HC_KOpen_Segment("/driver/msw/window0");
  gk::SetDriverSize(drv, 480, 640);
  HC_Set_Handedness("right");
  HC_Open_Segment("scene");
  // The volume is 480 x 640 world units, the same as the window in pixels, so one pixel is one
  // unit and the expected values below can be read off directly.
  HC_Set_Camera_By_Volume("orthographic", 1000, 1480, 2000, 2640);
  HC_Open_Segment("model");
  HC_Translate_Object(1000, 2000, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();

  HPoint out;
  const HPoint corner{0, 0, 0};
  // The upper left pixel is window (-1, 1); the lower right is (1, -1).
  ASSERT_TRUE(HC_Compute_Coordinates("/driver/msw/window0/scene", "local pixels", &corner, "local window", &out));
  ExpectNear(out, H(-1, 1, 0), 1e-6, "upper left");
  // Pixel y grows downwards while world y grows upwards, so the largest pixel y meets the smallest
  // world y, 2000.
  const HPoint px{480, 640, 0};
  ASSERT_TRUE(HC_Compute_Coordinates("/driver/msw/window0/scene", "local pixels", &px, "world", &out));
  ExpectNear(out, H(1480, 2000, 0), 1e-3, "lower right to world");
  // Object coordinates of the model are shifted by its modelling matrix.
  const HPoint origin{0, 0, 0};
  ASSERT_TRUE(HC_Compute_Coordinates("/driver/msw/window0/scene/model", "object", &origin, "local pixels", &out));
  ExpectNear(out, H(0, 640, 0), 1e-3, "model origin at the lower left pixel");
  // Pixel (240, 320) is world (1240, 2320). Taking off the model's translation of (1000, 2000)
  // gives (240, 320) again.
  const HPoint mid{240, 320, 0};
  ASSERT_TRUE(HC_Compute_Coordinates("/driver/msw/window0/scene/model", "local pixels", &mid, "object", &out));
  ExpectNear(out, H(240, 320, 0), 1e-3, "window centre in model coordinates");
  // The errors are checked before the last call, so whatever the refused coordinate system may
  // report does not count against the valid conversions.
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(HC_Compute_Coordinates("/driver/msw/window0/scene", "screen", &mid, "world", &out));
}

TEST_F(Cameras, CameraByVolumePutsTheEyeOnTheSideTheHandednessFaces) {
  for (const char* hand : {"right", "left"}) {
    // Each handedness gets a new database, so the second round cannot see the camera or handedness
    // of the first.
    gk::Database::Reset();
    HC_Open_Segment("/driver/msw/w");
    HC_Set_Handedness(hand);
    HC_Set_Camera_By_Volume("stretched", -1, 1, -2, 2);
    HPoint pos, target;
    float w = 0, h = 0;
    HC_Show_Camera_Position(&pos);
    HC_Show_Camera_Target(&target);
    HC_Show_Camera_Field(&w, &h);
    HC_Close_Segment();
    EXPECT_EQ(pos.z > 0, std::string(hand) == "right") << hand;
    // The target is the centre of the volume, and the field is its extent: 1 - (-1) = 2 wide and 2
    // - (-2) = 4 high.
    ExpectNear(target, H(0, 0, 0), 0, hand);
    EXPECT_FLOAT_EQ(w, 2);
    EXPECT_FLOAT_EQ(h, 4);
  }
}

TEST_F(Cameras, NetCameraComesFromAboveAndLocalQueriesSeeOnlyTheirOwn) {
  HC_Open_Segment("/driver/msw/w/scene");
  HC_Set_Camera_Target(5, 6, 0);  // starts from the default camera
  HC_Set_Camera_Position(5, 6, 1000);
  HC_Open_Segment("workarea");
  HPoint t{};
  HC_Show_Net_Camera_Target(&t);
  ExpectNear(t, H(5, 6, 0), 0, "net target");
  HPoint untouched{9, 9, 9};
  HC_Show_Camera_Target(&untouched);
  // The count covers the whole test so far, so it also shows that the net query found the parent's
  // camera without an error.
  EXPECT_EQ(Errors().size(), 1u);
  ExpectNear(untouched, H(9, 9, 9), 0, "no local camera leaves the output alone");
  HC_Close_Segment();
  HC_Close_Segment();
}

TEST_F(Cameras, AnUpVectorAlongTheViewIsMadeUsableAndASlantedOneRotatesTheMap) {
  // Looking straight down with a north-east up vector: +x+y is up on screen.
  gk::Camera c;
  c.position = {0, 0, 100};
  // The screen's right axis becomes (0.707, -0.707, 0), so world (1, 1) has no sideways part and
  // lies straight up from the centre.
  c.up = {std::sin(gk::Radians(45)), std::cos(gk::Radians(45)), 0};
  const gk::View v(c, true, 100, 100);
  Vec3 w;
  ASSERT_TRUE(v.WorldToWindow({1, 1, 0}, &w));
  EXPECT_NEAR(w.x, 0, 1e-12);
  EXPECT_GT(w.y, 0);
  // An up vector parallel to the view has no part across it, and normalising that zero length
  // would give NaN. The test fixes only that the result is finite, not which way up the picture
  // is.
  c.up = {0, 0, 1};  // along the view: no crash, a sane picture
  const gk::View v2(c, true, 100, 100);
  ASSERT_TRUE(v2.WorldToWindow({1, 0, 0}, &w));
  EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y));
}

TEST_F(Cameras, CircumcuboidCoversSubsegmentsAndIncludesAndReportsEmpty) {
  HC_Open_Segment("/lib/block");
  HC_Insert_Line(0, 0, 0, 1, 1, 0);
  HC_Close_Segment();
  HC_Open_Segment("/scene");
  HC_Insert_Marker(-5, 0, 2);
  // The translation belongs to the anonymous child and applies to what it includes: the block's
  // line from (0, 0, 0) to (1, 1, 0) ends up from (10, 10, 0) to (11, 11, 0). Joined with the
  // marker at (-5, 0, 2), this gives the box below.
  HC_Open_Segment("");
  HC_Translate_Object(10, 10, 0);
  HC_Include_Segment("/lib/block");
  HC_Close_Segment();
  HC_Close_Segment();
  HPoint lo, hi;
  ASSERT_TRUE(HC_Compute_Circumcuboid("/scene", &lo, &hi));
  ExpectNear(lo, H(-5, 0, 0), 1e-6, "min");
  ExpectNear(hi, H(11, 11, 2), 1e-6, "max");
  HC_Create_Segment("/empty");
  HPoint keep{7, 7, 7};
  EXPECT_FALSE(HC_Compute_Circumcuboid("/empty", &keep, &hi));
  ExpectNear(keep, H(7, 7, 7), 0, "empty segment leaves outputs alone");
}

TEST_F(Cameras, PolygonPlaneFollowsHandedness) {
  // The corners run counterclockwise seen from +z, so the right-hand rule gives the normal (0, 0,
  // 1). Every corner has z = 5, and c * 5 + d = 0 then gives d = -5. The left-handed plane has
  // both signs turned.
  const HPoint square[4] = {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}};
  HPlane right, left;
  ASSERT_TRUE(HC_Compute_Polygon_Plane(4, square, "right", &right));
  ASSERT_TRUE(HC_Compute_Polygon_Plane(4, square, "left", &left));
  EXPECT_FLOAT_EQ(right.c, 1);
  EXPECT_FLOAT_EQ(right.d, -5);
  EXPECT_FLOAT_EQ(left.c, -1);
  EXPECT_FLOAT_EQ(left.d, 5);
}

}  // namespace
