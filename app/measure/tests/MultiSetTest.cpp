// The rounds' arithmetic (faces, a set across the circle's zero, population deviations, every
// reading excluded, the readings restored as read) and the rounds' work flow with its two
// dialogs driven on the doubles.
#include <gtest/gtest.h>

#include "app/measure/MultiSet.h"
#include "app/measure/MultiSetDlgs.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/measure/tests/ScriptedRuns.h"
#include "app/measure/tests/SimulatedRobotic.h"
#include "app/shell/ProgramSettings.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "tools/calc/DCalc.h"

using namespace tw::measure;

namespace {

TEST(MultiSetTest, FacesAndAveragingAcrossZero) {
  structMultiSetListRec t;
  AddReading(t, TSObservation{10.0, 270.0, 50.0, 1.5});
  EXPECT_EQ(t.face2, 1);
  EXPECT_EQ(t.readings[0].face, 1);
  EXPECT_DOUBLE_EQ(t.readings[0].obs.HorizAngle, 190.0);
  EXPECT_DOUBLE_EQ(t.readings[0].obs.Zenith, 90.0);
  // Restored as read on face 2.
  const TSObservation back = RestoreFace(t.readings[0]);
  EXPECT_DOUBLE_EQ(back.HorizAngle, 10.0);
  EXPECT_DOUBLE_EQ(back.Zenith, 270.0);

  struct Case {
    double a, b, mean;
  } cases[] = {{359.9990, 0.0010, 0.0}, {0.0010, 359.9990, 0.0}, {10.0, 10.2, 10.1}};
  for (const Case& c : cases) {
    structMultiSetListRec s;
    AddReading(s, TSObservation{c.a, 90.0, 10.0, 1.5});
    AddReading(s, TSObservation{c.b, 90.0, 10.2, 1.6});
    ReduceTarget(s);
    EXPECT_NEAR(difazm(c.mean, s.meanHz), 0.0, 1e-9) << c.a;
    EXPECT_NEAR(s.meanSlope, 10.1, 1e-12);
    EXPECT_NEAR(s.sigmaSlope, 0.1, 1e-12);  // divided by the count, not count - 1
    EXPECT_EQ(s.targetHeight, 1.6);
  }
}

TEST(MultiSetTest, EveryReadingExcludedLeavesTheMeansUndefined) {
  structMultiSetListRec t;
  AddReading(t, TSObservation{10.0, 90.0, 10.0, 1.5});
  AddReading(t, TSObservation{190.0, 270.0, 10.0, 1.5});
  for (auto& r : t.readings) r.used = 0;
  ReduceTarget(t);
  EXPECT_FALSE(defined(t.meanHz));
  EXPECT_FALSE(defined(t.meanZenith));
  EXPECT_FALSE(defined(t.meanSlope));
}

}  // namespace

// --- the work flow, the targets list and the rounds dialog on the doubles --------------------------------

namespace {

class RoundsTest : public mt::MeasureTest, public mt::DialogSteps {
 protected:
  void SetUp() override {
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);  // metres
    TestApp().GetSurveyUtility().m_nAngleUnit = 6;     // decimal degrees
    MeasureTest::SetUp();
    points.Add(L"1", 1000.0, 2000.0, 100.0);
    points.Add(L"2", 1100.0, 2000.0, 101.0);
    SetUpOn(L"1", L"2", 1.5, 0.0, 0.0);
  }
  void TearDown() override {
    CMeasureDialog::SetScript(nullptr);
    MeasureTest::TearDown();
  }
};

