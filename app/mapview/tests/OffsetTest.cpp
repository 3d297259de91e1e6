// The offset bar and offset figures: corners of straight and arc segments, closed figures, the
// faults that make no offset figure (a segment of no length, an offset to an arc's centre) or
// keep it from being stored (a corner not placed, wherever it is), offset lines checked against
// shapely's parallel offsets and mitred buffers, the point at a station and offset and the
// station and offset of a point, and the store of offset figures with their store-point records.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/mapview/FigureTools.h"
#include "app/mapview/OffsetFigures.h"
#include "app/mapview/OffsetToolbar.h"
#include "app/mapview/SelectLineToolbar.h"
#include "app/mapview/tests/MapToolsFixture.h"
#include "testing/Require.h"

namespace {

using maptools_test::Figure;
using maptools_test::MapToolsTest;
using tw::mapview::BuildOffsetFigure;

struct XY {
  double e, n;
};

std::vector<XY> Vertices(const figure_rec* fig) {
  std::vector<XY> out;
  for (const segment_pnt* n = fig ? fig->first : nullptr; n; n = n->next) out.push_back({n->pnt.E, n->pnt.N});
  return out;
}

// A figure of straight vertices (easting, northing) named 1, 2, ...; closed repeats the first name.
struct Polyline {
  std::vector<std::tuple<std::wstring, double, double, short>> nodes;
  figure_rec rec;
  Polyline(const std::vector<XY>& pts, bool closed = false) {
    segment_pnt* prev = nullptr;
    for (size_t i = 0; i < pts.size(); ++i) {
      segment_pnt* s = segment_pnt_new();
      crds_initPnt(&s->pnt);
      const std::wstring name = std::to_wstring(closed && i + 1 == pts.size() ? 1 : i + 1);
      crds_copyText(s->pnt.name, name.c_str(), 33);
      s->pnt.E = pts[i].e;
      s->pnt.N = pts[i].n;
      s->pnt.Z = 10.0;
      s->owner = &rec;
      if (prev) prev->next = s, s->prev = prev;
      else rec.first = s;
      prev = s;
    }
  }
  ~Polyline() { segment_pnt_freeChain(rec.first); }
  Polyline(const Polyline&) = delete;
  Polyline& operator=(const Polyline&) = delete;
};

struct Offset {
  int fault = 0;
  figure_rec* fig;
  Offset(const figure_rec* source, double o) : fig(BuildOffsetFigure(source, o, &fault)) {}
  ~Offset() { tw::mapview::GetFigureTools().DeleteFigure(fig, 0); }
  Offset(const Offset&) = delete;
  Offset& operator=(const Offset&) = delete;
};

TEST(OffsetFigures, CornersOfStraightAndArcSegments) {
  struct Case {
    const char* what;
    std::vector<XY> source;
    bool closed;
    double offset;
    std::vector<XY> expected;
  } cases[] = {
      {"L-shape left", {{0, 0}, {100, 0}, {100, 100}}, false, -5, {{0, 5}, {95, 5}, {95, 100}}},
      {"L-shape right", {{0, 0}, {100, 0}, {100, 100}}, false, 5, {{0, -5}, {105, -5}, {105, 100}}},
      {"collinear: the first segment's end", {{0, 0}, {50, 0}, {100, 0}}, false, 2, {{0, -2}, {50, -2}, {100, -2}}},
      {"closed square outside",
       {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}},
       true,
       5,
       {{-5, -5}, {105, -5}, {105, 105}, {-5, 105}, {-5, -5}}},
      {"closed square inside",
       {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}},
       true,
       -5,
       {{5, 5}, {95, 5}, {95, 95}, {5, 95}, {5, 5}}},
  };
  for (const Case& c : cases) {
    Polyline line(c.source, c.closed);
    Offset o(&line.rec, c.offset);
    ASSERT_NE(o.fig, nullptr) << c.what;
    EXPECT_EQ(o.fault, tw::mapview::kOffsetWhole) << c.what;
    const std::vector<XY> got = Vertices(o.fig);
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].e, c.expected[i].e, 1e-9) << c.what << " vertex " << i;
      EXPECT_NEAR(got[i].n, c.expected[i].n, 1e-9) << c.what << " vertex " << i;
    }
    // Vertices lose their names; elevations stay.
    EXPECT_EQ(o.fig->first->pnt.name[0], 0) << c.what;
    EXPECT_EQ(o.fig->first->pnt.Z, 10.0) << c.what;
  }

  // A straight segment east, then a quarter arc of radius 50 about (100, 50) turning left:
  // offset 5 to the right meets the arc's offset circle (radius 55) where the straight offset
  // line does, and the arc keeps its centre point.
  Figure arc({{L"1", 0, 0, 0}, {L"2", 0, 100, 0}, {L"C", 50, 100, 1}, {L"3", 50, 150, 0}});
  Offset right(&arc.rec, 5);
  ASSERT_NE(right.fig, nullptr) << right.fault;
  EXPECT_EQ(right.fault, tw::mapview::kOffsetWhole);
  const std::vector<XY> v = Vertices(right.fig);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(v[1].e, 100.0, 1e-9);
  EXPECT_NEAR(v[1].n, -5.0, 1e-9);
  EXPECT_EQ(std::wstring(right.fig->first->next->next->pnt.name), L"C");
  EXPECT_NEAR(v[3].e, 155.0, 1e-9);
  EXPECT_NEAR(v[3].n, 50.0, 1e-9);
}

