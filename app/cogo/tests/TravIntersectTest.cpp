// The traverse and intersection tool bar over a small job: the frame's mode, what a store writes
// (raw record, log form of the report) and carries over, the two-solution question (dismissing
// it stores nothing), the failure message, method changes and south azimuths; the report's
// entries; the preview's lines, circles and markers.

#include <cmath>
#include <vector>

#include "app/cogo/CogoProgram.h"
#include "app/cogo/TravIntersect.h"
#include "app/mapview/tests/MapToolsFixture.h"
#include "app/shell/SurveyUtility.h"
#include "tools/base/LoadStr.h"

namespace {

using maptools_test::MapToolsTest;
constexpr double kNull = -99999999.0;

CString Fmt(UINT id, const CString& arg) {
  CString s;
  s.Format(CLoadStr(id).GetString(), arg.GetString());
  return s;
}

class TravBar : public MapToolsTest {
 protected:
  void SetUp() override {
    MapToolsTest::SetUp();
    CSurveyUtility& u = TestApp().GetSurveyUtility();
    saved_ = {u.m_nLengthUnit, u.m_nAngleUnit, u.m_nDirectionFormat};
    u.SetLengthUnit(1, 0);
    u.m_nAngleUnit = 6;
    u.SetDirectionFormat(0, 0);
    TestApp().SetCogoServices(std::make_unique<CogoProgramServices>(TestApp()));
  }
  void TearDown() override {
    CSurveyUtility& u = TestApp().GetSurveyUtility();
    u.SetLengthUnit(saved_[0], 0);
    u.m_nAngleUnit = saved_[1];
    u.SetDirectionFormat(saved_[2], 0);
    MapToolsTest::TearDown();
    TestApp().SetCogoServices(std::make_unique<CCogoServices>());
  }
  CTravIntersect* Open(int method) {
    frame_->SetUIMode(3);
    auto* bar = dynamic_cast<CTravIntersect*>(frame_->ActivateTravIntersect(1));
    EXPECT_NE(bar, nullptr);
    if (bar) bar->SetMethod(method);
    return bar;
  }
  std::vector<CString> StoredRecords() const {
    std::vector<CString> sp;
    for (const CString& r : raw.records)
      if (r.Left(3) == L"SP,") sp.push_back(r);
    return sp;
  }
  std::vector<int> saved_;
};

TEST_F(TravBar, TraverseLegIsStoredLoggedAndRunsOnFromTheStoredPoint) {
  Store(L"1", 200, 100, 5);
  CTravIntersect* bar = Open(CTravIntersectCalc::kTraverse);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(frame_->GetUIMode(), CTravIntersect::kMode);
  EXPECT_FALSE(Enabled(bar, CTravIntersect::kStore));
  bar->SetPointName(0, L"1");
  bar->SetValueText(1, L"90");
  bar->SetValueText(2, L"10");
  const CTravIntersectCalc& c = bar->Calc();
  ASSERT_EQ(c.computed, 1);
  EXPECT_NEAR(c.result.E, 110.0, 1e-9);
  EXPECT_NEAR(c.result.N, 200.0, 1e-9);
  EXPECT_NEAR(c.result.Z, 5.0, 1e-9);
  EXPECT_TRUE(Enabled(bar, CTravIntersect::kStore));
  EXPECT_TRUE(Enabled(bar, CTravIntersect::kReport));
  EXPECT_GT(SketchItems(CTravIntersect::kSketch), 0);
  // Preview: from, azimuth, distance, computed point, then three coordinate lines.
  const CString preview = bar->GetReport();
  EXPECT_EQ(preview.Find(Fmt(26080, L"1")), 0) << preview.GetString();
  EXPECT_GE(preview.Find(CLoadStr(26083)), 0);
  EXPECT_GE(preview.Find(L"110.000"), 0) << preview.GetString();

  Click(bar, CTravIntersect::kStore);
  ASSERT_EQ(dialogs.storeFlags.size(), 1u);
  EXPECT_EQ(dialogs.storeFlags[0], 2u);
  ASSERT_EQ(StoredRecords().size(), 1u);
  const CString stored = StoredRecords()[0].Mid(3);
  const CString log = bar->GetLastLog();
  EXPECT_EQ(log.Find(CLoadStr(26079)), 0) << log.GetString();
  EXPECT_GE(log.Find(Fmt(26156, stored)), 0) << log.GetString();
  // The next leg starts from the stored point; the values are cleared.
  EXPECT_EQ(CString(bar->Calc().point1.name), stored);
  EXPECT_EQ(bar->Calc().point1Given, 1);
  EXPECT_EQ(bar->Calc().secondDistance, kNull);
  EXPECT_EQ(bar->GetText(0), stored);
  EXPECT_FALSE(Enabled(bar, CTravIntersect::kStore));

  // Closing clears the preview and leaves the mode.
  Click(bar, CTravIntersect::kClose);
  EXPECT_NE(frame_->GetUIMode(), CTravIntersect::kMode);
  EXPECT_LE(SketchItems(CTravIntersect::kSketch), 0);
}

TEST_F(TravBar, AngleTraverseTurnsFromTheBacksightAndCarriesBothPointsOn) {
  Store(L"1", 0, 0);
  Store(L"2", 10, 0);
  CTravIntersect* bar = Open(CTravIntersectCalc::kAngleDistance);
  ASSERT_NE(bar, nullptr);
  bar->SetPointName(0, L"1");
  bar->SetPointName(1, L"2");
  bar->SetValueText(1, L"90");
  bar->SetValueText(2, L"10");
  ASSERT_EQ(bar->Calc().computed, 1);
  EXPECT_NEAR(bar->Calc().result.E, 10.0, 1e-9);
  EXPECT_NEAR(bar->Calc().result.N, 0.0, 1e-9);
  Click(bar, CTravIntersect::kStore);
  ASSERT_EQ(StoredRecords().size(), 1u);
  EXPECT_EQ(CString(bar->Calc().point1.name), StoredRecords()[0].Mid(3));
  EXPECT_EQ(CString(bar->Calc().point2.name), CString(L"1"));
  EXPECT_EQ(bar->GetText(1), CString(L"1"));
}

TEST_F(TravBar, TwoSolutionsAskWhichAndADismissedQuestionStoresNothing) {
  Store(L"1", 0, 0);
  Store(L"2", 10, 0);
  CTravIntersect* bar = Open(CTravIntersectCalc::kDistanceDistance);
  ASSERT_NE(bar, nullptr);
  bar->SetPointName(0, L"1");
  bar->SetPointName(1, L"2");
  bar->SetValueText(1, L"13");
  bar->SetValueText(2, L"13");
  ASSERT_EQ(bar->Calc().twoSolutions, 1);
  // The preview lists both candidates, the second after its own heading.
  const CString preview = bar->GetReport();
  EXPECT_EQ(preview.Find(CLoadStr(26105)), 0);
  EXPECT_GT(preview.Find(CLoadStr(26116)), 0);

  int answer = 0;
  bar->SetSolutionChooser([&answer] { return answer; });
  Click(bar, CTravIntersect::kStore);
  EXPECT_TRUE(dialogs.storeFlags.empty());
  EXPECT_TRUE(StoredRecords().empty());
  EXPECT_EQ(bar->Calc().twoSolutions, 1);  // the inputs stay

  answer = 1;
  Click(bar, CTravIntersect::kStore);
  ASSERT_EQ(StoredRecords().size(), 1u);
  PNT p;
  Point(StoredRecords()[0].Mid(3).GetString())->getPnt(&p);
  EXPECT_NEAR(std::fabs(p.E), 12.0, 1e-6);
  EXPECT_NEAR(p.N, 5.0, 1e-6);
  EXPECT_EQ(bar->GetLastLog().Find(CLoadStr(26127)), 0);
  // Methods 5, 6 and 8 keep both points for the next computation.
  EXPECT_EQ(CString(bar->Calc().point1.name), CString(L"1"));
  EXPECT_EQ(CString(bar->Calc().point2.name), CString(L"2"));
}

TEST_F(TravBar, NoIntersectionShowsTheMessageAndAMethodChangeClearsEverything) {
  Store(L"1", 0, 0);
  Store(L"2", 0, 100);
  CTravIntersect* bar = Open(CTravIntersectCalc::kDistanceDistance);
  ASSERT_NE(bar, nullptr);
  bar->SetPointName(0, L"1");
  bar->SetPointName(1, L"2");
  bar->SetValueText(1, L"10");
  bar->SetValueText(2, L"10");
  EXPECT_EQ(bar->Calc().computed, 0);
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages.back(), CLoadStr(26078));
  EXPECT_TRUE(bar->GetReport().IsEmpty());
  EXPECT_FALSE(Enabled(bar, CTravIntersect::kStore));
  EXPECT_FALSE(Enabled(bar, CTravIntersect::kReport));
  // An unknown name leaves the point undefined with the not-found message.
  bar->SetPointName(1, L"99");
  EXPECT_EQ(bar->Calc().point2Given, 0);
  EXPECT_EQ(dialogs.messages.back(), ShellText(25073));

