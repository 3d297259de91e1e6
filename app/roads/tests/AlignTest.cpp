// The road settings with their design sources and the alignment manager: the start by
// coordinates, by name and by a point group's point, the four lists and the mode boxes, new
// profiles and templates, OK re-chaining and saving (the written file validated and read back),
// stake-out through a fake manager, and the manager's group, New, Delete and selection.

#include <filesystem>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/roads/AlignSettings.h"
#include "app/roads/AlignmentDlg.h"
#include "app/roads/RoadsSurfaces.h"
#include "app/roads/SurfaceMgrDlg.h"
#include "app/roads/TemplateTool.h"
#include "app/roads/tests/RoadsTestSupport.h"
#include "app/stakeout/StkManager.h"

using namespace roads_test;
using tw::roads::RoadText;

namespace {

class RecordingStake : public tw::roads::RoadStakeSeam {
 public:
  int AlignmentSettings(AlignmentLQ* a, const CString&) override {
    opened.push_back(a);
    return 1;
  }
  int CheckAlignment(AlignmentLQ* a) override { return a && a->getLength() > 0.0 ? 1 : 0; }
  int StakeAlignmentStation(AlignmentLQ* a, int) override {
    staked.push_back(a);
    return 1;
  }
  void AlignmentDeleted(AlignmentLQ* a) override { deleted.push_back(a); }
  std::vector<AlignmentLQ*> opened, staked, deleted;
};

CString Text(CWnd& w, UINT id) {
  CString t;
  w.GetDlgItemText(static_cast<int>(id), t);
  return t;
}

class AlignTest : public RoadsTest {
 protected:
  void SetUp() override {
    RoadsTest::SetUp();
    doc().EnsureUnits();
    tw::roads::SetRoadStakeSeam(&stake);
    std::filesystem::create_directories(Host("Job"));
    files.layer = L"\\Job\\Job.xml";
  }
  void TearDown() override {
    tw::roads::SetRoadStakeSeam(nullptr);
    RoadsTest::TearDown();
  }
  CAlignSettings& Settings(AlignmentLQ* a) {
    if (!settings.GetSafeHwnd()) settings.ShowModeless(1);
    settings.SetAlignment(a, L"\\Job\\Job.xml");
    return settings;
  }
  void Type(UINT id, const wchar_t* text, UINT /*notification*/ = 0) {
    settings.SetDlgItemText(static_cast<int>(id), text);
    settings.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), 0);
  }
  RecordingStake stake;
  CAlignSettings settings;
};

}  // namespace

TEST_F(AlignTest, TheStartFollowsCoordinatesAndPointsWithTheLinkRules) {
  AlignmentLQ* a = Lines({P(500, 1000), P(500, 1100)}, 0.0);
  ASSERT_EQ(Store(L"7", 2000.0, 3000.0), 1);
  CAlignSettings& s = Settings(a);
  // No Start: one at the first element's start; the fields show it after the next reload.
  ASSERT_NE(a->getStart(), nullptr);
  EXPECT_DOUBLE_EQ(a->getStart()->getNorthing(), 1000.0);
  EXPECT_TRUE(Text(s, CAlignSettings::kFirst).IsEmpty());
  s.Reload(0);
  EXPECT_FALSE(Text(s, CAlignSettings::kFirst).IsEmpty());
  EXPECT_NEAR(s.m_length, 100.0, 1e-9);
  // A job point's name fills both coordinates and links the start.
  Type(CAlignSettings::kPointName, L"7");
  EXPECT_DOUBLE_EQ(s.m_startNorthing, 2000.0);
  EXPECT_DOUBLE_EQ(s.m_startEasting, 3000.0);
  EXPECT_EQ(a->getStart()->getPntRef(), CString(L"7"));
  EXPECT_EQ(s.m_bChanged, 1);
  // The same coordinate typed again keeps the link; a different one unlinks and clears the name.
  s.OnFirstCoordinateChanged();
  EXPECT_EQ(a->getStart()->getPntRef(), CString(L"7"));
  const CString first = Text(s, CAlignSettings::kFirst);
  Type(CAlignSettings::kFirst, L"2500");
  EXPECT_FALSE(a->getStart()->hasValue_PntRef());
  EXPECT_TRUE(s.m_startPoint.IsEmpty());
  EXPECT_TRUE(Text(s, CAlignSettings::kPointName).IsEmpty());
  (void)first;
  // A name that is no point: cleared, the coordinates stay.
  Type(CAlignSettings::kPointName, L"nowhere");
  EXPECT_TRUE(s.m_startPoint.IsEmpty());
  EXPECT_TRUE(IsDefinedValue(s.m_startNorthing));
  // The start station.
  Type(CAlignSettings::kStation, L"1000");
  EXPECT_DOUBLE_EQ(a->getStaStart(), 1000.0);
}

