// The divide-line bar: stations by count, distance and angle (no spurious point before the end),
// the rebuilt figure with its new points and their store-point records, the divided figure's
// feature, the pieces of a long arc, and a refused point store that leaves the figure as it was.

#include <cmath>
#include <deque>
#include <initializer_list>
#include <set>

#include "app/mapview/FigureTools.h"
#include "app/mapview/InverseReport.h"
#include "app/mapview/LinePartitionToolbar.h"
#include "app/mapview/tests/MapToolsFixture.h"

namespace {

using maptools_test::Figure;
using maptools_test::MapToolsTest;
constexpr double kPi = 3.14159265358979323846;

// The figure model's geometry for straight segments and arcs about a centre (node types 1 the
// short and 2 the long way round, turning as the arc's direction says).
class FakeFigures : public maptools_test::SweepFigures {
 public:
  // The turn that makes the arc short (long) as asked.
  int ArcDirection(const PNT* s, const PNT* c, const PNT* e, int longArc) override {
    const bool cwLong = CInverseReport::SweepAngle(*s, *c, *e, 1) > 180.0;
    return cwLong == (longArc == 1) ? 0 : 1;
  }
  double SegmentLength(const segment_pnt* n) override {
    const segment_pnt* m = n ? n->next : nullptr;
    if (!m) return 0.0;
    if (m->type == 1 || m->type == 2) {
      const int dir = ArcDirection(&n->pnt, &m->pnt, &m->next->pnt, m->type == 2);
      const double r = std::hypot(n->pnt.E - m->pnt.E, n->pnt.N - m->pnt.N);
      return r * CInverseReport::SweepAngle(n->pnt, m->pnt, m->next->pnt, dir == 0 ? 1 : -1) * kPi / 180.0;
    }
    return std::hypot(m->pnt.E - n->pnt.E, m->pnt.N - n->pnt.N);
  }
  int SegmentXY(const segment_pnt* n, double station, PNT* out) override {
    const segment_pnt* m = n->next;
    if (m->type == 1 || m->type == 2) {
      const int dir = ArcDirection(&n->pnt, &m->pnt, &m->next->pnt, m->type == 2);
      const double r = std::hypot(n->pnt.E - m->pnt.E, n->pnt.N - m->pnt.N);
      const double a0 = std::atan2(n->pnt.E - m->pnt.E, n->pnt.N - m->pnt.N);
      const double a = a0 + (dir == 0 ? 1.0 : -1.0) * station / r;
      out->E = m->pnt.E + r * std::sin(a);
      out->N = m->pnt.N + r * std::cos(a);
      return 1;
    }
    return FigureTools::SegmentXY(n, station, out);
  }
  figure_rec* AddPoint(PNT* record, int command, FEATURE_CONTROL* feature, figure_rec* fig, int longArc) override {
    figure_rec* f = FigureTools::AddPoint(record, command, feature, fig, longArc);
    made.insert(f);
    return f;
  }
  void DeleteFigure(figure_rec* fig, int fromTable) override {
    deleted.push_back({fig, fromTable});
    if (made.erase(fig)) FigureTools::DeleteFigure(fig, fromTable);
  }
  ~FakeFigures() override {
    for (figure_rec* f : made) FigureTools::DeleteFigure(f, 0);
  }
  std::set<figure_rec*> made;
  std::vector<std::pair<figure_rec*, int>> deleted;
};

class NextNames : public tw::jobdata::SurveySeam {
 public:
  CString GetNextPointId() override {
    if (names.empty()) return CString();
    CString n = names.front();
    names.pop_front();
    return n;
  }
  std::deque<CString> names;
};

std::vector<std::pair<std::wstring, short>> Nodes(const figure_rec* fig) {
  std::vector<std::pair<std::wstring, short>> out;
  for (const segment_pnt* n = fig ? fig->first : nullptr; n; n = n->next) out.push_back({n->pnt.name, n->type});
  return out;
}

class DivideLine : public MapToolsTest {
 protected:
  void SetUp() override {
    MapToolsTest::SetUp();
    tw::mapview::SetFigureTools(&figures);
  }
  void TearDown() override {
    tw::mapview::SetFigureTools(nullptr);
    tw::jobdata::SetSurveySeam(nullptr);
    MapToolsTest::TearDown();
  }
  CLinePartitionToolbar* Open(segment_pnt* node) {
    frame_->SetUIMode(3);
    frame_->ActivatePartitionTool(1, node);
    return tw::mapview::PartitionBar();
  }
  FakeFigures figures;
};

TEST_F(DivideLine, StationsAreWholeMultiplesOfTheStepShortOfTheEnd) {
  struct Case {
    const char* what;
    int mode;
    double value, length, radius;
    std::vector<double> stations;
  };
  const double arc = 50.0 * kPi / 2.0;
  const Case cases[] = {
      {"four parts of 100", 0, 4.0, 100.0, -1, {25.0, 50.0, 75.0}},
      {"2.5 parts (the field floors it first)", 0, 2.5, 100.0, -1, {50.0}},
      {"one part", 0, 1.0, 100.0, -1, {}},
      {"every 30 m of 100", 1, 30.0, 100.0, -1, {30.0, 60.0, 90.0}},
      {"every 100 m of 100", 1, 100.0, 100.0, -1, {}},
      {"every 0 m", 1, 0.0, 100.0, -1, {}},
      {"ten parts of 0.1 on 1.0", 1, 0.1, 1.0, -1, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}},
      {"every 40 degrees of a 90 degree arc of radius 50",
       2,
       40.0,
       arc,
       50.0,
       {50.0 * 40.0 * kPi / 180.0, 50.0 * 80.0 * kPi / 180.0}},
      {"every 10 degrees of 90", 2, 10.0, arc, 50.0, {}},  // eight, filled in below
      {"angle on a segment without radius", 2, 40.0, 100.0, -1, {}},
      {"90 degrees of 90", 2, 90.0, arc, 50.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> got = CLinePartitionToolbar::Stations(c.mode, c.value, c.length, c.radius);
    if (std::string(c.what) == "every 10 degrees of 90") {
      ASSERT_EQ(got.size(), 8u);  // no ninth point a rounding error before the end
      EXPECT_NEAR(got.back(), 50.0 * 80.0 * kPi / 180.0, 1e-9);
      continue;
    }
    ASSERT_EQ(got.size(), c.stations.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.stations[i], 1e-9);
  }
  // 34.91 and 69.81 m along the arc.
  const auto a = CLinePartitionToolbar::Stations(2, 40.0, arc, 50.0);
  EXPECT_NEAR(a[0], 34.91, 0.005);
  EXPECT_NEAR(a[1], 69.81, 0.005);
}

TEST_F(DivideLine, StoringRebuildsTheFigureWithItsFeatureAndRecordsThePoints) {
  Store(L"A", 1000.0, 500.0);
  Store(L"B", 1000.0, 600.0);
  Figure fig({{L"A", 1000.0, 500.0, 0}, {L"B", 1000.0, 600.0, 0}});
  auto* feature = reinterpret_cast<FEATURE_CONTROL*>(&fig);  // stands for the figure's feature
  fig.rec.feature = feature;
  CLinePartitionToolbar* bar = Open(fig.rec.first);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(frame_->GetUIMode(), 27);
  bar->SetMode(0);
  bar->SetValueText(L"4", 1);
  ASSERT_EQ(bar->Preview().size(), 3u);
  EXPECT_NEAR(bar->Preview()[0].E, 525.0, 1e-9);
  ASSERT_EQ(bar->StoreEnabled(), 1);
  EXPECT_GT(SketchItems("linepartition"), 0);
  // A count below two, or nothing typed, previews nothing and cannot be stored.
  bar->SetValueText(L"0", 1);
  EXPECT_TRUE(bar->GetValueText().IsEmpty());
  EXPECT_EQ(bar->StoreEnabled(), 0);
  bar->SetValueText(L"2.5", 1);
  EXPECT_EQ(bar->GetValueText(), CString(L"2"));
  bar->SetValueText(L"4", 1);

  ASSERT_EQ(bar->Store(), 1);
  EXPECT_EQ(raw.records, (std::vector<CString>{L"SP,1", L"SP,2", L"SP,3"}));
  ASSERT_NE(Point(L"2"), nullptr);
  EXPECT_NEAR(Point(L"2")->getEasting(), 550.0, 1e-9);
  ASSERT_EQ(figures.deleted.size(), 1u);
  EXPECT_EQ(figures.deleted[0], std::make_pair(&fig.rec, 1));
  ASSERT_EQ(figures.made.size(), 1u);
  figure_rec* rebuilt = *figures.made.begin();
  EXPECT_EQ(rebuilt->feature, feature);
  EXPECT_EQ(Nodes(rebuilt),
            (std::vector<std::pair<std::wstring, short>>{{L"A", 0}, {L"1", 0}, {L"2", 0}, {L"3", 0}, {L"B", 0}}));
  EXPECT_EQ(frame_->GetUIMode(), 3);
}

TEST_F(DivideLine, EachPieceOfALongArcTurnsItsOwnShortWay) {
  // 270 degrees clockwise about C from A (west) to B (south), the long way round (type 2).
  Store(L"A", 1000.0, 450.0);
  Store(L"C", 1000.0, 500.0);
  Store(L"B", 950.0, 500.0);
  Figure fig({{L"A", 1000.0, 450.0, 0}, {L"C", 1000.0, 500.0, 2}, {L"B", 950.0, 500.0, 0}});
  CLinePartitionToolbar* bar = Open(fig.rec.first);
  ASSERT_NE(bar, nullptr);
  bar->SetMode(0);
  bar->SetValueText(L"3", 1);
  ASSERT_EQ(bar->Preview().size(), 2u);
  // The first division point is 90 degrees on: due north of C.
  EXPECT_NEAR(bar->Preview()[0].N, 1050.0, 1e-6);
  EXPECT_NEAR(bar->Preview()[0].E, 500.0, 1e-6);
  ASSERT_EQ(bar->Store(), 1);
  EXPECT_EQ(Nodes(*figures.made.begin()),
            (std::vector<std::pair<std::wstring, short>>{
                {L"A", 0}, {L"C", 1}, {L"1", 0}, {L"C", 1}, {L"2", 0}, {L"C", 1}, {L"B", 0}}));
}

TEST_F(DivideLine, ARefusedPointLeavesTheFigureAsItWas) {
  Store(L"A", 1000.0, 500.0);
  Store(L"B", 1000.0, 600.0);
  NextNames names;
  names.names = {L"N1", L"A"};  // the second name is taken: the store refuses it
  tw::jobdata::SetSurveySeam(&names);
  Figure fig({{L"A", 1000.0, 500.0, 0}, {L"B", 1000.0, 600.0, 0}});
  CLinePartitionToolbar* bar = Open(fig.rec.first);
  ASSERT_NE(bar, nullptr);
  bar->SetMode(1);
  bar->SetValueText(L"30", 1);
  ASSERT_EQ(bar->Preview().size(), 3u);
  EXPECT_EQ(bar->Store(), 0);
  // The old figure stays (not deleted), the partial new one went with its table rows.
  ASSERT_EQ(figures.deleted.size(), 1u);
  EXPECT_NE(figures.deleted[0].first, &fig.rec);
  EXPECT_EQ(figures.deleted[0].second, 1);
  EXPECT_TRUE(figures.made.empty());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].Find(L"N1"), -1);
  EXPECT_EQ(raw.records, std::vector<CString>{L"SP,N1"});
  EXPECT_EQ(frame_->GetUIMode(), 27);
  frame_->ActivatePartitionTool(0, nullptr);
  EXPECT_EQ(frame_->GetUIMode(), 3);
}

}  // namespace