  bar->SetMethod(CTravIntersectCalc::kAzimuthAzimuth);
  EXPECT_EQ(bar->Calc().point1Given, 0);
  EXPECT_EQ(bar->Calc().firstDistance, kNull);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(bar->GetText(i).IsEmpty()) << i;
  EXPECT_EQ(bar->GetText(6), CLoadStr(26061));
  // Method 1 hides the second point.
  bar->SetMethod(CTravIntersectCalc::kTraverse);
  EXPECT_FALSE(Shown(bar, CTravIntersect::kPoint2));
}

TEST_F(TravBar, SouthAzimuthsAndAPointDeletedBeforeTheNextActivation) {
  Store(L"1", 200, 100);
  TestApp().GetSurveyUtility().SetDirectionFormat(1, 0);
  CTravIntersect* bar = Open(CTravIntersectCalc::kTraverse);
  ASSERT_NE(bar, nullptr);
  bar->SetPointName(0, L"1");
  bar->SetValueText(1, L"0");
  bar->SetValueText(2, L"10");
  ASSERT_EQ(bar->Calc().computed, 1);
  EXPECT_NEAR(bar->Calc().result.N, 190.0, 1e-9);
  EXPECT_NEAR(bar->Calc().result.E, 100.0, 1e-9);
  EXPECT_GE(bar->GetReport().Find(Fmt(26081, TestApp().GetSurveyUtility().FormatAngle(0.0, 1))), 0);

  Click(bar, CTravIntersect::kClose);
  points_->DeletePoint(Point(L"1"));
  bar = dynamic_cast<CTravIntersect*>(frame_->ActivateTravIntersect(1));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Calc().point1Given, 0);
  EXPECT_TRUE(bar->GetText(0).IsEmpty());
  // The method and the values are kept from the last use.
  EXPECT_EQ(bar->GetMethod(), CTravIntersectCalc::kTraverse);
  EXPECT_NEAR(bar->Calc().secondDistance, 10.0, 1e-12);
}

