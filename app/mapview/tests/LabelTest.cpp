// Point labels on the map: placed beside their markers, left out when the window is crowded
// (counted over every labelled group), drawn into the kept picture and redrawn only when the
// picture or the label settings change, never in grey mode or during a camera drag.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCOperators.h"
#include "app/mapview/PointLabels.h"
#include "app/mapview/tests/MapFixture.h"
#include "platform/graphics/QtRenderer.h"
#include "platform/graphics/WindowSurface.h"

namespace {

constexpr double kE = 512000.0, kN = 6234000.0;

// The program's map in its window (its labels come from the job's points and the application's
// label settings).
class Labels : public SmallMap {
 protected:
  bool ProgramMapView() const override { return true; }
  void SetUp() override {
    // The origin at (kE, kN); 200 x 100 pixels over local x 0..200, y 0..100.
    originE_ = kE, originN_ = kN, originZ_ = 10.0;
    SmallMap::SetUp();
    gk::qt::BindWindowSurface(view_->GetViewKey(), 200, 100);
    job_.setVisible();
    group_.setVisible();
  }
  void TearDown() override {
    tw::jobdata::SetTheJobPoints(nullptr);
    SmallMap::TearDown();
  }
  // Full-scene renders so far (each draws the kept picture and its labels again).
  static long FullRenders() {
    long full = 0, overlays = 0;
    gk::qt::RenderCounts(&full, &overlays);
    return full;
  }
  static CgPointLQ* Add(CgPointsLQ& group, const wchar_t* name, double x, double y, double z, const wchar_t* code) {
    auto* p = new CgPointLQ(&group);
    p->setName(name);
    p->setEasting(kE + x);
    p->setNorthing(kN + y);
    p->setElevation(z);
    if (code) p->setCode(code);
    group.pointMap().Add(name, p);
    return p;
  }
  void Fill(CgPointsLQ& group, int count, const wchar_t* prefix) {
    for (int i = 0; i < count; ++i)
      Add(group, (std::wstring(prefix) + std::to_wstring(i)).c_str(), 1 + i % 190, 1 + (i / 190) * 5, 1, nullptr);
  }
  tw::mapview::MapLabels Build(int id, int desc, int elev, int lod, int fit = 0) {
    tw::mapview::MapLabels out;
    tw::mapview::LabelOptions o;
    o.id = id, o.desc = desc, o.elev = elev, o.lod = lod, o.fit = fit;
    tw::mapview::BuildPointLabels(*view_, o, {&job_, &group_}, out);
    return out;
  }
  QImage Frame() {
    QImage img(200, 100, QImage::Format_ARGB32);
    gk::qt::CopyFrame(view_->GetViewKey(), 200, 100, reinterpret_cast<std::uint32_t*>(img.bits()));
    return img;
  }
  // Bright pixels in a box of the frame (the labels are white on the dark map).
  static int Bright(const QImage& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (qGray(img.pixel(x, y)) > 128) ++n;
    return n;
  }
  CgPointsLQ job_{nullptr};
  CgPointsLQ group_{nullptr};
};

TEST_F(Labels, NameCodeAndElevationSitBesideTheMarker) {
  Add(job_, L"P1", 50, 40, 12.5, L"TREE");
  Add(job_, L"P2", 120, 70, -99999999.0, nullptr);
  Add(group_, L"C1", 300, 40, 1, nullptr);  // outside the window
  const tw::mapview::MapLabels out = Build(1, 1, 1, 1);
  // P1 at pixel (50, 60): its name 8 right and 6 up, its code 6 down, its elevation to the left;
  // P2 has no code and no elevation.
  ASSERT_EQ(out.items.size(), 4u);
  auto find = [&](const std::wstring& text) -> const tw::mapview::MapLabel* {
    for (const auto& l : out.items)
      if (l.text == text) return &l;
    return nullptr;
  };
  const auto* name = find(L"P1");
  const auto* code = find(L"TREE");
  const tw::mapview::MapLabel* elev = nullptr;  // in the job's unit
  for (const auto& l : out.items)
    if (l.rightAligned) elev = &l;
  ASSERT_TRUE(name && code && elev);
  EXPECT_NEAR(name->x, 58, 0.5);
  EXPECT_NEAR(name->y, 54, 0.5);
  EXPECT_NEAR(code->x, 58, 0.5);
  EXPECT_NEAR(code->y, 66, 0.5);
  EXPECT_NEAR(elev->x, 47, 0.5);
  EXPECT_TRUE(elev->rightAligned);
  EXPECT_FALSE(name->rightAligned);
  ASSERT_TRUE(find(L"P2"));
  EXPECT_NEAR(find(L"P2")->y, 24, 0.5);
  // Nothing asked, nothing drawn.
  EXPECT_TRUE(Build(0, 0, 0, 1).items.empty());
}

TEST_F(Labels, ACrowdedWindowLeavesEveryLabelOutCountingAllGroups) {
  // 200 x 100 pixels: 100 visible points leave exactly 200 square pixels each.
  struct Case {
    int job, group, lod;
    std::size_t labels;
  } cases[] = {{100, 0, 1, 100}, {101, 0, 1, 0}, {51, 50, 1, 0}, {50, 50, 1, 100}, {101, 0, 0, 101}};
  for (const Case& c : cases) {
    job_.pointMap().RemoveAll();
    group_.pointMap().RemoveAll();
    Fill(job_, c.job, L"J");
    Fill(group_, c.group, L"G");
    EXPECT_EQ(Build(1, 0, 0, c.lod).items.size(), c.labels) << c.job << " + " << c.group << " lod " << c.lod;
  }
  // Points of a hidden group are not counted.
  job_.pointMap().RemoveAll();
  group_.pointMap().RemoveAll();
  Fill(job_, 60, L"J");
  Fill(group_, 60, L"G");
  group_.resetVisible();
  EXPECT_EQ(Build(1, 0, 0, 1).items.size(), 60u);
}

TEST_F(Labels, TheMapThinsCoveringLabelsAndKeepsThemInsideTheWindow) {
  // Two points 3 pixels apart (the job's first), a third well away from both, and points at
  // the window's right, top and left edges.
  Add(job_, L"A1", 50, 50, 1, L"TREE");
  Add(group_, L"B1", 53, 50, 1, L"TREE");
  Add(job_, L"C1", 100, 20, 1, nullptr);
  Add(job_, L"RIGHT", 198, 30, 1, nullptr);
  Add(job_, L"TOP", 140, 99, 1, nullptr);
  Add(job_, L"L1", 1, 80, 1000.5, nullptr);
  const tw::mapview::MapLabels out = Build(1, 1, 1, 1, 1);
  auto find = [&](const std::wstring& text) -> const tw::mapview::MapLabel* {
    for (const auto& l : out.items)
      if (l.text == text) return &l;
    return nullptr;
  };
  EXPECT_TRUE(find(L"A1"));
  EXPECT_FALSE(find(L"B1")) << "the covering point's labels are left out";
  EXPECT_TRUE(find(L"C1"));
  // Every label's estimated box lies inside the 200 x 100 window.
  const double h = out.pixelHeight, perChar = 0.6 * h;
  for (const auto& l : out.items) {
    const double w = perChar * static_cast<double>(l.text.size());
    const double left = l.rightAligned ? l.x - w : l.x;
    EXPECT_GE(left, 0.0) << std::string(l.text.begin(), l.text.end());
    EXPECT_LE(left + w, 200.0 + 1e-9) << std::string(l.text.begin(), l.text.end());
    EXPECT_GE(l.y, 0.0) << std::string(l.text.begin(), l.text.end());
    EXPECT_LE(l.y + h, 100.0 + 1e-9) << std::string(l.text.begin(), l.text.end());
  }
  ASSERT_TRUE(find(L"RIGHT") && find(L"TOP") && find(L"L1"));
  // Without the map's fitting every label stays where the markers put it.
  const tw::mapview::MapLabels plain = Build(1, 1, 1, 1);
  bool b1 = false, outside = false;
  for (const auto& l : plain.items) {
    b1 = b1 || l.text == L"B1";
    outside = outside || (l.text == L"RIGHT" && l.x + 8 > 200) || (l.text == L"TOP" && l.y < 0);
  }
  EXPECT_TRUE(b1);
  EXPECT_TRUE(outside);
}

TEST_F(Labels, LabelsLiveInTheKeptPictureUntilItOrTheirSettingsChange) {
  // A job point labelled with its name only (the application's label settings).
  Add(job_, L"MMMM", 60, 50, 1, nullptr);
  tw::jobdata::SetTheJobPoints(&job_);
  Settings().labelId = 1, Settings().labelDesc = 0, Settings().labelElev = 0, Settings().labelLod = 1;
  const tw::mapview::MapLabels placed = Build(1, 0, 0, 1, 1);
  ASSERT_EQ(placed.items.size(), 1u);
  const int x = static_cast<int>(placed.items[0].x), y = static_cast<int>(placed.items[0].y);
  ASSERT_TRUE(x >= 0 && x + 40 <= 200 && y >= 0 && y + 15 <= 100) << x << "," << y;
  const long full = FullRenders();
  view_->UpdateMap(0);
  EXPECT_EQ(FullRenders(), full + 1);
  EXPECT_GT(Bright(Frame(), x, y, x + 40, y + 15), 10);
  // A refresh with nothing changed keeps the picture and its labels without drawing it again.
  view_->UpdateMap(0);
  EXPECT_EQ(FullRenders(), full + 1);
  EXPECT_GT(Bright(Frame(), x, y, x + 40, y + 15), 10);
  // Changed label settings draw the picture again.
  Settings().labelId = 0;
  view_->UpdateMap(0);
  EXPECT_EQ(FullRenders(), full + 2);
  EXPECT_EQ(Bright(Frame(), x, y, x + 40, y + 15), 0);
  Settings().labelId = 1;
  view_->UpdateMap(0);
  EXPECT_EQ(FullRenders(), full + 3);
  EXPECT_GT(Bright(Frame(), x, y, x + 40, y + 15), 10);
  // The greyed model (stake-out's) keeps the labels, and so does mode 1 again.
  view_->SetModelDisplayMode(0, 1);
  view_->UpdateMap(0);
  EXPECT_GT(Bright(Frame(), x, y, x + 40, y + 15), 10);
  view_->SetModelDisplayMode(1, 0);
  view_->UpdateMap(0);
  EXPECT_GT(Bright(Frame(), x, y, x + 40, y + 15), 10);

  // A camera drag draws without labels; its end brings them back (moved with the map).
  auto* pan = new NDCOpCameraPan(view_);
  view_->ReplaceOperator(pan);
  view_->SetCameraMode(6);
  HEventInfo down(view_, HEventType::LButtonDown, 100, 50, MVO_LBUTTON);
  pan->OnLButtonDown(down);
  HEventInfo move(view_, HEventType::MouseMove, 110, 50, MVO_LBUTTON);
  pan->OnLButtonDownAndMove(move);
  EXPECT_EQ(Bright(Frame(), x, y, std::min(200, x + 50), y + 15), 0);
  HEventInfo up(view_, HEventType::LButtonUp, 110, 50, MVO_LBUTTON);
  pan->OnLButtonUp(up);
  view_->SetCameraMode(0);
  view_->UpdateMap(0);
  EXPECT_GT(Bright(Frame(), x + 10, y, std::min(200, x + 50), y + 15), 10);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
}

}  // namespace
