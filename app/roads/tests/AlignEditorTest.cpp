// The alignment editor: the stationing table, where new elements go and what they start
// from, the spiral-curve-spiral order, an element abandoned after Add, deleting with its
// question, and Cancel's exact restore (with point references) that takes the discarded
// elements' map segments along.

#include <memory>

#include "app/jobdata/GeometryLQ.h"
#include "app/roads/AlignEditor.h"
#include "app/roads/CurveEditor.h"
#include "app/roads/LineEditor.h"
#include "app/roads/SCSEditor.h"
#include "app/roads/tests/EditorsTestSupport.h"
#include "tools/model/PointType.h"

using namespace editors_test;

namespace {

// Drives the alignment editor with the clicks, commands and field edits of a user, then checks the
// alignment's element list and the grid. Each test builds a road of straight lines, opens the
// editor on it and, where elements are added or opened, goes on through the child editor, whose OK
// or Cancel leads back. Objects inherited from the base fixture answer the questions, record the
// deleted map segments and collect the closing result. The editor works on that fixture's data, so
// it is created after the base setup and destroyed before the base teardown.
class AlignEditorTest : public RoadsTest {
 protected:
  void SetUp() override {
    RoadsTest::SetUp();
    editor = std::make_unique<CAlignEditor>();
  }
  void TearDown() override {
    // The window goes while its C++ object still exists; the handle is tested because a test need
    // not have created a window.
    if (editor->GetSafeHwnd()) editor->DestroyWindow();
    editor.reset();
    RoadsTest::TearDown();
  }
  // An alignment starting at (N 500, E 1000) with lines of the lengths given, direction 90.
  AlignmentLQ* Road(std::vector<double> lengths, double staStart = 0.0) {
    AlignmentLQ* a = NewAlignment(L"Road", staStart);
    auto* start = new Start();
    start->setNorthing(500.0);
    start->setEasting(1000.0);
    a->setStart(start);
    for (double l : lengths) {
      auto* line = new LineLQ(&Geometry(a));
      line->Init();
      line->setDir(90.0);
      line->setLength(l);
      Geometry(a).GeomList().AddTail(line);
    }
    // The update mode has to be set before the recompute, which chains the lines: lengths 10, 20
    // and 30 from station 0 start at stations 0, 10 and 30.
    tw::jobdata::GetModelSettings().curveUpdateMode = 1;
    a->RecomputeGeometry(nullptr);
    Finish(a);
    return a;
  }
  // Returns a snapshot of the list's pointers. It does not follow later changes, and a pointer in
  // it must not be used once its element is deleted, so tests take a new one after an edit.
  std::vector<Object*> Elements(AlignmentLQ* a) {
    std::vector<Object*> v;
    ObjectCollection& list = Geometry(a).GeomList();
    for (POSITION pos = list.GetHeadPosition(); pos;) v.push_back(list.GetNext(pos));
    return v;
  }
  std::unique_ptr<CAlignEditor> editor;
};

TEST_F(AlignEditorTest, TheGridListsLengthsAndEndStations) {
  AlignmentLQ* a = Road({100.0}, 1000.0);
  auto* curve = new CurveLQ(&Geometry(a));
  curve->Init();
  curve->setRot(1);
  curve->setRadius(200.0);
  curve->setLength(50.0);
  Geometry(a).GeomList().AddTail(curve);
  // With the stored length zeroed, the 150 expected below can only come from the editor adding up
  // 100 and 50 on opening.
  a->setLength(0.0);
  editor->Open(a, &owner);
  CGridCtrl& g = editor->Grid();
  // Row 0 is the header, so two elements make three rows and the element at index i stands in row
  // i + 1.
  ASSERT_EQ(g.GetRowCount(), 3);
  EXPECT_EQ(g.GetItemText(1, 0), CString(L"Line"));
  EXPECT_EQ(g.GetItemText(2, 0), CString(L"Curve"));
  EXPECT_EQ(g.GetItemText(1, 1), CString(L"100.0000"));
  EXPECT_EQ(g.GetItemText(2, 1), CString(L"50.0000"));
  // The third column holds end stations: 1000 + 100 = 1100, then 1100 + 50 = 1150.
  EXPECT_NEAR(Number(g.GetItemText(1, 2)), 1100.0, 1e-6);
  EXPECT_NEAR(Number(g.GetItemText(2, 2)), 1150.0, 1e-6);
  EXPECT_DOUBLE_EQ(a->getLength(), 150.0);
  EXPECT_EQ(editor->GetTitle(), CString(L"Alignment: Road"));

  // A chain after 150 of elements takes the running station.
  auto* chain = new ChainLQ(&Geometry(a));
  Geometry(a).GeomList().AddTail(chain);
  editor->Open(a, &owner);
  EXPECT_DOUBLE_EQ(chain->getStaStart(), 1150.0);

  // An empty alignment: an empty grid and length 0.
  AlignmentLQ* empty = NewAlignment(L"Empty");
  editor->Open(empty, &owner);
  EXPECT_EQ(editor->Grid().GetRowCount(), 1);
  EXPECT_DOUBLE_EQ(empty->getLength(), 0.0);
}

TEST_F(AlignEditorTest, NewElementsGoAfterTheSelectedOneWithItsEndValues) {
  // Each case starts from a new road of 10, 20 and 30. Clicking row 2 selects the 20 line, so the
  // curve lands at index 2 and starts at station 10 + 20 = 30. With the last row or nothing
  // selected it is appended at index 3 and starts at 60.
  struct Case {
    const char* what;
    int clickRow;  // 0: nothing selected
    int expectedIndex;
    double expectedStation;
  } cases[] = {{"after the second of three", 2, 2, 30.0},
               {"last selected: appended", 3, 3, 60.0},
               {"none selected: appended", 0, 3, 60.0}};
  for (const Case& c : cases) {
    AlignmentLQ* a = Road({10.0, 20.0, 30.0});
    editor->Open(a, &owner);
    if (c.clickRow) Click(*editor, c.clickRow, 0);
    // The element the curve will follow, fetched before the Add; its end point and direction are
    // what the curve must start with.
    auto* before = static_cast<LineLQ*>(Elements(a)[c.expectedIndex - 1]);
    Command(*editor, CAlignEditor::kAddCurve);
    const auto elements = Elements(a);
    // Stops the test here on a wrong count, since the next line indexes up to element 3.
    ASSERT_EQ(elements.size(), 4u) << c.what;
    auto* curve = dynamic_cast<CurveLQ*>(elements[c.expectedIndex]);
    ASSERT_NE(curve, nullptr) << c.what;
    EXPECT_EQ(editor->GetSelectedElement(), curve);
    EXPECT_DOUBLE_EQ(curve->getStaStart(), c.expectedStation) << c.what;
    EXPECT_NEAR(curve->getStart()->getNorthing(), before->getEnd()->getNorthing(), 1e-9) << c.what;
    EXPECT_NEAR(curve->getStart()->getEasting(), before->getEnd()->getEasting(), 1e-9) << c.what;
    EXPECT_DOUBLE_EQ(curve->getDirStart(), before->getDir()) << c.what;
    // The curve editor is open on it; leaving it with Cancel removes the new curve again.
    EXPECT_EQ(editor->GetOpenEditor(), &editor->GetCurveEditor());
    editor->GetCurveEditor().OnCancel();
    EXPECT_EQ(Elements(a).size(), 3u) << c.what;
    EXPECT_EQ(editor->GetSelectedElement(), nullptr);
    editor->OnCancel();
  }
}

TEST_F(AlignEditorTest, AFirstLineStartsAtTheAlignmentsStartAndALineAbandonedAfterAddGoes) {
  // With no element to follow, the new line has to take its start station and point from the
  // alignment itself, 250 and (500, 1000), and its direction is 0.
  AlignmentLQ* a = Road({}, 250.0);
  editor->Open(a, &owner);
  Command(*editor, CAlignEditor::kAddLine);
  auto elements = Elements(a);
  ASSERT_EQ(elements.size(), 1u);
  auto* line = static_cast<LineLQ*>(elements[0]);
  EXPECT_DOUBLE_EQ(line->getStaStart(), 250.0);
  EXPECT_DOUBLE_EQ(line->getStart()->getNorthing(), 500.0);
  EXPECT_DOUBLE_EQ(line->getStart()->getEasting(), 1000.0);
  EXPECT_DOUBLE_EQ(line->getDir(), 0.0);
  EXPECT_EQ(editor->GetOpenEditor(), &editor->GetLineEditor());
  editor->GetLineEditor().OnCancel();
  EXPECT_TRUE(Elements(a).empty());
}

TEST_F(AlignEditorTest, SpiralCurveSpiralFollowsTheSelectedElementInThatOrder) {
  AlignmentLQ* a = Road({10.0, 20.0});
  editor->Open(a, &owner);
  Click(*editor, 1, 0);
  Command(*editor, CAlignEditor::kAddSpiralCurveSpiral);
  // Row 1 is the 10 line at index 0, so the group fills indexes 1 to 3 and the 20 line moves from
  // 1 to 4.
  const auto e = Elements(a);
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[1]->getType(), eSpiral);
  EXPECT_EQ(e[2]->getType(), eCurve);
  EXPECT_EQ(e[3]->getType(), eSpiral);
  EXPECT_EQ(e[4]->getType(), eLine);
  EXPECT_EQ(editor->GetOpenEditor(), &editor->GetSCSEditor());
  // Blank group: its solve fails and OK is refused.
  EXPECT_TRUE(editor->GetSCSEditor().LastSolveFailed());
  editor->GetSCSEditor().OnOK();
  EXPECT_EQ(editor->GetOpenEditor(), &editor->GetSCSEditor());
  // Cancel right after Add takes all three away again.
  editor->GetSCSEditor().OnCancel();
  EXPECT_EQ(Elements(a).size(), 2u);
  // Compares pointers: the 20 line is back at index 1 as the same object, not as a copy.
  EXPECT_EQ(Elements(a)[1], e[4]);
}