TEST(OffsetFigures, NoOffsetFigureForSegmentsOfNoLengthOrOffsetsToAnArcsCentre) {
  Polyline twice({{0, 0}, {10, 0}, {10, 0}, {10, 10}});
  Offset none(&twice.rec, 1);
  EXPECT_EQ(none.fig, nullptr);
  EXPECT_EQ(none.fault, tw::mapview::kOffsetNoLength);

  Polyline single({{0, 0}});
  Offset tooShort(&single.rec, 1);
  EXPECT_EQ(tooShort.fig, nullptr);
  EXPECT_EQ(tooShort.fault, tw::mapview::kOffsetTooShort);

  // The quarter arc of radius 50 turning left has its centre on the left (negative offsets).
  for (double o : {-49.0, -50.0, -80.0, 49.0, 80.0}) {
    Figure arc({{L"1", 0, 100, 0}, {L"C", 50, 100, 1}, {L"3", 50, 150, 0}});
    Offset off(&arc.rec, o);
    const bool reaches = o <= -50.0;
    EXPECT_EQ(off.fig == nullptr, reaches) << o;
    EXPECT_EQ(off.fault, reaches ? tw::mapview::kOffsetPastCentre : tw::mapview::kOffsetWhole) << o;
  }
  // A three-point arc likewise (through (N 14.645, E 135.355) on the same circle).
  const double s = 50.0 - 50.0 / std::sqrt(2.0);
  Figure through({{L"1", 0, 100, 0}, {L"M", s, 100 + 50 - s, 3}, {L"3", 50, 150, 0}});
  Offset past(&through.rec, -60);
  EXPECT_EQ(past.fault, tw::mapview::kOffsetPastCentre);

  // A vertex without coordinates early in the figure: the figure is not whole, though the last
  // corner is placed.
  Polyline holed({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {30, 10}});
  holed.rec.first->next->pnt.E = kNullValue;
  Offset broken(&holed.rec, 1);
  EXPECT_EQ(broken.fault, tw::mapview::kOffsetCorner);
}

