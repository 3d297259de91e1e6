// Selection by point with a proximity radius (hits ordered by distance) and by area.

#include <cmath>

#include "platform/graphics/db/tests/GkFixture.h"

namespace {

class Selection : public GkTest {
 protected:
  // A 400 x 400 window over the world square 0..100, so 4 pixels per unit; the pick radius is
  // 0.15 cm at 40 pixels per cm = 6 pixels = 1.5 units.
  void SetUp() override {
    GkTest::SetUp();
    driver_ = HC_KOpen_Segment("/driver/msw/window0");
    gk::SetDriverSize(driver_, 400, 400);
    HC_Set_Driver_Options("selection proximity=0.15, physical size = (10, 10)");
    HC_Set_Handedness("right");
    HC_Set_Selectability("everything=off,geometry=on");
    scene_ = HC_KOpen_Segment("scene");
    HC_Set_Camera_By_Volume("orthographic", 0, 100, 0, 100);
    HC_Close_Segment();
    HC_Close_Segment();
  }
  // World point to local window.
  static double Wx(double x) { return x / 50.0 - 1.0; }
  std::vector<HC_KEY> Hits() {
    std::vector<HC_KEY> keys;
    if (HC_Show_Selection_Count() == 0) return keys;
    do {
      HC_KEY k = 0;
      int o1, o2, o3;
      HC_Show_Selection_Element(&k, &o1, &o2, &o3);
      keys.push_back(k);
    } while (HC_Find_Related_Selection());
    return keys;
  }
  HC_KEY driver_ = 0, scene_ = 0;
};

TEST_F(Selection, PointPickKeepsWhatIsWithinTheRadiusNearestFirst) {
  HC_Open_Segment_By_Key(scene_);
  const HC_KEY far = HC_KInsert_Marker(51.4, 50, 0);          // 1.4 units = 5.6 px: in
  const HC_KEY near = HC_KInsert_Marker(50.2, 50, 0);         // nearest
  const HC_KEY out = HC_KInsert_Marker(53, 50, 0);            // 12 px: out
  const HC_KEY line = HC_KInsert_Line(49, 49, 0, 49, 60, 0);  // 4 px to the side
  HC_Set_Marker_Size(0);                                      // measure markers at their centres
  HC_Close_Segment();
  ASSERT_EQ(HC_Compute_Selection("/driver/msw/window0", "", "v", Wx(50), Wx(50)), 3);
  EXPECT_EQ(Hits(), (std::vector<HC_KEY>{near, line, far}));
  (void)out;
  float wx, wy, wz, x, y, z;
  HC_Compute_Selection("/driver/msw/window0", "", "v", Wx(50), Wx(50));
  HC_Show_Selection_Position(&wx, &wy, &wz, &x, &y, &z);
  EXPECT_NEAR(x, 50.2, 1e-4);
  EXPECT_NEAR(y, 50, 1e-4);
}

TEST_F(Selection, RelatedSelectionLimitCapsTheExtraHits) {
  HC_Open_Segment_By_Key(scene_);
  HC_Set_Marker_Size(0);
  for (int i = 0; i < 10; ++i) HC_Insert_Marker(50 + i * 0.1, 50, 0);
  HC_Close_Segment();
  HC_Open_Segment_By_Key(driver_);
  HC_Set_Heuristics("related selection limit=5");
  HC_Close_Segment();
  EXPECT_EQ(HC_Compute_Selection("/driver/msw/window0", "", "v", Wx(50), Wx(50)), 6);
  HC_Open_Segment_By_Key(driver_);
  HC_Set_Heuristics("no related selection limit");
  HC_Close_Segment();
  EXPECT_EQ(HC_Compute_Selection("/driver/msw/window0", "", "v", Wx(50), Wx(50)), 10);
}

TEST_F(Selection, FacesAreHitInsideAndTextOnlyWithinItsBox) {
  HC_Open_Segment_By_Key(scene_);
  const HPoint tri[3] = {{10, 10, 0}, {40, 10, 0}, {10, 40, 0}};
  const HC_KEY face = HC_KInsert_Polygon(3, tri);
  HC_Set_Text_Alignment("<v");
  HC_Set_Text_Font("size=20px");
  const HC_KEY text = HC_KInsert_Text(70, 70, 0, "LABEL");
  HC_Close_Segment();
  EXPECT_EQ(HC_Compute_Selection("/driver/msw/window0", "", "v", Wx(15), Wx(15)), 1);
  EXPECT_EQ(Hits(), std::vector<HC_KEY>{face});
  // Text drawn up and to the right of its point: inside its box hits, below it does not.
  EXPECT_EQ(HC_Compute_Selection("/driver/msw/window0", "", "v", Wx(72), Wx(72)), 1);
  EXPECT_EQ(Hits(), std::vector<HC_KEY>{text});
  EXPECT_EQ(HC_Compute_Selection("/driver/msw/window0", "", "v", Wx(72), Wx(68)), 0);
}

TEST_F(Selection, OnlyTheStartSegmentsDrawPathIsSearched) {
  HC_Open_Segment_By_Key(scene_);
  const HC_KEY inScene = HC_KInsert_Marker(50, 50, 0);
  HC_Close_Segment();
  HC_Open_Segment_By_Key(driver_);
  HC_Open_Segment("windowspace");
  HC_Set_Camera_By_Volume("stretched", -1, 1, -1, 1);
  const HC_KEY overlay = HC_KInsert_Marker(0, 0, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  EXPECT_EQ(HC_Compute_Selection("/driver/msw/window0", "", "v", 0, 0), 2);
  EXPECT_EQ(HC_Compute_Selection("/driver/msw/window0", "/driver/msw/window0/scene", "v", 0, 0), 1);
  EXPECT_EQ(Hits(), std::vector<HC_KEY>{inScene});
  (void)overlay;
}

TEST_F(Selection, AreaPickTakesWhatTouchesTheRectangleInADeterministicOrder) {
  HC_Open_Segment_By_Key(scene_);
  const HC_KEY centre = HC_KInsert_Marker(50, 50, 0);
  const HC_KEY corner = HC_KInsert_Marker(58, 58, 0);
  const HC_KEY outside = HC_KInsert_Marker(80, 80, 0);
  const HC_KEY crossing = HC_KInsert_Line(0, 45, 0, 100, 45, 0);  // passes through, no vertex in
  HC_Close_Segment();
  ASSERT_EQ(HC_Compute_Selection_By_Area("/driver/msw/window0", "", "v", Wx(40), Wx(60), Wx(40), Wx(60)), 3);
  EXPECT_EQ(Hits(), (std::vector<HC_KEY>{centre, crossing, corner}));
  (void)outside;
}

TEST_F(Selection, PicksThroughAnIncludeReportTheIncludedItem) {
  HC_Open_Segment("/include library/model");
  HC_Set_User_Index(0, std::intptr_t{42});
  HC_Open_Segment("points");
  const HC_KEY m = HC_KInsert_Marker(50, 50, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Open_Segment_By_Key(scene_);
  HC_Include_Segment("/include library/model");
  HC_Close_Segment();
  ASSERT_EQ(HC_Compute_Selection("/driver/msw/window0", "", "v", Wx(50), Wx(50)), 1);
  HC_KEY k = 0;
  HC_Show_Selection_Element(&k, nullptr, nullptr, nullptr);
  EXPECT_EQ(k, m);
  char owner[256];
  HC_Show_Owner_By_Key(k, owner);
  HC_Open_Segment(owner);
  std::intptr_t object = 0;
  EXPECT_TRUE(HC_Show_One_Net_User_Index(0, &object));
  EXPECT_EQ(object, 42);
  HC_Close_Segment();
}

// A segment of a job's size is searched through a grid of where its geometry lies; the grid must
// follow every change to the segment and the camera, and pick exactly what a full search picks.
class LargeSegmentSelection : public Selection {
 protected:
  void SetUp() override {
    Selection::SetUp();
    HC_Open_Segment_By_Key(scene_);
    HC_Set_Marker_Size(0);
    // A 20 x 20 lattice of markers one unit apart, well over the size that gets a grid.
    for (int i = 0; i < 20; ++i)
      for (int j = 0; j < 20; ++j) lattice_[i][j] = HC_KInsert_Marker(10 + i, 10 + j, 0);
    HC_Close_Segment();
  }
  int Pick(double x, double y) { return HC_Compute_Selection("/driver/msw/window0", "", "v", Wx(x), Wx(y)); }
  HC_KEY lattice_[20][20] = {};
};

TEST_F(LargeSegmentSelection, PicksFollowInsertsDeletionsAndCameraMoves) {
  ASSERT_GE(Pick(15.1, 15), 1);
  EXPECT_EQ(Hits().front(), lattice_[5][5]);

  // Far from the lattice, after the grid was built by the pick above.
  HC_Open_Segment_By_Key(scene_);
  const HC_KEY added = HC_KInsert_Marker(80, 80, 0);
  HC_Close_Segment();
  ASSERT_EQ(Pick(80, 80), 1);
  EXPECT_EQ(Hits().front(), added);
  HC_Delete_By_Key(added);
  EXPECT_EQ(Pick(80, 80), 0);

  // A zoomed camera moves the lattice under the same window point.
  HC_Open_Segment_By_Key(scene_);
  HC_Set_Camera_By_Volume("orthographic", 20, 30, 20, 30);  // 40 pixels a unit
  HC_Close_Segment();
  ASSERT_GE(Pick(50, 50), 1);  // window centre: world (25, 25)
  EXPECT_EQ(Hits().front(), lattice_[15][15]);
  EXPECT_EQ(Pick(99, 99), 0);  // world (29.95, 29.95): no marker within 0.15 units
}

TEST_F(LargeSegmentSelection, AreaPicksReachItemsWhoseBoxesCrossTheArea) {
  // A long line that starts far outside the area and crosses it.
  HC_Open_Segment_By_Key(scene_);
  const HC_KEY line = HC_KInsert_Line(0, 75, 0, 100, 75, 0);
  HC_Close_Segment();
  ASSERT_EQ(HC_Compute_Selection_By_Area("/driver/msw/window0", "", "v", Wx(70), Wx(72), Wx(74), Wx(76)), 1);
  EXPECT_EQ(Hits().front(), line);
}

}  // namespace
