// The drawing and baseline tool bars over the map: line and arc steps against closed forms, the
// angle steps, storing with line work and raw records, chaining, joining, undo (only the points
// a step stored), the all-or-nothing arc step, the laser reading's gate, and the baseline's
// points and its note-then-store-point records.

#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "app/cogo/BaselineToolbar.h"
#include "app/cogo/CogoProgram.h"
#include "app/cogo/DrawToolbar.h"
#include "app/mapview/tests/MapToolsFixture.h"

namespace {

using maptools_test::MapToolsTest;
constexpr double kPi = 3.14159265358979323846;

// The raw records as the tools write them.
class FakeRecords : public CogoMapRecords {
 public:
  void WriteBearingObservation(const PNT& s, const PNT& e, double direction, double distance) override {
    records.push_back(L"OB," + CString(s.name) + L"," + CString(e.name));
    lastDirection = direction, lastDistance = distance;
  }
  void WriteStorePoint(const PNT& p) override { records.push_back(L"SP," + CString(p.name)); }
  void WriteDeletePoint(const CString& name) override { records.push_back(L"DP," + name); }
  void WriteNote(const CString& text) override { records.push_back(L"--" + text); }
  int LaserReading(double* distance, double* direction, unsigned long* s) override {
    *distance = laserDistance, *direction = laserDirection, *s = serial;
    return 1;
  }
  std::vector<CString> records;
  double lastDirection = 0, lastDistance = 0, laserDistance = -99999999.0, laserDirection = -99999999.0;
  unsigned long serial = 0;
};

// Figures in memory; deleting a node drops the nodes after it (the last step's line work).
class MemoryFigures : public tw::mapview::FigureTools {
 public:
  ~MemoryFigures() override {
    for (figure_rec* f : made) {
      segment_pnt_freeChain(f->first);
      delete f;
    }
  }
  figure_rec* NewFigureRecord() override {
    made.push_back(new figure_rec);
    return made.back();
  }
  int ArcSweep(const PNT* s, const PNT* c, const PNT* e, int dir) override {
    double a = std::atan2(s->E - c->E, s->N - c->N), b = std::atan2(e->E - c->E, e->N - c->N);
    double sweep = (dir == 0 ? b - a : a - b) * 180.0 / kPi;
    while (sweep < 0) sweep += 360.0;
    return sweep > 180.0 ? 1 : 0;
  }
  // Like the figure model, deleting a node redraws the figure it belongs to.
  void DeleteNode(segment_pnt* node) override {
    segment_pnt_freeChain(node->next);
    node->next = nullptr;
    redrawn.push_back(node->owner);
  }
  void DrawAll() override { ++drawAll; }
  std::vector<figure_rec*> made, redrawn;
  int drawAll = 0;
};

// The survey's next point names, in turn (empty: the first free number).
class NextNames : public tw::jobdata::SurveySeam {
 public:
  CString GetNextPointId() override { return names.empty() ? CString() : names.front(); }
  void SetNextPointId(const CString&) override {
    if (!names.empty()) names.pop_front();
  }
  std::deque<CString> names;
};

std::vector<std::pair<short, CString>> Nodes(const figure_rec* f) {
  std::vector<std::pair<short, CString>> out;
  for (const segment_pnt* n = f ? f->first : nullptr; n; n = n->next) out.emplace_back(n->type, CString(n->pnt.name));
  return out;
}

class DrawTest : public MapToolsTest {
 protected:
  void SetUp() override {
    MapToolsTest::SetUp();
    TestApp().SetCogoServices(std::make_unique<CogoProgramServices>(TestApp()));
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);
    SetCogoMapRecords(&records);
    tw::mapview::SetFigureTools(&figures);
    tw::jobdata::SetSurveySeam(&names);
  }
  void TearDown() override {
    if (frame_ && frame_->GetSafeHwnd()) {
      frame_->ActivateDrawTool(0, nullptr, nullptr);
      frame_->ActivateBaselineTool(0);
    }
    tw::jobdata::SetSurveySeam(nullptr);
    tw::mapview::SetFigureTools(nullptr);
    SetCogoMapRecords(nullptr);
    TestApp().SetCogoServices(std::make_unique<CCogoServices>());
    MapToolsTest::TearDown();
  }
  CDrawToolbar* Open(CgPoint* start) {
    auto* bar = dynamic_cast<CDrawToolbar*>(frame_->ActivateDrawTool(1, start, nullptr));
    EXPECT_NE(bar, nullptr);
    EXPECT_EQ(frame_->GetUIMode(), 16);
    return bar;
  }
  FakeRecords records;
  MemoryFigures figures;
  NextNames names;
};