// The peer: shapely (Debian's python3-shapely, run by /usr/bin/python3).
std::string RunPython(const std::string& script, const std::string& input) {
  const std::string dir = ::testing::TempDir();
  const std::string py = dir + "/offset_peer.py", in = dir + "/offset_peer.txt";
  std::ofstream(py) << script;
  std::ofstream(in) << input;
  std::string out;
  FILE* pipe = popen(("/usr/bin/python3 " + py + " < " + in + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  pclose(pipe);
  return out;
}

// Each input line: kind (open, closed, arc), distance (ours: positive right), the source
// vertices and ours; the script answers one line per case: the largest distance between ours
// and the peer's result.
constexpr const char* kPeerScript = R"(
import sys
from shapely.geometry import LineString, Polygon, Point
def pts(s):
    v = [float(x) for x in s.split()]
    return list(zip(v[0::2], v[1::2]))
for line in sys.stdin:
    kind, d, src, ours = line.rstrip("\n").split("|")
    d = float(d); src = pts(src); ours = pts(ours)
    if kind == "open":
        side = "right" if d > 0 else "left"
        peer = list(LineString(src).parallel_offset(abs(d), side, join_style=2, mitre_limit=1e6).coords)
    elif kind == "closed":
        poly = Polygon(src)
        grow = d if poly.exterior.is_ccw else -d   # right of a counter-clockwise ring is outside
        peer = list(poly.buffer(grow, join_style=2, mitre_limit=1e6).exterior.coords)
    else:
        # Arcs: every point of ours lies at the offset distance from the source (densified).
        ref = LineString(src)
        print(max(abs(ref.distance(Point(p)) - abs(d)) for p in ours)); continue
    # The same corners, whatever the order and starting vertex.
    worst = 0.0
    for p in ours:
        worst = max(worst, min(Point(p).distance(Point(q)) for q in peer))
    for q in peer:
        worst = max(worst, min(Point(q).distance(Point(p)) for p in ours))
    print(worst)
)";

std::string Coords(const std::vector<XY>& v) {
  std::ostringstream s;
  s.precision(17);
  for (const XY& p : v) s << p.e << ' ' << p.n << ' ';
  return s.str();
}

TEST(OffsetFigures, OffsetLinesEqualShapelysParallelOffsetsAndMitredBuffers) {
  TW_REQUIRE_PYTHON("shapely", "python3-shapely");
  struct Case {
    const char* kind;
    std::vector<XY> source;
    double offset;
  };
  std::vector<XY> zigzag;
  for (int i = 0; i < 40; ++i) zigzag.push_back({i * 10.0, (i % 2) * 7.0 + std::sin(i) * 3.0});
  const std::vector<XY> lshape{{0, 0}, {100, 0}, {100, 100}};
  const std::vector<XY> acute{{0, 0}, {100, 0}, {20, 30}, {90, 80}};
  const std::vector<XY> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
  const std::vector<XY> concave{{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 50}, {0, 50}, {0, 0}};
  const std::vector<XY> clockwise{{0, 0}, {0, 40}, {30, 40}, {30, 0}, {0, 0}};
  const std::vector<Case> cases = {
      {"open", lshape, 5},    {"open", lshape, -5},    {"open", zigzag, 1.5},    {"open", zigzag, -1.5},
      {"open", acute, 4},     {"open", acute, -4},     {"closed", square, 5},    {"closed", square, -5},
      {"closed", concave, 3}, {"closed", concave, -3}, {"closed", clockwise, 2}, {"closed", clockwise, -2},
  };
  std::string input;
  for (const Case& c : cases) {
    Polyline line(c.source, std::string(c.kind) == "closed");
    Offset o(&line.rec, c.offset);
    ASSERT_NE(o.fig, nullptr);
    std::vector<XY> ours = Vertices(o.fig);
    if (std::string(c.kind) == "closed") ours.pop_back();
    input += std::string(c.kind) + "|" + std::to_string(c.offset) + "|" + Coords(c.source) + "|" + Coords(ours) + "\n";
  }
  // A line, a quarter arc of radius 50 turning left, a line and a quarter arc of radius 20
  // turning right, each tangent to the next: every point of the offset lies at the offset from
  // the source. The offset figure is sampled every metre along its own segments.
  Figure arcs({{L"1", 0, 0, 0},
               {L"2", 0, 100, 0},
               {L"C", 50, 100, 1},
               {L"3", 50, 150, 0},
               {L"4", 80, 150, 0},
               {L"D", 80, 170, 1},
               {L"5", 100, 170, 0}});
  for (double d : {4.0, -4.0, 12.0}) {
    Offset o(&arcs.rec, d);
    ASSERT_NE(o.fig, nullptr) << d;
    ASSERT_EQ(o.fault, tw::mapview::kOffsetWhole) << d;
    std::vector<XY> ours, source;
    for (segment_pnt* v = o.fig->first; v && v->next; v = tw::mapview::NextVertex(v)) {
      const double len = tw::mapview::OffsetSegmentLength(v);
      for (double s = 0; s <= len; s += 1.0) {
        PNT p = v->pnt;
        if (tw::mapview::OffsetSegmentXY(v, s, 0.0, &p)) ours.push_back({p.E, p.N});
      }
      ours.push_back({tw::mapview::NextVertex(v)->pnt.E, tw::mapview::NextVertex(v)->pnt.N});
    }
    for (segment_pnt* v = arcs.rec.first; v && v->next; v = tw::mapview::NextVertex(v)) {
      const double len = tw::mapview::OffsetSegmentLength(v);
      const int steps = static_cast<int>(len * 200);
      for (int i = 0; i <= steps; ++i) {
        PNT p = v->pnt;
        if (tw::mapview::OffsetSegmentXY(v, len * i / steps, 0.0, &p)) source.push_back({p.E, p.N});
      }
    }
    input += std::string("arc|") + std::to_string(d) + "|" + Coords(source) + "|" + Coords(ours) + "\n";
  }
  const std::string out = RunPython(kPeerScript, input);
  std::istringstream lines(out);
  std::string line;
  size_t i = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(i, cases.size() + 3) << out;
    const double worst = std::stod(line);
    const double tol = i < cases.size() ? 1e-8 : 1e-5;
    EXPECT_LT(worst, tol) << "case " << i << ": " << line;
    ++i;
  }
  EXPECT_EQ(i, cases.size() + 3) << out;
}

