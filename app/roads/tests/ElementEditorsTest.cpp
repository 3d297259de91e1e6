// The element editors through the alignment editor: line rows and their end-point rules, the
// curve methods' editable rows and solved values against closed forms, spirals, the
// spiral-curve-spiral group, failed solves that keep OK off, and the sample road of another
// program entered by hand.

#include <cmath>
#include <memory>

#include "app/jobdata/GeometryLQ.h"
#include "app/roads/AlignEditor.h"
#include "app/roads/CurveEditor.h"
#include "app/roads/LineEditor.h"
#include "app/roads/SCSEditor.h"
#include "app/roads/SpiralEditor.h"
#include "app/roads/tests/EditorsTestSupport.h"
#include "tools/model/PointType.h"

using namespace editors_test;

namespace {

constexpr double kPi = 3.14159265358979323846;

class ElementEditorsTest : public RoadsTest {
 protected:
  void SetUp() override {
    RoadsTest::SetUp();
    editor = std::make_unique<CAlignEditor>();
    tw::jobdata::GetModelSettings().curveUpdateMode = 1;
  }
  void TearDown() override {
    if (editor->GetSafeHwnd()) editor->DestroyWindow();
    editor.reset();
    RoadsTest::TearDown();
  }
  AlignmentLQ* Road(double north, double east, double staStart = 0.0) {
    AlignmentLQ* a = NewAlignment(L"Road", staStart);
    auto* start = new Start();
    start->setNorthing(north);
    start->setEasting(east);
    a->setStart(start);
    editor->Open(a, &owner);
    return a;
  }
  std::vector<Object*> Elements(AlignmentLQ* a) {
    std::vector<Object*> v;
    ObjectCollection& list = Geometry(a).GeomList();
    for (POSITION pos = list.GetHeadPosition(); pos;) v.push_back(list.GetNext(pos));
    return v;
  }
  double Cell(CElementEditor& e, int row) { return Number(e.Grid().GetItemText(row, 1)); }
  double AngleCell(CElementEditor& e, int row) { return ui.unit.ParseAngle(e.Grid().GetItemText(row, 1)); }
  bool ReadOnly(CElementEditor& e, int row) { return !e.Grid().IsCellEditable(row, 1); }
  bool OkEnabled(CXGDialog& d) { return d.GetKey(0) && d.GetKey(0)->IsWindowEnabled(); }
  std::unique_ptr<CAlignEditor> editor;
};

TEST_F(ElementEditorsTest, LineRowsPlaceTheEndAndFollowANamedPoint) {
  Store(L"P1", 600.0, 1100.0, 4.0);
  AlignmentLQ* a = Road(500.0, 1000.0, 10.0);
  Command(*editor, CAlignEditor::kAddLine);
  CLineEditor& le = editor->GetLineEditor();
  LineLQ* line = le.GetLine();
  ASSERT_NE(line, nullptr);
  for (int r = CLineEditor::kStartStation; r <= CLineEditor::kStartEast; ++r) EXPECT_TRUE(ReadOnly(le, r)) << r;
  for (int r = CLineEditor::kDir; r <= CLineEditor::kEndPoint; ++r) EXPECT_FALSE(ReadOnly(le, r)) << r;
  // A tap on an editable value cell starts an edit; on a read-only one it does not.
  Click(le, CLineEditor::kStartNorth, 1);
  EXPECT_EQ(le.Grid().GetEditWnd(), nullptr);
  Click(le, CLineEditor::kLength, 1);
  EXPECT_NE(le.Grid().GetEditWnd(), nullptr);
  le.Grid().CancelEditing();

  Edit(le, CLineEditor::kDir, 1, L"45");
  Edit(le, CLineEditor::kLength, 1, L"100");
  EXPECT_NEAR(Cell(le, CLineEditor::kEndNorth), 500.0 + 100.0 / std::sqrt(2.0), 1e-3);
  EXPECT_NEAR(Cell(le, CLineEditor::kEndEast), 1000.0 + 100.0 / std::sqrt(2.0), 1e-3);
  EXPECT_NEAR(Cell(le, CLineEditor::kEndStation), 110.0, 1e-6);
  // An empty or unreadable length is ignored.
  Edit(le, CLineEditor::kLength, 1, L"");
  EXPECT_DOUBLE_EQ(line->getLength(), 100.0);
  // An end station below the start: negative length, end behind the start.
  Edit(le, CLineEditor::kEndStation, 1, L"-10");
  EXPECT_DOUBLE_EQ(line->getLength(), -20.0);
  EXPECT_LT(line->getEnd()->getNorthing(), 500.0);
  // A named job point: the end follows it; an unknown name changes nothing.
  Edit(le, CLineEditor::kEndPoint, 1, L"ZZ");
  EXPECT_FALSE(line->getEnd()->hasValue_PntRef());
  Edit(le, CLineEditor::kEndPoint, 1, L"P1");
  EXPECT_EQ(line->getEnd()->getPntRef(), CString(L"P1"));
  EXPECT_NEAR(Cell(le, CLineEditor::kEndNorth), 600.0, 1e-6);
  EXPECT_NEAR(Cell(le, CLineEditor::kEndEast), 1100.0, 1e-6);
  EXPECT_NEAR(line->getLength(), 100.0 * std::sqrt(2.0), 1e-6);
  // Typed end coordinates drop the reference.
  Edit(le, CLineEditor::kEndEast, 1, L"1000");
  EXPECT_FALSE(line->getEnd()->hasValue_PntRef());
  EXPECT_NEAR(line->getLength(), 100.0, 1e-6);
  EXPECT_NEAR(line->getDir(), 0.0, 1e-9);
  // The end point picked on the map: the editor hides, the pick answers, the end follows.
  Click(le, CLineEditor::kEndPoint, 0);
  EXPECT_EQ(ui.pickPrompt, CString(L"Tap the end point of the line"));
  EXPECT_FALSE(le.IsWindowVisible());
  ASSERT_NE(ui.pickCallback, nullptr);
  ui.pickCallback(tw::roads::kPointPicked, points->NameLookup(L"P1"));
  EXPECT_TRUE(le.IsWindowVisible());
  EXPECT_EQ(ui.picks.back(), 0);  // the tool is switched off
  EXPECT_EQ(line->getEnd()->getPntRef(), CString(L"P1"));
  le.OnOK();
  ASSERT_EQ(Elements(a).size(), 1u);

  // Cancel after edits restores every value, the reference included.
  Click(*editor, 1, 0);
  editor->EditElement();
  Edit(le, CLineEditor::kLength, 1, L"5");
  Edit(le, CLineEditor::kEndNorth, 1, L"0");
  le.OnCancel();
  EXPECT_EQ(line->getEnd()->getPntRef(), CString(L"P1"));
  EXPECT_NEAR(line->getEnd()->getNorthing(), 600.0, 1e-9);
  EXPECT_NEAR(line->getLength(), 100.0 * std::sqrt(2.0), 1e-6);
}

TEST_F(ElementEditorsTest, CurveMethodsDecideTheEditableRows) {
  Road(0.0, 0.0);
  Command(*editor, CAlignEditor::kAddCurve);
  CCurveEditor& ce = editor->GetCurveEditor();
  struct Case {
    int item;
    unsigned word;
    std::vector<int> editable, readOnly;
  } cases[] = {
      {2,
       2105,
       {CCurveEditor::kLength, CCurveEditor::kRadius, CCurveEditor::kRot, CCurveEditor::kDirStart},
       {CCurveEditor::kChord, CCurveEditor::kDelta, CCurveEditor::kDegreeChord, CCurveEditor::kTangent,
        CCurveEditor::kCenterNorth}},
      {7, 2633, {CCurveEditor::kChord, CCurveEditor::kDegreeChord}, {CCurveEditor::kRadius, CCurveEditor::kLength}},
      {11,
       15,
       {CCurveEditor::kCenterName, CCurveEditor::kCenterNorth, CCurveEditor::kCenterEast, CCurveEditor::kEndName,
        CCurveEditor::kEndNorth, CCurveEditor::kEndEast},
       {CCurveEditor::kStartName, CCurveEditor::kStartStation, CCurveEditor::kStartNorth, CCurveEditor::kStartEast,
        CCurveEditor::kRadius}},
      {12, 3083, {CCurveEditor::kDelta, CCurveEditor::kCenterEast}, {CCurveEditor::kEndNorth, CCurveEditor::kChord}},
  };
  for (const Case& c : cases) {
    ce.OnMethodChange(c.item);
    EXPECT_EQ(ce.GetWorkingCopy()->GetCalcMethod(), c.word);
    for (int r : c.editable) EXPECT_FALSE(ReadOnly(ce, r)) << c.word << " row " << r;
    for (int r : c.readOnly) EXPECT_TRUE(ReadOnly(ce, r)) << c.word << " row " << r;
    for (int r : {CCurveEditor::kTangent, CCurveEditor::kDirEnd, CCurveEditor::kPIStation})
      EXPECT_TRUE(ReadOnly(ce, r)) << c.word << " row " << r;
  }
  ce.OnCancel();
}

TEST_F(ElementEditorsTest, CurveValuesAgreeWithClosedForms) {
  Store(L"C1", 50.0, 50.0);
  AlignmentLQ* a = Road(0.0, 0.0);
  Command(*editor, CAlignEditor::kAddCurve);
  CCurveEditor& ce = editor->GetCurveEditor();
  ui.messages.clear();
  // Radius and length (the new curve's method): the sample road's arc, R 400 and L 200.
  Edit(ce, CCurveEditor::kRadius, 1, L"400");
  Edit(ce, CCurveEditor::kLength, 1, L"200");
  EXPECT_FALSE(ce.LastSolveFailed());
  EXPECT_TRUE(OkEnabled(ce));
  EXPECT_NEAR(Cell(ce, CCurveEditor::kChord), 2 * 400 * std::sin(0.25), 1e-3);  // 197.923
  EXPECT_NEAR(AngleCell(ce, CCurveEditor::kDelta), 28.6479, 2e-4);
  EXPECT_NEAR(Cell(ce, CCurveEditor::kTangent), 400 * std::tan(0.25), 1e-3);  // 102.137
  EXPECT_NEAR(Cell(ce, CCurveEditor::kChord), 197.923, 1e-3);
  EXPECT_NEAR(Cell(ce, CCurveEditor::kTangent), 102.137, 1e-3);
  EXPECT_NEAR(AngleCell(ce, CCurveEditor::kDegreeArc), 36000.0 / (2 * kPi * 400), 2e-4);
  // Clockwise: the end direction is the start direction plus delta; counter-clockwise minus.
  const double delta = 200.0 / 400.0 * 180.0 / kPi;
  EXPECT_NEAR(ce.GetWorkingCopy()->getDirEnd(), delta, 1e-9);
  Edit(ce, CCurveEditor::kRot, 1, L"Left");
  EXPECT_EQ(ce.GetWorkingCopy()->getRot(), 2);
  EXPECT_NEAR(ce.GetWorkingCopy()->getDirEnd(), 360.0 - delta, 1e-9);
  EXPECT_EQ(ce.Grid().GetItemText(CCurveEditor::kRot, 1), CString(L"Left"));
  // Construction lines from the centre to the start and the end, in group 98.
  ASSERT_GE(ui.construction.size(), 2u);
  EXPECT_EQ(ui.construction.back().group, 98);
  EXPECT_EQ(ui.construction.back().type, 3);
  // Degree of curve by chord with a chord: R = 50 / sin(D / 2).
  ce.OnMethodChange(7);
  EXPECT_TRUE(ReadOnly(ce, CCurveEditor::kRadius));
  Edit(ce, CCurveEditor::kDegreeChord, 1, L"5");
  Edit(ce, CCurveEditor::kChord, 1, L"100");
  EXPECT_NEAR(Cell(ce, CCurveEditor::kRadius), 50.0 / std::sin(2.5 * kPi / 180.0), 1e-3);
  // Degree by arc with a length: R = 36000 / (2 pi D).
  ce.OnMethodChange(5);
  Edit(ce, CCurveEditor::kDegreeArc, 1, L"4");
  Edit(ce, CCurveEditor::kLength, 1, L"50");
  EXPECT_NEAR(Cell(ce, CCurveEditor::kRadius), 36000.0 / (2 * kPi * 4.0), 1e-3);
  // The centre by name: the typed centre easting changes only the centre and its name.
  ce.OnMethodChange(14);
  Edit(ce, CCurveEditor::kCenterName, 1, L"C1");
  EXPECT_EQ(ce.PointName(CCurveEditor::kCenterName), CString(L"C1"));
  EXPECT_NEAR(ce.GetWorkingCopy()->getCenter()->getNorthing(), 50.0, 1e-9);
  Edit(ce, CCurveEditor::kCenterEast, 1, L"60");
  EXPECT_TRUE(ce.PointName(CCurveEditor::kCenterName).IsEmpty());
  EXPECT_NEAR(ce.GetWorkingCopy()->getCenter()->getEasting(), 60.0, 1e-9);
  EXPECT_NEAR(ce.GetWorkingCopy()->getCenter()->getNorthing(), 50.0, 1e-9);
  Edit(ce, CCurveEditor::kCenterName, 1, L"NOPE");
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back(), CString(L"Curve|There is no point NOPE in the job."));
  // Cancel leaves the alignment's curve as it was: the abandoned new curve goes again.
  ce.OnCancel();
  EXPECT_TRUE(Elements(a).empty());
}

