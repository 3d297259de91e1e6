// The point pattern bar and dialog on a small job and map: placing turned offsets as new job
// points, the reference point kept by name, the dialog's incomplete entries and its saving.

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/cogo/CogoProgram.h"
#include "app/cogo/PatternDlg.h"
#include "app/cogo/PatternToolbar.h"
#include "app/mapview/tests/MapToolsFixture.h"
#include "platform/grid/GridCtrl.h"

namespace {
using maptools_test::MapToolsTest;

// The bar with the file browser answered by the test.
class TestBar : public CPatternToolbar {
 public:
  CString browsed;
  CString BrowseFile() override { return browsed; }
};

// The dialog with the browser and the close question answered by the test.
class TestDlg : public CPatternDlg {
 public:
  CString browsed;
  int yes = 1;
  std::vector<CString> asked, shown;
  CString BrowseFile(int) override { return browsed; }
  int AskYesNo(const CString& text) override {
    asked.push_back(text);
    return yes;
  }
  void ShowMessage(const CString& text) override { shown.push_back(text); }
};

class PatternTool : public MapToolsTest {
 protected:
  void SetUp() override {
    MapToolsTest::SetUp();
    ASSERT_TRUE(bar.Create(frame_, CPatternToolbar::kTemplate, CBRS_BOTTOM, CPatternToolbar::kTemplate));
    frame_->SetUIMode(CPatternToolbar::kMode);
    bar.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    if (bar.GetSafeHwnd()) bar.DestroyWindow();
    MapToolsTest::TearDown();
  }
  CString WriteFile(const char* name, const char* text) {
    const std::string path = Host("Job") + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return CString(L"\\Job\\") + CString(name);
  }
  std::string ReadFile(const char* name) {
    std::ifstream in(Host("Job") + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TestBar bar;
};

TEST_F(PatternTool, PlacesTurnedOffsetsAsNewPointsWithTheNextIds) {
  Store(L"1", 1000, 500, 12.5, L"IP");
  Store(L"2", 1010, 510);
  bar.Activate(WriteFile("a.pattern", "Point pattern version=1\r\n2.000,3.000\r\n-1.000,0.000\r\n"));
  ASSERT_EQ(bar.Offsets().size(), 2u);
  EXPECT_FALSE(bar.CanPlace());
  bar.ApplyPointName(L"1", 1);
  EXPECT_TRUE(bar.CanPlace());
  EXPECT_EQ(SketchItems(CPatternToolbar::kSketch), 3);

  // Angle 0: 2 east, 3 north; the reference point's elevation, the pattern's code.
  EXPECT_EQ(bar.Place(), 2);
  CgPointLQ* a = Point(L"3");
  CgPointLQ* b = Point(L"4");
  ASSERT_TRUE(a && b);
  PNT pa, pb;
  a->getPnt(&pa);
  b->getPnt(&pb);
  EXPECT_NEAR(pa.E, 502, 1e-9);
  EXPECT_NEAR(pa.N, 1003, 1e-9);
  EXPECT_NEAR(pa.Z, 12.5, 1e-9);
  EXPECT_STREQ(pa.code, L"Pattern");
  EXPECT_NEAR(pb.E, 499, 1e-9);
  EXPECT_NEAR(pb.N, 1000, 1e-9);
  EXPECT_EQ(points_->UndoName(0), CString(L"4"));

  // Placing again stores the pattern again with fresh names; at 90 degrees east turns south.
  bar.SetAngleText(L"90", 1);
  EXPECT_NEAR(bar.GetAngle(), 90.0, 1e-12);
  EXPECT_EQ(bar.Place(), 2);
  PNT pc;
  ASSERT_NE(Point(L"5"), nullptr);
  Point(L"5")->getPnt(&pc);
  EXPECT_NEAR(pc.E, 503, 1e-9);
  EXPECT_NEAR(pc.N, 998, 1e-9);
  ASSERT_TRUE(Point(L"6"));

  // Text that is no angle places the pattern unturned.
  bar.SetAngleText(L"east-ish", 1);
  EXPECT_EQ(bar.GetAngle(), 0.0);
}

TEST_F(PatternTool, TurningIsClockwiseOnTheMap) {
  struct Case {
    double x, y, angle, east, north;
  } cases[] = {{2, 3, 0, 2, 3}, {1, 0, 90, 0, -1}, {0, 1, 90, 1, 0}, {1, 0, 180, -1, 0}, {1, 1, 270, -1, 1}};
  for (const Case& c : cases) {
    double e = 0, n = 0;
    pattern_turn(c.x, c.y, c.angle, e, n);
    EXPECT_NEAR(e, c.east, 1e-12) << c.angle;
    EXPECT_NEAR(n, c.north, 1e-12) << c.angle;
  }
}

TEST_F(PatternTool, TheReferenceIsKeptByNameAndFoundAgainOnEveryUse) {
  Store(L"10", 100, 100);  // no elevation
  bar.Activate(WriteFile("b.pattern", "Point pattern version=1\r\n1,1\r\n"));
  bar.ApplyPointName(L"nope", 1);
  EXPECT_TRUE(bar.GetPointName().IsEmpty());
  ASSERT_EQ(dialogs.messages.size(), 1u);

  // A tap on the map while the field waits fills the name and draws the preview.
  bar.InputCallback(CPatternToolbar::kPickCode, static_cast<Object*>(Point(L"10")), 0, 0);
  EXPECT_EQ(bar.GetPointName(), CString(L"10"));
  EXPECT_EQ(SketchItems(CPatternToolbar::kSketch), 2);
  EXPECT_EQ(bar.Place(), 1);
  PNT p;
  ASSERT_NE(Point(L"1"), nullptr);  // the first free number
  Point(L"1")->getPnt(&p);
  EXPECT_FALSE(defined(p.Z));

  // The point deleted meanwhile: nothing is placed and the name goes at the next showing.
  points_->DeletePoint(Point(L"10"));
  ASSERT_EQ(Point(L"10"), nullptr);
  EXPECT_EQ(bar.Place(), 0);
  EXPECT_FALSE(bar.CanPlace());
  bar.Activate(CString());
  EXPECT_TRUE(bar.GetPointName().IsEmpty());
  EXPECT_EQ(SketchItems(CPatternToolbar::kSketch), -1);

  // The job closes: the name goes with it.
  Store(L"20", 5, 5);
  bar.ApplyPointName(L"20", 0);
  bar.JobClosed();
  EXPECT_TRUE(bar.GetPointName().IsEmpty());
}

// The frame makes the program's pattern bar on first use, starts it on the file, and a job that
// closes takes its reference point away.
TEST_F(PatternTool, TheFrameMakesTheBarOnFirstUseAndStartsItOnTheFile) {
  TestApp().SetCogoServices(std::make_unique<CogoProgramServices>(TestApp()));
  Store(L"1", 1000, 500);
  frame_->SetUIMode(3);
  EXPECT_EQ(frame_->GetPatternBar(), nullptr);
  const CString file = WriteFile("b.pattern", "Point pattern version=1\r\n1.000,2.000\r\n");
  auto* made = dynamic_cast<CPatternToolbar*>(frame_->ActivatePatternTool(1, file));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(frame_->GetUIMode(), CPatternToolbar::kMode);
  EXPECT_EQ(frame_->GetPatternBar(), made);
  EXPECT_TRUE(made->IsWindowVisible());
  EXPECT_EQ(made->Offsets().size(), 1u);
  made->ApplyPointName(L"1", 1);
  EXPECT_TRUE(made->CanPlace());
  TestApp().GetCogoServices().JobClosing();
  EXPECT_FALSE(made->CanPlace());
  frame_->ActivatePatternTool(0, CString());
  EXPECT_EQ(frame_->GetUIMode(), 3);
  EXPECT_FALSE(made->IsWindowVisible());
  TestApp().SetCogoServices(std::make_unique<CCogoServices>());
}

TEST_F(PatternTool, TheBarPlacesTheOffsetsItReadUntilTheFileIsChosenAgain) {
  Store(L"1", 0, 0, 1);
  const CString path = WriteFile("c.pattern", "Point pattern version=1\r\n1,0\r\n");
  bar.Activate(path);
  bar.ApplyPointName(L"1", 0);
  bar.EditPattern();
  CPatternDlg* dlg = bar.GetPatternDlg();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->Entries().size(), 1u);
  dlg->EndEdit(2, 0, L"5");
  dlg->EndEdit(2, 1, L"6");
  ASSERT_TRUE(dlg->WritePatternFile());
  EXPECT_EQ(bar.Place(), 1);  // still the one offset read before
  bar.browsed = path;
  bar.ChoosePattern();
  EXPECT_EQ(bar.Offsets().size(), 2u);
  EXPECT_EQ(bar.Place(), 2);
  dlg->DestroyWindow();
}

TEST_F(PatternTool, DialogEntriesAreWholeOnlyWithBothValues) {
  TestDlg dlg;
  dlg.ShowModeless(1);
  dlg.LoadPattern(WriteFile("d.pattern", "1.5 2.5\r\n1.5,2.5,9\r\n"));
  // Without the version line the first offset is lost.
  ASSERT_EQ(dlg.Entries().size(), 1u);
  EXPECT_EQ(dlg.Grid().GetRowCount(), 3);  // header, the entry, the empty row

  // Only X typed into the empty row: incomplete, no further row; Y makes it whole.
  dlg.EndEdit(2, 0, L"4");
  EXPECT_FALSE(dlg.Entries()[1].Complete());
  EXPECT_EQ(dlg.Grid().GetRowCount(), 3);
  dlg.EndEdit(2, 1, L"-2");
  EXPECT_TRUE(dlg.Entries()[1].Complete());
  EXPECT_EQ(dlg.Grid().GetRowCount(), 4);
  EXPECT_TRUE(dlg.IsModified());

  // An emptied cell or text that is no distance leaves the entry incomplete: not drawn, not
  // written (never the parser's null value as an offset).
  dlg.EndEdit(1, 1, L"");
  EXPECT_FALSE(dlg.Entries()[0].Complete());
  EXPECT_TRUE(dlg.CellText(1, 1).IsEmpty());
  dlg.EndEdit(2, 0, L"abc");
  EXPECT_FALSE(dlg.Entries()[1].Complete());
  EXPECT_EQ(dlg.Entries()[1].X, 0.0);
  double u = 0, v = 0;
  pattern_previewExtent(dlg.Entries(), u, v);
  EXPECT_EQ(u, 1.0);  // no complete entry: the axes 1.05 long each side
  EXPECT_EQ(v, 1.0);
  dlg.EndEdit(2, 0, L"3");

  // The header row deletes nothing; row 1 goes.
  dlg.DeleteRow(0);
  EXPECT_EQ(dlg.Entries().size(), 2u);
  dlg.DeleteRow(1);
  ASSERT_EQ(dlg.Entries().size(), 1u);
  EXPECT_EQ(dlg.Entries()[0].X, 3.0);
  dlg.browsed = WriteFile("e.pattern", "");
  dlg.OnSave();
  EXPECT_FALSE(dlg.IsModified());
  EXPECT_EQ(ReadFile("e.pattern"), "Point pattern version=1\r\n3.000,-2.000\r\n");
  dlg.DestroyWindow();
}

TEST_F(PatternTool, AFailedSaveIsReportedAndTheEditStaysUnsaved) {
  TestDlg dlg;
  dlg.ShowModeless(1);
  dlg.EndEdit(1, 0, L"1");
  dlg.EndEdit(1, 1, L"1");
  dlg.browsed = L"\\NoSuchFolder\\x.pattern";
  dlg.OnSave();
  EXPECT_EQ(dlg.shown.size(), 1u);
  EXPECT_TRUE(dlg.IsModified());
  // Closing asks first; no keeps the dialog open, yes hides it.
  dlg.yes = 0;
  dlg.OnCancel();
  EXPECT_EQ(dlg.asked.size(), 1u);
  EXPECT_TRUE(dlg.IsWindowVisible());
  dlg.yes = 1;
  dlg.OnCancel();
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_EQ(dlg.Entries().size(), 1u);  // kept for the next showing
  dlg.DestroyWindow();
}

}  // namespace
