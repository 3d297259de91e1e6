// The measure tool bar's state: the line command a code chooses, the line buttons, the code
// shown and read back, and the point ID field's hand-over to the survey manager.
#include <gtest/gtest.h>

#include "app/measure/TopoToolbar1.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/jobdata/JobDataServices.h"
#include "app/shell/SurveyServices.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/base/SegmentPnt.h"

using namespace mt;

namespace {

class TopoToolbarTest : public MeasureTest {
 protected:
  void SetUp() override {
    MeasureTest::SetUp();
    // Two line features (one curved by the automap list) and a point feature.
    fcf_done();
    add(L"EP", L'y', 0);
    add(L"CL", L'y', 1);
    add(L"TREE", L'n', 0);
    mgr->SetTopoToolbar(&bar1);
    auto services = std::make_unique<LineServices>();
    TestApp().SetSurveyServices(std::move(services));
    // The job again, with services whose automap list answers as the test says.
    points.Close();
    auto codes = std::make_unique<CodeList>();
    codeList = codes.get();
    ASSERT_TRUE(points.Open(std::move(codes)));
  }
  void TearDown() override {
    fcf_done();
    TestApp().SetSurveyServices(std::make_unique<CSurveyServices>());
    MeasureTest::TearDown();
  }
  void add(const wchar_t* code, wchar_t connect, short smooth) {
    FEATURE_CONTROL* last = fcf_getFirstFeat();
    while (last && last->next) last = last->next;
    FEATURE_CONTROL* feat = fcf_insertFeat(last, nullptr);
    ASSERT_NE(feat, nullptr);
    wcsncpy(feat->code, code, 32);
    feat->connect = connect;
    feat->smoothCurve = smooth;
  }
  // The survey services as the program's: no line command ends the current figure.
  struct LineServices : CSurveyServices {
    void LineworkChanged(int command) override {
      if (command == 0) GetSeams().figures->SetCurrentFigure(0);
    }
  };
  // The automap list: the code the surveyor chooses, none when empty.
  struct CodeList : CJobDataServices {
    CString chosen;
    int SelectAutomapEntry(CString& code) override {
      if (chosen.IsEmpty()) return 0;
      code = chosen;
      return 1;
    }
  };
  CodeList* codeList = nullptr;
  CTopoToolbar1 bar1;
};

TEST_F(TopoToolbarTest, ACodeChoosesTheLineCommandUnlessAFigureIsCurrent) {
  struct Case {
    const wchar_t* code;
    int figure, before, after;
  } cases[] = {
      {L"EP", 0, 0, 2332},   {L"CL", 0, 0, 2333},      {L"TREE", 0, 2332, 0},
      {L"TREE", 5, 0, 2332}, {L"TREE", 5, 2333, 2333}, {L"EP", 5, 2334, 2334},
  };
  for (const Case& c : cases) {
    TestApp().SetLineworkMode(c.before);
    figures.current = c.figure;
    bar1.SetDescription(c.code);
    bar1.UpdateLineMode();
    EXPECT_EQ(host::LineworkMode(), c.after) << c.code << " figure " << c.figure;
  }
  // The checked line button clears the command: no figure is current, the label says so.
  TestApp().SetLineworkMode(2332);
  figures.current = 5;
  bar1.OnLineButton(2332);
  EXPECT_EQ(host::LineworkMode(), 0);
  EXPECT_EQ(figures.current, 0);
  EXPECT_EQ(bar1.GetFigureLabel(), T(24394));
  bar1.OnLineButton(2333);
  EXPECT_TRUE(bar1.IsChecked(2333));
  EXPECT_EQ(bar1.GetFigureLabel(), T(24405)) << "a line command without a figure";
}

// A code taken for a new point (the store dialog's) chooses the line command when it is a new
// code: a figure of another code ends first; the same code again leaves the line work alone.
TEST_F(TopoToolbarTest, ATakenCodeStartsItsLineAndEndsTheFigureOfAnother) {
  struct Case {
    const wchar_t *before, *figureCode;
    int figure, line;
    const wchar_t* taken;
    int lineAfter, figureAfter;
  } cases[] = {
      {L"", L"", 0, 0, L"EP", 2332, 0},           // a connecting code starts line work
      {L"EP", L"EP", 5, 2332, L"EP", 2332, 5},    // the same code goes on with its figure
      {L"EP", L"EP", 5, 2332, L"TREE", 0, 0},     // a point code ends the line
      {L"EP", L"EP", 5, 2332, L"CL", 2333, 0},    // another line code: its own (curved) line
      {L"EP", L"", 0, 0, L"EP", 0, 0},            // line work ended by hand stays ended
      {L"TREE", L"ep", 5, 2332, L"EP", 2332, 5},  // the figure's own code (any case) goes on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken);
    bar1.SetDescription(c.before);
    figures.code = c.figureCode;
    TestApp().SetLineworkMode(c.line);
    figures.current = c.figure;
    bar1.TakeCode(c.taken);
    EXPECT_EQ(bar1.GetShownCode(), c.taken);
    EXPECT_EQ(host::LineworkMode(), c.lineAfter);
    EXPECT_EQ(figures.current, c.figureAfter);
  }
  // The code list (the keyboard map's code key) takes its code the same way.
  bar1.SetDescription(L"EP");
  figures.code = L"EP";
  TestApp().SetLineworkMode(2332);
  figures.current = 5;
  codeList->chosen = L"TREE";
  bar1.OnCodeList();
  EXPECT_EQ(bar1.GetShownCode(), L"TREE");
  EXPECT_EQ(host::LineworkMode(), 0) << "a tree does not go on with the edge's line";
  EXPECT_EQ(figures.current, 0);
  codeList->chosen = L"CL";
  bar1.OnCodeList();
  EXPECT_EQ(host::LineworkMode(), 2333);
}

TEST_F(TopoToolbarTest, CodeTextsAndThePointIdField) {
  bar1.SetDescription(L"");
  EXPECT_EQ(bar1.GetShownCode(), T(22088));
  EXPECT_EQ(bar1.FindFeature(), nullptr) << "an empty code has no feature";
  bar1.SetDescription(L" ");
  EXPECT_EQ(bar1.GetShownCode(), T(22088));
  bar1.SetDescription(T(22088).GetString());
  CString code;
  bar1.GetDescription(code);
  EXPECT_EQ(code, T(22087));
  bar1.SetDescription(L"NOSUCH");
  EXPECT_NE(bar1.FindFeature(), nullptr) << "an unknown code gives the file's first feature";
  // A typed ID in use or invalid is replaced by what the survey manager takes.
  points.Add(L"20", 0, 0, 0);
  mgr->SetNextPointIdStr(L"15", 0);
  bar1.InitControls();
  bar1.OnPointIdKillFocus(L"20");
  EXPECT_EQ(bar1.GetPointId(), L"21");
  bar1.OnPointIdKillFocus(L"A1");
  EXPECT_EQ(bar1.GetPointId(), L"21");
}

TEST_F(TopoToolbarTest, TheCurrentFigureNoticeKeepsTheEndNodeForTheHighlightAndTheArcButton) {
  // The arc button is off while the figure ends in a centre or through node.
  struct Case {
    short type;
    bool arc;
  } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {6, true}};
  for (const Case& c : cases) {
    segment_pnt end{};
    end.type = c.type;
    bar1.SetCurrentFigure(&end);
    EXPECT_EQ(bar1.GetEndNode(), &end);
    EXPECT_EQ(figures.highlights.back(), &end) << "type " << c.type;
    EXPECT_EQ(bar1.IsArcEnabled(), c.arc) << "type " << c.type;
    if (!c.arc) {
      TestApp().SetLineworkMode(2332);
      bar1.OnLineButton(2334);
      EXPECT_EQ(host::LineworkMode(), 2332) << "a disabled arc button does nothing";
    }
  }
  bar1.SetCurrentFigure(nullptr);
  EXPECT_TRUE(bar1.IsArcEnabled()) << "no figure: the arc is free";

  // A figure continued from the map becomes current with its code; its last node comes back
  // and is highlighted.
  figure_rec fig{};
  fig.figNum = 9;
  segment_pnt first{}, last{};
  first.owner = last.owner = &fig;
  last.type = 3;
  figures.last = &last;
  TestApp().SetLineworkMode(0);
  EXPECT_EQ(bar1.SelectFigureFromPick(&first), &last);
  EXPECT_EQ(figures.current, 9);
  EXPECT_EQ(figures.highlights.back(), &last);
  EXPECT_EQ(bar1.GetFigureLabel(), L"CODE:9");
  EXPECT_EQ(host::LineworkMode(), 2332) << "a current figure turns line work on";
  EXPECT_FALSE(bar1.IsArcEnabled());

  // Clearing the line command drops the end node and the highlight.
  bar1.OnLineButton(2332);
  EXPECT_EQ(bar1.GetEndNode(), nullptr);
  EXPECT_EQ(figures.highlights.back(), nullptr);
  EXPECT_EQ(figures.current, 0);
}

}  // namespace
