// The map view: set-up, the refresh path and its drop rule, the message over the map, the
// display modes and colour map, pick resolution and the draw callbacks.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/mapview/ColorTable.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/tests/MapFixture.h"
#include "platform/graphics/WindowSurface.h"
#include "tools/model/Object.h"

namespace {

class View : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    model_ = std::make_unique<NDCModel>();
    view_ = std::make_unique<NDCView>(model_.get(), "?project", "msw", nullptr, nullptr);
    view_->Init();
    // 200 x 100 pixels over local x 0..200, y 0..100.
    HC_Open_Segment_By_Key(view_->GetSceneKey());
    HC_Set_Camera_By_Volume("orthographic", 0, 200, 0, 100);
    HC_Close_Segment();
  }
  void TearDown() override {
    view_.reset();
    model_.reset();
    MapTest::TearDown();
  }
  QImage Draw() { return gk::qt::RenderToImage(view_->GetViewKey(), QSize(200, 100)); }
  static QRgb At(const QImage& img, int x, int y) { return img.pixel(x, 100 - y); }
  static QRgb Rgb(int index) {
    const auto& c = tw::mapview::kMapColors[index];
    return qRgb(c.r, c.g, c.b);
  }
  std::unique_ptr<NDCModel> model_;
  std::unique_ptr<NDCView> view_;
};

// A kit error in normal use (a segment looked for that is not there) goes to the trace only;
// stderr gets it for a debug trace.
TEST_F(View, KitErrorsReachStderrOnlyForADebugTrace) {
  tw::mapview::ClearKitErrorTrace();
  unsetenv("TW_GRAPHICS_TRACE");
  testing::internal::CaptureStderr();
  HC_Open_Segment_By_Key(view_->GetSceneKey());
  HC_Close_Segment();
  HC_Close_Segment();  // no segment is open
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(tw::mapview::KitErrorTrace().size(), 1u);
  setenv("TW_GRAPHICS_TRACE", "1", 1);
  testing::internal::CaptureStderr();
  HC_Close_Segment();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no segment is open"), std::string::npos);
  unsetenv("TW_GRAPHICS_TRACE");
  tw::mapview::ClearKitErrorTrace();
}

TEST_F(View, InitBuildsTheSegmentTreeWithoutKitErrors) {
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
  for (HC_KEY k : {view_->GetWorkareaKey(), view_->GetHudKey(), view_->GetOrientationKey(), view_->GetTargetKey(),
                   view_->GetSectionIncludeKey()})
    EXPECT_NE(k, 0);
  EXPECT_EQ(PathOf(view_->GetHudKey()), PathOf(view_->GetSceneKey()) + "/hud");
  EXPECT_EQ(PathOf(view_->GetTargetKey()), PathOf(view_->GetSceneKey()) + "/workarea/target");
  EXPECT_EQ(view_->GetModelDisplayMode(), 1);
}

// Clearing a marker set or a construction group that was never drawn is nothing to do, not a
// kit error (the map tools clear theirs on every round); what was drawn is still cleared.
TEST_F(View, ClearingWhatWasNeverDrawnIsNoKitError) {
  tw::mapview::ClearKitErrorTrace();
  model_->ClearWorkareaMarkers(1);
  model_->ClearWorkareaMarkers(-1);
  model_->ClearConstructionLines(1);
  model_->ClearConstructionLines(0);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
  PNT a, b;
  crds_initPnt(&a);
  crds_initPnt(&b);
  a.E = a.N = a.Z = b.Z = 0;
  b.E = b.N = 50;
  ASSERT_NE(model_->DrawConstructionLine(&a, &b, 1, 0, 1), 0);
  const std::string group = PathOf(view_->GetSceneKey()) + "/workarea/constructionlines/1";
  ASSERT_GT(HC_QShow_Existence(group.c_str(), "geometry"), 0);
  model_->ClearConstructionLines(1);
  EXPECT_EQ(HC_QShow_Existence(group.c_str(), "geometry"), 0);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
}

TEST_F(View, ColourMapKeepsTheProgramsOwnEntries) {
  struct {
    int index;
    int r, g, b;
  } pinned[] = {{0, 0, 0, 0},         {1, 255, 0, 0},       {5, 0, 0, 255},      {7, 255, 255, 255},
                {8, 99, 101, 99},     {9, 181, 178, 181},   {11, 255, 130, 123}, {12, 165, 8, 0},
                {249, 33, 16, 16},    {250, 57, 60, 57},    {251, 99, 101, 99},  {252, 140, 142, 140},
                {253, 181, 178, 181}, {254, 222, 219, 222}, {255, 255, 255, 255}};
  for (const auto& p : pinned) EXPECT_EQ(Rgb(p.index), qRgb(p.r, p.g, p.b)) << p.index;
}

