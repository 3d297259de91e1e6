// The map grids and the 3D control bar: the fit to the drawing, the cell counts, the grids that
// are not drawn (no size, no interval, too many cells, an empty drawing), and the bar's grid
// keys and way out.

#include <cmath>

#include "app/mapview/3DCtrlBar.h"
#include "app/mapview/3DSettingsDlg.h"
#include "app/mapview/MapNeighbours.h"
#include "app/shell/LindquayDoc.h"
#include "app/mapview/tests/MapToolsFixture.h"

namespace {

using maptools_test::MapToolsTest;

class MapGrid : public MapToolsTest {
 protected:
  // A drawing from local (0, 0) to (500, 200).
  void Draw() {
    HC_Open_Segment_By_Key(view_->GetModel()->GetModelKey());
    HC_Open_Segment("drawing");
    const HPoint pts[2] = {{0.0f, 0.0f, 0.0f}, {500.0f, 200.0f, 0.0f}};
    HC_Insert_Polyline(2, pts);
    HC_Close_Segment();
    HC_Close_Segment();
  }
  int Grid(const char* name) { return CountDeep(PathOf(view_->GetSceneKey()) + "/" + name, "geometry"); }
};

TEST_F(MapGrid, CellsAreTheLengthOverTheIntervalRoundedUp) {
  struct Case {
    double length, interval;
    bool ok;
    long cells;
  };
  const Case cases[] = {
      {105.0, 10.0, true, 11},      {500.0, 100.0, true, 5},       {200.0, 40.0, true, 5},  {0.3, 0.1, true, 3},
      {0.0, 10.0, false, 0},        {100.0, 0.0, false, 0},        {100.0, -5.0, false, 0}, {-100.0, 5.0, false, 0},
      {kNullValue, 10.0, false, 0}, {100.0, kNullValue, false, 0}, {NAN, 1.0, false, 0},    {1.0, INFINITY, false, 0},
  };
  for (const Case& c : cases) {
    long cells = -1;
    EXPECT_EQ(C3DSettingsDlg::CellCount(c.length, c.interval, &cells), c.ok) << c.length << " / " << c.interval;
    if (c.ok) EXPECT_EQ(cells, c.cells) << c.length << " / " << c.interval;
  }
}

TEST_F(MapGrid, TheHorizontalGridFitsTheDrawingAndRefusesWhatItCannotDraw) {
  C3DSettingsDlg grids;
  // An empty drawing: no extent, no grid.
  EXPECT_FALSE(grids.FitToDrawing());
  EXPECT_FALSE(grids.ApplyHorizontalGrid(1));
  EXPECT_LE(Grid("xygrid"), 0);

  Draw();
  ASSERT_TRUE(grids.FitToDrawing());
  EXPECT_NEAR(grids.m_lengthX, 500.0, 1e-3);
  EXPECT_NEAR(grids.m_lengthY, 200.0, 1e-3);
  EXPECT_NEAR(grids.m_intervalX, 100.0, 1e-3);
  EXPECT_NEAR(grids.m_intervalY, 40.0, 1e-3);
  EXPECT_NEAR(grids.m_origin.E, 0.0, 1e-3);
  EXPECT_NEAR(grids.m_origin.N, 0.0, 1e-3);
  EXPECT_TRUE(grids.ApplyHorizontalGrid(1));
  EXPECT_EQ(Grid("xygrid"), 1);

  struct Case {
    const char* what;
    double lengthX, intervalX;
    bool message;
  };
  const Case cases[] = {
      {"zero interval", 500.0, 0.0, false},
      {"negative length", -500.0, 100.0, false},
      {"undefined interval", 500.0, kNullValue, false},
      {"ten thousand million cells", 1e6, 0.01, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grids.m_lengthX = c.lengthX;
    grids.m_intervalX = c.intervalX;
    dialogs.messages.clear();
    EXPECT_FALSE(grids.ApplyHorizontalGrid(1));
    EXPECT_LE(Grid("xygrid"), 0);
    EXPECT_EQ(dialogs.messages.size(), c.message ? 1u : 0u);
  }
  // Switched off, the grid goes.
  grids.m_lengthX = 105.0;
  grids.m_intervalX = 10.0;
  EXPECT_TRUE(grids.ApplyHorizontalGrid(1));
  EXPECT_FALSE(grids.ApplyHorizontalGrid(0));
  EXPECT_LE(Grid("xygrid"), 0);
}

TEST_F(MapGrid, TheThreeDBarSwitchesBothGridsAndLeavesItsMode) {
  Draw();
  Store(L"A", 0.0, 0.0, 10.0);
  Store(L"B", 100.0, 0.0, 10.0);
  frame_->SetUIMode(3);
  frame_->Activate3DControl(1);
  EXPECT_EQ(frame_->GetUIMode(), 13);
  C3DCtrlBar* bar = tw::mapview::Ctrl3DBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsWindowVisible());
  // No plane points: the vertical grid and the plane view stay off.
  EXPECT_FALSE(Enabled(bar, C3DCtrlBar::kVerticalGrid));
  EXPECT_FALSE(Enabled(bar, C3DCtrlBar::kPlaneView));
  Click(bar, C3DCtrlBar::kHorizontalGrid);
  EXPECT_EQ(Grid("xygrid"), 1);
  EXPECT_EQ(bar->Button(C3DCtrlBar::kHorizontalGrid)->GetCheck(), 1);

  TSC_STAT* state = TestApp().GetState();
  Point(L"A")->getPnt(&state->PlanePoint1);
  Point(L"B")->getPnt(&state->PlanePoint2);
  frame_->Activate3DControl(1);
  ASSERT_TRUE(Enabled(bar, C3DCtrlBar::kVerticalGrid));
  Click(bar, C3DCtrlBar::kVerticalGrid);
  EXPECT_EQ(Grid("vertgrid"), 1);
  // Two plane points at one place show no vertical grid.
  state->PlanePoint2 = state->PlanePoint1;
  state->PlanePoint2.owner = nullptr;
  EXPECT_FALSE(bar->Settings().ApplyVerticalGrid(1));
  EXPECT_LE(Grid("vertgrid"), 0);
  crds_initPnt(&state->PlanePoint1);
  crds_initPnt(&state->PlanePoint2);

  Click(bar, C3DCtrlBar::kClose);
  EXPECT_EQ(frame_->GetUIMode(), 3);
  EXPECT_FALSE(bar->IsWindowVisible());
}

// A station set up, or none, in place of the installed neighbours while it lives.
struct Station : tw::mapview::MapNeighbours {
  Station() : previous(&tw::mapview::GetMapNeighbours()) { tw::mapview::SetMapNeighbours(this); }
  ~Station() override { tw::mapview::SetMapNeighbours(previous); }
  tw::mapview::MapNeighbours* previous;
  bool set = false;
  PNT occupied{};
  bool GetOccupiedPnt(PNT* out) override {
    if (set) *out = occupied;
    return set;
  }
};

TEST_F(MapGrid, ThePlaneViewLooksFromTheStationAtThePlane) {
  Draw();
  Store(L"A", 0.0, 100.0, 10.0);
  Store(L"B", 20.0, 100.0, 12.0);
  Station station;
  TSC_STAT* state = TestApp().GetState();
  Point(L"A")->getPnt(&state->PlanePoint1);
  Point(L"B")->getPnt(&state->PlanePoint2);
  frame_->Activate3DControl(1);
  C3DCtrlBar* bar = tw::mapview::Ctrl3DBar();
  ASSERT_NE(bar, nullptr);
  // A plane but no station: the button stays off and the camera where it was.
  EXPECT_FALSE(Enabled(bar, C3DCtrlBar::kPlaneView));
  EXPECT_FALSE(bar->ViewPlaneFromStation());

  crds_initPnt(&station.occupied);
  station.occupied.E = 0.0, station.occupied.N = 10.0, station.occupied.Z = 7.0;
  station.set = true;
  frame_->Activate3DControl(1);
  ASSERT_TRUE(Enabled(bar, C3DCtrlBar::kPlaneView));
  Click(bar, C3DCtrlBar::kVerticalGrid);
  HC_Flush_Contents((PathOf(view_->GetSceneKey()) + "/vertgrid").c_str(), "geometry");
  Click(bar, C3DCtrlBar::kPlaneView);
  float pos[3], tgt[3], fw, fh;
  view_->GetCameraF(pos, tgt, &fw, &fh);
  const NDCModel* m = model_.get();
  EXPECT_NEAR(pos[0], m->ToLocalX(0.0), 1e-3);
  EXPECT_NEAR(pos[1], m->ToLocalY(10.0), 1e-3);
  EXPECT_NEAR(tgt[0], m->ToLocalX(100.0), 1e-3);
  EXPECT_NEAR(tgt[1], m->ToLocalY(10.0), 1e-3);
  // 1.1 times the plane's width, a little more as its ends stand at 10 and 12 and it is as high as
  // it is wide: the field holds the whole plane.
  EXPECT_GE(fw, 1.1 * 20.0 - 1e-3);
  EXPECT_LT(fw, 1.1 * 21.0);
  // The vertical grid is drawn again as its button shows.
  EXPECT_EQ(Grid("vertgrid"), 1);

  // Without the plane the button goes off again.
  crds_initPnt(&state->PlanePoint1);
  crds_initPnt(&state->PlanePoint2);
  frame_->Activate3DControl(1);
  EXPECT_FALSE(Enabled(bar, C3DCtrlBar::kPlaneView));
  Click(bar, C3DCtrlBar::kClose);
}

TEST_F(MapGrid, TheGridValuesGoIntoTheJobSettingsFileOnceTheGridHasAnOrigin) {
  C3DCtrlBar* bar = tw::mapview::Ctrl3DBar();
  ASSERT_NE(bar, nullptr);
  C3DSettingsDlg& grid = bar->Settings();
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\Grid"));
  auto values = [&grid] {
    return std::vector<double>{grid.m_origin.E, grid.m_origin.N,  grid.m_origin.Z, grid.m_lengthX,
                               grid.m_lengthY,  grid.m_intervalX, grid.m_intervalY};
  };

  // No origin yet: nothing is written, and reading keeps what the grid holds.
  ASSERT_TRUE(doc.WriteJobIni());
  grid.m_lengthX = 7.0;
  ASSERT_TRUE(doc.ReadJobIni(0));
  EXPECT_EQ(grid.m_lengthX, 7.0);

  grid.m_origin.E = 5000.125, grid.m_origin.N = 2000.5, grid.m_origin.Z = kNullValue;
  grid.m_lengthX = 105.0, grid.m_lengthY = 200.0, grid.m_intervalX = 10.0, grid.m_intervalY = 0.1;
  const std::vector<double> written = values();
  ASSERT_TRUE(doc.WriteJobIni());
  grid.m_origin.E = grid.m_origin.N = 1.0, grid.m_origin.Z = 2.0;
  grid.m_lengthX = grid.m_lengthY = grid.m_intervalX = grid.m_intervalY = 3.0;
  ASSERT_TRUE(doc.ReadJobIni(0));
  std::vector<double> read = values();
  // The null elevation is not read back: the grid keeps its own.
  read[2] = kNullValue;
  EXPECT_EQ(read, written);
  EXPECT_EQ(grid.m_origin.Z, 2.0);
  doc.DeleteContents();
}

}  // namespace