// A curve is judged once its method's values are all given: opening one, clearing a value and
// typing the first again say nothing (OK is off while the curve cannot be computed); the last
// value makes it a curve.
TEST_F(ElementEditorsTest, ACurveIsJudgedWhenItsValuesAreComplete) {
  Road(0.0, 0.0);
  ui.messages.clear();
  Command(*editor, CAlignEditor::kAddCurve);
  CCurveEditor& ce = editor->GetCurveEditor();
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().str();
  Edit(ce, CCurveEditor::kRadius, 1, L"");
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().str();
  EXPECT_FALSE(OkEnabled(ce));
  Edit(ce, CCurveEditor::kLength, 1, L"");
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().str();
  Edit(ce, CCurveEditor::kRadius, 1, L"400");
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().str();
  Edit(ce, CCurveEditor::kLength, 1, L"200");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(OkEnabled(ce));
  ce.OnCancel();
}

TEST_F(ElementEditorsTest, AFailedSolveKeepsOkOffAndWritesNothing) {
  AlignmentLQ* a = Road(0.0, 0.0);
  Command(*editor, CAlignEditor::kAddCurve);
  CCurveEditor& ce = editor->GetCurveEditor();
  Edit(ce, CCurveEditor::kRadius, 1, L"100");
  Edit(ce, CCurveEditor::kLength, 1, L"30");
  ASSERT_TRUE(OkEnabled(ce));
  ce.OnOK();
  auto* curve = dynamic_cast<CurveLQ*>(Elements(a).at(0));
  ASSERT_NE(curve, nullptr);
  // A chord longer than the diameter: the failure text, OK off, nothing written on OK.
  Click(*editor, 1, 0);
  editor->EditElement();
  ce.OnMethodChange(1);
  ui.messages.clear();
  Edit(ce, CCurveEditor::kChord, 1, L"500");
  EXPECT_TRUE(ce.LastSolveFailed());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].Left(6), CString(L"Curve|"));
  EXPECT_FALSE(OkEnabled(ce));
  ce.OnOK();
  EXPECT_EQ(editor->GetOpenEditor(), &ce);
  EXPECT_DOUBLE_EQ(curve->getChord(), 2 * 100 * std::sin(0.15));
  // A second tap on a cell being edited abandons the edit; Cancel always works.
  Click(ce, CCurveEditor::kChord, 1);
  EXPECT_NE(ce.Grid().GetEditWnd(), nullptr);
  Click(ce, CCurveEditor::kChord, 1);
  EXPECT_EQ(ce.Grid().GetEditWnd(), nullptr);
  ce.OnCancel();
  EXPECT_EQ(curve->GetCalcMethod(), 2105u);
  EXPECT_DOUBLE_EQ(curve->getLength(), 30.0);
}

