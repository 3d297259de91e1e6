// The road settings with their design sources and the alignment manager: the start by
// coordinates, by name and by a point group's point, the four lists and the mode boxes, new
// profiles and templates, OK re-chaining and saving (the written file validated and read back),
// stake-out through the program's stake-out manager and its road screens, and the alignment
// manager's group, New, Delete and selection.

#include <filesystem>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/roads/AlignSettings.h"
#include "app/roads/AlignmentDlg.h"
#include "app/roads/RoadsProgram.h"
#include "app/roads/RoadsSurfaces.h"
#include "app/roads/StakeCalls.h"
#include "app/roads/SurfaceMgrDlg.h"
#include "app/roads/TemplateTool.h"
#include "app/roads/tests/RoadsTestSupport.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "app/shell/SettingsDlg.h"
#include "app/stakeout/AlignStakeDlg.h"
#include "app/stakeout/StakeProgram.h"
#include "app/stakeout/StkManager.h"

using namespace roads_test;
using tw::roads::RoadText;

namespace {

// The messages stake-out shows (its host puts them in the program's message dialog), as
// "title|text".
std::vector<CString>& StakeMessages() {
  static std::vector<CString> messages;
  return messages;
}
CString Shown(unsigned title, unsigned text) { return RoadText(title) + L"|" + RoadText(text); }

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
    std::filesystem::create_directories(Host("Job"));
    std::filesystem::create_directories(Host("Programs"));
    files.layer = L"\\Job\\Job.xml";
    // The program's stake-out manager with its road screens, as the program installs them.
    app = std::make_unique<CLindquayApp>();
    app->SetProgramFolder(L"\\Programs");
    mgr = &InstallStakeout(*app);
    InstallRoads(*app);
    StakeMessages().clear();
    ShellSetMessageHook(
        [](const CString& title, const CString& text) { StakeMessages().push_back(title + L"|" + text); });
  }
  void TearDown() override {
    ShellSetMessageHook(nullptr);
    tw::roads::TheStakeScreens().Free();
    // The model's peers the install chained answer with the manager, which goes with the
    // application.
    tw::jobdata::SetModelPeersSeam(nullptr);
    mgr = nullptr;
    app.reset();
    RoadsTest::TearDown();
  }
  // The road settings the manager's road screens opened; null while none are.
  static CAlignSettings* OpenedSettings() { return tw::roads::TheStakeScreens().settings.get(); }
  static CAlignmentDlg* OpenedList() { return tw::roads::TheStakeScreens().list.get(); }
  // Gives the alignment a level vertical profile and a template: the design stake-out follows.
  void CompleteDesign(AlignmentLQ* a) {
    auto* profile = new Profile(&a->profiles());
    profile->setName(L"P");
    a->profiles().SetAt(L"P", profile);
    auto* v = new ProfAlignLQ(&profile->profAligns());
    v->setName(L"V");
    profile->profAligns().SetAt(L"V", v);
    for (double station : {a->getStaStart(), a->getStaStart() + a->getLength()}) {
      auto* pvi = new PVILQ(v);
      pvi->setStation(station);
      pvi->setElevation(100.0);
      v->PVIElements().AddTail(pvi);
    }
    Template(a->getName(), L"Kerbs");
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
  std::unique_ptr<CLindquayApp> app;
  StkManager* mgr = nullptr;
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
  // No length: the manager says so, nothing is staked and the settings stay.
  s.OnStake();
  EXPECT_EQ(StakeMessages(), std::vector<CString>{Shown(20146, 20147)});
  EXPECT_EQ(mgr->AlignStakeScreen(), nullptr);
  EXPECT_TRUE(s.IsWindowVisible());
  // A length but no vertical profile: the manager says what is missing and shows the road list.
  AlignmentLQ* a = Lines({P(0, 0), P(0, 100)}, 0.0);
  Settings(a);
  EXPECT_TRUE(s.GetKey(2)->IsWindowEnabled());
  StakeMessages().clear();
  s.OnStake();
  EXPECT_EQ(StakeMessages(), std::vector<CString>{Shown(20146, 20148)});
  EXPECT_EQ(mgr->AlignStakeScreen(), nullptr);
  ASSERT_NE(OpenedList(), nullptr);
  EXPECT_TRUE(OpenedList()->IsWindowVisible());
  // The whole design: the alignment stake screen starts on the road, the settings step aside.
  CompleteDesign(a);
  Settings(a);
  s.m_useSurface = 1;  // no surface to take: the surface mode goes
  StakeMessages().clear();
  s.OnStake();
  EXPECT_TRUE(StakeMessages().empty());
  ASSERT_NE(mgr->AlignStakeScreen(), nullptr);
  EXPECT_EQ(mgr->AlignStakeScreen()->Calc().Alignment(), a);
  EXPECT_TRUE(mgr->AlignStakeScreen()->IsWindowVisible());
  EXPECT_FALSE(s.IsWindowVisible());
  EXPECT_EQ(a->useSurface, 0);
}

