// The chain editor (picked lines without repeats, OK only with every name a job point, removing
// points, the profile made from the chain and its name rule) and the vertical profile editor
// (grades, the high/low list and the elevation query on the published crest curve, the flat
// view, adding, inserting and deleting, the check on OK and Cancel's restore).

#include <cmath>
#include <memory>

#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/roads/AlignEditor.h"
#include "app/roads/ChainEditor.h"
#include "app/roads/ProfileEditor.h"
#include "app/roads/tests/EditorsTestSupport.h"
#include "app/shell/MainFrm.h"
#include "tools/base/SegmentPnt.h"
#include "tools/model/Profiles.h"

using namespace editors_test;

namespace {

class ChainEditorTest : public RoadsTest {
 protected:
  void SetUp() override {
    RoadsTest::SetUp();
    editor = std::make_unique<CAlignEditor>();
    Store(L"1", 0.0, 0.0, 10.0);
    Store(L"2", 0.0, 10.0, 11.0);
    Store(L"3", 0.0, 30.0, 12.0);
    Store(L"4", 5.0, 40.0, 13.0);
  }
  void TearDown() override {
    for (auto& n : nodes) delete n;
    if (editor->GetSafeHwnd()) editor->DestroyWindow();
    editor.reset();
    RoadsTest::TearDown();
  }
  // A line-work figure through the named points, in that order.
  figure_rec* Figure(std::vector<const wchar_t*> names) {
    figures.push_back(std::make_unique<figure_rec>());
    figure_rec* f = figures.back().get();
    segment_pnt* last = nullptr;
    for (const wchar_t* n : names) {
      auto* node = new segment_pnt();
      nodes.push_back(node);
      crds_initPnt(&node->pnt);
      crds_copyText(node->pnt.name, n, 33);
      node->owner = f;
      node->prev = last;
      if (last) last->next = node;
      else f->first = node;
      last = node;
    }
    return f;
  }
  std::vector<CString> Names(ChainLQ* c) {
    std::vector<CString> v;
    for (POSITION pos = c->getList().GetHeadPosition(); pos;) v.push_back(c->getList().GetNext(pos));
    return v;
  }
  bool OkEnabled(CXGDialog& d) { return d.GetKey(0) && d.GetKey(0)->IsWindowEnabled(); }
  std::unique_ptr<CAlignEditor> editor;
  std::vector<std::unique_ptr<figure_rec>> figures;
  std::vector<segment_pnt*> nodes;
};

TEST_F(ChainEditorTest, PickedLinesAddEachPointOnceAndOkNeedsEveryNameResolved) {
  AlignmentLQ* a = NewAlignment(L"Road", 100.0);
  editor->Open(a, &owner);
  Command(*editor, CAlignEditor::kAddChain);
  CChainEditor& ce = editor->GetChainEditor();
  ChainLQ* chain = ce.GetChain();
  ASSERT_NE(chain, nullptr);
  // The line pick hands the editor to the map and the line comes back by message.
  Command(ce, CChainEditor::kPickLine);
  EXPECT_EQ(ui.lineRequester, &ce);
  EXPECT_FALSE(ce.IsWindowVisible());
  ce.SendMessage(CMainFrame::kLinePickedMessage, 0, reinterpret_cast<LPARAM>(Figure({L"1", L"2", L"3"})));
  EXPECT_TRUE(ce.IsWindowVisible());
  ce.AddPickedLines(Figure({L"3", L"4", L"2"}));
  EXPECT_EQ(Names(chain), (std::vector<CString>{L"1", L"2", L"3", L"4"}));
  EXPECT_EQ(ce.Grid().GetRowCount(), 5);
  EXPECT_TRUE(OkEnabled(ce));
  // A point picked on the map: the tool stays on after a confirmed point.
  Command(ce, CChainEditor::kPickPoint);
  ui.pickCallback(tw::roads::kPointPicked, points->NameLookup(L"1"));
  EXPECT_EQ(ui.picks.back(), 1);
  EXPECT_EQ(Names(chain).size(), 4u);
  // A name that is no job point keeps OK off; Cancel always works.
  ce.AddPoint(L"X9", 1);
  EXPECT_FALSE(OkEnabled(ce));
  ce.OnOK();
  EXPECT_EQ(editor->GetOpenEditor(), &ce);
  // Removing the selected point asks first.
  Click(ce, 5, 0);
  ui.okCancel = IDCANCEL;
  Command(ce, CChainEditor::kRemovePoint);
  EXPECT_EQ(Names(chain).size(), 5u);
  ui.okCancel = IDOK;
  Command(ce, CChainEditor::kRemovePoint);
  EXPECT_EQ(ui.questions.back(), CString(L"Remove point|Remove point X9 from the chain?"));
  EXPECT_EQ(Names(chain).size(), 4u);
  ui.yesNo = 0;
  Click(ce, 1, 0);
  ce.OnOK();
  EXPECT_EQ(ui.picks.back(), 0);  // closing switches the pick tool off
  EXPECT_EQ(Names(static_cast<ChainLQ*>(Geometry(a).GeomList().GetHead())).size(), 4u);
  EXPECT_TRUE(a->profiles().IsEmpty());

  // Cancel restores the list.
  Click(*editor, 1, 0);
  editor->EditElement();
  Command(ce, CChainEditor::kRemoveAll);
  EXPECT_TRUE(chain->getList().IsEmpty());
  ce.OnCancel();
  EXPECT_EQ(Names(chain).size(), 4u);
}

TEST_F(ChainEditorTest, TheProfileFromTheChainTakesTheStationsAndRefusesAUsedName) {
  AlignmentLQ* a = NewAlignment(L"Road", 100.0);
  for (const wchar_t* n : {L"Profile 1", L"Profile 2"}) {
    auto* p = new Profile(&a->profiles());
    a->profiles().SetAt(n, p);
  }
  ProfAlignLQ* kept = nullptr;
  {
    Profile* p1 = a->profiles().Find(L"Profile 1");
    kept = new ProfAlignLQ(&p1->profAligns());
    p1->profAligns().SetAt(L"Profile 1", kept);
    a->SetCurrentProfAlign(kept, L"Profile 1");
  }
  editor->Open(a, &owner);
  Command(*editor, CAlignEditor::kAddChain);
  CChainEditor& ce = editor->GetChainEditor();
  ChainLQ* chain = ce.GetChain();
  chain->setStaStart(100.0);
  for (const wchar_t* n : {L"1", L"2", L"3"}) ce.AddPoint(n, 1);
  ui.texts = {L"Profile 1", L"Chain profile"};
  ASSERT_EQ(ce.CreateProfileFromChain(), 1);
  ASSERT_EQ(ui.proposals.size(), 2u);
  EXPECT_EQ(ui.proposals[0], CString(L"Profile 3"));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0],
            CString(L"Vertical profile|The alignment already has a profile named Profile 1. Enter another name."));
  // The used profile is untouched; the new one is the one stake-out follows.
  EXPECT_EQ(a->profiles().Find(L"Profile 1")->profAligns().Find(L"Profile 1"), kept);
  ProfAlignLQ* made = a->stakeProfile;
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, kept);
  EXPECT_EQ(a->profileLabel, CString(L"Chain profile"));
  std::vector<std::pair<double, double>> pvis;
  for (POSITION pos = made->PVIElements().GetHeadPosition(); pos;) {
    Object* e = made->PVIElements().GetNext(pos);
    pvis.push_back({ProfAlign::GetStation(e), ProfAlign::GetElev(e)});
  }
  EXPECT_EQ(pvis, (std::vector<std::pair<double, double>>{{100.0, 10.0}, {110.0, 11.0}, {130.0, 12.0}}));
  // A cancelled name prompt makes nothing.
  ui.texts.clear();
  EXPECT_EQ(ce.CreateProfileFromChain(), 0);
  ce.OnCancel();
}