TEST_F(ElementEditorsTest, SpiralAngleAndInfiniteRadii) {
  AlignmentLQ* a = Road(0.0, 0.0);
  Command(*editor, CAlignEditor::kAddSpiral);
  CSpiralEditor& se = editor->GetSpiralEditor();
  // A = 12 and R = 9 give L = A^2 / R = 16 and a spiral angle of L / (2R) = 50.93 degrees.
  Edit(se, CSpiralEditor::kRadiusStart, 1, L"INF");
  Edit(se, CSpiralEditor::kRadiusEnd, 1, L"9");
  Edit(se, CSpiralEditor::kLength, 1, L"16");
  EXPECT_FALSE(se.LastSolveFailed());
  EXPECT_EQ(se.Grid().GetItemText(CSpiralEditor::kRadiusStart, 1), CString(L"Infinite"));
  EXPECT_NEAR(AngleCell(se, CSpiralEditor::kTheta), 16.0 / 18.0 * 180.0 / kPi, 2e-4);
  for (int r = CSpiralEditor::kTheta; r < CSpiralEditor::kRows; ++r) EXPECT_TRUE(ReadOnly(se, r)) << r;
  se.OnOK();
  auto* spiral = dynamic_cast<SpiralLQ*>(Elements(a).at(0));
  ASSERT_NE(spiral, nullptr);
  EXPECT_DOUBLE_EQ(spiral->getLength(), 16.0);
  // "Infinity" in the end radius (any case, three letters count): both infinite, the solve
  // fails and OK stays off; Cancel keeps the spiral as it was.
  Click(*editor, 1, 0);
  editor->EditElement();
  ui.messages.clear();
  Edit(se, CSpiralEditor::kRadiusEnd, 1, L"iNfinity");
  EXPECT_TRUE(se.GetWorkingCopy()->radiusEndIsInfinite());
  EXPECT_TRUE(se.LastSolveFailed());
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_FALSE(OkEnabled(se));
  // An emptied length reads 0.
  Edit(se, CSpiralEditor::kLength, 1, L"");
  EXPECT_DOUBLE_EQ(se.GetWorkingCopy()->getLength(), 0.0);
  se.OnCancel();
  EXPECT_FALSE(spiral->radiusEndIsInfinite());
  EXPECT_DOUBLE_EQ(spiral->getLength(), 16.0);
}