TEST_F(AlignTest, AStartOnAPointGroupsPointSurvivesOpeningTheSettings) {
  auto* group = new CgPointsLQ(&doc().cgPoints());
  group->setName(L"Control");
  auto* c1 = new CgPointLQ(group);
  c1->setName(L"C1");
  c1->setNorthing(900.0);
  c1->setEasting(1900.0);
  group->pointMap().Add(L"C1", c1);
  doc().cgPoints().SetAt(L"Control", group);
  AlignmentLQ* a = Lines({P(0, 0), P(0, 100)}, 0.0);
  auto* start = new Start();
  start->setPntRef(L"C1");
  a->setStart(start);
  AlignmentLQ* b = NewAlignment(L"Other");
  auto* lost = new Start();
  lost->setPntRef(L"gone");
  b->setStart(lost);
  CAlignSettings& s = Settings(a);
  EXPECT_EQ(a->getStart()->getPntRef(), CString(L"C1"));
  EXPECT_EQ(s.m_startPoint, CString(L"C1"));
  EXPECT_DOUBLE_EQ(s.m_startNorthing, 900.0);
  EXPECT_DOUBLE_EQ(s.m_startEasting, 1900.0);
  // A reference that resolves nowhere is kept; the coordinates stay empty.
  Settings(b);
  EXPECT_EQ(b->getStart()->getPntRef(), CString(L"gone"));
  EXPECT_FALSE(IsDefinedValue(s.m_startNorthing));
  EXPECT_TRUE(Text(s, CAlignSettings::kFirst).IsEmpty());
}

TEST_F(AlignTest, DesignSourcesListTheCandidatesAndTheModeBoxesExcludeEachOther) {
  AlignmentLQ* a = Lines({P(0, 0), P(0, 100)}, 0.0);
  CAlignSettings& s = Settings(a);
  // Nothing to choose from: only the surface box.
  EXPECT_FALSE(s.GetDlgItem(CAlignSettings::kUseTemplate)->IsWindowEnabled());
  EXPECT_FALSE(s.GetDlgItem(CAlignSettings::kUseSections)->IsWindowEnabled());
  EXPECT_TRUE(s.GetDlgItem(CAlignSettings::kUseSurface)->IsWindowEnabled());
  EXPECT_FALSE(s.GetDlgItem(CAlignSettings::kProfiles)->IsWindowEnabled());
  // Two grade models with a template each; an unnamed one takes its model's name.
  GradeSurfaceLQ* first = Template(L"Lines", L"Kerbs");
  GradeSurfaceLQ* second = Template(L"Lines", L"X");
  second->getParent();
  auto* model = static_cast<GradeModelLQ*>(second->getParent());
  model->setName(L"Widening");
  model->surfaces().RemoveKey(L"X");
  second->setName(L"");
  model->surfaces().SetAt(L"", second);
  Template(L"Elsewhere", L"Other");
  s.Reload(0);
  auto* list = static_cast<CComboBox*>(s.GetDlgItem(CAlignSettings::kTemplates));
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(second->getName(), CString(L"Widening"));
  AlignmentLQ& c = *a;
  EXPECT_EQ(c.stakeTemplate, first);
  EXPECT_TRUE(s.GetDlgItem(CAlignSettings::kUseTemplate)->IsWindowEnabled());
  // Surface, then template: only the template; unchecking it leaves the profile.
  s.CheckDlgButton(CAlignSettings::kUseSurface, BST_CHECKED);
  s.OnUseSurface();
  s.CheckDlgButton(CAlignSettings::kUseTemplate, BST_CHECKED);
  s.OnUseTemplate();
  EXPECT_EQ(s.m_useSurface, 0);
  EXPECT_EQ(s.m_useTemplate, 1);
  EXPECT_FALSE(s.IsDlgButtonChecked(CAlignSettings::kUseSurface));
  s.CheckDlgButton(CAlignSettings::kUseTemplate, BST_UNCHECKED);
  s.OnUseTemplate();
  EXPECT_EQ(s.m_useTemplate + s.m_useSections + s.m_useSurface, 0);
  // Choosing a template leaves the section choice alone.
  c.sectionLabel = L"Design";
  list->SetCurSel(1);
  s.OnTemplateSelected();
  EXPECT_EQ(c.stakeTemplate, second);
  EXPECT_EQ(c.sectionLabel, CString(L"Design"));
  // Stake-out reads the choice from the alignment as soon as it is made.
  StkManager manager;
  EXPECT_EQ(manager.AlignStakeSettingsOf(a).gradeSurface, second);
  EXPECT_EQ(manager.AlignStakeSettingsOf(a).secondLabel, CString(L"Widening"));
}