TEST_F(MapGrid, TheSectionPlaneStandsOnTheGroundLine) {
  struct Case {
    const char* what;
    double e2, n2, z2, h, interval;
    bool drawn;
    float maxX, maxY, maxZ;  // the grid's far corner
  };
  const Case cases[] = {
      {"ten by ten", 30.0, 40.0, 0.0, 20.0, 0.0, true, 30.0f, 40.0f, 20.0f},
      {"cells of 15 run past the end", 30.0, 40.0, 0.0, 20.0, 15.0, true, 30.0f, 40.0f, 30.0f},
      {"coincident within 1e-5", 0.000001, 0.0, 0.0, 20.0, 0.0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = PathOf(view_->GetSceneKey()) + "/section";
    HC_Open_Segment(path.c_str());
    HC_Close_Segment();
    HC_Flush_Contents(path.c_str(), "geometry");
    PNT a, b;
    crds_initPnt(&a);
    crds_initPnt(&b);
    a.E = a.N = a.Z = 0.0;
    b.E = c.e2, b.N = c.n2, b.Z = c.z2;
    HC_Open_Segment(path.c_str());
    const HC_KEY key = view_->SetSectionPlane(&a, &b, c.h, c.interval);
    HC_Close_Segment();
    EXPECT_EQ(key != 0, c.drawn);
    if (!c.drawn) {
      EXPECT_LE(CountDeep(path, "geometry"), 0);
      continue;
    }
    EXPECT_EQ(view_->GetSectionGridKey(), key);
    // A vertical plane through the ground line: normal level and across the line.
    const HPlane& pl = view_->GetSectionPlane();
    EXPECT_NEAR(pl.c, 0.0f, 1e-5f);
    EXPECT_NEAR(pl.a * 30.0f + pl.b * 40.0f, 0.0f, 1e-3f);
    HPoint lo, hi;
    ASSERT_TRUE(HC_Compute_Circumcuboid(path.c_str(), &lo, &hi));
    EXPECT_NEAR(lo.z, 0.0f, 1e-3f);
    EXPECT_NEAR(hi.z, c.maxZ, 1e-3f);
    // Along the line the 15-cells cover 50 m in four cells: 60 m, so past the end point.
    const float along = c.interval > 0.0 ? 60.0f / 50.0f : 1.0f;
    EXPECT_NEAR(hi.x, c.maxX * along, 1e-3f);
    EXPECT_NEAR(hi.y, c.maxY * along, 1e-3f);
  }
}

TEST_F(MapGrid, CentringOnAJobPointLooksDownOnItAndMarksItWhenAsked) {
  Store(L"C", 250.0, 120.0, 5.0);
  Store(L"D", 260.0, 120.0, 5.0);
  const std::string set0 = PathOf(view_->GetWorkareaKey()) + "/markers/0";
  view_->CenterOnObject(Point(L"D"), 1);
  const int marked = CountDeep(set0, "geometry");
  EXPECT_GT(marked, 0);
  // A second mark replaces the first; no mark leaves the set as it is.
  view_->CenterOnObject(Point(L"C"), 1);
  EXPECT_EQ(CountDeep(set0, "geometry"), marked);
  view_->CenterOnObject(Point(L"C"), 0);
  EXPECT_EQ(CountDeep(set0, "geometry"), marked);
  view_->CenterOnObject(nullptr, 0);  // none leaves the camera
  float pos[3], tgt[3], fw, fh;
  view_->GetCameraF(pos, tgt, &fw, &fh);
  const NDCModel* m = model_.get();
  EXPECT_NEAR(tgt[0], m->ToLocalX(120.0), 1e-3);
  EXPECT_NEAR(tgt[1], m->ToLocalY(250.0), 1e-3);
  EXPECT_NEAR(pos[0], tgt[0], 1e-3);
  EXPECT_NEAR(pos[1], tgt[1], 1e-3);
  // The mark stands on the point in the map's local frame, where the camera looks (a frame whose
  // origin lies far from the points).
  model_->Reset();
  double far[3] = {5000.0, 9000.0, 0.0};
  model_->ToLocal(far);
  view_->CenterOnObject(Point(L"D"), 1);
  HPoint lo, hi;
  ASSERT_TRUE(HC_Compute_Circumcuboid((set0 + "/521").c_str(), &lo, &hi));
  EXPECT_NEAR((lo.x + hi.x) / 2.0, m->ToLocalX(120.0), 1e-3);
  EXPECT_NEAR((lo.y + hi.y) / 2.0, m->ToLocalY(260.0), 1e-3);
}
