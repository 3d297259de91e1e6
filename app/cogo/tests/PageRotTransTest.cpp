// The rotate, translate and scale page on a small job: the point operations, the three passes
// with pivots taken at their moved places, control points left out of every pass, whole
// points put back by undo, the restart question and the values that switch an operation off.

#include <cmath>

#include "app/cogo/PageRotTrans.h"
#include "app/mapview/tests/MapToolsFixture.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/LoadStr.h"
#include "tools/calc/DCalc.h"

namespace {
using maptools_test::MapToolsTest;

PNT At(const wchar_t* name, double e, double n, double z = kNullValue) {
  PNT p;
  crds_initPnt(&p);
  crds_copyText(p.name, name, 33);
  p.E = e, p.N = n, p.Z = z;
  return p;
}

class Raw : public maptools_test::FakeRaw {
 public:
  void WriteAdjustedPoint(const PNT& p) override { adjusted.push_back(p.name); }
  std::vector<CString> adjusted;
};

class FakeSetup : public tw::jobdata::SurveySeam {
 public:
  int SetupRole(const CString& name) override { return name == occupied ? 1 : 0; }
  void ClearSetup() override { ++cleared; }
  CString occupied;
  int cleared = 0;
};

class RotTrans : public MapToolsTest {
 protected:
  void SetUp() override {
    MapToolsTest::SetUp();
    tw::jobdata::SetRawFileSeam(&raw_);
    tw::jobdata::SetSurveySeam(&setup_);
    // The grid is made once the fixture has started the window system.
    grid_ = std::make_unique<CGridCtrl>();
    CWnd* parent = frame_;
    ASSERT_TRUE(grid_->Create(CRect(0, 0, 300, 200), parent, 1150));
  }
  void TearDown() override {
    if (grid_->GetSafeHwnd()) grid_->DestroyWindow();
    grid_.reset();
    tw::jobdata::SetSurveySeam(nullptr);
    MapToolsTest::TearDown();
  }
  // Selects the rows of the named points in a browse over the job's table.
  void Select(std::initializer_list<const wchar_t*> names) {
    CgPointsLQ& points = *points_->GetPoints();
    points.SetupBrowseGrid(grid_.get(), 0);
    for (int row = 1; row < grid_->GetRowCount(); ++row) {
      ASSERT_EQ(points.Table().RelateGoto(row), 1);
      CString name;
      points.Table().ReadName(name);
      for (const wchar_t* n : names)
        if (name == n) grid_->SetItemState(row, 1, GVIS_SELECTED);
    }
  }
  PNT Get(const wchar_t* name) {
    PNT p;
    crds_initPnt(&p);
    if (CgPointLQ* found = points_->NameLookup(name)) found->getPnt(&p);
    return p;
  }
  Raw raw_;
  FakeSetup setup_;
  std::unique_ptr<CGridCtrl> grid_;
};

TEST(RotTransOperations, PointOperationsInThePlane) {
  // A scale factor in use must not change the pivot distance of a rotated point.
  double factor = 0.9996;
  cogoCalc_setScaleFactor(&factor);
  dcalc_applyScaleFactor(1);
  const PNT pivot = At(L"P", 100, 200);
  struct Case {
    double e, n, angle, wantE, wantN;
  } cases[] = {{100, 210, 90, 110, 200}, {110, 200, 90, 100, 190}, {100, 210, -90, 90, 200}, {103, 204, 180, 97, 196}};
  for (const Case& c : cases) {
    PNT p = At(L"A", c.e, c.n, 7.5);
    CPageRotTrans::RotatePoint(pivot, c.angle, p);
    EXPECT_NEAR(p.E, c.wantE, 1e-9) << c.angle;
    EXPECT_NEAR(p.N, c.wantN, 1e-9) << c.angle;
    EXPECT_EQ(p.Z, 7.5);
  }
  double one = 1.0;
  cogoCalc_setScaleFactor(&one);
  dcalc_applyScaleFactor(0);

  // The pivot itself, and a point without plan coordinates, stay; so for scaling.
  PNT self = At(L"P", 100, 200), bare = At(L"B", kNullValue, kNullValue, 3);
  CPageRotTrans::RotatePoint(pivot, 45, self);
  CPageRotTrans::ScalePoint(pivot, 2, bare);
  EXPECT_EQ(self.E, 100);
  EXPECT_EQ(bare.E, kNullValue);
  PNT s = At(L"S", 110, 190, 5);
  CPageRotTrans::ScalePoint(pivot, 2, s);
  EXPECT_NEAR(s.E, 120, 1e-12);
  EXPECT_NEAR(s.N, 180, 1e-12);
  EXPECT_EQ(s.Z, 5);

  // A shift adds to defined coordinates only.
  PNT shift = At(L"", 1, 2, 3), noZ = At(L"Z", 10, 20);
  CPageRotTrans::TranslatePoint(shift, noZ);
  EXPECT_EQ(noZ.E, 11);
  EXPECT_EQ(noZ.N, 22);
  EXPECT_EQ(noZ.Z, kNullValue);
}

TEST_F(RotTrans, ThreePassesTakePivotsAtTheirMovedPlacesAndUndoPutsWholePointsBack) {
  Store(L"1", 0, 0, 10);    // rotation pivot
  Store(L"2", 10, 0, 11);   // 10 north of the pivot
  Store(L"3", 0, 10, 12);   // 10 east: the scale pivot, itself selected
  Store(L"4", 50, 50, 13);  // not selected
  points_->NameLookup(L"2")->setPntSurv(3);
  points_->NameLookup(L"2")->setRole(crds_roleMeas());
  points_->NameLookup(L"2")->setCode(L"FENCE");
  Select({L"1", L"2", L"3"});
  CPageRotTrans page(CPageRotTrans::kTemplate);
  page.Restart(grid_.get());
  page.EnterField(CPageRotTrans::kRotPivot, L"1");
  page.EnterField(CPageRotTrans::kAngle, L"90");
  page.EnterField(CPageRotTrans::kShift0, L"100");  // first axis (northing in N,E order) ...
  page.EnterField(CPageRotTrans::kShift1, L"100");
  page.EnterField(CPageRotTrans::kShiftZ, L"-1");
  page.EnterField(CPageRotTrans::kScalePivot, L"3");
  page.EnterField(CPageRotTrans::kScale, L"2");
  page.OnOK();

  // Pass 1 turns 2 to the east and 3 to the south of the pivot; pass 2 shifts all three by
  // 100/100/-1; pass 3 scales about 3 where pass 2 left it.
  const PNT p1 = Get(L"1"), p2 = Get(L"2"), p3 = Get(L"3");
  EXPECT_NEAR(p1.E, 100, 1e-9);
  EXPECT_NEAR(p1.N, 110, 1e-9);
  EXPECT_NEAR(p3.E, 100, 1e-9);
  EXPECT_NEAR(p3.N, 90, 1e-9);
  // 2 after passes 1-2: (110, 100); scaled by 2 about (100, 90): (120, 110).
  EXPECT_NEAR(p2.E, 120, 1e-9);
  EXPECT_NEAR(p2.N, 110, 1e-9);
  EXPECT_NEAR(p2.Z, 10, 1e-9);
  EXPECT_NEAR(Get(L"4").E, 50, 0);
  EXPECT_EQ(raw_.adjusted, (std::vector<CString>{L"1", L"2", L"3"}));
  ASSERT_FALSE(raw_.records.empty());
  EXPECT_EQ(raw_.records.front(), L"--" + CString(CLoadStr(23419)));
  CString done;
  done.Format(CLoadStr(23433).GetString(), 3);
  EXPECT_EQ(questions.Messages().back(), done);
  EXPECT_EQ(page.UndoCount(), 3);

  // Undo brings back coordinates, code and survey type.
  page.Undo();
  EXPECT_EQ(questions.Questions().back(), CString(CLoadStr(23446)));
  const PNT back = Get(L"2");
  EXPECT_EQ(back.E, 0);
  EXPECT_EQ(back.N, 10);
  EXPECT_EQ(back.Z, 11);
  EXPECT_STREQ(back.code, L"FENCE");
  EXPECT_EQ(points_->NameLookup(L"2")->getPntSurv(), 3);
  EXPECT_EQ(points_->NameLookup(L"2")->getRole(), crds_roleMeas());
  page.Undo();
  EXPECT_EQ(questions.Messages().back(), CString(CLoadStr(23450)));
}

TEST_F(RotTrans, ControlPointsAreLeftOutOfEveryPassAndNamed) {
  Store(L"1", 0, 0);
  Store(L"2", 10, 0);
  Store(L"CP", 20, 0);
  points_->NameLookup(L"CP")->setRole(7);
  Store(L"9", 30, 0);
  Select({L"2", L"CP", L"9"});
  setup_.occupied = L"9";
  CPageRotTrans page(CPageRotTrans::kTemplate);
  page.Restart(grid_.get());
  page.EnterField(CPageRotTrans::kRotPivot, L"1");
  page.EnterField(CPageRotTrans::kAngle, L"180");
  page.OnOK();
  EXPECT_EQ(page.Refused(), std::vector<CString>{L"CP"});
  EXPECT_NEAR(Get(L"2").N, -10, 1e-9);
  EXPECT_NEAR(Get(L"9").N, -30, 1e-9);
  EXPECT_EQ(Get(L"CP").N, 20);
  EXPECT_EQ(raw_.adjusted, (std::vector<CString>{L"2", L"9"}));
  // The refusal is in the closing message, which comes before the setup's notice.
  ASSERT_GE(questions.Messages().size(), 2u);
  const std::vector<CString> messages = questions.Messages();
  const CString& message = messages[messages.size() - 2];
  EXPECT_GE(message.Find(L"\n1 point was not moved (control points are never overwritten): CP"), 0)
      << message.GetString();
  EXPECT_EQ(message.Find(CString(CLoadStr(25087))), -1);
  // The occupied point moved: the setup is cleared and the surveyor told.
  EXPECT_EQ(setup_.cleared, 1);
  EXPECT_EQ(questions.Messages().back(), CString(CLoadStr(23445)));
}

TEST_F(RotTrans, ValuesThatSwitchOperationsOff) {
  Store(L"1", 0, 0);
  Store(L"2", 10, 0);
  Store(L"3", 0, 10);
  Select({L"2"});
  struct Case {
    const wchar_t* field;
    const wchar_t* text;
    int moved;  // -1 nothing applies
  } cases[] = {
      {L"angle", L"0.000001", -1},  {L"angle", L"0.0001", 1}, {L"scale", L"1.00000001", -1},
      {L"scale", L"1.00000002", 1}, {L"from-to", L"1", -1},   {L"from-to", L"3", 1},
  };
  for (const Case& c : cases) {
    CPageRotTrans page(CPageRotTrans::kTemplate);
    page.Restart(grid_.get());
    raw_.records.clear();
    if (CString(c.field) == L"angle") {
      page.EnterField(CPageRotTrans::kRotPivot, L"1");
      page.EnterField(CPageRotTrans::kAngle, c.text);
    } else if (CString(c.field) == L"scale") {
      page.EnterField(CPageRotTrans::kScalePivot, L"1");
      page.EnterField(CPageRotTrans::kScale, c.text);
    } else {
      page.EnterField(CPageRotTrans::kFromPoint, L"1");
      page.EnterField(CPageRotTrans::kToPoint, c.text);
    }
    EXPECT_EQ(page.ApplyTransform(), c.moved) << c.field << " " << c.text;
    EXPECT_EQ(raw_.records.empty(), c.moved < 0) << c.field << " " << c.text;
    if (c.moved > 0) page.Undo();
  }

  // Azimuth pairs rotate by their difference in (-180, 180].
  struct Az {
    const wchar_t *from, *to;
    double angle;
  } azimuths[] = {{L"350", L"10", 20}, {L"10", L"350", -20}, {L"0", L"180", 180}, {L"90", L"270", 180}};
  for (const Az& a : azimuths) {
    CPageRotTrans page(CPageRotTrans::kTemplate);
    page.SetRotationForm(1);
    page.EnterField(CPageRotTrans::kRotPivot, L"1");
    page.EnterField(CPageRotTrans::kFromAzimuth, a.from);
    page.EnterField(CPageRotTrans::kToAzimuth, a.to);
    page.ApplyTransform();
    EXPECT_NEAR(page.GetRotationAngle(), a.angle, 1e-9) << a.from << " " << a.to;
  }
}

TEST_F(RotTrans, NeutralValuesDoNothingAndAnEmptyGridMovesNone) {
  Store(L"1", 0, 0);
  CPageRotTrans page(CPageRotTrans::kTemplate);
  page.Restart(grid_.get());
  page.OnOK();
  EXPECT_TRUE(raw_.records.empty());
  EXPECT_TRUE(questions.Messages().empty());

  // A grid of only the header row: the passes run over nothing and report 0.
  grid_->SetRowCount(1);
  page.EnterField(CPageRotTrans::kRotPivot, L"1");
  page.EnterField(CPageRotTrans::kAngle, L"10");
  EXPECT_EQ(page.ApplyTransform(), 0);
  CString none;
  none.Format(CLoadStr(23433).GetString(), 0);
  EXPECT_EQ(questions.Messages().back(), none);
}

TEST_F(RotTrans, RestartAsksFromTheSecondUseAndAScaleOfZeroIsRefused) {
  Store(L"1", 0, 0);
  CPageRotTrans page(CPageRotTrans::kTemplate);
  page.Restart(grid_.get());
  EXPECT_TRUE(questions.Questions().empty());
  page.EnterField(CPageRotTrans::kRotPivot, L"1");
  page.EnterField(CPageRotTrans::kAngle, L"30");
  for (const wchar_t* bad : {L"0", L"-2", L"abc"}) {
    page.EnterField(CPageRotTrans::kScale, L"1.5");
    page.EnterField(CPageRotTrans::kScale, bad);
    EXPECT_EQ(page.GetScaleFactor(), 1.5) << bad;
    EXPECT_EQ(questions.Messages().back(), CString(CLoadStr(63100))) << bad;
  }
  questions.otherwise = 0;
  page.Restart(grid_.get());
  ASSERT_EQ(questions.Questions().size(), 1u);
  EXPECT_EQ(questions.Questions()[0], CString(CLoadStr(23418)));
  EXPECT_EQ(page.GetRotationAngle(), 30);
  EXPECT_EQ(page.FieldText(CPageRotTrans::kRotPivot), L"1");
  questions.otherwise = 1;
  page.Restart(grid_.get());
  EXPECT_EQ(page.GetRotationAngle(), 0);
  EXPECT_EQ(page.GetScaleFactor(), 1.0);
  EXPECT_TRUE(page.FieldText(CPageRotTrans::kRotPivot).IsEmpty());
}

}  // namespace