TEST_F(AlignEditorTest, DeletingAsksWithTheElementNumber) {
  AlignmentLQ* a = Road({10.0, 20.0, 30.0});
  editor->Open(a, &owner);
  Command(*editor, CAlignEditor::kDeleteButton);  // nothing selected: nothing asked
  EXPECT_TRUE(ui.questions.empty());
  Click(*editor, 2, 1);
  auto* second = Elements(a)[1];
  // A known segment key makes it possible to find this element's deletion in the recorded map
  // calls.
  second->setNDCkey(4242);
  ui.yesNo = 0;
  Command(*editor, CAlignEditor::kDeleteButton);
  ASSERT_EQ(ui.questions.size(), 1u);
  // The number in the question counts from 1, so the element at index 1 is called 2.
  EXPECT_EQ(ui.questions[0], CString(L"Delete element|Delete element 2 of the alignment?"));
  EXPECT_EQ(Elements(a).size(), 3u);
  ui.yesNo = 1;
  // Sent without another click, so refusing the question must have left the element selected.
  Command(*editor, CAlignEditor::kDeleteButton);
  EXPECT_EQ(Elements(a).size(), 2u);
  EXPECT_EQ(editor->GetSelectedElement(), nullptr);
  EXPECT_NE(std::find(draw.deleted.begin(), draw.deleted.end(), 4242), draw.deleted.end());
  // The total follows the deletion: 10 + 30 = 40.
  EXPECT_DOUBLE_EQ(a->getLength(), 40.0);
  // Double click outside column 0 opens nothing; in column 0 it opens the element's editor.
  DoubleClick(*editor, 1, 1);
  EXPECT_EQ(editor->GetOpenEditor(), nullptr);
  DoubleClick(*editor, 1, 0);
  EXPECT_EQ(editor->GetOpenEditor(), &editor->GetLineEditor());
  editor->GetLineEditor().OnOK();
  EXPECT_EQ(editor->GetOpenEditor(), nullptr);
}