// The figure model's answers the bar needs: figures added (and freed at the end) and a figure
// reversed in place.
class FakeFigures : public tw::mapview::FigureTools {
 public:
  figure_rec* AddPoint(PNT* record, int command, FEATURE_CONTROL* feature, figure_rec* fig, int longArc) override {
    figure_rec* f = FigureTools::AddPoint(record, command, feature, fig, longArc);
    made.insert(f);
    return f;
  }
  void DeleteFigure(figure_rec* fig, int fromTable) override {
    if (fromTable) deletedFromTable.push_back(fig);
    made.erase(fig);
    FigureTools::DeleteFigure(fig, fromTable);
  }
  segment_pnt* ReverseFigure(figure_rec* fig, segment_pnt* node) override {
    segment_pnt* n = fig->first;
    segment_pnt* last = nullptr;
    while (n) {
      std::swap(n->next, n->prev);
      last = n;
      n = n->prev;
    }
    fig->first = last;
    return node;
  }
  ~FakeFigures() override {
    for (figure_rec* f : made) FigureTools::DeleteFigure(f, 0);
  }
  std::set<figure_rec*> made;
  std::vector<figure_rec*> deletedFromTable;
};

class OffsetBar : public MapToolsTest {
 protected:
  void SetUp() override {
    MapToolsTest::SetUp();
    tw::mapview::SetFigureTools(&figures);
  }
  void TearDown() override {
    if (frame_ && frame_->GetUIMode() == 12) frame_->ActivateOffsetTool(0, nullptr, nullptr, 0);
    tw::mapview::SetFigureTools(nullptr);
    MapToolsTest::TearDown();
  }
  COffsetToolbar* Open(figure_rec* fig, CgPoint* point = nullptr) {
    frame_->SetUIMode(3);
    frame_->ActivateOffsetTool(1, fig, point, 0);
    return tw::mapview::OffsetBar();
  }
  std::vector<CString> StoredRecords() const {
    std::vector<CString> sp;
    for (const CString& r : raw.records)
      if (r.Left(3) == L"SP,") sp.push_back(r);
    return sp;
  }
  FakeFigures figures;
};