// Line and arc steps against closed forms: the centre lies the radius square to the start
// direction (right for clockwise), the end is the start turned about it by the central angle.
TEST_F(DrawTest, StepsMatchClosedForms) {
  CgPointLQ* a = Store(L"A", 1000.0, 2000.0, 50.0);
  CDrawToolbar* bar = Open(a);
  ASSERT_NE(bar, nullptr);
  struct Case {
    int mode, kind, rotation;
    double direction, radius, value;
    bool ok;
  } cases[] = {
      {0, 0, 0, 30.0, 0, 25.0, true},     {0, 0, 0, 200.0, 0, 7.5, true},     {0, 0, 0, 30.0, 0, 0.0, false},
      {1, 0, 0, 45.0, 20.0, 90.0, true},  {1, 0, 1, 45.0, 20.0, 90.0, true},  {1, 0, 0, 10.0, 15.0, 250.0, true},
      {1, 0, 1, 10.0, 15.0, 300.0, true}, {1, 1, 0, 100.0, 40.0, 30.0, true}, {1, 1, 1, 100.0, 40.0, 150.0, true},
      {1, 2, 0, 300.0, 25.0, 30.0, true}, {1, 2, 1, 300.0, 25.0, 49.0, true}, {1, 2, 0, 300.0, 25.0, 50.5, false},
      {1, 0, 0, 0.0, 0.0, 90.0, false},
  };
  for (const Case& c : cases) {
    bar->SetMode(c.mode);
    bar->SetArcKind(c.kind);
    bar->SetRotation(c.rotation);
    bar->SetDirection(c.direction);
    if (c.mode == 0) bar->SetDistance(c.value);
    else bar->SetRadius(c.radius), bar->SetArcValue(c.value);
    CgPointLQ end, centre;
    double endDir = 0;
    const int r = bar->ComputeStep(a, &end, &endDir, c.mode == 1 ? &centre : nullptr);
    ASSERT_EQ(r, c.ok ? 1 : 0) << c.mode << " " << c.kind << " " << c.value;
    if (!c.ok) continue;
    const double t = c.direction * kPi / 180.0;
    if (c.mode == 0) {
      EXPECT_NEAR(end.getNorthing(), 1000.0 + c.value * std::cos(t), 1e-9);
      EXPECT_NEAR(end.getEasting(), 2000.0 + c.value * std::sin(t), 1e-9);
      EXPECT_NEAR(endDir, c.direction, 1e-12);
      continue;
    }
    const double R = c.radius, s = c.rotation == 0 ? 1.0 : -1.0;
    const double delta = c.kind == 0   ? c.value * kPi / 180.0
                         : c.kind == 1 ? c.value / R
                                       : 2.0 * std::asin(c.value / (2 * R));
    const double cn = 1000.0 + R * std::cos(t + s * kPi / 2), ce = 2000.0 + R * std::sin(t + s * kPi / 2);
    EXPECT_NEAR(centre.getNorthing(), cn, 1e-7);
    EXPECT_NEAR(centre.getEasting(), ce, 1e-7);
    const double back = std::atan2(2000.0 - ce, 1000.0 - cn) + s * delta;
    EXPECT_NEAR(end.getNorthing(), cn + R * std::cos(back), 1e-7) << c.value;
    EXPECT_NEAR(end.getEasting(), ce + R * std::sin(back), 1e-7) << c.value;
    EXPECT_NEAR(end.getElevation(), 50.0, 1e-12);
    const double expectDir = std::fmod(c.direction + s * delta * 180.0 / kPi + 720.0, 360.0);
    EXPECT_NEAR(endDir, expectDir, 1e-7);
  }
}

