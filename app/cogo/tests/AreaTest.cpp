// The area dialog and its tool bar: joining and reversing, removal, the area and perimeter of
// boundaries with arcs against a dense polyline built here, the two-unit display, the drawing
// in the work area, and the tool bar's picks (points, pending arc points, lines, typed names),
// buttons, hand-over and layout through the main frame.

#include <cmath>
#include <utility>
#include <vector>

#include "app/cogo/AreaCalcDlg.h"
#include "app/cogo/AreaToolbar.h"
#include "app/cogo/CogoProgram.h"
#include "app/mapview/tests/MapToolsFixture.h"
#include "app/shell/SurveyUtility.h"

namespace {

using maptools_test::Figure;
using maptools_test::MapToolsTest;

constexpr double kPi = 3.14159265358979323846;

PNT P(double e, double n, const wchar_t* name = L"") {
  PNT p;
  crds_initPnt(&p);
  p.E = e, p.N = n;
  crds_copyText(p.name, name, 33);
  return p;
}

struct Entry {
  double e, n;
  int kind;
};
using Ring = std::vector<std::pair<double, double>>;

// The arc from a to b about c, turning by 'sweep' radians (positive counter-clockwise), as
// points after a and before b.
void AppendArc(Ring& ring, const Entry& a, double ce, double cn, double sweep) {
  const double r = std::hypot(a.e - ce, a.n - cn), a0 = std::atan2(a.n - cn, a.e - ce);
  const int steps = 100000;
  for (int i = 1; i < steps; ++i) {
    const double t = a0 + sweep * i / steps;
    ring.push_back({ce + r * std::cos(t), cn + r * std::sin(t)});
  }
}
double Sweep(const Entry& a, double ce, double cn, const Entry& b) {
  double d = std::atan2(b.n - cn, b.e - ce) - std::atan2(a.n - cn, a.e - ce);
  while (d <= 0) d += 2 * kPi;
  return d;  // counter-clockwise, in (0, 2 pi]
}

// The boundary's expected area and perimeter: arcs replaced by polylines of 10^5 vertices.
std::pair<double, double> Expected(const std::vector<Entry>& list) {
  Ring ring;
  double arcLength = 0.0;
  std::vector<bool> chord;  // courses that stand for an arc, left out of the straight perimeter
  for (size_t i = 0; i < list.size(); ++i) {
    const Entry& x = list[i];
    if (x.kind == 0) {
      ring.push_back({x.e, x.n});
      continue;
    }
    const Entry& a = list[i - 1];
    const Entry& b = list[i + 1];
    double ce = x.e, cn = x.n;
    double ccw = 0.0;
    if (x.kind == 3) {
      // The circle through a, x and b; the arc from a through x to b.
      const double d = 2 * (a.e * (x.n - b.n) + x.e * (b.n - a.n) + b.e * (a.n - x.n));
      const double a2 = a.e * a.e + a.n * a.n, x2 = x.e * x.e + x.n * x.n, b2 = b.e * b.e + b.n * b.n;
      ce = (a2 * (x.n - b.n) + x2 * (b.n - a.n) + b2 * (a.n - x.n)) / d;
      cn = (a2 * (b.e - x.e) + x2 * (a.e - b.e) + b2 * (x.e - a.e)) / d;
      ccw = Sweep(a, ce, cn, b);
      if (Sweep(a, ce, cn, x) > ccw) ccw -= 2 * kPi;
    } else {
      ccw = Sweep(a, ce, cn, b);
      const bool longWanted = x.kind == 2;
      if ((ccw > kPi) != longWanted) ccw -= 2 * kPi;
    }
    AppendArc(ring, a, ce, cn, ccw);
    arcLength += std::hypot(a.e - ce, a.n - cn) * std::fabs(ccw);
    chord.push_back(true);
  }
  double twice = 0.0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const auto& p = ring[i];
    const auto& q = ring[(i + 1) % ring.size()];
    twice += p.first * q.second - q.first * p.second;
  }
  // Perimeter: the straight courses between corners plus the arcs.
  double straight = 0.0;
  std::vector<Entry> corners;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].kind != 0) continue;
    const bool afterArc = i > 0 && list[i - 1].kind != 0;
    if (!corners.empty() && !afterArc)
      straight += std::hypot(list[i].e - corners.back().e, list[i].n - corners.back().n);
    corners.push_back(list[i]);
  }
  straight += std::hypot(list.front().e - corners.back().e, list.front().n - corners.back().n);
  return {std::fabs(twice) / 2, straight + arcLength};
}

