// The figures on the map model: what a figure draws, highlights and erases is exactly its ink
// in the map's segments, before and after a reverse, and nothing of it is left after a delete;
// the map's node questions answered from the figure model.

#include <cmath>
#include <map>
#include <set>

#include "app/jobdata/AutomapLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/mapview/MapHostCalls.h"
#include "app/mapview/NDCModel.h"
#include "app/rawdata/FigureProgram.h"
#include "app/rawdata/FigureMap.h"
#include "app/rawdata/tests/FiguresFixture.h"
#include "app/shell/MapService.h"
#include "platform/graphics/db/Database.h"
#include "platform/graphics/db/HC.h"

namespace figures_test {
namespace {

using namespace tw::rawdata;

// Every drawn item under a segment and its sub-segments: key → kind.
void Collect(HC_KEY seg, std::map<HC_KEY, std::string>& out) {
  std::vector<HC_KEY> children;
  char path[1024] = "";
  HC_Show_Segment(seg, path);
  HC_Begin_Contents_Search(path, "everything");
  char type[64];
  HC_KEY key = 0;
  while (HC_Find_Contents(type, &key)) {
    if (std::string(type) == "segment") children.push_back(key);
    else out[key] = type;
  }
  HC_End_Contents_Search();
  for (HC_KEY c : children) Collect(c, out);
}

class FigureMapTest : public FiguresTest {
 protected:
  void SetUp() override {
    gk::Database::Reset();
    model = std::make_unique<NDCModel>();
    FiguresTest::SetUp();
    mapSeam.SetModel(model.get());
    SetFigureSeam(&mapSeam);
    HC_Open_Segment_By_Key(model->GetModelKey());
    figuresRoot = HC_KOpen_Segment("figures");
    HC_Close_Segment();
    scene = HC_KOpen_Segment("scene");
    HC_Close_Segment();
    model->SetViewSceneKey(scene);
  }
  void TearDown() override {
    FiguresTest::TearDown();
    model.reset();
  }

  std::map<HC_KEY, std::string> Ink() {
    std::map<HC_KEY, std::string> ink;
    Collect(figuresRoot, ink);
    return ink;
  }
  // The kinds of a figure's drawn segments, from the keys its nodes hold.
  std::multiset<std::string> KindsOf(const figure_rec* fig, const std::map<HC_KEY, std::string>& ink) {
    std::multiset<std::string> kinds;
    for (segment_pnt* n = fig->first; n; n = n->next)
      if (n->key) {
        auto it = ink.find(static_cast<HC_KEY>(n->key));
        kinds.insert(it == ink.end() ? "missing" : it->second);
      }
    return kinds;
  }
  static std::multiset<std::string> Kinds(const std::map<HC_KEY, std::string>& ink) {
    std::multiset<std::string> kinds;
    for (const auto& [key, kind] : ink) kinds.insert(kind);
    return kinds;
  }

