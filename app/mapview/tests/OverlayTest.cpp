// The map's overlays: the scale bar's steps and its place, the map rotation with the north
// arrow and its label, and the live position with its filters and its hand-over from workers.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>

#include "app/mapview/tests/MapFixture.h"
#include "platform/graphics/WindowSurface.h"

namespace {

// The program's map in its window of 200 x 100 pixels; the compass texts are the resource
// library's.
class Overlays : public SmallMap {
 protected:
  bool ProgramMapView() const override { return true; }
  // The texts in a segment and below it.
  static std::vector<std::string> Texts(const std::string& path) { return gk::scene::Texts(path); }
  static int Count(const std::string& path, const char* kinds) { return std::max(0, gk::scene::Count(path, kinds)); }
  std::string Hud() { return PathOf(view_->GetHudKey()); }
  std::string Target() { return PathOf(view_->GetTargetKey()); }
};

TEST_F(Overlays, ScaleBarStepsFollowTheBudget) {
  struct {
    double budget, step, length;
    int decimals;
  } cases[] = {{0.035, 0.01, 0.04, 2}, {0.35, 0.1, 0.4, 1}, {0.96, 0.1, 1.0, 0}, {5, 2, 6, 0},
               {35, 10, 40, 0},        {99, 10, 100, 0},    {350, 50, 350, 0},   {1234, 500, 1500, 0}};
  for (const auto& c : cases) {
    double step, length;
    int decimals;
    NDCView::ScaleBarStep(c.budget, &step, &decimals, &length);
    EXPECT_NEAR(step, c.step, 1e-9) << c.budget;
    EXPECT_NEAR(length, c.length, 1e-9) << c.budget;
    EXPECT_EQ(decimals, c.decimals) << c.budget;
  }
}

TEST_F(Overlays, TheScaleBarShowsInPlanViewInTheLowerRightCorner) {
  App().GetSurveyUtility().m_nLengthUnit = 1;  // a job in metres: the label is in the job's unit
  view_->SetProjectionMode(1);                 // keep the test's camera
  view_->DrawScaleBar();
  EXPECT_EQ(Count(Hud() + "/scalebar", "geometry"), 0);  // not a plan view
  // Plan view over 200 units: the budget is 35, a bar of 40 labelled "40m" (window units 0.4).
  HC_Open_Segment_By_Key(view_->GetSceneKey());
  HC_Set_Camera_By_Volume("orthographic", 0, 200, 0, 100);
  HC_Close_Segment();
  view_->SetProjectionMode(2);
  view_->DrawScaleBar();
  EXPECT_EQ(Texts(Hud() + "/scalebar"), std::vector<std::string>{"40m"});
  view_->UpdateMap(1);
  const QImage img = Draw();
  double x, y;
  ASSERT_TRUE(Find(img, Rgb(5), &x, &y, 100, 80, 199, 99));
  // The bar runs from 0.95 to 0.55 in window units: pixels 155 to 195, centred on 175.
  EXPECT_NEAR(x, 175, 2);
  EXPECT_NEAR(y, 97, 2);
  App().SetScaleBar(0);
  view_->DrawScaleBar();
  EXPECT_EQ(Count(Hud() + "/scalebar", "geometry,text"), 0);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

TEST_F(Overlays, RotationTurnsTheUpVectorAndLabelsTheNorthArrow) {
  struct {
    double azimuth;
    const wchar_t* label;
    std::vector<std::string> texts;
  } cases[] = {{90, nullptr, {"E"}},    {45, nullptr, {" 45\xB0"}}, {0, nullptr, {}},  // "N": only the symbol
               {30, L"Grid", {"Grid"}}, {60, nullptr, {"Grid"}},                       // the pinned label stays
               {60, L"", {" 60\xB0"}}};
  for (const auto& c : cases) {
    view_->SetMapRotation(c.azimuth, c.label);
    EXPECT_EQ(Texts(Hud() + "/northarrow/arrow/text"), c.texts) << c.azimuth;
    EXPECT_EQ(Count(Hud() + "/northarrow/arrow", "images"), 1) << c.azimuth;
    const Cam cam = Camera();
    const double t = c.azimuth * std::acos(-1.0) / 180.0;
    EXPECT_NEAR(cam.up.x, std::sin(t), 1e-5) << c.azimuth;
    EXPECT_NEAR(cam.up.y, std::cos(t), 1e-5) << c.azimuth;
  }
  // The symbol (the resource library's north arrow: blue on white, the white turned into the
  // black background) sits one symbol size in from the upper right corner, the label to its
  // left.
  std::vector<unsigned char> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(tw::mapview::host::LoadSymbolBitmap(2868, &rgb, &w, &h));
  const QRgb arrow = qRgb(0, 0, 200);
  view_->SetMapRotation(45.0, static_cast<const wchar_t*>(nullptr));
  view_->DoUpdate(1);
  const QImage img = Draw();
  double x, y;
  ASSERT_TRUE(Find(img, arrow, &x, &y));
  EXPECT_NEAR(x, 200 - w, 2);
  EXPECT_NEAR(y, h, 2);
  // The label, in the overlay's blue (its letters drawn smoothly): left of the symbol.
  int left = 200, right = -1;
  for (int j = 0; j < 2 * h; ++j)
    for (int i = 100; i < 200; ++i) {
      const QRgb c = img.pixel(i, j);
      if (c != arrow && qBlue(c) > 100 && qRed(c) < 60 && qGreen(c) < 60)
        left = std::min(left, i), right = std::max(right, i);
    }
  EXPECT_GT(left, 150);
  EXPECT_LT(right, x - w / 2.0);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

TEST_F(Overlays, RepeatedOrStandingPositionsAreFiltered) {
  ASSERT_EQ(tw::mapview::host::MapClientHeight(), 100);  // the map window's client area
  view_->UpdateLivePosition(50, 100, 0, 0, 0);
  EXPECT_EQ(neighbours.navigation.size(), 1u);
  EXPECT_EQ(view_->ArrowDraws(), 1);
  EXPECT_TRUE(view_->IsArrowShown());
  // Within 0.001 in all three: neither the stake-out bar nor the arrow hears of it.
  view_->UpdateLivePosition(50.0005, 100.0009, 0.0009, 0, 0);
  EXPECT_EQ(neighbours.navigation.size(), 1u);
  EXPECT_EQ(view_->ArrowDraws(), 1);
  // Standing, moved less than 1 % of the smaller field side (100): handed on, not redrawn.
  view_->UpdateLivePosition(50.5, 100, 0, 0, 0);
  EXPECT_EQ(neighbours.navigation.size(), 2u);
  EXPECT_EQ(view_->ArrowDraws(), 1);
  // Moving at 0.2: redrawn.
  view_->UpdateLivePosition(50.6, 100, 0, 0.2, 90);
  EXPECT_EQ(view_->ArrowDraws(), 2);
  // A total station that cannot search is never filtered.
  neighbours.instrument = 2;
  view_->UpdateLivePosition(50.6, 100, 0, 0.2, 90);
  EXPECT_EQ(neighbours.navigation.size(), 4u);
  // Clearing reports the arrow and hides the marks.
  EXPECT_EQ(view_->ClearNavigation(), 1);
  EXPECT_EQ(view_->ClearNavigation(), 0);
  EXPECT_EQ(Count(Target(), "geometry"), 0);
  view_->DrawPositionArrow(1, 0, 0, 0, 0, 0);  // nothing stored: nothing drawn
  EXPECT_EQ(view_->ArrowDraws(), 3);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

TEST_F(Overlays, TheArrowPointsAlongTheHeadingAndTheGuideLineRunsToTheStation) {
  neighbours.instrument = 2;
  neighbours.station = true;
  crds_initPnt(&neighbours.occupied);
  neighbours.occupied.E = 20, neighbours.occupied.N = 50, neighbours.occupied.Z = 0;
  view_->UpdateLivePosition(50, 150, 0, 1.0, 90);  // heading east
  const QImage img = Draw();
  // The triangle, 15 pixels a unit, points east: its tip 15 pixels right of the position, its
  // base 7.5 pixels left of it.
  EXPECT_EQ(img.pixel(158, 50), Rgb(5));
  EXPECT_NE(img.pixel(141, 50), Rgb(5));
  EXPECT_NE(img.pixel(150, 42), Rgb(5));
  double x, y;
  // The dotted guide line in the foreground colour reaches back to the station.
  EXPECT_TRUE(Find(img, Rgb(255), &x, &y, 20, 45, 120, 55));
  EXPECT_EQ(Count(Target(), "lines,polylines"), 1);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

TEST_F(Overlays, AWorkersPositionsAreDrawnByTheUserInterfaceThreadLatestFirst) {
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) view_->UpdateLivePosition(50, 20 + i, 0, 1.0, 90);
    view_->UpdateMap(0);
  });
  worker.join();
  // Nothing was drawn or handed to the stake-out bar on the worker; one run is asked for.
  EXPECT_EQ(view_->ArrowDraws(), 0);
  EXPECT_TRUE(neighbours.navigation.empty());
  EXPECT_TRUE(view_->IsArrowShown());
  // The map window gets one posted run and runs it.
  tw::PumpMessages();
  EXPECT_EQ(MapWindow()->runs, 1);
  EXPECT_EQ(view_->ArrowDraws(), 1);
  ASSERT_EQ(neighbours.navigation.size(), 1u);
  EXPECT_EQ(neighbours.navigation[0].second, 69);
  double x, y;
  ASSERT_TRUE(Find(Draw(), Rgb(5), &x, &y, 50, 30, 90, 70));
  EXPECT_NEAR(x, 70, 2);
  // A worker's clear hides the marks the same way.
  std::thread clearer([&] { EXPECT_EQ(view_->ClearNavigation(), 1); });
  clearer.join();
  view_->RunPosted();
  EXPECT_EQ(Count(Target(), "geometry"), 0);
}

}  // namespace

namespace {

// A receiver thread sends fixes (moving, then standing) and refreshes while the user-interface
// thread pans and runs what was posted: the scene and the stake-out bar are touched by the
// user-interface thread only, the last fix wins, and a standing receiver redraws nothing.
// (The ThreadSanitizer build runs this one for data races.)
TEST_F(Overlays, LivePositionsFromAWorkerWhileTheUserPans) {
  neighbours.instrument = 16;
  std::atomic<bool> done{false}, panning{false};
  std::thread receiver([&] {
    while (!panning) std::this_thread::yield();
    for (int i = 0; i < 300; ++i) {
      view_->UpdateLivePosition(50 + 0.01 * i, 20 + 0.2 * i, 0, 1.5, 90);
      if (i % 10 == 0) view_->UpdateMap(0);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    for (int i = 0; i < 300; ++i) view_->UpdateLivePosition(50 + 0.01 * 299, 20 + 0.2 * 299, 0, 0.0, 90);
    done = true;
  });
  int pans = 0;
  while (!done) {
    view_->PanSteps(pans % 2 ? 1 : -1, 0);
    view_->RunPosted();
    ++pans;
    panning = true;
  }
  receiver.join();
  view_->RunPosted();
  EXPECT_GT(pans, 0);
  ASSERT_FALSE(neighbours.navigation.empty());
  EXPECT_NEAR(neighbours.navigation.back().second, 20 + 0.2 * 299, 1e-9);
  const long draws = view_->ArrowDraws();
  // Standing fixes at the same place are filtered before they reach anything.
  for (int i = 0; i < 50; ++i) view_->UpdateLivePosition(50 + 0.01 * 299, 20 + 0.2 * 299, 0, 0.0, 90);
  EXPECT_EQ(view_->ArrowDraws(), draws);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

}  // namespace

namespace {

// The window keeps its picture without the live position and the sketches: a fix alone draws
// only those over it, while a change of the job or of the camera draws everything again; the
// frames look as a whole render would.
TEST_F(Overlays, AFixAloneDrawsOnlyTheOverlaysOverTheKeptPicture) {
  HC_Open_Segment_By_Key(model_->GetModelKey());
  HC_Set_Color_By_Index("markers", 3);
  HC_Insert_Marker(40, 40, 0);
  HC_Close_Segment();
  ASSERT_TRUE(gk::qt::BindWindowSurface(view_->GetViewKey(), 200, 100));
  std::vector<std::uint32_t> frame(200 * 100);
  auto same = [&]() {
    if (!gk::qt::CopyFrame(view_->GetViewKey(), 200, 100, frame.data())) return false;
    const QImage whole = Draw().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if ((frame[y * 200 + x] | 0xFF000000u) != (whole.pixel(x, y) | 0xFF000000u)) return false;
    return true;
  };
  long full0, over0, full, over;
  view_->DoUpdate(0);
  gk::qt::RenderCounts(&full0, &over0);
  struct Step {
    const char* what;
    std::function<void()> change;
    int full, overlay;
  } steps[] = {
      {"a fix", [&] { view_->UpdateLivePosition(50, 100, 0, 1.0, 30); }, 0, 1},
      {"the next fix", [&] { view_->UpdateLivePosition(55, 110, 0, 1.0, 30); }, 0, 1},
      {"a sketch",
       [&] {
         model_->InsertSketchMarker(model_->BeginSketch("offset"), &neighbours.occupied, 1, "x", 1, 0, 0);
         view_->DoUpdate(0);
       },
       0, 1},
      {"a refresh", [&] { view_->DoUpdate(0); }, 0, 1},
      {"a pan", [&] { view_->PanSteps(1, 0); }, 1, 0},
      {"a new point",
       [&] {
         HC_Open_Segment_By_Key(model_->GetModelKey());
         HC_Insert_Marker(60, 30, 0);
         HC_Close_Segment();
         view_->DoUpdate(0);
       },
       1, 0},
  };
  crds_initPnt(&neighbours.occupied);
  neighbours.occupied.E = 80, neighbours.occupied.N = 60, neighbours.occupied.Z = 0;
  for (const Step& s : steps) {
    s.change();
    gk::qt::RenderCounts(&full, &over);
    EXPECT_EQ(full - full0, s.full) << s.what;
    EXPECT_EQ(over - over0, s.overlay) << s.what;
    EXPECT_TRUE(same()) << s.what;
    full0 = full, over0 = over;
  }
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

}  // namespace
