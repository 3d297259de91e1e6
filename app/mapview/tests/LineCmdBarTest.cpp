// The figure-line command bar: the map message for each kind of segment, which commands a
// figure's type and the picked segment allow, the frame's modes around the bar, and the
// commands that ask first, refuse a closed figure or keep the current figure highlighted.

#include <vector>

#include "app/mapview/FigureTools.h"
#include "app/mapview/LineCmdBar.h"
#include "app/mapview/tests/MapToolsFixture.h"
#include "tools/base/FeatureCodeFile.h"

namespace {

using maptools_test::Figure;
using maptools_test::MapToolsTest;

CString Numbered(int number) {
  CString s;
  s.Format(ShellText(22769), number);
  return s;
}

// The figure model as the bar sees it: every call is recorded.
class RecordingFigures : public tw::mapview::FigureTools {
 public:
  void HighlightFigure(segment_pnt* node) override { highlights.push_back(node); }
  CString ReportFigure(const segment_pnt* node) override { return node ? CString(L"Figure report") : CString(); }
  int DeleteFigurePrompt(figure_rec* fig) override {
    deletedFigures.push_back(fig);
    return deleteAnswer;
  }
  void DeleteNode(segment_pnt* node) override { deletedNodes.push_back(node); }
  segment_pnt* ReverseFigure(figure_rec* fig, segment_pnt* node) override {
    reversed.push_back(fig);
    return node;
  }
  void SetFigureOpen(figure_rec* fig, int open) override { opened.push_back({fig, open}); }
  figure_rec* CurrentFigure() override { return current; }
  std::vector<segment_pnt*> highlights, deletedNodes;
  std::vector<figure_rec*> deletedFigures, reversed;
  std::vector<std::pair<figure_rec*, int>> opened;
  figure_rec* current = nullptr;
  int deleteAnswer = 1;
};

class LineCmd : public MapToolsTest {
 protected:
  void SetUp() override {
    MapToolsTest::SetUp();
    tw::mapview::SetFigureTools(&figures);
    frame_->SetUIMode(3);
    bar_ = dynamic_cast<CLineCmdBar*>(frame_->GetMapBar(tw::shell::kLineCmdRow));
    ASSERT_NE(bar_, nullptr);
  }
  void TearDown() override {
    tw::mapview::SetFigureTools(nullptr);
    MapToolsTest::TearDown();
  }
  RecordingFigures figures;
  CLineCmdBar* bar_ = nullptr;
};

TEST_F(LineCmd, TheMapMessageNamesThePickedSegment) {
  FEATURE_CONTROL ep;
  crds_copyText(ep.code, L"EP", 33);
  FEATURE_CONTROL described;
  crds_copyText(described.desc, L"Kerb", 20);
  // Straight P10 - P11, arc about a centre, arc through a point (with and without its end).
  Figure straight({{L"P10", 0, 0, 0}, {L"P11", 0, 10, 0}});
  straight.rec.figNum = 3;
  straight.rec.feature = &ep;
  Figure centre({{L"A", 0, 0, 0}, {L"C", 5, 5, 1}, {L"B", 10, 0, 0}});
  centre.rec.figNum = 4;
  centre.rec.feature = &described;
  Figure through({{L"A", 0, 0, 0}, {L"M", 5, 5, 3}, {L"B", 10, 0, 0}});
  through.rec.figNum = 5;
  Figure open({{L"A", 0, 0, 0}, {L"M", 5, 5, 3}});
  open.rec.figNum = 6;
  Figure imported({{L"", 0, 0, 0}, {L"", 5, 5, 0}}, 6);
  imported.rec.desc = L"FENCE";
  imported.Node(1)->kind2 = 1;
  Figure other({{L"A", 0, 0, 0}, {L"B", 5, 5, 0}}, 7);
  struct Case {
    segment_pnt* node;
    UINT text;
    std::vector<CString> values;
  } cases[] = {
      {straight.Node(0), 22773, {L"EP:3", L"P10", L"P11"}},
      {centre.Node(0), 22772, {L"Kerb:4", L"A", L"C", L"B"}},
      {through.Node(0), 22770, {Numbered(5), L"A", L"M", L"B"}},
      {open.Node(0), 22771, {Numbered(6), L"A", L"M"}},
      {imported.Node(0), 22766, {L"FENCE"}},
      {other.Node(0), 22768, {}},
  };
  for (const Case& c : cases) {
    CString expected;
    const CString f = ShellText(c.text);
    switch (c.values.size()) {
      case 0: expected = f; break;
      case 1: expected.Format(f, c.values[0].GetString()); break;
      case 3: expected.Format(f, c.values[0].GetString(), c.values[1].GetString(), c.values[2].GetString()); break;
      default:
        expected.Format(f, c.values[0].GetString(), c.values[1].GetString(), c.values[2].GetString(),
                        c.values[3].GetString());
    }
    EXPECT_EQ(CLineCmdBar::SegmentMessage(c.node), expected) << c.text;
  }
  // Opening the bar shows the message over the map; the last node has no segment.
  frame_->ActivateLineCmdBar(1, straight.Node(0));
  EXPECT_EQ(CString(view_->GetMapMessage().c_str()), CLineCmdBar::SegmentMessage(straight.Node(0)));
  bar_->Activate(straight.Node(1));
  EXPECT_EQ(bar_->GetSelectedNode(), straight.Node(0));
  frame_->ActivateLineCmdBar(0, nullptr);
}

TEST_F(LineCmd, CommandsFollowTheFigureTypeAndTheSegment) {
  using B = CLineCmdBar;
  Figure ordinary({{L"A", 0, 0, 0}, {L"B", 0, 10, 0}, {L"M", 5, 15, 3}, {L"C", 0, 20, 0}, {L"D", 0, 30, 6}});
  Figure imported({{L"", 0, 0, 0}, {L"", 0, 10, 0}}, 6);
  struct Case {
    segment_pnt* node;
    std::vector<UINT> on, off;
  } cases[] = {
      {ordinary.Node(0),
       {B::kClose, B::kDivide, B::kDeleteFigure, B::kDeleteNode, B::kOffset, B::kStake},
       {B::kToPoints}},
      // The divide command refuses an arc through a point and a spline segment.
      {ordinary.Node(1), {B::kDeleteFigure, B::kOffset}, {B::kDivide}},
      {ordinary.Node(3), {B::kDeleteNode, B::kStake}, {B::kDivide}},
      {imported.Node(0),
       {B::kClose, B::kOffset, B::kStake, B::kReport, B::kToPoints},
       {B::kDivide, B::kDeleteFigure, B::kDeleteNode, B::kReverse, B::kContinue, B::kFinish, B::kSpline}},
  };
  for (const Case& c : cases) {
    frame_->ActivateLineCmdBar(1, c.node);
    ASSERT_EQ(frame_->GetUIMode(), 6);
    for (UINT id : c.on) EXPECT_TRUE(bar_->IsEnabled(id)) << id;
    for (UINT id : c.off) EXPECT_FALSE(bar_->IsEnabled(id)) << id;
    frame_->ActivateLineCmdBar(0, nullptr);
  }
  // Six buttons are laid out side by side, the others hidden.
  frame_->ActivateLineCmdBar(1, ordinary.Node(0));
  bar_->Layout();
  for (UINT id : {B::kClose, B::kDivide, B::kDeleteFigure, B::kDeleteNode, B::kOffset, B::kStake})
    EXPECT_TRUE(Shown(bar_, id)) << id;
  for (UINT id : {B::kPick, B::kContinue, B::kReverse, B::kReport}) EXPECT_FALSE(Shown(bar_, id)) << id;
}

TEST_F(LineCmd, TheBarOpensOnlyOverTheSurveyScreensAndGoesBack) {
  Figure line({{L"A", 0, 0, 0}, {L"B", 0, 10, 0}});
  for (int mode : {3, 5, 19}) {
    frame_->SetUIMode(mode);
    frame_->ActivateLineCmdBar(1, line.Node(0));
    EXPECT_EQ(frame_->GetUIMode(), 6) << mode;
    frame_->ActivateLineCmdBar(0, nullptr);
    // Over the point tool bar the line bar took its place: back to the screen under both.
    EXPECT_EQ(frame_->GetUIMode(), mode == 5 ? 3 : mode) << mode;
    EXPECT_TRUE(view_->GetMapMessage().empty());
  }
  for (int mode : {7, 10, 27}) {
    frame_->SetUIMode(mode);
    frame_->ActivateLineCmdBar(1, line.Node(0));
    EXPECT_EQ(frame_->GetUIMode(), mode);
  }
  // Ending line work takes the bar down.
  frame_->SetUIMode(3);
  frame_->ActivateLineCmdBar(1, line.Node(0));
  TestApp().SetLineworkMode(0);
  EXPECT_EQ(frame_->GetUIMode(), 3);
}

TEST_F(LineCmd, DeletesAskFirstAndClosedFiguresAreNotReversed) {
  using B = CLineCmdBar;
  Figure line({{L"A", 0, 0, 0}, {L"B", 0, 10, 0}, {L"C", 10, 10, 0}});
  frame_->ActivateLineCmdBar(1, line.Node(0));
  // A refused figure delete changes nothing; an accepted one leaves the bar without a node.
  figures.deleteAnswer = 0;
  Click(bar_, B::kDeleteFigure);
  EXPECT_EQ(bar_->GetSelectedNode(), line.Node(0));
  dialogs.yes = 0;
  bar_->SendMessage(WM_COMMAND, B::kDeleteNode, 0);
  EXPECT_TRUE(figures.deletedNodes.empty());
  dialogs.yes = 1;
  bar_->SendMessage(WM_COMMAND, B::kDeleteNode, 0);
  EXPECT_EQ(figures.deletedNodes, std::vector<segment_pnt*>{line.Node(0)});
  EXPECT_EQ(bar_->GetSelectedNode(), nullptr);
  for (UINT id : {B::kDivide, B::kDeleteFigure, B::kOffset, B::kStake, B::kReport})
    EXPECT_FALSE(bar_->IsEnabled(id)) << id;
  EXPECT_TRUE(bar_->IsEnabled(B::kClose));

  // Reversing: an open figure is reversed, a closed one silently refused.
  bar_->Activate(line.Node(0));
  bar_->SendMessage(WM_COMMAND, B::kReverse, 0);
  line.rec.closed = 1;
  bar_->SendMessage(WM_COMMAND, B::kReverse, 0);
  EXPECT_EQ(figures.reversed.size(), 1u);

  // Finishing asks; a yes finishes the figure.
  dialogs.yes = 0;
  bar_->SendMessage(WM_COMMAND, B::kFinish, 0);
  EXPECT_TRUE(figures.opened.empty());
  dialogs.yes = 1;
  bar_->SendMessage(WM_COMMAND, B::kFinish, 0);
  ASSERT_EQ(figures.opened.size(), 1u);
  EXPECT_EQ(figures.opened[0].second, 0);
}

TEST_F(LineCmd, ClosingOnTheCurrentFigureKeepsItsHighlight) {
  Figure current({{L"A", 0, 0, 0}, {L"B", 0, 10, 0}});
  Figure other({{L"C", 0, 0, 0}, {L"D", 0, 10, 0}});
  figures.current = &current.rec;
  for (Figure* f : {&current, &other}) {
    frame_->ActivateLineCmdBar(1, f->Node(0));
    figures.highlights.clear();
    Click(bar_, CLineCmdBar::kClose);
    EXPECT_EQ(frame_->GetUIMode(), 3);
    // Only a figure that is not the current one loses its highlight.
    EXPECT_EQ(figures.highlights.empty(), f == &current);
  }
}

}  // namespace