// --- the preview, drawn into a recorder --------------------------------------------------------

struct Drawn {
  char kind;  // 'M' marker, 'C' candidate, 'L' line, 'A' half arc
  PNT a, b;
  int colour, arrow;
};

class Recorder : public CTravSketch {
 public:
  void Marker(const PNT& at, int colour) override { items.push_back({'M', at, at, colour, 0}); }
  void Candidate(const PNT& at, int solution) override { items.push_back({'C', at, at, solution, 0}); }
  void Line(const PNT& f, const PNT& t, int colour, int arrow) override { items.push_back({'L', f, t, colour, arrow}); }
  void HalfArc(const PNT& s, const PNT& e, const PNT&, int direction) override {
    items.push_back({'A', s, e, 1, direction});
  }
  int Count(char k) const {
    int n = 0;
    for (const Drawn& d : items) n += d.kind == k;
    return n;
  }
  const Drawn* First(char k) const {
    for (const Drawn& d : items)
      if (d.kind == k) return &d;
    return nullptr;
  }
  std::vector<Drawn> items;
};

PNT At(double e, double n) {
  PNT p;
  crds_initPnt(&p);
  p.E = e, p.N = n;
  return p;
}

CTravIntersectCalc Inputs(int method, PNT p1, PNT p2, double v1, double v2) {
  CTravIntersectCalc c;
  c.method = method;
  c.point1 = p1, c.point2 = p2;
  c.point1Given = crds_xyDefined(&p1), c.point2Given = crds_xyDefined(&p2);
  c.SetValue(1, v1);
  c.SetValue(2, v2);
  return c;
}