TEST_F(OffsetBar, PointAtStationAndOffsetAndStationAndOffsetOfAPoint) {
  // A straight line running north from N 1000, E 500.
  Figure line({{L"1", 1000, 500, 0}, {L"2", 1100, 500, 0}});
  COffsetToolbar* bar = Open(&line.rec);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(frame_->GetUIMode(), 12);
  bar->SetKind(0);
  bar->SetStationText(L"12.5", 1);
  bar->SetOffsetText(L"3", 1);
  bar->SetSide(0);
  ASSERT_EQ(bar->GetResult(), 1);
  EXPECT_NEAR(bar->GetResultA().N, 1012.5, 1e-9);
  EXPECT_NEAR(bar->GetResultA().E, 497.0, 1e-9);
  EXPECT_NEAR(bar->GetResultB().N, 1012.5, 1e-9);
  EXPECT_NEAR(bar->GetResultB().E, 500.0, 1e-9);
  EXPECT_TRUE(Enabled(bar, COffsetToolbar::kStore));
  EXPECT_GT(SketchItems("offset"), 0);
  bar->SetSide(1);
  EXPECT_NEAR(bar->GetResultA().E, 503.0, 1e-9);
  // Store goes through the point dialog with point A, and the raw file gets its record.
  Click(bar, COffsetToolbar::kStore);
  ASSERT_EQ(dialogs.storeFlags.size(), 1u);
  ASSERT_EQ(StoredRecords().size(), 1u);
  CgPointLQ* stored = Point(StoredRecords()[0].Mid(3));
  ASSERT_NE(stored, nullptr);
  PNT p;
  stored->getPnt(&p);
  EXPECT_NEAR(p.E, 503.0, 1e-6);

  // A point 2 m left of the line: kind 1 shows its station and an offset of -2.
  CgPointLQ* left = Store(L"50", 1050.0, 498.0);
  bar = Open(&line.rec, left);
  EXPECT_EQ(bar->GetKind(), 1);
  EXPECT_EQ(bar->GetPointName(), CString(L"50"));
  ASSERT_EQ(bar->GetResult(), 1);
  EXPECT_NEAR(bar->GetStation(), 50.0, 1e-9);
  EXPECT_NEAR(bar->GetOffset(), -2.0, 1e-9);
  EXPECT_NEAR(bar->GetResultB().E, 500.0, 1e-9);
  EXPECT_FALSE(Shown(bar, COffsetToolbar::kLeft));
  // Reversed, the same point lies right of the line, 50 m from the other end.
  Click(bar, COffsetToolbar::kReverse);
  EXPECT_NEAR(bar->GetOffset(), 2.0, 1e-9);
  Click(bar, COffsetToolbar::kReverse);
  // Kind 0 keeps the station and shows the offset 2 to the left.
  bar->SetKind(0);
  EXPECT_EQ(bar->GetSide(), 0);
  EXPECT_NEAR(bar->GetOffset(), 2.0, 1e-9);
  EXPECT_NEAR(bar->GetResultA().E, 498.0, 1e-9);
  // Both sides are for offset lines only.
  bar->SetKind(2);
  bar->SetSide(2);
  bar->SetKind(0);
  EXPECT_EQ(bar->GetSide(), 0);

  // An unknown point name shows no point and leaves store disabled.
  bar->SetKind(1);
  bar->SetPointName(L"999", 1);
  EXPECT_EQ(bar->GetResult(), 0);
  EXPECT_FALSE(Enabled(bar, COffsetToolbar::kStore));
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages.back(), ShellText(25073));
}