// The sample road of another program (a line, a clothoid, an arc, a clothoid and a line),
// entered by hand: every element ends where the file says, within a millimetre.
TEST_F(ElementEditorsTest, TheSampleRoadEnteredByHandEndsWhereTheFileSays) {
  struct EN {
    double e, n;
  };
  // The sample file's element ends (easting, northing).
  const EN ends[5] = {{5150.000000000000, 4759.807621135332},
                      {5187.652266484913, 4830.352784728756},
                      {5221.839167897646, 5025.301075223637},
                      {5210.437586977566, 5104.448515045761},
                      {5157.791250255709, 5399.792997353741}};
  AlignmentLQ* a = Road(4500.0, 5000.0, 0.0);
  Command(*editor, CAlignEditor::kAddLine);
  CLineEditor& le = editor->GetLineEditor();
  Edit(le, CLineEditor::kDir, 1, L"30");
  Edit(le, CLineEditor::kLength, 1, L"300");
  le.OnOK();
  Click(*editor, 1, 0);
  Command(*editor, CAlignEditor::kAddSpiralCurveSpiral);
  CSCSEditor& scs = editor->GetSCSEditor();
  Edit(scs, CSCSEditor::kRot, 1, L"Left");
  Edit(scs, CSCSEditor::kEntryLength, 1, L"80");
  Edit(scs, CSCSEditor::kExitLength, 1, L"80");
  Edit(scs, CSCSEditor::kRadius, 1, L"400");
  Edit(scs, CSCSEditor::kCurveLength, 1, L"200");
  ASSERT_FALSE(scs.LastSolveFailed());
  // One radius and one rotation for the group; its stations Ls1, Lc, Ls2 along.
  EXPECT_DOUBLE_EQ(scs.GetEntryCopy()->getRadiusEnd(), 400.0);
  EXPECT_DOUBLE_EQ(scs.GetCurveCopy()->getRadius(), 400.0);
  EXPECT_DOUBLE_EQ(scs.GetExitCopy()->getRadiusStart(), 400.0);
  EXPECT_EQ(scs.GetExitCopy()->getRot(), 2);
  EXPECT_NEAR(Cell(scs, CSCSEditor::kCurveStation), 380.0, 1e-6);
  EXPECT_NEAR(Cell(scs, CSCSEditor::kExitStation), 580.0, 1e-6);
  EXPECT_NEAR(Cell(scs, CSCSEditor::kEndStation), 660.0, 1e-6);
  for (int r = CSCSEditor::kStartStation; r < CSCSEditor::kRows; ++r) EXPECT_TRUE(ReadOnly(scs, r)) << r;
  scs.OnOK();
  Click(*editor, 4, 0);
  Command(*editor, CAlignEditor::kAddLine);
  Edit(le, CLineEditor::kLength, 1, L"300");
  le.OnOK();
  editor->OnOK();
  EXPECT_EQ(owner.results, std::vector<int>{1});

  const auto e = Elements(a);
  ASSERT_EQ(e.size(), 5u);
  const LandXMLElemType kinds[5] = {eLine, eSpiral, eCurve, eSpiral, eLine};
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(e[i]->getType(), kinds[i]) << i;
    const PointType* end = nullptr;
    switch (kinds[i]) {
      case eLine: end = static_cast<LineLQ*>(e[i])->getEnd(); break;
      case eSpiral: end = static_cast<SpiralLQ*>(e[i])->getEnd(); break;
      default: end = static_cast<CurveLQ*>(e[i])->getEnd(); break;
    }
    EXPECT_NEAR(end->getEasting(), ends[i].e, 1e-3) << i;
    EXPECT_NEAR(end->getNorthing(), ends[i].n, 1e-3) << i;
  }
  EXPECT_NEAR(a->getLength(), 960.0, 1e-9);
}

}  // namespace