TEST_F(View, RefreshesAreDroppedWhenDisabledOrWhenTheMutexIsBusy) {
  gk::qt::BindWindowSurface(view_->GetViewKey(), 200, 100);
  view_->UpdateMap(0);
  EXPECT_EQ(view_->DrawnUpdates(), 1);
  EXPECT_EQ(host.labelPasses, 1);

  host.enabled = 0;
  view_->UpdateMap(1);
  EXPECT_EQ(view_->DrawnUpdates(), 1);
  host.enabled = 1;

  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    view_->UpdateMutex().lock();
    held = true;
    while (!release) std::this_thread::yield();
    view_->UpdateMutex().unlock();
  });
  while (!held) std::this_thread::yield();
  const auto t0 = std::chrono::steady_clock::now();
  view_->UpdateMap(0);
  const auto waited = std::chrono::steady_clock::now() - t0;
  release = true;
  holder.join();
  EXPECT_EQ(view_->DrawnUpdates(), 1);
  EXPECT_EQ(view_->DroppedUpdates(), 1);
  EXPECT_GE(waited, std::chrono::milliseconds(9));

  // A worker's refresh asks the user-interface thread to run it and draws nothing itself;
  // two asks before that thread comes round make one render, which is then presented.
  const int repaints = host.repaints;
  std::thread worker([&] {
    view_->UpdateMap(0);
    view_->UpdateMap(1);
  });
  worker.join();
  EXPECT_EQ(host.runRequests, 1);
  EXPECT_EQ(host.repaints, repaints);
  EXPECT_EQ(view_->DrawnUpdates(), 1);
  view_->RunPosted();
  EXPECT_EQ(view_->DrawnUpdates(), 2);
  EXPECT_EQ(host.repaints, repaints + 1);
}

TEST_F(View, MapMessagesAreRememberedAndDrawnLineByLine) {
  view_->SetMapMessage(L"Tap a point", 0);
  view_->SetMapMessage(L"Busy", 2);
  EXPECT_EQ(view_->GetMapMessage(), L"Busy");
  view_->SetMapMessage(L"", 1);
  EXPECT_EQ(view_->GetMapMessage(), L"Tap a point");
  view_->SetMapMessage(L"", 2);
  EXPECT_EQ(view_->GetMapMessage(), L"");
  EXPECT_EQ(view_->GetMessageColour(), 0xFF0000ul);  // blue in 0x00BBGGRR

  host.lines.clear();
  view_->SetMapMessage(L"first\nsecond", 2);
  ASSERT_EQ(host.lines.size(), 2u);
  EXPECT_EQ(host.lines[0].text, L"first");
  EXPECT_EQ(host.lines[0].x, 5);
  EXPECT_EQ(host.lines[0].y, 0);
  EXPECT_EQ(host.lines[1].text, L"second");
  EXPECT_EQ(host.lines[1].y, 19);
  // The next message first erases this one in the background colour.
  host.lines.clear();
  view_->SetMapMessage(L"x", 2);
  ASSERT_EQ(host.lines.size(), 3u);
  EXPECT_EQ(host.lines[0].colour, 0ul);
  EXPECT_EQ(host.lines[2].colour, 0xFF0000ul);

  host.window = false;
  host.lines.clear();
  view_->DrawMapMessage();
  EXPECT_TRUE(host.lines.empty());
}

