// The map view: set-up, the refresh path and its drop rule, the message over the map, the
// display modes and colour map, pick resolution and the draw callbacks.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/mapview/ColorTable.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/tests/MapFixture.h"
#include "platform/graphics/WindowSurface.h"
#include "platform/graphics/QtRenderer.h"
#include "tools/model/Object.h"

namespace {

// The program's map, its view made by the first paint of its map window of 200 x 100 pixels.
class View : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    OpenProgramMap();
    if (HasFatalFailure()) return;
    model_ = Program()->Model();
    view_ = Program()->GetNDCView();
    // 200 x 100 pixels over local x 0..200, y 0..100.
    HC_Open_Segment_By_Key(view_->GetSceneKey());
    HC_Set_Camera_By_Volume("orthographic", 0, 200, 0, 100);
    HC_Close_Segment();
  }
  QImage Draw() { return gk::qt::RenderToImage(view_->GetViewKey(), QSize(200, 100)); }
  // The map window's paint into a picture of its size: the map's frame and its message lines.
  QImage Painted() {
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&memory, 200, 100);
    CBitmap* old = memory.SelectObject(&bitmap);
    Program()->Paint(MapWindow(), &memory, CRect(0, 0, 200, 100));
    QImage img(200, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        const COLORREF c = memory.GetPixel(x, y);
        img.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
      }
    memory.SelectObject(old);
    return img;
  }
  // The rows and the leftmost column of the message's blue in the left half of a picture (the
  // scale bar's blue is in the lower right).
  static std::vector<int> BlueRows(const QImage& img, int* left = nullptr) {
    std::vector<int> rows;
    if (left) *left = 200;
    for (int y = 0; y < img.height(); ++y) {
      bool any = false;
      for (int x = 0; x < img.width() / 2; ++x) {
        const QRgb c = img.pixel(x, y);
        if (qBlue(c) > 150 && qRed(c) < 80 && qGreen(c) < 80) {
          any = true;
          if (left) *left = std::min(*left, x);
        }
      }
      if (any) rows.push_back(y);
    }
    return rows;
  }
  // Full-scene renders so far.
  static long FullRenders() {
    long full = 0, overlays = 0;
    gk::qt::RenderCounts(&full, &overlays);
    return full;
  }
  static QRgb At(const QImage& img, int x, int y) { return img.pixel(x, 100 - y); }
  static QRgb Rgb(int index) {
    const auto& c = tw::mapview::kMapColors[index];
    return qRgb(c.r, c.g, c.b);
  }
  NDCModel* model_ = nullptr;
  NDCView* view_ = nullptr;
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
  const long drawn = view_->DrawnUpdates(), full = FullRenders();
  view_->UpdateMap(0);
  EXPECT_EQ(view_->DrawnUpdates(), drawn + 1);
  EXPECT_EQ(FullRenders(), full + 1);  // the picture (and its labels) drawn once

  App().SetMapUpdateEnabled(0);
  view_->UpdateMap(1);
  EXPECT_EQ(view_->DrawnUpdates(), drawn + 1);
  App().SetMapUpdateEnabled(1);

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
  EXPECT_EQ(view_->DrawnUpdates(), drawn + 1);
  EXPECT_EQ(view_->DroppedUpdates(), 1);
  EXPECT_GE(waited, std::chrono::milliseconds(9));

  // A worker's refresh asks the user-interface thread to run it and draws nothing itself;
  // two asks before that thread comes round make one posted run and one render, which the
  // window then presents.
  tw::PumpMessages();  // the window presents what was drawn so far
  const int paints = MapWindow()->paints;
  std::thread worker([&] {
    view_->UpdateMap(0);
    view_->UpdateMap(1);
  });
  worker.join();
  EXPECT_EQ(view_->DrawnUpdates(), drawn + 1);
  tw::PumpMessages();
  EXPECT_EQ(MapWindow()->runs, 1);
  EXPECT_EQ(view_->DrawnUpdates(), drawn + 2);
  EXPECT_EQ(MapWindow()->paints, paints + 1);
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

  // Outside a paint the window is asked to paint again; its paint writes the message line by
  // line from the top left, 5 pixels in, a line of the message font apart.
  tw::PumpMessages();
  const int paints = MapWindow()->paints;
  view_->SetMapMessage(L"first\nsecond", 2);
  tw::PumpMessages();
  EXPECT_GT(MapWindow()->paints, paints);
  int left = 0;
  const std::vector<int> rows = BlueRows(Painted(), &left);
  ASSERT_FALSE(rows.empty());
  EXPECT_NEAR(left, 5, 2);
  EXPECT_LT(rows.front(), 8);
  int gap = 0;  // between the two lines
  for (std::size_t k = 1; k < rows.size(); ++k)
    if (rows[k] - rows[k - 1] > 1) gap = rows[k];
  EXPECT_GE(gap, 14);
  EXPECT_LT(rows.back(), 40);
  // The next message takes the old one's place.
  view_->SetMapMessage(L"x", 2);
  const std::vector<int> one = BlueRows(Painted());
  ASSERT_FALSE(one.empty());
  EXPECT_LT(one.back(), gap);
  EXPECT_EQ(view_->GetMessageColour(), 0xFF0000ul);

  // A program's map without a window (its view made without one) has nowhere to write its
  // message.
  {
    tw::mapview::ProgramMap bare;
    bare.Install();
    bare.Paint(nullptr, nullptr, CRect(0, 0, 0, 0));
    ASSERT_NE(bare.GetNDCView(), nullptr);
    EXPECT_FALSE(tw::mapview::host::HasMapWindow());
    bare.GetNDCView()->SetMapMessage(L"first", 2);
    bare.GetNDCView()->DrawMapMessage();
    EXPECT_EQ(bare.GetNDCView()->GetMapMessage(), L"first");
    Program()->Install();
  }
  EXPECT_TRUE(tw::mapview::host::HasMapWindow());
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
    Settings().mapColour = scheme;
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