TEST_F(AlignTest, NewTemplatesAndProfilesNeverReplaceOnesOfTheSameName) {
  AlignmentLQ* a = Lines({P(0, 0), P(0, 100)}, 0.0);
  GradeSurfaceLQ* one = Template(L"Lines", L"Template 1");
  CAlignSettings& s = Settings(a);
  // The proposal skips the number in use; Cancel makes nothing.
  s.OnNewTemplate();
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_NE(ui.asked[0].Find(L"Template 2"), -1);
  // A used name: a message, nothing made.
  ui.answers = {L"Template 1"};
  s.OnNewTemplate();
  EXPECT_EQ(ui.messages.size(), 1u);
  auto* model = static_cast<GradeModelLQ*>(one->getParent());
  EXPECT_EQ(model->surfaces().GetCount(), 1);
  // A fresh name: a template with a left and a right side, no zones, chosen and opened.
  ui.answers = {L"Main"};
  s.OnNewTemplate();
  GradeSurfaceLQ* made = model->surfaces().Find(L"Main");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getAlignmentRef(), CString(L"Lines"));
  ASSERT_EQ(made->zones().GetCount(), 2);
  EXPECT_EQ(made->zones().GetHead()->getSide(), 2);
  EXPECT_EQ(made->zones().GetTail()->getSide(), 1);
  EXPECT_TRUE(made->zones().GetHead()->zone().IsEmpty());
  ASSERT_NE(s.TemplateTool(), nullptr);
  EXPECT_EQ(s.TemplateTool()->Template(), made);
  s.TemplateTool()->OnCancel();
  // Profiles: a used name is refused and asked again, the profile kept.
  ui.answers = {L"Design"};
  s.OnNewProfile();
  Profile* profile = a->profiles().Find(L"Design");
  ASSERT_NE(profile, nullptr);
  ProfAlignLQ* kept = profile->profAligns().Find(L"Design");
  ASSERT_NE(kept, nullptr);
  ui.messages.clear();
  ui.answers = {L"Design", L"Design 2"};
  s.OnNewProfile();
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(profile->profAligns().Find(L"Design"), kept);
  EXPECT_NE(a->profiles().Find(L"Design 2"), nullptr);
  // Cancel changes nothing.
  const int profiles = a->profiles().GetCount();
  s.OnNewProfile();
  EXPECT_EQ(a->profiles().GetCount(), profiles);
}