TEST(TravPreview, RaysCirclesAndMarkersByMethod) {
  // Method 8 before the second azimuth: a ray of 1000 with its arrow, and the two point markers.
  CTravIntersectCalc c = Inputs(CTravIntersectCalc::kAzimuthAzimuth, At(0, 0), At(100, 0), 45, kNull);
  Recorder r;
  trav_drawPreview(c, nullptr, r);
  ASSERT_EQ(r.Count('L'), 1);
  EXPECT_NEAR(std::hypot(r.First('L')->b.E, r.First('L')->b.N), 1000.0, 1e-9);
  EXPECT_EQ(r.First('L')->arrow, 1);
  EXPECT_EQ(r.Count('M'), 2);
  // Once computed both rays end at the intersection, which gets the result marker (colour 3).
  c.SetValue(2, 315);
  ASSERT_EQ(c.Calculate(), CTravIntersectCalc::kComputed);
  r.items.clear();
  trav_drawPreview(c, nullptr, r);
  ASSERT_EQ(r.Count('L'), 2);
  for (const Drawn& d : r.items) {
    if (d.kind == 'L') EXPECT_NEAR(std::hypot(d.b.E - 50, d.b.N - 50), 0.0, 1e-6);
  }
  EXPECT_EQ(r.items.front().kind, 'M');
  EXPECT_EQ(r.items.front().colour, 3);

  // Method 5: the ray reaches the farther candidate without an arrow; a circle about point 2.
  c = Inputs(CTravIntersectCalc::kAzimuthDistance, At(0, 0), At(50, 10), 90, 20);
  ASSERT_EQ(c.Calculate(), CTravIntersectCalc::kComputed);
  r.items.clear();
  trav_drawPreview(c, nullptr, r);
  EXPECT_EQ(r.Count('C'), 2);
  ASSERT_EQ(r.Count('L'), 1);
  const double farther = std::max(std::fabs(c.solution1.E), std::fabs(c.solution2.E));
  EXPECT_NEAR(r.First('L')->b.E, farther, 1e-6);
  EXPECT_EQ(r.First('L')->arrow, 0);
  ASSERT_EQ(r.Count('A'), 2);
  EXPECT_NEAR(r.First('A')->a.E, 30.0, 1e-9);
  EXPECT_NEAR(r.First('A')->b.E, 70.0, 1e-9);

  // Method 6: two circles; method 9: the leg turned from the backsight and the line to it
  // (colour 5); under a south convention the typed azimuth of method 1 is turned.
  c = Inputs(CTravIntersectCalc::kDistanceDistance, At(0, 0), At(10, 0), 6, 6);
  r.items.clear();
  trav_drawPreview(c, nullptr, r);
  EXPECT_EQ(r.Count('A'), 4);
  c = Inputs(CTravIntersectCalc::kAngleDistance, At(0, 0), At(0, 10), 90, 10);
  r.items.clear();
  trav_drawPreview(c, nullptr, r);
  ASSERT_EQ(r.Count('L'), 2);
  EXPECT_NEAR(r.First('L')->b.E, 10.0, 1e-9);
  EXPECT_EQ(r.items.back().colour, 5);
  c = Inputs(CTravIntersectCalc::kTraverse, At(0, 0), At(kNull, kNull), 0, 10);
  r.items.clear();
  trav_drawPreview(
      c, [](double az) { return az + 180; }, r);
  EXPECT_NEAR(r.First('L')->b.N, -10.0, 1e-9);
}

}  // namespace