TEST_F(AlignTest, TheSettingsLeadBackToTheRoadListAndOnToTheStakeSettings) {
  AlignmentLQ* a = Lines({P(0, 0), P(0, 100)}, 0.0);
  mgr->SetJobXmlFile(L"\\Job\\Job.xml");
  // The staking menu's road entry: the manager's road screens list the job's roads; the only one
  // is selected.
  ASSERT_EQ(mgr->StakeAlignmentList(), 1);
  CAlignmentDlg* list = OpenedList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Selected(), a);
  // Its settings: the list steps aside for the road settings of the road, on the job's file.
  list->OpenSettings(a);
  CAlignSettings* s = OpenedSettings();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Alignment(), a);
  EXPECT_EQ(s->m_fileName, CString(L"\\Job\\Job.xml"));
  EXPECT_TRUE(s->IsWindowVisible());
  EXPECT_FALSE(list->IsWindowVisible());
  // The stake settings command: the program settings open on their stake-out page.
  s->SendMessage(WM_COMMAND, CAlignSettings::kStakeSettings, 0);
  ASSERT_NE(app->GetSettingsDlg(), nullptr);
  EXPECT_EQ(app->GetSettingsDlg()->GetGroup(), 2);
  EXPECT_TRUE(app->GetSettingsDlg()->IsWindowVisible());
  // Cancel: the road list is back.
  s->OnCancel();
  EXPECT_FALSE(s->IsWindowVisible());
  EXPECT_TRUE(list->IsWindowVisible());
}

TEST_F(AlignTest, WithoutTheStakeOutManagerNothingIsStakedOrOpened) {
  AlignmentLQ* a = Lines({P(0, 0), P(0, 100)}, 0.0);
  CompleteDesign(a);
  // Stake-out services that are not the manager (its model peers go with it).
  tw::jobdata::SetModelPeersSeam(nullptr);
  app->SetStakeoutServices(std::make_unique<CStakeoutServices>());
  mgr = nullptr;
  CAlignSettings& s = Settings(a);
  s.OnStake();
  s.SendMessage(WM_COMMAND, CAlignSettings::kStakeSettings, 0);
  EXPECT_TRUE(s.IsWindowVisible());
  EXPECT_EQ(app->GetSettingsDlg(), nullptr);
  EXPECT_TRUE(StakeMessages().empty());
  // The road list's Settings opens none; its Delete takes the road out of the job.
  CAlignmentDlg dlg;
  dlg.ShowModeless(1);
  dlg.Open(&doc().alignments(), nullptr, L"\\Job\\Job.xml");
  ASSERT_EQ(dlg.Selected(), a);
  dlg.OpenSettings(a);
  EXPECT_EQ(OpenedSettings(), nullptr);
  dlg.OnDelete();
  EXPECT_EQ(doc().alignments().Find(L"Lines")->alignments().GetCount(), 0);
  dlg.DestroyWindow();
  // Without an application at all: the same.
  app.reset();
  AlignmentLQ* b = Lines({P(0, 0), P(0, 50)}, 0.0);
  Settings(b).OnStake();
  EXPECT_TRUE(s.IsWindowVisible());
  s.OnCancel();
  EXPECT_FALSE(s.IsWindowVisible());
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
  AlignmentLQ* north = group->alignments().Find(L"North");
  // The new road's settings open through the manager, on the list's file; the list steps aside.
  CAlignSettings* opened = OpenedSettings();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->Alignment(), north);
  EXPECT_EQ(opened->m_fileName, CString(L"\\Job\\Job.xml"));
  EXPECT_TRUE(opened->IsWindowVisible());
  EXPECT_FALSE(dlg.IsWindowVisible());
  opened->OnCancel();
  EXPECT_FALSE(opened->IsWindowVisible());
  ui.asked.clear();
  ui.answers = {L"North"};  // then nothing: cancelled
  dlg.OnNew();
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.asked.size(), 2u);
  EXPECT_NE(ui.asked[0].Find(L"Road 2"), -1);
  EXPECT_EQ(group->alignments().GetCount(), 1);
  EXPECT_FALSE(opened->IsWindowVisible());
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
  // Delete refused keeps it; confirmed, the road settings drop it before it goes.
  ui.confirm = false;
  dlg.OnDelete();
  EXPECT_EQ(group->alignments().GetCount(), 1);
  EXPECT_EQ(opened->Alignment(), north);
  ui.confirm = true;
  dlg.OnDelete();
  EXPECT_EQ(group->alignments().GetCount(), 0);
  EXPECT_EQ(opened->Alignment(), nullptr);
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
  EXPECT_TRUE(StakeMessages().empty());
  EXPECT_EQ(mgr->AlignStakeScreen(), nullptr);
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