TEST_F(View, GreyModeColoursTheWholeModelByBackground) {
  HC_Open_Segment_By_Key(model_->GetModelKey());
  HC_Open_Segment("layer");
  HC_Set_Color_By_Index("lines", 1);
  HC_Insert_Line(10, 50, 0, 190, 50, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  EXPECT_EQ(At(Draw(), 100, 50), Rgb(1));
  for (int scheme : {0, 2}) {
    host.scheme = scheme;
    view_->SetModelDisplayMode(0, 1);
    const QImage img = Draw();
    EXPECT_TRUE(At(img, 100, 50) == Rgb(scheme == 2 ? 253 : 249) || At(img, 100, 51) == Rgb(scheme == 2 ? 253 : 249))
        << scheme;
  }
  view_->SetModelDisplayMode(1, 0);
  EXPECT_EQ(At(Draw(), 100, 50), Rgb(1));
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

TEST_F(View, MouseFlagsMapToTheKitsEventBits) {
  struct {
    unsigned in, out;
  } cases[] = {{0x1, 0x10}, {0x2, 0x40}, {0x10, 0x20}, {0x4, 0x4}, {0x8, 0x2}, {0x1 | 0x4 | 0x8, 0x16}, {0x20, 0}};
  for (const auto& c : cases) EXPECT_EQ(NDCView::MapMouseFlags(c.in), c.out) << c.in;
}

// A small job: a point group with markers and a figure with a line, each segment carrying its
// object as user index 0.
class Picks : public View {
 protected:
  void SetUp() override {
    View::SetUp();
    group_.setType(eCgPoints);
    figure_.setType(eLine);
    HC_Open_Segment_By_Key(model_->GetModelKey());
    HC_Open_Segment("points");
    HC_Set_User_Index(0, static_cast<const void*>(&group_));
    HC_Open_Segment("fcode/TREE");
    for (int i = 0; i < 12; ++i) {
      const HC_KEY k = HC_KInsert_Marker(100, 50, 0);
      markers_.push_back(k);
      pts_[i].setType(eCgPoint);
      host.points[k] = &pts_[i];
      host.names[&pts_[i]] = std::to_wstring(i + 1) + L" : TREE";
    }
    HC_Close_Segment();
    HC_Close_Segment();
    HC_Open_Segment("figure");
    HC_Set_User_Index(0, static_cast<const void*>(&figure_));
    line_ = HC_KInsert_Line(0, 50, 0, 200, 50, 0);
    HC_Close_Segment();
    HC_Close_Segment();
  }
  HSelectionSet& Set() { return *view_->GetSelection(); }
  Object group_, figure_;
  Object pts_[12];
  std::vector<HC_KEY> markers_;
  HC_KEY line_ = 0;
};

TEST_F(Picks, ALineFirstGivesItsElementEvenWithMarkersSelected) {
  Set().Select(line_);
  Set().Select(markers_[0]);
  EXPECT_EQ(view_->GetPickedObject(&Set(), nullptr), &figure_);
  EXPECT_EQ(host.lastPicked, line_);
}

TEST_F(Picks, SeveralPointsOfferAChoiceOfAtMostTen) {
  for (HC_KEY k : markers_) Set().Select(k);
  const int tap[2] = {40, 60};
  EXPECT_EQ(view_->GetPickedObject(&Set(), tap), nullptr);  // menu dismissed
  EXPECT_EQ(host.menuTitle, L"Multiple Pts");
  ASSERT_EQ(host.menuItems.size(), 10u);  // the eleventh and twelfth are ignored
  EXPECT_EQ(host.menuItems[1], L"2 : TREE");
  host.menuChoice = 3;
  EXPECT_EQ(view_->GetPickedObject(&Set(), tap), &pts_[3]);
  // Without a tap position the first point is the answer.
  EXPECT_EQ(view_->GetPickedObject(&Set(), nullptr), &pts_[0]);
}

TEST_F(Picks, MarkersWithoutAPointFallBackToTheirOwner) {
  host.points.clear();
  Set().Select(markers_[0]);
  EXPECT_EQ(view_->GetPickedObject(&Set(), nullptr), &group_);
  EXPECT_EQ(view_->GetObjectByKey(line_), &figure_);
  Set().DeSelectAll();
  EXPECT_EQ(view_->GetPickedObject(&Set(), nullptr), nullptr);
}

TEST_F(View, ArrowLinesEndInAFilledHead) {
  HC_Open_Segment_By_Key(model_->GetModelKey());
  HC_Open_Segment("arrows");
  HC_Set_Color_By_Index("lines,faces,edges", 5);
  HC_Set_Callback("draw dc polyline = arrow_line");
  const HPoint pts[2] = {{20, 50, 0}, {150, 50, 0}};
  HC_Insert_Polyline(2, pts);
  HC_Close_Segment();
  HC_Close_Segment();
  const QImage img = Draw();
  // The head is 12 pixels deep and 8 wide, behind the tip at x = 150.
  EXPECT_EQ(At(img, 140, 52), Rgb(5));
  EXPECT_EQ(At(img, 140, 48), Rgb(5));
  EXPECT_NE(At(img, 144, 56), Rgb(5));
  EXPECT_NE(At(img, 100, 53), Rgb(5));
  HIC_DC_Point l, r;
  tw::mapview::ComputeArrowHead({0, 0, 0.5f}, {100, 0, 0.5f}, &l, &r);
  EXPECT_FLOAT_EQ(l.x, 88);
  EXPECT_FLOAT_EQ(l.y, 4);
  EXPECT_FLOAT_EQ(r.y, -4);
  EXPECT_FLOAT_EQ(r.z, 0.5f);
}

}  // namespace