TEST_F(DrawTest, AngleStepsTurnWithinACircle) {
  CDrawToolbar* bar = Open(Store(L"A", 0, 0));
  ASSERT_NE(bar, nullptr);
  bar->SetDirection(10.0);
  bar->SetAngleStep(30.0);
  bar->TurnByStep(0);
  EXPECT_NEAR(bar->GetDirection(), 340.0, 1e-12);
  bar->SetDirection(350.0);
  bar->SetAngleStep(45.0);
  bar->TurnByStep(1);
  EXPECT_NEAR(bar->GetDirection(), 35.0, 1e-12);
}

// Two line steps from A give one figure A, B, C with an observation each; undo takes C back out
// of the job and the figure and puts the start back on B with the second step's direction.
TEST_F(DrawTest, LineStepsChainAndUndoTakesTheLastBack) {
  CgPointLQ* a = Store(L"A", 100, 100, 10, L"FENCE");
  CDrawToolbar* bar = Open(a);
  ASSERT_NE(bar, nullptr);
  names.names = {L"B", L"C"};
  bar->SetMode(0);
  bar->SetDistance(10.0);
  bar->SetDirection(90.0);
  bar->RefreshFields();
  ASSERT_EQ(bar->IsPreviewValid(), 1);
  bar->OnStore();
  bar->SetDirection(0.0);
  bar->RefreshFields();
  bar->OnStore();
  ASSERT_NE(Point(L"C"), nullptr);
  EXPECT_NEAR(Point(L"C")->getNorthing(), 110.0, 1e-9);
  EXPECT_NEAR(Point(L"C")->getEasting(), 110.0, 1e-9);
  EXPECT_EQ(Point(L"C")->getCode(), CString(L"FENCE"));
  using N = std::vector<std::pair<short, CString>>;
  EXPECT_EQ(Nodes(bar->GetCurrentFigure()), (N{{0, L"A"}, {0, L"B"}, {0, L"C"}}));
  EXPECT_EQ(records.records, (std::vector<CString>{L"OB,A,B", L"OB,B,C"}));
  EXPECT_NEAR(records.lastDirection, 0.0, 1e-9);
  EXPECT_NEAR(records.lastDistance, 10.0, 1e-9);
  EXPECT_EQ(bar->GetStartName(), CString(L"C"));

  bar->OnUndo();
  EXPECT_EQ(Point(L"C"), nullptr);
  EXPECT_EQ(records.records.back(), CString(L"DP,C"));
  EXPECT_EQ(bar->GetStartName(), CString(L"B"));
  EXPECT_NEAR(bar->GetDirection(), 0.0, 1e-12);
  // A figure of 3 nodes is forgotten by undo: the next step begins a new one at B.
  EXPECT_EQ(bar->GetCurrentFigure(), nullptr);
  names.names = {L"D"};
  bar->RefreshFields();
  bar->OnStore();
  EXPECT_EQ(Nodes(bar->GetCurrentFigure()), (N{{0, L"B"}, {0, L"D"}}));
}

// A step draws only its own line work and undo redraws only the figure whose step it took back;
// the other figures keep their drawing.
TEST_F(DrawTest, StepAndUndoRedrawOnlyTheirFigure) {
  CDrawToolbar* bar = Open(Store(L"A", 0, 0));
  ASSERT_NE(bar, nullptr);
  names.names = {L"B", L"C"};
  bar->SetMode(0);
  bar->SetDistance(5.0);
  bar->SetDirection(0.0);
  bar->RefreshFields();
  bar->OnStore();
  bar->OnStore();
  figure_rec* fig = bar->GetCurrentFigure();
  ASSERT_NE(fig, nullptr);
  EXPECT_EQ(figures.drawAll, 0);
  bar->OnUndo();
  EXPECT_EQ(figures.drawAll, 0);
  EXPECT_EQ(figures.redrawn, (std::vector<figure_rec*>{fig}));
  using N = std::vector<std::pair<short, CString>>;
  EXPECT_EQ(Nodes(fig), (N{{0, L"A"}, {0, L"B"}}));
}