class Area : public MapToolsTest {
 protected:
  void SetUp() override {
    MapToolsTest::SetUp();
    CSurveyUtility& u = TestApp().GetSurveyUtility();
    u.SetLengthUnit(1, 0);
    u.SetLengthPrecision(3, 0);
    u.m_nAreaUnit = 13;
    TestApp().GetState()->ScaleFactor = 1.0;
    TestApp().SetCogoServices(std::make_unique<CogoProgramServices>(TestApp()));
    dlg_ = dynamic_cast<CAreaCalcDlg*>(TestApp().GetAreaCalcDlg());
    ASSERT_NE(dlg_, nullptr);
  }
  void TearDown() override {
    if (frame_ && frame_->GetUIMode() == 23) frame_->ActivateAreaTool(0);
    TestApp().SetCogoServices(std::make_unique<CCogoServices>());
    MapToolsTest::TearDown();
  }
  void Add(const std::vector<Entry>& list) {
    for (const Entry& x : list) {
      const PNT p = P(x.e, x.n);
      dlg_->AddElement(&p, nullptr, nullptr, x.kind);
    }
  }
  std::vector<std::pair<double, double>> Coordinates() {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < dlg_->GetCount(); ++i) out.push_back({dlg_->Entry(i).pnt.E, dlg_->Entry(i).pnt.N});
    return out;
  }
  std::vector<int> Kinds() {
    std::vector<int> out;
    for (int i = 0; i < dlg_->GetCount(); ++i) out.push_back(dlg_->Entry(i).kind);
    return out;
  }
  std::string Work(const char* part) { return PathOf(model_->GetViewSceneKey()) + "/workarea/" + part; }
  CAreaToolbar* OpenBar() {
    auto* bar = dynamic_cast<CAreaToolbar*>(frame_->ActivateAreaTool(1));
    EXPECT_NE(bar, nullptr);
    return bar;
  }

  CAreaCalcDlg* dlg_ = nullptr;
};

TEST_F(Area, LinesJoinTheBoundaryAtItsLastCornerOrComeTurnedRound) {
  const PNT a = P(0, 0), b = P(100, 0), c = P(100, 50), d = P(0, 50);
  dlg_->AddElement(&a, &b, nullptr, 0);
  dlg_->AddElement(&b, &c, nullptr, 0);  // starts at the last corner: no repeat
  dlg_->AddElement(&d, &c, nullptr, 0);  // ends there: added as c to d
  EXPECT_EQ(Coordinates(), (std::vector<std::pair<double, double>>{{0, 0}, {100, 0}, {100, 50}, {0, 50}}));
  // The tolerance is strict: 0.0000009 apart joins, 0.000001 apart does not.
  struct {
    double offset;
    int count;
  } cases[] = {{0.0000009, 5}, {0.000001, 6}};
  for (const auto& k : cases) {
    dlg_->ClearList();
    dlg_->AddElement(&a, &b, nullptr, 0);
    dlg_->AddElement(&b, &c, nullptr, 0);
    dlg_->AddElement(&c, &d, nullptr, 0);
    const PNT near = P(d.E + k.offset, d.N - k.offset);
    dlg_->AddElement(&near, &a, nullptr, 0);
    EXPECT_EQ(dlg_->GetCount(), k.count) << k.offset;
  }
  // An arc that ends at the last corner keeps its centre between its two corners.
  dlg_->ClearList();
  dlg_->AddElement(&a, &b, nullptr, 0);
  const PNT centre = P(50, 80), far = P(-50, 0);
  dlg_->AddElement(&far, &b, &centre, 1);
  EXPECT_EQ(Coordinates(), (std::vector<std::pair<double, double>>{{0, 0}, {100, 0}, {50, 80}, {-50, 0}}));
  EXPECT_EQ(Kinds(), (std::vector<int>{0, 0, 1, 0}));
  // Without a start nothing is added.
  dlg_->AddElement(nullptr, &b, nullptr, 0);
  EXPECT_EQ(dlg_->GetCount(), 4);
}

