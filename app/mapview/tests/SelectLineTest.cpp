// The select-line bar: tapped figures and segments with their refusals, lines and arcs through
// job points, the temporary figures it hands back, reverse, and the preview of mode 10 only.

#include <cmath>
#include <initializer_list>
#include <utility>

#include "app/mapview/FigureTools.h"
#include "app/mapview/InverseReport.h"
#include "app/mapview/SelectLineToolbar.h"
#include "app/mapview/tests/MapToolsFixture.h"

namespace {

using maptools_test::Figure;
using maptools_test::MapToolsTest;

// The figure model's answers: arcs by their sweep, drawing and reversing recorded.
class FakeFigures : public maptools_test::SweepFigures {
 public:
  void DrawFigure(figure_rec* fig, long, int) override { drawn.push_back(fig); }
  void DrawSegment(segment_pnt* node, long, int) override { drawnSegments.push_back(node); }
  segment_pnt* ReverseFigure(figure_rec* fig, segment_pnt* node) override {
    reversed.push_back(fig);
    return node;
  }
  std::vector<figure_rec*> drawn, reversed;
  std::vector<segment_pnt*> drawnSegments;
};

std::vector<short> Types(const figure_rec* fig) {
  std::vector<short> out;
  for (const segment_pnt* n = fig ? fig->first : nullptr; n; n = n->next) out.push_back(n->type);
  return out;
}

class SelectLine : public MapToolsTest {
 protected:
  void SetUp() override {
    MapToolsTest::SetUp();
    tw::mapview::SetFigureTools(&figures);
  }
  void TearDown() override {
    if (frame_ && frame_->GetUIMode() == 10) frame_->ActivateSelectLineTool(0, nullptr);
    tw::mapview::SetFigureTools(nullptr);
    MapToolsTest::TearDown();
  }
  CSelectLineToolbar* Open(int kind) {
    frame_->SetUIMode(3);
    frame_->ActivateSelectLineTool(1, nullptr);
    CSelectLineToolbar* bar = tw::mapview::SelectLineBar();
    if (bar) bar->SetKind(kind);
    return bar;
  }
  FakeFigures figures;
};

TEST_F(SelectLine, TappedFiguresAndSegmentsAreTakenOrRefused) {
  Figure plain({{L"1", 1010, 500, 0}, {L"2", 1020, 500, 0}, {L"3", 1030, 500, 1}, {L"4", 1040, 500, 0}});
  Figure spline({{L"5", 1010, 500, 0}, {L"6", 1020, 500, 6}, {L"7", 1030, 500, 6}});
  Figure dxf({{L"", 1010, 500, 0}, {L"", 1020, 500, 0}}, 6);
  CSelectLineToolbar* bar = Open(1);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(frame_->GetUIMode(), 10);
  EXPECT_EQ(frame_->GetPickMode(), 3);
  EXPECT_EQ(frame_->GetPickListener(), static_cast<Object*>(bar));

  struct Case {
    int kind;
    segment_pnt* tapped;
    UINT refusal;  // 0: taken
  };
  const Case cases[] = {
      {1, spline.Node(0), 32080}, {1, dxf.Node(0), 0},  // a whole drawing line is a figure like any other
      {2, spline.Node(1), 32080}, {2, dxf.Node(0), 32082}, {2, plain.Node(0), 0},
  };
  for (const Case& c : cases) {
    bar->SetKind(c.kind);
    frame_->SendPickedId(c.tapped);
    SCOPED_TRACE(c.kind);
    if (c.refusal) {
      EXPECT_EQ(bar->GetRefusal(), ShellText(c.refusal));
      EXPECT_EQ(bar->HasLine(), 0);
      EXPECT_FALSE(Enabled(bar, CSelectLineToolbar::kAccept));
      EXPECT_NE(bar->GetInfo().Find(ShellText(c.refusal)), -1);
    } else {
      EXPECT_TRUE(bar->GetRefusal().IsEmpty());
      EXPECT_EQ(bar->HasLine(), 1);
      EXPECT_TRUE(Enabled(bar, CSelectLineToolbar::kAccept));
    }
  }
  // A whole figure is handed back as it is.
  bar->SetKind(1);
  frame_->SendPickedId(plain.Node(2));
  EXPECT_EQ(figures.drawn.back(), &plain.rec);
  Click(bar, CSelectLineToolbar::kReverse);
  EXPECT_EQ(figures.reversed, std::vector<figure_rec*>{&plain.rec});
  Click(bar, CSelectLineToolbar::kAccept);
  EXPECT_EQ(bar->GetResult(), &plain.rec);
  EXPECT_EQ(frame_->GetUIMode(), 3);
  EXPECT_EQ(tw::shell::GetMapTools().SelectedLine(), &plain.rec);
}

TEST_F(SelectLine, AcceptedSegmentsBecomeTwoOrThreeNodeFigures) {
  Figure fig({{L"1", 1010, 500, 0}, {L"2", 1020, 500, 0}, {L"3", 1030, 500, 1}, {L"4", 1040, 500, 0}});
  struct Case {
    int node;
    std::vector<short> types;
    const wchar_t* last;
  };
  const Case cases[] = {{0, {0, 0}, L"2"}, {1, {0, 1, 0}, L"4"}};
  for (const Case& c : cases) {
    CSelectLineToolbar* bar = Open(2);
    ASSERT_NE(bar, nullptr);
    frame_->SendPickedId(fig.Node(c.node));
    ASSERT_EQ(bar->HasLine(), 1);
    Click(bar, CSelectLineToolbar::kAccept);
    figure_rec* got = bar->GetResult();
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got, &fig.rec);
    EXPECT_EQ(Types(got), c.types);
    segment_pnt* last = got->first;
    while (last->next) last = last->next;
    EXPECT_STREQ(last->pnt.name, c.last);
  }
}

