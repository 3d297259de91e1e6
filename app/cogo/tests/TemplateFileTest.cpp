// Point and figure templates: the ".tpl" bytes written, the reader's rules, placing onto a
// reference point, creating the points and figures in the job, the names refused when writing
// and a round trip of random templates with arcs both ways round.

#include <algorithm>
#include <cwchar>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>

#include "app/cogo/TemplateFile.h"
#include "app/cogo/TemplateToolbars.h"
#include "app/mapview/tests/MapToolsFixture.h"
#include "tools/calc/DCalc.h"

constexpr double kPi = 3.14159265358979323846;

namespace {
using maptools_test::MapToolsTest;

// Figures in memory, each freed once (by the template or at the end).
class MemoryFigures : public tw::mapview::FigureTools {
 public:
  // Calls the base version by its qualified name: the override below erases from made, which would
  // invalidate the iterator of this loop.
  ~MemoryFigures() override {
    for (figure_rec* f : made) FigureTools::DeleteFigure(f, 0);
  }
  figure_rec* NewFigureRecord() override {
    made.push_back(new figure_rec);
    return made.back();
  }
  // The record leaves made before it is freed, so the destructor cannot free it a second time.
  void DeleteFigure(figure_rec* fig, int fromTable) override {
    made.erase(std::remove(made.begin(), made.end(), fig), made.end());
    FigureTools::DeleteFigure(fig, fromTable);
  }
  // Records still alive, in order of creation, so back() is the figure made last.
  std::vector<figure_rec*> made;
};

class NextNames : public tw::jobdata::SurveySeam {
 public:
  CString GetNextPointId() override { return next; }
  // Counts on from the name just used: storing "100" makes the next one "101". A name that does
  // not start with a number parses as 0 and gives "1".
  void SetNextPointId(const CString& used) override {
    next.Format(L"%ld", std::wcstol(used.GetString(), nullptr, 10) + 1);
  }
  CString next = L"100";
};

// Reduces a figure to the type and point name of its nodes in list order, so two figures can be
// compared without their coordinates. A null figure or one without nodes gives an empty list.
std::vector<std::pair<short, CString>> Nodes(const figure_rec* f) {
  std::vector<std::pair<short, CString>> out;
  for (const segment_pnt* n = f ? f->first : nullptr; n; n = n->next) out.emplace_back(n->type, CString(n->pnt.name));
  return out;
}

class TemplateTest : public MapToolsTest {
 protected:
  // The seams hold plain pointers to members of this fixture. Templates local to a test are
  // destroyed before TearDown runs, so the figure tools are still installed at that time.
  void SetUp() override {
    MapToolsTest::SetUp();
    tw::mapview::SetFigureTools(&figures_);
    tw::jobdata::SetSurveySeam(&names_);
  }
  // Takes the pointers back while figures_ and names_ still exist; left in place, they would
  // dangle once the fixture is destroyed.
  void TearDown() override {
    tw::jobdata::SetSurveySeam(nullptr);
    tw::mapview::SetFigureTools(nullptr);
    MapToolsTest::TearDown();
  }
  // Binary mode keeps CR LF and bare LF as given, which the reader tests depend on. The stream is
  // a temporary, so the file is closed before the path is returned.
  CString WriteText(const char* name, const std::string& text) {
    std::ofstream(Host("Job") + "/" + name, std::ios::binary) << text;
    return CString(L"\\Job\\") + CString(name);
  }
  // A file that cannot be opened reads as empty text, the same as an empty file.
  std::string ReadText(const char* name) {
    std::ifstream in(Host("Job") + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  MemoryFigures figures_;
  NextNames names_;
};

// Fields run name, northing, easting, elevation, code, with -99999999 for a missing elevation. An
// arc takes three nodes: start, centre, end. The direction word stands on the centre node, so C,
// B, D is an arc about B.
const char kGolden[] =
    "Points_Start\r\n"
    "  Point,B,100.0000,200.0000,10.0000,\r\n"
    "  Point,C,110.0000,200.0000,11.5000,CURB\r\n"
    "  Point,D,100.0000,210.0000,-99999999.0000,\r\n"
    "  Point,E,90.0000,200.0000,12.0000,\r\n"
    "Points_End\r\n"
    "\r\n"
    "Figures_Start\r\n"
    "  Figure_Start\r\n"
    "    Node,C,Tangent\r\n"
    "    Node,B,Arc-CW\r\n"
    "    Node,D,Tangent\r\n"
    "    Node,E,Spline\r\n"
    "  Figure_End\r\n"
    "  Figure_Start\r\n"
    "    Node,D,Arc-Pnt\r\n"
    "    Node,B,Arc-CCW\r\n"
    "    Node,C,Tangent\r\n"
    "  Figure_End\r\n"
    "Figures_End\r\n"
    "\r\n";

TEST_F(TemplateTest, AFileReadsAndWritesBackByteForByte) {
  CTemplateFile t(1);
  ASSERT_TRUE(t.Read(WriteText("in.tpl", kGolden)));
  // Four points followed by two figures; points come first in the list, and the first point read
  // becomes the base.
  ASSERT_EQ(t.Items().size(), 6u);
  EXPECT_EQ(t.Items()[0]->isBase, 1);
  EXPECT_EQ(t.Items()[1]->templatePoint->getCode(), L"CURB");
  // C (north of B) about B to D (east of B) turns clockwise a quarter; D about B to C
  // counter-clockwise a quarter: both the short way round.
  EXPECT_EQ(Nodes(t.Items()[4]->figureRecord),
            (std::vector<std::pair<short, CString>>{{0, L"C"}, {1, L"B"}, {0, L"D"}, {6, L"E"}}));
  EXPECT_EQ(Nodes(t.Items()[5]->figureRecord),
            (std::vector<std::pair<short, CString>>{{3, L"D"}, {1, L"B"}, {0, L"C"}}));
  ASSERT_TRUE(t.Write(L"\\Job\\out.tpl"));
  EXPECT_EQ(ReadText("out.tpl"), kGolden);

  // An empty template.
  CTemplateFile empty(1);
  ASSERT_TRUE(empty.Write(L"\\Job\\empty.tpl"));
  EXPECT_EQ(ReadText("empty.tpl"), "Points_Start\r\nPoints_End\r\n\r\nFigures_Start\r\nFigures_End\r\n\r\n");
  // Reading succeeds on a template without content and fails on a missing file, so a true result
  // does not promise that there are items.
  ASSERT_TRUE(empty.Read(L"\\Job\\empty.tpl"));
  EXPECT_TRUE(empty.Items().empty());
  EXPECT_FALSE(empty.Read(L"\\Job\\missing.tpl"));
}

// Keywords match in either case, and a line outside its own section is ignored. THREE is dropped
// for its missing field, and NAN, INF and HEX for numbers that are not plain finite decimals,
// while LETTERS stays with 0 as its northing.
TEST_F(TemplateTest, TheReaderSkipsWhatMakesNoSense) {
  CTemplateFile t(1);
  ASSERT_TRUE(t.Read(WriteText("rules.tpl",
                               "  Point,EARLY,1,2,3,\n"
                               "points_start\n"
                               "  POINT,{P1},100,200,{5},CODE\r\n"
                               "  Point,THREE,1,2\n"
                               "  Point,LETTERS,abc,7,8\n"
                               "  Point,NAN,nan,1,1\n"
                               "  Point,INF,1,inf,1\n"
                               "  Point,HEX,1,2,0x10\n"
                               "  Point,P1,999,999,999\n"
                               "Points_End\n"
                               "  Point,LATE,1,2,3\n"
                               "  Node,P1,Tangent\n"
                               "FIGURES_START\n"
                               "  Figure_Start\n"
                               "    Node,GONE,Tangent\n"
                               "    node,p1,Tangent\n"
                               "  Figure_End\n"
                               "  Figure_Start\n"
                               "    Node,P1,Whatever\n"
                               "    Node,LETTERS,Spline\n"
                               "  Figure_End\n"
                               "  Figure_Start\n"
                               "    Node,P1,Tangent\n")));
  std::vector<CString> names;
  for (const TemplateSelect* item : t.Items())
    if (item->itemKind == 0) names.push_back(item->templatePoint->getName());
  // The second P1 stays in the list as a point of its own; names are not made unique on reading.
  EXPECT_EQ(names, (std::vector<CString>{L"P1", L"LETTERS", L"P1"}));
  // Braces go, CR goes; text that is no number reads 0.
  const CgPoint* p1 = t.Items()[0]->templatePoint;
  EXPECT_EQ(p1->getElevation(), 5);
  EXPECT_EQ(p1->getCode(), L"CODE");
  EXPECT_EQ(t.Items()[1]->templatePoint->getNorthing(), 0.0);
  // A node of a point not listed (and one differing in case) is skipped; the figure stays
  // empty. An unknown first word is a line; the unfinished block is dropped. Nodes take the
  // first point of a name.
  ASSERT_EQ(t.Items().size(), 5u);
  EXPECT_TRUE(Nodes(t.Items()[3]->figureRecord).empty());
  const auto second = Nodes(t.Items()[4]->figureRecord);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].first, 0);
  // 100 is the northing of the first P1; the later one would give 999.
  EXPECT_EQ(t.Items()[4]->figureRecord->first->pnt.N, 100);
}

TEST_F(TemplateTest, PlacingTurnsAboutTheBaseAndCreatingStoresUnderNextNames) {
  CTemplateFile t(1);
  ASSERT_TRUE(t.Read(WriteText("place.tpl",
                               "Points_Start\n  Point,B,0,0,10,\n  Point,N,10,0,12,\n  Point,NOZ,0,5,-99999999,\n"
                               "Points_End\nFigures_Start\n  Figure_Start\n    Node,B,Tangent\n    Node,N,Tangent\n"
                               "    Node,NOZ,Tangent\n  Figure_End\nFigures_End\n")));
  // Store takes northing before easting, so REF lies at north 1000, east 500, elevation 100.
  CgPointLQ* ref = Store(L"REF", 1000, 500, 100);
  t.Place(ref, 90);
  // 10 north of the base lands 10 east of the reference, 2 above it.
  CgPoint* n = t.FindPlaced(L"N");
  EXPECT_NEAR(n->getNorthing(), 1000, 1e-9);
  EXPECT_NEAR(n->getEasting(), 510, 1e-9);
  EXPECT_NEAR(n->getElevation(), 102, 1e-9);
  // A null elevation has to pass through unshifted; adding the height difference of 90 would turn
  // it into an ordinary looking number.
  EXPECT_EQ(t.FindPlaced(L"NOZ")->getElevation(), kNullValue);

  // A reference without elevation leaves every placed point without one.
  CgPointLQ* flat = Store(L"FLAT", 0, 0);
  t.Place(flat, 0);
  EXPECT_EQ(t.FindPlaced(L"N")->getElevation(), kNullValue);
  // Placing starts again from the template's own coordinates, so turns do not add up: after 90, 0
  // and 90 again, N is back at east 510.
  t.Place(ref, 90);

  // Two of the three points are stored: the base B falls on the reference point, which stands in
  // for it, so N becomes 100 and NOZ becomes 101.
  EXPECT_EQ(t.CreateInJob(ref), 2);
  EXPECT_EQ(points_->NameLookup(L"B"), nullptr);
  ASSERT_NE(points_->NameLookup(L"100"), nullptr);
  ASSERT_NE(points_->NameLookup(L"101"), nullptr);
  EXPECT_NEAR(points_->NameLookup(L"100")->getEasting(), 510, 1e-9);
  EXPECT_EQ(points_->NameLookup(L"100")->getRole(), crds_roleEntered());
  // The figure runs through the reference point and the new points.
  ASSERT_FALSE(figures_.made.empty());
  EXPECT_EQ(Nodes(figures_.made.back()),
            (std::vector<std::pair<short, CString>>{{0, L"REF"}, {0, L"100"}, {0, L"101"}}));
}

// A comma would split a field, and the reader strips enclosing braces, so such text would come
// back changed. A single opening brace is accepted.
TEST_F(TemplateTest, NamesThatWouldNotReadBackAreRefused) {
  struct Case {
    const wchar_t *name, *code;
  } cases[] = {{L"A,B", L""}, {L"{X}", L""}, {L"TAB\t", L""}, {L"OK", L"C,D"}, {L"OK", L"{C}"}};
  for (const Case& c : cases) {
    PNT rec;
    crds_initPnt(&rec);
    crds_copyText(rec.name, c.name, 33);
    crds_copyText(rec.code, c.code, 66);
    CgPointLQ p;
    p.Init(&rec, 1);
    CTemplateFile t(0);
    // The same stack object serves as both points, so the template must not free them. It is built
    // with 0, whereas the round trip below passes 1 with heap points it does not delete itself.
    t.AddPoint(&p, &p, 0);
    EXPECT_FALSE(t.Write(L"\\Job\\bad.tpl"));
    // The point's name is reported even when its code is at fault, as in the last two cases.
    EXPECT_EQ(t.BadName(), CString(c.name));
  }
  EXPECT_TRUE(ReadText("bad.tpl").empty());
  EXPECT_TRUE(CTemplateFile::IsWritableText(L"{X"));
}

TEST_F(TemplateTest, RandomTemplatesWithArcsComeBackTheSame) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(43);
  std::uniform_real_distribution<double> coord(-500, 500), turn(1, 359), radius(5, 200);
  std::uniform_int_distribution<int> kind(0, 4);
  for (int round = 0; round < 40; ++round) {
    // A figure of lines, splines and arcs whose ends lie on their circles, long arcs included.
    std::vector<std::pair<PNT, short>> nodes;
    PNT at;
    crds_initPnt(&at);
    at.N = coord(rng), at.E = coord(rng), at.Z = 1;
    nodes.push_back({at, 0});
    for (int segment = 0; segment < 6; ++segment) {
      const int k = kind(rng);
      // Kinds 0 and 1 are straight segments, 2 is a spline, and 3 and 4 are arcs of type 1 and 2.
      if (k >= 3) {
        const double r = radius(rng), a = turn(rng) * kPi / 180.0, b = turn(rng) * kPi / 180.0;
        PNT centre = at, end = at;
        // Puts the current point on the circle at azimuth a from the centre, and the end at a + b.
        // With r = 10 and both angles 90 degrees, the centre is 10 west of the start and the end
        // 10 south of the centre.
        centre.E = at.E - r * std::sin(a), centre.N = at.N - r * std::cos(a);
        end.E = centre.E + r * std::sin(a + b), end.N = centre.N + r * std::cos(a + b);
        nodes.push_back({centre, static_cast<short>(k == 3 ? 1 : 2)});
        nodes.push_back({end, 0});
        at = end;
      } else {
        at.E += coord(rng) / 10, at.N += coord(rng) / 10;
        // The type belongs to the node a segment starts from, so the previous node is changed
        // before the new end is added. For arcs the centre node carries it instead.
        nodes.back().second = k == 2 ? 6 : 0;
        nodes.push_back({at, 0});
      }
    }
    CTemplateFile out(1);
    figure_rec* fig = figures_.NewFigureRecord();
    segment_pnt* last = nullptr;
    for (size_t i = 0; i < nodes.size(); ++i) {
      PNT p = nodes[i].first;
      swprintf(p.name, 33, L"P%d", static_cast<int>(i));
      p.owner = nullptr;
      auto* a = new CgPointLQ();
      a->Init(&p, 1);
      // The owner is cleared before each reuse of p, so neither the second point nor the figure
      // node can carry one over from an earlier Init.
      p.owner = nullptr;
      auto* b = new CgPointLQ();
      b->Init(&p, 1);
      out.AddPoint(a, b, i == 0);
      segment_pnt* node = segment_pnt_new();
      node->pnt = p;
      node->pnt.owner = nullptr;
      node->type = nodes[i].second;
      node->owner = fig;
      if (last) last->next = node, node->prev = last;
      else fig->first = node;
      last = node;
    }
    out.AddFigure(fig);
    ASSERT_TRUE(out.Write(L"\\Job\\r.tpl"));
    CTemplateFile back(1);
    ASSERT_TRUE(back.Read(L"\\Job\\r.tpl"));
    ASSERT_EQ(back.Items().size(), nodes.size() + 1);
    // The file holds only the turning direction, so the reader must work out type 1 or 2 again
    // from the rounded coordinates.
    EXPECT_EQ(Nodes(back.Items().back()->figureRecord), Nodes(fig)) << round;
    // Four decimals are written, so rounding moves a coordinate by up to half of the last digit,
    // 0.00005.
    for (size_t i = 0; i < nodes.size(); ++i)
      EXPECT_NEAR(back.Items()[i]->templatePoint->getEasting(), nodes[i].first.E, 5e-5);
  }
}