TEST_F(Area, RemoveAndReverseWorkOnTheLastElement) {
  // Removing an arc's end corner takes its arc entry with it.
  Add({{0, 0, 0}, {100, 0, 0}, {50, 50, 1}, {0, 100, 0}});
  dlg_->RemoveLast();
  EXPECT_EQ(Kinds(), (std::vector<int>{0, 0}));
  // A line turned round; an arc run the other way (corner, arc entry, corner reversed).
  dlg_->ReverseLast();
  EXPECT_EQ(Coordinates(), (std::vector<std::pair<double, double>>{{100, 0}, {0, 0}}));
  dlg_->ClearList();
  Add({{0, 0, 0}, {100, 0, 0}, {50, 50, 3}, {0, 100, 0}});
  dlg_->ReverseLast();
  EXPECT_EQ(Coordinates(), (std::vector<std::pair<double, double>>{{0, 0}, {0, 100}, {50, 50}, {100, 0}}));
  // An arc entry with nothing before it stays as it is; fewer than two entries too.
  dlg_->ClearList();
  Add({{50, 50, 1}, {0, 100, 0}});
  dlg_->ReverseLast();
  EXPECT_EQ(Kinds(), (std::vector<int>{1, 0}));
  // Removing that corner leaves an arc entry at the end: it goes too.
  dlg_->RemoveLast();
  EXPECT_EQ(dlg_->HasEntries(), 0);
  dlg_->RemoveLast();
  EXPECT_EQ(dlg_->GetCount(), 0);
}