TEST_F(RoundsTest, BacksightAndForesightOnBothFacesStoreTheMeanAndWriteTheRoundsAsRead) {
  Drive();
  prompts.answers = {1};  // use the current setup
  CMultiSetListDlg* list = mgr->GetMultiSetListDlg();
  // The list opens on the backsight (with the setup's reading): add foresight 100, measure it.
  steps.push_back([&](CMeasureDialog& d) {
    d.Type(CMultiSetListDlg::kName, L"100");
    d.Command(CMultiSetListDlg::kAdd);
    d.Command(IDOK);
  });
  t2().SetTargetKind(3);
  mgr->StartMode(3);
  ASSERT_EQ(list->Targets().size(), 2u);
  EXPECT_EQ(list->Backsight()->name, CString(L"2"));
  EXPECT_EQ(list->Backsight()->face1, 1);
  EXPECT_EQ(bar.Mode(), 3);
  EXPECT_EQ(t2().TargetKind(), 1) << "the foresight's prism constant";
  // Readings of 100 on face 1 and face 2; the backsight on face 2 (through the list).
  steps.push_back([&](CMeasureDialog& d) { d.Command(IDOK); });
  TSObservation f1{45.0010, 89.0, 70.7, 1.8};
  mgr->MeasureInMode(3, f1);
  steps.push_back([&](CMeasureDialog& d) {
    static_cast<CMultiSetListDlg&>(d).SelectRow(1);
    d.Command(IDOK);
  });
  TSObservation f2{225.0030, 271.0, 70.8, 1.8};
  mgr->MeasureInMode(3, f2);
  steps.push_back([&](CMeasureDialog& d) { d.Command(IDOK); });
  TSObservation b2{180.0002, 270.0, kNull, 1.8};
  mgr->MeasureInMode(3, b2);
  const structMultiSetListRec& fs = *list->Targets()[1];
  EXPECT_EQ(fs.face1, 1);
  EXPECT_EQ(fs.face2, 1);
  EXPECT_EQ(list->Backsight()->face2, 1);

  // The rounds of 100: the mean stored as a point, the rounds written as read.
  list->Select(list->Targets()[1].get());
  CMultiSetObsDlg rounds(*mgr);
  rounds.SetTargets(list->Targets()[1].get(), list->Backsight());
  rounds.Refresh();
  EXPECT_NEAR(fs.meanHz, 45.0020, 1e-9);
  EXPECT_NEAR(fs.meanZenith, 89.0, 1e-9);
  EXPECT_NEAR(fs.sigmaHz, 0.0010, 1e-9);
  EXPECT_NE(rounds.Summary().Find(L"100"), -1);
  // The horizontal spread is outside the profile's tolerance of 0.1": the instrument asks, and
  // the surveyor accepts the rounds.
  const size_t questionsBefore = prompts.Questions().size();
  prompts.answers = {1};
  rounds.OnOK();
  ASSERT_EQ(prompts.Questions().size(), questionsBefore + 1);
  EXPECT_EQ(prompts.Questions().back(), L"Horizontal angle outside the tolerance (0.1).\nAccept the observation?");
  EXPECT_TRUE(fs.stored);
  EXPECT_FALSE(fs.measurable);
  ASSERT_FALSE(points.Stored().empty());
  EXPECT_EQ(points.Stored().back(), CString(L"100"));
  EXPECT_EQ(raw.Count(L"RB 1 0.0000 90.0000"), 1);
  EXPECT_EQ(raw.Count(L"RB 1 180.0002 270.0000"), 1);
  EXPECT_EQ(raw.Count(L"RF 1 100 45.0010 89.0000"), 1);
  EXPECT_EQ(raw.Count(L"RF 1 100 225.0030 271.0000"), 1);
  EXPECT_EQ(raw.Count(L"SS 1 100"), 1);
  // The spreads' note carries a marker beside the horizontal spread only (tolerances 20" and
  // 0.1 m; the spread is 3.6").
  bool noted = false;
  for (const auto& l : raw.lines) noted = noted || l.find(L"Rounds std dev") != std::wstring::npos;
  EXPECT_TRUE(noted);
  // Leaving the list: every foresight is stored, so no question; the bar goes back.
  const size_t asked = prompts.Questions().size();
  steps.clear();
  ASSERT_EQ(bar.Mode(), 3);
  mgr->MultiSet(3);
  EXPECT_EQ(prompts.Questions().size(), asked);
  EXPECT_TRUE(bar.InPersistentMode());
}

// The rounds' instructions come up as the list opens, the notice and then its option as a
// question; until the surveyor answers yes they come up again. The choice is saved in the
// program settings file.
TEST_F(RoundsTest, TheInstructionsComeUpUntilTheirOptionIsTicked) {
  Drive();
  TestApp().Settings().multisetInstructions = 1;
  for (int tick : {0, 1}) {
    SCOPED_TRACE(tick);
    prompts.Clear();
    prompts.answers = {1, tick};  // rounds on the current setup; the option
    steps.push_back([&](CMeasureDialog& d) { d.Command(IDCANCEL); });
    mgr->StartMode(3);
    const std::vector<CString> messages = prompts.Messages(), questions = prompts.Questions();
    ASSERT_EQ(prompts.shown.size(), 3u);
    EXPECT_STREQ(prompts.shown[0].title.GetString(), mt::T(26007).GetString()) << "the question keeps its title";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Find(mt::T(23185)), 0);
    EXPECT_EQ(prompts.shown[1].title, mt::T(23184));
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1], mt::T(23203) + L"?");
    EXPECT_EQ(host::MultisetInstructions(), tick ? 0 : 1);
    ProgramSettings saved;
    saved.multisetInstructions = -1;
    settings_load(TestApp().GetSettingsPath(), saved);
    EXPECT_EQ(saved.multisetInstructions, tick ? 0 : 1);
  }
  // Ticked off: the list opens without them.
  prompts.Clear();
  prompts.answers = {1};
  steps.push_back([&](CMeasureDialog& d) { d.Command(IDCANCEL); });
  mgr->StartMode(3);
  EXPECT_TRUE(prompts.Messages().empty());
  EXPECT_EQ(prompts.Questions().size(), 1u);
}