class TestSaveBar : public CTemplateSaveToolbar {
 public:
  CString browsed;
  std::vector<CString> shown;
  CString BrowseFile() override { return browsed; }
  void ShowMessage(const CString& text) override { shown.push_back(text); }
};

TEST_F(TemplateTest, TheSaveBarKeepsEachPickOnceAndFiguresBringTheirPoints) {
  TestSaveBar bar;
  ASSERT_TRUE(bar.Create(frame_, CTemplateSaveToolbar::kTemplate, CBRS_BOTTOM, CTemplateSaveToolbar::kTemplate));
  bar.Activate();
  EXPECT_EQ(bar.GetPickMode(), 8);
  CgPointLQ* a = Store(L"A", 0, 0, 1);
  Store(L"B", 0, 10, 2, L"CURB");
  bar.InputCallback(2382, static_cast<Object*>(a), 0, 2);
  bar.InputCallback(2382, static_cast<Object*>(a), 0, 2);
  maptools_test::Figure fig({{L"B", 0, 10, 0}, {L"GONE", 5, 5, 0}, {L"A", 0, 0, 0}});
  // Picking one node brings in the whole figure. B is fetched from the job, A is already listed,
  // and GONE, which the job lacks, gets no point item.
  bar.InputCallback(2382, fig.Node(1), 0, 3);
  bar.InputCallback(2382, nullptr, 0, 9);
  ASSERT_EQ(bar.Template()->Items().size(), 3u);  // A, B and the figure
  bar.browsed = L"\\Job\\saved.tpl";
  EXPECT_EQ(bar.Save(), 1);
  const std::string text = ReadText("saved.tpl");
  EXPECT_NE(text.find("  Point,A,0.0000,0.0000,1.0000,\r\n  Point,B,0.0000,10.0000,2.0000,CURB\r\n"),
            std::string::npos);
  // The node is written although no Point line goes with it; on reading back, such a node is
  // skipped.
  EXPECT_NE(text.find("    Node,GONE,Tangent\r\n"), std::string::npos);
  bar.DestroyWindow();
}