  std::unique_ptr<NDCModel> model;
  MapFigureSeam mapSeam;
  HC_KEY figuresRoot = 0, scene = 0;
};

TEST_F(FigureMapTest, AddedReversedAndDeletedFigureLeavesExactlyItsInk) {
  // A line, an arc about a centre, two spline spans and an arc through a point.
  figure_rec* a = Add(nullptr, 2332, L"A", 1000, 2000);
  Add(a, 2332, L"B", 1010, 2000);
  Add(a, 2336, L"C", 1010, 2005);
  Add(a, 2332, L"D", 1015, 2005);
  Add(a, 2333, L"S1", 1020, 2010);
  Add(a, 2333, L"S2", 1025, 2008);
  Add(a, 2334, L"M", 1028, 2012);
  Add(a, 2332, L"N", 1030, 2010);
  ASSERT_EQ(Types(a), "0 0 1 0 6 6 3 0");
  // A second figure, which no operation on the first may touch.
  figure_rec* b = Add(nullptr, 2332, L"P", 900, 2000);
  Add(b, 2332, L"Q", 900, 2050);
  ASSERT_NE(a, b);

  auto ink = Ink();
  const std::multiset<std::string> kindsA = KindsOf(a, ink);
  EXPECT_EQ(kindsA.count("missing"), 0u);
  EXPECT_EQ(kindsA.size(), 5u);
  EXPECT_EQ(kindsA.count("circular arc"), 2u) << "the arc about C and the arc through M";
  EXPECT_EQ(ink.size(), 6u) << "every item is a segment of one of the figures";
  const std::multiset<std::string> kindsB = KindsOf(b, ink);
  EXPECT_EQ(kindsB.size(), 1u);

  // Picks by key find the node whose segment was hit; the map reads chains through the model.
  // A tapped figure line answers for the job's points, whose owner the map's pick reads from
  // the line's segment.
  {
    CgPointsLQ points(nullptr);
    tw::jobdata::SetTheJobPoints(&points);
    const long seg = mapSeam.FigureSegment(a);
    tw::jobdata::SetTheJobPoints(nullptr);
    void* owner = nullptr;
    HC_Open_Segment_By_Key(static_cast<HC_KEY>(seg));
    EXPECT_TRUE(HC_Show_One_Net_User_Index(0, &owner));
    HC_Close_Segment();
    EXPECT_EQ(owner, static_cast<void*>(static_cast<Object*>(&points)));
    mapSeam.DeleteSegment(seg);
  }
  FigureMapNeighbours neighbours(*figs);
  for (segment_pnt* n = a->first; n; n = n->next) {
    if (!n->key) continue;
    EXPECT_EQ(neighbours.FindNodeByHandle(n->key), n);
    PNT p;
    ASSERT_TRUE(neighbours.NodePoint(n, &p));
    EXPECT_STREQ(p.name, n->pnt.name);
    EXPECT_EQ(neighbours.NodeKind(n), n->type);
    EXPECT_EQ(neighbours.FigureFirstNode(n), a->first);
    EXPECT_EQ(neighbours.FigureLastNode(n), figs->GetLastNode(a));
  }
  EXPECT_EQ(neighbours.FindNodeByHandle(0), nullptr);
  neighbours.SetCurrentNode(a->first->next);
  EXPECT_EQ(figs->GetCurrentNode(), a->first->next);

  // Redrawing every figure replaces the ink rather than adding to it.
  figs->DrawAll();
  figs->DrawAll();
  ink = Ink();
  EXPECT_EQ(ink.size(), 6u);
  EXPECT_EQ(KindsOf(a, ink), kindsA);

  // Reversed: the same kinds of segments, each once, still answering picks.
  figs->ReverseFigure(a, nullptr);
  EXPECT_EQ(Names(a), "N M S2 S1 D C B A");
  ink = Ink();
  EXPECT_EQ(ink.size(), 6u);
  EXPECT_EQ(KindsOf(a, ink), kindsA);
  EXPECT_EQ(KindsOf(b, ink), kindsB);
  for (segment_pnt* n = a->first; n; n = n->next) {
    if (n->key) EXPECT_EQ(neighbours.FindNodeByHandle(n->key), n);
  }

  // Highlighted: the work area's "activefig" holds the figure's segments, a marker per node
  // and its label; highlighting nothing empties it; the figure's own ink is unchanged.
  figs->HighlightFigure(a->first);
  std::map<HC_KEY, std::string> active;
  Collect(scene, active);
  std::multiset<std::string> activeKinds = Kinds(active);
  EXPECT_EQ(activeKinds.count("marker"), 8u);
  EXPECT_EQ(activeKinds.count("text"), 1u);
  EXPECT_EQ(activeKinds.count("circular arc"), 2u);
  EXPECT_EQ(active.size(), 8u + 1u + 5u);
  EXPECT_EQ(Ink().size(), 6u);
  // Each node's marker by the kind of segment it starts (centres, arc and spline points,
  // straight), the end node marked apart.
  std::multiset<std::string> expectedMarks, marks;
  for (segment_pnt* n = a->first; n; n = n->next) {
    const char* kind = !n->next                                                    ? "end"
                       : n->type == kNodeCentreShort || n->type == kNodeCentreLong ? "centre"
                       : n->type == kNodeThrough || n->type == kNodeSpline         ? "curve"
                                                                                   : "straight";
    expectedMarks.insert(kind);
  }
  for (const auto& [key, type] : active) {
    if (type != "marker") continue;
    char owner[1024] = "";
    HC_Show_Owner_By_Key(key, owner);
    const std::string path(owner);
    marks.insert(path.substr(path.rfind('/') + 1));
  }
  EXPECT_EQ(marks, expectedMarks);
  EXPECT_GE(expectedMarks.count("centre") + expectedMarks.count("curve"), 2u);
  figs->HighlightFigure(nullptr);
  active.clear();
  Collect(scene, active);
  EXPECT_TRUE(active.empty());

  // Deleted: nothing of it stays; the other figure's ink is as it was.
  const std::multiset<std::string> before = KindsOf(b, Ink());
  figs->DeleteFigure(a, 1);
  ink = Ink();
  EXPECT_EQ(ink.size(), 1u);
  EXPECT_EQ(KindsOf(b, ink), before);
  EXPECT_EQ(neighbours.FindNodeByHandle(ink.begin()->first), b->first);

  // Closing the job's figures takes their ink and the highlight off the map.
  figs->HighlightFigure(b->first);
  figs->FreeAll();
  EXPECT_TRUE(Ink().empty());
  active.clear();
  Collect(scene, active);
  EXPECT_TRUE(active.empty());
}

// A figure drawn with its direction (the offset and select-line bars' sketches) ends in an
// arrow: a stub under the map's arrow callback ending at the figure's end along the direction
// of travel there.
TEST_F(FigureMapTest, AFigureDrawnWithItsDirectionEndsInAnArrowAlongItsLastLeg) {
  struct Case {
    const char* end;
    bool arc;
    double e, n, dE, dN;  // the figure's end and the direction of travel there
  };
  for (const Case& c : {Case{"straight", false, 1010, 2000, 1, 0}, Case{"arc", true, 1015, 2005, 0, 1}}) {
    figure_rec* f = Add(nullptr, 2332, L"A", 1000, 2000);
    Add(f, 2332, L"B", 1010, 2000);
    if (c.arc) {
      Add(f, 2336, L"C", 1010, 2005);  // about C from B (south of it) to D (east of it)
      Add(f, 2332, L"D", 1015, 2005);
    }
    HC_Open_Segment_By_Key(scene);
    const HC_KEY sketch = HC_KOpen_Segment(c.end);
    HC_Close_Segment();
    HC_Close_Segment();
    figs->DrawFigure(f, static_cast<long>(sketch), 1);

    std::vector<HC_KEY> arrows;
    char path[1024] = "", type[64] = "";
    HC_Show_Segment(sketch, path);
    HC_KEY key = 0;
    HC_Begin_Contents_Search(path, "segments");
    while (HC_Find_Contents(type, &key)) {
      char callbacks[256] = "";
      HC_Open_Segment_By_Key(key);
      HC_Show_Callback(callbacks, sizeof callbacks);
      HC_Close_Segment();
      if (std::string(callbacks).find("arrow_line") != std::string::npos) arrows.push_back(key);
    }
    HC_End_Contents_Search();
    ASSERT_EQ(arrows.size(), 1u) << c.end;
    HC_Show_Segment(arrows[0], path);
    std::vector<HC_KEY> stubs;
    HC_Begin_Contents_Search(path, "polyline");
    while (HC_Find_Contents(type, &key)) stubs.push_back(key);
    HC_End_Contents_Search();
    ASSERT_EQ(stubs.size(), 1u) << c.end;
    int count = 0;
    HPoint pts[2];
    HC_Show_Polyline(stubs[0], &count, pts);
    ASSERT_EQ(count, 2) << c.end;
    EXPECT_NEAR(pts[1].x, model->ToLocalX(c.e), 1e-3) << c.end;
    EXPECT_NEAR(pts[1].y, model->ToLocalY(c.n), 1e-3) << c.end;
    const double dx = pts[1].x - pts[0].x, dy = pts[1].y - pts[0].y, len = std::hypot(dx, dy);
    ASSERT_GT(len, 0.0) << c.end;
    EXPECT_NEAR(dx / len, c.dE, 1e-2) << c.end;
    EXPECT_NEAR(dy / len, c.dN, 1e-2) << c.end;
  }
}

// A point added to a figure is inked at once and its map refresh is asked for the next turn of
// the message loop (a run of stores is not held up by drawing); other edits refresh at once.
TEST_F(FigureMapTest, AnAddedPointAsksForTheRefreshOtherEditsDrawAtOnce) {
  struct Counting : tw::shell::MapService {
    int now = 0, asked = 0;
    void UpdateMap(int) override { ++now; }
    void RequestUpdate(int) override { ++asked; }
  } map;
  tw::shell::SetMapService(&map);
  figure_rec* a = Add(nullptr, 2332, L"A", 0, 0);
  Add(a, 2332, L"B", 10, 0);
  Add(a, 2332, L"C", 10, 10);
  EXPECT_EQ(map.asked, 3);
  EXPECT_EQ(map.now, 0);
  EXPECT_EQ(Kinds(Ink()), (std::multiset<std::string>{"polyline", "polyline"}));
  figs->CloseFigure(a);
  EXPECT_EQ(map.now, 1);
  tw::shell::SetMapService(nullptr);
}

TEST_F(FigureMapTest, WithoutAMapNothingIsDrawnAndNothingFails) {
  mapSeam.SetModel(nullptr);
  figure_rec* a = Add(nullptr, 2332, L"A", 0, 0);
  Add(a, 2332, L"B", 10, 0);
  figs->HighlightFigure(a->first);
  figs->DeleteFigure(a, 1);
  EXPECT_TRUE(Ink().empty());
}

// Each feature code of the job model's automap list gets a style of its own in the map's style
// library, under a neutral name (codes with path characters included), carrying the record's
// symbol, size and colours; the list's setters change record and style together.
TEST_F(FigureMapTest, AutomapCodesGetStylesOfTheirOwn) {
  CEdFcfDoc fcf;
  fcf.OnOpenDocument(L"\\nothing.csv");
  FeatureCodeStyles styles(fcf, mapSeam);
  tw::jobdata::SetAutomapSeam(&styles);
  AutomapCollectionLQ list;
  list.SetPath(L"\\list.csv");
  AutomapObjectLQ* a = list.AddCode(L"A/B=C");
  AutomapObjectLQ* b = list.AddCode(L"A-B+C");
  ASSERT_TRUE(a && b);
  ASSERT_NE(a->getNDCkey(), 0);
  ASSERT_NE(a->getNDCkey(), b->getNDCkey());
  EXPECT_EQ(a->getFeature()->styleKey, a->getNDCkey());
  char path[1024] = "";
  HC_Show_Segment(static_cast<HC_KEY>(a->getNDCkey()), path);
  EXPECT_EQ(std::string(path), "/style library/featurecodes/fc1");
  gk::Segment* seg = gk::Database::Get().SegmentByKey(static_cast<HC_KEY>(a->getNDCkey()));
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->attrs.markerSymbol.value_or(""), "*");
  EXPECT_DOUBLE_EQ(seg->attrs.markerSize.value_or(0), 0.5);