// Modes 2 and 3 store points without line work and forget the figure.
TEST_F(DrawTest, PointsOnlyStepForgetsTheFigure) {
  CDrawToolbar* bar = Open(Store(L"A", 0, 0));
  ASSERT_NE(bar, nullptr);
  names.names = {L"B", L"C", L"D"};
  bar->SetDistance(5.0);
  bar->SetDirection(0.0);
  bar->SetMode(0);
  bar->OnStore();
  ASSERT_NE(bar->GetCurrentFigure(), nullptr);
  bar->SetMode(2);
  bar->OnStore();
  EXPECT_EQ(bar->GetCurrentFigure(), nullptr);
  ASSERT_NE(Point(L"C"), nullptr);
  bar->SetMode(0);
  bar->OnStore();
  using N = std::vector<std::pair<short, CString>>;
  EXPECT_EQ(Nodes(bar->GetCurrentFigure()), (N{{0, L"C"}, {0, L"D"}}));
}

// An arc step stores its centre first with its own store-point record, then the observation;
// the end point carries the start point's code (not one left by an earlier line step). Undo
// deletes the end point first, then the centre.
TEST_F(DrawTest, ArcStepStoresCentreAndUndoDeletesBoth) {
  CgPointLQ* a = Store(L"A", 0, 0, 5, L"KERB");
  Store(L"X", 500, 500, 0, L"OTHER");
  CDrawToolbar* bar = Open(Store(L"X0", 400, 400, 0, L"OLD"));
  ASSERT_NE(bar, nullptr);
  names.names = {L"L1"};
  bar->SetMode(0);
  bar->SetDistance(1.0);
  bar->SetDirection(0.0);
  bar->OnStore();  // a line step from X0: its attributes must not reach the arc's end point
  bar->SetStartName(L"A");
  bar->SetMode(1);
  bar->SetArcKind(0);
  bar->SetRotation(0);
  bar->SetDirection(0.0);
  bar->SetRadius(10.0);
  bar->SetArcValue(90.0);
  bar->RefreshFields();
  ASSERT_EQ(bar->IsPreviewValid(), 1);
  records.records.clear();
  names.names = {L"C1", L"E1"};
  bar->OnStore();
  ASSERT_NE(Point(L"C1"), nullptr);
  ASSERT_NE(Point(L"E1"), nullptr);
  EXPECT_NEAR(Point(L"C1")->getEasting(), 10.0, 1e-9);
  EXPECT_NEAR(Point(L"E1")->getNorthing(), 10.0, 1e-9);
  EXPECT_NEAR(Point(L"E1")->getEasting(), 10.0, 1e-9);
  EXPECT_EQ(Point(L"E1")->getCode(), CString(L"KERB"));
  EXPECT_EQ(records.records, (std::vector<CString>{L"SP,C1", L"OB,A,E1"}));
  using N = std::vector<std::pair<short, CString>>;
  EXPECT_EQ(Nodes(bar->GetCurrentFigure()), (N{{0, L"A"}, {1, L"C1"}, {0, L"E1"}}));
  EXPECT_NEAR(bar->GetDirection(), 90.0, 1e-7);
  bar->OnUndo();
  EXPECT_EQ(records.records, (std::vector<CString>{L"SP,C1", L"OB,A,E1", L"DP,E1", L"DP,C1"}));
  EXPECT_EQ(Point(L"C1"), nullptr);
  EXPECT_EQ(Point(L"E1"), nullptr);
  (void)a;
}

// A step whose end point cannot be stored leaves nothing: the centre it stored goes again, and
// nothing is written.
TEST_F(DrawTest, ArcStepIsAllOrNothing) {
  Store(L"A", 0, 0);
  Store(L"TAKEN", 900, 900);
  CDrawToolbar* bar = Open(Point(L"A"));
  ASSERT_NE(bar, nullptr);
  bar->SetMode(1);
  bar->SetDirection(0.0);
  bar->SetRadius(10.0);
  bar->SetArcValue(90.0);
  bar->RefreshFields();
  records.records.clear();
  names.names = {L"C1", L"TAKEN"};
  bar->OnStore();
  EXPECT_EQ(Point(L"C1"), nullptr);
  EXPECT_TRUE(records.records.empty());
  EXPECT_EQ(bar->UndoCount(), 0u);
  EXPECT_EQ(bar->GetCurrentFigure(), nullptr);
}