class TestOpenBar : public CTemplateOpenToolbar {
 public:
  CString browsed;
  CString BrowseFile() override { return browsed; }
};

TEST_F(TemplateTest, TheOpenBarPlacesOnlyAfterBothSteps) {
  TestOpenBar bar;
  ASSERT_TRUE(bar.Create(frame_, CTemplateOpenToolbar::kTemplate, CBRS_BOTTOM, CTemplateOpenToolbar::kTemplate));
  const CString path = WriteText("open.tpl", "Points_Start\n  Point,P1,0,0,0,\n  Point,P2,10,0,0,\nPoints_End\n");
  Store(L"REF", 100, 100, 50);
  // Closing after step 1 creates nothing.
  bar.browsed = path;
  ASSERT_EQ(bar.Activate(), 1);
  EXPECT_EQ(bar.GetStep(), 1);
  bar.ApplyPointName(L"REF");
  bar.Close();
  EXPECT_EQ(points_->NameLookup(L"100"), nullptr);

  // The closed run stored nothing, so 100 is still the next free name here.
  ASSERT_EQ(bar.Open(path), 1);
  bar.ApplyPointName(L"nope");
  bar.Next();
  EXPECT_EQ(bar.GetStep(), 1);
  bar.ApplyPointName(L"REF");
  bar.SetAngleText(L"no angle");
  EXPECT_EQ(bar.GetAngle(), 0.0);
  // P1, the first point, lies on the reference point until another is tapped.
  EXPECT_NEAR(bar.Template()->FindPlaced(L"P2")->getNorthing(), 110, 1e-9);
  // The first Next moves on to choosing the base point, and the second stores. P1 is the base, so
  // P2 alone is created, as 100, and the template is emptied.
  bar.Next();
  EXPECT_EQ(bar.GetStep(), 2);
  bar.Next();
  EXPECT_NEAR(points_->NameLookup(L"100")->getNorthing(), 110, 1e-9);
  EXPECT_EQ(points_->NameLookup(L"101"), nullptr);
  EXPECT_TRUE(bar.Template()->Items().empty());

  // A tap on a marker of no template point leaves no base point: every point is stored.
  ASSERT_EQ(bar.Open(path), 1);
  bar.ApplyPointName(L"REF");
  bar.Next();
  bar.InputCallback(2382, nullptr, 987654, 0);
  bar.Next();
  // With no base to leave out, P1 and P2 are both stored, under the names that follow 100.
  EXPECT_NE(points_->NameLookup(L"101"), nullptr);
  EXPECT_NE(points_->NameLookup(L"102"), nullptr);
  bar.DestroyWindow();
}

}  // namespace