TEST_F(OffsetBar, OffsetFiguresAreStoredAsNewPointsAndFiguresOnlyWhenWhole) {
  Figure lshape({{L"1", 0, 0, 0}, {L"2", 0, 100, 0}, {L"3", 100, 100, 0}});
  COffsetToolbar* bar = Open(&lshape.rec);
  ASSERT_NE(bar, nullptr);
  bar->SetKind(2);
  bar->SetOffsetText(L"5", 1);
  bar->SetSide(2);
  ASSERT_EQ(bar->GetResult(), 1);
  ASSERT_NE(bar->GetLeftFigure(), nullptr);
  ASSERT_NE(bar->GetRightFigure(), nullptr);
  Click(bar, COffsetToolbar::kStore);
  // Six new points in two new figures, each with its store-point record.
  EXPECT_EQ(StoredRecords().size(), 6u);
  EXPECT_EQ(figures.made.size(), 2u);
  for (figure_rec* f : figures.made) EXPECT_EQ(f->nodeCount, 3);
  ASSERT_NE(Point(L"1"), nullptr);
  PNT p;
  Point(L"2")->getPnt(&p);  // the left figure's corner
  EXPECT_NEAR(p.E, 95.0, 1e-6);
  EXPECT_NEAR(p.N, 5.0, 1e-6);

  // The closed square outwards: four new points, five nodes, closing on the first new point.
  Figure square({{L"11", 0, 0, 0}, {L"12", 0, 100, 0}, {L"13", 100, 100, 0}, {L"14", 100, 0, 0}, {L"11", 0, 0, 0}});
  for (figure_rec* f : figures.made) FakeFigures().DeleteFigure(f, 0);
  figures.made.clear();
  raw.records.clear();
  bar = Open(&square.rec);
  bar->SetKind(2);
  bar->SetSide(1);  // the square turns left (counter-clockwise): right is outside
  bar->SetOffsetText(L"5", 1);
  ASSERT_EQ(bar->GetResult(), 1);
  const figure_rec* right = bar->GetRightFigure();
  EXPECT_NEAR(right->first->pnt.E, -5.0, 1e-9);
  EXPECT_NEAR(right->first->pnt.N, -5.0, 1e-9);
  Click(bar, COffsetToolbar::kStore);
  EXPECT_EQ(StoredRecords().size(), 4u);
  ASSERT_EQ(figures.made.size(), 1u);
  const figure_rec* made = *figures.made.begin();
  EXPECT_EQ(made->nodeCount, 5);
  const segment_pnt* last = made->first;
  while (last->next) last = last->next;
  EXPECT_STREQ(last->pnt.name, made->first->pnt.name);

  // A segment of no length makes no offset figure: store disabled, the map message says why.
  Figure twice({{L"21", 0, 0, 0}, {L"22", 0, 10, 0}, {L"23", 0, 10, 0}, {L"24", 10, 10, 0}});
  bar = Open(&twice.rec);
  bar->SetKind(2);
  EXPECT_EQ(bar->GetResult(), 0);
  EXPECT_EQ(bar->GetFault(), tw::mapview::kOffsetNoLength);
  EXPECT_FALSE(Enabled(bar, COffsetToolbar::kStore));
  EXPECT_EQ(CString(view_->GetMapMessage().c_str()), ShellText(32107));
  // A corner that cannot be placed before the last one keeps store disabled too.
  Figure holed({{L"31", 0, 0, 0}, {L"32", 0, 10, 0}, {L"33", 0, 20, 0}, {L"34", 10, 20, 0}, {L"35", 10, 30, 0}});
  holed.Node(1)->pnt.E = kNullValue;
  bar = Open(&holed.rec);
  EXPECT_EQ(bar->GetResult(), 0);
  EXPECT_EQ(bar->GetFault(), tw::mapview::kOffsetCorner);
  EXPECT_EQ(bar->StoreOffsetFigures(), 0);
}

TEST_F(OffsetBar, WithoutALineTheLineIsPickedFirstAndTheBarOpensOnIt) {
  CgPointLQ* p = Store(L"7", 50.0, 3.0);
  Store(L"1", 0.0, 0.0);
  Store(L"2", 100.0, 0.0);
  frame_->SetUIMode(3);
  frame_->ActivateOffsetTool(1, nullptr, p, 0);
  EXPECT_EQ(frame_->GetUIMode(), 10);
  // A line through points 1 and 2 (running north), accepted: the offset bar opens on it with
  // point 7, 3 m to its right at station 50.
  CSelectLineToolbar* pick = tw::mapview::SelectLineBar();
  ASSERT_NE(pick, nullptr);
  pick->SetKind(3);
  pick->SetPointName(0, L"1");
  pick->SetPointName(1, L"2");
  ASSERT_EQ(pick->HasLine(), 1);
  pick->Accept();
  EXPECT_EQ(frame_->GetUIMode(), 12);
  COffsetToolbar* bar = tw::mapview::OffsetBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetSourceFigure(), pick->GetResult());
  EXPECT_EQ(bar->GetKind(), 1);
  EXPECT_NEAR(bar->GetStation(), 50.0, 1e-9);
  EXPECT_NEAR(bar->GetOffset(), 3.0, 1e-9);

  // Close: the preview goes and the mode the bar came over is back.
  Click(bar, COffsetToolbar::kClose);
  EXPECT_EQ(frame_->GetUIMode(), 3);
  EXPECT_LE(SketchItems("offset"), 0);

  // A cancelled pick opens nothing.
  frame_->ActivateOffsetTool(1, nullptr, nullptr, 0);
  EXPECT_EQ(frame_->GetUIMode(), 10);
  tw::mapview::SelectLineBar()->Cancel();
  EXPECT_EQ(frame_->GetUIMode(), 3);
}

}  // namespace