class ProfileEditorTest : public RoadsTest {
 protected:
  void SetUp() override {
    RoadsTest::SetUp();
    editor = std::make_unique<CProfileEditor>();
  }
  void TearDown() override {
    if (editor->GetSafeHwnd()) editor->DestroyWindow();
    editor.reset();
    RoadsTest::TearDown();
  }
  // The published equal-tangent crest curve: PVI 0+00 at 1067.29, a 500 curve at 2+50,
  // 1070.64, PVI 5+00 at 1066.215.
  ProfAlignLQ* Crest(AlignmentLQ*& a, std::vector<double> elevations = {1067.29, 1070.64, 1066.215}) {
    a = Lines({P(0, 0), P(0, 600)});
    auto* profile = new Profile(&a->profiles());
    a->profiles().SetAt(L"P", profile);
    auto* v = new ProfAlignLQ(&profile->profAligns());
    v->setName(L"Crest");
    profile->profAligns().SetAt(L"Crest", v);
    auto add = [&](VerticalElement* e, double s, double z) {
      e->setStation(s);
      e->setElevation(z);
      v->PVIElements().AddTail(e);
    };
    add(new PVILQ(v), 0.0, elevations[0]);
    auto* curve = new ParaCurve(v);
    curve->setLength(500.0);
    add(curve, 250.0, elevations[1]);
    add(new PVILQ(v), 500.0, elevations[2]);
    return v;
  }
  CString Cell(int r, int c) { return editor->Grid().GetItemText(r, c); }
  bool Enabled(UINT id) { return editor->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  std::unique_ptr<CProfileEditor> editor;
};

TEST_F(ProfileEditorTest, GradesHighPointAndElevationsOfTheCrestCurve) {
  AlignmentLQ* a = nullptr;
  ProfAlignLQ* v = Crest(a);
  editor->Open(a, v, &owner);
  EXPECT_EQ(editor->GetTitle(), CString(L"Profile: Crest"));
  ASSERT_EQ(editor->Grid().GetRowCount(), 4);
  EXPECT_EQ(Cell(1, 0), CString(L"PVI"));
  EXPECT_EQ(Cell(2, 0), CString(L"Curve"));
  EXPECT_TRUE(Cell(1, 3).IsEmpty());
  EXPECT_EQ(Cell(2, 3), CString(L"1.3400"));
  EXPECT_EQ(Cell(3, 3), CString(L"-1.7700"));
  EXPECT_NEAR(Number(Cell(2, 4)), 500.0, 1e-9);
  for (int r = 1; r <= 3; ++r) EXPECT_FALSE(editor->Grid().IsCellEditable(r, 3)) << r;
  EXPECT_FALSE(editor->Grid().IsCellEditable(1, 4));
  EXPECT_TRUE(editor->Grid().IsCellEditable(2, 4));
  EXPECT_FALSE(editor->Grid().IsCellEditable(2, 5));
  // Insert and delete wait for a row.
  EXPECT_TRUE(Enabled(CProfileEditor::kAddButton));
  EXPECT_FALSE(Enabled(CProfileEditor::kInsertButton));
  EXPECT_FALSE(Enabled(CProfileEditor::kDeleteButton));

  // The high/low list: the ends and the high point at 2+15.43, 1068.733.
  editor->SetCheck(CProfileEditor::kHighLowToggle, 1);
  editor->OnHighLowToggle();
  bool high = false;
  for (int r = 1; r < editor->Grid().GetRowCount(); ++r)
    if (Cell(r, 0) == CString(L"High")) {
      high = true;
      EXPECT_NEAR(Number(Cell(r, 1)), 215.43, 0.005);
      EXPECT_NEAR(Number(Cell(r, 2)), 1068.733, 0.0005);
    }
  EXPECT_TRUE(high);
  EXPECT_FALSE(Enabled(CProfileEditor::kAddButton));
  EXPECT_FALSE(Enabled(CProfileEditor::kDeleteButton));
  editor->SetCheck(CProfileEditor::kHighLowToggle, 0);
  editor->OnHighLowToggle();

  // The elevation query at 1+00 to 4+00.
  const double expected[4] = {1068.32, 1068.726, 1068.511, 1067.674};
  for (int i = 0; i < 4; ++i) {
    CString station;
    station.Format(L"%d", (i + 1) * 100);
    editor->GetDlgItem(CProfileEditor::kStationField)->SetWindowText(station);
    editor->OnStationQuery();
    EXPECT_NEAR(editor->GetCurrentElevation(), expected[i], 0.005) << station.ToUtf8();
  }
  // Outside the profile: no elevation.
  editor->GetDlgItem(CProfileEditor::kStationField)->SetWindowText(L"700");
  editor->OnStationQuery();
  EXPECT_FALSE(IsDefinedValue(editor->GetCurrentElevation()));
  editor->OnOK();
  EXPECT_EQ(owner.results, std::vector<int>{1});
}

TEST_F(ProfileEditorTest, AFlatProfileWidensTheViewAndEqualStationsShowNoGrade) {
  AlignmentLQ* a = nullptr;
  ProfAlignLQ* v = Crest(a, {10.0, 10.0, 10.0});
  editor->Open(a, v, &owner);
  ASSERT_TRUE(editor->GetViewBox().valid);
  EXPECT_DOUBLE_EQ(editor->GetViewBox().y1, 10.0);
  EXPECT_DOUBLE_EQ(editor->GetViewBox().y2, 12.0);
  EXPECT_DOUBLE_EQ(editor->GetViewBox().x2, 500.0);
  // The same station twice: no grade (no division by zero).
  Edit(*editor, 3, 1, L"250");
  EXPECT_TRUE(Cell(3, 3).IsEmpty());
  ASSERT_NE(editor->GetSelected(), nullptr);
  EXPECT_DOUBLE_EQ(ProfAlign::GetStation(editor->GetSelected()), 250.0);
  // An elevation edit recomputes this row's and the next row's grade.
  Edit(*editor, 2, 2, L"12");
  EXPECT_EQ(Cell(2, 3), CString(L"0.8000"));
  editor->OnCancel();
  EXPECT_EQ(owner.results, std::vector<int>{0});
  EXPECT_DOUBLE_EQ(ProfAlign::GetStation(v->PVIElements().GetTail()), 500.0);
  EXPECT_DOUBLE_EQ(ProfAlign::GetElev(v->PVIElements().GetAt(v->PVIElements().FindIndex(1))), 10.0);
}

TEST_F(ProfileEditorTest, AddInsertDeleteAndTheCheckOnOk) {
  AlignmentLQ* a = nullptr;
  ProfAlignLQ* v = Crest(a);
  v->setDesc(L"design");
  editor->Open(a, v, &owner);
  Object* second = v->PVIElements().GetAt(v->PVIElements().FindIndex(1));
  // Add appends; insert goes before the selected element.
  editor->SetAddMode(1);
  editor->AddElement(CProfileEditor::kNewUnsymParaCurve);
  ASSERT_EQ(v->PVIElements().GetCount(), 4);
  EXPECT_EQ(v->PVIElements().GetTail()->getType(), eUnsymParaCurve);
  Click(*editor, 2, 1);
  EXPECT_EQ(editor->GetSelected(), second);
  EXPECT_NEAR(editor->GetCurrentStation(), 250.0, 1e-9);
  EXPECT_TRUE(Enabled(CProfileEditor::kInsertButton));
  editor->SetAddMode(0);
  editor->AddElement(CProfileEditor::kNewPVI);
  ASSERT_EQ(v->PVIElements().GetCount(), 5);
  EXPECT_EQ(v->PVIElements().GetAt(v->PVIElements().FindIndex(2)), second);
  EXPECT_EQ(editor->GetSelected(), nullptr);
  // The new rows have no station: OK names the first of them and stays open.
  Object* inserted = v->PVIElements().GetAt(v->PVIElements().FindIndex(1));
  editor->OnOK();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].Left(16), CString(L"Profile: Crest|T"));
  EXPECT_EQ(editor->GetSelected(), inserted);
  EXPECT_TRUE(owner.results.empty());
  // Deleting asks with the station and the elevation; No keeps the element.
  Click(*editor, 3, 1);
  ui.yesNo = 0;
  editor->OnDeleteElement();
  EXPECT_EQ(ui.questions.back(),
            CString(L"Delete element|Delete the element at station 250.0000m, elevation 1070.6400m?"));
  EXPECT_EQ(v->PVIElements().GetCount(), 5);
  ui.yesNo = 1;
  editor->OnDeleteElement();
  EXPECT_EQ(v->PVIElements().GetCount(), 4);
  // Cancel restores the profile as it was, with its description.
  editor->OnCancel();
  ASSERT_EQ(v->PVIElements().GetCount(), 3);
  const double stations[3] = {0.0, 250.0, 500.0};
  int i = 0;
  for (POSITION pos = v->PVIElements().GetHeadPosition(); pos; ++i)
    EXPECT_DOUBLE_EQ(ProfAlign::GetStation(v->PVIElements().GetNext(pos)), stations[i]);
  EXPECT_EQ(v->getDesc(), CString(L"design"));
  EXPECT_DOUBLE_EQ(static_cast<ParaCurve*>(v->PVIElements().GetAt(v->PVIElements().FindIndex(1)))->getLength(), 500.0);
}

}  // namespace