TEST_F(AlignTest, OkSavesOnlyAfterAChangeAndTheFileValidatesAndReadsBack) {
  AlignmentLQ* a = Lines({P(0, 0), P(0, 100)}, 0.0);
  GradeSurfaceLQ* t = Template(L"Lines", L"Kerbs");
  AddZone(Side(t, 2), L"lane", 1000, 3.5, 1, -2.0, 0.0, 100.0);
  auto* z = AddZone(Side(t, 1), L"verge", 1000, 2.0, 1, -4.0, 0.0, 100.0);
  // The job model writes a zone's category and vertical type as it holds them: a zone without
  // a category, or one of the vertical-distance type, does not validate against the schema
  // (the writer's, not these screens').
  Side(t, 2)->zone().GetHead()->setCategory(1);
  z->setCategory(1);
  auto* w = new ZoneWidth(z);
  w->setStaStart(10.0);
  w->setStaEnd(20.0);
  w->setStartWidth(2.0);
  w->setEndWidth(3.0);
  z->zonewidth().AddTail(w);
  CAlignSettings& s = Settings(a);
  ui.answers = {L"Design"};
  s.OnNewProfile();
  s.OnOK();
  const std::string path = Host("Job/Job.xml");
  EXPECT_FALSE(std::filesystem::exists(path));
  Settings(a);
  Type(CAlignSettings::kStation, L"1000");
  s.OnOK();
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(s.m_bChanged, 0);
  int status = 0;
  const std::string out = jobdata_test::RunCommand("xmllint --noout --schema '" + std::string(TW_SHARED_DATA_DIR) +
                                                       "/landxml/schema/LandXML-1.0.xsd' '" + path + "'",
                                                   &status);
  EXPECT_EQ(status, 0) << out;
  // Reopened: templates with zones and transitions and the profile are back, the choice is not.
  doc().Reset();
  doc().Init(1);
  doc().EnsureUnits();
  ASSERT_EQ(tw::jobdata::ImportLandXmlFile(CString::FromUtf8(path), false), 1);
  auto* back = dynamic_cast<AlignmentLQ*>(doc().FindAlignment(L"Lines"));
  ASSERT_NE(back, nullptr);
  EXPECT_DOUBLE_EQ(back->getStaStart(), 1000.0);
  EXPECT_NE(back->profiles().Find(L"Design"), nullptr);
  ASSERT_FALSE(doc().gradeModels().IsEmpty());
  GradeSurfaceLQ* kerbs = doc().gradeModels().GetHead()->surfaces().Find(L"Kerbs");
  ASSERT_NE(kerbs, nullptr);
  Zones* right = Side(kerbs, 1);
  ASSERT_NE(right, nullptr);
  ASSERT_EQ(right->zone().GetCount(), 1);
  EXPECT_EQ(right->zone().GetHead()->zonewidth().GetCount(), 1);
  EXPECT_EQ(back->stakeTemplate, nullptr);
}

TEST_F(AlignTest, StakeStartsThroughTheManagerOnlyWithALength) {
  AlignmentLQ* empty = NewAlignment(L"Empty");
  CAlignSettings& s = Settings(empty);
  Type(CAlignSettings::kStation, L"0");
  EXPECT_DOUBLE_EQ(s.m_length, 0.0);
  EXPECT_FALSE(s.GetKey(2)->IsWindowEnabled());
  s.OnStake();
  EXPECT_TRUE(stake.staked.empty());
  AlignmentLQ* a = Lines({P(0, 0), P(0, 100)}, 0.0);
  Settings(a);
  EXPECT_TRUE(s.GetKey(2)->IsWindowEnabled());
  s.m_useSurface = 1;  // no surface to take: the surface mode goes
  s.OnStake();
  ASSERT_EQ(stake.staked.size(), 1u);
  EXPECT_EQ(stake.staked[0], a);
  EXPECT_EQ(a->useSurface, 0);
}