// An end point within 1 mm of a job point: Yes ties the step to it. Undo leaves that point.
TEST_F(DrawTest, TakenPointIsNeverDeletedByUndo) {
  Store(L"A", 0, 0);
  Store(L"P", 10.0004, 0);
  CDrawToolbar* bar = Open(Point(L"A"));
  ASSERT_NE(bar, nullptr);
  names.names = {L"NEW"};
  dialogs.yes = 1;
  bar->SetMode(0);
  bar->SetDistance(10.0);
  bar->SetDirection(0.0);
  bar->RefreshFields();
  bar->OnStore();
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(Point(L"NEW"), nullptr);
  EXPECT_EQ(records.records, (std::vector<CString>{L"OB,A,P"}));
  EXPECT_EQ(bar->GetStartName(), CString(L"P"));
  EXPECT_EQ(names.names.size(), 1u);  // the next point name was not used
  bar->OnUndo();
  EXPECT_NE(Point(L"P"), nullptr);
  EXPECT_EQ(records.records.size(), 1u);
  EXPECT_EQ(bar->GetStartName(), CString(L"A"));
}

// Mode 4 joins existing points: a centre kind needs the third point first; undo removes only
// the line work.
TEST_F(DrawTest, JoinNeedsItsPointsAndUndoKeepsThem) {
  Store(L"A", 0, 0);
  Store(L"B", 0, 20);
  Store(L"C", 0, 10);
  CDrawToolbar* bar = Open(Point(L"A"));
  ASSERT_NE(bar, nullptr);
  bar->SetMode(4);
  bar->SetConnectKind(1);
  bar->SetSecondName(L"B");
  EXPECT_EQ(bar->UndoCount(), 0u);
  bar->SetThirdName(L"C");
  bar->SetSecondName(L"B");
  ASSERT_EQ(bar->UndoCount(), 1u);
  using N = std::vector<std::pair<short, CString>>;
  EXPECT_EQ(Nodes(bar->GetCurrentFigure()), (N{{0, L"A"}, {1, L"C"}, {0, L"B"}}));
  EXPECT_EQ(bar->GetStartName(), CString(L"B"));
  const int count = points_->PointCount();
  bar->OnUndo();
  EXPECT_EQ(points_->PointCount(), count);
  EXPECT_TRUE(records.records.empty());
  EXPECT_EQ(bar->GetStartName(), CString(L"A"));
}

// The store through the point dialog: a cancel in a line mode commits nothing; a store is
// linked and recorded like a plain store.
TEST_F(DrawTest, StoreWithDialogCommitsOnlyWhatTheDialogStored) {
  Store(L"A", 0, 0);
  CDrawToolbar* bar = Open(Point(L"A"));
  ASSERT_NE(bar, nullptr);
  bar->SetMode(0);
  bar->SetDistance(4.0);
  bar->SetDirection(90.0);
  bar->RefreshFields();
  names.names = {L"B"};
  dialogs.store = 0;
  bar->OnStoreWithDialog();
  EXPECT_EQ(bar->UndoCount(), 0u);
  EXPECT_TRUE(records.records.empty());
  dialogs.store = 1;
  bar->OnStoreWithDialog();
  EXPECT_EQ(dialogs.storeFlags.back(), 0x1064u);
  ASSERT_NE(Point(L"B"), nullptr);
  EXPECT_NEAR(Point(L"B")->getEasting(), 4.0, 1e-9);
  EXPECT_EQ(records.records, (std::vector<CString>{L"OB,A,B"}));
  EXPECT_EQ(bar->GetStartName(), CString(L"B"));
  bar->OnUndo();
  EXPECT_EQ(Point(L"B"), nullptr);
}

// An end direction that is undefined gives no step: the store does nothing until one is typed.
TEST_F(DrawTest, UndefinedDirectionGivesNoStep) {
  Store(L"A", 0, 0);
  figure_rec* fig = figures.NewFigureRecord();
  PNT p;
  crds_initPnt(&p);
  crds_copyText(p.name, L"A", 33);
  figures.AddPoint(&p, 2332, nullptr, fig, 0);
  auto* bar = dynamic_cast<CDrawToolbar*>(frame_->ActivateDrawTool(1, nullptr, fig));
  ASSERT_NE(bar, nullptr);
  bar->SetMode(0);
  bar->SetDistance(10.0);
  bar->RefreshFields();
  EXPECT_EQ(bar->IsPreviewValid(), 0);
  const int count = points_->PointCount();
  bar->OnStore();
  EXPECT_EQ(points_->PointCount(), count);
  bar->SetDirection(45.0);
  bar->RefreshFields();
  EXPECT_EQ(bar->IsPreviewValid(), 1);
}