// A small job: the job's points shown by markers of its collection and a figure with a line,
// each segment carrying its object as user index 0.
class Picks : public View {
 protected:
  void SetUp() override {
    View::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(job_.Opened());
    figure_.setType(eLine);
    HC_Open_Segment_By_Key(model_->GetModelKey());
    HC_Open_Segment("points");
    HC_Set_User_Index(0, static_cast<const void*>(static_cast<Object*>(job_.Points())));
    HC_Open_Segment("fcode/TREE");
    for (int i = 0; i < 12; ++i) {
      const HC_KEY k = HC_KInsert_Marker(100, 50, 0);
      markers_.push_back(k);
      pts_[i] = job_.Store(std::to_wstring(i + 1).c_str(), 50, 100, 0, L"TREE", k);
      ASSERT_NE(pts_[i], nullptr) << i;
    }
    HC_Close_Segment();
    HC_Close_Segment();
    HC_Open_Segment("figure");
    HC_Set_User_Index(0, static_cast<const void*>(&figure_));
    line_ = HC_KInsert_Line(0, 50, 0, 200, 50, 0);
    HC_Close_Segment();
    HC_Close_Segment();
  }
  void TearDown() override {
    if (MapWindow()) MapWindow()->KillTimer(kMenuTimer);
    menu_ = nullptr;
    View::TearDown();
  }
  HSelectionSet& Set() { return *view_->GetSelection(); }

  // The map's choice menu (the framework's popup) answered from the map window's timer, which
  // ticks inside the menu's loop: the texts shown are noted (the title first) and the entry
  // chosen by its index, or the menu dismissed (-1).
  struct Menu {
    std::vector<std::wstring> texts;
    int choice = -1;
    int shown = 0;
  };
  void AnswerMenus(Menu* menu) {
    menu_ = menu;
    MapWindow()->SetTimer(kMenuTimer, 5, &Picks::Answer);
  }
  static void Answer(HWND, UINT, UINT_PTR, DWORD) {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu_ || !popup || !popup->isVisible() || popup == answered_) return;
    answered_ = popup;
    ++menu_->shown;
    menu_->texts.clear();
    QAction* chosen = nullptr;
    for (QAction* a : popup->actions()) {
      if (a->isSeparator()) continue;
      if (static_cast<int>(menu_->texts.size()) == menu_->choice + 1 && menu_->choice >= 0) chosen = a;
      menu_->texts.push_back(a->text().toStdWString());
    }
    if (chosen) popup->setActiveAction(chosen);
    QCoreApplication::postEvent(
        popup, new QKeyEvent(QEvent::KeyPress, chosen ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier));
  }
  static constexpr UINT_PTR kMenuTimer = 0x51C;
  static inline Menu* menu_ = nullptr;
  static inline QPointer<QMenu> answered_;  // null again once that menu is gone

  MapJob job_;
  Object figure_;
  CgPointLQ* pts_[12] = {};
  std::vector<HC_KEY> markers_;
  HC_KEY line_ = 0;
};

TEST_F(Picks, ALineFirstGivesItsElementEvenWithMarkersSelected) {
  Set().Select(line_);
  Set().Select(markers_[0]);
  EXPECT_EQ(view_->GetPickedObject(&Set(), nullptr), &figure_);
  EXPECT_EQ(view_->LastPickedKey(), line_);
}

TEST_F(Picks, SeveralPointsOfferAChoiceOfAtMostTen) {
  for (HC_KEY k : markers_) Set().Select(k);
  const int tap[2] = {40, 60};
  Menu menu;
  AnswerMenus(&menu);
  EXPECT_EQ(view_->GetPickedObject(&Set(), tap), nullptr);  // menu dismissed
  ASSERT_EQ(menu.shown, 1);
  ASSERT_EQ(menu.texts.size(), 11u);  // the title and ten points: the eleventh and twelfth are ignored
  EXPECT_EQ(menu.texts[0], L"Multiple Pts");
  EXPECT_EQ(menu.texts[2], L"2 : TREE");
  menu.choice = 3;
  EXPECT_EQ(view_->GetPickedObject(&Set(), tap), pts_[3]);
  EXPECT_EQ(menu.shown, 2);
  // Without a tap position the first point is the answer.
  EXPECT_EQ(view_->GetPickedObject(&Set(), nullptr), pts_[0]);
  EXPECT_EQ(menu.shown, 2);
}

TEST_F(Picks, MarkersWithoutAPointFallBackToTheirOwner) {
  for (CgPointLQ* p : pts_) p->setNDCkey(0);  // no job point is shown by these markers
  Set().Select(markers_[0]);
  EXPECT_EQ(view_->GetPickedObject(&Set(), nullptr), static_cast<Object*>(job_.Points()));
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