TEST_F(AlignTest, TheManagerListsCreatesAndDeletesAlignments) {
  CAlignmentDlg dlg;
  dlg.ShowModeless(1);
  // No group: one named after the job, expanded and empty; New enabled.
  dlg.Open(&doc().alignments(), nullptr, L"\\Job\\Job.xml");
  ASSERT_EQ(doc().alignments().GetCount(), 1);
  Alignments* group = dlg.CurrentGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(dlg.IsExpanded(group), 1);
  EXPECT_EQ(dlg.Grid().GetRowCount(), 1);
  EXPECT_TRUE(dlg.GetDlgItem(CAlignmentDlg::kNew)->IsWindowEnabled());
  EXPECT_FALSE(dlg.GetDlgItem(CAlignmentDlg::kDelete)->IsWindowEnabled());
  // New: the proposal counts the group's alignments; a used name asks again; Cancel makes none.
  dlg.OnNew();
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_NE(ui.asked[0].Find(L"Road 1"), -1);
  ui.answers = {L"North"};
  dlg.OnNew();
  ASSERT_EQ(group->alignments().GetCount(), 1);
  ASSERT_EQ(stake.opened.size(), 1u);
  AlignmentLQ* north = group->alignments().Find(L"North");
  EXPECT_EQ(stake.opened[0], north);
  ui.asked.clear();
  ui.answers = {L"North"};  // then nothing: cancelled
  dlg.OnNew();
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.asked.size(), 2u);
  EXPECT_NE(ui.asked[0].Find(L"Road 2"), -1);
  EXPECT_EQ(group->alignments().GetCount(), 1);
  EXPECT_EQ(stake.opened.size(), 1u);
  // One group with one alignment: selected on opening.
  dlg.Open(&doc().alignments(), nullptr, L"\\Job\\Job.xml");
  EXPECT_EQ(dlg.Selected(), north);
  EXPECT_TRUE(dlg.GetDlgItem(CAlignmentDlg::kDelete)->IsWindowEnabled());
  // A click outside column 0 does nothing; a group click collapses.
  dlg.OnRowClick(0, 1);
  EXPECT_EQ(dlg.IsExpanded(group), 1);
  dlg.OnRowClick(0, 0);
  EXPECT_EQ(dlg.IsExpanded(group), 0);
  EXPECT_EQ(dlg.Grid().GetRowCount(), 1);
  dlg.OnRowClick(0, 0);
  // Delete refused keeps it; confirmed, the manager is told before it goes.
  ui.confirm = false;
  dlg.OnDelete();
  EXPECT_EQ(group->alignments().GetCount(), 1);
  ui.confirm = true;
  dlg.OnDelete();
  EXPECT_EQ(group->alignments().GetCount(), 0);
  ASSERT_EQ(stake.deleted.size(), 1u);
  EXPECT_EQ(stake.deleted[0], north);
  EXPECT_EQ(dlg.Selected(), nullptr);
  dlg.DestroyWindow();
}

TEST_F(AlignTest, TheSettingsDropAnAlignmentThatWasDeleted) {
  AlignmentLQ* a = Lines({P(0, 0), P(0, 100)}, 0.0);
  CAlignSettings& s = Settings(a);
  Alignments* group = doc().alignments().Find(L"Lines");
  group->alignments().RemoveKey(L"Lines");
  delete a;
  s.Reload(0);
  EXPECT_EQ(s.Alignment(), nullptr);
  s.OnStake();
  s.OnEditTemplate();
  EXPECT_TRUE(stake.staked.empty());
}

TEST_F(AlignTest, AFailedSaveIsReportedAndTheChangesStayToBeSaved) {
  AlignmentLQ* a = Lines({P(0, 0), P(0, 100)}, 0.0);
  files.layer = L"\\Job\\NoSuchFolder\\Job.xml";
  CAlignSettings& s = Settings(a);
  Type(CAlignSettings::kStation, L"250");
  EXPECT_FALSE(s.SaveDocument());
  EXPECT_EQ(s.m_bChanged, 1);
  EXPECT_FALSE(ui.messages.empty() && files.notices.empty());
  // Written once the file can be.
  files.layer = L"\\Job\\Job.xml";
  EXPECT_TRUE(s.SaveDocument());
  EXPECT_EQ(s.m_bChanged, 0);
}

TEST_F(AlignTest, TheSurfaceManagerHidesTheSettingsAndItsCloseBringsThemBack) {
  AlignmentLQ* a = Lines({P(500, 1000), P(500, 1100)}, 0.0);
  CAlignSettings& s = Settings(a);
  s.SendMessage(WM_COMMAND, CAlignSettings::kSurfaceManager, 0);
  CSurfaceMgrDlg& mgr = *tw::roads::SurfaceManager();
  EXPECT_FALSE(s.IsWindowVisible());
  EXPECT_TRUE(mgr.IsWindowVisible());
  mgr.OnCancel();
  EXPECT_FALSE(mgr.IsWindowVisible());
  EXPECT_TRUE(s.IsWindowVisible());
  EXPECT_EQ(mgr.m_pRefillCombo, nullptr);
}