// Laser readings store only while the tool is up and only once each.
TEST_F(DrawTest, LaserReadingStoresOnceWhileActive) {
  Store(L"A", 0, 0);
  CDrawToolbar* bar = Open(Point(L"A"));
  ASSERT_NE(bar, nullptr);
  bar->SetMode(0);
  bar->SetDirection(0.0);
  names.names = {L"B", L"C"};
  records.laserDistance = 12.5;
  records.serial = 7;
  const UINT msg = RegisterWindowMessage(L"T2_Message");
  bar->SendMessage(msg, 0, 0);
  ASSERT_NE(Point(L"B"), nullptr);
  EXPECT_NEAR(Point(L"B")->getNorthing(), 12.5, 1e-9);
  bar->SendMessage(msg, 0, 0);  // the same reading again
  EXPECT_EQ(Point(L"C"), nullptr);
  frame_->ActivateDrawTool(0, nullptr, nullptr);
  records.serial = 8;
  bar->SendMessage(msg, 0, 0);  // after the tool closed
  EXPECT_EQ(Point(L"C"), nullptr);
}

TEST_F(DrawTest, CloseRestoresTheModeAndClearsThePreview) {
  Store(L"A", 0, 0);
  CDrawToolbar* bar = Open(Point(L"A"));
  ASSERT_NE(bar, nullptr);
  bar->SetDistance(5.0);
  bar->RefreshFields();
  EXPECT_GT(SketchItems("drawtoolbar"), 0);
  bar->OnClose();
  EXPECT_EQ(frame_->GetUIMode(), 3);
  EXPECT_LE(SketchItems("drawtoolbar"), 0);
}

// --- the baseline tool bar -----------------------------------------------------------------------

class BaselineTest : public DrawTest {
 protected:
  CBaselineToolbar* OpenBaseline() {
    auto* bar = dynamic_cast<CBaselineToolbar*>(frame_->ActivateBaselineTool(1));
    EXPECT_NE(bar, nullptr);
    EXPECT_EQ(frame_->GetUIMode(), 24);
    return bar;
  }
  // A baseline from A (0, 0) north to B (100, 0), station 30 and offset 5 to the right.
  CBaselineToolbar* OpenNorthBaseline() {
    Store(L"A", 0, 0);
    Store(L"B", 100, 0);
    CBaselineToolbar* bar = OpenBaseline();
    if (!bar) return nullptr;
    bar->SetFirstName(L"A");
    bar->SetSecondName(L"B");
    bar->SetStation(L"30");
    bar->SetOffset(L"5");
    bar->SetSide(1);
    return bar;
  }
};

TEST_F(BaselineTest, PointsByStationAndOffset) {
  Store(L"A", 0, 0, 7.5);
  Store(L"B", 100, 0);
  CBaselineToolbar* bar = OpenBaseline();
  ASSERT_NE(bar, nullptr);
  bar->SetFirstName(L"A");
  bar->SetSecondName(L"B");
  struct Case {
    const wchar_t *station, *offset;
    int right;
    double n, e;
  } cases[] = {{L"30", L"5", 1, 30, 5},
               {L"30", L"5", 0, 30, -5},
               {L"-10", L"0", 1, -10, 0},
               {L"120", L"2", 0, 120, -2},
               {L"0", L"0", 1, 0, 0}};
  for (const Case& c : cases) {
    bar->SetStation(c.station);
    bar->SetOffset(c.offset);
    bar->SetSide(c.right);
    PNT p, foot;
    crds_initPnt(&p);
    crds_initPnt(&foot);
    ASSERT_EQ(bar->ComputePoint(&p, &foot), 1);
    EXPECT_NEAR(p.N, c.n, 1e-9);
    EXPECT_NEAR(p.E, c.e, 1e-9);
    EXPECT_NEAR(p.Z, 7.5, 1e-9);
    EXPECT_NEAR(foot.N, c.n, 1e-9);
    EXPECT_NEAR(foot.E, 0.0, 1e-9);
  }
  // The same point twice is no baseline.
  bar->SetSecondName(L"A");
  PNT p;
  crds_initPnt(&p);
  EXPECT_EQ(bar->ComputePoint(&p, nullptr), 0);
  EXPECT_EQ(bar->CanStore(), 0);
}