TEST_F(Area, AreaAndPerimeterMatchADensePolyline) {
  const std::vector<std::vector<Entry>> cases = {
      // Straight corners, both ways round.
      {{0, 0, 0}, {100, 0, 0}, {120, 80, 0}, {10, 60, 0}},
      {{10, 60, 0}, {120, 80, 0}, {100, 0, 0}, {0, 0, 0}},
      // One arc by centre closing by its chord, short and long, walked both ways.
      {{0, 0, 0}, {50, -30, 1}, {100, 0, 0}},
      {{100, 0, 0}, {50, -30, 1}, {0, 0, 0}},
      {{0, 0, 0}, {50, -30, 2}, {100, 0, 0}},
      {{100, 0, 0}, {50, -30, 2}, {0, 0, 0}},
      // A square whose top bulges out, and one whose top bulges in.
      {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {50, 40, 1}, {0, 100, 0}},
      {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {50, 160, 1}, {0, 100, 0}},
      // Three-point arcs with the through point on either side, one of them the long way round.
      {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {50, 120, 3}, {0, 100, 0}},
      {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {50, 80, 3}, {0, 100, 0}},
      {{0, 0, 0}, {50, -30, 3}, {100, 0, 0}},
      {{0, 0, 0}, {50, 60, 3}, {100, 0, 0}, {50, -20, 3}, {-10, -10, 0}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    dlg_->ClearList();
    Add(cases[i]);
    dlg_->ComputeArea();
    auto [area, perimeter] = Expected(cases[i]);
    EXPECT_EQ(dlg_->IsComputed(), 1);
    EXPECT_NEAR(dlg_->GetArea(), area, area * 1e-6) << i;
    EXPECT_NEAR(dlg_->GetPerimeter(), perimeter, perimeter * 1e-6) << i;
  }
}

TEST_F(Area, TwoCornersGiveNoAreaAndTheWayThereAndBack) {
  Add({{0, 0, 0}, {30, 40, 0}});
  dlg_->ComputeArea();
  EXPECT_EQ(dlg_->IsComputed(), 1);
  EXPECT_NEAR(dlg_->GetArea(), 0.0, 1e-9);
  EXPECT_NEAR(dlg_->GetPerimeter(), 100.0, 1e-9);
  // One entry: nothing computed, the texts say so.
  dlg_->RemoveLast();
  dlg_->ComputeArea();
  EXPECT_EQ(dlg_->IsComputed(), 0);
  EXPECT_EQ(dlg_->Text(CAreaCalcDlg::kArea1), ShellText(20534));
  EXPECT_TRUE(dlg_->Text(CAreaCalcDlg::kArea2).IsEmpty());
  EXPECT_EQ(dlg_->Text(CAreaCalcDlg::kPerimeter), ShellText(20535));
}

TEST_F(Area, TheAreaShowsInTheUnitPairOfTheJobsLengthUnit) {
  Add({{0, 0, 0}, {100, 0, 0}, {100, 250, 0}, {0, 250, 0}});  // 25,000 square units
  CSurveyUtility& u = TestApp().GetSurveyUtility();
  struct {
    int lengthUnit;
    const wchar_t *first, *second, *firstCaption, *secondCaption;
  } cases[] = {{1, L"25000.000m\u00B2", L"2.500ha", L"Area (sq m)", L"Area (hectares)"},
               {2, L"25000.000SqFt", L"0.574Acre", L"Area (sq ft)", L"Area (acres)"}};
  for (const auto& c : cases) {
    u.SetLengthUnit(c.lengthUnit, 0);
    dlg_->ComputeArea();
    EXPECT_EQ(dlg_->Text(CAreaCalcDlg::kArea1), CString(c.first)) << c.lengthUnit;
    EXPECT_EQ(dlg_->Text(CAreaCalcDlg::kArea2), CString(c.second)) << c.lengthUnit;
    // Two rows in two units: each caption names its unit, on the screen as well.
    EXPECT_EQ(dlg_->Text(CAreaCalcDlg::kArea1Caption), CString(c.firstCaption)) << c.lengthUnit;
    EXPECT_EQ(dlg_->Text(CAreaCalcDlg::kArea2Caption), CString(c.secondCaption)) << c.lengthUnit;
    if (dlg_->GetSafeHwnd()) {
      CString shown;
      dlg_->GetDlgItemText(CAreaCalcDlg::kArea2Caption, shown);
      EXPECT_EQ(shown, CString(c.secondCaption));
    }
    EXPECT_EQ(dlg_->Text(CAreaCalcDlg::kPerimeter), u.FormatDistance(700.0));
  }
}

TEST_F(Area, TheBoundaryIsDrawnWithItsStartAndEndMarked) {
  Add({{10, 10, 0}, {90, 10, 0}, {50, 30, 1}, {90, 90, 0}, {50, 95, 3}, {10, 90, 0}});
  // A line, the arc by centre, the arc through a point and the closing line.
  EXPECT_EQ(CountDeep(Work("constructionlines"), "geometry"), 4);
  EXPECT_EQ(CountDeep(Work("markers/0/2742"), "images"), 1);
  EXPECT_EQ(CountDeep(Work("markers/0/2743"), "images"), 1);
  // One entry: both marks on it and a closing line of no length.
  dlg_->ClearList();
  Add({{10, 10, 0}});
  EXPECT_EQ(CountDeep(Work("markers/0"), "images"), 2);
  dlg_->DrawBoundary(1);
  EXPECT_LE(CountDeep(Work("constructionlines"), "geometry"), 0);
  EXPECT_LE(CountDeep(Work("markers/0"), "images"), 0);
}

TEST_F(Area, CancelKeepsTheBoundaryAndTheOkKeyStartsTheToolBar) {
  dlg_->ShowModeless(1);
  EXPECT_EQ(dlg_->Text(CAreaCalcDlg::kArea1), ShellText(20534));
  dlg_->OnOK();  // empty list: no question
  EXPECT_EQ(frame_->GetUIMode(), 23);
  EXPECT_FALSE(dlg_->IsWindowVisible());
  CAreaToolbar* bar = dynamic_cast<CAreaToolbar*>(frame_->GetAreaToolbar());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(frame_->GetPickListener(), static_cast<Object*>(bar));
  frame_->SendPickToRequester(Store(L"1", 0, 0), 0);
  frame_->SendPickToRequester(Store(L"2", 0, 100), 0);
  frame_->SendPickToRequester(Store(L"3", 100, 100), 0);
  bar->SendMessage(WM_COMMAND, MAKEWPARAM(CAreaToolbar::kCalculate, BN_CLICKED), 0);
  EXPECT_NE(frame_->GetUIMode(), 23);
  EXPECT_EQ(frame_->GetPickListener(), nullptr);
  EXPECT_TRUE(dlg_->IsWindowVisible());
  EXPECT_NEAR(dlg_->GetArea(), 5000.0, 1e-9);
  dlg_->OnCancel();
  EXPECT_FALSE(dlg_->IsWindowVisible());
  EXPECT_EQ(dlg_->GetCount(), 3);
  EXPECT_LE(CountDeep(Work("constructionlines"), "geometry"), 0);
  // The map key: the dialog steps aside for the map and its bar brings it back.
  dlg_->ShowModeless(1);
  dlg_->SendMessage(WM_COMMAND, CAreaCalcDlg::kShowMap, 0);
  EXPECT_EQ(frame_->GetUIMode(), 21);
  EXPECT_EQ(CountDeep(Work("constructionlines"), "geometry"), 3);
  frame_->ShowMapViewBar(0, nullptr);
  EXPECT_TRUE(dlg_->IsWindowVisible());
  dlg_->HideModeless();
}

TEST_F(Area, TheOkKeyAsksBeforeANewBoundary) {
  struct Answering : CAreaCalcDlg {
    int answer = 0, asked = 0;
    int AskNewBoundary() override { return ++asked, answer; }
  };
  for (int answer : {2, 1}) {
    Answering dlg;
    dlg.answer = answer;
    dlg.OnOK();  // nothing to lose: no question
    EXPECT_EQ(dlg.asked, 0);
    frame_->ActivateAreaTool(0);
    const PNT a = P(0, 0), b = P(10, 0);
    dlg.AddElement(&a, &b, nullptr, 0);
    dlg.OnOK();
    EXPECT_EQ(dlg.asked, 1);
    EXPECT_EQ(dlg.GetCount(), answer == 1 ? 0 : 2) << answer;
    EXPECT_EQ(frame_->GetUIMode(), 23);
    frame_->ActivateAreaTool(0);
    if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
  }
}

TEST_F(Area, APendingArcPointWaitsForTheArcsEndCorner) {
  CAreaToolbar* bar = OpenBar();
  ASSERT_NE(bar, nullptr);
  Store(L"1", 0, 0);
  Store(L"C", 50, 50);
  Store(L"2", 0, 100);
  // On an empty list: the centre and the end corner become the first two entries.
  Click(bar, CAreaToolbar::kCentre);
  EXPECT_EQ(bar->GetArcMode(), 1);
  frame_->SendPickToRequester(Point(L"C"), 0);
  EXPECT_EQ(bar->IsPending(), 1);
  EXPECT_EQ(bar->GetArcMode(), 0);
  EXPECT_EQ(dlg_->GetCount(), 0);
  EXPECT_FALSE(Enabled(bar, CAreaToolbar::kCentre));
  EXPECT_FALSE(Enabled(bar, CAreaToolbar::kThrough));
  EXPECT_EQ(CountDeep(Work("markers/1/1443"), "images"), 1);
  frame_->SendPickToRequester(Point(L"2"), 0);
  EXPECT_EQ(Kinds(), (std::vector<int>{1, 0}));
  EXPECT_EQ(bar->IsPending(), 0);
  EXPECT_TRUE(Enabled(bar, CAreaToolbar::kCentre));
  // After a corner: corner, centre, end corner; undo of the end corner takes the centre too.
  dlg_->ClearList();
  frame_->SendPickToRequester(Point(L"1"), 0);
  Click(bar, CAreaToolbar::kThrough);
  frame_->SendPickToRequester(Point(L"C"), 0);
  frame_->SendPickToRequester(Point(L"2"), 0);
  EXPECT_EQ(Kinds(), (std::vector<int>{0, 3, 0}));
  Click(bar, CAreaToolbar::kUndo);
  EXPECT_EQ(Kinds(), (std::vector<int>{0}));
  // Switching to lines, undo and calculate each drop a pending point.
  using Drop = void (*)(CAreaToolbar*);
  const Drop drops[] = {[](CAreaToolbar* b) { b->OnTogglePickMode(); }, [](CAreaToolbar* b) { b->OnUndo(); }};
  for (Drop drop : drops) {
    if (bar->GetLineMode()) bar->OnTogglePickMode();
    bar->SetArcMode(1);
    frame_->SendPickToRequester(Point(L"C"), 0);
    ASSERT_EQ(bar->IsPending(), 1);
    drop(bar);
    EXPECT_EQ(bar->IsPending(), 0);
    EXPECT_LE(CountDeep(Work("markers/1"), "images"), 0);
  }
  if (bar->GetLineMode()) bar->OnTogglePickMode();
  bar->SetArcMode(3);
  frame_->SendPickToRequester(Point(L"C"), 0);
  bar->OnCalculate();
  EXPECT_EQ(bar->IsPending(), 0);
}

TEST_F(Area, FigureSegmentsAddLinesAndArcs) {
  CAreaToolbar* bar = OpenBar();
  ASSERT_NE(bar, nullptr);
  bar->OnTogglePickMode();
  EXPECT_EQ(frame_->GetPickMode(), 3);
  EXPECT_FALSE(Shown(bar, CAreaToolbar::kVertex));
  EXPECT_TRUE(Shown(bar, CAreaToolbar::kReverse));
  // Nodes: name, northing, easting, node type (0 straight, 1 centre, 6 spline).
  Figure line({{L"1", 0, 0, 0}, {L"2", 0, 100, 0}, {L"C", 50, 100, 1}, {L"3", 100, 100, 0}, {L"4", 100, 0, 6}});
  frame_->SendPickedId(line.Node(0));
  frame_->SendPickedId(line.Node(1));  // the arc about C from 2 to 3
  EXPECT_EQ(Kinds(), (std::vector<int>{0, 0, 1, 0}));
  frame_->SendPickedId(line.Node(3));  // a spline segment: nothing
  frame_->SendPickedId(line.Node(4));  // no next node: nothing
  EXPECT_EQ(dlg_->GetCount(), 4);
  Figure tail({{L"5", 0, 0, 0}, {L"D", 50, 0, 2}});
  frame_->SendPickedId(tail.Node(0));  // an arc node that ends its figure: nothing
  EXPECT_EQ(dlg_->GetCount(), 4);
  // A segment that ends at the last corner is added turned round.
  Figure back({{L"6", 100, 0, 0}, {L"3", 100, 100, 0}});
  frame_->SendPickedId(back.Node(0));
  EXPECT_EQ(Coordinates().back(), (std::pair<double, double>{0, 100}));
  EXPECT_EQ(dlg_->GetCount(), 5);
  // A point handed over in line mode is no line.
  frame_->SendPickToRequester(Store(L"9", 5, 5), 0);
  EXPECT_EQ(dlg_->GetCount(), 5);
  bar->SendMessage(WM_COMMAND, MAKEWPARAM(CAreaToolbar::kReverse, BN_CLICKED), 0);
  EXPECT_EQ(Coordinates().back(), (std::pair<double, double>{100, 100}));
}

TEST_F(Area, TypedNamesButtonsAndLayout) {
  CAreaToolbar* bar = OpenBar();
  ASSERT_NE(bar, nullptr);
  Store(L"A", 0, 0);
  Store(L"B", 0, 100);
  Store(L"C", 100, 100);
  CWnd* name = bar->GetDlgItem(CAreaToolbar::kName);
  ASSERT_NE(name, nullptr);
  // Enter in the name field takes the point; an unknown name adds nothing and shows nothing.
  const wchar_t* typed[] = {L"A", L"nope", L"B"};
  for (const wchar_t* t : typed) {
    name->SetWindowText(t);
    MSG msg{name->m_hWnd, WM_KEYDOWN, VK_RETURN, 0};
    EXPECT_TRUE(bar->PreTranslateMessage(&msg));
    CString left;
    name->GetWindowText(left);
    EXPECT_TRUE(left.IsEmpty()) << CString(t).ToUtf8();
  }
  EXPECT_EQ(dlg_->GetCount(), 2);
  EXPECT_TRUE(ShellMessages().empty());
  // The calculate icon: 595 below three entries, 594 from three on.
  EXPECT_EQ(bar->GetCalculateIcon(), 595);
  frame_->SendPickToRequester(Point(L"C"), 0);
  EXPECT_EQ(bar->GetCalculateIcon(), 594);
  EXPECT_TRUE(Enabled(bar, CAreaToolbar::kUndo));
  // Wider than 400 pixels: laid out as if 400 wide (u = 49).
  struct {
    int width;
    int calcRight;
  } widths[] = {{300, 299}, {640, 399}};
  for (const auto& w : widths) {
    bar->MoveWindow(0, 0, w.width, 40);
    bar->m_bSizeChanged = 1;
    bar->Layout();
    CRect r;
    bar->GetDlgItem(CAreaToolbar::kCalculate)->GetWindowRect(&r);
    bar->ScreenToClient(&r);
    EXPECT_EQ(r.right, w.calcRight) << w.width;
  }
  CRect mode;
  bar->GetDlgItem(CAreaToolbar::kPickMode)->GetWindowRect(&mode);
  EXPECT_EQ(mode.Width(), static_cast<int>(1.4 * 49));
}

}  // namespace