  ASSERT_EQ(a->SetSymbol(19), 1);
  EXPECT_EQ(a->getFeature()->symbolIndex, 19);
  EXPECT_EQ(seg->attrs.markerSymbol.value_or(""), "/*\\");
  ASSERT_EQ(a->SetSymbolSize(2.5f), 1);
  EXPECT_DOUBLE_EQ(seg->attrs.markerSize.value_or(0), 2.5);
  EXPECT_EQ(a->SetSymbolSize(10.0f), 0);
  EXPECT_FLOAT_EQ(a->getFeature()->symbolSize, 2.5f);
  ASSERT_EQ(a->SetLineColour(5), 1);
  ASSERT_TRUE(seg->attrs.colors[gk::kCLines].has_value());
  EXPECT_EQ(seg->attrs.colors[gk::kCLines]->index, 5);
  // The map's background colour would hide the symbol: the drawing colour stands in.
  const int background = tw::mapview::host::BackgroundColorIndex();
  ASSERT_EQ(a->SetSymbolColour(static_cast<unsigned>(background)), 1);
  EXPECT_EQ(a->getFeature()->pntColor, background);
  EXPECT_EQ(seg->attrs.colors[gk::kCMarkers]->index, tw::mapview::host::ForegroundColorIndex());
  CString written;
  written.Format(L"%d", background);
  EXPECT_EQ(a->Field(23), written);
  tw::jobdata::SetAutomapSeam(nullptr);
}

}  // namespace
}  // namespace figures_test