// The preview's marks stand on their points in the map's local frame, also when its origin
// lies far from the job's points.
TEST_F(BaselineTest, PreviewMarksStandOnTheirPoints) {
  model_->Reset();
  double far[3] = {5000.0, 9000.0, 0.0};
  model_->ToLocal(far);
  CBaselineToolbar* bar = OpenNorthBaseline();
  ASSERT_NE(bar, nullptr);
  const std::string markers = PathOf(view_->GetWorkareaKey()) + "/markers/";
  struct Mark {
    const char* segment;
    double e, n;
  } marks[] = {{"0/2742", 0, 0}, {"1/2743", 0, 100}, {"2/521", 5, 30}};
  for (const Mark& m : marks) {
    HPoint lo, hi;
    ASSERT_TRUE(HC_Compute_Circumcuboid((markers + m.segment).c_str(), &lo, &hi)) << m.segment;
    EXPECT_NEAR((lo.x + hi.x) / 2.0, model_->ToLocalX(m.e), 1e-3) << m.segment;
    EXPECT_NEAR((lo.y + hi.y) / 2.0, model_->ToLocalY(m.n), 1e-3) << m.segment;
  }
}

// Random baselines against the projection onto the line.
TEST_F(BaselineTest, RandomBaselinesMatchTheProjection) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> u(-500.0, 500.0);
  CBaselineToolbar* bar = OpenBaseline();
  ASSERT_NE(bar, nullptr);
  for (int i = 0; i < 20; ++i) {
    const double n1 = u(rng), e1 = u(rng), n2 = u(rng), e2 = u(rng), s = u(rng), o = std::fabs(u(rng));
    const CString a = CString(L"P") + std::to_wstring(2 * i).c_str(),
                  b = CString(L"P") + std::to_wstring(2 * i + 1).c_str();
    Store(a, n1, e1);
    Store(b, n2, e2);
    bar->SetFirstName(a);
    bar->SetSecondName(b);
    CString st, of;
    st.Format(L"%.6f", s);
    of.Format(L"%.6f", o);
    bar->SetStation(st);
    bar->SetOffset(of);
    bar->SetSide(i % 2);
    PNT p;
    crds_initPnt(&p);
    ASSERT_EQ(bar->ComputePoint(&p, nullptr), 1);
    const double len = std::hypot(n2 - n1, e2 - e1), un = (n2 - n1) / len, ue = (e2 - e1) / len;
    const double so = (i % 2 ? 1.0 : -1.0) * bar->GetOffset(), ss = bar->GetStation();
    // Right of the direction is (ue, -un) in (northing, easting) terms turned clockwise.
    EXPECT_NEAR(p.N, n1 + ss * un - so * ue, 1e-6);
    EXPECT_NEAR(p.E, e1 + ss * ue + so * un, 1e-6);
  }
}

// A stored baseline point gets the note first, then its store-point record; a cancelled dialog
// writes nothing.
TEST_F(BaselineTest, StoreWritesNoteThenStorePoint) {
  CBaselineToolbar* bar = OpenNorthBaseline();
  ASSERT_NE(bar, nullptr);
  dialogs.store = 0;
  EXPECT_EQ(bar->OnStorePoint(), 0);
  EXPECT_TRUE(records.records.empty());
  dialogs.store = 1;
  ASSERT_EQ(bar->OnStorePoint(), 1);
  ASSERT_EQ(records.records.size(), 2u);
  EXPECT_EQ(records.records[0].Find(L"--"), 0);
  EXPECT_GE(records.records[0].Find(L"A"), 0);
  EXPECT_EQ(records.records[1].Find(L"SP,"), 0);
  EXPECT_EQ(dialogs.storeFlags.back(), 1u);
  bar->OnClose();
  EXPECT_EQ(frame_->GetUIMode(), 3);
}

}  // namespace