TEST_F(SelectLine, LinesAndArcsThroughJobPoints) {
  Store(L"S", 1000.0, 500.0);
  Store(L"E", 1000.0, 600.0);
  Store(L"C", 1000.0, 550.0);
  Store(L"M", 1050.0, 550.0);
  CSelectLineToolbar* bar = Open(3);
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(Shown(bar, CSelectLineToolbar::kInfo));
  EXPECT_TRUE(Shown(bar, CSelectLineToolbar::kStart));
  // An arc through a middle point that is missing previews nothing and cannot be accepted.
  bar->SetLineType(3);
  bar->SetPointName(0, L"S");
  bar->SetPointName(1, L"E");
  EXPECT_EQ(bar->HasLine(), 0);
  EXPECT_FALSE(Enabled(bar, CSelectLineToolbar::kAccept));
  bar->SetPointName(2, L"M");
  EXPECT_EQ(bar->HasLine(), 1);
  EXPECT_GT(SketchItems("selectline"), 0);
  // Reverse in kind 3 swaps the names only.
  Click(bar, CSelectLineToolbar::kReverse);
  EXPECT_EQ(bar->GetPointName(0), CString(L"E"));
  EXPECT_EQ(bar->GetPointName(1), CString(L"S"));
  EXPECT_TRUE(figures.reversed.empty());
  // A new type keeps the start and resolves the other names again.
  bar->SetLineType(1);
  EXPECT_EQ(bar->GetPointName(0), CString(L"E"));
  struct Case {
    int type;
    std::vector<short> types;
  };
  // From E to S about C: clockwise is the half circle over the north (180, short), counter-
  // clockwise the same half the other way (180 counts long only counter-clockwise).
  const Case cases[] = {{0, {0, 0}}, {1, {0, 1, 0}}, {2, {0, 2, 0}}, {3, {0, 3, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    bar = Open(3);
    bar->SetLineType(c.type);
    bar->SetPointName(0, L"E");
    bar->SetPointName(1, L"S");
    bar->SetPointName(2, c.type == 3 ? L"M" : L"C");
    ASSERT_EQ(bar->HasLine(), 1);
    Click(bar, CSelectLineToolbar::kAccept);
    ASSERT_NE(bar->GetResult(), nullptr);
    EXPECT_EQ(Types(bar->GetResult()), c.types);
  }
  // The preview is drawn only while the bar's mode is up.
  bar = Open(3);
  bar->SetLineType(0);
  frame_->SetUIMode(3);
  bar->SetPointName(0, L"S");
  bar->SetPointName(1, L"E");
  EXPECT_EQ(bar->HasLine(), 0);
  EXPECT_LE(SketchItems("selectline"), 0);
}

}  // namespace