TEST_F(AlignEditorTest, CancelRestoresTheElementsExactlyAndDropsTheirMapSegments) {
  Store(L"P9", 520.0, 1080.0, 3.0);
  AlignmentLQ* a = Road({10.0, 20.0});
  // Set before Open, because Cancel goes back to the state at opening and the reference must be
  // part of it.
  static_cast<LineLQ*>(Elements(a)[1])->getEnd()->setPntRef(L"P9");
  editor->Open(a, &owner);
  const std::vector<Object*> original = Elements(a);
  // Add, delete and change; the edited elements have map segments.
  Click(*editor, 1, 0);
  // The first added line is abandoned and the second kept with length 33. After row 1, the 10
  // line, is deleted, the 20 and 33 lines remain, so Cancel has both an addition and a deletion to
  // undo.
  Command(*editor, CAlignEditor::kAddLine);
  editor->GetLineEditor().OnCancel();
  Command(*editor, CAlignEditor::kAddLine);
  Edit(editor->GetLineEditor(), CLineEditor::kLength, 1, L"33");
  editor->GetLineEditor().OnOK();
  Click(*editor, 1, 0);
  Command(*editor, CAlignEditor::kDeleteButton);
  for (Object* e : Elements(a)) e->setNDCkey(7000 + static_cast<long>(reinterpret_cast<uintptr_t>(e) % 1000));
  // The keys are collected now because Cancel discards these elements, after which they can no
  // longer be asked.
  std::vector<long> keys;
  for (Object* e : Elements(a)) keys.push_back(e->getNDCkey());
  // Emptied so that only the deletions made by Cancel are counted, not those from the edits above.
  draw.deleted.clear();
  editor->OnCancel();
  EXPECT_EQ(owner.results, std::vector<int>{0});
  const auto restored = Elements(a);
  ASSERT_EQ(restored.size(), 2u);
  // Type and length are compared by value, since the restored elements need not be the objects
  // that were there at opening.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(restored[i]->getType(), eLine);
    EXPECT_DOUBLE_EQ(static_cast<LineLQ*>(restored[i])->getLength(), i == 0 ? 10.0 : 20.0);
  }
  EXPECT_EQ(static_cast<LineLQ*>(restored[1])->getEnd()->getPntRef(), CString(L"P9"));
  EXPECT_DOUBLE_EQ(a->getLength(), 30.0);
  // Every segment of the discarded elements is gone from the map.
  for (long k : keys) EXPECT_NE(std::find(draw.deleted.begin(), draw.deleted.end(), k), draw.deleted.end()) << k;
  (void)original;
}

}  // namespace