TEST_F(RoundsTest, ListRulesNamesUnstoredTargetsAndDroppedReadings) {
  CMultiSetListDlg* list = mgr->GetMultiSetListDlg();
  list->ResetTargets(CString());
  EXPECT_EQ(list->Backsight()->name, mt::T(23214));
  EXPECT_NE(list->AddTarget(L"7"), nullptr);
  EXPECT_EQ(list->AddTarget(L"7"), nullptr);                                         // a target of that name exists
  EXPECT_FALSE(list->AddObservation(L"8", TSObservation{1.0, 90.0, 5.0, 1.0}));      // no such target
  EXPECT_TRUE(list->AddObservation(CString(), TSObservation{1.0, 90.0, 5.0, 1.0}));  // the backsight
  // A job point's name is refused in the list; Next skips job points and targets.
  Drive();
  mgr->SetNextPointId(L"1", 1);
  steps.push_back([&](CMeasureDialog& d) {
    d.Type(CMultiSetListDlg::kName, L"2");
    d.Command(CMultiSetListDlg::kAdd);
    d.Command(CMultiSetListDlg::kNextName);
    EXPECT_EQ(d.ItemText(CMultiSetListDlg::kName), CString(L"3"));
    d.Type(CMultiSetListDlg::kName, L"");
    d.Command(IDCANCEL);  // foresight 7 is not stored: the question, answered no, keeps the list
    d.Command(IDCANCEL);  // answered yes
  });
  prompts.answers = {0, 1};
  mgr->MultiSet(3);
  EXPECT_EQ(prompts.Messages().back(), mt::T(23212));
  EXPECT_EQ(prompts.Questions().size(), 2u);
  EXPECT_EQ(list->Targets().size(), 2u);
  // A reading with nothing selected and no name is dropped; the list is not shown again.
  list->Select(nullptr);
  steps.push_back([&](CMeasureDialog& d) {
    ADD_FAILURE() << "the list opened again";
    d.EndDialog(IDCANCEL);
  });
  TSObservation o{1.0, 90.0, 5.0, 1.0};
  mgr->MeasureInMode(3, o);
  EXPECT_EQ(steps.size(), 1u);
}

TEST_F(RoundsTest, AutoTurnGoesToTheFaceWithFewerReadingsAndTheSearchModeComesBack) {
  mt::SimulatedRobotic robotic;
  ASSERT_TRUE(robotic.Attach(t2()));
  robotic.sim.PlaceTarget(30.0, 85.0, 20.0);  // target 9
  ASSERT_EQ(robotic.Connect(), 1) << t2().LastErrorText() << robotic.Requests();
  SetProfileSearchMode(4096);
  CMultiSetListDlg* list = mgr->GetMultiSetListDlg();
  list->ResetTargets(L"2");
  structMultiSetListRec* t = list->AddTarget(L"9");
  list->AddObservation(L"9", TSObservation{30.0, 85.0, 20.0, 1.5});
  list->AddObservation(L"9", TSObservation{30.001, 85.0, 20.0, 1.5});
  list->AddObservation(L"9", TSObservation{210.0, 275.0, 20.0, 1.5});
  list->Select(t);
  list->SetAutoTurn(1);
  Drive();
  steps.push_back([&](CMeasureDialog& d) { d.Command(IDOK); });
  mgr->MultiSet(3);
  EXPECT_EQ(robotic.Count("T10"), 1) << robotic.Requests();
  const auto pointed = robotic.sim.Pointed();  // two on face 1, one on face 2: face 2
  EXPECT_NEAR(pointed.hz, 210.0, 2.0 / 3600.0) << robotic.Requests();
  EXPECT_NEAR(pointed.zenith, 275.0, 2.0 / 3600.0) << robotic.Requests();
  EXPECT_EQ(ProfileSearchMode(), 32);
  EXPECT_EQ(prompts.Messages().back(), mt::T(23219));
  // Leaving the list puts the search mode back (9 is not stored: yes to leave).
  prompts.answers = {1};
  steps.push_back([&](CMeasureDialog& d) { d.Command(IDCANCEL); });
  mgr->MultiSet(3);
  EXPECT_EQ(ProfileSearchMode(), 4096);
  EXPECT_EQ(prompts.Messages().back(), mt::T(23218));
}

TEST_F(RoundsTest, EveryReadingLeftOutDisablesStoringAndAForesightNeedsTheBacksight) {
  CMultiSetListDlg* list = mgr->GetMultiSetListDlg();
  list->ResetTargets(L"2");
  structMultiSetListRec* t = list->AddTarget(L"9");
  list->AddObservation(L"9", TSObservation{30.0, 85.0, 20.0, 1.5});
  CMultiSetObsDlg rounds(*mgr);
  rounds.SetTargets(t, list->Backsight());
  rounds.Refresh();
  rounds.OnOK();  // the backsight has no readings
  EXPECT_EQ(prompts.Messages().back(), mt::T(23260));
  EXPECT_FALSE(t->stored);
  rounds.ToggleUse(0);
  EXPECT_EQ(t->face1, 0);
  EXPECT_EQ(t->meanHz, kNull);
  const size_t before = points.Stored().size();
  rounds.OnOK();
  EXPECT_EQ(points.Stored().size(), before);
  rounds.ToggleUse(0);
  EXPECT_EQ(t->face1, 1);
  EXPECT_NEAR(t->meanHz, 30.0, 1e-12);
}

}  // namespace
